/*
 * Places test files under the current prefix, names them in the framework's Windows form, and
 * supplies the byte vectors that file contents are compared with.
 */
#pragma once
// What the legacy library's tests share: files under the test's data root and big-endian bytes.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

namespace vessiktest {

inline std::string HostFile(const std::string& name) { return testkit::CurrentPrefix() + "/" + name; }

inline Zantor::ZTString FrameworkPath(const std::string& host) {
    return Zantor::ZTString(std::u16string_view(w32c::ToWindowsPath(host)));
}

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<uint8_t> FileBytes(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void Be32(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

inline void Be64(std::vector<uint8_t>& v, double d) {
    uint64_t x;
    // Copies the bits unconverted; 1.0 becomes 3F F0 and six zero bytes.
    std::memcpy(&x, &d, 8);
    for (int s = 56; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

} // namespace vessiktest
