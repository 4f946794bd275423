// UTF-8 and unknown-encoding decoding over arbitrary bytes. Checks what must hold whatever the input:
// the structural test and the strict decoder agree, a decoded text re-encodes when it has no lone
// surrogates, and the unknown-encoding decoder leaves its output alone when it fails.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"

using namespace Zantor;

namespace {
bool HasLoneSurrogate(const ZTString& s) {
    const char16_t* u = s.GetBuffer();
    for (int32_t i = 0; i < s.GetLength(); ++i) {
        if (IsHighSurrogate(u[i]) && i + 1 < s.GetLength() && IsLowSurrogate(u[i + 1])) ++i;
        else if (IsSurrogate(u[i])) return true;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    const auto count = static_cast<int32_t>(size);

    const bool valid = IsValidUTF8(data, count);
    ZTString text;
    bool decoded = true;
    try {
        UTF8ToString(text, data, count);
    } catch (const ZTException& e) {
        if (e.GetCode() != 1) __builtin_trap();
        decoded = false;
    }
    // The strict decoder refuses exactly what the structural test refuses.
    if (decoded != valid) __builtin_trap();
    if (decoded && text.GetLength() > count) __builtin_trap();
    if (decoded && !HasLoneSurrogate(text)) {
        ZTData again;
        StringToUTF8(again, text);
        ZTString back;
        UTF8ToString(back, again);
        if (!ZTString::IsEqual(back, text)) __builtin_trap();
    }

    ZTString unknown(u"unchanged");
    if (!DecodeTextBytes(unknown, data, count)) {
        if (unknown.GetView() != u"unchanged") __builtin_trap();
    }
    IsValidShiftJIS(data, count);
    ZTString system;
    SystemCodePageToString(system, data, count);
    return 0;
}
