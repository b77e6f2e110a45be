/*
 * Builds two alert dialogs: one sends a written support query to the server, the other shows a
 * store's QR code with a button that opens the same store link. The query runs from submit()
 * through form validation to sendData(), whose reply code decides whether the dialog closes,
 * reports a failure or stays silent. In the store dialog m_store is the one piece of state:
 * chooseStore() sets it and redraw() rebuilds chips, picture and button from it. Both network or
 * system calls are coroutines, so what they use after a wait must still exist then.
 */
#include "screens/login/contact_dialogs.h"

#include "apis/api_response.h"
#include "apis/authentication_api.h"
#include "helper/dimen_helper.h"
#include "rules/outlet_helper.h"
#include "platform/url_launcher.h"
#include "platform/zint_calls.h"
#include "screens/login/signin_flow.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/clear_layout.h"
#include "ui/common/dialog_surface.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>


#include <memory>

namespace {

// The support query is where the help link falls back to.
const bool g_contactInstalled = [] {
    // Runs while static objects are set up, so the opener is registered without a call from
    // elsewhere. The bool only gives the lambda something to initialise. Each opening makes a new
    // dialog.
    OutletHelper::setContactUsDialog(
        [](QWidget *context) { trevkoAlert::openAlertDialog(context, new ContactUsDialog); });
    return true;
}();

} // namespace

// --- ContactUsDialog ------------------------------------------------------------------

ContactUsDialog::ContactUsDialog(QWidget *parent) : AlertFrame(parent), m_query(new TextController(QString(), this))
{
    trevko::dialogSurface(this, QStringLiteral("ContactUsDialog"));
    column()->addWidget(AlertDialogStyle::title(this, signIn::tr(QStringLiteral("write_query")), QStringLiteral("support_agent")));
    auto *prompt = new QLabel(signIn::tr(QStringLiteral("please_enter_query")), this);
    prompt->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::theme().hint)));
    column()->addWidget(prompt);
    TextFieldOpts o;
    // The controller is a child of the dialog, not of the field; query() and sendData() read the
    // typed text through it.
    o.ctrl = m_query;
    o.textInputType = KeyboardKind::Multiline;
    o.minLine = 5;
    o.maxLine = 10;
    // Returning a text rejects the input with that message, nullopt accepts it. submit() goes no
    // further while this rejects.
    o.validatorFun = [](const QString &t) -> std::optional<QString> {
        if (t.isEmpty()) return signIn::tr(QStringLiteral("write"));
        return std::nullopt;
    };
    auto *field = new TrevkoTextField(QString(), o, this);
    field->setObjectName(QStringLiteral("query"));
    column()->addWidget(field);
    auto *submit = new QPushButton(signIn::tr(QStringLiteral("btn_submit")), this);
    submit->setObjectName(QStringLiteral("submit"));
    submit->setFlat(true);
    submit->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::baseColor()));
    connect(submit, &QPushButton::clicked, this, [this] { this->submit(); });
    column()->addWidget(submit, 0, Qt::AlignRight);
}

QString ContactUsDialog::query() const { return m_query->text(); }

void ContactUsDialog::fitToWindow(const QWidget *window)
{
    // The cast comes before the comparison because std::max needs two values of one type; 280.6
    // becomes 280 and is then raised to 300.
    setFixedWidth(std::max(300, int(DimenHelper::minDialogWidth(window))));
}

void ContactUsDialog::submit()
{
    // Validation comes first, so on a rejected text the focus stays where it is and nothing is
    // sent.
    if (!trevkoForm::validate(this)) return;
    if (QWidget *f = focusWidget()) f->clearFocus();
    // The returned task is dropped on purpose of the flow: the coroutine keeps running by itself
    // and reports its result through messages.
    sendData();
}

QCoro::Task<void> ContactUsDialog::sendData()
{
    // The user can close the dialog during the request. The QPointer turns null when that happens,
    // and must be tested before this is used again.
    QPointer<ContactUsDialog> self(this);
    const QString text = m_query->text();
    const Json reply = co_await authenticationAPI::sendQuery(this, text);
    if (!self) co_return;
    // A reply that is no object or lacks the field ends here with no message, and the dialog stays
    // open with its text.
    if (!reply.is_object() || !reply.contains("success")) co_return;
    // The code is compared as text, so the branches below need only one form of it.
    const QString code = rec::textForm(reply["success"]);
    if (code == QLatin1String("1")) {
        // The message needs the dialog as its context, so closing comes last. Codes 101 and 102
        // show nothing here; any other code but 1 reports a failure and leaves the text for
        // another try.
        ApiResponse().showMsg(this, signIn::tr(QStringLiteral("requestsent")));
        trevkoNav::closeDialog(this);
    } else if (code != QLatin1String("101") && code != QLatin1String("102")) {
        ApiResponse().showMsg(this, signIn::tr(QStringLiteral("queryfailed")));
    }
}

// --- MerchantAppDialog ----------------------------------------------------------------

MerchantAppDialog::MerchantAppDialog(QWidget *parent) : AlertFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("MerchantAppDialog"));
    column()->addWidget(AlertDialogStyle::title(this, signIn::tr(QStringLiteral("getmerchantapp")), QStringLiteral("qr_code")));
    m_chipRow = new QWidget(this);
    new QHBoxLayout(m_chipRow);
    column()->addWidget(m_chipRow);
    m_qr = new QLabel(this);
    m_qr->setObjectName(QStringLiteral("qrImage"));
    // 212 px leaves 6 px on each side of the 200 px picture for the border and a white margin.
    m_qr->setFixedSize(212, 212);
    m_qr->setAlignment(Qt::AlignCenter);
    m_qr->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 10px; background: white; }")
                            .arg(trevko::css(trevko::theme().divider)));
    column()->addWidget(m_qr, 0, Qt::AlignHCenter);
    // Needs m_chipRow with its layout and m_qr, so it comes after they are made.
    redraw();
}

void MerchantAppDialog::fitToWindow(const QWidget *window)
{
    setFixedWidth(std::max(300, int(DimenHelper::contextBoxWidth(window))));
}

QString MerchantAppDialog::linkOf(const QString &store)
{
    // Any name other than googleplay gives the App Store link; qrAsset() and qrImage() choose the
    // same way and must stay in step.
    return QString::fromLatin1(store == QLatin1String("googleplay") ? kGooglePlayLink : kAppStoreLink);
}

QString MerchantAppDialog::qrAsset() const
{
    return m_store == QLatin1String("googleplay") ? QStringLiteral("assets/qrimg/androidimg.png")
                                                  : QStringLiteral("assets/qrimg/iosimg.png");
}

QImage MerchantAppDialog::qrImage(const QString &store)
{
    const QString asset = store == QLatin1String("googleplay") ? QStringLiteral(":/qrimg/androidimg.png")
                                                               : QStringLiteral(":/qrimg/iosimg.png");
    QImage img(asset);
    if (!img.isNull()) return img;
    // No picture shipped: draw the store link's QR code.
    const ZintCalls *zint = ZintCalls::get();
    // Without the library calls or a symbol the result is a null image, which leaves the label in
    // redraw() blank.
    if (!zint) return {};
    ZintSymbol sym(zint->create(), zint->destroy);
    if (!sym) return {};
    sym->symbology = BARCODE_QRCODE;
    const QByteArray data = linkOf(store).toUtf8();
    // Codes below ZINT_ERROR are warnings and still give a usable symbol.
    if (zint->encode(sym.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size())) >= ZINT_ERROR)
        return {};
    const int n = sym->width;
    // The 4 added modules keep a light margin around the code. For n = 29, px = 200 / 33 = 6, the
    // code is 174 px wide and origin is 13.
    const int px = std::max(1, 200 / (n + 4));
    const int origin = (200 - n * px) / 2;
    img = QImage(200, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Modules are packed eight to a byte, lowest bit first: x = 10 is bit 2 of byte 1. A QR code
    // is square, so one origin serves both axes.
    QPainter p(&img);
    for (int y = 0; y < sym->rows; ++y)
        for (int x = 0; x < n; ++x)
            if ((sym->encoded_data[y][x >> 3] >> (x & 7)) & 1) p.fillRect(origin + x * px, origin + y * px, px, px, Qt::black);
    return img;
}

void MerchantAppDialog::chooseStore(const QString &store)
{
    m_store = store;
    redraw();
}

void MerchantAppDialog::redraw()
{
    QLayout *row = m_chipRow->layout();
    // A chip may be the caller: take it out now, delete it later.
    trevko::clearLayout(row);
    m_google = trevkoCustom::trevkoChip1(this, m_store == QLatin1String("googleplay"), signIn::tr(QStringLiteral("goole_play")),
                                         [this] { chooseStore(QStringLiteral("googleplay")); });
    m_google->setObjectName(QStringLiteral("chipGooglePlay"));
    m_apple = trevkoCustom::trevkoChip1(this, m_store == QLatin1String("appstore"), signIn::tr(QStringLiteral("app_store")),
                                        [this] { chooseStore(QStringLiteral("appstore")); });
    m_apple->setObjectName(QStringLiteral("chipAppStore"));
    row->addWidget(m_google);
    row->addWidget(m_apple);
    m_qr->setPixmap(QPixmap::fromImage(qrImage(m_store).scaled(200, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_qr->setProperty("asset", qrAsset());
    // Null on the first call from the constructor. Later the old button leaves the layout at once
    // but is deleted from the event loop, and the new one takes its place at the end of the
    // column.
    if (m_button) {
        m_button->hide();
        m_button->setParent(nullptr);
        m_button->deleteLater();
    }
    const QString label = signIn::tr(m_store == QLatin1String("googleplay") ? QStringLiteral("download_google_play")
                                                                            : QStringLiteral("download_app_store"));
    m_button = new TrevkoButtonOrange(label, [this] { download(); }, true, this);
    m_button->setObjectName(QStringLiteral("download"));
    column()->addWidget(m_button);
}

QCoro::Task<void> MerchantAppDialog::download()
{
    // The link is copied before the first wait and no member is used afterwards, so closing the
    // dialog meanwhile does no harm to this coroutine.
    const QUrl url(linkOf(m_store));
    try {
        if (co_await UrlLauncher::current().canLaunch(url)) co_await UrlLauncher::current().launch(url);
    } catch (const std::exception &) {
        // A link the system cannot open does nothing.
    }
}
