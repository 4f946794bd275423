// Makes a package's cloud file list agree with the files actually in the package.
#include <memory>
#include <vector>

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

} // namespace

bool ZTCatalogData::SyncCloudFileList(std::vector<SCatalogCloudFile>& list) {
    const Q4TCatalogFiles* files = FindFilesTable(documents.GetArchive());
    if (!files) return false;
    bool changed = false;
    try {
        // Worked on a copy, so a failure half way leaves the caller's list untouched.
        std::vector<SCatalogCloudFile> left = list, result;
        for (const auto& [id, record] : files->entries) {
            if (record.paths.empty()) return changed;
            const ZTString& path = record.paths.front();
            ZTString name;
            GetFileName(name, path);
            if (ZTString::IsEqual(name, ZTString("cloud.xml"), kStringFoldCase)) continue;
            auto found = left.begin();
            while (found != left.end() && !ZTString::IsEqual(found->path, path, kStringFoldCase)) ++found;
            if (found != left.end()) {
                result.push_back(*found);
                left.erase(found);
            } else {
                result.push_back(NewEntry(path));
                changed = true;
            }
        }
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
            for (const auto& relative : *produced) {
                if (!relative) continue;
                ZTString resolved;
                ResolveRelativePath(resolved, *relative, packageFolder);
                const SCatalogCloudFile* known = nullptr;
                for (const SCatalogCloudFile& entry : left) {
                    ZTString other;
                    ResolveRelativePath(other, entry.path, packageFolder);
                    if (IsSamePathText(other, resolved)) {
                        known = &entry;
                        break;
                    }
                }
                result.push_back(known ? *known : NewEntry(*relative));
            }
        }
        list = std::move(result);
        return changed;
    } catch (...) {
        return changed;
    }
}

} // namespace Zantor
