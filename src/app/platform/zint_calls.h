#pragma once
// zint's calls, from the zint module (libvelna_zint, loaded on the first
// barcode or QR code): callers use zint's own types and constants, and get
// no calls when the module cannot be loaded, as when zint has no memory for
// a symbol.

#include <zint.h>

#include <memory>

struct ZintCalls {
    zint_symbol *(*create)() = nullptr;
    void (*destroy)(zint_symbol *) = nullptr;
    int (*encode)(zint_symbol *, const unsigned char *, int) = nullptr;
    int (*bufferVector)(zint_symbol *, int rotateAngle) = nullptr;

    // The module's calls, or nullptr without it.
    static const ZintCalls *get();
    // The zint module installs its calls here when it loads.
    static void provide(const ZintCalls &calls);
};

using ZintSymbol = std::unique_ptr<zint_symbol, void (*)(zint_symbol *)>;
