// The weighing scale's line reader: whatever bytes a serial scale sends,
// cut into lines as the reader receives them.

#include "fuzz_support.h"

#include "scale/weight_scale_service.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString all = fuzz::text(data, size);
    // One line on its own, as the probe reads it.
    if (auto r = WeightScaleService::parseReading(all)) {
        if (!std::isfinite(r->kg)) __builtin_trap();
        if (WeightScaleService::parseLine(all) != r->kg) __builtin_trap();
    }
    // The same bytes as a stream, in chunks cut where the input says (the
    // first byte gives the chunk length), as the serial reader hands them on.
    WeightScaleService svc;
    const size_t chunk = size ? (data[0] % 16) + 1 : 1;
    for (size_t at = 0; at < size; at += chunk) {
        const size_t n = std::min(chunk, size - at);
        for (const ScaleReading &w : svc.feedReadings(fuzz::text(data + at, n)))
            if (!std::isfinite(w.kg)) __builtin_trap();
    }
    return 0;
}
