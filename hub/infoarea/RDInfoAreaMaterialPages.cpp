// The material pages of the package in the work context: the index, the detail and edit page and the
// growth page, each from the package's catalog, its row in the material catalog and, for 3D materials,
// the service's newest catalog.
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/MaterialTypes.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/MaterialKinds.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/net/ContentUploads.h"
#include "framework/net/HTTPSendServices.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaMaintenance.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"
#include "hub/materials/RDGrowthDetailPage.h"
#include "hub/materials/RDMaterialDetailPage.h"
#include "hub/materials/RDMaterialIndexPage.h"
#include "hub/services/RDContentRequests.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

constexpr int32_t kMaterialIndexKind = 2;
constexpr int32_t kJapaneseInterface = 2;
// The newest catalog of a 3D material that could not take the user's unsent entries from the copy (the
// copy's catalog document follows the text).
constexpr uint32_t kCopyNotMergedText = 0x1600EB;
constexpr int32_t kWarningIcon = 4;
// The row's path type of a material in the "Install" folder without cloud information.
constexpr int32_t kInstalledWithoutCloud = 2;
constexpr uint32_t kFlagMine = 2, kFlagGrowth = 4;

bool IsJapaneseInterface() { return GetUILanguage() == kJapaneseInterface; }

std::shared_ptr<ZTMaterialManager> MaterialManagerOf(const RDInfoAreaController& controller) {
    const auto materials = controller.GetMaterialManageModel();
    return materials ? materials->GetManager() : nullptr;
}

std::shared_ptr<ZTMaterialModel> FindMaterialEntry(ZTMaterialManager& manager, const ZTString& path,
                                                   const ZTString& uuid) {
    std::shared_ptr<ZTMaterialModel> entry = manager.FindModel(path, uuid);
    if (!entry) entry = manager.FindOrCreateModel(path, uuid, 1, 0);
    return entry;
}

bool IsPlainFileName(const ZTString& name) {
    const std::u16string_view text = name.GetView();
    if (text == u"." || text.find(u"..") != std::u16string_view::npos) return false;
    for (char16_t c : text)
        if (c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
            c == u'>' || c == u'|')
            return false;
    return true;
}

bool IsThreeDimensionalGroup(const ZTCatalogData& catalog, const ZTString& uuid) {
    return catalog.IsCharacterGroup(uuid) || catalog.IsRoomGroup(uuid) || catalog.IsSmallObjectGroup(uuid);
}

void FreshGroupLists(std::shared_ptr<ZTStringList> (&lists)[4]) {
    for (auto& list : lists) list = std::make_shared<ZTStringList>();
}

// The lists as the page's columns.
PageGroupColumns GroupColumns(const std::shared_ptr<ZTStringList> (&lists)[4]) {
    PageGroupColumns columns;
    for (size_t i = 0; i < 4; ++i) {
        auto column = std::make_shared<std::vector<std::shared_ptr<const ZTString>>>();
        for (const auto& text : *lists[i]) column->push_back(text);
        columns[i] = column;
    }
    return columns;
}

// The service's newest catalog of a 3D material, from the update files kept under the catalog's
// identifier (fetched when missing): the new catalog, null on failure; signedOut set when nobody signed in.
std::shared_ptr<ZTCatalogData> LoadNewestCatalog(RDInfoAreaController& controller, const SCatalogInfo& info,
                                                 bool& applies, bool& signedOut) {
    applies = signedOut = false;
    ZTString folder;
    GetNamedString((controller.workCatalog->IsTypeCatalog() ? MaterialUpdateCatalogFolder : MaterialUpdateFolder).Get(),
                   folder);
    const ZTString identifier = PageText(info.catalogUuid);
    // The identifier comes with the catalog: one that is no plain name never names a path.
    if (IsEmpty(identifier) || !IsPlainFileName(identifier)) return nullptr;
    ZTString entry = folder;
    AppendPath(entry, identifier);
    if (!PathExists(entry)) return nullptr;
    applies = true;
    ZTString catalogPath = folder, infoPath = folder, name;
    ZTString::Format(name, ZTString("%s_catalog.xml"), identifier);
    AppendPath(catalogPath, name);
    ZTString::Format(name, ZTString("%s_info.xml"), identifier);
    AppendPath(infoPath, name);
    // A cached pair that does not load (a refused reply, half a file) goes, so that the next opening fetches
    // it anew instead of failing on it for good.
    const auto dropCached = [&] {
        for (const ZTString* path : {&catalogPath, &infoPath}) {
            try {
                if (PathExists(*path) && !IsFolder(*path)) DeleteFile(*path);
            } catch (...) {
                // One that stays is tried, and dropped, again at the next opening.
            }
        }
        return nullptr;
    };
    if (!PathExists(catalogPath) || !PathExists(infoPath)) {
        const ZTExchangeDeadlineScope deadline(RDInfoAreaController::kWindowRequestDeadline);
        ZTString token, address;
        int32_t jumped = 0;
        if (controller.EnsureLoggedIn(token, address, jumped) != 1 || jumped != 0 || IsEmpty(token)) {
            signedOut = true;
            return nullptr;
        }
        const ZTString contentId = DecimalText(uint32_t(info.contentId), false);
        const ZTExchangeDeadlineScope documents(RDInfoAreaController::kPackageDocumentDeadline);
        if (!PathExists(catalogPath) && FetchContentCatalog(catalogPath, token, contentId) != 1) return dropCached();
        if (!PathExists(infoPath) && FetchContentInfo(infoPath, token, contentId, ZTString("all")) != 1)
            return dropCached();
    }
    auto newest = std::make_shared<ZTCatalogData>();
    // The base folder first: the loader expands the package's content archive there.
    newest->packageFolder = controller.workPath;
    if (!newest->LoadFromFiles(catalogPath, infoPath) || !newest->NumberElements()) return dropCached();
    // The merge saves what it made; the page only shows it, so it saves into a scratch folder and never
    // over the package's own catalog.
    ZTString scratch, name2;
    GetSpecialFolderPath(scratch, 5);
    ZTUuid().ToString(name2);
    AppendPath(scratch, name2);
    CreateFolder(scratch);
    newest->packageFolder = scratch;
    // The user's unsent entries join it only from this copy read whole: a copy read through its cache whose
    // document does not read is no page shown with them lost, and the user is told which document it is.
    bool whole = false;
    try {
        whole = controller.workCatalog->RestoreUncachedParts();
    } catch (const ZTException&) {
        // A document that throws as it is read is one that does not read: told below.
        whole = false;
    }
    const bool merged = whole && newest->MergeUnsentEntries(*controller.workCatalog);
    if (!merged) {
        const ZTString document = StandingCatalogDocument(controller.workPath);
        ShowMaintenanceAlertNaming(kCopyNotMergedText, kWarningIcon, IsEmpty(document) ? controller.workPath : document);
    }
    newest->packageFolder = controller.workPath;
    try {
        ZTCatalogData::DeleteFolderTree(scratch);
    } catch (...) {
    }
    return merged ? newest : nullptr;
}

} // namespace

int32_t RDInfoAreaController::OpenMaterialIndexPage(int32_t kind) {
    try {
        const auto progress = ZTProgress::Create(3, false);
        const ZTString path = workPath, uuid = workUuid;
        const auto manager = MaterialManagerOf(*this);
        if (!workCatalog || !manager || !PathExists(path)) return 0;
        const bool supported = workCatalog->IsVersionSupported(ZTString());
        SCatalogInfo info;
        if (!supported || !InitCatalogInfo(info) || !workCatalog->ReadCatalogInfo(info, uuid)) return 0;
        const auto entry = FindMaterialEntry(*manager, path, uuid);
        if (!entry) return 0;
        WritePageThumbnail(*workCatalog, path, PageItemUuid(info), info, ThumbnailKindOf(entry));
        if (kind != kMaterialIndexKind) return 0;

        ReplacePageView(GetView());
        const std::shared_ptr<ZTView> view = pageView;
        RegisterMaterialIndexPage(view);
        ZTString date;
        if (const auto modifier = entry->GetModifier()) {
            SDateTime record;
            modifier->GetUpdateTime(record, false);
            date = PageDate(record);
        }
        ZTString type;
        GetBaseMaterialType(type, PageText(info.type));
        MaterialIndexSetMaterial(view, PageText(info.name), date);
        MaterialIndexSetThumbnailPath(view, temporaryFilePath);
        MaterialIndexSetMaterialType(view, type);

        ZTCatalogMaterialDBItem row;
        entry->GetDBItem(row);
        const int32_t pathType = row.GetMaterialAlias();
        const bool installedCloud =
            (IsInMaterialInstallFolder(path) || IsInMaterialInstall2Folder(path)) && workCatalog->HasCloudInfo();
        PreinstalledCloudMaterialFlag() = installedCloud ? 1 : 0;
        const bool synchronised = installedCloud || ((pathType == 0 || pathType == 100) && row.GetCreated() != 0);
        const int32_t status = !synchronised            ? 0
                               : !entry->HasCloudContent() ? 1
                               : IsCloudHuskKind(pathType) ? 2
                                                           : 3;
        ZTString stamp;
        ReadCloudUpdateStamp(stamp, path);
        MaterialIndexSetCloudStatus(view, status, stamp);
        MaterialIndexSetGulvaneMode(view, workCatalog->IsGulvaneTargetGroup(uuid) ? 1 : 0);
        MaterialIndexSetOstraneMode(view, workCatalog->IsV4ModelGroup(uuid) && IsJapaneseInterface() ? 1 : 0);
        const bool mine = (row.GetFlags() & kFlagMine) != 0 && info.readOnly == 0 && supported &&
                          pathType != kInstalledWithoutCloud;
        MaterialIndexSetMineMode(view, mine ? 1 : 0);
        if (info.contentId != 0) MaterialIndexSetContentId(view, DecimalText(uint32_t(info.contentId), false));

        ZTString file;
        GetMaterialIndexPagePath(file, 0);
        OpenLocalPageFile(file);
        ShowOnlyView(view, true);
        pageMode = kMaterialIndexKind;
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t RDInfoAreaController::OpenMaterialDetailPage(int32_t editMode) {
    try {
        const auto progress = ZTProgress::Create(3, false);
        const ZTString path = workPath, uuid = workUuid;
        const auto manager = MaterialManagerOf(*this);
        const auto jobs = GetJobManagementController();
        if (!workCatalog || !manager || !jobs || !PathExists(path)) return 0;
        if (!jobs->CanAddJobFor(path, ZTString())) return 4;
        if (CheckUuidMarker(path)) return 2;
        if (CheckRunningEditMarker(path)) return 5;

        ReplacePageView(GetView());
        const std::shared_ptr<ZTView> view = pageView;
        RegisterMaterialDetailPage(view);
        detailEntryFlag = 0;

        ZTCatalogData& catalog = *workCatalog;
        const bool supported = catalog.IsVersionSupported(ZTString());
        SCatalogInfo info;
        if (!supported || !InitCatalogInfo(info) || !catalog.ReadCatalogInfo(info, uuid)) return 0;
        const auto entry = FindMaterialEntry(*manager, path, uuid);
        if (!entry) return 0;

        ZTString kind = PageText(info.type);
        if (kind.GetView() == std::u16string_view(u"image")) {
            ZTSystemTagItemList attributes;
            ZTString word;
            entry->GetSystemTags(attributes);
            if (GetMaterialKindName(word, attributes) && word.GetView() == std::u16string_view(u"balloon"))
                kind = word;
        }
        ZTString type;
        GetBaseMaterialType(type, kind);
        SetMaterialDetailContentId(view, DecimalText(uint32_t(info.contentId), true));
        SetMaterialDetailCreatedTool(view, PageText(info.toolName));
        SetMaterialDetailLead(view, PageText(info.lead));
        SetMaterialDetailMaterialType(view, type);

        ZTCatalogMaterialDBItem row;
        entry->GetDBItem(row);
        const uint32_t flags = row.GetFlags();
        const int32_t pathType = row.GetMaterialAlias();
        const bool collection = catalog.IsTypeCatalog();
        const bool whole = collection && IsEmpty(uuid);
        const bool uploaded = row.GetUploaded() != 0;
        SetMaterialDetailUploadedIcon(view, uploaded);
        SetMaterialDetailTempSavedIcon(view, !uploaded && row.GetDownloaded() == 0 && !row.IsCatalogMember() &&
                                                 pathType != kInstalledWithoutCloud);
        SetMaterialDetailModeMakeCatalog(view, whole);
        const bool threeD = IsThreeDimensionalGroup(catalog, uuid) || catalog.Is3DPackage();
        SetMaterialDetailMode3dData(view, threeD);
        const bool gulvaneTarget = catalog.IsGulvaneTargetGroup(uuid);
        SetMaterialDetailModeGoGulvane(view, gulvaneTarget);
        SetMaterialDetailModeGoOstrane(view, catalog.IsV4ModelGroup(uuid) && IsJapaneseInterface());
        SetMaterialDetailModeMine(view, info.readOnly == 0 && (flags & kFlagMine) != 0 && supported &&
                                            pathType != kInstalledWithoutCloud);
        bool growth[5] = {};
        for (int32_t n = 1; n <= 4; ++n)
            growth[n] = whole ? catalog.HasItemFolderInUploadState(n) : catalog.IsInUploadState(uuid, n);
        SetMaterialDetailModeGrowth(view, !catalog.IsWritable() && (flags & kFlagGrowth) != 0 && !whole && growth[1] &&
                                              !growth[2] && !growth[3]);
        SetMaterialDetailModeGrowthUploaded(view, growth[2] || growth[4]);
        SetMaterialDetailGrowth(view, (flags & kFlagGrowth) != 0 && (gulvaneTarget || whole));
        SetMaterialDetailModeAdd3dData(view, collection && gulvaneTarget && !catalog.HasServerId(uuid));
        if (!(whole && growth[4])) {
            auto ids = std::make_shared<ZTStringList>();
            catalog.ListReservations(ids, uuid);
            if (ids->size() == 1 && ids->front()) SetMaterialDetailGrowthId(view, *ids->front());
        }

        ZTStringList thumbnails, descriptions;
        const ZTString item = PageItemUuid(info);
        CollectItemFileRefs(thumbnails, descriptions, catalog, item);
        WritePageThumbnail(catalog, path, item, info, ThumbnailKindOf(entry));
        SetMaterialDetailThumbnailPath(view, temporaryFilePath);
        if (thumbnails.size() >= 2 && thumbnails[1]) {
            ZTString movie;
            ResolveItemFile(movie, *thumbnails[1], path);
            SetMaterialDetailMovieThumbnailPath(view, movie);
        }
        if (!ShowItemDescription(descriptions, true)) return 0;

        SetMaterialDetailTitle(view, PageText(info.name));
        if (info.tags)
            for (const auto& tag : *info.tags)
                if (tag) AddMaterialDetailTag(view, *tag);
        SetMaterialDetailUpdateHistory(view, PageText(info.updateHistory));

        bool versionSent = false;
        if (whole || catalog.Is3DPackage() || IsThreeDimensionalGroup(catalog, uuid)) {
            std::shared_ptr<ZTCatalogData> source = workCatalog;
            if (editMode == 0) {
                bool applies = false, signedOut = false;
                auto newest = LoadNewestCatalog(*this, info, applies, signedOut);
                if (signedOut) return 3;
                if (applies) {
                    SCatalogInfo newestInfo;
                    if (!newest || !InitCatalogInfo(newestInfo) || !newest->ReadCatalogInfo(newestInfo, uuid)) return 0;
                    workItem = newest;
                    source = newest;
                    SetMaterialDetailVersion(view, PageText(newestInfo.version), PageText(newestInfo.typeVersion));
                    versionSent = true;
                }
            }
            FreshGroupLists(materialGroupLists);
            if (!source->ListMaterialGroups(materialGroupLists[0], materialGroupLists[1], materialGroupLists[2],
                                            materialGroupLists[3], uuid, editMode, 1))
                return 0;
            SetMaterialDetailMaterialGroup(view, GroupColumns(materialGroupLists));
            SetMaterialDetailMaterialNumber(view, whole ? catalog.CountMaterials() : 1);
        } else {
            SetMaterialDetailMaterialNumber(view, 1);
        }
        if (!versionSent) SetMaterialDetailVersion(view, PageText(info.version), PageText(info.typeVersion));

        ZTString file;
        GetMaterialPagePath(file, editMode != 0 ? 1 : 0);
        OpenMemberPageFile(file);
        ShowOnlyView(view, true);
        pageMode = editMode != 0 ? 3 : 1;
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t RDInfoAreaController::OpenGrowthDetailPage(const ZTString& memberUuid) {
    try {
        const auto progress = ZTProgress::Create(3, false);
        const ZTString path = workPath, uuid = workUuid;
        if (!workCatalog) return 0;
        ZTCatalogData& catalog = *workCatalog;
        if (!catalog.IsShareEdit()) return 6;
        const auto manager = MaterialManagerOf(*this);
        const auto jobs = GetJobManagementController();
        if (!manager || !jobs || !PathExists(path)) return 0;
        if (!jobs->CanAddJobFor(path, ZTString())) return 5;
        if (CheckUuidMarker(path)) return 2;

        const bool collection = catalog.IsTypeCatalog();
        const ZTString target = collection && !IsEmpty(memberUuid) ? memberUuid : uuid;
        SCatalogInfo catalogInfo, targetInfo;
        if (!catalog.IsVersionSupported(ZTString()) || !InitCatalogInfo(catalogInfo) || !InitCatalogInfo(targetInfo))
            return 0;
        if (!catalog.ReadCatalogInfo(catalogInfo, collection ? ZTString() : uuid) ||
            !catalog.ReadCatalogInfo(targetInfo, collection ? target : uuid))
            return 0;
        const auto entry = FindMaterialEntry(*manager, path, target);
        if (!entry) return 0;
        const ZTString contentId = DecimalText(uint32_t(catalogInfo.contentId), true);
        if (!IsEmpty(contentId) && RequestContentMetadata(contentId) == 4) return 4;

        ReplacePageView(GetView());
        const std::shared_ptr<ZTView> view = pageView;
        RegisterGrowthDetailPage(view);
        ZTString type = PageText(targetInfo.type);
        if (type.GetView() == std::u16string_view(u"character_v2")) type = ZTString("character");
        else if (type.GetView() == std::u16string_view(u"room_v2")) type = ZTString("room");
        SetGrowthDetailContentId(view, contentId);
        SetGrowthDetailCreatedTool(view, PageText(targetInfo.toolName));
        SetGrowthDetailMaterialType(view, type);

        ZTCatalogMaterialDBItem row;
        entry->GetDBItem(row);
        SetGrowthDetailMode3dData(view, IsThreeDimensionalGroup(catalog, target) || catalog.Is3DPackage());
        const bool gulvaneTarget = catalog.IsGulvaneTargetGroup(target);
        SetGrowthDetailModeGoGulvane(view, gulvaneTarget);
        SetGrowthDetailGrowth(view, (row.GetFlags() & kFlagGrowth) != 0);
        if (catalog.IsInUploadState(target, 2) || catalog.IsInUploadState(target, 3)) return 3;

        WritePageThumbnail(catalog, path, collection ? ZTString() : target, targetInfo, ThumbnailKindOf(entry));
        SetGrowthDetailThumbnailPath(view, temporaryFilePath);
        SetGrowthDetailTitle(view, PageText(targetInfo.name));

        FreshGroupLists(materialGroupLists);
        ZTString parent1, parent2;
        if (!catalog.ListShareEditParts(materialGroupLists[0], materialGroupLists[1], materialGroupLists[2],
                                        materialGroupLists[3], parent1, parent2, target, 1))
            return 0;
        SetGrowthDetailMaterialGroup(view, GroupColumns(materialGroupLists));
        if (collection && gulvaneTarget && catalog.HasServerId(target) && catalog.IsInUploadState(target, 1))
            SetGrowthDetailParentMaterial(view, parent1, parent2);

        ZTString file;
        GetMaterialGrowthPagePath(file);
        OpenMemberPageFile(file);
        ShowOnlyView(view, true);
        pageMode = 5;
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor::Rhodane
