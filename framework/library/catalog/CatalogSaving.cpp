// Saving a catalog's documents into its package folder, and deleting the caches that openings keep.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

namespace {

void DeleteIfFile(const ZTString& path) {
    try {
        if (IsExistingFile(path)) DeleteFile(path);
    } catch (...) {
    }
}

bool IsUncachedPart(const Q4TCatalogElement* e) {
    return HasTag(e, u"region") || HasTag(e, u"tags") || HasTag(e, u"dependents");
}

// Copies the uncached children of from that to has none of with the same tag.
void CopyUncachedParts(Q4TCatalogElement& to, const Q4TCatalogElement& from) {
    for (const Q4TCatalogElement* child : from.children)
        if (IsUncachedPart(child) && !to.FindChildByTag(child->tag)) to.AddChild(child->Clone());
}

template <class Visit>
void WalkEntries(Q4TCatalogElement* e, Visit&& visit) {
    for (Q4TCatalogElement* child : e->children) {
        if (!HasTag(child, u"group") && !HasTag(child, u"item")) continue;
        visit(child);
        WalkEntries(child, visit);
    }
}

} // namespace

// A document that is there but cannot be read, or is another than the cache stood for, leaves the archive
// as the cache gave it and answers false: what the cache left out is not given up. Without any document
// the cache is all that is stored.
bool ZTCatalogData::RestoreUncachedParts() {
    if (!openedFromCache) return true;
    const ZTString plain = JoinedPath(packageFolder, {"catalog.xml"});
    const ZTString zipped = JoinedPath(packageFolder, {"catalog.zip"});
    const bool plainThere = PathExists(plain);
    if (!plainThere && !PathExists(zipped)) {
        openedFromCache = 0;
        return true;
    }
    if (CacheSourceStamp(plainThere ? plain : zipped) != m_cacheSource) return false;
    Q4TCatalogFile stored;
    if (!stored.Load(Q4TCatalogFile::kArchive, plainThere ? plain : zipped, ZTString(), !plainThere)) return false;
    Q4TCatalog* own = GetCatalogElement();
    const Q4TCatalogArchive* archive = stored.GetArchive();
    const Q4TCatalogElement* storedCatalog = archive ? archive->FindChildByTag(ZTString("catalog")) : nullptr;
    if (!own || !storedCatalog) return false;
    CopyUncachedParts(*own, *storedCatalog);
    // A cache may hold no files table: the stored one stands for the records its entries name.
    Q4TCatalogElement* ownArchive = documents.GetArchive();
    const Q4TCatalogElement* storedFiles = archive->FindChildByTag(ZTString("files"));
    if (ownArchive && storedFiles && !ownArchive->FindChildByTag(ZTString("files")))
        ownArchive->AddChild(storedFiles->Clone());
    std::map<ZTString, const Q4TCatalogElement*, Q4TStringLess> byUuid;
    WalkEntries(const_cast<Q4TCatalogElement*>(storedCatalog), [&](Q4TCatalogElement* e) {
        byUuid.emplace(*e->OwnUuid(), e);
    });
    WalkEntries(own, [&](Q4TCatalogElement* e) {
        const auto found = byUuid.find(*e->OwnUuid());
        if (found != byUuid.end() && found->second->tag.GetView() == e->tag.GetView())
            CopyUncachedParts(*e, *found->second);
    });
    openedFromCache = 0;
    return true;
}

// The archive root when the whole catalog may be saved; a member opening holds a part of the tree only,
// which would replace the whole collection.
Q4TCatalogArchive* ZTCatalogData::WholeArchiveToSave() {
    if (memberMode) return nullptr;
    Q4TCatalogArchive* archive = documents.GetArchive();
    if (!archive || !archive->FindChildByTag(ZTString("catalog"))) return nullptr;
    return RestoreUncachedParts() ? archive : nullptr;
}

bool ZTCatalogData::Save() {
    const bool saved = SavePlain();
    SettleRemovedFiles(saved);
    return SettleHubFiles(saved);
}

bool ZTCatalogData::SavePacked() {
    const bool saved = SaveBothForms();
    SettleRemovedFiles(saved);
    return SettleHubFiles(saved);
}

namespace {

// The package file a record's path names; false for a path leading out of the package.
bool FileOfRecord(ZTString& file, const ZTString& recordPath, const ZTString& packageFolder) {
    try {
        ResolveRelativePathInside(file, recordPath, packageFolder);
        return true;
    } catch (const ZTFileException&) {
        return false;
    }
}

} // namespace

void ZTCatalogData::DeleteWithSave(const ZTString& recordPath, bool unlessNamed) {
    ZTString file;
    if (FileOfRecord(file, recordPath, packageFolder))
        (unlessNamed ? m_filesAfterSaveUnlessNamed : m_filesAfterSave).push_back(file);
}

void ZTCatalogData::KeepWithSave(const ZTString& recordPath) {
    ZTString file;
    if ((m_filesAfterSave.empty() && m_filesAfterSaveUnlessNamed.empty()) ||
        !FileOfRecord(file, recordPath, packageFolder))
        return;
    const auto same = [&](const ZTString& queued) { return IsSamePathText(queued, file); };
    std::erase_if(m_filesAfterSave, same);
    std::erase_if(m_filesAfterSaveUnlessNamed, same);
}

void ZTCatalogData::SettleRemovedFiles(bool saved) {
    std::vector<ZTString> removed, unlessNamed;
    removed.swap(m_filesAfterSave);
    unlessNamed.swap(m_filesAfterSaveUnlessNamed);
    if (!saved) return;
    // A file some record of the saved catalog still names, under any spelling, stays with it.
    std::vector<ZTString> named;
    const Q4TCatalogArchive* archive = documents.GetArchive();
    const auto* files = archive && !unlessNamed.empty()
                            ? dynamic_cast<const Q4TCatalogFiles*>(archive->FindChildByTag(ZTString("files")))
                            : nullptr;
    if (files)
        for (const auto& [id, entry] : files->entries)
            for (const ZTString& path : entry.paths) {
                ZTString file;
                if (FileOfRecord(file, path, packageFolder)) named.push_back(file);
            }
    for (const ZTString& file : unlessNamed)
        if (std::none_of(named.begin(), named.end(), [&](const ZTString& n) { return IsSamePathText(n, file); }))
            removed.push_back(file);
    for (const ZTString& file : removed) {
        // The delete follows links: one inside the package would lead it to a file outside.
        try {
            if (PassesNoLinkBelow(file, packageFolder) && IsExistingFile(file)) DeleteFile(file);
        } catch (const std::exception&) {
            continue;  // a file left is named by nothing
        }
    }
}

void ZTCatalogData::NoteHubFileBefore(const ZTString& path) {
    for (const SHubFileBefore& noted : m_hubFilesBefore)
        if (IsSamePathText(noted.path, path)) return;
    SHubFileBefore before;
    before.path = path;
    before.existed = IsExistingFile(path);
    if (before.existed) ReadFileContent(before.bytes, path);
    m_hubFilesBefore.push_back(before);
}

namespace {

void PutBackBytes(const ZTString& path, const ZTData& bytes) {
    ZTTemporaryFilePath replacement(path);
    if (IsEmpty(replacement.GetWritePath())) throw ZTFileException(1, __FILE__, __LINE__, "no folder to put back", path);
    {
        ZTFileHandle file(replacement.GetWritePath(), ZTFileHandle::kOpenExisting, ZTFileHandle::kWrite, 0u);
        if (file.Write(bytes.GetBytes(), bytes.GetSize()) != bytes.GetSize())
            throw ZTFileException(1, __FILE__, __LINE__, "not put back", path);
    }
    replacement.Commit();
}

} // namespace

void ZTCatalogData::PutBackHubFile(const SHubFileBefore& before) {
    if (before.existed) PutBackBytes(before.path, before.bytes);
    else if (IsExistingFile(before.path)) DeleteFile(before.path);
}

bool ZTCatalogData::SettleHubFiles(bool saved) {
    std::vector<SHubFileBefore> noted;
    noted.swap(m_hubFilesBefore);
    if (saved) return true;
    for (const SHubFileBefore& before : noted) {
        // Each file is put back on its own: one that cannot be leaves the others to be; the save has
        // failed and says so either way.
        try {
            PutBackHubFile(before);
        } catch (const std::exception&) {
            continue;
        }
    }
    return false;
}

// The caches go before the first document is written, so that none that an opening made from the
// older documents can stand beside newer ones, and again after the last.
bool ZTCatalogData::SavePlain() {
    try {
        Q4TCatalogArchive* archive = WholeArchiveToSave();
        if (!archive) return false;
        RunCatalogSaveStep("delete caches");
        DeleteCaches();
        RunCatalogSaveStep("write catalog.xml");
        if (!documents.Save(archive, JoinedPath(packageFolder, {"catalog.xml"}), false, false)) return false;
        RunCatalogSaveStep("write info.xml");
        Q4TCatalogElement* infoList = documents.roots[Q4TCatalogFile::kInfoList];
        if (!infoList || !documents.Save(infoList, JoinedPath(packageFolder, {"info.xml"}), false, false))
            return false;
        RunCatalogSaveStep("delete caches again");
        DeleteCaches();
        return true;
    } catch (...) {
        return false;
    }
}

// Each plain document is written before its packed form, which leaves it in place: the plain one is
// never absent, so an opening never falls back on a cache for want of it.
bool ZTCatalogData::SaveBothForms() {
    try {
        Q4TCatalogArchive* archive = WholeArchiveToSave();
        if (!archive) return false;
        RunCatalogSaveStep("delete caches");
        DeleteCaches();
        const ZTString catalogPath = JoinedPath(packageFolder, {"catalog.xml"});
        RunCatalogSaveStep("write catalog.xml");
        if (!documents.Save(archive, catalogPath, false, false)) return false;
        RunCatalogSaveStep("write catalog.zip");
        if (!documents.Save(archive, catalogPath, true, true, true)) return false;
        Q4TCatalogElement* infoList = documents.roots[Q4TCatalogFile::kInfoList];
        const ZTString infoPath = JoinedPath(packageFolder, {"info.xml"});
        RunCatalogSaveStep("write info.xml");
        if (!infoList || !documents.Save(infoList, infoPath, false, false)) return false;
        RunCatalogSaveStep("write info.zip");
        if (!documents.Save(infoList, infoPath, true, true, true)) return false;
        RunCatalogSaveStep("delete caches again");
        DeleteCaches();
        return true;
    } catch (...) {
        return false;
    }
}

void ZTCatalogData::DeleteCaches() {
    try {
        if (!PathExists(packageFolder)) return;
        if (!IsTypeCatalog()) {
            DeleteIfFile(JoinedPath(packageFolder, {"catalogMaterial.cac"}));
            return;
        }
        DeleteIfFile(JoinedPath(packageFolder, {"catalog.cac"}));
        auto members = std::make_shared<ZTStringList>();
        if (!ListItemFolders(members, 0)) return;
        for (const auto& uuid : *members) {
            if (!uuid || IsEmpty(*uuid)) continue;
            try {
                const ZTString memberFolder = JoinInside(packageFolder, *uuid);
                const ZTString cache = JoinedPath(memberFolder, {"catalogMaterial.cac"});
                // The delete follows links: a member folder that is one would lead it outside the package.
                if (PathExists(memberFolder) && PassesNoLinkBelow(cache, packageFolder)) DeleteIfFile(cache);
            } catch (...) {
            }
        }
    } catch (...) {
    }
}

} // namespace Zantor
