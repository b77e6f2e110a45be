#include "labels/barcode_geometry.h"

#include "platform/zint_calls.h"

#include <algorithm>
#include <memory>

BarcodeKind barcodeKindFor(const QString &symbology)
{
    const QString s = symbology.toUpper();
    if (s == QLatin1String("EAN13")) return BarcodeKind::ean13;
    if (s == QLatin1String("EAN8")) return BarcodeKind::ean8;
    if (s == QLatin1String("CODE39")) return BarcodeKind::code39;
    if (s == QLatin1String("QR")) return BarcodeKind::qr;
    return BarcodeKind::code128;
}

namespace {

bool allDigits(const QString &t)
{
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

std::optional<BarcodeGeometry> makeBarcodeGeometry(BarcodeKind kind, const QString &text, bool showText)
{
    if (text.isEmpty()) return std::nullopt;
    const ZintCalls *zint = ZintCalls::get();
    if (!zint) return std::nullopt;
    ZintSymbol sym(zint->create(), zint->destroy);
    if (!sym) return std::nullopt;
    QByteArray data = text.toUtf8();
    switch (kind) {
    case BarcodeKind::ean13:
    case BarcodeKind::ean8:
        // The till finds an item by its exact code: an EAN is drawn only for a
        // full number with its own check digit, which zint then verifies (a
        // shorter one would scan with a digit the item does not have).
        if (!allDigits(text)) return std::nullopt;
        if (kind == BarcodeKind::ean13 && text.size() != 13) return std::nullopt;
        if (kind == BarcodeKind::ean8 && text.size() != 8) return std::nullopt;
        sym->symbology = BARCODE_EANX_CHK;
        sym->input_mode = DATA_MODE;
        break;
    case BarcodeKind::code39:
        // Code 39 has no small letters; zint would print them as capitals.
        if (text != text.toUpper()) return std::nullopt;
        sym->symbology = BARCODE_CODE39;
        sym->input_mode = DATA_MODE;
        break;
    case BarcodeKind::code128:
        sym->symbology = BARCODE_CODE128;
        sym->input_mode = UNICODE_MODE; // Latin-1 text; anything else cannot be encoded
        break;
    case BarcodeKind::qr:
        sym->symbology = BARCODE_QRCODE;
        sym->input_mode = DATA_MODE; // the UTF-8 bytes in byte mode
        sym->option_1 = 1;           // error correction L
        showText = false;
        break;
    }
    sym->show_hrt = showText ? 1 : 0;
    const int rc = zint->encode(sym.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
    if (rc >= ZINT_ERROR) return std::nullopt;
    if (zint->bufferVector(sym.get(), 0) >= ZINT_ERROR || !sym->vector) return std::nullopt;

    BarcodeGeometry g;
    g.width = sym->vector->width;
    g.height = sym->vector->height;
    for (const zint_vector_rect *r = sym->vector->rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7) continue; // only foreground (or black) marks
        g.bars.emplace_back(r->x, r->y, r->width, r->height);
    }
    for (const zint_vector_string *s = sym->vector->strings; s; s = s->next) {
        BarcodeGeometry::Text t;
        t.text = QString::fromUtf8(reinterpret_cast<const char *>(s->text), s->length);
        t.x = s->x;
        t.baseline = s->y;
        t.size = s->fsize;
        t.halign = s->halign;
        g.texts.push_back(t);
    }
    if (g.bars.empty() || g.width <= 0 || g.height <= 0) return std::nullopt;
    g.barsBottom = g.height;
    if (!g.texts.empty()) {
        double bottom = g.height;
        for (const QRectF &r : g.bars) bottom = std::min(bottom, r.bottom());
        g.barsBottom = bottom;
    }
    return g;
}
