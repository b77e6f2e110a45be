#pragma once
// The outlet's item categories, and the category editor that adds, changes
// or deletes one on the outlet server. While taxes are set per category (the
// setting item_wise_tax off) the editor also sets the category's item
// pricing and taxes. The editor closes with true after a stored change; only
// then does the list load again.

#include "model/master_records.h"
#include "screens/itemmaster/master_list.h"
#include "screens/itemmaster/master_widgets.h"

#include <optional>
#include <vector>

class CategoryList : public MasterListScreen {
    Q_OBJECT
public:
    explicit CategoryList(QWidget *parent = nullptr);
    const std::vector<CuisinePojo> &categories() const { return m_categories; }

protected:
    QCoro::Task<Json> request() override;
    void listArrived(const Json &list) override;
    QWidget *rowUI(const Json &row, int index, QWidget *parent) override;
    void addClick() override;

private:
    std::vector<CuisinePojo> m_categories;
};

class CategoryScreen : public masterUi::FormDialog {
    Q_OBJECT
public:
    explicit CategoryScreen(std::optional<CuisinePojo> category = std::nullopt, QWidget *parent = nullptr);

    bool isNew() const { return !m_category.has_value(); }
    QString categoryName() const { return m_name; }
    QString priceMode() const { return m_priceMode; }
    bool itemWiseTaxOn() const { return m_itemWiseTaxOn; }
    const Json &inclusiveTaxes() const { return m_inclusive; }
    const Json &exclusiveTaxes() const { return m_exclusive; }
    const Json &chosenTaxes() const { return m_chosen; }
    bool isLoaded() const { return m_loaded; }
    bool isTaxListLoaded() const { return m_taxListLoaded; }

    QCoro::Task<void> getData();
    void setPriceMode(const QString &mode);
    void tapTax(const Json &tax);
    QCoro::Task<void> addClick();
    QCoro::Task<void> delClick();
    QCoro::Task<void> SendCategory(bool isDel = false);

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QCoro::Task<void> start();
    void redraw();

    std::optional<CuisinePojo> m_category;
    QString m_name;
    QString m_priceMode;
    Json m_inclusive = Json::array();
    Json m_exclusive = Json::array();
    Json m_chosen = Json::array();
    // The category's pricing and tax ids as it was opened.
    QString m_ownPriceMode;
    QString m_ownTaxIds;
    bool m_taxListLoaded = false;
    bool m_itemWiseTaxOn = false;
    bool m_portrait = true;
    bool m_loaded = false;
    QWidget *m_taxSection = nullptr;
};
