// Taking things away: a whole package from disk, and one group or item from its catalog.
#include <memory>
#include <vector>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTException.h"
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

namespace {

bool Contains(const std::vector<ZTString>& ids, const ZTString& id) {
    for (const auto& each : ids)
        if (each.GetView() == id.GetView()) return true;
    return false;
}

// What the removal of one element takes, judged whole before anything changes.
struct SElementRemoval {
    std::vector<ZTString> records;  // the records that go (unsent elements only)
    ZTStringList files;             // package-relative paths of the files that go
};

// A record without a path names no file: it goes with its element, and keeps no file of another.
SElementRemoval PlanElementRemoval(const Q4TCatalogFiles& files, const Q4TCatalogElement* top,
                                   const Q4TCatalogElement* element, bool unsent, bool keepSharedFiles,
                                   const ZTString& packageFolder) {
    std::vector<ZTString> named;
    CollectNamedIds(named, element, nullptr);
    std::vector<ZTString> others;
    if (keepSharedFiles) CollectNamedIds(others, top, element);
    SElementRemoval plan;
    for (const auto& id : named) {
        const auto found = files.entries.find(id);
        if (found == files.entries.end() || Contains(plan.records, id) || Contains(others, id)) continue;
        plan.records.push_back(id);
        if (!found->second.paths.empty()) plan.files.push_back(std::make_shared<ZTString>(found->second.paths.front()));
    }
    if (!keepSharedFiles) {
        if (!unsent) plan.records.clear();
        return plan;
    }
    // A place another record still names keeps its file; a sent element's records stay, but name its own.
    // A place is the same under any spelling of it.
    const auto placeOf = [&](const ZTString& path) {
        ZTString file;
        try {
            ResolveRelativePathInside(file, path, packageFolder);
        } catch (const ZTFileException&) {
            file = path;
        }
        return file;
    };
    std::vector<ZTString> listed;
    for (const auto& [id, record] : files.entries)
        if (!Contains(plan.records, id) && !record.paths.empty()) listed.push_back(placeOf(record.paths.front()));
    ZTStringList kept;
    for (const auto& path : plan.files) {
        const ZTString place = placeOf(*path);
        bool stillListed = false;
        for (const ZTString& other : listed) stillListed = stillListed || IsSamePathText(other, place);
        if (!stillListed) kept.push_back(path);
    }
    plan.files = kept;
    if (!unsent) plan.records.clear();
    return plan;
}

} // namespace

bool ZTCatalogData::RemoveElement(const ZTString& uuid, int32_t keepSharedFiles) {
    Q4TCatalogArchive* archive = documents.GetArchive();
    auto* files = archive ? dynamic_cast<Q4TCatalogFiles*>(archive->FindChildByTag(ZTString("files"))) : nullptr;
    Q4TCatalogElement* element = FindElement(nullptr, uuid);
    if (!element) return true;
    if (!files || !element->parent) return false;
    const bool isItem = HasTag(element, u"item");
    if (!isItem && !HasTag(element, u"group")) return false;
    auto* entry = dynamic_cast<Q4TCatalogEntry*>(element);
    if (!entry) return false;
    const bool unsent = IsEmpty(entry->ServerId());
    const bool partItem = isItem && IsModelPartItem(uuid);
    const bool takeInfo = isItem ? !partItem : unsent;
    const bool takeParent = isItem && !partItem;
    const SElementRemoval plan =
        PlanElementRemoval(*files, GetCatalogElement(), element, unsent, keepSharedFiles != 0, packageFolder);
    ZTString member;
    if (IsTypeCatalog() && !IsEmpty(uuid)) {
        try {
            member = JoinInside(packageFolder, uuid);
        } catch (const ZTFileException&) {
            member.Clear();  // a uuid that leads out of the package has no member folder of it
        }
    }

    if (!unsent) {
        ResetElementReservations(element);
    } else {
        for (const auto& id : plan.records) files->RemoveFile(id);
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
    // The files go with the save that drops their element: a refused save leaves every file its catalog
    // names, and one a kill leaves behind is named by nothing.
    if (!IsEmpty(member)) {
        for (const char* own : {"catalog.xml", "catalog.cac", "catalogMaterial.cac"})
            m_filesAfterSave.push_back(JoinedPath(member, {own}));
    }
    for (const auto& path : plan.files) DeleteWithSave(*path);
    return true;
}

} // namespace Zantor
