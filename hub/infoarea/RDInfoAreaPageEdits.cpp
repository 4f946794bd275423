// Saving what the material and document detail pages edited: the record's title, lead, history and tags,
// the description page packed into the item's description archive, a new thumbnail, the modified flags
// and the catalog rows, then the package's cloud synchronisation queued or started. The page's folder and
// thumbnail are taken only from the temporary folder, where this controller and its file choices put them.
#include <functional>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "hub/documents/RDDocumentDetailPage.h"
#include "hub/infoarea/RDInfoAreaConfig.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/materials/RDMaterialDetailPage.h"
#include "hub/services/RDCatalogInUse.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

namespace {

constexpr int32_t kMaterialEditPage = 3;
constexpr int32_t kDocumentEditPage = 6;
constexpr int32_t kDescriptionKind = 2;
constexpr int32_t kTemporaryFolderKind = 5;
// The channel layout a thumbnail is read in.
constexpr int32_t kThumbnailLayout = 33;

struct SModifiedFlags {
    bool name = false, description = false, thumbnail = false, info = false;
    bool Any() const { return name || description || thumbnail || info; }
};

// What one kind of detail page gives.
struct SEditPage {
    std::function<void(ZTString&)> title, description, folder, thumbnail;
    std::function<void(ZTStringList&)> tags, descriptionFiles;
};

SEditPage MaterialPage(const std::shared_ptr<ZTView>& view) {
    const PageViewRef ref = view;
    return {[ref](ZTString& out) { GetMaterialDetailTitle(ref, out); },
            [ref](ZTString& out) { GetMaterialDetailDescription(ref, out); },
            [ref](ZTString& out) { GetStoredMaterialDetailMaterialPath(ref, out); },
            [ref](ZTString& out) { GetStoredMaterialDetailThumbnailPath(ref, out); },
            [ref](ZTStringList& out) { GetMaterialDetailTagList(ref, out); },
            [ref](ZTStringList& out) { GetMaterialDetailDescriptionFileList(ref, out); }};
}

SEditPage DocumentPage(const std::shared_ptr<ZTView>& view) {
    return {[view](ZTString& out) { GetDocumentDetailPageTitle(view, out); },
            [view](ZTString& out) { GetDocumentDetailPageDescription(view, out); },
            [view](ZTString& out) { GetDocumentDetailPageMaterialPath(view, out); },
            [view](ZTString& out) { GetDocumentDetailPageThumbnailPath(view, out); },
            [view](ZTStringList& out) { GetDocumentDetailPageTags(view, out); },
            [view](ZTStringList& out) { GetDocumentDetailPageDescriptionFiles(view, out); }};
}

ZTString TemporaryFolder() {
    ZTString folder;
    GetSpecialFolderPath(folder, kTemporaryFolderKind);
    return folder;
}

// A path that lies directly in the temporary folder: where the area and its file choices write the page's
// folder and thumbnail. A page value anywhere else is not the area's own.
bool IsDirectlyInTemporaryFolder(const ZTString& path) {
    if (IsEmpty(path) || !IsPathInside(path, TemporaryFolder())) return false;
    ZTString parent, folder = TemporaryFolder();
    GetParentPath(parent, path);
    for (ZTString* p : {&parent, &folder})
        while (p->GetLength() > 1 && (p->GetAt(p->GetLength() - 1) == u'\\' || p->GetAt(p->GetLength() - 1) == u'/'))
            *p = ZTString(*p, SRange{0, p->GetLength() - 1});
    return ResolvesToSamePath(parent, folder);
}

// A folder the archive choice made for the page: a fresh uuid-named folder directly in the temporary
// folder, not one of the scratch folders' (which keep brief files).
bool IsPageChoiceFolder(const ZTString& folder) {
    if (!IsDirectlyInTemporaryFolder(folder) || !PathExists(folder) || !IsFolder(folder)) return false;
    ZTString name;
    GetFileName(name, folder);
    if (name.GetLength() != 36) return false;
    for (int32_t i = 0; i < name.GetLength(); ++i) {
        const char16_t c = name.GetAt(i);
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
        if (dash ? c != u'-' : !hex) return false;
    }
    for (const char* brief : {"brief_folder.txt", "brief_file.txt"}) {
        ZTString path = folder;
        AppendPath(path, ZTString(brief));
        if (PathExists(path)) return false;
    }
    return true;
}

void TakeTitle(SCatalogInfo& info, SModifiedFlags& flags, const SEditPage& page) {
    ZTString title;
    page.title(title);
    if (title.GetView() != PageText(info.name).GetView()) flags.name = true;
    info.name = std::make_shared<ZTString>(title);
}

void TakeLeadAndHistory(SCatalogInfo& info, SModifiedFlags& flags, const std::shared_ptr<ZTView>& view) {
    ZTString lead, history;
    GetMaterialDetailLead(view, lead);
    const bool leadChanged = lead.GetView() != PageText(info.lead).GetView();
    info.lead = std::make_shared<ZTString>(lead);
    GetMaterialDetailUpdateHistory(view, history);
    const bool historyChanged = !leadChanged && history.GetView() != PageText(info.updateHistory).GetView();
    info.updateHistory = std::make_shared<ZTString>(history);
    if (leadChanged || historyChanged) flags.info = true;
}

void TakeTags(SCatalogInfo& info, SModifiedFlags& flags, const SEditPage& page) {
    ZTStringList tags;
    page.tags(tags);
    if (tags.empty() || !tags.front() || IsEmpty(*tags.front())) {
        if (info.tags && !info.tags->empty()) flags.info = true;
        info.tags = std::make_shared<ZTStringList>();
        return;
    }
    info.tags = std::make_shared<ZTStringList>(tags);
    flags.info = true;
}

Q4TCatalogElement* ItemElement(ZTCatalogData& catalog, const ZTString& uuid) {
    return IsEmpty(uuid) ? static_cast<Q4TCatalogElement*>(catalog.GetCatalogElement())
                         : catalog.FindElement(nullptr, uuid);
}

void WriteUtf8File(const ZTString& path, const ZTString& text) {
    if (PathExists(path)) DeleteFile(path);
    ZTData bytes;
    StringToUTF8(bytes, text);
    ZTFileHandle file(path, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0);
    if (bytes.GetSize() > 0 && file.Write(bytes.GetBytes(), int32_t(bytes.GetSize())) != int32_t(bytes.GetSize()))
        throw ZTException(2, __FILE__, __LINE__, "description page not written");
}

// The page folder's "img" and "page" files that the page no longer lists.
void DeleteUnlistedPageFiles(const RDInfoAreaController& controller, const ZTString& folder,
                             const ZTStringList& listed) {
    // Each listed file resolved once, not once per file present.
    ZTSamePathIndex kept;
    for (const auto& name : listed) {
        if (!name || IsEmpty(*name)) continue;
        ZTString relative, joined = folder;
        SlashesToBackslashes(relative, *name);
        AppendPath(joined, relative);
        if (IsPathInside(joined, folder)) kept.Add(joined, 0);
    }
    ZTStringList present;
    controller.ListLocalPageFiles(present);
    for (const auto& file : present)
        if (file && kept.Find(*file) == ZTSamePathIndex::kNone) DeleteFile(*file);
}

// The folder a member of a catalog of catalogs keeps its files in; the package folder otherwise.
ZTString MemberFolder(const ZTCatalogData& catalog, const ZTString& packageFolder, const ZTString& uuid) {
    if (IsEmpty(uuid) || !catalog.IsTypeCatalog()) return packageFolder;
    ZTString folder = packageFolder;
    AppendPath(folder, uuid);
    return PathExists(folder) && IsFolder(folder) && IsPathInside(folder, packageFolder) ? folder : packageFolder;
}

// Step 8: the description of the item taken from the page (edit pages only). 0 on failure.
int32_t TakeDescription(RDInfoAreaController& c, SModifiedFlags& flags, const SEditPage& page, const ZTString& itemUuid) {
    ZTCatalogData& catalog = *c.workCatalog;
    ZTStringList thumbnails, descriptions;
    RDInfoAreaController::CollectItemFileRefs(thumbnails, descriptions, catalog, itemUuid);
    ZTString html, folder;
    page.description(html);
    if (html.GetView() != c.descriptionText.GetView()) flags.description = true;
    page.folder(folder);
    // The folder the area unpacked the description into, or the fresh one the archive choice made.
    if (!ResolvesToSamePath(folder, c.localPageFolder) && !IsPageChoiceFolder(folder)) folder = c.localPageFolder;
    c.localPageFolder = folder;
    const bool folderThere = !IsEmpty(folder) && PathExists(folder) && IsFolder(folder);
    Q4TCatalogElement* item = ItemElement(catalog, itemUuid);
    if (!item) return 0;
    if (!IsEmpty(html)) {
        if (!folderThere) return 0;
        ZTStringList listed;
        page.descriptionFiles(listed);
        DeleteUnlistedPageFiles(c, folder, listed);
        ZTString index = folder;
        AppendPath(index, ZTString("index.html"));
        WriteUtf8File(index, html);

        ZTString target, relative;
        const bool fresh = descriptions.empty() || !descriptions.front();
        if (fresh) {
            target = MemberFolder(catalog, c.workPath, c.workUuid);
            AppendPath(target, ZTString("description"));
            if (!PathExists(target)) CreateFolderTree(target);
            AppendPath(target, ZTString("description.tar"));
            if (!MakeRelativePath(relative, target, c.workPath)) return 0;
        } else {
            ResolveRelativePathInside(target, *descriptions.front(), c.workPath);
            if (IsEmpty(target)) return 0;
        }
        {
            ZTTemporaryFilePath written(target);
            if (IsEmpty(written.GetWritePath())) return 0;
            if (WriteFolderArchive(written.GetWritePath(), folder, nullptr) != 1) return 0;
            written.Commit();
        }
        if (fresh) {
            auto paths = std::make_shared<ZTStringList>();
            paths->push_back(std::make_shared<ZTString>(relative));
            if (catalog.AddFileRefs(item, kDescriptionKind, paths, 0) != 1) return 0;
        }
    } else if (folderThere && !descriptions.empty()) {
        if (catalog.ClearFileRefs(item, kDescriptionKind, 0) != 1) return 0;
    }
    return 1;
}

// Step 14: a thumbnail the page's file choice wrote: copied over the item's thumbnail when the extensions
// agree, else decoded and handed over. 0 when a new image cannot be read; taken set when one was taken.
int32_t TakeThumbnail(RDInfoAreaController& c, SModifiedFlags& flags, const SEditPage& page, const ZTString& itemUuid,
                      const std::function<void(const std::shared_ptr<ZTVOffscreen>&)>& handOver) {
    ZTStringList thumbnails, descriptions;
    RDInfoAreaController::CollectItemFileRefs(thumbnails, descriptions, *c.workCatalog, itemUuid);
    ZTString chosen, target;
    page.thumbnail(chosen);
    if (IsEmpty(chosen) || !PathExists(chosen) || IsFolder(chosen) || ResolvesToSamePath(chosen, c.temporaryFilePath) ||
        !IsDirectlyInTemporaryFolder(chosen))
        return 1;
    flags.thumbnail = true;
    if (!thumbnails.empty() && thumbnails.front()) ResolveRelativePathInside(target, *thumbnails.front(), c.workPath);
    ZTString chosenExtension, targetExtension;
    GetExtension(chosenExtension, chosen);
    GetExtension(targetExtension, target);
    if (!IsEmpty(target) && ZTString::IsEqual(chosenExtension, targetExtension, kStringFoldCase)) {
        CopyFileByEvent(target, chosen);
        return 1;
    }
    const auto image = ReadImageFile(chosen, true, kThumbnailLayout, true, 1, false, nullptr);
    if (!image) return 0;
    handOver(image);
    return 1;
}

// The record and its flags written into the package on disk, in the form the package is kept in.
bool SaveEdits(ZTCatalogData& catalog, const ZTString& folder, const SModifiedFlags& flags, const ZTString& uuid) {
    catalog.SetModifyFlags(flags.name, flags.description, flags.thumbnail, flags.info, uuid);
    ZTString packed = folder;
    AppendPath(packed, ZTString("catalog.zip"));
    return PathExists(packed) ? catalog.SavePacked() : catalog.Save();
}


// Step 19: the edited package synchronised now (download, then upload, once signed in) or recorded for
// the periodic synchronisation. A sign-in that did not happen leaves it for later without a word.
void SyncEditedPackage(RDInfoAreaController& c, ZTJobManagementController& jobs, const ZTString& catalogUuid,
                       int32_t syncNow, bool material) {
    if (!syncNow) {
        AddToCatalogCloudUpdateList(catalogUuid, material);
        return;
    }
    ZTString token;
    if (!c.EnsureSignedIn(token)) return;
    jobs.AddCloudDownloadJob(catalogUuid, ZTString(), ZTString(), 0, 0, 0);
    jobs.AddCloudUploadJob(catalogUuid, 0);
}

} // namespace

int32_t RDInfoAreaController::CommitMaterialEdit(int32_t removeLocalPage, const ZTString& catalogList,
                                                 int32_t syncNow) {
    try {
        const auto progress = ZTProgress::Create(3, false);
        const auto materials = GetMaterialManageModel();
        const auto manager = materials ? materials->GetManager() : nullptr;
        const auto jobs = GetJobManagementController();
        if (!manager || !jobs || !workCatalog || !PathExists(workPath)) return 0;
        if (!jobs->CanAddJobFor(workPath, ZTString())) return 2;
        if (CheckUuidMarker(workPath)) return 3;
        if (CheckRunningEditMarker(workPath)) return 4;
        SCatalogInfo info;
        if (!workCatalog->IsVersionSupported(ZTString()) || !InitCatalogInfo(info) ||
            !workCatalog->ReadCatalogInfo(info, workUuid))
            return 0;
        // The element whose description and thumbnail the page showed.
        const ZTString item = PageItemUuid(info);

        const std::shared_ptr<ZTView> view = pageView;
        const SEditPage page = MaterialPage(view);
        const bool editPage = pageMode == kMaterialEditPage;
        SModifiedFlags flags;
        TakeTitle(info, flags, page);
        if (editPage) TakeLeadAndHistory(info, flags, view);
        TakeTags(info, flags, page);
        if (editPage && !TakeDescription(*this, flags, page, item)) return 0;
        if (!workCatalog->WriteCatalogInfo(info, workUuid) || !SaveEdits(*workCatalog, workPath, flags, workUuid))
            return 0;
        if (removeLocalPage) ClearPageWorkFolder();

        if (editPage && !IsEmpty(catalogList)) {
            auto dropped = std::make_shared<ZTStringList>();
            std::shared_ptr<ZTCatalogData> arranged;
            workCatalog->Rearrange(arranged, dropped, catalogList, 1);
            if (!arranged) return 0;
            // The dropped members leave the catalog before the new arrangement is saved over the package: a
            // member whose rows the catalog keeps (another program holds it) keeps the old arrangement, read
            // again as the members removed so far left it, so that no row names an element no longer there.
            // A member that has no row is nothing to keep.
            for (const auto& member : *dropped) {
                bool nothingStored = false;
                if (member && !manager->RemoveMaterial(workPath, *member, 1, 0, 0, &nothingStored) && !nothingStored) {
                    ReopenWorkCatalog();
                    return 0;
                }
            }
            workCatalog = arranged;
        }

        const auto model = manager->FindOrCreateModel(workPath, workUuid, 1, 0);
        if (!model) return 0;
        ZTCatalogMaterialDBItem row;
        model->GetDBItem(row);
        if (editPage) {
            if (!TakeThumbnail(*this, flags, page, item, [&](const auto& image) { model->SetThumbnail(image); })) return 0;
            if (!SaveEdits(*workCatalog, workPath, flags, workUuid)) return 0;
        }
        if (!manager->UpdateMaterial(model, workCatalog, info, 1, 0)) return 0;
        // The edit is stored already; an editing flag the catalog did not take is the user's to hear of.
        if (!IsInMaterialInstallFolder(workPath) && !IsInMaterialInstall2Folder(workPath) && !row.IsCatalogMember() &&
            !manager->SetEditing(*model, 1, 1, 1))
            TellCatalogInUse();
        PostRefreshMaterialMessage(model);
        if (workCatalog->IsTypeCatalog() && IsEmpty(workUuid))
            if (const auto feature = GetMaterialFeatureController(materialController)) {
                feature->ReloadCollectionList();
                if (!IsEmpty(PageText(info.uuid))) {
                    const ZTString uuid = PageText(info.uuid);
                    feature->RefreshCollectionDetail(&uuid, 1);
                }
            }

        if (flags.Any() && workCatalog->IsWritable() && info.uploadable != 0) {
            const auto config = LoadAreaConfig();
            if (!config) return 0;
            if (IsModuleSwitchOn() && config->useCloudSyncMaterial)
                SyncEditedPackage(*this, *jobs, PageText(info.catalogUuid), syncNow, true);
        }
        return 1;
    } catch (...) {
        // Whatever was written before the failure stays written.
        return 0;
    }
}

int32_t RDInfoAreaController::CommitDocumentEdit(int32_t removeLocalPage, int32_t syncNow) {
    try {
        const auto progress = ZTProgress::Create(3, false);
        const auto documents = GetDocumentManageModel();
        const auto manager = documents ? documents->GetManager() : nullptr;
        const auto jobs = GetJobManagementController();
        if (!manager || !jobs || !workCatalog || !PathExists(workPath)) return 0;
        SCatalogInfo info;
        if (!workCatalog->IsVersionSupported(ZTString()) || !InitCatalogInfo(info) ||
            !workCatalog->ReadCatalogInfo(info, workUuid))
            return 0;
        // The element whose description and thumbnail the page showed.
        const ZTString item = PageItemUuid(info);

        const std::shared_ptr<ZTView> view = pageView;
        const SEditPage page = DocumentPage(view);
        const bool editPage = pageMode == kDocumentEditPage;
        SModifiedFlags flags;
        TakeTitle(info, flags, page);
        TakeTags(info, flags, page);
        if (editPage && !TakeDescription(*this, flags, page, item)) return 0;
        if (!workCatalog->WriteCatalogInfo(info, workUuid) || !SaveEdits(*workCatalog, workPath, flags, workUuid))
            return 0;
        if (removeLocalPage) ClearPageWorkFolder();

        const auto model = manager->FindOrCreateModel(workPath, workUuid, true, false);
        if (!model) return 0;
        if (editPage) {
            if (!TakeThumbnail(*this, flags, page, item, [&](const auto& image) { model->SetThumbnail(image); })) return 0;
            if (!SaveEdits(*workCatalog, workPath, flags, workUuid)) return 0;
        }
        if (!manager->UpdateDocument(*model, *workCatalog, info, true, 0)) return 0;
        if (!manager->SetEditing(*model, 1, true, true)) TellCatalogInUse();
        PostRefreshDocumentMessage();

        if (flags.Any() && HasCloudSyncMarker(workPath)) {
            const auto config = LoadAreaConfig();
            if (!config) return 0;
            if (IsModuleSwitchOn() && config->useCloudSync)
                SyncEditedPackage(*this, *jobs, PageText(info.catalogUuid), syncNow, false);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor::Rhodane
