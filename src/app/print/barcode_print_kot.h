#pragma once
// One kitchen ticket as a 60 x 40 mm TSPL label on the barcode printer (an
// installed printer chosen for the barcode role). Every command is a raw job
// of its own; the commands of one label all go out, in order, before those
// of the next label, whichever BarcodePrintKOT sent them.

#include "model/record_rules.h"
#include "platform/printer_transport_spooler.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>

class BarcodePrintKOT {
public:
    // The context shows the message when no printer is found, until init
    // gives another.
    explicit BarcodePrintKOT(QWidget *context = nullptr);
    ~BarcodePrintKOT();
    BarcodePrintKOT(const BarcodePrintKOT &) = delete;
    BarcodePrintKOT &operator=(const BarcodePrintKOT &) = delete;

    // Finds the barcode printer of barcode_printer_info among the installed
    // printers (by its address); none when the record is empty, unreadable or
    // names a printer that is gone.
    QCoro::Task<void> init(QWidget *context);
    bool hasPrinter() const { return m_manager != nullptr; }

    // Takes the label texts from a ticket data map ("token", "time",
    // "ordertype", and "name", "prenm", "qtyNo" of the first "item") and
    // starts the label; does not wait for it. Without a printer it shows
    // "select_installed_printer" and prints nothing.
    void setData(const Json &ticket);
    // Completes when every label started so far has been sent.
    static QCoro::Task<void> whenSent();

    // "yyyy-MM-dd HH:mm:ss" as "dd-MM HH:mm"; another text is kept as it is.
    static QString dateTimeFormat(const QString &time);
    // The commands of the label held now, each ending in CR LF.
    QStringList labelCommands() const;
    // One TEXT command at x 10 in font "3.EFT"; the text is escaped.
    static QString text(int xMul, int yMul, const QString &text, int y);
    // The set-up screen's test of the barcode role: it reports a missing printer.
    void demoData();

private:
    void print50x25();
    void noPrinter();

    QPointer<QWidget> m_context;
    std::shared_ptr<USBPrinterManager> m_manager;
    QString m_token, m_time, m_orderType, m_unitText, m_itemName, m_modifier;
    int m_copies = 1;
};
