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

// A service file a download passed over: the service's facts, no local stamp. It never came down here, so
// a file of the package spelt otherwise is not its file.
bool IsPassedOver(const SCatalogCloudFile& entry) { return !IsEmpty(entry.serverDate) && IsEmpty(entry.localDate); }

// The first of the entries at (one folded text, list order) not yet taken that may stand for the file: a
// passed-over one only when spelt as the file. npos when none.
template <class SpeltAs>
size_t PickEntry(const std::vector<size_t>& at, const std::vector<bool>& taken,
                 const std::vector<SCatalogCloudFile>& list, SpeltAs spelt) {
    for (size_t i : at)
        if (!taken[i] && (!IsPassedOver(list[i]) || spelt(i))) return i;
    return std::string::npos;
}

} // namespace

bool ZTCatalogData::SyncCloudFileList(std::vector<SCatalogCloudFile>& list) {
    const Q4TCatalogFiles* files = FindFilesTable(documents.GetArchive());
    if (!files) return false;
    bool changed = false;
    try {
        // Worked on a copy, so a failure half way leaves the caller's list untouched.
        std::vector<SCatalogCloudFile> left = list, result;
        // Each record finds its entry by one look-up: a package's thousands of files are no walk each.
        std::unordered_map<std::u16string, std::vector<size_t>> byPath;
        for (size_t i = 0; i < left.size(); ++i) byPath[FoldedCopy(left[i].path.GetView())].push_back(i);
        std::vector<bool> moved(left.size(), false);
        for (const auto& [id, record] : files->entries) {
            if (record.paths.empty()) return changed;
            const ZTString& path = record.paths.front();
            ZTString name;
            GetFileName(name, path);
            if (ZTString::IsEqual(name, ZTString("cloud.xml"), kStringFoldCase)) continue;
            const auto found = byPath.find(FoldedCopy(path.GetView()));
            const size_t i = found == byPath.end() ? std::string::npos
                                                   : PickEntry(found->second, moved, left, [&](size_t at) {
                                                         return ZTString::IsEqual(left[at].path, path);
                                                     });
            if (i != std::string::npos) {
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
            // The entries of each place, resolved once.
            std::vector<ZTString> places(left.size());
            std::unordered_map<std::u16string, std::vector<size_t>> byPlace;
            for (size_t i = 0; i < left.size(); ++i) {
                ResolveRelativePath(places[i], left[i].path, packageFolder);
                byPlace[FoldedCopy(places[i].GetView())].push_back(i);
            }
            std::vector<bool> placed(left.size(), false);
            for (const auto& relative : *produced) {
                if (!relative) continue;
                ZTString resolved;
                ResolveRelativePath(resolved, *relative, packageFolder);
                const auto known = byPlace.find(FoldedCopy(resolved.GetView()));
                const size_t i = known == byPlace.end() ? std::string::npos
                                                        : PickEntry(known->second, placed, left, [&](size_t at) {
                                                              return ZTString::IsEqual(places[at], resolved);
                                                          });
                if (i != std::string::npos) placed[i] = true;
                result.push_back(i != std::string::npos ? left[i] : NewEntry(*relative));
            }
        }
        list = std::move(result);
        return changed;
    } catch (...) {
        return changed;
    }
}

} // namespace Zantor
