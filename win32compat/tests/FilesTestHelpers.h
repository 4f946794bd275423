#pragma once
// Small helpers shared by the file tests: wide paths on drive C:, raw POSIX set-up, and a size-limited
// tmpfs that exists only for one test.
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/Utf.h"

namespace filetest {

inline std::u16string W(const std::string& s) { return w32c::Widen(s); }
// The Unix path of "C:\" + rel (rel written with "/").
inline std::string OnC(const std::string& rel) { return w32c::DriveC() + "/" + rel; }

inline void PutFile(const std::string& unixPath, const std::string& content) {
    int fd = open(unixPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] ssize_t n = write(fd, content.data(), content.size());
        close(fd);
    }
}

inline std::string GetFile(const std::string& unixPath) {
    std::string out;
    int fd = open(unixPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fd);
    return out;
}

inline bool Exists(const std::string& unixPath) {
    struct stat st;
    return lstat(unixPath.c_str(), &st) == 0;
}

inline HANDLE Open(const std::u16string& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING,
                   DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    return CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

// A tmpfs of the given size mounted on a fresh folder of the data root, unmounted by the destructor.
// Ok() is false where mounting is not allowed; the test then skips.
class SmallMount {
public:
    explicit SmallMount(const std::string& size) {
        path_ = w32c::DataRoot() + "/mnt";
        mkdir(path_.c_str(), 0700);
        std::string options = "size=" + size + ",mode=0700";
        mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallMount() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
        rmdir(path_.c_str());
    }
    bool Ok() const { return mounted_; }
    const std::string& Path() const { return path_; }
    // The mount seen through drive Z:.
    std::u16string WindowsPath(const std::string& rel = "") const {
        std::string p = path_ + (rel.empty() ? "" : "/" + rel);
        std::u16string w = u"Z:";
        for (char c : p) w += c == '/' ? u'\\' : char16_t(c);
        return w;
    }

private:
    std::string path_;
    bool mounted_ = false;
};

} // namespace filetest
