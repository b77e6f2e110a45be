#pragma once
// The settlement of an unpaid delivery order: payment mode (the outlet's
// customer wallet among them), cash rounding for the modes that round, the
// cash tendered and the change due, and the result map with which the
// delivery order actions mark the order paid. Nothing is sent from here.
//
// The delivery payment dialog's state without its widgets.

#include "billing/money.h"
#include "billing/round_rule.h"
#include "model/master_records.h"
#include "model/order_records.h"
#include "rules/print_format.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class DeliveryPayment {
public:
    struct Settings {
        bool roundOn = false; // isRoundFmt
        bool walletOn = false; // wallet_status and wallet_settings both "enable"
        QString walletName;
        QStringList onlinePlatforms;
    };

    // due: what is still to be paid on a part-paid order (0 otherwise).
    DeliveryPayment(Order_DetailPojo order, double due, Settings settings, RoundRule rule, PrintFormat format);

    const Order_DetailPojo &order() const { return m_order; }
    // The stored payment types; the wallet is appended for an order of the
    // outlet's own channels when the wallet is on.
    void setModes(std::vector<PaymentMode> stored);
    const std::vector<PaymentMode> &modes() const { return m_modes; }
    static PaymentMode walletMode(const QString &name);

    bool partPaymentMode() const;
    QString amountToPay() const { return m_amountToPay; }
    double payable() const { return m_payable; }
    double grandTotal() const { return m_grand; }
    double cashRounding() const { return m_rounding; }
    double changeDue() const { return m_changeDue; }
    double subtotal() const;

    void tapMode(size_t index);
    const std::optional<PaymentMode> &selectedMode() const { return m_mode; }
    bool cashMode() const;

    const QStringList &amountChips() const { return m_chips; }
    QString amountChip() const { return m_chip; }
    bool customCash() const { return m_custom; }
    void setCustomAmountLabel(const QString &label) { m_customLabel = label; }
    void tapAmountChip(const QString &chip);
    QString cashText() const { return m_cash; }
    void setCashText(const QString &text);
    // Cash mode with cash typed below what is to pay: it does not settle.
    // money: the outlet's decimals.
    bool cashShort(const Money &money) const;

    // The card terminal or payment gateway of the selected mode ({provider,
    // kind}); nothing for a mode settled without one.
    std::optional<std::pair<QString, QString>> gateway() const;
    bool walletSelected() const;

    // The result map; paidAt is the current local time.
    Json result(const std::optional<QString> &txnId, const QDateTime &paidAt) const;

    QString fmt(double amount) const;

private:
    void setAmountChip();
    void cashListener();
    double rounded(double amount) const;

    Order_DetailPojo m_order;
    Settings m_settings;
    RoundRule m_rule;
    PrintFormat m_format;
    std::vector<PaymentMode> m_modes;
    std::optional<PaymentMode> m_mode;
    QString m_amountToPay = QStringLiteral("0");
    double m_payable = 0;
    double m_grand = 0;
    double m_rounding = 0;
    double m_changeDue = 0;
    QStringList m_chips;
    QString m_chip;
    bool m_custom = false;
    QString m_customLabel = QStringLiteral("CUSTOM");
    QString m_cash;
};
