#pragma once
// The stock purchased in a range of days: PurchaseItemReport lists the
// item purchases ("item_purchase_report") as cards, PurchaseRecipeReport
// the raw-material purchases ("recipe_item_purchase_report") as plain
// entries with the stored currency symbol. Each line: the item, its product
// number, purchase order and time of entry when given, the quantity with
// its unit, the price per unit and the line total. Routes
// "ReportPurchaseItem" and "ReportPurchaseRecipe"; e-mails
// "item_purchase_report" / "recipe_item_purchase_report" with the dates.

#include "screens/reports/report_screen.h"

class PurchaseItemReport : public ReportScreen {
    Q_OBJECT
public:
    explicit PurchaseItemReport(Host host = {}, QWidget *parent = nullptr);

protected:
    PurchaseItemReport(const QString &objectName, Host host, QWidget *parent);
    QString title() const override { return tx("report_purchase_item_stock"); }
    QCoro::Task<Json> request() override;
    QWidget *buildBody() override;
    bool hasEmail() const override { return true; }
    QString emailTag() const override { return QStringLiteral("item_purchase_report"); }
    // One purchase line.
    virtual QWidget *purchaseItemRow(const Json &line, int index, QWidget *parent) const;
    virtual QString lineAmount(const Json &line) const;
};

class PurchaseRecipeReport : public PurchaseItemReport {
    Q_OBJECT
public:
    explicit PurchaseRecipeReport(Host host = {}, QWidget *parent = nullptr);
    // The currency text read at the start of the last load.
    QString storedCurrency() const { return m_currency; }

protected:
    QString title() const override { return tx("report_purchase_recipe_stock"); }
    QCoro::Task<Json> request() override;
    QWidget *buildBody() override;
    FilterLook filterLook() const override { return FilterLook::Band; }
    QString emailTag() const override { return QStringLiteral("recipe_item_purchase_report"); }
    QWidget *purchaseItemRow(const Json &line, int index, QWidget *parent) const override;
    QString lineAmount(const Json &line) const override;

private:
    QString m_currency;
};
