/*
 * Prices an item from the weight in the field and turns it into one cart line. Edits of the weight
 * or price field, readings shown by the feed and accepted unit changes all end in weCal(), which
 * recomputes unit prices, weight and amounts; addClick() copies those results and does not price
 * again. The constructor creates the widgets first, then the feed that writes into the weight
 * field, then runs setData() and last initScale(), so tax, conversion and unit are settled before
 * the scale is started. The block at the end registers the dialog as the punch service's opener.
 */
#include "ui/placeorder/weight_scale_dialog.h"

#include "apis/api_response.h"
#include "database/db_unit.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "flows/punch_dialogs.h"
#include "rules/entry_rules.h"
#include "rules/print_format.h"
#include "rules/weight_units.h"
#include "model/record_rules.h"
#include "provider/place_order_provider.h"
#include "scale/scale_weight_feed.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/dialog_surface.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_qty.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/clear_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString tx(const QWidget *w, const char *key) { return AppLocalizations::of(w).translate(QString::fromLatin1(key)); }
QString val(const OptText &t) { return t.value_or(QString()); }
// Text that does not parse counts as 0, so a blank tax rate or price adds nothing to a sum.
double num(const QString &t)
{
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}
// A lone ".", as when ".5" is being typed, is not a number yet; weCal() then keeps the item's own
// price or a zero weight.
bool hasNumberText(const QString &t) { return !t.isEmpty() && t != QLatin1String("."); }

TrevkoTextField *decimalField(const QString &label, const QString &hint, QWidget *parent)
{
    TextFieldOpts o;
    o.hintTxt = hint;
    o.textInputType = KeyboardKind::Decimal;
    o.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
    return new TrevkoTextField(label, o, parent);
}

} // namespace

WeightScaleDialog::WeightScaleDialog(DishPojo item, QWidget *parent, WeightScaleService *service)
    : QWidget(parent), m_item(std::move(item))
{
    trevko::dialogSurface(this, QStringLiteral("WeightScaleDialog"));
    auto *col = new QVBoxLayout(this);
    col->addWidget(trevkoAppBar::trevkoAP1(val(m_item.dishname), this, nullptr,
                                           [this] { trevkoNav::closeDialog(this); }));

    if (val(m_item.allowOpenDishName) == QLatin1String("true")) {
        TextFieldOpts o;
        o.hintTxt = tx(this, "item_name");
        m_name = new TrevkoTextField(tx(this, "change_item_name"), o, this);
        m_name->setObjectName(QStringLiteral("nameField"));
        col->addWidget(m_name);
    }
    if (val(m_item.allowOpenPrice) == QLatin1String("true")) {
        m_price = decimalField(tx(this, "change_price_per_qty") + QStringLiteral("/") + val(m_item.purchasedUnitName),
                               tx(this, "enter_amount_value"), this);
        m_price->setObjectName(QStringLiteral("priceField"));
        QObject::connect(m_price->lineEdit(), &QLineEdit::textChanged, this, [this] { weCal(); });
        col->addWidget(m_price);
    }

    m_amountLabel = new QLabel(this);
    m_amountLabel->setObjectName(QStringLiteral("amountText"));
    col->addWidget(m_amountLabel);

    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("unitChips"));
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_chips);

    m_weightField = decimalField(tx(this, "txt_weight"), tx(this, "enter_weight_value"), this);
    m_weightField->setObjectName(QStringLiteral("weightField"));
    QObject::connect(m_weightField->lineEdit(), &QLineEdit::textChanged, this, [this] { weCal(); });
    col->addWidget(m_weightField);

    auto *footer = new QHBoxLayout;
    footer->addWidget(new QLabel(tx(this, "txt_quantity"), this));
    auto *qty = new TrevkoQty(
        m_qty,
        [this] {
            m_qty = QString::number(m_qty.toLongLong() + 1);
            m_qtyLabel->setText(m_qty);
        },
        [this] {
            // The quantity stops at 1. It does not enter weCal(): the amount shown is for one
            // weighing, and the count goes to the line separately.
            if (m_qty.toLongLong() > 1)
                m_qty = QString::number(m_qty.toLongLong() - 1);
            m_qtyLabel->setText(m_qty);
        },
        this);
    qty->setObjectName(QStringLiteral("quantity"));
    m_qtyLabel = qty->quantityLabel();
    footer->addWidget(qty);
    footer->addStretch();
    auto *close = new TrevkoGRAYButton(tx(this, "txt_close").toUpper(), [this] { trevkoNav::closeDialog(this); }, 0, this);
    close->setObjectName(QStringLiteral("closeButton"));
    footer->addWidget(close);
    auto *add = new TrevkoButton(tx(this, "btn_add_to_order").toUpper(), [this] { addClick(); }, this);
    add->setObjectName(QStringLiteral("addButton"));
    footer->addWidget(add);
    col->addLayout(footer);

    m_feed = new ScaleWeightFeed(m_weightField->lineEdit(), service);
    // Read through a callback, so the feed gets the unit in force when it asks, not the one at
    // construction.
    m_feed->setFieldUnit([this] { return m_unitName; });
    m_feed->setOnRefused([this] { ApiResponse().showMsg(this, tx(this, "weight_unit_not_convertible")); });
    QObject::connect(m_feed, &ScaleWeightFeed::weightShown, this, [this] { weCal(); });
    // Must come before initScale(): it picks the starting unit, which the feed asks for through
    // the callback above.
    setData();
    m_feed->initScale();
}

QLineEdit *WeightScaleDialog::weightField() const { return m_weightField->lineEdit(); }

void WeightScaleDialog::setData()
{
    m_discountWithoutTax = KeyConst::retriveVal(QStringLiteral("discount_price_without_tax"));
    m_taxRate = 0;
    m_taxType.clear();
    for (const TaxData &t : m_item.taxData) {
        // Rates add up: two entries of 2.5 give 5, and priceCal() gets that single rate for a
        // typed price.
        m_taxRate += num(val(t.value));
        m_taxType = val(t.taxAmount); // the last entry's type stays
    }
    m_unitConv = DBUnit::getUnitInfo(val(m_item.purchasedUnitId), val(m_item.usedUnitId));
    // A kilogram unit first, else grams, pounds, ounces; the reading follows it.
    const std::optional<entryrules::PlacedWeight> start =
        entryrules::placeReadWeight(m_item, std::nullopt, 0, entryrules::ReadWeight::ScaleKilograms);
    // Both branches go through selectUnit(), which also draws the chips and the first amount; with
    // no starting unit the chips appear with none selected.
    if (start)
        selectUnit(start->unitId, start->unitName);
    else
        selectUnit(QString(), QString());
}

void WeightScaleDialog::selectUnit(const QString &id, const QString &name)
{
    // A weight the scale or a chip wrote is a weight: the new unit shows it
    // converted. A typed figure is read in the new unit.
    const std::optional<double> shown = m_feed ? m_feed->shownWeight(m_unitName) : std::nullopt;
    // Both units are worked out while m_unitName still holds the old name; after the assignment
    // below the old unit could not be recovered.
    const std::optional<weightunits::Unit> from = weightunits::unitOf(m_unitName), to = weightunits::unitOf(name);
    // Refused before anything is assigned, so unit, chips and field stay as they were.
    if (shown && !to) {
        ApiResponse().showMsg(this, tx(this, "weight_unit_not_convertible"));
        return;
    }
    m_unitId = id;
    m_unitName = name;
    redrawChips();
    // Written after m_unitName has changed, so the feed's unit callback agrees with the new
    // figure. A shown 1.5 kg becomes 1500 when grams are chosen, while a typed 1.5 skips this and
    // is priced as 1.5 g.
    if (shown && from)
        m_feed->showWeight(weightunits::convert(*shown, *from, *to), *to);
    weCal();
}

void WeightScaleDialog::redrawChips()
{
    // The chips are rebuilt on each change because each one captures whether it was selected when
    // made; a tap on the selected chip does nothing.
    trevko::clearLayout(m_chipRow);
    const QString pId = val(m_item.purchasedUnitId), uId = val(m_item.usedUnitId);
    if (uId != pId) {
        // An empty unit selects no chip, even if the item's own unit id is empty too.
        const bool sel = !m_unitId.isEmpty() && m_unitId == uId;
        auto *chip = trevkoCustom::trevkoChip(this, sel, val(m_item.usedUnitName), [this, sel, uId] {
            if (!sel)
                selectUnit(uId, val(m_item.usedUnitName));
        });
        chip->setObjectName(QStringLiteral("usedUnitChip"));
        m_chipRow->addWidget(chip);
    }
    const bool sel = !m_unitId.isEmpty() && m_unitId == pId;
    auto *chip = trevkoCustom::trevkoChip(this, sel, val(m_item.purchasedUnitName), [this, sel, pId] {
        if (!sel)
            selectUnit(pId, val(m_item.purchasedUnitName));
    });
    chip->setObjectName(QStringLiteral("purchasedUnitChip"));
    m_chipRow->addWidget(chip);
    m_chipRow->addStretch();
}

// Compares ids, so with no unit chosen and no purchased unit id on the item it is true, and the
// price applies to the weight directly.
bool WeightScaleDialog::inPurchasedUnit() const { return m_unitId == val(m_item.purchasedUnitId); }

void WeightScaleDialog::weCal()
{
    if (!m_weightField)
        return; // still being built
    // Item prices are per purchased unit. They are read again on each run, so clearing the price
    // field brings the item's price back.
    m_unitPrice = hasNumberText(val(m_item.price)) ? num(val(m_item.price)) : 0;
    m_unitPriceWt = hasNumberText(val(m_item.priceWithoutTax)) ? num(val(m_item.priceWithoutTax)) : 0;
    if (m_price && hasNumberText(m_price->text())) {
        // Both prices come from the same split, so the tax part of the line matches the typed
        // price.
        const auto split = PrintFormat::priceCal(m_taxType, m_taxRate, num(m_price->text()));
        m_unitPrice = split.value(QStringLiteral("cal_price"));
        m_unitPriceWt = split.value(QStringLiteral("cal_price_without_tax"));
    }
    const QString w = m_weightField->text();
    if (!hasNumberText(w)) {
        // Clearing the field clears the amounts as well, so the price of an earlier weight does
        // not stay behind.
        m_weight = m_amount = m_amountWt = 0;
    } else {
        // A converted weight is priced whole, not as its rounded text.
        m_weight = m_feed ? m_feed->shownWeight(m_unitName).value_or(num(w)) : num(w);
        if (inPurchasedUnit()) {
            m_amount = m_unitPrice * m_weight;
            m_amountWt = m_unitPriceWt * m_weight;
        } else {
            // Without a usable conversion the price is taken per used unit.
            double per = entryrules::usedUnitsPerPurchased(m_item, m_unitConv).value_or(1);
            // Keeps the divisor above zero if the conversion yields 0 or less.
            if (per <= 0)
                per = 1;
            // With 200 per kilogram and 1000 used units (grams) to the kilogram, 250 g gives 250 *
            // 200 / 1000 = 50.
            m_amount = m_weight * m_unitPrice / per;
            m_amountWt = m_weight * m_unitPriceWt / per;
        }
    }
    redrawAmount();
}

void WeightScaleDialog::redrawAmount()
{
    PlaceOrderProvider *model = PlaceOrderProvider::current();
    const QString currency = model ? model->currency : QString();
    // Only the display follows this setting; both amounts are kept and both go to the cart line.
    // Without a provider the price with tax is shown, without a currency.
    const bool showWt = model && model->showPriceWt == QLatin1String("true");
    const double shown = showWt ? m_amountWt : m_amount;
    m_amountLabel->setText(tx(this, "txt_amount") + QStringLiteral(" : ") + currency
                           + PrintFormat(this).setFormat(rec::numberText(shown)));
}

void WeightScaleDialog::addClick()
{
    ApiResponse feedback;
    if (!entryrules::sellableWeight(m_weight)) {
        feedback.showMsg(this, tx(this, "txt_fill_data"));
        return;
    }
    const QString minAmt = val(m_item.minimumSaleAmt);
    // Measured against one weighing with tax, quantity left out: with a minimum of 50 an amount of
    // 40 is refused even at quantity 2, and exactly 50 passes.
    if (!minAmt.isEmpty() && num(minAmt) > m_amount) {
        feedback.showMsg(this, QStringLiteral("Allow minimum price ") + minAmt);
        return;
    }
    const DishPojo &d = m_item;
    // The item's fields as every entry dialog takes them, its combo parts included.
    DishOrderPojo l = entryrules::newLine(d, entryrules::Dialog::ScaleReading, m_name ? m_name->text() : QString());

    l.qty = m_qty;
    // price is the amount for the whole weight of one piece, priceperdish the price per unit: 0.25
    // kg at 200 per kilogram gives 50 and 200.
    l.price = rec::numberText(m_amount);
    l.pWt = rec::numberText(m_amountWt);
    l.priceperdish = rec::numberText(m_unitPrice);
    l.perWt = rec::numberText(m_unitPriceWt);
    // Taken as the difference, so pWt plus taxAmt gives price again. totTax below holds the summed
    // rate, not money.
    l.taxAmt = rec::numberText(m_amount - m_amountWt);
    l.totTax = rec::numberText(m_taxRate);
    l.unitId = m_unitId;
    l.unitNm = m_unitName;
    l.sortName = inPurchasedUnit() ? DBUnit::getSortName(val(d.purchasedUnitId), QString())
                                   : DBUnit::getSortName(QString(), val(d.usedUnitId));
    const PrintFormat pf(this);
    // Only the stored text is formatted; the amounts above were computed from the unrounded
    // weight.
    l.weight = pf.setWeightFormat(rec::numberText(m_weight));
    // Set only while the feed still vouches for the figure in the field; a typed weight leaves the
    // mark unset.
    if (m_feed && m_feed->shownWeight(m_unitName)) l.weightRead = QStringLiteral("true");
    // This dialog offers no modifiers, so the line gets the values for none, whatever newLine()
    // put there.
    l.prefid = QStringLiteral("0");
    l.prenm = QString();
    l.preflag = QStringLiteral("false");
    l.comment = QString();

    // The item's discount is per piece, and the line total goes along as the limit. At quantity 2,
    // discount 10 and amount 50, capToLine() gets 20 and 100. The setting decides whether that
    // limit counts tax.
    if (!val(d.discountAmount).isEmpty()) {
        const double q = num(m_qty);
        const double disc = num(val(d.discountAmount));
        const double base = m_discountWithoutTax ? m_amountWt : m_amount;
        l.totDiscount = pf.billAmount(entryrules::capToLine(q * disc, q * base));
    }

    // The two lists grow together, one entry each per added line; a change to one push needs the
    // same in the other.
    AppConst::dishorederlist.push_back(l);
    AppConst::selidlist.push_back(val(d.dishid).toLongLong());
    // Only this path closes with a value; the close buttons pass none, which is how a caller tells
    // an added line from a cancelled one.
    trevkoNav::closeDialog(this, QVariant(QStringLiteral("added")));
}

namespace {
// Installs the opener the punch service calls for weighed items while the
// scale switch is on.
const bool registered = punchdialogs::install([](punchdialogs::Openers &o) {
    o.scaleWeight = [](QWidget *ctx, punchdialogs::ScaleWeightArgs args) -> QCoro::Task<DialogResult> {
        // The coroutine owns args, so the item can be moved out. No service is passed, so the feed
        // receives a null one.
        auto *dlg = new WeightScaleDialog(std::move(args.item));
        // A tap outside closes it, as the close buttons do.
        DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, dlg, true);
        co_return r;
    };
});
} // namespace
