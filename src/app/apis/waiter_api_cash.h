#pragma once
// The day's cash on the outlet server: whether the opening balance is in,
// the balance summaries of the day and of each cashier, opening and closing
// balance entries, the end-of-day item summary, cash in and out with their
// categories, and bank deposits. Each routine is one request (see
// endpoint.h) that completes with the reply; the callers decide what it
// means for the day.

#include "apis/endpoint.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace waiterAPI {

extern const api::Endpoint kDailyBalanceInfo;
extern const api::Endpoint kBalanceInfo;
extern const api::Endpoint kCashierBalanceInfo;
extern const api::Endpoint kBalanceSummary;
extern const api::Endpoint kEndDayItems;
extern const api::Endpoint kBalanceEntry;
extern const api::Endpoint kChangeOpeningBal;
extern const api::Endpoint kAddCashFlow;
extern const api::Endpoint kRemoveCashFlowEntry;
extern const api::Endpoint kGetDepositData;
extern const api::Endpoint kSendBankDeposit;
extern const api::Endpoint kGetBankHistory;
extern const api::Endpoint kDeleteBankDeposite;
extern const api::Endpoint kBankTransfer;

// The brand whose cashier summary is per signed-in user.
inline constexpr const char *kPerUserBalanceBrand = "kovri705";

// Sends this device's terminal (setting "terminal_id") when it has one.
QCoro::Task<Json> dailybalanceInfo(QWidget *context);
QCoro::Task<Json> balanceInfo(QString terminalId);
QCoro::Task<Json> cashierbalanceInfo();
QCoro::Task<Json> balanceSummary(QString balanceId);
QCoro::Task<Json> getItems(QString openingTime, QString closingTime);

// The options of a balance entry; an option not given is not sent. The
// terminal is the given one (an empty one sends none), else the setting.
struct BalanceOptions {
    std::optional<QString> terminalId;
    std::optional<QString> expactedAmt;
    std::optional<QString> diffAmt;
    std::optional<QString> reason;
    std::optional<QString> denomination;
};
QCoro::Task<Json> updateBalance(QWidget *context, QString type, QString balance, QString dailyBalanceId,
                                BalanceOptions options = {});
QCoro::Task<Json> changeOpeningBal(QWidget *context, QString balance, QString reason);

// `type` "cr" (in) or "dr" (out); `pay_mode` only when not empty.
QCoro::Task<Json> addcashFlow(QString type, QString amount, QString description, QString paymentModeId,
                              QString categoryId, QWidget *context);
// One toast for a reply with "success": 101, 102, 1 "Delete Successfully",
// anything else "Delete failed".
QCoro::Task<Json> removeCashFlowEntry(QString cashFlowId, QWidget *context);

QCoro::Task<Json> getDepositData(QString startDate, QString endDate);
QCoro::Task<Json> sendBankDeposit(Json document, QWidget *context);
QCoro::Task<Json> getBankHistory(QWidget *context);
QCoro::Task<Json> deleteBankDeposite(QString dailyBalanceId, QString depositTime, QWidget *context);
// Stamps `deposite_time` with the local time of the request.
QCoro::Task<Json> bankTransfer(QString amount, QString note, QWidget *context);

} // namespace waiterAPI

namespace cuisineDishAPI {

extern const api::Endpoint kGetCFCategory;

// `type` "1" (cash in) or "2" (cash out), sent only when given.
QCoro::Task<Json> getCFCategory(QWidget *context, std::optional<QString> type = std::nullopt);

} // namespace cuisineDishAPI
