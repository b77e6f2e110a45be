#pragma once
// The signature check of a downloaded Windows installer: its Authenticode
// signature must be valid and made with the pinned publisher certificate.
// On Windows WinVerifyTrust checks the signature and its chain and the
// signer must be the pinned certificate; elsewhere `osslsigncode verify`
// checks both against the pinned certificate. Tests install a double.
//
// The pinned certificate is a PEM file: the publisher's code-signing
// certificate first, then the certificates of its chain. It is the file
// VELNAPOS_UPDATE_CERT names, else velnapos-publisher.pem beside the
// program; without one, no installer is trusted.

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

struct InstallerTrust {
    bool trusted = false;
    QString detail; // why not, when not trusted
};

class InstallerCheck {
public:
    virtual ~InstallerCheck() = default;
    virtual QCoro::Task<InstallerTrust> verify(QString installerPath) = 0;

    static InstallerCheck &current();
    // Installs a check (not owned); nullptr restores the system's.
    static void install(InstallerCheck *check);

    static QString pinnedCertificatePath();
    // SHA-256 of the first certificate's DER bytes in a PEM file; none when
    // the file holds no readable certificate.
    static std::optional<QByteArray> leafSha256(const QString &pemPath);

    // The pinned certificate file and its leaf hash; without a hash, the
    // refusal that says why (no file, or no readable certificate in it).
    struct Pinned {
        QString path;
        std::optional<QByteArray> leafSha256;
        InstallerTrust refusal;
    };
    static Pinned pinned();
};
