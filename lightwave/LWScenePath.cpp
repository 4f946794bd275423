#include "lightwave/LWScenePath.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "lightwave/LWObjectContext.h"
#include "lightwave/LWText.h"

namespace {

// The real path of something that exists, "" otherwise.
std::string Real(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

} // namespace

void LWSceneRoot(const char* scenePath, const char* searchFolder, char* out, size_t capacity) {
    if (searchFolder && *searchFolder) {
        LWTextCopy(out, capacity, searchFolder);
        return;
    }
    const std::string scene = scenePath ? scenePath : "";
    const size_t slash = scene.find_last_of('/');
    LWTextCopy(out, capacity, slash == std::string::npos ? "." : (slash == 0 ? "/" : scene.substr(0, slash).c_str()));
}

int32_t LWSceneResolveObjectPath(const char* root, const char* path, char* out, size_t capacity) {
    if (!root || !*root || !path || !*path) return LW_ERROR_FILE_OPEN;
    std::string name = path;
    for (char& c : name)
        if (c == '\\') c = '/';
    const std::string realRoot = Real(root);
    if (realRoot.empty()) return LW_ERROR_FILE_OPEN;
    const std::string candidate = name[0] == '/' ? name : realRoot + "/" + name;
    const std::string real = Real(candidate);
    struct stat info {};
    // Inside means below the root after every link and ".." is resolved, and a plain file.
    const std::string prefix = realRoot == "/" ? "/" : realRoot + "/";
    if (real.empty() || real.compare(0, prefix.size(), prefix) != 0 || stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return LW_ERROR_FILE_OPEN;
    if (!out || real.size() + 1 > capacity) return LW_ERROR_FILE_OPEN;
    memcpy(out, real.c_str(), real.size() + 1);
    return LW_OK;
}
