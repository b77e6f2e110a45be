/*
 * Prints item labels by turning a set of text values into TSPL commands, or by filling a stored
 * template, and writing the result to the installed barcode printer. init() reads the resolution
 * and gap and finds the printer; setData() or demoData() then waits for a turn and hands over to
 * runJob(). Without a template, buildCommands() picks the rows for the size and renderRows()
 * places them. openLabel() must run before anything is placed, since it sets the column count,
 * widths and bar width in members that the placing methods read.
 */
#include "labels/barcode_print.h"

#include "database/key_const.h"
#include "helper/clock.h"
#include "model/record_rules.h"
#include "print/printer_info.h"
#include "print/tspl_text.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

namespace {

// These names go into the TEXT commands as they stand, and charWidth() and rowHeightMm() tell the
// two fonts apart by comparing with kBig, so another font needs its own figures in both.
const QString kCrLf = QStringLiteral("\r\n");
const QString kBig = QStringLiteral("B.FNT");
const QString kSmall = QStringLiteral("3.EFT");

int charWidth(const QString &font) { return font == kBig ? 12 : 8; }

int roundAway(double v) { return int(std::lround(v)); }

// Code 128 width in modules when every character is one symbol character.
int code128Modules(const QString &code) { return 11 * int(code.size()) + 35; }

// Cuts by character count, which works because every character of a font counts as equally wide:
// 176 dots in the big font at multiplier 2 keep 176 / 24 = 7 characters.
QString truncateToWidth(const QString &text, int width, const QString &font, int mul)
{
    const int per = mul * charWidth(font);
    if (per <= 0) return text;
    const int keep = std::max(0, width / per);
    return text.size() > keep ? text.left(keep) : text;
}

int textWidth(const QString &text, const QString &font, int mul) { return mul * int(text.size()) * charWidth(font); }

double rowHeightMm(const QString &font, int mul) { return mul * (font == kBig ? 3.0 : 2.5); }

} // namespace

// Each key listed here except "50 x 25" has its own branch in buildCommands(); that one is printed
// by the final return, as is an unknown key, so a new size needs a branch there too.
const QStringList &BarcodePrint::sizeKeys()
{
    static const QStringList keys{"25 x 25", "34 x 25", "50 x 25", "75 x 25", "50 x 38",
                                  "50 x 50", "75 x 50", "100 x 50", "100 x 75"};
    return keys;
}

// The sizes 25 mm high, which buildCommands() lays out with shortRows().
bool BarcodePrint::isSmallSize(const QString &k)
{
    return k == QLatin1String("25 x 25") || k == QLatin1String("34 x 25") || k == QLatin1String("50 x 25") ||
           k == QLatin1String("75 x 25");
}

// buildCommands() asks this before it accepts three columns; a size refused here falls back to one
// column, not two.
bool BarcodePrint::allowsThreeUp(const QString &k)
{
    return k == QLatin1String("25 x 25") || k == QLatin1String("34 x 25") || k == QLatin1String("50 x 25");
}

QString BarcodePrint::templateFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("LabelDesign"));
}

// Sample values for demoData(), which does not call takeValues(): it prints these until a
// setData() job has replaced them, and that job's values afterwards.
BarcodePrint::BarcodePrint()
    : brandName(QStringLiteral("Demo Mart")), outletName(QStringLiteral("Main Street")),
      category(QStringLiteral("Grocery")), item(QStringLiteral("Sample Item 500g")), price(QStringLiteral("Rs. 12")),
      barcode(QStringLiteral("1234567890"))
{
}

BarcodePrint::~BarcodePrint() = default;

QCoro::Task<void> BarcodePrint::init(QWidget *context)
{
    // A stored setting replaces the current dpi or gap only when it parses as a number; an empty
    // or unreadable one leaves the member as it was.
    m_context = context;
    const QString dpiText = KeyConst::retriveString(QStringLiteral("barcode_dpi"));
    bool ok = false;
    const int d = dpiText.trimmed().toInt(&ok);
    if (!dpiText.isEmpty() && ok) dpi = d;
    const QString gapText = KeyConst::retriveString(QStringLiteral("barcode_gap"));
    const double g = gapText.trimmed().toDouble(&ok);
    if (!gapText.isEmpty() && ok) gapMm = g;

    // Cleared before the search, so when no printer is found, or a job starts while the search is
    // still running, runJob() reports a missing connection instead of using the former printer.
    m_manager.reset();
    const std::optional<USBPrinter> found = co_await PrinterInfo::findInstalled(
        QStringLiteral("barcode"), QStringLiteral("BarcodePrint.init:"), QStringLiteral("BarcodePrint.init:"));
    if (!found) co_return;
    m_printer = *found;
    m_manager = std::make_shared<USBPrinterManager>(*found);
}

void BarcodePrint::takeValues(const QVariantMap &values)
{
    // The two arrays are matched by position, so a field added to one needs its key at the same
    // place in the other. A key missing from the map empties its field, which keeps the previous
    // label's text off this one.
    QString *fields[] = {&brandName, &outletName, &category, &item, &price, &mrp, &saving, &barcode, &extracomment};
    const char *keys[] = {"brandName", "outletName", "category", "item", "price", "mrp", "saving", "barcode",
                          "extracomment"};
    for (size_t i = 0; i < std::size(fields); ++i) {
        const QString key = QString::fromLatin1(keys[i]);
        *fields[i] = values.contains(key) ? values.value(key).toString() : QString();
    }
    // Text that is no number becomes 0 here, and runJob() raises that to one copy.
    noCopy = values.contains(QStringLiteral("noCopy")) ? values.value(QStringLiteral("noCopy")).toInt() : 1;
}

// The values are stored only once the turn is granted, because they go into members that the label
// is built from. The parameters are taken by value since the caller's own may be gone by the time
// the coroutine resumes.
QCoro::Task<void> BarcodePrint::setData(QVariantMap values, QString sizeKey, int cols, std::optional<QString> templateFile)
{
    const std::optional<JobTurn> turn = co_await jobTurn();
    if (!turn) co_return;
    takeValues(values);
    co_await runJob(sizeKey, cols, templateFile, false, turn->alive);
}

QCoro::Task<void> BarcodePrint::demoData(QString sizeKey, int cols, std::optional<QString> templateFile)
{
    const std::optional<JobTurn> turn = co_await jobTurn();
    if (!turn) co_return;
    co_await runJob(sizeKey, cols, templateFile, true, turn->alive);
}

QCoro::Task<void> BarcodePrint::runJob(QString sizeKey, int cols, std::optional<QString> templateFile, bool test,
                                       std::shared_ptr<bool> alive)
{
    // A copy count below one would print nothing (or "PRINT 0"): one copy.
    if (noCopy < 1) noCopy = 1;
    // A local share of the manager keeps it alive through the awaits below, even if init()
    // replaces m_manager meanwhile.
    std::shared_ptr<USBPrinterManager> manager = m_manager;
    if (!manager) {
        showNotConnected();
        co_return;
    }
    if (templateFile) {
        // A template that cannot be read ends the job here: nothing is sent and no wait follows.
        const std::optional<QByteArray> data = generatePrnData(*templateFile);
        if (!data) co_return;
        try {
            co_await manager->writeBytes(*data, false);
        } catch (const std::exception &e) {
            qDebug().noquote() << "PRN job error:" << e.what();
        }
        // The object may have been destroyed during the await, so the shared flag is checked
        // before any member is touched, jobWaitMs() included, and again after the delay.
        if (!*alive) co_return;
        const int wait = jobWaitMs();
        if (test) qDebug().noquote() << "Waiting for " + QString::number(wait) + "ms for printing to complete...";
        co_await Clock::current().delay(std::chrono::milliseconds(wait));
        if (!*alive) co_return;
        if (test) qDebug().noquote() << "Delay finished, disposing connection.";
        co_await dispose();
        co_return;
    }
    // The whole command list is built before the first await of this road, so the sending loop
    // needs only local data and does not read members that may have changed or gone.
    const QStringList commands = buildCommands(sizeKey, cols);
    for (const QString &c : commands) {
        // The printer object may be re-initialised meanwhile; this job keeps its queue.
        try {
            // A refused or failed command is logged and the rest are still sent, so one bad row
            // does not hold back the closing PRINT.
            ConnectionResponse r = co_await manager->writeBytes(c.toUtf8(), false);
            if (r != ConnectionResponse::success)
                qDebug().noquote() << "TSPL command failed (" << int(r) << "):" << c.trimmed();
        } catch (const std::exception &e) {
            if (c.startsWith(QLatin1String("BARCODE")))
                qDebug().noquote() << "barcode error: " + QString::fromUtf8(e.what());
            else
                qDebug().noquote() << "TSPL command error:" << e.what();
        }
    }
    if (!*alive) co_return;
    co_await Clock::current().delay(std::chrono::milliseconds(jobWaitMs()));
    if (!*alive) co_return;
    co_await dispose();
}

// Does no work: m_manager stays set, so the next job can print without another init().
QCoro::Task<void> BarcodePrint::dispose() { co_return; }

// Sends the text as given, with no line end added, so the caller supplies the one that closes the
// command. Without a printer it only logs, and an exception from the write is logged, not passed
// on.
QCoro::Task<void> BarcodePrint::sendCommand(QString text)
{
    if (!m_manager) {
        qDebug().noquote() << "No printer selected";
        co_return;
    }
    std::shared_ptr<USBPrinterManager> manager = m_manager;
    try {
        co_await manager->writeBytes(text.toUtf8(), false);
    } catch (const std::exception &e) {
        qDebug().noquote() << "TSPL command error:" << e.what();
    }
}

// Millimetres to dots, with 25.4 mm to the inch: at 203 dpi, 25 mm is 199.8 and becomes 200 dots.
int BarcodePrint::mm(double x) const { return roundAway(x * dpi / 25.4); }

// Label width less 1.5 mm on either side; valid only after openLabel() has set labelWidthDots. At
// 203 dpi a 25 mm label leaves 200 - 2 * 12 = 176 dots.
int BarcodePrint::availWidth() const { return labelWidthDots - 2 * mm(1.5); }

// The content passes through tsplText() because it stands inside a quoted string. The fixed 0 is
// the rotation.
QString BarcodePrint::textCommand(const QString &font, int xMul, int yMul, const QString &content, int x, int y)
{
    return QStringLiteral("TEXT ") + QString::number(x) + QStringLiteral(", ") + QString::number(y) +
           QStringLiteral(", \"") + font + QStringLiteral("\", 0, ") + QString::number(xMul) + QStringLiteral(" , ") +
           QString::number(yMul) + QStringLiteral(", \"") + tsplText(content) + QStringLiteral("\" ") + kCrLf;
}

// Gives two lines at most and drops the words beyond them; a single word longer than a line is
// cut. With 376 dots at multiplier 2 a line holds 15 characters, so "Sample Item 500g" (16)
// becomes "Sample Item" and "500g".
QStringList BarcodePrint::wrapToWidth(const QString &text, int widthDots, int mul)
{
    // The 12 is the big font's character width from charWidth(), the font tallRows() sets these
    // lines in; the two must stay equal.
    const int capacity = mul > 0 ? widthDots / (mul * 12) : 0;
    if (capacity < 1 || text.size() <= capacity) return {text};
    QStringList lines;
    QString current;
    for (QString word : text.split(QLatin1Char(' '))) {
        if (word.size() > capacity) word = word.left(capacity);
        if (current.isEmpty()) {
            current = word;
            continue;
        }
        if (current.size() + 1 + word.size() <= capacity) {
            current += QLatin1Char(' ') + word;
            continue;
        }
        lines << current;
        if (lines.size() == 2) return lines;
        current = word;
    }
    if (!current.isEmpty() && lines.size() < 2) lines << current;
    return lines;
}

// Rows for the 25 mm high sizes, with empty fields taking no space. The price is marked whole, so
// wholeRows() shrinks or splits it, whereas a long brand or item name is cut in center().
std::vector<BarcodePrint::Row> BarcodePrint::shortRows(int brandMul, int priceMul, double barcodeMm) const
{
    std::vector<Row> rows;
    if (!brandName.isEmpty()) rows.push_back({false, brandName, kBig, brandMul, brandMul * 3.0});
    if (!item.isEmpty()) rows.push_back({false, item, kBig, 1, 3.0});
    if (!price.isEmpty()) rows.push_back({false, price, kBig, priceMul, priceMul * 3.0, true});
    if (!barcode.isEmpty()) rows.push_back({true, QString(), QString(), 1, barcodeMm});
    return rows;
}

// Runs before openLabel(), when labelWidthDots may still hold the last job's width, so the item is
// wrapped against the wrapMm passed in and not against availWidth().
std::vector<BarcodePrint::Row> BarcodePrint::tallRows(int brandMul, int itemMul, int priceMul, int smallMul,
                                                      double wrapMm, double barcodeMm) const
{
    std::vector<Row> rows;
    const auto small = [&](const QString &t, bool whole = false) {
        if (!t.isEmpty()) rows.push_back({false, t, kSmall, smallMul, smallMul * 2.5, whole});
    };
    if (!brandName.isEmpty()) rows.push_back({false, brandName, kBig, brandMul, brandMul * 3.0});
    small(outletName);
    small(category);
    if (!item.isEmpty())
        for (const QString &line : wrapToWidth(item, mm(wrapMm) - 2 * mm(1.5), itemMul))
            rows.push_back({false, line, kBig, itemMul, itemMul * 3.0});
    if (!price.isEmpty()) rows.push_back({false, price, kBig, priceMul, priceMul * 3.0, true});
    small(mrp, true);
    small(saving, true);
    static const QRegularExpression runOfBlanks(QStringLiteral(" {2,}"));
    // Two or more blanks start a new row while single blanks stay inside one: "Best before  Keep
    // dry" gives two rows.
    for (const QString &part : extracomment.split(runOfBlanks)) small(part.trimmed());
    if (!barcode.isEmpty()) rows.push_back({true, QString(), QString(), 1, barcodeMm});
    return rows;
}

QStringList BarcodePrint::openLabel(int cols, double widthMm, double heightMm)
{
    columns = cols < 1 ? 1 : cols;
    // Everything placed later is measured from these two members. A single column has no gap
    // beside it.
    labelWidthDots = mm(widthMm);
    columnGapDots = columns == 1 ? 0 : mm(gapMm);
    QStringList out;
    // SIZE covers the full width across all columns: three of 25 mm with a 2 mm gap give 3 * 25 +
    // 2 * 2 = 79 mm. The same gapMm also serves as the distance between labels along the roll, in
    // the GAP line.
    out << QStringLiteral("SIZE ") + rec::numberText(widthMm * columns + gapMm * (columns - 1)) + QStringLiteral(" mm,") +
               rec::numberText(heightMm) + QStringLiteral(" mm") + kCrLf;
    out << QStringLiteral("GAP ") + rec::numberText(gapMm) + QStringLiteral(" mm,0 mm") + kCrLf;
    out << QStringLiteral("CLS") + kCrLf;
    out << QStringLiteral("REFERENCE 0,0") + kCrLf;
    // Bars are two dots per module when that fits, else one. Ten characters take 11 * 10 + 35 =
    // 145 modules, or 290 dots at two each: too wide for the 176 of a 25 mm label at 203 dpi, but
    // within the 376 of a 50 mm one.
    narrowDots = 2;
    if (!barcode.isEmpty() && availWidth() < code128Modules(barcode) * 2) narrowDots = 1;
    return out;
}

// Fits a row without losing a character. With 176 dots available, "Rs. 12345.00" needs 288 at
// multiplier 2 and 144 at 1, so it is printed at 1. The height is worked out anew for the chosen
// size, as renderRows() adds up these heights.
std::vector<BarcodePrint::Row> BarcodePrint::wholeRows(const Row &r) const
{
    const int avail = availWidth();
    // The row's own font as large as fits, then the small font.
    for (int mul = r.mul; mul >= 1; --mul)
        if (textWidth(r.text, r.font, mul) <= avail) return {{false, r.text, r.font, mul, rowHeightMm(r.font, mul), true}};
    if (textWidth(r.text, kSmall, 1) <= avail) return {{false, r.text, kSmall, 1, rowHeightMm(kSmall, 1), true}};
    // Longer than a row of the small font: as many rows as it takes.
    const int per = std::max(1, avail / charWidth(kSmall));
    // Cuts at a fixed character count, not between words. The lower bound of 1 on that count keeps
    // the loop moving on even when the label has no usable width.
    std::vector<Row> out;
    for (qsizetype i = 0; i < r.text.size(); i += per)
        out.push_back({false, r.text.mid(i, per), kSmall, 1, rowHeightMm(kSmall, 1), true});
    return out;
}

// Centres the text in its own column. With 200-dot labels and a 16-dot gap, column 1 starts at
// 216, and a text 144 dots wide goes to 216 + 100 - 72 = 244.
QString BarcodePrint::center(int column, const QString &text, int y, const QString &font, int mul) const
{
    if (text.isEmpty()) return {};
    const int x0 = column * (labelWidthDots + columnGapDots);
    const QString cut = truncateToWidth(text, availWidth(), font, mul);
    int x = x0 + labelWidthDots / 2 - textWidth(cut, font, mul) / 2;
    // Keeps the left edge at least 1 mm inside the label. The inner max stops the upper limit from
    // falling below the lower one on a very narrow label, which std::clamp does not allow.
    x = std::clamp(x, x0 + mm(1), std::max(x0 + mm(1), x0 + labelWidthDots - mm(1)));
    return textCommand(font, mul, mul, cut, x, y);
}

QString BarcodePrint::centerBarcode(int column, int y, int heightDots) const
{
    if (barcode.isEmpty()) return {};
    const int x0 = column * (labelWidthDots + columnGapDots);
    // The width is the one-symbol-per-character estimate that openLabel() also used to choose
    // narrowDots, so the two agree on whether the bars fit.
    int x = x0 + labelWidthDots / 2 - (narrowDots * code128Modules(barcode)) / 2;
    x = std::clamp(x, x0 + mm(1), std::max(x0 + mm(1), x0 + labelWidthDots - mm(1)));
    // In manual Code 128 a "!" starts a code-set or function control; such a
    // code goes as automatic Code 128, where it is a plain character.
    const QString type = barcode.contains(QLatin1Char('!')) ? QStringLiteral("128") : QStringLiteral("128M");
    return QStringLiteral("BARCODE ") + QString::number(x) + QLatin1Char(',') + QString::number(y) +
           QStringLiteral(",\"") + type + QStringLiteral("\",") + QString::number(heightDots) + QStringLiteral(",1,0,") +
           QString::number(narrowDots) + QLatin1Char(',') + QString::number(narrowDots + 1) + QStringLiteral(",\"") +
           tsplText(barcode) + QStringLiteral("\" ") + kCrLf;
}

QStringList BarcodePrint::renderRows(int cols, const std::vector<Row> &given, double widthMm, double heightMm,
                                     double rowGapMm)
{
    // Must come first: wholeRows() measures against the label width set here.
    QStringList out = openLabel(cols, widthMm, heightMm);
    std::vector<Row> rows;
    for (const Row &r : given) {
        if (!r.whole) {
            rows.push_back(r);
            continue;
        }
        for (Row &fitted : wholeRows(r)) rows.push_back(std::move(fitted));
    }
    // Adds up the height of all rows to centre them: a 20 mm block on a 25 mm label starts at 2.5
    // mm. A block taller than the label would give a negative margin, so the start is never less
    // than 1 mm. The extra 3 mm for a barcode must match the step added after drawing it below.
    double block = 0;
    for (const Row &r : rows) block += r.heightMm + (r.isBarcode ? 3.0 : 0.0);
    if (rows.size() > 1) block += rowGapMm * double(rows.size() - 1);
    const double top = std::max(1.0, (heightMm - block) / 2);
    for (int c = 0; c < columns; ++c) {
        double y = top;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row &r = rows[i];
            // The position is carried in millimetres and rounded to dots only for each row, so
            // rounding errors do not pile up down the label.
            const int yDots = roundAway(y * dpi / 25.4);
            if (r.isBarcode) {
                out << centerBarcode(c, yDots, roundAway(r.heightMm * dpi / 25.4));
                y += r.heightMm + 3.0;
            } else {
                out << center(c, r.text, yDots, r.font, r.mul);
                y += r.heightMm;
            }
            if (i + 1 < rows.size()) y += rowGapMm;
        }
    }
    // center() and centerBarcode() answer with an empty string when they have nothing to draw;
    // those are taken out so that no empty command is sent.
    out.removeAll(QString());
    // Copies count full rows across the roll: two copies with three columns give six labels.
    out << QStringLiteral("PRINT ") + QString::number(noCopy) + kCrLf;
    return out;
}

QStringList BarcodePrint::buildCommands(const QString &sizeKey, int cols)
{
    // Three across only on the narrow sizes; a wider job would not fit the roll.
    if (cols < 1 || cols > 3 || (cols == 3 && !allowsThreeUp(sizeKey))) cols = 1;
    // The figures for shortRows() are the brand and price multipliers and the barcode height in
    // mm.
    if (sizeKey == QLatin1String("25 x 25")) return renderRows(cols, shortRows(1, 2, 8), 25, 25);
    if (sizeKey == QLatin1String("34 x 25")) return renderRows(cols, shortRows(1, 2, 8), 34, 25);
    if (sizeKey == QLatin1String("75 x 25")) return renderRows(cols, shortRows(2, 1, 8), 75, 25);
    // The figures for tallRows() are the multipliers for brand, item, price and small text, then
    // the wrap width, which must equal the label width given after it, and the barcode height,
    // both in mm.
    if (sizeKey == QLatin1String("50 x 38")) return renderRows(cols, tallRows(2, 2, 2, 1, 50, 8), 50, 38);
    if (sizeKey == QLatin1String("50 x 50")) return renderRows(cols, tallRows(2, 2, 3, 1, 50, 12), 50, 50);
    if (sizeKey == QLatin1String("75 x 50")) return renderRows(cols, tallRows(3, 2, 3, 1, 75, 12), 75, 50);
    if (sizeKey == QLatin1String("100 x 50")) return renderRows(cols, tallRows(3, 2, 3, 2, 100, 12), 100, 50);
    if (sizeKey == QLatin1String("100 x 75")) return renderRows(cols, tallRows(3, 3, 3, 2, 100, 18), 100, 75);
    // "50 x 25", "prn" without a template, and any other key.
    return renderRows(cols, shortRows(2, 2, 7), 50, 25, 0.6);
}

std::optional<QByteArray> BarcodePrint::generatePrnData(const QString &templateFile) const
{
    // Only the file name is kept, so any folder in the argument is ignored and the template is
    // looked for in templateFolder() alone.
    const QString path = QDir(templateFolder()).filePath(QFileInfo(templateFile).fileName());
    try {
        QFile f(path);
        if (!f.exists()) {
            qDebug().noquote() << "Error: File not found at " + path;
            return std::nullopt;
        }
        // Caught below, so a file that cannot be opened ends like a missing one: logged, with no
        // data returned.
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(f.errorString().toStdString());
        // Decoded here and encoded again on return, so a template has to be UTF-8 text to come
        // through unchanged.
        QString text = QString::fromUtf8(f.readAll());
        // Values go into the template's quoted strings: escape them like TSPL text.
        const std::pair<const char *, QString> fills[] = {
            {"{{STORE_NAME}}", tsplText(brandName)}, {"{{ITEM_NAME}}", tsplText(item)},
            {"{{CATEGORY_NAME}}", tsplText(category)}, {"{{PRICE}}", tsplText(price)},
            {"{{MFG_DATE}}", tsplText(extracomment)}, {"{{BARCODE_NO}}", tsplText(barcode)},
            {"{{copies}}", QString::number(noCopy)},
        };
        // Replaces each occurrence of a placeholder; one that is not in the list stays in the
        // output as written.
        for (const auto &[placeholder, value] : fills) text.replace(QString::fromLatin1(placeholder), value);
        // The printer acts on a command once its line ends, so a template whose last line is left
        // open gets a line end.
        if (!text.endsWith(QLatin1Char('\n'))) text += kCrLf;
        return text.toUtf8();
    } catch (const std::exception &e) {
        qDebug().noquote() << "An error occurred while generating PRN data: " + QString::fromUtf8(e.what());
        return std::nullopt;
    }
}
