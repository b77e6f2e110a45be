#pragma once
// The ESC/POS printer of the price-label screens: one printer installed in
// the system (setting escpos_printer_info), reached as raw jobs through the
// print queue. Price labels are text lines in the printer's fonts and one
// CODE128 barcode the printer draws, padded to a label height and ended by a
// form feed, or a receipt-width print ended by a cut. The note printing uses
// the saved printer and its paper size to send bytes of its own.
//
// Jobs started on one object run one after the other, each with its own
// content.

#include "print/queued_printer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>

class QWidget;

// The texts of one label; an empty text is not printed.
struct EscposLabelContent {
    QString brandName, outletName, category, item, price, mrp, saving, barcode, extracomment;
    int noCopy = 1;
    // The sample label of the test print (empty extra comment).
    static EscposLabelContent sample();
};

class EscposPrinter : public QueuedPrinter {
public:
    // The receipt sizes and the label sizes the screen offers, in order.
    static const QStringList &receiptSizes();
    static const QStringList &labelSizes();
    // Width and height in mm of a size key; height 0 is receipt mode.
    static std::pair<int, int> resolveLabelSize(const QString &sizeKey);
    // The job's bytes for a size key; a character Latin-1 has not becomes "?".
    static QByteArray buildBytes(const EscposLabelContent &content, const QString &sizeKey);
    // Text as the printer's code page: the typographic marks the labels
    // carry become plain ones, control characters blanks, any other
    // character outside Latin-1 "?".
    static QByteArray latin1(const QString &text);

    EscposPrinter();
    ~EscposPrinter();

    // Keeps the context for messages and finds the saved printer among the
    // installed ones (the first listed when it is gone). Errors go to the
    // console; the printer then stays not connected.
    QCoro::Task<void> init(QWidget *context);
    // "papersize" of escpos_printer_info; "80mm" when there is none.
    static QString savedPaperSize();
    // The bytes as one raw job; when no printer is connected, the toast
    // "select_installed_printer" instead (only with a context from init).
    QCoro::Task<void> printNoteBytes(QByteArray bytes);

    // Makes the printer the selected one; false (and the earlier one kept) on an error.
    bool connectWindowsInstalled(const USBPrinter &printer, const QString &sizeKey);
    // Writes escpos_printer_info.
    static void savePrinterInfo(const QString &deviceText, const QString &paperSize);
    // The device text of a printer: {"address": ..., "id": device id or 0}.
    static QString deviceText(const USBPrinter &printer);

    // One label job with its copies, 300 ms apart. Keys as in the content;
    // "noCopy" 1 when absent.
    QCoro::Task<void> setData(QVariantMap content, QString sizeKey);
    // The sample label once, with the extra comment held now.
    QCoro::Task<void> demoData(QString sizeKey);
    void setExtraComment(const QString &text) { m_content.extracomment = text; }
    const EscposLabelContent &content() const { return m_content; }

    const USBPrinter &selected() const { return m_selected; }

private:
    QCoro::Task<void> sendBytes(QByteArray bytes);

    USBPrinter m_selected;
    EscposLabelContent m_content = EscposLabelContent::sample();
};
