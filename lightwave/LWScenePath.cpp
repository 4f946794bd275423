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
    if (!out || capacity == 0) return;
    // A folder cut to the room would name another folder: one that does not fit is no root.
    const auto keep = [&](const std::string& folder) {
        if (folder.size() >= capacity)
            out[0] = '\0';
        else
            LWTextCopy(out, capacity, folder.c_str());
    };
    if (searchFolder && *searchFolder) {
        keep(searchFolder);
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
    keep(std::string(scene, length));
}

FILE* LWSceneOpenObjectFile(const char* root, const char* path, char* name, size_t capacity) {
    if (!root || !*root || !path || !*path) return nullptr;
    std::string candidate = path;
    // The name given back is opened again later: a cut one would be another file.
    const auto fits = [&] { return !name || candidate.size() < capacity; };
    if (!IsAbsolute(path)) {
        const char* last = LWPathLastSeparator(root);
        const bool ends = last && last[1] == '\0';
        candidate = std::string(root) + (ends ? "" : "\\") + path;
    }
    if (!fits()) return nullptr;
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
