/*
 * Registers a route that builds the screen from three texts by position, asks the server for the
 * dishes matching them and stacks one tile per row in the order received.
 */
#include "screens/reports/sort_dish_screen.h"

#include "apis/report_api.h"
#include "rules/report_rules.h"
#include "ui/common/routegenerator.h"
#include "ui/reports/report_controls.h"

#include <QVBoxLayout>

namespace {
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("SortDishScreen"), [](const RouteTarget &t) {
        auto text = [&](size_t i) {
            // The pointer form of any_cast gives null on a type mismatch instead of throwing, so
            // an absent or non-QString value becomes an empty text.
            const auto *s = i < t.values.size() ? std::any_cast<QString>(&t.values[i]) : nullptr;
            return s ? *s : QString();
        };
        return std::make_unique<SortDishScreen>(text(0), text(1), text(2));
    });
    return true;
}();
} // namespace

SortDishScreen::SortDishScreen(QString year, QString month, QString day, QWidget *parent)
    : ReportScreen(QStringLiteral("SortDishScreen"), Host{}, parent), m_year(std::move(year)),
      m_month(std::move(month)), m_day(std::move(day))
{
    // Called here, since in the base constructor neither the three texts nor this class's
    // overrides would be in place yet.
    start();
}

QCoro::Task<Json> SortDishScreen::request() { co_return co_await adminAPI::getDishes(m_year, m_month, m_day); }

QWidget *SortDishScreen::buildBody()
{
    QVBoxLayout *col;
    QWidget *w = reportBodyColumn("reportBody", 0, col);
    for (const Json &d : m_rows)
        col->addWidget(new Report_Dish(reportRules::valueText(d, "dish_name"), reportRules::valueText(d, "count"),
                                       QString(), w));
    col->addStretch(1);
    return w;
}
