#pragma once
// Helpers of the swap memory tests.
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/raster/ZTSwapFile.h"
#include "win32compat/kernel/DataRoot.h"

namespace swaptest {

constexpr char16_t kGuid[] = u"swap-test-application";

inline Zantor::ZTString Guid() { return Zantor::ZTString(std::u16string_view(kGuid)); }

// A base folder "C:\<name>" made in the test's data root; answers its Unix path.
inline std::string MakeBase(const std::string& name) {
    const std::string path = w32c::DriveC() + "/" + name;
    mkdir(path.c_str(), 0700);
    return path;
}

inline Zantor::ZTSwapFolderList Folders(std::initializer_list<const char*> windowsPaths) {
    auto list = std::make_shared<std::vector<Zantor::ZTString>>();
    for (const char* path : windowsPaths) list->push_back(Zantor::ZTString(path));
    return list;
}

// The swap folder that GetSwapFolderPath makes for a base.
inline std::string SwapFolder(const char* windowsBase) {
    return Zantor::GetSwapFolderPath(Zantor::ZTString(windowsBase), Guid());
}

inline bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The exception code a call throws, -1 when it returns.
inline int Code(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const Zantor::ZTException& e) {
        return e.GetCode();
    }
    return -1;
}

// Deterministic block content: a seed decides every byte; compressible blocks repeat short runs.
inline void Fill(uint8_t* bytes, size_t n, uint32_t seed, bool compressible) {
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        if (compressible) {
            bytes[i] = uint8_t(seed + (i >> 9));
        } else {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            bytes[i] = uint8_t(x);
        }
    }
}

inline bool Holds(const uint8_t* bytes, size_t n, uint32_t seed, bool compressible) {
    std::vector<uint8_t> expected(n);
    Fill(expected.data(), n, seed, compressible);
    return std::equal(expected.begin(), expected.end(), bytes);
}

} // namespace swaptest
