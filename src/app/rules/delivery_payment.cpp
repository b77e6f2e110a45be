/*
 * Holds the money side of settling one order and recomputes it on each choice. The constructor
 * fixes the amount to pay, setModes fills the list that tapMode indexes (so it has to run first),
 * and a tap restarts from the stored totals before it rounds. Chips and typing both end in
 * setCashText, which works out the change again. The method result only reads this state and turns
 * it into the JSON map, so it belongs after the last tap or edit.
 */
#include "rules/delivery_payment.h"
#include "model/bounded_json.h"

#include "rules/bill_counter_payment.h"
#include "rules/cash_tender.h"
#include "rules/order_repricing.h"
#include "rules/order_settlement.h"
#include "rules/pay_mode_rules.h"
#include "rules/round_helper.h"
#include "rules/weight_helper.h"

#include <cmath>

using ordertext::num;

DeliveryPayment::DeliveryPayment(Order_DetailPojo order, double due, Settings settings, RoundRule rule,
                                 PrintFormat format)
    : m_order(std::move(order)), m_settings(std::move(settings)), m_rule(rule), m_format(std::move(format))
{
    // The text in m_amountToPay stays unrounded for the life of the object. The numbers m_payable
    // and m_grand derived from it may be rounded, and tapMode resets them from the texts.
    m_amountToPay = m_order.grandTotal.value_or(QString());
    // A customer-app order with parts paid and no flag is part-paid too: what
    // is left is due, and the new part closes the order at its grand total.
    if (partPaymentMode()) m_amountToPay = rec::numberText(due);
    m_payable = num(m_amountToPay);
    m_grand = num(m_order.grandTotal);
}

PaymentMode DeliveryPayment::walletMode(const QString &name)
{
    PaymentMode m;
    // walletSelected recognises the wallet by this id alone, so both places must keep the same
    // value.
    m.id = QStringLiteral("-6");
    m.type = name;
    m.isRoundingOn = QStringLiteral("off");
    m.fcWalletType = QStringLiteral("no");
    return m;
}

void DeliveryPayment::setModes(std::vector<PaymentMode> stored)
{
    // The balance of a part-paid order is a part too: free, pay later and
    // the food-court wallets settle only a whole bill by their own steps.
    // The outlet's wallet below is debited here for exactly what is due.
    m_modes = partPaymentMode() ? paymodes::partModes(std::move(stored)) : std::move(stored);
    // The wallet is appended after the part-payment filter has run, so it is still offered for a
    // part-paid order.
    const QString type = m_order.orderType.value_or(QString());
    const bool ownChannel = type != QLatin1String("customer_app") && !m_settings.onlinePlatforms.contains(type);
    if (ownChannel && m_settings.walletOn) m_modes.push_back(walletMode(m_settings.walletName));
}

bool DeliveryPayment::partPaymentMode() const
{
    if (ordertext::partPaid(m_order)) return true;
    if (m_order.orderType != QStringLiteral("customer_app")) return false;
    const QString text = m_order.partPaymentAmt.value_or(QString());
    // Unreadable text comes back as something other than an array and counts as no parts, like an
    // empty list.
    const Json list = rec::parseBoundedOrDiscarded(ss(text));
    return list.is_array() && !list.empty();
}

double DeliveryPayment::subtotal() const { return num(m_order.amount); }

bool DeliveryPayment::cashMode() const { return cashchips::isCash(m_mode); }

bool DeliveryPayment::walletSelected() const { return m_mode && m_mode->id == QStringLiteral("-6"); }

QString DeliveryPayment::fmt(double amount) const { return ordertext::fmt(m_format, amount); }

double DeliveryPayment::rounded(double amount) const
{
    // The rule's result passes through the print format and back, so the number used in sums is
    // the one the format shows.
    return num(m_format.setFormat(rec::numberText(m_rule.apply(amount))));
}

void DeliveryPayment::tapMode(size_t index)
{
    if (index >= m_modes.size()) return;
    const PaymentMode tapped = m_modes[index];
    // Modes are compared by id, so a second tap on the selected one deselects it.
    if (m_mode && m_mode->id == tapped.id) {
        m_mode.reset(); // the cash field keeps its text
    } else {
        m_mode = tapped;
        if (cashMode())
            setAmountChip();
        else
            m_cash.clear();
    }
    // Start again from the stored amounts. Without this, switching between modes would round an
    // already rounded figure and keep an old m_rounding.
    m_grand = num(m_order.grandTotal);
    m_payable = num(m_amountToPay);
    m_rounding = 0;
    if (m_mode && m_settings.roundOn && paymodes::takesCashRounding(*m_mode)) {
        const double g = rounded(m_grand);
        // The rounding is signed: a grand total of 99.60 rounded to 100 gives 0.40, and 100.40
        // rounded to 100 gives -0.40.
        m_rounding = g - m_grand;
        m_grand = g;
        m_payable = rounded(m_payable);
    }
    // Has to come after the rounding, because the change is measured against m_payable.
    cashListener();
}

void DeliveryPayment::setAmountChip()
{
    m_chips.clear();
    if (!cashMode()) return;
    const double amount = num(m_amountToPay);
    m_chips = cashchips::build(m_format, amount, WeightHelper::amountChipsFor(m_format, amount), m_customLabel);
}

void DeliveryPayment::tapAmountChip(const QString &chip)
{
    // Besides ignoring unknown texts, this guarantees that m_chips is not empty when back() is
    // read below.
    if (!m_chips.contains(chip)) return;
    if (chip == m_chip) {
        m_chip.clear();
        m_custom = false;
        return;
    }
    m_chip = chip;
    // The last chip stands for a custom amount: it empties the cash text for typing, while the
    // others fill in their own text.
    m_custom = chip == m_chips.back();
    setCashText(m_custom ? QString() : chip);
}

void DeliveryPayment::setCashText(const QString &text)
{
    m_cash = text;
    cashListener();
}

void DeliveryPayment::cashListener()
{
    // Cleared first, so that leaving cash mode also drops the change of the earlier mode.
    m_changeDue = 0;
    if (cashMode()) m_changeDue = cashtender::change(m_cash, m_payable);
}

bool DeliveryPayment::cashShort(const Money &money) const
{
    return cashMode() && cashtender::isShort(money, m_cash, m_payable);
}

std::optional<std::pair<QString, QString>> DeliveryPayment::gateway() const
{
    // Every terminal and gateway mode, as checkout has them.
    return settlement::terminalOf(m_mode);
}

Json DeliveryPayment::result(const std::optional<QString> &txnId, const QDateTime &paidAt) const
{
    const bool cash = cashMode();
    const bool part = partPaymentMode();
    const bool withTxn = txnId && !txnId->isEmpty();
    Json r = Json::object();
    r["cash"] = cash ? ss(m_cash) : std::string();
    r["changeCash"] = cash && !m_cash.isEmpty() ? ss(rec::numberText(m_changeDue)) : std::string();
    if (m_rounding != 0) {
        const RoundHelper::RuleIds ids = RoundHelper::ruleIds();
        Json o = Json::object();
        o["rounding_id"] = ss(ids.id);
        o["cash_rounding"] = ss(fmt(m_rounding));
        o["interval_val"] = ss(ids.interval);
        o["original_total"] = ss(fmt(m_payable - m_rounding));
        r["rounding"] = ss(rec::dump(o));
    } else {
        r["rounding"] = nullptr;
    }
    if (part) {
        Json list = rec::parseBoundedOrDiscarded(ss(m_order.partPaymentAmt.value_or(QString())));
        // A flagged order without a readable list starts one.
        if (!list.is_array()) list = Json::array();
        const QString at = paidAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        Json partEntry = Json::object();
        partEntry["payment_mode"] = m_mode ? rec::j(m_mode->id) : Json(nullptr);
        partEntry["payment_mode_text"] = m_mode ? rec::j(m_mode->type) : Json(nullptr);
        // The part records what is paid now, after rounding, while "grand" further down stays the
        // total of the whole order.
        partEntry["amount"] = ss(fmt(m_payable));
        partEntry["paid_at"] = ss(at);
        if (withTxn) partEntry["txn_id"] = ss(*txnId);
        list.push_back(partEntry);
        r["partArray"] = ss(rec::dump(list));
        r["lastUpdate"] = ss(at);
        // The order keeps its own pay mode. The mode chosen for this part is stored only in the
        // part's entry.
        r["payMode"] = rec::j(m_order.payMode);
    } else {
        r["partArray"] = nullptr;
        r["lastUpdate"] = nullptr;
        r["payMode"] = m_mode ? rec::j(m_mode->id) : Json(nullptr);
    }
    r["grand"] = ss(rec::numberText(m_grand));
    // For a part payment the transaction id already sits in the part's entry, so it is not
    // repeated at the top level.
    if (withTxn && !part) r["txn_id"] = ss(*txnId);
    return r;
}
