#pragma once
// Binds this PC to one of the outlet's billing terminals and keeps the
// binding in the four terminal settings. Nothing is held between calls.

#include "model/login_records.h"
#include "ui/common/dialog_helper.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

class TerminalHelper {
public:
    // terminal_id, terminal_name, terminal_code, terminal_outlet_id, in this
    // order; an absent value is stored as "".
    static void saveTerminal(const TerminalPojo &terminal);
    static QString getSavedTerminalId();
    // Whether a terminal the server gave for this device belongs to the
    // outlet: one of another outlet would number its sales as the other's.
    // A terminal without an outlet counts as the outlet's.
    static bool ofOutlet(const TerminalPojo &terminal, const QString &outletId);
    // The pairing dialog for the outlet in rest_id; the bound terminal, or
    // nothing when it was closed or the screen is gone.
    static QCoro::Task<std::optional<TerminalPojo>> openPairing(QWidget *context, bool dismissible);
    // Nothing when a terminal of this outlet (rest_id) is saved; a saved
    // terminal of another outlet is dropped. Then asks the server and saves
    // an approved terminal of this outlet, or opens the pairing (not
    // dismissible) for none, a pending one, another outlet's, or a failed
    // lookup.
    static QCoro::Task<void> ensurePaired(QWidget *context);

    // The pairing dialog (TerminalPairingDialog) for an outlet: what it
    // closed with, a TerminalPojo once a terminal is bound. The dialog's own
    // file installs it; without one the not-available message shows.
    using PairingOpener = std::function<QCoro::Task<DialogResult>(QWidget *context, QString outletId, bool dismissible)>;
    static void installPairingOpener(PairingOpener opener);
};
