/*
 * Shows one dish with its modifiers, combo or package contents, note and quantity, and turns the
 * user's choices into an order line. The dialog works on its own copy of the dish, m_item, where
 * selections are marked. Each modifier change goes through selPre() or updateQty(), then cal() for
 * the unit price and redraw() for the widgets. Shortly after construction openStep() applies a
 * preset modifier and may let cal() add the line unasked. addClick() checks and prices everything
 * again, then delivers to the cart, to the order screen for a coupon, or back to the caller as a
 * map.
 */
#include "ui/placeorder/dish_detail.h"
#include "model/bounded_json.h"

#include "apis/api_response.h"
#include "helper/clock.h"
#include "rules/entry_rules.h"
#include "database/key_const.h"
#include "rules/print_format.h"
#include "flows/punch_dialogs.h"
#include "provider/place_order_provider.h"
#include "ui/dialog/note_dialog.h"
#include "provider/place_order_link.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_qty.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/combo_ui.h"
#include "ui/placeorder/modifier_chooser.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString val(const OptText &t) { return t.value_or(QString()); }
bool isTrue(const OptText &t) { return val(t) == QLatin1String("true"); }
// Missing and empty count alike; a text of spaces does not count as blank.
bool blank(const OptText &t) { return !t || t->isEmpty(); }

// Text that is no number counts as 0, so callers need no error path.
double num(const QString &t)
{
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

QStringList splitIds(const OptText &t)
{
    // Empty parts are dropped: "3,,7" gives two ids, and a missing value gives an empty list
    // rather than one empty id.
    return val(t).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString tx(const QString &key) { return trevko::tr(key); }

// "percentage" offers price the discount from the line's price.
std::optional<double> offerPercent(const DishPojo &item)
{
    // No result means the offer is not a percentage one: it is missing, is not a JSON object or
    // has another discount type. A percentage offer without a "discount_percentage" gives 0
    // instead, which is still a result.
    if (blank(item.offers)) return std::nullopt;
    const Json o = rec::parseBoundedOrDiscarded(item.offers->toStdString());
    if (!o.is_object() || !o.contains("discount_type") || rec::textForm(o["discount_type"]) != "percentage")
        return std::nullopt;
    return num(o.contains("discount_percentage") ? rec::textForm(o["discount_percentage"]) : QString());
}

} // namespace

DishDetail::DishDetail(DishPojo dish, OptText preFillVar, OptText prefillVal, bool fromCoupon, QWidget *parent)
    : QWidget(parent), m_item(std::move(dish)), m_preFillVar(std::move(preFillVar)),
      m_prefillVal(std::move(prefillVal)), m_fromCoupon(fromCoupon)
{
    setObjectName(QStringLiteral("DishDetail"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#DishDetail { background: %1; border: 1px solid %2; border-radius: 6px; }")
                      .arg(trevko::css(trevko::theme().surface), trevko::css(trevko::dividerColor())));
    // A prefilled value replaces the starting quantity; together with a preset modifier it also
    // makes the line add itself, see openStep().
    if (m_prefillVal) m_qty = *m_prefillVal;
    if (isTrue(m_item.preflag)) {
        // One variation that brings its own add-ons is enough to switch the whole dialog to
        // filtered categories.
        for (const Pre &p : m_item.pre) m_hasVariationAddons = m_hasVariationAddons || isTrue(p.variationWiseAddons);
        if (m_hasVariationAddons) {
            // Collects every category tied to a variation before opening the rest, since a
            // variation later in the list may hide a category seen earlier. With a variation
            // listing "7,8" and modifiers in categories 5, 7 and 8, only 5 starts open. An id is
            // added once per modifier, so the list can hold duplicates.
            QStringList hidden;
            for (const Pre &p : m_item.pre)
                if (isTrue(p.variationWiseAddons)) hidden << splitIds(p.addonsCatIds);
            for (const Pre &p : m_item.pre)
                if (!hidden.contains(val(p.pretype))) m_openAddonCats << val(p.pretype);
        }
    }
    qDebug().noquote() << val(m_item.dishname) + QStringLiteral("  ") + val(m_item.discountAmount) + QLatin1Char(' ')
                              + val(m_item.offers);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 10);
    col->setSpacing(6);

    auto *head = new QWidget(this);
    head->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(val(m_item.dishname), head);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(trevko::font(18, QFont::Bold));
    headRow->addWidget(title, 1);
    m_titlePrice = new QLabel(head);
    m_titlePrice->setObjectName(QStringLiteral("titlePrice"));
    m_titlePrice->setFont(trevko::font(18, QFont::Bold));
    headRow->addWidget(m_titlePrice);
    col->addWidget(trevkoAppBar::trevkoAP1(QString(), this, head, [this] { trevkoNav::closeDialog(this); }));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("middle"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *middle = new QWidget(scroll);
    auto *mid = new QVBoxLayout(middle);
    mid->setContentsMargins(10, 6, 10, 6);
    mid->setSpacing(12);
    if (isTrue(m_item.allowOpenDishName)) {
        TextFieldOpts o;
        o.hintTxt = tx(QStringLiteral("item_name"));
        m_name = new TrevkoTextField(tx(QStringLiteral("change_item_name")), o, middle);
        m_name->setObjectName(QStringLiteral("nameField"));
        mid->addWidget(m_name);
    }
    // m_price stays null when no price may be typed; fieldText() reads that as empty.
    if (openPriceOn()) {
        TextFieldOpts o;
        o.hintTxt = tx(QStringLiteral("enter_amount_value"));
        o.textInputType = KeyboardKind::Decimal;
        o.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
        m_price = new TrevkoTextField(tx(QStringLiteral("change_price_per_qty")), o, middle);
        m_price->setObjectName(QStringLiteral("priceField"));
        mid->addWidget(m_price);
    }
    if (isTrue(m_item.comboFlag)) {
        auto *combo = new ComboUI(m_item.comboItem, val(m_item.dishname), middle);
        combo->setObjectName(QStringLiteral("comboContents"));
        mid->addWidget(combo);
    }
    if (isTrue(m_item.packageFlag)) {
        auto *package = new ComboUI(m_item.packageItem, val(m_item.dishname), middle);
        package->setObjectName(QStringLiteral("packageContents"));
        mid->addWidget(package);
    }
    if (isTrue(m_item.preflag) && !m_item.modifierCat.empty()) {
        // The chooser gets the address of m_item.pre, so that list must stay in place while the
        // dialog lives; entries are changed where they stand. m_preUi stays null for a dish
        // without modifiers, and its users check for that.
        m_preUi = new PreUI(
            m_addonsQty, shownCategories(), &m_item.pre, [this](const Pre &p, int64_t max) { selPre(p, max); },
            [this](const Pre &p) { updateQty(p); }, true, middle);
        mid->addWidget(m_preUi);
    }
    // Keeps short contents at the top instead of spreading them over the height.
    mid->addStretch(1);
    // Comes after the layout is filled, because QScrollArea expects the widget's layout to exist
    // when it takes the widget.
    scroll->setWidget(middle);
    col->addWidget(scroll, 1);

    // Footer: the note, the quantity and the add button.
    auto *footer = new QVBoxLayout;
    footer->setContentsMargins(10, 0, 10, 0);
    TextFieldOpts noteOpts;
    noteOpts.hintTxt = tx(QStringLiteral("add_a_note"));
    // The note is not typed here: a click opens the note dialog, and editNote() writes the answer
    // back.
    noteOpts.isReadOnly = true;
    noteOpts.minLine = 2;
    noteOpts.maxLine = 3;
    noteOpts.onClick = [this] { editNote(); };
    m_noteField = new TrevkoTextField(tx(QStringLiteral("txt_note")), noteOpts, this);
    m_noteField->setObjectName(QStringLiteral("noteField"));
    footer->addWidget(m_noteField);
    auto *row = new QHBoxLayout;
    auto *qtyLabel = new QLabel(tx(QStringLiteral("txt_quantity")), this);
    qtyLabel->setFont(trevko::font(18, QFont::Bold));
    row->addWidget(qtyLabel);
    // Stepping changes m_qty and redraws but does not run cal(); addClick() prices the line again
    // with the final quantity. Minus stops at 1.
    m_stepper = new TrevkoQty(
        m_qty,
        [this] {
            m_qty = QString::number(m_qty.toLongLong() + 1);
            redraw();
        },
        [this] {
            if (m_qty.toLongLong() > 1) m_qty = QString::number(m_qty.toLongLong() - 1);
            redraw();
        },
        this);
    m_stepper->setObjectName(QStringLiteral("quantity"));
    row->addWidget(m_stepper);
    row->addStretch(1);
    auto *add = new TrevkoButton(tx(QStringLiteral("btn_add_to_order")).toUpper(), [this] { addClick(); }, this);
    add->setObjectName(QStringLiteral("addButton"));
    row->addWidget(add, 1);
    footer->addLayout(row);
    col->addLayout(footer);

    redraw();
    // Runs from the event loop, once the constructor and the code around it have finished, because
    // openStep() may end up closing the dialog.
    QTimer::singleShot(0, this, [this] { openStep(); });
}

QSize DishDetail::sizeHint() const
{
    return (trevko::screenSize(this) - QSize(80, 48)).expandedTo(minimumSizeHint());
}

// A coupon dish keeps its price even if the dish itself allows an open one.
bool DishDetail::openPriceOn() const { return isTrue(m_item.allowOpenPrice) && !m_fromCoupon; }

QString DishDetail::fieldText(const TrevkoTextField *f) const { return f ? f->text() : QString(); }

// Drawing and the minimum-selection check both use this list, so the user is never asked for a
// choice from a category that is not on view.
std::vector<ModifierCat> DishDetail::shownCategories() const
{
    return entryrules::shownCategories(m_item.modifierCat, m_hasVariationAddons, m_openAddonCats);
}

QCoro::Task<void> DishDetail::openStep()
{
    // The dialog can be closed during the wait, so no member may be touched after it before this
    // guard is checked.
    QPointer<DishDetail> self(this);
    co_await Clock::current().delay(std::chrono::milliseconds(50));
    if (!self) co_return;
    m_addonsQty = KeyConst::retriveVal(QStringLiteral("addons_qty"));
    if (m_preUi) m_preUi->setAddonsQty(m_addonsQty);
    bool preset = false;
    if (m_preFillVar) {
        for (const Pre &p : m_item.pre) {
            if (p.preid != m_preFillVar) continue;
            // The limit comes from the category the modifier belongs to; 0 when no category
            // matches or it sets none.
            int64_t max = 0;
            for (const ModifierCat &c : m_item.modifierCat)
                if (val(c.catId) == val(p.pretype)) max = c.modifierSelection.value_or(0);
            // selPre() changes entries of the list being walked, so it gets a copy rather than a
            // reference into that list.
            const Pre copy = p;
            // An already chosen preset stays chosen (a second tap would clear it).
            if (!copy.isSelected) selPre(copy, max);
            preset = true;
            break;
        }
    }
    m_opened = true;
    // The line adds itself only with a preset modifier that exists.
    m_autoAdd = preset && m_prefillVal.has_value();
    redraw();
    cal();
}

QCoro::Task<void> DishDetail::editNote()
{
    QPointer<DishDetail> self(this);
    // A local copy lives in the coroutine's frame for as long as the note dialog is open.
    const QString current = m_note;
    const std::optional<QString> r = co_await NoteDialog::open(this, current);
    // No result keeps the old note, while an empty text is an answer and clears it.
    if (!self || !r) co_return;
    m_note = *r;
    m_noteField->setText(m_note);
}

// Handles a tap on a modifier, max being the selection limit of its category. entryrules::selPre()
// decides whether the tap is allowed and marks it; the code around it opens and closes the add-on
// categories that depend on a variation.
void DishDetail::selPre(const Pre &pre, int64_t max)
{
    // Works on the stored entry, since pre may be a copy. Id and category must both match; an
    // unknown pair changes nothing.
    auto target = std::find_if(m_item.pre.begin(), m_item.pre.end(),
                               [&](const Pre &p) { return p.preid == pre.preid && p.pretype == pre.pretype; });
    if (target == m_item.pre.end()) return;
    const QString preid = val(pre.preid), pretype = val(pre.pretype);

    // A variation giving way takes its add-ons with it.
    if (max == 1 && !target->isSelected) {
        // Looks for the chosen entry in the same single-choice category. If it brought categories
        // "7,8", these are closed, their modifiers deselected and their counts set to 0, so
        // nothing stays selected where the user cannot see it. The old variation itself is not
        // deselected here. One hit ends the search, as a single-choice category has one chosen
        // entry at most.
        for (const Pre &other : m_item.pre) {
            if (&other == &*target || !other.isSelected || val(other.pretype) != pretype) continue;
            if (isTrue(other.variationWiseAddons)) {
                const QStringList ids = splitIds(other.addonsCatIds);
                m_openAddonCats.erase(std::remove_if(m_openAddonCats.begin(), m_openAddonCats.end(),
                                                     [&](const QString &id) { return ids.contains(id); }),
                                      m_openAddonCats.end());
                for (Pre &p : m_item.pre)
                    if (p.isSelected && ids.contains(val(p.pretype))) p.isSelected = false;
                for (ModifierCat &c : m_item.modifierCat)
                    if (ids.contains(val(c.catId))) c.selectedCount = 0;
            }
            break;
        }
    }
    // Taken before the call, which may change the entry behind target. target is read again
    // afterwards, so the call must not resize m_item.pre.
    const bool wasSelected = target->isSelected;
    const entryrules::SelectResult r = entryrules::selPre(m_item, preid, pretype, max, tx);
    if (!r.message.isEmpty()) {
        ApiResponse().showMsg(this, r.message);
        return;
    }
    // Opens the categories only when this tap actually chose the variation.
    if (!wasSelected && target->isSelected && isTrue(target->variationWiseAddons))
        m_openAddonCats << splitIds(target->addonsCatIds);
    redraw();
    cal();
}

void DishDetail::updateQty(const Pre &pre)
{
    // Replaces the stored entry whole with the one the chooser sends, so every field of pre must
    // be filled, not just its quantity.
    for (Pre &p : m_item.pre) {
        if (p.preid == pre.preid) {
            p = pre;
            break;
        }
    }
    redraw();
    cal();
}

void DishDetail::cal()
{
    // The modifiers are summed up first, because the unit price is built on that result and on a
    // typed price, if one is allowed.
    const entryrules::ModifierPricing mods = entryrules::modifierPricing(m_item, m_qty.toLongLong());
    const entryrules::UnitPrice u =
        entryrules::unitPrice(m_item, mods, openPriceOn() ? fieldText(m_price) : QString());
    m_unitPrice = u.price;
    m_unitPriceWt = u.withoutTax;
    redraw();
    // Tries the automatic add after the price is known. A refused attempt leaves m_added false, so
    // the next modifier change, which runs cal() again, makes another try.
    if (m_autoAdd && !m_added) addClick();
}

// Only shows what is stored: the price comes from the last cal(), so a change that affects it must
// run cal() first.
void DishDetail::redraw()
{
    PlaceOrderProvider *model = PlaceOrderProvider::current();
    const bool showWt = model && model->showPriceWt == QLatin1String("true");
    m_priceTxt = PrintFormat(this).setFormat(rec::numberText(showWt ? m_unitPriceWt : m_unitPrice));
    m_titlePrice->setText((model ? model->currency : QString()) + m_priceTxt);
    m_stepper->quantityLabel()->setText(m_qty);
    if (m_preUi) m_preUi->redraw(shownCategories());
}

void DishDetail::addClick()
{
    // Once a line is delivered, a second click or a late cal() must not add it again. A refused
    // check leaves the flag unset, so the user can correct the input and retry.
    if (m_added) return;
    ApiResponse feedback;
    const auto translate = [](const QString &k) { return tx(k); };
    PlaceOrderLink *screen = PlaceOrderLink::placeOrderGlobalKey();
    PlaceOrderProvider *model = PlaceOrderProvider::current();
    // Without a provider the setting is read from storage instead.
    const bool lowStockPunch = model ? model->lowStockPunch : KeyConst::retriveVal(QStringLiteral("lowstockpunch"));

    // 1. Stock cap, in take-away only.
    {
        DishPojo probe = m_item;
        // The copy has its modifier flag and minimum price taken out, so those two rules cannot
        // stop the add here; they have their own steps, 3 and 8, where the values they need are
        // ready.
        probe.preflag = QStringLiteral("false");
        probe.minimumSaleAmt = QString();
        entryrules::CheckInput in;
        in.dialog = entryrules::Dialog::ItemDetail;
        in.item = &probe;
        in.qty = num(m_qty);
        in.lowStockPunch = lowStockPunch;
        // With no order screen the order counts as take-away, so the cap applies.
        in.orderType = screen ? screen->orderType : QStringLiteral("takeaway");
        if (const std::optional<QString> m = entryrules::firstFailingCheck(in, translate)) {
            feedback.showMsg(this, *m);
            return;
        }
    }
    // 2. Items without modifiers: the punch builds the line.
    if (!isTrue(m_item.preflag)) {
        if (QWidget *f = focusWidget()) f->clearFocus();
        QVariantMap m;
        m.insert(QStringLiteral("qty"), m_qty);
        m.insert(QStringLiteral("changePrice"), openPriceOn() ? fieldText(m_price) : QString());
        m.insert(QStringLiteral("note"), m_note);
        // Set before closing, so nothing that runs during the close can start a second add.
        m_added = true;
        trevkoNav::closeDialog(this, QVariant(m));
        return;
    }
    // 3. Minimum selection, over the categories shown for the chosen variation.
    DishPojo shown;
    // A bare dish carrying only the visible categories: a minimum in a hidden add-on category must
    // not block the line.
    shown.modifierCat = shownCategories();
    if (const QString m = entryrules::minimumSelectionMessage(shown, translate); !m.isEmpty()) {
        feedback.showMsg(this, m);
        return;
    }
    // 4. Unit values afresh.
    const int64_t qty = m_qty.toLongLong();
    // Neither the stepper nor typing a price runs cal(), so m_unitPrice may lag behind; the line
    // is priced from values worked out here.
    const entryrules::ModifierPricing mods = entryrules::modifierPricing(m_item, qty);
    const QString openPrice = openPriceOn() ? fieldText(m_price) : QString();
    const entryrules::UnitPrice u = entryrules::unitPrice(m_item, mods, openPrice);

    // 5. The line.
    DishOrderPojo l = entryrules::newLine(m_item, entryrules::Dialog::ItemDetail, fieldText(m_name));
    l.price = rec::numberText(u.price);
    l.pWt = rec::numberText(u.withoutTax);
    l.taxAmt = rec::numberText(u.tax);
    // A single-choice modifier or a typed price replaces the base price; otherwise the base stays
    // the dish's own. If the unit price comes to 120 for a dish listed at 100 with neither, price
    // holds 120 and priceperdish keeps 100.
    if (mods.hasSingle || !openPrice.isEmpty()) {
        l.priceperdish = rec::numberText(u.price);
        l.perWt = rec::numberText(u.withoutTax);
    } else {
        l.priceperdish = m_item.price;
        l.perWt = m_item.priceWithoutTax;
    }
    l.qty = m_qty;
    l.prefid = mods.prefid;
    l.prenm = mods.prenm;
    l.preArray = makeList(mods.preArray);
    l.comment = m_note;
    l.preflag = m_item.preflag;
    l.pre = makeList(m_item.pre);
    l.qtySlabs = m_item.qtySlabs;

    // 6. Discount, always on the line's price.
    l.discount = m_item.discountAmount;
    if (!blank(m_item.discountAmount)) {
        // The percentage is passed on only with a single-choice modifier, whose price can differ
        // from the one the dish's fixed discount amount belongs to. In other cases lineDiscount()
        // gets no percentage and has the amount to go by.
        const std::optional<double> percent = mods.hasSingle ? offerPercent(m_item) : std::nullopt;
        const entryrules::LineDiscount d = entryrules::lineDiscount(m_item.discountAmount, double(qty), u.price, percent);
        const double per = d.discount.value_or(0);
        l.discount = rec::numberText(per);
        // A discount of 0 is still written to the line, but the total and percentage fields stay
        // untouched.
        if (per != 0) {
            l.totDiscount = PrintFormat(this).billAmount(d.totDiscount.value_or(0));
            l.discountPer = QStringLiteral("0");
        }
    }
    // 7.
    qDebug().noquote() << QString::fromStdString(l.toJson().dump());

    // 8. Minimum price.
    {
        DishPojo probe = m_item;
        // Stock and modifier rules were settled in steps 1 and 3, so they are switched off in this
        // copy. The price compared is the final unit price, modifiers included, not the listed
        // one.
        probe.compositeItemTrackStock = QStringLiteral("false");
        probe.preflag = QStringLiteral("false");
        entryrules::CheckInput in;
        in.dialog = entryrules::Dialog::ItemDetail;
        in.item = &probe;
        in.comparedPrice = u.price;
        if (const std::optional<QString> m = entryrules::firstFailingCheck(in, translate)) {
            feedback.showMsg(this, *m);
            return;
        }
    }
    // 9. Delivery.
    m_added = true;
    if (m_fromCoupon) {
        // A coupon line is left with the order screen and is not put into the cart here.
        if (screen) screen->extraLine = l;
    } else {
        entryrules::addToCart(l);
    }
    if (QWidget *f = focusWidget()) f->clearFocus();
    // The caller can tell the two outcomes apart: the text "added" means the line is already
    // delivered, a map (step 2) means the caller still has to build it.
    trevkoNav::closeDialog(this, QVariant(QStringLiteral("added")));
}

namespace {

// Arguments are taken by value so they outlive the caller's own while the dialog is open; the dish
// is moved on into the dialog.
QCoro::Task<DialogResult> openDetail(QWidget *ctx, punchdialogs::ItemDetailArgs a)
{
    auto *dlg = new DishDetail(std::move(a.item), std::move(a.preFillVar), std::move(a.prefillVal), a.fromCoupon);
    DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, dlg);
    co_return r;
}

// Initialized for its side effect: it enters openDetail as the item detail opener during static
// initialization, before any dish is tapped.
const bool registered = punchdialogs::install([](punchdialogs::Openers &o) { o.itemDetail = openDetail; });

} // namespace
