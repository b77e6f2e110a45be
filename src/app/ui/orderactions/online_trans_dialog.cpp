/*
 * Shows a waiting page for a payment started on a terminal or by QR code, and closes with a result
 * text once the provider reports it paid. The constructor lays the page out from m_args, with a QR
 * card when there is a QR text and an endless progress bar when there is none. checkStatus() and
 * closeClick() both go by replyKind() to pick the provider's request, and share m_busy so that
 * only one of them runs at a time. Status is asked for only on a tap; the page does not poll.
 */
#include "ui/orderactions/online_trans_dialog.h"

#include "apis/api_response.h"
#include "apis/payment_api.h"
#include "print/other_print_receipt.h"
#include "print/printer_info.h"
#include "provider/place_order_provider.h"
#include "rules/print_format.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/orderactions/order_dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// The name serves as object name and in the style's selector, so the border stays on this frame. A
// plain QFrame rule would also reach the labels inside, since QLabel is itself a QFrame.
QWidget *card(QWidget *parent, const QString &name)
{
    auto *c = new QFrame(parent);
    c->setObjectName(name);
    c->setStyleSheet(QStringLiteral("QFrame#%3 { background: %1; border-radius: 12px; border: 1px solid %2; }")
                         .arg(trevko::css(trevko::theme().surface), trevko::css(trevko::dividerColor()), name));
    return c;
}

// Label on the left, bold value on the right. The default colour is an invalid QColor, which
// leaves the value in its inherited colour.
QWidget *infoTile(const QString &label, const QString &value, const QString &name, const QColor &color = QColor())
{
    auto *w = new QFrame;
    w->setObjectName(name);
    w->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 8px; }")
                         .arg(name, trevko::css(trevko::withOpacity(trevko::baseColor(), 0.06))));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(12, 10, 12, 10);
    h->addWidget(new QLabel(label, w), 1);
    auto *v = new QLabel(value, w);
    v->setObjectName(QStringLiteral("value"));
    v->setFont(trevko::font(16, QFont::Bold));
    if (color.isValid()) v->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(color)));
    h->addWidget(v);
    return w;
}

// The object test comes first, so a null or array reply simply counts as lacking the key.
bool has(const Json &r, const char *key) { return r.is_object() && r.contains(key); }

} // namespace

// The bharatpe and paytm types are matched by prefix, so their UPI and EDC variants share one
// title, while the rest must match exactly. An unknown type gives an empty key, and the
// constructor then leaves the title blank.
QString OnlineTransDialog::titleKey(const QString &type)
{
    if (type == QLatin1String("nmi")) return QStringLiteral("nmi");
    if (type.startsWith(QLatin1String("bharatpe"))) return QStringLiteral("bharatpe");
    if (type.startsWith(QLatin1String("paytm"))) return QStringLiteral("title_paytm");
    if (type == QLatin1String("razorpay")) return QStringLiteral("razorpay");
    if (type == QLatin1String("pinelab")) return QStringLiteral("title_pinelab");
    if (type == QLatin1String("mosambee")) return QStringLiteral("mosambee");
    return QString();
}

// Builds the whole page once, with no later redraw: title bar, scrolling middle and a bottom row
// that stays in view outside the scroll area.
OnlineTransDialog::OnlineTransDialog(Args args, QWidget *parent) : QFrame(parent), m_args(std::move(args))
{
    setObjectName(QStringLiteral("OnlineTransDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#OnlineTransDialog { background: %1; border-radius: 12px; }")
                      .arg(trevko::css(trevko::theme().pageBg)));
    setMinimumWidth(440);
    const QString key = titleKey(m_args.type);
    const QString title = key.isEmpty() ? QString() : orderui::tr(key);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("titleBar"));
    auto *bh = new QHBoxLayout(bar);
    bh->setContentsMargins(16, 8, 8, 8);
    auto *titleLabel = new QLabel(title, bar);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setFont(trevko::font(18, QFont::Bold));
    bh->addWidget(titleLabel, 1);
    auto *x = new QToolButton(bar);
    x->setObjectName(QStringLiteral("titleClose"));
    x->setAutoRaise(true);
    x->setIcon(trevko::icon(QStringLiteral("close"), 22, trevko::theme().icon));
    QPointer<OnlineTransDialog> self(this);
    connect(x, &QToolButton::clicked, this, [self] {
        if (self) self->closeClick();
    });
    bh->addWidget(x);
    root->addWidget(bar);

    auto *column = new QWidget;
    column->setMaximumWidth(560);
    auto *v = new QVBoxLayout(column);
    v->setSpacing(12);
    auto *header = card(column, QStringLiteral("headerCard"));
    auto *hh = new QHBoxLayout(header);
    auto *icon = new QLabel(header);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("payments"), 32, trevko::baseColor()));
    hh->addWidget(icon);
    auto *ht = new QVBoxLayout;
    auto *bold = new QLabel(title, header);
    bold->setFont(trevko::font(17, QFont::Bold));
    ht->addWidget(bold);
    ht->addWidget(new QLabel(orderui::tr(QStringLiteral("waiting_for_payment")), header));
    hh->addLayout(ht, 1);
    v->addWidget(header);
    v->addWidget(infoTile(orderui::tr(QStringLiteral("invoice_no")), QStringLiteral("# ") + m_args.orderNo,
                          QStringLiteral("invoiceTile")));
    // What the card or QR takes is an amount, never cash.
    v->addWidget(infoTile(orderui::tr(QStringLiteral("txt_amount")), orderui::currency() + m_args.amount,
                          QStringLiteral("amountTile"), trevko::baseColor()));
    // The test is for a missing QR text, not an empty one: an empty text still gets the QR card,
    // but no print button below it.
    if (!m_args.qrTxt) {
        auto *wait = card(column, QStringLiteral("waitingCard"));
        auto *wv = new QVBoxLayout(wait);
        auto *wi = new QLabel(wait);
        wi->setAlignment(Qt::AlignCenter);
        wi->setPixmap(trevko::iconPixmap(QStringLiteral("contactless"), 48, trevko::baseColor()));
        wv->addWidget(wi);
        auto *wt = new QLabel(orderui::tr(QStringLiteral("waiting_for_payment")), wait);
        wt->setAlignment(Qt::AlignCenter);
        wv->addWidget(wt);
        auto *bar2 = new QProgressBar(wait);
        bar2->setRange(0, 0); // endless
        bar2->setTextVisible(false);
        bar2->setMaximumHeight(6);
        wv->addWidget(bar2);
        v->addWidget(wait);
    } else {
        v->addWidget(qrCard());
    }
    if (m_args.qrTxt && !m_args.qrTxt->isEmpty()) {
        auto *print = new QPushButton(trevko::icon(QStringLiteral("print"), 18, trevko::baseColor()),
                                      orderui::tr(QStringLiteral("btn_print")), column);
        print->setObjectName(QStringLiteral("print"));
        print->setAutoDefault(false);
        connect(print, &QPushButton::clicked, this, [self] {
            if (self) self->printSlip();
        });
        v->addWidget(print);
    }
    v->addStretch(1);
    auto *holder = new QWidget;
    auto *hc = new QHBoxLayout(holder);
    hc->addStretch(1);
    // The stretches 1, 100 and 1 give the column nearly all the width until its maximum of 560 is
    // reached; then the side stretches share the rest. At 1000 wide that leaves about 220 on each
    // side, before margins.
    hc->addWidget(column, 100);
    hc->addStretch(1);
    root->addWidget(orderui::scrolling(holder), 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 8, 16, 12);
    bottom->setSpacing(12);
    auto *close = new QPushButton(orderui::tr(QStringLiteral("txt_close")), this);
    close->setObjectName(QStringLiteral("close"));
    close->setAutoDefault(false);
    close->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                        " padding: 12px; font-weight: 700; }")
                             .arg(trevko::css(trevko::redColor())));
    auto *check = new QPushButton(orderui::tr(QStringLiteral("check_status")), this);
    check->setObjectName(QStringLiteral("checkStatus"));
    check->setAutoDefault(false);
    check->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                        " padding: 12px; font-weight: 700; }")
                             .arg(trevko::css(trevko::baseColor())));
    connect(close, &QPushButton::clicked, this, [self] {
        if (self) self->closeClick();
    });
    connect(check, &QPushButton::clicked, this, [self] {
        if (self) self->checkStatus();
    });
    bottom->addWidget(close, 1);
    bottom->addWidget(check, 1);
    root->addLayout(bottom);
}

// Draws the code by way of a PNG file, because writeQrPng writes to a path. Called from the
// constructor only, and only when a QR text is present.
QWidget *OnlineTransDialog::qrCard()
{
    auto *c = card(nullptr, QStringLiteral("qrCard"));
    auto *v = new QVBoxLayout(c);
    auto *t = new QLabel(orderui::tr(QStringLiteral("scan_qr_code")), c);
    t->setAlignment(Qt::AlignCenter);
    t->setFont(trevko::font(16, QFont::DemiBold));
    v->addWidget(t);
    // From a screen width of 360 up the code is 280 wide, else 220. The white square is 24 larger,
    // 304 or 244, which leaves a light rim of about 12 on each side for scanners to find the edge.
    const int side = trevko::screenSize(this).width() >= 360 ? 280 : 220;
    auto *square = new QLabel(c);
    square->setObjectName(QStringLiteral("qr"));
    square->setAlignment(Qt::AlignCenter);
    square->setFixedSize(side + 24, side + 24);
    square->setStyleSheet(QStringLiteral("background: white; border-radius: 8px;"));
    // The directory and the PNG in it are removed when this goes out of scope; the pixmap has been
    // read into memory by then.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("payment_qr.png"));
    try {
        PrintFormat::writeQrPng(m_args.qrTxt.value_or(QString()), path, false);
        // FastTransformation scales without smoothing, which keeps the edges of the modules sharp.
        square->setPixmap(QPixmap(path).scaled(side, side, Qt::KeepAspectRatio, Qt::FastTransformation));
    } catch (const std::exception &e) {
        // A code that cannot be drawn leaves the square blank and is only logged, so the page
        // still opens and its buttons work.
        qWarning().noquote() << "payment QR:" << e.what();
    }
    v->addWidget(square, 0, Qt::AlignCenter);
    return c;
}

// Works from the reply that started the payment and the order number, both held in m_args, so the
// status check and the Mosambee cancel go by the same data.
QString OnlineTransDialog::transactionId() const
{
    return payment::transactionId(m_args.startReply, m_args.orderNo);
}

// Folds the type into the kinds the payment rules know: a type starting with bharatpe or paytm
// that is not exactly the UPI one counts as EDC. Other types pass through unchanged.
QString OnlineTransDialog::replyKind() const
{
    const QString &t = m_args.type;
    if (t.startsWith(QLatin1String("bharatpe")))
        return t == QLatin1String(payment::kBharatPeUpi) ? QString::fromLatin1(payment::kBharatPeUpi)
                                                          : QString::fromLatin1(payment::kBharatPeEdc);
    if (t.startsWith(QLatin1String("paytm")))
        return t == QLatin1String(payment::kPaytmUpi) ? QString::fromLatin1(payment::kPaytmUpi)
                                                       : QString::fromLatin1(payment::kPaytmEdc);
    return t;
}

// Asks the provider once whether the payment has gone through. Paid closes the page with the
// result text; anything else leaves it open, with a toast if there is one, so the check can be
// repeated. An unknown kind sends nothing.
QCoro::Task<void> OnlineTransDialog::checkStatus()
{
    QPointer<OnlineTransDialog> self(this);
    // One check at a time: a second approval would close what lies beneath.
    const std::optional<OneAtATime::Hold> hold = m_busy.tryStart();
    // The hold is a local, so it spans the wait for the reply, and a Close tapped meanwhile is
    // ignored too, as closeClick() asks for the same hold.
    if (!hold) co_return;
    const QString kind = replyKind();
    const QString txn = transactionId();
    Json reply;
    if (kind == QLatin1String(payment::kNmi))
        reply = co_await orderAPI::checkStatusNMI(txn, this);
    else if (kind == QLatin1String(payment::kBharatPeUpi))
        reply = co_await orderAPI::checkStatusQRBharatPe(txn, this);
    else if (kind == QLatin1String(payment::kBharatPeEdc))
        reply = co_await orderAPI::checkStatusBharatPe(txn, this);
    else if (kind == QLatin1String(payment::kPaytmEdc) || kind == QLatin1String(payment::kPaytmUpi))
        reply = co_await orderAPI::checkPaytmStatus(txn, this);
    else if (kind == QLatin1String(payment::kRazorpay))
        reply = co_await orderAPI::checkStatusRazorpay(txn, this);
    else if (kind == QLatin1String(payment::kPinelab)) {
        // Pine Labs needs two ids, both taken from the start reply, where the other providers are
        // asked with the single txn.
        const payment::PineLabIds ids = payment::pineLabIds(m_args.startReply);
        reply = co_await orderAPI::checkPinelabStatus(ids.transactionId, ids.plutusReference, this);
    } else if (kind == QLatin1String(payment::kMosambee))
        reply = co_await orderAPI::checkStatusMosambee(txn, this);
    else
        co_return;
    // The page may have been closed beside its buttons while the reply was on its way; from here
    // on members are used, so it must still exist.
    if (!self) co_return;
    const std::optional<QString> toast = payment::statusToast(kind, reply);
    if (payment::isPaid(kind, reply)) {
        // Shown under the dialog because the page closes on the next line, and called first, while
        // the dialog it is given is still open.
        if (toast && !toast->isEmpty()) orderui::toastUnder(this, *toast);
        trevkoNav::closeDialog(this, QVariant(payment::paidResult(kind, reply, txn)));
        co_return;
    }
    if (toast && !toast->isEmpty()) ApiResponse().showMsg(this, *toast);
}

// For Pine Labs and Mosambee the payment is cancelled at the provider first, and the page closes
// only when the reply confirms it. Other kinds close at once without a request. No value is passed
// on closing, so the caller gets no paid result.
QCoro::Task<void> OnlineTransDialog::closeClick()
{
    QPointer<OnlineTransDialog> self(this);
    const std::optional<OneAtATime::Hold> hold = m_busy.tryStart();
    if (!hold) co_return;
    const QString kind = replyKind();
    if (kind == QLatin1String(payment::kPinelab)) {
        const payment::PineLabIds ids = payment::pineLabIds(m_args.startReply);
        const Json reply = co_await orderAPI::cancelPineLab(ids.transactionId, ids.plutusReference, this);
        // A reply without ResponseCode is not taken as a cancel: the page stays open and shows no
        // message.
        if (!self || !has(reply, "ResponseCode")) co_return;
        if (payment::cancelConfirmed(kind, reply)) {
            trevkoNav::closeDialog(this);
            co_return;
        }
        // A refused cancel keeps the page open, so the cashier can check the status or try to
        // close again.
        if (const auto t = payment::cancelToast(kind, reply)) ApiResponse().showMsg(this, *t);
        co_return;
    }
    if (kind == QLatin1String(payment::kMosambee)) {
        const Json reply = co_await orderAPI::cancelMosambee(transactionId(), this);
        // The same steps as for Pine Labs, but with the single transaction id and with "success"
        // as the key the reply must have.
        if (!self || !has(reply, "success")) co_return;
        if (payment::cancelConfirmed(kind, reply)) {
            trevkoNav::closeDialog(this);
            co_return;
        }
        if (const auto t = payment::cancelToast(kind, reply)) ApiResponse().showMsg(this, *t);
        co_return;
    }
    trevkoNav::closeDialog(this);
}

// Prints the QR text with the order number, token and formatted total. It does not take m_busy, so
// a slip can be printed while a check is running. The printer object lives in the coroutine and so
// lasts until the print has finished.
QCoro::Task<void> OnlineTransDialog::printSlip()
{
    QPointer<OnlineTransDialog> self(this);
    Json data = Json::object();
    data["text"] = ss(m_args.qrTxt.value_or(QString()));
    data["order_no"] = ss(m_args.orderNo);
    data["token"] = ss(m_args.token);
    data["total"] = ss(PrintFormat(this).setFormat(m_args.amount));
    OtherPrintReceipt printer(this, PrintFormat::pQrReceipt);
    OtherPrintReceipt::Args a;
    a.data = std::move(data);
    // The number on the slip is an estimate's while the billing screen takes estimates.
    const PlaceOrderProvider *provider = PlaceOrderProvider::current();
    // With no current provider the slip counts as an ordinary order.
    a.estimate = provider && provider->estimateOrder;
    try {
        co_await printer.createOtherReceiptData(std::move(a));
    } catch (const PrinterInfoError &) {
        // The printer has said why.
    }
}

// Not a coroutine itself: it passes on the task of openForText. A paid order answers with the text
// from paidResult(), given on closing in checkStatus().
QCoro::Task<std::optional<QString>> OnlineTransDialog::open(QWidget *ctx, Args args)
{
    auto *d = new OnlineTransDialog(std::move(args));
    // A tap beside the page closes it with nothing (and sends no cancel).
    return orderui::openForText(ctx, d);
}
