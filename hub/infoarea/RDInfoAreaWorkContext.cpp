// The work context: the package a command works on, the folder tags of its items kept across a
// download, the generated local page's files, and the document's e-book output in the outside previewer.
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageJobSupport.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/material/KindlePreviewerSettings.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/platform/ProcessLaunchWin.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDAppLaunch.h"

namespace Zantor::Rhodane {

namespace {

// The catalog opened on the folder, or null.
std::shared_ptr<ZTCatalogData> OpenFolderCatalog(const ZTString& folder) {
    if (IsEmpty(folder) || !PathExists(folder)) return nullptr;
    auto catalog = std::make_shared<ZTCatalogData>();
    ZTString path = folder;
    if (catalog->Open(&path, 1, ZTString()) != 1) return nullptr;
    return catalog;
}

void AppendPlainFiles(ZTStringList& out, const ZTString& folder) {
    if (!PathExists(folder) || !IsFolder(folder)) return;
    ZTFilePathEnumerator files(folder);
    ZTString path;
    while (files.Next(path))
        if (!IsFolder(path)) out.push_back(std::make_shared<ZTString>(path));
}

// The member's uuid, or empty when the entry stands for the whole package.
ZTString MemberUuid(const ZTString& catalogUuid, const ZTString& memberUuid) {
    return ZTString::IsEqual(catalogUuid, memberUuid) ? ZTString() : memberUuid;
}

} // namespace

int32_t RDInfoAreaController::BeginMaterialWork(ZTMaterialModel& entry) {
    try {
        ZTString catalogUuid, memberUuid;
        entry.GetPath(workPath);
        entry.GetCatalogUuid(catalogUuid);
        entry.GetMaterialUuid(memberUuid);
        workUuid = MemberUuid(catalogUuid, memberUuid);
        workCatalog = OpenFolderCatalog(workPath);
        if (workCatalog && workCatalog->NumberElements()) return 1;
    } catch (...) {
    }
    ResetWorkContext();
    return 0;
}

int32_t RDInfoAreaController::BeginDocumentWork(ZTDocumentModel& entry) {
    try {
        ZTString catalogUuid, memberUuid;
        entry.GetPath(workPath);
        entry.GetCatalogUuid(catalogUuid);
        entry.GetDocumentUuid(memberUuid);
        workUuid = MemberUuid(catalogUuid, memberUuid);
        workCatalog = OpenFolderCatalog(workPath);
        if (workCatalog) return 1;
    } catch (...) {
    }
    ResetWorkContext();
    return 0;
}

int32_t RDInfoAreaController::ReopenWorkCatalog() {
    try {
        if (!workCatalog || IsEmpty(workPath)) return 0;
        auto fresh = OpenFolderCatalog(workPath);
        if (!fresh || !fresh->NumberElements()) return 0;
        workCatalog = fresh;
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t RDInfoAreaController::CollectFolderTags(ZTFolderTagsByItem& out, ZTCatalogData& catalog) {
    // The package's own tags come in under its uuid with the members'.
    return SaveFolderTagsByItem(out, catalog);
}

int32_t RDInfoAreaController::RestoreFolderTags(ZTCatalogData& catalog, SCatalogInfo& info,
                                                const ZTFolderTagsByItem& saved) {
    try {
        const ZTString uuid = info.uuid ? *info.uuid : ZTString();
        const auto found = saved.find(uuid);
        // Nothing kept for the item: its catalog stays as it is.
        if (found == saved.end() || IsEmpty(found->second)) return 1;
        return Zantor::RestoreFolderTags(catalog, info, saved) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void RDInfoAreaController::ListLocalPageFiles(ZTStringList& out) const {
    out.clear();
    try {
        if (IsEmpty(localPageFolder) || !PathExists(localPageFolder)) return;
        for (const char* sub : {"img", "page"}) {
            ZTString folder = localPageFolder;
            AppendPath(folder, ZTString(sub));
            AppendPlainFiles(out, folder);
        }
    } catch (...) {
    }
}

int32_t RDInfoAreaController::OpenKindlePreview() {
    try {
        const auto progress = ZTProgress::Create(3, false);
        if (!workCatalog || IsEmpty(workPath) || !PathExists(workPath) || !workCatalog->IsVersionSupported(ZTString()))
            return 0;
        ZTString file;
        GetKindleDataFolder(file, workPath);
        AppendPath(file, ZTString("kindle.mobi"));
        ZTString previewer;
        ResolveKindlePreviewerPath(previewer);
        if (IsEmpty(previewer)) return 2;
        ZTString folder, title;
        GetParentPath(folder, previewer);
        GetFileTitle(title, previewer);
        // The path goes to the previewer as one argument of its own, never spliced into a command line.
        if (!LaunchApplication(folder, title, {std::make_shared<ZTString>(file)}, kRunThroughShell)) return 0;
        ShowLaunchNotice();
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor::Rhodane
