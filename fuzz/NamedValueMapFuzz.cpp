// The named-value map reader over arbitrary bytes (a document's track column): malformed data throws
// code 1 and nothing else; what it reads writes back and reads again to the same map.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "framework/document/animation/ZTNamedValueMapStream.h"
#include "framework/foundation/ZTException.h"

using namespace Zantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    std::shared_ptr<ZTNamedValueMap> map;
    try {
        map = DecodeNamedValueMap(ZTData(data, static_cast<int32_t>(size)));
    } catch (const ZTException& e) {
        if (e.GetCode() != 1) __builtin_trap();
        return 0;
    }
    const auto first = EncodeNamedValueMap(*map);
    const auto again = DecodeNamedValueMap(*first); // what was written must read
    if (again->GetCount() != map->GetCount()) __builtin_trap();
    const auto second = EncodeNamedValueMap(*again);
    if (second->GetSize() != first->GetSize() ||
        std::memcmp(second->GetBytes(), first->GetBytes(), size_t(first->GetSize())) != 0)
        __builtin_trap();
    return 0;
}
