// What the user typed into a material or document page, checked before a save or upload, and the
// service's tags of the package merged into the page's tag list.
#include <string>
#include <unordered_set>

#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/net/ContentUploads.h"
#include "framework/net/HTTPSendServices.h"
#include "hub/documents/RDDocumentDetailPage.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaView.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/materials/RDMaterialDetailPage.h"
#include "hub/materials/RDMaterialUploadSettingPage.h"
#include "hub/services/RDContentRequests.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDTextUtilities.h"

namespace Zantor::Rhodane {

namespace {

// Checks the fields of a material or document page, merges the service's tags into the page's list
// and opens the upload-setting page for the package being worked on. The three controller methods
// work on the shared workCatalog and pageView, and pageMode tells CheckUploadForm which page's
// readers to use. Exceptions do not leave them: they become the answer 0.
constexpr int32_t kTitleLimit = 40, kLeadLimit = 500, kTagLimit = 20;
// The service address of the upload-setting page.
constexpr uint32_t kUploadSettingPageString = 0x220005;

// Any other mode, the upload-setting page's 4 included, is read with the document page's
// functions.
bool IsMaterialForm(int32_t pageMode) { return pageMode == 1 || pageMode == 3; }

// Tags are checked only when the list has entries and its first one is not empty.
bool AreTagsAcceptable(const ZTStringList& tags) {
    if (tags.empty() || !tags.front() || IsEmpty(*tags.front())) return true;
    // A tag of 20 units passes and one of 21 fails the whole list; null entries are passed over.
    for (const auto& tag : tags)
        if (tag && tag->GetLength() > kTagLimit) return false;
    return true;
}

// No picture, a missing file and the package's own thumbnail all pass whatever the extension; only
// another existing file has to be a jpg or jpeg.
bool IsThumbnailAcceptable(const ZTString& path, const ZTString& ownThumbnail) {
    if (IsEmpty(path) || !PathExists(path) || IsSamePathText(path, ownThumbnail)) return true;
    return HasExtension(path, ZTString("jpg")) || HasExtension(path, ZTString("jpeg"));
}

} // namespace

// Answers 1 when every field is acceptable. The first field that fails ends the check with 0, and
// the answer does not tell which one it was.
int32_t RDInfoAreaController::CheckUploadForm() {
    try {
        if (!workCatalog) return 0;
        // The copy keeps the view alive while its fields are read, even if pageView is replaced
        // meanwhile.
        const std::shared_ptr<ZTView> page = pageView;
        const bool material = IsMaterialForm(pageMode);
        ZTString title;
        if (material)
            GetMaterialDetailTitle(page, title);
        else
            GetDocumentDetailPageTitle(page, title);
        // The title is the one required field: 40 units pass, while 41 or none fail.
        if (IsEmpty(title) || title.GetLength() > kTitleLimit) return 0;
        // Only the material page has a lead, and an empty one passes.
        if (material) {
            ZTString lead;
            GetMaterialDetailLead(page, lead);
            if (lead.GetLength() > kLeadLimit) return 0;
        }
        ZTStringList tags;
        if (material)
            GetMaterialDetailTagList(page, tags);
        else
            GetDocumentDetailPageTags(page, tags);
        if (!AreTagsAcceptable(tags)) return 0;
        ZTString thumbnail;
        if (material)
            GetStoredMaterialDetailThumbnailPath(page, thumbnail);
        else
            GetDocumentDetailPageThumbnailPath(page, thumbnail);
        // temporaryFilePath serves as the package's own thumbnail here, so an unchanged picture is
        // not held to the jpg rule.
        return IsThumbnailAcceptable(thumbnail, temporaryFilePath) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Page tags come first in their order, then the service's tags not yet seen: page a, b and server
// b, c, c give a, b, c. The entries are new strings, so changing them leaves both inputs alone.
void RDInfoAreaController::MergeTagLists(ZTStringList& out, const ZTStringList& pageTags,
                                         const ZTStringList& serverTags) {
    // Cleared before the inputs are read, so out must not be the same list as either of them.
    out.clear();
    // One look-up per tag, on the window's thread, and no more from a reply than the page can use.
    std::unordered_set<std::u16string> seen;
    for (const auto& tag : pageTags)
        if (tag) {
            // Page tags are copied even when repeated; only the service's tags are filtered
            // against the set.
            out.push_back(std::make_shared<ZTString>(*tag));
            seen.emplace(tag->GetView());
        }
    size_t added = 0;
    for (const auto& tag : serverTags) {
        // Counts tags actually added, so duplicates in the reply do not use up the limit.
        if (added == kServerTagLimit) break;
        if (!tag || !seen.emplace(tag->GetView()).second) continue;
        out.push_back(std::make_shared<ZTString>(*tag));
        ++added;
    }
}

// Answers 1 after a merge, and also when there is no usable sign-in, in which case the page's list
// stays as it was. Everything else that prevents the merge gives 0.
int32_t RDInfoAreaController::MergeServerTags() {
    try {
        if (!workCatalog) return 0;
        const ZTExchangeDeadlineScope deadline(kWindowRequestDeadline);
        if (!pageView) ReplacePageView(GetView());
        ZTString token, jumpPage;
        int32_t jumped = 0;
        if (!EnsureLoggedIn(token, jumpPage, jumped) || jumped || IsEmpty(token)) return 1;

        ZTString target;
        GetSpecialFolderPath(target, 5);
        AppendPath(target, ZTString("info.xml"));
        // Removes the file of an earlier call, so that old information cannot be read as this
        // reply.
        if (PathExists(target) && !IsFolder(target)) DeleteFile(target);

        SCatalogInfo info;
        if (!InitCatalogInfo(info) || !workCatalog->ReadCatalogInfo(info, workUuid)) return 0;
        // The same identifier goes into the request and later finds the entry in the downloaded
        // list; the package's own uuid steps in when workUuid is empty.
        const ZTString uuid = !IsEmpty(workUuid) ? workUuid : (info.uuid ? *info.uuid : ZTString());
        ZTString contentId;
        ZTString::Format(contentId, ZTString("%d"), ZTStringFormatParameter(info.contentId));
        {
            // The block limits this deadline to the download of the document.
            const ZTExchangeDeadlineScope documents(kPackageDocumentDeadline);
            if (FetchContentInfo(target, token, contentId, uuid) != 1) return 0;
        }

        ZTCatalogData downloaded;
        SCatalogInfo server;
        if (!downloaded.LoadInfoList(target) || !InitCatalogInfo(server) || !downloaded.ReadCatalogInfo(server, uuid))
            return 0;
        if (!server.tags || server.tags->empty()) return 0;

        // The page's tags are read after the download, so the merge starts from what the page
        // holds at this moment.
        const std::shared_ptr<ZTView> page = pageView;
        ZTStringList pageTags, merged;
        GetMaterialDetailTagList(page, pageTags);
        MergeTagLists(merged, pageTags, *server.tags);
        ReplaceMaterialDetailTagList(page, merged);
        return 1;
    } catch (...) {
        return 0;
    }
}

// The package is checked before the page view is replaced, so a refusal with 0 there leaves the
// current page standing.
int32_t RDInfoAreaController::OpenMaterialUploadSettingPage() {
    try {
        const ZTExchangeDeadlineScope deadline(kWindowRequestDeadline);
        const auto progress = ZTProgress::Create(3, false);
        if (!workCatalog || IsEmpty(workPath) || !PathExists(workPath)) return 0;
        SCatalogInfo info;
        if (!workCatalog->IsVersionSupported(ZTString()) || !InitCatalogInfo(info) ||
            !workCatalog->ReadCatalogInfo(info, workUuid))
            return 0;
        // A content the service no longer holds as such (states 4 and 5) is uploaded anew.
        const int32_t contentId = info.contentId;
        bool update = false;
        if (contentId != 0) {
            ZTString text;
            ZTString::Format(text, ZTString("%d"), ZTStringFormatParameter(contentId));
            const int32_t state = RequestContentMetadata(text);
            // For content 1234, state 2 opens the address with "?contentid=1234", while state 5
            // opens the plain address as for a new upload.
            update = state != 4 && state != 5;
        }
        ReplacePageView(GetView());
        const std::shared_ptr<ZTView> view = pageView;
        RegisterMaterialUploadSettingPage(view);
        ZTString address;
        BuildServiceUrl(address, kUploadSettingPageString);
        if (update) {
            // Format writes into address, so the text it reads from has to be a separate copy.
            const ZTString base = address;
            ZTString::Format(address, ZTString("%s?contentid=%d"), base, ZTStringFormatParameter(contentId));
            editContentId = contentId;
        }
        OpenUrlInWebView(view, address);
        SetMaterialUploadTitle(view, info.name ? *info.name : ZTString());
        ShowOnlyView(view, true);
        // Set last, so a step that throws leaves the previous mode in force.
        pageMode = 4;
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor::Rhodane
