#pragma once
// The terminal or gateway step of every road that settles an order:
// checkout, the bill counter, the delivery and online order payment and
// "delivered", Complete Payment and the change of payment type.
//
// A payment mode mapped to a card terminal or a payment gateway takes the
// payment before the settlement goes to the server. A payment taken on a try
// whose settlement did not go in is kept, in the till's database too: the
// next try of the same amount in the same way, also after a restart, settles
// with it instead of charging the customer again.

#include "billing/money.h"
#include "helper/sale_identity.h"
#include "model/master_records.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace settlement {

using Kept = std::optional<SaleIdentity::TerminalPayment>;

// Where a try's payment is kept until its settlement is in: shared by the
// dialogs that settle the same order or sale, and stored under its name.
class Slot {
public:
    Slot();
    Slot(std::shared_ptr<Kept> kept, QString name);
    Kept &operator*() const { return *m_kept; }
    Kept *operator->() const { return m_kept.get(); }
    explicit operator bool() const { return m_kept != nullptr; }
    const QString &name() const { return m_name; }
    // A payment was taken: kept here and in the database.
    void keep(const SaleIdentity::TerminalPayment &paid) const;
    // Its settlement is in, or it was voided: spent here and in the database.
    void spend() const;

private:
    std::shared_ptr<Kept> m_kept;
    QString m_name; // empty: kept for this try's dialogs alone
};

// The slot of an order the server holds (by the outlet and its id),
// whichever road or dialog settles it.
Slot forOrder(const QString &orderId);
// The order's settlement is in: the payment kept for it is spent.
void settled(const QString &orderId);
// The slot of the sale on the billing screen (its identity keeps it),
// stored under the bill it is for: after a restart only the same bill rung
// again finds it.
Slot forSale(const std::shared_ptr<SaleIdentity> &sale);
// The sale was stored, or its cart cleared once its payment was voided.
void saleSettled(const std::shared_ptr<SaleIdentity> &sale);
// The slots held in memory are dropped, as at a fresh start of the till:
// the stored payments stay for the next read.
void forgetAll();

// The terminal or gateway of the mode ({provider, kind}); nothing for a
// mode settled without one.
std::optional<std::pair<QString, QString>> terminalOf(const std::optional<PaymentMode> &mode);

// The extra charge a mode puts on what it pays, when the outlet's mode-wise
// charges are on: its percentage of the amount before the charge.
double modeCharge(const Money &money, const std::optional<PaymentMode> &mode, double before, bool chargesOn);
// The mode-wise extra charge a stored order carries (its extra_charges rows).
double storedModeCharge(const Money &money, const std::optional<QString> &extraCharges);
// The change of a stored order's payment mode sends the new mode alone, so
// the order keeps its total: allowed only when the new mode would put the
// same charge on what the order pays as the old one did.
bool changeKeepsCharge(const Money &money, const std::optional<QString> &extraCharges, double grandTotal,
                       const PaymentMode &to, bool chargesOn);

struct Try {
    PaymentMode mode;
    QString orderNo, token;
    QString amount; // at the outlet's decimals, as the customer pays it
    QPointer<QWidget> context;
};

struct Step {
    bool go = false;            // false: nothing was taken and nothing may be sent
    std::optional<QString> txn; // the transaction text, for a terminal mode
};

// Why a try may not go while the slot keeps a payment taken another way or
// for another amount: the customer has paid that, so the bill is finished
// with it, or it is voided at the terminal and the bill cleared first.
// Empty when the try may go.
QString keptRefusal(const Try &t, const Slot &kept);
// The payment the slot keeps in the words of the text `key` (its amount,
// then its mode); empty when the slot keeps none.
QString keptNotice(const Slot &kept, const QString &key, const QWidget *context);

// A try the kept payment refuses goes nowhere (the refusal is shown). Else a
// mode without a terminal goes on with no transaction, and a terminal mode
// goes on with the payment kept in the slot when it was taken the same way
// for the same amount, else with a new one, which the slot then keeps.
QCoro::Task<Step> terminalStep(Try t, Slot kept);

} // namespace settlement
