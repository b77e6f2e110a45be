#pragma once
// Asks for the amount paid now of a part payment. Closes with the entered
// text, or with nothing from its close strip.

#include "ui/common/alert_dialog_style.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;

class PartialDialog : public AlertFrame {
    Q_OBJECT
public:
    // payAmt: what the bill comes to; amount: a part already paid on a
    // stored delivery order, shown as the starting value.
    PartialDialog(QString payAmt, std::optional<QString> amount, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<QString>> open(QWidget *context, QString payAmt, std::optional<QString> amount);

    QLineEdit *field() const { return m_field; }
    void submit();

private:
    QLineEdit *m_field;
    QLabel *m_error;
};
