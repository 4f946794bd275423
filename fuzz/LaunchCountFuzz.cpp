// The launch-count reader over arbitrary bytes: a file is taken whole or not at all, and every record it
// takes, written back in the length-prefixed form, reads back to the same counts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/jobs/JobFunctions.h"

using namespace Zantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 16)) return 0;
    std::map<ZTString, int32_t, ZTStringOrder> counts;
    if (!ParseLaunchCountBytes(counts, data, size)) {
        if (!counts.empty()) abort();
        return 0;
    }
    std::string again;
    for (const auto& [name, count] : counts) {
        ZTData bytes;
        try {
            StringToUTF8(bytes, name);
        } catch (...) {
            return 0;
        }
        const std::string number = std::to_string(count);
        again += "2:" + std::to_string(name.GetLength()) + ":" +
                 std::string(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetSize())) + ":" +
                 std::to_string(number.size()) + ":" + number + "\r\n";
    }
    std::map<ZTString, int32_t, ZTStringOrder> back;
    if (!ParseLaunchCountBytes(back, reinterpret_cast<const uint8_t*>(again.data()), again.size())) abort();
    if (back.size() != counts.size()) abort();
    for (auto a = back.begin(), b = counts.begin(); a != back.end(); ++a, ++b)
        if (!ZTString::IsEqual(a->first, b->first) || a->second != b->second) abort();
    return 0;
}
