/*
 * Decodes an ESC/POS byte stream in one pass, so tests can compare readable text and pixels
 * instead of raw bytes. Each turn of the loop handles one command or one character and moves the
 * index past all of its bytes; a wrong length would make arguments show up as text. Printed text
 * waits in a line buffer that is emptied before a command's tag is written, which keeps the
 * transcript in stream order. Column-image bands collect in a pending picture until something else
 * arrives. An unrecognised command raises a flag and reading goes on.
 */
#include "escpos_transcript.h"

namespace {
// Bytes past the end read as 0, so a command cut short at the end of the stream decodes with zero
// arguments. The cast keeps bytes such as 0xe9 from turning negative where char is signed.
int u8(const QByteArray &b, qsizetype i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0; }
}

EscPosReading readEscPos(const QByteArray &b)
{
    EscPosReading r;
    QString line;
    auto flushText = [&] {
        if (!line.isEmpty()) r.transcript += line;
        line.clear();
    };
    auto cmd = [&](const QString &c) {
        flushText();
        r.transcript += "<" + c + ">";
    };
    // An ESC * picture goes on while bands follow one another.
    QImage bit;
    // Does nothing while no picture is pending, so every branch may call it. Clearing the picture
    // afterwards makes the next band start a new one.
    auto endBitImage = [&] {
        if (!bit.isNull()) {
            r.bitImages.push_back(bit);
            cmd(QString("bit image %1x%2").arg(bit.width()).arg(bit.height()));
            bit = QImage();
        }
    };
    qsizetype i = 0;
    while (i < b.size()) {
        const int c = u8(b, i);
        if (c == 0x1b) {
            const int op = u8(b, i + 1);
            if (op == '*') {
                const int m = u8(b, i + 2), w = u8(b, i + 3) | (u8(b, i + 4) << 8);
                // Modes from 32 up carry 24 dots per column, the others 8. The builder's mode 0x21
                // is 33, so each column takes 3 bytes.
                const int bytesPerCol = m >= 32 ? 3 : 1;
                QImage band(w, bytesPerCol * 8, QImage::Format_RGB32);
                band.fill(Qt::white);
                qsizetype p = i + 5;
                // Data runs column by column, top byte first and highest bit uppermost: 0x40 in a
                // column's second byte is the dot at row 8 + 1 = 9.
                for (int x = 0; x < w; ++x)
                    for (int k = 0; k < bytesPerCol; ++k, ++p)
                        for (int bitn = 0; bitn < 8; ++bitn)
                            if (u8(b, p) & (0x80 >> bitn)) band.setPixel(x, k * 8 + bitn, qRgb(0, 0, 0));
                i = p;
                // The line feed after a band belongs to the picture. Left in place, it would reach
                // the text branch, end the picture and split it into one image per band.
                if (u8(b, i) == '\n') ++i;
                // The canvas is as wide as the widest band so far and as high as all of them
                // together: two 24-dot bands of 3 columns make 3 by 48. White fill covers the area
                // beside a narrower band.
                QImage joined(std::max(bit.isNull() ? 0 : bit.width(), w), (bit.isNull() ? 0 : bit.height()) + band.height(),
                              QImage::Format_RGB32);
                joined.fill(Qt::white);
                for (int y = 0; !bit.isNull() && y < bit.height(); ++y)
                    for (int x = 0; x < bit.width(); ++x) joined.setPixel(x, y, bit.pixel(x, y));
                const int top = bit.isNull() ? 0 : bit.height();
                for (int y = 0; y < band.height(); ++y)
                    for (int x = 0; x < w; ++x) joined.setPixel(x, top + y, band.pixel(x, y));
                bit = joined;
                continue;
            }
            endBitImage();
            switch (op) {
            case '@': cmd("init"); i += 2; break;
            case 't': cmd(QString("code table %1").arg(u8(b, i + 2))); i += 3; break;
            case 'M': cmd(QString("font %1").arg(u8(b, i + 2) ? "B" : "A")); i += 3; break;
            case 'E': cmd(u8(b, i + 2) ? "bold" : "/bold"); i += 3; break;
            case '-': cmd(u8(b, i + 2) ? "underline" : "/underline"); i += 3; break;
            case 'a': cmd(QString("align %1").arg(QStringList{"left", "centre", "right"}.value(u8(b, i + 2)))); i += 3; break;
            case 'd': cmd(QString("feed %1").arg(u8(b, i + 2))); i += 3; break;
            case 'J': cmd(QString("dots %1").arg(u8(b, i + 2))); i += 3; break;
            case '3': i += 3; break; // line spacing around bit images
            case '2': i += 2; break;
            case 'B': cmd(QString("beep %1 %2").arg(u8(b, i + 2)).arg(u8(b, i + 3))); i += 4; break;
            case 'p': cmd(QString("drawer %1").arg(u8(b, i + 2) == 0x30 ? "pin2" : "pin5")); i += 5; break;
            // Only ESC and the operation byte are skipped, because the argument count is not
            // known; any arguments are then read as ordinary input.
            default: r.unknownCommand = true; cmd(QString("ESC %1").arg(op, 2, 16, QLatin1Char('0'))); i += 2; break;
            }
            continue;
        }
        if (c == 0x1d) {
            endBitImage();
            const int op = u8(b, i + 1);
            if (op == '!') {
                // Both halves hold the multiplier minus one, width in the high four bits: 0x11
                // reads as 2x2.
                const int v = u8(b, i + 2);
                cmd(QString("size %1x%2").arg((v >> 4) + 1).arg((v & 15) + 1));
                i += 3;
            } else if (op == 'B') {
                cmd(u8(b, i + 2) ? "reverse" : "/reverse");
                i += 3;
            } else if (op == 'V') {
                cmd(u8(b, i + 2) ? "partial cut" : "full cut");
                i += 3;
            } else if (op == 'v' && u8(b, i + 2) == '0') {
                // Width is counted in bytes and height in dots, low byte first. A 10-dot picture
                // therefore comes back 16 wide, its padding white.
                const int bw = u8(b, i + 4) | (u8(b, i + 5) << 8), h = u8(b, i + 6) | (u8(b, i + 7) << 8);
                QImage img(bw * 8, h, QImage::Format_RGB32);
                img.fill(Qt::white);
                qsizetype p = i + 8;
                // Unlike ESC *, this data runs row by row, with the highest bit leftmost.
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < bw; ++x, ++p)
                        for (int bitn = 0; bitn < 8; ++bitn)
                            if (u8(b, p) & (0x80 >> bitn)) img.setPixel(x * 8 + bitn, y, qRgb(0, 0, 0));
                i = p;
                r.rasterImages.push_back(img);
                cmd(QString("raster %1x%2").arg(img.width()).arg(h));
            } else {
                r.unknownCommand = true;
                cmd(QString("GS %1").arg(op, 2, 16, QLatin1Char('0')));
                i += 2;
            }
            continue;
        }
        endBitImage();
        if (c == '\n') {
            line += "\n";
            flushText();
        } else if (c < 0x20 || c == 0x7f) {
            r.unknownCommand = true;
            cmd(QString("ctl %1").arg(c, 2, 16, QLatin1Char('0')));
        } else {
            // The selected code table is not applied: 0xd5, the euro sign in CP858, appears in the
            // transcript as the Latin-1 letter with that number.
            line += QChar(c); // Latin-1
        }
        ++i;
    }
    // The stream may stop right after a band or in the middle of a line. The picture goes first,
    // since its tag also writes out text that was waiting from before it.
    endBitImage();
    flushText();
    return r;
}
