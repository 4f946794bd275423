/*
 * Keeps one document's details in step between the native view and its web page. Values hang on
 * the view under keys, and a ready flag picks the route: while it is off, getters and setters use
 * that store alone; once it is on, setters also send to the page, and the getters for texts, tags
 * and description files ask it. RegisterDocumentDetailPage has to run first, because it erases the
 * store. The page's initialize command then reads the store with the flag off, turns it on and
 * replays the values through the setters.
 */
#include "hub/documents/RDDocumentDetailPage.h"

#include "hub/browser/RDPageNotifications.h"

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/platform/ZTSystemDialogs.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/view/ZTViewProperties.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/documents/RDProjectPages.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDImageRoutines.h"

namespace Zantor::Rhodane {

// The ready key holds a number, the tag list key a list and the others strings. A key added here
// also belongs in the erase list of RegisterDocumentDetailPage, or its old value survives a new
// registration.
ZTIdentifier DocumentDetailReadyKey, DocumentDetailTitleKey, DocumentDetailCreatedToolKey, DocumentDetailTypeKey,
    DocumentDetailTypeOptionKey, DocumentDetailThumbnailPathKey, DocumentDetailDescriptionKey,
    DocumentDetailMaterialPathKey, DocumentDetailTagListKey;
ZTIdentifier CloseDocumentId;
// A reference rather than a copy: a copy would be taken during static initialization, whose order
// across source files is not fixed.
ZTIdentifier& SaveDocumentId = SaveDocumentNotification;

namespace {

constexpr uint32_t kChooseTitleText = 0x1F0001;
constexpr uint32_t kImageFilterText = 0x1F0002;
constexpr uint32_t kThumbnailFilterText = 0x1F0003;
constexpr uint32_t kThumbnailSizeAlert = 0x1F0009;
constexpr uint32_t kThumbnailUnreadableAlert = 0x1F000A;

bool Ready(const std::shared_ptr<ZTView>& view) { return IsDocumentDetailPageReady(view) != 0; }

ZTString HubText(uint32_t id) {
    ZTString text;
    GetResourceString(text, id, GetHubModule());
    return text;
}

void AskPage(const std::shared_ptr<ZTView>& view, const char* function, ZTString& out) {
    CallPageFunction(view, out, ZTString(function), {});
}

// Clearing matters when the caller reuses a string: without it a missing value would look like
// whatever the string held before.
void StoredOrCleared(const std::shared_ptr<ZTView>& view, const ZTIdentifier& key, ZTString& out) {
    if (!GetViewString(view, key, out)) out = ZTString();
}

// The page answers with one string of quoted, comma-separated items. The caller's list is emptied
// only after the answer has arrived, so a call that throws leaves it as it was.
void AskPageList(const std::shared_ptr<ZTView>& view, const char* function, ZTStringList& out) {
    ZTString answer;
    AskPage(view, function, answer);
    out.clear();
    SplitQuotedCommaList(out, answer);
}

// One button and the plain icon; an alert that cannot be shown is not the page's business.
void ShowHubAlert(uint32_t id) {
    try {
        ShowResourceAlert(id, kAlertOk, 1, 0, GetHubModule());
    } catch (...) {
    }
}

// The chosen thumbnail, when readable and square at the page's size, copied to a file of its own in the
// temporary folder, which the store then names.
void ChooseThumbnail(const std::shared_ptr<ZTView>& view) {
    ZTString chosen;
    if (!ChooseImageFile(chosen, HubText(kThumbnailFilterText))) return;
    uint32_t refusal = 0;
    // Reading may return null or throw, and both end in the unreadable alert; the size is looked
    // at only on a real image. With the size at 240, a 240 by 240 picture passes, 240 by 200 fails
    // on its height and 200 by 200 on its width.
    try {
        auto image = ReadImageFileWithDefaults(chosen);
        if (!image) refusal = kThumbnailUnreadableAlert;
        else if (image->GetWidth() != kDocumentThumbnailSize || image->GetHeight() != image->GetWidth())
            refusal = kThumbnailSizeAlert;
    } catch (...) {
        refusal = kThumbnailUnreadableAlert;
    }
    // The alert waits until the try block is over, so the image has been released before the user
    // sees it.
    if (refusal != 0) {
        ShowHubAlert(refusal);
        return;
    }
    // The name is a new uuid with the chosen file's extension, so a second pick does not overwrite
    // the first, and the page no longer depends on the picked file staying where it was.
    ZTString copy, uuid, extension;
    GetSpecialFolderPath(copy, kSpecialFolderTemporary);
    ZTUuid().ToString(uuid);
    AppendPath(copy, uuid);
    GetExtension(extension, chosen);
    AppendExtension(copy, extension);
    try {
        CopyFileByEvent(copy, chosen);
    } catch (...) {
        // The store keeps naming the earlier thumbnail rather than a file that is not there.
        return;
    }
    // Reached only once the copy exists. The setter shows it when the page is ready and stores it
    // either way.
    SetDocumentDetailPageThumbnailPath(view, copy);
}

} // namespace

// Erasing the ready key along with the values puts the getters back on the store, now empty.
// Anything set on the view before this call is lost, so fill in the document's values afterwards.
void RegisterDocumentDetailPage(const std::shared_ptr<ZTView>& view) {
    SetPageCallback(view, ZTString("selectImage"), OnDocumentDetailSelectImage);
    SetPageCallback(view, ZTString("saveDocument"), RelaySaveDocument);
    SetPageCommandHandler(view, OnDocumentDetailPageCommand);
    for (const ZTIdentifier* key :
         {&DocumentDetailReadyKey, &DocumentDetailTitleKey, &DocumentDetailCreatedToolKey, &DocumentDetailTypeKey,
          &DocumentDetailTypeOptionKey, &DocumentDetailThumbnailPathKey, &DocumentDetailDescriptionKey,
          &DocumentDetailMaterialPathKey, &DocumentDetailTagListKey})
        EraseViewValue(view, *key);
}

// Returns 0 on every path, also for commands it has carried out, so the result does not tell
// whether a name was known.
uint32_t OnDocumentDetailPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& call) {
    ZTString name;
    if (!GetPageCommandName(name, call) || !view) return 0;
    const std::u16string_view command = name.GetView();
    if (command == u"initializeDocumentDetail") {
        // Read from the store also on a reload: the reloaded page has lost what it showed.
        SetDocumentDetailPageReady(view, 0);
        ZTString title, tool, kind, option, thumbnail, description, material;
        GetDocumentDetailPageTitle(view, title);
        GetDocumentDetailPageCreatedTool(view, tool);
        GetDocumentDetailPageDocumentType(view, kind, option);
        GetDocumentDetailPageThumbnailPath(view, thumbnail);
        GetDocumentDetailPageDescription(view, description);
        GetDocumentDetailPageMaterialPath(view, material);
        ZTStringList tags;
        GetDocumentDetailPageTags(view, tags);
        // The flag has to change between the reads and the writes. Set earlier, the getters would
        // ask a page that has nothing to show yet; set later, the setters would only store and the
        // page would stay empty.
        SetDocumentDetailPageReady(view, 1);
        // The folder first: the description's image paths are relative to it.
        SetDocumentDetailPageMaterialPath(view, material);
        SetDocumentDetailPageTitle(view, title);
        SetDocumentDetailPageCreatedTool(view, tool);
        SetDocumentDetailPageDocumentType(view, kind, option);
        SetDocumentDetailPageThumbnailPath(view, thumbnail);
        SetDocumentDetailPageDescription(view, description);
        // The loop runs over copies, so adding a tag cannot disturb it. Each tag is sent to the
        // page but already found in the store, which therefore does not grow with every reload.
        for (const auto& tag : tags)
            if (tag) AddDocumentDetailPageTag(view, *tag);
        // Sent last, so whoever reacts to it finds the flag on and the setters done.
        NotifyPageInitializeComplete(view);
    } else if (command == u"chooseDocumentThumbnail") {
        ChooseThumbnail(view);
    } else if (command == u"closeDocument") {
        view->Notify(CloseDocumentId);
    }
    // "insert_image_path" and every other name: nothing.
    return 0;
}

uint32_t OnDocumentDetailSelectImage(const std::shared_ptr<ZTView>& view, const PageCallParameters& call) {
    ZTString callback;
    // Without a callback name there is no way to hand back the result, so the dialog is not even
    // opened.
    if (!GetPageCallbackName(callback, call) || callback.GetLength() == 0) return 0;
    ZTString chosen;
    int32_t filterIndex = 0;
    if (!RunOpenFileDialog(chosen, filterIndex, ZTString(), HubText(kImageFilterText), ZTString(), 0,
                           HubText(kChooseTitleText)) ||
        chosen.GetLength() == 0)
        return 0;
    // A failure in creating the folder, copying or calling the page ends as 0 instead of an
    // exception leaving the page callback.
    try {
        ZTString extension, uuid, folder, destination, name;
        GetExtension(extension, chosen);
        // Only pictures the framework reads: a page holding the bridge never gets markup or scripts back.
        if (!ZTImageFile::IsSupportedFile(extension)) return 0;
        GetDocumentDetailPageMaterialPath(view, folder);
        // Without a material folder there is no base against which the page could resolve an
        // "img/" address.
        if (folder.GetLength() == 0) return 0;
        AppendPath(folder, ZTString("img"));
        if (!PathExists(folder)) CreateFolderTree(folder);
        ZTUuid().ToString(uuid);
        destination = folder;
        AppendPath(destination, uuid);
        AppendExtension(destination, extension);
        CopyFileByEvent(destination, chosen);
        GetFileName(name, destination);
        ZTString relative("img/");
        relative.Append(name);
        ZTString ignored;
        CallPageFunction(view, ignored, callback, {std::make_shared<ZTString>(relative)});
    } catch (...) {
        return 0;
    }
    return 1;
}

// The command name only has to be present; its text is not compared. The notification carries just
// the id, so a receiver that wants the current values fetches them with the getters.
uint32_t RelaySaveDocument(const std::shared_ptr<ZTView>& view, const PageCallParameters& call) {
    ZTString name;
    if (!GetPageCommandName(name, call) || !view) return 0;
    view->Notify(SaveDocumentId);
    return 1;
}

uint32_t IsDocumentDetailPageReady(const std::shared_ptr<ZTView>& view) { return IsPageReady(view, DocumentDetailReadyKey); }

// Changes only the flag. Nothing is sent to the page here, so values stored earlier reach it only
// when the setters run again, as the initialize command does.
void SetDocumentDetailPageReady(const std::shared_ptr<ZTView>& view, uint32_t value) {
    SetViewUIntValue(view, DocumentDetailReadyKey, value);
}

// The page's answer is not written back: the store keeps the last value given to the setter, which
// is what a reload shows again. The created tool and description work the same way.
void GetDocumentDetailPageTitle(const std::shared_ptr<ZTView>& view, ZTString& out) {
    if (Ready(view)) AskPage(view, "getTitle", out);
    else StoredOrCleared(view, DocumentDetailTitleKey, out);
}

void GetDocumentDetailPageCreatedTool(const std::shared_ptr<ZTView>& view, ZTString& out) {
    if (Ready(view)) AskPage(view, "getCreatedTool", out);
    else StoredOrCleared(view, DocumentDetailCreatedToolKey, out);
}

void GetDocumentDetailPageDescription(const std::shared_ptr<ZTView>& view, ZTString& out) {
    if (Ready(view)) AskPage(view, "getDescription", out);
    else StoredOrCleared(view, DocumentDetailDescriptionKey, out);
}

// No key holds this list, so there is nothing to fall back on before the page is ready. Pass an
// empty vector if old entries must not be taken for an answer.
void GetDocumentDetailPageDescriptionFiles(const std::shared_ptr<ZTView>& view, ZTStringList& out) {
    if (Ready(view)) AskPageList(view, "getDescriptionFileList", out);
}

void GetDocumentDetailPageTags(const std::shared_ptr<ZTView>& view, ZTStringList& out) {
    if (Ready(view)) {
        AskPageList(view, "getTagList", out);
        return;
    }
    ZTStringListPtr stored;
    if (!GetViewStringList(view, DocumentDetailTagListKey, stored) || !stored) return;
    out.clear();
    // New strings are made, so a caller editing its list does not alter the stored tags. A null
    // entry comes out as an empty string.
    for (const auto& tag : *stored) out.push_back(std::make_shared<ZTString>(tag ? *tag : ZTString()));
}

void GetDocumentDetailPageDocumentType(const std::shared_ptr<ZTView>& view, ZTString& kind, ZTString& option) {
    StoredOrCleared(view, DocumentDetailTypeKey, kind);
    StoredOrCleared(view, DocumentDetailTypeOptionKey, option);
}

void GetDocumentDetailPageThumbnailPath(const std::shared_ptr<ZTView>& view, ZTString& out) {
    StoredOrCleared(view, DocumentDetailThumbnailPathKey, out);
}

// Gives the plain path, not the URL sent to the page; OnDocumentDetailSelectImage relies on that
// when it appends its folder and copies files.
void GetDocumentDetailPageMaterialPath(const std::shared_ptr<ZTView>& view, ZTString& out) {
    StoredOrCleared(view, DocumentDetailMaterialPathKey, out);
}

// Sending comes before storing, so if the send throws, the store still holds the previous title.
// The other setters keep this order.
void SetDocumentDetailPageTitle(const std::shared_ptr<ZTView>& view, const ZTString& title) {
    if (Ready(view)) SendPageTexts(view, "setTitle", {title});
    SetViewString(view, DocumentDetailTitleKey, title);
}

void SetDocumentDetailPageCreatedTool(const std::shared_ptr<ZTView>& view, const ZTString& tool) {
    if (Ready(view)) SendPageTexts(view, "setCreatedTool", {tool});
    SetViewString(view, DocumentDetailCreatedToolKey, tool);
}

// Both parts travel in one page call, so the page does not see a new kind with the old option,
// though they are stored under separate keys.
void SetDocumentDetailPageDocumentType(const std::shared_ptr<ZTView>& view, const ZTString& kind, const ZTString& option) {
    if (Ready(view)) SendPageTexts(view, "setDocumentType", {kind, option});
    SetViewString(view, DocumentDetailTypeKey, kind);
    SetViewString(view, DocumentDetailTypeOptionKey, option);
}

void SetDocumentDetailPageThumbnailPath(const std::shared_ptr<ZTView>& view, const ZTString& path) {
    if (Ready(view)) SendPageThumbnail(view, "setThumbnailPath", path);
    SetViewString(view, DocumentDetailThumbnailPathKey, path);
}

void SetDocumentDetailPageDescription(const std::shared_ptr<ZTView>& view, const ZTString& description) {
    if (Ready(view)) SendPageTexts(view, "setDescription", {description});
    SetViewString(view, DocumentDetailDescriptionKey, description);
}

void SetDocumentDetailPageMaterialPath(const std::shared_ptr<ZTView>& view, const ZTString& path) {
    if (Ready(view)) {
        ZTString url("file:///"), slashed;
        url.Append(path);
        url.Append(ZTString("\\"));
        BackslashesToSlashes(slashed, url);
        SendPageTexts(view, "setMaterialPath", {slashed});
    }
    SetViewString(view, DocumentDetailMaterialPathKey, path);
}

void AddDocumentDetailPageTag(const std::shared_ptr<ZTView>& view, const ZTString& tag) {
    if (Ready(view)) SendPageTexts(view, "addTag", {tag});
    if (!view) return;
    ZTStringListPtr stored;
    if (!GetViewStringList(view, DocumentDetailTagListKey, stored) || !stored) {
        stored = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
        // The list is handed to the view while still empty, and the push at the end goes through
        // the pointer with no second store call, so this counts on the view holding the same list
        // object.
        SetViewStringList(view, DocumentDetailTagListKey, stored);
    }
    ZTTagCloudItem item;
    item.SetName(tag);
    for (const auto& existing : *stored)
        if (existing && item.HasName(*existing)) return;
    stored->push_back(std::make_shared<ZTString>(tag));
}

} // namespace Zantor::Rhodane
