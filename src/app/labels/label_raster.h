#pragma once
// One printed row of labels side by side, drawn at printer resolution and
// packed to 1 bit per dot for the encoders.

#include "labels/label_data.h"
#include "labels/label_template.h"

#include <QByteArray>
#include <QImage>
#include <qcoro/qcorotask.h>

#include <vector>

struct PackedBitmap {
    int width = 0;  // dots; a multiple of 8 when made by LabelRaster
    int height = 0; // dots
    int bytesPerRow = 0; // (width + 7) / 8
    // height x bytesPerRow bytes, top row first; the leftmost dot is the
    // high bit (0x80) of its byte; a set bit is a black dot.
    QByteArray bits;
};

namespace LabelRaster {

// The row's size in dots: width rounded up to whole bytes.
QSize rowSize(const LabelTemplate &tpl);

// Throws std::runtime_error when the row is empty or too large to draw.
QImage renderRowImageNow(const LabelTemplate &tpl, const std::vector<LabelTexts> &textsPerColumn);
PackedBitmap packNow(const QImage &image);

// The same, off the UI thread; errors reach the awaiting caller.
QCoro::Task<QImage> renderRowImage(LabelTemplate tpl, std::vector<LabelTexts> textsPerColumn);
QCoro::Task<PackedBitmap> pack(QImage image);
// Render and pack; only the packed row is kept.
QCoro::Task<PackedBitmap> renderRowPacked(LabelTemplate tpl, std::vector<LabelTexts> textsPerColumn);

} // namespace LabelRaster
