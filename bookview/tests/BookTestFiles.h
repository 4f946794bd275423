#pragma once
// Files of the book tests in the test's data root, and their paths as the framework writes them.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "framework/foundation/ZTString.h"
#include "testkit/TempPrefix.h"

namespace booktest {

inline std::string Unix(const std::string& name) { return testkit::CurrentPrefix() + "/" + name; }

// "Z:" and the Unix path with backslashes.
inline Zantor::ZTString Win(const std::string& unixPath) {
    std::string p = "Z:" + unixPath;
    std::replace(p.begin(), p.end(), '/', '\\');
    return Zantor::ZTString(p.c_str());
}

inline std::string Write(const std::string& name, const std::string& text) {
    const std::string path = Unix(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

inline std::string Utf8(const Zantor::ZTString& s) {
    std::string out;
    for (char16_t c : s.GetView()) out += c < 0x80 ? char(c) : '?';
    return out;
}

} // namespace booktest
