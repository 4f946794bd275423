// The window registry file's entries and the family message texts that name marker files: both come
// from other processes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/settings/ZTNotificationMarkers.h"
#include "framework/settings/ZTProcessWindowRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Zantor;
    std::vector<SRegistryEntry> list;
    SplitRegistryEntries(list, data, size);
    size_t next = 0;
    for (const SRegistryEntry& e : list) {
        // Entries follow each other without gaps and end at their zero byte.
        if (e.offset != next || e.length == 0 || e.offset + e.length > size || data[e.offset + e.length - 1] != 0)
            std::abort();
        next = e.offset + e.length;
        try {
            ZTString name;
            UTF8ToString(name, data + e.offset, int32_t(e.length - 1));
        } catch (...) {
        }
    }
    if (!list.empty()) {
        const std::string first(reinterpret_cast<const char*>(data) + list[0].offset, list[0].length);
        if (FindRegistryEntry(list, data, first) != 0) std::abort();
    }
    // A text outside the marker table writes nothing.
    ZTString text;
    try {
        UTF8ToString(text, data, int32_t(size));
    } catch (...) {
        return 0;
    }
    if (text.GetLength() > 0 && text.GetAt(0) != u'R' && text.GetAt(0) != u'C' && text.GetAt(0) != u'F' &&
        WriteNotificationMarker(text, ZTString("RD")))
        std::abort();
    return 0;
}
