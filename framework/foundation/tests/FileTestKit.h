#pragma once
// Windows paths from UTF-8 test text, and the bytes of a file read and written behind the file classes'
// back, for the file tests of every folder.
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "framework/foundation/ZTString.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

namespace filetest {

inline Zantor::ZTString P(const std::string& text) {
    return Zantor::ZTString(std::u16string_view(w32c::Utf8ToUtf16(text)));
}

inline std::string U8(const Zantor::ZTString& s) { return w32c::Utf16ToUtf8(s.GetView()); }

// "<missing>" when the file cannot be opened.
inline std::string Content(const Zantor::ZTString& path) {
    std::ifstream in(w32c::ToUnixPath(path.GetView(), false), std::ios::binary);
    if (!in) return "<missing>";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void Put(const Zantor::ZTString& path, const std::string& bytes) {
    std::ofstream f(w32c::ToUnixPath(path.GetView(), true), std::ios::binary);
    f << bytes;
}

} // namespace filetest
