#include "testkit/TempPrefix.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace testkit {

TempPrefix::TempPrefix(size_t bytes) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvtest-XXXXXX";
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    base_ = templ;
    path_ = templ;
    // Names of at most 100 bytes, so that each fits any file system.
    constexpr size_t kLongestName = 100;
    if (bytes > 0 && bytes < path_.size() + 2) throw std::runtime_error("a data root shorter than its temporary folder");
    while (bytes > 0 && path_.size() < bytes) {
        const size_t left = bytes - path_.size() - 1;
        // A last name of one byte would be needed after a full one: the full one gives a byte.
        const size_t name = left > kLongestName ? (left - kLongestName == 1 ? kLongestName - 1 : kLongestName) : left;
        path_ += "/" + std::string(name, 'r');
    }
    std::error_code ec;
    std::filesystem::create_directories(path_, ec);
    if (ec) throw std::runtime_error("the long data root could not be made");
    if (const char* prev = std::getenv("QUILVANE_PREFIX")) {
        previous_ = prev;
        hadPrevious_ = true;
    }
    setenv("QUILVANE_PREFIX", path_.c_str(), 1);
}

TempPrefix::~TempPrefix() {
    if (hadPrevious_)
        setenv("QUILVANE_PREFIX", previous_.c_str(), 1);
    else
        unsetenv("QUILVANE_PREFIX");
    if (!std::getenv("QV_KEEP_PREFIX")) RemoveTree(base_);
}

std::string CurrentPrefix() {
    const char* p = std::getenv("QUILVANE_PREFIX");
    return p ? p : "";
}

void RemoveTree(const std::string& path) {
    std::error_code ec;
    // Files made read-only by a test must still go.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink())
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path, ec);
}

} // namespace testkit
