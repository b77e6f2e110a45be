/*
 * Edits one cart line: name, price, modifiers or weight, quantity, note, comments, discount and
 * the complimentary switch. The constructor builds the widgets and draws them once, then start()
 * lets setData() load the catalogue item and translate the line into the working state m_s.
 * Handlers change m_s and call redraw(), which brings the widgets back in step with it. save() has
 * updateDishSave::buildLine make a new line from m_s, puts it in the cart and closes with
 * "updated"; the remove button closes with "removed". Until the save, edits stay in m_s and
 * m_edited.
 */
#include "ui/placeorder/update_dish.h"

#include "apis/api_response.h"
#include "database/db_dishes.h"
#include "database/db_item_comment.h"
#include "database/db_modifier.h"
#include "database/db_preference.h"
#include "database/db_unit.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "helper/dimen_helper.h"
#include "rules/entry_rules.h"
#include "rules/entry_text.h"
#include "database/key_const.h"
#include "rules/outlet_helper.h"
#include "rules/print_format.h"
#include "flows/punch_dialogs.h"
#include "flows/quick_discount_helper.h"
#include "provider/place_order_provider.h"
#include "ui/dialog/custom_text_dialog.h"
#include "provider/place_order_link.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_key_pad.h"
#include "ui/common/trevko_qty.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/dialog/note_dialog.h"
#include "ui/placeorder/entry_dialog_helpers.h"
#include "ui/common/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace {

QString val(const OptText &t) { return entrytext::txt(t); }
using entrytext::hasNumber;
using entrytext::isTrue;
// An infinite reading counts as no number.
double num(const QString &t) { return entrytext::finiteNum(t); }

using entrydlg::clearLayout;
using entrydlg::currencyText;
using entrydlg::showPriceWt;

bool lowStockPunch()
{
    // The running order screen's setting wins; the stored setting is read only when no provider is
    // present.
    if (const PlaceOrderProvider *p = PlaceOrderProvider::current()) return p->lowStockPunch;
    return KeyConst::retriveVal(QStringLiteral("lowstockpunch"));
}
std::optional<QString> orderType()
{
    if (const PlaceOrderLink *s = PlaceOrderLink::placeOrderGlobalKey()) return s->orderType;
    return std::nullopt;
}

// A whole number read from a text ("" and fractions read as they round down).
int64_t wholeNumber(const OptText &t) { return int64_t(std::trunc(num(val(t)))); }

// Makes a field that cannot be typed into; a tap runs onClick, which for the name, price and note
// opens a dialog. The weight and amount fields pass an empty onClick because the keypad feeds
// them.
TrevkoTextField *readOnlyField(const QString &label, const QString &hint, std::function<void()> onClick,
                               QWidget *parent, const QString &name)
{
    TextFieldOpts o;
    o.hintTxt = hint;
    o.isReadOnly = true;
    o.onClick = std::move(onClick);
    auto *f = new TrevkoTextField(label, o, parent);
    f->setObjectName(name);
    return f;
}

TrevkoTextField *decimalField(const QString &label, const QString &hint, QWidget *parent, const QString &name)
{
    TextFieldOpts o;
    o.hintTxt = hint;
    o.textInputType = KeyboardKind::Decimal;
    o.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
    auto *f = new TrevkoTextField(label, o, parent);
    f->setObjectName(name);
    return f;
}

// Used by redraw() to show state without reporting it as typing. Equal text is left alone, which
// keeps the cursor where it is, and signals are blocked so that a textChanged handler does not
// write to m_s and redraw again.
void setFieldText(TrevkoTextField *f, const QString &text)
{
    if (!f || f->text() == text) return;
    QSignalBlocker block(f->lineEdit());
    f->setText(text);
}

} // namespace

UpdateDish::UpdateDish(DishOrderPojo dishOrder, int index, bool isOffer, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("UpdateDish"));
    // The line is taken over by value, so changes to m_edited.line do not reach the cart until
    // save() calls putInPlace().
    m_edited.line = std::move(dishOrder);
    m_edited.index = index;
    m_edited.isOffer = isOffer;
    build();
    redraw();
    (void)start();
}

QString UpdateDish::t(const char *key) const { return AppLocalizations::of(this).translate(QString::fromLatin1(key)); }

// Runs after the constructor has drawn the bare line. The dialog may be closed during the short
// wait, so self is checked before m_s is touched. The addonsQty setting is read before setData(),
// whose redraw builds the modifier chooser with it.
QCoro::Task<void> UpdateDish::start()
{
    QPointer<UpdateDish> self(this);
    co_await Clock::current().delay(std::chrono::milliseconds(10));
    if (!self) co_return;
    m_s.addonsQty = KeyConst::retriveVal(QStringLiteral("addons_qty"));
    co_await setData();
}

// Goes by the loaded item and not by the line. Before setData() has run, m_s.item is still a
// default one, and step 4 there can turn a weighed item into a counted one.
bool UpdateDish::isWeighed() const { return updateDishSave::soldByWeight(m_s.item); }

// Fills m_s from the line and the catalogue. The order of the steps matters: the item comes first,
// the change from weighed to counted precedes whatever asks for the weight, and the snapshots of
// the opened state are taken after the values they record.
QCoro::Task<void> UpdateDish::setData()
{
    QPointer<UpdateDish> self(this);
    DishOrderPojo &line = m_edited.line;
    // 1. the CUSTOM chip, always last
    const QString custom = t("custom").toUpper();
    // redrawFooter() takes the last entry of perList for the free percentage, so CUSTOM has to be
    // appended at the end. The check keeps it from being added twice.
    if (!m_s.perList.contains(custom)) m_s.perList << custom;
    // 2. settings
    m_s.allowItemDiscount = KeyConst::retriveVal(QStringLiteral("item_discount"));
    m_s.disPriceWithoutTax = KeyConst::retriveVal(QStringLiteral("discount_price_without_tax"));
    // 3. the item as the catalogue has it now, at the order type's price
    if (std::optional<DishPojo> item = DBDishes::getDishData(val(line.dishid), this, orderType())) m_s.item = *item;
    if (!self) co_return;
    // 4. a weighed line with modifier entries is edited as a counted line; the
    // cart keeps its line until the save replaces it
    if (updateDishSave::soldByWeight(m_s.item) && isTrue(m_s.item.preflag) && line.preArray && !line.preArray->empty()) {
        m_s.item.soldBy = QStringLiteral("each");
        line.soldBy = QStringLiteral("each");
    }
    // 5. the first tax entry's type (the open price below uses it)
    m_s.taxType = entryrules::taxType(m_s.item.taxData);
    // 6.
    m_s.qty = val(line.qty);
    const bool weighed = updateDishSave::soldByWeight(m_s.item);
    const PrintFormat pf(this);
    // 7. open price
    if (isTrue(m_s.item.allowOpenPrice) && !m_edited.isOffer) {
        if (weighed)
            m_s.priceCtrl = m_s.taxType == QLatin1String("0") ? pf.setFormat(val(line.perWt)) : val(line.priceperdish);
        else
            m_s.priceCtrl = m_s.taxType == QLatin1String("0") ? val(line.pWt) : val(line.price);
    }
    // 8. name
    if (isTrue(m_s.item.allowOpenDishName) && !val(line.changename).isEmpty()) m_s.nameCtrl = val(line.changename);
    // 9. weighed line (its price is per purchased unit)
    if (weighed) {
        // The caption has to name the purchased unit, which is known only now, so the price field
        // made in build() is exchanged for a new one. The old field lives on until deleteLater()
        // takes effect. It is therefore hidden and loses its object name, so that a search for
        // "priceField" finds the new one.
        auto *np = readOnlyField(t("change_price_per_qty") + QStringLiteral("/") + val(line.pNm), t("change_price_per_qty"),
                                 [this] { (void)editPrice(); }, m_price->parentWidget(), QStringLiteral("priceField"));
        m_fieldRow->replaceWidget(m_price, np);
        m_price->hide();
        m_price->setObjectName(QString());
        m_price->deleteLater();
        m_price = np;
        m_s.unitInfo = DBUnit::getUnitInfo(val(m_s.item.purchasedUnitId), val(m_s.item.usedUnitId));
        m_s.selUnitId = val(line.unitId);
        m_s.selUnitName = val(line.unitNm);
        m_s.weight = num(val(line.weight));
        m_s.amount = num(val(line.price));
        m_s.amountWt = num(val(line.pWt));
        // The amount shown is pWt or price, depending on showPriceWt(). The same choice is passed
        // to weCal() and buildLine(), so display and calculation use the same one of the two
        // amounts.
        m_s.amountCtrl = rec::numberText(showPriceWt() ? m_s.amountWt : m_s.amount);
        m_s.weightCtrl = rec::numberText(m_s.weight);
        if (val(line.weightRead) == QLatin1String("true")) m_s.weightWritten = m_s.weightCtrl;
    }
    // 10. modifiers
    if (isTrue(line.preflag)) {
        double variations = 0;
        // For an offer line, adds up what the cart lines with the same bogoId paid for their
        // variations. Each line contributes the first entry of its preArray that DBPreference
        // lists as a variation, then the loop moves on to the next line. Two such lines with
        // variations of 50 and 30 give 80.
        if (m_edited.isOffer && !val(line.bogoId).isEmpty()) {
            std::vector<const DishOrderPojo *> paid;
            QStringList ids;
            for (const DishOrderPojo &l : AppConst::dishorederlist) {
                if (val(l.bogoId) != val(line.bogoId)) continue;
                paid.push_back(&l);
                ids << val(l.dishid);
            }
            const QStringList singles = DBPreference::getDishVariation(ids.join(QLatin1Char(',')));
            for (const DishOrderPojo *l : paid) {
                if (!l->preArray) continue;
                for (const VarPojo &v : *l->preArray) {
                    if (singles.contains(val(v.id))) {
                        variations += num(val(v.amount));
                        break;
                    }
                }
            }
        }
        // The categories that came with the item are preferred, and the database is asked only
        // when there are none.
        m_s.modifierCats = !m_s.item.modifierCat.empty() ? m_s.item.modifierCat
                                                         : DBModifier::getModifierList(val(m_s.item.dishid));
        m_s.modifiers = m_s.item.pre;
        m_s.hasVariationAddons = false;
        for (const Pre &p : m_s.modifiers) m_s.hasVariationAddons = m_s.hasVariationAddons || isTrue(p.variationWiseAddons);
        if (m_s.hasVariationAddons) {
            // A modifier with variationWiseAddons names add-on categories that open only once it
            // is chosen. Those ids are collected first, and then each other category in use is
            // opened, once. If a variation in category 1 names category 7, then 1 starts open and
            // 7 stays closed until that variation is selected.
            QStringList closed;
            for (const Pre &p : m_s.modifiers)
                if (isTrue(p.variationWiseAddons)) closed << val(p.addonsCatIds).split(QLatin1Char(','), Qt::SkipEmptyParts);
            m_s.openAddonCats.clear();
            for (const Pre &p : m_s.modifiers)
                if (!closed.contains(val(p.pretype)) && !m_s.openAddonCats.contains(val(p.pretype)))
                    m_s.openAddonCats << val(p.pretype);
        }
        // A free item takes no dearer variation than the paid ones.
        if (m_edited.isOffer && variations > 0) {
            // The limit is the sum found above. With a sum of 80, a "Single" modifier priced 90 is
            // taken out and one priced 80 stays. A sum of 0 sets no limit. This runs before the
            // restoring below, so an entry taken out here cannot be selected again.
            std::erase_if(m_s.modifiers, [&](const Pre &p) {
                return val(p.type) == QLatin1String("Single") && num(val(p.preprice)) > variations;
            });
        }
        // Marks one modifier as chosen the way selPre() would, but without its limit check: it
        // opens the add-on categories and raises the count of its category. Without the count, the
        // maximum in selPre() would be tested against too low a number. An id that is no longer
        // among the modifiers is passed over.
        auto restore = [this](const QString &id, std::optional<int> qty) {
            for (Pre &p : m_s.modifiers) {
                if (val(p.preid) != id) continue;
                p.isSelected = true;
                if (qty) p.qty = *qty;
                if (isTrue(p.variationWiseAddons))
                    m_s.openAddonCats << val(p.addonsCatIds).split(QLatin1Char(','), Qt::SkipEmptyParts);
                for (ModifierCat &c : m_s.modifierCats)
                    if (val(c.catId) == val(p.pretype)) ++c.selectedCount;
                return;
            }
        };
        if (line.preArray && !line.preArray->empty()) {
            const int64_t lineQty = wholeNumber(line.qty);
            for (const VarPojo &v : *line.preArray) {
                int q = 0;
                // The stored quantity covers the whole line, while the chooser works per unit. A
                // quantity of 6 on a line of 3 gives 2 for each. An empty quantity, or a line
                // quantity that reads as 0, leaves q at 0 and avoids the division.
                if (!val(v.quantity).isEmpty() && lineQty != 0)
                    q = int(std::round(double(wholeNumber(v.quantity)) / double(lineQty)));
                restore(val(v.id), q);
            }
        } else if (!val(line.prefid).isEmpty()) {
            // A line without preArray still has its ids in prefid. They carry no quantities, so
            // each modifier keeps the quantity it already has.
            for (const QString &id : val(line.prefid).split(QLatin1Char(','), Qt::SkipEmptyParts))
                restore(id, std::nullopt);
        }
    }
    // 11. comments
    m_s.hasComments = DBItemComment::getCount() > 0;
    // The line's comment text holds the chosen comments and the free note together. The chosen
    // texts are cut out so that the note field shows just the note: "extra hot,No onion" with the
    // chosen comment "No onion" becomes "extra hot," and then loses its comma.
    QString note = val(line.comment);
    if (m_s.hasComments && !val(line.commentIds).isEmpty()) {
        const QString texts = DBItemComment::getComments(val(line.commentIds));
        m_s.commentTxt = t("selected_comment") + QStringLiteral(": ") + texts;
        if (!texts.isEmpty()) note.remove(texts);
        if (note.endsWith(QLatin1Char(','))) note.chop(1);
        m_s.commentList = DBItemComment::getList(val(line.commentIds).split(QLatin1Char(','), Qt::SkipEmptyParts));
    } else if (m_s.hasComments) {
        m_s.commentList = DBItemComment::getList({});
    }
    m_s.noteCtrl = note;
    // 13. the line's discount shown again
    const QString per = val(line.discountPer);
    // A whole percentage that has a chip is shown as that chip: 10 selects "10" if perList has it.
    // Other percentages, such as 12.5, are shown as an amount per unit, worked out from the line's
    // total discount: 30 on a quantity of 3 gives 10. A quantity that reads as 0 gives 0 instead
    // of a division by zero.
    if (!per.isEmpty() && num(per) != 0) {
        const double p = num(per);
        const QString whole = QString::number(int64_t(p));
        if (p == std::trunc(p) && m_s.perList.contains(whole)) {
            m_s.selPer = whole;
            m_s.disType = QStringLiteral("per");
        } else {
            const int64_t q = wholeNumber(line.qty);
            m_s.disAmtCtrl = rec::numberText(q != 0 ? num(val(line.totDiscount)) / double(q) : 0.0);
            m_s.disType = QStringLiteral("amount");
        }
    } else if (val(line.offer).isEmpty()) {
        // An amount off each unit (a quick discount), without a bill share.
        const QString own = QuickDiscountHelper::ownPart(line);
        if (!own.isEmpty()) {
            m_s.disAmtCtrl = own;
            m_s.disType = QStringLiteral("amount");
        }
    }
    // Records the discount entry as the dialog first shows it, so it has to follow the restoring
    // above and come before any edit.
    m_s.discountAsOpened = updateDishSave::discountEntry(m_s);
    // 14. rate and the last entry's type for every split from here on
    m_s.taxRate = entryrules::taxRate(m_s.item.taxData);
    m_s.taxType = entryrules::lastTaxType(m_s.item.taxData);
    // 15.
    m_s.isComplimentary = num(val(m_s.item.price)) != 0 && num(val(line.price)) == 0;
    // From here on capDiscountAmount() acts and redrawMiddle() may draw the combo contents. Both
    // depend on the loaded item, so the flag must not be set earlier.
    m_ready = true;
    m_rebuildModifiers = true;
    fitToWindow(); // a weighed line's box takes the window's width
    redraw();
    // Comes after the whole state is restored: save() compares against this line to find out
    // whether anything was edited, and a snapshot taken earlier would make an untouched line look
    // changed.
    m_asOpened = buildAsIs();
}

// Builds the line that a save would produce right now. It works on a copy of m_s, so nothing
// buildLine() writes to the state stays behind, and a message from it is not shown. Without a
// line, save() has nothing to compare with and uses the rebuilt line.
std::optional<DishOrderPojo> UpdateDish::buildAsIs()
{
    updateDishSave::UpdateDishState s = m_s;
    s.discountOffered = discountOffered();
    const PrintFormat pf(this);
    const updateDishSave::Translate tr = [this](const QString &k) { return AppLocalizations::of(this).translate(k); };
    updateDishSave::SaveResult r = updateDishSave::buildLine(s, m_edited, lowStockPunch(), showPriceWt(), pf, tr, this);
    if (r.message || !r.line) return std::nullopt;
    return r.line;
}

// --- building ----------------------------------------------------------------------

void UpdateDish::build()
{
    const trevko::ThemeColors &th = trevko::theme();
    setStyleSheet(QStringLiteral("QFrame#UpdateDish { background: %1; border: 1px solid %2; border-radius: 10px; }")
                      .arg(trevko::css(th.pageBg), trevko::css(th.divider)));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 6, 10, 10);
    m_titleBox = new QVBoxLayout;
    outer->addLayout(m_titleBox);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("editorScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent because setWidget() gives the scroll area its ownership.
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // name and price
    m_fieldRow = new QHBoxLayout;
    m_name = readOnlyField(t("change_item_name"), t("item_name"), [this] { (void)editName(); }, body,
                           QStringLiteral("nameField"));
    m_price = readOnlyField(t("change_price_per_qty"), t("change_price_per_qty"), [this] { (void)editPrice(); }, body,
                            QStringLiteral("priceField"));
    m_fieldRow->addWidget(m_name);
    m_fieldRow->addWidget(m_price);
    col->addLayout(m_fieldRow);

    // middle: the modifier chooser or the weight section
    m_middle = new QVBoxLayout;
    col->addLayout(m_middle);
    m_weightSection = new QWidget(body);
    m_weightSection->setObjectName(QStringLiteral("weightSection"));
    // Landscape: tabs and fields on the left, the keypad on the right;
    // portrait: one below the other.
    m_weightRow = new QBoxLayout(QBoxLayout::LeftToRight, m_weightSection);
    m_weightRow->setContentsMargins(0, 0, 0, 0);
    auto *ws = new QVBoxLayout;
    m_weightRow->addLayout(ws, 1);
    m_tabs = new QHBoxLayout;
    ws->addLayout(m_tabs);
    m_weighLine = new QLabel(m_weightSection);
    m_weighLine->setObjectName(QStringLiteral("weighLine"));
    m_weighLine->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600; color: %1;").arg(trevko::css(th.onSurface)));
    ws->addWidget(m_weighLine);
    m_unitChips = new QHBoxLayout;
    ws->addLayout(m_unitChips);
    m_weightField = readOnlyField(t("txt_weight"), t("enter_weight_value"), {}, m_weightSection,
                                  QStringLiteral("weightField"));
    ws->addWidget(m_weightField);
    m_amountField = readOnlyField(t("txt_amount"), t("enter_amount_value"), {}, m_weightSection,
                                  QStringLiteral("amountField"));
    ws->addWidget(m_amountField);
    ws->addSpacing(8);
    ws->addStretch();
    // One keypad serves both weight and amount. The text goes into whichever isWeightMode points
    // to, and weCal() then brings the other one in line.
    m_keypad = new TrevkoKeyPad(
        false,
        [this](const QString &text) {
            if (m_s.isWeightMode) m_s.weightCtrl = text;
            else m_s.amountCtrl = text;
            weCal();
        },
        QString(), m_weightSection);
    m_weightRow->addWidget(m_keypad, 1);
    // The weight or amount is typed on the keypad: the keyboard types there
    // too, while the weight section is shown.
    QPointer<UpdateDish> self(this);
    // The getter holds a guarded pointer, so it returns null and not a dangling keypad once the
    // editor is gone.
    attachKeyboard(this, [self]() -> TrevkoKeyPadBase * { return self ? self->m_keypad : nullptr; });
    m_middle->addWidget(m_weightSection);

    m_combo = new QVBoxLayout;
    col->addLayout(m_combo);

    // footer
    auto *heading = new QLabel(t("txt_note_qty"), body);
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; color: %1;").arg(trevko::css(th.onSurface)));
    col->addWidget(heading);
    auto *noteRow = new QHBoxLayout;
    m_note = readOnlyField(t("txt_note"), t("add_a_note"), [this] { (void)editNote(); }, body, QStringLiteral("noteField"));
    noteRow->addWidget(m_note, 1);
    m_qtyBox = new QHBoxLayout;
    noteRow->addLayout(m_qtyBox);
    auto *keypad = new TrevkoButton(QStringLiteral("Keypad"), [this] { (void)openQtyKeypad(); }, body);
    keypad->setObjectName(QStringLiteral("qtyKeypadButton"));
    noteRow->addWidget(keypad);
    col->addLayout(noteRow);

    m_commentRow = new QFrame(body);
    m_commentRow->setObjectName(QStringLiteral("commentRow"));
    m_commentRow->setCursor(Qt::PointingHandCursor);
    auto *cr = new QHBoxLayout(m_commentRow);
    cr->setContentsMargins(8, 8, 8, 8);
    m_commentLabel = new QLabel(m_commentRow);
    m_commentLabel->setObjectName(QStringLiteral("commentText"));
    m_commentLabel->setWordWrap(true);
    cr->addWidget(m_commentLabel, 1);
    auto *go = new QPushButton(m_commentRow);
    go->setObjectName(QStringLiteral("commentButton"));
    go->setIcon(trevko::icon(QStringLiteral("chevron_right"), 22, th.onSurface));
    go->setFlat(true);
    connect(go, &QPushButton::clicked, this, [this] { (void)openCommentDialog(); });
    cr->addWidget(go);
    col->addWidget(m_commentRow);

    m_discountRow = new QWidget(body);
    m_discountRow->setObjectName(QStringLiteral("discountRow"));
    m_radios = new QHBoxLayout(m_discountRow);
    m_radios->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_discountRow);

    m_perChips = new QWidget(body);
    m_perChips->setObjectName(QStringLiteral("percentChips"));
    m_perChipRow = new FlowLayout(8, 8, m_perChips);
    col->addWidget(m_perChips);
    m_customPer = decimalField(t("txt_per"), t("enter_per_value"), body, QStringLiteral("customPerField"));
    // Only stores the text. No redraw is needed because nothing else on the screen is derived from
    // the custom percentage.
    connect(m_customPer->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &s) { m_s.customPerCtrl = s; });
    col->addWidget(m_customPer);
    m_disAmt = decimalField(t("txt_amount"), t("enter_amount_value"), body, QStringLiteral("discountAmountField"));
    connect(m_disAmt->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &s) {
        m_s.disAmtCtrl = s;
        capDiscountAmount();
    });
    col->addWidget(m_disAmt);

    auto *buttons = new QHBoxLayout;
    // Only reports the wish to remove; the cart is not changed here, and whoever opened the dialog
    // has to act on "removed".
    auto *remove = new TrevkoButtonRed(t("btn_remove_item").toUpper(), [this] {
        trevkoNav::closeDialog(this, QVariant(QStringLiteral("removed")));
    }, 0, body);
    remove->setObjectName(QStringLiteral("removeButton"));
    m_removeButton = remove;
    buttons->addWidget(remove, 1);
    auto *saveBtn = new TrevkoButton(t("txt_save").toUpper(), [this] { save(); }, body);
    saveBtn->setObjectName(QStringLiteral("saveButton"));
    buttons->addWidget(saveBtn, 1);
    col->addLayout(buttons);

    m_complimentaryRow = new QWidget(body);
    m_complimentaryRow->setObjectName(QStringLiteral("complimentaryRow"));
    m_switchBox = new QHBoxLayout(m_complimentaryRow);
    m_switchBox->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_complimentaryRow);
    col->addStretch();
}

// The screen is known for certain only once the widget is shown, so the size is worked out again
// at that point.
void UpdateDish::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    fitToWindow();
}

// A weighed line takes nearly the whole screen to make room for the keypad: 1366 by 768 gives 1286
// by 720, with neither side below 360. A counted line gets the same height but keeps its width
// between the two limits of DimenHelper. setData() calls this again because the kind of line is
// known only after loading.
void UpdateDish::fitToWindow()
{
    const QSize win = trevko::screenSize(this);
    const int h = std::max(360, win.height() - 48);
    if (isWeighed()) {
        setFixedSize(std::max(360, win.width() - 80), h);
    } else {
        setMinimumWidth(int(DimenHelper::contextBoxWidth(this, QStringLiteral("min"))));
        setMaximumWidth(int(DimenHelper::contextBoxWidth(this, QStringLiteral("max"))));
        setFixedHeight(h);
    }
}

// --- state changes -------------------------------------------------------------------

void UpdateDish::weCal()
{
    updateDishSave::weCal(m_s, showPriceWt());
    redraw();
}

// Keeps an amount discount from exceeding the price of one unit, which is the typed open price if
// there is one and the line's price otherwise. With a price of 80, typing 100 turns into 80.
// Weighed lines and lines with modifiers are left alone here. setFieldText() blocks signals, so
// correcting the field does not call this again.
void UpdateDish::capDiscountAmount()
{
    if (!m_ready || isWeighed() || isTrue(m_edited.line.preflag) || !hasNumber(m_s.disAmtCtrl)) return;
    double unit = num(val(m_edited.line.price));
    if (isTrue(m_s.item.allowOpenPrice) && hasNumber(m_s.priceCtrl)) unit = num(m_s.priceCtrl);
    if (unit < num(m_s.disAmtCtrl)) {
        m_s.disAmtCtrl = rec::numberText(unit);
        setFieldText(m_disAmt, m_s.disAmtCtrl);
        redraw();
    }
}

// Handles a tap on a modifier: it selects or deselects it and keeps the count of its category and
// the open add-on categories in step. With max 1, a new choice replaces the old one. With A chosen
// and B tapped, A goes off, the count drops from 1 to 0, and B passes the limit check below and
// raises it to 1 again. A max of 0 means no limit.
void UpdateDish::selPre(const QString &preid, const QString &pretype, int64_t max)
{
    auto pre = std::find_if(m_s.modifiers.begin(), m_s.modifiers.end(), [&](const Pre &p) { return val(p.preid) == preid; });
    if (pre == m_s.modifiers.end()) return;
    auto cat = std::find_if(m_s.modifierCats.begin(), m_s.modifierCats.end(),
                            [&](const ModifierCat &c) { return val(c.catId) == pretype; });
    // A modifier without a matching category still needs something to count on. The spare counter
    // starts at 0 on each call and is thrown away, so nothing is remembered for it.
    int64_t spare = 0;
    int64_t &count = cat != m_s.modifierCats.end() ? cat->selectedCount : spare;
    if (max == 1 && !pre->isSelected) {
        for (Pre &other : m_s.modifiers) {
            if (&other == &*pre || !other.isSelected || val(other.pretype) != pretype) continue;
            other.isSelected = false;
            --count;
            if (isTrue(other.variationWiseAddons)) {
                // Its add-on categories close, with what was chosen in them.
                const QStringList addonCats = val(other.addonsCatIds).split(QLatin1Char(','), Qt::SkipEmptyParts);
                // Without this, add-ons of the replaced variation would stay selected in
                // categories that are no longer shown. Their counts go to 0 together with the
                // selections, since the two must agree.
                for (const QString &c : addonCats) m_s.openAddonCats.removeAll(c);
                for (Pre &p : m_s.modifiers)
                    if (p.isSelected && addonCats.contains(val(p.pretype))) p.isSelected = false;
                for (ModifierCat &c : m_s.modifierCats)
                    if (addonCats.contains(val(c.catId))) c.selectedCount = 0;
            }
            // With a maximum of 1 there is just one earlier choice to clear.
            break;
        }
    }
    if (pre->isSelected) {
        pre->isSelected = false;
        --count;
    } else if (max != 0 && count >= max) {
        // Nothing has changed at this point, so returning without a redraw is enough.
        ApiResponse().showMsg(this, t("txt_max") + QLatin1Char(' ') + QString::number(max) + QLatin1Char(' ') + t("txt_allowd"));
        return;
    } else {
        ++count;
        // A selected modifier needs at least a quantity of 1; a quantity set before is kept.
        if (pre->qty == 0) pre->qty = 1;
        pre->isSelected = true;
        if (isTrue(pre->variationWiseAddons))
            m_s.openAddonCats << val(pre->addonsCatIds).split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    // Asks redrawMiddle() for a new chooser, because opened or closed categories change what it
    // has to list and it got copies of the modifiers.
    m_rebuildModifiers = true;
    redraw();
}

// Replaces the stored modifier with the chooser's copy, found by preid. The whole record is taken
// over, not just its quantity.
void UpdateDish::updateQty(const Pre &pre)
{
    for (Pre &p : m_s.modifiers) {
        if (val(p.preid) == val(pre.preid)) {
            p = pre;
            break;
        }
    }
    m_rebuildModifiers = true;
    redraw();
}

QCoro::Task<void> UpdateDish::editName()
{
    QPointer<UpdateDish> self(this);
    auto *dlg = new CustomTextDialog(m_s.nameCtrl, t("change_item_name"), false, false);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dlg);
    // The editor may have been destroyed while the dialog was open, so self is tested before m_s
    // is used. Closing without a result keeps the old name, whereas an empty text is taken as the
    // new one. The price and note editors follow the same pattern.
    if (!self || !r) co_return;
    m_s.nameCtrl = r->toString();
    redraw();
}

QCoro::Task<void> UpdateDish::editPrice()
{
    QPointer<UpdateDish> self(this);
    auto *dlg = new CustomTextDialog(m_s.priceCtrl, t("txt_amount"), true, false);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dlg);
    if (!self || !r) co_return;
    m_s.priceCtrl = r->toString();
    if (isWeighed()) weCal(); // the price per unit reprices the weight
    else redraw();
}

QCoro::Task<void> UpdateDish::editNote()
{
    QPointer<UpdateDish> self(this);
    auto *dlg = new NoteDialog(m_s.noteCtrl);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dlg);
    if (!self || !r) co_return;
    m_s.noteCtrl = r->toString();
    redraw();
}

QCoro::Task<void> UpdateDish::openQtyKeypad()
{
    QPointer<UpdateDish> self(this);
    punchdialogs::CustomQtyPriceArgs a;
    a.item = m_s.item;
    a.showQty = true;
    a.hideName = true;
    a.qty = m_s.qty;
    const DialogResult r = co_await punchdialogs::openCustomQtyPrice(this, a);
    if (!self) co_return;
    const std::optional<QVariantMap> m = punchdialogs::asMap(r);
    // The result is a map, and one without "qty" leaves the quantity as it was.
    if (!m || !m->contains(QStringLiteral("qty"))) co_return;
    m_s.qty = m->value(QStringLiteral("qty")).toString();
    redraw();
}

QCoro::Task<void> UpdateDish::openCommentDialog()
{
    QPointer<UpdateDish> self(this);
    punchdialogs::ItemCommentArgs a;
    a.comments = m_s.commentList;
    const std::optional<punchdialogs::ItemCommentResult> r = co_await punchdialogs::openItemComment(this, a);
    if (!self || !r) co_return;
    // The returned list replaces the whole old one, so the next opening starts from the present
    // choice. With nothing selected the row falls back to its plain caption.
    m_s.commentList = r->list;
    m_s.commentTxt = r->selcmt.isEmpty() ? t("txt_comment")
                                         : t("selected_comment") + QStringLiteral(": ") + r->selcmt;
    redraw();
}

void UpdateDish::save()
{
    // buildLine() reads this flag from the state, so it is worked out afresh before the line is
    // built.
    m_s.discountOffered = discountOffered();
    const PrintFormat pf(this);
    const updateDishSave::Translate tr = [this](const QString &k) { return AppLocalizations::of(this).translate(k); };
    updateDishSave::SaveResult r = updateDishSave::buildLine(m_s, m_edited, lowStockPunch(), showPriceWt(), pf, tr, this);
    if (r.message) {
        // The dialog stays open with its entries, so the cause of the message can be corrected.
        ApiResponse().showMsg(this, *r.message);
        return;
    }
    // Saved with nothing changed: the line keeps every member it came with
    // (a rebuild works its tax and discount out again and may differ).
    // (Compared in their saved form: the lists are shared, so == would
    // compare their addresses.)
    const DishOrderPojo &line = m_asOpened && r.line->toJson() == m_asOpened->toJson() ? m_edited.line : *r.line;
    // A line that left the cart meanwhile has nothing to replace.
    if (!updateDishSave::putInPlace(line, m_edited)) {
        trevkoNav::closeDialog(this);
        return;
    }
    trevkoNav::closeDialog(this, QVariant(QStringLiteral("updated")));
}

// --- drawing -------------------------------------------------------------------------

bool UpdateDish::discountOffered() const
{
    if (m_s.isComplimentary || OutletHelper().checktarvellon() || !m_s.allowItemDiscount) return false;
    if (!val(m_edited.line.offer).isEmpty() || m_edited.isOffer) return false;
    return true;
}

bool UpdateDish::complimentaryOffered() const
{
    return !OutletHelper().checktarvellon() && !isWeighed() && !m_edited.isOffer;
}

// Refreshes all parts from m_s and m_edited, so a handler needs to change only the state and call
// this once. It can run any number of times; the costlier parts, the modifier chooser and the
// combo contents, have flags of their own.
void UpdateDish::redraw()
{
    redrawTitle();
    redrawFields();
    redrawMiddle();
    redrawFooter();
    m_s.discountOffered = discountOffered();
}

void UpdateDish::redrawTitle()
{
    clearLayout(m_titleBox);
    const DishOrderPojo &line = m_edited.line;
    QString title = val(line.dishname);
    // The price is put in the title only where one unit has one fixed price. A weight or chosen
    // modifiers would change it, so those lines show the name alone. A complimentary line shows 0.
    if (!isWeighed() && !isTrue(line.preflag)) {
        const PrintFormat pf(this);
        QString unit = showPriceWt() ? val(line.perWt) : val(line.priceperdish);
        if (m_s.isComplimentary) unit = QStringLiteral("0");
        title += QLatin1Char(' ') + currencyText() + pf.setFormat(unit);
    }
    QWidget *bar = trevkoAppBar::trevkoAP1(title, this, nullptr, [this] { trevkoNav::closeDialog(this); });
    bar->setObjectName(QStringLiteral("titleBar"));
    m_titleBox->addWidget(bar);
}

void UpdateDish::redrawFields()
{
    const bool nameShown = isTrue(m_s.item.allowOpenDishName);
    const bool priceShown = isTrue(m_edited.line.allowOpenPrice) && !m_edited.isOffer;
    m_name->setVisible(nameShown);
    m_price->setVisible(priceShown);
    setFieldText(m_name, m_s.nameCtrl);
    setFieldText(m_price, m_s.priceCtrl);
    // The two fields stand side by side on a landscape screen and one below the other otherwise.
    m_fieldRow->setDirection(trevko::screenSize(this).width() > trevko::screenSize(this).height()
                                 ? QBoxLayout::LeftToRight
                                 : QBoxLayout::TopToBottom);
}

void UpdateDish::redrawMiddle()
{
    // Modifiers take precedence over weight: with the chooser shown, the weight section is hidden.
    // A line flagged for modifiers but without any category gets no chooser.
    const bool chooser = isTrue(m_edited.line.preflag) && !m_s.modifierCats.empty();
    if (chooser) {
        m_weightSection->hide();
        // The chooser is replaced only when the modifiers have changed, so editing the note or
        // quantity leaves it standing. The old one is destroyed later, from the event loop,
        // because the tap being handled may come from inside it. Clearing its names and those of
        // its children keeps lookups by name from finding the widgets on their way out.
        if (m_rebuildModifiers || !m_chooser) {
            if (m_chooser) {
                m_chooser->hide();
                m_chooser->setObjectName(QString());
                for (QObject *c : m_chooser->findChildren<QObject *>()) c->setObjectName(QString());
                m_chooser->deleteLater();
            }
            punchdialogs::ModifierChooserArgs a;
            a.addonsQty = m_s.addonsQty;
            a.categories = entryrules::shownCategories(m_s.modifierCats, m_s.hasVariationAddons, m_s.openAddonCats);
            a.modifiers = m_s.modifiers;
            QPointer<UpdateDish> self(this);
            // Each chooser gets its own number, and its callbacks do nothing once a newer one
            // exists. A late signal from a chooser waiting to be deleted therefore cannot change
            // the selection a second time.
            const int gen = ++m_chooserGen;
            a.onSelect = [self, gen](const Pre &p, int64_t max) {
                if (self && self->m_chooserGen == gen) self->selPre(val(p.preid), val(p.pretype), max);
            };
            a.onQty = [self, gen](const Pre &p) {
                if (self && self->m_chooserGen == gen) self->updateQty(p);
            };
            a.setDefault = !isWeighed();
            m_chooser = punchdialogs::makeModifierChooser(this, std::move(a));
            m_chooser->setObjectName(QStringLiteral("modifierChooser"));
            m_middle->insertWidget(0, m_chooser);
        }
    } else {
        if (m_chooser) {
            m_chooser->hide();
            m_chooser->deleteLater();
        }
        m_weightSection->setVisible(isWeighed());
        if (isWeighed()) redrawWeight();
    }
    m_rebuildModifiers = false;

    // m_combo is not cleared between redraws, so its contents may be added only once. Waiting for
    // m_ready makes sure the item's name, used as the title, has been loaded.
    if (!m_comboDrawn && m_ready) {
        m_comboDrawn = true;
        const DishOrderPojo &line = m_edited.line;
        if (isTrue(line.comboFlag)) {
            punchdialogs::ComboContentsArgs a;
            if (line.comboItem) a.items = *line.comboItem;
            a.title = val(m_s.item.dishname);
            m_combo->addWidget(punchdialogs::makeComboContents(this, std::move(a)));
        }
        if (isTrue(line.packageFlag)) {
            punchdialogs::ComboContentsArgs a;
            if (line.packageItem) a.items = *line.packageItem;
            m_combo->addWidget(punchdialogs::makeComboContents(this, std::move(a)));
        }
    }
}

// Draws the section in one of two modes. In weight mode the weight is typed and the line above
// shows the resulting amount; in amount mode it is the other way round. Tabs and unit chips are
// rebuilt each time, so their marks follow m_s.
void UpdateDish::redrawWeight()
{
    const PrintFormat pf(this);
    const DishOrderPojo &line = m_edited.line;
    const QSize win = trevko::screenSize(this);
    m_weightRow->setDirection(win.width() > win.height() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    clearLayout(m_tabs);
    auto tab = [this](const QString &label, bool on, bool weightTab) {
        auto *b = new QPushButton(label.toUpper(), m_weightSection);
        b->setObjectName(weightTab ? QStringLiteral("weightTab") : QStringLiteral("amountTab"));
        b->setCheckable(true);
        b->setChecked(on);
        b->setFixedHeight(40);
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; border-bottom: 3px solid %1; font-weight: 700;"
                                        " color: %2; background: transparent; }")
                             .arg(on ? trevko::css(trevko::baseColor()) : QStringLiteral("transparent"),
                                  trevko::css(on ? trevko::baseColor() : trevko::theme().hint)));
        connect(b, &QPushButton::clicked, this, [this, weightTab] {
            // Tapping the open tab does nothing. Switching changes only the mode: both texts stay
            // in m_s, and the keypad is loaded with the one now being edited.
            if (m_s.isWeightMode == weightTab) return;
            m_s.isWeightMode = weightTab;
            redraw();
        });
        m_tabs->addWidget(b, 1);
    };
    tab(t("txt_weight"), m_s.isWeightMode, true);
    tab(t("txt_price"), !m_s.isWeightMode, false);

    clearLayout(m_unitChips);
    if (m_s.isWeightMode) {
        const double shown = showPriceWt() ? m_s.amountWt : m_s.amount;
        m_weighLine->setText(t("txt_amount") + QStringLiteral(" : ") + currencyText() + pf.setFormat(rec::numberText(shown)));
        auto chip = [this](const QString &id, const QString &name, const QString &objName) {
            auto *c = trevkoCustom::trevkoChip(this, id == m_s.selUnitId, name, [this, id, name] {
                if (id == m_s.selUnitId) return;
                // selectUnit() refuses a unit it cannot convert to, and then the weight is not
                // worked out again. After a successful change weCal() is needed because amount and
                // weight depend on the unit.
                if (!updateDishSave::selectUnit(m_s, id, name)) {
                    ApiResponse().showMsg(this, t("weight_unit_not_convertible"));
                    return;
                }
                weCal();
            });
            c->setObjectName(objName);
            m_unitChips->addWidget(c);
        };
        // When used and purchased unit are the same, one chip is enough.
        if (val(line.uId) != val(line.pId)) chip(val(line.uId), val(line.uNm), QStringLiteral("usedUnitChip"));
        chip(val(line.pId), val(line.pNm), QStringLiteral("purchasedUnitChip"));
        m_unitChips->addStretch();
    } else {
        m_weighLine->setText(t("txt_weight") + QStringLiteral(" : ") + pf.setWeightFormat(rec::numberText(m_s.weight)) +
                             QLatin1Char(' ') + m_s.selUnitName);
    }
    m_weightField->setVisible(m_s.isWeightMode);
    m_amountField->setVisible(!m_s.isWeightMode);
    setFieldText(m_weightField, m_s.weightCtrl);
    setFieldText(m_amountField, m_s.amountCtrl);
    // The keypad has to start from the text of the current mode, or the next key would continue
    // the other mode's number.
    m_keypad->setText(m_s.isWeightMode ? m_s.weightCtrl : m_s.amountCtrl);
}

void UpdateDish::redrawFooter()
{
    setFieldText(m_note, m_s.noteCtrl);
    const bool offer = m_edited.isOffer;
    const bool batch = !val(m_edited.line.batchId).isEmpty();
    clearLayout(m_qtyBox);
    // An empty function stands for a step that is not allowed. Offer lines keep their quantity, so
    // they get neither; a line with a batch can be lowered but not raised.
    std::function<void()> inc, dec;
    if (!offer && !batch) inc = [this] {
        // The quantity is read as a whole number first, so "2.5" steps up to 3. An empty text
        // reads as 0 and becomes 1.
        m_s.qty = QString::number(wholeNumber(m_s.qty) + 1);
        redraw();
    };
    if (!offer) dec = [this] {
        // Lowering stops at 1; taking the line out is left to the remove button.
        if (m_s.qty == QLatin1String("1")) return;
        m_s.qty = QString::number(wholeNumber(m_s.qty) - 1);
        redraw();
    };
    auto *qty = new TrevkoQty(m_s.qty, inc, dec, this);
    qty->setObjectName(QStringLiteral("quantity"));
    m_qtyBox->addWidget(qty);

    m_commentRow->setVisible(m_s.hasComments);
    m_commentLabel->setText(m_s.commentTxt.isEmpty() ? t("txt_comment") : m_s.commentTxt);

    const bool offered = discountOffered();
    m_discountRow->setVisible(offered);
    clearLayout(m_radios);
    auto *dl = new QLabel(t("txt_discount").toUpper(), m_discountRow);
    dl->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(trevko::css(trevko::theme().onSurface)));
    m_radios->addWidget(dl);
    auto radio = [this](const QString &label, const QString &kind) {
        auto *r = new TrevkoRadio(m_s.disType == kind, label, 16, [this, kind] {
            // The redraw clears and rebuilds the radios, so a tap on the one already set is
            // ignored.
            if (m_s.disType == kind) return;
            m_s.disType = kind;
            redraw();
        }, m_discountRow);
        r->setObjectName(kind == QLatin1String("per") ? QStringLiteral("percentRadio") : QStringLiteral("amountRadio"));
        m_radios->addWidget(r);
    };
    radio(t("txt_per"), QStringLiteral("per"));
    radio(t("txt_amount"), QStringLiteral("amount"));
    m_radios->addStretch();

    const bool perShown = !m_s.isComplimentary && m_s.disType == QLatin1String("per");
    const bool amountShown = !m_s.isComplimentary && m_s.disType == QLatin1String("amount");
    m_perChips->setVisible(perShown);
    clearLayout(m_perChipRow);
    for (int i = 0; i < m_s.perList.size(); ++i) {
        const QString label = m_s.perList[i];
        // The free percentage is recognised by its place at the end and not by its label, which is
        // translated. Choosing it sets isCustomPer, and that makes the custom percentage field
        // visible; any other chip hides the field again.
        const bool last = i == m_s.perList.size() - 1;
        auto *c = trevkoCustom::chipUI1(label, label == m_s.selPer && !m_s.isCustomPer, this, [this, label, last](bool on) {
            if (!on) return;
            m_s.selPer = label;
            m_s.isCustomPer = last;
            redraw();
        }, 16);
        c->setObjectName(QStringLiteral("perChip_") + label);
        m_perChipRow->addWidget(c);
    }
    m_customPer->setVisible(perShown && m_s.isCustomPer);
    setFieldText(m_customPer, m_s.customPerCtrl);
    m_disAmt->setVisible(amountShown);
    setFieldText(m_disAmt, m_s.disAmtCtrl);

    // An offer line cannot be removed on its own from here.
    m_removeButton->setVisible(!offer);

    m_complimentaryRow->setVisible(complimentaryOffered());
    clearLayout(m_switchBox);
    auto *cl = new QLabel(t("complimentary") + QStringLiteral(": "), m_complimentaryRow);
    m_switchBox->addWidget(cl);
    // The redraw carries the switch through the rest of the screen: the price in the title becomes
    // 0 and the discount controls disappear. The discount entered before stays in m_s and shows
    // again when the switch is turned off.
    auto *sw = trevkoCustom::trevkoSwitch(m_s.isComplimentary, [this](bool on) {
        m_s.isComplimentary = on;
        redraw();
    });
    sw->setObjectName(QStringLiteral("complimentarySwitch"));
    m_switchBox->addWidget(sw);
    m_switchBox->addStretch();
}

namespace {
// Installs the opener the punch service calls for a tap on a cart line.
const bool registered = punchdialogs::install([](punchdialogs::Openers &o) {
    // The opener passes the dialog's result on as it is: "updated", "removed", or nothing when the
    // editor was closed without saving or the line had already left the cart.
    o.lineEditor = [](QWidget *ctx, punchdialogs::LineEditorArgs args) -> QCoro::Task<DialogResult> {
        auto *dlg = new UpdateDish(std::move(args.line), args.index, args.isOffer);
        DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, dlg);
        co_return r;
    };
});
} // namespace
