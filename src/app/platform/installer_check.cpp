/*
 * Decides whether an installer is signed with the pinned publisher certificate. verify starts with
 * pinned(), which finds the PEM file and hashes its first certificate; without a hash its refusal
 * is returned and no tool runs. Outside Windows the hash and the PEM path go to osslsigncode,
 * whose exit decides trust, while its output only words the refusal. The Windows check is defined
 * elsewhere and uses the same pinned().
 */
#include "platform/installer_check.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <qcoro/qcoroprocess.h>

namespace {
InstallerCheck *g_installed = nullptr;

#ifndef Q_OS_WIN
// osslsigncode checks the signature, the chain up to the pinned file and
// that the signer is the pinned leaf certificate.
class OsslsigncodeCheck final : public InstallerCheck {
public:
    QCoro::Task<InstallerTrust> verify(QString installerPath) override
    {
        const Pinned pin = pinned();
        if (!pin.leafSha256) co_return pin.refusal;
        const QString program = QStandardPaths::findExecutable(QStringLiteral("osslsigncode"));
        if (program.isEmpty()) co_return InstallerTrust{false, QStringLiteral("osslsigncode is not installed")};
        QProcess proc;
        // Joins error output to standard output, so refusalReason finds a marker whichever stream
        // carried it.
        proc.setProcessChannelMode(QProcess::MergedChannels);
        // Arguments go as a list with no shell between, so a path with spaces stays one argument.
        proc.start(program, {QStringLiteral("verify"), QStringLiteral("-in"), installerPath, QStringLiteral("-CAfile"),
                             pin.path, QStringLiteral("-require-leaf-hash"),
                             QStringLiteral("sha256:") + QString::fromLatin1(pin.leafSha256->toHex())});
        // The limits are in milliseconds: 10 seconds to start, then two minutes to finish.
        const bool started = co_await qCoro(proc).waitForStarted(10000);
        if (!started) co_return InstallerTrust{false, QStringLiteral("osslsigncode cannot be started")};
        const bool finished = co_await qCoro(proc).waitForFinished(120000);
        if (!finished) {
            proc.kill();
            // Lets the killed process end while the coroutine is suspended; otherwise the QProcess
            // destructor would block the thread waiting for it.
            co_await qCoro(proc).waitForFinished(5000);
            co_return InstallerTrust{false, QStringLiteral("the signature check did not finish")};
        }
        const QString out = QString::fromLocal8Bit(proc.readAll());
        // The exit code has no meaning after a crash, so a normal exit is required as well.
        if (proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0) co_return InstallerTrust{true, {}};
        co_return InstallerTrust{false, refusalReason(out)};
    }

private:
    // The tool's last line is a count of signatures ("Number of verified
    // signatures: 1") that reads like a success; the reason is said here,
    // with what the tool found where it is one we know.
    static QString refusalReason(const QString &out)
    {
        struct Finding {
            const char *marker;
            const char *why;
        };
        // Table order matters, as the first marker found wins: output with both MISMATCH and "Leaf
        // hash match: failed" is reported as changed after signing.
        static const Finding findings[] = {
            {"No signature found", "it is not signed"},
            {"MISMATCH", "it was changed after it was signed"},
            {"Leaf hash match: failed", "it is signed with another certificate"},
            {"unsupported input file type", "it is not a Windows program"},
        };
        const QString refused = QStringLiteral("the installer's signature is not the publisher's");
        for (const Finding &f : findings)
            if (out.contains(QLatin1String(f.marker))) return refused + QStringLiteral(": ") + QLatin1String(f.why);
        return refused;
    }
};
#endif

} // namespace

#ifdef Q_OS_WIN
InstallerCheck &windowsInstallerCheck();
#endif

InstallerCheck &InstallerCheck::current()
{
    if (g_installed) return *g_installed;
#ifdef Q_OS_WIN
    return windowsInstallerCheck();
#else
    static OsslsigncodeCheck system;
    return system;
#endif
}

void InstallerCheck::install(InstallerCheck *check) { g_installed = check; }

QString InstallerCheck::pinnedCertificatePath()
{
    const QString configured = qEnvironmentVariable("VELNAPOS_UPDATE_CERT");
    if (!configured.isEmpty()) return configured;
    // applicationDirPath needs an application object; without one the current directory is
    // searched.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir(dir).filePath(QStringLiteral("velnapos-publisher.pem"));
}

InstallerCheck::Pinned InstallerCheck::pinned()
{
    // The refusal starts as not trusted with no detail, and is meaningful only while leafSha256 is
    // empty.
    Pinned pin;
    pin.path = pinnedCertificatePath();
    if (!QFileInfo::exists(pin.path)) {
        pin.refusal = {false, QStringLiteral("no publisher certificate is installed (%1)").arg(pin.path)};
        return pin;
    }
    pin.leafSha256 = leafSha256(pin.path);
    if (!pin.leafSha256) pin.refusal = {false, QStringLiteral("the publisher certificate cannot be read")};
    return pin;
}

std::optional<QByteArray> InstallerCheck::leafSha256(const QString &pemPath)
{
    QFile f(pemPath);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // At most 1 MiB is read, so the first certificate must end within that.
    const QString pem = QString::fromLatin1(f.read(1 << 20));
    // The class between the markers has no hyphen, so a match cannot run past an END line into the
    // next certificate. In a file with a chain this picks the first block, and text before it is
    // skipped.
    static const QRegularExpression block(QStringLiteral("-----BEGIN CERTIFICATE-----([A-Za-z0-9+/=\\s]+)-----END CERTIFICATE-----"));
    const QRegularExpressionMatch m = block.match(pem);
    if (!m.hasMatch()) return std::nullopt;
    QString body = m.captured(1);
    // The strict decoding below fails on line breaks, so they are removed first.
    body.remove(QRegularExpression(QStringLiteral("\\s")));
    const auto decoded = QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
    // Hashes the decoded DER bytes, not the PEM text, so line lengths in the file do not matter
    // and the result compares with a hash of the signer's encoded certificate.
    return QCryptographicHash::hash(decoded.decoded, QCryptographicHash::Sha256);
}
