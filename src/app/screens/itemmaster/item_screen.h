#pragma once
// The item editor: a dialog that adds a catalogue item to the outlet server,
// changes one or deletes one. Opened with no item (a new item) or with the
// item's server map; it closes with the item's category id (a QString) after
// a stored save or delete, and with nothing otherwise. Nothing is stored
// locally: the item table follows at the next master-data download.
//
//   std::optional<QString> cat = co_await ItemScreen::add(this);
//   std::optional<QString> cat = co_await ItemScreen::edit(this, itemMap);
//
// The item tiles (ItemUI) open it through ItemUI::itemForm(), which this
// file installs.

#include "helper/request_ticket.h"
#include "model/master_records.h"
#include "model/record_rules.h"
#include "rules/item_master_rules.h"

#include <QFrame>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class ItemMasterDialogBody;
class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TextController;
class TrevkoDropDown;
class TrevkoTextField;

class ItemScreen : public QFrame {
    Q_OBJECT
public:
    // `dish`: the item's server map, or nothing for a new item.
    explicit ItemScreen(std::optional<Json> dish = std::nullopt, QWidget *parent = nullptr);
    ~ItemScreen() override;

    // Opens the editor over `context` and completes with its result.
    static QCoro::Task<std::optional<QString>> add(QWidget *context);
    static QCoro::Task<std::optional<QString>> edit(QWidget *context, Json item);

    bool isNewItem() const { return !m_dish.has_value(); }
    // The form's values as they stand (typed texts reach it on change or save).
    const itemmaster::ItemDraft &draft() const { return m_d; }
    const std::vector<CuisinePojo> &categories() const { return m_categories; }
    const Json &units() const { return m_units; }
    const Json &purchaseUnit() const { return m_purchaseUnit; }
    const Json &usedUnit() const { return m_usedUnit; }
    const Json &variationGroups() const { return m_variationGroups; }
    const Json &inclusiveTaxes() const { return m_inclusiveTaxes; }
    const Json &exclusiveTaxes() const { return m_exclusiveTaxes; }
    QString currencySymbol() const { return m_currency; }
    int fieldGeneration() const { return m_fieldGeneration; }
    bool isPortrait() const { return m_portrait; }
    // True once the loading has run to its end.
    bool isLoaded() const { return m_loaded; }
    // True once the outlet's tax list has arrived.
    bool isTaxListLoaded() const { return m_taxListLoaded; }

    // --- loading ----------------------------------------------------------------
    QCoro::Task<void> getData();

    // --- actions ----------------------------------------------------------------
    QCoro::Task<void> addClick();
    QCoro::Task<void> delClick();
    QCoro::Task<void> sendItem(bool isDel = false);
    QCoro::Task<void> searchCat();
    // side: "purchase" or "used".
    QCoro::Task<void> searchUnit(QString title, Json units, QString side);
    QCoro::Task<void> generateBarcode();
    QCoro::Task<void> scanBarcode();
    QCoro::Task<void> fetchFromCatalog(QString code);
    QCoro::Task<void> assignVariation();
    void removeAllVariations();
    void setStockTracked(bool on);
    void setSellMode(const QString &mode);
    void setPriceMode(const QString &mode);
    void tapTax(const Json &tax);

signals:
    // The loading has run to its end.
    void loaded();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QCoro::Task<void> start();
    void buildForm();
    void redraw();
    void fitToWindow();
    void rebuildAppBar();
    void rebuildChoices();
    void rebuildWeightFields();
    void rebuildLowStock();
    void rebuildPricing();
    void rebuildTaxes();
    void rebuildButtons();
    int tailIndex() const;
    void updateMargin();
    void updateVariations();
    void updateLabels();
    QString txt(const char *key) const;

    std::optional<Json> m_dish;
    itemmaster::ItemDraft m_d;
    QString m_currency;
    Json m_variationGroups = Json::array();
    Json m_units = Json::array();
    Json m_purchaseUnit = Json::object();
    Json m_usedUnit = Json::object();
    Json m_inclusiveTaxes = Json::array();
    Json m_exclusiveTaxes = Json::array();
    std::vector<CuisinePojo> m_categories;
    bool m_portrait = true;
    bool m_vantu = false;
    bool m_loaded = false;
    bool m_taxListLoaded = false;
    int m_fieldGeneration = 0;
    // A generated code or a catalogue look-up for a scanned one: only the
    // newest fills the barcode and what it brings.
    LatestOnly m_barcodeReads;

    TextController *m_categoryCtrl;
    TextController *m_purchaseUnitCtrl;
    TextController *m_usedUnitCtrl;
    TextController *m_barcodeCtrl;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_appBar = nullptr;
    bool m_appBarWithActions = false;
    QScrollArea *m_scroll = nullptr;
    ItemMasterDialogBody *m_body = nullptr;
    QWidget *m_form = nullptr;
    TrevkoTextField *m_name = nullptr;
    TrevkoTextField *m_price = nullptr;
    TrevkoTextField *m_cost = nullptr;
    TrevkoTextField *m_lowStock = nullptr;
    TrevkoTextField *m_mrp = nullptr;
    TrevkoTextField *m_hsn = nullptr;
    QLabel *m_priceCurrency = nullptr;
    QLabel *m_costCurrency = nullptr;
    QLabel *m_mrpCurrency = nullptr;
    QWidget *m_choices = nullptr;
    QWidget *m_weightBox = nullptr;
    QBoxLayout *m_priceRow = nullptr;
    QBoxLayout *m_numbersRow = nullptr;
    QWidget *m_marginBox = nullptr;
    QLabel *m_marginValue = nullptr;
    QLabel *m_marginSaving = nullptr;
    QPushButton *m_removeAll = nullptr;
    QWidget *m_variationSummary = nullptr;
    QLabel *m_variationNames = nullptr;
    QWidget *m_pricing = nullptr;
    QWidget *m_taxes = nullptr;
    QWidget *m_buttons = nullptr;
    QVBoxLayout *m_formColumn = nullptr;
    QPointer<QWidget> m_watchedWindow;
};
