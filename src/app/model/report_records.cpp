/*
 * Turns report JSON (balances, cashier summaries, cash flow, item sales) into records, and most of
 * them back into JSON. Each fromJson fills a fresh record through the rec readers, and the reader
 * picked for a member decides what a missing key, a null or a number becomes. Lists pass their
 * elements to the nested record's fromJson. A value of the wrong kind throws RecordTypeError,
 * which nothing here catches, so one bad element abandons the whole report.
 */
#include "model/report_records.h"

#include "model/record_members.h"

namespace {

// A list of texts, built when the key is present; the value must then be a list.
std::optional<QStringList> textList(const Json &o, const char *key)
{
    if (!o.is_object()) throw RecordTypeError("not an object");
    auto it = o.find(key);
    if (it == o.end()) return std::nullopt;
    // A null throws here too, whereas rec::list reads a null as absent. An empty array gives a set
    // but empty list, distinct from the nullopt of a missing key.
    if (!it->is_array()) throw RecordTypeError(std::string("member ") + key + " is not a list");
    QStringList out;
    for (const auto &e : *it) {
        if (!e.is_string()) throw RecordTypeError(std::string("element of ") + key + " is not a text");
        out << qs(e.get<std::string>());
    }
    return out;
}

} // namespace

PayModeSale PayModeSale::fromJson(const Json &o)
{
    PayModeSale p;
    p.id = rec::textForm(o, "id");
    p.typeId = rec::textFormIfPresent(o, "type_id");
    p.type = rec::text(o, "type");
    // Text form takes a number or a text: 1250.5 becomes "1250.5", the double 1250.0 keeps its
    // ".0", the integer 1250 becomes "1250". A missing or null value becomes the text "null".
    p.sales = rec::textForm(o, "sales");
    return p;
}

Json PayModeSale::toJson() const
{
    Json o = Json::object();
    o["id"] = rec::j(id);
    o["type"] = rec::j(type);
    o["sales"] = rec::j(sales);
    // Left out when empty rather than written as null, because fromJson would read that null back
    // as the text "null" and the field would no longer be empty.
    if (typeId) o["type_id"] = rec::j(typeId);
    return o;
}

PayModeCashOut PayModeCashOut::fromJson(const Json &o)
{
    PayModeCashOut p;
    p.id = rec::textForm(o, "id");
    p.type = rec::text(o, "type");
    p.cashOut = rec::textForm(o, "cash_out");
    return p;
}

Json PayModeCashOut::toJson() const
{
    Json o = Json::object();
    o["id"] = rec::j(id);
    o["type"] = rec::j(type);
    // Goes out as a JSON text even if it arrived as a number; textForm leaves a text unchanged, so
    // reading it again gives the same value.
    o["cash_out"] = rec::j(cashOut);
    return o;
}

BalancePojo BalancePojo::fromJson(const Json &o)
{
    BalancePojo b;
    b.settlementRestriction = rec::text(o, "settlement_restriction");
    b.denominationJson = rec::text(o, "denomination_json");
    b.openingBalance = rec::textForm(o, "opening_balance");
    // A missing closing_balance leaves the field empty, while a missing opening_balance becomes
    // the text "null".
    b.closingBalance = rec::textFormIfPresent(o, "closing_balance");
    b.opTime = rec::text(o, "op_time");
    b.currentTime = rec::text(o, "current_time").value_or(QString(""));
    b.totalSales = rec::textForm(o, "total_sales");
    b.expectedAmount = rec::textFormIfPresent(o, "expected_amount");
    b.totalDue = rec::textForm(o, "total_due");
    b.cashIn = rec::textForm(o, "cash_in");
    b.cashOut = rec::textForm(o, "cash_out");
    b.totalCancelledOrders = rec::textFormIfPresent(o, "total_cancelled_orders");
    b.totalCancelOrder = rec::textFormIfPresent(o, "total_cancel_order");
    b.totalDiscount = rec::textFormIfPresent(o, "total_discount");
    b.totalSaleReturns = rec::textFormIfPresent(o, "total_sale_returns");
    // The return figures come as a group; without the total none is read.
    if (o.contains("total_sale_returns")) {
        // The test above is also true for a null total, so the group is still read then.
        // textFormIfSet leaves a null figure empty, where textFormIfPresent would store "null".
        b.cashRefundTotal = rec::textFormIfSet(o, "cash_refund_total");
        b.storeCreditTotal = rec::textFormIfSet(o, "store_credit_total");
        b.exchangeReturnAmount = rec::textFormIfSet(o, "exchange_return_amount");
        b.exchangeCount = rec::textFormIfSet(o, "exchange_count");
        b.netSales = rec::textFormIfSet(o, "net_sales");
    }
    // A null for either of these two lists throws and loses the whole balance, unlike a null
    // pay_mode_sales, which stays empty.
    b.cancelledOrders = textList(o, "cancelled_orders");
    b.cancelledKots = textList(o, "cancelled_kots");
    b.payModeSales = rec::list<PayModeSale>(o, "pay_mode_sales", PayModeSale::fromJson);
    return b;
}

CashierWiseSummary CashierWiseSummary::fromJson(const Json &o)
{
    CashierWiseSummary c;
    c.userId = rec::textForm(o, "user_id");
    c.userName = rec::text(o, "user_name");
    c.fullName = rec::text(o, "full_name");
    c.totalOrder = rec::textForm(o, "total_order");
    c.totalSales = rec::textFormIfPresent(o, "total_sales");
    c.totalRefund = rec::textFormIfPresent(o, "total_refund");
    c.totalDue = rec::textFormIfPresent(o, "total_due");
    c.cashIn = rec::textFormIfPresent(o, "cash_in");
    c.cashOut = rec::textFormIfPresent(o, "cash_out");
    c.payModeSales = rec::list<PayModeSale>(o, "pay_mode_sales", PayModeSale::fromJson);
    c.payModeCashOut = rec::list<PayModeCashOut>(o, "pay_mode_cash_out", PayModeCashOut::fromJson);
    c.todaySales = rec::textFormIfPresent(o, "today_sales");
    c.totalSalesAmount = rec::textFormIfPresent(o, "total_sales_amount");
    c.totalCancelledOrder = rec::textFormIfPresent(o, "total_cancelled_order");
    return c;
}

Json CashierWiseSummary::toJson() const
{
    Json o = Json::object();
    o["user_id"] = rec::j(userId);
    o["user_name"] = rec::j(userName);
    o["full_name"] = rec::j(fullName);
    o["total_order"] = rec::j(totalOrder);
    o["total_sales"] = rec::j(totalSales);
    o["total_refund"] = rec::j(totalRefund);
    o["total_due"] = rec::j(totalDue);
    o["cash_in"] = rec::j(cashIn);
    o["cash_out"] = rec::j(cashOut);
    // Dereferencing picks the plain vector overload of jlist. A set but empty list is written as
    // [], an unset one loses its key, whereas the optional overload would write null.
    if (payModeSales) o["pay_mode_sales"] = rec::jlist(*payModeSales);
    if (payModeCashOut) o["pay_mode_cash_out"] = rec::jlist(*payModeCashOut);
    o["today_sales"] = rec::j(todaySales);
    return o;
}

CashierSummaryPojo CashierSummaryPojo::fromJson(const Json &o)
{
    CashierSummaryPojo c;
    c.settlementRestriction = rec::text(o, "settlement_restriction");
    // Must be a JSON text here: a number such as 500 throws, while BalancePojo takes the same key
    // in text form and stores "500".
    c.openingBalance = rec::text(o, "opening_balance");
    c.opTime = rec::text(o, "op_time");
    c.currentTime = rec::text(o, "current_time");
    // Each cashier entry reads its own pay mode lists in turn, so an error at the innermost level
    // throws out through this call.
    c.cashierWiseSummary = rec::list<CashierWiseSummary>(o, "cashier_wise_summary", CashierWiseSummary::fromJson);
    return c;
}

Json CashierSummaryPojo::toJson() const
{
    Json o = Json::object();
    o["settlement_restriction"] = rec::j(settlementRestriction);
    o["opening_balance"] = rec::j(openingBalance);
    o["op_time"] = rec::j(opTime);
    o["current_time"] = rec::j(currentTime);
    if (cashierWiseSummary) o["cashier_wise_summary"] = rec::jlist(*cashierWiseSummary);
    return o;
}

CashFlowData CashFlowData::fromJson(const Json &o)
{
    CashFlowData c;
    c.id = rec::textForm(o, "id");
    c.dateTime = rec::text(o, "date_time");
    // Only a text is accepted for the amount, while id, pay_mode and cat_id take any JSON kind.
    c.cashAmount = rec::text(o, "cash_amount");
    c.type = rec::text(o, "type");
    c.username = rec::text(o, "username");
    c.description = rec::text(o, "description");
    c.payMode = rec::textForm(o, "pay_mode");
    c.paymentMode = rec::text(o, "payment_mode");
    c.catId = rec::textForm(o, "cat_id");
    c.categoryName = rec::text(o, "category_name");
    return c;
}

Json CashFlowData::toJson() const
{
    Json o = Json::object();
    o["id"] = rec::j(id);
    o["date_time"] = rec::j(dateTime);
    o["cash_amount"] = rec::j(cashAmount);
    o["type"] = rec::j(type);
    o["username"] = rec::j(username);
    o["description"] = rec::j(description);
    o["pay_mode"] = rec::j(payMode);
    o["payment_mode"] = rec::j(paymentMode);
    o["cat_id"] = rec::j(catId);
    o["category_name"] = rec::j(categoryName);
    return o;
}

CashIOReportPojo CashIOReportPojo::fromJson(const Json &o)
{
    CashIOReportPojo c;
    c.cashFlowData = rec::list<CashFlowData>(o, "cash_flow_data", CashFlowData::fromJson);
    // Taken from the JSON as given, not summed from the entries read above.
    c.totalCrAmt = rec::textForm(o, "total_cr_amt");
    c.totalDrAmt = rec::textForm(o, "total_dr_amt");
    return c;
}

Json CashIOReportPojo::toJson() const
{
    Json o = Json::object();
    if (cashFlowData) o["cash_flow_data"] = rec::jlist(*cashFlowData);
    o["total_cr_amt"] = rec::j(totalCrAmt);
    o["total_dr_amt"] = rec::j(totalDrAmt);
    return o;
}

RItemSalePojo RItemSalePojo::fromJson(const Json &o)
{
    RItemSalePojo r;
    r.orderNo = rec::textForm(o, "order_no");
    r.dishName = rec::textForm(o, "dish_name");
    r.payMode = rec::textForm(o, "pay_mode");
    r.quantity = rec::textForm(o, "quantity");
    r.price = rec::textForm(o, "price");
    // Unlike the five members above, a missing key leaves this field empty; an explicit null still
    // gives the text "null".
    r.prodctNo = rec::textFormIfPresent(o, "prodct_no");
    return r;
}
