#pragma once
// Debian's 3D test models (assimp-testmodels): the files of a kind below a folder.
#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

namespace testkit {

constexpr const char* kAssimpModels = "/usr/share/assimp/models";

// Files below the folder whose names end with the suffix (case as given), sorted; links are not followed.
inline void FindModelFiles(const std::string& folder, const std::string& suffix, std::vector<std::string>& out) {
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        if (e->d_type == DT_DIR)
            FindModelFiles(path, suffix, out);
        else if (e->d_type == DT_REG && name.size() > suffix.size() &&
                 name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(path);
    }
    closedir(d);
    std::sort(out.begin(), out.end());
}

} // namespace testkit
