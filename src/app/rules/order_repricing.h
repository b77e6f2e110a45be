#pragma once
// The re-pricing of a placed order whose lines were reduced: a bill offer or
// a manual bill discount on the remaining lines, the order's own charges,
// cash rounding, the taxes lowered by the discount, and the update payload
// that "update_order" carries, with the amount that goes back.
//
// The state is that of the re-pricing dialog without its widgets: the
// dialog forwards every edit and tap here and draws what this holds. Field
// texts live here too, so a listener that caps its field says so by
// changing the text it holds.

#include "billing/round_rule.h"
#include "model/master_records.h"
#include "model/order_records.h"
#include "model/tax_records.h"
#include "rules/print_format.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// What the update order screen hands over for the remaining lines.
struct RepricingInput {
    QString grand;               // total after line discounts, plain number text
    QString sub;                 // total without tax, plain number text
    double itemDisc = 0;         // the lines' own discounts
    std::optional<QString> offerId; // the lines' offer ids joined by ",", nothing when none
    Order_DetailPojo order;
    QString orderId;
    std::vector<Tax> taxes;      // summed per tax
    QString cancelIds;           // ids of the lines taken out, joined by ","
    // Units already returned, by dish id (get_order_returns), from any till.
    std::map<QString, int> returned;
};

class OrderRepricing {
public:
    // roundOn: the switch isRoundFmt; rule: the outlet's rule used while it
    // is on; format: the outlet's amount form (rounded totals are read back
    // from it, as the payment dialogs show them).
    OrderRepricing(RepricingInput input, bool roundOn, RoundRule rule, PrintFormat format);

    // Which discount controls are offered (decided once, at opening):
    // the stored bill offers for the remaining total when the lines carry
    // no offer; the manual discount when there is none and the per-client
    // switch is off.
    void setOffers(std::vector<DiscountPojo> offers, bool perClientSwitch);

    const RepricingInput &input() const { return m_in; }
    bool roundOn() const { return m_roundOn; }
    const std::vector<DiscountPojo> &offers() const { return m_offers; }
    bool manualShown() const { return m_manual; }
    QString lineOfferIds() const { return m_in.offerId.value_or(QString()); }

    // --- the manual discount -------------------------------------------------------
    QString kind() const { return m_kind; } // "per", "amount" or ""
    void chooseKind(const QString &kind);
    // "5", "10", "20", "25" and the custom chip (its label given by the dialog).
    QStringList chips() const { return m_chips; }
    void setCustomChipLabel(const QString &label);
    QString chosenChip() const { return m_chip; }
    bool customChosen() const { return !m_chip.isEmpty() && m_chip == m_chips.back(); }
    void tapChip(const QString &chip);

    // --- bill offers -------------------------------------------------------------
    const std::optional<DiscountPojo> &chosenOffer() const { return m_offer; }
    void tapOffer(size_t index);

    // --- the two fields (their listeners run on every change) ----------------------
    QString percentText() const { return m_perText; }
    QString amountText() const { return m_amountText; }
    void setPercentText(const QString &text);
    void setAmountText(const QString &text);

    // --- results of the last calculation -------------------------------------------
    double grandTotal() const { return m_grandTotal; }
    QString grandTotalText() const; // plain number text
    double subtotal() const { return m_subtotal; }
    double billDiscount() const { return m_billDiscount; }
    double billPercent() const { return m_billPercent; }
    // What the order's earlier bill discount (or redeemed points) took off
    // the remaining lines; it stays on them.
    double carriedDiscount() const { return m_carried; }
    // The bill discount the update sends: the earlier one and the new one.
    double billDiscountSent() const { return m_carried + m_billDiscount; }
    double totalDiscount() const { return billDiscountSent() + m_in.itemDisc; }
    double roundOff() const { return m_roundOff; }
    const std::vector<Tax> &taxesAfter() const { return m_taxesAfter; }
    // The order's charges as they stand on it.
    QString serviceCharge() const { return m_in.order.serviceCharge.value_or(QString()); }
    QString packagingCharge() const { return m_in.order.packagingCharge.value_or(QString()); }

    // The totals again from the inputs and the current discount.
    void setDiscount();

    // The amount that goes back: what was paid on the order, less what
    // returns already gave back, beyond what the customer keeps at the new
    // grand total; never below 0 (nothing on an unpaid order).
    double refundAmount() const;
    // The "update_order" payload (the confirmation adds its own members).
    Json payload() const;
    QString fmt(double amount) const;

private:
    void applyDiscountOnTax();
    double g() const;
    bool percentListens() const;
    bool amountListens() const;

    RepricingInput m_in;
    bool m_roundOn;
    RoundRule m_rule;
    PrintFormat m_format;
    std::vector<DiscountPojo> m_offers;
    bool m_manual = false;
    std::optional<DiscountPojo> m_offer;
    QString m_kind;
    QStringList m_chips;
    QString m_chip;
    QString m_perText, m_amountText;

    // The remaining lines after the order's own discounts, and its text.
    double m_goods = 0;
    QString m_goodsText;
    double m_carried = 0;
    double m_grandTotal = 0;
    double m_subtotal = 0;
    double m_billDiscount = 0;
    double m_billPercent = 0;
    double m_roundOff = 0;
    std::vector<Tax> m_taxesAfter;
};

// The amounts of a few shared order texts.
namespace ordertext {
// A text's number; empty, "." and unreadable texts give 0.
double num(const QString &text);
double num(const OptText &text);
// The amount in the outlet's display form.
QString fmt(const PrintFormat &format, double amount);
// What a part-paid order has been paid so far: the sum of the "amount"
// members of its part-payment list (0 for a missing or unreadable list).
double partPaidSum(const Order_DetailPojo &order);
// Whether the order still has a balance open.
bool partPaid(const Order_DetailPojo &order);
// Nothing was paid for the bill: held unpaid (pay mode "-1", or a payment
// status "unpaid" with no parts), or given free or on credit (FOC, RNPL).
bool paidNothing(const Order_DetailPojo &order);
// What the customer has paid on the order, the most a cancel or an update
// can give back: 0 when nothing was paid, the parts of a part-paid order,
// else its grand total.
double paidSoFar(const Order_DetailPojo &order);
// The units already returned (dish id -> units, as get_order_returns
// answers), each at the price the sale return gave it back for
// (serverorder::returnableLines); a dish's units count against its dearest
// lines first. Given `lineIds`, the units count against those lines only.
using Returned = std::map<QString, int>;
double givenBack(const Order_DetailPojo &order, const Returned &returned,
                 const std::optional<QStringList> &lineIds = std::nullopt);
// What the customer can still be given back: what was paid less what was
// already given back, never below 0.
double refundable(const Order_DetailPojo &order, const Returned &returned);
// What goes back when the order keeps `newGrand` for the lines not in
// `takenOut`: what is still refundable beyond what the customer keeps (the
// new total less the returned units still on it); never below 0. A cancel
// keeps nothing.
double refundDue(const Order_DetailPojo &order, const Returned &returned, double newGrand, const QStringList &takenOut);
// The order's charges that are not for its goods: packaging, service,
// delivery, tip and the payment modes' extra charges.
double otherCharges(const Order_DetailPojo &order);
// The "cash_rounding" of the order's rounding record (0 without one).
double cashRounding(const Order_DetailPojo &order);
double cashRounding(const OptText &roundingJson);
// What the order charged for its goods per unit of their price after line
// discounts: its grand total less its other charges and rounding, over its
// lines that are not cancelled (status "3"). Between 0 and 1; 1 when the
// order holds no lines, no readable grand total or lines worth nothing.
double goodsShare(const Order_DetailPojo &order);
} // namespace ordertext
