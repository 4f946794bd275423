/*
 * Holds in memory what a package folder, or one member of it picked by uuid, says about itself,
 * and writes changes back to its catalog. EnsureLoaded, EnsureLoadedFrom and Reload lead to
 * LoadFrom, which reads the catalog info, fills m_item, and then derives the alias, status values,
 * upload permission, paths and tag lists in an order that later steps depend on. The getters and
 * the static questions answer mostly from these stored results under m_lock. A null m_item means
 * that nothing has been loaded, and the item setters then do nothing. The private loading and
 * writing helpers take no lock themselves, so their callers must hold it.
 */
#include "framework/library/material/ZTCatalogMaterial.h"

#include <optional>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogVersions.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/ZTCatalogDateTime.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/tags/MaterialSystemTags.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

namespace {

const ZTString& Text(const ZTSharedText& text) {
    // Static, so that the reference returned for a null text stays valid after the call.
    static const ZTString empty;
    return text ? *text : empty;
}

// A name that cannot be looked up comes back as empty text, which callers test for, instead of
// ending the whole load.
ZTString RegisteredOrEmpty(ZTIdentifier& key) {
    ZTString text;
    try {
        GetNamedString(key.Get(), text);
    } catch (...) {
        text.Clear();
    }
    return text;
}

// The first reference of that kind resolved inside base; empty when there is none or it leads out.
ZTString FirstReferenceInside(ZTCatalogData& data, const Q4TCatalogElement* element, int32_t kind,
                              const ZTString& base, const ZTString& outerLimit) {
    auto refs = std::make_shared<ZTStringList>();
    // Just the first reference counts; if it is null or cannot be placed, later ones are not
    // tried.
    if (data.CollectFileRefs(refs, element, kind) == 0 || refs->empty() || !refs->front()) return ZTString();
    ZTString path;
    try {
        ResolveRelativePathInside(path, *refs->front(), base);
        return path;
    } catch (...) {
    }
    // Without an outer limit there is no second attempt, and a reference that leaves base is
    // dropped.
    if (IsEmpty(outerLimit)) return ZTString();
    // Installed packages may share files beside their folder, within the common material folder.
    try {
        ZTString relative;
        SlashesToBackslashes(relative, *refs->front());
        ResolveRelativePath(path, relative, base);
        // Here the path is resolved freely and judged afterwards. With base E:\C\12\34\pkg and
        // limit E:\C, "../shared/a.dat" becomes E:\C\12\34\shared\a.dat and is accepted, while a
        // path that climbs above E:\C is refused.
        if (IsPathTextInside(path, outerLimit)) return path;
    } catch (...) {
    }
    return ZTString();
}

} // namespace

// Both LoadFrom and UpdateFromCatalogInfo fill m_tone through this copy, so a tone field added to
// the two structures must be added here too or it keeps its old value.
void CopyToneSettings(SCatalogToneSettings& out, const SCatalogInfo& info) {
    out.scaling = info.scaling;
    out.isTiling = info.isTiling;
    out.howTiling = info.howTiling;
    out.directionTiling = info.directionTiling;
    out.superPosition = info.superPosition;
    out.tone = info.tone;
    out.toneLines = info.toneLines;
    out.concentrationType = info.concentrationType;
    out.concentration = info.concentration;
    out.toneKind = info.toneKind;
    out.toneAngle = info.toneAngle;
    out.noizeSize = info.noizeSize;
    out.noizeCoefficient = info.noizeCoefficient;
    out.useLayerColor = info.useLayerColor;
    out.mainColorRed = info.mainColorRed;
    out.mainColorGreen = info.mainColorGreen;
    out.mainColorBlue = info.mainColorBlue;
    out.subColorRed = info.subColorRed;
    out.subColorGreen = info.subColorGreen;
    out.subColorBlue = info.subColorBlue;
    out.isChangeThumbnail = info.isChangeThumbnail;
    out.isChangeTitle = info.isChangeTitle;
}

// Reads nothing from disk; the version given here stands until a load replaces it.
ZTCatalogMaterial::ZTCatalogMaterial(const ZTString& folder, const ZTString& memberUuid)
    : m_folder(folder), m_memberUuid(memberUuid), m_catalogVersion("1.0.0") {}

ZTCatalogMaterial::~ZTCatalogMaterial() = default;

// The level is set to the one asked for, even if that is lower. After a load at level 2, a call
// with 0 stores 0 but keeps m_item, and a later call with 1 goes through Load, which sees the item
// and returns at once. A failed load returns 0 and leaves the level as it was.
int32_t ZTCatalogMaterial::EnsureLoaded(int32_t level) {
    ZTAutoCriticalSection guard(m_lock);
    if (m_loadLevel <= 0 && level > 0 && Load() == 0) return 0;
    m_loadLevel = level;
    return 1;
}

int32_t ZTCatalogMaterial::EnsureLoadedFrom(ZTCatalogData& data, int32_t level, const SCatalogInfo* facts,
                                            const ZTPackageFolderNames* names) {
    ZTAutoCriticalSection guard(m_lock);
    // Once an item exists, the catalog, facts and names passed in are ignored and just the level
    // changes; Reload is the way to read again.
    if (m_loadLevel <= 0 && level > 0 && !m_item && LoadFrom(data, facts, names) == 0) return 0;
    m_loadLevel = level;
    return 1;
}

void ZTCatalogMaterial::Reload() {
    ZTAutoCriticalSection guard(m_lock);
    // Load returns early while an item exists, so without this reset nothing would be read again.
    m_item.reset();
    m_preview.reset();
    m_failedThumbnail.reset();
    m_loadLevel = 0;
    m_single3DItem = 0;
    m_versionSupported = 0;
    try {
        Load();
    } catch (...) {
    }
    // A failed reload still counts as loaded, so the next EnsureLoaded does not go back to the
    // disk by itself.
    if (m_loadLevel <= 0) m_loadLevel = 1;
}

int32_t ZTCatalogMaterial::GetLoadLevel() {
    ZTAutoCriticalSection guard(m_lock);
    return m_loadLevel;
}

// Each call opens the catalog anew from m_folder. Null means that it could not be opened, which
// callers must check before use.
std::shared_ptr<ZTCatalogData> ZTCatalogMaterial::OpenCatalog(const ZTString& member) {
    auto data = std::make_shared<ZTCatalogData>();
    if (data->Open(&m_folder, 1, member) == 0) return nullptr;
    return data;
}

void ZTCatalogMaterial::SetItemMaterialKind(const SCatalogInfo& info) {
    // No kind stays NULL in the catalog, which the kind searches tell from any text. A catalog of catalogs
    // read as a whole names its kind by its type: the hub's lists, which leave out a kind, must find it.
    ZTSharedText kind = info.materialKind && info.materialKind->GetLength() > 0 ? info.materialKind : nullptr;
    if (!kind && info.type && info.type->GetView() == std::u16string_view(u"catalog") &&
        (!info.uuid || info.uuid->GetLength() == 0))
        kind = info.type;
    // An empty text was turned into null above, so "no kind" has a single form in the item.
    m_item->SetMaterialKind(kind);
}

// Sets the starting values, with the alias and the status values at zero. LoadFrom raises them
// afterwards from the folder and its markers, so this has to run before those steps. The flags are
// replaced as a whole, not merged.
void ZTCatalogMaterial::FillItem(const SCatalogInfo& info) {
    using Item = ZTCatalogMaterialDBItem;
    m_item->SetCreateTool(info.toolName);
    m_item->SetLead(info.lead);
    SetItemMaterialKind(info);
    uint32_t flags = 0;
    if (info.readOnly) flags |= Item::kFlagReadOnly;
    if (info.uploadable) flags |= Item::kFlagUploadable;
    m_item->SetFlags(flags);
    m_item->SetGildo(0);
    m_item->SetGold(0);
    m_item->SetMaterialAlias(0);
    m_item->SetInCatalog(0);
    m_item->SetUploaded(0);
    m_item->SetDownloaded(0);
    m_item->SetCreated(0);
    m_item->SetCloudSyncError(0);
}

// A tag group missing from info leaves its list null, which the getters turn into an empty list.
// Null entries inside a group become tags with empty text.
void ZTCatalogMaterial::RebuildTagLists(const SCatalogInfo& info) {
    m_tags.reset();
    m_systemTags.reset();
    m_folderTags.reset();
    if (info.tags) {
        m_tags = std::make_shared<ZTTagItemList>();
        for (const auto& t : *info.tags) {
            auto item = std::make_shared<ZTTagCloudItem>();
            item->SetName(Text(t));
            m_tags->push_back(item);
        }
    }
    if (info.systemTags) {
        m_systemTags = std::make_shared<ZTSystemTagItemList>();
        for (const auto& t : *info.systemTags) {
            auto item = std::make_shared<ZTSystemTagCloudItem>();
            item->SetName(Text(t));
            m_systemTags->push_back(item);
        }
    }
    if (info.folderTags) {
        m_folderTags = std::make_shared<ZTFolderTagItemList>();
        for (const auto& t : *info.folderTags) {
            auto item = std::make_shared<ZTFolderTagCloudItem>();
            item->SetTitle(Text(t));
            m_folderTags->push_back(item);
        }
    }
}

// Picks the element whose first reference of kind 0 is the data file: the named member, else the
// catalog itself for a catalog of catalogs, else the first group for a single 3D item, else the
// first item. It reads m_single3DItem and the alias, so LoadFrom must settle both before calling
// it.
void ZTCatalogMaterial::ResolveDataPath(ZTCatalogData& data) {
    m_dataPath.Clear();
    const Q4TCatalogElement* element = nullptr;
    if (!IsEmpty(m_memberUuid)) element = data.FindElement(nullptr, m_memberUuid);
    else if (data.IsTypeCatalog()) element = data.GetCatalogElement();
    else if (m_single3DItem) element = data.GetGroupAt(nullptr, 0);
    else element = data.GetItemAt(nullptr, 0, 0);
    // The path was cleared at the top, so a missing element leaves it empty and not at its earlier
    // value.
    if (!element) return;
    ZTString base = m_folder, limit;
    if (m_item->GetMaterialAlias() == 2) {
        // An installed package's data lies in the family's common material folder.
        const ZTString user = RegisteredOrEmpty(MaterialFolder);
        const ZTString common = RegisteredOrEmpty(CommonMaterialFolder);
        SRange hit{0, 0};
        if (!IsEmpty(user) && !IsEmpty(common) && ZTString::FindInWhole(hit, m_folder, user, kStringFoldCase)) {
            base = common;
            // Swaps the user root for the common one and keeps the rest. With user D:\M, common
            // E:\C and folder D:\M\12\34\pkg, the hit is 0 with length 4, the remaining 10
            // characters are \12\34\pkg, and base becomes E:\C\12\34\pkg.
            const int32_t after = hit.start + hit.length;
            base.AppendSubstring(m_folder, SRange{after, m_folder.GetLength() - after});
            // Set just for this case; elsewhere the limit stays empty and the data must lie inside
            // the package folder.
            limit = common;
        }
    }
    m_dataPath = FirstReferenceInside(data, element, 0, base, limit);
}

void ZTCatalogMaterial::ResolveThumbnailPath(ZTCatalogData& data) {
    const Q4TCatalogElement* element =
        IsEmpty(m_memberUuid) ? data.GetCatalogElement() : data.FindElement(nullptr, m_memberUuid);
    // Uses references of kind 1 and the package's own folder, even for installed packages whose
    // data path is moved to the common folder. The empty limit refuses a thumbnail outside that
    // folder.
    m_thumbnailPath = element ? FirstReferenceInside(data, element, 1, m_folder, ZTString()) : ZTString();
}

int32_t ZTCatalogMaterial::Load() {
    // A present item counts as loaded, whatever m_loadLevel says.
    if (m_item) return 1;
    auto data = OpenCatalog(m_memberUuid);
    if (!data) return 0;
    return LoadFrom(*data, nullptr, nullptr);
}

int32_t ZTCatalogMaterial::LoadFrom(ZTCatalogData& opened, const SCatalogInfo* facts,
                                    const ZTPackageFolderNames* listed) {
    ZTCatalogData* data = &opened;
    SCatalogInfo read;
    // The facts describe the default entry, so for another member they are put aside and the info
    // is read from the catalog.
    const bool known = facts && data->IsDefaultEntry(m_memberUuid);
    if (!known) {
        InitCatalogInfo(read);
        data->ReadCatalogInfo(read, m_memberUuid);
    }
    // Refers to one of the two without copying, so the caller's facts must stay unchanged until
    // the load is done.
    const SCatalogInfo& info = known ? *facts : read;

    m_catalogVersion = Text(info.version);
    m_name = Text(info.name);
    m_created = info.createdDate;
    m_updated = info.modifiedDate;
    CopyToneSettings(m_tone, info);
    m_item = std::make_shared<ZTCatalogMaterialDBItem>();
    FillItem(info);

    ZTString base;
    data->GetBaseFolder(base);
    std::optional<ZTPackageFolderNames> own;
    // A listing from the caller is used if it was made for this very folder; otherwise the folder
    // is listed here once. All marker tests below then ask the same listing, and own keeps it
    // alive until the end of the function.
    if (!listed || !ZTString::IsEqual(listed->GetFolder(), base)) listed = &own.emplace(base);
    const ZTPackageFolderNames& names = *listed;
    // Alias 3 stands for the second install folder, or for the first one when the package has
    // cloud info; 2 is the first one without it. A package elsewhere keeps the 0 from FillItem.
    if (IsInMaterialInstall2Folder(base)) m_item->SetMaterialAlias(3);
    else if (IsInMaterialInstallFolder(base)) m_item->SetMaterialAlias(data->HasCloudInfo() ? 3 : 2);

    const bool ofCatalogs = data->IsTypeCatalog();
    m_catalogTitle.Clear();
    if (ofCatalogs) {
        if (!IsEmpty(m_memberUuid)) {
            m_item->SetInCatalog(1);
            m_catalogTitle = Text(info.catalogName);
        }
        // Comes after the install test on purpose: a catalog of catalogs gets alias 1 wherever it
        // lies.
        m_item->SetMaterialAlias(1);
    }
    // Maps the finished alias to its husk form, so it must follow every step that sets the plain
    // one: 0 becomes 100, 1 becomes 101, 3 becomes 403. Alias 2 has no husk form and stays.
    // SetCloudHusk keeps the same pairs and must change along with these.
    if (HasCloudHuskMarker(names)) {
        const int32_t alias = m_item->GetMaterialAlias();
        if (alias == 0) m_item->SetMaterialAlias(100);
        else if (alias == 1) m_item->SetMaterialAlias(101);
        else if (alias == 3) m_item->SetMaterialAlias(403);
        if (m_item->GetInCatalog() == 1) m_item->SetInCatalog(2);
    }
    if (HasStatusMarker(names, ZTStatusMarker::kCreated)) m_item->SetCreated(1);
    if (HasStatusMarker(names, ZTStatusMarker::kDownloaded)) m_item->SetDownloaded(1);
    const bool member = m_item->IsCatalogMember() != 0;
    // These markers and the update entry concern the package as a whole, so a single member does
    // not take them on.
    if (!member) {
        if (HasStatusMarker(names, ZTStatusMarker::kUploaded)) m_item->SetUploaded(1);
        const ZTString updateFolder = RegisteredOrEmpty(ofCatalogs ? MaterialUpdateCatalogFolder : MaterialUpdateFolder);
        if (!IsEmpty(updateFolder) && info.catalogUuid && !IsEmpty(*info.catalogUuid)) {
            try {
                // An entry named after the catalog uuid in the update folder means that an update
                // is waiting. If the uuid cannot be joined inside that folder, the exception is
                // dropped and the load goes on without the mark.
                if (PathExists(JoinInside(updateFolder, *info.catalogUuid))) m_item->SetUpdated(1);
            } catch (...) {
            }
        }
        if (HasStatusMarker(names, ZTStatusMarker::kDownloadNotYet)) m_item->SetDownloadNotYet(1);
        if (HasStatusMarker(names, ZTStatusMarker::kEditing)) m_item->SetEditing(1);
    }
    // The lost marker wins when both are present, giving 2 and not 1.
    if (HasCloudLostMarker(names)) m_item->SetCloudSyncError(2);
    else if (HasCloudCollisionMarker(names)) m_item->SetCloudSyncError(1);

    m_single3DItem = data->IsSingle3DItem() ? 1 : 0;
    m_versionSupported = data->IsVersionSupported(ZTString()) ? 1 : 0;
    m_needsUpdate = names.Has("needupdated") ? 1 : 0;

    // Starts as allowed; the tests that follow can take the permission away but not give it back.
    // A uuid.txt file, a catalog of catalogs, a member or alias 2 is enough to refuse.
    m_uploadAllowed = 1;
    if (names.Has("uuid.txt") || ofCatalogs || member || m_item->GetMaterialAlias() == 2) m_uploadAllowed = 0;
    // Without a member uuid the element the facts describe: the 3D group, else the first item.
    ZTString element = m_memberUuid;
    if (IsEmpty(element) && !ofCatalogs)
        GetElementUuid(element, m_single3DItem ? static_cast<Q4TCatalogElement*>(data->GetGroupAt(nullptr, 0))
                                               : static_cast<Q4TCatalogElement*>(data->GetItemAt(nullptr, 0, 0)));
    // A single 3D item that is a character group depends on its group version being known. What
    // does not match goes to the second test, which refuses character items and room items.
    if (m_uploadAllowed && m_single3DItem && data->IsCharacterGroup(element)) {
        m_uploadAllowed = data->IsKnownGroupVersion(element) ? 1 : 0;
    } else if (m_uploadAllowed && (data->IsCharacterItem(element) || data->IsRoomItem(element))) {
        m_uploadAllowed = 0;
    }
    if (!(m_item->GetFlags() & ZTCatalogMaterialDBItem::kFlagUploadable)) m_uploadAllowed = 0;

    // Runs this late because it needs the final alias and m_single3DItem from above.
    ResolveDataPath(*data);
    m_catalogOfCatalogs = ofCatalogs ? 1 : 0;
    m_hasCloudContent = data->HasCloudInfo() ? 1 : 0;
    ResolveThumbnailPath(*data);
    RebuildTagLists(info);
    return 1;
}

void ZTCatalogMaterial::GetDBItem(ZTCatalogMaterialDBItem& out) {
    ZTAutoCriticalSection guard(m_lock);
    // Without a loaded item, out keeps what the caller had in it, so the caller should prepare it
    // first.
    if (m_item) out = *m_item;
}

void ZTCatalogMaterial::SetDBItem(const ZTCatalogMaterialDBItem& item) {
    ZTAutoCriticalSection guard(m_lock);
    // Changes the copy in memory; no marker or catalog is written here.
    if (m_item) *m_item = item;
}

// Each setter made by this macro changes the loaded item under the lock and does nothing before a
// load. The markers in the folder are not touched, so a later Reload takes the values from disk
// again.
#define QV_ITEM_SETTER(Name)                                                                                           \
    void ZTCatalogMaterial::Name(int32_t value) {                                                                      \
        ZTAutoCriticalSection guard(m_lock);                                                                           \
        if (m_item) m_item->Name(value);                                                                               \
    }
QV_ITEM_SETTER(SetUploaded)
QV_ITEM_SETTER(SetDownloaded)
QV_ITEM_SETTER(SetCreated)
QV_ITEM_SETTER(SetUpdated)
QV_ITEM_SETTER(SetDownloadNotYet)
QV_ITEM_SETTER(SetEditing)
QV_ITEM_SETTER(SetCloudSyncError)
#undef QV_ITEM_SETTER

void ZTCatalogMaterial::SetCloudHusk(bool on) {
    // Switches the loaded item between its plain and husk forms: 0 and 100, 1 and 101, 3 and 403,
    // with the in-catalog value moving between 1 and 2 for a catalog. Other aliases stay, and a
    // repeated call with the same value changes nothing.
    ZTAutoCriticalSection guard(m_lock);
    if (!m_item) return;
    const int32_t alias = m_item->GetMaterialAlias();
    if (on) {
        if (alias == 0) m_item->SetMaterialAlias(100);
        else if (alias == 1) {
            m_item->SetMaterialAlias(101);
            if (m_item->GetInCatalog() == 1) m_item->SetInCatalog(2);
        } else if (alias == 3) m_item->SetMaterialAlias(403);
    } else {
        if (alias == 100) m_item->SetMaterialAlias(0);
        else if (alias == 101) {
            m_item->SetMaterialAlias(1);
            if (m_item->GetInCatalog() == 2) m_item->SetInCatalog(1);
        } else if (alias == 403) m_item->SetMaterialAlias(3);
    }
}

void ZTCatalogMaterial::GetCatalogVersion(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    out = m_catalogVersion;
}

void ZTCatalogMaterial::GetCatalogDates(SDateTime& created, SDateTime& updated, bool keepUTC) {
    ZTAutoCriticalSection guard(m_lock);
    created = m_created;
    updated = m_updated;
    if (keepUTC) return;
    // Converts the caller's copies, so the stored dates stay in UTC and repeated calls do not
    // shift them twice.
    UniversalToLocalDateTime(created);
    UniversalToLocalDateTime(updated);
}

// Opens the package afresh, reads the entry for m_memberUuid, lets change edit it, then writes and
// saves. Starting from the info on disk keeps the fields that change does not touch. The change
// returns false when there is nothing to do, and that still counts as success.
template <class Change>
bool ZTCatalogMaterial::WriteBack(Change change) {
    try {
        auto data = OpenCatalog(ZTString());
        if (!data) return false;
        SCatalogInfo info;
        if (InitCatalogInfo(info) == 0 || data->ReadCatalogInfo(info, m_memberUuid) == 0) return false;
        // A change that finds nothing to do leaves the package as it is.
        if (!change(info)) return true;
        // Save runs just after a successful write, so a refused entry does not reach the disk.
        return data->WriteCatalogInfo(info, m_memberUuid) && data->Save();
    } catch (const std::exception&) {
        // A package that cannot be written keeps what it had; the caller hears of it.
        return false;
    }
}

void ZTCatalogMaterial::SetName(const ZTString& name) {
    ZTAutoCriticalSection guard(m_lock);
    m_name = name;
    WriteBack([&](SCatalogInfo& info) {
        info.name = std::make_shared<ZTString>(name);
        return true;
    });
}

bool ZTCatalogMaterial::AddFolderTag(const ZTString& title) {
    ZTAutoCriticalSection guard(m_lock);
    // A title already present, ignoring case, is reported as success without writing, so "Sky" is
    // not added beside "sky".
    if (m_folderTags)
        for (const auto& tag : *m_folderTags)
            if (tag && tag->HasTitleNoCase(title)) return true;
    const bool written = WriteBack([&](SCatalogInfo& info) {
        if (!info.folderTags) info.folderTags = std::make_shared<ZTStringList>();
        info.folderTags->push_back(std::make_shared<ZTString>(title));
        return true;
    });
    // The package is written first and the list in memory follows, so a failed write leaves both
    // without the new tag.
    if (!written) return false;
    if (!m_folderTags) m_folderTags = std::make_shared<ZTFolderTagItemList>();
    auto item = std::make_shared<ZTFolderTagCloudItem>();
    item->SetTitle(title);
    m_folderTags->push_back(item);
    return true;
}

// Success means that the package could be processed, not that a tag was removed: a title that is
// not there also returns true. Matching ignores case, and the first match goes in the package and
// then in memory.
bool ZTCatalogMaterial::RemoveFolderTag(const ZTString& title) {
    ZTAutoCriticalSection guard(m_lock);
    const bool written = WriteBack([&](SCatalogInfo& info) {
        if (!info.folderTags) return false;
        for (auto it = info.folderTags->begin(); it != info.folderTags->end(); ++it) {
            if (*it && ZTString::IsEqual(**it, title, kStringFoldCase)) {
                info.folderTags->erase(it);
                return true;
            }
        }
        // Nothing matched, so WriteBack skips writing and saving.
        return false;
    });
    if (!written) return false;
    if (m_folderTags) {
        for (auto it = m_folderTags->begin(); it != m_folderTags->end(); ++it) {
            if (*it && (*it)->HasTitleNoCase(title)) {
                m_folderTags->erase(it);
                // The erase makes the iterator invalid, so the loop has to end here.
                break;
            }
        }
    }
    return true;
}

// Takes over info that the caller has already edited, first in memory and then into the catalog
// the caller has open. An exception ends the update silently, and what was changed in memory
// before it stays.
void ZTCatalogMaterial::UpdateFromCatalogInfo(ZTCatalogData& data, SCatalogInfo& info) {
    ZTAutoCriticalSection guard(m_lock);
    try {
        if (m_item) {
            using Item = ZTCatalogMaterialDBItem;
            // Clears and sets again just the two flags that info decides, so others such as
            // kFlagGrowth survive, unlike in FillItem.
            uint32_t flags = m_item->GetFlags() & ~(Item::kFlagReadOnly | Item::kFlagUploadable);
            if (info.readOnly) flags |= Item::kFlagReadOnly;
            if (info.uploadable) flags |= Item::kFlagUploadable;
            m_item->SetFlags(flags);
            SetItemMaterialKind(info);
        }
        CopyToneSettings(m_tone, info);
        RebuildTagLists(info);
        m_created = info.createdDate;
        m_updated = info.modifiedDate;
        if (data.WriteCatalogInfo(info, m_memberUuid)) data.Save();
    } catch (...) {
    }
}

void ZTCatalogMaterial::RemovePackage() {
    ZTAutoCriticalSection guard(m_lock);
    try {
        // A member shares its folder with the rest of the catalog, and recycling it would take the
        // whole package along.
        if (!PathExists(m_folder) || (m_item && m_item->IsCatalogMember())) return;
        if (auto data = OpenCatalog(ZTString())) data->MoveToRecycleBin(0);
    } catch (...) {
    }
}

void ZTCatalogMaterial::GetFolderPath(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    out = m_folder;
}

void ZTCatalogMaterial::GetMemberUuid(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    out = m_memberUuid;
}

void ZTCatalogMaterial::GetDataPath(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    out = m_dataPath;
}

void ZTCatalogMaterial::GetThumbnailPath(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    out = m_thumbnailPath;
}

int32_t ZTCatalogMaterial::GetName(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    // An empty name returns 0 and leaves out untouched.
    if (IsEmpty(m_name)) return 0;
    out = m_name;
    return 1;
}

void ZTCatalogMaterial::GetCatalogTitle(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    out = m_catalogTitle;
}

ZTTagItemList ZTCatalogMaterial::GetTags() {
    ZTAutoCriticalSection guard(m_lock);
    // The list is copied under the lock, so the caller can walk it while a reload replaces m_tags.
    // The entries are shared pointers, so the tag objects themselves are the same ones.
    return m_tags ? *m_tags : ZTTagItemList();
}

ZTSystemTagItemList ZTCatalogMaterial::GetSystemTags() {
    ZTAutoCriticalSection guard(m_lock);
    return m_systemTags ? *m_systemTags : ZTSystemTagItemList();
}

ZTFolderTagItemList ZTCatalogMaterial::GetFolderTags() {
    ZTAutoCriticalSection guard(m_lock);
    return m_folderTags ? *m_folderTags : ZTFolderTagItemList();
}

void ZTCatalogMaterial::GetToneSettings(SCatalogToneSettings& out) {
    ZTAutoCriticalSection guard(m_lock);
    out = m_tone;
}

namespace {

// Gives the static questions one rule: a null material answers 0, and other results become 1 or 0.
// It takes no lock, so each test must take it.
template <class Test>
int32_t Ask(const std::shared_ptr<ZTCatalogMaterial>& m, Test test) {
    return m ? (test(*m) ? 1 : 0) : 0;
}

} // namespace

int32_t ZTCatalogMaterial::CanUpload(const std::shared_ptr<ZTCatalogMaterial>& m) {
    return Ask(m, [](ZTCatalogMaterial& c) {
        ZTAutoCriticalSection guard(c.m_lock);
        if (!c.m_item) return false;
        const uint32_t f = c.m_item->GetFlags();
        // Read-only blocks an upload unless the growth flag is set too: read-only with uploadable
        // is refused, while read-only, growth and uploadable together pass this part.
        const bool writable = !(f & ZTCatalogMaterialDBItem::kFlagReadOnly) || (f & ZTCatalogMaterialDBItem::kFlagGrowth);
        return writable && (f & ZTCatalogMaterialDBItem::kFlagUploadable) && !c.m_item->IsCatalogMember() &&
               c.m_versionSupported && c.m_item->GetMaterialAlias() != 2;
    });
}

int32_t ZTCatalogMaterial::CanUploadAgain(const std::shared_ptr<ZTCatalogMaterial>& m) {
    return Ask(m, [](ZTCatalogMaterial& c) {
        ZTAutoCriticalSection guard(c.m_lock);
        if (!c.m_item) return false;
        const uint32_t f = c.m_item->GetFlags();
        // Stricter than CanUpload: the growth flag does not lift read-only here, and an earlier
        // upload must be recorded in the item.
        return !(f & ZTCatalogMaterialDBItem::kFlagReadOnly) && (f & ZTCatalogMaterialDBItem::kFlagUploadable) &&
               !c.m_item->IsCatalogMember() && c.m_item->GetUploaded() != 0 && c.m_versionSupported &&
               c.m_item->GetMaterialAlias() != 2;
    });
}

int32_t ZTCatalogMaterial::IsSupported(const std::shared_ptr<ZTCatalogMaterial>& m) {
    return Ask(m, [](ZTCatalogMaterial& c) {
        ZTAutoCriticalSection guard(c.m_lock);
        return c.m_item && c.m_versionSupported;
    });
}

int32_t ZTCatalogMaterial::HasUuidMarker(const std::shared_ptr<ZTCatalogMaterial>& m) {
    return Ask(m, [](ZTCatalogMaterial& c) {
        ZTAutoCriticalSection guard(c.m_lock);
        // Looks at the folder at the time of the call, so a marker added after loading is seen
        // without a reload.
        return CheckUuidMarker(c.m_folder);
    });
}

int32_t ZTCatalogMaterial::HasRunningJobMarker(const std::shared_ptr<ZTCatalogMaterial>& m) {
    return Ask(m, [](ZTCatalogMaterial& c) {
        ZTAutoCriticalSection guard(c.m_lock);
        // Also asks the folder directly, because a job can start or end long after the load.
        return CheckRunningJobMarker(c.m_folder);
    });
}

int32_t ZTCatalogMaterial::IsInstalled(const std::shared_ptr<ZTCatalogMaterial>& m) {
    return Ask(m, [](ZTCatalogMaterial& c) {
        ZTAutoCriticalSection guard(c.m_lock);
        const int32_t alias = c.m_item ? c.m_item->GetMaterialAlias() : 0;
        // These are the two install aliases and the husk form of 3. Before a load the alias counts
        // as 0, so the answer is no.
        return alias == 2 || alias == 3 || alias == 403;
    });
}

int32_t ZTCatalogMaterial::NeedsUpdate(const std::shared_ptr<ZTCatalogMaterial>& m) {
    return Ask(m, [](ZTCatalogMaterial& c) {
        ZTAutoCriticalSection guard(c.m_lock);
        return c.m_needsUpdate != 0;
    });
}

int32_t ZTCatalogMaterial::IsUploadAllowed(const std::shared_ptr<ZTCatalogMaterial>& m) {
    return Ask(m, [](ZTCatalogMaterial& c) {
        ZTAutoCriticalSection guard(c.m_lock);
        // Returns what LoadFrom worked out. Later changes to the item do not alter it, whereas
        // CanUpload judges the item as it is now.
        return c.m_uploadAllowed != 0;
    });
}

int32_t ZTCatalogMaterial::IsCatalogOfCatalogs(const std::shared_ptr<ZTCatalogMaterial>& m) {
    return Ask(m, [](ZTCatalogMaterial& c) {
        ZTAutoCriticalSection guard(c.m_lock);
        return c.m_catalogOfCatalogs != 0;
    });
}

int32_t ZTCatalogMaterial::IsMonochromeTone(const std::shared_ptr<ZTCatalogMaterial>& m) {
    return Ask(m, [](ZTCatalogMaterial& c) {
        ZTAutoCriticalSection guard(c.m_lock);
        // Without system tags there is nothing to judge by, so the answer is no.
        if (!c.m_systemTags) return false;
        ZTTagNameList names;
        for (const auto& tag : *c.m_systemTags)
            if (tag) names.push_back(std::make_shared<ZTString>(tag->GetName()));
        return IsMonochromeToneMaterial(names, false);
    });
}

int32_t ZTCatalogMaterial::HasCloudContent(const std::shared_ptr<ZTCatalogMaterial>& m) {
    return Ask(m, [](ZTCatalogMaterial& c) {
        ZTAutoCriticalSection guard(c.m_lock);
        return c.m_hasCloudContent != 0;
    });
}

// Returns null when the load reports failure, but still returns the material when loading throws,
// so a caller can receive one that has no item. Level 0 reads nothing and leaves loading to a
// later EnsureLoaded.
std::shared_ptr<ZTCatalogMaterial> MakeCatalogMaterial(const ZTString& folder, const ZTString& memberUuid,
                                                       int32_t level) {
    auto material = std::make_shared<ZTCatalogMaterial>(folder, memberUuid);
    try {
        if (material->EnsureLoaded(level) == 0) return nullptr;
    } catch (...) {
    }
    return material;
}

} // namespace Zantor
