// File references of catalog elements, resolved into file ids or package-relative paths, and the copy of
// a package folder without its bulk data.
#include <initializer_list>
#include <memory>

#include "framework/app/ZTThread.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/ui/view/ZTFileCopy.h"

namespace Zantor {

namespace {

constexpr int kCopyAttempts = 5;

void PushText(const ZTSharedStringList& list, const ZTString& text) { list->push_back(std::make_shared<ZTString>(text)); }

// Each known id in order: onFound(id, record) answers false to fail the walk.
template <class OnFound>
int32_t WalkKnownIds(const ZTCatalogData& data, const ZTSharedStringList& ids, OnFound&& onFound) {
    const Q4TCatalogFiles* files = FindFilesTable(data.documents.GetArchive());
    if (!files || !ids) return 0;
    for (const auto& id : *ids) {
        if (!id) continue;
        const auto found = files->entries.find(*id);
        if (found == files->entries.end()) continue;
        if (!onFound(*id, found->second)) return 0;
    }
    return 1;
}

using ZTCollect = int32_t (ZTCatalogData::*)(const ZTSharedStringList&, const ZTSharedStringList&) const;

int32_t CollectWith(const ZTCatalogData& data, ZTCollect resolve, const ZTSharedStringList& out,
                    const Q4TCatalogElement* element, int32_t kind) {
    try {
        if (!element) element = data.GetCatalogElement();
        if (!element) return 0;
        const bool all = kind == 5;
        for (int32_t k = 0; k < 5; ++k) {
            if (!all && k != kind) continue;
            const auto* child = dynamic_cast<const Q4TCatalogFileID*>(element->FindChildByTag(ZTString(kFileRefTags[k])));
            if (!child) {
                if (!all) return 1;
                continue;
            }
            auto ids = std::make_shared<ZTStringList>();
            for (const ZTString& id : child->fileRefs) PushText(ids, id);
            if ((data.*resolve)(out, ids) == 0) return 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

using ZTCollectOne = int32_t (ZTCatalogData::*)(const ZTSharedStringList&, const Q4TCatalogElement*, int32_t) const;

int32_t CollectInTree(const ZTCatalogData& data, ZTCollectOne collect, const ZTSharedStringList& out,
                      const Q4TCatalogElement* element, const Q4TCatalogElement* excluded, int32_t kind) {
    if ((data.*collect)(out, element, kind) == 0) return 0;
    for (const Q4TCatalogElement* child : element->children) {
        if (!child || (excluded && child == excluded)) continue;
        if (CollectInTree(data, collect, out, child, excluded, kind) == 0) return 0;
    }
    return 1;
}

} // namespace

int32_t ZTCatalogData::ResolveFileRefPaths(const ZTSharedStringList& out, const ZTSharedStringList& ids) const {
    return WalkKnownIds(*this, ids, [&](const ZTString&, const SCatalogFileEntry& record) {
        if (record.paths.empty()) return false;
        PushText(out, record.paths.front());
        return true;
    });
}

int32_t ZTCatalogData::FilterKnownFileIds(const ZTSharedStringList& out, const ZTSharedStringList& ids) const {
    return WalkKnownIds(*this, ids, [&](const ZTString& id, const SCatalogFileEntry& record) {
        if (record.paths.empty()) return false;
        PushText(out, id);
        return true;
    });
}

int32_t ZTCatalogData::CollectFileRefs(const ZTSharedStringList& out, const Q4TCatalogElement* element,
                                       int32_t kind) const {
    return CollectWith(*this, &ZTCatalogData::ResolveFileRefPaths, out, element, kind);
}

int32_t ZTCatalogData::CollectFileRefIds(const ZTSharedStringList& out, const Q4TCatalogElement* element,
                                         int32_t kind) const {
    return CollectWith(*this, &ZTCatalogData::FilterKnownFileIds, out, element, kind);
}

int32_t ZTCatalogData::CollectFileRefsInTree(const ZTSharedStringList& out, const Q4TCatalogElement* element,
                                             int32_t kind) const {
    if (!element) element = GetCatalogElement();
    return element ? CollectInTree(*this, &ZTCatalogData::CollectFileRefs, out, element, nullptr, kind) : 0;
}

int32_t ZTCatalogData::CollectFileRefIdsInTree(const ZTSharedStringList& out, const Q4TCatalogElement* element,
                                               int32_t kind) const {
    return CollectFileRefIdsInTreeExcept(out, element, nullptr, kind);
}

int32_t ZTCatalogData::CollectFileRefIdsInTreeExcept(const ZTSharedStringList& out, const Q4TCatalogElement* element,
                                                     const Q4TCatalogElement* excluded, int32_t kind) const {
    if (!element) element = GetCatalogElement();
    return element ? CollectInTree(*this, &ZTCatalogData::CollectFileRefIds, out, element, excluded, kind) : 0;
}

void ZTCatalogData::AddPackageRelativePath(const ZTSharedStringList& out, const ZTString& name) const {
    ZTString full = packageFolder, relative;
    AppendPath(full, name);
    MakeRelativePath(relative, full, packageFolder);
    PushText(out, relative);
}

int32_t ListFilesRecursively(const ZTSharedStringList& out, const ZTString& folder, const ZTString& base) {
    try {
        ZTString entry;
        ZTFilePathEnumerator entries(folder);
        while (entries.Next(entry)) {
            if (IsFolder(entry)) {
                if (IsLinkPath(entry)) continue;
                if (ListFilesRecursively(out, entry, base) == 0) return 0;
                continue;
            }
            ZTString relative;
            MakeRelativePath(relative, entry, base);
            PushText(out, relative);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

namespace {

// The catalog documents and the files of the reference kinds given copied into target.
int32_t CopyPackageFilesInto(const ZTCatalogData& data, const ZTString& target, std::initializer_list<int32_t> kinds) {
    if (!data.GetCatalogElement()) return 0;
    try {
        if (!PathExists(target)) CreateFolderTree(target);
        auto paths = std::make_shared<ZTStringList>();
        for (int32_t kind : kinds)
            if (data.CollectFileRefsInTree(paths, nullptr, kind) == 0) return 0;
        for (const char* own : {"catalog.zip", "info.zip", "content.xml", "catalog.xml", "info.xml"})
            data.AddPackageRelativePath(paths, ZTString(own));
        for (const auto& path : *paths) {
            if (!path) continue;
            ZTString from, to;
            ResolveRelativePathInside(from, *path, data.packageFolder);
            ResolveRelativePathInside(to, *path, target);
            if (!PathExists(from)) continue;
            for (int attempt = 1;; ++attempt) {
                try {
                    ZTString toFolder;
                    GetParentPath(toFolder, to);
                    if (!PathExists(toFolder)) CreateFolderTree(toFolder);
                    CopyFileByEvent(to, from);
                    break;
                } catch (...) {
                    ZTThread::Sleep(ZTTimeSecond(1.0));
                    if (attempt == kCopyAttempts) return 0;
                }
            }
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// A copy of the package folder under parent; destination receives its path.
int32_t CopyPackageFiles(const ZTCatalogData& data, ZTString& destination, const ZTString& parent,
                         std::initializer_list<int32_t> kinds) {
    if (!data.GetCatalogElement()) return 0;
    try {
        ZTString name, target = parent;
        GetFileName(name, data.packageFolder);
        AppendPath(target, name);
        destination = target;
        return CopyPackageFilesInto(data, target, kinds);
    } catch (...) {
        return 0;
    }
}

} // namespace

int32_t ZTCatalogData::CopyPackageWithoutData(ZTString& destination, const ZTString& parent) const {
    return CopyPackageFiles(*this, destination, parent, {1, 2, 4});
}

int32_t ZTCatalogData::CopyPackageTo(ZTString& path, const ZTString& destination) const {
    return CopyPackageFiles(*this, path, destination, {0, 1, 2, 3, 4});
}

int32_t ZTCatalogData::CopyPackageInto(const ZTString& folder) const {
    return CopyPackageFilesInto(*this, folder, {0, 1, 2, 3, 4});
}

} // namespace Zantor
