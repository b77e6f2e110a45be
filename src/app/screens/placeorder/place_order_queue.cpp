// Parked carts: restoring one, and the three sale tabs.

#include "screens/placeorder/place_order_state.h"
#include "model/bounded_json.h"

#include "billing/bill_adapter.h"
#include "database/db_dishes.h"
#include "database/db_queue.h"
#include "helper/app_const.h"
#include "flows/item_punch_helper.h"
#include "flows/sale_router.h"
#include "helper/offer_helper.h"
#include "screens/placeorder/cart_alerts.h"

namespace {
std::optional<double> number(const OptText &t)
{
    if (!t) return std::nullopt;
    bool ok = false;
    const double v = t->trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}
} // namespace

QCoro::Task<void> PlaceOrderState::setQueueOrder(RowMap row)
{
    // Its synchronous part empties the cart before the restore below.
    clearData();
    restoreParked(row);
    co_await cal(CalArgs{});
}

void PlaceOrderState::restoreParked(const RowMap &row)
{
    Json data = rec::parseBoundedOrDiscarded(rec::colTextForm(row, "queuedata").toStdString());
    if (!data.is_array()) data = Json::array();
    std::vector<DishOrderPojo> cartLines, offerLines;
    std::vector<int64_t> cartIds;
    std::vector<QString> offerKeys;
    QString report;
    const bool lowStockPunch = !PlaceOrderProvider::current() || PlaceOrderProvider::current()->lowStockPunch;
    const bool discountWithoutTax = ItemPunchHelper::discountPriceWithoutTax();
    QObject *fmtContext = m_screen ? static_cast<QObject *>(m_screen.data()) : static_cast<QObject *>(this);
    const Money money = BillAdapter::moneyFor(QPointer<QObject>(fmtContext));
    const QString tagBefore = activePriceTag;

    for (const Json &el : data) {
        if (!el.is_object()) continue;
        DishOrderPojo line;
        try {
            line = DishOrderPojo::fromJson(el);
        } catch (const std::exception &e) {
            AppConst::printLog(QStringLiteral("parked line unreadable: ") + QString::fromUtf8(e.what()));
            continue;
        }
        BillAdapter::recallDiscount(line, el, discountWithoutTax, money);
        const bool weighed = line.soldBy.value_or(QString()) == QLatin1String("weight");
        if (!lowStockPunch && (!weighed || line.pId == line.uId)) {
            std::optional<DishPojo> item;
            try {
                item = DBDishes::getDishData(line.dishid.value_or(QString()), m_screen, PlaceOrderFields::orderType);
            } catch (const std::exception &) {
                item.reset();
            }
            if (item && item->compositeItemTrackStock.value_or(QString()) == QLatin1String("true") && item->inStock &&
                !item->inStock->isEmpty()) {
                line.compositeItemTrackStock = item->compositeItemTrackStock;
                line.inStock = item->inStock;
                const std::optional<double> stock = number(item->inStock);
                // A reward line is checked with the units of the line it joins.
                const double qty = OfferHelper::returnedQty(cartLines, line);
                // A quantity may reach the stock; only a line above it goes.
                if (stock && qty > *stock) {
                    report += QStringLiteral("\n") + line.dishname.value_or(QString()) + QStringLiteral(":") + *item->inStock;
                    continue;
                }
            }
        }
        if (OfferHelper::isRewardLine(line)) {
            // The reward's cart backup is not parked: the units go back plain.
            OfferHelper::returnRewardUnits(cartLines, cartIds, line);
        } else if (const std::optional<QString> key = OfferHelper::parkedOfferKey(line)) {
            offerKeys.push_back(*key);
            offerLines.push_back(line);
        } else {
            cartIds.push_back(line.dishid.value_or(QString()).toLongLong());
            cartLines.push_back(line);
        }
        // The cart comes back in the column it was rung up in, whichever
        // switch offered that column.
        if (el.contains("priceTag") && el["priceTag"].is_string()) {
            const QString tag = QString::fromStdString(el["priceTag"].get<std::string>());
            if (knownPriceTag(tag) && tag != activePriceTag) activePriceTag = tag;
        }
    }
    if (!report.isEmpty()) toast(QStringLiteral("Item Stock ") + report);
    AppConst::dishorederlist = cartLines;
    AppConst::selidlist = cartIds;
    // A converted estimate's cart is still its sale: selling it marks it.
    resumeParkedSale(data);
    if (!offerLines.empty()) {
        OfferHelper::offerItemList = offerLines;
        OfferHelper::offerIds = offerKeys;
    } else {
        OfferHelper::offerItemList = {};
        OfferHelper::offerIds = {};
    }
    // The item list shows the column the cart came back in: a tap charges it.
    if (activePriceTag != tagBefore) refreshDishList();
}

QCoro::Task<void> PlaceOrderState::switchSale(int n)
{
    QPointer<PlaceOrderState> self(this);
    if (n == currentSale || n < 1 || n > 3) co_return;
    // A sale that may not be parked stays on its tab until it is finished.
    const QString refusal = parkRefusal(m_screen);
    if (!refusal.isEmpty()) {
        toast(refusal);
        co_return;
    }
    // A tab is parked only while it holds something; an emptied tab keeps
    // no row to bring its removed lines back.
    if (totalQty > 0) {
        DBQueue::addToQueue(QString::number(currentSale), SaleRouter::convertingEstimateId);
        cartLoading();
    } else {
        DBQueue::deleteBySale(QString::number(currentSale));
    }
    currentSale = n;
    if (multipleOrder && !isPortrait && PlaceOrderFields::orderType == QLatin1String("takeaway")) {
        try {
            const auto counts = DBQueue::getCountBySale();
            for (size_t i = 0; i < 3; ++i) saleCounts[i] = int(counts[i]);
        } catch (const std::exception &e) {
            AppConst::printLog(QStringLiteral("parked counts unreadable: ") + QString::fromUtf8(e.what()));
        }
    }
    const std::vector<RowMap> rows = DBQueue::getOrdersBySale(QString::number(n));
    if (!rows.empty())
        co_await setQueueOrder(rows.front());
    else
        co_await clearData();
    if (self) redraw();
}
