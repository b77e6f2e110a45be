/*
 * Sends the cash requests of the day: balance entries and summaries, cash flow and bank deposits.
 * As in the other request tables, a constant lists the fields and a routine sets the matching
 * names on Args before it awaits call(). Most of the logic lies in which fields are left out,
 * decided partly by given() and notEmpty() in the table and partly by what the routine sets.
 * Settings such as the terminal are read when a routine runs, not when the table is built. Replies
 * come back unchanged, and only removeCashFlowEntry looks into one, to choose its toast.
 */
#include "apis/waiter_api_cash.h"

#include "apis/request_outcome.h"
#include "apis/api_response.h"
#include "helper/clock.h"
#include "database/key_const.h"

#include <QPointer>
#include <QWidget>

using namespace api;

namespace waiterAPI {

namespace {
// Puts the two outlet fields in front of the entry's own: three extra fields give five, and an
// empty list, as for kGetBankHistory, gives just the two. Entries that must not send
// restUniqueId() write out their list instead.
std::vector<Field> pairWith(std::vector<Field> extra)
{
    std::vector<Field> fields{restaurantId(), restUniqueId()};
    fields.insert(fields.end(), extra.begin(), extra.end());
    return fields;
}
// Read anew for each request, so a terminal assigned while the program runs is used from the next
// call on.
QString terminalSetting() { return KeyConst::retriveString(QStringLiteral("terminal_id")); }
} // namespace

// notEmpty() is what lets dailybalanceInfo pass the setting without a test: on a device with no
// terminal the text is empty and the field is left out.
const Endpoint kDailyBalanceInfo{"check_daily_bal_add", Via::PostHeader, pairWith({arg("terminal_id").notEmpty()}),
                                 Check::Message};
const Endpoint kBalanceInfo{"get_balance", Via::PostHeader, pairWith({arg("terminal_id").notEmpty()}), Check::Quiet};
// given() makes the user optional: cashierbalanceInfo sets it for one brand only, and otherwise
// the request carries just the outlet fields.
const Endpoint kCashierBalanceInfo{"get_balance_cashier_wise", Via::PostHeader, pairWith({arg("user_id").given()}),
                                   Check::Quiet};
const Endpoint kBalanceSummary{"get_summary_by_end_day_id", Via::PostHeader, pairWith({arg("balance_id")}),
                               Check::Quiet};
const Endpoint kEndDayItems{"get_end_day_item_summary_report", Via::PostHeader,
                            pairWith({arg("op_time"), arg("cl_time")}), Check::Quiet};
// The two kinds of optional field differ: the terminal is always set by updateBalance and dropped
// when empty, while the last four are sent when they were set.
const Endpoint kBalanceEntry{"balance_entry", Via::PostHeader,
                             pairWith({arg("type"), userId(), arg("balance"), arg("daily_balance_id"),
                                       arg("terminal_id").notEmpty(), arg("expected_amt").given(),
                                       arg("difference_amt").given(), arg("reason").given(),
                                       arg("denomination_data").given()}),
                             Check::Message};
const Endpoint kChangeOpeningBal{"update_opening_balance", Via::PostHeader,
                                 pairWith({userId(), arg("balance"), arg("reason")}), Check::Message};
// Written out without pairWith because this request, like the removal below, carries
// restaurantId() but not restUniqueId().
const Endpoint kAddCashFlow{"cash_flow_entry", Via::PostHeader,
                            {restaurantId(), userId(), arg("type"), arg("cash_amt"), arg("description"), arg("cat_id"),
                             arg("pay_mode").notEmpty()},
                            Check::Message};
// Check::Quiet because removeCashFlowEntry words the toast itself; with Check::Message the user
// could see two.
const Endpoint kRemoveCashFlowEntry{"merchant_app_delete_cash_flow_entry", Via::PostHeader,
                                    {restaurantId(), userId(), arg("cashflow_id"), constant("role", "Cashier")},
                                    Check::Quiet};
const Endpoint kGetDepositData{"get_date_wise_data_for_bank_deposit", Via::PostHeader,
                               pairWith({arg("start_date"), arg("end_date")}), Check::Quiet};
// The field list is empty because the whole document travels as Args::body. The table adds no
// outlet or user here, so whatever the server needs has to be in the document.
const Endpoint kSendBankDeposit{"add_advance_bank_deposit", Via::ObjPostHeader, {}, Check::Message};
const Endpoint kGetBankHistory{"bank_deposite_history", Via::PostHeader, pairWith({}), Check::Message};
// A deposit is named by its daily balance and its time together. The spelling "deposite" is part
// of the request, in the endpoint name as well as the key, and has to stay.
const Endpoint kDeleteBankDeposite{"delete_bank_deposite_entry", Via::PostHeader,
                                   pairWith({arg("daily_balance_id"), arg("deposite_time")}), Check::Message};
const Endpoint kBankTransfer{"update_bank_deposite", Via::PostHeader,
                             pairWith({userId(), arg("deposite_time"), arg("bank_deposite"), arg("note")}),
                             Check::Message};

QCoro::Task<Json> dailybalanceInfo(QWidget *context)
{
    co_return co_await call(kDailyBalanceInfo, context, Args().set("terminal_id", terminalSetting()));
}

// The terminal is the caller's and the setting is not consulted: an empty text leaves the field
// out and does not fall back to this device's terminal.
QCoro::Task<Json> balanceInfo(QString terminalId)
{
    co_return co_await call(kBalanceInfo, nullptr, Args().set("terminal_id", terminalId));
}

QCoro::Task<Json> cashierbalanceInfo()
{
    Args a;
    // The comparison is exact and case-sensitive. For other brands "user_id" is not set at all,
    // which is what given() in the table goes by.
    if (KeyConst::retriveString(QStringLiteral("brand_id")) == QLatin1String(kPerUserBalanceBrand))
        a.set("user_id", KeyConst::retriveString(QStringLiteral("waiterid")));
    co_return co_await call(kCashierBalanceInfo, nullptr, a);
}

QCoro::Task<Json> balanceSummary(QString balanceId)
{
    co_return co_await call(kBalanceSummary, nullptr, Args().set("balance_id", balanceId));
}

QCoro::Task<Json> getItems(QString openingTime, QString closingTime)
{
    co_return co_await call(kEndDayItems, nullptr, Args().set("op_time", openingTime).set("cl_time", closingTime));
}

QCoro::Task<Json> updateBalance(QWidget *context, QString type, QString balance, QString dailyBalanceId,
                                BalanceOptions options)
{
    Args a;
    a.set("type", type).set("balance", balance).set("daily_balance_id", dailyBalanceId);
    // Three cases: nullopt takes the setting, "7" sends "7", and an empty text is kept as it is,
    // so notEmpty() then drops the field. Testing for emptiness here would bring the setting back
    // and take the third case away.
    a.set("terminal_id", options.terminalId ? *options.terminalId : terminalSetting());
    // The option names and the sent names differ: expactedAmt goes out as "expected_amt", diffAmt
    // as "difference_amt" and denomination as "denomination_data".
    if (options.expactedAmt) a.set("expected_amt", options.expactedAmt);
    if (options.diffAmt) a.set("difference_amt", options.diffAmt);
    if (options.reason) a.set("reason", options.reason);
    if (options.denomination) a.set("denomination_data", options.denomination);
    co_return co_await call(kBalanceEntry, context, a);
}

// Unlike updateBalance, this sends neither a daily balance id nor a terminal; the request has only
// the outlet, the user, the new amount and the reason.
QCoro::Task<Json> changeOpeningBal(QWidget *context, QString balance, QString reason)
{
    co_return co_await call(kChangeOpeningBal, context, Args().set("balance", balance).set("reason", reason));
}

// The payment mode comes before the category in the parameters but after it in the request. Both
// are QString, so the compiler does not catch a swap.
QCoro::Task<Json> addcashFlow(QString type, QString amount, QString description, QString paymentModeId,
                              QString categoryId, QWidget *context)
{
    co_return co_await call(kAddCashFlow, context,
                            Args()
                                .set("type", type)
                                .set("cash_amt", amount)
                                .set("description", description)
                                .set("cat_id", categoryId)
                                .set("pay_mode", paymentModeId));
}

QCoro::Task<Json> removeCashFlowEntry(QString cashFlowId, QWidget *context)
{
    const QPointer<QWidget> alive(context);
    const Json reply = co_await call(kRemoveCashFlowEntry, context, Args().set("cashflow_id", cashFlowId));
    // No toast when the widget was closed during the request, or when the reply has no "success"
    // to judge. A null context does not stop it: the first test applies only if a widget was
    // given.
    if ((context && !alive) || !reply.is_object() || !reply.contains("success")) co_return reply;
    const auto code = successCode(reply);
    QString text;
    // The client codes are tested first, because 101 and 102 are not 1 either and would end as
    // "Delete failed". A "success" of 0 does end there.
    if (isClientCode(reply)) text = clientCodeText(context, reply);
    else if (code == 1) text = QStringLiteral("Delete Successfully");
    else text = QStringLiteral("Delete failed");
    ApiResponse().showMsg(context, text);
    co_return reply;
}

QCoro::Task<Json> getDepositData(QString startDate, QString endDate)
{
    co_return co_await call(kGetDepositData, nullptr, Args().set("start_date", startDate).set("end_date", endDate));
}

QCoro::Task<Json> sendBankDeposit(Json document, QWidget *context)
{
    Args a;
    // The document is this coroutine's own copy, so moving it out leaves the caller's untouched
    // and saves a second deep copy.
    a.body = std::move(document);
    co_return co_await call(kSendBankDeposit, context, a);
}

QCoro::Task<Json> getBankHistory(QWidget *context) { co_return co_await call(kGetBankHistory, context, {}); }

QCoro::Task<Json> deleteBankDeposite(QString dailyBalanceId, QString depositTime, QWidget *context)
{
    co_return co_await call(kDeleteBankDeposite, context,
                            Args().set("daily_balance_id", dailyBalanceId).set("deposite_time", depositTime));
}

QCoro::Task<Json> bankTransfer(QString amount, QString note, QWidget *context)
{
    // Local time to the second on a 24-hour clock, for example "2024-03-05 14:07:09". In the
    // pattern MM is the month and mm the minutes. The text is made before the wait, so it holds
    // the moment of the request and not of the reply.
    const QString now = clockNow().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    co_return co_await call(kBankTransfer, context,
                            Args().set("deposite_time", now).set("bank_deposite", amount).set("note", note));
}

} // namespace waiterAPI

namespace cuisineDishAPI {

const Endpoint kGetCFCategory{"get_cash_flow_category", Via::PostHeader, {restaurantId(), arg("type").given()},
                              Check::Message};

QCoro::Task<Json> getCFCategory(QWidget *context, std::optional<QString> type)
{
    Args a;
    if (type) a.set("type", *type);
    // The last argument is the one searchCustomer in walletAPI fills with showProgress; false
    // loads the categories without a progress display.
    co_return co_await call(kGetCFCategory, context, a, false);
}

} // namespace cuisineDishAPI
