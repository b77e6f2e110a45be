/*
 * Takes the terminal payment that must come before a settlement and remembers it until that
 * settlement is in. A slot joins a cell in memory to a name in the database: order slots share
 * their cell through one static map, while a sale's slot points into the sale's own identity.
 * terminalStep looks at the slot first, charges only when it is empty, and keeps the new payment
 * before it returns. settled and saleSettled then empty the cell and drop the stored row. The
 * charge helpers in between decide whether a stored order may change its payment mode without
 * changing its total.
 */
#include "rules/order_settlement.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "database/db_kept_payment.h"
#include "database/key_const.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "model/bounded_json.h"
#include "model/record_rules.h"
#include "rules/pay_mode_rules.h"
#include "rules/payment_integrate_helper.h"

#include <QCryptographicHash>

#include <exception>
#include <map>

namespace settlement {

namespace {

// Handing out the same cell for the same order is what lets a payment kept by one dialog be seen
// by another.
std::map<QString, std::shared_ptr<Kept>> &orderSlots()
{
    static std::map<QString, std::shared_ptr<Kept>> byOrder;
    return byOrder;
}

// Order ids are the outlet's: another outlet's order of the same id is another order.
QString keyOf(const QString &orderId)
{
    // Trimming makes " 12 " and "12" one order; with rest_id 7 both give "order/7/12".
    return QStringLiteral("order/") + KeyConst::retriveString(QStringLiteral("rest_id")) + QLatin1Char('/')
         + orderId.trimmed();
}

QString saleKey() { return QStringLiteral("sale/") + KeyConst::retriveString(QStringLiteral("rest_id")); }

// The bill on the billing screen by its lines: a payment taken for one
// customer's goods is never found for another's after a restart.
QString cartKey()
{
    // A line adds its dish id, quantity, unit price and price, such as "12|2|50|100;". Changing a
    // quantity or the order of the lines therefore gives another key, and a payment stored under
    // the old one is no longer found by it.
    QByteArray lines;
    for (const DishOrderPojo &l : AppConst::dishorederlist)
        lines += QStringLiteral("%1|%2|%3|%4;")
                     .arg(l.dishid.value_or(QString()), l.qty.value_or(QString()), l.priceperdish.value_or(QString()),
                          l.price.value_or(QString()))
                     .toUtf8();
    return saleKey() + QLatin1Char('/')
         + QString::fromLatin1(QCryptographicHash::hash(lines, QCryptographicHash::Sha256).toHex());
}

} // namespace

Slot::Slot() : m_kept(std::make_shared<Kept>()) {}

// A null cell is replaced by an empty one, so dereferencing a newly built slot is valid even when
// nothing was handed in.
Slot::Slot(std::shared_ptr<Kept> kept, QString name) : m_kept(std::move(kept)), m_name(std::move(name))
{
    if (!m_kept) m_kept = std::make_shared<Kept>();
}

// Memory is written before the database, so a failing write still leaves the payment to every
// holder of this cell. The method can be const because it changes the shared cell, not the slot.
void Slot::keep(const SaleIdentity::TerminalPayment &paid) const
{
    *m_kept = paid;
    if (m_name.isEmpty()) return;
    try {
        DBKeptPayment::keep(m_name, paid);
    } catch (const std::exception &e) {
        // The payment stays kept for this run of the till.
        api::consoleLine(QStringLiteral("terminal payment not stored: ") + QString::fromUtf8(e.what()));
    }
}

void Slot::spend() const
{
    m_kept->reset();
    if (m_name.isEmpty()) return;
    try {
        DBKeptPayment::drop(m_name);
    } catch (const std::exception &e) {
        api::consoleLine(QStringLiteral("spent terminal payment not dropped: ") + QString::fromUtf8(e.what()));
    }
}

Slot forOrder(const QString &orderId)
{
    // An order without an id keeps nothing: it could be taken for another.
    if (orderId.trimmed().isEmpty()) return Slot();
    const QString key = keyOf(orderId);
    // This is a reference into the map, so filling it below also fills the entry. The database is
    // read on the first request only; if that read throws, the entry stays null and the next call
    // tries again.
    std::shared_ptr<Kept> &kept = orderSlots()[key];
    if (!kept) kept = std::make_shared<Kept>(DBKeptPayment::find(key));
    return Slot(kept, key);
}

void forgetAll()
{
    // The cells are emptied before the map is cleared, because a dialog may still own one and
    // would otherwise go on seeing its payment.
    for (auto &[key, kept] : orderSlots())
        if (kept) kept->reset();
    orderSlots().clear();
}

void settled(const QString &orderId)
{
    if (orderId.trimmed().isEmpty()) return;
    // A dialog still holding the slot sees it spent too.
    forOrder(orderId).spend();
    // Erased only after the spend, since forOrder puts the entry back if it was absent. The next
    // forOrder then reads the database afresh.
    orderSlots().erase(keyOf(orderId));
}

Slot forSale(const std::shared_ptr<SaleIdentity> &sale)
{
    if (!sale) return Slot();
    // The till restarted after a try took a payment for this bill.
    if (!sale->terminalPaid) {
        // The name is worked out only while no payment is held. Once one is, it stays as it was,
        // so later edits to the cart cannot part the payment from its stored row.
        sale->keptSlot = cartKey();
        sale->terminalPaid = DBKeptPayment::find(sale->keptSlot);
    }
    // The pointer aims at the payment inside the sale but shares ownership of the whole sale, so
    // the slot keeps the sale alive.
    return Slot(std::shared_ptr<Kept>(sale, &sale->terminalPaid), sale->keptSlot);
}

void saleSettled(const std::shared_ptr<SaleIdentity> &sale)
{
    if (!sale) return;
    // Uses the remembered name rather than a new cartKey, which would differ if the cart has
    // changed or been cleared by now.
    Slot(std::shared_ptr<Kept>(sale, &sale->terminalPaid), sale->keptSlot).spend();
}

std::optional<std::pair<QString, QString>> terminalOf(const std::optional<PaymentMode> &mode)
{
    if (!mode) return std::nullopt;
    return paymodes::gatewayOf(*mode);
}

double modeCharge(const Money &money, const std::optional<PaymentMode> &mode, double before, bool chargesOn)
{
    if (!chargesOn || !mode || !mode->perCharge || mode->perCharge->isEmpty()) return 0;
    const double percent = Money::parse(mode->perCharge);
    if (percent <= 0) return 0;
    // For example, 250 before the charge at 2.5 percent gives 250 * 2.5 / 100 = 6.25, then rounded
    // by the outlet's money rule.
    return money.r(before * percent / 100);
}

double storedModeCharge(const Money &money, const std::optional<QString> &extraCharges)
{
    const Json rows = rec::parseBoundedOrDiscarded(extraCharges.value_or(QString()).toStdString());
    if (!rows.is_array()) return 0;
    // Summed in whole units so that adding rows gathers no floating-point error. Rows of another
    // type are passed over, and text that is no array counts as no charge.
    int64_t sum = 0;
    for (const Json &row : rows) {
        if (!row.is_object() || rec::textFormIfPresent(row, "type").value_or(QString()) != QLatin1String("payment_mode_wise"))
            continue;
        sum += money.units(Money::parse(rec::textFormIfPresent(row, "charges_value")));
    }
    return money.fromUnits(sum);
}

bool changeKeepsCharge(const Money &money, const std::optional<QString> &extraCharges, double grandTotal,
                       const PaymentMode &to, bool chargesOn)
{
    const double old = storedModeCharge(money, extraCharges);
    // The old charge is taken off first so both modes are measured on the same base. A total of
    // 102 holding a charge of 2 leaves 100: a 2 percent mode gives 2 again and is allowed, a 3
    // percent mode gives 3 and is not.
    const double next = modeCharge(money, to, grandTotal - old, chargesOn);
    return money.units(old) == money.units(next);
}

namespace {

bool keptFits(const SaleIdentity::TerminalPayment &paid, const std::optional<std::pair<QString, QString>> &gw,
              const QString &amount)
{
    // Amounts are compared as text, so "100" does not match "100.00"; a try must format its amount
    // the same way each time. A mode without a gateway never fits.
    return gw && paid.provider == gw->first && paid.kind == gw->second && paid.amount == amount;
}

} // namespace

QString keptNotice(const Slot &kept, const QString &key, const QWidget *context)
{
    if (!kept || !*kept) return QString();
    const SaleIdentity::TerminalPayment &paid = **kept;
    const QString mode = paid.modeName.isEmpty() ? paid.provider : paid.modeName;
    const QString text = AppLocalizations::isInitialized() ? AppLocalizations::of(context).translate(key) : QString();
    // Without a translation the key itself is shown, followed by the amount and the mode, so the
    // cashier still sees what was paid.
    return (text.isEmpty() ? key + QStringLiteral(" %1 %2") : text).arg(paid.amount, mode);
}

QString keptRefusal(const Try &t, const Slot &kept)
{
    if (!kept || !*kept || keptFits(**kept, terminalOf(t.mode), t.amount)) return QString();
    return keptNotice(kept, QStringLiteral("terminal_payment_kept"), t.context.data());
}

namespace {

// Payments kept for other bills of the billing screen before a restart, in
// the mode this bill is about to be charged in: the cashier is told of each
// (to void it at the terminal) and it is set aside, never used for this bill.
void setAsideOtherBills(const Slot &kept, const std::pair<QString, QString> &gw, QWidget *context)
{
    const QString sales = saleKey();
    // The slash ends the outlet id, so outlet 7 does not match "sale/71/...". Order slots and
    // unnamed slots stop here.
    if (!kept.name().startsWith(sales + QLatin1Char('/'))) return;
    std::vector<std::pair<QString, SaleIdentity::TerminalPayment>> rows;
    try {
        rows = DBKeptPayment::under(sales);
    } catch (const std::exception &e) {
        api::consoleLine(QStringLiteral("kept payments not read: ") + QString::fromUtf8(e.what()));
    }
    for (const auto &[slot, paid] : rows) {
        // Payments taken through another provider or kind stay stored.
        if (slot == kept.name() || paid.provider != gw.first || paid.kind != gw.second) continue;
        const QString mode = paid.modeName.isEmpty() ? paid.provider : paid.modeName;
        const QString key = QStringLiteral("terminal_payment_set_aside");
        const QString text = AppLocalizations::isInitialized() ? AppLocalizations::of(context).translate(key) : QString();
        ApiResponse().showMsg(context,
                              (text.isEmpty() ? key + QStringLiteral(" %1 %2 %3") : text).arg(paid.amount, mode, paid.txn));
        api::consoleLine(QStringLiteral("kept payment set aside: %1 %2 %3 %4").arg(slot, paid.amount, mode, paid.txn));
        // Dropped only after the cashier was told, and each row has its own try, so one failing
        // drop does not hold up the others.
        try {
            DBKeptPayment::drop(slot);
        } catch (const std::exception &e) {
            api::consoleLine(QStringLiteral("kept payment not set aside: ") + QString::fromUtf8(e.what()));
        }
    }
}

} // namespace

// Both arguments are taken by value because the coroutine uses them after it suspends; the copied
// slot still shares its cell.
QCoro::Task<Step> terminalStep(Try t, Slot kept)
{
    const QString refusal = keptRefusal(t, kept);
    if (!refusal.isEmpty()) {
        ApiResponse().showMsg(t.context.data(), refusal);
        co_return Step{};
    }
    const std::optional<std::pair<QString, QString>> gw = terminalOf(t.mode);
    if (!gw) co_return Step{true, std::nullopt};
    const Kept &paid = *kept;
    if (paid) co_return Step{true, paid->txn}; // it fits: the refusal above let it through
    setAsideOtherBills(kept, *gw, t.context.data());
    PaymentIntegrateHelper helper;
    helper.provider = gw->first;
    helper.paymentType = gw->second;
    helper.orderNo = t.orderNo;
    helper.token = t.token;
    helper.amount = t.amount;
    helper.context = t.context;
    const std::optional<QString> txn = co_await helper.initIntegrate();
    // No transaction text means nothing was taken, so the settlement must not be sent and nothing
    // is kept.
    if (!txn || txn->isEmpty()) co_return Step{};
    // Kept before the caller hears of it, so the payment is already remembered if the settlement
    // then fails.
    kept.keep(SaleIdentity::TerminalPayment{gw->first, gw->second, t.amount, *txn, t.mode.type.value_or(QString())});
    co_return Step{true, txn};
}

} // namespace settlement
