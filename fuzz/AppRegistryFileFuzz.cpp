// The application registry's file parser over arbitrary bytes: it never fails otherwise than by
// rejecting, and the pairs it accepts, written back quoted, parse to the same pairs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "framework/settings/ZTAppRegistry.h"

using namespace Zantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs above 65536 bytes are passed over.
    if (size > (1 << 16)) return 0;
    ZTAppRegistryPairs pairs;
    // Rejection is a valid outcome, but an exception leaving the parser is not caught and ends the
    // run.
    if (!ParseAppRegistryFile(pairs, data, size)) return 0;
    std::string again;
    for (const auto& [key, value] : pairs) {
        ZTData k, v;
        try {
            StringToUTF8(k, ZTString(std::u16string_view(key)));
            StringToUTF8(v, value);
        } catch (...) {
            // A pair that cannot be converted to UTF-8 cannot be written back, so the input is
            // dropped.
            return 0;
        }
        const std::string ks(reinterpret_cast<const char*>(k.GetBytes()), size_t(k.GetSize()));
        const std::string vs(reinterpret_cast<const char*>(v.GetBytes()), size_t(v.GetSize()));
        // Nothing is escaped below, so an inner quote would end the text early.
        if (ks.find('"') != std::string::npos || vs.find('"') != std::string::npos) return 0;
        again += "\"" + ks + "\"=\"" + vs + "\";\r\n";
    }
    ZTAppRegistryPairs reread;
    // With no pairs this text is empty, and the parser must accept that too.
    if (!ParseAppRegistryFile(reread, reinterpret_cast<const uint8_t*>(again.data()), again.size())) __builtin_trap();
    // Equal counts plus every key found with its value make both sets identical.
    if (reread.size() != pairs.size()) __builtin_trap();
    for (const auto& [key, value] : pairs) {
        auto it = reread.find(key);
        if (it == reread.end() || !ZTString::IsEqual(it->second, value)) __builtin_trap();
    }
    return 0;
}
