#pragma once
// The document detail page's native side: the title, creator tool, document type, thumbnail, description
// with its image folder, and tags of one document, kept on the page view until the page is ready and then
// read from and sent to the page; the thumbnail and description image choices; close and save.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "hub/browser/RDPageBridge.h"

namespace Zantor {
class ZTView;
}

namespace Zantor::Rhodane {

extern ZTIdentifier DocumentDetailReadyKey, DocumentDetailTitleKey, DocumentDetailCreatedToolKey,
    DocumentDetailTypeKey, DocumentDetailTypeOptionKey, DocumentDetailThumbnailPathKey, DocumentDetailDescriptionKey,
    DocumentDetailMaterialPathKey, DocumentDetailTagListKey;
extern ZTIdentifier CloseDocumentId;
// The main pages' save notification: one id for both senders.
extern ZTIdentifier& SaveDocumentId;

// The thumbnail a page may choose is exactly this many pixels wide and high.
constexpr int32_t kDocumentThumbnailSize = 240;

void RegisterDocumentDetailPage(const std::shared_ptr<ZTView>& view);
uint32_t OnDocumentDetailPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& call);
// Copies a chosen image into the material folder's "img" folder and answers the page's callback with its
// relative path: 1 then, 0 when nothing was copied or called.
uint32_t OnDocumentDetailSelectImage(const std::shared_ptr<ZTView>& view, const PageCallParameters& call);
// A control notification SaveDocumentId from the page view: 1, or 0 without a command name or a view.
uint32_t RelaySaveDocument(const std::shared_ptr<ZTView>& view, const PageCallParameters& call);

uint32_t IsDocumentDetailPageReady(const std::shared_ptr<ZTView>& view);
void SetDocumentDetailPageReady(const std::shared_ptr<ZTView>& view, uint32_t value);

// Ready: the page's answer; else the stored value, cleared when none.
void GetDocumentDetailPageTitle(const std::shared_ptr<ZTView>& view, ZTString& out);
void GetDocumentDetailPageCreatedTool(const std::shared_ptr<ZTView>& view, ZTString& out);
void GetDocumentDetailPageDescription(const std::shared_ptr<ZTView>& view, ZTString& out);
// Ready: the page's list; else the vector is left as it was.
void GetDocumentDetailPageDescriptionFiles(const std::shared_ptr<ZTView>& view, ZTStringList& out);
// Ready: the page's list; else copies of the stored tags when a list is stored, the vector untouched when not.
void GetDocumentDetailPageTags(const std::shared_ptr<ZTView>& view, ZTStringList& out);
// Always the stored values (the page is never asked), each cleared when none.
void GetDocumentDetailPageDocumentType(const std::shared_ptr<ZTView>& view, ZTString& kind, ZTString& option);
void GetDocumentDetailPageThumbnailPath(const std::shared_ptr<ZTView>& view, ZTString& out);
void GetDocumentDetailPageMaterialPath(const std::shared_ptr<ZTView>& view, ZTString& out);

// Each sends its page function when the page is ready, then stores.
void SetDocumentDetailPageTitle(const std::shared_ptr<ZTView>& view, const ZTString& title);
void SetDocumentDetailPageCreatedTool(const std::shared_ptr<ZTView>& view, const ZTString& tool);
void SetDocumentDetailPageDocumentType(const std::shared_ptr<ZTView>& view, const ZTString& kind, const ZTString& option);
// Sent as a file URL, and only for an existing file.
void SetDocumentDetailPageThumbnailPath(const std::shared_ptr<ZTView>& view, const ZTString& path);
void SetDocumentDetailPageDescription(const std::shared_ptr<ZTView>& view, const ZTString& description);
// Sent as "file:///" with the path and a closing slash.
void SetDocumentDetailPageMaterialPath(const std::shared_ptr<ZTView>& view, const ZTString& path);
// "addTag" every time; stored once (names compare exactly).
void AddDocumentDetailPageTag(const std::shared_ptr<ZTView>& view, const ZTString& tag);

} // namespace Zantor::Rhodane
