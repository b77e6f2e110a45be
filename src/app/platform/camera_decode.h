#pragma once
// Reading a barcode or QR code out of a picture (a camera frame, a photo),
// through the media module's reader (ZXing), loaded on first use.

#include <QImage>
#include <QString>

#include <optional>

// The text of the first code found in the picture; none when there is none
// (or the media module cannot be loaded).
std::optional<QString> decodeBarcode(const QImage &image);

// The media module installs its reader here when it loads.
void provideBarcodeDecoder(std::optional<QString> (*decoder)(const QImage &));
