#pragma once
// Customer wallets on the outlet server: wallet customer search, the ledger
// and its PDF, one-time codes for wallet payment, adding, refunding,
// deleting and correcting entries, a card's balance, canteen and food-court
// customer searches and the paged customer list of the customer sync. Each
// routine completes with the reply; only ledgerPDF shows messages.

#include "apis/endpoint.h"

#include <QDate>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace walletAPI {

extern const api::Endpoint kSearchCustomer;
extern const api::Endpoint kGetLedgerInfo;
extern const api::Endpoint kLedgerPdf;
extern const api::Endpoint kSendWalletOtp;
extern const api::Endpoint kAddBalance;
extern const api::Endpoint kRefundBalance;
extern const api::Endpoint kDeleteBalance;
extern const api::Endpoint kUpdateBalance;
extern const api::Endpoint kSearchByPhoneCard;
extern const api::Endpoint kCheckBalance;
extern const api::Endpoint kSearchFoodCourtCust;
extern const api::Endpoint kGetCustomers;

// `customer_id` only when not empty, `search_str` only when given.
QCoro::Task<Json> searchCustomer(QString customerId, QWidget *context, std::optional<QString> searchTxt = std::nullopt,
                                 bool showProgress = false);
QCoro::Task<Json> getLedgerInfo(QString customerId, QDate startDate, QDate endDate, QWidget *context);
// Offline, "try again" asks again. A "file_url" that may not be opened
// (not https, or not the local test server) is taken out and the reply
// counts as refused ("success" 0).
QCoro::Task<Json> ledgerPDF(QString customerId, QDate startDate, QDate endDate, QWidget *context);
QCoro::Task<Json> sendWalletOTP(QString customerId, QWidget *context);
QCoro::Task<Json> addBalance(QString customerId, QString membershipId, QString amount, QString dateTime,
                             QString paymentMode, QWidget *context);
// As addBalance, with `order_id` "0".
QCoro::Task<Json> refundBalance(QString customerId, QString membershipId, QString amount, QString dateTime,
                                QString paymentMode, QWidget *context);
QCoro::Task<Json> deleteBalance(QString txnId, QString comment, QWidget *context);
QCoro::Task<Json> updateBalance(QString txnId, QString amount, QString comment, QWidget *context);
QCoro::Task<Json> searchByPhoneCard(QString text, QWidget *context);
QCoro::Task<Json> checkBalance(QString customerId, QString membershipId, QWidget *context);
QCoro::Task<Json> searchFoodCourtCust(QString phone, QWidget *context);
QCoro::Task<Json> getCustomers(int pageNo);

} // namespace walletAPI
