/*
 * Ties platform window records to their window handles and to each other. A handle leads to its
 * record through a window property, and records form parent and child chains. Activating a window
 * makes the deepest child of its chain own the next level's anchor window, and detaching gives
 * that anchor back. A modal loop keeps its state on the stack while the record points to it, so
 * ending, detaching or destroying a window reaches the running loop through the record.
 */
#include "framework/platform/PlatformWindowWin.h"

#include <cstdio>
#include <exception>

#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/WindowTableWin.h"
#include "win32compat/kernel/Threads.h"

namespace Zantor::Legacy {

const WCHAR* const kWindowRecordProperty = u"{6f1c2a94-3b7e-4d05-9a8e-2c41d7b3e590}";

bool HasWindowHandle(const SPlatformWindow* record) noexcept { return record && record->handle; }
ZTWindow* GetFrameworkWindowOf(const SPlatformWindow* record) noexcept {
    return record ? record->frameworkWindow : nullptr;
}
SPlatformWindow* GetChildOf(const SPlatformWindow* record) noexcept { return record ? record->child : nullptr; }
SPlatformWindow* GetParentOf(const SPlatformWindow* record) noexcept { return record ? record->parent : nullptr; }
uint32_t GetStyleFlagsOf(const SPlatformWindow* record) noexcept { return record ? record->styleFlags : 0; }
int32_t GetLevelOf(const SPlatformWindow* record) noexcept { return record ? record->level : 0; }
int32_t GetKindOf(const SPlatformWindow* record) noexcept { return record ? record->kind : 0; }
uint32_t GetOptionsOf(const SPlatformWindow* record) noexcept { return record ? record->options : 0; }

// The framework check comes before the property is read, so a window of another kind gives null
// and its properties are not cast to a record.
SPlatformWindow* RecordOfWindow(HWND window) {
    if (!window || !IsFrameworkWindow(window)) return nullptr;
    return static_cast<SPlatformWindow*>(GetPropW(window, kWindowRecordProperty));
}

SPlatformWindow* GetMainWindow() {
    HWND main = GetMainWindowHandle();
    return main ? static_cast<SPlatformWindow*>(GetPropW(main, kWindowRecordProperty)) : nullptr;
}

SPlatformWindow* GetCaptureWindow() { return RecordOfWindow(GetCapture()); }
SPlatformWindow* GetFocusWindow() { return RecordOfWindow(GetFocus()); }

SPlatformWindow* WindowFromScreenPoint(POINT point) {
    HWND h = WindowFromPoint(point);
    if (!h) return nullptr;
    if (!IsFrameworkWindow(h)) {
        DWORD process = 0;
        GetWindowThreadProcessId(h, &process);
        if (process != GetCurrentProcessId()) return nullptr;
        // A board child stands for the window that hosts it.
        auto atom = static_cast<ATOM>(GetClassLongW(h, GCW_ATOM));
        // A class atom of 0 means the lookup failed, so it must not count as a match. Any other
        // window of this process, such as a control, is traced to its root window.
        h = atom && atom == GetChildClassAtom() ? GetParent(h) : GetAncestor(h, GA_ROOT);
        if (!IsFrameworkWindow(h)) return nullptr;
    }
    return RecordOfWindow(h);
}

namespace {

bool IsMain(const SPlatformWindow* record) {
    return record->kind == kMainWindowKind || (record->handle && record->handle == GetMainWindowHandle());
}

// Levels with an anchor above them run from -1 to 5: level 5 leads to anchor 6, while level 6
// would need 7 and is refused.
bool HasNextLevel(const SPlatformWindow* record) { return record->level + 1 >= 0 && record->level + 1 <= 6; }

HWND OwnerOf(HWND window) { return reinterpret_cast<HWND>(GetWindowLongPtrW(window, GWLP_HWNDPARENT)); }

// The owner of a popup changes through its owner word; SetParent would make it a child window.
void SetOwner(HWND window, HWND owner) {
    SetWindowLongPtrW(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
}

} // namespace

// Windows keeps an owned window above its owner. Giving the next level's anchor to the last child
// in the chain therefore puts that anchor above the whole chain, not just above this record.
void BringLevelForward(SPlatformWindow* record) {
    if (!record || IsMain(record) || !HasNextLevel(record)) return;
    HWND anchor = GetLevelAnchor(record->level + 1);
    if (!anchor) return;
    SPlatformWindow* last = record;
    while (last->child) last = last->child;
    if (last->handle && OwnerOf(anchor) != last->handle) SetOwner(anchor, last->handle);
}

// Undoes BringLevelForward before a window goes away. Windows destroys owned windows along with
// their owner, so an anchor still owned by this record or one of its children would be lost with
// it. An anchor owned by a window outside the chain is left alone.
void ReleaseLevelAnchor(SPlatformWindow* record) {
    if (!record || IsMain(record) || !HasNextLevel(record)) return;
    HWND anchor = GetLevelAnchor(record->level + 1);
    if (!anchor) return;
    HWND owner = OwnerOf(anchor);
    HWND ownLevel = GetLevelAnchor(record->level);
    if (!owner || owner == ownLevel) return;
    for (SPlatformWindow* w = record; w; w = w->child) {
        if (w->handle == owner) {
            SetOwner(anchor, ownLevel);
            return;
        }
    }
}

void BringToFront(SPlatformWindow* record) {
    BringLevelForward(record);
    if (HasWindowHandle(record)) SetForegroundWindow(record->handle);
}

HWND ActivateWindow(SPlatformWindow* record) {
    if (!IsApplicationActive() || !HasWindowHandle(record)) return nullptr;
    BringLevelForward(record);
    return SetActiveWindow(record->handle);
}

// Takes the record out of its chain and ends the modal loops of it and its children with result 0.
// A loop that has already ended keeps its result: after EndModalLoop(record, 5) the answer stays
// 5. With handOn set, activation passes on if the active window belongs to this chain.
void DetachWindow(SPlatformWindow* record, bool handOn) {
    if (!record) return;
    HWND active = GetActiveWindow();
    ReleaseLevelAnchor(record);
    for (SPlatformWindow* w = record; w; w = w->child) {
        if (w->modalState && !w->modalState->ended) {
            w->modalState->ended = 1;
            w->modalState->result = 0;
        }
    }
    // The detached mark tells RunModalLoop, which may still be on the stack, not to touch the
    // record again. The state itself belongs to that call and is not freed here.
    if (record->modalState) {
        record->modalState->detached = 1;
        record->modalState = nullptr;
    }
    SPlatformWindow* parent = record->parent;
    // The links are cut before the parent is activated. BringLevelForward then stops at the parent
    // instead of making the departing window the anchor's owner.
    if (parent) {
        parent->child = nullptr;
        record->parent = nullptr;
    }
    if (!handOn || IsMain(record) || !active) return;
    bool ours = false;
    for (SPlatformWindow* w = record; w && !ours; w = w->child) ours = w->handle == active;
    if (!ours) return;
    if (parent) {
        ActivateWindow(parent);
        return;
    }
    // Without a parent, activation goes to the nearest visible framework window below this one in
    // the stacking order. This needs the handle to be alive, hence detaching before DestroyWindow.
    for (HWND h = record->handle ? GetWindow(record->handle, GW_HWNDNEXT) : nullptr; h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (IsFrameworkWindow(h) && IsWindowVisible(h)) {
            ActivateWindow(RecordOfWindow(h));
            return;
        }
    }
}

void DestroyPlatformWindow(SPlatformWindow* record, bool handOn) {
    if (!record || record->destroying) return;
    // Set first, so that a second call made during detaching or from a message sent by
    // DestroyWindow returns at once. PostWindowEvent also refuses the record from here on.
    record->destroying = 1;
    DetachWindow(record, handOn);
    if (record->handle) DestroyWindow(record->handle);
}

namespace {
ModalLoopStartAction g_modalLoopStartAction = nullptr;
}

void SetModalLoopStartAction(ModalLoopStartAction action) noexcept { g_modalLoopStartAction = action; }

void NotifyModalLoopStart(SPlatformWindow* record) {
    if (g_modalLoopStartAction) g_modalLoopStartAction(record);
}

intptr_t RunModalLoop(SPlatformWindow* record) {
    if (!HasWindowHandle(record) || record->modalState) return 0;
    SModalLoopState state;
    record->modalState = &state;
    // The loop's state lives on this frame: whatever ends the loop, the record lets go of it, and the
    // dialog answers what it was given before (0 unless it ended). A throw is said, not passed on: the
    // caller's own loop goes on as after any dialog.
    try {
        NotifyModalLoopStart(record);
        // The loop watches the ended flag on this frame, which EndModalLoop and DetachWindow set
        // through the record. On an answer of 2, WM_QUIT is posted anew for the loop outside this
        // one.
        if (RunModalMessageLoop(GetPlatformApplication(), &state.ended, 0) == 2) PostQuitMessage(0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "modal loop ended by an uncaught exception: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "modal loop ended by an uncaught exception\n");
    }
    if (!state.detached) record->modalState = nullptr;
    return state.result;
}

// The first result stands: a later call finds ended set and changes nothing.
void EndModalLoop(SPlatformWindow* record, intptr_t result) {
    if (!record || !record->modalState || record->modalState->ended) return;
    record->modalState->ended = 1;
    record->modalState->result = result;
}

bool IsInModalLoop(const SPlatformWindow* record) noexcept { return record && record->modalState; }

bool PostWindowEvent(SPlatformWindow* record, uint32_t word) {
    if (!HasWindowHandle(record) || record->destroying) return false;
    return PostMessageW(record->handle, WM_ZTWINDOWEVENT, word, 0) != FALSE;
}

namespace {
HWND g_noticeTarget = nullptr;
}

void PostApplicationNotice(SPlatformWindow* record) {
    // The remembered target stays null when the main window stands in, while the message's lParam
    // carries the window it was really posted to.
    HWND target = HasWindowHandle(record) ? record->handle : nullptr;
    g_noticeTarget = target;
    HWND to = target ? target : GetMainWindowHandle();
    if (to) PostMessageW(to, WM_ZTNOTICE, 0, reinterpret_cast<LPARAM>(to));
}

HWND GetApplicationNoticeTarget() noexcept { return g_noticeTarget; }

// Windows can reuse a handle value, so a remembered one must not outlive its window.
void ForgetApplicationNoticeTarget(HWND window) noexcept {
    if (g_noticeTarget == window) g_noticeTarget = nullptr;
}

// An anchor does not keep the keyboard focus: it passes it to the main window if there is one.
LRESULT CALLBACK AnchorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETFOCUS) {
        if (HWND main = GetMainWindowHandle()) SetFocus(main);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace Zantor::Legacy
