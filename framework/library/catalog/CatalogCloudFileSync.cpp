// Makes a package's cloud file list agree with the files actually in the package.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/foundation/ZTCaseFold.h"
#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

namespace {

SCatalogCloudFile NewEntry(const ZTString& path) {
    SCatalogCloudFile entry;
    entry.path = path;
    return entry;
}

// The entries of a list with one folded text, in list order, and the first not yet taken.
struct SSameText {
    std::vector<size_t> at;
    size_t next = 0;
};

} // namespace

bool ZTCatalogData::SyncCloudFileList(std::vector<SCatalogCloudFile>& list) {
    const Q4TCatalogFiles* files = FindFilesTable(documents.GetArchive());
    if (!files) return false;
    bool changed = false;
    try {
        // Worked on a copy, so a failure half way leaves the caller's list untouched.
        std::vector<SCatalogCloudFile> left = list, result;
        // Each record finds its entry by one look-up: a package's thousands of files are no walk each.
        std::unordered_map<std::u16string, SSameText> byPath;
        for (size_t i = 0; i < left.size(); ++i) byPath[FoldedCopy(left[i].path.GetView())].at.push_back(i);
        std::vector<bool> moved(left.size(), false);
        for (const auto& [id, record] : files->entries) {
            if (record.paths.empty()) return changed;
            const ZTString& path = record.paths.front();
            ZTString name;
            GetFileName(name, path);
            if (ZTString::IsEqual(name, ZTString("cloud.xml"), kStringFoldCase)) continue;
            auto found = byPath.find(FoldedCopy(path.GetView()));
            if (found != byPath.end() && found->second.next < found->second.at.size()) {
                const size_t i = found->second.at[found->second.next++];
                result.push_back(left[i]);
                moved[i] = true;
            } else {
                result.push_back(NewEntry(path));
                changed = true;
            }
        }
        std::vector<SCatalogCloudFile> rest;
        for (size_t i = 0; i < left.size(); ++i)
            if (!moved[i]) rest.push_back(std::move(left[i]));
        left = std::move(rest);
        if (!left.empty()) changed = true;

        static const char* const kOwn[] = {"catalog.zip", "info.zip", "externalLink"};
        bool met[3] = {false, false, false};
        for (const SCatalogCloudFile& entry : left) {
            if (met[0] && met[1] && met[2]) break;
            ZTString slashed;
            LocalPathToSlash(slashed, entry.path);
            for (int i = 0; i < 3; ++i) {
                if (!ZTString::IsEqual(slashed, ZTString(kOwn[i]), kStringFoldCase)) continue;
                result.push_back(entry);
                met[i] = true;
                break;
            }
        }
        for (int i = 0; i < 3; ++i) {
            if (met[i]) continue;
            ZTString local;
            SlashPathToLocal(local, ZTString(kOwn[i]));
            result.push_back(NewEntry(local));
        }

        const ZTString output = JoinedPath(packageFolder, {"output"});
        if (PathExists(output) && IsFolder(output)) {
            auto produced = std::make_shared<ZTStringList>();
            if (ListFilesRecursively(produced, output, packageFolder) == 0) return changed;
            // The first entry of each place, resolved once.
            std::unordered_map<std::u16string, size_t> byPlace;
            for (size_t i = 0; i < left.size(); ++i) {
                ZTString place;
                ResolveRelativePath(place, left[i].path, packageFolder);
                byPlace.emplace(FoldedCopy(place.GetView()), i);
            }
            for (const auto& relative : *produced) {
                if (!relative) continue;
                ZTString resolved;
                ResolveRelativePath(resolved, *relative, packageFolder);
                const auto known = byPlace.find(FoldedCopy(resolved.GetView()));
                result.push_back(known != byPlace.end() ? left[known->second] : NewEntry(*relative));
            }
        }
        list = std::move(result);
        return changed;
    } catch (...) {
        return changed;
    }
}

} // namespace Zantor
