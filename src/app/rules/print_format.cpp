/*
 * Formats amounts and weights, lays out receipt rows as fixed-width text, and draws QR codes into
 * PNG files. Amounts take their decimals and whole-number switch from the context, then pass
 * through amountText to fixed, which does the rounding. The row functions measure against
 * lineChars, which setPaperSize sets, so the paper must be chosen before rows are laid out for it.
 * The generate functions build a text, pick a file path and leave the drawing to writeQrPng, whose
 * exceptions reach whoever awaits them.
 */
#include "rules/print_format.h"

#include "rules/amount_form.h"
#include "billing/money.h"

#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "provider/outlet_decimals.h"
#include "platform/zint_calls.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include <charconv>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

// Every column layout keeps figures apart by this one rule: the room a
// figure takes in a column whose left edge other text may reach is the
// figure whole and, after that text, one blank.
int roomFor(const QString &figure, bool afterText)
{
    return int(figure.size()) + (afterText && !figure.isEmpty() ? 1 : 0);
}

// A label and its figure share a line of `width` only with a blank between.
bool fitsBeside(const QString &label, const QString &figure, int width)
{
    return int(label.size()) + roomFor(figure, !label.isEmpty()) <= width;
}

QString spaces(int k) { return QString(qMax(0, k), QLatin1Char(' ')); }

// A quotient of two lengths rounded to the nearest whole number, halves up.
int roundedQuotient(int a, int b) { return b <= 0 ? 0 : int(std::floor(double(a) / double(b) + 0.5)); }

std::optional<double> readNumber(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

QString appSupportPath(const QString &fileName)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + fileName;
}

// Query values may hold any character; encoded, none of them can end the
// value or start another parameter.
QString queryValue(const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v, "@")); }

} // namespace

PrintFormat::PrintFormat(QObject *context) : context_(context) {}

AmountFormContext *AmountFormContext::outletNow()
{
    return new AmountFormContext(outletAmountDecimals(), outletWholeNumbers());
}

int PrintFormat::decimals() const
{
    // Three sources: without a context a fixed 2, with an AmountFormContext the figure that object
    // carries, and with any other context the outlet's setting. wholeNumberSwitch chooses in the
    // same order, so both answers come from one source.
    if (!context_) return 2;
    if (const auto *form = dynamic_cast<const AmountFormContext *>(context_.data())) return form->decimals();
    return outletAmountDecimals();
}

bool PrintFormat::wholeNumberSwitch() const
{
    if (!context_) return false;
    if (const auto *form = dynamic_cast<const AmountFormContext *>(context_.data())) return form->wholeNumbers();
    return outletWholeNumbers();
}

// --- amounts, weights, tax split ---------------------------------------------

QString PrintFormat::fixed(double x, int d)
{
    if (std::isnan(x)) return QStringLiteral("NaN");
    if (std::isinf(x)) return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    d = qBound(0, d, 20);
    // The exact decimal expansion of the double: 1074 fraction digits are
    // enough for any finite double.
    static thread_local char buf[1500];
    // The largest double has 309 digits before the point; with the point and 1100 after it that
    // makes 1410 characters, which fit the buffer. Nothing is rounded here, and as d is at most 20
    // the digit after the last one kept always exists.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, 1100);
    const std::string exact(buf, res.ptr);
    const auto point = exact.find('.');
    std::string digits = exact.substr(0, point) + exact.substr(point + 1, size_t(d));
    const int intLen = int(point);
    // One look at the next exact digit decides. 0.125 at two places sees a 5 and becomes 0.13,
    // while 2.675 is held as 2.67499... and stays 2.67. A carry can run through all digits: 9.5 at
    // no places turns 9 into 0 and puts a 1 in front, and newIntLen below grows to 2 to give 10.
    if (exact[point + 1 + size_t(d)] >= '5') {
        // Round the magnitude up: away from zero, ties included.
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits[size_t(i)] == '9') digits[size_t(i--)] = '0';
        if (i >= 0) digits[size_t(i)]++;
        else digits.insert(digits.begin(), '1');
    }
    const int newIntLen = intLen + int(digits.size() - (size_t(intLen) + size_t(d)));
    std::string out = digits.substr(0, size_t(newIntLen));
    if (d > 0) out += "." + digits.substr(size_t(newIntLen));
    if (x < 0) out.insert(out.begin(), '-');
    return QString::fromLatin1(out.c_str());
}

QString PrintFormat::setFormat(const QString &text) const { return amountText(text, decimals(), wholeNumberSwitch()); }

QString PrintFormat::billAmount(double amount) const
{
    if (!std::isfinite(amount)) return fixed(amount, decimals());
    const int d = decimals();
    return amountText(Money(d).fmt(amount), d, wholeNumberSwitch());
}

QString PrintFormat::amountText(const QString &text, int d, bool wholeNumbers)
{
    if (text.isEmpty()) return text;
    // Only a fraction of zero is dropped: "120.00" becomes "120", while "120.50" goes on to the
    // normal rounding. Text without a point is returned untouched. Text that is no number also
    // comes back as it was.
    if (wholeNumbers) {
        const int point = text.indexOf(QLatin1Char('.'));
        if (point < 0) return text;
        const auto fraction = readNumber(QStringLiteral("0") + text.mid(point));
        if (fraction && *fraction == 0) return text.left(point);
    }
    const auto v = readNumber(text);
    return v ? fixed(*v, d) : text;
}

QString PrintFormat::setWeightFormat(const QString &text) const
{
    if (text.isEmpty()) return text;
    const auto v = readNumber(text);
    if (!v) return text;
    // The fraction is tested before rounding: 1.25 gives 1.250 and 2.0 gives 2, but 1.0004 still
    // has a fraction and gives 1.000.
    if (std::isfinite(*v) && *v != std::trunc(*v)) return fixed(*v, 3);
    return fixed(*v, 0);
}

QMap<QString, double> PrintFormat::priceCal(const QString &taxType, double rate, double price)
{
    // Type "1" means the price includes the tax: 105 at rate 5 splits into 100 and 5. Type "0"
    // adds it: 100 at rate 5 gives tax 5 and 105 in all. An empty type means no tax, and any other
    // type leaves all three figures at zero.
    double tax = 0, withTax = 0, withoutTax = 0;
    if (taxType == QLatin1String("1")) {
        tax = price - (100 / (rate + 100)) * price;
        withTax = price;
        withoutTax = price - tax;
    } else if (taxType == QLatin1String("0")) {
        tax = rate * price / 100;
        withTax = price + tax;
        withoutTax = price;
    } else if (taxType.isEmpty()) {
        withTax = price;
        withoutTax = price;
    }
    return {{QStringLiteral("cal_price"), withTax},
            {QStringLiteral("cal_price_without_tax"), withoutTax},
            {QStringLiteral("cal_tax"), tax}};
}

// --- receipt text ------------------------------------------------------------

void PrintFormat::setPaperSize(const QString &paper)
{
    if (paper == QLatin1String("58mm")) lineChars = chars58;
    else if (paper == QLatin1String("72mm")) lineChars = chars72;
    else if (paper == QLatin1String("79mm")) lineChars = chars79;
    else if (paper == QLatin1String("80mm")) lineChars = chars80;
    else lineChars = charsDefault;
}

int PrintFormat::dotsFor(const QString &paper)
{
    if (paper == QLatin1String("58mm")) return 384;
    if (paper == QLatin1String("72mm")) return 512;
    return 576;
}

EscPaper PrintFormat::escPaper(const QString &paper)
{
    return paper == QLatin1String("58mm") ? EscPaper::mm58 : EscPaper::mm80;
}

QString PrintFormat::divider() const
{
    return QString(lineChars == 30 ? 30 : 40, QLatin1Char('-'));
}

QString PrintFormat::setLength(const QString &text, int n, const QString &align)
{
    // For n of zero or more the result has exactly n characters: longer text is cut, shorter text
    // padded. Centring "abc" in 6 puts two blanks before and one after. An unknown align pads on
    // the right.
    const int b = n - int(text.size());
    if (b <= 0) return text.left(n);
    if (align == QLatin1String("center")) {
        const int c = (b + 1) / 2; // the odd space goes to the left
        return spaces(c) + text + spaces(b - c);
    }
    if (align == QLatin1String("right")) return spaces(b) + text;
    return text + spaces(b);
}

QStringList PrintFormat::splitTxt(const QString &text, int n)
{
    QStringList lines;
    if (n <= 0) return lines;
    for (const QString &word : text.split(QLatin1Char(' '))) {
        // The blank after a word counts towards its width and stays on the line, so callers that
        // need a clean edge trim it. With n of 8, "Chicken Biryani" gives two lines of 8. For a
        // positive n there is at least one line, even for empty text.
        const QString w = word + QLatin1Char(' ');
        if (w.size() <= n) {
            if (lines.isEmpty()) lines << w;
            else if (lines.last().size() + w.size() > n) lines << w;
            else lines.last() += w;
            continue;
        }
        // A word too long for a line starts in the room left on the current one and is then cut
        // every n characters. With n of 6, "ab abcdefg" gives "ab  ab" and "cdefg ".
        const bool join = !lines.isEmpty() && lines.last().size() < n;
        const QString piece = join ? lines.last() + QLatin1Char(' ') + w : w;
        for (qsizetype at = 0; at < piece.size(); at += n) {
            const QString part = piece.mid(at, n);
            if (at == 0 && join) lines.last() = part;
            else lines << part;
        }
    }
    return lines;
}

QString PrintFormat::padLine1(const QString &name, const QString &qty, const QString &rate, const QString &amount) const
{
    const bool hasRate = !rate.isEmpty();
    int nameW, qtyW, rateW, amtW;
    // Name, quantity, rate and amount widths for each line length. Without a rate its room is
    // shared out: at 48 the name grows from 25 to 33, at 30 the name gains 4 and the amount 2, so
    // the row stays equally wide.
    switch (lineChars) {
    case 30:
        if (hasRate) { nameW = 10; qtyW = 7; rateW = 6; amtW = 7; }
        else { nameW = 14; qtyW = 7; rateW = 0; amtW = 9; }
        break;
    case 41: nameW = hasRate ? 18 : 25; qtyW = 7; rateW = 7; amtW = 8; break;
    case 48: nameW = hasRate ? 25 : 33; qtyW = 7; rateW = 8; amtW = 8; break;
    default: nameW = hasRate ? 19 : 26; qtyW = 4; rateW = 7; amtW = 7; break;
    }
    const QString qtyCell = QLatin1Char(' ') + qty;
    const QString left = QStringLiteral("left"), right = QStringLiteral("right");

    // A figure is never cut or split: a cell wider than its column widens it
    // (with one blank to keep it off its neighbour), taking the width from
    // the name, which then wraps. A figure that fills its column widens it
    // too when the cell before it reaches its own edge (a quantity that fills
    // its column, or a rate).
    auto widen = [](int &w, const QString &cell, bool afterText) {
        // On a 48-character line with a rate, the amount 12345.00 fills its 8 columns and needs a
        // ninth to stay clear of the rate. The extra 1 is returned and later taken from the name,
        // leaving it 24.
        const int need = roomFor(cell, afterText || cell.size() > w);
        if (need <= w) return 0;
        const int extra = need - w;
        w = need;
        return extra;
    };
    int taken = widen(qtyW, qtyCell, false);
    // Must be read after the quantity is widened. A widened column already ends in a blank, so
    // this is false; a cell that exactly fills its column has none, and the next column must bring
    // it.
    const bool qtyReachesEdge = qtyCell.size() >= qtyW;
    if (hasRate) taken += widen(rateW, rate, qtyReachesEdge);
    taken += widen(amtW, amount, hasRate || qtyReachesEdge);
    if (taken > 0) {
        constexpr int minName = 4;
        // Checked before nameW is reduced. With a rate on a 30-character line the name has 10, so
        // taking 7 would leave 3 and the figures move below the name.
        if (nameW - taken < minName) {
            // No room beside the name: the name on its own lines, then the
            // figures right-aligned on a line (or lines) of their own.
            QStringList lines;
            for (QString piece : splitTxt(name, lineChars)) {
                while (piece.endsWith(QLatin1Char(' '))) piece.chop(1);
                lines << setLength(piece, lineChars, left);
            }
            QStringList figures{qty};
            if (hasRate) figures << rate;
            figures << amount;
            const QString together = figures.join(QLatin1Char(' '));
            if (together.size() <= lineChars) {
                lines << setLength(together, lineChars, right);
            } else {
                for (const QString &f : figures) lines << (f.size() < lineChars ? setLength(f, lineChars, right) : f);
            }
            return lines.join(QLatin1Char('\n'));
        }
        nameW -= taken;
    }

    if (name.size() <= nameW && qtyCell.size() <= qtyW && amount.size() <= amtW) {
        QString line = setLength(name, nameW, left) + setLength(qtyCell, qtyW, left);
        if (hasRate) line += setLength(rate, rateW, right);
        return line + setLength(amount, amtW, right);
    }

    const QStringList pieces = name.size() > nameW ? splitTxt(name, nameW) : QStringList{name};
    int rows = qMax(roundedQuotient(int(name.size()), nameW), roundedQuotient(int(qtyCell.size()), qtyW));
    if (hasRate) rows = qMax(rows, roundedQuotient(int(rate.size()), rateW));
    rows = qMax(rows, roundedQuotient(int(amount.size()), amtW));
    // The length estimate in rows can fall short of what word wrapping needs, so the number of
    // pieces raises it and no part of the name is lost. It is an index: the loop runs last + 1
    // times.
    const int last = qMax(rows, int(pieces.size()) - 1);

    // Figures fit their columns by now, so they land whole on the first row; later rows get blanks
    // of the same width to keep the columns in line.
    auto slice = [](const QString &cell, int i, int w, const QString &align) {
        const qsizetype at = qsizetype(i) * w;
        return at < cell.size() ? setLength(cell.mid(at, w), w, align) : spaces(w);
    };
    QStringList lines;
    for (int i = 0; i <= last; ++i) {
        QString line = i < pieces.size() ? setLength(pieces[i], nameW, left) : spaces(nameW);
        line += slice(qtyCell, i, qtyW, left);
        if (hasRate) line += slice(rate, i, rateW, right);
        line += slice(amount, i, amtW, right);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString PrintFormat::padLine2(const QString &left, const QString &right) const
{
    const int W = lineChars;
    const int L = int(left.size()), R = int(right.size()), T = L + R;
    // The left text in pieces of W, each centred; a piece that starts at the
    // very end of the text is an empty line.
    auto pieces = [&] {
        QString out;
        // The count is rounded and runs inclusively, so the check below ends it. At 48 characters,
        // a length of 80 gives count 2, and the third start, 96, lies past the end: two lines.
        const int count = roundedQuotient(L, W);
        for (int i = 0; i <= count; ++i) {
            const int from = i * W;
            if (from > L) break;
            out += setLength(left.mid(from, qMin(W, L - from)), W, QStringLiteral("center")) + QLatin1Char('\n');
        }
        return out;
    };
    // A label longer than the line is word-wrapped and keeps its value at the
    // right edge of the last line, or of a line of its own when it does not fit.
    auto wrapKeepingValue = [&](const QString &label, const QString &value) {
        QStringList lines = splitTxt(label, W);
        for (QString &l : lines) {
            while (l.endsWith(QLatin1Char(' '))) l.chop(1);
        }
        // last() needs a line to exist, which splitTxt ensures for a positive width. Trimming
        // first matters, as the blank removed may be the room the value needs.
        QString &last = lines.last();
        if (fitsBeside(last, value, W)) last += setLength(value, W - int(last.size()), QStringLiteral("right"));
        else lines << setLength(value, W, QStringLiteral("right"));
        return lines.join(QLatin1Char('\n'));
    };
    auto sameLine = [&] {
        if (left.isEmpty() || right.isEmpty()) return left + right;
        return left + setLength(right, W - L, QStringLiteral("right"));
    };

    QString result;
    if (W != 30) {
        if (fitsBeside(left, right, W)) result = sameLine();
        else if (L <= W) result = left + QLatin1Char('\n') + right;
        else if (right.isEmpty()) result = pieces();
        else result = wrapKeepingValue(left, right);
    } else {
        // Fewer than 30 characters together leave at least one blank between the texts. At exactly
        // 30 they would touch, so the value moves to the next line behind a single blank.
        if (T < 30) result = sameLine();
        else if (L > 30 && right.isEmpty()) result = pieces();
        else if (left.isEmpty()) result = right; // a value alone, however long
        else result = left + QLatin1Char('\n') + (T == 30 ? QLatin1Char(' ') + right : right);
    }
    if (result.endsWith(QLatin1Char('\n'))) result.chop(1);
    return result;
}

QString PrintFormat::padLine3(const QString &label, const QString &value) const
{
    int width = 15;
    if (lineChars == 30) {
        if (label.size() + value.size() > 14) return padLine2(label, value);
        width = 8;
    }
    // A value as long as its field or longer is printed whole, one blank after the label.
    width = qMax(width, roomFor(value, !label.isEmpty() || value.size() > width));
    return label + setLength(value, width, QStringLiteral("right"));
}

QString PrintFormat::padLine4(const QString &text) const
{
    const int W = lineChars;
    const QString center = QStringLiteral("center");
    QString out;
    // Tested before the length, as a long text may consist of short parts that need no wrapping.
    // Text on one line that fits is returned without centring; the other cases are padded to the
    // full width.
    if (text.contains(QLatin1Char('\n'))) {
        for (const QString &part : text.split(QLatin1Char('\n'))) {
            if (part.size() <= W) {
                out += setLength(part, W, center) + QLatin1Char('\n');
            } else {
                for (const QString &line : splitTxt1(part)) out += setLength(line, W, center) + QLatin1Char('\n');
            }
        }
    } else if (text.size() > W) {
        QStringList lines;
        for (const QString &line : splitTxt1(text)) lines << setLength(line, W, center);
        out = lines.join(QLatin1Char('\n'));
    } else {
        return text;
    }
    if (out.endsWith(QLatin1Char('\n'))) out.chop(1);
    return out;
}

QLabel *PrintFormat::row(QWidget *parent) const
{
    auto *l = new QLabel(QStringLiteral("..."), parent);
    QFont f = l->font();
    f.setPixelSize(fontSizeA);
    f.setWeight(QFont::Weight(weightA));
    l->setFont(f);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setWordWrap(false);
    return l;
}

QLabel *PrintFormat::rowDivider(QWidget *parent) const
{
    auto *l = new QLabel(QString(100, QLatin1Char('-')), parent);
    QFont f = l->font();
    f.setPixelSize(fontSizeB);
    f.setWeight(QFont::Weight(weightB));
    l->setFont(f);
    l->setWordWrap(false); // one line; the rest is clipped
    l->setMinimumWidth(0);
    // Ignoring the width hint keeps the hundred dashes from forcing the preview wider; the
    // layout's width decides how many show.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return l;
}

QWidget *PrintFormat::rowSpace(QWidget *parent) const
{
    auto *w = new QWidget(parent);
    w->setFixedHeight(5);
    return w;
}

QCoro::Task<QString> PrintFormat::defFooterTxt() const
{
    const bool defaultFooter = KeyConst::retriveVal(QStringLiteral("print_default_footer_text"));
    const bool footer = KeyConst::retriveVal(QStringLiteral("print_footer_text"));
    const QString phone = KeyConst::retriveString(QStringLiteral("print_footer_phone"));
    // The default footer wins over the other two settings. Otherwise the phone text is given only
    // while print_footer_text is on.
    if (defaultFooter)
        co_return AppLocalizations::of(qobject_cast<QWidget *>(context_.data())).translatePrint(QStringLiteral("txt_powered_by"));
    if (!footer) co_return QString();
    co_return phone;
}

// --- payment texts -------------------------------------------------------------

QCoro::Task<QString> PrintFormat::qrTxt(const QString &note, const QString &amount) const
{
    const QString upiId = KeyConst::retriveString(QStringLiteral("upi_id"));
    const QString brand = KeyConst::retriveString(QStringLiteral("brandname"));
    QString link = QStringLiteral("upi://pay?pa=") + queryValue(upiId);
    if (!brand.isEmpty()) link += QStringLiteral("&pn=") + queryValue(brand);
    if (!note.isEmpty()) link += QStringLiteral("&tn=") + queryValue(note);
    // The currency goes in only together with an amount; without one the payer's app has to ask
    // for it.
    if (!amount.isEmpty()) link += QStringLiteral("&am=") + queryValue(amount) + QStringLiteral("&cu=INR");
    co_return link;
}

// Throws std::runtime_error when the encoder is absent, the text cannot be encoded or the file
// cannot be written, so a normal return means the image is at path.
void PrintFormat::writeQrPng(const QString &text, const QString &path, bool gapped)
{
    const ZintCalls *zint = ZintCalls::get();
    if (!zint) throw std::runtime_error("QR encoder unavailable");
    ZintSymbol sym(zint->create(), zint->destroy);
    if (!sym) throw std::runtime_error("QR encoder unavailable");
    sym->symbology = BARCODE_QRCODE;
    sym->option_1 = 1; // error correction L
    sym->input_mode = UNICODE_MODE;
    const QByteArray data = text.toUtf8();
    const int rc = zint->encode(sym.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
    if (rc >= ZINT_ERROR) throw std::runtime_error(std::string("QR encoding failed: ") + sym->errtxt);

    const int n = sym->width;
    // Modules are packed eight to a byte, lowest bit first: x of 10 is bit 2 of byte 1.
    auto dark = [&](int y, int x) { return (sym->encoded_data[y][x >> 3] >> (x & 7)) & 1; };
    // Two modules of quiet zone at least, so scanners find the edges.
    constexpr int size = 250;
    // Whole pixels keep all modules the same size. For 25 modules, 250 / 29 gives 8 pixels each,
    // and the 50 left over are halved into an origin of 25.
    const int px = size / (n + 4);
    if (px < 1) throw std::runtime_error("QR text too long for the image");
    const int origin = (size - n * px) / 2;
    // The gap costs each module one pixel, so small modules go without. The three corner squares
    // stay solid, since scanners locate the code by them.
    const int gap = gapped && px >= 4 ? 1 : 0;
    auto inFinder = [n](int y, int x) {
        return (y < 7 && x < 7) || (y < 7 && x >= n - 7) || (y >= n - 7 && x < 7);
    };

    // No background: transparent, with white colour values for viewers that
    // drop the alpha channel.
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(QColor(255, 255, 255, 0));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (dark(y, x)) {
                const int g = inFinder(y, x) ? 0 : gap;
                p.drawRect(origin + x * px, origin + y * px, px - g, px - g);
            }
    p.end();

    // QSaveFile replaces the old image only on commit, so a failed write leaves the previous file
    // whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !img.save(&file, "PNG") || !file.commit())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

QCoro::Task<QString> PrintFormat::generateUPIQR(const QString &note, const QString &amount) const
{
    const QString link = co_await qrTxt(note, amount);
    qDebug().noquote() << QStringLiteral("url---") + link;
    // The name is fixed, so the next call overwrites the image: use it before asking for another.
    // The other two generate functions have names of their own and do not disturb it.
    const QString path = appSupportPath(QStringLiteral("upiqr.png"));
    writeQrPng(link, path, true);
    co_return path;
}

QCoro::Task<QString> PrintFormat::generateTextQRCode(const QString &text) const
{
    const QString path = appSupportPath(QStringLiteral("qrImg.png"));
    writeQrPng(text, path, false);
    co_return path;
}

QCoro::Task<QString> PrintFormat::generateQRCode(const QString &time, const QString &vatAmount,
                                                 const QString &invoiceAmount) const
{
    const QString text = QStringLiteral("Seller : ") + KeyConst::retriveString(QStringLiteral("brandname"))
                         + QStringLiteral("\nVat Num : ") + KeyConst::retriveString(QStringLiteral("print_outlet_taxno"))
                         + QStringLiteral("\nTime : ") + time + QStringLiteral("\nVAT Amt : ") + vatAmount
                         + QStringLiteral("\nInvoice Amt : ") + invoiceAmount;
    const QString path = appSupportPath(QStringLiteral("ksaImg.png"));
    writeQrPng(text, path, false);
    co_return path;
}

QCoro::Task<QString> PrintFormat::printTSYS(const Json &reply) const
{
    const QString terminalId = KeyConst::retriveString(QStringLiteral("rest_id"));
    // A separate instance lays out the lines, so the paper size set on this object has no effect
    // on the block.
    const PrintFormat fresh(nullptr);
    QString out;
    // An entry is present when its text form is not empty; a present value
    // that is not a text ends the block.
    auto present = [&](const char *key) { return reply.is_object() && reply.contains(key) && !rec::textForm(reply, key).isEmpty(); };
    auto value = [&](const char *key) -> std::optional<QString> {
        // Call only after present() has said yes for the key: reading a missing key from a
        // constant JSON object is undefined.
        const Json &v = reply[key];
        if (!v.is_string()) return std::nullopt;
        return qs(v.get<std::string>());
    };
    auto line = [&](const QString &text) { out += fresh.padLine2(text, QString()) + QLatin1Char('\n'); };

    if (present("siteid")) {
        const auto v = value("siteid");
        if (!v) co_return out;
        line(QStringLiteral("Merch ID: ") + *v);
    }
    if (present("TransactionDate")) {
        const auto v = value("TransactionDate");
        if (!v) co_return out;
        // A date in another form ends the block here, so the terminal and card lines are dropped
        // too. The output puts the day first and uses the 24-hour clock with the marker kept: 3 PM
        // prints as 15 with PM.
        const QDateTime at = QLocale::c().toDateTime(*v, QStringLiteral("MM/dd/yyyy hh:mm:ss AP"));
        if (!at.isValid()) co_return out;
        line(QStringLiteral("Transaction Date: ") + QLocale::c().toString(at, QStringLiteral("dd/MM/yyyy HH:mm AP")).toUpper());
    }
    if (present("Token")) {
        const auto v = value("Token");
        if (!v) co_return out;
        line(QStringLiteral("Reference Number: ") + *v);
    }
    line(QStringLiteral("Terminal ID: ") + terminalId);
    if (present("AuthorizationCode")) {
        const auto v = value("AuthorizationCode");
        if (!v) co_return out;
        line(QStringLiteral("Approval Code: ") + *v);
    }
    if (present("Cardholder")) {
        const auto v = value("Cardholder");
        if (!v) co_return out;
        line(QStringLiteral("Name on Card: ") + *v);
    }
    if (present("AccountNumber")) {
        const auto v = value("AccountNumber");
        if (!v) co_return out;
        // No line break is added, because the payment type follows in brackets on the same line
        // and ends it.
        out += QStringLiteral("Card Number") + *v;
    }
    if (present("PaymentType")) {
        const auto v = value("PaymentType");
        if (!v) co_return out;
        out += QLatin1Char('(') + *v + QStringLiteral(")\n");
    }
    co_return out;
}
