#pragma once
// What many screens need about the outlet the device is signed in to: its
// three identities, the receipt logo and footer images (downloaded from the
// server), the maker's help and support links, order status texts and the
// per-client switches of a few fixed brands.

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

class OutletHelper {
public:
    // Loads the three identities at once (settings reads are synchronous).
    OutletHelper();

    QString brandId;
    QString restId;
    QString restUniqId;

    // Reads brand_id, rest_id and rest_uniq_id, in this order.
    QCoro::Task<void> getoutletInfo();

    // The file of an image kind ("logo", "footer_image", "barcode",
    // "upiqr") in the application-support folder, whether or not it exists;
    // nothing for another kind. The logo and footer image are the signed-in
    // outlet's own files (by brand_id and rest_id).
    static std::optional<QString> getImgPath(const QString &kind);

    // Fetches the logo and footer image into the files of the outlet signed
    // in when it starts, and stores the receipt footer text while that
    // outlet is still signed in.
    // Never fails; every outcome is printed on the console.
    QCoro::Task<void> downloadImg();
    // The body of a successful (200, non-empty) download, trying 3 times
    // with a pause between tries; nothing after the third failure.
    QCoro::Task<std::optional<QByteArray>> safeGet(QString address);

    // Links; failures are ignored unless said otherwise.
    QCoro::Task<void> help();
    QCoro::Task<void> support();
    // As support; falls back to the contact-us dialog when the link can't be opened.
    QCoro::Task<void> contactUs(QWidget *context);
    // "tel:" + number; prints "Could not launch dialer" when it can't be opened.
    QCoro::Task<void> customerCare(QString number);
    QCoro::Task<void> whatsappCare(QString number);
    void shareApp();

    // The translated order status text of a code "1".."7"; "" otherwise.
    QString getOrderStatusTxt(const QString &code, const QWidget *context) const;

    // Per-client switches, by the identities as they stand.
    bool checktarvellon() const;
    bool isDravo() const;
    bool ismirel() const;
    bool isVantu() const;
    bool isBrand() const;
    bool isBrivo() const;
    bool isOmbra() const;
    QCoro::Task<bool> smsavailable() const;

    // --- fixed values -----------------------------------------------------------
    static constexpr const char *kHelpUrl = "https://help.velnapos.com/";
    static constexpr const char *kSupportPhone = "919000000000";
    static constexpr const char *kWhatsAppSend = "https://api.whatsapp.com/send";
    static constexpr std::chrono::milliseconds kFetchTimeout{15000};
    static constexpr std::chrono::milliseconds kRetryPause{2000};
    static constexpr int kFetchAttempts = 3;

    // The messaging link to a number with a text.
    static QByteArray whatsAppLink(const QString &phone, const QString &text);
    // Percent-encodes a whole address: all but the unreserved and reserved
    // characters (square brackets excepted) become %XX of their UTF-8 bytes.
    static QByteArray encodeFullAddress(const QString &address);
    // The address of an uploaded outlet image named by the server.
    static QString uploadsAddress(const QString &brandId, const QString &fileName);

    // The contact-us dialog, installed by the screen layer.
    static void setContactUsDialog(std::function<void(QWidget *)> open);
    // Tests shorten the per-attempt time limit.
    static void setFetchTimeout(std::chrono::milliseconds timeout);
};
