/*
 * Hands a picture to the reader that the media module registers while loading, so the load comes
 * before the pointer is read; a null picture loads nothing.
 */
#include "platform/camera_decode.h"

#include "platform/optional_module.h"

#include <atomic>

namespace {
std::atomic<std::optional<QString> (*)(const QImage &)> g_decoder{nullptr};
}

std::optional<QString> decodeBarcode(const QImage &image)
{
    if (image.isNull()) return std::nullopt;
    if (!OptionalModule::load("media")) return std::nullopt;
    const auto decoder = g_decoder.load();
    return decoder ? decoder(image) : std::nullopt;
}

void provideBarcodeDecoder(std::optional<QString> (*decoder)(const QImage &)) { g_decoder = decoder; }
