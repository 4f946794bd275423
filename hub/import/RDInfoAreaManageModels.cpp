// The information area's manage models and the saved view state of its two windows: the description
// events of the area go on to the material and the document controllers' views, each under a key of
// its own in the saved dictionary.
#include "framework/app/ZTDescriptionEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/ui/view/ZTView.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaModel.h"

namespace Zantor::Rhodane {

namespace {

// The key is part of the saved state: under a changed key, state saved earlier would not be found
// and the window would be reset instead. The static object outlives the calls, so references to it
// may be kept.
const ZTString& MaterialKey() {
    static const ZTString key("materialcontrol");
    return key;
}
const ZTString& DocumentKey() {
    static const ZTString key("documentcontrol");
    return key;
}

std::shared_ptr<ZTView> ViewOf(const std::shared_ptr<ZTController>& controller) {
    return controller ? controller->GetView() : nullptr;
}

// A null dictionary gives an event without one, as the reset and collect requests need.
ZTEvent DescriptionEvent(uint32_t kind, const ZTDictionary* dictionary) {
    ZTDescriptionEventParameter parameter(kind);
    if (dictionary) parameter.SetDictionary(*dictionary);
    ZTEvent event(kind);
    parameter.WriteTo(event);
    return event;
}

} // namespace

std::shared_ptr<ZTMaterialManageModel> RDInfoAreaController::GetMaterialManageModel() const {
    auto model = GetTypedModel();
    return model ? model->GetMaterialManageModel() : nullptr;
}

std::shared_ptr<ZTDocumentManageModel> RDInfoAreaController::GetDocumentManageModel() const {
    auto model = GetTypedModel();
    return model ? model->GetDocumentManageModel() : nullptr;
}

// Returns 0 for other event kinds or when the area has no view. A description event gives 1 even
// if neither window has a view or answers.
uint32_t RDInfoAreaController::ForwardDescriptionEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (!ZTDescriptionEventParameter::IsDescriptionEventKind(kind) || !GetView()) return 0;
    const struct {
        std::shared_ptr<ZTView> view;
        const ZTString& key;
    } windows[] = {{ViewOf(materialController), MaterialKey()}, {ViewOf(documentController), DocumentKey()}};
    if (kind == DescriptionResetEvent) {
        for (const auto& window : windows)
            if (window.view) window.view->DispatchEvent(event);
    } else if (kind == DescriptionApplyEvent) {
        ZTDictionary saved;
        ZTDescriptionEventParameter(event).GetDictionary(saved);
        for (const auto& window : windows) {
            if (!window.view) continue;
            ZTDictionary own;
            // A window without an entry is reset, so it does not keep its former state. If saved
            // holds only "materialcontrol", the material view gets its part to apply and the
            // document view gets a reset.
            ZTEvent forwarded = saved.GetDictionary(own, window.key) ? DescriptionEvent(DescriptionApplyEvent, &own)
                                                                     : DescriptionEvent(DescriptionResetEvent, nullptr);
            window.view->DispatchEvent(forwarded);
        }
    } else {
        // Description kinds other than reset and apply end here and are treated as a request to
        // collect.
        ZTDictionary combined;
        bool answered = false;
        for (const auto& window : windows) {
            if (!window.view) continue;
            // Each window gets a fresh event, so one window's answer cannot turn up under the
            // other's key.
            ZTEvent asked = DescriptionEvent(DescriptionCollectEvent, nullptr);
            // A result of 0 means no answer, and the window gets no entry in the combined
            // dictionary.
            if (window.view->DispatchEvent(asked) == 0) continue;
            ZTDictionary own;
            ZTDescriptionEventParameter(asked).GetDictionary(own);
            combined.SetDictionary(window.key, own);
            answered = true;
        }
        // Without an answer the caller's event stays as it came, rather than carrying an empty
        // dictionary.
        if (answered) {
            ZTDescriptionEventParameter answer(event);
            answer.SetDictionary(combined);
            answer.WriteTo(event);
        }
    }
    return 1;
}

} // namespace Zantor::Rhodane
