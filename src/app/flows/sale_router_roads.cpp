// buildjson and the road selection of a paid sale.

#include "flows/sale_router.h"

#include "rules/bingage_loyalty.h"

#include "apis/api_response.h"
#include "apis/appointment_api.h"
#include "apis/loyalty_api.h"
#include "apis/order_api_delivery.h"
#include "apis/order_api_invoice.h"
#include "apis/request_outcome.h"
#include "database/db_customer.h"
#include "database/db_estimate_order.h"
#include "database/db_estimate_order_detail.h"
#include "database/db_unsettled_sale.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "model/bounded_json.h"
#include "rules/complimentary_helper.h"
#include "rules/inv_helper.h"
#include "rules/order_settlement.h"
#include "rules/wallet_rules.h"
#include "database/key_const.h"
#include "helper/offer_helper.h"
#include "provider/place_order_provider.h"
#include "provider/place_order_link.h"
#include "database/db_queue.h"
#include "flows/estimate_conversion.h"
#include "services/retail_lan_client.h"

#include <QDebug>

#include <chrono>
#include <exception>

namespace {

using namespace std::chrono_literals;

// The sale lines of the process-wide cart and the billing screen's coupon line.
std::vector<DishOrderPojo> currentSaleLines(const QString &action)
{
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    const std::optional<DishOrderPojo> coupon = link ? link->extraLine : std::nullopt;
    return SaleRouter::saleLines(AppConst::dishorederlist, OfferHelper::offerItemList, coupon, action);
}

QString memberText(const Json &o, const char *key)
{
    if (!o.is_object() || !o.contains(key)) return {};
    try {
        return rec::textFormIfPresent(o, key).value_or(QString());
    } catch (const std::exception &) {
        return {};
    }
}

// The FOC limit settings as they were before a sale, put back when the sale
// stops, so a stopped or retried sale is not counted against the limit.
struct FocSnapshot {
    QString used, date;
    static FocSnapshot take()
    {
        FocSnapshot s;
        s.used = KeyConst::retriveString(QStringLiteral("foc_used_val"));
        s.date = KeyConst::retriveString(QStringLiteral("foc_dt"));
        return s;
    }
    void restore() const
    {
        KeyConst::saveString(QStringLiteral("foc_used_val"), used);
        KeyConst::saveString(QStringLiteral("foc_dt"), date);
    }
};

// The Qova points the sale redeemed: what the redemption took off the bill.
QString qovaPoints(const SaleRequest &req)
{
    const std::optional<Redemption> &r = req.build.redemption;
    return r && r->programme == Redemption::Programme::qova ? r->amountText : QStringLiteral("0");
}

void postQova(const SaleRequest &req, const SendOrderPojo &record)
{
    if (!req.qovaCust) return;
    const QString phone = memberText(*req.qovaCust, "phone");
    const QString payable = req.amountFmt(req.build.grandTotal);
    orderAPI::initQOVATrans(phone, record.grandTotal.value_or(QString()), payable, qovaPoints(req), req.context.data());
}

// The Qova points a stored order redeemed when it was placed: what it
// recorded Qova was told, else (an order from before that was recorded) its
// bill discount when that was Qova's. The bill discount is not the points
// where discounts come off prices without tax.
double qovaRedeemedBefore(const std::optional<SendOrderPojo> &order)
{
    if (!order) return 0;
    const Json d = rec::parseBoundedOrDiscarded(order->discount.value_or(QString()).toStdString());
    if (!d.is_object() || memberText(d, "discount_type") != QLatin1String("qova_offer")) return 0;
    if (d.contains("redeemed_amount")) return Money::parse(memberText(d, "redeemed_amount"));
    const QString bill = order->billAmtDiscount.value_or(QString());
    return Money::parse(bill.isEmpty() ? memberText(d, "discount_amount") : bill);
}

// Reelo's bill of an updated order: the one posted when it was placed is
// reverted first, so the order keeps one bill, at its new total.
QCoro::Task<void> repostReelo(SendOrderPojo record, std::optional<Json> cust)
{
    co_await orderAPI::deleteBillReelo(record.orderNo.value_or(QString()), nullptr);
    co_await orderAPI::initTransReelo(std::move(record), std::move(cust));
}

// Qova of an updated order: it has no revert, so it hears only of what the
// update added to the bill posted when the order was placed.
void postQovaAddition(const SaleRequest &req, const SendOrderPojo &record)
{
    if (!req.qovaCust) return;
    const double before = req.build.deliveryOrder ? Money::parse(req.build.deliveryOrder->grandTotal.value_or(QString())) : 0;
    const QString added = req.amountFmt(Money::parse(record.grandTotal.value_or(QString())) - before);
    if (Money::parse(added) <= 0) return;
    const QString payable = req.amountFmt(std::max(0.0, req.build.grandTotal - before));
    // Points the order redeemed when it was placed are spent already.
    const double spent = qovaRedeemedBefore(req.build.deliveryOrder);
    const QString points =
        spent > 0 ? req.amountFmt(redemption::addedOnUpdate(Money::parse(qovaPoints(req)), spent)) : qovaPoints(req);
    orderAPI::initQOVATrans(memberText(*req.qovaCust, "phone"), added, payable, points, req.context.data());
}

// Qova when its customer is set, else Reelo when switched on; not waited
// for. An update of a stored order bills no one a second time.
void postLoyalty(const SaleRequest &req, const SendOrderPojo &record)
{
    const bool update = req.build.deliveryUpdate;
    if (req.qovaCust) {
        if (update) postQovaAddition(req, record);
        else postQova(req, record);
    } else if (KeyConst::retriveVal(QStringLiteral("reelo"))) {
        if (update) (void)repostReelo(record, req.build.reeloCust);
        else orderAPI::initTransReelo(record, req.build.reeloCust);
    }
}

bool receiptRule(const SaleRequest &req, SalePrinter &printer, const SendOrderPojo &record)
{
    if (!req.autoPrint) return false;
    if (!printer.orderTypes().contains(req.build.action)) return false;
    return Money::parse(record.grandTotal.value_or(QString())) > req.printMinAmount;
}

bool labelsOn()
{
    return KeyConst::retriveVal(QStringLiteral("labelprinter")) || KeyConst::retriveVal(QStringLiteral("barcodeprinter"));
}

// Runs on its own after the sale is stored; a failure is only logged.
// `printed` is set when the receipt reached the printer.
QCoro::Task<void> backgroundPrint(std::shared_ptr<SalePrinter> printer, std::shared_ptr<SendOrderPojo> record,
                                  std::vector<DishOrderPojo> lines, bool printReceipt, bool estimate,
                                  std::shared_ptr<bool> printed)
{
    try {
        if (printReceipt) *printed = co_await printer->printReceipt(record, estimate);
        if (labelsOn()) {
            qInfo().noquote() << "Calling Label/Barcode print";
            co_await printer->printLabels(record, lines, true);
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << "background print error: " << e.what();
    }
}

QCoro::Task<bool> numberInQueue(SendOrderPojo &record, OrderBuilder::SaleOnce *once, bool withDisplay, QWidget *ctx)
{
    bool ok = true;
    try {
        co_await SaleRouter::numberOnce(record, once, withDisplay);
    } catch (const std::exception &e) {
        qWarning().noquote() << "bill numbering failed:" << e.what();
        ok = false;
    }
    if (!ok) ApiResponse().showMsg(ctx, SaleRouter::kAllocationFailedMsg);
    co_return ok;
}

bool hasStatus200(const Json &reply)
{
    if (!reply.is_object()) return false;
    const auto st = reply.find("status");
    return st != reply.end() && st->is_number() && st->get<double>() == 200.0;
}

using RecordSender = QCoro::Task<Json> (*)(SendOrderPojo, QWidget *);

// Numbers the record (a retry of the sale keeps its number), then sends it;
// nothing, with the FOC limit put back, when it could not be numbered.
QCoro::Task<std::optional<Json>> sendNumbered(SendOrderPojo &record, OrderBuilder::SaleOnce *once, RecordSender send,
                                              const FocSnapshot &foc, QWidget *ctx)
{
    const bool numbered = co_await numberInQueue(record, once, true, ctx);
    if (!numbered) {
        foc.restore();
        co_return std::nullopt;
    }
    const Json reply = co_await send(record, ctx);
    co_return reply;
}

// What a sale changes beside its own row: the customer's stored wallet
// balance and the estimate it converts. Written in the transaction that
// stores the sale, or at once when a server road accepted it, and always
// before any dialog, so a kill keeps both or neither.
// What the sale changes beside its row, stored in the row's transaction;
// with `stockOf`, the stock its lines take.
std::function<void()> withSale(const SaleRequest &req, const SendOrderPojo *stockOf = nullptr)
{
    const OrderBuildInput &in = req.build;
    // The card's copy here: the balance its dialog gave, else the copy
    // less what the sale took (never a made-up 0).
    std::optional<std::pair<QString, QString>> wallet;
    std::optional<std::pair<double, QString>> walletTaken;
    if (in.selMode && in.selMode->id == QLatin1String("-6") && in.action == QLatin1String("takeaway") && in.canteen &&
        in.customer.id) {
        if (in.walletBal) wallet.emplace(req.amountFmt(*in.walletBal), *in.customer.id);
        else walletTaken.emplace(in.grandTotal, *in.customer.id);
    }
    const QString estimateId = SaleRouter::convertingEstimateId;
    // The sold tab's parked copy goes with the sale: a till stopped in a
    // dialog after it must not bring the sold cart back to sell again.
    QString soldTab;
    if (const PlaceOrderLink *screen = PlaceOrderLink::placeOrderGlobalKey(); screen && screen->multipleOrder)
        soldTab = QString::number(screen->currentSale);
    return [wallet, walletTaken, estimateId, stockOf, soldTab] {
        if (!soldTab.isEmpty()) DBQueue::deleteBySale(soldTab);
        if (wallet) DBCustomer::updateCustBal(wallet->first, wallet->second);
        if (walletTaken) walletRules::moveStoredBalance(walletTaken->second, -walletTaken->first);
        if (!estimateId.isEmpty()) DbEstimateOrder::markConverted(estimateId);
        if (stockOf) Invhelper().takeStock(*stockOf);
    };
}

// A sale that is stored or accepted: the conversion is over, and Bingage
// hears of the bill under its number before any dialog; not waited for.
void saleStored(const SaleRequest &req, const QString &orderNo)
{
    SaleRouter::convertingEstimateId.clear();
    if (req.bingageBill && !req.estimateMode) {
        PlaceOrderLink *screen = PlaceOrderLink::placeOrderGlobalKey();
        QWidget *ctx = screen ? screen->screenWidget() : req.context.data();
        BingageFlow::recordBill(*req.bingageBill, orderNo, ctx);
    }
}

// The same for a server road, where there is no local row to join.
void serverAccepted(const SaleRequest &req, const QString &orderNo)
{
    try {
        withSale(req)();
    } catch (const std::exception &e) {
        qWarning().noquote() << "sale's local changes not stored:" << e.what();
    }
    saleStored(req, orderNo);
}

QCoro::Task<void> openSuccess(const SaleRequest &req, std::shared_ptr<SendOrderPojo> rec, int printedCount,
                              bool deductStock, OptText invoiceLink = std::nullopt,
                              std::shared_ptr<const bool> receiptPrinted = nullptr)
{
    saledialogs::OrderSuccessArgs args;
    args.orderRecord = std::move(rec);
    args.orderAction = req.build.action;
    args.printedCount = printedCount;
    args.receiptPrinted = std::move(receiptPrinted);
    args.invoiceLink = std::move(invoiceLink);
    args.deductStock = deductStock;
    co_await saledialogs::openOrderSuccess(req.context.data(), std::move(args));
}

// A sale the server keeps: its receipt by the rule, the loyalty post and the
// success dialog. The receipt counts as printed only if it reached the printer.
QCoro::Task<void> finishSentSale(const SaleRequest &req, SalePrinter &printer, std::shared_ptr<SendOrderPojo> rec)
{
    auto printed = std::make_shared<bool>(false);
    if (receiptRule(req, printer, *rec)) *printed = co_await printer.printReceipt(rec, false);
    postLoyalty(req, *rec);
    co_await openSuccess(req, rec, 0, true, std::nullopt, printed);
}

// The roads a sale can take, in the order they are chosen.
enum class Road { delivery, foodCourt, foc, packages, eInvoice, lan, local };

QString roadName(Road r)
{
    switch (r) {
    case Road::delivery: return QStringLiteral("delivery_order_add");
    case Road::foodCourt: return QStringLiteral("food_court_order_add");
    case Road::foc: return QStringLiteral("foc_order_add");
    case Road::packages: return QStringLiteral("book_walk_in_appointment");
    case Road::eInvoice: return QStringLiteral("generate_einvoice_using_order_json");
    case Road::lan: return SaleRouter::kLanRoad;
    case Road::local: break;
    }
    return QString();
}

std::optional<Road> roadNamed(const QString &name)
{
    for (Road r : {Road::delivery, Road::foodCourt, Road::foc, Road::packages, Road::eInvoice, Road::lan})
        if (roadName(r) == name) return r;
    return std::nullopt;
}

// The mode and amount a try is paid with: the key tries are compared by,
// and the same as the cashier reads it.
std::pair<QString, QString> tryPayment(const OrderBuildInput &in, const std::function<QString(double)> &fmt)
{
    const QString amount = fmt(in.grandTotal);
    QString key = amount + QLatin1Char('|');
    QString mode;
    if (in.splitArray && !in.splitArray->empty()) {
        mode = QStringLiteral("Split");
        for (const SplitPojo &p : *in.splitArray) {
            const QString id = p.paymentModeText && p.paymentModeText->id ? *p.paymentModeText->id
                                                                           : p.paymentMode.value_or(QString());
            key += QStringLiteral("split:%1=%2;").arg(id, fmt(Money::parse(p.splitAmount.value_or(QString()))));
        }
    } else if (in.selMode) {
        mode = in.selMode->type.value_or(QString());
        key += QStringLiteral("mode:") + in.selMode->id.value_or(QString());
    }
    // A part is the same try by its mode and amount; its paid_at is new on every tap.
    for (const Json &part : in.partArray) {
        Json paid = part;
        if (paid.is_object()) paid.erase("paid_at");
        key += QStringLiteral("|part:") + QString::fromStdString(paid.dump());
    }
    return {key, mode.isEmpty() ? amount : amount + QLatin1Char(' ') + mode};
}

// Every road notes its answer the same way: a lost one leaves the sale
// unsettled on that road with the record as it went (the first one is
// kept); any answer settles it; a try that never left changes nothing.
void noteAnswer(SaleRequest &req, Road road, const Json &reply, const Json &body)
{
    SaleIdentity &sale = *req.once->sale;
    if (api::outcomeUnknown(reply)) {
        if (sale.unsettled) return;
        const auto [key, shown] = tryPayment(req.build, req.amountFmt);
        sale.unsettled = SaleIdentity::UnsettledTry{roadName(road), body, key, shown};
        return;
    }
    const std::optional<int64_t> code = api::successCode(reply);
    const bool answered = reply.is_object() && code != 101 && code != 102; // 101/102: it never left
    if (answered) sale.unsettled.reset();
}

// The road a sale takes by what it is; every kind is checked in this order.
Road roadOf(const SaleRequest &req, bool keepLocal)
{
    const OrderBuildInput &in = req.build;
    if (in.action == QLatin1String("delivery") || in.barcodePay) return Road::delivery;
    if (in.selMode && in.selMode->fcWalletType == QLatin1String("yes")) return Road::foodCourt;
    if (!keepLocal) return Road::foc;
    if (req.isPackExist) return Road::packages;
    if (req.b2bBuyer) return Road::eInvoice;
    const bool isLanClient = KeyConst::retriveString(QStringLiteral("retail_role")) == QLatin1String("client");
    return isLanClient && !req.estimateMode ? Road::lan : Road::local;
}

QCoro::Task<RouteOutcome> route(SaleRequest &req, std::shared_ptr<SendOrderPojo> rec,
                                std::vector<DishOrderPojo> lines, SaleResult &res)
{
    OrderBuildInput &in = req.build;
    SendOrderPojo &record = *rec;
    std::shared_ptr<SalePrinter> printer = req.printer ? req.printer : SalePrinter::makeDefault(req.context.data());
    SaleIdentity &sale = *req.once->sale;
    const bool estimate = req.estimateMode;

    // A try left unsettled on a road is settled on that road before any
    // other takes the sale, paid as it was: another mode or amount is refused.
    const std::optional<SaleIdentity::UnsettledTry> open = estimate ? std::nullopt : sale.unsettled;
    const std::optional<Road> openRoad = open ? roadNamed(open->road) : std::nullopt;
    if (open) {
        const QString refusal = SaleRouter::unsettledRefusal(sale, in, req.amountFmt);
        if (!refusal.isEmpty()) {
            ApiResponse().showMsg(req.context.data(), refusal);
            co_return RouteOutcome::StayOpen;
        }
    }

    const FocSnapshot foc = FocSnapshot::take();
    const bool keepLocal = SaleRouter::keepLocalUnderFocLimit(in.selMode, Money::parse(record.grandTotal.value_or(QString())));
    const Road road = openRoad ? *openRoad : roadOf(req, keepLocal);
    if (road == Road::foc) foc.restore(); // the server's sale, not the day's limit
    // The road is asked about the record it was first sent.
    if (openRoad && road != Road::lan) record = SendOrderPojo::fromJson(open->body);

    // 1. Delivery and barcode payment go straight to the server.
    if (road == Road::delivery) {
        Json reply;
        const RouteOutcome sent =
            co_await SaleRouter::sendDeliveryOrder(record, in.deliveryUpdate, req.context.data(), req.once.get(), &reply);
        if (!in.deliveryUpdate) noteAnswer(req, road, reply, record.toJson(true));
        if (sent != RouteOutcome::Added) co_return sent;
        res.orderNo = record.orderNo.value_or(res.orderNo);
        serverAccepted(req, res.orderNo);
        co_await finishSentSale(req, *printer, rec);
        co_return RouteOutcome::Added;
    }

    // 2. The food-court wallet.
    if (road == Road::foodCourt) {
        // Numbered before it leaves, so the food court and the outbox hold one number.
        const std::optional<Json> reply =
            co_await sendNumbered(record, req.once.get(), &orderAPI::sendFoodCourtOrder, foc, req.context.data());
        if (!reply) co_return RouteOutcome::StayOpen;
        noteAnswer(req, road, *reply, record.toJson(true));
        if (!hasStatus200(*reply)) {
            foc.restore();
            co_return req.quickMode ? RouteOutcome::Dismissed : RouteOutcome::StayOpen;
        }
        res.orderNo = record.orderNo.value_or(res.orderNo);
    }

    // 3. Over the FOC limit: the server keeps it, closed only once accepted.
    if (road == Road::foc) {
        Json reply;
        const RouteOutcome sent = co_await SaleRouter::sendFocOrder(record, req.context.data(), req.once.get(), &reply);
        noteAnswer(req, road, reply, record.toJson(true));
        if (sent != RouteOutcome::Added) co_return sent;
        res.orderNo = record.orderNo.value_or(res.orderNo);
        serverAccepted(req, res.orderNo);
        if (receiptRule(req, *printer, record)) co_await printer->printReceipt(rec, false);
        postQova(req, record);
        co_return RouteOutcome::Added;
    }

    // 4. Service packages book an appointment.
    if (road == Road::packages) {
        const std::optional<Json> reply =
            co_await sendNumbered(record, req.once.get(), &appointmentAPI::sendPackOrder, foc, req.context.data());
        if (!reply) co_return RouteOutcome::StayOpen;
        noteAnswer(req, road, *reply, record.toJson(true));
        if (!hasStatus200(*reply)) {
            foc.restore();
            co_return RouteOutcome::StayOpen;
        }
        res.orderNo = record.orderNo.value_or(res.orderNo);
        serverAccepted(req, res.orderNo);
        co_await finishSentSale(req, *printer, rec);
        co_return RouteOutcome::Added;
    }

    // 5. B2B buyer: the e-invoice first, then a local copy marked as sent.
    if (road == Road::eInvoice) {
        record.brandId = KeyConst::retriveString(QStringLiteral("brand_id"));
        const std::optional<Json> sent =
            co_await sendNumbered(record, req.once.get(), &orderAPI::generateEInvoiceByJson, foc, req.context.data());
        if (!sent) co_return RouteOutcome::StayOpen;
        const Json &reply = *sent;
        noteAnswer(req, road, reply, record.toJson(true));
        const bool ok = reply.is_object() && reply.contains("success") && memberText(reply, "success") == QLatin1String("1");
        if (!ok) {
            foc.restore();
            co_return RouteOutcome::StayOpen;
        }
        res.orderNo = record.orderNo.value_or(res.orderNo);
        SaleRouter::storeSentElsewhere(record, res.orderNo, record.displayToken.value_or(QString()), in.userId, in.allowDt,
                                       true, withSale(req, &record));
        saleStored(req, res.orderNo);
        co_await openSuccess(req, rec, 0, false, memberText(reply, "file_url"));
        co_return RouteOutcome::Added;
    }

    // 6. The normal road: kept here (the food court's sale as sent), or
    // handed to the LAN master.
    record.brandId = KeyConst::retriveString(QStringLiteral("brand_id"));
    const bool isLanClient = KeyConst::retriveString(QStringLiteral("retail_role")) == QLatin1String("client");
    if (road != Road::lan) {
        if (!estimate) {
            if (road == Road::foodCourt) {
                // Numbered before it went to the food court; kept as sent:
                // handed to a master it would be stored and uploaded again.
                SaleRouter::storeSentElsewhere(record, res.orderNo, record.displayToken.value_or(QString()), in.userId,
                                               in.allowDt, true, withSale(req, &record));
            } else {
                const std::optional<InvoiceAllocation> a = co_await SaleRouter::storeLocal(
                    record, false, in.userId, in.allowDt, req.context.data(), withSale(req, &record));
                if (!a) {
                    foc.restore();
                    co_return RouteOutcome::StayOpen;
                }
                res.orderNo = a->orderNo;
            }
        }
    } else {
        // The sale's id is taken before it leaves and kept with the sale, so
        // every later try (from this dialog or another) asks about this one,
        // with the body it first went with while that try is unanswered,
        // of the master it went to, whatever the counter's role is now.
        if (sale.lanUid.isEmpty()) sale.lanUid = RetailLanClient::makeUid();
        QString uid = sale.lanUid;
        bool sent = false;
        const bool again = openRoad == Road::lan;
        const Json body = again ? open->body : record.toJson(true);
        QString master = again ? sale.lanMaster : QString();
        const std::optional<Json> reply = co_await RetailLanClient::sendSaleBody(body, &uid, &sent, &master);
        sale.lanUid = uid;
        const bool answered = reply && reply->is_object();
        noteAnswer(req, road, answered ? *reply : sent ? api::unknownOutcome() : api::failed(), body);
        if (answered) {
            sale.lanMaster.clear();
        } else if (sent && !again) {
            sale.lanMaster = master;
            sale.lanOrderTime =
                QDateTime::fromString(record.orderTime.value_or(QString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        if (!answered || memberText(*reply, "success") != QLatin1String("1")) {
            // A refusal or failure of the master says why; a sale that went
            // out without an answer may be stored there; one that never left
            // was not saved.
            const QString why = answered ? memberText(*reply, "message") : QString();
            QString unanswered = sent || again ? SaleRouter::kLanMasterNoAnswerMsg : SaleRouter::kLanMasterFailedMsg;
            if (again && !isLanClient) unanswered = SaleRouter::kLanHandOverUnsettledMsg;
            ApiResponse().showMsg(req.context.data(), why.isEmpty() ? unanswered : why);
            foc.restore();
            co_return RouteOutcome::StayOpen;
        }
        // The master stored what went first: the copy here is that sale.
        if (again && body != record.toJson(true)) record = SendOrderPojo::fromJson(body);
        const QString no = memberText(*reply, "order_no");
        const QString token = memberText(*reply, "token");
        const QString dt = memberText(*reply, "display_token");
        if (reply->contains("order_no")) record.orderNo = no;
        if (reply->contains("token")) record.token = token;
        if (!dt.isEmpty()) record.displayToken = dt;
        res.orderNo = record.orderNo.value_or(QString());
        SaleRouter::storeSentElsewhere(record, res.orderNo, record.displayToken.value_or(QString()), in.userId, in.allowDt,
                                       false, withSale(req));
    }

    SaleRouter::printAsEstimate = estimate;

    if (estimate) {
        const int64_t id = DbEstimateOrder::addWithLines(record);
        const std::chrono::milliseconds pause = 2s;
        co_await Clock::current().delay(pause);
        record.orderId = QString::number(id);
    }

    if (!estimate) saleStored(req, record.orderNo.value_or(res.orderNo));

    if (req.quickMode && in.action == QLatin1String("takeaway")) {
        Json last = Json::object();
        last["order_no"] = ss(record.orderNo.value_or(QString()));
        last["token"] = ss(record.token.value_or(QString()));
        last["amount"] = ss(record.grandTotal.value_or(QString()));
        KeyConst::saveString(QStringLiteral("last_quick_order"), rec::dump(last));
        if (req.quickOrderPrint) {
            if (receiptRule(req, *printer, record)) co_await printer->printReceipt(rec, estimate);
            if (labelsOn()) co_await printer->printLabels(rec, lines, false);
        }
        co_return RouteOutcome::Added;
    }

    postQova(req, record);
    const bool printNow = receiptRule(req, *printer, record);
    // Counted as printed only once it reached the printer: a print that
    // failed, or was never made, leaves the dialog's first print an original.
    auto printed = std::make_shared<bool>(false);
    backgroundPrint(printer, rec, lines, printNow, estimate, printed); // not waited for
    // The stock went with the stored row (a LAN client's with the master's).
    co_await openSuccess(req, rec, 0, false, std::nullopt, printed);
    co_return RouteOutcome::Added;
}

} // namespace

std::vector<DishOrderPojo> SaleRouter::saleLines(const std::vector<DishOrderPojo> &cart,
                                                 const std::vector<DishOrderPojo> &offers,
                                                 const std::optional<DishOrderPojo> &couponLine, const QString &action)
{
    std::vector<DishOrderPojo> lines = cart;
    lines.insert(lines.end(), offers.begin(), offers.end());
    if (couponLine && action == QLatin1String("takeaway")) lines.push_back(*couponLine);
    return lines;
}

QString SaleRouter::unsettledRefusal(const SaleIdentity &sale, const OrderBuildInput &in,
                                    const std::function<QString(double)> &fmt)
{
    if (!sale.unsettled || tryPayment(in, fmt).first == sale.unsettled->payment) return QString();
    return kUnsettledOtherWayMsg.arg(sale.unsettled->paidAs);
}

QString SaleRouter::unsettledNotice(const SaleIdentity &sale)
{
    if (!sale.unsettled) return QString();
    if (sale.unsettled->road == kLanRoad) return kLanHandOverUnsettledMsg;
    return kUnsettledOtherWayMsg.arg(sale.unsettled->paidAs);
}

bool SaleRequest::providerEstimateMode()
{
    const PlaceOrderProvider *p = PlaceOrderProvider::current();
    return p && p->estimateOrder;
}

QCoro::Task<SaleResult> SaleRouter::buildjson(SaleRequest req)
{
    SaleResult res;
    OrderBuildInput &in = req.build;
    res.orderNo = in.orderNo;
    if (!req.once) req.once = std::make_shared<OrderBuilder::SaleOnce>();
    if (!req.once->sale) req.once->sale = std::make_shared<SaleIdentity>();
    // One try of a sale at a time, from any dialog: a second tap while the
    // first is on its way would store and number it twice.
    const std::shared_ptr<SaleIdentity> sale = req.once->sale;
    const std::optional<OneAtATime::Hold> onItsWay = sale->onItsWay.tryStart();
    if (!onItsWay) {
        ApiResponse().showMsg(req.context.data(), kSaleOnItsWayMsg);
        co_return res;
    }
    if (!req.amountFmt) {
        const Money m = req.money;
        req.amountFmt = [m](double v) { return m.fmt(v); };
    }
    // An estimate is no bill: a sale that keeps a payment or an unsettled
    // try is settled as a bill first, never used up or dropped by one.
    if (req.estimateMode) {
        if (const QString why = heldRefusal(sale, req.context.data()); !why.isEmpty()) {
            ApiResponse().showMsg(req.context.data(), why);
            co_return res;
        }
    }

    // 1. The free item of a complementary offer, once per sale; its share
    // goes into the record's bill discount on every attempt, never into the
    // discount the lines are priced with.
    const double pricingDiscount = in.disAmt;
    if (req.once->complementaryAdded) {
        in.disAmt += req.once->complementaryDiscount;
    } else if (req.selDiscountOffer) {
        const DiscountPojo offer = *req.selDiscountOffer;
        const std::optional<QString> kind = in.action;
        QPointer<QWidget> ctx = req.context;
        std::function<QCoro::Task<std::optional<DishOrderPojo>>()> add =
            [offer, kind, ctx]() { return ComplimentaryHelper::addComplementary(offer, ctx.data(), kind); };
        co_await OrderBuilder::addComplementaryOnce(*req.once, in.selDiscount, add, in.disAmt);
    }
    in.complementaryDiscount = req.once->complementaryDiscount;

    // 2.-3. The sale lines, priced with the bill discount before the free item.
    std::vector<DishOrderPojo> lines = currentSaleLines(in.action);
    // The offer lines follow the cart's in the sale lines.
    const size_t firstOffer = AppConst::dishorederlist.size();
    const size_t offerEnd = firstOffer + OfferHelper::offerItemList.size();
    if (!req.price) {
        qWarning().noquote() << "buildjson: no bill calculation given";
        co_return res;
    }
    const BillResult priced = co_await req.price(lines, pricingDiscount);

    if (req.printExtraKotComment) {
        const std::optional<QString> extra = co_await saledialogs::openExtraComment(req.context.data());
        in.extraKotComment = extra.value_or(QString());
    }

    SendOrderPojo built = OrderBuilder::buildRecord(in, lines, priced, req.money, req.amountFmt);
    // An estimate keeps which lines were an offer's, to come back as they were.
    if (req.estimateMode && built.order && built.order->size() == lines.size())
        for (size_t i = 0; i < lines.size(); ++i)
            (*built.order)[i].offerLine = estimateConversion::offerLineForm(lines[i], i >= firstOffer && i < offerEnd,
                                                                            in.discountWithoutTax, in.activePriceTag);
    auto rec = std::make_shared<SendOrderPojo>(std::move(built));

    // 15. The customer's balance after this order (own loyalty programme).
    if (!in.reeloCust && in.advLoyaltyCust && in.advLoyaltyCust->is_object() && in.advLoyaltyCust->contains("customer")) {
        const Json &customer = (*in.advLoyaltyCust)["customer"];
        const QString custId = memberText(customer, "id");
        std::optional<QString> redeemed;
        std::optional<QString> reward;
        if (rec->loyaltyRedeemedAmount && !rec->loyaltyRedeemedAmount->isEmpty()) redeemed = rec->loyaltyRedeemedAmount;
        if (rec->loyaltyRewardId && !rec->loyaltyRewardId->isEmpty()) reward = rec->loyaltyRewardId;
        const QString apply = rec->applyLoyalty.value_or(QString());
        const QString total = rec->grandTotal.value_or(QString());
        // The request spends the points: a later try of this sale, from this
        // dialog or the next, keeps the first answer.
        const std::vector<QString> told{custId, apply, total, redeemed.value_or(QString()), reward.value_or(QString())};
        Json reply;
        if (sale->advLoyaltyTold == told) {
            reply = sale->advLoyaltyAnswer;
        } else {
            reply = co_await orderAPI::getBalAdvLoy(custId, apply, total, req.context.data(), redeemed, reward);
            if (redeemed || reward) {
                sale->advLoyaltyTold = told;
                sale->advLoyaltyAnswer = reply;
            }
        }
        if (reply.is_object() && reply.contains("balance_points")) rec->balLoyaltyPoint = memberText(reply, "balance_points");
    }

    // 17. The order photo.
    if (!req.photoPath.isEmpty()) {
        const QString path = req.photoPath;
        const Json reply = co_await orderAPI::imageUpload(path, req.context.data());
        const QString url = memberText(reply, "file_url");
        if (!reply.is_object() || !reply.contains("file_url")) {
            ApiResponse().showMsg(req.context.data(), kImageNotUploadedMsg);
            res.record = rec;
            co_return res;
        }
        rec->imgUrl = url;
    }

    res.record = rec;
    const RouteOutcome outcome = co_await route(req, rec, lines, res);
    res.outcome = outcome;
    // The screen's sale keeps a try left unanswered across a restart, until it is settled.
    if (sale == PlaceOrderGlobals::currentSale()) {
        try {
            DBUnsettledSale::save(*sale);
        } catch (const std::exception &e) {
            qWarning().noquote() << "unsettled sale not stored:" << e.what();
        }
    }
    // A sold cart is done: whatever comes next is another sale, and its
    // redemption is told anew.
    if (outcome == RouteOutcome::Added) {
        sale->advLoyaltyTold.reset();
        // The payment it kept went with it.
        if (sale->terminalPaid) settlement::saleSettled(sale);
        if (sale == PlaceOrderGlobals::currentSale()) PlaceOrderGlobals::startNewSale();
    }
    co_return res;
}
