// Measuring and packing a package bound for the web service: the packed catalog documents and every file the
// catalog references.
#include <memory>
#include <vector>

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

namespace {

bool HasCatalogTree(const ZTCatalogData& data) {
    const Q4TCatalogArchive* archive = data.documents.GetArchive();
    return archive && archive->FindChildByTag(ZTString("catalog"));
}

void AddPackedDocuments(const ZTCatalogData& data, const ZTSharedStringList& list) {
    data.AddPackageRelativePath(list, ZTString("catalog.zip"));
    data.AddPackageRelativePath(list, ZTString("info.zip"));
}

} // namespace

int32_t ZTCatalogData::PackForUpload(const ZTString& archivePath, int32_t context1, int32_t context2,
                                     const ZTFilesArchiveProgress& progressFunction) {
    try {
        if (!HasCatalogTree(*this) || !SavePacked()) return 0;
        auto list = std::make_shared<ZTStringList>();
        AddPackedDocuments(*this, list);
        if (CollectFileRefsInTree(list, nullptr, 5) == 0) return 0;
        return WriteFilesArchive(archivePath, list, packageFolder, context1, context2, progressFunction);
    } catch (...) {
        return 0;
    }
}

uint64_t ZTCatalogData::GetUploadSize() {
    try {
        if (!HasCatalogTree(*this) || !Save()) return 0;
        auto list = std::make_shared<ZTStringList>();
        if (CollectFileRefsInTree(list, nullptr, 5) == 0) return 0;
        AddPackedDocuments(*this, list);
        uint64_t total = 0;
        std::vector<ZTString> counted;
        for (const auto& entry : *list) {
            // Resolved as the archive resolves it: what could not be packed has no size.
            ZTString path;
            ResolveRelativePathInside(path, entry ? *entry : ZTString(), packageFolder);
            if (PathExists(path) && IsFolder(path)) continue;
            bool seen = false;
            for (const ZTString& c : counted) seen = seen || IsSamePath(c, path);
            if (seen) continue;
            total += GetFileSizeOfPath(path);
            counted.push_back(path);
        }
        return total;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor
