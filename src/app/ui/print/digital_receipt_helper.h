#pragma once
// Sends a bill without paper: as a messaging click-to-chat link (the full
// bill, or a short thank-you text with the public receipt link), as an SMS
// or e-mail the outlet server sends, or as the receipt link handed to the
// share sheet; and the day-close summary through the same messaging link.
// A missing phone or e-mail is asked for with PhoneDialog or EmailDialog.
// Installs itself as the order-success dialog's messaging and share openers.
//
// A caller keeps one helper for the life of its screen; the ten settings
// are read when it is made.

#include "model/order_records.h"
#include "model/report_records.h"
#include "model/send_order_pojo.h"
#include "print/digital_receipt_text.h"

#include <QMap>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

class QWidget;

class DigitalReceiptHelper {
public:
    DigitalReceiptHelper();

    // Reads the ten settings again.
    QCoro::Task<void> getInfo();
    const digitalreceipt::Settings &settings() const { return m_s; }

    // The messaging flow for one bill. A phone asked for here is kept on
    // the caller's record. printKind "p_placeorder" also starts an upload
    // pass with this order first (the short text links to its receipt).
    QCoro::Task<void> shareOnWA(std::shared_ptr<SendOrderPojo> order, QWidget *context, QString printKind);
    QCoro::Task<void> fullWA(SendOrderPojo order, QWidget *context);
    QCoro::Task<void> shortWA(SendOrderPojo order);
    QCoro::Task<void> shareonwhatsappAppointment(SendOrderPojo order, QWidget *context);
    // Opens the messaging link; whether it opened is not looked at.
    QCoro::Task<void> sendWA(QString phone, QString text);
    // extra: "expected", "actual", "diffamt", "comment" (each optional).
    QCoro::Task<void> shareWABalSummary(QString phone, BalancePojo balance, QWidget *context,
                                        QMap<QString, QString> extra);
    // Asks the server to send the bill by SMS; asks for the phone first when
    // the order has none, and sends nothing when that is dismissed.
    QCoro::Task<void> sendSMS(Order_DetailPojo orderDetail, QWidget *context);
    // Asks for the address (prefilled) and asks the server to e-mail the bill.
    QCoro::Task<void> sendOrderEmail(QString orderId, QString email, QWidget *context);
    // The public receipt link to the share sheet.
    void share(const SendOrderPojo &order);
    void share(const Order_DetailPojo &order);

private:
    digitalreceipt::Settings m_s;
};
