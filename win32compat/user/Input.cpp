// Keyboard and mouse: the US keyboard layout, key state, character translation, the delivery of
// injected input to thread queues and its retrieval with Windows' side messages (WM_NCHITTEST,
// WM_MOUSEACTIVATE, WM_SETCURSOR, hooks, double clicks, mouse-leave tracking).
#include "win32compat/user/Input.h"

#include <algorithm>
#include <cstdlib>

#include "win32compat/kernel/Clock.h"
#include "win32compat/testing/TestIme.h"
#include "win32compat/user/Desktop.h"
#include "win32compat/user/Window.h"

namespace w32c {
namespace {

// Injected input first changes one state shared by all threads (cursor and key table), then joins
// the input queue of one thread as an InputEvent. The target is the capture, the thread holding a
// pressed button, the window under the cursor or, for keys and wheel, the active thread.
// TakeInputLocked later turns queued events into messages on the reading thread. A second key
// table in each queue follows only as messages are removed, so GetKeyState and GetAsyncKeyState
// can differ. Functions ending in Locked run under UserLock; TakeInputLocked drops it while
// windows and hooks run, then finds its event again by id.
struct KeyDef {
    BYTE vk;
    WORD scan;
    bool extended;
    // Zero in both character fields marks a key that types nothing, such as F1 or a modifier.
    char16_t normal;
    char16_t shifted;
};

// The US layout: virtual key, set-1 scan code, extended flag and the characters without and with Shift.
constexpr KeyDef kKeys[] = {
    {VK_ESCAPE, 0x01, false, 0x1B, 0x1B}, {'1', 0x02, false, u'1', u'!'},      {'2', 0x03, false, u'2', u'@'},
    {'3', 0x04, false, u'3', u'#'},       {'4', 0x05, false, u'4', u'$'},      {'5', 0x06, false, u'5', u'%'},
    {'6', 0x07, false, u'6', u'^'},       {'7', 0x08, false, u'7', u'&'},      {'8', 0x09, false, u'8', u'*'},
    {'9', 0x0A, false, u'9', u'('},       {'0', 0x0B, false, u'0', u')'},      {VK_OEM_MINUS, 0x0C, false, u'-', u'_'},
    {VK_OEM_PLUS, 0x0D, false, u'=', u'+'}, {VK_BACK, 0x0E, false, 0x08, 0x08}, {VK_TAB, 0x0F, false, u'\t', u'\t'},
    {'Q', 0x10, false, u'q', u'Q'},       {'W', 0x11, false, u'w', u'W'},      {'E', 0x12, false, u'e', u'E'},
    {'R', 0x13, false, u'r', u'R'},       {'T', 0x14, false, u't', u'T'},      {'Y', 0x15, false, u'y', u'Y'},
    {'U', 0x16, false, u'u', u'U'},       {'I', 0x17, false, u'i', u'I'},      {'O', 0x18, false, u'o', u'O'},
    {'P', 0x19, false, u'p', u'P'},       {VK_OEM_4, 0x1A, false, u'[', u'{'}, {VK_OEM_6, 0x1B, false, u']', u'}'},
    {VK_RETURN, 0x1C, false, u'\r', u'\r'}, {VK_LCONTROL, 0x1D, false, 0, 0},  {'A', 0x1E, false, u'a', u'A'},
    {'S', 0x1F, false, u's', u'S'},       {'D', 0x20, false, u'd', u'D'},      {'F', 0x21, false, u'f', u'F'},
    {'G', 0x22, false, u'g', u'G'},       {'H', 0x23, false, u'h', u'H'},      {'J', 0x24, false, u'j', u'J'},
    {'K', 0x25, false, u'k', u'K'},       {'L', 0x26, false, u'l', u'L'},      {VK_OEM_1, 0x27, false, u';', u':'},
    {VK_OEM_7, 0x28, false, u'\'', u'"'}, {VK_OEM_3, 0x29, false, u'`', u'~'}, {VK_LSHIFT, 0x2A, false, 0, 0},
    {VK_OEM_5, 0x2B, false, u'\\', u'|'}, {'Z', 0x2C, false, u'z', u'Z'},      {'X', 0x2D, false, u'x', u'X'},
    {'C', 0x2E, false, u'c', u'C'},       {'V', 0x2F, false, u'v', u'V'},      {'B', 0x30, false, u'b', u'B'},
    {'N', 0x31, false, u'n', u'N'},       {'M', 0x32, false, u'm', u'M'},      {VK_OEM_COMMA, 0x33, false, u',', u'<'},
    {VK_OEM_PERIOD, 0x34, false, u'.', u'>'}, {VK_OEM_2, 0x35, false, u'/', u'?'}, {VK_RSHIFT, 0x36, false, 0, 0},
    {VK_MULTIPLY, 0x37, false, u'*', u'*'}, {VK_LMENU, 0x38, false, 0, 0},     {VK_SPACE, 0x39, false, u' ', u' '},
    {VK_CAPITAL, 0x3A, false, 0, 0},      {VK_F1, 0x3B, false, 0, 0},          {VK_F2, 0x3C, false, 0, 0},
    {VK_F3, 0x3D, false, 0, 0},           {VK_F4, 0x3E, false, 0, 0},          {VK_F5, 0x3F, false, 0, 0},
    {VK_F6, 0x40, false, 0, 0},           {VK_F7, 0x41, false, 0, 0},          {VK_F8, 0x42, false, 0, 0},
    {VK_F9, 0x43, false, 0, 0},           {VK_F10, 0x44, false, 0, 0},         {VK_NUMLOCK, 0x45, true, 0, 0},
    {VK_SCROLL, 0x46, false, 0, 0},       {VK_HOME, 0x47, true, 0, 0},         {VK_UP, 0x48, true, 0, 0},
    {VK_PRIOR, 0x49, true, 0, 0},         {VK_SUBTRACT, 0x4A, false, u'-', u'-'}, {VK_LEFT, 0x4B, true, 0, 0},
    {VK_CLEAR, 0x4C, false, 0, 0},        {VK_RIGHT, 0x4D, true, 0, 0},        {VK_ADD, 0x4E, false, u'+', u'+'},
    {VK_END, 0x4F, true, 0, 0},           {VK_DOWN, 0x50, true, 0, 0},         {VK_NEXT, 0x51, true, 0, 0},
    {VK_INSERT, 0x52, true, 0, 0},        {VK_DELETE, 0x53, true, 0, 0},       {VK_OEM_102, 0x56, false, u'\\', u'|'},
    {VK_F11, 0x57, false, 0, 0},          {VK_F12, 0x58, false, 0, 0},         {VK_RCONTROL, 0x1D, true, 0, 0},
    {VK_RMENU, 0x38, true, 0, 0},         {VK_DIVIDE, 0x35, true, u'/', u'/'}, {VK_LWIN, 0x5B, true, 0, 0},
    {VK_RWIN, 0x5C, true, 0, 0},          {VK_APPS, 0x5D, true, 0, 0},         {VK_SNAPSHOT, 0x37, true, 0, 0},
    {VK_NUMPAD7, 0x47, false, u'7', u'7'}, {VK_NUMPAD8, 0x48, false, u'8', u'8'}, {VK_NUMPAD9, 0x49, false, u'9', u'9'},
    {VK_NUMPAD4, 0x4B, false, u'4', u'4'}, {VK_NUMPAD5, 0x4C, false, u'5', u'5'}, {VK_NUMPAD6, 0x4D, false, u'6', u'6'},
    {VK_NUMPAD1, 0x4F, false, u'1', u'1'}, {VK_NUMPAD2, 0x50, false, u'2', u'2'}, {VK_NUMPAD3, 0x51, false, u'3', u'3'},
    {VK_NUMPAD0, 0x52, false, u'0', u'0'}, {VK_DECIMAL, 0x53, false, u'.', u'.'},
};

// The table lists modifiers by side only, so the generic codes are looked up as their left key:
// VK_SHIFT finds the VK_LSHIFT entry with scan 0x2A. A key outside the layout, such as VK_PAUSE,
// gives null.
const KeyDef* KeyOf(UINT vk) {
    switch (vk) {
    case VK_SHIFT: vk = VK_LSHIFT; break;
    case VK_CONTROL: vk = VK_LCONTROL; break;
    case VK_MENU: vk = VK_LMENU; break;
    default: break;
    }
    for (auto& k : kKeys)
        if (k.vk == vk) return &k;
    return nullptr;
}

// The key that a scan code names, the first entry winning (navigation keys before the keypad).
const KeyDef* KeyOfScan(UINT scan, bool extended) {
    // The exact pair is tried first because navigation keys and keypad share scan codes: 0x47 is
    // VK_NUMPAD7 without the extended flag and VK_HOME with it.
    for (auto& k : kKeys)
        if (k.scan == scan && k.extended == extended) return &k;
    // The flag is ignored only when no exact pair exists: 0x45 without it still finds VK_NUMLOCK,
    // which the table lists as extended.
    for (auto& k : kKeys)
        if (k.scan == scan) return &k;
    return nullptr;
}

BYTE GenericOf(BYTE vk) {
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}

// True for the six left and right codes; the generic VK_SHIFT, VK_CONTROL and VK_MENU map to
// themselves and give false.
bool IsModifierSide(BYTE vk) { return GenericOf(vk) != vk; }

// The state at the moment of injection, ahead of what any thread has read from its queue. It is
// guarded by UserLock.
struct InputState {
    bool ready = false;
    POINT cursor{};
    // Bit 0x80 means held and bit 0x01 is the toggle, which matters for Caps Lock and Num Lock.
    BYTE keys[256] = {};
    // Ids are shared by all queues and never start again, not even on a reset, so an id cannot
    // come to name another event while a reader has the lock released.
    uint64_t nextId = 1;
    bool altAlone = false;  // Alt went down and no other key since
    // While a button is held the mouse stays with the thread that got the press, so that a drag
    // reaches it even before it takes the capture.
    std::weak_ptr<MessageQueue> pressQueue;
};

// The first use puts the cursor in the middle of the primary monitor: a 1920 by 1080 monitor at
// the origin gives (960, 540). The ready flag has no guard of its own, so callers must hold
// UserLock. The object is never deleted and therefore outlives other statics at exit.
InputState& In() {
    static auto* s = new InputState;
    if (!s->ready) {
        RECT p = PrimaryMonitorRect();
        s->cursor = POINT{(p.left + p.right) / 2, (p.top + p.bottom) / 2};
        s->ready = true;
    }
    return *s;
}

// The toggle flips only when the key goes from up to down, so auto-repeat does not switch Caps
// Lock back and forth. From 0x00, press gives 0x81, release 0x01, the next press 0x80 and its
// release 0x00.
void SetKey(BYTE* keys, BYTE vk, bool down) {
    if (down) {
        if (!(keys[vk] & 0x80)) keys[vk] ^= 0x01;
        keys[vk] |= 0x80;
    } else {
        keys[vk] &= BYTE(~0x80);
    }
}

// Updates a key table with a key change, keeping the generic modifier in step with its two sides.
void ApplyKey(BYTE* keys, BYTE vkSide, bool down) {
    SetKey(keys, vkSide, down);
    if (IsModifierSide(vkSide)) {
        BYTE g = GenericOf(vkSide);
        // The right-hand code is one above the left-hand one for each of the three modifiers,
        // which is what l + 1 below relies on.
        BYTE l = g == VK_SHIFT ? VK_LSHIFT : g == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
        // Read after the side itself was updated. Letting go of the left Shift while the right one
        // is held leaves VK_SHIFT down.
        bool any = (keys[l] & 0x80) || (keys[l + 1] & 0x80);
        SetKey(keys, g, any);
    }
}

// Zero means that the message is no button message, and callers test for it. Any X button other
// than XBUTTON2 counts as XBUTTON1.
BYTE ButtonVk(UINT msg, DWORD xbutton) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return VK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return VK_MBUTTON;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP: return xbutton == XBUTTON2 ? VK_XBUTTON2 : VK_XBUTTON1;
    default: return 0;
    }
}

bool IsButtonDown(UINT msg) {
    return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_XBUTTONDOWN;
}

bool IsKeyMessage(UINT m) { return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP; }

// Shift and Ctrl are read from the generic entries, so this depends on ApplyKey keeping them in
// step with the sides. The injectors call it at once, so a message carries the buttons and
// modifiers of the moment of input, however late it is read.
WORD MkFlags(const BYTE* keys) {
    WORD mk = 0;
    if (keys[VK_LBUTTON] & 0x80) mk |= MK_LBUTTON;
    if (keys[VK_RBUTTON] & 0x80) mk |= MK_RBUTTON;
    if (keys[VK_MBUTTON] & 0x80) mk |= MK_MBUTTON;
    if (keys[VK_XBUTTON1] & 0x80) mk |= MK_XBUTTON1;
    if (keys[VK_XBUTTON2] & 0x80) mk |= MK_XBUTTON2;
    if (keys[VK_SHIFT] & 0x80) mk |= MK_SHIFT;
    if (keys[VK_CONTROL] & 0x80) mk |= MK_CONTROL;
    return mk;
}

// Two zeros mean no filter, as in GetMessage; otherwise both ends are included.
bool RangeMatch(UINT min, UINT max, UINT m) { return (min == 0 && max == 0) || (m >= min && m <= max); }

// A null filter takes everything, and -1 only messages without a window. Any other handle takes
// that window and its descendants. The equality test comes before the lookups, so equal handles
// match even when the window no longer exists.
bool HwndMatch(HWND filter, HWND h) {
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(-1)) return h == nullptr;
    if (h == filter) return true;
    Window* f = FindWindowLocked(filter);
    Window* w = FindWindowLocked(h);
    return f && w && IsDescendantOf(w, f);
}

// The active thread's capture goes first, then the first queue found with one. Looking the handle
// up means that a capture left behind by a destroyed window does not hold the mouse.
MessageQueue* CaptureQueueLocked() {
    auto fg = ActiveQueueLocked();
    if (fg && FindWindowLocked(fg->capture)) return fg.get();
    for (auto& q : AllQueuesLocked())
        if (FindWindowLocked(q->capture)) return q.get();
    return nullptr;
}

// The id is assigned here, whatever the caller left in the event, and under the same lock as the
// append, so ids rise along each queue.
void PushInputLocked(MessageQueue& q, InputEvent ev, DWORD bits) {
    ev.id = In().nextId++;
    q.input.push_back(ev);
    WakeQueueLocked(q, bits);
}

// Being in the rectangle is not enough: another top-level window may lie on top. The window found
// at the point must share the tracked window's root, so a child over it still counts as inside.
bool InsideTrackedLocked(Window* w, POINT pt, bool nonclient) {
    RECT r = nonclient ? WindowRectOnScreenLocked(w) : ClientRectOnScreenLocked(w);
    if (!PtInRect(&r, pt)) return false;
    Window* under = WindowAtPointLocked(pt);
    return under && RootOf(under) == RootOf(w);
}

// Tracking ends before the message is posted, so one request yields one leave message and the
// window must call TrackMouseEvent again for another. The handle and the kind of message are saved
// first because the fields are cleared.
void PostLeaveLocked(MessageQueue& q) {
    HWND h = q.trackHwnd;
    UINT msg = (q.trackFlags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE;
    q.trackHwnd = nullptr;
    q.trackFlags = 0;
    PostLocked(q, MSG{h, msg, 0, 0, MessageTimeNow(), In().cursor, 0});
}

// Mouse-leave tracking as the cursor moves: a tracked window that no longer has the cursor hears it.
void CheckTrackingLocked(POINT pt) {
    for (auto& q : AllQueuesLocked()) {
        if (!q->trackHwnd) continue;
        Window* w = FindWindowLocked(q->trackHwnd);
        if (!w) {
            // The tracked window is gone, so the request is dropped without a message.
            q->trackHwnd = nullptr;
            continue;
        }
        // A window that holds the capture still gets the mouse outside its bounds, so it hears no
        // leave for now. The request stays and is checked again on the next move.
        if (q->capture == q->trackHwnd) continue;
        if (!InsideTrackedLocked(w, pt, q->trackFlags & TME_NONCLIENT)) PostLeaveLocked(*q);
    }
}

bool AnyButtonDown(const BYTE* keys) {
    for (BYTE vk : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2})
        if (keys[vk] & 0x80) return true;
    return false;
}

// The order is capture, then the thread of the first press while a button is down, then the window
// at the point. Null means that the input has no receiver. A first press passes pressing as true
// and so never goes to the holder of an earlier one.
MessageQueue* MouseTargetLocked(POINT pt, bool pressing = false) {
    if (MessageQueue* q = CaptureQueueLocked()) return q;
    auto& in = In();
    if (!pressing && AnyButtonDown(in.keys)) {
        // The weak pointer yields null once the queue is gone, and a queue may also outlive its
        // thread; in both cases the window at the point decides.
        auto held = in.pressQueue.lock();
        if (held && held->alive) return held.get();
    }
    Window* w = WindowAtPointLocked(pt);
    return w ? w->queue.get() : nullptr;
}

// Iterators and indexes into the queue do not survive a release of the lock, since other threads
// may append and nested reads may erase. Code that has released it must search again by id and
// expect end().
std::deque<InputEvent>::iterator FindEvent(MessageQueue& q, uint64_t id) {
    return std::find_if(q.input.begin(), q.input.end(), [&](const InputEvent& e) { return e.id == id; });
}

// Returns zero when the key types nothing. The table passed in is the reading thread's own, so the
// character fits the modifiers as of the message being translated.
WCHAR CharForKey(UINT vk, const BYTE* keys, LPARAM lParam) {
    if (vk == VK_PACKET) return WCHAR((ULONG_PTR(lParam) >> 32) & 0xFFFF);
    const bool shift = keys[VK_SHIFT] & 0x80, ctrl = keys[VK_CONTROL] & 0x80, alt = keys[VK_MENU] & 0x80;
    const bool caps = keys[VK_CAPITAL] & 0x01, numlock = keys[VK_NUMLOCK] & 0x01;
    // No key of this layout types a character with Ctrl and Alt together.
    if (ctrl && alt) return 0;
    if (ctrl) {
        // Ctrl with a letter gives its control character: for C, 'C' - 'A' + 1 is 3. Shift and
        // Caps Lock make no difference.
        if (vk >= 'A' && vk <= 'Z') return WCHAR(vk - 'A' + 1);
        switch (vk) {
        case VK_OEM_4: return 0x1B;
        case VK_OEM_5: return 0x1C;
        case VK_OEM_6: return 0x1D;
        case VK_RETURN: return 0x0A;
        case VK_BACK: return 0x7F;
        case VK_SPACE: return u' ';
        case VK_ESCAPE: return 0x1B;
        case VK_CANCEL: return 0x03;
        default: return 0;
        }
    }
    // The keypad entries carry digits, so without this test they would type them even with Num
    // Lock off.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9 && !numlock) return 0;
    const KeyDef* k = KeyOf(vk);
    if (!k || !k->normal) return 0;
    // Caps Lock and Shift cancel each other for letters: with both on, A types a lower-case a.
    // Other keys follow Shift alone, so Caps Lock leaves the digits as they are.
    if (vk >= 'A' && vk <= 'Z') return (shift != caps) ? k->shifted : k->normal;
    return shift ? k->shifted : k->normal;
}

} // namespace

// Cut to 32 bits, so it wraps after about 49.7 days. Times must be compared by unsigned
// subtraction, not by which is larger.
DWORD MessageTimeNow() { return DWORD(clock::MonotonicMs()); }

POINT CursorPosLocked() { return In().cursor; }

DWORD InputBitsLocked(const MessageQueue& q) {
    DWORD bits = 0;
    for (auto& e : q.input) {
        // An input method step has no key message, so its pointer is tested first; otherwise it
        // would be counted as a mouse button. Wheel events end up under QS_MOUSEBUTTON, the bit
        // InjectWheel wakes the queue with.
        if (e.ime || IsKeyMessage(e.message))
            bits |= QS_KEY;
        else if (e.message == WM_MOUSEMOVE)
            bits |= QS_MOUSEMOVE;
        else
            bits |= QS_MOUSEBUTTON;
    }
    return bits;
}

void InjectMouseMove(POINT pt, DWORD time, ULONG_PTR extra) {
    UserGuard lk(UserLock());
    auto d = CurrentDesktop();
    const RECT& v = d->virtualRect;
    // The right and bottom edges lie outside the rectangle: a desktop from 0 to 1920 allows x up
    // to 1919.
    pt.x = std::clamp<LONG>(pt.x, v.left, v.right - 1);
    pt.y = std::clamp<LONG>(pt.y, v.top, v.bottom - 1);
    auto& in = In();
    in.cursor = pt;
    // Done before a target is sought, so a tracked window hears that the cursor left even when no
    // queue receives the move.
    CheckTrackingLocked(pt);
    MessageQueue* q = MouseTargetLocked(pt);
    if (!q) return;
    InputEvent ev;
    ev.message = WM_MOUSEMOVE;
    ev.pt = pt;
    // A time of zero stands for now, as in SendInput. The other injectors do the same.
    ev.time = time ? time : MessageTimeNow();
    ev.extraInfo = extra;
    ev.mk = MkFlags(in.keys);
    // Consecutive moves coalesce into the latest one, as in Windows.
    if (!q->input.empty() && q->input.back().message == WM_MOUSEMOVE) {
        // Only the last event may absorb the move; one queued before a click stays, so the click
        // keeps its place in the path. The merged event keeps its id, so a reader that is
        // hit-testing it with the lock released still finds it.
        InputEvent& last = q->input.back();
        last.pt = ev.pt;
        last.time = ev.time;
        last.extraInfo = ev.extraInfo;
        last.mk = ev.mk;
        WakeQueueLocked(*q, QS_MOUSEMOVE);
        return;
    }
    PushInputLocked(*q, ev, QS_MOUSEMOVE);
}

void InjectMouseButton(UINT msg, DWORD xbutton, DWORD time, ULONG_PTR extra) {
    UserGuard lk(UserLock());
    auto& in = In();
    BYTE vk = ButtonVk(msg, xbutton);
    if (!vk) return;
    // Asked before the key table changes, since afterwards the button being pressed would itself
    // count as down.
    const bool first = IsButtonDown(msg) && !AnyButtonDown(in.keys);
    // On a release the table still shows the button as held, so the event goes to the thread that
    // got the press even if the cursor is now over another thread's window.
    MessageQueue* q = MouseTargetLocked(in.cursor, first);
    // A first press over no window clears the holder, so the thread of an earlier drag does not
    // get the moves that follow.
    if (first) in.pressQueue = q ? QueueOfThreadLocked(q->tid) : nullptr;
    // The table changes even without a receiver, so GetAsyncKeyState stays right. It comes before
    // MkFlags, so a left press carries MK_LBUTTON and its release does not.
    ApplyKey(in.keys, vk, IsButtonDown(msg));
    if (!q) return;
    InputEvent ev;
    ev.message = msg;
    ev.pt = in.cursor;
    ev.time = time ? time : MessageTimeNow();
    ev.extraInfo = extra;
    ev.mouseData = xbutton;
    ev.mk = MkFlags(in.keys);
    PushInputLocked(*q, ev, QS_MOUSEBUTTON);
}

void InjectWheel(bool horizontal, int delta, DWORD time, ULONG_PTR extra) {
    UserGuard lk(UserLock());
    auto& in = In();
    // The wheel goes to the active thread, not to the window under the cursor, and is dropped when
    // there is none. TakeInputLocked picks the focus window.
    auto q = ActiveQueueLocked();
    if (!q) return;
    InputEvent ev;
    ev.message = horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL;
    ev.pt = in.cursor;
    ev.time = time ? time : MessageTimeNow();
    ev.extraInfo = extra;
    // A negative delta survives in the low word: -120 is stored as 0xFFFFFF88, and its 0xFF88
    // becomes the high word of wParam, which reads as -120 again when taken as signed.
    ev.mouseData = DWORD(delta);
    ev.mk = MkFlags(in.keys);
    PushInputLocked(*q, ev, QS_MOUSEBUTTON);
}

void InjectKey(BYTE vkSide, WORD scan, bool extended, bool up, DWORD time, ULONG_PTR extra) {
    // Generic modifiers are given a side before any table is touched, because ApplyKey derives the
    // generic entry from the two sides. Shift is told apart by its scan code, Ctrl and Alt by the
    // extended flag.
    if (vkSide == VK_SHIFT) vkSide = scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    if (vkSide == VK_CONTROL) vkSide = extended ? VK_RCONTROL : VK_LCONTROL;
    if (vkSide == VK_MENU) vkSide = extended ? VK_RMENU : VK_LMENU;
    if (const KeyDef* k = KeyOf(vkSide)) {
        // Callers may give the virtual key alone; the layout then supplies the scan code. Likewise
        // a key it lists as extended, such as VK_LEFT, gets the flag even if the caller left it
        // out.
        if (!scan) scan = k->scan;
        extended = extended || k->extended;
    }
    const BYTE vk = GenericOf(vkSide);
    UserGuard lk(UserLock());
    auto& in = In();
    // Read before ApplyKey, or each press would look like a repeat in bit 30.
    const bool prevDown = in.keys[vkSide] & 0x80;
    ApplyKey(in.keys, vkSide, !up);
    // Read after ApplyKey, so pressing Alt is itself a system key, while on releasing the last Alt
    // the flag is already off. That is why the release has a branch of its own below.
    const bool alt = in.keys[VK_MENU] & 0x80, ctrl = in.keys[VK_CONTROL] & 0x80;
    UINT msg;
    if (!up) {
        // Only a fresh press of Alt sets the flag. Its auto-repeat leaves it alone, so Alt, F and
        // then a repeated Alt do not look like Alt on its own.
        if (vk == VK_MENU)
            in.altAlone = !prevDown ? true : in.altAlone;
        else if (alt)
            in.altAlone = false;
        // F10 is a system key even without Alt, and Ctrl held along with Alt turns other keys back
        // into plain ones.
        msg = ((alt && !ctrl) || vk == VK_F10) ? WM_SYSKEYDOWN : WM_KEYDOWN;
    } else if (vk == VK_MENU) {
        // Alt released on its own ends a menu gesture (WM_SYSKEYUP); after another key it is a plain key up.
        msg = (in.altAlone && !ctrl) ? WM_SYSKEYUP : WM_KEYUP;
        in.altAlone = false;
    } else {
        msg = ((alt && !ctrl) || vk == VK_F10) ? WM_SYSKEYUP : WM_KEYUP;
    }
    // The low 32 bits of lParam: repeat count 1, scan code from bit 16, then the extended, Alt,
    // previously down and released flags. For A (scan 0x1E) the first press is 0x001E0001, a
    // repeat 0x401E0001 and the release 0xC01E0001.
    DWORD data = 1u | (DWORD(scan & 0xFF) << 16) | (extended ? 1u << 24 : 0u) | (alt ? 1u << 29 : 0u) |
                 ((up || prevDown) ? 1u << 30 : 0u) | (up ? 1u << 31 : 0u);
    auto q = ActiveQueueLocked();
    if (!q) return;
    InputEvent ev;
    ev.message = msg;
    ev.pt = in.cursor;
    ev.time = time ? time : MessageTimeNow();
    ev.extraInfo = extra;
    // The message shows the generic key, while the side is kept for the queue's key table, which
    // is updated when the message is removed.
    ev.vk = vk;
    ev.vkSide = vkSide;
    ev.keyData = LPARAM(data);
    ev.altDown = alt;
    PushInputLocked(*q, ev, QS_KEY);
}

void InjectUnicode(WCHAR ch, bool up, DWORD time, ULONG_PTR extra) {
    UserGuard lk(UserLock());
    auto q = ActiveQueueLocked();
    if (!q) return;
    // The character rides in the upper half of the 64-bit lParam, above the 32 bits Windows defines.
    DWORD data = 1u | (up ? (1u << 30) | (1u << 31) : 0u);
    InputEvent ev;
    ev.message = up ? WM_KEYUP : WM_KEYDOWN;
    ev.pt = In().cursor;
    ev.time = time ? time : MessageTimeNow();
    ev.extraInfo = extra;
    ev.vk = VK_PACKET;
    ev.vkSide = VK_PACKET;
    // Pressing u'A' (0x41) gives 0x0000004100000001. CharForKey takes the character back out with
    // a shift by 32. No key table changes, as VK_PACKET is not a real key.
    ev.keyData = LPARAM(ULONG_PTR(data) | (ULONG_PTR(ch) << 32));
    PushInputLocked(*q, ev, QS_KEY);
}

void InjectImeStep(const ImeStep& step) {
    UserGuard lk(UserLock());
    auto q = ActiveQueueLocked();
    if (!q) return;
    InputEvent ev;
    ev.pt = In().cursor;
    ev.time = MessageTimeNow();
    // The step travels in the key queue so that it keeps its order among the keys, and the pointer
    // is what marks the event. It is copied once, so the caller's object need not outlive the
    // call.
    ev.ime = std::make_shared<const ImeStep>(step);
    PushInputLocked(*q, ev, QS_KEY);
}

namespace {

// Played on the thread of the focus window, so that the window's answers come in the input's order.
void PlayImeStep(const ImeStep& step, HWND hwnd) {
    switch (step.kind) {
    case ImeStep::Start: testime::Start(hwnd); break;
    case ImeStep::Compose: {
        std::vector<testime::Clause> clauses;
        const std::u16string_view text(step.text);
        size_t at = 0;
        // Cuts the text into runs of equal attribute, and characters past the end of the
        // attributes count as ATTR_INPUT. For "abcde" with converted, converted, input this gives
        // "ab" as converted and "cde" as input. Starting end at at + 1 makes each round advance.
        while (at < text.size()) {
            const BYTE attribute = at < step.attributes.size() ? step.attributes[at] : BYTE(ATTR_INPUT);
            size_t end = at + 1;
            while (end < text.size() && (end < step.attributes.size() ? step.attributes[end] : BYTE(ATTR_INPUT)) == attribute)
                ++end;
            clauses.push_back({text.substr(at, end - at), attribute});
            at = end;
        }
        testime::Compose(hwnd, clauses, step.cursor);
        break;
    }
    case ImeStep::Commit:
        // A commit without a composition shown (the input method drew its own) still goes in as a result.
        if (!step.started) testime::Start(hwnd);
        // Commit takes no text, so the final text must first become the composition, as a single
        // clause.
        testime::Compose(hwnd, {{step.text, BYTE(ATTR_INPUT)}});
        testime::Commit(hwnd);
        break;
    case ImeStep::Cancel: testime::Cancel(hwnd); break;
    }
}

} // namespace

// Puts the shared state and each queue's key table, pending input, click memory and tracking back
// to the start. Posted messages, focus, capture and the id counter are left alone.
void ResetInputState() {
    UserGuard lk(UserLock());
    auto& in = In();
    std::fill(std::begin(in.keys), std::end(in.keys), BYTE(0));
    RECT p = PrimaryMonitorRect();
    in.cursor = POINT{(p.left + p.right) / 2, (p.top + p.bottom) / 2};
    in.altAlone = false;
    in.pressQueue.reset();
    for (auto& q : AllQueuesLocked()) {
        std::fill(std::begin(q->keys), std::end(q->keys), BYTE(0));
        q->input.clear();
        // No button message is zero, so the next press cannot pair with one from before the reset.
        q->lastClickMsg = 0;
        q->trackHwnd = nullptr;
    }
}

// The lock must be held on entry and is held again on each return. Found means that *out holds a
// message, and None that no event passes the filters. Retry means that an event was consumed or
// that things may have changed while the lock was released, so the caller has to look again.
// Events failing the filters stay in place.
InputTake TakeInputLocked(UserGuard& lk, MessageQueue& q, HWND filter, UINT min, UINT max, bool remove, MSG* out) {
    bool imeWaiting = false;
    for (size_t i = 0; i < q.input.size(); ++i) {
        // A copy, because erasing the event or releasing the lock would leave a reference
        // dangling.
        InputEvent ev = q.input[i];

        if (ev.ime) {
            // Played once everything before it is taken; keys behind it wait for it.
            if (i > 0) {
                imeWaiting = true;
                continue;
            }
            // The step leaves the queue before the lock is released, so a nested read while it
            // plays cannot play it twice. This happens on a peek too and whatever the filters say.
            // Without a live focus window the step is dropped.
            q.input.erase(q.input.begin());
            HWND hwnd = FindWindowLocked(q.focus) ? q.focus : nullptr;
            if (!hwnd) return InputTake::Retry;
            lk.unlock();
            PlayImeStep(*ev.ime, hwnd);
            lk.lock();
            return InputTake::Retry;
        }

        if (IsKeyMessage(ev.message)) {
            if (imeWaiting) continue;
            HWND hwnd = FindWindowLocked(q.focus) ? q.focus : nullptr;
            UINT msg = ev.message;
            if (!hwnd && ActiveQueueLocked().get() == &q && FindWindowLocked(ActiveWindowLocked())) {
                // Without a focus window the active window gets the keys as system keys.
                hwnd = ActiveWindowLocked();
                if (msg == WM_KEYDOWN) msg = WM_SYSKEYDOWN;
                if (msg == WM_KEYUP) msg = WM_SYSKEYUP;
            }
            // The filters see the message after the change to a system key: a key without a focus
            // window that became WM_SYSKEYDOWN does not pass a range holding only WM_KEYDOWN.
            if (!RangeMatch(min, max, msg) || !HwndMatch(filter, hwnd)) continue;
            *out = MSG{hwnd, msg, ev.vk, ev.keyData, ev.time, ev.pt, 0};
            if (remove) {
                q.input.erase(q.input.begin() + std::ptrdiff_t(i));
                // The queue's table moves on only as a key message is removed, so GetKeyState and
                // TranslateMessage see the keys as of that message, even if more have been
                // injected since. A peek changes nothing.
                if (ev.vk != VK_PACKET) ApplyKey(q.keys, ev.vkSide, msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN);
                q.lastExtra = LPARAM(ev.extraInfo);
            }
            lk.unlock();
            // Hooks run with the lock released, since they are the program's code. They get only
            // the low 32 bits, without the character of a VK_PACKET event.
            LRESULT r = CallHooks(WH_KEYBOARD, remove ? HC_ACTION : HC_NOREMOVE, ev.vk, LPARAM(DWORD(ev.keyData)));
            lk.lock();
            // A nonzero answer swallows the key. On a peek the event is still queued and is
            // removed by id, because the hook may have read messages and shifted positions.
            if (r) {
                if (!remove) {
                    auto it = FindEvent(q, ev.id);
                    if (it != q.input.end()) q.input.erase(it);
                }
                return InputTake::Retry;
            }
            return InputTake::Found;
        }

        if (ev.message == WM_MOUSEWHEEL || ev.message == WM_MOUSEHWHEEL) {
            HWND hwnd = FindWindowLocked(q.focus) ? q.focus : nullptr;
            if (!hwnd && ActiveQueueLocked().get() == &q) hwnd = ActiveWindowLocked();
            // With neither a live focus window nor an active one the wheel event can reach nobody.
            // It is dropped so that it does not stay at the head of the queue.
            if (!FindWindowLocked(hwnd)) {
                q.input.erase(q.input.begin() + std::ptrdiff_t(i));
                return InputTake::Retry;
            }
            if (!RangeMatch(min, max, ev.message) || !HwndMatch(filter, hwnd)) continue;
            *out = MSG{hwnd, ev.message, MAKEWPARAM(ev.mk, WORD(ev.mouseData)), MAKELPARAM(ev.pt.x, ev.pt.y),
                       ev.time, ev.pt, 0};
            if (remove) {
                q.input.erase(q.input.begin() + std::ptrdiff_t(i));
                q.lastExtra = LPARAM(ev.extraInfo);
            }
            lk.unlock();
            MOUSEHOOKSTRUCTEX mh{};
            mh.pt = ev.pt;
            mh.hwnd = hwnd;
            // No hit test is made for the wheel, as focus and not position picks its window.
            mh.wHitTestCode = HTNOWHERE;
            mh.dwExtraInfo = ev.extraInfo;
            mh.mouseData = DWORD(ev.mouseData) << 16;
            LRESULT r = CallHooks(WH_MOUSE, remove ? HC_ACTION : HC_NOREMOVE, ev.message, reinterpret_cast<LPARAM>(&mh));
            lk.lock();
            if (r) {
                if (!remove) {
                    auto it = FindEvent(q, ev.id);
                    if (it != q.input.end()) q.input.erase(it);
                }
                return InputTake::Retry;
            }
            return InputTake::Found;
        }

        // Mouse moves and buttons: the capture window, else the window under the cursor that does not
        // answer HTTRANSPARENT.
        HWND hwnd = nullptr;
        // A captured window is not hit-tested: it gets client messages wherever the cursor is,
        // with coordinates that may be negative or beyond its size.
        LRESULT ht = HTCLIENT;
        const bool captured = FindWindowLocked(q.capture) != nullptr;
        if (captured) {
            hwnd = q.capture;
        } else {
            std::vector<HWND> skip;
            for (;;) {
                Window* w = WindowAtPointLocked(ev.pt, skip);
                // The windows may have moved since injection. If the point now belongs to no
                // window or to another thread's, the event is discarded, not handed on.
                if (!w || w->queue.get() != &q) {
                    auto it = FindEvent(q, ev.id);
                    if (it != q.input.end()) q.input.erase(it);
                    return InputTake::Retry;
                }
                hwnd = w->hwnd;
                lk.unlock();
                ht = SendInternal(hwnd, WM_NCHITTEST, 0, MAKELPARAM(ev.pt.x, ev.pt.y));
                lk.lock();
                // The window's answer ran with the lock released and may have read messages
                // itself, so the event may already be gone.
                if (FindEvent(q, ev.id) == q.input.end()) return InputTake::Retry;
                if (ht != HTTRANSPARENT) break;
                // Windows answering HTTRANSPARENT are collected, and the next search passes over
                // them to what lies beneath.
                skip.push_back(hwnd);
            }
            Window* w = FindWindowLocked(hwnd);
            if (!w) return InputTake::Retry;
            // A disabled window gets no mouse input, so the event is consumed even on a peek. When
            // removing, the window still gets WM_SETCURSOR with HTERROR and the mouse message.
            if (w->style & WS_DISABLED) {
                q.input.erase(FindEvent(q, ev.id));
                if (remove) {
                    lk.unlock();
                    SendInternal(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTERROR, ev.message));
                    lk.lock();
                }
                return InputTake::Retry;
            }
        }
        Window* w = FindWindowLocked(hwnd);
        if (!w) return InputTake::Retry;
        auto it = FindEvent(q, ev.id);
        if (it == q.input.end()) return InputTake::Retry;
        // The same event can come by several times, first on a peek and then on the read. Without
        // this flag the second look would find its own press remembered and call it a double
        // click.
        if (!it->classified) {
            it->classified = true;
            if (IsButtonDown(ev.message)) {
                // Outside the client area double clicks need no class style; inside it the class
                // must have CS_DBLCLKS.
                bool allowed = ht != HTCLIENT || (w->cls->style & CS_DBLCLKS);
                // Same button, same window, close in time and place. The unsigned time difference
                // stays right across a wrap of the clock, and the mouse data tells the two X
                // buttons apart.
                bool same = q.lastClickMsg == ev.message && q.lastClickHwnd == hwnd && q.lastClickData == ev.mouseData &&
                            DWORD(ev.time - q.lastClickTime) <= GetDoubleClickTime() &&
                            std::abs(ev.pt.x - q.lastClickPt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                            std::abs(ev.pt.y - q.lastClickPt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
                if (same && allowed) {
                    it->doubleClick = true;
                    // Forgetting the pair makes a third quick press start anew: three presses
                    // arrive as down, double click, down.
                    q.lastClickMsg = 0;
                } else {
                    q.lastClickMsg = ev.message;
                    q.lastClickHwnd = hwnd;
                    q.lastClickTime = ev.time;
                    q.lastClickPt = ev.pt;
                    q.lastClickData = ev.mouseData;
                }
            }
        }
        // The flags were set on the queued event, so the local copy has to be refreshed.
        ev = *it;
        // Each double-click message is two above its press: WM_LBUTTONDOWN 0x201 becomes
        // WM_LBUTTONDBLCLK 0x203.
        const UINT clientMsg = ev.doubleClick ? ev.message + 2 : ev.message;
        const bool xmsg = ev.message == WM_XBUTTONDOWN || ev.message == WM_XBUTTONUP;
        MSG m{hwnd, clientMsg, 0, 0, ev.time, ev.pt, 0};
        if (ht == HTCLIENT) {
            // Client messages carry client coordinates: a cursor at (150, 90) over a client area
            // starting at (100, 60) gives (50, 30).
            POINT o = ClientOriginOnScreenLocked(w);
            m.wParam = ev.mk | (xmsg ? WPARAM(ev.mouseData) << 16 : 0);
            m.lParam = MAKELPARAM(ev.pt.x - o.x, ev.pt.y - o.y);
        } else {
            // The non-client messages lie 0x160 below the client ones, so 0x201 becomes
            // WM_NCLBUTTONDOWN, 0xA1. They carry the hit-test code instead of the MK flags, and
            // screen coordinates.
            m.message = clientMsg - (WM_MOUSEMOVE - WM_NCMOUSEMOVE);
            m.wParam = WPARAM(ht) | (xmsg ? WPARAM(ev.mouseData) << 16 : 0);
            m.lParam = MAKELPARAM(ev.pt.x, ev.pt.y);
        }
        if (!RangeMatch(min, max, m.message) || !HwndMatch(filter, hwnd)) {
            // Events ahead of this one may have been taken during the hit test, so the scan goes
            // on from its present position. With the old index it could pass over events.
            i = size_t(it - q.input.begin());
            continue;
        }
        *out = m;
        MOUSEHOOKSTRUCTEX mh{};
        mh.pt = ev.pt;
        mh.hwnd = hwnd;
        mh.wHitTestCode = UINT(ht);
        mh.dwExtraInfo = ev.extraInfo;
        mh.mouseData = xmsg ? ev.mouseData << 16 : 0;
        // A peek stops here after the hook: it does not touch the key table, activate a window,
        // set the cursor or change the tracking.
        if (!remove) {
            lk.unlock();
            LRESULT r = CallHooks(WH_MOUSE, HC_NOREMOVE, m.message, reinterpret_cast<LPARAM>(&mh));
            lk.lock();
            if (r) {
                auto again = FindEvent(q, ev.id);
                if (again != q.input.end()) q.input.erase(again);
                return InputTake::Retry;
            }
            return InputTake::Found;
        }
        // The iterator is still valid because the lock has been held since it was found.
        q.input.erase(it);
        if (BYTE vk = ButtonVk(ev.message, ev.mouseData)) ApplyKey(q.keys, vk, IsButtonDown(ev.message));
        q.lastExtra = LPARAM(ev.extraInfo);
        // What is needed from the window is read now. Once the lock is released the window may be
        // destroyed, so from here on only handles are used.
        HWND root = RootOf(w)->hwnd;
        const bool needActivate = IsButtonDown(ev.message) && root != ActiveWindowLocked() && !RootOf(w)->messageOnly;
        lk.unlock();
        if (CallHooks(WH_MOUSE, HC_ACTION, m.message, reinterpret_cast<LPARAM>(&mh))) {
            lk.lock();
            return InputTake::Retry;
        }
        bool eat = false;
        // Only a press in a window whose root is not active asks this. The window under the cursor
        // gets the question, and the root is what would be activated.
        if (needActivate) {
            LRESULT ma = SendInternal(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root), MAKELPARAM(ht, clientMsg));
            if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) {
                bool can;
                {
                    // The root is looked up again because the answer ran unlocked. The inner scope
                    // ends this guard before ActivateWindowInternal is called.
                    UserGuard g(UserLock());
                    Window* r = FindWindowLocked(root);
                    can = r && CanActivateLocked(r) && !(r->exStyle & WS_EX_NOACTIVATE);
                }
                if (can) ActivateWindowInternal(root, WA_CLICKACTIVE, true);
            }
            // The two answers that eat the press suppress only the message itself; activation,
            // WM_SETCURSOR and the tracking check still take place.
            eat = ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT;
        }
        if (!captured) SendInternal(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(ht, clientMsg));
        lk.lock();
        // The mouse is now in another window, or has crossed between client and non-client area,
        // so the tracking request is finished. CheckTrackingLocked does not catch this when the
        // cursor stays inside the tracked rectangle, for example over a child.
        if (q.trackHwnd && (q.trackHwnd != hwnd || ((q.trackFlags & TME_NONCLIENT) != 0) != (ht != HTCLIENT)))
            PostLeaveLocked(q);
        if (eat) return InputTake::Retry;
        return InputTake::Found;
    }
    return InputTake::None;
}

} // namespace w32c

using namespace w32c;

SHORT GetKeyState(int vk) {
    UserGuard lk(UserLock());
    MessageQueue* q = CurrentQueueLocked(true);
    BYTE k = q->keys[vk & 0xFF];
    // Held makes the result negative through 0x8000, and the low bit is the toggle.
    return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
    UserGuard lk(UserLock());
    // Reads the shared table, so a key counts as down from its injection on, before any thread has
    // read it. The low bit stays clear.
    return SHORT((In().keys[vk & 0xFF] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(PBYTE keyState) {
    if (!keyState) return FailWith(ERROR_INVALID_PARAMETER);
    UserGuard lk(UserLock());
    MessageQueue* q = CurrentQueueLocked(true);
    // Copies the whole table, so the caller's buffer must hold 256 bytes.
    std::copy(std::begin(q->keys), std::end(q->keys), keyState);
    return TRUE;
}

UINT MapVirtualKeyW(UINT code, UINT mapType) {
    switch (mapType) {
    case MAPVK_VK_TO_VSC:
    case MAPVK_VK_TO_VSC_EX: {
        const KeyDef* k = KeyOf(code);
        if (!k) return 0;
        if (code == VK_SHIFT || code == VK_CONTROL || code == VK_MENU) return k->scan;
        // VK_RIGHT gives 0xE04D for the extended mapping and 0x4D for the plain one. Num Lock is
        // listed as extended for its key messages but is mapped without the prefix.
        return (mapType == MAPVK_VK_TO_VSC_EX && k->extended && code != VK_NUMLOCK) ? (0xE000u | k->scan) : k->scan;
    }
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX: {
        bool ext = (code & 0xFF00) == 0xE000 || (code & 0xFF00) == 0xE100;
        const KeyDef* k = KeyOfScan(code & 0xFF, ext);
        if (!k) return 0;
        // Scan 0x36 gives VK_SHIFT for the plain mapping and VK_RSHIFT for the extended one.
        return mapType == MAPVK_VSC_TO_VK ? GenericOf(k->vk) : k->vk;
    }
    case MAPVK_VK_TO_CHAR: {
        // Letters map to their capital, which is the code itself; the table's unshifted character
        // would be lower case.
        if (code >= 'A' && code <= 'Z') return code;
        const KeyDef* k = KeyOf(code);
        return k ? k->normal : 0;
    }
    default: return 0;
    }
}

// The low byte is the virtual key, and 0x100 adds Shift and 0x200 Ctrl: 'a' gives 0x41, 'A' 0x141,
// '!' 0x131. A character that the layout cannot type gives -1.
SHORT VkKeyScanW(WCHAR ch) {
    if (ch >= u'a' && ch <= u'z') return SHORT(ch - u'a' + 'A');
    if (ch >= u'A' && ch <= u'Z') return SHORT(0x100 | ch);
    switch (ch) {
    case u'\r': return VK_RETURN;
    case u'\n': return SHORT(0x200 | VK_RETURN);
    case u'\t': return VK_TAB;
    case 0x08: return VK_BACK;
    case 0x1B: return VK_ESCAPE;
    case u' ': return VK_SPACE;
    default: break;
    }
    // Runs after the switch because backspace, tab, line feed and return also lie in 1 to 26 and
    // have keys of their own. Character 3 gives 0x243, Ctrl+C.
    if (ch >= 1 && ch <= 26) return SHORT(0x200 | (ch - 1 + 'A'));
    for (auto& k : kKeys) {
        if (k.vk >= VK_NUMPAD0 && k.vk <= VK_DIVIDE) continue;  // the main block first, as the layout lists it
        if (k.normal == ch) return SHORT(k.vk);
        if (k.shifted == ch) return SHORT(0x100 | k.vk);
    }
    return -1;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || !IsKeyMessage(msg->message)) return FALSE;
    // Key messages report TRUE whether or not a character results; releases never produce one.
    if (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) return TRUE;
    UserGuard lk(UserLock());
    MessageQueue* q = CurrentQueueLocked(true);
    WCHAR ch = CharForKey(UINT(msg->wParam), q->keys, msg->lParam);
    if (!ch) return TRUE;
    // Alt+F arrives as WM_SYSKEYDOWN and so becomes WM_SYSCHAR with 'f'.
    UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The character is the next message the thread reads.
    q->posted.push_front(MSG{msg->hwnd, charMsg, ch, LPARAM(DWORD(msg->lParam)), msg->time, msg->pt, 0});
    WakeQueueLocked(*q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    return TRUE;
}

UINT SendInput(UINT count, LPINPUT inputs, int size) {
    if (!inputs || size != int(sizeof(INPUT))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The lock is taken by each injector and not across the loop, so another thread's input can
    // fall between two entries.
    for (UINT i = 0; i < count; ++i) {
        const INPUT& in = inputs[i];
        if (in.type == INPUT_MOUSE) {
            const MOUSEINPUT& mi = in.mi;
            if (mi.dwFlags & MOUSEEVENTF_MOVE) {
                POINT pt;
                if (mi.dwFlags & MOUSEEVENTF_ABSOLUTE) {
                    RECT r = (mi.dwFlags & MOUSEEVENTF_VIRTUALDESK) ? CurrentDesktop()->virtualRect : PrimaryMonitorRect();
                    // Absolute positions divide the area into 65536 steps: 32768 on a width of
                    // 1920 gives 960. The product is taken in 64 bits so that it cannot overflow.
                    pt.x = r.left + LONG((int64_t(mi.dx) * (r.right - r.left)) / 65536);
                    pt.y = r.top + LONG((int64_t(mi.dy) * (r.bottom - r.top)) / 65536);
                } else {
                    // Relative motion moves the pointer one pixel per count: the stand-in has no pointer
                    // acceleration.
                    GetCursorPos(&pt);
                    pt.x += mi.dx;
                    pt.y += mi.dy;
                }
                // The move comes before the buttons, so an entry with both clicks at the new
                // position. InjectMouseMove also clamps the point to the desktop.
                InjectMouseMove(pt, mi.time, mi.dwExtraInfo);
            }
            struct {
                DWORD flag;
                UINT msg;
            } const buttons[] = {{MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN},     {MOUSEEVENTF_LEFTUP, WM_LBUTTONUP},
                                 {MOUSEEVENTF_RIGHTDOWN, WM_RBUTTONDOWN},    {MOUSEEVENTF_RIGHTUP, WM_RBUTTONUP},
                                 {MOUSEEVENTF_MIDDLEDOWN, WM_MBUTTONDOWN},   {MOUSEEVENTF_MIDDLEUP, WM_MBUTTONUP},
                                 {MOUSEEVENTF_XDOWN, WM_XBUTTONDOWN},        {MOUSEEVENTF_XUP, WM_XBUTTONUP}};
            // One entry may hold several flags. They go in table order, so a press and release of
            // the same button in one entry still make a click.
            for (auto& b : buttons)
                if (mi.dwFlags & b.flag) InjectMouseButton(b.msg, mi.mouseData, mi.time, mi.dwExtraInfo);
            if (mi.dwFlags & MOUSEEVENTF_WHEEL) InjectWheel(false, int(mi.mouseData), mi.time, mi.dwExtraInfo);
            if (mi.dwFlags & MOUSEEVENTF_HWHEEL) InjectWheel(true, int(mi.mouseData), mi.time, mi.dwExtraInfo);
        } else if (in.type == INPUT_KEYBOARD) {
            const KEYBDINPUT& ki = in.ki;
            const bool up = ki.dwFlags & KEYEVENTF_KEYUP;
            if (ki.dwFlags & KEYEVENTF_UNICODE) {
                InjectUnicode(WCHAR(ki.wScan), up, ki.time, ki.dwExtraInfo);
                continue;
            }
            const bool ext = ki.dwFlags & KEYEVENTF_EXTENDEDKEY;
            UINT vk = ki.wVk;
            // With a scan code the caller's wVk is ignored. The extended mapping keeps left and
            // right apart, and a code outside the layout gives zero and is skipped.
            if (ki.dwFlags & KEYEVENTF_SCANCODE) vk = MapVirtualKeyW(ki.wScan | (ext ? 0xE000u : 0u), MAPVK_VSC_TO_VK_EX);
            if (vk) InjectKey(BYTE(vk), ki.wScan, ext, up, ki.time, ki.dwExtraInfo);
        }
    }
    return count;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT t) {
    if (!t || t->cbSize != sizeof(TRACKMOUSEEVENT)) return FailWith(ERROR_INVALID_PARAMETER);
    UserGuard lk(UserLock());
    MessageQueue* q = CurrentQueueLocked(true);
    // A query writes the current request back into the caller's structure, with zero flags when
    // nothing is tracked.
    if (t->dwFlags & TME_QUERY) {
        t->dwFlags = q->trackHwnd ? q->trackFlags : 0;
        t->hwndTrack = q->trackHwnd;
        t->dwHoverTime = HOVER_DEFAULT;
        return TRUE;
    }
    if (t->dwFlags & TME_HOVER) return FailWith(ERROR_CALL_NOT_IMPLEMENTED);
    Window* w = FindWindowLocked(t->hwndTrack);
    if (!w) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    // The request is kept in the calling thread's queue, so it may only name a window of that
    // thread.
    if (w->queue.get() != q) return FailWith(ERROR_ACCESS_DENIED);
    const DWORD kind = t->dwFlags & (TME_LEAVE | TME_NONCLIENT);
    if (t->dwFlags & TME_CANCEL) {
        // A cancel must match both the window and the area, client or non-client; otherwise the
        // request stays, and the call still succeeds.
        if (q->trackHwnd == t->hwndTrack && (q->trackFlags & TME_NONCLIENT) == (kind & TME_NONCLIENT)) {
            q->trackHwnd = nullptr;
            q->trackFlags = 0;
        }
        return TRUE;
    }
    if (!(t->dwFlags & TME_LEAVE)) return TRUE;
    // A queue tracks one window at a time, so one tracked earlier is told that the mouse left
    // before it is replaced.
    if (q->trackHwnd && q->trackHwnd != t->hwndTrack) PostLeaveLocked(*q);
    q->trackHwnd = t->hwndTrack;
    q->trackFlags = kind;
    // If the cursor is already outside, no later crossing would be noticed, so the leave message
    // is posted at once.
    if (!InsideTrackedLocked(w, In().cursor, kind & TME_NONCLIENT)) PostLeaveLocked(*q);
    return TRUE;
}

UINT GetDoubleClickTime() { return 500; }

BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FailWith(ERROR_INVALID_PARAMETER);
    UserGuard lk(UserLock());
    *point = In().cursor;
    return TRUE;
}

// Goes through the injection path, so the point is clamped, tracked windows may hear a leave, and
// a WM_MOUSEMOVE is queued if there is a target.
BOOL SetCursorPos(int x, int y) {
    InjectMouseMove(POINT{x, y}, 0, 0);
    return TRUE;
}
