// Recalculation of the cart and the cart message to the customer display.

#include "screens/placeorder/place_order_state.h"
#include "model/bounded_json.h"

#include "apis/screen_feedback.h"
#include "billing/bill_adapter.h"
#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "helper/offer_helper.h"
#include "rules/print_format.h"
#include "rules/qty_slab_helper.h"
#include "platform/multi_window.h"

#include <QSet>

namespace {

double numberOr(const OptText &t, double fallback)
{
    if (!t) return fallback;
    bool ok = false;
    const double v = t->trimmed().toDouble(&ok);
    return ok ? v : fallback;
}

int wholeQty(const OptText &t)
{
    if (!t) return 0;
    bool ok = false;
    const int v = t->trimmed().toInt(&ok);
    if (ok) return v;
    return int(numberOr(t, 0));
}

std::optional<Json> offerObject(const OptText &offer)
{
    if (!offer || offer->isEmpty()) return std::nullopt;
    Json j = rec::parseBoundedOrDiscarded(offer->toStdString());
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

QString jsonText(const Json &j, const char *key)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

} // namespace

namespace {

struct CalOutcome {
    double sub = 0, grand = 0, dGross = 0, dBase = 0;
    int qtySum = 0, priced = 0;
    bool discApplied = false, pkg = false;
    QString disc = QStringLiteral("0"), ids, names;
    std::vector<TaxInvoicePojo> rows;
    std::vector<DishOrderPojo> lines; // priced: cart, offer, extra
    size_t nCart = 0, nOffer = 0;
    // What each priced line's discounts take off it as the customer pays it
    // (tax included), and their sum.
    std::vector<double> savings;
    double saving = 0;
};

// The pricing itself: synchronous, so nothing else runs in between.
CalOutcome priceCart(const std::optional<DishOrderPojo> &extraLine, const QString &orderType, bool membership,
                     QObject *fmtContext, QWidget *context)
{
    CalOutcome out;
    // A reward may have taken every cart line: its offer lines are still billed.
    if (!OfferHelper::cartHoldsLines()) return out;
    const bool withoutTax = PlaceOrderProvider::current() && PlaceOrderProvider::current()->discountPriceWithoutTax;
    const PrintFormat fmt(fmtContext);
    std::vector<DishOrderPojo> &lines = out.lines;
    lines = AppConst::dishorederlist;
    out.nCart = lines.size();
    for (const auto &l : OfferHelper::offerItemList) lines.push_back(l);
    out.nOffer = OfferHelper::offerItemList.size();
    if (extraLine) lines.push_back(*extraLine);

    QStringList discountable = DBDishes::itemAllowDisc();
    for (DishOrderPojo &line : lines) {
        // Quantity slab (back to the line's own price below every threshold).
        QtySlabHelper::applyToLine(line, fmt);
        // Membership price.
        if (membership) {
            const DishPojo m = DBDishes::getMembershipOffer(line.dishid.value_or(QString()), orderType, context);
            const std::optional<Json> o = offerObject(m.offers);
            if (o && jsonText(*o, "type") == QLatin1String("membership_card_wise")) {
                line.offer = m.offers;
                if (m.discountAmount && !m.discountAmount->isEmpty()) {
                    const int n = wholeQty(line.qty);
                    const double capped = std::min(n * numberOr(m.discountAmount, 0), n * numberOr(line.price, 0));
                    line.totDiscount = fmt.billAmount(capped);
                }
            }
        }
        // Offer class.
        const std::optional<Json> offer = offerObject(line.offer);
        bool counts = false;
        if (offer) {
            const QString type = jsonText(*offer, "type");
            counts = membership || !offer->contains("type") || type != QLatin1String("membership_card_wise");
            if (counts && offer->contains("discount_type")) {
                const qsizetype at = discountable.indexOf(line.dishid.value_or(QString()));
                if (at >= 0) discountable.removeAt(at);
            }
        }
        out.qtySum += wholeQty(line.qty);
        if (discountable.contains(line.dishid.value_or(QString()))) {
            const BillLine bl = BillAdapter::fromDish(line, withoutTax, true, membership);
            out.dGross += bl.gross;
            out.dBase += bl.taxable;
        }
        if (counts && offer) {
            const QString id = jsonText(*offer, "id");
            const QString name = jsonText(*offer, "name");
            if (out.ids.isEmpty()) {
                out.ids = id;
                out.names = name;
            } else if (!out.ids.split(QLatin1Char(',')).contains(id)) {
                out.ids += QLatin1Char(',') + id;
                out.names += QLatin1Char(',') + name;
            }
        }
        if (line.packageFlag.value_or(QString()) == QLatin1String("true") || (line.packageId && !line.packageId->isEmpty()))
            out.pkg = true;
    }

    const Money money = BillAdapter::moneyFor(QPointer<QObject>(fmtContext));
    const BillCalculator calc(money, RoundRule::disabled());
    const QSet<QString> discSet(discountable.begin(), discountable.end());
    const std::vector<BillLine> billLines = BillAdapter::fromDishes(lines, discSet, withoutTax, membership);
    const BillResult result = calc.calculate(billLines);
    for (size_t i = 0; i < lines.size() && i < result.lines.size(); ++i) {
        BillAdapter::applyLineTaxes(lines[i], result.lines[i], money);
        const double off = money.r(result.lines[i].grossDiscount());
        out.savings.push_back(off);
        out.saving += off;
    }
    out.sub = result.baseTotal;
    out.grand = result.payable;
    out.rows = BillAdapter::taxInvoice(result, money);
    // The lines' discounts in the terms they are stated in, each rounded
    // once: what each line's "Save" shows, so that the total is their sum.
    // Stated before tax, that is the figure itself: where the price holds
    // its tax, the before-tax part the calculator works back from the
    // rounded tax can be a unit off it (a free line's too).
    int64_t saved = 0;
    for (size_t i = 0; i < result.lines.size() && i < billLines.size(); ++i)
        saved += withoutTax ? money.units(billLines[i].lineDiscount) : money.units(result.lines[i].grossDiscount());
    const double d = money.fromUnits(saved);
    if (d > 0) {
        out.disc = fmt.setFormat(QString::number(d, 'f', 6));
        out.discApplied = true;
    }
    out.priced = int(lines.size());
    return out;
}

} // namespace

QCoro::Task<void> PlaceOrderState::rebaseDiscounts(bool fromWithoutTax, bool toWithoutTax)
{
    QObject *fmtContext = m_screen ? static_cast<QObject *>(m_screen.data()) : static_cast<QObject *>(this);
    const Money money = BillAdapter::moneyFor(QPointer<QObject>(fmtContext));
    for (DishOrderPojo &l : AppConst::dishorederlist) BillAdapter::rebaseDiscount(l, fromWithoutTax, toWithoutTax, money);
    for (DishOrderPojo &l : OfferHelper::offerItemList) BillAdapter::rebaseDiscount(l, fromWithoutTax, toWithoutTax, money);
    if (extraLine) BillAdapter::rebaseDiscount(*extraLine, fromWithoutTax, toWithoutTax, money);
    co_await cal(CalArgs{});
}

QCoro::Task<void> PlaceOrderState::cal(CalArgs args)
{
    const quint64 gen = ++m_calGen;
    QPointer<PlaceOrderState> self(this);
    const bool membership = args.cardCust.has_value();
    if (membership || args.checkoutClick) ScreenFeedback::current().showProgress(m_screen);
    applyCal(gen, membership);

    if (membership) {
        ScreenFeedback::current().hideProgress();
        orderProceed(args.cardCust, args.salesman);
    } else if (shown()) {
        redraw();
        if (args.checkoutClick) {
            ScreenFeedback::current().hideProgress();
            if (PlaceOrderFields::orderType != QLatin1String("dinein")) checkOutClick(true);
        }
    }
    if (secondDisplay && self) sendCart();
    co_return;
}

void PlaceOrderState::applyCal(quint64 gen, bool membership)
{
    QObject *fmtContext = m_screen ? static_cast<QObject *>(m_screen.data()) : static_cast<QObject *>(this);
    CalOutcome o;
    try {
        o = priceCart(extraLine, PlaceOrderFields::orderType, membership, fmtContext, m_screen);
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("recalculation failed: ") + QString::fromUtf8(e.what()));
        o = CalOutcome{};
    }
    // Only the newest run writes: an older, slower one never overwrites it.
    if (gen != m_calGen) return;
    // The lines are shared with the cart: the priced forms go back into it.
    if (!o.lines.empty()) {
        if (AppConst::dishorederlist.size() == o.nCart)
            for (size_t i = 0; i < o.nCart; ++i) AppConst::dishorederlist[i] = o.lines[i];
        if (OfferHelper::offerItemList.size() == o.nOffer)
            for (size_t i = 0; i < o.nOffer; ++i) OfferHelper::offerItemList[i] = o.lines[o.nCart + i];
        if (extraLine && o.lines.size() == o.nCart + o.nOffer + 1) extraLine = o.lines.back();
    }
    subTotal = o.sub;
    grandTotal = o.grand;
    discountableGross = o.dGross;
    discountableBase = o.dBase;
    totalQty = o.qtySum;
    itemCount = o.priced;
    lineCount = o.priced;
    itemDiscountApplied = o.discApplied;
    packageInCart = o.pkg;
    itemDisc = o.disc;
    offerIds = o.ids;
    offerNames = o.names;
    taxRows = o.rows;
    m_lineSavings = o.savings;
    m_saving = o.saving;
}

void PlaceOrderState::sendCart()
{
    try {
        const QList<int> windows = MultiWindow::current().subWindowIds();
        Json membershipList = Json::array();
        for (const DishOrderPojo &line : AppConst::dishorederlist) {
            const DishPojo m =
                DBDishes::getMembershipOffer(line.dishid.value_or(QString()), PlaceOrderFields::orderType, m_screen);
            membershipList.push_back(m.toJson());
        }
        // The lines as the till charges them: each with the discount it takes
        // off as the customer pays it, the coupon line with the cart's, and
        // the till's own total.
        const Money money = BillAdapter::moneyFor(QPointer<QObject>(m_screen.data()));
        const size_t nCart = AppConst::dishorederlist.size(), nOffer = OfferHelper::offerItemList.size();
        const bool priced = m_lineSavings.size() == nCart + nOffer + (extraLine ? 1 : 0);
        auto sent = [&](DishOrderPojo line, size_t at) {
            // A figure held unrounded goes as the till takes it: the display
            // would round its binary value, a unit under it at a half.
            const double held = Money::parse(line.totDiscount);
            if (priced && (money.units(m_lineSavings[at]) != money.units(held) || money.r(held) != held))
                line.totDiscount = money.fmt(m_lineSavings[at]);
            return line.toJson();
        };
        Json dishes = Json::array();
        for (size_t i = 0; i < nCart; ++i) dishes.push_back(sent(AppConst::dishorederlist[i], i));
        if (extraLine && priced) dishes.push_back(sent(*extraLine, nCart + nOffer));
        Json offers = Json::array();
        for (size_t i = 0; i < nOffer; ++i) offers.push_back(sent(OfferHelper::offerItemList[i], nCart + i));
        for (int id : windows) {
            Json disc = Json::array();
            for (const QString &d : DBDishes::itemAllowDisc()) disc.push_back(d.toStdString());
            Json msg = Json::object();
            msg["method"] = "broadcast";
            msg["dishOrderList"] = dishes;
            msg["offerItemList"] = offers;
            msg["discItemList"] = disc;
            msg["membershipOfferList"] = membershipList;
            if (priced) {
                msg["discount"] = money.r(m_saving);
                msg["payable"] = grandTotal;
            }
            const QString text = QString::fromStdString(msg.dump());
            // Not waited for: the display only mirrors the sale.
            MultiWindow::current().sendMessage(id, text);
        }
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("customer display message failed: ") + QString::fromUtf8(e.what()));
    }
}
