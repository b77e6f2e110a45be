/*
 * Turns packed label rows into printer bytes, in TSPL or in ESC/POS. A job awaits init(), sends
 * start() once, then one encodeRow() result per row. The two languages differ in polarity: TSPL
 * needs the bits flipped, while ESC/POS takes them as packed. Only the ESC/POS encoder keeps
 * state, a capability profile that has to be loaded before it yields any row.
 */
#include "labels/label_encoders.h"

#include <cmath>

QCoro::Task<bool> LabelEncoder::init() { co_return true; }

// --- TSPL -------------------------------------------------------------------------

QString TsplEncoder::mm(double v)
{
    // QString::number writes a decimal point whatever the system locale, as the commands need.
    return v == std::round(v) ? QString::number(v, 'f', 0) : QString::number(v, 'f', 1);
}

int TsplEncoder::leftOffsetDots(const LabelTemplate &tpl)
{
    // 25.4 mm make an inch: 2 mm at 203 dpi are 15.98, so 16 dots. A negative offset rounds the
    // same way.
    return int(std::lround(tpl.leftOffsetMm * tpl.dpi / 25.4));
}

QByteArray TsplEncoder::start(const LabelTemplate &tpl)
{
    // SIZE describes the full row across all columns, since one bitmap covers the whole row.
    const double rowWidth = tpl.columns * tpl.widthMm + (tpl.columns - 1) * tpl.columnGapMm;
    const QString text = QStringLiteral("SIZE %1 mm, %2 mm\r\n").arg(mm(rowWidth), mm(tpl.heightMm))
                         + QStringLiteral("GAP %1 mm, 0 mm\r\n").arg(mm(tpl.gapMm))
                         + QStringLiteral("DIRECTION 1\r\n")
                         + QStringLiteral("REFERENCE %1,0\r\n").arg(leftOffsetDots(tpl))
                         + QStringLiteral("DENSITY 8\r\n")
                         + QStringLiteral("CLS\r\n");
    return text.toLatin1();
}

QByteArray TsplEncoder::encodeRow(const PackedBitmap &row)
{
    // CLS empties the image buffer, or the previous row would print again underneath. The bitmap
    // width is in bytes and the height in dots, and the printer counts the data by them.
    QByteArray out = QStringLiteral("CLS\r\nBITMAP 0,0,%1,%2,0,").arg(row.bytesPerRow).arg(row.height).toLatin1();
    // Mode 0 prints a 0 bit, so every bit is flipped.
    QByteArray inverted(row.bits.size(), '\0');
    // For example 0xF0 becomes 0x0F. Unset padding bits turn into 1 and stay white.
    for (qsizetype i = 0; i < row.bits.size(); ++i) inverted[i] = char(~uchar(row.bits[i]));
    out += inverted;
    out += "\r\nPRINT 1,1\r\n";
    return out;
}

// --- ESC/POS -----------------------------------------------------------------------

EscPosEncoder::EscPosEncoder(ProfileLoader loader) : m_loader(std::move(loader))
{
    if (!m_loader) m_loader = [] { return std::optional<CapabilityProfile>(CapabilityProfile::load()); };
}

QCoro::Task<bool> EscPosEncoder::init()
{
    // Loads once; after a failed load the next init() tries again.
    if (!m_profile) m_profile = m_loader();
    co_return m_profile.has_value();
}

QByteArray EscPosEncoder::start(const LabelTemplate &) { return QByteArray("\x1b\x40", 2); }

QByteArray EscPosEncoder::encodeRow(const PackedBitmap &row)
{
    if (!m_profile) return {};
    // Width and height each travel in two bytes, hence the limit of 0xffff.
    if (row.bytesPerRow <= 0 || row.height <= 0 || row.bytesPerRow > 0xffff || row.height > 0xffff) return {};
    // With a wrong length the printer would take later commands as image data, or image data as
    // commands. The product is widened first because it can exceed an int.
    if (row.bits.size() != qsizetype(row.bytesPerRow) * row.height) return {};
    QByteArray out;
    out.reserve(row.bits.size() + 16);
    out += QByteArray("\x1c\x2e", 2);          // FS . (leave Kanji mode)
    // The explicit length keeps the final zero byte, where a plain C string would end.
    out += QByteArray("\x1d\x76\x30\x00", 4);  // GS v 0, normal size
    // Low byte first: a height of 400 (0x190) is sent as 90 01.
    out += char(row.bytesPerRow & 0xff);
    out += char((row.bytesPerRow >> 8) & 0xff);
    out += char(row.height & 0xff);
    out += char((row.height >> 8) & 0xff);
    out += row.bits; // a set bit prints, as the packed row has it
    out += QByteArray("\x1b\x4a\x18", 3);      // ESC J 24: print and feed
    out += char(0x0c);                          // FF: to the next label
    return out;
}
