#pragma once
// Item labels on the barcode printer (a TSPL printer installed in the system,
// setting barcode_printer_info): built-in layouts for nine label sizes with
// one to three labels across, or a PRN template file whose placeholders are
// filled in. A text row is cut to the label's width, but the price, MRP and
// saving are printed whole: in a smaller size, or over a second row. Every
// TSPL command goes to the print queue as a raw document of its own.
//
// Jobs started on one object run one after the other: a job takes its
// values when its turn comes, so a second print never mixes into the first.

#include "print/queued_printer.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QWidget;

class BarcodePrint : public QueuedPrinter {
public:
    // The label sizes of the built-in layouts, in the order the screens offer them.
    static const QStringList &sizeKeys();
    // The sizes 25 mm high: brand, item, price and barcode only.
    static bool isSmallSize(const QString &sizeKey);
    // The sizes that take three labels across.
    static bool allowsThreeUp(const QString &sizeKey);
    // The folder PRN templates are copied into.
    static QString templateFolder();

    BarcodePrint();
    ~BarcodePrint();

    // Reads barcode_dpi, barcode_gap and barcode_printer_info and finds the
    // chosen printer among the installed ones; none when it is gone.
    QCoro::Task<void> init(QWidget *context);
    const USBPrinter &printer() const { return m_printer; }

    // One item: "brandName", "outletName", "category", "item", "price",
    // "mrp", "saving", "barcode", "extracomment" (texts; absent ones are not
    // printed) and "noCopy". With a template file the PRN job runs, else the
    // built-in layout of the size.
    QCoro::Task<void> setData(QVariantMap values, QString sizeKey, int columns, std::optional<QString> templateFile);
    // The test print: the values held now.
    QCoro::Task<void> demoData(QString sizeKey, int columns, std::optional<QString> templateFile);
    QCoro::Task<void> dispose();
    // One command as one raw document.
    QCoro::Task<void> sendCommand(QString text);

    // The commands of the built-in job for the values held now (each ending
    // in CR LF); sets the layout fields as the job does.
    QStringList buildCommands(const QString &sizeKey, int columns);
    // The filled template for the values held now, or nothing (a console
    // line says why) when the file is missing or unreadable.
    std::optional<QByteArray> generatePrnData(const QString &templateFile) const;
    // The wait after a job, in ms: 1500 per copy and 500 more.
    int jobWaitMs() const { return noCopy * 1500 + 500; }

    // One TEXT command; the text is escaped.
    static QString textCommand(const QString &font, int xMul, int yMul, const QString &content, int x, int y);
    // The item cut into at most two lines of the width.
    static QStringList wrapToWidth(const QString &text, int widthDots, int mul);

    int dpi = 203;
    double gapMm = 2;
    QString brandName, outletName, category, item, price, mrp, saving, barcode, extracomment;
    int noCopy = 1;
    int columns = 1;
    int labelWidthDots = 0;
    int columnGapDots = 0;
    int narrowDots = 2;

private:
    struct Row {
        bool isBarcode = false;
        QString text;
        QString font;
        int mul = 1;
        double heightMm = 0;
        // An amount: printed whole (smaller, or over more rows), never cut.
        bool whole = false;
    };

    void takeValues(const QVariantMap &values);
    QCoro::Task<void> runJob(QString sizeKey, int columns, std::optional<QString> templateFile, bool test,
                             std::shared_ptr<bool> alive);

    int mm(double x) const;
    int availWidth() const;
    std::vector<Row> shortRows(int brandMul, int priceMul, double barcodeMm) const;
    std::vector<Row> tallRows(int brandMul, int itemMul, int priceMul, int smallMul, double wrapMm,
                              double barcodeMm) const;
    QStringList openLabel(int columns, double widthMm, double heightMm);
    // The rows of an amount that fit the label's width (after openLabel).
    std::vector<Row> wholeRows(const Row &row) const;
    QStringList renderRows(int columns, const std::vector<Row> &rows, double widthMm, double heightMm,
                           double rowGapMm = 1);
    QString center(int column, const QString &text, int y, const QString &font, int mul) const;
    QString centerBarcode(int column, int y, int heightDots) const;

    USBPrinter m_printer;
};
