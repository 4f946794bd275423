// UTF-8 and unknown-encoding decoding over arbitrary bytes. Checks what must hold whatever the input:
// the decoder fails exactly where a lead byte or a continuation byte is missing, it decodes all that the
// strict test takes, a decoded text re-encodes when it has no lone surrogates, and the unknown-encoding
// decoder leaves its output alone when it fails.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"
#include "fuzz/FuzzKit.h"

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

// Lead bytes of one to four bytes, each followed by as many bytes of 80..BF as it calls for.
bool HasSequenceShape(const uint8_t* b, size_t n) {
    for (size_t i = 0; i < n;) {
        const size_t len = b[i] < 0x80 ? 1 : b[i] < 0xC0 ? 0 : b[i] < 0xE0 ? 2 : b[i] < 0xF0 ? 3 : b[i] < 0xF8 ? 4 : 0;
        if (len == 0 || len > n - i) return false;
        for (size_t k = 1; k < len; ++k)
            if ((b[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

bool HasReplacement(const ZTString& s) { return s.GetView().find(u'\uFFFD') != std::u16string_view::npos; }

void WriteSeeds(const std::string& folder) {
    const std::pair<const char*, std::string> seeds[] = {
        {"ascii", "plain text\r\n"},
        {"utf8", "caf\xC3\xA9 \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 \xF0\x9F\x98\x80"},
        {"utf8-bom", "\xEF\xBB\xBFname"},
        {"utf8-overlong", "<\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xF4\x90\x80\x80>"},
        {"shiftjis", "\x83\x65\x83\x58\x83\x67 \xC3\xDE"},
        {"cut-two", "ok\xC3"},
        {"cut-three", "ok\xE3\x81"},
        {"cut-four", "ok\xF0\x9F\x98"},
        {"utf16le", std::string("\xFF\xFE\x41\x00\xC6\x30", 6)},
    };
    for (const auto& [name, bytes] : seeds) std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}
} // namespace

QV_FUZZ_SEED_WRITER(WriteSeeds)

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
    if (decoded != HasSequenceShape(data, size)) __builtin_trap();
    // What the strict test refuses and the decoder takes is an over-long form, a surrogate or a value
    // past the last code point, each put as the replacement character.
    if (valid && !decoded) __builtin_trap();
    if (decoded && !valid && !HasReplacement(text)) __builtin_trap();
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
