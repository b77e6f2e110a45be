#pragma once
// Choosing the label printer for a job: the saved printer when it answers,
// else the "Connect printer" dialog, where the user picks the printer
// language and an installed or a network printer. A successful connection is
// saved as the label printer profile before the dialog closes, so the next
// job connects the same printer without asking.

#include "labels/label_printer_choice.h"
#include "platform/printer_transport_spooler.h"
#include "ui/labels/label_ui.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QVBoxLayout;
class TrevkoBusyIndicator;

class PrinterConnectDialog : public LabelDialogFrame {
    Q_OBJECT
public:
    enum class Transport { installed, network };
    using Slot = std::shared_ptr<std::optional<PrinterChoice>>;

    // The chosen printer is put into `slot` before the dialog closes.
    explicit PrinterConnectDialog(Slot slot, QWidget *parent = nullptr);

    LabelProtocol protocol() const { return m_protocol; }
    Transport transport() const { return m_transport; }
    bool busy() const { return m_busy; }
    QString message() const { return m_message; }
    const std::vector<USBPrinter> &printers() const { return m_printers; }

    // The installed-printer list, read again.
    QCoro::Task<void> scan();
    QCoro::Task<void> selectInstalled(size_t index);
    QCoro::Task<void> connectNetwork();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void setTransport(Transport t);
    void setBusy(bool on);
    void setMessage(const QString &text);
    void rebuildList();
    void refresh();
    bool isOpen() const;
    // Saves the profile and closes with the choice; a dialog closed meanwhile
    // keeps nothing and the connection is closed at once.
    QCoro::Task<void> finish(LabelPrinterProfile profile, std::unique_ptr<LabelConnection> conn);
    // After a connection attempt: false when the dialog is gone or closed (a
    // made connection is let go) or the attempt failed (the dialog says so).
    static QCoro::Task<bool> keepsAttempt(QPointer<PrinterConnectDialog> self, bool ok, LabelConnection &conn);

    Slot m_slot;
    LabelProtocol m_protocol = LabelProtocol::tspl;
    Transport m_transport = Transport::installed;
    std::vector<USBPrinter> m_printers;
    bool m_busy = false;
    QString m_message;
    int m_scanTicket = 0;
    bool m_scanned = false;

    QRadioButton *m_tspl = nullptr;
    QRadioButton *m_escpos = nullptr;
    QPushButton *m_chipInstalled = nullptr;
    QPushButton *m_chipNetwork = nullptr;
    QStackedWidget *m_panels = nullptr;
    QPushButton *m_rescan = nullptr;
    QWidget *m_listHolder = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    QLineEdit *m_host = nullptr;
    QLineEdit *m_port = nullptr;
    QLabel *m_messageLabel = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_connect = nullptr;
    TrevkoBusyIndicator *m_ring = nullptr;
};

namespace printer_connect_dialog {

// The saved printer when it connects (no message when it does not), else,
// while `context` is still shown, the dialog's choice. With forcePick the
// dialog opens at once.
QCoro::Task<std::optional<PrinterChoice>> getLabelPrinter(QWidget *context, bool forcePick = false);
// The dialog over the window of `context`; a tap outside gives none.
QCoro::Task<std::optional<PrinterChoice>> showPrinterConnectDialog(QWidget *context);

} // namespace printer_connect_dialog
