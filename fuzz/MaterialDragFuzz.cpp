// The material drag payload over arbitrary bytes (it comes from another process): it never reads past
// its end, and its lists are never longer than the bytes can hold (each text costs a 4-byte length; the
// uuids of a payload of paths alone are padded to the paths read).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/library/material/ZTMaterialDragData.h"

using namespace Zantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    ZTData bytes(data, int32_t(size));
    std::vector<std::shared_ptr<ZTString>> paths, uuids;
    ParseMaterialDragData(paths, uuids, bytes);
    const size_t most = size / 4;
    if (paths.size() > most) __builtin_trap();
    if (uuids.size() > most && uuids.size() > paths.size()) __builtin_trap();
    for (const auto& p : paths)
        if (!p) __builtin_trap();
    return 0;
}
