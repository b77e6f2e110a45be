#pragma once
// The checkout's dialogs that live in other parts of the program (customer,
// loyalty and wallet dialogs, the staff PIN gates, the e-mail and phone
// dialogs, the free-item picker, the PDF invoice and the digital receipt),
// each behind one replaceable opener. The PIN gates come installed with the
// staff PIN dialogs. Their own files install the real
// openers from a static initializer:
//
//   static const bool reg = paymentdialogs::install([](paymentdialogs::Openers &o) {
//       o.customer = [](QWidget *ctx, paymentdialogs::CustomerArgs a) -> QCoro::Task<...> { ... };
//   });
//
// While an opener is missing, opening it shows the "not available in this
// version" message and answers nothing: the chain stops there, nothing is
// pretended.

#include "model/customer_records.h"
#include "model/dish_pojo.h"
#include "model/record_rules.h"
#include "model/send_order_pojo.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace paymentdialogs {

// CustomerDialog.
struct CustomerArgs {
    bool partPayment = false;
    bool isPackExist = false;
    QString deliveryType; // the delivery type text for a delivery order, else ""
    QString modeName;
    std::optional<CustomerPojo> customer;
    std::optional<Json> gstDetail;
};
struct CustomerAnswer {
    QString comment;
    CustomerPojo cust;
    bool applyLoyalty = false;
};

// CustLoyaltyDialog: "skip", a customer, or a map {"cust", "payamt", "json", "balLoyalty"}.
struct LoyaltyArgs {
    bool isPackExist = false;
    std::optional<CustomerPojo> cardMembership;
    bool forPartial = false;
    QString deliveryType;
    QString payable;
    bool atCheckout = false;
};
struct LoyaltyAnswer {
    enum class Kind { skip, customer, map } kind = Kind::skip;
    CustomerPojo cust;
    Json map = Json::object(); // "cust" is a customer object
};

// Wallet dialogs (food court, canteen, customer wallet): {"cust", "bal"}.
struct WalletAnswer {
    CustomerPojo cust;
    std::optional<double> bal;
};

// BingageLoyaltyDialog: the text "skip" (a JSON string) or its map
// {"action", "payAmt", "custName", "custPhone"}.
using BingageAnswer = Json;

struct Openers {
    std::function<QCoro::Task<std::optional<CustomerAnswer>>(QWidget *, CustomerArgs)> customer;
    std::function<QCoro::Task<std::optional<LoyaltyAnswer>>(QWidget *, LoyaltyArgs)> custLoyalty;
    std::function<QCoro::Task<std::optional<BingageAnswer>>(QWidget *, std::optional<CustomerPojo>, QString)> bingage;
    std::function<QCoro::Task<std::optional<WalletAnswer>>(QWidget *, QString payable)> foodCourtWallet;
    std::function<QCoro::Task<std::optional<WalletAnswer>>(QWidget *, QString payable)> canteenWallet;
    std::function<QCoro::Task<std::optional<WalletAnswer>>(QWidget *, QString payable)> custWallet;
    // WaiterLoginDialog as the manual-discount gate: true once the PIN (or
    // the manager's card) of the setting pinKey was entered.
    std::function<QCoro::Task<bool>(QWidget *, QString pinKey)> discountPin;
    // PinLoginDialog: true once the PIN of pinKey was entered.
    std::function<QCoro::Task<bool>(QWidget *, QString title, QString pinKey)> pinLogin;
    // EmailDialog / PhoneDialog: the entered text, or nothing.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *, QString prefill)> email;
    std::function<QCoro::Task<std::optional<QString>>(QWidget *)> phone;
    // FreeItemDialog: the chosen item, or nothing.
    std::function<QCoro::Task<std::optional<DishPojo>>(QWidget *, std::vector<DishPojo>, std::optional<DishPojo>)>
        freeItem;
    // InvoicePdfGenerator: the document's bytes (throws with the error text).
    std::function<QCoro::Task<QByteArray>(Json shop, QByteArray logo, std::shared_ptr<SendOrderPojo>)> invoicePdf;
    // The platform's PDF share.
    std::function<QCoro::Task<void>(QByteArray pdf, QString fileName)> sharePdf;
    // DigitalReceiptHelper.shareOnWA / share.
    std::function<QCoro::Task<void>(std::shared_ptr<SendOrderPojo>, QWidget *, QString kind)> shareOnWA;
    std::function<QCoro::Task<void>(std::shared_ptr<SendOrderPojo>)> share;
};

Openers &openers();
// Runs fn on the table (for static initializers); returns true.
bool install(const std::function<void(Openers &)> &fn);

// The "not available in this version" message.
void notAvailable(QWidget *ctx);

} // namespace paymentdialogs
