#include "flows/terminal_helper.h"

#include "apis/terminal_api.h"
#include "helper/app_const.h"
#include "database/key_const.h"
#include "ui/staff/terminal_pairing_dialog.h"
#include "ui/common/dialog_helper.h"

#include <QPointer>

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
    auto *dialog = new TerminalPairingDialog(outletId, dismissible);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, dialog, dismissible);
    if (r && r->canConvert<TerminalPojo>()) co_return r->value<TerminalPojo>();
    co_return std::nullopt;
}

QCoro::Task<void> TerminalHelper::ensurePaired(QWidget *context)
{
    QPointer<QWidget> ctx(context);
    if (!getSavedTerminalId().isEmpty()) co_return;
    const QString deviceId = AppConst::getDeviceId();
    const std::optional<TerminalPojo> found = co_await terminalAPI::getTerminalByDevice(deviceId);
    if (found && !found->isPending()) {
        saveTerminal(*found);
        co_return;
    }
    if (!ctx) co_return;
    co_await openPairing(ctx, false);
}
