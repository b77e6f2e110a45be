#pragma once
// Reading a barcode or QR code out of a picture (a camera frame, a photo).

#include <QImage>
#include <QString>

#include <optional>

// The text of the first code found in the picture; none when there is none.
std::optional<QString> decodeBarcode(const QImage &image);
