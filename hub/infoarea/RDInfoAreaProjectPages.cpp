// The page openers of the package in the work context: the checks every opener makes before it replaces
// the page, and the pages that need nothing more.
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTStringFormatParameter.h"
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
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/net/SignInState.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/materials/RDMaterialDetailPage.h"
#include "hub/documents/RDDocumentDetailPage.h"
#include "hub/documents/RDProjectIndexPage.h"
#include "hub/documents/RDProjectPages.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

// Builds and shows the pages of the package in the work context. An opener checks workCatalog and
// the files under workPath, writes a thumbnail, puts a new view in pageView, registers the page's
// handlers on it, hands over the values and then loads the page's local file. The page shown is
// recorded in pageMode and the one to go back to in pageSubMode, both set last so that a failed
// opening leaves them alone. The openers answer 1 for a shown page, 7 for a missing main data file
// and 0 for other failures.
struct SProjectPageKind {
    int32_t kind;
    int32_t pageIndex;
    void (*registerPage)(const std::shared_ptr<ZTView>&);
};

// Ties a page kind to its file index and its register function. Kinds 10, 12 and 15, which the
// output commands compare with pageSubMode, have no row, so OpenProjectPage answers 0 for them.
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

// Without the output file the date is an empty text and the reader is not called.
ZTString OutputDate(const ZTString& folder, bool has, void (*read)(const ZTString&, SDateTime&)) {
    if (!has) return ZTString();
    SDateTime date;
    read(folder, date);
    return PageDate(date);
}

// Gives the last write time. A missing file gives an empty text, which happens for a cloud husk:
// OpenProjectPage lets it through without its main data file.
ZTString FileDate(const ZTString& path) {
    if (IsEmpty(path) || !PathExists(path)) return ZTString();
    SDateTime creation, access, write;
    GetFileTimes(creation, access, write, path);
    return PageDate(write);
}

// The sibling applications offered for a document kind, in the page's order (texts compare exactly).
void OfferSiblings(const std::shared_ptr<ZTView>& page, const ZTString& kind) {
    // True when the kind equals one of the names.
    auto is = [&kind](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (ZTString::IsEqual(kind, ZTString(name))) return true;
        return false;
    };
    // "velmorapage" offers Velmora alone, "velmorawork" Velmora and Brisel. A kind that matches
    // none of the tests in this function offers nothing.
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

// Leaves its result in temporaryFilePath: the new picture's path, or an empty text when there is
// no source or the write failed. Callers read the field right after the call.
void RDInfoAreaController::WritePageThumbnail(const ZTCatalogData& catalog, const ZTString& folder,
                                              const ZTString& item, const SCatalogInfo& info, int32_t kind) {
    ZTStringList thumbnails, descriptions;
    CollectItemFileRefs(thumbnails, descriptions, catalog, item);
    // The field owns one picture at a time, so the last one is deleted before its path is
    // forgotten.
    if (!IsEmpty(temporaryFilePath) && PathExists(temporaryFilePath) && !IsFolder(temporaryFilePath))
        DeleteFile(temporaryFilePath);
    ZTString source;
    if (!thumbnails.empty() && thumbnails.front()) ResolveItemFile(source, *thumbnails.front(), folder);
    ZTString name, path;
    // A fresh uuid names the file, so its path differs from that of the picture shown before.
    ZTUuid().ToString(name);
    name.Append(ZTString(".jpg"));
    GetSpecialFolderPath(path, 5);
    AppendPath(path, name);
    // Cleared before the early return and the write, so a failure cannot leave the path of the
    // deleted picture behind.
    temporaryFilePath.Clear();
    if (thumbnails.empty() || IsEmpty(source)) return;
    if (WriteItemThumbnail(path, source, ToneOf(info), kind)) {
        temporaryFilePath = path;
        return;
    }
    // What a failed write left behind is no thumbnail.
    if (PathExists(path) && !IsFolder(path)) DeleteFile(path);
}

// Works on pageView, so ReplacePageView has to come first. "C:\a\b.html" is handed on as
// "C:/a/b.html".
void RDInfoAreaController::OpenLocalPageFile(const ZTString& path) {
    ZTString slashed;
    BackslashesToSlashes(slashed, path);
    OpenLocalFileInWebView(pageView, slashed);
}

void RDInfoAreaController::OpenMemberPageFile(const ZTString& path) {
    // The query is added for a member of a type catalog, which needs its uuid to be told apart;
    // any other package opens as a plain local file.
    if (IsEmpty(workUuid) || !workCatalog || !workCatalog->IsTypeCatalog()) return OpenLocalPageFile(path);
    // The query follows the escaped path; the uuid, the catalog's text, is encoded so that it stays one value.
    ZTString slashed, address, uuid;
    BackslashesToSlashes(slashed, path);
    URLEncode(uuid, workUuid);
    // A uuid text "a&b" arrives as "?uuid=a%26b"; unencoded, the "&" would end the value after
    // "a".
    ZTString::Format(address, ZTString("%s?uuid=%s"), MakeFileUrl(slashed), uuid);
    OpenUrlInWebView(pageView, address);
}

// A uuid in the work context wins. Without one, a type catalog gives an empty text, and a single
// package gives the uuid of its own record.
ZTString RDInfoAreaController::PageItemUuid(const SCatalogInfo& info) const {
    if (!IsEmpty(workUuid) || (workCatalog && workCatalog->IsTypeCatalog())) return workUuid;
    return PageText(info.uuid);
}

// Needs the page's view in pageView. Answers 0 when the archive cannot be unpacked; a package
// without a description, or with one that is not readable as UTF-8, still gives 1 and opens
// without the text.
int32_t RDInfoAreaController::ShowItemDescription(const ZTStringList& descriptions, bool material) {
    const std::shared_ptr<ZTView> view = pageView;
    ClearPageWorkFolder();
    ZTString folder, name;
    GetSpecialFolderPath(folder, 5);
    ZTUuid().ToString(name);
    AppendPath(folder, name);
    if (!PathExists(folder)) CreateFolder(folder);
    // Recorded before the unpacking, so the folder stays known to the controller even when that
    // fails.
    localPageFolder = folder;
    if (material)
        SetMaterialDetailMaterialPath(view, folder);
    else
        SetDocumentDetailPageMaterialPath(view, folder);
    // Emptied first, so that the early returns below do not leave the text of the item shown
    // before.
    descriptionText.Clear();
    ZTString archive;
    if (descriptions.empty() || !descriptions.front() || !ResolveItemFile(archive, *descriptions.front(), workPath))
        return 1;
    // Unpacked only inside the fresh folder; the page gets the description as text.
    if (ExtractFilesArchive(nullptr, folder, archive, nullptr) != 1) return 0;
    ZTString indexPath = folder, text;
    AppendPath(indexPath, ZTString("index.html"));
    ZTData bytes;
    ReadFileContent(bytes, indexPath);
    try {
        UTF8ToString(text, bytes);
        if (material)
            SetMaterialDetailDescription(view, text);
        else
            SetDocumentDetailPageDescription(view, text);
        // Set after the page has taken the text; if the decoding or the setter throws, the field
        // stays empty.
        descriptionText = text;
    } catch (...) {
    }
    return 1;
}

// backTarget matters for kind 13 alone. keepPrevious, when not 0, leaves pageSubMode as it is, for
// reopening a page in place. Exceptions are caught and answered with 0.
int32_t RDInfoAreaController::OpenProjectPage(int32_t kind, int32_t keepPrevious, const ZTString& backTarget) {
    try {
        const auto progress = ZTProgress::Create(3, false);
        const ZTString path = workPath, uuid = workUuid;
        SCatalogInfo info;
        std::shared_ptr<ZTDocumentModel> entry;
        ZTString data;
        // Kind 13 shows a tool page and needs no package, so info, entry and data stay empty for
        // it; its branch in the switch must not use them.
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
                // data is both the input and the output of the call, so the relative path is
                // copied first.
                const ZTString reference = data;
                ResolveItemFile(data, reference, path);
            }
            // A husk is a package whose main data may be absent, so the marker excuses the missing
            // file.
            if (!HasCloudHuskMarker(path) && !PathExists(data)) return 7;
            WritePageThumbnail(*workCatalog, path, PageItemUuid(info), info, 0);
        }
        // Looked up before the view is replaced, so an unknown kind leaves the shown page
        // standing.
        const SProjectPageKind* page = FindProjectPageKind(kind);
        if (!page) return 0;

        ReplacePageView(GetView());
        // Held locally so that all values go to the view that was registered, whatever happens to
        // pageView meanwhile.
        const std::shared_ptr<ZTView> view = pageView;
        page->registerPage(view);
        const ZTString name = PageText(info.name), kindText = PageText(info.type), itemUuid = PageText(info.uuid);
        switch (kind) {
        case 7: {
            SDateTime record;
            const auto modifier = entry->GetModifier();
            if (modifier) modifier->GetUpdateTime(record, false);
            // Without a modifier there is no update time, and the date is passed as an empty text.
            SetProjectIndexPageProject(view, name, modifier ? PageDate(record) : ZTString());
            SetProjectIndexPageThumbnailPath(view, temporaryFilePath);
            SetProjectIndexPageDocumentType(view, kindText, ZTString("0"));
            OfferSiblings(view, kindText);
            int32_t status = 0;
            // Status 0 means no sync marker, 1 synced but without a content id yet, 2 a husk, 3 a
            // full copy. The id is tested first, so a husk with id 0 gives 1.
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
            // Set when the file exists; otherwise the page is told nothing of an output. The EPUB
            // and print branches do the same.
            if (HasKindleFile(path)) SetProjectKindlePageKindle(view, OutputDate(path, true, GetKindleOutputDate));
            SetProjectKindlePageThumbnailPath(view, temporaryFilePath);
            break;
        case 13:
            SetProjectKindlePreviewToolPageBack(view, backTarget);
            // The controller keeps the target as well as the page.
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
        // Going from page 7 to 8 with keepPrevious 0 gives pageSubMode 7 and pageMode 8. Kinds 7
        // and 13 leave pageSubMode alone, and the copy must come before pageMode is overwritten.
        if (kind != 7 && kind != 13 && !keepPrevious) pageSubMode = pageMode;
        pageMode = kind;
        return 1;
    } catch (...) {
        return 0;
    }
}

// Follows the same path as OpenProjectPage, but reads the catalog from disk again and also hands
// over the description and tags. It shares the answers 1, 7 and 0.
int32_t RDInfoAreaController::OpenDocumentDetailPage() {
    try {
        const auto progress = ZTProgress::Create(3, false);
        const ZTString path = workPath, uuid = workUuid;
        const auto documents = GetDocumentManageModel();
        const auto manager = documents ? documents->GetManager() : nullptr;
        if (!workCatalog || !manager || !PathExists(path)) return 0;
        // The page shows the package as it is on disk now.
        auto reloaded = std::make_shared<ZTCatalogData>();
        if (reloaded->Open(&path, 1, ZTString()) == 0) return 0;
        // Swapped in after a successful open, so a package that cannot be read leaves the old
        // catalog in the work context.
        workCatalog = reloaded;

        ReplacePageView(GetView());
        const std::shared_ptr<ZTView> view = pageView;
        RegisterDocumentDetailPage(view);
        SCatalogInfo info;
        if (!workCatalog->IsVersionSupported(ZTString()) || !InitCatalogInfo(info) ||
            !workCatalog->ReadCatalogInfo(info, uuid))
            return 0;
        std::shared_ptr<ZTDocumentModel> entry = manager->FindModel(path, uuid);
        if (!entry) entry = manager->FindOrCreateModel(path, uuid, true, false);
        if (!entry) return 0;
        ZTString data;
        workCatalog->GetMainDataPath(data);
        if (IsRelativePath(data)) {
            const ZTString reference = data;
            ResolveItemFile(data, reference, path);
        }
        if (!PathExists(data) && !HasCloudHuskMarker(path)) return 7;

        const ZTString kind = PageText(info.type);
        const std::u16string_view k = kind.GetView();
        // The flag is "0" by default and "1" for a Velmora work with collaboration files. The
        // external link is tested last and overrides both, so a linked collaboration work gets
        // "2".
        ZTString flag("0");
        if ((k == u"velmorawork" || k == u"velmorawork2") && !IsEmpty(data) && HasCollaborationFiles(data))
            flag = ZTString("1");
        if (ReadExternalLinkId(path) == 1) flag = ZTString("2");
        SetDocumentDetailPageCreatedTool(view, PageText(info.ornUuid));
        SetDocumentDetailPageDocumentType(view, kind, flag);

        ZTStringList thumbnails, descriptions;
        // The same item serves the description and the thumbnail, so both belong to one member of
        // the package.
        const ZTString item = PageItemUuid(info);
        CollectItemFileRefs(thumbnails, descriptions, *workCatalog, item);
        WritePageThumbnail(*workCatalog, path, item, info, 0);
        SetDocumentDetailPageThumbnailPath(view, temporaryFilePath);
        // This ends the opening before the page file is loaded and before the modes change.
        if (!ShowItemDescription(descriptions, false)) return 0;
        SetDocumentDetailPageTitle(view, PageText(info.name));
        // The tag list may be absent and may hold null entries; both are passed over.
        if (info.tags)
            for (const auto& tag : *info.tags)
                if (tag) AddDocumentDetailPageTag(view, *tag);

        ZTString file;
        GetProjectEditPagePath(file);
        OpenMemberPageFile(file);
        ShowOnlyView(view, true);
        // Unlike OpenProjectPage this has no exception: opened from mode 4, it leaves pageSubMode
        // 4 and pageMode 6. Swapping the two lines would give 6 and 6.
        pageSubMode = pageMode;
        pageMode = 6;
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor::Rhodane
