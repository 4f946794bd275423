#pragma once
// Helpers of the root-view tests: a real window shown headless whose root receives payloads built as the
// window builds them, and views that record what reaches them ("A enter 5,5").
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTGestureEventParameter.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/app/ZTToolTipEventParameter.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/window/ZTSash.h"

namespace sashtest {

using namespace Zantor;

// The kinds the recording views name in their logs.
inline std::string KindName(uint32_t kind) {
    struct Row {
        const ZTIdentifier* id;
        const char* name;
    };
    static const Row rows[] = {
        {&MouseMovedEvent, "move"},
        {&MouseEnteredEvent, "enter"},
        {&MouseExitedEvent, "leave"},
        {&LeftButtonDownEvent, "down"},
        {&LeftButtonUpEvent, "up"},
        {&LeftButtonDoubleClickEvent, "double"},
        {&RightButtonDownEvent, "rdown"},
        {&RightButtonUpEvent, "rup"},
        {&RightButtonDoubleClickEvent, "rdouble"},
        {&ContextMenuPressEvent, "menudown"},
        {&ContextMenuReleaseEvent, "menuup"},
        {&MouseWheelEvent, "wheel"},
        {&MouseCaptureLostEvent, "lost"},
        {&DragEnteredEvent, "dragenter"},
        {&DragOverEvent, "dragover"},
        {&DragLeftEvent, "dragleave"},
        {&DropEvent, "drop"},
        {&GestureSequenceBeganEvent, "seqbegin"},
        {&GestureSequenceEndedEvent, "seqend"},
        {&PanBeganEvent, "panbegin"},
        {&PanChangedEvent, "panchange"},
        {&PanEndedEvent, "panend"},
        {&ToolTipRequestEvent, "tip"},
        {&AreaToolTipRequestEvent, "areatip"},
        {&KeyDownEvent, "keydown"},
        {&KeyUpEvent, "keyup"},
        {&KeyCharacterEvent, "char"},
        {&KeyboardFocusGainedEvent, "gained"},
        {&KeyboardFocusLostEvent, "lost-focus"},
        {&FocusArrivedByKeyboardEvent, "arrived"},
        {&RedrawRequestEvent, "redraw"},
        {&TimerEvent, "timer"},
    };
    for (const Row& row : rows)
        if (row.id->Get() == kind) return row.name;
    return "";
}

inline std::string Point(const SPointD& p) {
    std::ostringstream s;
    s << p.x << "," << p.y;
    return s.str();
}

// A view that logs the named kinds it sees, with the position the payload carries for it, and answers
// `answer` to them.
class Probe : public ZTView {
public:
    static std::shared_ptr<Probe> Make(const std::string& name, const SRect& frame, uint32_t mouse,
                                       std::vector<std::string>& log) {
        auto probe = std::make_shared<Probe>();
        ZTView::CompleteCreation(probe);
        probe->name = name;
        probe->log = &log;
        probe->SetFrame(frame);
        probe->SetMouseAcceptance(mouse);
        probe->GetEventSender().Connect([raw = probe.get()](ZTEvent& e) -> uint32_t { return raw->Record(e); });
        return probe;
    }

    uint32_t Record(ZTEvent& e) {
        const uint32_t kind = e.GetKind();
        const std::string kindName = KindName(kind);
        if (!kindName.empty()) {
            std::string line = name + " " + kindName;
            if (ZTMouseEventParameter::IsMouseEventKind(kind) && kind != MouseCaptureLostEvent)
                line += " " + Point(ZTMouseEventParameter(e).GetViewLocation());
            if (ZTDropTargetEventParameter::IsDropTargetEventKind(kind))
                line += " " + Point(ZTDropTargetEventParameter(e).GetViewLocation());
            if (ZTGestureEventParameter::IsGestureEventKind(kind) && kind != GestureSequenceBeganEvent &&
                kind != GestureSequenceEndedEvent)
                line += " " + Point(ZTGestureEventParameter(e).GetViewLocation());
            if (ZTToolTipEventParameter::IsToolTipEventKind(kind)) {
                const ZTToolTipEventParameter tip(e);
                line += " " + std::to_string(tip.GetToolId()) + " " + Point(tip.GetViewLocation());
            }
            if (kind == TimerEvent) line += " " + std::to_string(ZTTimerEventParameter(e).GetTarget());
            log->push_back(line);
        }
        if (ZTDropTargetEventParameter::IsDropTargetEventKind(kind)) {
            ZTDropTargetEventParameter drop(e);
            drop.SetEffect(dropEffect);
            drop.WriteTo(e);
            return 1;
        }
        // The view's own tooltip operation answers the text.
        if (kindName.empty() || ZTToolTipEventParameter::IsToolTipEventKind(kind)) return 0;
        return answer;
    }

    bool TakeFocus() override {
        log->push_back(name + " take");
        return ZTView::TakeFocus();
    }

    std::string name;
    std::vector<std::string>* log = nullptr;
    uint32_t answer = 1;
    int32_t dropEffect = 0;
};

inline ZTEvent Mouse(uint32_t kind, double x, double y, int32_t modifiers = 0) {
    ZTMouseEventParameter mouse(kind);
    mouse.SetWindowLocation(SPointD{x, y});
    mouse.SetViewLocation(SPointD{x, y});
    mouse.SetModifiers(modifiers);
    ZTEvent event;
    mouse.WriteTo(event);
    return event;
}

inline ZTEvent Key(uint32_t kind, int32_t code, int32_t modifiers = 0, int32_t repeat = 1) {
    ZTKeyboardEventParameter key(kind);
    key.SetKeyCode(code);
    key.SetModifiers(modifiers);
    key.SetRepeat(repeat);
    ZTEvent event;
    key.WriteTo(event);
    return event;
}

inline std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : "; ") + l;
    return out;
}

// A window with the platform's frame, so that the content view fills the root; the content is hit (its
// children are searched) but accepts no class of pointer input itself.
class SashTest : public wintest::WindowTest {
protected:
    std::shared_ptr<ZTWindow> Open(uint32_t options = 0) {
        auto window = Shown(1, 0x1, 1, options, SRect{100, 100, 400, 300});
        window->GetContentView()->SetMouseAcceptance(0x10);
        return window;
    }
    // The event is dispatched itself, so that the answers written into it can be read back.
    uint32_t Send(const std::shared_ptr<ZTWindow>& window, ZTEvent& event) {
        return window->GetFrameView()->DispatchEvent(event);
    }
    uint32_t Send(const std::shared_ptr<ZTWindow>& window, ZTEvent&& event) { return Send(window, event); }
    std::vector<std::string> log;
};

} // namespace sashtest
