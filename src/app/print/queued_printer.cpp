/*
 * Gives print jobs their turn on a shared lane and ends those whose printer object was destroyed
 * while they waited.
 */
#include "print/queued_printer.h"

#include "apis/api_response.h"
#include "helper/app_localizations.h"

#include <QWidget>

QueuedPrinter::~QueuedPrinter() { *m_alive = false; }

void QueuedPrinter::showNotConnected()
{
    if (!m_context) return;
    const QString text = AppLocalizations::of(m_context).translate(QStringLiteral("select_installed_printer"));
    ApiResponse().showMsg(m_context, text);
}

QCoro::Task<std::optional<QueuedPrinter::JobTurn>> QueuedPrinter::jobTurn()
{
    if (!m_manager) {
        showNotConnected();
        co_return std::optional<JobTurn>();
    }
    // Copied before the wait because the members may be gone after co_await; until the token is
    // checked only these locals may be read.
    std::shared_ptr<SerialLane> lane = m_jobs;
    std::shared_ptr<bool> alive = m_alive;
    auto waiter = lane->acquire();
    SerialLane::Turn turn = co_await waiter;
    if (!*alive) co_return std::optional<JobTurn>();
    co_return std::optional<JobTurn>(JobTurn{std::move(lane), std::move(turn), std::move(alive)});
}
