/*
 * Shows one row per day balance of the chosen date range, opening beside closing, and opens a
 * day's balance summary when its row is tapped. The class supplies ReportScreen with a request, a
 * way to store the answer and a body to draw; paging through that cycle is left to the base, which
 * the constructor sets going with start(). Request and drawing meet only in m_rows: takeAnswer
 * hands the answer to takeRows, buildBody draws from m_rows, and a tap comes back as an index into
 * it.
 */
#include "screens/reports/balance_report.h"

#include "apis/report_api.h"
#include "rules/day_balance_rules.h"
#include "rules/report_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/tap_frame.h"
#include "ui/common/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Registration runs as a side effect of initialising this constant, before any screen of the
// program is asked for; the value true is of no further use.
const bool g_registered = [] {
    ReportScreen::registerReport(QStringLiteral("ReportEndDay"), QStringLiteral("BalanceReport"),
                                 [](ReportScreen::Host h) { return std::make_unique<BalanceReport>(std::move(h)); });
    return true;
}();

// Data cells are top aligned, so that two neighbours with different numbers of wrapped lines still
// start at the same height; heading cells are centred and have no border.
QLabel *cell(const QString &text, const char *name, bool head, QWidget *parent)
{
    auto *l = trevko::plainLabel(text, name, parent);
    l->setWordWrap(true);
    l->setAlignment(head ? Qt::AlignCenter : Qt::AlignLeading | Qt::AlignTop);
    l->setStyleSheet(head ? QStringLiteral("font-weight:700; padding:6px;")
                          : QStringLiteral("font-size:18px; padding:8px; border:1px solid %1; border-radius:6px;")
                                .arg(trevko::css(trevko::withOpacity(trevko::dividerColor(), 0.7))));
    return l;
}

} // namespace

BalanceReport::BalanceReport(Host host, QWidget *parent)
    : ReportScreen(QStringLiteral("BalanceReport"), std::move(host), parent)
{
    // Started here and not in the base constructor, because virtual calls reach the overrides of
    // this class only once its own constructor runs.
    start();
}

QCoro::Task<Json> BalanceReport::request()
{
    co_return co_await adminAPI::balanceReport(requestDate(startDate()), requestDate(endDate()));
}

void BalanceReport::takeAnswer(const Json &answer) { takeRows(answer); }

QCoro::Task<void> BalanceReport::openDay(int index)
{
    // A drawn row knows only its index, so a tap that comes after m_rows has shrunk or been
    // emptied ends here.
    if (index < 0 || size_t(index) >= m_rows.size()) co_return;
    QVariantMap args;
    args.insert(QStringLiteral("balId"), reportRules::valueText(m_rows[size_t(index)], "id"));
    args.insert(QString::fromLatin1(dayBalance::kSourceKey), QString::fromLatin1(dayBalance::kFromReport));
    const QString route = QStringLiteral("BalanceSummary");
    const QVariant arg(args);
    // Route name and arguments are locals of the coroutine, so they stay alive while it is
    // suspended on the opened route.
    const DialogResult r = co_await trevkoNav::openRoute(this, route, arg);
    (void)r;
}

QWidget *BalanceReport::buildBody()
{
    // A refused report replaces the whole body, column headings included.
    if (QWidget *refused = refusedBody()) return refused;
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("reportBody"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(8);
    auto *head = new QWidget(w);
    head->setObjectName(QStringLiteral("balanceHeader"));
    auto *hh = new QHBoxLayout(head);
    hh->setContentsMargins(0, 0, 0, 0);
    hh->setSpacing(5);
    hh->addWidget(cell(tx("txt_opening_balance"), "cell0", true, head), 1);
    hh->addWidget(cell(tx("txt_closing_balance"), "cell1", true, head), 1);
    col->addWidget(head);
    const auto amt = [this](const QString &t) { return amount(t); };
    QPointer<BalanceReport> self(this);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Json &row = m_rows[i];
        const int index = int(i);
        auto *entry = new TapFrame([self, index] {
            // The task is not awaited: the click handler returns at once and openDay goes on by
            // itself. The index is captured instead of the row, since a reference into m_rows
            // would dangle once the rows are replaced.
            if (self) self->openDay(index);
        });
        entry->setParent(w);
        entry->setObjectName(QStringLiteral("balanceRow%1").arg(i));
        entry->setCursor(Qt::PointingHandCursor);
        auto *h = new QHBoxLayout(entry);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(5);
        h->addWidget(cell(dayBalance::balanceCell(row, "opening_bal", "op_time", "op_user_name", amt), "cell0", false, entry),
                     1);
        h->addWidget(cell(dayBalance::balanceCell(row, "closing_bal", "cl_time", "cl_user_name", amt), "cell1", false, entry),
                     1);
        col->addWidget(entry);
    }
    col->addStretch(1);
    return w;
}
