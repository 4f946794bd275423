#include "framework/ui/window/ZTDragDrop.h"

#include <atomic>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTDropSourceEventParameter.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTFormDataEventParameter.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/foundation/ZTData.h"
#include "framework/platform/ClipboardFormatsWin.h"
#include "framework/platform/DragDropWin.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

ZTIdentifier ViewClickThroughKey;

namespace {

std::atomic<int32_t> g_activationMode{0};
std::atomic<int32_t> g_activationSwitches[3] = {0, 0, 0};

// Balances the tracking mode and the nesting count however the drag ends.
class DragScope {
public:
    DragScope() {
        NotifyModalLoop(true);
        m_first = Legacy::RaiseDragSourceCount();
    }
    ~DragScope() {
        Legacy::LowerDragSourceCount();
        NotifyModalLoop(false);
    }
    DragScope(const DragScope&) = delete;
    DragScope& operator=(const DragScope&) = delete;
    bool IsFirst() const noexcept { return m_first; }

private:
    bool m_first = false;
};

ZTDropSourceEventParameter PayloadOf(uint32_t kind, const SLegacyDropSourceEventParameter& state) {
    ZTDropSourceEventParameter payload(kind);
    payload.SetLocation(SPointD{state.x, state.y});
    payload.SetButtons(state.buttons);
    payload.SetModifiers(state.modifiers);
    payload.SetEscapePressed(state.escape);
    payload.SetEffect(state.effect);
    payload.SetContinuation(3);
    payload.SetCursor(1);
    return payload;
}

// The handlers of one drag. Nothing a handler throws may unwind through the platform's loop: it is
// caught here, and every later question of the drag is answered with cancel.
struct DragBridge {
    ZTEventSignal signal;
    bool failed = false;

    bool Send(ZTEvent& event, uint32_t& taken) {
        try {
            taken = signal(event);
            return true;
        } catch (...) {
            failed = true;
            return false;
        }
    }

    std::shared_ptr<ZTFreeFormData> Request(uint32_t kind) {
        if (failed) return nullptr;
        ZTFormDataEventParameter question(FormDataRequestEvent);
        question.SetFormat(kind);
        ZTEvent event;
        question.WriteTo(event);
        uint32_t taken = 0;
        if (!Send(event, taken) || !taken) return nullptr;
        return ZTFormDataEventParameter(event).GetAnswer();
    }

    void Notify(SLegacyDropSourceEventParameter* state) {
        if (!state || failed) return;
        ZTEvent event;
        PayloadOf(DragMovedEvent, *state).WriteTo(event);
        uint32_t taken = 0;
        Send(event, taken);
    }

    uint32_t Continue(SLegacyDropSourceEventParameter* state) {
        if (!state) return 0;
        if (!failed) {
            ZTEvent event;
            PayloadOf(DragContinueQuestionEvent, *state).WriteTo(event);
            uint32_t taken = 0;
            if (Send(event, taken)) {
                if (taken) {
                    state->answer = ZTDropSourceEventParameter(event).GetContinuation();
                } else {
                    // Nobody decided: Esc or both main buttons cancel, releasing them drops.
                    const int32_t main = state->buttons & 3;
                    state->answer = state->escape || main == 3 ? 3 : main ? 1 : 2;
                }
                return 1;
            }
        }
        state->answer = 3;
        return 1;
    }

    uint32_t Feedback(SLegacyDropSourceEventParameter* state) {
        if (!state || failed) return 0;
        ZTEvent event;
        PayloadOf(DragFeedbackQuestionEvent, *state).WriteTo(event);
        uint32_t taken = 0;
        if (!Send(event, taken) || !taken) return 0;
        state->cursor = ZTDropSourceEventParameter(event).GetCursor();
        return 1;
    }
};

} // namespace

uint32_t DoDragDrop(const std::vector<std::shared_ptr<ZTFreeFormData>>& items,
                    const std::vector<uint32_t>& promisedKinds, uint32_t allowedEffects, const ZTDragHandler& handler) {
    int result = 0;
    try {
        DragScope scope;
        if (!scope.IsFirst()) return 0;
        std::vector<std::shared_ptr<ZTFreeFormData>> contents(items);
        const std::vector<uint32_t> promised(promisedKinds);
        ZTData tag;
        MakeProcessTag(tag);
        contents.push_back(std::make_shared<ZTFreeFormData>(kDragSourceProcessKind, std::make_shared<ZTData>(tag)));
        auto bridge = std::make_shared<DragBridge>();
        if (handler) bridge->signal.connect(handler);
        Legacy::SLegacyDragDropServerEventCallback callbacks;
        callbacks.dataRequest = [bridge](uint32_t kind) { return bridge->Request(kind); };
        callbacks.dragNotification = [bridge](SLegacyDropSourceEventParameter* state) { bridge->Notify(state); };
        callbacks.continueQuery = [bridge](SLegacyDropSourceEventParameter* state) { return bridge->Continue(state); };
        callbacks.feedbackQuery = [bridge](SLegacyDropSourceEventParameter* state) { return bridge->Feedback(state); };
        result = Legacy::RunDragDrop(contents, promised, allowedEffects, callbacks);
    } catch (...) {
        // What went wrong around the loop ends the drag with what it had answered.
    }
    return uint32_t(result);
}

uint32_t DoDragDrop(const std::vector<std::shared_ptr<ZTFreeFormData>>& items, uint32_t allowedEffects,
                    const ZTDragHandler& handler) {
    return DoDragDrop(items, {}, allowedEffects, handler);
}

bool IsInProcessDrag(const ZTDropTargetEventParameter& payload) { return payload.GetFromThisProcess() != 0; }

bool IsDragRunning() { return Legacy::IsDragSourceActive(); }

bool IsActivationClickKind(uint32_t kind) {
    return kind != 0 && (kind == MouseMovedEvent || kind == LeftButtonDownEvent || kind == LeftButtonUpEvent);
}

bool IsPassThroughClickKind(uint32_t kind) {
    return IsActivationClickKind(kind) || (kind != 0 && (kind == RightButtonDownEvent || kind == RightButtonUpEvent));
}

int32_t GetViewClickThrough(ZTView& view) {
    int32_t value = 0;
    return view.GetVault().GetIntValue(ViewClickThroughKey, value) ? value : 0;
}

void SetClickActivationSettings(int32_t mode, int32_t first, int32_t second, int32_t third) {
    g_activationMode = mode;
    g_activationSwitches[0] = first;
    g_activationSwitches[1] = second;
    g_activationSwitches[2] = third;
}

bool IsClickActivationMode1001() { return g_activationMode.load() == 1001; }

bool IsClickActivationMode1002() { return g_activationMode.load() == 1002; }

int32_t GetClickActivationFlag(bool forFirstClick) {
    if (forFirstClick && g_activationSwitches[0].load() != 0 && g_activationSwitches[1].load() == 0) return 0;
    return g_activationSwitches[2].load();
}

} // namespace Zantor
