// Once per user, the alias packages (copies of installed packages kept in the material folder's "Alias"
// folder) are folded back into the installed packages they stand for: their thumbnail and description
// files and lead text go into the installed package and their own rows leave the catalog. Then every
// ordinary package gets its downloaded and created flags repaired and the standard folder tag moved to
// its sub-tag. A marker file is written only after a full run, so an interrupted run starts again.
#include <string>
#include <tuple>
#include <vector>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaMaintenance.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

constexpr const char* kMarkerName = "runCopyFileUserAlias.dat";
// The name earlier builds gave the marker; it marks a finished run too.
constexpr const char* kEarlierMarkerName = "kRunCopyFileUserAlias";
constexpr uint32_t kProgressMessage = 0x16008c;
constexpr uint32_t kStandardFolderTag = 0x180085, kStandardSubTag = 0x18008c;
enum : int32_t { kThumbnailFiles = 1, kDescriptionFiles = 2 };

std::u16string Folded(const ZTString& path) {
    std::u16string folded(path.GetView());
    for (char16_t& c : folded) {
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        if (c == u'/') c = u'\\';
    }
    return folded;
}

bool IsInsideFolder(const ZTString& path, const ZTString& folder) {
    std::u16string p = Folded(path), f = Folded(folder);
    while (!f.empty() && f.back() == u'\\') f.pop_back();
    return !f.empty() && p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == u'\\';
}

// The package's own record (no member): false when it cannot be read.
bool ReadRecord(ZTCatalogData& catalog, SCatalogInfo& info, const ZTString& folder) {
    ZTString path = folder;
    return catalog.Open(&path, 1, ZTString()) != 0 && InitCatalogInfo(info) && catalog.ReadCatalogInfo(info, ZTString());
}

ZTString Text(const ZTSharedText& text) { return text ? *text : ZTString(); }

// The element the record names; for a catalog of catalogs without member the catalog's root group.
Q4TCatalogElement* RecordElement(ZTCatalogData& catalog, const ZTString& uuid) {
    if (IsEmpty(uuid)) return catalog.GetCatalogElement();
    return catalog.FindElement(nullptr, uuid);
}

// The package folder of a catalog row.
ZTString RowFolder(const ZTMaterialModifier& record, const ZTString& materials) {
    ZTString relative, folder;
    record.GetPath(relative);
    if (IsRelativePath(relative))
        ResolveRelativePath(folder, relative, materials);
    else
        folder = relative;
    return folder;
}

// The first alias row and the first installed row of the catalog uuid; read is false when the catalog
// could not be read (a sibling holding it), which tells nothing of either row.
struct SUuidRows {
    std::shared_ptr<ZTMaterialModifier> alias, installed;
    bool read = true;
};

SUuidRows FindRows(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& catalogUuid,
                   const ZTString& materials, const ZTString& aliasFolder) {
    SUuidRows rows;
    ZTMaterialSetAttribute attribute;
    attribute.SetCatalogUuid(&catalogUuid);
    attribute.SetInCatalog(0);
    ZTMaterialEnumerator enumerator(manager);
    enumerator.SetAttribute(attribute);
    for (;;) {
        auto record = std::make_shared<ZTMaterialModifier>(1);
        const ZTMaterialEnumerator::Lookup found = enumerator.NextOrUnread(*record, true);
        rows.read = found != ZTMaterialEnumerator::Lookup::kUnread;
        if (found != ZTMaterialEnumerator::Lookup::kFound) break;
        auto& slot = IsInsideFolder(RowFolder(*record, materials), aliasFolder) ? rows.alias : rows.installed;
        if (!slot) slot = record;
        if (rows.alias && rows.installed) break;
    }
    return rows;
}

// Each file of the alias package copied to the same place in the installed one; a reference that leads
// out of either package folder is skipped.
void CopyItemFiles(const ZTStringList& references, const ZTString& from, const ZTString& to) {
    for (const auto& reference : references) {
        if (!reference) continue;
        ZTString source, destination;
        try {
            ResolveRelativePathInside(source, *reference, from);
            ResolveRelativePathInside(destination, *reference, to);
        } catch (...) {
            // Outside the package: not ours to read or write.
            continue;
        }
        if (!PathExists(source) || IsFolder(source)) continue;
        ZTString parent;
        GetParentPath(parent, destination);
        if (!IsEmpty(parent) && !PathExists(parent)) CreateFolderTree(parent);
        CopyFileByEvent(destination, source);
    }
}

class SAliasMigration {
public:
    explicit SAliasMigration(const std::shared_ptr<ZTMaterialManager>& manager) : m_manager(manager) {
        GetMaterialFolder(m_materials);
        GetMaterialAliasFolder(m_alias);
    }

    // True when every step ran.
    bool Run() {
        const LibraryOperation operation;
        const auto progress = ZTProgress::Create(kWindowProgressMode, false);
        ProgressSetMessage(progress, GetHubModuleText(kProgressMessage));
        if (!m_manager->OpenWritable()) return false;
        m_manager->CloseWritable();
        auto aliases = std::make_shared<ZTStringList>(), packages = std::make_shared<ZTStringList>();
        if (PathExists(m_alias)) ZTMaterialManager::CollectPackageFolders(m_alias, aliases, 1);
        ZTMaterialManager::CollectPackageFolders(m_materials, packages, 1);
        ProgressSetRange(progress, int64_t(aliases->size() + packages->size()));
        int64_t position = 0;
        // A stop (the hub closing) leaves the marker unwritten: the next start runs again.
        for (const auto& alias : *aliases) {
            ProgressSetPosition(progress, ++position);
            ProgressUpdate(progress);
            if (ProgressIsStopRequested(progress)) return false;
            if (alias && !FoldAlias(*alias)) return false;
        }
        if (!m_manager->OpenWritable()) return false;
        bool done = true;
        try {
            for (const auto& package : *packages) {
                ProgressSetPosition(progress, ++position);
                ProgressUpdate(progress);
                if (ProgressIsStopRequested(progress) || (package && !RepairPackage(*package))) {
                    done = false;
                    break;
                }
            }
        } catch (...) {
            m_manager->CloseWritable();
            throw;
        }
        // A unit the catalog did not commit leaves no marker: the next start repairs again.
        return m_manager->CloseWritable() == 1 && done;
    }

private:
    bool FoldAlias(const ZTString& alias) {
        ZTCatalogData aliasCatalog;
        SCatalogInfo aliasInfo;
        if (!ReadRecord(aliasCatalog, aliasInfo, alias)) return false;
        const bool uploaded = HasStatusMarker(alias, ZTStatusMarker::kUploaded);
        const SUuidRows rows = FindRows(m_manager, Text(aliasInfo.catalogUuid), m_materials, m_alias);
        if (!rows.read) return false;
        // An alias whose installed package is gone stays as it is.
        if (!rows.installed) return true;
        const ZTString installed = RowFolder(*rows.installed, m_materials);
        auto installedCatalog = std::make_shared<ZTCatalogData>();
        SCatalogInfo installedInfo;
        if (!ReadRecord(*installedCatalog, installedInfo, installed)) return false;
        ZTStringList thumbnails, descriptions, ownThumbnails, ownDescriptions;
        RDInfoAreaController::CollectItemFileRefs(thumbnails, descriptions, aliasCatalog, Text(aliasInfo.uuid));
        CopyItemFiles(thumbnails, alias, installed);
        CopyItemFiles(descriptions, alias, installed);
        const ZTString item = Text(installedInfo.uuid);
        RDInfoAreaController::CollectItemFileRefs(ownThumbnails, ownDescriptions, *installedCatalog, item);
        Q4TCatalogElement* element = RecordElement(*installedCatalog, item);
        if (!element) return false;
        for (const auto& [kind, given, own] : {std::tuple{kThumbnailFiles, &thumbnails, &ownThumbnails},
                                               std::tuple{kDescriptionFiles, &descriptions, &ownDescriptions}}) {
            const auto list = std::make_shared<ZTStringList>(*given);
            if (own->empty())
                installedCatalog->AddFileRefs(element, kind, list, 0);
            else
                installedCatalog->ReplaceFileRefs(element, kind, list, 0, 0);
        }
        installedInfo.lead = aliasInfo.lead;
        if (!installedCatalog->WriteCatalogInfo(installedInfo, ZTString()) || !installedCatalog->Save()) return false;
        if (uploaded) {
            // A flag the catalog did not take leaves the alias, which the next start folds again.
            const auto model = m_manager->FindOrCreateModel(installed, ZTString(), 1, 0);
            if (model && !m_manager->SetUploaded(*model, 1, 1, 0)) return false;
        }
        if (rows.alias) {
            auto model = m_manager->MakeModel(rows.alias, 0);
            if (!model) return false;
            std::vector<std::shared_ptr<ZTMaterialModel>> models{model};
            // Its own unit of work: no writable open is held in this phase. A refused removal leaves the
            // alias's row, which the next start folds again.
            if (m_manager->RemoveMaterials(models, 1, 1, 0) != 1) return false;
        }
        return true;
    }

    bool RepairPackage(const ZTString& package) {
        if (IsInMaterialAliasFolder(package) || IsInMaterialInstallFolder(package) || IsInMaterialInstall2Folder(package))
            return true;
        auto catalog = std::make_shared<ZTCatalogData>();
        ZTString path = package;
        if (catalog->Open(&path, 1, ZTString()) == 0) return false;
        if (catalog->IsTypeCatalog()) return true;
        SCatalogInfo info;
        if (!InitCatalogInfo(info) || !catalog->ReadCatalogInfo(info, ZTString())) return false;
        const auto model = m_manager->FindOrCreateModel(package, Text(info.uuid), 1, 0);
        if (!model) return true;
        if (info.elementId != 0 && !HasStatusMarker(package, ZTStatusMarker::kDownloaded)) {
            if (!m_manager->SetDownloaded(*model, 1, 1, 0)) return false;
            const ZTString standard = GetFrameworkModuleText(kStandardFolderTag);
            if (!IsEmpty(standard) && info.folderTags && !info.folderTags->empty() && info.folderTags->front() &&
                ZTString::IsEqual(*info.folderTags->front(), standard)) {
                ZTString moved = standard;
                moved.Append(ZTString(":"));
                moved.Append(GetFrameworkModuleText(kStandardSubTag));
                info.folderTags = std::make_shared<ZTStringList>();
                info.folderTags->push_back(std::make_shared<ZTString>(moved));
                if (!catalog->WriteCatalogInfo(info, ZTString()) || !catalog->Save()) return false;
                if (m_manager->UpdateMaterial(model, catalog, info, 0, -1) != 1) return false;
            }
        }
        return info.contentId != 0 || HasStatusMarker(package, ZTStatusMarker::kCreated) || m_manager->SetCreated(*model, 1, 1, 0);
    }

    std::shared_ptr<ZTMaterialManager> m_manager;
    ZTString m_materials, m_alias;
};

} // namespace

void RDInfoAreaController::MigrateAliasMaterials() {
    const auto model = GetMaterialManageModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return;
    ZTString folder;
    GetNamedString(MaterialDBFolder.Get(), folder);
    ZTString marker = folder, earlier = folder;
    AppendPath(marker, ZTString(kMarkerName));
    AppendPath(earlier, ZTString(kEarlierMarkerName));
    if (PathExists(marker)) return;
    if (PathExists(earlier) && !IsFolder(earlier)) {
        try {
            RenameFile(marker, earlier);
        } catch (...) {
            // The earlier marker still counts; the next start tries the rename again.
        }
        return;
    }
    try {
        SAliasMigration migration(manager);
        if (!migration.Run()) return;
        ZTFileHandle file(marker, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0);
        file.Close();
    } catch (...) {
        // The run closed its own writable open; the next start runs the migration again from the beginning.
    }
}

} // namespace Zantor::Rhodane
