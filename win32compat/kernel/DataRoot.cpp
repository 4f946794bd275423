#include "win32compat/kernel/DataRoot.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win32compat/kernel/ForkSafeMutex.h"

namespace w32c {

bool MakeFolders(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), mode)) return false;
    if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
    return true;
}

namespace {
// The last root made and checked, so that hot paths skip the stat calls while the prefix stays the same.
struct RootCache {
    // Asked for by each path on drive C:: a child forked while another thread held it finds it free.
    ForkSafeMutex lock;
    std::string env, root, driveC;
};
RootCache& Cache() {
    static auto* c = new RootCache;
    return *c;
}
// Made before main: every fork takes its lock, and a first making during a fork would leave the child the
// making half done.
[[maybe_unused]] const RootCache& gCacheMade = Cache();
} // namespace

bool KeepOwnPrivate(const std::string& dir) {
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
    return (st.st_mode & 0077) == 0 || chmod(dir.c_str(), 0700) == 0;
}

std::string DataRoot() {
    const char* env = std::getenv("QUILVANE_PREFIX");
    auto& c = Cache();
    {
        std::lock_guard<ForkSafeMutex> g(c.lock);
        if (!c.root.empty() && c.env == (env ? env : "")) return c.root;
    }
    std::string root;
    bool shared = false;  // under the folder every user writes in
    if (const char* p = std::getenv("QUILVANE_PREFIX"); p && *p) {
        root = p;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            if (passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
        }
        shared = !home || !*home;
        root = std::string(shared ? "/tmp" : home) + "/.local/share/quilvane";
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // Another user may have made the folder there first, to read or plant what we keep.
    if (shared && !(MakeFolders(root) && KeepOwnPrivate(root))) return {};
    if (MakeFolders(root)) {
        std::lock_guard<ForkSafeMutex> g(c.lock);
        c.env = env ? env : "";
        c.root = root;
        c.driveC.clear();
    }
    return root;
}

std::string DriveC() {
    std::string root = DataRoot();
    if (root.empty()) return {};
    auto& c = Cache();
    {
        std::lock_guard<ForkSafeMutex> g(c.lock);
        if (c.root == root && !c.driveC.empty()) return c.driveC;
    }
    std::string drive = root + "/drive_c";
    if (MakeFolders(drive, 0755)) {
        std::lock_guard<ForkSafeMutex> g(c.lock);
        if (c.root == root) c.driveC = drive;
    }
    return drive;
}

std::string PrivateFolder(const std::string& name) {
    const std::string root = DataRoot();
    if (root.empty()) return {};
    std::string dir = root + "/" + name;
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return KeepOwnPrivate(dir) ? dir : std::string();
}

void HoldDataRootForTests(void (*whileHeld)(void* context), void* context) {
    std::lock_guard<ForkSafeMutex> g(Cache().lock);
    whileHeld(context);
}

} // namespace w32c
