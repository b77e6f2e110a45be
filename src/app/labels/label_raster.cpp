/*
 * Works out a row's size in dots, paints its labels on a white image and reduces that to one bit
 * per dot. The functions ending in Now work on the calling thread; the coroutines run them on Qt's
 * thread pool and await the result. A worker's exception is stored as text in an Outcome and
 * thrown again on the awaiting side as std::runtime_error. Arguments are moved into the worker's
 * lambda, which owns them while it runs.
 */
#include "labels/label_raster.h"

#include "labels/label_render.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace {
// Beyond these the row is no label (a mistyped size) and would only exhaust memory.
constexpr double kMaxSideDots = 30000;
// Applies besides the side limit: 30000 x 2000 dots just reaches it, so two permitted sides can
// still make too large a row.
constexpr double kMaxDots = 60e6;
} // namespace

namespace LabelRaster {

namespace {
// A worker's value, or the text of the error it met (Qt would wrap a
// standard exception so that its message is lost).
template <typename T>
struct Outcome {
    // Meaningful only while error is unset; T needs a default value for the failed case.
    T value{};
    std::optional<std::string> error;
};

template <typename T, typename F>
Outcome<T> guarded(F &&fn)
{
    Outcome<T> o;
    try {
        o.value = fn();
    } catch (const std::exception &e) {
        o.error = e.what();
    } catch (...) {
        o.error = "unknown error";
    }
    return o;
}

// The exception's original type is gone by now; callers can rely only on its message.
template <typename T>
T valueOrThrow(Outcome<T> o)
{
    if (o.error) throw std::runtime_error(*o.error);
    return std::move(o.value);
}
} // namespace

QSize rowSize(const LabelTemplate &tpl)
{
    // Dots per millimetre, an inch being 25.4 mm.
    const double s = tpl.dpi / 25.4;
    // There is one gap fewer than columns: two 40 mm labels with a 2 mm gap take 82 mm, which at
    // 300 dpi is 968.5 dots, rounded up to 969 and below to 976.
    const double wmm = tpl.columns * tpl.widthMm + (tpl.columns - 1) * tpl.columnGapMm;
    const double w = std::ceil(wmm * s);
    const double h = std::ceil(tpl.heightMm * s);
    // Tested before the casts to int and phrased as a negation, so that NaN, for which each
    // comparison is false, is refused too. The default QSize returned counts as empty.
    if (!(w >= 1 && h >= 1 && w <= kMaxSideDots && h <= kMaxSideDots && w * h <= kMaxDots)) return {};
    int width = int(w);
    width = (width + 7) / 8 * 8;
    return {width, int(h)};
}

QImage renderRowImageNow(const LabelTemplate &tpl, const std::vector<LabelTexts> &textsPerColumn)
{
    const QSize size = rowSize(tpl);
    if (size.isEmpty())
        throw std::runtime_error("the label size cannot be printed (" + std::to_string(tpl.widthMm) + " x "
                                 + std::to_string(tpl.heightMm) + " mm at " + std::to_string(tpl.dpi) + " dpi)");
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) throw std::runtime_error("no memory for the label row");
    img.fill(Qt::white);
    const double s = tpl.dpi / 25.4;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Columns without texts stay white, as in a short last row; surplus texts are ignored.
    for (int c = 0; c < tpl.columns && c < int(textsPerColumn.size()); ++c) {
        p.save();
        // Each offset is computed from the row's left edge and left unrounded, so errors do not
        // add up across columns; the snapping asked for in paint puts bars on whole dots.
        p.translate(c * (tpl.widthMm + tpl.columnGapMm) * s, 0);
        LabelRender::paint(p, tpl, textsPerColumn[size_t(c)], s, true);
        p.restore();
    }
    // Ends painting before the image is returned, so that no active painter refers to an image
    // being moved.
    p.end();
    return img;
}

PackedBitmap packNow(const QImage &image)
{
    PackedBitmap b;
    // This format fixes the bytes in memory as R, G, B, A on every platform, which the px indexes
    // below depend on.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    b.width = rgba.width();
    b.height = rgba.height();
    b.bytesPerRow = (b.width + 7) / 8;
    b.bits = QByteArray(qsizetype(b.bytesPerRow) * b.height, '\0');
    auto *out = reinterpret_cast<uchar *>(b.bits.data());
    for (int y = 0; y < b.height; ++y) {
        const uchar *px = rgba.constScanLine(y);
        uchar *row = out + qsizetype(y) * b.bytesPerRow;
        for (int x = 0; x < b.width; ++x, px += 4) {
            // Luminance 0.299 R + 0.587 G + 0.114 B below 128, in whole thousandths
            // so that grey 128 is exactly 128.
            const int lum = px[3] == 0 ? 255000 : 299 * px[0] + 587 * px[1] + 114 * px[2];
            // Grey 127 gives 127000 and prints, grey 128 gives 128000 and stays white, as does a
            // fully transparent dot. Dot 10 sets bit 0x20 of byte 1. Unused bits at a row's end
            // stay white.
            if (lum < 128000) row[x / 8] |= uchar(0x80 >> (x % 8));
        }
    }
    return b;
}

QCoro::Task<QImage> renderRowImage(LabelTemplate tpl, std::vector<LabelTexts> textsPerColumn)
{
    QFuture<Outcome<QImage>> f = QtConcurrent::run([tpl = std::move(tpl), texts = std::move(textsPerColumn)] {
        return guarded<QImage>([&] { return renderRowImageNow(tpl, texts); });
    });
    Outcome<QImage> o = co_await f;
    co_return valueOrThrow(std::move(o));
}

QCoro::Task<PackedBitmap> pack(QImage image)
{
    QFuture<Outcome<PackedBitmap>> f = QtConcurrent::run([image = std::move(image)] {
        return guarded<PackedBitmap>([&] { return packNow(image); });
    });
    Outcome<PackedBitmap> o = co_await f;
    co_return valueOrThrow(std::move(o));
}

QCoro::Task<PackedBitmap> renderRowPacked(LabelTemplate tpl, std::vector<LabelTexts> textsPerColumn)
{
    QFuture<Outcome<PackedBitmap>> f = QtConcurrent::run([tpl = std::move(tpl), texts = std::move(textsPerColumn)] {
        // The row image lives only inside this call.
        return guarded<PackedBitmap>([&] { return packNow(renderRowImageNow(tpl, texts)); });
    });
    Outcome<PackedBitmap> o = co_await f;
    co_return valueOrThrow(std::move(o));
}

} // namespace LabelRaster
