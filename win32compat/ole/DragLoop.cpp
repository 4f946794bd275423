// The modal loop of DoDragDrop: capture, the thread's own input, and the registered drop targets.
#include "win32compat/Windows.h"

namespace {

const WCHAR kTrackerClass[] = u"QvDragTracker";

// A popup that is never shown. It exists to hold the mouse capture, so that mouse messages keep
// coming to this thread while the pointer is over other windows.
HWND MakeTracker() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kTrackerClass;
    RegisterClassExW(&wc);  // a second registration fails harmlessly
    return CreateWindowExW(0, kTrackerClass, u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

DWORD KeyState() {
    // GetKeyState follows the messages this thread has already taken from its queue, so the mask
    // matches the input that ended the last wait.
    auto down = [](int vk) { return (GetKeyState(vk) & 0x8000) != 0; };
    DWORD keys = 0;
    if (down(VK_LBUTTON)) keys |= MK_LBUTTON;
    if (down(VK_RBUTTON)) keys |= MK_RBUTTON;
    if (down(VK_MBUTTON)) keys |= MK_MBUTTON;
    if (down(VK_SHIFT)) keys |= MK_SHIFT;
    if (down(VK_CONTROL)) keys |= MK_CONTROL;
    if (down(VK_MENU)) keys |= MK_ALT;
    return keys;
}

// The window under the point that registered a drop target, looking up through its parents.
HWND TargetWindowAt(POINT pt) {
    for (HWND w = WindowFromPoint(pt); w; w = GetParent(w))
        if (w32c::ole::RegisteredDropTarget(w)) return w;
    return nullptr;
}

bool IsInput(UINT msg) {
    return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_KEYFIRST && msg <= WM_KEYLAST);
}

} // namespace

// Each turn asks the source whether to go on, tells the target under the pointer, gives feedback
// and waits for input. The loop holds its own reference on the current target, so one that is
// revoked during the drag stays alive until it is left.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect) {
    if (!data || !source || !effect) return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    HWND tracker = MakeTracker();
    if (tracker) SetCapture(tracker);
    IDropTarget* target = nullptr;
    HWND targetWindow = nullptr;
    DWORD shown = DROPEFFECT_NONE;
    BOOL escape = FALSE;
    HRESULT result = DRAGDROP_S_CANCEL;
    for (;;) {
        const DWORD keys = KeyState();
        const HRESULT answer = source->QueryContinueDrag(escape, keys);
        escape = FALSE;
        POINT pt{};
        GetCursorPos(&pt);
        const POINTL at{pt.x, pt.y};
        if (answer == DRAGDROP_S_DROP) {
            // Drop is sent only when the last feedback showed an effect. Otherwise the target
            // hears DragLeave, and the call still answers DRAGDROP_S_DROP, with DROPEFFECT_NONE.
            if (target && shown != DROPEFFECT_NONE) {
                DWORD e = okEffects;
                if (SUCCEEDED(target->Drop(data, keys, at, &e))) *effect = e & okEffects;
            } else if (target) {
                target->DragLeave();
            }
            result = DRAGDROP_S_DROP;
            break;
        }
        if (answer != S_OK) {
            if (target) target->DragLeave();
            result = answer == DRAGDROP_S_CANCEL ? DRAGDROP_S_CANCEL : answer;
            break;
        }
        const HWND under = TargetWindowAt(pt);
        DWORD e = okEffects;
        // A change of window leaves the old target before entering the new one; the same window
        // gets DragOver instead. Windows without a target count as null here.
        if (under != targetWindow) {
            if (target) {
                target->DragLeave();
                target->Release();
            }
            targetWindow = under;
            target = under ? w32c::ole::RegisteredDropTarget(under) : nullptr;
            if (target) {
                target->AddRef();
                if (FAILED(target->DragEnter(data, keys, at, &e))) e = DROPEFFECT_NONE;
            }
        } else if (target) {
            if (FAILED(target->DragOver(keys, at, &e))) e = DROPEFFECT_NONE;
        }
        // Only allowed effects survive: with just DROPEFFECT_COPY (1) allowed, an answer of 3
        // shows 1 and an answer of DROPEFFECT_MOVE (2) shows none.
        shown = target ? (e & okEffects) : DROPEFFECT_NONE;
        if (source->GiveFeedback(shown) == DRAGDROP_S_USEDEFAULTCURSORS)
            SetCursor(LoadCursorW(nullptr, shown ? IDC_ARROW : IDC_NO));
        // The next input of this thread; everything else is served on the way.
        MSG m{};
        bool quit = false;
        for (;;) {
            const BOOL got = GetMessageW(&m, nullptr, 0, 0);
            if (got <= 0) {
                quit = true;
                // A WM_QUIT taken from the queue here is posted again, so that the message loop
                // outside the drag ends too.
                PostQuitMessage(int(m.wParam));
                break;
            }
            // Input ends the wait without being dispatched, so no window handles it during the
            // drag. Escape is kept for the next QueryContinueDrag.
            if (IsInput(m.message)) {
                if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) escape = TRUE;
                break;
            }
            DispatchMessageW(&m);
        }
        if (quit) {
            if (target) target->DragLeave();
            result = DRAGDROP_S_CANCEL;
            break;
        }
    }
    if (target) target->Release();
    if (tracker) {
        ReleaseCapture();
        DestroyWindow(tracker);
    }
    return result;
}
