#include "testkit/TempPrefix.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace testkit {

TempPrefix::TempPrefix() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvtest-XXXXXX";
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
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
    if (!std::getenv("QV_KEEP_PREFIX")) RemoveTree(path_);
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
