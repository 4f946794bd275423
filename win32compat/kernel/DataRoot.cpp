#include "win32compat/kernel/DataRoot.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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
    std::mutex lock;
    std::string env, root, driveC;
};
RootCache& Cache() {
    static auto* c = new RootCache;
    return *c;
}
} // namespace

std::string DataRoot() {
    const char* env = std::getenv("QUILVANE_PREFIX");
    auto& c = Cache();
    {
        std::lock_guard<std::mutex> g(c.lock);
        if (!c.root.empty() && c.env == (env ? env : "")) return c.root;
    }
    std::string root;
    if (const char* p = std::getenv("QUILVANE_PREFIX"); p && *p) {
        root = p;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            if (passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
        }
        root = std::string(home ? home : "/tmp") + "/.local/share/quilvane";
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (MakeFolders(root)) {
        std::lock_guard<std::mutex> g(c.lock);
        c.env = env ? env : "";
        c.root = root;
        c.driveC.clear();
    }
    return root;
}

std::string DriveC() {
    std::string root = DataRoot();
    auto& c = Cache();
    {
        std::lock_guard<std::mutex> g(c.lock);
        if (c.root == root && !c.driveC.empty()) return c.driveC;
    }
    std::string drive = root + "/drive_c";
    if (MakeFolders(drive, 0755)) {
        std::lock_guard<std::mutex> g(c.lock);
        if (c.root == root) c.driveC = drive;
    }
    return drive;
}

std::string PrivateFolder(const std::string& name) {
    std::string dir = DataRoot() + "/" + name;
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
    if ((st.st_mode & 0077) != 0 && chmod(dir.c_str(), 0700) != 0) return {};
    return dir;
}

} // namespace w32c
