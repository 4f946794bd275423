#include "lightwave/LWScenePath.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "lightwave/LWFile.h"
#include "lightwave/LWPath.h"
#include "lightwave/LWText.h"

namespace {

// A path that does not start inside the current folder: a leading separator or a drive letter.
bool IsAbsolute(const char* path) {
    return path[0] == '\\' || path[0] == '/' ||
           (((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':');
}

} // namespace

void LWSceneRoot(const char* scenePath, const char* searchFolder, char* out, size_t capacity) {
    if (searchFolder && *searchFolder) {
        LWTextCopy(out, capacity, searchFolder);
        return;
    }
    const char* scene = scenePath ? scenePath : "";
    const char* separator = LWPathLastSeparator(scene);
    if (!separator) {
        LWTextCopy(out, capacity, ".");
        return;
    }
    // A separator that follows the drive or starts the path is the root itself.
    size_t length = size_t(separator - scene);
    if (length == 0 || (length == 2 && scene[1] == ':')) ++length;
    const std::string folder(scene, length);
    LWTextCopy(out, capacity, folder.c_str());
}

FILE* LWSceneOpenObjectFile(const char* root, const char* path, char* name, size_t capacity) {
    if (!root || !*root || !path || !*path) return nullptr;
    std::string candidate = path;
    if (!IsAbsolute(path)) {
        const char* last = LWPathLastSeparator(root);
        const bool ends = last && last[1] == '\0';
        candidate = std::string(root) + (ends ? "" : "\\") + path;
    }
    const std::string realRoot = LWFileRealPath(root);
    if (realRoot.empty()) return nullptr;
    FILE* stream = LWFileOpen(candidate.c_str(), "rb");
    if (!stream) return nullptr;
    // Inside means below the root after every link and ".." is resolved, and a plain file.
    const std::string opened = LWFileRealPathOf(stream);
    const std::string prefix = realRoot == "/" ? "/" : realRoot + "/";
    struct stat info {};
    if (opened.compare(0, prefix.size(), prefix) != 0 || fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) {
        fclose(stream);
        return nullptr;
    }
    if (name) LWTextCopy(name, capacity, candidate.c_str());
    return stream;
}
