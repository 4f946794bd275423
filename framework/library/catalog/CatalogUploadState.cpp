// The server's identity on a catalog's elements, upload reservations and states, and whether the
// signed-in user may upload a package.
#include "framework/app/ZTBriefFolder.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogTypes.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

namespace {

// An empty server id is the one mark of an entry the server has not registered; the state, reset
// and upload checks below all build on it.
bool HasNoServerId(const Q4TCatalogEntry& e) { return IsEmpty(e.ServerId()); }

// Drops the server id together with the user, registration and version fields that belong to it.
// The reservation fields stay; ResetElementReservations clears those.
void ForgetIdentity(Q4TCatalogEntry& e) {
    e.ServerId().Clear();
    e.userId.Clear();
    e.registeredAt.Clear();
    e.ver.Clear();
}

// The catalog element of the package's "catalog.zip", read from a scratch copy; null when there is none.
std::unique_ptr<Q4TCatalogFile> ReadZippedCatalog(const ZTString& packageFolder, const Q4TCatalog*& catalog) {
    // Set to null before anything can fail, so callers test this pointer and not the returned
    // file, which is non-null even when the load fails.
    catalog = nullptr;
    ZTBriefFolder scratch;
    ZTString copy;
    if (!CopyToTemporaryFolder(copy, packageFolder, ZTString("catalog.zip"), scratch)) return nullptr;
    auto file = std::make_unique<Q4TCatalogFile>();
    const bool loaded = file->Load(Q4TCatalogFile::kArchive, copy, ZTString(), true);
    DeleteFile(copy);
    const Q4TCatalogArchive* archive = loaded ? file->GetArchive() : nullptr;
    // The pointer is taken from the archive held by file, so a caller must keep the returned file
    // alive for as long as it reads the catalog.
    if (archive) catalog = dynamic_cast<const Q4TCatalog*>(archive->FindChildByTag(ZTString("catalog")));
    return file;
}

} // namespace

bool ZTCatalogData::HasServerId(const ZTString& uuid) const {
    try {
        return HasServerId(FindElement(nullptr, uuid));
    } catch (...) {
        return false;
    }
}

bool ZTCatalogData::HasServerId(const Q4TCatalogElement* element) const {
    const Q4TCatalogEntry* entry = AsCatalogEntry(const_cast<Q4TCatalogElement*>(element));
    return entry && !HasNoServerId(*entry);
}

int32_t ZTCatalogData::GetUploadState(const ZTString& uuid) const {
    try {
        return GetUploadState(FindElement(nullptr, uuid));
    } catch (...) {
        return 0;
    }
}

// Gives one state per entry. Without a server id, reserveId decides first: zero gives 1, but only
// if the package is neither writable nor in an install folder; non-zero gives 4 if it is either of
// these, else 2. A reserveId of 7 in a non-writable package outside both install folders thus
// gives 2. All other entries, including those with a server id, get 3 while reserveWait is set and
// 0 otherwise.
int32_t ZTCatalogData::GetUploadState(const Q4TCatalogElement* element) const {
    try {
        const Q4TCatalogEntry* entry = AsCatalogEntry(const_cast<Q4TCatalogElement*>(element));
        if (!entry) return 0;
        if (HasNoServerId(*entry)) {
            const bool writableOrInstalled = IsWritable() || IsInMaterialInstallFolder(packageFolder) ||
                                             IsInMaterialInstall2Folder(packageFolder);
            if (entry->reserveId == 0 && !writableOrInstalled) return 1;
            if (entry->reserveId != 0) return writableOrInstalled ? 4 : 2;
        }
        return entry->reserveWait ? 3 : 0;
    } catch (...) {
        return 0;
    }
}

bool ZTCatalogData::IsInUploadState(const ZTString& uuid, int32_t kind) const {
    try {
        return IsInUploadState(FindElement(nullptr, uuid), kind);
    } catch (...) {
        return false;
    }
}

// Asks whether an item, or anything relevant below a group, matches one kind. Unlike
// GetUploadState it ignores the install folders, and the kinds overlap: an entry without a server
// id and with reserveId 7 in a non-writable package matches both 2 and 4. Elements that are
// neither item nor group give false.
bool ZTCatalogData::IsInUploadState(const Q4TCatalogElement* element, int32_t kind) const {
    try {
        const bool writable = IsWritable();
        auto matches = [&](const Q4TCatalogEntry& e, bool item) {
            switch (kind) {
            case 1: return HasNoServerId(e) && e.reserveId == 0 && !writable;
            case 2: return HasNoServerId(e) && e.reserveId != 0 && !writable;
            // A waiting item counts only in a non-writable package, while a waiting group counts
            // in either.
            case 3: return e.reserveWait != 0 && (!item || !writable);
            case 4: return HasNoServerId(e) && e.reserveId != 0;
            default: return false;
            }
        };
        Q4TCatalogElement* start = const_cast<Q4TCatalogElement*>(element);
        if (HasTag(element, u"item")) return matches(*AsCatalogEntry(start), true);
        if (!HasTag(element, u"group")) return false;
        ZTCatalogElementList groups, items;
        CollectGroups(groups, start);
        for (Q4TCatalogElement* g : groups) {
            const Q4TCatalogEntry* entry = AsCatalogEntry(g);
            // Groups of other types are passed over here, but the items collected from start are
            // still tested below.
            if (entry && Is3DObjectType(entry->type) && matches(*entry, false)) return true;
        }
        CollectItems(items, start);
        for (Q4TCatalogElement* i : items) {
            const Q4TCatalogEntry* entry = AsCatalogEntry(i);
            if (entry && matches(*entry, true)) return true;
        }
        return false;
    } catch (...) {
        return false;
    }
}

// Null entries, ids that are not found and entries of other types are skipped, so one bad id does
// not stop the rest. reserveWait is left as it is.
void ZTCatalogData::SetReserveId(const ZTSharedStringList& uuids, int32_t reserveId, Q4TCatalogElement* start) {
    try {
        if (!uuids) return;
        for (const auto& uuid : *uuids) {
            if (!uuid) continue;
            Q4TCatalogEntry* entry = AsCatalogEntry(FindElement(start, *uuid));
            if (!entry) continue;
            if (HasTag(entry, u"item") || Is3DOrFaceType(entry->type)) entry->reserveId = reserveId;
        }
    } catch (...) {
    }
}

void ZTCatalogData::ResetElementReservations(Q4TCatalogElement* element) {
    if (!element) return;
    try {
        // The list is seeded with the element itself, so it is reset along with the groups and
        // items the collector adds.
        ZTCatalogElementList all{element};
        CollectGroupsAndItems(all, element);
        for (Q4TCatalogElement* e : all) {
            if (Q4TCatalogEntry* entry = AsCatalogEntry(e)) {
                entry->reserveWait = 0;
                entry->reserveId = 0;
            }
        }
    } catch (...) {
    }
}

void ZTCatalogData::ResetElementIdentity(Q4TCatalogElement* element) {
    if (!element) return;
    try {
        // The catalog element carries contentId and originContentId besides the fields that
        // ForgetIdentity clears on entries, so it gets its own branch before the walk.
        if (HasTag(element, u"catalog")) {
            if (auto* catalog = dynamic_cast<Q4TCatalog*>(element)) {
                catalog->contentId.Clear();
                catalog->originContentId.Clear();
                catalog->userId.Clear();
                catalog->registeredAt.Clear();
                catalog->ver.Clear();
            }
        }
        ZTCatalogElementList all{element};
        CollectGroupsAndItems(all, element);
        for (Q4TCatalogElement* e : all)
            if (Q4TCatalogEntry* entry = AsCatalogEntry(e)) ForgetIdentity(*entry);
    } catch (...) {
    }
}

// A null catalog element is fine here and in ResetCatalogReservations, since both element
// functions return at once on null.
void ZTCatalogData::ResetCatalogIdentity() { ResetElementIdentity(GetCatalogElement()); }

void ZTCatalogData::ResetCatalogReservations() { ResetElementReservations(GetCatalogElement()); }

namespace {

bool AnyUnregistered(const ZTCatalogElementList& list) {
    for (const Q4TCatalogElement* e : list) {
        const Q4TCatalogEntry* entry = AsCatalogEntry(const_cast<Q4TCatalogElement*>(e));
        if (!entry || !HasNoServerId(*entry)) continue;
        // An entry whose type is plain "group" does not count as content: a list holding just such
        // a group without a server id gives false, and adding an item without one makes it true.
        if (HasTag(e, u"item") || entry->type.GetView() != u"group") return true;
    }
    return false;
}

} // namespace

bool ZTCatalogData::HasUnregisteredContent() const {
    try {
        ZTCatalogElementList all;
        CollectGroupsAndItems(all, nullptr);
        return AnyUnregistered(all);
    } catch (...) {
        return false;
    }
}

bool ZTCatalogData::HasUnregisteredContentBelow(const ZTString& uuid) const {
    try {
        Q4TCatalogElement* element = FindElement(nullptr, uuid);
        if (!element) return false;
        // The element itself is judged first, whatever its type, so a plain group without a server
        // id gives true here although AnyUnregistered would pass over it. An id that is not found
        // has already given false.
        if (!HasServerId(uuid)) return true;
        ZTCatalogElementList below;
        CollectGroupsAndItems(below, element);
        return AnyUnregistered(below);
    } catch (...) {
        return false;
    }
}

// Judges the catalog packed in "catalog.zip", not the loaded one. A readonly catalog passes only
// with shareEdit, and uploadable is needed in either case. The user ids must then agree unless one
// is empty or the catalog already has a contentId: with owner "a" and user "b", the answer is true
// only if contentId is set.
bool ZTCatalogData::CanUpload(const ZTString& userId) const {
    try {
        const Q4TCatalog* zipped = nullptr;
        const auto file = ReadZippedCatalog(packageFolder, zipped);
        if (!zipped) return false;
        if (!((!zipped->readonly || zipped->shareEdit) && zipped->uploadable)) return false;
        return IsEmpty(zipped->userId) || IsEmpty(userId) || !IsEmpty(zipped->contentId) ||
               zipped->userId.GetView() == userId.GetView();
    } catch (...) {
        return false;
    }
}

// Takes the flags from the zipped catalog but the identity from the loaded one, so both must
// exist. Here shareEdit does not lift readonly, and a contentId is required instead of excusing a
// different user.
bool ZTCatalogData::CanUpdateUpload(const ZTString& userId) const {
    try {
        const Q4TCatalog* zipped = nullptr;
        const auto file = ReadZippedCatalog(packageFolder, zipped);
        const Q4TCatalog* loaded = GetCatalogElement();
        if (!zipped || !loaded) return false;
        if (zipped->readonly || !zipped->uploadable) return false;
        if (IsEmpty(loaded->contentId)) return false;
        return IsEmpty(loaded->userId) || IsEmpty(userId) || loaded->userId.GetView() == userId.GetView();
    } catch (...) {
        return false;
    }
}

} // namespace Zantor
