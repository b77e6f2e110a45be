#pragma once
// The texts and links of digital receipts, without widgets: the messaging
// click-to-chat link, the public receipt link and its key, the short bill
// message, the full bill laid out like a till receipt and the day-close
// summary. DigitalReceiptHelper (ui/print) sends them.

#include "model/report_records.h"
#include "model/send_order_pojo.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>

class PrintFormat;
class QObject;
struct Order_DetailPojo;

namespace digitalreceipt {

// The messaging service's click-to-chat address and the public receipt page.
inline constexpr const char *kMessagingBase = "https://wa.me";
inline constexpr const char *kReceiptBase = "https://receipt.velnapos.com/receipt/";

// The ten settings a helper loads when it is made.
struct Settings {
    bool showDisplayToken = false; // allow_dt
    QString brandName;             // brandname
    bool fullBill = false;         // wa_bill
    QString countryCode;           // countrycode, with its "+"
    QString outletName;            // restaurant_name
    QString outletAddress;         // restaurant_address
    QString outletPhone;           // restaurant_phone
    QString taxNo;                 // gstno
    QString businessType;          // type
    QString userName;              // username

    static Settings load();
};

// encodeURIComponent: UTF-8 bytes; letters, digits and - _ . ! ~ * ' ( )
// stay, everything else is %XX.
QByteArray uriComponent(const QString &text);
// A phone number as the link carries it: digits only, a leading "+" kept.
QString linkPhone(const QString &phone);
// base "/" phone "?text=" text.
QByteArray messagingLink(const QString &phone, const QString &text);

// orderTimestamp when set; else orderTime ("yyyy-MM-dd HH:mm:ss", local)
// in milliseconds since the epoch; else "". requireLines: the order time is
// used only when the order has a line (the share link of a sale record).
QString receiptKey(const SendOrderPojo &order, bool requireLines = false);
QString receiptKey(const Order_DetailPojo &order);
QString receiptLink(const QString &key);

// The short thank-you text ending in the receipt link.
QString shortText(const SendOrderPojo &order, const Settings &s);

// The translation of a key in the UI language.
using Translate = std::function<QString(const QString &key)>;

// The full bill at the formatter's default width (37 characters), its
// amounts (the round-off too) in the outlet's form when it is laid out,
// whatever became of the screen that asked; formatContext is not read.
QString fullBill(const SendOrderPojo &order, const Settings &s, const Translate &tr, QObject *formatContext);

// The day-close summary; extra holds "expected", "actual", "diffamt" and
// "comment" (each optional).
QString balanceSummary(const BalancePojo &balance, const QMap<QString, QString> &extra, const Settings &s,
                       const Translate &tr, QObject *formatContext);

// The appointment message: "share_appointment_msg" with the brand, the
// appointment time ("hh:mm AM EEE dd, MMM yyyy") and the customer's name.
QString appointmentText(const QString &templ, const QString &brandName, const QDateTime &at, const QString &name);

} // namespace digitalreceipt
