// The media module's barcode reader: ZXing.
#include "platform/camera_decode.h"

// Texts as UTF-8 (the library's coming default).
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace {

std::optional<QString> decode(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return std::nullopt;
    return QString::fromStdString(result.text());
}

// Installed when the module loads.
[[maybe_unused]] const bool installed = [] {
    provideBarcodeDecoder(&decode);
    return true;
}();

} // namespace
