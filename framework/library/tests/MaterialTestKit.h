#pragma once
// Text helpers of the material tests: framework strings from UTF-16 literals and code-point lists that
// the Python oracles read and write.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

namespace materialtest {

using Zantor::ZTString;

inline ZTString U(std::u16string_view s) { return ZTString(s); }

inline std::shared_ptr<ZTString> P(std::u16string_view s) { return std::make_shared<ZTString>(s); }

// "3042 30a2 41": UTF-16 units in hexadecimal, space-separated ("-" for an empty text).
inline std::string Units(const ZTString& s) {
    if (s.GetLength() == 0) return "-";
    std::string out;
    char buf[8];
    for (int32_t i = 0; i < s.GetLength(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%x", i ? " " : "", unsigned(s.GetBuffer()[i]));
        out += buf;
    }
    return out;
}

inline std::string Utf8(const ZTString& s) {
    Zantor::ZTData d;
    Zantor::StringToUTF8(d, s);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

inline std::vector<std::string> Texts(const std::vector<std::shared_ptr<ZTString>>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s ? Utf8(*s) : std::string("<null>"));
    return out;
}

} // namespace materialtest
