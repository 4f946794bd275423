/*
 * Keeps the process's table of windows and window classes, and implements the Win32 calls that
 * register classes and create, destroy, search and relate windows on top of it. One mutex,
 * UserLock, guards the table, and functions whose names end in Locked expect the caller to hold
 * it. Messages go out through SendInternal with the mutex released, since a window procedure may
 * call back in, so code that needs the window afterwards looks it up again by handle. Creation
 * links a window into the table before its first message. Destruction sends WM_DESTROY from the
 * top of the tree down, then WM_NCDESTROY from the leaves up, freeing windows as it goes.
 */
#include "win32compat/user/Clipboard.h"
#include "win32compat/user/Window.h"
#include "win32compat/user/WindowGone.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>

#include "win32compat/user/Desktop.h"
#include "win32compat/user/RemoteWindows.h"
#include "win32compat/kernel/Threads.h"
#include "win32compat/kernel/Utf.h"

namespace w32c {
namespace {

// Each process draws where its handles begin: another program that kept a handle of one that ended never
// reaches the windows of a program that took the ended one's process id. The draws stay clear of the
// small values and of the high ones that stand for no window.
constexpr uintptr_t kFirstWindowHandle = 0x1000020;
// With 2^26 draws in steps of 2, the first handle lies between 0x1000020 and 0x900001E, which
// leaves a wide run of 32-bit values above it for the handles that follow.
constexpr uint32_t kFirstHandleDraws = 1u << 26;

// The start is even and both the draw and the later increments are multiples of 2, so window
// handles are even throughout.
uintptr_t DrawFirstHandle() {
    std::random_device device;
    return kFirstWindowHandle + 2 * uintptr_t(device() % kFirstHandleDraws);
}

// The map owns the windows; the two vectors, like each window's child list, hold bare pointers in
// z-order with the topmost first. A window therefore has to be unlinked from its list before its
// map entry is erased.
struct WindowTable {
    std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
    std::vector<Window*> topLevel;
    std::vector<Window*> messageOnly;
    // Goes up by 2 for each window and is never set back, so a handle is not given out twice
    // within the process.
    uintptr_t next = DrawFirstHandle();
    // Windows share ownership of their class, and WindowClass::windows counts them separately so
    // that a class in use can be refused for removal.
    std::vector<std::shared_ptr<WindowClass>> classes;
    std::vector<std::u16string> atoms;  // atom 0xC000 + i
    // Counts the windows placed at a default position; CreateWindowExW turns it into a staggered
    // offset.
    int cascade = 0;
};

WindowTable& Table() {
    static auto* t = new WindowTable;  // lives until exit: threads may end after static destructors
    return *t;
}

// Handles that stand for the desktop and for the root of message-only windows. Both lie below
// kFirstWindowHandle and have no entry in the table, so functions that accept them test for them
// before any lookup.
constexpr uintptr_t kDesktop = 0x10010;
constexpr uintptr_t kMessageRoot = 0x10014;

// Null also satisfies IS_INTRESOURCE, so it is ruled out first; otherwise a missing name would
// pass for atom 0.
bool NameIsAtom(LPCWSTR name) { return name && IS_INTRESOURCE(name); }

// Picks a class in three grades: one registered by the very instance named, else the first global
// match, else the first match at all. If instance A has a plain "Edit" and B a global one, a
// lookup from A gives A's, and one from C gives B's. Null if the name is null or nothing matches.
std::shared_ptr<WindowClass> LookupClassLocked(LPCWSTR name, HINSTANCE instance) {
    auto& t = Table();
    if (!name) return nullptr;
    auto matches = [&](const std::shared_ptr<WindowClass>& c) {
        if (NameIsAtom(name)) return c->atom == LOWORD(reinterpret_cast<uintptr_t>(name));
        return UpperCase(c->name) == UpperCase(WView(name));
    };
    std::shared_ptr<WindowClass> global, any;
    for (auto& c : t.classes) {
        if (!matches(c)) continue;
        if (c->instance == instance) return c;
        if ((c->style & CS_GLOBALCLASS) && !global) global = c;
        if (!any) any = c;
    }
    // The process's own classes are found whatever instance the caller names, as for an executable.
    return global ? global : any;
}

// A null name is a wildcard, as in FindWindowExW. An atom is compared by number and a string
// without regard to case.
bool ClassMatches(const Window* w, LPCWSTR className) {
    if (!className) return true;
    if (NameIsAtom(className)) return w->cls->atom == LOWORD(reinterpret_cast<uintptr_t>(className));
    return UpperCase(w->cls->name) == UpperCase(WView(className));
}

// Compares with the text stored in the window and sends no WM_GETTEXT, so a search can run under
// the lock. A null title matches every window.
bool TitleMatches(const Window* w, LPCWSTR title) {
    if (!title) return true;
    return UpperCase(w->text) == UpperCase(WView(title));
}

void FreeWindowLocked(Window* w);

// Sends WM_PARENTNOTIFY up the chain of parents, as a child is created or destroyed.
void NotifyParents(HWND hwnd, UINT event) {
    // The id goes into the high word of wParam for each ancestor, so it is read once, from the
    // window that the event is about.
    LONG_PTR id = 0;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return;
        id = w->id;
    }
    HWND cur = hwnd;
    // Each turn finds the next parent under the lock and sends without it. The handler may destroy
    // or move windows, which is why the chain is followed by handle and not by pointer. lParam
    // stays the original window while cur climbs; the climb ends at a window that is gone, is not
    // a child, has no parent or carries WS_EX_NOPARENTNOTIFY.
    for (;;) {
        HWND parent = nullptr;
        {
            UserGuard lk(UserLock());
            Window* w = FindWindowLocked(cur);
            if (!w || !(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY) || !w->parent) return;
            parent = w->parent->hwnd;
        }
        SendInternal(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, id), reinterpret_cast<LPARAM>(hwnd));
        cur = parent;
    }
}

// Gives handles instead of pointers, because the callers release the lock before using them and a
// pointer could be dangling by then.
std::vector<HWND> ChildHandlesLocked(Window* w) {
    std::vector<HWND> out;
    for (Window* c : w->children) out.push_back(c->hwnd);
    return out;
}

// Sends WM_DESTROY to a window before its children, without freeing anything. The children are
// listed after the handler has run, so any it removed or added itself are accounted for.
void SendDestroyTree(HWND hwnd) {
    SendInternal(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> kids;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return;
        kids = ChildHandlesLocked(w);
        // Marked before any child gets its message: a handler that calls DestroyWindow on one of
        // them then gets TRUE at once, and no second teardown starts inside this one.
        for (Window* c : w->children) c->state = WindowState::Destroying;
    }
    for (HWND k : kids) {
        // Handlers of earlier siblings have run since the list was made, so each handle is checked
        // again before the descent.
        bool alive;
        {
            UserGuard lk(UserLock());
            alive = FindWindowLocked(k) != nullptr;
        }
        if (alive) SendDestroyTree(k);
    }
}

// Works from the leaves up: children are notified and freed before their parent. For a parent P
// with child C, the two passes together give WM_DESTROY to P, WM_DESTROY to C, WM_NCDESTROY to C,
// then WM_NCDESTROY to P.
void SendNcDestroyTree(HWND hwnd) {
    std::vector<HWND> kids;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return;
        kids = ChildHandlesLocked(w);
    }
    for (HWND k : kids) SendNcDestroyTree(k);
    SendInternal(hwnd, WM_NCDESTROY, 0, 0);
    UserGuard lk(UserLock());
    // Looked up again because the WM_NCDESTROY handler ran without the lock; if the window is
    // already gone there is nothing left to free.
    if (Window* w = FindWindowLocked(hwnd)) FreeWindowLocked(w);
}

// Pairs each freed handle with the thread that freed it, so that TakeGoneWindowsLocked can give a
// thread just its own. Guarded by UserLock like the window table.
struct GoneTable {
    std::vector<std::pair<HWND, std::thread::id>> pending;
    std::vector<WindowGoneListener> listeners;
};

GoneTable& Gone() {
    static auto* g = new GoneTable;
    return *g;
}

// Takes a window and its whole subtree out of every place that refers to it, then releases it. It
// sends no messages, so callers that owe the window WM_DESTROY or WM_NCDESTROY must have sent them
// before. After the call w must not be used.
void FreeWindowLocked(Window* w) {
    auto& t = Table();
    // Nothing is recorded while there are no listeners, so the list does not grow in a process
    // where nobody would collect it.
    if (!Gone().listeners.empty()) Gone().pending.emplace_back(w->hwnd, std::this_thread::get_id());
    // Walks a copy, since each recursive call unlinks a child from this very list.
    for (Window* c : std::vector<Window*>(w->children)) FreeWindowLocked(c);
    UnlinkWindowLocked(w);
    // Owners are stored as handles, so windows that this one owned would otherwise go on naming a
    // window that no longer exists.
    for (auto& [h, other] : t.windows)
        if (other->owner == w->hwnd) other->owner = nullptr;
    if (w->queue) ForgetWindowInQueueLocked(*w->queue, w->hwnd);
    if (ActiveWindowLocked() == w->hwnd) ClearActiveForQueueLocked(nullptr);
    // UnregisterClassW refuses a class while this count is above zero. It has to drop before the
    // erase below, which ends the life of w and of everything read through it.
    w->cls->windows--;
    t.windows.erase(reinterpret_cast<uintptr_t>(w->hwnd));  // frees w
}

std::u16string PropName(LPCWSTR name) { return UpperCase(WView(name)); }

// Atom names and string names are separate key spaces: an entry with atom 0 was set by string, and
// is compared by its upper-cased name. The pointer refers into the vector, so it holds only until
// a property is added or removed.
Window::Prop* FindProp(Window* w, LPCWSTR name) {
    bool atom = NameIsAtom(name);
    for (auto& p : w->props) {
        if (atom ? p.atom == LOWORD(reinterpret_cast<uintptr_t>(name)) : (p.atom == 0 && p.name == PropName(name)))
            return &p;
    }
    return nullptr;
}

// For API calls that must report a bad handle: adds ERROR_INVALID_WINDOW_HANDLE to a failed
// lookup. The caller holds the lock, and the result is good only as long as it does.
Window* CheckedWindow(HWND hwnd) {
    Window* w = FindWindowLocked(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// The sign is tested first because a negative index would wrap to a huge size_t. With 8 extra
// bytes, a 4-byte access may start at 0 to 4, while an 8-byte access may start only at 0.
bool ExtraIndexValid(const std::vector<BYTE>& extra, int index, size_t size) {
    return index >= 0 && size_t(index) + size <= extra.size();
}

} // namespace

// Hands the calling thread the handles that it freed itself, together with the listeners to tell.
// Entries of other threads stay pending until those threads ask, and a handle is handed out once
// because taking it removes it.
GoneWindows TakeGoneWindowsLocked() {
    GoneTable& g = Gone();
    if (g.pending.empty()) return {};
    GoneWindows taken{{}, g.listeners};
    const std::thread::id self = std::this_thread::get_id();
    // The predicate collects as well as selects, which works because it is applied exactly once to
    // each element.
    std::erase_if(g.pending, [&](const std::pair<HWND, std::thread::id>& p) {
        if (p.second != self) return false;
        taken.windows.push_back(p.first);
        return true;
    });
    return taken;
}

// Null and repeated listeners are ignored, so adding the same one twice does not make it hear of a
// window twice. Windows freed before the first listener was added are not reported.
void AddWindowGoneListener(WindowGoneListener listener) {
    UserGuard lk(UserLock());
    auto& listeners = Gone().listeners;
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

// The mutex is not recursive. Code that holds it must not call an API function that takes it, nor
// send a message, whose handler may do so; either would deadlock the thread. Like the table, it is
// never deleted.
std::mutex& UserLock() {
    static auto* m = new std::mutex;
    return *m;
}

HWND DesktopHandle() { return reinterpret_cast<HWND>(kDesktop); }
HWND MessageRootHandle() { return reinterpret_cast<HWND>(kMessageRoot); }

// Null for an unknown handle, including the desktop and message root. It leaves the last error
// alone. The pointer is valid only while the lock is held; after releasing it, look the handle up
// again.
Window* FindWindowLocked(HWND hwnd) {
    auto& t = Table();
    auto it = t.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == t.windows.end() ? nullptr : it->second.get();
}

std::vector<Window*>& TopLevelWindowsLocked() { return Table().topLevel; }
std::vector<Window*>& MessageOnlyWindowsLocked() { return Table().messageOnly; }

// Which list a window is in follows from its parent and messageOnly fields, so these must not
// change while the window is linked. SetParent unlinks first for this reason.
std::vector<Window*>& SiblingListLocked(Window* w) {
    if (w->parent) return w->parent->children;
    return w->messageOnly ? Table().messageOnly : Table().topLevel;
}

// Visits a parent before its children, and the top-level trees before the message-only ones. It
// walks the live lists, so fn must not link, unlink or free windows.
void ForEachWindowLocked(const std::function<void(Window*)>& fn) {
    std::function<void(Window*)> walk = [&](Window* w) {
        fn(w);
        for (Window* c : w->children) walk(c);
    };
    for (Window* w : Table().topLevel) walk(w);
    for (Window* w : Table().messageOnly) walk(w);
}

// Follows parents only, not owners, so an owned popup is its own root. Null gives null.
Window* RootOf(Window* w) {
    while (w && w->parent) w = w->parent;
    return w;
}

// A window counts as its own descendant. SetParent relies on this to refuse a window as its own
// parent, and DestroyWindow to catch focus on the window itself.
bool IsDescendantOf(Window* w, Window* ancestor) {
    for (; w; w = w->parent)
        if (w == ancestor) return true;
    return false;
}

// Every window up to the root must have WS_VISIBLE, so a child with the style set inside a hidden
// parent is not visible. A tree under the message-only root never is, whatever its styles.
bool IsVisibleLocked(const Window* w) {
    for (; w; w = w->parent) {
        if (!(w->style & WS_VISIBLE)) return false;
        if (!w->parent && w->messageOnly) return false;
    }
    return true;
}

// Having no parent is the whole test, so message-only windows at the root pass it as well.
bool IsTopLevel(const Window* w) { return !w->parent; }

// Returns the existing atom if the name is known in any letter case. An atom is 0xC000 plus the
// position in the vector, so entries must not be removed or reordered: the third name gets 0xC002.
// At 0x4000 names the range up to 0xFFFF is used up and the result is 0.
ATOM AddUserAtomLocked(std::u16string_view name) {
    if (ATOM a = FindUserAtomLocked(name)) return a;
    auto& t = Table();
    if (t.atoms.size() >= 0x4000) return 0;
    t.atoms.emplace_back(name);
    return ATOM(0xC000 + t.atoms.size() - 1);
}

ATOM FindUserAtomLocked(std::u16string_view name) {
    auto& t = Table();
    std::u16string up = UpperCase(name);
    for (size_t i = 0; i < t.atoms.size(); ++i)
        if (UpperCase(t.atoms[i]) == up) return ATOM(0xC000 + i);
    return 0;
}

// An atom outside the range given out so far yields an empty name, which RegisterClassExW takes as
// an invalid class name.
std::u16string UserAtomNameLocked(ATOM atom) {
    auto& t = Table();
    if (atom < 0xC000 || size_t(atom - 0xC000) >= t.atoms.size()) return {};
    return t.atoms[atom - 0xC000];
}

// Folds ASCII and Latin-1 letters, whose capitals lie 0x20 lower: 0xE9 becomes 0xC9. 0xF7 is left
// out because it is the division sign and not a letter. Other characters stay as they are, and the
// length does not change.
std::u16string UpperCase(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out) {
        if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = char16_t(c - 0x20);
    }
    return out;
}

} // namespace w32c

using namespace w32c;

// ---- Classes -------------------------------------------------------------------------------------------

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || wc->cbClsExtra < 0 || wc->cbWndExtra < 0 ||
        wc->cbClsExtra > 40 || wc->cbWndExtra > 40) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UserGuard lk(UserLock());
    auto& t = Table();
    std::u16string name;
    // A class named by atom is stored under the atom's text, so that it can later be found by
    // either form. An atom that has no name in the table is refused.
    if (NameIsAtom(wc->lpszClassName)) {
        name = UserAtomNameLocked(LOWORD(reinterpret_cast<uintptr_t>(wc->lpszClassName)));
        if (name.empty()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    } else {
        name = std::u16string(WView(wc->lpszClassName));
    }
    if (name.empty() || name.size() > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A name is taken if the same instance has registered it, or if the existing class is global.
    // Two instances may therefore each have a private class of the same name, and
    // LookupClassLocked picks between them.
    for (auto& c : t.classes) {
        if (UpperCase(c->name) == UpperCase(name) && (c->instance == wc->hInstance || (c->style & CS_GLOBALCLASS))) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    auto c = std::make_shared<WindowClass>();
    c->name = name;
    c->atom = AddUserAtomLocked(name);
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->cbClsExtra = wc->cbClsExtra;
    c->cbWndExtra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->iconSm = wc->hIconSm;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    // A menu name given as a string is copied, since the caller may release its buffer after the
    // call. A resource number is no string to copy, so its pointer value is kept as it is.
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
        c->menuName = std::u16string(WView(wc->lpszMenuName));
    } else {
        c->menuNamePtr = wc->lpszMenuName;
    }
    c->extra.assign(size_t(wc->cbClsExtra), 0);
    t.classes.push_back(c);
    return c->atom;
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The initializer goes by position and so must follow the field order of WNDCLASSEXW. The last
    // field, the small icon, does not exist in WNDCLASSW and is null.
    WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style,         wc->lpfnWndProc,  wc->cbClsExtra,
                   wc->cbWndExtra,      wc->hInstance,     wc->hIcon,        wc->hCursor,
                   wc->hbrBackground,   wc->lpszMenuName,  wc->lpszClassName, nullptr};
    return RegisterClassExW(&ex);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
    UserGuard lk(UserLock());
    auto c = LookupClassLocked(className, instance);
    if (!c) return FailWith(ERROR_CLASS_DOES_NOT_EXIST);
    // Existing windows still read the class for its name, extra bytes and style, so it stays
    // registered until the last of them has been freed.
    if (c->windows > 0) return FailWith(ERROR_CLASS_HAS_WINDOWS);
    auto& cl = Table().classes;
    cl.erase(std::remove(cl.begin(), cl.end(), c), cl.end());
    return TRUE;
}

// cbSize is left untouched. On success the result is the class atom, which serves as a nonzero
// BOOL.
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSEXW wc) {
    if (!wc) return FailWith(ERROR_INVALID_PARAMETER);
    UserGuard lk(UserLock());
    auto c = LookupClassLocked(className, instance);
    if (!c) return FailWith(ERROR_CLASS_DOES_NOT_EXIST);
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->cbClsExtra;
    wc->cbWndExtra = c->cbWndExtra;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hIconSm = c->iconSm;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    // The text of a string menu name belongs to the class, so the pointer handed out is good only
    // while the class exists. The class name returned is simply the caller's own pointer.
    wc->lpszMenuName = c->menuName.empty() ? c->menuNamePtr : c->menuName.c_str();
    wc->lpszClassName = className;
    return c->atom;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int bufferChars) {
    UserGuard lk(UserLock());
    Window* w = CheckedWindow(hwnd);
    if (!w || !buffer || bufferChars <= 0) return 0;
    // One place is kept for the terminator, so a short buffer gets a cut name: "STATIC" with room
    // for 4 gives "STA" and returns 3.
    size_t n = std::min(w->cls->name.size(), size_t(bufferChars - 1));
    std::copy_n(w->cls->name.data(), n, buffer);
    buffer[n] = 0;
    return int(n);
}

// The named fields have negative indexes; an index from 0 up is a byte offset into the extra bytes
// of the class. Since 0 can be a stored value as well as a failure, the last error tells them
// apart.
ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
    UserGuard lk(UserLock());
    Window* w = CheckedWindow(hwnd);
    if (!w) return 0;
    WindowClass& c = *w->cls;
    switch (index) {
    case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(c.menuName.empty() ? c.menuNamePtr : c.menuName.c_str());
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSm);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_CBWNDEXTRA: return ULONG_PTR(c.cbWndExtra);
    case GCL_CBCLSEXTRA: return ULONG_PTR(c.cbClsExtra);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCW_ATOM: return c.atom;
    default:
        if (ExtraIndexValid(c.extra, index, sizeof(ULONG_PTR))) {
            ULONG_PTR v;
            // Copied bytewise, because the offset comes from the caller and need not be aligned
            // for a pointer-sized read.
            std::memcpy(&v, c.extra.data() + index, sizeof v);
            return v;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

// Changes the class for every window that shares it. The window procedure and the window extra
// size are copied at creation, so new values of these two reach only windows created later.
// Indexes with no case here, such as GCW_ATOM, are negative and end in ERROR_INVALID_INDEX.
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    UserGuard lk(UserLock());
    Window* w = CheckedWindow(hwnd);
    if (!w) return 0;
    WindowClass& c = *w->cls;
    ULONG_PTR old = 0;
    // Stores the new value in a handle or pointer field of whatever type and leaves the former one
    // in old.
    auto swapPtr = [&](auto& field) {
        old = reinterpret_cast<ULONG_PTR>(field);
        field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(value);
    };
    switch (index) {
    case GCLP_HBRBACKGROUND: swapPtr(c.background); break;
    case GCLP_HCURSOR: swapPtr(c.cursor); break;
    case GCLP_HICON: swapPtr(c.icon); break;
    case GCLP_HICONSM: swapPtr(c.iconSm); break;
    case GCLP_HMODULE: swapPtr(c.instance); break;
    case GCLP_WNDPROC: swapPtr(c.proc); break;
    case GCL_STYLE: old = c.style; c.style = UINT(value); break;
    case GCL_CBWNDEXTRA: old = ULONG_PTR(c.cbWndExtra); c.cbWndExtra = int(value); break;
    default:
        if (ExtraIndexValid(c.extra, index, sizeof(ULONG_PTR))) {
            std::memcpy(&old, c.extra.data() + index, sizeof old);
            std::memcpy(c.extra.data() + index, &value, sizeof value);
            break;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return old;
}

// Extra bytes are read here in 4-byte units, so with 8 of them offset 4 is valid, though the
// pointer-sized call would refuse it. Named fields go to GetClassLongPtrW after the inner block
// has released the lock, which that function takes itself.
DWORD GetClassLongW(HWND hwnd, int index) {
    {
        UserGuard lk(UserLock());
        Window* w = CheckedWindow(hwnd);
        if (!w) return 0;
        if (index >= 0) {
            if (!ExtraIndexValid(w->cls->extra, index, sizeof(DWORD))) {
                SetLastError(ERROR_INVALID_INDEX);
                return 0;
            }
            DWORD v;
            std::memcpy(&v, w->cls->extra.data() + index, sizeof v);
            return v;
        }
    }
    return DWORD(GetClassLongPtrW(hwnd, index));
}

DWORD SetClassLongW(HWND hwnd, int index, LONG value) {
    {
        UserGuard lk(UserLock());
        Window* w = CheckedWindow(hwnd);
        if (!w) return 0;
        if (index >= 0) {
            if (!ExtraIndexValid(w->cls->extra, index, sizeof(DWORD))) {
                SetLastError(ERROR_INVALID_INDEX);
                return 0;
            }
            DWORD old;
            // The old value is fetched before the new one overwrites the same bytes.
            std::memcpy(&old, w->cls->extra.data() + index, sizeof old);
            std::memcpy(w->cls->extra.data() + index, &value, sizeof value);
            return old;
        }
    }
    // Handles of the window manager fit in 32 bits, so a cursor or brush set this way stays intact.
    return DWORD(SetClassLongPtrW(hwnd, index, LONG_PTR(ULONG_PTR(DWORD(value)))));
}

// ---- Creation and destruction --------------------------------------------------------------------------

namespace {

// The system's static class, registered at its first use: a plain window that draws nothing of its own.
void EnsureStaticClass(LPCWSTR className) {
    // Must run without the lock, since RegisterClassExW takes it. Other class names return at
    // once, and call_once keeps two threads from registering the class side by side.
    if (!className || NameIsAtom(className) || UpperCase(WView(className)) != u"STATIC") return;
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_GLOBALCLASS;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"STATIC";
        RegisterClassExW(&wc);
    });
}

} // namespace

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parentHandle, HMENU menu, HINSTANCE instance, LPVOID param) {
    // The style is adjusted below, but WM_NCCREATE and WM_CREATE report the style as asked for,
    // and the last steps need its show, minimize and maximize bits.
    const DWORD requested = style;
    HWND hwnd;
    EnsureStaticClass(className);
    {
        UserGuard lk(UserLock());
        // The window belongs to the queue of the thread that creates it; DestroyWindow later
        // compares that queue's thread with its caller.
        auto queue = CurrentQueueRefLocked(true);
        auto cls = LookupClassLocked(className, instance);
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        Window* parent = nullptr;
        bool messageOnly = false;
        HWND owner = nullptr;
        if (parentHandle == HWND_MESSAGE) {
            messageOnly = true;
        } else if (parentHandle && parentHandle != DesktopHandle()) {
            Window* p = FindWindowLocked(parentHandle);
            if (!p) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            // The same argument means parent or owner depending on WS_CHILD. An owner is always a
            // root window: a popup opened with a button as parentHandle is owned by the dialog
            // that holds the button.
            if (style & WS_CHILD) {
                parent = p;
            } else {
                owner = RootOf(p)->hwnd;
            }
        } else if (style & WS_CHILD) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        // A window that is neither child nor popup gets a caption even if none was asked for. This
        // comes before the edge style is worked out, because WS_CAPTION includes WS_DLGFRAME and
        // so brings WS_EX_WINDOWEDGE with it.
        if (!(style & WS_CHILD)) {
            style |= WS_CLIPSIBLINGS;
            if (!(style & WS_POPUP)) style |= WS_CAPTION;
        }
        if ((exStyle & WS_EX_DLGMODALFRAME) || (style & (WS_DLGFRAME | WS_THICKFRAME)))
            exStyle |= WS_EX_WINDOWEDGE;
        else
            exStyle &= ~DWORD(WS_EX_WINDOWEDGE);
        // The window starts hidden and restored. These states are applied from requested at the
        // end, once WM_CREATE has succeeded.
        style &= ~DWORD(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);

        const bool overlappedTop = !parent && !messageOnly && !(style & WS_POPUP);
        if (overlappedTop) {
            RECT work = PrimaryWorkArea();
            if (x == CW_USEDEFAULT) {
                // Steps through eight positions 26 pixels apart: the first window lands at 26, the
                // eighth at 208, and the ninth at 26 again. A default x also replaces y, whatever
                // y was given.
                int step = 26 * (1 + Table().cascade++ % 8);
                x = work.left + step;
                y = work.top + step;
            }
            // A default width sets both dimensions to three quarters of the work area: 1440 by 780
            // for one of 1920 by 1040.
            if (width == CW_USEDEFAULT) {
                width = (work.right - work.left) * 3 / 4;
                height = (work.bottom - work.top) * 3 / 4;
            }
        } else {
            // Children, popups and message-only windows have no default placement, so the marker
            // value becomes 0 and is not taken as a real coordinate.
            if (x == CW_USEDEFAULT) x = y = 0;
            if (width == CW_USEDEFAULT) width = height = 0;
        }
        width = std::max(width, 0);
        height = std::max(height, 0);

        auto& t = Table();
        // Handles are not reused, so the supply ends here. Stopping below 2^32 keeps them intact
        // when they pass through 32-bit calls.
        if (t.next > 0xFFFFFF00u) {
            SetLastError(ERROR_NO_MORE_USER_HANDLES);
            return nullptr;
        }
        auto win = std::make_shared<Window>();
        hwnd = reinterpret_cast<HWND>(t.next);
        t.next += 2;
        win->hwnd = hwnd;
        win->cls = cls;
        win->queue = queue;
        win->style = style;
        win->exStyle = exStyle;
        win->parent = parent;
        win->messageOnly = messageOnly;
        win->owner = owner;
        // Each window has its own copy of the procedure, so SetWindowLongPtrW can replace it for
        // one window without touching the others of the class.
        win->proc = cls->proc;
        win->instance = instance;
        // For a child the menu argument carries its control id, the one that GetDlgItem looks for.
        if (style & WS_CHILD)
            win->id = reinterpret_cast<LONG_PTR>(menu);
        else
            win->menu = menu;
        win->extra.assign(size_t(cls->cbWndExtra), 0);
        win->wnd = RECT{x, y, x + width, y + height};
        // Until WM_NCCALCSIZE has been answered, the client area is taken to be the whole window.
        win->client = win->wnd;
        win->normal = win->wnd;
        t.windows.emplace(reinterpret_cast<uintptr_t>(hwnd), win);
        cls->windows++;
        // New top-level windows go on top; new children go below their siblings, so that the first
        // child stays first in the z-order (and in tab order).
        LinkWindowLocked(win.get(), parent ? HWND_BOTTOM : HWND_TOP);
    }

    // Each message below runs the program's own code, which may destroy the window, so creation
    // asks this before going on with the handle.
    auto gone = [&] {
        UserGuard lk(UserLock());
        return FindWindowLocked(hwnd) == nullptr;
    };

    // Sizable and overlapped windows are held to their tracking limits. The minimum is applied
    // last and so wins if the two conflict: a width of 50 with a minimum of 100 becomes 100. width
    // and height are updated too, so that the creation messages report the size in force.
    if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) {
        MINMAXINFO mmi = QueryMinMaxInfo(hwnd);
        UserGuard lk(UserLock());
        if (Window* w = FindWindowLocked(hwnd)) {
            int cx = w->wnd.right - w->wnd.left, cy = w->wnd.bottom - w->wnd.top;
            cx = std::max<int>(std::min<int>(cx, mmi.ptMaxTrackSize.x), mmi.ptMinTrackSize.x);
            cy = std::max<int>(std::min<int>(cy, mmi.ptMaxTrackSize.y), mmi.ptMinTrackSize.y);
            w->wnd.right = w->wnd.left + cx;
            w->wnd.bottom = w->wnd.top + cy;
            w->client = w->normal = w->wnd;
            width = cx;
            height = cy;
        }
    }

    // The fields go by position: CREATESTRUCTW has height before width and y before x.
    CREATESTRUCTW cs{param, instance, menu, parentHandle, height, width, y, x, LONG(requested), windowName, className,
                     exStyle};
    // Zero from WM_NCCREATE calls the creation off. WM_CREATE has not been sent yet, so the window
    // gets only WM_NCDESTROY and no WM_DESTROY. Marking it first makes a DestroyWindow call from
    // that handler return at once.
    if (!SendInternal(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (!gone()) {
            {
                UserGuard lk(UserLock());
                FindWindowLocked(hwnd)->state = WindowState::Destroying;
            }
            SendNcDestroyTree(hwnd);
        }
        return nullptr;
    }
    if (gone()) return nullptr;

    RECT rc;
    {
        UserGuard lk(UserLock());
        rc = FindWindowLocked(hwnd)->wnd;
    }
    // With wParam FALSE, lParam points to a single rectangle: the window's on the way in, the
    // client area's on the way out. It is stored before WM_CREATE, so that handler already sees
    // the final client area.
    SendInternal(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rc));
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return nullptr;
        w->client = rc;
    }

    // Unlike a refused WM_NCCREATE, this goes through the full DestroyWindow, because the program
    // may have set things up in WM_CREATE that it releases in WM_DESTROY.
    if (SendInternal(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (!gone()) DestroyWindow(hwnd);
        return nullptr;
    }
    RECT client;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return nullptr;
        w->state = WindowState::Alive;
        client = w->client;
    }
    SendInternal(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
    SendInternal(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
    if (style & WS_CHILD) NotifyParents(hwnd, WM_CREATE);
    if (gone()) return nullptr;

    // Reads requested, since these bits were stripped from style. If both minimize and maximize
    // were asked for, minimize wins.
    if (requested & WS_VISIBLE) {
        int cmd = (requested & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (requested & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW;
        ShowWindow(hwnd, cmd);
    } else if (requested & (WS_MINIMIZE | WS_MAXIMIZE)) {
        ApplyInitialState(hwnd, (requested & WS_MINIMIZE) ? SW_MINIMIZE : SW_MAXIMIZE);
    }
    if (gone()) return nullptr;
    if (!(style & WS_CHILD) && parentHandle != HWND_MESSAGE) StartProcessListener();  // other processes can find it
    return hwnd;
}

// Takes a window apart in a fixed order: parents are told, owned windows go, the window is hidden,
// activation, focus and capture move away, and then the tree is notified and freed. Messages go
// out between the steps, so each one looks the window up anew, and if it has vanished meanwhile
// the call has reached its goal and returns TRUE.
BOOL DestroyWindow(HWND hwnd) {
    bool child;
    std::vector<HWND> owned;
    {
        UserGuard lk(UserLock());
        Window* w = CheckedWindow(hwnd);
        if (!w) return FALSE;
        // Only the thread that created a window may destroy it.
        if (w->queue->tid != CurrentThreadIdForUser()) return FailWith(ERROR_ACCESS_DENIED);
        // A handler may call DestroyWindow on a window that is already going; the outer call then
        // finishes the work.
        if (w->state == WindowState::Destroying) return TRUE;
        w->state = WindowState::Destroying;
        child = (w->style & WS_CHILD) && w->parent;
        // Owned windows of the same queue are destroyed along with this one. Those of other
        // threads could not be, as the check above would refuse them, so they only lose their
        // owner. The handles are collected first because destroying one changes the list.
        for (Window* o : TopLevelWindowsLocked()) {
            if (o->owner != hwnd) continue;
            if (o->queue == w->queue)
                owned.push_back(o->hwnd);
            else
                o->owner = nullptr;
        }
    }
    if (child) NotifyParents(hwnd, WM_DESTROY);
    for (HWND o : owned) DestroyWindow(o);

    bool visible, active;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return TRUE;
        visible = w->style & WS_VISIBLE;
    }
    if (visible)
        SetWindowPosInternal(hwnd, nullptr, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    {
        UserGuard lk(UserLock());
        // Asked after the hiding step, whose messages may already have moved the activation
        // elsewhere.
        active = ActiveWindowLocked() == hwnd;
    }
    if (active) ActivateOtherWindow(hwnd);

    HWND capture = nullptr, focus = nullptr, parentHandle = nullptr;
    {
        UserGuard lk(UserLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) return TRUE;
        MessageQueue* q = w->queue.get();
        // Focus and capture may sit on a child deep in the tree that is about to go, so
        // descendants count as well as the window itself.
        if (Window* c = FindWindowLocked(q->capture); c && IsDescendantOf(c, w)) capture = q->capture;
        if (Window* f = FindWindowLocked(q->focus); f && IsDescendantOf(f, w)) focus = q->focus;
        if (w->parent) parentHandle = w->parent->hwnd;
    }
    // Focus passes to the parent; for a window without one the handle is null and no window is
    // focused.
    if (focus) SetFocusInternal(parentHandle);
    if (capture) {
        {
            UserGuard lk(UserLock());
            Window* w = FindWindowLocked(hwnd);
            // The focus change has just run handlers that may have moved the capture, so it is
            // cleared only if it is still the one noted above.
            if (w && w->queue->capture == capture) w->queue->capture = nullptr;
        }
        SendInternal(capture, WM_CAPTURECHANGED, 0, 0);
    }

    clipboard::OwnerWindowGoing(hwnd);  // promised formats are rendered before the owner goes
    // Two passes, so that every WM_DESTROY handler still finds its children in place; freeing
    // starts only when the first pass is through.
    SendDestroyTree(hwnd);
    SendNcDestroyTree(hwnd);
    return TRUE;
}

namespace w32c {
// Removes a dead thread's windows without telling them (their procedures can no longer run).
void DropWindowsOfQueueLocked(MessageQueue* q) {
    // Gathered first because FreeWindowLocked erases from the map walked here. A window whose
    // parent belongs to the same queue is left out, since freeing the parent frees it too.
    std::vector<Window*> mine;
    auto& t = Table();
    for (auto& [h, w] : t.windows)
        if (w->queue.get() == q && (!w->parent || w->parent->queue.get() != q)) mine.push_back(w.get());
    for (Window* w : mine) {
        // Children of other threads go with their parent, as in Windows.
        FreeWindowLocked(w);
    }
}
} // namespace w32c

BOOL IsWindow(HWND hwnd) {
    // The desktop has no table entry and is answered first. A window of another process is asked
    // for without taking the lock.
    if (hwnd == DesktopHandle()) return TRUE;
    if (IsRemoteHandle(hwnd)) return RemoteIsWindow(hwnd);
    UserGuard lk(UserLock());
    return FindWindowLocked(hwnd) != nullptr;
}

BOOL IsChild(HWND parent, HWND hwnd) {
    UserGuard lk(UserLock());
    Window* p = FindWindowLocked(parent);
    Window* w = FindWindowLocked(hwnd);
    if (!p || !w || p == w) return FALSE;
    // Any depth counts, but each link on the way must be a WS_CHILD window. A window is not its
    // own child.
    for (Window* c = w; c && (c->style & WS_CHILD); c = c->parent)
        if (c->parent == p) return TRUE;
    return FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    if (IsRemoteHandle(hwnd)) return RemoteGetWindowThreadProcessId(hwnd, processId);
    UserGuard lk(UserLock());
    Window* w = CheckedWindow(hwnd);
    if (!w) return 0;
    // Windows in the table belong to this process, so the id needs no lookup. processId may be
    // null if only the thread is wanted.
    if (processId) *processId = GetCurrentProcessId();
    return w->queue->tid;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    return proc(hwnd, msg, wParam, lParam);
}

// ---- Window longs and properties ----------------------------------------------------------------------

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    UserGuard lk(UserLock());
    Window* w = CheckedWindow(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // One index serves both relations: the parent if there is one, otherwise the owner.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent->hwnd : w->owner);
    case GWLP_ID: return w->id;
    // Goes through the signed 32-bit LONG, so a style with the top bit set, such as WS_POPUP,
    // comes back negative: 0x80000000 becomes 0xFFFFFFFF80000000 in 64 bits.
    case GWL_STYLE: return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE: return LONG_PTR(LONG(w->exStyle));
    case GWLP_USERDATA: return w->userData;
    default:
        if (ExtraIndexValid(w->extra, index, sizeof(LONG_PTR))) {
            LONG_PTR v;
            std::memcpy(&v, w->extra.data() + index, sizeof v);
            return v;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    // Style changes take three steps: WM_STYLECHANGING, the store, then WM_STYLECHANGED. The first
    // handler gets a pointer to ss and may alter styleNew, and it is the altered value that is
    // stored. Both messages are sent without the lock, so the window is looked up again in
    // between.
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        STYLESTRUCT ss;
        {
            UserGuard lk(UserLock());
            Window* w = CheckedWindow(hwnd);
            if (!w) return 0;
            ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
            ss.styleNew = DWORD(value);
        }
        SendInternal(hwnd, WM_STYLECHANGING, WPARAM(LONG_PTR(index)), reinterpret_cast<LPARAM>(&ss));
        {
            UserGuard lk(UserLock());
            Window* w = CheckedWindow(hwnd);
            if (!w) return 0;
            if (index == GWL_STYLE) {
                w->style = ss.styleNew;
            } else {
                // The topmost flag only changes through the z-order.
                w->exStyle = (ss.styleNew & ~DWORD(WS_EX_TOPMOST)) | (w->exStyle & WS_EX_TOPMOST);
            }
        }
        SendInternal(hwnd, WM_STYLECHANGED, WPARAM(LONG_PTR(index)), reinterpret_cast<LPARAM>(&ss));
        return LONG_PTR(LONG(ss.styleOld));
    }
    UserGuard lk(UserLock());
    Window* w = CheckedWindow(hwnd);
    if (!w) return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        break;
    case GWLP_HWNDPARENT: {
        old = reinterpret_cast<LONG_PTR>(w->parent ? w->parent->hwnd : w->owner);
        // For a window without a parent the value names an owner, which is reduced to its root. A
        // root that is the window itself is turned into no owner, so a window cannot come to own
        // itself through one of its children.
        if (!w->parent) {
            Window* o = FindWindowLocked(reinterpret_cast<HWND>(value));
            w->owner = (o && RootOf(o) != w) ? RootOf(o)->hwnd : nullptr;
        }
        break;
    }
    case GWLP_ID:
        old = w->id;
        w->id = value;
        break;
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        break;
    default:
        if (ExtraIndexValid(w->extra, index, sizeof(LONG_PTR))) {
            std::memcpy(&old, w->extra.data() + index, sizeof old);
            std::memcpy(w->extra.data() + index, &value, sizeof value);
            break;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return old;
}

LONG GetWindowLongW(HWND hwnd, int index) {
    // Extra bytes are handled here in 4-byte units, named fields by the pointer-sized call, which
    // takes the lock itself. Its result is cut to 32 bits, so a pointer stored as user data may
    // not come back whole.
    if (index >= 0) {
        UserGuard lk(UserLock());
        Window* w = CheckedWindow(hwnd);
        if (!w) return 0;
        if (!ExtraIndexValid(w->extra, index, sizeof(LONG))) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    return LONG(GetWindowLongPtrW(hwnd, index));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    if (index >= 0) {
        UserGuard lk(UserLock());
        Window* w = CheckedWindow(hwnd);
        if (!w) return 0;
        if (!ExtraIndexValid(w->extra, index, sizeof(LONG))) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG old;
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    if (index == GWL_STYLE || index == GWL_EXSTYLE) return LONG(SetWindowLongPtrW(hwnd, index, LONG_PTR(DWORD(value))));
    // The value is sign-extended on the way, so an id of -1 stays -1 in the wider field.
    return LONG(SetWindowLongPtrW(hwnd, index, value));
}

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
    // Atom 0 is not allowed as a name because FindProp uses it to mark properties named by string.
    if (!name || (NameIsAtom(name) && LOWORD(reinterpret_cast<uintptr_t>(name)) == 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UserGuard lk(UserLock());
    Window* w = CheckedWindow(hwnd);
    if (!w) return FALSE;
    // An existing entry is overwritten, so a name occurs at most once in the list.
    if (Window::Prop* p = FindProp(w, name)) {
        p->data = data;
        return TRUE;
    }
    if (NameIsAtom(name))
        w->props.push_back({LOWORD(reinterpret_cast<uintptr_t>(name)), {}, data});
    else
        w->props.push_back({0, PropName(name), data});
    return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
    if (!name) return nullptr;
    UserGuard lk(UserLock());
    Window* w = CheckedWindow(hwnd);
    if (!w) return nullptr;
    Window::Prop* p = FindProp(w, name);
    // Null means either no such property or one whose data is null.
    return p ? p->data : nullptr;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
    if (!name) return nullptr;
    UserGuard lk(UserLock());
    Window* w = CheckedWindow(hwnd);
    if (!w) return nullptr;
    Window::Prop* p = FindProp(w, name);
    if (!p) return nullptr;
    // Read before the erase, after which p no longer refers to this entry.
    HANDLE data = p->data;
    w->props.erase(w->props.begin() + (p - w->props.data()));
    return data;
}

// ---- Text ----------------------------------------------------------------------------------------------

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    // The text travels as WM_SETTEXT, so the window procedure decides what becomes of it. The lock
    // is not held here, as IsWindow takes it and the handler may.
    if (!IsWindow(hwnd)) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    return BOOL(SendInternal(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int bufferChars) {
    if (!buffer || bufferChars <= 0) return 0;
    // Cleared before anything can fail, so the caller has a valid empty string even if the handle
    // is bad or the window writes nothing.
    buffer[0] = 0;
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return int(SendInternal(hwnd, WM_GETTEXT, WPARAM(bufferChars), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return int(SendInternal(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Finding and relations -----------------------------------------------------------------------------

HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
    // A search of the top level covers this process first and then the others. Once a caller
    // passes a remote handle as childAfter, the local windows are behind it and the search goes
    // straight on among the remote ones.
    const bool topLevel = !parent || parent == DesktopHandle();
    if (topLevel && IsRemoteHandle(childAfter)) return RemoteFindWindow(childAfter, className, windowName);
    UserGuard lk(UserLock());
    std::vector<Window*>* list;
    if (!parent || parent == DesktopHandle()) {
        list = &TopLevelWindowsLocked();
    } else if (parent == HWND_MESSAGE || parent == MessageRootHandle()) {
        list = &MessageOnlyWindowsLocked();
    } else {
        Window* p = CheckedWindow(parent);
        if (!p) return nullptr;
        list = &p->children;
    }
    auto it = list->begin();
    if (childAfter) {
        // childAfter must be in the list being searched; a window from elsewhere ends the search
        // with null. The search starts just after it, so passing each result back in walks through
        // all the matches.
        it = std::find_if(list->begin(), list->end(), [&](Window* w) { return w->hwnd == childAfter; });
        if (it == list->end()) return nullptr;
        ++it;
    }
    for (; it != list->end(); ++it)
        if (ClassMatches(*it, className) && TitleMatches(*it, windowName)) return (*it)->hwnd;
    if (topLevel) {
        // Released by hand, so that this process's other threads are not held up while other
        // processes are asked.
        lk.unlock();
        return RemoteFindWindow(nullptr, className, windowName);  // then other processes' windows
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) { return FindWindowExW(nullptr, nullptr, className, windowName); }

HWND GetDesktopWindow() { return DesktopHandle(); }

HWND GetParent(HWND hwnd) {
    UserGuard lk(UserLock());
    Window* w = CheckedWindow(hwnd);
    if (!w) return nullptr;
    // A child reports its parent and a popup its owner. An overlapped window reports null even if
    // it has an owner, which GetWindow with GW_OWNER would show.
    if ((w->style & WS_CHILD) && w->parent) return w->parent->hwnd;
    if (w->style & WS_POPUP) return w->parent ? w->parent->hwnd : w->owner;
    return nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent) {
    UserGuard lk(UserLock());
    Window* w = CheckedWindow(hwnd);
    if (!w) return nullptr;
    Window* np = nullptr;
    bool toMessage = newParent == HWND_MESSAGE || newParent == MessageRootHandle();
    if (newParent && newParent != DesktopHandle() && !toMessage) {
        np = CheckedWindow(newParent);
        if (!np) return nullptr;
        // Moving a window under itself or its own descendant would close the chain of parents into
        // a ring, and RootOf would never end.
        if (IsDescendantOf(np, w)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    HWND old = w->parent ? w->parent->hwnd : (w->messageOnly ? MessageRootHandle() : DesktopHandle());
    // Unlinking has to precede the two assignments, because the list to remove the window from is
    // found through the old parent and messageOnly values. Linking follows them, to reach the new
    // list.
    UnlinkWindowLocked(w);
    w->parent = np;
    w->messageOnly = !np && toMessage;
    // Only a window without a parent has an owner, so the owner is dropped when a parent takes
    // over.
    if (np) w->owner = nullptr;
    LinkWindowLocked(w, HWND_TOP);
    if (IsVisibleLocked(w)) InvalidateLocked(w, nullptr, true, true);
    return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    UserGuard lk(UserLock());
    if (hwnd == DesktopHandle()) return nullptr;
    Window* w = CheckedWindow(hwnd);
    if (!w) return nullptr;
    switch (flags) {
    case GA_PARENT: return w->parent ? w->parent->hwnd : (w->messageOnly ? MessageRootHandle() : DesktopHandle());
    case GA_ROOT: return RootOf(w)->hwnd;
    case GA_ROOTOWNER: {
        Window* r = RootOf(w);
        // Climbs from each root to its owner's root until there is no owner. The counter ends the
        // walk if owners form a ring, such as A owned by B and B by A.
        for (int guard = 0; r->owner && guard < 1000; ++guard) {
            Window* o = FindWindowLocked(r->owner);
            if (!o) break;
            r = RootOf(o);
        }
        return r->hwnd;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    UserGuard lk(UserLock());
    // The desktop's children are the top-level windows; it has no siblings or owner, so other
    // commands give null.
    if (hwnd == DesktopHandle()) {
        if (cmd == GW_CHILD) {
            auto& top = TopLevelWindowsLocked();
            return top.empty() ? nullptr : top.front()->hwnd;
        }
        return nullptr;
    }
    Window* w = CheckedWindow(hwnd);
    if (!w) return nullptr;
    // Next and previous are neighbours in z-order within the same parent: next lies one step
    // lower, previous one step higher.
    auto& sib = SiblingListLocked(w);
    auto pos = std::find(sib.begin(), sib.end(), w);
    switch (cmd) {
    case GW_HWNDFIRST: return sib.empty() ? nullptr : sib.front()->hwnd;
    case GW_HWNDLAST: return sib.empty() ? nullptr : sib.back()->hwnd;
    case GW_HWNDNEXT: return (pos == sib.end() || pos + 1 == sib.end()) ? nullptr : (*(pos + 1))->hwnd;
    case GW_HWNDPREV: return (pos == sib.end() || pos == sib.begin()) ? nullptr : (*(pos - 1))->hwnd;
    case GW_OWNER: return w->parent ? nullptr : w->owner;
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front()->hwnd;
    // Gives the highest window that this one owns and that is visible and enabled, or the window
    // itself if there is none.
    case GW_ENABLEDPOPUP:
        for (Window* o : TopLevelWindowsLocked())
            if (o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return o->hwnd;
        return hwnd;
    default: SetLastError(ERROR_INVALID_GW_COMMAND); return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : DesktopHandle(), GW_CHILD); }

HWND GetDlgItem(HWND parent, int id) {
    UserGuard lk(UserLock());
    Window* p = CheckedWindow(parent);
    if (!p) return nullptr;
    // Looks at direct children only. If several share an id, the first in z-order is returned.
    for (Window* c : p->children)
        if (c->id == id) return c->hwnd;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    UserGuard lk(UserLock());
    Window* w = CheckedWindow(hwnd);
    return w ? int(w->id) : 0;
}

BOOL IsWindowVisible(HWND hwnd) {
    if (IsRemoteHandle(hwnd)) return RemoteIsWindowVisible(hwnd);
    UserGuard lk(UserLock());
    if (hwnd == DesktopHandle()) return TRUE;
    // Uses the plain lookup, so an unknown handle gives FALSE without changing the last error.
    Window* w = FindWindowLocked(hwnd);
    return w && IsVisibleLocked(w);
}

BOOL IsWindowEnabled(HWND hwnd) {
    UserGuard lk(UserLock());
    Window* w = FindWindowLocked(hwnd);
    // Tests this window's own flag only; a child of a disabled parent still counts as enabled.
    return w && !(w->style & WS_DISABLED);
}

BOOL IsIconic(HWND hwnd) {
    if (IsRemoteHandle(hwnd)) return RemoteIsIconic(hwnd);
    UserGuard lk(UserLock());
    Window* w = FindWindowLocked(hwnd);
    return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
    UserGuard lk(UserLock());
    Window* w = FindWindowLocked(hwnd);
    return w && (w->style & WS_MAXIMIZE);
}

// Returns whether the window was disabled before, and sends nothing if it is already in the state
// asked for. Enabling clears the flag before WM_ENABLE goes out. Disabling first cancels modes and
// takes the focus away, then sets the flag and sends WM_ENABLE, so in both cases that handler sees
// the new state.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled;
    {
        UserGuard lk(UserLock());
        Window* w = CheckedWindow(hwnd);
        if (!w) return FALSE;
        wasDisabled = w->style & WS_DISABLED;
        if (enable && wasDisabled) w->style &= ~DWORD(WS_DISABLED);
    }
    if (enable && wasDisabled) {
        SendInternal(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        SendInternal(hwnd, WM_CANCELMODE, 0, 0);
        bool focusInside = false;
        {
            UserGuard lk(UserLock());
            Window* w = FindWindowLocked(hwnd);
            if (!w) return FALSE;
            MessageQueue* q = CurrentQueueLocked(false);
            Window* f = q ? FindWindowLocked(q->focus) : nullptr;
            // A disabled window must not keep the keyboard, and neither may a child inside it, so
            // focus anywhere in the subtree is dropped.
            focusInside = f && IsDescendantOf(f, w);
        }
        if (focusInside) SetFocusInternal(nullptr);
        {
            UserGuard lk(UserLock());
            Window* w = FindWindowLocked(hwnd);
            if (!w) return FALSE;
            w->style |= WS_DISABLED;
        }
        SendInternal(hwnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}
