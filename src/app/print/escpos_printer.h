#pragma once
// The ESC/POS printer of the price-label screens: one printer installed in
// the system (setting escpos_printer_info), reached as raw jobs through the
// print queue. Here is what the note printing needs of it: finding the saved
// printer again, its saved paper size, and sending ready-made bytes.

#include "platform/printer_transport_spooler.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

class QWidget;

class EscposPrinter {
public:
    EscposPrinter();
    ~EscposPrinter();
    EscposPrinter(const EscposPrinter &) = delete;
    EscposPrinter &operator=(const EscposPrinter &) = delete;

    // Keeps the context for messages and finds the saved printer among the
    // installed ones (the first listed when it is gone). Errors go to the
    // console; the printer then stays not connected.
    QCoro::Task<void> init(QWidget *context);
    // "papersize" of escpos_printer_info; "80mm" when there is none.
    static QString savedPaperSize();
    // The bytes as one raw job; when no printer is connected, the toast
    // "select_installed_printer" instead (only with a context from init).
    QCoro::Task<void> printNoteBytes(QByteArray bytes);

    bool isConnected() const { return m_manager != nullptr; }
    const USBPrinter &selected() const { return m_selected; }

private:
    QPointer<QWidget> m_context;
    bool m_hadContext = false;
    USBPrinter m_selected;
    std::unique_ptr<USBPrinterManager> m_manager;
};
