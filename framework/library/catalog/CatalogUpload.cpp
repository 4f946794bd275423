// Measuring and packing a package bound for the web service: the packed catalog documents and every file the
// catalog references.
#include <memory>
#include <string>
#include <unordered_set>

#include "framework/foundation/ZTCaseFold.h"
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

// The sizes of the distinct files of the list, resolved as the archive resolves them (what could not be
// packed has no size); a missing file is skipped, or throws.
uint64_t SumFileSizes(const ZTCatalogData& data, const ZTStringList& list, bool skipMissing) {
    uint64_t total = 0;
    std::unordered_set<std::u16string> counted;  // folded, as IsSamePathText compares
    for (const auto& entry : list) {
        ZTString path;
        ResolveRelativePathInside(path, entry ? *entry : ZTString(), data.packageFolder);
        const bool there = PathExists(path);
        if (there && IsFolder(path)) continue;
        if (!there && skipMissing) continue;
        if (!counted.insert(FoldedCopy(path.GetView())).second) continue;
        total += GetFileSizeOfPath(path);
    }
    return total;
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
        // A file that is not there makes the package unsendable: no size.
        return SumFileSizes(*this, *list, false);
    } catch (...) {
        return 0;
    }
}

uint64_t ZTCatalogData::GetTotalFileSize() const {
    try {
        if (!HasCatalogTree(*this)) return 0;
        auto list = std::make_shared<ZTStringList>();
        if (CollectFileRefsInTree(list, nullptr, 5) == 0) return 0;
        AddPackedDocuments(*this, list);
        return SumFileSizes(*this, *list, true);
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor
