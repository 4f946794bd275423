/*
 * Converts between the framework's UTF-16 text and 8-bit strings, choosing the encoding by
 * platform. Platform kind 1 uses the system code page in both directions; other kinds decode
 * through the framework and encode as UTF-8. Both UTF-8 paths share one encoder that falls back to
 * repairing surrogates when the framework's strict call throws.
 */
#include "n3dcore/N3DPlatform.h"

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTData.h"

namespace N3DCore {

int32_t GetPlatformKind() { return Zantor::GetPlatformKind(); }

void StringFromStdString(Zantor::ZTString& text, const std::string& bytes) {
    // Every byte counts, a zero byte too: a name cut at one would name something else.
    const int32_t count = int32_t(bytes.size());
    if (GetPlatformKind() == 1) {
        Zantor::SystemCodePageToString(text, bytes.data(), count);
    } else if (!Zantor::DecodeTextBytes(text, bytes.data(), count)) {
        // Failed decoding leaves empty text, so a caller cannot tell it from empty input.
        text.Clear();
    }
}

Zantor::ZTString MakeStringFromStdString(const std::string& bytes) {
    Zantor::ZTString text;
    StringFromStdString(text, bytes);
    return text;
}

namespace {

// A lone surrogate (a name cut in the middle of a pair) is written as U+FFFD rather than failing.
void EncodeUTF8Lenient(Zantor::ZTData& out, const Zantor::ZTString& text) {
    try {
        Zantor::StringToUTF8(out, text);
        return;
    } catch (...) {
    }
    std::u16string units(text.GetView());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (Zantor::IsHighSurrogate(u) && i + 1 < units.size() && Zantor::IsLowSurrogate(units[i + 1])) {
            ++i;
        } else if (Zantor::IsSurrogate(u)) {
            // One unit replaces one unit, so the length and the positions of valid pairs stay as
            // they were.
            units[i] = 0xFFFD;
        }
    }
    // The failed attempt may have left partial output, which would otherwise precede the repaired
    // text.
    out.Clear();
    Zantor::EncodeUTF8(out, units.data(), int32_t(units.size()));
}

} // namespace

bool StdStringFromString(std::string& bytes, const Zantor::ZTString& text) {
    bytes.clear();
    if (text.GetLength() == 0) return true;
    Zantor::ZTData data;
    if (GetPlatformKind() == 1) {
        Zantor::StringToSystemCodePage(data, text);
    } else {
        EncodeUTF8Lenient(data, text);
    }
    bytes.assign(reinterpret_cast<const char*>(data.GetBytes()), size_t(data.GetSize()));
    return true;
}

// The only value returned is true; unpaired surrogates change the text but are not reported.
bool ToUTF8StdString(std::string& bytes, const Zantor::ZTString& text) {
    Zantor::ZTData data;
    EncodeUTF8Lenient(data, text);
    bytes.assign(reinterpret_cast<const char*>(data.GetBytes()), size_t(data.GetSize()));
    return true;
}

std::string MakeUTF8StdString(const Zantor::ZTString& text) {
    std::string bytes;
    ToUTF8StdString(bytes, text);
    return bytes;
}

} // namespace N3DCore
