// Recalculation of the cart and the cart message to the customer display.

#include "screens/placeorder/place_order_state.h"

#include "apis/screen_feedback.h"
#include "billing/bill_adapter.h"
#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "helper/offer_helper.h"
#include "helper/print_format.h"
#include "helper/qty_slab_helper.h"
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
    Json j = Json::parse(offer->toStdString(), nullptr, false);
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

QCoro::Task<void> PlaceOrderState::cal(CalArgs args)
{
    const quint64 gen = ++m_calGen;
    QPointer<PlaceOrderState> self(this);
    const bool membership = args.cardCust.has_value();
    if (membership || args.checkoutClick) ScreenFeedback::current().showProgress(m_screen);

    // Totals are computed into locals and written in one step at the end,
    // so a run superseded by a newer one leaves the newer one's totals.
    double sub = 0, grand = 0, dGross = 0, dBase = 0;
    int qtySum = 0, priced = 0;
    bool discApplied = false, pkg = false;
    QString disc = QStringLiteral("0"), ids, names;
    std::vector<TaxInvoicePojo> rows;
    const bool withoutTax = PlaceOrderProvider::current() && PlaceOrderProvider::current()->discountPriceWithoutTax;
    const PrintFormat fmt(m_screen ? static_cast<QObject *>(m_screen.data()) : static_cast<QObject *>(this));

    try {
        if (!AppConst::dishorederlist.empty()) {
            // Cart lines, then offer lines, then the extra line: priced in
            // place (the cart lines are written back below).
            std::vector<DishOrderPojo> lines = AppConst::dishorederlist;
            const size_t nCart = lines.size();
            for (const auto &l : OfferHelper::offerItemList) lines.push_back(l);
            const size_t nOffer = OfferHelper::offerItemList.size();
            if (extraLine) lines.push_back(*extraLine);

            QStringList discountable = DBDishes::itemAllowDisc();
            const QSet<QString> allowSet(discountable.begin(), discountable.end());

            for (DishOrderPojo &line : lines) {
                // Quantity slab.
                if (line.isnew.value_or(true) && line.qtySlabs && !line.qtySlabs->isEmpty() && line.price) {
                    const double q = numberOr(line.qty, 1);
                    const std::optional<double> slab = QtySlabHelper::unitPriceForQty(line.qtySlabs, q);
                    const double p = numberOr(line.price, 0);
                    if (slab && p > 0 && *slab != p) {
                        const double pw = (line.pWt && !line.pWt->isEmpty()) ? numberOr(line.pWt, p) : p;
                        const double b = pw / p * *slab;
                        const QString sp = fmt.setFormat(QString::number(*slab, 'f', 6));
                        const QString bp = fmt.setFormat(QString::number(b, 'f', 6));
                        line.price = sp;
                        line.priceperdish = sp;
                        line.pWt = bp;
                        line.perWt = bp;
                        line.taxAmt = fmt.setFormat(QString::number(*slab - b, 'f', 6));
                    }
                }
                // Membership price.
                if (membership) {
                    const DishPojo m = DBDishes::getMembershipOffer(line.dishid.value_or(QString()),
                                                                    PlaceOrderFields::orderType, m_screen);
                    if (std::optional<Json> o = offerObject(m.offers);
                        o && jsonText(*o, "type") == QLatin1String("membership_card_wise")) {
                        line.offer = m.offers;
                        if (m.discountAmount && !m.discountAmount->isEmpty()) {
                            const int n = wholeQty(line.qty);
                            const double capped = std::min(n * numberOr(m.discountAmount, 0), n * numberOr(line.price, 0));
                            line.totDiscount = fmt.setFormat(QString::number(capped, 'f', 6));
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
                        const int at = discountable.indexOf(line.dishid.value_or(QString()));
                        if (at >= 0) discountable.removeAt(at);
                    }
                }
                qtySum += wholeQty(line.qty);
                if (discountable.contains(line.dishid.value_or(QString()))) {
                    const BillLine bl = BillAdapter::fromDish(line, withoutTax, true, membership);
                    dGross += bl.gross;
                    dBase += bl.taxable;
                }
                if (counts && offer) {
                    const QString id = jsonText(*offer, "id");
                    const QString name = jsonText(*offer, "name");
                    if (ids.isEmpty()) {
                        ids = id;
                        names = name;
                    } else if (!ids.split(QLatin1Char(',')).contains(id)) {
                        ids += QLatin1Char(',') + id;
                        names += QLatin1Char(',') + name;
                    }
                }
                if (line.packageFlag.value_or(QString()) == QLatin1String("true") ||
                    (line.packageId && !line.packageId->isEmpty()))
                    pkg = true;
            }

            const Money money = BillAdapter::moneyFor(m_screen ? QPointer<QObject>(m_screen.data()) : QPointer<QObject>(this));
            const BillCalculator calc(money, RoundRule::disabled());
            const QSet<QString> discSet(discountable.begin(), discountable.end());
            (void)allowSet;
            const BillResult result = calc.calculate(BillAdapter::fromDishes(lines, discSet, withoutTax, membership));
            for (size_t i = 0; i < lines.size() && i < result.lines.size(); ++i)
                BillAdapter::applyLineTaxes(lines[i], result.lines[i], money);
            sub = result.baseTotal;
            grand = result.payable;
            rows = BillAdapter::taxInvoice(result, money);
            const double d = result.lineDiscountTotal;
            if (d > 0) {
                disc = fmt.setFormat(QString::number(d, 'f', 6));
                discApplied = true;
            }
            priced = int(lines.size());

            // The lines are shared with the cart: write the priced forms
            // back, unless the cart changed under this run.
            if (gen == m_calGen) {
                if (AppConst::dishorederlist.size() == nCart)
                    for (size_t i = 0; i < nCart; ++i) AppConst::dishorederlist[i] = lines[i];
                if (OfferHelper::offerItemList.size() == nOffer)
                    for (size_t i = 0; i < nOffer; ++i) OfferHelper::offerItemList[i] = lines[nCart + i];
                if (extraLine && lines.size() == nCart + nOffer + 1) extraLine = lines.back();
            }
        }
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("recalculation failed: ") + QString::fromUtf8(e.what()));
    }

    if (gen == m_calGen) {
        subTotal = sub;
        grandTotal = grand;
        discountableGross = dGross;
        discountableBase = dBase;
        totalQty = qtySum;
        itemCount = priced;
        lineCount = priced;
        itemDiscountApplied = discApplied;
        packageInCart = pkg;
        itemDisc = disc;
        offerIds = ids;
        offerNames = names;
        taxRows = rows;
    }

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
}

QCoro::Task<void> PlaceOrderState::sendCart()
{
    try {
        const QList<int> windows = MultiWindow::current().subWindowIds();
        Json membershipList = Json::array();
        for (const DishOrderPojo &line : AppConst::dishorederlist) {
            const DishPojo m =
                DBDishes::getMembershipOffer(line.dishid.value_or(QString()), PlaceOrderFields::orderType, m_screen);
            membershipList.push_back(m.toJson());
        }
        Json dishes = Json::array();
        for (const DishOrderPojo &line : AppConst::dishorederlist) dishes.push_back(line.toJson());
        Json offers = Json::array();
        for (const DishOrderPojo &line : OfferHelper::offerItemList) offers.push_back(line.toJson());
        for (int id : windows) {
            Json disc = Json::array();
            for (const QString &d : DBDishes::itemAllowDisc()) disc.push_back(d.toStdString());
            Json msg = Json::object();
            msg["method"] = "broadcast";
            msg["dishOrderList"] = dishes;
            msg["offerItemList"] = offers;
            msg["discItemList"] = disc;
            msg["membershipOfferList"] = membershipList;
            const QString text = QString::fromStdString(msg.dump());
            // Not waited for: the display only mirrors the sale.
            MultiWindow::current().sendMessage(id, text);
        }
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("customer display message failed: ") + QString::fromUtf8(e.what()));
    }
    co_return;
}
