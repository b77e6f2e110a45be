#include "flows/estimate_conversion.h"

#include "apis/api_response.h"
#include "billing/bill_adapter.h"
#include "database/db_dishes.h"
#include "database/db_estimate_order_detail.h"
#include "flows/item_punch_helper.h"
#include "flows/offer_engine.h"
#include "flows/sale_router.h"
#include "helper/app_const.h"
#include "helper/offer_helper.h"
#include "model/bounded_json.h"
#include "model/discount_rule.h"
#include "provider/outlet_decimals.h"
#include "provider/place_order_link.h"
#include "provider/place_order_provider.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_theme.h"

#include <QPointer>
#include <QStringList>

#include <cmath>

namespace estimateConversion {

namespace {

bool blank(const OptText &t) { return !t || t->isEmpty(); }

// The member of a line form naming the price column, as a parked line names it.
constexpr char kPriceTagMember[] = "priceTag";

std::optional<double> number(const OptText &t)
{
    if (!t) return std::nullopt;
    bool ok = false;
    const double v = t->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Shortest decimal text, without the ".0" of a whole number.
QString plain(double v)
{
    if (v == 0) return QStringLiteral("0");
    QString t = rec::numberText(v);
    if (t.endsWith(QStringLiteral(".0"))) t.chop(2);
    return t;
}

// The divisor of a line's amounts: its quantity when above 0, else 1.
double divisor(const OptText &qty)
{
    const double q = number(qty).value_or(0);
    return q > 0 ? q : 1.0;
}

bool weighed(const OrderDetailPojo &line)
{
    return number(line.weight).value_or(0) > 0;
}

} // namespace

QString unitPrice(const OptText &linePrice, const OptText &qty)
{
    return plain(number(linePrice).value_or(0) / divisor(qty));
}

DishOrderPojo cartLine(const OrderDetailPojo &line, const QWidget *context)
{
    if (std::optional<DishOrderPojo> kept = savedLine(line.offerLine, ItemPunchHelper::discountPriceWithoutTax()))
        return *kept;
    const double q = divisor(line.quantity);
    const bool byWeight = weighed(line);

    DishOrderPojo l;
    l.isnew = true;
    l.dishid = line.dishid;
    l.dishname = line.dishname;
    l.qty = line.quantity;
    l.status = line.status;
    l.comment = line.comment;
    l.unitNm = line.unitName;
    l.sortName = line.displayName;
    l.priceperdish = line.priceperdish;
    // The stored discount is the line's whole discount: the bill reads it as
    // the line's total, the cart's + and - per unit.
    const double off = number(line.discountAmount).value_or(0);
    if (off > 0) {
        l.totDiscount = line.discountAmount;
        l.discount = plain(off / q);
    } else {
        l.discount = line.discountAmount;
    }
    l.price = unitPrice(line.price, line.quantity);
    // A discount the estimate gave is the line's own, as the line editor's
    // is: a unit tapped later makes a line of its own, not one that takes it.
    if (off > 0) {
        const double basis = number(l.price).value_or(0);
        l.discountPer = plain(basis > 0 ? 100 * off / q / basis : 100.0);
    }
    l.soldBy = byWeight ? QStringLiteral("weight") : QStringLiteral("each");
    l.weight = byWeight ? line.weight.value_or(QString()) : QString();
    if (byWeight) l.unitId = line.unitId;

    // Modifiers as the line was sold with them; the stored variant amounts
    // are for their quantity, the cart keeps them per unit.
    l.preflag = QStringLiteral("false");
    l.prenm = QString();
    l.prefid = QStringLiteral("0");
    l.preArray = makeList<VarPojo>();
    if (line.preferencesJson && !line.preferencesJson->empty()) {
        QStringList ids;
        std::vector<VarPojo> perUnit;
        for (const VarPojo &v : *line.preferencesJson) {
            const double vq = divisor(v.quantity);
            VarPojo p = v;
            p.amount = plain(number(v.amount).value_or(0) / vq);
            p.amountWt = plain(number(v.amountWt).value_or(0) / vq);
            perUnit.push_back(p);
            ids << v.id.value_or(QString());
        }
        l.preflag = QStringLiteral("true");
        l.prefid = ids.join(QLatin1Char(','));
        l.preArray = makeList(std::move(perUnit));
        l.prenm = line.pref.value_or(QString());
    } else if (!blank(line.pref)) {
        l.prenm = *line.pref;
    }

    const std::optional<DishPojo> item =
        blank(line.dishid) ? std::nullopt : DBDishes::getDishData(*line.dishid, context, std::nullopt);
    if (item) {
        l.cusineid = item->cusineid;
        l.cusinenm = item->cusinenm;
        l.taxdata = makeList(item->taxData);
        l.mrp = item->mrp;
        l.savingAmt = item->savingAmt;
        l.pre = makeList(item->pre);
        l.compositeItemTrackStock = item->compositeItemTrackStock;
        l.inStock = item->inStock;
        // What every line of the item carries: its HSN code for the tax
        // invoice, its combo or package parts for the receipt and the
        // kitchen, its kind and service times for a booking.
        l.hsnNo = item->hsnNo;
        l.comboFlag = item->comboFlag;
        l.comboItem = makeList(item->comboItem);
        l.packageFlag = item->packageFlag;
        l.packageItem = makeList(item->packageItem);
        l.itemType = item->itemType;
        l.serviceDuration = item->serviceDuration;
        l.bufferDuration = item->bufferDuration;
        l.allowOpenPrice = item->allowOpenPrice;
        if (!byWeight && !blank(item->soldBy)) l.soldBy = item->soldBy;
        if (byWeight) {
            l.pId = item->purchasedUnitId;
            l.pNm = item->purchasedUnitName;
            l.uId = item->usedUnitId;
            l.uNm = item->usedUnitName;
        }
        l.taxAmt = QStringLiteral("0");
        l.totTax = QStringLiteral("0");
        if (!blank(line.priceWithoutTax)) {
            l.perWt = line.pricePerDishWithoutTax;
            l.pWt = plain(number(line.priceWithoutTax).value_or(0) / q);
        } else {
            l.pWt = l.price;
            l.perWt = l.price;
        }
    }
    return l;
}

std::vector<DishOrderPojo> cartLines(const std::vector<OrderDetailPojo> &lines, const QWidget *context)
{
    std::vector<DishOrderPojo> out;
    out.reserve(lines.size());
    for (const OrderDetailPojo &line : lines) out.push_back(cartLine(line, context));
    return out;
}

std::optional<QString> offerLineForm(const DishOrderPojo &line, bool free, bool discountWithoutTax,
                                     const QString &priceTag)
{
    Json o = Json::object();
    o["line"] = line.toJson();
    o[discountRule::kFormMember] = discountWithoutTax;
    if (!priceTag.isEmpty()) o[kPriceTagMember] = priceTag.toStdString();
    o["key"] = line.bogoId.value_or(QString()).toStdString();
    o["added_at"] = line.addedAt.value_or(QString()).toStdString();
    o["offer"] = line.offer.value_or(QString()).toStdString();
    if (free) {
        o["free"] = true;
        o["max_qty"] = line.maxQty.value_or(QString()).toStdString();
    }
    return QString::fromStdString(o.dump());
}

std::optional<DishOrderPojo> savedLine(const OptText &form, bool nowWithoutTax)
{
    if (blank(form)) return std::nullopt;
    try {
        const Json o = rec::parse(*form);
        if (!o.is_object() || !o.contains("line") || !o["line"].is_object()) return std::nullopt;
        DishOrderPojo l = DishOrderPojo::fromJson(o["line"]);
        l.isnew = true;
        // Quoted under the other rule: the same discount, stated in this one.
        BillAdapter::recallDiscount(l, o, nowWithoutTax, Money(outletAmountDecimals()));
        return l;
    } catch (const std::exception &) {
        return std::nullopt; // rebuilt from the stored columns instead
    }
}

QString priceTagOf(const OptText &form)
{
    if (blank(form)) return QString();
    const Json o = rec::parseBoundedOrDiscarded(form->toStdString());
    if (!o.is_object() || !o.contains(kPriceTagMember) || !o[kPriceTagMember].is_string()) return QString();
    return QString::fromStdString(o[kPriceTagMember].get<std::string>());
}

bool restoreOfferLine(DishOrderPojo &line, const OptText &form)
{
    if (blank(form)) return false;
    Json o;
    try {
        o = rec::parse(*form);
    } catch (const std::exception &) {
        return false; // a form that does not read leaves an ordinary line
    }
    if (!o.is_object()) return false;
    const auto text = [&o](const char *k) {
        return o.contains(k) && o[k].is_string() ? QString::fromStdString(o[k].get<std::string>()) : QString();
    };
    if (!text("key").isEmpty()) line.bogoId = text("key");
    if (!text("added_at").isEmpty()) line.addedAt = text("added_at");
    if (!text("offer").isEmpty()) line.offer = text("offer");
    if (!(o.contains("free") && o["free"].is_boolean() && o["free"].get<bool>())) return false;
    // Its discount is the offer's, whole line and per unit as stored; the
    // percent member is for a discount typed on a cart line.
    line.maxQty = text("max_qty");
    line.discountPer.reset();
    return true;
}

void forgetConversion() { SaleRouter::convertingEstimateId.clear(); }

QCoro::Task<Outcome> convertToInvoice(QWidget *context, QString estimateId)
{
    const QPointer<QWidget> ctx(context);
    if (!PlaceOrderLink::placeOrderGlobalKey()) {
        ApiResponse().showMsg(context, kOpenBillingFirst);
        co_return Outcome::NoBillingScreen;
    }
    const std::vector<OrderDetailPojo> lines = DbEstimateOrderDetail::getItemsByOrder(estimateId);
    if (lines.empty()) co_return Outcome::NoLines;
    // The cart it would replace keeps a payment or a sale the master may have stored.
    if (const QString why = SaleRouter::cartHeld(context); !why.isEmpty()) {
        ApiResponse().showMsg(context, why);
        co_return Outcome::Declined;
    }

    if (OfferHelper::cartHoldsLines()) {
        bool yes = false;
        // Named first: a capturing lambda inside the awaited call is destroyed twice.
        auto onYes = [&yes] {
            yes = true;
            trevkoNav::closeDialog(nullptr, QVariant(QStringLiteral("yes")));
        };
        auto onNo = [] { trevkoNav::closeDialog(nullptr, QVariant(QStringLiteral("no"))); };
        const QString title = trevko::tr(QStringLiteral("txt_clear_cart"));
        const QString message = trevko::tr(QStringLiteral("txt_remove_all_items"));
        const DialogResult r = co_await TrevkoAlert::customAlertDialog(title, message, onYes, onNo, context);
        if (!(yes || (r && r->toString() == QLatin1String("yes")))) co_return Outcome::Declined;
        if (!ctx) co_return Outcome::Declined;
        if (!PlaceOrderLink::placeOrderGlobalKey()) {
            ApiResponse().showMsg(ctx, kOpenBillingFirst);
            co_return Outcome::NoBillingScreen;
        }
    }

    std::vector<DishOrderPojo> cart = cartLines(lines, ctx);
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    if (!link) co_return Outcome::NoBillingScreen; // a lookup cannot close it, but stay safe

    // Not awaited: its resets (empty cart, takeaway, new numbers) are done
    // by the time it returns; its recalculation of the empty cart may end later.
    link->clearData();
    link->PlaceOrderFields::orderType = QStringLiteral("takeaway");
    for (size_t i = 0; i < cart.size(); ++i) {
        DishOrderPojo &l = cart[i];
        if (restoreOfferLine(l, lines[i].offerLine)) {
            // Worth its units at the price it shows now, as the offer values
            // it on every later change (the stored figure may be a unit apart).
            l.totDiscount = OfferEngine::freeValue(l, l.qty.value_or(QString()).toLongLong(), PrintFormat(ctx.data()));
            const QString key = l.bogoId.value_or(QString());
            OfferHelper::appendOfferLine(std::move(l), key);
            continue;
        }
        bool ok = false;
        const qlonglong id = l.dishid.value_or(QString()).toLongLong(&ok);
        AppConst::selidlist.push_back(ok ? id : 0);
        AppConst::dishorederlist.push_back(std::move(l));
    }
    // Later taps charge the price column the estimate was quoted in.
    const QString tag = lines.empty() ? QString() : priceTagOf(lines.front().offerLine);
    if (PlaceOrderFields::knownPriceTag(tag) && tag != link->activePriceTag) {
        link->activePriceTag = tag;
        link->refreshDishList();
    }
    SaleRouter::convertingEstimateId = estimateId;
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) p->setEstimateOrder(false);
    link->menuShown = false;
    co_await link->cal();

    // Back to the home screen that hosts billing.
    if (Navigator *nav = Navigator::root())
        while (nav->depth() > 1) nav->pop();
    co_return Outcome::Converted;
}

} // namespace estimateConversion
