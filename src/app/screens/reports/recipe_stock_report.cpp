/*
 * Shows the stock list as one bordered row per entry of the answer. The constructor's call to
 * start() draws the screen and begins the load; request() fetches the list, ReportScreen puts an
 * array answer into m_rows, and buildBody() turns those rows into widgets once the state is Shown.
 * The screen registers itself when the program starts.
 */
#include "screens/reports/recipe_stock_report.h"

#include "apis/report_api.h"
#include "rules/report_rules.h"
#include "ui/common/trevko_theme.h"
#include "ui/reports/report_controls.h"

#include <QFrame>
#include <QVBoxLayout>

namespace {
const bool g_registered = [] {
    ReportScreen::registerReport(QStringLiteral("ReportRecipeStock"), QStringLiteral("RecipeStockReport"),
                                 [](ReportScreen::Host h) { return std::make_unique<RecipeStockReport>(std::move(h)); });
    return true;
}();
} // namespace

RecipeStockReport::RecipeStockReport(Host host, QWidget *parent)
    : ReportScreen(QStringLiteral("RecipeStockReport"), std::move(host), parent)
{
    // Called here and not in the base constructor, where the virtual calls would not yet reach
    // this class's overrides.
    start();
}

QString RecipeStockReport::stockText(const Json &row)
{
    // An in_stock of 12.5 with the unit kg gives "12.5 kg".
    return reportRules::valueText(row, "in_stock") + QLatin1Char(' ') + reportRules::valueText(row, "unit_name");
}

QCoro::Task<Json> RecipeStockReport::request() { co_return co_await adminAPI::recipestockReport(); }

QWidget *RecipeStockReport::buildBody()
{
    if (m_rows.empty()) return emptyText(tx("txt_no_data"));
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("reportBody"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(5);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        auto *box = new QFrame(w);
        box->setObjectName(QStringLiteral("recipeRow%1").arg(i));
        // The sheet is tied to the row's own object name, so the border isn't drawn around its
        // children too.
        box->setStyleSheet(QStringLiteral("#%1 { border:1px solid %2; border-radius:8px; }")
                               .arg(box->objectName(), trevko::css(trevko::withOpacity(trevko::dividerColor(), 0.6))));
        auto *bl = new QVBoxLayout(box);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->addWidget(new Report_Item(reportRules::valueText(m_rows[i], "dish_name"), stockText(m_rows[i]), false, box));
        col->addWidget(box);
    }
    col->addStretch(1);
    return w;
}
