#pragma once
// The payment dialog's settlement: the set-up after opening (numbers,
// settings, modes, offers, delivery restore), the quick settlement, the
// chain from the done action through salesman, tax number, discount PIN,
// UPI QR, wallets, loyalty and customer steps to the gateway and the record
// builder, and the part payment. Works on a PaymentModel; opens dialogs over
// `context`; closes the dialog through `close`.

#include "helper/request_ticket.h"
#include "rules/order_builder.h"
#include "rules/order_settlement.h"
#include "flows/sale_router.h"
#include "ui/placeorder/payment_model.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class PaymentController {
public:
    PaymentController(PaymentModel &model, QWidget *context);
    ~PaymentController();
    PaymentController(const PaymentController &) = delete;
    PaymentController &operator=(const PaymentController &) = delete;

    PaymentModel &model;
    QPointer<QWidget> context;
    // Closes the payment dialog: "added" or nothing.
    std::function<void(std::optional<QString>)> close;
    // The last buildjson result (tests and the dialog read it).
    std::optional<SaleResult> lastSale;

    QCoro::Task<void> getInfo();
    QCoro::Task<void> quickSettle();
    // The cashier's yes to a quick sale of the bill in the chosen mode.
    QCoro::Task<bool> quickSaleConfirmed();

    // Footer buttons. Each tap is one try: a tap while a try is on its way
    // does nothing, and a try that stores no sale leaves the bill as it was.
    QCoro::Task<void> mainButton();
    QCoro::Task<void> payNowButton();

    QCoro::Task<void> deliveryClick();
    QCoro::Task<void> doneClick();
    QCoro::Task<void> checkUPI();
    QCoro::Task<void> paymentDone();
    QCoro::Task<void> openLoyaltyDialog(bool forPartial);
    QCoro::Task<void> openBingageLoyalty(bool forPartial);
    // The wallet mode's dialog (canteen or customer wallet) and the steps
    // after it; false when it was closed without an answer.
    QCoro::Task<bool> walletStep();
    struct CustomerStep {
        std::optional<CustomerPojo> cust;
        bool openSplit = false;
        std::optional<double> walletBal;
        // Points the loyalty step redeemed, and whose: they go with the sale.
        std::optional<Json> pointJSON;
        std::optional<CustomerPojo> pointsMember;
    };
    QCoro::Task<void> openCustomerDialog(CustomerStep step);
    QCoro::Task<void> openCustomerDialog() { return openCustomerDialog(CustomerStep{}); }
    struct PayArgs {
        std::optional<Json> pointJSON;
        std::optional<std::vector<SplitPojo>> splitArray;
        std::optional<double> walletBal;
        // Whose wallet pays (the wallet dialog's customer).
        std::optional<CustomerPojo> walletOwner;
        // Whose points pointJSON redeems (the points dialog's customer).
        std::optional<CustomerPojo> pointsMember;
    };
    QCoro::Task<void> checkPayment(CustomerPojo customer, QString comment, PayArgs extra);
    QCoro::Task<void> checkPayment(CustomerPojo customer, QString comment)
    {
        return checkPayment(std::move(customer), std::move(comment), PayArgs{});
    }
    // The terminal or gateway step of the chosen mode, then the sale.
    QCoro::Task<void> allowOnlinePayment(CustomerPojo customer, QString comment, PayArgs extra);
    QCoro::Task<void> buildjson(CustomerPojo customer, QString comment, PayArgs extra, OptText transactionObj);

    // Part payment (the footer's button: one try, as above).
    QCoro::Task<void> btnPartialClick();
    struct PartialStep {
        std::optional<CustomerPojo> c;
        std::optional<QString> payAmt;
        std::optional<Json> pointJSON;
    };
    QCoro::Task<void> partialClick(PartialStep step);

    // The customer display's discount message ("discount_dialog").
    QCoro::Task<void> updateSecondScreenOnDiscount();
    // Rebuilds the cash chips for the current total.
    QCoro::Task<void> setAmountChip();

    // The record builder's input for the current state.
    OrderBuildInput buildInput(const CustomerPojo &customer, const QString &comment, const PayArgs &extra,
                               const OptText &transactionObj) const;
    // The sale's loyalty redemption: own points of `extra`, else the outside
    // programme's answer with what the bill discount took off for it.
    std::optional<Redemption> redemptionOf(const PayArgs &extra) const;
    // The terminal step of this bill: its mode, number and what it pays.
    settlement::Try terminalTry() const;

private:
    using Step = QCoro::Task<void> (PaymentController::*)();
    QCoro::Task<void> oneTry(Step step);
    QCoro::Task<void> mainStep();
    QCoro::Task<void> payNowStep();
    QCoro::Task<void> partialStep();
    void toast(const QString &key) const;
    QString t(const QString &key) const;
    QString payableText() const;
    CustomerPojo walkInCustomer() const;
    CustomerPojo customerFromLoyaltyMaps() const;
    bool bingageActive() const;
    // The customer rules of the sale (free and pay-later sales, delivery
    // orders, customer required, service packages) after a loyalty step:
    // the customer dialog when they are not met, else checkPayment.
    bool customerStillNeeded(const CustomerPojo &c) const;
    QCoro::Task<void> settleAfterLoyalty(CustomerPojo c, PayArgs extra = {});
    QCoro::Task<bool> deliveryChoicesMissing();
    QCoro::Task<void> sendToDisplays(QString kind, Json members);
    // The UPI QR of the payable amount (also on the second display) when the
    // selected mode is the one UPI is set up for.
    enum class UpiAnswer { NotUpi, Continue, Stop, Gone };
    QCoro::Task<UpiAnswer> askUpiQr(QString selModeId);
    // Cleared when the controller goes: running steps stop after their wait.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<OrderBuilder::SaleOnce> m_once = std::make_shared<OrderBuilder::SaleOnce>();
    OneAtATime m_taps;
    bool m_closed = false; // a try closed the dialog
    std::shared_ptr<SalePrinter> m_printer;
};
