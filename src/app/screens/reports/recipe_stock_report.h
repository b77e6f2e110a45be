#pragma once
// The current stock of every raw material ("current_recipe_stock_report"):
// one row per material with its stock and unit, as received. No date
// filter and no search: it loads when it opens. Route "ReportRecipeStock";
// e-mails "recipe_stock_report" without dates.

#include "screens/reports/report_screen.h"

class RecipeStockReport : public ReportScreen {
    Q_OBJECT
public:
    explicit RecipeStockReport(Host host = {}, QWidget *parent = nullptr);
    // A row's value: the stock's text, a blank, the unit.
    static QString stockText(const Json &row);

protected:
    QString title() const override { return tx("report_recipe_stock"); }
    QCoro::Task<Json> request() override;
    QWidget *buildBody() override;
    FilterLook filterLook() const override { return FilterLook::None; }
    bool hasSearch() const override { return false; }
    bool hasEmail() const override { return true; }
    QString emailTag() const override { return QStringLiteral("recipe_stock_report"); }
    ReportEmailArgs emailArgs() const override { return ReportEmailArgs{emailTag(), {}, {}, {}, {}, {}, {}}; }
};
