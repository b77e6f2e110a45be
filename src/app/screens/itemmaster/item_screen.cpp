/*
 * Edits one item, new or existing, around a shared draft, m_d. The constructor fills the draft and
 * builds the lasting input fields, then queues the loading of categories, variation groups, units
 * and taxes. Choices change the draft and call redraw(), which rebuilds or adjusts the parts that
 * depend on it. Plain text fields write to the draft only when the form is saved, so addClick()
 * validates, saves and then lets sendItem() turn the draft into a request. A successful reply
 * closes the dialog with the category id, which add() and edit() hand to their caller.
 */
#include "screens/itemmaster/item_screen.h"

#include "ui/common/base_text.h"
#include "helper/decimal_text.h"
#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/cuisine_dish_api.h"
#include "apis/master_api.h"
#include "apis/order_api_invoice.h"
#include "apis/retail_api.h"
#include "apis/screen_feedback.h"
#include "database/key_const.h"
#include "helper/color_helper.h"
#include "helper/clock.h"
#include "rules/outlet_helper.h"
#include "provider/outlet_decimals.h"
#include "screens/itemmaster/unit_dialog.h"
#include "screens/itemmaster/variation_dialog.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_add_guard.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_drop_down.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/unanswered_send.h"
#include "ui/dialog/cuisine_dialog.h"
#include "ui/order_items_ui.h"
#include "ui/common/plain_scroll.h"

#include <QBoxLayout>
#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <chrono>

using itemmaster::textOf;

namespace {

// Gone from the form at once (so the form's save no longer finds its
// fields), deleted once the event that removed it has returned.
void drop(QWidget *&w)
{
    if (!w) return;
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
    w = nullptr;
}

QLabel *currencyLabel(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("currency"));
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(trevko::css(trevko::theme().onSurface)));
    return l;
}

QPushButton *textButton(const QString &label, const QColor &color, QWidget *parent)
{
    auto *b = new QPushButton(label, parent);
    b->setFlat(true);
    // A push button placed in a QDialog can otherwise be triggered by Enter pressed in a text
    // field; these small actions should answer to a click only.
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                    " font-size: 14px; font-weight: 600; padding: 4px 8px; }")
                         .arg(trevko::css(trevko::onTheme(color))));
    return b;
}

Formatters decimalOnly() { return {std::make_shared<DecimalTextInputFormatter>()}; }

// True only for a dialog that closed with a text. A dismissed dialog has no value and gives false.
bool isText(const DialogResult &r) { return r && r->typeId() == QMetaType::QString; }

// Closes the loading's progress dialog once, also when the loading ends early.
struct ProgressCover {
    bool open = true;
    void hide()
    {
        if (!open) return;
        open = false;
        ScreenFeedback::current().hideProgress();
    }
    ~ProgressCover() { hide(); }
};

} // namespace

// Item tiles open this editor with their item map.
static const bool g_itemFormInstalled = [] {
    ItemUI::itemForm() = [](const QVariantMap &item) -> QWidget * {
        return new ItemScreen(itemmaster::jsonOf(QVariant(item)));
    };
    return true;
}();

ItemScreen::ItemScreen(std::optional<Json> dish, QWidget *parent)
    : QFrame(parent), m_dish(std::move(dish)), m_categoryCtrl(new TextController(QString(), this)),
      m_purchaseUnitCtrl(new TextController(QString(), this)), m_usedUnitCtrl(new TextController(QString(), this)),
      m_barcodeCtrl(new TextController(QString(), this))
{
    setObjectName(QStringLiteral("ItemScreen"));
    // Anything but a JSON object is dropped, and the form then starts from an empty draft as for a
    // new item.
    if (m_dish && !m_dish->is_object()) m_dish.reset();
    if (m_dish) {
        m_d = itemmaster::ItemDraft::fromItem(*m_dish);
        m_barcodeCtrl->setText(m_d.barcode);
        // The outlet's identity decides whether the name may change.
        m_vantu = OutletHelper().isVantu();
    }
    ItemMasterTheme::applyDialogShape(this, trevko::theme().surface);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The order counts: the app bar goes to the top of m_column, buildForm() adds the scroll area
    // below it, and redraw() then reaches into widgets that buildForm() created.
    rebuildAppBar();
    buildForm();
    redraw();
    // Queued, so loading starts from the event loop after the constructor has returned and the
    // caller has been able to place the form in its dialog.
    QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
}

ItemScreen::~ItemScreen() = default;

QString ItemScreen::txt(const char *key) const { return trevko::tr(QString::fromLatin1(key)); }

// Opens an empty form and waits for it to close. The text returned is the category id that
// sendItem() closes with; nothing is returned when the form is dismissed.
QCoro::Task<std::optional<QString>> ItemScreen::add(QWidget *context)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, new ItemScreen(), true);
    co_return isText(r) ? std::optional<QString>(r->toString()) : std::nullopt;
}

// Same contract as add(), but the form starts from the given item. A deletion also closes with the
// category id, so the caller cannot tell it from an update by the result.
QCoro::Task<std::optional<QString>> ItemScreen::edit(QWidget *context, Json item)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, new ItemScreen(std::move(item)), true);
    co_return isText(r) ? std::optional<QString>(r->toString()) : std::nullopt;
}

// Waits briefly before loading. The form may be closed during that wait, hence the test before any
// member is used.
QCoro::Task<void> ItemScreen::start()
{
    QPointer<ItemScreen> self(this);
    co_await Clock::current().delay(std::chrono::milliseconds(10));
    if (!self) co_return;
    co_await getData();
}

// --- loading -----------------------------------------------------------------------------

QCoro::Task<void> ItemScreen::getData()
{
    QPointer<ItemScreen> self(this);
    m_currency = KeyConst::retriveString(QStringLiteral("currency"));
    m_d.itemWiseTaxOn = KeyConst::retriveVal(QStringLiteral("item_wise_tax"));
    ScreenFeedback::current().showProgress(this);
    // Declared right after the progress dialog is shown, so every way out of this coroutine from
    // here on closes it.
    ProgressCover progress;
    m_categories.clear();
    m_variationGroups = Json::array();
    m_units = Json::array();
    try {
        const Json cats = co_await cuisineDishAPI::getCuisines();
        if (!self) co_return;
        if (cats.is_array() && !cats.empty()) {
            m_categories = itemmaster::categoriesOf(cats);
            if (!m_categories.empty()) {
                // Takes the first category only for a draft without one. For an item in category 7
                // while the list holds 1 and 2, the id stays 7 and the shown name becomes empty.
                if (m_d.categoryId.isEmpty()) {
                    // A new item starts in the first category.
                    m_d.categoryId = m_categories.front().cuisineId.value_or(QString());
                    m_d.categoryName = m_categories.front().cuisineName.value_or(QString());
                } else {
                    // An item whose category is not listed keeps it (shown without a name)
                    // rather than being moved by a save.
                    m_d.categoryName.clear();
                    for (const CuisinePojo &c : m_categories)
                        if (c.cuisineId.value_or(QString()) == m_d.categoryId)
                            m_d.categoryName = c.cuisineName.value_or(QString());
                }
            }
            m_categoryCtrl->setText(m_d.categoryName);
            // Shows the app bar actions and the form buttons as soon as categories are there,
            // without waiting for the remaining requests.
            redraw();
            const Json groups = co_await cuisineDishAPI::getAllVariations(this);
            if (!self) co_return;
            if (groups.is_array()) {
                m_variationGroups = groups;
                const Json units = co_await dataAPI::getUnits();
                if (!self) co_return;
                if (units.is_array()) {
                    m_units = units;
                    // As with the category: an item whose unit is not listed
                    // keeps it (shown without a name) rather than being moved
                    // to the first unit by a save; a new one starts there.
                    const auto unitOf = [this](const QString &id) {
                        const Json u = itemmaster::unitOrFirst(m_units, id);
                        if (id.isEmpty() || textOf(u, "id") == id) return u;
                        return Json{{"id", id.toStdString()}};
                    };
                    m_purchaseUnit = unitOf(m_d.purchaseUnitId);
                    if (m_d.purchaseUnitId.isEmpty()) m_d.purchaseUnitId = textOf(m_purchaseUnit, "id");
                    m_usedUnit = unitOf(m_d.usedUnitId);
                    if (m_d.usedUnitId.isEmpty()) m_d.usedUnitId = textOf(m_usedUnit, "id");
                    m_purchaseUnitCtrl->setText(textOf(m_purchaseUnit, "unit_name"));
                    m_usedUnitCtrl->setText(textOf(m_usedUnit, "unit_name"));
                }
            }
        } else if (cats.is_array()) {
            const QString title = txt("empty_categor_alert_title");
            const QString message = txt("empty_categor_alert_msg");
            TrevkoAlert::customAlert(title, message, this);
        }
        if (m_d.itemWiseTaxOn) {
            const Json taxes = co_await orderAPI::getAllPrefernces(this, false);
            if (!self) co_return;
            // The item's own taxes are ticked from the start (ItemDraft::fromItem).
            if (taxes.is_array()) {
                if (!taxes.empty()) {
                    // The taxes are split by the same codes that priceMode uses, "1" for included
                    // and "0" for added on top, which lets rebuildTaxes() pick a list directly
                    // from the chosen mode.
                    m_inclusiveTaxes = itemmaster::taxesOfKind(taxes, QStringLiteral("1"));
                    m_exclusiveTaxes = itemmaster::taxesOfKind(taxes, QStringLiteral("0"));
                }
                // Set for an empty list as well. An outlet without taxes counts as loaded;
                // otherwise its form would show the notice about missing taxes.
                m_taxListLoaded = true;
            }
        }
    } catch (const std::exception &e) {
        // A reply of the wrong shape loads nothing more; the form stays usable.
        qWarning().noquote() << "item form: loading stopped:" << e.what();
        if (!self) co_return;
    }
    progress.hide();
    // Set after a failed loading too. Together with m_taxListLoaded it tells "not asked yet" from
    // "asked and not received", and only the second shows the notice in rebuildTaxes().
    m_loaded = true;
    redraw();
    emit loaded();
}

// --- the form ---------------------------------------------------------------------------

void ItemScreen::rebuildAppBar()
{
    const bool withActions = !m_categories.empty();
    if (m_appBar && withActions == m_appBarWithActions) return;
    QList<QWidget *> actions;
    if (withActions) {
        auto action = [this](const char *name, const char *icon, std::function<void()> fn) {
            auto *b = new QToolButton;
            b->setObjectName(QString::fromLatin1(name));
            b->setIcon(trevko::icon(QString::fromLatin1(icon), 24, Qt::white));
            b->setIconSize(QSize(24, 24));
            b->setCursor(Qt::PointingHandCursor);
            b->setAutoRaise(true);
            b->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; padding: 0 8px; }"));
            connect(b, &QToolButton::clicked, this, std::move(fn));
            return b;
        };
        if (!isNewItem()) actions << action("deleteAction", "delete", [this] { delClick(); });
        actions << action("doneAction", "done", [this] { addClick(); });
    }
    QWidget *bar = trevkoAppBar::trevkoAP2(isNewItem() ? txt("add_new_item") : txt("modify_item"), this, actions);
    bar->setParent(this);
    if (m_appBar) {
        m_column->replaceWidget(m_appBar, bar);
        drop(m_appBar);
    } else {
        m_column->insertWidget(0, bar);
    }
    m_appBar = bar;
    m_appBarWithActions = withActions;
}

// Creates the fields that last as long as the form. Their texts must survive redraw(), because
// most reach the draft only through savelVal on saving; sections that can be derived from the
// draft are left to the rebuild methods.
void ItemScreen::buildForm()
{
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("itemForm"));
    m_formColumn = new QVBoxLayout(m_form);
    m_formColumn->setContentsMargins(16, 14, 16, 16);
    m_formColumn->setSpacing(12);
    QVBoxLayout *col = m_formColumn;

    // 1. name
    TextFieldOpts nameOpts;
    nameOpts.val = m_d.itemName;
    // Only an existing item can have its name locked; a new one needs a name whatever the outlet
    // is.
    nameOpts.isReadOnly = !isNewItem() && m_vantu;
    nameOpts.validatorFun = [this](const QString &t) -> std::optional<QString> {
        if (t.isEmpty()) return txt("empty_item_name");
        return std::nullopt;
    };
    nameOpts.savelVal = [this](const QString &t) { m_d.itemName = t; };
    m_name = new TrevkoTextField(txt("item_name"), nameOpts, m_form);
    m_name->setObjectName(QStringLiteral("itemName"));
    col->addWidget(m_name);

    // 2. category
    auto *category = new TrevkoDropDown(txt("select_category"), m_categoryCtrl, [this] { searchCat(); }, {}, m_form);
    category->setObjectName(QStringLiteral("category"));
    col->addWidget(category);

    // 3. track stock and sold by (rebuilt on redraw), 4. weight fields
    m_choices = new QWidget(m_form);
    m_choices->setObjectName(QStringLiteral("choices"));
    new QVBoxLayout(m_choices);
    m_choices->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_choices);

    // 5. price, costing price, low stock
    auto *priceRowW = new QWidget(m_form);
    m_priceRow = new QHBoxLayout(priceRowW);
    m_priceRow->setContentsMargins(0, 0, 0, 0);
    m_priceRow->setSpacing(10);
    // Makes one amount field and hands its currency label back through the reference, so
    // updateLabels() can fill it later. Only a required field is validated: empty text and text
    // that is not a number give different messages.
    auto amountField = [this, priceRowW](const char *name, const QString &value, QLabel *&currency, bool required,
                                         std::function<void(const QString &)> store) {
        currency = currencyLabel(priceRowW);
        TextFieldOpts o;
        o.val = value;
        o.iconWidget = currency;
        o.textInputType = KeyboardKind::Decimal;
        o.inputFormatters = decimalOnly();
        if (required)
            o.validatorFun = [this](const QString &t) -> std::optional<QString> {
                if (t.isEmpty()) return txt("empty_price");
                if (!decimaltext::isNumber(t)) return txt("invalid_amount");
                return std::nullopt;
            };
        // Amounts go to the draft while typing, unlike the other texts, because the margin is
        // worked out from the draft on redraw(). The amount fields are not recreated there, so the
        // cursor stays where it is.
        o.onChange = [this, store](const QString &t) {
            store(t);
            redraw();
        };
        o.savelVal = store;
        auto *f = new TrevkoTextField(QString(), o, priceRowW);
        f->setObjectName(QString::fromLatin1(name));
        // The label follows the unit; it is set on every redraw.
        auto *label = new QLabel(f);
        label->setObjectName(QStringLiteral("label"));
        label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(trevko::css(trevko::theme().smallText)));
        // Relies on the text field having a vertical box as its layout. The label goes on top
        // under the object name "label", by which updateLabels() finds it.
        static_cast<QVBoxLayout *>(f->layout())->insertWidget(0, label);
        return f;
    };
    m_price = amountField("price", m_d.price, m_priceCurrency, true, [this](const QString &t) { m_d.price = t; });
    m_cost = amountField("costPrice", m_d.costPrice, m_costCurrency, false,
                         [this](const QString &t) { m_d.costPrice = t; });
    m_priceRow->addWidget(m_price, 1);
    m_priceRow->addWidget(m_cost, 1);
    col->addWidget(priceRowW);

    // 6. MRP and margin
    auto *mrpRowW = new QWidget(m_form);
    auto *mrpRow = new QHBoxLayout(mrpRowW);
    mrpRow->setContentsMargins(0, 0, 0, 0);
    mrpRow->setSpacing(10);
    {
        m_mrpCurrency = currencyLabel(mrpRowW);
        TextFieldOpts o;
        o.val = m_d.maxRetailPrice;
        o.iconWidget = m_mrpCurrency;
        o.textInputType = KeyboardKind::Decimal;
        o.inputFormatters = decimalOnly();
        // Stored on each change so that the margin box beside it follows the typing.
        o.onChange = [this](const QString &t) {
            m_d.maxRetailPrice = t;
            redraw();
        };
        o.savelVal = [this](const QString &t) { m_d.maxRetailPrice = t; };
        m_mrp = new TrevkoTextField(QStringLiteral("MRP"), o, mrpRowW);
        m_mrp->setObjectName(QStringLiteral("mrp"));
        mrpRow->addWidget(m_mrp, 1);
    }
    m_marginBox = new QFrame(mrpRowW);
    m_marginBox->setObjectName(QStringLiteral("marginBox"));
    m_marginBox->setAttribute(Qt::WA_StyledBackground);
    m_marginBox->setStyleSheet(ItemMasterTheme::softPanel(this).styleSheet(QStringLiteral("marginBox")));
    {
        auto *m = new QVBoxLayout(m_marginBox);
        m->setContentsMargins(12, 6, 12, 6);
        m->setSpacing(0);
        auto *caption = new QLabel(QStringLiteral("Margin"), m_marginBox);
        caption->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(trevko::css(trevko::onTheme(trevko::grayColor()))));
        m->addWidget(caption);
        m_marginValue = new QLabel(m_marginBox);
        m_marginValue->setObjectName(QStringLiteral("marginValue"));
        m->addWidget(m_marginValue);
        m_marginSaving = new QLabel(m_marginBox);
        m_marginSaving->setObjectName(QStringLiteral("marginSaving"));
        m->addWidget(m_marginSaving);
    }
    mrpRow->addWidget(m_marginBox, 1);
    col->addWidget(mrpRowW);

    // 7. brand
    TextFieldOpts brandOpts;
    brandOpts.val = m_d.brandName;
    brandOpts.savelVal = [this](const QString &t) { m_d.brandName = t; };
    auto *brand = new TrevkoTextField(QStringLiteral("Brand"), brandOpts, m_form);
    brand->setObjectName(QStringLiteral("brand"));
    col->addWidget(brand);

    // 8. barcode with its two actions
    auto *tools = new QWidget;
    auto *toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(2);
    auto *gen = textButton(QStringLiteral("Generate"), trevko::baseColor(), tools);
    gen->setObjectName(QStringLiteral("generateBarcode"));
    connect(gen, &QPushButton::clicked, this, [this] { generateBarcode(); });
    toolRow->addWidget(gen);
    auto *scan = new QToolButton(tools);
    scan->setObjectName(QStringLiteral("scanBarcode"));
    scan->setIcon(trevko::icon(QStringLiteral("qr_code_scanner"), 22, trevko::baseText()));
    scan->setAutoRaise(true);
    scan->setCursor(Qt::PointingHandCursor);
    connect(scan, &QToolButton::clicked, this, [this] { scanBarcode(); });
    toolRow->addWidget(scan);
    TextFieldOpts barcodeOpts;
    // The field shares its controller with the generate and scan actions, which put a code into it
    // from outside; typed text still reaches the draft through savelVal.
    barcodeOpts.ctrl = m_barcodeCtrl;
    barcodeOpts.suffixWidget = tools;
    barcodeOpts.savelVal = [this](const QString &t) { m_d.barcode = t; };
    auto *barcode = new TrevkoTextField(txt("barcode"), barcodeOpts, m_form);
    barcode->setObjectName(QStringLiteral("barcode"));
    col->addWidget(barcode);

    // 9. HSN
    TextFieldOpts hsnOpts;
    hsnOpts.val = m_d.hsnNumber;
    hsnOpts.savelVal = [this](const QString &t) { m_d.hsnNumber = t; };
    m_hsn = new TrevkoTextField(txt("hsn_no"), hsnOpts, m_form);
    m_hsn->setObjectName(QStringLiteral("hsn"));
    col->addWidget(m_hsn);

    // 10. batch and product numbers
    auto *numbersW = new QWidget(m_form);
    // A box layout with a changeable direction: redraw() puts the two fields below each other in
    // portrait and side by side otherwise, without creating them again.
    m_numbersRow = new QBoxLayout(QBoxLayout::LeftToRight, numbersW);
    m_numbersRow->setContentsMargins(0, 0, 0, 0);
    m_numbersRow->setSpacing(10);
    TextFieldOpts batchOpts;
    batchOpts.val = m_d.batchNumber;
    batchOpts.savelVal = [this](const QString &t) { m_d.batchNumber = t; };
    auto *batch = new TrevkoTextField(txt("batch_no"), batchOpts, numbersW);
    batch->setObjectName(QStringLiteral("batchNo"));
    TextFieldOpts productOpts;
    productOpts.val = m_d.productNumber;
    productOpts.savelVal = [this](const QString &t) { m_d.productNumber = t; };
    auto *product = new TrevkoTextField(txt("productno"), productOpts, numbersW);
    product->setObjectName(QStringLiteral("productNo"));
    m_numbersRow->addWidget(batch, 1);
    m_numbersRow->addWidget(product, 1);
    col->addWidget(numbersW);

    // 11. variation groups
    auto *varHead = new QWidget(m_form);
    auto *varRow = new QHBoxLayout(varHead);
    varRow->setContentsMargins(0, 4, 0, 0);
    varRow->setSpacing(4);
    varRow->addWidget(new ItemMasterSectionTitle(txt("txt_variations"), QStringLiteral("tune"), varHead), 1);
    m_removeAll = textButton(QStringLiteral("Remove All"), trevko::redColor(), varHead);
    m_removeAll->setObjectName(QStringLiteral("removeAll"));
    connect(m_removeAll, &QPushButton::clicked, this, [this] { removeAllVariations(); });
    varRow->addWidget(m_removeAll, 0, Qt::AlignTop);
    auto *assign = textButton(txt("assign_variation"), trevko::baseColor(), varHead);
    assign->setObjectName(QStringLiteral("assignVariation"));
    connect(assign, &QPushButton::clicked, this, [this] { assignVariation(); });
    varRow->addWidget(assign, 0, Qt::AlignTop);
    col->addWidget(varHead);
    m_variationSummary = new QFrame(m_form);
    m_variationSummary->setObjectName(QStringLiteral("variationSummary"));
    m_variationSummary->setAttribute(Qt::WA_StyledBackground);
    m_variationSummary->setStyleSheet(QStringLiteral("#variationSummary { background: %1; border-radius: 8px; }")
                                          .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
    auto *summaryLay = new QVBoxLayout(m_variationSummary);
    summaryLay->setContentsMargins(10, 8, 10, 8);
    m_variationNames = new QLabel(m_variationSummary);
    m_variationNames->setObjectName(QStringLiteral("variationNames"));
    m_variationNames->setWordWrap(true);
    m_variationNames->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(trevko::css(trevko::baseText())));
    summaryLay->addWidget(m_variationNames);
    col->addWidget(m_variationSummary);

    // 12. description
    TextFieldOpts descOpts;
    descOpts.val = m_d.itemDescription;
    descOpts.savelVal = [this](const QString &t) { m_d.itemDescription = t; };
    auto *desc = new TrevkoTextField(txt("description"), descOpts, m_form);
    desc->setObjectName(QStringLiteral("description"));
    col->addWidget(desc);

    // 13.-15. pricing, taxes and the buttons are rebuilt on redraw
    col->addStretch(1);

    m_body = new ItemMasterDialogBody(m_form);
    m_scroll = trevko::plainScroll(this, QStringLiteral("formScroll"));
    m_scroll->setWidget(m_body);
    m_column->addWidget(m_scroll, 1);
}

// Replaces both chip groups on every redraw, so the selected chip always follows the draft.
// Nothing is lost by this, since chips hold no input of their own.
void ItemScreen::rebuildChoices()
{
    auto *lay = static_cast<QVBoxLayout *>(m_choices->layout());
    while (QLayoutItem *it = lay->takeAt(0)) {
        // A chip of this row may be the one being tapped: drop() deletes later.
        if (QWidget *w = it->widget()) drop(w);
        // takeAt() hands the layout item over to the caller. Dropping the widget does not free the
        // item, so it is deleted separately.
        delete it;
    }
    auto group = [this](const QString &title, const QString &icon, QWidget *a, QWidget *b) {
        auto *g = new QWidget;
        auto *c = new QVBoxLayout(g);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(0);
        c->addWidget(new ItemMasterSectionTitle(title, icon, g));
        auto *chips = new QHBoxLayout;
        chips->setSpacing(10);
        chips->addWidget(a);
        chips->addWidget(b);
        chips->addStretch(1);
        c->addLayout(chips);
        return g;
    };
    // The flag is kept as text; anything other than "true" shows the item as not tracked.
    const bool tracked = m_d.stockTracked == QLatin1String("true");
    auto *enable = new ItemMasterChip(txt("txt_enable"), tracked, [this] { setStockTracked(true); });
    enable->setObjectName(QStringLiteral("trackEnable"));
    auto *disable = new ItemMasterChip(txt("txt_disable"), !tracked, [this] { setStockTracked(false); });
    disable->setObjectName(QStringLiteral("trackDisable"));
    auto *each = new ItemMasterChip(txt("soldby_each"), m_d.sellMode == QLatin1String("each"),
                                    [this] { setSellMode(QStringLiteral("each")); });
    each->setObjectName(QStringLiteral("soldEach"));
    auto *weight = new ItemMasterChip(txt("soldby_weight"), m_d.sellMode == QLatin1String("weight"),
                                      [this] { setSellMode(QStringLiteral("weight")); });
    weight->setObjectName(QStringLiteral("soldWeight"));
    QWidget *track = group(txt("track_stock"), QStringLiteral("inventory"), enable, disable);
    QWidget *sold = group(txt("sold_by"), QStringLiteral("sell"), each, weight);
    auto *holder = new QWidget(m_choices);
    auto *row = new QBoxLayout(m_portrait ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(m_portrait ? 15 : 10);
    track->setParent(holder);
    sold->setParent(holder);
    row->addWidget(track, 1);
    row->addWidget(sold, 1);
    lay->addWidget(holder);
}

// Shows the unit and default sale fields only for an item sold by weight. An existing box is kept
// and merely turned to the new direction, because building it again would lose a default sale that
// was typed but not yet saved.
void ItemScreen::rebuildWeightFields()
{
    const bool weighed = m_d.sellMode == QLatin1String("weight");
    if (!weighed) {
        // Leaving weight mode takes the box out of the form, so a later save no longer visits its
        // default sale field.
        drop(m_weightBox);
        return;
    }
    const QBoxLayout::Direction dir = m_portrait ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_weightBox) {
        if (auto *units = m_weightBox->findChild<QWidget *>(QStringLiteral("unitFields")))
            static_cast<QBoxLayout *>(units->layout())->setDirection(dir);
        return;
    }
    m_weightBox = new QWidget(m_form);
    m_weightBox->setObjectName(QStringLiteral("weightFields"));
    auto *c = new QVBoxLayout(m_weightBox);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(12);
    auto *units = new QWidget(m_weightBox);
    units->setObjectName(QStringLiteral("unitFields"));
    auto *row = new QBoxLayout(dir, units);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *purchase = new TrevkoDropDown(
        txt("purchase_unit"), m_purchaseUnitCtrl,
        [this] { searchUnit(txt("select_purchase_unit"), m_units, QStringLiteral("purchase")); }, {}, units);
    purchase->setObjectName(QStringLiteral("purchaseUnit"));
    auto *used = new TrevkoDropDown(
        txt("used_unit"), m_usedUnitCtrl,
        [this] {
            // Evaluated when the field is tapped, so the list matches the purchase unit chosen by
            // then: with a purchase unit of one type, only units of that same type are offered as
            // used unit.
            searchUnit(txt("select_used_unit"), itemmaster::unitsOfType(m_units, textOf(m_purchaseUnit, "unit_type")),
                       QStringLiteral("used"));
        },
        {}, units);
    used->setObjectName(QStringLiteral("usedUnit"));
    row->addWidget(purchase, 1);
    row->addWidget(used, 1);
    c->addWidget(units);
    TextFieldOpts o;
    o.val = m_d.defaultSale;
    o.textInputType = KeyboardKind::Number;
    o.savelVal = [this](const QString &t) { m_d.defaultSale = t; };
    auto *sale = new TrevkoTextField(txt("default_sale"), o, m_weightBox);
    sale->setObjectName(QStringLiteral("defaultSale"));
    c->addWidget(sale);
    // Placed by looking up the position of the choices, which keeps it directly below them
    // whatever sections exist further down.
    m_formColumn->insertWidget(m_formColumn->indexOf(m_choices) + 1, m_weightBox);
}

// Adds or removes the third field of the price row as tracking is switched. While tracking stays
// on the field is left alone, so a level typed but not yet saved survives the redraw.
void ItemScreen::rebuildLowStock()
{
    const bool tracked = m_d.stockTracked == QLatin1String("true");
    if (!tracked) {
        // drop() clears only this local pointer, so the member is reset separately. If it kept the
        // old address, the next switch to tracked would take the field for still present and not
        // build it.
        QWidget *w = m_lowStock;
        drop(w);
        m_lowStock = nullptr;
        return;
    }
    if (m_lowStock) return;
    TextFieldOpts o;
    o.val = m_d.lowStockLevel;
    o.textInputType = KeyboardKind::Number;
    o.savelVal = [this](const QString &t) { m_d.lowStockLevel = t; };
    m_lowStock = new TrevkoTextField(QString(), o, m_priceRow->parentWidget());
    m_lowStock->setObjectName(QStringLiteral("lowStock"));
    auto *label = new QLabel(m_lowStock);
    label->setObjectName(QStringLiteral("label"));
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(trevko::css(trevko::theme().smallText)));
    static_cast<QVBoxLayout *>(m_lowStock->layout())->insertWidget(0, label);
    m_priceRow->addWidget(m_lowStock, 1);
}

// Gives the place for the pricing and tax sections. With twelve fixed widgets, no weight box and
// no buttons, the stretch is at 12: pricing goes in at 12, taxes at 13 and the buttons at 14. Once
// buttons exist their own position is used, which keeps the same order on later redraws.
int ItemScreen::tailIndex() const
{
    // Before the buttons when they are shown, else before the closing stretch.
    return m_buttons ? m_formColumn->indexOf(m_buttons) : m_formColumn->count() - 1;
}

// Rebuilt each time so that the selected chip follows priceMode. The old section is dropped first
// and the member cleared, since the method ends early when item-wise tax is off and must then
// leave no section behind.
void ItemScreen::rebuildPricing()
{
    QWidget *old = m_pricing;
    drop(old);
    m_pricing = nullptr;
    if (!m_d.itemWiseTaxOn) return;
    m_pricing = new QWidget(m_form);
    m_pricing->setObjectName(QStringLiteral("itemPricing"));
    auto *row = new QBoxLayout(m_portrait ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, m_pricing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new ItemMasterSectionTitle(txt("item_pricing"), QStringLiteral("sell"), m_pricing), 1);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(10);
    // An empty priceMode selects neither chip, and rebuildTaxes() then lists no taxes until one is
    // tapped.
    auto *include = new ItemMasterChip(txt("include"), m_d.priceMode == QLatin1String("1"),
                                       [this] { setPriceMode(QStringLiteral("1")); }, m_pricing);
    include->setObjectName(QStringLiteral("pricingInclude"));
    auto *exclude = new ItemMasterChip(txt("exclude"), m_d.priceMode == QLatin1String("0"),
                                       [this] { setPriceMode(QStringLiteral("0")); }, m_pricing);
    exclude->setObjectName(QStringLiteral("pricingExclude"));
    chips->addWidget(include);
    chips->addWidget(exclude);
    chips->addStretch(1);
    row->addLayout(chips, 1);
    m_formColumn->insertWidget(tailIndex(), m_pricing);
}

// Lists the taxes of the chosen price mode with their ticks. It has to run after rebuildPricing(),
// because both insert at tailIndex() and the later one ends up below.
void ItemScreen::rebuildTaxes()
{
    QWidget *old = m_taxes;
    drop(old);
    m_taxes = nullptr;
    if (!m_d.itemWiseTaxOn) return;
    m_taxes = new QWidget(m_form);
    m_taxes->setObjectName(QStringLiteral("taxes"));
    auto *c = new QVBoxLayout(m_taxes);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(4);
    c->addWidget(new ItemMasterSectionTitle(txt("taxes"), QStringLiteral("percent"), m_taxes));
    // Before loading has ended a missing list is normal and nothing is said; afterwards it means
    // that the taxes could not be read, which sendItem() takes into account as well.
    if (m_loaded && !m_taxListLoaded) {
        auto *missing = new QLabel(itemmaster::taxesMissingText(), m_taxes);
        missing->setObjectName(QStringLiteral("taxesMissing"));
        missing->setWordWrap(true);
        missing->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(trevko::css(trevko::redColor())));
        c->addWidget(missing);
    }
    if (!m_d.priceMode.isEmpty()) {
        // A reference is enough for the loop, but each row's handler copies its tax, because it
        // runs long after this method has returned.
        const Json &list = m_d.priceMode == QLatin1String("1") ? m_inclusiveTaxes : m_exclusiveTaxes;
        int i = 0;
        for (const Json &tax : list) {
            auto *row = new TrevkoCheckBox(itemmaster::isTicked(m_d.chosenTaxes, tax), itemmaster::taxLabel(tax), 15,
                                           QFont::Normal, [this, tax] { tapTax(tax); }, false, m_taxes);
            row->setObjectName(QStringLiteral("tax%1").arg(i++));
            row->setProperty("taxId", textOf(tax, "id"));
            c->addWidget(row);
        }
    }
    m_formColumn->insertWidget(tailIndex(), m_taxes);
}

// Save and delete are offered only when categories are known. The buttons are built once and then
// kept, as their captions depend only on whether the item is new.
void ItemScreen::rebuildButtons()
{
    const bool show = !m_categories.empty();
    if (!show) {
        drop(m_buttons);
        return;
    }
    if (m_buttons) return;
    m_buttons = new QWidget(m_form);
    m_buttons->setObjectName(QStringLiteral("formButtons"));
    auto *c = new QVBoxLayout(m_buttons);
    c->setContentsMargins(0, 8, 0, 0);
    c->setSpacing(8);
    c->addWidget(ItemMasterTheme::saveBtn(isNewItem() ? txt("txt_add") : txt("txt_update"), [this] { addClick(); },
                                          m_buttons));
    if (!isNewItem())
        c->addWidget(ItemMasterTheme::deleteBtn(txt("txt_delete"), [this] { delClick(); }, m_buttons));
    // Inserted just before the closing stretch, which at this point puts them below the pricing
    // and tax sections added earlier in the same redraw.
    m_formColumn->insertWidget(m_formColumn->count() - 1, m_buttons);
}

// Sets the captions that depend on mode and unit. For an item sold by weight with a purchase unit
// named "kg", the price, costing price and low stock labels end in "/kg"; otherwise, or while the
// unit has no name, nothing is added.
void ItemScreen::updateLabels()
{
    QString unit;
    if (m_d.sellMode == QLatin1String("weight")) {
        const QString name = textOf(m_purchaseUnit, "unit_name");
        if (!name.isEmpty()) unit = QLatin1Char('/') + name;
    }
    auto setLabel = [](QWidget *field, const QString &text) {
        // The low stock field is absent while stock is not tracked, so a null field is an expected
        // case here.
        if (!field) return;
        if (auto *l = field->findChild<QLabel *>(QStringLiteral("label"))) l->setText(text);
    };
    setLabel(m_price, itemmaster::priceLabel(txt("price"), m_d.priceMode) + unit);
    setLabel(m_cost, txt("costing_price") + unit);
    setLabel(m_lowStock, txt("low_stock") + unit);
    for (QLabel *c : {m_priceCurrency, m_costCurrency, m_mrpCurrency}) {
        c->setText(m_currency);
        // The label is hidden while no currency is set, so it takes no room in front of the
        // amount.
        c->setVisible(!m_currency.isEmpty());
    }
}

// Works from the draft and not from the fields, which is why price, cost and MRP store their text
// while typing. The outlet's decimals and the percentage of taxes added on top go into the figure
// as well, so ticking a tax also has to end in a redraw.
void ItemScreen::updateMargin()
{
    const itemmaster::MarginView v = itemmaster::marginOf(
        m_d.price, m_d.costPrice, m_d.maxRetailPrice, m_currency, outletAmountDecimals(),
        itemmaster::taxOnTopPercent(m_d, m_exclusiveTaxes));
    m_marginValue->setText(v.text);
    m_marginValue->setProperty("tone", int(v.tone));
    m_marginValue->setStyleSheet(
        QStringLiteral("color: %1; font-size: 20px; font-weight: 800;").arg(trevko::css(trevko::onTheme(v.color()))));
    m_marginSaving->setText(v.saving);
    m_marginSaving->setVisible(!v.saving.isEmpty());
    m_marginSaving->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(trevko::css(ColorHelper::clr_complete())));
}

void ItemScreen::updateVariations()
{
    // Removing is possible as soon as groups are assigned, even if the group list did not load.
    // The summary needs both, since the names come from that list.
    m_removeAll->setVisible(!m_d.assignedGroupIds.isEmpty());
    const bool summary = !m_d.assignedGroupIds.isEmpty() && m_variationGroups.is_array() && !m_variationGroups.empty();
    m_variationSummary->setVisible(summary);
    m_variationNames->setText(summary ? itemmaster::assignedGroupNames(m_variationGroups, m_d.assignedGroupIds)
                                      : QString());
}

// Brings the whole form in line with the draft, and the order matters. The orientation is settled
// first because several sections read it; pricing, taxes and buttons follow in the order they are
// shown; labels come after the fields that carry them; the size is fitted last, once the content
// is final.
void ItemScreen::redraw()
{
    const QSize win = window() ? window()->size() : QSize();
    // Before the form sits in a window, window() is the form itself and says nothing about the
    // screen, so the earlier orientation is kept. A square window counts as portrait.
    if (window() != this && !win.isEmpty()) m_portrait = win.width() <= win.height();
    rebuildAppBar();
    rebuildChoices();
    rebuildWeightFields();
    rebuildLowStock();
    m_numbersRow->setDirection(m_portrait ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    rebuildPricing();
    rebuildTaxes();
    rebuildButtons();
    updateLabels();
    updateMargin();
    updateVariations();
    fitToWindow();
}

// Sizes the form to its content but never beyond the window. In a window 800 high, 752 are
// available; with a bar of 56 and a form of 900, the scroll area gets min(902, 696) = 696 and the
// rest is reached by scrolling.
void ItemScreen::fitToWindow()
{
    QWidget *win = window();
    if (!win || win == this) return;
    m_body->fitTo(this);
    const int avail = win->height() - 48;
    // Has the form take in its new content first, as the size hints read below decide the heights.
    m_form->adjustSize();
    const int bar = m_appBar ? std::max(m_appBar->minimumHeight(), m_appBar->sizeHint().height()) : 56;
    const int want = m_form->sizeHint().height() + 2;
    // The scroll range must cover the whole form, down to the delete button.
    m_body->setMinimumHeight(m_form->sizeHint().height());
    // The floor of 120 keeps part of the form visible in a very low window: at a height of 150
    // only 102 - 56 = 46 would be left.
    m_scroll->setMinimumHeight(std::max(120, std::min(want, avail - bar)));
    setMaximumHeight(std::max(200, avail));
    // Leaves room for a visible scroll bar, so that it does not cover the right edge of the
    // fields.
    m_scroll->setMinimumWidth(m_body->width() + (m_scroll->verticalScrollBar()->isVisible() ? 12 : 0));
}

void ItemScreen::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    // The window is known only once the form is shown. If the form is later shown in another
    // window, the filter moves along, so resizes of the old one no longer cause redraws.
    if (QWidget *win = window(); win != this && win != m_watchedWindow) {
        if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = win;
        win->installEventFilter(this);
    }
    redraw();
}

bool ItemScreen::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_watchedWindow && e->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
    return QFrame::eventFilter(o, e);
}

// --- choices ---------------------------------------------------------------------------------

void ItemScreen::setStockTracked(bool on)
{
    // Stored as text, in the form that rebuildChoices() and rebuildLowStock() compare against.
    m_d.stockTracked = on ? QStringLiteral("true") : QStringLiteral("false");
    redraw();
}

void ItemScreen::setSellMode(const QString &mode)
{
    m_d.sellMode = mode;
    redraw();
}

void ItemScreen::setPriceMode(const QString &mode)
{
    m_d.priceMode = mode;
    redraw();
}

void ItemScreen::tapTax(const Json &tax)
{
    itemmaster::toggleTax(m_d.chosenTaxes, tax);
    redraw();
}

void ItemScreen::removeAllVariations()
{
    // Clears the assignment in the draft only; the server learns of it when the item is saved.
    m_d.assignedGroupIds.clear();
    redraw();
}

// --- pickers ---------------------------------------------------------------------------------

QCoro::Task<void> ItemScreen::searchCat()
{
    QPointer<ItemScreen> self(this);
    QWidget *dialog = new CuisineDialog(m_categories, 17);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog, true);
    if (!self || !r || r->metaType() != QMetaType::fromType<CuisinePojo>()) co_return;
    const CuisinePojo c = r->value<CuisinePojo>();
    m_d.categoryName = c.cuisineName.value_or(QString());
    m_d.categoryId = c.cuisineId.value_or(QString());
    m_categoryCtrl->setText(m_d.categoryName);
    redraw();
}

// Serves both unit fields; side says which one was tapped. Title, list and side are taken by
// value, because the callers pass temporaries that do not outlive the first wait.
QCoro::Task<void> ItemScreen::searchUnit(QString title, Json units, QString side)
{
    QPointer<ItemScreen> self(this);
    QWidget *dialog = new UnitDialog(title, std::move(units), 18);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog, true);
    if (!self) co_return;
    const std::optional<Json> unit = UnitDialog::unitOf(r);
    if (!unit) co_return;
    // The answer holds both units, so both ids and both shown texts are written again whichever
    // side was picked; that keeps draft and display together.
    const itemmaster::UnitPair now = itemmaster::pickUnit({m_purchaseUnit, m_usedUnit}, side, *unit);
    m_purchaseUnit = now.purchase;
    m_usedUnit = now.used;
    m_d.purchaseUnitId = textOf(m_purchaseUnit, "id");
    m_d.usedUnitId = textOf(m_usedUnit, "id");
    m_purchaseUnitCtrl->setText(textOf(m_purchaseUnit, "unit_name"));
    m_usedUnitCtrl->setText(textOf(m_usedUnit, "unit_name"));
    redraw();
}

QCoro::Task<void> ItemScreen::assignVariation()
{
    QPointer<ItemScreen> self(this);
    QWidget *dialog = new VariationDialog(m_d.assignedGroupIds, m_variationGroups);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog, true);
    qInfo().noquote() << "assign variation:" << (r ? r->toStringList().join(QLatin1Char(',')) : QStringLiteral("none"));
    // A dismissed dialog changes nothing, whereas an empty list is a valid answer and removes all
    // groups.
    if (!self || !r || r->typeId() != QMetaType::QStringList) co_return;
    m_d.assignedGroupIds = r->toStringList();
    redraw();
}

// --- barcode ---------------------------------------------------------------------------------

QCoro::Task<void> ItemScreen::generateBarcode()
{
    QPointer<ItemScreen> self(this);
    // Takes a number shared with the catalog lookup. If the button is tapped twice, the reply to
    // the first request is no longer the latest when it arrives and is dropped, so a slow answer
    // cannot replace a newer code.
    const int ticket = m_barcodeReads.begin();
    const Json reply = co_await retailAPI::generateBarcode();
    if (!self || !m_barcodeReads.isLatest(ticket)) co_return;
    // Without success or without a code the field keeps its present text.
    if (api::successCode(reply) != 1 || !reply.contains("barcode") || reply["barcode"].is_null()) co_return;
    m_d.barcode = rec::textForm(reply["barcode"]);
    m_barcodeCtrl->setText(m_d.barcode);
    redraw();
}

// Puts the scanned code into draft and field before asking the catalog, so the code stays even
// when the lookup finds nothing or fails.
QCoro::Task<void> ItemScreen::scanBarcode()
{
    QPointer<ItemScreen> self(this);
    const DialogResult r = co_await trevkoNav::openRoute(this, QStringLiteral("ScanBarcode"));
    if (!self || !isText(r)) co_return;
    m_barcodeReads.cancelAll(); // a code generated before does not replace the scanned one
    m_d.barcode = r->toString();
    m_barcodeCtrl->setText(m_d.barcode);
    redraw();
    co_await fetchFromCatalog(m_d.barcode);
}

// Offers name and HSN from the catalog for a scanned code. The lookup uses the trimmed code and
// skips blank ones; its ticket makes the reply void if another lookup or a newly generated code
// has started meanwhile.
QCoro::Task<void> ItemScreen::fetchFromCatalog(QString code)
{
    QPointer<ItemScreen> self(this);
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) co_return;
    const int ticket = m_barcodeReads.begin();
    try {
        const Json reply = co_await retailAPI::lookupMasterItem(trimmed);
        if (!self || !m_barcodeReads.isLatest(ticket)) co_return;
        if (api::successCode(reply) != 1 || !reply.contains("item") || reply["item"].is_null()) co_return;
        const Json &item = reply["item"];
        const QString name = textOf(item, "name");
        const QString hsn = textOf(item, "hsn");
        ++m_fieldGeneration;
        // Only a field the reply fills starts again: a typed text has not
        // reached the draft yet, so the other field keeps what it shows.
        if (!name.isEmpty()) {
            // Draft and field are set together. The field alone would do for a save, but the draft
            // is what everything outside the field reads until then.
            m_d.itemName = name;
            m_name->setText(name);
        }
        if (!hsn.isEmpty()) {
            m_d.hsnNumber = hsn;
            m_hsn->setText(hsn);
        }
        redraw();
        ApiResponse().showMsg(this, QStringLiteral("Prefilled from catalog: ") + name);
    } catch (const std::exception &) {
        // The scanned code stays; nothing else is said.
    }
}

// --- save and delete -------------------------------------------------------------------------

QCoro::Task<void> ItemScreen::addClick()
{
    if (!trevkoForm::validate(m_form)) co_return;
    trevkoForm::save(m_form);
    co_await sendItem(false);
}

// Asks before deleting and goes on only for the explicit answer "yes". Nothing is validated or
// saved on this way, so an invalid or half-filled form does not stand in the way of a deletion.
QCoro::Task<void> ItemScreen::delClick()
{
    QPointer<ItemScreen> self(this);
    if (isNewItem()) co_return;
    const QString title = txt("txt_are_sure");
    const QString message = itemmaster::deleteQuestion(txt("you_want_delete"), textOf(*m_dish, "dishname"));
    QWidget *ctx = this;
    // The question is a dialog above this form, so the topmost host is the one to close. Its
    // result is what the wait below receives.
    auto yes = [ctx] {
        if (DialogHost *top = DialogHost::topmost(ctx)) top->closeWith(QVariant(QStringLiteral("yes")));
    };
    auto no = [ctx] {
        if (DialogHost *top = DialogHost::topmost(ctx)) top->closeWith(std::nullopt);
    };
    const DialogResult r = co_await TrevkoAlert::customAlertDialog(title, message, yes, no, ctx);
    if (!self) co_return;
    if (!isText(r) || r->toString() != QLatin1String("yes")) co_return;
    co_await sendItem(true);
}

// Sends the draft as an add, an update or a deletion and closes the form on success. On any other
// outcome but an add found to be done already, the form stays open with its contents, so the user
// can try again.
QCoro::Task<void> ItemScreen::sendItem(bool isDel)
{
    QPointer<ItemScreen> self(this);
    if (QWidget *f = focusWidget()) f->clearFocus();
    // Without item-wise tax the form shows no price mode, so a mode left in the draft from the
    // item is not sent along.
    if (!m_d.itemWiseTaxOn) m_d.priceMode.clear();
    // Without the outlet's tax list the ticks cannot be seen or set: an
    // update that would change the item's taxes is not sent.
    if (!isDel && m_dish && m_d.itemWiseTaxOn && !m_taxListLoaded && itemmaster::changesTaxes(m_d, *m_dish)) {
        ApiResponse().showMsg(this, itemmaster::taxesKeptText());
        co_return;
    }
    // Taken before the first wait, so the request and the key noted for it describe the same item
    // even if the form is edited meanwhile.
    const dataAPI::ItemForm form = itemmaster::itemForm(m_d);
    Json reply;
    if (isDel && m_dish) {
        reply = co_await dataAPI::deleteItem(textOf(*m_dish, "dishid"), this);
    } else if (isNewItem()) {
        // An earlier add of this item whose answer was lost may have created it.
        const itemAdd::Before before = co_await itemAdd::beforeAdd(this, form.barcode, form.name);
        if (!self) co_return;
        if (before.go == itemAdd::Go::Stop) {
            if (!before.say.isEmpty()) ApiResponse().showMsg(this, before.say);
            co_return;
        }
        if (before.go == itemAdd::Go::Held) {
            ApiResponse().showMsg(this, QStringLiteral("The item was created by the earlier add"));
            trevkoNav::closeDialog(this, QVariant(m_d.categoryId));
            co_return;
        }
        reply = co_await dataAPI::insertItem(form, this);
        // Noted before the test on self, so the outcome is recorded under the same barcode and
        // name that beforeAdd() was asked about, even if the form was closed during the request.
        unansweredSend::note(itemAdd::key(form.barcode, form.name), reply);
    } else {
        reply = co_await dataAPI::updateItem(textOf(*m_dish, "dishid"), form, this);
    }
    if (!self) co_return;
    // A reply without a success field tells nothing about the outcome; the form stays open and
    // shows no message.
    if (!reply.is_object() || !reply.contains("success")) co_return;
    const ApiResponse response;
    // The server's text may come under either key. Both are looked at, before the success test, so
    // a refusal is explained as well.
    if (const QString msg = textOf(reply, "msg"); !msg.isEmpty()) response.showMsg(this, msg);
    if (const QString message = textOf(reply, "message"); !message.isEmpty()) response.showMsg(this, message);
    if (api::successCode(reply) == 1) trevkoNav::closeDialog(this, QVariant(m_d.categoryId));
}
