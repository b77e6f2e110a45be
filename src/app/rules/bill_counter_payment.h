#pragma once
// The settlement of a held bill-counter order: payment mode, service charge,
// a bill offer or a manual discount, the cash tendered and the change due,
// and the "barcode_payment_order_pay" body. The stored order's lines are
// priced again with the bill calculator whenever a discount or the service
// charge changes.
//
// This is the payment dialog's state without its widgets: the dialog hands
// every tap and edit to it and draws what it holds. Field texts live here,
// so a listener that caps its field says so by changing the text it holds.

#include "billing/bill_calculator.h"
#include "billing/bill_models.h"
#include "model/customer_records.h"
#include "model/master_records.h"
#include "model/order_records.h"
#include "rules/print_format.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace cashchips {
// The cash chips of a payable amount: the amount, the amount rounded to a
// whole number (halves away from zero), the quick amounts, the custom chip;
// every text only once, the first keeping its place.
QStringList build(const PrintFormat &format, double payable, const QStringList &quickAmounts,
                  const QString &customLabel);
// The mode is cash: its name, lower-cased, is "cash".
bool isCash(const std::optional<PaymentMode> &mode);
} // namespace cashchips

class BillCounterPayment {
public:
    struct Settings {
        bool roundOn = false;       // isRoundFmt
        double amountPoint = 0;     // loyalty points per currency unit
        bool serviceChargeOn = false;
        QString serviceLabel;
        bool discountWithoutTax = false; // the billing settings' flag
    };
    enum class Field { Cash, DiscountAmount, DiscountPercent, ServicePercent, ServiceAmount };

    // calculator: the outlet's, with its cash-rounding rule when rounding is on.
    BillCounterPayment(Order_DetailPojo order, Settings settings, BillCalculator calculator, PrintFormat format);

    const Order_DetailPojo &order() const { return m_order; }
    const Settings &settings() const { return m_settings; }

    // --- opening -----------------------------------------------------------------
    void setModes(std::vector<PaymentMode> modes) { m_modes = std::move(modes); }
    // The bill offers found for the order's grand total; only an order that
    // carries no offer gets them, and the manual discount when there are none.
    void setDiscountChip(std::vector<DiscountPojo> offers);

    // --- the calculation -----------------------------------------------------------
    void setDiscount();

    // --- taps ----------------------------------------------------------------------
    void tapMode(size_t index);
    void chooseServiceKind(const QString &kind);
    void tapServiceChip(const QString &chip);
    void tapOffer(size_t index);
    void chooseDiscountKind(const QString &kind);
    void tapDiscountChip(const QString &chip);
    void tapAmountChip(const QString &chip);
    // A text field changed (edited, or set by a tap); its listener runs.
    void setText(Field field, const QString &text);
    QString text(Field field) const;

    // The cash chips again for the payable amount (quick amounts from the
    // settings); none unless a cash mode is selected.
    void setAmountChip();
    void setCustomAmountLabel(const QString &label) { m_customAmountLabel = label; }

    // A points redemption lowered the amount to pay: the cash rounding is
    // applied again to what it left.
    void redeemed(double newPayable);
    // The try stored nothing: the payable is the bill's again.
    void storedNothing();

    // --- what the dialog shows ------------------------------------------------------
    const std::vector<PaymentMode> &modes() const { return m_modes; }
    const std::optional<PaymentMode> &selectedMode() const { return m_mode; }
    bool cashMode() const { return cashchips::isCash(m_mode); }
    const std::vector<DiscountPojo> &offers() const { return m_offers; }
    const std::optional<DiscountPojo> &selectedOffer() const { return m_offer; }
    bool manualDiscount() const { return m_manual; }
    QString offerIds() const { return m_offerIds; }
    QString discountKind() const { return m_discountKind; }
    QString serviceKind() const { return m_serviceKind; }
    QString discountChip() const { return m_discountChip; }
    QString serviceChip() const { return m_serviceChip; }
    QString amountChip() const { return m_amountChip; }
    bool customDiscount() const { return m_customDiscount; }
    bool customService() const { return m_customService; }
    bool customCash() const { return m_customCash; }
    const QStringList &amountChips() const { return m_amountChips; }
    static const QStringList &percentChips();

    double payable() const { return m_payable; }
    double subtotal() const { return m_subtotal; }
    // What the order's lines come to without its charges (before tax when
    // discounts are stated without tax): what a discount is taken of.
    double goods() const { return m_goods; }
    double discountShown() const { return m_discountShown; }
    double serviceCharge() const { return m_serviceCharge; }
    double roundOff() const { return m_roundOff; }
    double discountAmount() const { return m_discountAmount; }
    double discountPercent() const { return m_discountPercent; }
    double changeDue() const { return m_changeDue; }
    // A cash tender below the payable amount: the settlement is not sent.
    bool cashShort() const;
    const std::optional<BillResult> &lastResult() const { return m_result; }

    QString fmt(double amount) const;

    // "btn_continue": the loyalty dialog when points are earned per
    // currency unit, else the customer dialog.
    bool opensLoyalty() const { return m_settings.amountPoint != 0; }

    // The request body (the request adds the outlet's ids), with the
    // selected offer among the offer ids.
    Json body(const CustomerPojo &customer, const QString &comment, const std::optional<Json> &pointJSON) const;

private:
    // The calculator with the cash rounding while the chosen mode takes it.
    BillCalculator activeCalculator() const;
    void cashListener();
    void discountAmountListener();
    void discountPercentListener();
    bool offerIs(const char *type) const;

    Order_DetailPojo m_order;
    Settings m_settings;
    BillCalculator m_calc;
    PrintFormat m_format;

    std::vector<PaymentMode> m_modes;
    std::optional<PaymentMode> m_mode;
    std::vector<DiscountPojo> m_offers;
    std::optional<DiscountPojo> m_offer;
    bool m_manual = false;
    QString m_offerIds;
    QString m_discountKind, m_serviceKind;
    QString m_discountChip, m_serviceChip, m_amountChip;
    bool m_customDiscount = false, m_customService = false, m_customCash = false;
    QStringList m_amountChips;
    QString m_customAmountLabel = QStringLiteral("CUSTOM");
    QString m_cash, m_discAmount, m_discPer, m_scPer, m_scAmount;

    double m_payable = 0;
    double m_subtotal = 0;
    double m_goods = 0;
    double m_discountShown = 0;
    double m_serviceCharge = 0;
    double m_roundOff = 0;
    double m_discountAmount = 0;
    double m_discountPercent = 0;
    double m_changeDue = 0;
    std::optional<BillResult> m_result;
};
