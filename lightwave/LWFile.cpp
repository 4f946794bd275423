/*
 * Opens files and converts paths between the system code page, UTF-16 and the real location on
 * disk. Failures come back as null, false or an empty string, so callers must test for these.
 */
#include "lightwave/LWFile.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "win32compat/Windows.h"
#include "win32compat/kernel/Paths.h"

namespace {

std::u16string Wide(const char* path) {
    if (!path || !*path) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    // The length includes the terminator: 0 is a failure, 1 an empty text. "a.b" gives 4 and is
    // cut back to 3 below.
    if (n <= 1) return {};
    std::u16string wide(size_t(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, reinterpret_cast<LPWSTR>(wide.data()), n);
    wide.resize(size_t(n - 1));
    return wide;
}

std::string Real(const std::string& unixPath) {
    char resolved[PATH_MAX];
    return !unixPath.empty() && realpath(unixPath.c_str(), resolved) ? std::string(resolved) : std::string();
}

} // namespace

FILE* LWFileOpen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    return _fsopen(path, mode, _SH_DENYNO);
}

bool LWFileExists(const char* path) { return path && _access(path, 0) == 0; }

std::u16string LWFileFullWidePath(const char* path) {
    const std::u16string wide = Wide(path);
    return wide.empty() ? wide : w32c::FullPathName(wide);
}

std::string LWFileNarrowPath(std::u16string_view path) {
    if (path.empty()) return {};
    const auto* wide = reinterpret_cast<LPCWSTR>(path.data());
    BOOL lossy = FALSE;
    // The explicit length means the view needs no terminator, and n counts none.
    const int n = WideCharToMultiByte(CP_ACP, 0, wide, int(path.size()), nullptr, 0, nullptr, &lossy);
    if (n <= 0 || lossy) return {};
    std::string narrow(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, int(path.size()), narrow.data(), n, nullptr, nullptr);
    return narrow;
}

std::string LWFileRealPath(const char* path) {
    const std::u16string wide = Wide(path);
    return wide.empty() ? std::string() : Real(w32c::ToUnixPath(std::u16string_view(wide), false));
}

std::string LWFileRealPathOf(FILE* stream) {
    const int fd = stream ? fileno(stream) : -1;
    // Resolving the descriptor's link finds the file actually open, even if its path was renamed
    // since; a pipe resolves to nothing and gives "".
    return fd < 0 ? std::string() : Real("/proc/self/fd/" + std::to_string(fd));
}
