/*
 * Shows the cancelled items of a range of whole days as lines of quantity and dish name, and
 * offers the same rows for printing. The constructor starts the base screen, request() supplies
 * the server's answer, and buildBody() and printData() both read the rows held in the inherited
 * m_rows.
 */
#include "screens/reports/cancel_item_report.h"

#include "apis/report_api.h"
#include "rules/report_rules.h"
#include "ui/common/trevko_theme.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// The variable exists so that its initialiser registers the route at program start.
const bool g_registered = [] {
    ReportScreen::registerReport(QStringLiteral("ReportCancelItem"), QStringLiteral("CancelItemReport"),
                                 [](ReportScreen::Host h) { return std::make_unique<CancelItemReport>(std::move(h)); });
    return true;
}();
} // namespace

CancelItemReport::CancelItemReport(Host host, QWidget *parent)
    : ReportScreen(QStringLiteral("CancelItemReport"), std::move(host), parent)
{
    start();
}

QCoro::Task<Json> CancelItemReport::request()
{
    co_return co_await adminAPI::cancelledItemReport(reportRules::dayStart(startDate()), reportRules::dayEnd(endDate()));
}

QWidget *CancelItemReport::buildBody()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("reportBody"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(12, 4, 12, 4);
    col->setSpacing(0);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        auto *l = new QLabel(w);
        // Plain text keeps a dish name holding something like "<b>" from being rendered as markup.
        l->setTextFormat(Qt::PlainText);
        l->setText(reportRules::valueText(m_rows[i], "quantity") + QStringLiteral(" X ") +
                   reportRules::valueText(m_rows[i], "dish_name"));
        l->setObjectName(QStringLiteral("cancelRow%1").arg(i));
        l->setStyleSheet(QStringLiteral("font-size:18px; padding:8px 0;"));
        col->addWidget(l);
        auto *line = new QFrame(w);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background:%1;").arg(trevko::css(trevko::withOpacity(trevko::dividerColor(), 0.5))));
        col->addWidget(line);
    }
    // The trailing stretch keeps a short list at the top.
    col->addStretch(1);
    return w;
}

std::optional<SlipData> CancelItemReport::printData() const
{
    // An empty list gives no slip, rather than a slip without rows.
    if (m_rows.empty()) return std::nullopt;
    return SlipData(m_rows);
}
