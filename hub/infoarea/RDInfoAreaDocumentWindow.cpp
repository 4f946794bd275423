// The information area's document window: made once the area has its view, over the document catalog
// of the area's model, searching everything until the user narrows it.
#include "framework/foundation/ZTException.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/ui/view/ZTView.h"
#include "hub/documents/RDDocumentController.h"
#include "hub/infoarea/RDInfoAreaController.h"

namespace Zantor::Rhodane {

void RDInfoAreaController::AttachDocumentWindow(const std::shared_ptr<ZTView>& view) {
    const auto catalog = GetDocumentManageModel();
    if (!view || !catalog || documentController) return;
    std::shared_ptr<RDDocumentController> controller;
    std::shared_ptr<ZTView> window;
    try {
        controller = RDDocumentController::Create();
        window = controller->GetView();
        if (!window) return;
        window->SetFrame(view->GetBounds());
        window->SetResizeFlags(kResizeStretchWidth | kResizeStretchHeight | kResizeFollowRight | kResizeFollowBottom);
        window->SetVisible(false);
        view->AddSubview(window);
        controller->SetModel(catalog);
        controller->ApplySearch(ZTDocumentSetAttribute(), nullptr, 1);
    } catch (const ZTException&) {
        // A window that cannot be made leaves the area without its document page.
        if (controller) controller->SetModel(nullptr);
        if (window) window->RemoveFromParent();
        return;
    }
    documentController = controller;
}

} // namespace Zantor::Rhodane
