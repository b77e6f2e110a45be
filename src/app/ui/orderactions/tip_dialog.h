#pragma once
// The customer's tip at checkout: 10, 15 or 20 % of the tip base (the
// grand total, or the subtotal when tips are worked out before taxes), a
// typed amount, or none. "btn_continue" answers {"tip_amount",
// "tip_percentage", "tip_preference"}; closing answers nothing.

#include "rules/order_dialog_rules.h"
#include "ui/common/alert_dialog_style.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QVBoxLayout;
class TrevkoTextField;

class TipDialog : public AlertFrame {
    Q_OBJECT
public:
    TipDialog(double grandTotal, double subTotal, QWidget *parent = nullptr);
    int choice() const { return m_choice; }
    const orderdlg::Tip &tip() const { return m_tip; }
    TrevkoTextField *customField() const { return m_custom; }
    void choose(int choice);
    Json result() const;

    static QCoro::Task<std::optional<Json>> open(QWidget *ctx, double grandTotal, double subTotal);

private:
    void getInfo();
    void redraw();
    QWidget *tipPerUI(int percent);
    QWidget *optionTile(int choice, const QString &objectName, const QString &text, const QString &sub = {});
    static QString trevkoDecor(bool selected, const QString &objectName);

    double m_grand;
    double m_sub;
    int m_choice = orderdlg::kTipNone;
    QString m_pref;
    double m_base = 0;
    orderdlg::Tip m_tip;
    QString m_currency;
    QVBoxLayout *m_options = nullptr;
    TrevkoTextField *m_custom = nullptr;
    QLabel *m_payable = nullptr;
};
