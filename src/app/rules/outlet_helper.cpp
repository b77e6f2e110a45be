/*
 * Fetches an outlet's receipt images and footer text, opens the help and support links, and
 * answers small questions about the outlet and its order codes. downloadImg asks the server for a
 * list, has safeGet load each picture with retries, and stores it under a name built from the
 * outlet's ids; getImgPath rebuilds that name for whoever prints. Because the download suspends
 * many times, it notes the outlet at the start and checks it again before it changes settings. The
 * links share one opener that turns a failure into false. The brand checks use the ids read when
 * the helper was built, not the current settings.
 */
#include "rules/outlet_helper.h"

#include "apis/api_service.h"
#include "apis/endpoint.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "database/outlet_identity.h"
#include "platform/share_sheet.h"
#include "platform/url_launcher.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace {

// Empty until setContactUsDialog fills it, so contactUs tests it before the call.
std::function<void(QWidget *)> g_contactUs;
// Read anew at each attempt in safeGet, so a changed value also applies to the remaining attempts
// of a running download.
std::chrono::milliseconds g_fetchTimeout = OutletHelper::kFetchTimeout;

const api::Endpoint kLogoFooter{QStringLiteral("get_rest_logo_footer"), api::Via::PostHeader,
                                {api::restaurantId(), api::restUniqueId()}, api::Check::Quiet};

QString appSupportDir() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

// A snapshot of the signed-in outlet. Equality compares both ids, which is how a download notices
// that the outlet changed while it waited.
struct OutletKey {
    QString brand, rest;
    static OutletKey now()
    {
        return {KeyConst::retriveString(QStringLiteral("brand_id")), KeyConst::retriveString(QStringLiteral("rest_id"))};
    }
    bool operator==(const OutletKey &) const = default;
};

// The receipt images are kept per outlet: after a sign-out into another
// outlet, or when a slow download for the one before lands late, no receipt
// prints another outlet's image. The ids are hex-coded into the name, so no
// id can reach outside the folder.
QString outletImageFile(const QString &stem, const OutletKey &k)
{
    // The bar keeps the two ids apart, so "a1" with "2" and "a" with "12" differ. Brand "a" and
    // outlet "1" give "a|1", in hex 617c31, and so "logo-617c31.png".
    const QByteArray id = (k.brand + QLatin1Char('|') + k.rest).toUtf8().toHex();
    return stem + QLatin1Char('-') + QString::fromLatin1(id) + QStringLiteral(".png");
}

// The address is taken by value so that it lives in the coroutine across both waits.
QCoro::Task<bool> openIfPossible(QUrl url)
{
    try {
        if (!co_await UrlLauncher::current().canLaunch(url)) co_return false;
        co_return co_await UrlLauncher::current().launch(url);
    } catch (const std::exception &) {
        co_return false;
    }
}

QString supportGreeting()
{
    return QStringLiteral("Hello, I am from ") + KeyConst::retriveString(QStringLiteral("brandname"));
}

} // namespace

// The task is not awaited, which works because a QCoro task starts at once and getoutletInfo never
// suspends: the ids are set when the constructor returns. Adding a wait there would let the brand
// checks run on empty ids.
OutletHelper::OutletHelper() { getoutletInfo(); }

QCoro::Task<void> OutletHelper::getoutletInfo()
{
    brandId = KeyConst::retriveString(QStringLiteral("brand_id"));
    restId = KeyConst::retriveString(QStringLiteral("rest_id"));
    restUniqId = KeyConst::retriveString(QStringLiteral("rest_uniq_id"));
    co_return;
}

// The logo and footer names depend on the current outlet, while the barcode and UPI images have
// one fixed name for all outlets. An unknown kind gives nothing, and a returned path does not mean
// the file exists.
std::optional<QString> OutletHelper::getImgPath(const QString &kind)
{
    QString file;
    if (kind == QLatin1String("logo")) file = outletImageFile(QStringLiteral("logo"), OutletKey::now());
    else if (kind == QLatin1String("footer_image")) file = outletImageFile(QStringLiteral("footerimg"), OutletKey::now());
    else if (kind == QLatin1String("barcode")) file = QStringLiteral("barcode.png");
    else if (kind == QLatin1String("upiqr")) file = QStringLiteral("upiqr.png");
    else return std::nullopt;
    return appSupportDir() + QLatin1Char('/') + file;
}

QString OutletHelper::uploadsAddress(const QString &brand, const QString &fileName)
{
    return api::baseAddress() + QStringLiteral("zqosuploads/uploads/") + brand + QStringLiteral("/restaurant_logo/")
        + fileName;
}

QCoro::Task<void> OutletHelper::downloadImg()
{
    try {
        const OutletKey outlet = OutletKey::now();
        const QString &brand = outlet.brand;
        const Json reply = co_await api::call(kLogoFooter, nullptr, {});
        if (!reply.is_array()) co_return;
        // An answer for an outlet signed out of meanwhile is dropped: the
        // footer text is a setting of the outlet signed in now.
        if (!(OutletKey::now() == outlet)) co_return;

        // Cleared only once a usable list for this outlet is in, so a failed call keeps the old
        // footer, while a list without a footer entry removes it.
        KeyConst::saveString(QStringLiteral("receipt_footer"), QString(""));
        const QString dir = appSupportDir();
        QDir().mkpath(dir);

        for (const Json &entry : reply) {
            // Each entry has its own try, so a malformed one or a failed write is logged and the
            // rest still load.
            try {
                const Json &e = rec::requireObject(entry, "logo/footer entry");
                const QString kind = rec::textForm(e, "text");
                const QString value = rec::textFormOr(e, "value", QString(""));
                QString target, stem;
                if (kind == QLatin1String("logo") || kind == QLatin1String("logo_url")) {
                    // Used in log and error texts only; the name on disk comes from the stem and
                    // the outlet.
                    target = QStringLiteral("logo.png");
                    stem = QStringLiteral("logo");
                } else if (kind == QLatin1String("footer_image") || kind == QLatin1String("footer_image_url")) {
                    target = QStringLiteral("footerimg.png");
                    stem = QStringLiteral("footerimg");
                } else if (kind == QLatin1String("receipt_footer")) {
                    // Checked again because earlier entries may have waited on a download, during
                    // which another outlet could have signed in.
                    if (!value.isEmpty() && OutletKey::now() == outlet)
                        KeyConst::saveString(QStringLiteral("receipt_footer"), value);
                    continue;
                } else {
                    continue;
                }
                if (value.isEmpty()) continue;
                // A value starting with "http" is used as a full address; anything else is taken
                // as a file name in the brand's upload folder.
                const QString address = value.startsWith(QLatin1String("http")) ? value : uploadsAddress(brand, value);
                const std::optional<QByteArray> bytes = co_await safeGet(address);
                // When all attempts fail, the image saved earlier stays in place.
                if (!bytes) {
                    api::consoleLine(QStringLiteral("Failed after retries: ") + address);
                    continue;
                }
                // QSaveFile replaces the old image only on commit, so a receipt never reads a
                // half-written one. The name uses the outlet noted at the start, so a late picture
                // still lands under its own outlet.
                QSaveFile file(dir + QLatin1Char('/') + outletImageFile(stem, outlet));
                if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit())
                    throw std::runtime_error("cannot write " + ss(target) + ": " + ss(file.errorString()));
                api::consoleLine(QStringLiteral("Saved: %1 (%2 bytes)").arg(target).arg(bytes->size()));
            } catch (const std::exception &ex) {
                api::consoleLine(QStringLiteral("Image error: ") + QString::fromUtf8(ex.what()));
            }
        }
    } catch (const std::exception &ex) {
        api::consoleLine(QStringLiteral("downloadImages error: ") + QString::fromUtf8(ex.what()));
    }
}

QByteArray OutletHelper::encodeFullAddress(const QString &address)
{
    // The listed characters have a meaning in an address and stay as they are, so a complete
    // address keeps its structure while a space in a file name is encoded.
    return api::percentEncode(address, "-._~:/?#@!$&'()*+,;=");
}

QCoro::Task<std::optional<QByteArray>> OutletHelper::safeGet(QString address)
{
    const QUrl url = QUrl::fromEncoded(encodeFullAddress(address));
    // An attempt that times out costs the full limit plus the pause below, and the pause also
    // follows the last failure, so a dead address holds its caller for that sum times the number
    // of attempts.
    for (int attempt = 0; attempt < kFetchAttempts; ++attempt) {
        // A fresh client for every attempt, so a broken connection is not reused.
        // Both are let go with deleteLater: the loop resumes inside the
        // reply's finished signal.
        const auto later = [](QObject *o) { o->deleteLater(); };
        std::unique_ptr<QNetworkAccessManager, decltype(later)> nam(new QNetworkAccessManager, later);
        QNetworkRequest req(url);
        // Declared after the manager so that it is released first; the manager is the reply's
        // parent.
        std::unique_ptr<QNetworkReply, decltype(later)> reply(nam->get(req), later);
        bool timedOut = false;
        QTimer limit;
        limit.setSingleShot(true);
        // Aborting makes the reply finish, which resumes the wait below. The flag is set first so
        // that the code after it can tell this abort from another network error.
        QObject::connect(&limit, &QTimer::timeout, reply.get(), [&timedOut, r = reply.get()] {
            timedOut = true;
            r->abort();
        });
        limit.start(g_fetchTimeout);
        co_await reply.get();
        limit.stop();

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without a status no HTTP answer arrived. The flag is tested as well because a transfer
        // can time out after its status came in.
        if (timedOut || !status.isValid()) {
            const QString why = timedOut ? QStringLiteral("timed out after %1 ms").arg(g_fetchTimeout.count())
                                         : reply->errorString();
            api::consoleLine(QStringLiteral("Retry %1 failed: %2").arg(attempt).arg(why));
        } else if (status.toInt() == 200) {
            QByteArray body = reply->readAll();
            // An empty body counts as a failure, as does any status other than 200; both go on to
            // the pause and the next attempt without a log line.
            if (!body.isEmpty()) co_return body;
        }
        co_await Clock::current().delay(kRetryPause);
    }
    co_return std::nullopt;
}

QByteArray OutletHelper::whatsAppLink(const QString &phone, const QString &text)
{
    // Both values are encoded on their own, so an "&" in a brand name cannot begin a new
    // parameter. Callers must read the result with QUrl::fromEncoded, as it is already encoded.
    return QByteArray(kWhatsAppSend) + "?phone=" + api::percentEncode(phone) + "&text=" + api::percentEncode(text);
}

QCoro::Task<void> OutletHelper::help() { co_await openIfPossible(QUrl(QString::fromLatin1(kHelpUrl))); }

QCoro::Task<void> OutletHelper::support()
{
    co_await openIfPossible(QUrl::fromEncoded(whatsAppLink(QString::fromLatin1(kSupportPhone), supportGreeting())));
}

QCoro::Task<void> OutletHelper::contactUs(QWidget *context)
{
    QPointer<QWidget> alive(context);
    const QUrl url = QUrl::fromEncoded(whatsAppLink(QString::fromLatin1(kSupportPhone), supportGreeting()));
    if (co_await openIfPossible(url)) co_return;
    // Stops when the given widget was destroyed during the wait. A null context passes this test
    // and reaches the dialog as null.
    if (context && !alive) co_return;
    if (g_contactUs) g_contactUs(context);
}

QCoro::Task<void> OutletHelper::customerCare(QString number)
{
    const QUrl url(QStringLiteral("tel:") + number);
    if (!co_await openIfPossible(url)) api::consoleLine(QStringLiteral("Could not launch dialer"));
}

QCoro::Task<void> OutletHelper::whatsappCare(QString number)
{
    co_await openIfPossible(QUrl::fromEncoded(whatsAppLink(number, QStringLiteral("''"))));
}

void OutletHelper::shareApp() { ShareSheet::current().shareText(AppConst::share()); }

QString OutletHelper::getOrderStatusTxt(const QString &code, const QWidget *context) const
{
    static const char *const keys[] = {"status_in_process", "status_paid",    "status_completed", "status_cancel",
                                       "status_dispatch",   "status_pending", "status_ready"};
    bool ok = false;
    const int n = code.toInt(&ok);
    // Comparing with the number written back rejects forms such as "03" that also parse. Code "3"
    // passes and picks keys[2], "status_completed"; the upper limit must match the length of the
    // table.
    if (!ok || n < 1 || n > 7 || code != QString::number(n)) return QString("");
    return AppLocalizations::of(context).translate(QString::fromLatin1(keys[n - 1]));
}

// These checks see the ids of the last getoutletInfo call, so a helper kept across a change of
// outlet still answers for the earlier one until that runs again.
bool OutletHelper::checktarvellon() const { return brandId == "tarve194" || brandId == "tarve335"; }
bool OutletHelper::isDravo() const { return outletidentity::isDravo(brandId, restUniqId, restId); }
bool OutletHelper::ismirel() const { return brandId == "mirel945"; }
bool OutletHelper::isVantu() const { return brandId == "vantu508"; }
bool OutletHelper::isBrand() const { return brandId == "pelso799"; }
bool OutletHelper::isBrivo() const { return brandId == "brivo986"; }
bool OutletHelper::isOmbra() const { return brandId == "ombra946" || brandId == "velna884"; }

QCoro::Task<bool> OutletHelper::smsavailable() const
{
    // For these brands the setting is not looked at; for others only the exact text "enable" turns
    // SMS on.
    if (brandId == "tarve194" || brandId == "fenro449" || brandId == "velna884") co_return true;
    co_return KeyConst::retriveString(QStringLiteral("sms_settings")) == QLatin1String("enable");
}

// Replaces the dialog for all helpers; an empty function switches the fallback in contactUs off.
void OutletHelper::setContactUsDialog(std::function<void(QWidget *)> open) { g_contactUs = std::move(open); }
void OutletHelper::setFetchTimeout(std::chrono::milliseconds timeout) { g_fetchTimeout = timeout; }
