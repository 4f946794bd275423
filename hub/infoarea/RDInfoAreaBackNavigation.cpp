// Where the back button of a material or project page leads: by the page shown and the page it was
// opened from.
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/documents/RDProjectPages.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kMaterialPageFailedAlert = 0x160001;
constexpr uint32_t kDocumentDataMissingAlert = 0x160060;

// Page kinds of the project pages and of their document lists.
enum : int32_t {
    // Both back handlers switch on the same pageMode. Kinds 1 to 3 are handled by the material one
    // and 6 to 16 by the project one; 0 means no such page and falls to the default of either.
    kModeMaterialDetail = 1,
    kModeMaterialIndex = 2,
    kModeMaterialEdit = 3,
    kModeDocumentDetail = 6,
    kModeProjectIndex = 7,
    kModeFanzine = 8,
    kModeFanzineWeb = 9,
    kModeFanzineList = 10,
    kModeKindle = 11,
    kModeKindleList = 12,
    kModeKindlePreviewTool = 13,
    kModeEpub = 14,
    kModeEpubList = 15,
    kModePrint = 16,
};

} // namespace

void RDInfoAreaController::OpenProjectPageOrAlert(int32_t kind) {
    // The 7 is a result of OpenProjectPage, not the page kind kModeProjectIndex that has the same
    // value.
    if (OpenProjectPage(kind, 0, ZTString()) == 7) ShowHubAlert(kDocumentDataMissingAlert);
}

void RDInfoAreaController::LeaveWork() {
    // Callers that still need the old mode must read it before this call.
    pageMode = 0;
    detailEntryFlag = 0;
    ResetWorkContext();
    ClearPageWorkFolder();
}

void RDInfoAreaController::BackToDocumentPage() {
    LeaveWork();
    ShowPageKind(kPageDocuments);
}

void RDInfoAreaController::BackToDocumentList(int32_t kind) {
    // The mode becomes the list's kind, not 0 as in LeaveWork, so that the next back press finds
    // the list's own case and goes on to its start page.
    pageMode = kind;
    ResetWorkContext();
    ClearPageWorkFolder();
    if (documentController && documentController->GetView()) ShowOnlyView(documentController->GetView(), true);
}

void RDInfoAreaController::BackToStartPage(int32_t index) {
    ZTString path;
    GetStartOutputPagePath(path, index);
    ReplacePageView(GetView());
    OpenLocalPageFile(path);
    ShowOnlyView(pageView, true);
    // Cleared last: if an earlier step throws, the list's mode stands and another back press takes
    // the same way again.
    pageMode = 0;
}

// Leaves the work and shows the page kind, unless the shown page may not be left now.
void RDInfoAreaController::BackToListPage(int32_t kind) {
    LeaveWork();
    if (!ConfirmLeavePage(0)) return;
    ShowPage(kind, ZTString());
    ClearPageWorkFolder();
}

void RDInfoAreaController::GoBackFromMaterialPage() {
    try {
        switch (pageMode) {
        case kModeMaterialDetail:
        case kModeMaterialEdit:
            if (!OpenMaterialIndexPage(kModeMaterialIndex)) ShowHubAlert(kMaterialPageFailedAlert);
            break;
        case kModeMaterialIndex: BackToListPage(kPageMaterials); break;
        default: break;
        }
    } catch (...) {
    }
}

void RDInfoAreaController::GoBackFromProjectPage() {
    try {
        // The page this one was opened from; 0 means it was opened from no project page or list,
        // and back then leads to the documents page.
        const int32_t from = pageSubMode;
        switch (pageMode) {
        case kModeDocumentDetail:
            if (from != 0)
                OpenProjectPageOrAlert(kModeProjectIndex);
            else
                BackToDocumentPage();
            break;
        case kModeProjectIndex: BackToListPage(kPageDocuments); break;
        case kModeFanzine:
        case kModeKindle:
        case kModeEpub: {
            // The list that belongs to the shown kind. With pageMode 11 it is 12: from 12 leads
            // back to that list, from 0 to the documents page, and any other value, such as 7, to
            // the project index.
            const int32_t list = pageMode == kModeFanzine ? kModeFanzineList
                                 : pageMode == kModeKindle ? kModeKindleList
                                                           : kModeEpubList;
            if (from == 0)
                BackToDocumentPage();
            else if (from == list)
                BackToDocumentList(list);
            else
                OpenProjectPageOrAlert(kModeProjectIndex);
            break;
        }
        case kModeFanzineWeb: OpenProjectPageOrAlert(kModeFanzine); break;
        // The start page index goes with the list kind: 10 gives 0, 12 gives 1 and 15 gives 2.
        case kModeFanzineList: BackToStartPage(0); break;
        case kModeKindleList: BackToStartPage(1); break;
        case kModeEpubList: BackToStartPage(2); break;
        case kModeKindlePreviewTool: {
            const ZTString target = previewBackTarget;
            if (ZTString::IsEqual(target, ZTString("kindleIndex")) || ZTString::IsEqual(target, ZTString("projectKindle"))) {
                // Set before the call, so that OpenProjectPage starts with the value of
                // pageSubMode as the mode instead of 13.
                pageMode = pageSubMode;
                OpenProjectPageOrAlert(kModeKindle);
            } else if (ZTString::IsEqual(target, ZTString("startKindle"))) {
                BackToStartPage(1);
            }
            break;
        }
        case kModePrint:
            if (from == 0)
                BackToDocumentPage();
            else
                OpenProjectPageOrAlert(kModeProjectIndex);
            break;
        // An unlisted mode, 0 included, leaves the shown page as it is.
        default: break;
        }
    } catch (...) {
    }
}

} // namespace Zantor::Rhodane
