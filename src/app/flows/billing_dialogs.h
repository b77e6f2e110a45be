#pragma once
// The dialogs and item-entry calls the billing screen uses that other parts
// of the program provide (payment, loyalty, customer, tip, salesman, wallet,
// item search, quick discount, item entry). Each has one replaceable opener;
// the part that builds the dialog installs its own. Until then the stand-in
// below is opened through the dialog helper under the dialog's name, so
// tests script its answer with DialogScript; shown for real it says the
// dialog is not available in this version and closes with nothing.

#include "model/dish_order_pojo.h"
#include "model/dish_pojo.h"
#include "flows/payment_dialog_args.h"
#include "ui/common/dialog_helper.h"

#include <QFrame>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What a stand-in holds: the dialog's name as objectName, the arguments it
// was opened with and, for the payment dialog, the argument map.
class PendingDialog : public QFrame {
    Q_OBJECT
public:
    PendingDialog(const QString &key, QVariantMap args, PaymentDialogArgsPtr payment = {}, QWidget *parent = nullptr);
    const QVariantMap &args() const { return m_args; }
    PaymentDialogArgsPtr paymentArgs() const { return m_payment; }

    static const PendingDialog *of(const QWidget *content) { return qobject_cast<const PendingDialog *>(content); }

private:
    QVariantMap m_args;
    PaymentDialogArgsPtr m_payment;
};

namespace billingdlg {

using Opener = std::function<QCoro::Task<DialogResult>(QWidget *context, QVariantMap args)>;
using PaymentOpener = std::function<QCoro::Task<DialogResult>(QWidget *context, PaymentDialogArgsPtr args)>;

// Installs the opener of a dialog by name ("CardMembershipDialog", ...); an
// empty function restores the stand-in.
void install(const QString &key, Opener opener);
QCoro::Task<DialogResult> open(QWidget *context, QString key, QVariantMap args = {}, bool barrierDismissible = true);

// The payment dialog ("PaymentDialog"), modal, given the shared map.
void installPayment(PaymentOpener opener);
QCoro::Task<DialogResult> openPayment(QWidget *context, PaymentDialogArgsPtr args);

} // namespace billingdlg

// The item-entry calls of the billing screen, handed to the item punch
// service, the scale-code reader, the coupon line and the quick discount.
// Replaceable so a test can watch what the screen asks for.
struct BillingPunch {
    // Puts an item into the cart (prefill: the quantity preset, or nothing).
    std::function<QCoro::Task<void>(DishPojo item, QWidget *context, std::optional<QString> prefill)> dishClick;
    // The same with a modifier id preselected (a loyalty reward's item).
    std::function<QCoro::Task<void>(DishPojo item, QWidget *context, std::optional<QString> prefill,
                                    std::optional<QString> preId)>
        dishClickWithPre;
    // A weight or scale-label code.
    std::function<QCoro::Task<void>(QString code, QWidget *context)> capturbarcode;
    // The line editor of cart line `index` (offer: an offer line).
    std::function<QCoro::Task<void>(DishOrderPojo line, int index, QWidget *context, bool offer)> updateCartItem;
    // The coupon line for an item whose discountAmount and offers are set.
    std::function<QCoro::Task<std::optional<DishOrderPojo>>(DishPojo item, QWidget *context)> addCouponOffer;
    // Spreads the quick-discount dialog's map over the cart lines.
    std::function<QCoro::Task<void>(QWidget *context, QVariantMap discount)> applyToBill;

    static BillingPunch &current();
};
