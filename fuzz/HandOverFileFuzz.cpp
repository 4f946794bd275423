// The hand-over file that a second start writes for the running instance: its bytes come from another
// process. Whatever parses must come back as the same records when written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "framework/platform/ArgumentHandOverWin.h"

namespace {

uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Zantor;
    const auto list = Legacy::ParseHandOverBytes(data, size);
    if (!list) return 0;
    if (size < 4 || list->size() != Big32(data) || list->size() > Legacy::kMaxHandOverArguments) std::abort();
    size_t at = 4;
    for (const auto& text : *list) {
        if (!text) std::abort();
        ZTData bytes;
        StringToUTF8(bytes, *text);
        const auto n = size_t(bytes.GetSize());
        if (size - at < 4 || Big32(data + at) != n) std::abort();
        at += 4;
        if (size - at < n || (n && std::memcmp(data + at, bytes.GetBytes(), n) != 0)) std::abort();
        at += n;
    }
    return 0;
}
