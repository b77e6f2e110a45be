#pragma once
// The second step of the update of a placed order: prices the remaining
// lines again with a bill offer or a manual bill discount, the order's
// charges and cash rounding, and hands the "update_order" payload and the
// amount that goes back to the confirmation (CancelOrderDialog in update
// mode). Answers "updated" once that confirmation does.

#include "rules/order_repricing.h"
#include "ui/common/alert_dialog_style.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;
class TrevkoTextField;

class UpdatePaymentMode : public AlertFrame {
    Q_OBJECT
public:
    explicit UpdatePaymentMode(RepricingInput input, QWidget *parent = nullptr);
    bool loading() const { return !m_model; }
    // The re-pricing state (none while loading).
    OrderRepricing *model() const { return m_model.get(); }
    TrevkoTextField *percentField() const { return m_perField; }
    TrevkoTextField *amountField() const { return m_amountField; }
    QCoro::Task<void> getData();
    QCoro::Task<void> continueClick();

    static QCoro::Task<bool> open(QWidget *ctx, RepricingInput input);

protected:
    void fitToWindow(const QWidget *window) override;

private:
    void redraw();
    // The totals only (a field changed and keeps the focus).
    void refresh();
    void syncFields();
    QWidget *offerUI();
    QWidget *discountUI();
    QLabel *valRow(const QString &key, double value, const QString &name);

    RepricingInput m_input;
    std::unique_ptr<OrderRepricing> m_model;
    QLabel *m_grand = nullptr;
    QStackedWidget *m_stack = nullptr;
    QVBoxLayout *m_summary = nullptr;
    QVBoxLayout *m_discounts = nullptr;
    QWidget *m_discountArea = nullptr;
    TrevkoTextField *m_perField = nullptr;
    TrevkoTextField *m_amountField = nullptr;
};
