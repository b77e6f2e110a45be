/*
 * Decides which billing terminal this PC sells as, with the saved settings as the only memory
 * between calls. ensurePaired tries the cheapest source first: the saved binding, then the
 * server's record for this device, then the pairing dialog. ofOutlet applies one outlet test to
 * both the saved and the fetched terminal. The dialog is reached through an installed function, so
 * this code doesn't depend on its class.
 */
#include "flows/terminal_helper.h"

#include "apis/terminal_api.h"
#include "helper/app_const.h"
#include "database/key_const.h"
#include "flows/punch_dialogs.h"

#include <QDebug>
#include <QPointer>

namespace {
TerminalHelper::PairingOpener &pairingOpener()
{
    // Built on first use, so an installer running during static initialisation finds it ready.
    static TerminalHelper::PairingOpener opener;
    return opener;
}
} // namespace

void TerminalHelper::installPairingOpener(PairingOpener opener) { pairingOpener() = std::move(opener); }

void TerminalHelper::saveTerminal(const TerminalPojo &t)
{
    KeyConst::saveString(QStringLiteral("terminal_id"), t.id.value_or(QString()));
    KeyConst::saveString(QStringLiteral("terminal_name"), t.name.value_or(QString()));
    KeyConst::saveString(QStringLiteral("terminal_code"), t.code.value_or(QString()));
    KeyConst::saveString(QStringLiteral("terminal_outlet_id"), t.outletId.value_or(QString()));
}

QString TerminalHelper::getSavedTerminalId() { return KeyConst::retriveString(QStringLiteral("terminal_id")); }

QCoro::Task<std::optional<TerminalPojo>> TerminalHelper::openPairing(QWidget *context, bool dismissible)
{
    QPointer<QWidget> ctx(context);
    const QString outletId = KeyConst::retriveString(QStringLiteral("rest_id"));
    if (!ctx) co_return std::nullopt;
    // A copy, so the callable outlives the wait even if another opener is installed meanwhile.
    const PairingOpener opener = pairingOpener();
    if (!opener) {
        punchdialogs::showNotAvailable(ctx);
        co_return std::nullopt;
    }
    const DialogResult r = co_await opener(ctx, outletId, dismissible);
    // A result of another type counts as closed without a terminal.
    if (r && r->canConvert<TerminalPojo>()) co_return r->value<TerminalPojo>();
    co_return std::nullopt;
}

bool TerminalHelper::ofOutlet(const TerminalPojo &terminal, const QString &outletId)
{
    const QString of = terminal.outletId.value_or(QString());
    return of.isEmpty() || of == outletId;
}

QCoro::Task<void> TerminalHelper::ensurePaired(QWidget *context)
{
    QPointer<QWidget> ctx(context);
    const QString outletId = KeyConst::retriveString(QStringLiteral("rest_id"));
    if (!getSavedTerminalId().isEmpty()) {
        const QString savedOutlet = KeyConst::retriveString(QStringLiteral("terminal_outlet_id"));
        TerminalPojo saved;
        saved.outletId = savedOutlet;
        if (ofOutlet(saved, outletId)) co_return;
        qInfo().noquote() << "terminal" << getSavedTerminalId() << "of outlet" << savedOutlet << "dropped for outlet" << outletId;
        // Blanks all four settings before the lookup, so a failed lookup can't leave the other
        // outlet's terminal in use.
        saveTerminal(TerminalPojo{});
    }
    const QString deviceId = AppConst::getDeviceId();
    const std::optional<TerminalPojo> found = co_await terminalAPI::getTerminalByDevice(deviceId);
    if (found && !found->isPending() && ofOutlet(*found, outletId)) {
        saveTerminal(*found);
        co_return;
    }
    // The screen may have closed during the lookup. Saving above needs no widget, so only the
    // dialog depends on this check.
    if (!ctx) co_return;
    co_await openPairing(ctx, false);
}
