// The page openers of the package in the work context: the checks every opener makes before it replaces
// the page, and the pages that need nothing more.
#include <cstdio>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/DocumentOutput.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/documents/RDProjectIndexPage.h"
#include "hub/documents/RDProjectPages.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

constexpr int32_t kThumbnailSize = 240;

struct SProjectPageKind {
    int32_t kind;
    int32_t pageIndex;
    void (*registerPage)(const std::shared_ptr<ZTView>&);
};

constexpr SProjectPageKind kProjectPageKinds[] = {
    {7, 0, RegisterProjectIndexPage},        {8, 1, RegisterProjectFanzinePage},
    {9, 2, RegisterProjectFanzineWebPage},   {11, 3, RegisterProjectKindlePage},
    {13, 4, RegisterProjectKindlePreviewToolPage}, {14, 5, RegisterProjectEpubPage},
    {16, 6, RegisterProjectPrintPage},
};

const SProjectPageKind* FindProjectPageKind(int32_t kind) {
    for (const auto& k : kProjectPageKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// "%4d-%02d-%02d %02d:%02d"; empty for a date that was not had.
ZTString PageDate(const SDateTime& date) {
    if (date.year == 0) return ZTString();
    char text[40];
    std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d", date.year, date.month, date.day, date.hour,
                  date.minute);
    return ZTString(text);
}

ZTString OutputDate(const ZTString& folder, bool has, void (*read)(const ZTString&, SDateTime&)) {
    if (!has) return ZTString();
    SDateTime date;
    read(folder, date);
    return PageDate(date);
}

ZTString FileDate(const ZTString& path) {
    if (IsEmpty(path) || !PathExists(path)) return ZTString();
    SDateTime creation, access, write;
    GetFileTimes(creation, access, write, path);
    return PageDate(write);
}

ZTString Text(const ZTSharedText& text) { return text ? *text : ZTString(); }

// The sibling applications offered for a document kind, in the page's order (texts compare exactly).
void OfferSiblings(const std::shared_ptr<ZTView>& page, const ZTString& kind) {
    auto is = [&kind](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (ZTString::IsEqual(kind, ZTString(name))) return true;
        return false;
    };
    if (is({"velmorapage", "velmorawork"})) {
        SetProjectIndexPageStartupVelmora(page, 1);
        if (is({"velmorawork"})) SetProjectIndexPageStartupBrisel(page, 1);
    }
    if (is({"quilvaneformat"}) || is({"velmorawork2"})) {
        SetProjectIndexPageStartupVelmora(page, 1);
        SetProjectIndexPageStartupBrisel(page, 1);
    }
    if (is({"ostranework"}) || is({"ostranefeature", "ostranecharacter", "ostranebg", "ostraneobject"}))
        SetProjectIndexPageStartupOstrane(page, 1);
    if (is({"tamvoro"}) || is({"tdv"})) SetProjectIndexPageStartupVelmora(page, 1);
}

} // namespace

int32_t RDInfoAreaController::WritePageThumbnail(const ZTCatalogData& catalog, const ZTString& folder,
                                                 const ZTString& item) {
    ZTStringList thumbnails, descriptions;
    CollectItemFileRefs(thumbnails, descriptions, catalog, item);
    if (!IsEmpty(temporaryFilePath) && PathExists(temporaryFilePath) && !IsFolder(temporaryFilePath))
        DeleteFile(temporaryFilePath);
    ZTString source;
    if (!thumbnails.empty() && thumbnails.front()) ResolveItemFile(source, *thumbnails.front(), folder);
    ZTString name, path;
    ZTUuid().ToString(name);
    name.Append(ZTString(".jpg"));
    GetSpecialFolderPath(path, 5);
    AppendPath(path, name);
    temporaryFilePath = path;
    if (thumbnails.empty()) return 0;
    return WriteItemThumbnail(source, temporaryFilePath, kThumbnailSize, kThumbnailSize);
}

void RDInfoAreaController::OpenLocalPageFile(const ZTString& path) {
    ZTString slashed;
    BackslashesToSlashes(slashed, path);
    OpenLocalFileInWebView(pageView, slashed);
}

int32_t RDInfoAreaController::OpenProjectPage(int32_t kind, int32_t keepPrevious, const ZTString& backTarget) {
    try {
        const auto progress = ZTProgress::Create(3, false);
        const ZTString path = workPath, uuid = workUuid;
        SCatalogInfo info;
        std::shared_ptr<ZTDocumentModel> entry;
        ZTString data;
        if (kind != 13) {
            if (!workCatalog) return 0;
            const auto documents = GetDocumentManageModel();
            const auto manager = documents ? documents->GetManager() : nullptr;
            if (!manager || !PathExists(path) || !workCatalog->IsVersionSupported(ZTString())) return 0;
            if (!InitCatalogInfo(info) || !workCatalog->ReadCatalogInfo(info, uuid)) return 0;
            entry = manager->FindModel(path, uuid);
            if (!entry) entry = manager->FindOrCreateModel(path, uuid, true, false);
            if (!entry) return 0;
            workCatalog->GetMainDataPath(data);
            if (IsRelativePath(data)) {
                const ZTString reference = data;
                ResolveItemFile(data, reference, path);
            }
            if (!HasCloudHuskMarker(path) && !PathExists(data)) return 7;
            // The item: the member, the catalog element of a catalog of catalogs, else the package's item.
            const ZTString item = !IsEmpty(uuid) || workCatalog->IsTypeCatalog() ? uuid : Text(info.uuid);
            if (!WritePageThumbnail(*workCatalog, path, item)) return 0;
        }
        const SProjectPageKind* page = FindProjectPageKind(kind);
        if (!page) return 0;

        ReplacePageView(GetView());
        const std::shared_ptr<ZTView> view = pageView;
        page->registerPage(view);
        const ZTString name = Text(info.name), kindText = Text(info.type), itemUuid = Text(info.uuid);
        switch (kind) {
        case 7: {
            SDateTime record;
            const auto modifier = entry->GetModifier();
            if (modifier) modifier->GetUpdateTime(record, false);
            SetProjectIndexPageProject(view, name, modifier ? PageDate(record) : ZTString());
            SetProjectIndexPageThumbnailPath(view, temporaryFilePath);
            SetProjectIndexPageDocumentType(view, kindText, ZTString("0"));
            OfferSiblings(view, kindText);
            int32_t status = 0;
            if (HasCloudSyncMarker(path))
                status = entry->GetCatalogContentId() == 0 ? 1 : HasCloudHuskMarker(path) ? 2 : 3;
            ZTString stamp;
            ReadCloudUpdateStamp(stamp, path);
            SetProjectIndexPageCloudStatus(view, status, stamp);
            break;
        }
        case 8:
        case 9: {
            const ZTString output = OutputDate(path, HasPsdFile(path), GetFanzineOutputDate);
            // The upload's own date is not kept apart from the record yet.
            const ZTString upload;
            if (kind == 8) {
                SetProjectFanzinePageProject(view, name, FileDate(data));
                SetProjectFanzinePageUuid(view, itemUuid);
                SetProjectFanzinePageFanzine(view, output, upload);
                SetProjectFanzinePageThumbnailPath(view, temporaryFilePath);
            } else {
                ZTString address;
                ReadFanzineUploadedText(address, path);
                SetProjectFanzineWebPageProject(view, name, FileDate(data));
                SetProjectFanzineWebPageUuid(view, itemUuid);
                SetProjectFanzineWebPageFanzine(view, output, upload);
                SetProjectFanzineWebPageWebView(view, address);
                SetProjectFanzineWebPageThumbnailPath(view, temporaryFilePath);
            }
            break;
        }
        case 11:
            SetProjectKindlePageProject(view, name, FileDate(data));
            if (HasKindleFile(path)) SetProjectKindlePageKindle(view, OutputDate(path, true, GetKindleOutputDate));
            SetProjectKindlePageThumbnailPath(view, temporaryFilePath);
            break;
        case 13:
            SetProjectKindlePreviewToolPageBack(view, backTarget);
            previewBackTarget = backTarget;
            break;
        case 14:
            SetProjectEpubPageProject(view, name, FileDate(data));
            if (HasEpubFile(path)) SetProjectEpubPageEpub(view, OutputDate(path, true, GetEpubOutputDate));
            SetProjectEpubPageThumbnailPath(view, temporaryFilePath);
            break;
        case 16:
            SetProjectPrintPageProject(view, name, FileDate(data));
            if (HasPrintProject(path)) SetProjectPrintPagePrint(view, OutputDate(path, true, GetPrintOutputDate));
            SetProjectPrintPageThumbnailPath(view, temporaryFilePath);
            SetProjectPrintPageDocumentType(view, kindText);
            break;
        default: break;
        }
        ZTString file;
        GetProjectPagePath(file, page->pageIndex);
        OpenLocalPageFile(file);
        ShowOnlyView(view, true);
        if (kind != 7 && kind != 13 && !keepPrevious) pageSubMode = pageMode;
        pageMode = kind;
        return 1;
    } catch (...) {
        return 0;
    }
}

// The page shows the material's thumbnail, which is not rendered here yet: the page stays as it is.
int32_t RDInfoAreaController::OpenMaterialIndexPage(int32_t) { return 0; }

} // namespace Zantor::Rhodane
