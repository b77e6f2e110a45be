#pragma once
// Bars, QR modules and human-readable text of a symbol, from zint's vector
// output, in zint's own units. The label renderer stretches them into an
// element's box.

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

enum class BarcodeKind { ean13, ean8, code39, code128, qr };

struct BarcodeGeometry {
    struct Text {
        QString text;
        double x = 0, baseline = 0, size = 0;
        int halign = 0; // 0 centred on x, 1 starting at x, 2 ending at x
    };
    double width = 0, height = 0;
    // Bottom of the ordinary bars; below it lies the human-readable band
    // (EAN guard bars reach into it). Equals height without text.
    double barsBottom = 0;
    std::vector<QRectF> bars; // dark bars or runs of dark modules
    std::vector<Text> texts;
};

// "EAN13", "EAN8", "CODE39", "QR" (any case); anything else is Code 128.
BarcodeKind barcodeKindFor(const QString &symbology);

// Nothing when the symbol could not carry exactly the text (an EAN without
// its check digit, small letters in Code 39, text outside the set). QR is level L,
// in byte mode over the text's UTF-8, never with text.
std::optional<BarcodeGeometry> makeBarcodeGeometry(BarcodeKind kind, const QString &text, bool showText);
