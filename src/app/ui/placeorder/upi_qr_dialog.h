#pragma once
// Shows the UPI payment QR code for the amount to pay. The cashier presses
// Continue once the customer has paid; the dialog does not check it.
// Closes with "continue", or with nothing.

#include "ui/common/alert_dialog_style.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;

class UPIQRDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit UPIQRDialog(QString amount, QWidget *parent = nullptr);
    static QCoro::Task<std::optional<QString>> open(QWidget *context, QString amount);

    // Reads the brand name and UPI id and builds the QR text (run 10 ms
    // after opening).
    QCoro::Task<void> load();
    QString brandName() const { return m_brand; }
    QString upiId() const { return m_upiId; }
    QString qrText() const { return m_qr; }

private:
    void redraw();
    QString m_amount, m_brand, m_upiId, m_qr;
    QLabel *m_brandLabel, *m_amountLabel, *m_idLabel, *m_image;
};
