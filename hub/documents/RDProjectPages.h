#pragma once
// The project pages' native side. Each page keeps its values in its web view's property store under
// identifiers of its own, with a ready flag: a setter sends its page function only once the page has
// asked for its initialisation, and stores its values in any case; the initialisation replays every
// stored value in the page's own order and ends with "initializeComplete". Button commands become
// control notifications from the page view. One table per page drives the shared code.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "hub/browser/RDPageCallbacks.h"

namespace Zantor {
class ZTView;
}

namespace Zantor::Rhodane {

// "backProject" of every project page, of the project index page and of the document window.
extern ZTIdentifier ProjectBackId;

// One setter of a page: its page function and the stored strings that are its arguments, in order.
struct SProjectPageSetter {
    const char* function;
    std::vector<const ZTIdentifier*> keys;
    // The one argument is a file path sent as a file URL, and only for an existing file.
    bool thumbnail = false;
};

struct SProjectPageButton {
    const char* command;
    const ZTIdentifier* notification;
};

struct SProjectPage {
    const char* initializeCommand;
    const ZTIdentifier* ready;
    // In the page's send order.
    std::vector<SProjectPageSetter> setters;
    // In the order the command names are compared.
    std::vector<SProjectPageButton> buttons;
};

// "file://" and the path, every backslash turned into "/", nothing encoded.
void BuildPageFileUrl(ZTString& out, const ZTString& path);
// The page function with the texts as its arguments; the answer is dropped.
void SendPageTexts(const std::shared_ptr<ZTView>& view, const char* function, std::initializer_list<ZTString> texts);
// Sends the thumbnail URL when a file (not a folder) is at the path; failures are dropped.
void SendPageThumbnail(const std::shared_ptr<ZTView>& view, const char* function, const ZTString& path);
// The ready flag; 0 when absent or without a view.
uint32_t IsPageReady(const std::shared_ptr<ZTView>& view, const ZTIdentifier& key);
// A stored text; empty when absent.
ZTString GetPageText(const std::shared_ptr<ZTView>& view, const ZTIdentifier& key);

// The family's shared steps, over a page's table.
void RegisterProjectPage(const std::shared_ptr<ZTView>& view, const SProjectPage& page, PageCommandHandler handler);
// The setter at the index with its argument texts (one per key).
void SetProjectPageValues(const std::shared_ptr<ZTView>& view, const SProjectPage& page, size_t setter,
                          std::initializer_list<ZTString> values);
uint32_t HandleProjectPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& call,
                                  const SProjectPage& page);

// ---- EPUB page ----
extern ZTIdentifier ProjectEpubReadyId, ProjectEpubNameId, ProjectEpubTimeId, ProjectEpubOutputTimeId,
    ProjectEpubThumbnailPathId;
extern ZTIdentifier OutputEpubId, OpenEpubFolderId;
void RegisterProjectEpubPage(const std::shared_ptr<ZTView>& view);
void SetProjectEpubPageProject(const std::shared_ptr<ZTView>& view, const ZTString& name, const ZTString& time);
void SetProjectEpubPageEpub(const std::shared_ptr<ZTView>& view, const ZTString& time);
void SetProjectEpubPageThumbnailPath(const std::shared_ptr<ZTView>& view, const ZTString& path);
uint32_t OnProjectEpubPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& call);

// ---- Fanzine page ----
extern ZTIdentifier ProjectFanzineReadyId, ProjectFanzineNameId, ProjectFanzineTimeId, ProjectFanzineOutputTimeId,
    ProjectFanzineUploadTimeId, ProjectFanzineThumbnailPathId, ProjectFanzineUuidId;
extern ZTIdentifier OutputFanzineId, OpenFanzineFolderId, OpenFanzine3dPreviewId, UploadFanzineId, ViewFanzineWebId;
void RegisterProjectFanzinePage(const std::shared_ptr<ZTView>& view);
void SetProjectFanzinePageProject(const std::shared_ptr<ZTView>& view, const ZTString& name, const ZTString& time);
void SetProjectFanzinePageFanzine(const std::shared_ptr<ZTView>& view, const ZTString& outputTime,
                                  const ZTString& uploadTime);
void SetProjectFanzinePageThumbnailPath(const std::shared_ptr<ZTView>& view, const ZTString& path);
void SetProjectFanzinePageUuid(const std::shared_ptr<ZTView>& view, const ZTString& identifier);
uint32_t OnProjectFanzinePageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& call);

// ---- Fanzine web page ----
extern ZTIdentifier ProjectFanzineWebReadyId, ProjectFanzineWebNameId, ProjectFanzineWebTimeId,
    ProjectFanzineWebOutputTimeId, ProjectFanzineWebUploadTimeId, ProjectFanzineWebUuidId, ProjectFanzineWebAddressId,
    ProjectFanzineWebThumbnailPathId;
extern ZTIdentifier CopyWebViewUrlId, DeleteFanzineId;
void RegisterProjectFanzineWebPage(const std::shared_ptr<ZTView>& view);
void SetProjectFanzineWebPageProject(const std::shared_ptr<ZTView>& view, const ZTString& name, const ZTString& time);
void SetProjectFanzineWebPageFanzine(const std::shared_ptr<ZTView>& view, const ZTString& outputTime,
                                     const ZTString& uploadTime);
void SetProjectFanzineWebPageUuid(const std::shared_ptr<ZTView>& view, const ZTString& identifier);
void SetProjectFanzineWebPageWebView(const std::shared_ptr<ZTView>& view, const ZTString& address);
void SetProjectFanzineWebPageThumbnailPath(const std::shared_ptr<ZTView>& view, const ZTString& path);
uint32_t OnProjectFanzineWebPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& call);

// ---- Kindle page ----
extern ZTIdentifier ProjectKindleReadyId, ProjectKindleNameId, ProjectKindleTimeId, ProjectKindleOutputTimeId,
    ProjectKindleThumbnailPathId;
extern ZTIdentifier OutputKindleId, OpenKindleFolderId, OpenKindlePreviewId;
void RegisterProjectKindlePage(const std::shared_ptr<ZTView>& view);
void SetProjectKindlePageProject(const std::shared_ptr<ZTView>& view, const ZTString& name, const ZTString& time);
void SetProjectKindlePageKindle(const std::shared_ptr<ZTView>& view, const ZTString& time);
void SetProjectKindlePageThumbnailPath(const std::shared_ptr<ZTView>& view, const ZTString& path);
uint32_t OnProjectKindlePageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& call);

// ---- Kindle preview-tool page ----
extern ZTIdentifier ProjectKindlePreviewToolReadyId, ProjectKindlePreviewToolBackId;
void RegisterProjectKindlePreviewToolPage(const std::shared_ptr<ZTView>& view);
void SetProjectKindlePreviewToolPageBack(const std::shared_ptr<ZTView>& view, const ZTString& target);
uint32_t OnProjectKindlePreviewToolPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& call);

// ---- Print page ----
extern ZTIdentifier ProjectPrintReadyId, ProjectPrintNameId, ProjectPrintTimeId, ProjectPrintThumbnailPathId,
    ProjectPrintDocumentTypeId, ProjectPrintOutputTimeId;
extern ZTIdentifier OutputPrintId, GoPrintId;
void RegisterProjectPrintPage(const std::shared_ptr<ZTView>& view);
void SetProjectPrintPageProject(const std::shared_ptr<ZTView>& view, const ZTString& name, const ZTString& time);
void SetProjectPrintPageThumbnailPath(const std::shared_ptr<ZTView>& view, const ZTString& path);
void SetProjectPrintPageDocumentType(const std::shared_ptr<ZTView>& view, const ZTString& type);
void SetProjectPrintPagePrint(const std::shared_ptr<ZTView>& view, const ZTString& time);
uint32_t OnProjectPrintPageCommand(const std::shared_ptr<ZTView>& view, const PageCallParameters& call);

} // namespace Zantor::Rhodane
