#pragma once
// UTF-8 and UTF-16 conversions used inside the stand-in. Malformed input becomes U+FFFD, one per
// maximal ill-formed subsequence (as Windows and Python do).
#include <string>
#include <string_view>

#include "win32compat/kernel/Types.h"

namespace w32c {

std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);
// Host names and arguments are bytes that need not be UTF-8: each byte of a malformed run becomes the
// lone surrogate U+DC80..U+DCFF and goes back to that byte, so any byte string comes back unchanged.
std::u16string HostToWide(std::string_view s);
std::string WideToHost(std::u16string_view s);
// Length of a null-terminated wide string (null gives 0).
size_t WLen(const WCHAR* s);
inline std::u16string_view WView(const WCHAR* s) { return s ? std::u16string_view(s, WLen(s)) : std::u16string_view(); }
inline std::string Narrow(const WCHAR* s) { return Utf16ToUtf8(WView(s)); }
inline std::u16string Widen(std::string_view s) { return Utf8ToUtf16(s); }
// Copies text into a caller's wide buffer the Windows way: answers the length copied (without the null),
// or, when the buffer is too small, the size needed including the null.
DWORD CopyOut(std::u16string_view text, WCHAR* buffer, DWORD bufferChars);

} // namespace w32c
