/*
 * Configures a popup window around a number panel, runs it modally and turns the command that
 * ended the loop into a value and a 1 or 0. Creation leaves showing to the runner, which also
 * closes the window, so a created window is good for one run. The two steps share no variables:
 * the runner finds the panel again by its identifier and reads the initial value back from the
 * panel's default.
 */
#include "framework/ui/controls/platform/ZTPopupNumberEdit.h"

#include "framework/app/ZTEventSender.h"
#include "framework/platform/PlacementHooksWin.h"
#include "framework/platform/PopupNumberEditWin.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTNumberEditView.h"
#include "framework/ui/controls/ZTPopupSliderButton.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

std::shared_ptr<ZTWindow> CreatePopupNumberEditWindow(const ZTRational& initial, const ZTRational& minimum,
                                                      const ZTRational& maximum, int32_t mode, const SRect& frame,
                                                      const std::shared_ptr<ZTView>& view,
                                                      const ZTEventSlot& handler) {
    auto window = ZTWindow::Create(SWindowDescription{6, 6, kWindowKindPopup, 2});
    auto panel = ZTNumberEditView::Create();
    window->AddSubview(panel);
    panel->SetIdentifier(kPopupNumberEditPanelId);
    panel->SetFrame(window->GetClientRect());
    panel->SetResizeFlags(15);
    panel->SetEnabled(true);
    panel->SetVisible(true);
    panel->GetEventSender().ConnectKind(handler, kEventValuePopup);
    ZTNumberEditView::SetNumberType(panel, mode);
    ZTNumberEditView::SetMinimum(panel, minimum);
    ZTNumberEditView::SetMaximum(panel, maximum);
    // The initial value is stored twice: as the value to edit and as the default, which the runner
    // reads when the popup is cancelled or the entry does not parse.
    ZTNumberEditView::SetDefaultValue(panel, initial);
    ZTNumberEditView::SetValue(panel, initial);
    // Typed digits go to the number at once.
    if (const auto& box = panel->GetEditBox()) box->SetFocus();
    window->SetMinimumSize(kPopupNumberEditMinimum.width, kPopupNumberEditMinimum.height);
    window->SetMaximumSize(kPopupNumberEditMaximum.width, kPopupNumberEditMaximum.height);
    window->SetFrame(frame);
    // Works on the frame set just before, so it has to come after SetFrame.
    window->KeepOnMonitor();
    window->NotifyOwnerView(view);
    return window;
}

int32_t RunPopupNumberEditWindow(ZTRational& result, const std::shared_ptr<ZTWindow>& window) {
    window->Show(true);
    const intptr_t ending = window->RunModal();
    try {
        // Read before Close, while the window still has its frame, and done for both endings, so a
        // cancelled popup remembers its size too.
        Legacy::SavePlacementRect(ZTString(kPopupNumberEditPlacement), window->GetFrame());
    } catch (...) {
        // A failing store costs only the remembered size.
    }
    const std::shared_ptr<ZTView> panel = window->FindViewById(kPopupNumberEditPanelId);
    int32_t confirmed = 0;
    if (ending == intptr_t(OkCommand.Get())) {
        // An entry that does not parse still counts as confirmed: the caller gets 1 together with
        // the initial value.
        if (!ZTNumberEditView::GetValue(panel, result)) ZTNumberEditView::GetDefaultValue(panel, result);
        confirmed = 1;
    } else {
        ZTNumberEditView::GetDefaultValue(panel, result);
        // The handler may have followed the edits made so far; this last notification brings it
        // back to the initial value.
        ZTNumberEditView::SetValueAndNotify(panel, result);
    }
    window->Close();
    return confirmed;
}

int32_t RunPopupNumberEdit(ZTRational& result, const ZTRational& initial, const ZTRational& minimum,
                           const ZTRational& maximum, int32_t mode, const SRect& frame,
                           const std::shared_ptr<ZTView>& view, const ZTEventSlot& handler) {
    return RunPopupNumberEditWindow(result,
                                    CreatePopupNumberEditWindow(initial, minimum, maximum, mode, frame, view, handler));
}

} // namespace Zantor
