#pragma once
// Changes the payment type of a placed order: the cashier picks the new
// type; one mapped to a card terminal or payment gateway is paid there
// first, through the settlement step every road shares. Answers the new
// PaymentMode once the server accepted the change.

#include "flows/order_dialogs.h"
#include "model/master_records.h"
#include "rules/order_settlement.h"
#include "ui/common/alert_dialog_style.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class TextController;
class TrevkoTextField;

class ChangePTDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit ChangePTDialog(orderdialogs::ChangePaymentTypeArgs args, QWidget *parent = nullptr);
    const std::vector<PaymentMode> &offered() const { return m_offered; }
    const std::optional<PaymentMode> &chosen() const { return m_chosen; }
    TrevkoTextField *newTypeField() const { return m_newField; }
    // The gateway transaction kept after the server refused the change.
    std::optional<QString> keptTransaction() const;
    QCoro::Task<void> pickType();
    QCoro::Task<void> change();

    static QCoro::Task<std::optional<PaymentMode>> open(QWidget *ctx, orderdialogs::ChangePaymentTypeArgs args);

protected:
    void fitToWindow(const QWidget *window) override;

private:
    QCoro::Task<void> send(std::optional<QString> txn);

    orderdialogs::ChangePaymentTypeArgs m_args;
    std::vector<PaymentMode> m_offered;
    std::optional<PaymentMode> m_chosen;
    // A completed gateway payment, kept with the order until the change is in.
    settlement::Slot m_kept;
    TextController *m_newText;
    TrevkoTextField *m_newField = nullptr;
};
