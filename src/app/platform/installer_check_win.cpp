// The Windows signature check: WinVerifyTrust verifies the Authenticode
// signature and its chain to a trusted root (with revocation), then the
// signer's certificate must be the pinned one. Built on Windows only.

#include "platform/installer_check.h"

#ifdef Q_OS_WIN

#include <QCryptographicHash>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

// clang-format off
#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>
// clang-format on

namespace {

// Blocking (revocation may go to the network): runs on a worker thread.
InstallerTrust verifyBlocking(const QString &path, const QByteArray &pinnedLeaf)
{
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof(file);
    // The structure keeps only a pointer into this string, so it must live until the closing
    // WinVerifyTrust call.
    const std::wstring wide = path.toStdWString();
    file.pcwszFilePath = wide.c_str();

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    // Keeps the verification state open after the call, because the signer is read from it below.
    // It must be paired with the close at the end.
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;

    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    InstallerTrust result;
    if (status != ERROR_SUCCESS) {
        // The cast keeps a negative LONG to eight hex digits: TRUST_E_NOSIGNATURE appears as
        // 0x800b0100.
        result.detail = QStringLiteral("WinVerifyTrust refused the signature (0x%1)")
                            .arg(quint32(status), 8, 16, QLatin1Char('0'));
    } else {
        // These three pointers belong to the verification state and are valid only until it is
        // closed. Each lookup may give null, which passes down to the single check below. Index 0
        // picks the first signer, then that signer's own certificate at the start of its chain.
        CRYPT_PROVIDER_DATA *prov = WTHelperProvDataFromStateData(data.hWVTStateData);
        CRYPT_PROVIDER_SGNR *signer = prov ? WTHelperGetProvSignerFromChain(prov, 0, FALSE, 0) : nullptr;
        CRYPT_PROVIDER_CERT *cert = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
        if (!cert || !cert->pCert) {
            result.detail = QStringLiteral("the signer's certificate cannot be read");
        } else {
            const QByteArray der(reinterpret_cast<const char *>(cert->pCert->pbCertEncoded),
                                 int(cert->pCert->cbCertEncoded));
            // A valid chain is not enough: an installer properly signed by some other publisher
            // passes WinVerifyTrust and is refused here.
            if (QCryptographicHash::hash(der, QCryptographicHash::Sha256) == pinnedLeaf) result.trusted = true;
            else result.detail = QStringLiteral("the installer is signed by another publisher");
        }
    }
    // Reached on refusal as well as success, to release the state; an early return above would
    // leak it.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return result;
}

class WinTrustCheck final : public InstallerCheck {
public:
    QCoro::Task<InstallerTrust> verify(QString installerPath) override
    {
        const Pinned pin = pinned();
        if (!pin.leafSha256) co_return pin.refusal;
        const QByteArray pinnedLeaf = *pin.leafSha256;
        // Captures copies, so the worker depends on nothing in the coroutine's frame.
        auto work = [installerPath, pinnedLeaf] { return verifyBlocking(installerPath, pinnedLeaf); };
        QFuture<InstallerTrust> running = QtConcurrent::run(work);
        // Suspends instead of blocking, so the calling thread stays free during a slow revocation
        // lookup.
        InstallerTrust result = co_await running;
        co_return result;
    }
};

} // namespace

InstallerCheck &windowsInstallerCheck()
{
    static WinTrustCheck check;
    return check;
}

#endif
