/*
 * Shows the outcome of a finished sale and offers what can follow: printing, sending, the invoice,
 * the cash drawer or a new order. The constructor starts the stock booking and the entrance
 * animation, draws the actions and starts loadSettings(), which reads the options, draws again and
 * then does the automatic print and the broadcast to the other windows. Buttons and shortcut keys
 * lead to the same actions, which share the order record and one printer object. An action that
 * uses the dialog after a wait holds a QPointer to it, as it may be closed meanwhile.
 */
#include "ui/placeorder/order_success_dialog.h"

#include "apis/api_response.h"
#include "apis/order_api_invoice.h"
#include "apis/server_url.h"
#include "helper/clock.h"
#include "rules/inv_helper.h"
#include "rules/invoice_outlet.h"
#include "database/key_const.h"
#include "rules/outlet_helper.h"
#include "rules/print_format.h"
#include "platform/multi_window.h"
#include "platform/url_launcher.h"
#include "provider/place_order_provider.h"
#include "provider/place_order_link.h"
#include "print/other_print_receipt.h"
#include "print/printer_info.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/payment_dialog_widgets.h"
#include "ui/placeorder/payment_dialog_openers.h"

#include <QApplication>
#include <QDebug>
#include <QEasingCurve>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Runs during static initialisation, so callers can open the dialog through saledialogs without
// knowing its class. The inner lambda captures nothing; what its coroutine needs arrives as
// parameters, which live in the coroutine's own frame.
const bool kRegistered = saledialogs::install([](saledialogs::Openers &o) {
    o.orderSuccess = [](QWidget *ctx, saledialogs::OrderSuccessArgs a) -> QCoro::Task<void> {
        co_await OrderSuccessDialog::open(ctx, std::move(a));
    };
});

// A fraction of the entrance animation mapped onto [from, to] and eased.
double phase(double p, double from, double to, QEasingCurve::Type type)
{
    // Before its window a phase rests at 0, after it at 1. For the window 0.3 to 0.75 a progress
    // of 0.525 gives x = 0.225 / 0.45 = 0.5, which is then eased. The end must be greater than the
    // start.
    const double x = std::clamp((p - from) / (to - from), 0.0, 1.0);
    return QEasingCurve(type).valueForProgress(x);
}

// Draws the animated tick from a number it does not own: the pointer leads to the dialog's
// m_progress, and the dialog is also this widget's parent. Whoever changes the number has to call
// update().
class SuccessHeader : public QWidget {
public:
    explicit SuccessHeader(const double *progress, QWidget *parent) : QWidget(parent), m_p(progress)
    {
        setFixedSize(200, 200);
        setObjectName(QStringLiteral("successHeader"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c = rect().center();
        // The three parts overlap. Over 1400 ms the circle is done at 630 ms (0.45), the tick at
        // 840 ms (0.6) and the sparkles at 1050 ms (0.75).
        const double t = phase(*m_p, 0.3, 0.75, QEasingCurve::OutQuad);
        for (int i = 0; i < 8; ++i) {
            const OrderSuccessDialog::Dot d = OrderSuccessDialog::sparkle(t);
            // Eight dots in steps of 45 degrees around the centre, amber and green in turn.
            const double a = i * M_PI / 4;
            QColor col = (i % 2) ? QColor(0xFF, 0xC1, 0x07) : QColor(0x4C, 0xAF, 0x50);
            col.setAlphaF(d.opacity);
            p.setPen(Qt::NoPen);
            p.setBrush(col);
            p.drawEllipse(c + QPointF(std::cos(a) * d.distance, std::sin(a) * d.distance), d.radius, d.radius);
        }
        // The elastic curve runs past 1 before it settles, so the circle briefly exceeds its
        // radius of 65; the 200 pixel square leaves room for that.
        const double s = phase(*m_p, 0.0, 0.45, QEasingCurve::OutElastic);
        p.setBrush(QColor(0x4C, 0xAF, 0x50));
        p.drawEllipse(c, 65 * s, 65 * s);
        const double k = phase(*m_p, 0.25, 0.6, QEasingCurve::OutElastic);
        // A width of 0 means a one-pixel line to Qt, so the width is kept just above it.
        QPen pen(Qt::white, 8 * std::max(0.01, k), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The points are offsets from the centre scaled by k, so the tick grows out of the middle
        // and reaches its full shape at k = 1.
        QPolygonF tick({c + QPointF(-24 * k, 0), c + QPointF(-6 * k, 18 * k), c + QPointF(26 * k, -18 * k)});
        p.drawPolyline(tick);
    }

private:
    const double *m_p;
};

// The badge only tells the user the shortcut, as in "New order   [Enter]"; the key itself is
// handled in eventFilter().
QPushButton *actionButton(QWidget *parent, const QString &label, const QString &name, const QString &badge = QString())
{
    auto *b = new QPushButton(badge.isEmpty() ? label : label + QStringLiteral("   [") + badge + QLatin1Char(']'), parent);
    b->setObjectName(name);
    b->setMinimumHeight(40);
    return b;
}

QString currencyText()
{
    const PlaceOrderProvider *p = PlaceOrderProvider::current();
    return p ? p->currency : QString();
}

bool estimateMode()
{
    const PlaceOrderProvider *p = PlaceOrderProvider::current();
    return p && p->estimateOrder;
}

} // namespace

// The dots move outward while they shrink and fade. At t = 0 they are at distance 52 with radius
// 4.5 and fully opaque, at t = 0.5 at 70 with 3.15 and half opaque, at t = 1 at 88 with 1.8 and
// invisible.
OrderSuccessDialog::Dot OrderSuccessDialog::sparkle(double t)
{
    return {52 + 36 * t, 4.5 * (1 - 0.6 * t), std::clamp(1 - t, 0.0, 1.0)};
}

OrderSuccessDialog::OrderSuccessDialog(saledialogs::OrderSuccessArgs args, QWidget *parent)
    : QWidget(parent), m_args(std::move(args))
{
    (void)kRegistered;
    setObjectName(QStringLiteral("OrderSuccessDialog"));
    // The other methods use the record without a check, so a missing one is replaced by an empty
    // one here.
    if (!m_args.orderRecord) m_args.orderRecord = std::make_shared<SendOrderPojo>();
    // smsAction() overwrites this field on the shared record; the first value is kept so that
    // emailAction() can put it back.
    m_sendSmsAtOpen = m_args.orderRecord->sendSms;
    // 1.-2.
    m_printedCount = m_args.printedCount;
    if (m_args.deductStock && m_args.orderAction != QLatin1String("delivery")) {
        // The stock booking gets its own copy of the order and is not awaited, so it depends
        // neither on the dialog nor on later changes to the record. The order goes in as a
        // parameter because a capture would be gone with the temporary lambda while the coroutine
        // still runs.
        const SendOrderPojo order = *m_args.orderRecord;
        [](SendOrderPojo o) -> QCoro::Task<void> { co_await Invhelper().addOrder(std::move(o)); }(order);
    }
    auto *outer = new QVBoxLayout(this);
    m_header = new SuccessHeader(&m_progress, this);
    outer->addWidget(m_header, 0, Qt::AlignHCenter);
    // The actions scroll when the window is too low for them; the header stays outside the scroll
    // area.
    auto *area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    m_actionBox = new QWidget(area);
    m_actions = new QVBoxLayout(m_actionBox);
    area->setWidget(m_actionBox);
    outer->addWidget(area, 1);
    // 3. Entrance animation.
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(1400);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toDouble();
        // Only the header depends on the progress, so the rest of the dialog is not repainted at
        // each step.
        m_header->update();
    });
    m_anim->start();
    // Shows title, amount and buttons at once, without waiting for the SMS setting; loadSettings()
    // draws again when that has come in.
    redraw();
    // 4.-5.
    loadSettings();
    // Installed on the application so that the shortcuts work whichever widget has the focus.
    qApp->installEventFilter(this);
}

// closeDialog() may already have removed the filter; Qt ignores a second removal.
OrderSuccessDialog::~OrderSuccessDialog() { qApp->removeEventFilter(this); }

QString OrderSuccessDialog::t(const QString &key) const { return trevko::tr(key); }

// Rebuilds everything below the header from the order record, the settings and the estimate mode,
// so changing one of these needs no more than another call.
void OrderSuccessDialog::redraw()
{
    while (QLayoutItem *item = m_actions->takeAt(0)) {
        paymentui::discard(item->widget());
        if (item->layout()) {
            // The buttons of a row belong to m_actionBox and not to the row's layout, so they
            // would stay on screen if only the layout were deleted. One level is enough, as the
            // rows hold no further layouts.
            while (QLayoutItem *inner = item->layout()->takeAt(0)) {
                paymentui::discard(inner->widget());
                delete inner;
            }
        }
        // For a row the item is the layout itself, so this frees it and must come after it has
        // been emptied.
        delete item;
    }
    const SendOrderPojo &r = *m_args.orderRecord;
    PrintFormat pf(this);
    auto *title = new QLabel(t(PlaceOrderGlobals::deliveryOrderMode ? QStringLiteral("order_placed")
                                                                     : QStringLiteral("order_completed"))
                                 .toUpper(),
                             m_actionBox);
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(trevko::font(22, QFont::Bold));
    m_actions->addWidget(title);
    auto *amount = new QLabel(currencyText() + pf.setFormat(r.grandTotal.value_or(QString())), m_actionBox);
    amount->setObjectName(QStringLiteral("amount"));
    amount->setAlignment(Qt::AlignCenter);
    amount->setFont(trevko::font(30, QFont::Bold));
    m_actions->addWidget(amount);
    auto *pills = new QHBoxLayout;
    pills->addStretch(1);
    const QString mode = r.payModeTxt.value_or(QString());
    if (!mode.isEmpty()) {
        auto *pill = new QLabel(mode, m_actionBox);
        pill->setObjectName(QStringLiteral("payModePill"));
        pills->addWidget(pill);
    }
    const QString no = r.orderNo.value_or(QString());
    if (!no.isEmpty()) {
        auto *pill = new QLabel(QStringLiteral("#") + no, m_actionBox);
        pill->setObjectName(QStringLiteral("orderNoPill"));
        pills->addWidget(pill);
    }
    pills->addStretch(1);
    m_actions->addLayout(pills);
    bool ok = false;
    const double change = r.returnCash.value_or(QString()).toDouble(&ok);
    // Missing or unreadable change leaves ok false and shows no pill, and so does zero: "5.00" is
    // shown, "0.00" is not.
    if (ok && change > 0) {
        auto *pill = new QLabel(t(QStringLiteral("txt_change")) + QStringLiteral(": ") + currencyText()
                                    + pf.setFormat(r.returnCash.value_or(QString())),
                                m_actionBox);
        pill->setObjectName(QStringLiteral("changePill"));
        pill->setAlignment(Qt::AlignCenter);
        pill->setStyleSheet(QStringLiteral("background:#E8F5E9;color:#2E7D32;border-radius:12px;padding:6px;"));
        m_actions->addWidget(pill);
    }
    QPointer<OrderSuccessDialog> self(this);
    auto *primary = actionButton(m_actionBox, t(QStringLiteral("new_order")), QStringLiteral("newOrder"), QStringLiteral("Enter"));
    connect(primary, &QPushButton::clicked, this, [this] { closeDialog(); });
    m_actions->addWidget(primary);
    auto addRow = [this](const QList<QPushButton *> &buttons) {
        if (buttons.isEmpty()) return;
        auto *grid = new QGridLayout;
        const int w = m_actionBox->width();
        // Three or more buttons wrap in a narrow box. At a width of 350 there are two to a line,
        // so a third goes to row 1, column 0; below 320 each has its own line. From 390 on, or
        // with one or two buttons, all share one line. The width counts as it is at the time of
        // drawing.
        const int perLine = buttons.size() >= 3 && w > 0 && w < 390 ? (w < 320 ? 1 : 2) : int(buttons.size());
        for (int i = 0; i < buttons.size(); ++i) grid->addWidget(buttons[i], i / perLine, i % perLine);
        m_actions->addLayout(grid);
    };
    // The P key tests the same flag in eventFilter(); both places have to agree, or a restricted
    // reprint would still be possible by keyboard.
    if (!m_reprintRestrict) {
        auto *p = actionButton(m_actionBox, t(QStringLiteral("btn_print_bill")), QStringLiteral("printBill"), QStringLiteral("P"));
        connect(p, &QPushButton::clicked, this, [this] { printAction(); });
        addRow({p});
    }
    const bool estimate = estimateMode();
    // An estimate offers no sending and no invoice, only sharing, so the row of documents below
    // always has at least one button.
    if (!estimate) {
        QList<QPushButton *> row;
        if (m_sms) {
            auto *b = actionButton(m_actionBox, t(QStringLiteral("bill_send_to_sms")), QStringLiteral("sms"));
            connect(b, &QPushButton::clicked, this, [this] { smsAction(); });
            row << b;
        }
        if (m_args.orderAction != QLatin1String("dinein")) {
            auto *b = actionButton(m_actionBox, t(QStringLiteral("bill_send_email")), QStringLiteral("email"));
            connect(b, &QPushButton::clicked, this, [this] { emailAction(); });
            row << b;
        }
        auto *wa = actionButton(m_actionBox, t(QStringLiteral("send_on_whatsapp")), QStringLiteral("whatsapp"), QStringLiteral("W"));
        connect(wa, &QPushButton::clicked, this, [this] { whatsappAction(); });
        row << wa;
        addRow(row);
    }
    QList<QPushButton *> docs;
    if (!estimate) {
        auto *inv = actionButton(m_actionBox, QStringLiteral("Invoice"), QStringLiteral("invoice"));
        connect(inv, &QPushButton::clicked, this, [this] { invoiceAction(); });
        auto *pdf = actionButton(m_actionBox, QStringLiteral("PDF Invoice"), QStringLiteral("pdfInvoice"));
        connect(pdf, &QPushButton::clicked, this, [this] { pdfAction(); });
        docs << inv << pdf;
    }
    auto *share = actionButton(m_actionBox, t(QStringLiteral("sharebill")), QStringLiteral("shareBill"));
    connect(share, &QPushButton::clicked, this, [this] { shareAction(); });
    docs << share;
    addRow(docs);
    if (m_allowDrawer) {
        auto *d = actionButton(m_actionBox, t(QStringLiteral("open_cash_register")), QStringLiteral("openDrawer"));
        connect(d, &QPushButton::clicked, this, [this] { drawerAction(); });
        m_actions->addWidget(d);
    }
    m_actions->addStretch(1);
}

void OrderSuccessDialog::paintEvent(QPaintEvent *)
{
    // Fills its whole area with the theme's surface colour, so nothing behind the dialog shows
    // through.
    QPainter p(this);
    p.fillRect(rect(), trevko::theme().surface);
}

// Runs the opening steps in a fixed order: settings, second drawing, automatic print, broadcast.
// It is started from the constructor and not awaited, so after each wait it first checks that the
// dialog still exists.
QCoro::Task<void> OrderSuccessDialog::loadSettings()
{
    QPointer<OrderSuccessDialog> self(this);
    m_allowDrawer = KeyConst::retriveVal(QStringLiteral("allow_open_cashdrawer"));
    m_voice = KeyConst::retriveVal(QStringLiteral("voice_bill_amount"));
    m_reprintRestrict = KeyConst::retriveVal(QStringLiteral("reprint_bill_restrict"));
    m_reprint = KeyConst::retriveVal(QStringLiteral("reprint_bill"));
    OutletHelper outlet;
    const bool sms = co_await outlet.smsavailable();
    if (!self) co_return;
    // The answer is held in a local until the check has passed; writing it straight to the member
    // could touch a dialog that is gone.
    m_sms = sms;
    m_loaded = true;
    redraw();
    const QString action = m_args.orderAction;
    // The automatic print is never done for dine-in. For other orders it needs the reprint_bill
    // setting and a default printer whose order types include this action. It goes through
    // printAction(), so it counts like a print by hand.
    if (action != QLatin1String("dinein") && m_reprint) {
        co_await Clock::current().delay(std::chrono::milliseconds(1000));
        if (!self) co_return;
        const std::shared_ptr<SalePrinter> printer = SalePrinter::makeDefault(this);
        if (printer->orderTypes().contains(action)) co_await printAction();
        if (!self) co_return;
    }
    Json msg = Json::object();
    msg["method"] = "broadcast_order_complete";
    msg["grand_total"] = ss(m_args.orderRecord->grandTotal.value_or(QString()));
    // The text is complete before the loop, so nothing of the dialog is read between the waits,
    // during which it may be closed.
    const QString text = QString::fromStdString(msg.dump());
    MultiWindow &mw = MultiWindow::current();
    for (int id : mw.subWindowIds()) co_await mw.sendMessage(id, text);
    if (!self) co_return;
    if (m_voice && action == QLatin1String("takeaway")
        && KeyConst::retriveString(QStringLiteral("countrycode")).isEmpty())
        ApiResponse().showMsg(this, t(QStringLiteral("select_india")));
    // Reached only when the opening ran to its end; an early return leaves it unset.
    m_openingDone = true;
}

QCoro::Task<bool> OrderSuccessDialog::printReceipt(bool duplicate)
{
    // Made at the first use and kept, so that repeated prints and drawerAction() share one printer
    // object.
    if (!m_printer) m_printer = std::make_unique<OtherPrintReceipt>(this, QStringLiteral("p_placeorder"));
    OtherPrintReceipt::Args a;
    a.orderJson = m_args.orderRecord;
    a.dupRec = duplicate;
    a.estimate = estimateMode();
    bool ok = false;
    // Only the printer's own error counts as a failed print; other exceptions pass on to the
    // caller.
    try {
        ok = co_await m_printer->createOtherReceiptData(a);
    } catch (const PrinterInfoError &) {
        ok = false; // the printer has shown why
    }
    co_return ok;
}

QCoro::Task<void> OrderSuccessDialog::printAction()
{
    QPointer<OrderSuccessDialog> self(this);
    const QString status = KeyConst::retriveString(QStringLiteral("pin_duplicate_print_status"));
    // The PIN is asked for from the third dine-in print on. With a count of 0 the bill prints as
    // an original, with 1 as a duplicate without a PIN, and with 2 as a duplicate after the PIN,
    // provided the setting is "enable".
    if (m_args.orderAction == QLatin1String("dinein") && printedCount() > 1 && status == QLatin1String("enable")) {
        auto opener = paymentdialogs::openers().pinLogin;
        if (!opener) {
            paymentdialogs::notAvailable(this);
            co_return;
        }
        const bool ok = co_await opener(this, t(QStringLiteral("duplicate_print")), QStringLiteral("pin_duplicate_print"));
        // A refused or cancelled PIN ends the action before anything is printed or counted.
        if (!self || !ok) co_return;
    }
    // Counted only once it reached the printer: after a failed print the
    // next one is no duplicate and no reprint on record.
    const bool printed = co_await printReceipt(printedCount() > 0);
    if (self && printed) ++m_printedCount;
}

QCoro::Task<void> OrderSuccessDialog::invoiceAction()
{
    QPointer<OrderSuccessDialog> self(this);
    QString address = m_args.invoiceLink.value_or(QString());
    // The server is asked only when no link was handed over; a link that is present is used
    // without a request, even if it is empty.
    if (!m_args.invoiceLink) {
        const Json reply = co_await orderAPI::generateInvoiceByJson(*m_args.orderRecord, this);
        if (!self) co_return;
        // Reading file_url as a string would throw for another type, so the shape is checked
        // first. A reply without it ends the action quietly.
        if (!reply.is_object() || !reply.contains("file_url") || !reply["file_url"].is_string()) co_return;
        address = qs(reply["file_url"].get<std::string>());
    }
    // Only addresses the server may hand out for opening (https, or the
    // test server's own).
    address = api::openableServerUrl(address);
    if (address.isEmpty()) co_return;
    const QUrl url(address);
    UrlLauncher &launcher = UrlLauncher::current();
    // The system is first asked whether it can open this kind of address; if not, nothing happens.
    if (!co_await launcher.canLaunch(url)) co_return;
    co_await launcher.launch(url);
}

QCoro::Task<void> OrderSuccessDialog::pdfAction()
{
    QPointer<OrderSuccessDialog> self(this);
    const SendOrderPojo &r = *m_args.orderRecord;
    // The PDF needs an order that already has its id, so without one a message is shown and
    // nothing is made.
    if (r.orderId.value_or(QString()).isEmpty()) {
        ApiResponse().showMsg(this, QStringLiteral("Order ID not available yet"));
        co_return;
    }
    auto &op = paymentdialogs::openers();
    // Both steps are checked before the first runs, so no PDF is made that could not be shared
    // afterwards.
    if (!op.invoicePdf || !op.sharePdf) {
        paymentdialogs::notAvailable(this);
        co_return;
    }
    const Json shop = invoiceOutlet::shop();
    const QByteArray logo = invoiceOutlet::logo();
    try {
        const QByteArray pdf = co_await op.invoicePdf(shop, logo, m_args.orderRecord);
        if (!self) co_return;
        // r refers to the record held by the dialog, so it may be read only after the check above.
        // The order number comes first and the order id stands in when there is none: number 17
        // gives "Invoice_17.pdf".
        const QString name = r.orderNo ? *r.orderNo : r.orderId.value_or(QString());
        co_await op.sharePdf(pdf, QStringLiteral("Invoice_") + name + QStringLiteral(".pdf"));
    } catch (const std::exception &e) {
        // Both steps report failure by exception, and the dialog may have been closed before it
        // arrives, so the message needs the check too.
        if (self) ApiResponse().showMsg(this, QStringLiteral("Could not generate PDF: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> OrderSuccessDialog::emailAction()
{
    QPointer<OrderSuccessDialog> self(this);
    auto opener = paymentdialogs::openers().email;
    if (!opener) {
        paymentdialogs::notAvailable(this);
        co_return;
    }
    const std::optional<QString> mail = co_await opener(this, m_args.orderRecord->custEmail.value_or(QString()));
    if (!self || !mail) co_return;
    // Stored in the shared record, so the address is filled in when the e-mail action is used
    // again.
    m_args.orderRecord->custEmail = *mail;
    // An earlier SMS from this dialog must not turn this e-mail into an SMS.
    m_args.orderRecord->sendSms = m_sendSmsAtOpen;
    co_await orderAPI::sendEmailTakeAway(*m_args.orderRecord, this);
}

// Sends through the same call as emailAction(); what sets it apart is sendSms, which stays "yes"
// on the record until an e-mail puts the earlier value back.
QCoro::Task<void> OrderSuccessDialog::smsAction()
{
    QPointer<OrderSuccessDialog> self(this);
    std::optional<QString> entered;
    // A number already on the order is used without asking. In that case entered stays unset,
    // which is why it is tested again further down.
    if (m_args.orderRecord->custPhone.value_or(QString()).isEmpty()) {
        auto opener = paymentdialogs::openers().phone;
        if (!opener) {
            paymentdialogs::notAvailable(this);
            co_return;
        }
        entered = co_await opener(this);
        if (!self || !entered) co_return;
    }
    // The record is changed only after the number has been given, so a cancelled question leaves
    // it as it was.
    m_args.orderRecord->sendSms = QStringLiteral("yes");
    if (entered && !entered->isEmpty()) m_args.orderRecord->custPhone = *entered;
    co_await orderAPI::sendEmailTakeAway(*m_args.orderRecord, this);
}

QCoro::Task<void> OrderSuccessDialog::whatsappAction()
{
    // Nothing of the dialog is used after the wait, so no guard is needed here.
    auto opener = paymentdialogs::openers().shareOnWA;
    if (!opener) {
        paymentdialogs::notAvailable(this);
        co_return;
    }
    const QString kind = m_args.orderAction == QLatin1String("takeaway") ? QStringLiteral("p_placeorder") : QString();
    co_await opener(m_args.orderRecord, this, kind);
}

QCoro::Task<void> OrderSuccessDialog::shareAction()
{
    auto opener = paymentdialogs::openers().share;
    if (!opener) {
        paymentdialogs::notAvailable(this);
        co_return;
    }
    // The opener receives the shared record itself, including an e-mail address or phone number
    // entered earlier in this dialog.
    co_await opener(m_args.orderRecord);
}

QCoro::Task<void> OrderSuccessDialog::drawerAction()
{
    if (!m_printer) m_printer = std::make_unique<OtherPrintReceipt>(this, QStringLiteral("p_placeorder"));
    OtherPrintReceipt::Args a;
    // Sent through the receipt path with the drawer flag alone: no order is attached, and
    // m_printedCount does not change.
    a.openDrawer = true;
    try {
        co_await m_printer->createOtherReceiptData(a);
    } catch (const PrinterInfoError &) {
    }
}

void OrderSuccessDialog::closeDialog()
{
    // The filter goes first, so that a further key press while the dialog is closing cannot start
    // an action or close it twice.
    qApp->removeEventFilter(this);
    trevkoNav::closeDialog(this);
}

// Sees the events of the whole application while the dialog is open. Returning true swallows the
// key, so the focused widget does not get it as well.
bool OrderSuccessDialog::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() != QEvent::KeyPress || !isVisible()) return QWidget::eventFilter(o, e);
    auto *k = static_cast<QKeyEvent *>(e);
    // Combinations with Ctrl are left to others, so Ctrl+P does not print the bill.
    if (k->modifiers() & Qt::ControlModifier) return false;
    if (k->key() == Qt::Key_Return) {
        closeDialog();
        return true;
    }
    if (k->key() == Qt::Key_P) {
        // The key is swallowed even when reprinting is restricted; it then does nothing.
        if (!m_reprintRestrict) printAction();
        return true;
    }
    if (k->key() == Qt::Key_W) {
        whatsappAction();
        return true;
    }
    return false;
}

// The dialog covers the whole window and reports no result: the caller only learns that the wait
// is over.
QCoro::Task<void> OrderSuccessDialog::open(QWidget *ctx, saledialogs::OrderSuccessArgs args)
{
    auto *d = new OrderSuccessDialog(std::move(args));
    co_await trevkoAlert::openHosted(ctx, d, DialogHost::Kind::Alert, false, [](DialogHost *host) { host->fillWindow(); });
}
