/*
 * Sends the wallet requests and passes their replies on. The table fixes the fields, small helpers
 * build the Args that two requests have in common, and the routines await call() with the two.
 * Dates enter as QDate and leave as text, while amounts and transaction times are text already and
 * go out as the caller wrote them. Only ledgerPDF changes a reply, because its caller opens the
 * address inside. The outlet is identified in more than one way across the table, so an entry's
 * fields cannot simply be copied to another.
 */
#include "apis/wallet_api.h"

#include "apis/server_url.h"

using namespace api;

namespace walletAPI {

namespace {
// One definition keeps the entries that use it in step. It is not interchangeable with
// restaurantId(), which the one-time code, card balance and customer list entries send.
Field outletId() { return setting(QStringLiteral("outlet_id"), QStringLiteral("rest_id")); }
// Zero-padded year, month and day, so 5 March 2024 becomes "2024-03-05". An invalid QDate gives an
// empty string, and the date field is then set to empty text.
QString dayText(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
} // namespace

// The two conditions match how searchCustomer fills Args: the customer id is always set and
// dropped when empty, while the search text is set only when the caller gave one.
const Endpoint kSearchCustomer{"search_customer_by_number_membership", Via::PostHeader,
                               {outletId(), arg("customer_id").notEmpty(), arg("search_str").given()},
                               Check::Quiet};
// The ledger is asked for by customer and date range alone; neither this entry nor the PDF one
// lists an outlet field.
const Endpoint kGetLedgerInfo{"get_ledger_by_customer", Via::PostHeader,
                              {arg("start_date"), arg("end_date"), arg("customer_id")}, Check::Quiet};
// The one entry here with Check::Retry, so an offline request can be repeated from the dialog. The
// others are quiet and leave it to their callers to report a failure.
const Endpoint kLedgerPdf{"get_ledger_pdf_by_customer", Via::PostHeader,
                          {arg("start_date"), arg("end_date"), arg("customer_id")}, Check::Retry};
const Endpoint kSendWalletOtp{"send_otp_for_wallet_payment", Via::PostHeader, {restaurantId(), arg("customer_id")},
                              Check::Quiet};
const Endpoint kAddBalance{"add_wallet_balance", Via::PostHeader,
                           {arg("customer_id"), arg("customer_membership_id"), arg("amount"),
                            arg("transaction_date_time"), outletId(), userId(), arg("payment_mode")},
                           Check::Quiet};
// The fields of kAddBalance plus a fixed "order_id". As a constant it needs no value from
// balanceArgs, which is why one helper serves both requests.
const Endpoint kRefundBalance{"refund_wallet_balance", Via::PostHeader,
                              {arg("customer_id"), arg("customer_membership_id"), arg("amount"),
                               arg("transaction_date_time"), outletId(), userId(), arg("payment_mode"),
                               constant("order_id", "0")},
                              Check::Quiet};
const Endpoint kDeleteBalance{"delete_wallet", Via::PostHeader, {outletId(), arg("txn_id"), arg("comment")},
                              Check::Quiet};
const Endpoint kUpdateBalance{"update_wallet", Via::PostHeader,
                              {outletId(), arg("txn_id"), arg("updated_amount"), arg("comment")}, Check::Quiet};
const Endpoint kSearchByPhoneCard{"search_customer_by_phone_and_card", Via::PostHeader,
                                  {outletId(), arg("search_str")}, Check::Quiet};
const Endpoint kCheckBalance{"get_card_current_balance", Via::PostHeader,
                             {restaurantId(), arg("customer_id"), arg("customer_membership_id")}, Check::Quiet};
// Looks in the food court and not in one outlet, so the food court's own id from the settings
// takes the place of the outlet field.
const Endpoint kSearchFoodCourtCust{"search_food_court_customer", Via::PostHeader,
                                    {setting("food_court_uniqueid", "foodcourt_uniq_id"), arg("phone_no")},
                                    Check::Quiet};
const Endpoint kGetCustomers{"customer_list_card_wise", Via::PostHeader, {restaurantId(), arg("page_no")},
                             Check::Quiet};

QCoro::Task<Json> searchCustomer(QString customerId, QWidget *context, std::optional<QString> searchTxt,
                                 bool showProgress)
{
    Args a;
    a.set("customer_id", customerId);
    // A search text that is present but empty is still set; only nullopt leaves "search_str" out.
    if (searchTxt) a.set("search_str", *searchTxt);
    co_return co_await call(kSearchCustomer, context, a, showProgress);
}

namespace {
// Shared by the ledger and its PDF, so both ask for the same customer and days in the same form.
// References are fine here because the helper is no coroutine and returns before anything waits.
Args ledgerArgs(const QString &customerId, const QDate &startDate, const QDate &endDate)
{
    Args a;
    a.set("start_date", dayText(startDate)).set("end_date", dayText(endDate)).set("customer_id", customerId);
    return a;
}

// Five strings in a row, so the order matters and the compiler cannot check it: customer,
// membership, amount, time, payment mode. addBalance and refundBalance take theirs in the same
// order.
Args balanceArgs(const QString &customerId, const QString &membershipId, const QString &amount,
                 const QString &dateTime, const QString &paymentMode)
{
    Args a;
    a.set("customer_id", customerId)
        .set("customer_membership_id", membershipId)
        .set("amount", amount)
        .set("transaction_date_time", dateTime)
        .set("payment_mode", paymentMode);
    return a;
}
} // namespace

QCoro::Task<Json> getLedgerInfo(QString customerId, QDate startDate, QDate endDate, QWidget *context)
{
    co_return co_await call(kGetLedgerInfo, context, ledgerArgs(customerId, startDate, endDate));
}

QCoro::Task<Json> ledgerPDF(QString customerId, QDate startDate, QDate endDate, QWidget *context)
{
    // Not const, unlike the replies elsewhere, because the address may be taken out below. A reply
    // without "file_url" skips the check and keeps its own "success".
    Json reply = co_await call(kLedgerPdf, context, ledgerArgs(customerId, startDate, endDate));
    // The caller opens "file_url": never an address it may not open.
    if (reply.is_object() && reply.contains("file_url")) {
        // A reference into the reply, valid only until the erase below; it must not be used after
        // that.
        const Json &url = reply["file_url"];
        // The type test has to come first: get<std::string>() throws on a number or null, and the
        // short-circuit keeps it from running.
        if (!url.is_string() || !isOpenableServerUrl(QString::fromStdString(url.get<std::string>()))) {
            reply.erase("file_url");
            // Needed along with the erase, or the caller would see a success with no address. For
            // example {"success": 1, "file_url": 5} becomes {"success": 0}.
            reply["success"] = 0;
        }
    }
    co_return reply;
}

QCoro::Task<Json> sendWalletOTP(QString customerId, QWidget *context)
{
    co_return co_await call(kSendWalletOtp, context, Args().set("customer_id", customerId));
}

// The transaction time is the caller's text, sent unchanged; nothing here stamps the current time,
// as bankTransfer does for deposits.
QCoro::Task<Json> addBalance(QString customerId, QString membershipId, QString amount, QString dateTime,
                             QString paymentMode, QWidget *context)
{
    co_return co_await call(kAddBalance, context,
                            balanceArgs(customerId, membershipId, amount, dateTime, paymentMode));
}

QCoro::Task<Json> refundBalance(QString customerId, QString membershipId, QString amount, QString dateTime,
                                QString paymentMode, QWidget *context)
{
    co_return co_await call(kRefundBalance, context,
                            balanceArgs(customerId, membershipId, amount, dateTime, paymentMode));
}

QCoro::Task<Json> deleteBalance(QString txnId, QString comment, QWidget *context)
{
    co_return co_await call(kDeleteBalance, context, Args().set("txn_id", txnId).set("comment", comment));
}

// The amount is sent as "updated_amount", not "amount" as when adding. waiterAPI has an
// updateBalance too, for the day's cash, so the namespace decides which one a call reaches.
QCoro::Task<Json> updateBalance(QString txnId, QString amount, QString comment, QWidget *context)
{
    co_return co_await call(kUpdateBalance, context,
                            Args().set("txn_id", txnId).set("updated_amount", amount).set("comment", comment));
}

QCoro::Task<Json> searchByPhoneCard(QString text, QWidget *context)
{
    co_return co_await call(kSearchByPhoneCard, context, Args().set("search_str", text));
}

// Needs both ids: the membership picks the card, the customer its holder, and the table adds the
// restaurant.
QCoro::Task<Json> checkBalance(QString customerId, QString membershipId, QWidget *context)
{
    co_return co_await call(kCheckBalance, context,
                            Args().set("customer_id", customerId).set("customer_membership_id", membershipId));
}

QCoro::Task<Json> searchFoodCourtCust(QString phone, QWidget *context)
{
    co_return co_await call(kSearchFoodCourtCust, context, Args().set("phone_no", phone));
}

// Fetches one page per call, so the caller steps through the pages and decides when to stop. The
// number is sent as plain digits, 12 as "12", with no range check. There is no widget, which suits
// a sync running in the background.
QCoro::Task<Json> getCustomers(int pageNo)
{
    co_return co_await call(kGetCustomers, nullptr, Args().set("page_no", QString::number(pageNo)));
}

} // namespace walletAPI
