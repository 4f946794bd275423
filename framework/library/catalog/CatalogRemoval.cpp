// Taking things away: a whole package from disk, and one group or item from its catalog.
#include <memory>
#include <vector>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialFolders.h"

namespace Zantor {

namespace {

bool IsInUserFolder(const ZTString& path, ZTIdentifier& key) {
    ZTString folder;
    try {
        GetNamedString(key.Get(), folder);
    } catch (...) {
        return false;
    }
    return !IsEmpty(folder) && IsPathInside(path, folder);
}

// A reference of a document package in the folder "documentFolder.txt" names, never outside it; false
// when it names no place there (a package without that folder keeps its files inside itself).
bool ResolveInDocumentFolder(ZTString& out, const ZTString& relative, const ZTString& documentFolder) {
    if (IsEmpty(documentFolder)) return false;
    try {
        ResolveRelativePathInside(out, relative, documentFolder);
        return true;
    } catch (...) {
        return false;
    }
}

void RecycleExistingFiles(const ZTStringList& references, const ZTString& documentFolder) {
    for (const auto& reference : references) {
        ZTString file;
        if (reference && ResolveInDocumentFolder(file, *reference, documentFolder) && IsExistingFile(file))
            RecycleFile(file);
    }
}

// The content step: recycles the files a package references, or the whole folder of a document.
// False when a document's first item names no data.
bool RecycleContent(const ZTCatalogData& data, const ZTStringList& references) {
    ZTString documentFolder;
    try {
        // Only document packages have the folder file written for them: one found in a package elsewhere
        // came with it, and would send files of any folder to the recycle bin.
        if (!IsInUserFolder(data.packageFolder, DocumentFolder) || !data.ReadDocumentFolder(documentFolder))
            documentFolder.Clear();
    } catch (...) {
        documentFolder.Clear();
    }
    ZTString management;
    for (const auto& reference : references) {
        ZTString file, extension;
        if (!reference || !ResolveInDocumentFolder(file, *reference, documentFolder) || !IsExistingFile(file))
            continue;
        GetExtension(extension, file);
        if (IsSamePathText(extension, ZTString("cmc"))) {
            management = file;
            break;
        }
    }
    if (IsEmpty(management)) {
        RecycleExistingFiles(references, documentFolder);
        return true;
    }
    const Q4TCatalogItem* first = data.GetItemAt(nullptr, 0, 0);
    auto dataRefs = std::make_shared<ZTStringList>();
    if (!first || data.CollectFileRefs(dataRefs, first, 0) == 0 || dataRefs->empty()) return false;
    ZTString folder;
    GetParentPath(folder, management);
    // Only a folder of the document's own goes whole; the document folder itself, never.
    if (data.HasUnlistedFile(folder, dataRefs) || !IsPathInside(folder, documentFolder))
        RecycleExistingFiles(*dataRefs, documentFolder);
    else if (PathExists(folder) && IsFolder(folder))
        RecycleFolder(folder);
    return true;
}

} // namespace

namespace {

// The package's content and then its folder go: the folder deleted, or with recycle into the recycle
// bin. Only for a package of the user's material or document folder named after its catalog.
bool RemovePackage(ZTCatalogData& data, int32_t keepContent, bool recycle) {
    try {
        Q4TCatalog* catalog = data.GetCatalogElement();
        const ZTString& packageFolder = data.packageFolder;
        if (!catalog || !PathExists(packageFolder) || !IsFolder(packageFolder)) return false;
        auto references = std::make_shared<ZTStringList>();
        if (data.CollectFileRefsInTree(references, catalog, 5) == 0) return false;
        if (!IsInUserFolder(packageFolder, MaterialFolder) && !IsInUserFolder(packageFolder, DocumentFolder))
            return false;
        ZTString name;
        GetFileName(name, packageFolder);
        if (name.GetView() != catalog->uuid.GetView()) return false;
        if (!keepContent) {
            try {
                if (!RecycleContent(data, *references)) return false;
            } catch (...) {
            }
        }
        if (PathExists(packageFolder) && IsFolder(packageFolder)) {
            if (recycle) RecycleFolder(packageFolder);
            else ZTCatalogData::DeleteFolderTree(packageFolder);
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

bool ZTCatalogData::RemovePackageFromDisk(int32_t keepContent) { return RemovePackage(*this, keepContent, false); }

bool ZTCatalogData::MoveToRecycleBin(int32_t keepContent) { return RemovePackage(*this, keepContent, true); }

void ZTCatalogData::RemoveElement(const ZTString& uuid, int32_t keepSharedFiles) {
    try {
        Q4TCatalogArchive* archive = documents.GetArchive();
        auto* files = archive ? dynamic_cast<Q4TCatalogFiles*>(archive->FindChildByTag(ZTString("files"))) : nullptr;
        Q4TCatalogElement* element = files ? FindElement(nullptr, uuid) : nullptr;
        if (!element || !element->parent) return;
        const bool isItem = HasTag(element, u"item");
        if (!isItem && !HasTag(element, u"group")) return;
        auto* entry = dynamic_cast<Q4TCatalogEntry*>(element);
        if (!entry) return;
        const bool unsent = IsEmpty(entry->ServerId());
        const bool partItem = isItem && IsModelPartItem(uuid);
        const bool takeInfo = isItem ? !partItem : unsent;
        const bool takeParent = isItem && !partItem;

        auto paths = std::make_shared<ZTStringList>();
        auto ids = std::make_shared<ZTStringList>();
        if (CollectFileRefsInTree(paths, element, 5) == 0 || CollectFileRefIdsInTree(ids, element, 5) == 0) return;
        // A file another element names stays, also when a sent element's local files go.
        if (keepSharedFiles) {
            auto others = std::make_shared<ZTStringList>();
            if (CollectFileRefIdsInTreeExcept(others, nullptr, element, 5) == 0) return;
            ZTStringList keptPaths, keptIds;
            for (size_t i = 0; i < ids->size(); ++i) {
                bool shared = false;
                for (const auto& other : *others)
                    shared = shared || (other && (*ids)[i] && other->GetView() == (*ids)[i]->GetView());
                if (shared) continue;
                keptIds.push_back((*ids)[i]);
                if (i < paths->size()) keptPaths.push_back((*paths)[i]);
            }
            *paths = keptPaths;
            *ids = keptIds;
        }
        if (!unsent) {
            ResetElementReservations(element);
        } else {
            for (const auto& id : *ids)
                if (id) files->RemoveFile(*id);
            if (keepSharedFiles) {
                ZTStringList kept;
                for (const auto& path : *paths) {
                    bool stillListed = false;
                    for (const auto& [id, record] : files->entries) {
                        if (record.paths.empty()) return;
                        stillListed = stillListed || (path && record.paths.front().GetView() == path->GetView());
                    }
                    if (!stillListed) kept.push_back(path);
                }
                *paths = kept;
            }
            Q4TCatalogElement* parent = element->parent;
            parent->DeleteChild(element);
            element = nullptr;
            if (IsTypeCatalog() && isItem && takeParent && HasTag(parent, u"group") && parent->parent)
                parent->parent->DeleteChild(parent);
            Q4TCatalogInfoList* infoList = documents.GetInfoList();
            if (takeInfo && infoList) {
                if (Q4TCatalogInfo* info = infoList->FindInfo(uuid)) infoList->DeleteChild(info);
            }
        }
        if (IsTypeCatalog() && !IsEmpty(uuid)) {
            const ZTString member = JoinInside(packageFolder, uuid);
            for (const char* own : {"catalog.xml", "catalog.cac", "catalogMaterial.cac"}) {
                const ZTString file = JoinedPath(member, {own});
                if (PassesNoLinkBelow(file, packageFolder) && IsExistingFile(file)) DeleteFile(file);
            }
        }
        for (const auto& path : *paths) {
            if (!path) continue;
            ZTString file;
            try {
                ResolveRelativePathInside(file, *path, packageFolder);
            } catch (...) {
                continue;  // a path leading out of the package names no file of it
            }
            // The delete follows links: one inside the package would lead it to a file outside.
            if (PassesNoLinkBelow(file, packageFolder) && IsExistingFile(file)) DeleteFile(file);
        }
    } catch (...) {
    }
}

} // namespace Zantor
