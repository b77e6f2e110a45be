/*
 * Lets the user sell an item by weight or by money: one figure is entered and the other is worked
 * out from it. Chips, keypads, unit changes and the open price field feed a small shared state
 * (which figure is the input, its text, its unit, the chosen chip) and then call weCal, which
 * works out weight and amount and redraws. The constructor builds the fixed widgets first, and
 * setData fills in settings, units, chips and any weight passed in once the event loop runs.
 * Adding checks the result, builds one order line, puts it in the cart and closes the dialog.
 * Modifiers are an alternative to the weighed price, so a line is priced by one or the other.
 */
#include "ui/placeorder/weight_dialog.h"

#include "apis/api_response.h"
#include "database/db_unit.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "rules/entry_rules.h"
#include "rules/entry_text.h"
#include "database/key_const.h"
#include "rules/print_format.h"
#include "flows/punch_dialogs.h"
#include "rules/weight_helper.h"
#include "rules/weight_units.h"
#include "provider/place_order_provider.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_qty.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_key_handler.h"
#include "ui/placeorder/entry_dialog_helpers.h"
#include "ui/placeorder/numpad_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace {

QString val(const OptText &t) { return entrytext::txt(t); }
using entrytext::isTrue;
using entrytext::num;

using entrydlg::currencyText;
using entrydlg::showPriceWt;

// Empties a layout from the front until nothing is left. Widgets are hidden at once but deleted
// later, because a redraw often starts inside the click of a chip that is itself being removed;
// deleting it there would destroy the sender in the middle of its own signal.
void clearLayout(QLayout *lay)
{
    while (QLayoutItem *it = lay->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        // A nested layout is its own layout item, so its contents must go first: the delete below
        // frees the layout itself.
        if (QLayout *l = it->layout()) clearLayout(l);
        delete it;
    }
}

QFrame *card(QWidget *parent, const QString &icon, const QString &title, QVBoxLayout **body)
{
    auto *f = new QFrame(parent);
    const trevko::ThemeColors &th = trevko::theme();
    f->setObjectName(QStringLiteral("pickerCard"));
    f->setStyleSheet(QStringLiteral("QFrame#pickerCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                         .arg(trevko::css(th.surface), trevko::css(th.divider)));
    auto *col = new QVBoxLayout(f);
    col->setContentsMargins(12, 12, 12, 12);
    auto *head = new QHBoxLayout;
    auto *ic = new QLabel(f);
    ic->setPixmap(trevko::iconPixmap(icon, 20, trevko::baseColor()));
    head->addWidget(ic);
    auto *tl = new QLabel(title.toUpper(), f);
    tl->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px; color: %1;").arg(trevko::css(th.onSurface)));
    head->addWidget(tl, 1);
    col->addLayout(head);
    *body = col;
    return f;
}

// Hands the value label back through the pointer so that redrawSummary can change its text later.
// The object name goes to that label, not to the frame.
QFrame *summaryBox(QWidget *parent, const QString &title, QLabel **value, const QString &name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QStringLiteral("summaryBox"));
    f->setStyleSheet(QStringLiteral("QFrame#summaryBox { background: %1; border-radius: 10px; }")
                         .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
    auto *col = new QVBoxLayout(f);
    auto *tl = new QLabel(title, f);
    tl->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(trevko::css(trevko::theme().hint)));
    col->addWidget(tl);
    *value = new QLabel(f);
    (*value)->setObjectName(name);
    (*value)->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700; color: %1;")
                                .arg(trevko::css(trevko::theme().onSurface)));
    col->addWidget(*value);
    return f;
}

} // namespace

// The order matters: redraw writes to labels and layouts that build creates. This first redraw
// shows the dialog without chips, since setData has not run yet. The zero timer holds a guarded
// pointer, so a dialog destroyed before the event loop turns is left alone.
WeightDialog::WeightDialog(DishPojo item, OptText weight, OptText qty, QWidget *parent)
    : QFrame(parent), m_item(std::move(item)), m_weightArg(std::move(weight)), m_qtyArg(std::move(qty))
{
    setObjectName(QStringLiteral("WeightDialog"));
    build();
    new DialogKeyHandler(this, [this](QKeyEvent *e, QWidget *target) { return _handleWeightKey(e, target); });
    redraw();
    QPointer<WeightDialog> self(this);
    // The settings, units and chips are read once the dialog is drawn.
    QTimer::singleShot(0, this, [self] {
        if (self) self->setData();
    });
}

QString WeightDialog::t(const char *key) const { return AppLocalizations::of(this).translate(QString::fromLatin1(key)); }

// A square screen counts as portrait. The answer decides the number of chip columns in fillGrid.
bool WeightDialog::portrait() const
{
    const QSize s = trevko::screenSize(this);
    return s.width() <= s.height();
}

void WeightDialog::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    // The dialog fills the window, less the host's margins.
    const QSize s = trevko::screenSize(this);
    // Both sides have a floor of 320. A 1280 by 800 screen gives 1200 by 752, while a 360 wide
    // screen would give 280 and is raised to 320.
    setFixedSize(std::max(320, s.width() - 80), std::max(320, s.height() - 48));
}

// Creates the fixed widgets once. The chip grids, the unit row and the modifier box are left empty
// here and are refilled on redraws, so anything added to them by hand would be lost or misplaced.
void WeightDialog::build()
{
    const trevko::ThemeColors &th = trevko::theme();
    setStyleSheet(QStringLiteral("QFrame#WeightDialog { background: %1; border-radius: 14px; }").arg(trevko::css(th.pageBg)));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 10, 14, 12);

    // header
    auto *head = new QHBoxLayout;
    auto *scale = new QLabel(this);
    scale->setPixmap(trevko::iconPixmap(QStringLiteral("scale"), 26, trevko::baseColor()));
    head->addWidget(scale);
    m_title = new QLabel(val(m_item.dishname), this);
    m_title->setObjectName(QStringLiteral("itemName"));
    m_title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(trevko::css(th.onSurface)));
    head->addWidget(m_title, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("headerClose"));
    close->setIcon(trevko::icon(QStringLiteral("close"), 24, th.onSurface));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    head->addWidget(close);
    outer->addLayout(head);

    auto *scroll = m_scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("weightScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // summary
    auto *summary = new QHBoxLayout;
    summary->addWidget(summaryBox(body, t("txt_amount"), &m_amountValue, QStringLiteral("amountValue")), 1);
    summary->addWidget(summaryBox(body, t("txt_weight"), &m_weightValue, QStringLiteral("weightValue")), 1);
    col->addLayout(summary);

    // The name and price fields exist only when the item allows them, so later readers test the
    // pointer first and take a missing field as empty text.
    if (isTrue(m_item.allowOpenDishName)) {
        TextFieldOpts o;
        o.hintTxt = t("item_name");
        m_name = new TrevkoTextField(t("change_item_name"), o, body);
        m_name->setObjectName(QStringLiteral("nameField"));
        col->addWidget(m_name);
    }
    if (isTrue(m_item.allowOpenPrice)) {
        TextFieldOpts o;
        o.hintTxt = t("enter_amount_value");
        o.textInputType = KeyboardKind::Decimal;
        o.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
        m_price = new TrevkoTextField(t("change_price_per_qty") + QStringLiteral("/") + val(m_item.purchasedUnitName), o, body);
        m_price->setObjectName(QStringLiteral("priceField"));
        // Every edit of the open price works the line out again, so the amount follows the typing,
        // including half-typed numbers that weCal has to tolerate.
        connect(m_price->lineEdit(), &QLineEdit::textChanged, this, [this] { weCal(); });
        col->addWidget(m_price);
    }

    m_modifierBox = new QVBoxLayout;
    col->addLayout(m_modifierBox);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    QVBoxLayout *wBody = nullptr, *aBody = nullptr;
    QFrame *wCard = card(body, QStringLiteral("scale"), t("txt_weight"), &wBody);
    wCard->setObjectName(QStringLiteral("weightCard"));
    m_weightGrid = new QGridLayout;
    m_weightGrid->setSpacing(6);
    wBody->addLayout(m_weightGrid);
    m_unitRow = new QHBoxLayout;
    wBody->addLayout(m_unitRow);
    auto *wCustom = new TrevkoButton(t("custom").toUpper(), [this] { _openWeightNumpad(); }, wCard);
    wCustom->setObjectName(QStringLiteral("weightCustom"));
    m_weightCustom = wCustom;
    wBody->addWidget(wCustom);
    wBody->addStretch();
    QFrame *aCard = card(body, QStringLiteral("payments"), t("txt_price"), &aBody);
    aCard->setObjectName(QStringLiteral("priceCard"));
    m_amountGrid = new QGridLayout;
    m_amountGrid->setSpacing(6);
    aBody->addLayout(m_amountGrid);
    auto *aCustom = new TrevkoButton(t("custom").toUpper(), [this] { _openPriceNumpad(); }, aCard);
    aCustom->setObjectName(QStringLiteral("amountCustom"));
    aBody->addWidget(aCustom);
    aBody->addStretch();
    cards->addWidget(wCard, 1);
    cards->addWidget(aCard, 1);
    col->addLayout(cards);
    col->addStretch();

    // footer
    auto *footer = new QHBoxLayout;
    auto *ql = new QLabel(t("txt_quantity"), this);
    ql->setStyleSheet(QStringLiteral("font-size: 16px; color: %1;").arg(trevko::css(th.onSurface)));
    footer->addWidget(ql);
    // The steps change only the quantity and its label. weCal is not needed, because weight and
    // amount are worked out without the quantity, which addClick puts on the line separately.
    auto *stepper = new TrevkoQty(
        m_qty,
        [this] {
            m_qty = QString::number(m_qty.toLongLong() + 1);
            m_qtyLabel->setText(m_qty);
        },
        [this] {
            // The quantity stops at 1: from 3 it goes to 2 and then 1, and a further tap leaves 1.
            if (m_qty.toLongLong() > 1) m_qty = QString::number(m_qty.toLongLong() - 1);
            m_qtyLabel->setText(m_qty);
        },
        this);
    stepper->setObjectName(QStringLiteral("quantity"));
    m_qtyLabel = stepper->quantityLabel();
    footer->addWidget(stepper);
    footer->addStretch();
    auto *closeBtn = new TrevkoGRAYButton(t("txt_close").toUpper(), [this] { trevkoNav::closeDialog(this); }, 0, this);
    closeBtn->setObjectName(QStringLiteral("closeButton"));
    footer->addWidget(closeBtn, 1);
    auto *add = new TrevkoButton(t("btn_add_to_order").toUpper(), [this] { addClick(); }, this);
    add->setObjectName(QStringLiteral("addButton"));
    footer->addWidget(add, 2);
    outer->addLayout(footer);
}

// Reads the settings and chips, then picks one opening state: a quantity with a weight is a label
// reading, a weight alone is in the purchased unit, and otherwise a default sale value selects its
// chip. The amount chips are awaited, so the dialog may be gone afterwards and is checked before
// any member is touched again.
QCoro::Task<void> WeightDialog::setData()
{
    QPointer<WeightDialog> self(this);
    m_discountWithoutTax = KeyConst::retriveVal(QStringLiteral("discount_price_without_tax"));
    // Modifiers need both the general setting and the item's own flag. With either off, no chooser
    // is drawn and weCal leaves the item's selections alone.
    m_modifiersInUse = KeyConst::retriveVal(QStringLiteral("weight_variation")) && isTrue(m_item.preflag);
    m_taxRate = entryrules::taxRate(m_item.taxData);
    m_unitInfo = DBUnit::getUnitInfo(val(m_item.purchasedUnitId), val(m_item.usedUnitId));
    const WeightHelper helper;
    const QStringList purchased = helper.wList(val(m_item.purchasedUnitName));
    QStringList used;
    // When both units are the same, the used list stays empty; filling it would show the same
    // chips twice.
    if (val(m_item.purchasedUnitId) != val(m_item.usedUnitId)) used = helper.wList(val(m_item.usedUnitName));
    // Used-unit chips come first and purchased-unit chips follow, so a chip's index also tells its
    // unit. With 3 used and 4 purchased chips, indexes 0 to 2 are used and 3 to 6 are purchased.
    // Changing this order breaks the default selection below.
    m_weightChips = used + purchased;
    m_usedChipCount = int(used.size());
    QStringList amounts = co_await helper.aList(this);
    if (!self) co_return;
    m_amountChips = amounts;

    // Text that is not a whole number, such as "1.5", converts to 0. The weight is then handled by
    // the weight-only branch rather than as a label reading.
    const int64_t qtyArg = m_qtyArg ? m_qtyArg->trimmed().toLongLong() : 0;
    double weightArg = 0;
    if (m_weightArg) weightArg = num(*m_weightArg);
    const QString pNm = val(m_item.purchasedUnitName), uNm = val(m_item.usedUnitName);
    bool autoAdd = false, refused = false;
    if (qtyArg > 0 && weightArg > 0) {
        // Puts the dialog in custom weight mode with an empty weight and a preferred unit. It must
        // run before the reading is placed, because it also clears the read mark and the weight
        // text.
        customWeClick();
        // The custom weight and its unit chips come into view.
        QTimer::singleShot(5, this, [self] {
            if (self) self->m_scroll->ensureWidgetVisible(self->m_weightCustom);
        });
        // The label's digits are grams.
        const std::optional<entryrules::PlacedWeight> placed = entryrules::placeReadWeight(
            m_item, entryrules::usedUnitsPerPurchased(m_item, m_unitInfo), weightArg, entryrules::ReadWeight::LabelGrams);
        if (placed) {
            m_unitId = placed->unitId;
            m_unitName = placed->unitName;
            m_weightText = rec::numberText(placed->weight);
            // Marks the weight as read from a label. unitChipTap then converts it on a unit
            // change, and addClick records the fact on the line.
            m_weightRead = true;
            m_qty = QString::number(qtyArg);
            m_qtyLabel->setText(m_qty);
            autoAdd = true;
        } else {
            // The weight text stays empty and nothing is added automatically. The message waits
            // until weCal has drawn that state.
            refused = true;
        }
    } else if (weightArg > 0) {
        // A weight without a quantity is taken as it stands in the purchased unit, with no
        // conversion and no read mark.
        m_unitId = val(m_item.purchasedUnitId);
        m_unitName = pNm;
        m_weightMode = true;
        m_weightText = rec::numberText(weightArg);
        autoAdd = true;
    } else if (!val(m_item.defaultSaleValue).isEmpty() && m_weightChips.contains(val(m_item.defaultSaleValue))) {
        const QString v = val(m_item.defaultSaleValue);
        // Used-unit chips are searched first, so a value present in both lists selects the
        // used-unit chip. Otherwise the position is shifted past them: with 3 used chips, the
        // second purchased chip has index 4.
        const int usedAt = int(used.indexOf(v));
        if (usedAt >= 0) {
            m_selWeight = usedAt;
            m_unitId = val(m_item.usedUnitId);
            m_unitName = uNm;
        } else {
            // A purchased-unit chip, whether or not the used unit differs:
            // the value weighs in that unit, never in none.
            m_selWeight = m_usedChipCount + int(purchased.indexOf(v));
            m_unitId = val(m_item.purchasedUnitId);
            m_unitName = pNm;
        }
        m_weightText = v;
    }
    // Must be set before weCal, whose redraw builds the modifier chooser only once the dialog is
    // ready.
    m_ready = true;
    weCal();
    // Never sold as if the grams were in another unit.
    if (refused) ApiResponse().showMsg(this, t("weight_unit_not_convertible"));
    // Started without waiting, so setData finishes while the delay runs. A refused reading never
    // gets here with autoAdd set.
    if (autoAdd) (void)this->autoAdd();
}

// Shows the weight for one second and then adds the line as if the button had been pressed.
// addClick still runs its checks, so a failing line stays open with its message, and m_adding
// stops a second line if the user pressed add during the wait.
QCoro::Task<void> WeightDialog::autoAdd()
{
    QPointer<WeightDialog> self(this);
    redraw();
    co_await Clock::current().delay(std::chrono::milliseconds(1000));
    if (!self) co_return;
    // A closed dialog can still exist as an object, so the pointer check alone would not stop a
    // line being added after the user closed it.
    if (DialogHost *host = DialogHost::of(self); host && host->isClosed()) co_return;
    self->addClick();
}

// Selects custom weight entry and prefers kilograms, trying the purchased unit before the used
// one. If neither is named KILOGRAM, the unit stays as it was. It does not recalculate; the caller
// must run weCal afterwards.
void WeightDialog::customWeClick()
{
    m_weightRead = false;
    m_selWeight = kCustom;
    m_selAmount = kNone;
    m_weightMode = true;
    m_weightText.clear();
    if (val(m_item.purchasedUnitName) == QLatin1String("KILOGRAM")) {
        m_unitId = val(m_item.purchasedUnitId);
        m_unitName = val(m_item.purchasedUnitName);
    } else if (val(m_item.usedUnitName) == QLatin1String("KILOGRAM")) {
        m_unitId = val(m_item.usedUnitId);
        m_unitName = val(m_item.usedUnitName);
    }
}

void WeightDialog::setUnit(const QString &id, const QString &name)
{
    m_unitId = id;
    m_unitName = name;
}

// The single place where weight and amount are worked out. In weight mode the text and the chosen
// unit give the amount; in amount mode the money gives the weight and also decides the unit.
// Callers set the mode, text and unit first, since the redraw at the end shows whatever is stored.
void WeightDialog::weCal()
{
    // A weighed line and a modifier line exclude each other, so any weight or amount text drops
    // the selected modifiers. The counts per category are reset with them, or the limits would
    // still count choices that are gone.
    if (m_modifiersInUse && (!m_weightText.isEmpty() || !m_amountText.isEmpty())) {
        for (Pre &p : m_item.pre) p.isSelected = false;
        for (ModifierCat &c : m_item.modifierCat) c.selectedCount = 0;
    }
    const QString open = m_price ? m_price->text() : QString();
    const std::optional<double> per = entryrules::usedUnitsPerPurchased(m_item, m_unitInfo);
    entryrules::WeighedLine w;
    if (m_weightMode) {
        w = entryrules::weighCal(m_item, m_unitId, m_weightText, per, open);
    } else {
        w = entryrules::amountCal(m_item, m_amountText, per, true, open);
        // Amount mode takes its unit from the result. Writing it back keeps the summary text and
        // the unit on the order line in step with the calculated weight.
        m_unitId = w.unitId;
        m_unitName = w.purchasedUnit ? val(m_item.purchasedUnitName) : val(m_item.usedUnitName);
    }
    m_weight = w.weight;
    m_amount = w.amount;
    m_amountWt = w.amountWithoutTax;
    // The unit prices of the line, as the weighing used them.
    m_unitPrice = val(m_item.price).isEmpty() ? 0.0 : num(val(m_item.price));
    m_unitPriceWt = val(m_item.priceWithoutTax).isEmpty() ? 0.0 : num(val(m_item.priceWithoutTax));
    // An empty field or a lone "." is not a price yet, so the item's own prices stand. Otherwise
    // the typed price is split by the tax rate into the prices with and without tax.
    if (isTrue(m_item.allowOpenPrice) && !open.isEmpty() && open != QLatin1String(".")) {
        const entryrules::TaxSplit s = entryrules::taxSplit(entryrules::lastTaxType(m_item.taxData), m_taxRate, num(open));
        m_unitPrice = s.price;
        m_unitPriceWt = s.withoutTax;
    }
    redraw();
}

// Applies the selection rule to the item, then redraws. It must not call weCal: a weight or amount
// text left from earlier would make weCal clear the modifier just chosen.
void WeightDialog::selPre(const QString &preid, const QString &pretype, int64_t max)
{
    const entryrules::SelectResult r = entryrules::selPre(m_item, preid, pretype, max, [this](const QString &k) {
        return AppLocalizations::of(this).translate(k);
    });
    // A message means the choice was refused, so it is shown and the chip selection stays as it
    // was.
    if (!r.message.isEmpty()) {
        ApiResponse().showMsg(this, r.message);
        return;
    }
    // The chip marks are dropped only if the tapped modifier ended up selected. Deselecting one
    // leaves them unchanged.
    for (const Pre &p : m_item.pre) {
        if (val(p.preid) == preid && p.isSelected) {
            m_selWeight = kNone;
            m_selAmount = kNone;
        }
    }
    redraw(); // the prices of modifiers are worked out on adding
}

// The chip's label is itself the weight, and its position gives the unit. The read mark is cleared
// because the figure no longer comes from a label.
void WeightDialog::weightChipTap(int index)
{
    if (index < 0 || index >= m_weightChips.size()) return;
    m_selAmount = kNone;
    m_selWeight = index;
    m_weightRead = false;
    if (isUsedUnitChip(index)) setUnit(val(m_item.usedUnitId), val(m_item.usedUnitName));
    else setUnit(val(m_item.purchasedUnitId), val(m_item.purchasedUnitName));
    m_weightMode = true;
    m_weightText = m_weightChips[index];
    weCal();
}

// Sets no unit, since weCal takes it from the amount calculation. The old weight text is kept but
// ignored in this mode; the weight keypad would open with it.
void WeightDialog::amountChipTap(int index)
{
    if (index < 0 || index >= m_amountChips.size()) return;
    m_selWeight = kNone;
    m_selAmount = index;
    m_weightMode = false;
    m_weightRead = false;
    m_amountText = m_amountChips[index];
    weCal();
}

// A label weight keeps its mass: 1500 grams switched to kilograms becomes 1.5. A typed 2 stays 2
// and is simply read in the new unit, which changes the amount.
void WeightDialog::unitChipTap(const QString &unitId, const QString &unitName)
{
    if (unitId == m_unitId) return;
    // A label's weight is a weight: the other unit shows it converted. A
    // keypad figure is read in the unit chosen.
    if (m_weightRead && m_weightMode && !m_weightText.isEmpty()) {
        const std::optional<double> w = weightunits::convert(num(m_weightText), m_unitName, unitName);
        if (!w) {
            ApiResponse().showMsg(this, t("weight_unit_not_convertible"));
            // Leaves before setUnit, so number and unit still belong together when no conversion
            // exists.
            return;
        }
        m_weightText = rec::numberText(*w);
    }
    setUnit(unitId, unitName);
    weCal();
}

// Opens the keypad with the current text and unit, or the purchased unit if none is set. Nothing
// changes until an answer arrives, so cancelling keeps the earlier weight, chip and mode.
QCoro::Task<void> WeightDialog::_openWeightNumpad()
{
    QPointer<WeightDialog> self(this);
    const QString pId = val(m_item.purchasedUnitId), pNm = val(m_item.purchasedUnitName);
    const QString unit = m_unitId.isEmpty() ? pId : m_unitId;
    auto *pad = new NumpadDialog(t("txt_weight"), true, pId, pNm, val(m_item.usedUnitId), val(m_item.usedUnitName),
                                 unit, m_weightText);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, pad);
    // The dialog may have been destroyed while the keypad was open, so no member may be used
    // before this check.
    if (!self) co_return;
    const std::optional<QVariantMap> m = punchdialogs::asMap(r);
    if (!m) co_return;
    m_selWeight = kCustom;
    m_selAmount = kNone;
    m_weightMode = true;
    m_weightRead = false;
    setUnit(m->value(QStringLiteral("unitId")).toString(), m->value(QStringLiteral("unitName")).toString());
    m_weightText = m->value(QStringLiteral("value")).toString();
    weCal();
}

// The money counterpart of the weight keypad: the unit arguments are empty, and only the value is
// read from the answer. The unit follows from weCal.
QCoro::Task<void> WeightDialog::_openPriceNumpad()
{
    QPointer<WeightDialog> self(this);
    auto *pad = new NumpadDialog(t("txt_price"), false, QString(), QString(), QString(), QString(), QString(),
                                 m_amountText);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, pad);
    if (!self) co_return;
    const std::optional<QVariantMap> m = punchdialogs::asMap(r);
    if (!m) co_return;
    m_selAmount = kCustom;
    m_selWeight = kNone;
    m_weightMode = false;
    m_weightRead = false;
    m_amountText = m->value(QStringLiteral("value")).toString();
    weCal();
}

// W and P open the weight and price keypads, except in a text field, where they must reach the
// text. Enter adds the line even while typing.
bool WeightDialog::_handleWeightKey(QKeyEvent *e, QWidget *target)
{
    const bool typing = qobject_cast<QLineEdit *>(target) != nullptr;
    switch (e->key()) {
    case Qt::Key_W:
    case Qt::Key_P:
        if (typing) return false;
        break;
    default: break;
    }
    switch (e->key()) {
    case Qt::Key_W: (void)_openWeightNumpad(); return true;
    case Qt::Key_P: (void)_openPriceNumpad(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: addClick(); return true;
    default: return false;
    }
}

// Runs the checks, then fills the line in one of two ways: priced by modifiers when any is
// selected, else by the weighed amount. The discount comes last because it reads the prices just
// filled in.
void WeightDialog::addClick()
{
    if (m_adding) return; // one line per dialog
    const entryrules::Translate tr = [this](const QString &k) { return AppLocalizations::of(this).translate(k); };
    entryrules::CheckInput in;
    in.dialog = entryrules::Dialog::WeightEntry;
    in.item = &m_item;
    in.weight = m_weight;
    in.modifiersInUse = m_modifiersInUse;
    in.comparedPrice = m_amount;
    if (const std::optional<QString> msg = entryrules::firstFailingCheck(in, tr)) {
        ApiResponse().showMsg(this, *msg);
        return;
    }
    // Set only after the checks pass, so a refused attempt can be corrected and tried again. It is
    // not cleared here, which keeps a repeated click or the automatic add from making a second
    // line.
    m_adding = true;
    const QString nameText = m_name ? m_name->text() : QString();
    DishOrderPojo l = entryrules::newLine(m_item, entryrules::Dialog::WeightEntry, nameText);
    l.qty = m_qty;
    bool anySelected = false;
    for (const Pre &p : m_item.pre) anySelected = anySelected || p.isSelected;
    const PrintFormat pf(this);
    // Selected modifiers replace the weighed price altogether: the line gets the price worked out
    // from them, weight "0" and no unit name.
    if (anySelected) {
        const entryrules::ModifierPricing mods = entryrules::modifierPricing(m_item, m_qty.toLongLong());
        const entryrules::UnitPrice u = entryrules::unitPrice(m_item, mods);
        l.price = rec::numberText(u.price);
        l.priceperdish = rec::numberText(u.price);
        l.pWt = rec::numberText(u.withoutTax);
        l.perWt = rec::numberText(u.withoutTax);
        l.taxAmt = rec::numberText(u.tax);
        l.preArray = makeList(mods.preArray);
        l.prefid = mods.prefid;
        l.prenm = mods.prenm;
        l.weight = QStringLiteral("0");
        l.unitNm = QString();
        l.sortName = QString();
        l.preflag = m_item.preflag;
        l.pre = makeList(m_item.pre);
    } else {
        // If both units share an id, this counts as purchased, which matches the single unit chip
        // shown for such items.
        const bool purchased = m_unitId == val(m_item.purchasedUnitId);
        // The price is for the whole weight, while priceperdish below is the price of one unit.
        // Tax is the difference of the two amounts: 105 with tax and 100 without gives 5.
        l.price = rec::numberText(m_amount);
        l.pWt = rec::numberText(m_amountWt);
        l.priceperdish = rec::numberText(m_unitPrice);
        l.perWt = rec::numberText(m_unitPriceWt);
        l.taxAmt = rec::numberText(m_amount - m_amountWt);
        l.unitId = m_unitId;
        l.unitNm = m_unitName;
        l.sortName = purchased ? DBUnit::getSortName(val(m_item.purchasedUnitId), QString())
                               : DBUnit::getSortName(QString(), val(m_item.usedUnitId));
        l.weight = pf.setWeightFormat(rec::numberText(m_weight));
        // Only a weight still standing as read is marked. Chips and keypads clear the mark, while
        // a converted unit keeps it.
        if (m_weightRead && m_weightMode) l.weightRead = QStringLiteral("true");
        l.prefid = QStringLiteral("0");
        l.prenm = QString();
        l.preflag = QStringLiteral("false");
        l.preArray = makeList<VarPojo>();
    }
    if (!val(m_item.discountAmount).isEmpty()) {
        const double q = num(m_qty);
        // The setting read in setData tells the rule which of the line's two prices, with or
        // without tax, the discount is based on.
        const double basis = entryrules::discountBasis(entryrules::Dialog::WeightEntry, m_discountWithoutTax,
                                                       num(val(l.price)), num(val(l.pWt)));
        const entryrules::LineDiscount d = entryrules::lineDiscount(m_item.discountAmount, q, basis);
        if (d.totDiscount) l.totDiscount = pf.billAmount(*d.totDiscount);
    }
    entryrules::addToCart(l);
    // The value tells the opener that a line was added; the close buttons close without passing
    // one.
    trevkoNav::closeDialog(this, QVariant(QStringLiteral("added")));
}

// --- drawing -----------------------------------------------------------------

void WeightDialog::redraw()
{
    redrawSummary();
    redrawChips();
    redrawModifiers();
}

void WeightDialog::redrawSummary()
{
    const PrintFormat pf(this);
    // The setting changes only the amount displayed; the order line carries both amounts.
    m_amountValue->setText(currencyText() + pf.setFormat(rec::numberText(showPriceWt() ? m_amountWt : m_amount)));
    m_weightValue->setText(pf.setWeightFormat(rec::numberText(m_weight)) + QLatin1Char(' ') + m_unitName);
}

// Rebuilds the whole grid, with 2 columns in portrait and 5 otherwise. In landscape, chip 6 lands
// in row 1, column 1, counting from 0. kNone and kCustom must not equal a chip index, or that chip
// would look selected.
void WeightDialog::fillGrid(QGridLayout *grid, const QStringList &labels, int selected, bool weightGrid)
{
    clearLayout(grid);
    const int cols = portrait() ? 2 : 5;
    for (int i = 0; i < labels.size(); ++i) {
        auto *chip = trevkoCustom::trevkoChip(this, i == selected, labels[i], [this, i, weightGrid] {
            if (weightGrid) weightChipTap(i);
            else amountChipTap(i);
        });
        chip->setObjectName((weightGrid ? QStringLiteral("weightChip_") : QStringLiteral("amountChip_")) +
                            QString::number(i));
        grid->addWidget(chip, i / cols, i % cols);
    }
}

void WeightDialog::redrawChips()
{
    fillGrid(m_weightGrid, m_weightChips, m_selWeight, true);
    fillGrid(m_amountGrid, m_amountChips, m_selAmount, false);
    clearLayout(m_unitRow);
    // Units can be chosen only for a custom weight, since a weight chip already fixes its unit.
    // The row is cleared before this return so that old unit chips do not stay behind.
    if (m_selWeight != kCustom) return;
    auto unitChip = [this](const QString &id, const QString &name, const QString &objName) {
        auto *c = trevkoCustom::trevkoChip(this, id == m_unitId, name, [this, id, name] { unitChipTap(id, name); });
        c->setObjectName(objName);
        m_unitRow->addWidget(c);
    };
    if (val(m_item.purchasedUnitId) != val(m_item.usedUnitId))
        unitChip(val(m_item.usedUnitId), val(m_item.usedUnitName), QStringLiteral("usedUnitChip"));
    unitChip(val(m_item.purchasedUnitId), val(m_item.purchasedUnitName), QStringLiteral("purchasedUnitChip"));
    m_unitRow->addStretch();
}

// Replaces the chooser with a new one built from the item's current selections. The old one is
// deleted later, because the tap that led here may still be running inside it.
void WeightDialog::redrawModifiers()
{
    if (m_modifierChooser) {
        // Look-ups find only the redrawn chooser.
        m_modifierChooser->hide();
        m_modifierChooser->setObjectName(QString());
        for (QObject *c : m_modifierChooser->findChildren<QObject *>()) c->setObjectName(QString());
        m_modifierChooser->deleteLater();
    }
    if (!m_ready || !m_modifiersInUse || m_item.modifierCat.empty()) return;
    punchdialogs::ModifierChooserArgs a;
    a.addonsQty = false;
    a.categories = m_item.modifierCat;
    a.modifiers = m_item.pre;
    QPointer<WeightDialog> self(this);
    // Each chooser remembers its number. If number 3 still sends a selection after number 4 is
    // drawn, the numbers differ and the tap is ignored.
    const int gen = ++m_chooserGen;
    a.onSelect = [self, gen](const Pre &pre, int64_t max) {
        if (self && self->m_chooserGen == gen) self->selPre(val(pre.preid), val(pre.pretype), max);
    };
    a.onQty = [](const Pre &) {};
    a.setDefault = false;
    m_modifierChooser = punchdialogs::makeModifierChooser(this, std::move(a));
    m_modifierChooser->setObjectName(QStringLiteral("modifierChooser"));
    m_modifierBox->addWidget(m_modifierChooser);
}

namespace {
// Installs the opener the punch service calls for weighed items.
const bool registered = punchdialogs::install([](punchdialogs::Openers &o) {
    // Moves the arguments into a new dialog and waits for it to close. The result is passed on
    // unchanged, so the caller can tell an added line from a cancelled one.
    o.weightEntry = [](QWidget *ctx, punchdialogs::WeightEntryArgs args) -> QCoro::Task<DialogResult> {
        auto *dlg = new WeightDialog(std::move(args.item), std::move(args.weight), std::move(args.qty));
        DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, dlg, false);
        co_return r;
    };
});
} // namespace
