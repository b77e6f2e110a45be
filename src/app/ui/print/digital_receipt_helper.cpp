/*
 * Turns a bill, an appointment or a balance summary into a text or a server request and sends it
 * on. shareOnWA() is the branching point: it checks the country code, fills in a missing phone,
 * then picks the appointment, full or short text, each of which ends in sendWA(). Settings come
 * from m_s as loaded at construction, or again by getInfo(). Flows that wait for a dialog watch
 * the caller's widget through a QPointer, because it can be destroyed during the wait.
 */
#include "ui/print/digital_receipt_helper.h"

#include "apis/api_response.h"
#include "apis/order_api_invoice.h"
#include "database/key_const.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "platform/share_sheet.h"
#include "platform/url_launcher.h"
#include "provider/place_order_link.h"
#include "services/upload_order_service.h"
#include "ui/orderactions/email_dialog.h"
#include "ui/placeorder/payment_dialog_openers.h"

#include <QDateTime>
#include <QDebug>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace {

const bool kInstalled = paymentdialogs::install([](paymentdialogs::Openers &o) {
    // A new helper for each call reads the settings afresh. It lives in the coroutine's frame, so
    // it outlasts the awaited send.
    o.shareOnWA = [](std::shared_ptr<SendOrderPojo> order, QWidget *ctx, QString kind) -> QCoro::Task<void> {
        DigitalReceiptHelper helper;
        co_await helper.shareOnWA(std::move(order), ctx, std::move(kind));
    };
    o.share = [](std::shared_ptr<SendOrderPojo> order) -> QCoro::Task<void> {
        DigitalReceiptHelper helper;
        if (order) helper.share(*order);
        co_return;
    };
});

QString tr(const QWidget *context, const QString &key) { return AppLocalizations::of(context).translate(key); }

digitalreceipt::Translate translator(const QWidget *context)
{
    // The returned function may run after the widget is gone. The raw pointer is used only while
    // the QPointer still holds; otherwise the lookup goes through a null context.
    QPointer<const QWidget> alive(context);
    return [alive, context](const QString &key) { return AppLocalizations::of(alive ? context : nullptr).translate(key); };
}

} // namespace

DigitalReceiptHelper::DigitalReceiptHelper() : m_s(digitalreceipt::Settings::load()) { (void)kInstalled; }

QCoro::Task<void> DigitalReceiptHelper::getInfo()
{
    // Nothing here suspends, so the new settings are in place as soon as the task has run.
    m_s = digitalreceipt::Settings::load();
    co_return;
}

QCoro::Task<void> DigitalReceiptHelper::sendWA(QString phone, QString text)
{
    // The link is taken as already percent-encoded, so the escapes in the message text are kept as
    // they are.
    const QUrl url = QUrl::fromEncoded(digitalreceipt::messagingLink(phone, text));
    try {
        co_await UrlLauncher::current().launch(url);
    } catch (const std::exception &e) {
        // A failed launch ends here with a log line, so the sharing flows finish normally and
        // their callers see no exception.
        qDebug().noquote() << "messaging link not opened: " + QString::fromUtf8(e.what());
    }
}

QCoro::Task<void> DigitalReceiptHelper::shareOnWA(std::shared_ptr<SendOrderPojo> order, QWidget *context, QString printKind)
{
    if (!order) co_return;
    QPointer<QWidget> alive(context);
    // Checked before the phone is asked for, so nobody types a number that could not be used.
    if (m_s.countryCode.isEmpty()) {
        ApiResponse().showMsg(context, tr(context, QStringLiteral("country_code_not_set")));
        co_return;
    }
    if (order->custPhone.value_or(QString()).isEmpty()) {
        const std::optional<QString> phone = co_await PhoneDialog::open(context);
        if (!phone || phone->trimmed().isEmpty()) co_return;
        // Written to the shared record before the branches below, which pass copies of it on to
        // the text builders.
        order->custPhone = phone->trimmed();
    }
    // The widget may have closed while the phone dialog was open; from here on the flow continues
    // with a null context instead of stopping.
    QWidget *ctx = alive ? alive.data() : nullptr;
    // Tested before the full-bill setting, so an appointment gets its own text whichever bill form
    // is set.
    if (order->orderType.value_or(QString()) == QLatin1String("appointment")) {
        co_await shareonwhatsappAppointment(*order, ctx);
        co_return;
    }
    if (m_s.fullBill) {
        co_await fullWA(*order, ctx);
        co_return;
    }
    // Reached only for the short text; appointments and full bills start no upload pass. The pass
    // is not awaited, so the message can open before the upload has finished.
    if (printKind == QLatin1String("p_placeorder") && PlaceOrderLink::placeOrderGlobalKey())
        if (UploadOrderService *up = UploadOrderService::current()) up->startPass(order->orderId);
    co_await shortWA(*order);
}

QCoro::Task<void> DigitalReceiptHelper::fullWA(SendOrderPojo order, QWidget *context)
{
    const QString text = digitalreceipt::fullBill(order, m_s, translator(context), context);
    // Code and phone are joined as they stand: "44" and "5550100" give "445550100".
    co_await sendWA(m_s.countryCode + order.custPhone.value_or(QString()), text);
}

QCoro::Task<void> DigitalReceiptHelper::shortWA(SendOrderPojo order)
{
    const QString text = digitalreceipt::shortText(order, m_s);
    co_await sendWA(m_s.countryCode + order.custPhone.value_or(QString()), text);
}

QCoro::Task<void> DigitalReceiptHelper::shareonwhatsappAppointment(SendOrderPojo order, QWidget *context)
{
    // The sale record has no appointment time of its own: the pick-up time
    // an advance order carries, else the order's time.
    QDateTime at;
    // The first text that parses wins, each tried in the fixed format and then as ISO. A missing
    // or unreadable pick-up time falls through to the order time, and if that fails too the
    // current local time is used.
    for (const std::optional<QString> *t : {&order.deliveryPickTime, &order.orderTime}) {
        if (at.isValid() || !*t) continue;
        at = QDateTime::fromString(**t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!at.isValid()) at = QDateTime::fromString(**t, Qt::ISODate);
    }
    if (!at.isValid()) at = Clock::current().now().toLocalTime();
    const QString text = digitalreceipt::appointmentText(tr(context, QStringLiteral("share_appointment_msg")), m_s.brandName,
                                                         at, order.custName.value_or(QString()));
    co_await sendWA(m_s.countryCode + order.custPhone.value_or(QString()), text);
}

QCoro::Task<void> DigitalReceiptHelper::shareWABalSummary(QString phone, BalancePojo balance, QWidget *context,
                                                          QMap<QString, QString> extra)
{
    // Read again because a helper kept for a whole screen may hold an older code; the other
    // settings stay as loaded.
    m_s.countryCode = KeyConst::retriveString(QStringLiteral("countrycode"));
    if (m_s.countryCode.isEmpty()) {
        ApiResponse().showMsg(context, tr(context, QStringLiteral("country_code_not_set")));
        co_return;
    }
    const QString text = digitalreceipt::balanceSummary(balance, extra, m_s, translator(context), context);
    co_await sendWA(m_s.countryCode + phone, text);
}

QCoro::Task<void> DigitalReceiptHelper::sendSMS(Order_DetailPojo orderDetail, QWidget *context)
{
    QPointer<QWidget> alive(context);
    if (orderDetail.custPhone.value_or(QString()).isEmpty()) {
        const std::optional<QString> phone = co_await PhoneDialog::open(context, tr(context, QStringLiteral("send_sms")));
        // Without a number there is nobody to send the SMS to.
        if (!phone || phone->trimmed().isEmpty()) co_return;
        orderDetail.custPhone = phone->trimmed();
    }
    // Stops only if a widget was given and has since gone; a caller that passed null from the
    // start still gets its SMS sent.
    if (context && !alive) co_return;
    SendOrderPojo record;
    try {
        // The conversion can throw on a record it cannot read; the flow then ends before any
        // request is made.
        record = SendOrderPojo::fromOrderJson(orderDetail);
    } catch (const std::exception &e) {
        qDebug().noquote() << "SMS receipt not sent: " + QString::fromUtf8(e.what());
        co_return;
    }
    // Outlet and user come from the stored settings and replace whatever the converted order
    // carried.
    record.restUniqueId = KeyConst::retriveString(QStringLiteral("rest_uniq_id"));
    record.restaurantId = KeyConst::retriveString(QStringLiteral("rest_id"));
    record.userId = KeyConst::retriveString(QStringLiteral("waiterid"));
    record.userName = KeyConst::retriveString(QStringLiteral("username"));
    record.sendSms = QStringLiteral("yes");
    AppConst::printLogString(QString::fromStdString(record.toJson().dump()));
    QWidget *over = alive ? alive.data() : nullptr;
    co_await orderAPI::sendEmailTakeAway(record, over);
}

QCoro::Task<void> DigitalReceiptHelper::sendOrderEmail(QString orderId, QString email, QWidget *context)
{
    QPointer<QWidget> alive(context);
    const std::optional<QString> address = co_await EmailDialog::open(context, email);
    if (!address || address->trimmed().isEmpty()) co_return;
    // As in sendSMS(), a widget closed during the dialog cancels the request.
    if (context && !alive) co_return;
    QWidget *over = alive ? alive.data() : nullptr;
    co_await orderAPI::sendEmail(orderId, address->trimmed(), over);
}

void DigitalReceiptHelper::share(const SendOrderPojo &order)
{
    // Just builds the link and hands it over; unlike shareOnWA() it starts no upload pass.
    ShareSheet::current().shareText(digitalreceipt::receiptLink(digitalreceipt::receiptKey(order, true)));
}

void DigitalReceiptHelper::share(const Order_DetailPojo &order)
{
    ShareSheet::current().shareText(digitalreceipt::receiptLink(digitalreceipt::receiptKey(order)));
}
