#include "hub/documents/RDProjectPages.h"

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/view/ZTViewProperties.h"

namespace Zantor::Rhodane {

ZTIdentifier ProjectBackId;

void BuildPageFileUrl(ZTString& out, const ZTString& path) {
    ZTString url;
    ZTString::Format(url, ZTString("file://%s"), path);
    BackslashesToSlashes(out, url);
}

void SendPageTexts(const std::shared_ptr<ZTView>& view, const char* function, std::initializer_list<ZTString> texts) {
    std::vector<std::shared_ptr<ZTString>> arguments;
    for (const ZTString& text : texts) arguments.push_back(std::make_shared<ZTString>(text));
    ZTString ignored;
    CallPageFunction(view, ignored, ZTString(function), arguments);
}

void SendPageThumbnail(const std::shared_ptr<ZTView>& view, const char* function, const ZTString& path) {
    try {
        if (!PathExists(path) || IsFolder(path)) return;
        ZTString url;
        BuildPageFileUrl(url, path);
        SendPageTexts(view, function, {url});
    } catch (...) {
        // The page keeps its old picture; the path is stored all the same.
    }
}

uint32_t IsPageReady(const std::shared_ptr<ZTView>& view, const ZTIdentifier& key) {
    uint32_t ready = 0;
    GetViewUIntOrZero(view, key, ready);
    return ready;
}

ZTString GetPageText(const std::shared_ptr<ZTView>& view, const ZTIdentifier& key) {
    ZTString text;
    GetViewString(view, key, text);
    return text;
}

void RegisterProjectPage(const std::shared_ptr<ZTView>& view, const SProjectPage& page, PageCommandHandler handler) {
    SetPageCommandHandler(view, std::move(handler));
    EraseViewValue(view, *page.ready);
    for (const SProjectPageSetter& setter : page.setters)
        for (const ZTIdentifier* key : setter.keys) EraseViewValue(view, *key);
}

namespace {

void ApplySetter(const std::shared_ptr<ZTView>& view, const SProjectPage& page, const SProjectPageSetter& setter,
                 const std::vector<ZTString>& values) {
    if (IsPageReady(view, *page.ready) != 0) {
        if (setter.thumbnail) {
            SendPageThumbnail(view, setter.function, values.empty() ? ZTString() : values[0]);
        } else {
            std::vector<std::shared_ptr<ZTString>> arguments;
            for (const ZTString& value : values) arguments.push_back(std::make_shared<ZTString>(value));
            ZTString ignored;
            CallPageFunction(view, ignored, ZTString(setter.function), arguments);
        }
    }
    for (size_t i = 0; i < setter.keys.size() && i < values.size(); ++i) SetViewString(view, *setter.keys[i], values[i]);
}

} // namespace

void SetProjectPageValues(const std::shared_ptr<ZTView>& view, const SProjectPage& page, size_t setter,
                          std::initializer_list<ZTString> values) {
    if (setter >= page.setters.size()) return;
    ApplySetter(view, page, page.setters[setter], std::vector<ZTString>(values));
}

uint32_t HandleProjectPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& call,
                                  const SProjectPage& page) {
    ZTString name;
    if (!GetPageCommandName(name, call) || !view) return 0;
    if (name.GetView() == ZTString(page.initializeCommand).GetView()) {
        // Everything is read before the flag is set, then each setter sends and stores again.
        std::vector<std::vector<ZTString>> values;
        for (const SProjectPageSetter& setter : page.setters) {
            std::vector<ZTString> texts;
            for (const ZTIdentifier* key : setter.keys) texts.push_back(GetPageText(view, *key));
            values.push_back(std::move(texts));
        }
        SetViewUIntValue(view, *page.ready, 1);
        for (size_t i = 0; i < page.setters.size(); ++i) ApplySetter(view, page, page.setters[i], values[i]);
        NotifyPageInitializeComplete(view);
        return 0;
    }
    for (const SProjectPageButton& button : page.buttons)
        if (name.GetView() == ZTString(button.command).GetView()) {
            view->Notify(button.notification->Get());
            break;
        }
    return 0;
}

// ---- The pages' tables ----

namespace {
constexpr const char* kThumbnail = "setProjectThumbnailPath";
}

ZTIdentifier ProjectEpubReadyId, ProjectEpubNameId, ProjectEpubTimeId, ProjectEpubOutputTimeId,
    ProjectEpubThumbnailPathId;
ZTIdentifier OutputEpubId, OpenEpubFolderId;

namespace {
const SProjectPage& EpubPage() {
    static const SProjectPage page{
        "initializeProjectEpub",
        &ProjectEpubReadyId,
        {{"setProject", {&ProjectEpubNameId, &ProjectEpubTimeId}},
         {"setEpub", {&ProjectEpubOutputTimeId}},
         {kThumbnail, {&ProjectEpubThumbnailPathId}, true}},
        {{"backProject", &ProjectBackId}, {"outputEpub", &OutputEpubId}, {"openEpubFolder", &OpenEpubFolderId}}};
    return page;
}
} // namespace

void RegisterProjectEpubPage(const std::shared_ptr<ZTView>& view) {
    RegisterProjectPage(view, EpubPage(), OnProjectEpubPageCommand);
}
void SetProjectEpubPageProject(const std::shared_ptr<ZTView>& view, const ZTString& name, const ZTString& time) {
    SetProjectPageValues(view, EpubPage(), 0, {name, time});
}
void SetProjectEpubPageEpub(const std::shared_ptr<ZTView>& view, const ZTString& time) {
    SetProjectPageValues(view, EpubPage(), 1, {time});
}
void SetProjectEpubPageThumbnailPath(const std::shared_ptr<ZTView>& view, const ZTString& path) {
    SetProjectPageValues(view, EpubPage(), 2, {path});
}
uint32_t OnProjectEpubPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& call) {
    return HandleProjectPageCommand(view, call, EpubPage());
}

ZTIdentifier ProjectFanzineReadyId, ProjectFanzineNameId, ProjectFanzineTimeId, ProjectFanzineOutputTimeId,
    ProjectFanzineUploadTimeId, ProjectFanzineThumbnailPathId, ProjectFanzineUuidId;
ZTIdentifier OutputFanzineId, OpenFanzineFolderId, OpenFanzine3dPreviewId, UploadFanzineId, ViewFanzineWebId;

namespace {
const SProjectPage& FanzinePage() {
    static const SProjectPage page{
        "initializeProjectFanzine",
        &ProjectFanzineReadyId,
        {{"setProject", {&ProjectFanzineNameId, &ProjectFanzineTimeId}},
         {"setFanzine", {&ProjectFanzineOutputTimeId, &ProjectFanzineUploadTimeId}},
         {kThumbnail, {&ProjectFanzineThumbnailPathId}, true},
         {"setUuid", {&ProjectFanzineUuidId}}},
        {{"backProject", &ProjectBackId},
         {"outputFanzine", &OutputFanzineId},
         {"openFanzineFolder", &OpenFanzineFolderId},
         {"openFanzine3dPreview", &OpenFanzine3dPreviewId},
         {"uploadFanzine", &UploadFanzineId},
         {"viewFanzineWeb", &ViewFanzineWebId}}};
    return page;
}
} // namespace

void RegisterProjectFanzinePage(const std::shared_ptr<ZTView>& view) {
    RegisterProjectPage(view, FanzinePage(), OnProjectFanzinePageCommand);
}
void SetProjectFanzinePageProject(const std::shared_ptr<ZTView>& view, const ZTString& name, const ZTString& time) {
    SetProjectPageValues(view, FanzinePage(), 0, {name, time});
}
void SetProjectFanzinePageFanzine(const std::shared_ptr<ZTView>& view, const ZTString& outputTime,
                                  const ZTString& uploadTime) {
    SetProjectPageValues(view, FanzinePage(), 1, {outputTime, uploadTime});
}
void SetProjectFanzinePageThumbnailPath(const std::shared_ptr<ZTView>& view, const ZTString& path) {
    SetProjectPageValues(view, FanzinePage(), 2, {path});
}
void SetProjectFanzinePageUuid(const std::shared_ptr<ZTView>& view, const ZTString& identifier) {
    SetProjectPageValues(view, FanzinePage(), 3, {identifier});
}
uint32_t OnProjectFanzinePageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& call) {
    return HandleProjectPageCommand(view, call, FanzinePage());
}

ZTIdentifier ProjectFanzineWebReadyId, ProjectFanzineWebNameId, ProjectFanzineWebTimeId, ProjectFanzineWebOutputTimeId,
    ProjectFanzineWebUploadTimeId, ProjectFanzineWebUuidId, ProjectFanzineWebAddressId, ProjectFanzineWebThumbnailPathId;
ZTIdentifier CopyWebViewUrlId, DeleteFanzineId;

namespace {
const SProjectPage& FanzineWebPage() {
    static const SProjectPage page{
        "initializeProjectFanzineWeb",
        &ProjectFanzineWebReadyId,
        {{"setProject", {&ProjectFanzineWebNameId, &ProjectFanzineWebTimeId}},
         {"setFanzine", {&ProjectFanzineWebOutputTimeId, &ProjectFanzineWebUploadTimeId}},
         {"setUuid", {&ProjectFanzineWebUuidId}},
         {"setWebView", {&ProjectFanzineWebAddressId}},
         {kThumbnail, {&ProjectFanzineWebThumbnailPathId}, true}},
        {{"backProject", &ProjectBackId}, {"copyWebViewUrl", &CopyWebViewUrlId}, {"deleteFanzine", &DeleteFanzineId}}};
    return page;
}
} // namespace

void RegisterProjectFanzineWebPage(const std::shared_ptr<ZTView>& view) {
    RegisterProjectPage(view, FanzineWebPage(), OnProjectFanzineWebPageCommand);
}
void SetProjectFanzineWebPageProject(const std::shared_ptr<ZTView>& view, const ZTString& name, const ZTString& time) {
    SetProjectPageValues(view, FanzineWebPage(), 0, {name, time});
}
void SetProjectFanzineWebPageFanzine(const std::shared_ptr<ZTView>& view, const ZTString& outputTime,
                                     const ZTString& uploadTime) {
    SetProjectPageValues(view, FanzineWebPage(), 1, {outputTime, uploadTime});
}
void SetProjectFanzineWebPageUuid(const std::shared_ptr<ZTView>& view, const ZTString& identifier) {
    SetProjectPageValues(view, FanzineWebPage(), 2, {identifier});
}
void SetProjectFanzineWebPageWebView(const std::shared_ptr<ZTView>& view, const ZTString& address) {
    SetProjectPageValues(view, FanzineWebPage(), 3, {address});
}
void SetProjectFanzineWebPageThumbnailPath(const std::shared_ptr<ZTView>& view, const ZTString& path) {
    SetProjectPageValues(view, FanzineWebPage(), 4, {path});
}
uint32_t OnProjectFanzineWebPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& call) {
    return HandleProjectPageCommand(view, call, FanzineWebPage());
}

ZTIdentifier ProjectKindleReadyId, ProjectKindleNameId, ProjectKindleTimeId, ProjectKindleOutputTimeId,
    ProjectKindleThumbnailPathId;
ZTIdentifier OutputKindleId, OpenKindleFolderId, OpenKindlePreviewId;

namespace {
const SProjectPage& KindlePage() {
    static const SProjectPage page{
        "initializeProjectKindle",
        &ProjectKindleReadyId,
        {{"setProject", {&ProjectKindleNameId, &ProjectKindleTimeId}},
         {"setKindle", {&ProjectKindleOutputTimeId}},
         {kThumbnail, {&ProjectKindleThumbnailPathId}, true}},
        {{"backProject", &ProjectBackId},
         {"outputKindle", &OutputKindleId},
         {"openKindleFolder", &OpenKindleFolderId},
         {"openKindlePreview", &OpenKindlePreviewId}}};
    return page;
}
} // namespace

void RegisterProjectKindlePage(const std::shared_ptr<ZTView>& view) {
    RegisterProjectPage(view, KindlePage(), OnProjectKindlePageCommand);
}
void SetProjectKindlePageProject(const std::shared_ptr<ZTView>& view, const ZTString& name, const ZTString& time) {
    SetProjectPageValues(view, KindlePage(), 0, {name, time});
}
void SetProjectKindlePageKindle(const std::shared_ptr<ZTView>& view, const ZTString& time) {
    SetProjectPageValues(view, KindlePage(), 1, {time});
}
void SetProjectKindlePageThumbnailPath(const std::shared_ptr<ZTView>& view, const ZTString& path) {
    SetProjectPageValues(view, KindlePage(), 2, {path});
}
uint32_t OnProjectKindlePageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& call) {
    return HandleProjectPageCommand(view, call, KindlePage());
}

ZTIdentifier ProjectKindlePreviewToolReadyId, ProjectKindlePreviewToolBackId;

namespace {
const SProjectPage& KindlePreviewToolPage() {
    static const SProjectPage page{"initializeProjectKindlePreviewtool",
                                   &ProjectKindlePreviewToolReadyId,
                                   {{"setPreviewtoolBack", {&ProjectKindlePreviewToolBackId}}},
                                   {{"backProject", &ProjectBackId}}};
    return page;
}
} // namespace

void RegisterProjectKindlePreviewToolPage(const std::shared_ptr<ZTView>& view) {
    RegisterProjectPage(view, KindlePreviewToolPage(), OnProjectKindlePreviewToolPageCommand);
}
void SetProjectKindlePreviewToolPageBack(const std::shared_ptr<ZTView>& view, const ZTString& target) {
    SetProjectPageValues(view, KindlePreviewToolPage(), 0, {target});
}
uint32_t OnProjectKindlePreviewToolPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& call) {
    return HandleProjectPageCommand(view, call, KindlePreviewToolPage());
}

ZTIdentifier ProjectPrintReadyId, ProjectPrintNameId, ProjectPrintTimeId, ProjectPrintThumbnailPathId,
    ProjectPrintDocumentTypeId, ProjectPrintOutputTimeId;
ZTIdentifier OutputPrintId, GoPrintId;

namespace {
const SProjectPage& PrintPage() {
    static const SProjectPage page{
        "initializeProjectPrint",
        &ProjectPrintReadyId,
        {{"setProject", {&ProjectPrintNameId, &ProjectPrintTimeId}},
         {kThumbnail, {&ProjectPrintThumbnailPathId}, true},
         {"setDocumentType", {&ProjectPrintDocumentTypeId}},
         {"setPrint", {&ProjectPrintOutputTimeId}}},
        {{"backProject", &ProjectBackId}, {"outputPrint", &OutputPrintId}, {"goPrint", &GoPrintId}}};
    return page;
}
} // namespace

void RegisterProjectPrintPage(const std::shared_ptr<ZTView>& view) {
    RegisterProjectPage(view, PrintPage(), OnProjectPrintPageCommand);
}
void SetProjectPrintPageProject(const std::shared_ptr<ZTView>& view, const ZTString& name, const ZTString& time) {
    SetProjectPageValues(view, PrintPage(), 0, {name, time});
}
void SetProjectPrintPageThumbnailPath(const std::shared_ptr<ZTView>& view, const ZTString& path) {
    SetProjectPageValues(view, PrintPage(), 1, {path});
}
void SetProjectPrintPageDocumentType(const std::shared_ptr<ZTView>& view, const ZTString& type) {
    SetProjectPageValues(view, PrintPage(), 2, {type});
}
void SetProjectPrintPagePrint(const std::shared_ptr<ZTView>& view, const ZTString& time) {
    SetProjectPageValues(view, PrintPage(), 3, {time});
}
uint32_t OnProjectPrintPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& call) {
    return HandleProjectPageCommand(view, call, PrintPage());
}

} // namespace Zantor::Rhodane
