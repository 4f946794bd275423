/*
 * Converts between UTF-8 and UTF-16 with one decoder and one encoder, each with a flag for what
 * becomes of malformed input. With keepBytes off, it turns into U+FFFD and the original bytes are
 * lost; with it on, each bad byte travels as a lone low surrogate that the encoder turns back.
 * HostToWide and WideToHost therefore belong together as a pair, and text from one should not go
 * through Utf16ToUtf8 if the bytes matter.
 */
#include "win32compat/kernel/Utf.h"

#include <cstring>

namespace w32c {

namespace {

// Each byte of a malformed run becomes one lone low surrogate; the host's own decoders keep bytes so.
constexpr char16_t kByteEscape = 0xDC00;

std::u16string Decode(std::string_view s, bool keepBytes) {
    std::u16string out;
    // Enough for any input, as no sequence makes more units than it has bytes. Example: E2 82 AC
    // gives 2, then 0x82, then 0x20AC, one unit from three bytes.
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n) {
        unsigned c = p[i];
        if (c < 0x80) {
            out.push_back(char16_t(c));
            ++i;
            continue;
        }
        int len;
        unsigned cp;
        unsigned lo = 0x80, hi = 0xBF;  // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
            // The narrowed second byte shuts out overlong forms (after E0 and F0), encoded
            // surrogates (after ED) and values above U+10FFFF (after F4).
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            out.push_back(keepBytes ? char16_t(kByteEscape + c) : char16_t(0xFFFD));
            ++i;
            continue;
        }
        int k = 1;
        for (; k < len; ++k) {
            if (i + k >= n) break;
            unsigned b = p[i + k];
            unsigned l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
            if (b < l || b > h) break;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Only the bytes accepted so far are consumed; the one that broke the sequence is read
        // anew. E2 82 41 gives one U+FFFD, or U+DCE2 U+DC82, and then "A".
        if (k < len) {
            if (keepBytes) {
                for (int b = 0; b < k; ++b) out.push_back(char16_t(kByteEscape + p[i + b]));
            } else {
                out.push_back(0xFFFD);  // the maximal subpart seen so far is one replacement
            }
            i += k;
            continue;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

std::string Encode(std::u16string_view s, bool keepBytes) {
    std::string out(s.size() * 3, '\0');  // no unit makes more than three bytes (a pair makes four of six)
    char* o = out.data();
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        if (c < 0x80) {
            *o++ = char(c);
            continue;
        }
        // Real pairs are tested before byte escapes, since the low half may lie in the escape
        // range. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. Decode never makes a lone
        // high surrogate, so an escape it wrote is not mistaken for half of a pair.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (keepBytes && c >= kByteEscape + 0x80 && c <= kByteEscape + 0xFF) {
            *o++ = char(c - kByteEscape);
            continue;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // lone surrogate
        }
        if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else {
            *o++ = char(0xF0 | (c >> 18));
            *o++ = char(0x80 | ((c >> 12) & 0x3F));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    out.resize(size_t(o - out.data()));
    return out;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view s) { return Decode(s, false); }
std::string Utf16ToUtf8(std::u16string_view s) { return Encode(s, false); }
std::u16string HostToWide(std::string_view s) { return Decode(s, true); }
std::string WideToHost(std::u16string_view s) { return Encode(s, true); }

size_t WLen(const WCHAR* s) {
    if (!s) return 0;
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

DWORD CopyOut(std::u16string_view text, WCHAR* buffer, DWORD bufferChars) {
    // Room for the terminating zero is needed too, and nothing is written when it is missing. For
    // "abc", a buffer of 3 answers 4 and a buffer of 4 answers 3, so an answer below bufferChars
    // means the text was copied.
    if (!buffer || bufferChars <= text.size()) return DWORD(text.size() + 1);
    std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
    buffer[text.size()] = 0;
    return DWORD(text.size());
}

} // namespace w32c
