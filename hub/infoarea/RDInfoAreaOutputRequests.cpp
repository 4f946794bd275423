// The output pages that sibling applications (and the menu's preview-tool command) ask the hub for: the
// document named by its catalog uuid becomes the work item and its project page of the asked kind opens;
// a document that cannot be had ends on the document page.
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaMaintenance.h"

namespace Zantor::Rhodane {

namespace {

// Project page kinds and the codes posted after them.
enum : int32_t { kFanzinePage = 8, kKindlePage = 11, kPreviewToolPage = 13, kEpubPage = 14, kPrintPage = 16 };
constexpr int32_t kPreviewToolShownCode = 18, kDocumentShownCode = 4;
// OpenProjectPage's answer when the document's main data file is missing.
constexpr int32_t kMainDataMissing = 7;
constexpr uint32_t kMainDataMissingAlert = 0x160060;
constexpr int32_t kIconFailure = 1;
// The change mask the document sets receive for the document an output is made from.
constexpr uint32_t kOutputStateCode = 35;

// The model of the first document catalog row with that catalog uuid; empty when none.
std::shared_ptr<ZTDocumentModel> FindDocumentByCatalogUuid(const std::shared_ptr<ZTDocumentManager>& manager,
                                                           const ZTString& catalogUuid) {
    ZTDocumentSetAttribute attribute;
    attribute.SetCatalogUuid(&catalogUuid);
    ZTDocumentEnumerator enumerator(manager);
    enumerator.SetAttribute(attribute);
    ZTDocumentModifier record;
    if (enumerator.Next(record, true) != 1) return nullptr;
    return manager->MakeModel(record, false);
}

} // namespace

int32_t RDInfoAreaController::ShowKindleSetting() {
    if (!ConfirmLeavePage(0)) return 0;
    if (OpenProjectPage(kPreviewToolPage, 0, ZTString()) != 1) return 0;
    PostCodeEvent(kPreviewToolShownCode);
    return 1;
}

int32_t RDInfoAreaController::OpenDocumentOutputPage(int32_t kind, const ZTString& document) {
    if (!ConfirmLeavePage(0)) return 0;
    const auto model = GetDocumentManageModel();
    const auto manager = model ? model->GetManager() : nullptr;
    std::shared_ptr<ZTDocumentModel> entry;
    try {
        if (manager) entry = FindDocumentByCatalogUuid(manager, document);
    } catch (...) {
        // A catalog that cannot be read finds no document.
        entry.reset();
    }
    if (!entry || BeginDocumentWork(*entry) != 1) {
        ShowPage(kPageDocuments, ZTString());
        PostCodeEvent(kDocumentShownCode);
        return 0;
    }
    // The document sets redraw the entry the output is made from.
    ZTString path;
    entry->GetPath(path);
    if (const auto listed = manager->FindModel(path, workUuid)) manager->NotifyStatusChanged(*listed, kOutputStateCode);
    const int32_t opened = OpenProjectPage(kind, 0, ZTString());
    if (opened == 1) {
        PostCodeEvent(kDocumentShownCode);
        return 1;
    }
    ResetWorkContext();
    ShowPage(kPageDocuments, ZTString());
    if (opened == kMainDataMissing) ShowMaintenanceAlert(kMainDataMissingAlert, kIconFailure);
    return 0;
}

int32_t RDInfoAreaController::OpenKindleProject(const ZTString& document) {
    return OpenDocumentOutputPage(kKindlePage, document);
}

int32_t RDInfoAreaController::OpenFanzineProject(const ZTString& document) {
    return OpenDocumentOutputPage(kFanzinePage, document);
}

int32_t RDInfoAreaController::OpenEpubProject(const ZTString& document) {
    return OpenDocumentOutputPage(kEpubPage, document);
}

int32_t RDInfoAreaController::OpenPrintProject(const ZTString& document) {
    return OpenDocumentOutputPage(kPrintPage, document);
}

} // namespace Zantor::Rhodane
