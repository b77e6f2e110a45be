// The zint module: zint's encoder behind platform/zint_calls.h.
#include "platform/zint_calls.h"

namespace {

// Installed when the module loads.
[[maybe_unused]] const bool installed = [] {
    ZintCalls calls;
    calls.create = &ZBarcode_Create;
    calls.destroy = &ZBarcode_Delete;
    calls.encode = &ZBarcode_Encode;
    calls.bufferVector = &ZBarcode_Buffer_Vector;
    ZintCalls::provide(calls);
    return true;
}();

} // namespace
