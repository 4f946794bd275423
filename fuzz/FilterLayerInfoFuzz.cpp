// Adjustment layer records from any bytes: short or inconsistent input throws the stream's code 1 and
// nothing else; what is read writes back and reads again to the same bytes, and prepares its tables.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/app/ZTIdentifier.h"
#include "framework/document/render/ZTFilterLayerInfo.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"

using namespace Zantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
    const ZTData bytes(data, int32_t(size));
    try {
        const auto info = ReadFilterLayerInfo(bytes);
        if (!info) return 0;
        const auto written = WriteFilterLayerInfo(info);
        if (!written) return 0;
        const auto again = WriteFilterLayerInfo(ReadFilterLayerInfo(*written));
        if (!again || again->GetSize() != written->GetSize() ||
            std::memcmp(again->GetBytes(), written->GetBytes(), size_t(written->GetSize())) != 0)
            __builtin_trap();
        PrepareFilterLayerInfo(CloneFilterLayerInfo(info));
    } catch (const ZTException& e) {
        if (e.GetCode() != 1) __builtin_trap();
    }
    return 0;
}
