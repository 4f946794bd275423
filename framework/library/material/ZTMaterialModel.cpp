/*
 * Keeps one record of a material's path, identifiers and lazily loaded catalog material, and
 * answers questions about it under a lock. Methods that go through Forward load the material on
 * demand and run their work on it while m_lock is held. Methods that go through
 * HeldCatalogMaterial take whatever is loaded at that moment and work on it after the lock is
 * released. Locked methods call each other, so m_lock has to allow the same thread to enter again.
 * A result of 0 from a forwarded call can mean that no material could be loaded.
 */
#include "framework/library/material/ZTMaterialModel.h"

#include <atomic>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

namespace {

// Shared by all models of the process. It is atomic so that models built on different threads get
// different serial numbers; the first one gets 1, because the constructor increments before
// reading.
std::atomic<int32_t> g_modelCounter{0};

std::shared_ptr<ZTString> CopyOf(const std::shared_ptr<ZTString>& text) {
    return text ? std::make_shared<ZTString>(*text) : nullptr;
}

} // namespace

// The registered folder itself is handled apart and gives "."; a path that differs from it is
// expressed relative to that folder by MakeRelativePath.
void MakeMaterialRelativePath(ZTString& out, const ZTString& path) {
    ZTString folder;
    GetNamedString(MaterialFolder.Get(), folder);
    if (IsSamePathText(folder, path)) {
        out = ZTString(".");
        return;
    }
    MakeRelativePath(out, path, folder);
}

// The record is allocated here and not replaced afterwards, which is why methods such as GetPath
// dereference m_record without a test. No catalog material is loaded yet.
ZTMaterialModel::ZTMaterialModel(const ZTString& path, const SMaterialCatalogIds& ids, const ZTString& relativePath)
    : m_serial(++g_modelCounter), m_record(std::make_shared<SCatalogMaterialInfo>()) {
    m_record->path = path;
    m_record->relativePath = relativePath;
    m_record->ids = ids;
}

ZTMaterialModel::~ZTMaterialModel() = default;

std::shared_ptr<ZTMaterialModel> ZTMaterialModel::Create(const ZTString& path, const SMaterialCatalogIds& ids) {
    ZTString relative;
    MakeMaterialRelativePath(relative, path);
    auto model = std::make_shared<ZTMaterialModel>(path, ids, relative);
    // CompleteCreation takes the finished shared_ptr, which cannot exist while the constructor is
    // still running, so this step has to follow make_shared. Code that constructs a model directly
    // would skip it.
    ZTModel::CompleteCreation(model);
    return model;
}

// Makes sure a catalog material of at least the given level is held, and returns 1 if one is held
// at the end. The path argument is used just for a new load; a sufficient material already held is
// kept whatever path is passed.
int32_t ZTMaterialModel::LoadCatalogMaterial(const ZTString& path, int32_t level) {
    ZTAutoCriticalSection guard(m_lock);
    // A material with too little detail is dropped, not upgraded. With level 1 held, a request for
    // 2 discards it and loads anew, while with level 2 held a request for 1 keeps it. If the new
    // load then fails, the model is left without a material.
    if (m_record->catalogMaterial && m_record->catalogMaterial->GetLoadLevel() < level)
        m_record->catalogMaterial.reset();
    if (!m_record->catalogMaterial) {
        if (!PathExists(path)) return 0;
        // The material identifier is optional in the record; an absent one is passed on as an
        // empty string.
        const ZTString uuid = m_record->ids.materialUuid ? *m_record->ids.materialUuid : ZTString();
        auto material = std::make_shared<ZTCatalogMaterial>(path, uuid);
        try {
            // The new material is stored after EnsureLoaded succeeds, so a half-loaded one is not
            // visible through the record. An exception counts as a failed load and ends in the
            // return value 0, and a later call tries again.
            if (material->EnsureLoaded(level)) m_record->catalogMaterial = material;
        } catch (...) {
        }
    }
    return m_record->catalogMaterial ? 1 : 0;
}

// Fills the record from a catalog that is already open, at level 1. Unlike LoadCatalogMaterial it
// does not check that the path exists, and it uses the path of the record.
int32_t ZTMaterialModel::LoadCatalogMaterialFrom(ZTCatalogData& data, const SCatalogInfo* facts,
                                                 const ZTPackageFolderNames* names) {
    ZTAutoCriticalSection guard(m_lock);
    // Any held material is enough here, whatever its level, and data, facts and names are then
    // left unread.
    if (m_record->catalogMaterial) return 1;
    const ZTString uuid = m_record->ids.materialUuid ? *m_record->ids.materialUuid : ZTString();
    auto material = std::make_shared<ZTCatalogMaterial>(m_record->path, uuid);
    try {
        if (material->EnsureLoadedFrom(data, 1, facts, names)) m_record->catalogMaterial = material;
    } catch (...) {
    }
    return m_record->catalogMaterial ? 1 : 0;
}

// Takes the lock around both the load and the read, so no other thread can replace the material
// between them. The result is null when loading fails.
std::shared_ptr<ZTCatalogMaterial> ZTMaterialModel::GetCatalogMaterial() {
    ZTAutoCriticalSection guard(m_lock);
    // Enters m_lock a second time on the same thread. Level 1 is the minimum asked for, so a more
    // detailed material stays in place.
    LoadCatalogMaterial(m_record->path, 1);
    return m_record->catalogMaterial;
}

// A model with nothing loaded first loads its material and then reloads it. The reload itself runs
// outside m_lock, with the local shared_ptr keeping the material alive.
void ZTMaterialModel::Reload() {
    if (auto material = GetCatalogMaterial()) material->Reload();
}

void ZTMaterialModel::GetPath(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    out = m_record->path;
}

void ZTMaterialModel::GetRelativePath(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    out = m_record->relativePath;
}

void ZTMaterialModel::GetCatalogUuid(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    // With no identifier stored, out keeps what the caller had in it, so callers should pass in an
    // empty string or be ready for the old value. GetMaterialUuid behaves the same way.
    if (m_record->ids.catalogUuid) out = *m_record->ids.catalogUuid;
}

uint32_t ZTMaterialModel::GetCatalogContentId() {
    ZTAutoCriticalSection guard(m_lock);
    return m_record->ids.catalogContentId;
}

void ZTMaterialModel::GetMaterialUuid(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    if (m_record->ids.materialUuid) out = *m_record->ids.materialUuid;
}

uint32_t ZTMaterialModel::GetMaterialContentId() {
    ZTAutoCriticalSection guard(m_lock);
    return m_record->ids.materialContentId;
}

SMaterialCatalogIds ZTMaterialModel::GetCatalogIds() {
    ZTAutoCriticalSection guard(m_lock);
    // Copying the struct copies just the pointers. The three strings are then duplicated, so a
    // caller who edits the result cannot change the record behind the lock.
    SMaterialCatalogIds ids = m_record->ids;
    ids.catalogUuid = CopyOf(ids.catalogUuid);
    ids.materialUuid = CopyOf(ids.materialUuid);
    ids.parentUuid = CopyOf(ids.parentUuid);
    return ids;
}

void ZTMaterialModel::SetCatalogIds(const SMaterialCatalogIds& ids) {
    ZTAutoCriticalSection guard(m_lock);
    // The plain assignment brings over the numeric fields and, for a moment, the caller's string
    // pointers; the next three lines swap those for private copies. A null pointer in ids clears
    // the stored identifier.
    m_record->ids = ids;
    m_record->ids.catalogUuid = CopyOf(ids.catalogUuid);
    m_record->ids.materialUuid = CopyOf(ids.materialUuid);
    m_record->ids.parentUuid = CopyOf(ids.parentUuid);
}

std::shared_ptr<ZTMaterialModifier> ZTMaterialModel::GetModifier() {
    ZTAutoCriticalSection guard(m_lock);
    // Hands out the shared object itself, not a copy, so changes made through it are seen by the
    // model and are not covered by m_lock.
    return m_modifier;
}

void ZTMaterialModel::SetModifier(const std::shared_ptr<ZTMaterialModifier>& modifier) {
    ZTAutoCriticalSection guard(m_lock);
    m_modifier = modifier;
}

// The result tells whether a modifier is attached, not whether it has a natural name; without such
// a name the modifier leaves out unchanged.
int32_t ZTMaterialModel::GetNaturalName(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    if (!m_modifier) return 0;
    m_modifier->GetNaturalName(out);
    return 1;
}

// Common path of the forwarded methods: loads the material if needed, runs call on it and returns
// what call returns, or 0 without running it. The outer guard stays held during call, so forwarded
// work on one model is serialized and a slow call blocks its other locked methods. The template
// body is in this source file, so it can be instantiated just from here.
template <class Call>
int32_t ZTMaterialModel::Forward(Call call) {
    ZTAutoCriticalSection guard(m_lock);
    std::shared_ptr<ZTCatalogMaterial> material;
    {
        ZTAutoCriticalSection inner(m_lock);
        if (!m_record) return 0;
        material = GetCatalogMaterial();
    }
    if (!material) return 0;
    return call(*material);
}

int32_t ZTMaterialModel::GetName(ZTString& out) {
    return Forward([&](ZTCatalogMaterial& m) {
        m.GetName(out);
        return 1;
    });
}

int32_t ZTMaterialModel::GetCatalogTitle(ZTString& out) {
    return Forward([&](ZTCatalogMaterial& m) {
        m.GetCatalogTitle(out);
        return 1;
    });
}

// Returns the number of tags, so 0 stands both for a material without tags and for no material. In
// the second case out is not assigned and keeps its earlier content.
int32_t ZTMaterialModel::GetTags(ZTTagItemList& out) {
    return Forward([&](ZTCatalogMaterial& m) {
        out = m.GetTags();
        return int32_t(out.size());
    });
}

int32_t ZTMaterialModel::GetSystemTags(ZTSystemTagItemList& out) {
    return Forward([&](ZTCatalogMaterial& m) {
        out = m.GetSystemTags();
        return int32_t(out.size());
    });
}

int32_t ZTMaterialModel::GetFolderTags(ZTFolderTagItemList& out) {
    return Forward([&](ZTCatalogMaterial& m) {
        out = m.GetFolderTags();
        return int32_t(out.size());
    });
}

// The int32_t result of Forward is dropped; a missing material shows as a null preview.
std::shared_ptr<SCatalogMaterialPreview> ZTMaterialModel::GetPreview(int32_t width, int32_t height) {
    std::shared_ptr<SCatalogMaterialPreview> preview;
    Forward([&](ZTCatalogMaterial& m) {
        preview = m.GetPreview(width, height);
        return 1;
    });
    return preview;
}

int32_t ZTMaterialModel::SetThumbnail(const std::shared_ptr<ZTVOffscreen>& picture) {
    return Forward([&](ZTCatalogMaterial& m) {
        m.SetThumbnail(picture);
        return 1;
    });
}

int32_t ZTMaterialModel::SetName(const ZTString& name) {
    return Forward([&](ZTCatalogMaterial& m) {
        m.SetName(name);
        return 1;
    });
}

// A result of 0 means either that no material could be loaded or that the material returned false
// for the tag.
int32_t ZTMaterialModel::AddFolderTag(const ZTString& title) {
    return Forward([&](ZTCatalogMaterial& m) { return m.AddFolderTag(title) ? 1 : 0; });
}

int32_t ZTMaterialModel::RemoveFolderTag(const ZTString& title) {
    return Forward([&](ZTCatalogMaterial& m) { return m.RemoveFolderTag(title) ? 1 : 0; });
}

int32_t ZTMaterialModel::UpdateFromCatalogInfo(ZTCatalogData& data, const SCatalogInfo& info) {
    return Forward([&](ZTCatalogMaterial& m) {
        // The material is given a local copy because info is const here.
        SCatalogInfo copy = info;
        m.UpdateFromCatalogInfo(data, copy);
        return 1;
    });
}

int32_t ZTMaterialModel::GetDBItem(ZTCatalogMaterialDBItem& out) {
    return Forward([&](ZTCatalogMaterial& m) {
        m.GetDBItem(out);
        return 1;
    });
}

int32_t ZTMaterialModel::SetDBItem(const ZTCatalogMaterialDBItem& item) {
    return Forward([&](ZTCatalogMaterial& m) {
        m.SetDBItem(item);
        return 1;
    });
}

// Generates setters that differ in name alone. The 1 they return says that a material was there to
// receive the value, not that the value changed. SetCloudHusk is written out because it turns its
// argument into a bool first.
#define QV_FORWARD_SETTER(Name)                                                                                        \
    int32_t ZTMaterialModel::Name(int32_t value) {                                                                     \
        return Forward([&](ZTCatalogMaterial& m) {                                                                     \
            m.Name(value);                                                                                             \
            return 1;                                                                                                  \
        });                                                                                                            \
    }
QV_FORWARD_SETTER(SetUploaded)
QV_FORWARD_SETTER(SetDownloaded)
QV_FORWARD_SETTER(SetCreated)
QV_FORWARD_SETTER(SetUpdated)
QV_FORWARD_SETTER(SetDownloadNotYet)
QV_FORWARD_SETTER(SetEditing)
QV_FORWARD_SETTER(SetCloudSyncError)
#undef QV_FORWARD_SETTER

int32_t ZTMaterialModel::SetCloudHusk(int32_t on) {
    return Forward([&](ZTCatalogMaterial& m) {
        m.SetCloudHusk(on != 0);
        return 1;
    });
}

// Returns the current material without loading, possibly null. The returned shared_ptr keeps it
// alive for the caller even if another thread drops it from the record, so queries may end up
// answering about a material the model has since replaced.
std::shared_ptr<ZTCatalogMaterial> ZTMaterialModel::HeldCatalogMaterial() {
    ZTAutoCriticalSection guard(m_lock);
    return m_record->catalogMaterial;
}

int32_t ZTMaterialModel::IsCatalogMaterialMissing() { return HeldCatalogMaterial() ? 0 : 1; }

int32_t ZTMaterialModel::GetLoadLevel() {
    auto material = HeldCatalogMaterial();
    return material ? material->GetLoadLevel() : 0;
}

void ZTMaterialModel::GetCatalogVersion(ZTString& out) {
    if (auto material = HeldCatalogMaterial()) material->GetCatalogVersion(out);
}

// This and the following queries pass the pointer on without testing it, so the answer for a model
// with nothing loaded is decided by the static functions of ZTCatalogMaterial.
int32_t ZTMaterialModel::CanUpload() { return ZTCatalogMaterial::CanUpload(HeldCatalogMaterial()); }
int32_t ZTMaterialModel::CanUploadAgain() { return ZTCatalogMaterial::CanUploadAgain(HeldCatalogMaterial()); }
int32_t ZTMaterialModel::IsSupported() { return ZTCatalogMaterial::IsSupported(HeldCatalogMaterial()); }
int32_t ZTMaterialModel::HasUuidMarker() { return ZTCatalogMaterial::HasUuidMarker(HeldCatalogMaterial()); }
int32_t ZTMaterialModel::HasRunningJobMarker() {
    return ZTCatalogMaterial::HasRunningJobMarker(HeldCatalogMaterial());
}
int32_t ZTMaterialModel::IsInstalled() { return ZTCatalogMaterial::IsInstalled(HeldCatalogMaterial()); }
int32_t ZTMaterialModel::NeedsUpdate() { return ZTCatalogMaterial::NeedsUpdate(HeldCatalogMaterial()); }
int32_t ZTMaterialModel::IsUploadAllowed() { return ZTCatalogMaterial::IsUploadAllowed(HeldCatalogMaterial()); }
int32_t ZTMaterialModel::HasCloudContent() { return ZTCatalogMaterial::HasCloudContent(HeldCatalogMaterial()); }

// Does nothing unless a material is already loaded. The model still holds the material object
// afterwards.
void ZTMaterialModel::RecycleFiles() {
    if (auto material = HeldCatalogMaterial()) material->RemovePackage();
}

// Builds a new record from the model's own data plus what the material can tell. The path and
// identifiers are set in any case; if no material can be loaded, the name and both times stay
// unset.
std::shared_ptr<ZTMaterialModifier> ZTMaterialModel::MakeModifier() {
    ZTAutoCriticalSection guard(m_lock);
    auto record = std::make_shared<ZTMaterialModifier>(1);
    record->SetPath(m_record->relativePath, 0);
    record->SetCatalogIds(m_record->ids);
    if (auto material = GetCatalogMaterial()) {
        ZTString name;
        if (material->GetName(name)) record->SetName(name);
        SDateTime created, updated;
        // The dates go on to setters called with fromUTC true, which convert them to local time
        // before storing, so they have to be handed over as UTC.
        material->GetCatalogDates(created, updated, true);
        record->SetCreateTime(created, true);
        record->SetUpdateTime(updated, true);
    }
    return record;
}

// Loads the material if needed. When that fails the list stays empty and the answer is 0. The
// title comparison ignores case.
int32_t ZTMaterialModel::HasFolderTag(const ZTString& title) {
    ZTFolderTagItemList tags;
    GetFolderTags(tags);
    for (const auto& tag : tags)
        if (tag && tag->HasTitleNoCase(title)) return 1;
    return 0;
}

// Appends to out without clearing it: the name first, then one entry for each non-null tag. A
// material with a name and two tags adds three strings. The name entry is added even when no
// material could be loaded.
void ZTMaterialModel::CollectSearchWords(std::vector<std::shared_ptr<ZTString>>& out) {
    ZTString name;
    GetName(name);
    out.push_back(std::make_shared<ZTString>(name));
    ZTTagItemList tags;
    GetTags(tags);
    for (const auto& tag : tags)
        if (tag) out.push_back(std::make_shared<ZTString>(tag->GetName()));
}

} // namespace Zantor
