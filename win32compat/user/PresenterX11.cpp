// The presenter's X11 side: one X11 window per shown top-level window, its pixels put with the shared
// memory extension where the server offers it, and its input turned into injected input.
#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "win32compat/imm/Imm.h"
#include "win32compat/kernel/SanitizerBuild.h"
#include "win32compat/kernel/Utf.h"
#include "win32compat/user/Desktop.h"
#include "win32compat/user/DisplayOwner.h"
#include "win32compat/user/Icons.h"
#include "win32compat/user/Input.h"
#include "win32compat/user/MessageQueue.h"
#include "win32compat/user/Presenter.h"
#include "win32compat/user/XDndReceiver.h"

// After our own headers: Xlib's macros (None, Status, Bool ...) stay out of them.
#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>

namespace w32c::display {
namespace {

using XWindowId = ::Window;

struct XWin {
    XWindowId id = 0;
    GC gc = nullptr;
    Colormap colormap = 0;
    Visual* visual = nullptr;
    int depth = 0;
    RECT rect{};
    bool mapped = false;
    XImage* image = nullptr;
    XShmSegmentInfo* shm = nullptr;  // the image points at it: it must not move
    bool shmAttached = false;
    // The window's input context, and the composition its input method draws in our text.
    XIC ic = nullptr;
    std::u16string preedit;
    int preeditCaret = 0;  // in characters of the preedit
    bool composing = false;
    std::u16string title;
    bool titled = false;
    // The request that last set the window's place: configure notices from before it are stale.
    unsigned long placedSerial = 0;
    XWindowId transientFor = 0;
    bool dropAware = false;  // marked as a target of other programs' drops
};

struct State {
    Display* dpy = nullptr;
    int screen = 0;
    bool shm = false;
    Atom wmProtocols = 0;
    Atom wmDelete = 0;
    Atom motifHints = 0;
    Atom opacity = 0;
    XIM im = nullptr;
    XIMStyle imStyle = 0;
    Atom netWmName = 0;
    Atom utf8String = 0;
    Atom netWmPid = 0;
    Atom netWmIcon = 0;
    bool imWatched = false;  // told when an input method starts serving (again)
    bool imAvailable = false;
    xdnd::Receiver drops;
    std::map<HWND, XWin> windows;
    // The mapped windows as last stacked, the top first; a click may have let another program's order in.
    std::vector<XWindowId> stacked;
    bool restackDue = false;
    // The display thread owns the connection: every Xlib call is made there. Other threads hand it
    // what they need below and wake it through the pipe.
    std::thread::id owner;
    std::map<HWND, RECT> damaged;  // surface rectangles drawn since they were last shown
    std::vector<std::function<void()>> calls;
    bool stopping = false;
    unsigned generation = 0;  // the Connect a display thread serves
    int wake[2] = {-1, -1};
};

State& S() {
    static auto* s = new State;
    return *s;
}

// Never destroyed: an exit does not end a thread that still runs.
// Once its server is lost a connection takes no more calls: Xlib's state after its I/O error handler is
// undefined, so every path of the display thread asks before its next call, under the presenter's lock.
bool Usable(const State& s) { return s.dpy && !displayowner::Lost(s.dpy); }

std::thread& DisplayThread() {
    static auto* t = new std::thread;
    return *t;
}

// How long a caller waits for the display thread's answer.
constexpr auto kAnswerLimit = std::chrono::seconds(10);

// One answer of the display thread to a waiting caller.
struct Answer {
    std::mutex lock;
    std::condition_variable given;
    bool done = false;
    bool ok = false;
    void Give(bool value) {
        std::lock_guard<std::mutex> g(lock);
        done = true;
        ok = value;
        given.notify_all();
    }
    bool Wait() {
        std::unique_lock<std::mutex> g(lock);
        return given.wait_for(g, kAnswerLimit, [&] { return done; });
    }
};

// Presenter lock held.
void Wake(State& s) {
    const char c = 1;
    // The pipe does not block: a full one already wakes the thread.
    if (s.wake[1] >= 0) (void)!write(s.wake[1], &c, 1);
}

std::atomic<bool> g_shmFailed{false};

XErrorHandler g_previousErrorHandler = nullptr;
// Told, once the display thread has closed the connection, that the server went away.
std::atomic<void (*)()> g_lostHandler{nullptr};


// Another program can destroy or change our windows between two of our requests; Xlib's default
// handler would end the process from the display thread on the error that follows. Errors of our
// connection are reported and survived; other connections keep the handler they had.
int OnDisplayError(Display* dpy, XErrorEvent* error) {
    if (dpy != S().dpy) return g_previousErrorHandler ? g_previousErrorHandler(dpy, error) : 0;
    char text[256] = {};
    XGetErrorText(dpy, error->error_code, text, sizeof text - 1);
    std::fprintf(stderr, "display: X error survived: %s (request %d, resource 0x%lx)\n", text, int(error->request_code),
                 error->resourceid);
    return 0;
}

int OnShmError(Display*, XErrorEvent*) {
    g_shmFailed = true;
    return 0;
}

void FreeImage(State& s, XWin& w) {
    if (!w.image) return;
    if (w.shmAttached) {
        if (Usable(s)) XShmDetach(s.dpy, w.shm);
        if (Usable(s)) XSync(s.dpy, False);
        shmdt(w.shm->shmaddr);
        w.shmAttached = false;
        w.image->data = nullptr;
    }
    XDestroyImage(w.image);
    w.image = nullptr;
    delete w.shm;
    w.shm = nullptr;
}

#if QV_THREAD_CHECKER
// The thread checker's own entry: it does not see shmat, so a segment mapped where a finished thread's
// stack was would still carry that thread's accesses.
extern "C" void AnnotateNewMemory(const char* file, int line, const volatile void* mem, size_t size);
#endif

void MakeImage(State& s, XWin& w, int width, int height) {
    FreeImage(s, w);
    if (s.shm) {
        w.shm = new XShmSegmentInfo{};
        w.image = XShmCreateImage(s.dpy, w.visual, unsigned(w.depth), ZPixmap, nullptr, w.shm, unsigned(width),
                                  unsigned(height));
        if (w.image) {
            w.shm->shmid = shmget(IPC_PRIVATE, size_t(w.image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
            void* addr = w.shm->shmid >= 0 ? shmat(w.shm->shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
            if (addr != reinterpret_cast<void*>(-1)) {
                w.shm->shmaddr = w.image->data = static_cast<char*>(addr);
#if QV_THREAD_CHECKER
                AnnotateNewMemory(__FILE__, __LINE__, addr, size_t(w.image->bytes_per_line) * size_t(height));
#endif
                w.shm->readOnly = False;
                g_shmFailed = false;
                if (Usable(s)) XSync(s.dpy, False);
                auto old = XSetErrorHandler(OnShmError);
                if (Usable(s)) XShmAttach(s.dpy, w.shm);
                if (Usable(s)) XSync(s.dpy, False);
                XSetErrorHandler(old);
                // Removed now, freed once both sides detach.
                shmctl(w.shm->shmid, IPC_RMID, nullptr);
                if (!g_shmFailed) {
                    w.shmAttached = true;
                    return;
                }
                shmdt(addr);
            } else if (w.shm->shmid >= 0) {
                shmctl(w.shm->shmid, IPC_RMID, nullptr);
            }
            w.image->data = nullptr;
            XDestroyImage(w.image);
            w.image = nullptr;
        }
        delete w.shm;
        w.shm = nullptr;
        // The server cannot share memory with us: plain transfers from now on.
        s.shm = false;
    }
    w.image = XCreateImage(s.dpy, w.visual, unsigned(w.depth), ZPixmap, 0, nullptr, unsigned(width), unsigned(height),
                           32, 0);
    if (w.image) w.image->data = static_cast<char*>(std::calloc(size_t(w.image->bytes_per_line), size_t(height)));
}

int ShiftOf(unsigned long mask) {
    int n = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++n;
    }
    return n;
}

// Converts a rectangle of the surface into the image.
void Fill(XWin& w, const presenter::Surface& surface, const RECT& r) {
    XImage* im = w.image;
    const bool direct = im->bits_per_pixel == 32 && im->byte_order == LSBFirst && im->red_mask == 0xFF0000 &&
                        im->green_mask == 0xFF00 && im->blue_mask == 0xFF;
    const int rs = ShiftOf(im->red_mask), gs = ShiftOf(im->green_mask), bs = ShiftOf(im->blue_mask);
    for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t* src = surface.pixels.data() + (size_t(y) * size_t(surface.width) + size_t(r.left)) * 4;
        if (direct) {
            std::memcpy(im->data + ptrdiff_t(y) * im->bytes_per_line + ptrdiff_t(r.left) * 4, src,
                        size_t(r.right - r.left) * 4);
            continue;
        }
        for (int x = r.left; x < r.right; ++x, src += 4) {
            const unsigned long v = ((unsigned long)(src[2]) << rs & im->red_mask) |
                                    ((unsigned long)(src[1]) << gs & im->green_mask) |
                                    ((unsigned long)(src[0]) << bs & im->blue_mask);
            XPutPixel(im, x, y, v);
        }
    }
}

void Put(State& s, XWin& w, const presenter::Surface& surface, RECT r) {
    RECT box{0, 0, std::min(surface.width, int(w.rect.right - w.rect.left)),
             std::min(surface.height, int(w.rect.bottom - w.rect.top))};
    if (!w.image || !w.mapped || !IntersectRect(&r, &r, &box) || !Usable(s)) return;
    Fill(w, surface, r);
    const unsigned cw = unsigned(r.right - r.left), ch = unsigned(r.bottom - r.top);
    if (w.shmAttached)
        XShmPutImage(s.dpy, w.id, w.gc, w.image, r.left, r.top, r.left, r.top, cw, ch, False);
    else
        XPutImage(s.dpy, w.id, w.gc, w.image, r.left, r.top, r.left, r.top, cw, ch);
    if (Usable(s)) XFlush(s.dpy);
}

// On a lost server only our own memory goes; what the server held went with it. The library's records of
// contexts and input methods stay with the lost connection, kept reachable for the life of the process
// rather than freed by calls on it.
void LeaveWithTheConnection(const void* record) {
    static auto* left = new std::vector<const void*>;
    if (record) left->push_back(record);
}

// gone: another program destroyed the X window already; only what is ours is freed.
void DestroyXWin(State& s, XWin& w, bool gone = false) {
    FreeImage(s, w);
    if (!Usable(s)) {
        LeaveWithTheConnection(w.ic);
        LeaveWithTheConnection(w.gc);
    }
    if (w.ic && Usable(s)) XDestroyIC(w.ic);
    if (w.gc && Usable(s)) XFreeGC(s.dpy, w.gc);
    if (w.id && !gone && Usable(s)) XDestroyWindow(s.dpy, w.id);
    if (w.colormap && Usable(s)) XFreeColormap(s.dpy, w.colormap);
    w = XWin{};
}

// The executable's name: the instance and class names of every window (WM_CLASS).
std::string ProgramName() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "quilvane";
    const std::string full(path, size_t(n));
    return full.substr(full.rfind('/') + 1);
}

// What a desktop needs to know of a program's window: its program (WM_CLASS), its process
// (_NET_WM_PID with WM_CLIENT_MACHINE) and its icon (_NET_WM_ICON, from the window's class).
void DescribeProgram(State& s, HWND hwnd, XWin& w) {
    static const std::string name = ProgramName();
    XClassHint hint{const_cast<char*>(name.c_str()), const_cast<char*>(name.c_str())};
    if (Usable(s)) XSetClassHint(s.dpy, w.id, &hint);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        char* hosts[1] = {host};
        XTextProperty machine{};
        if (XStringListToTextProperty(hosts, 1, &machine)) {
            if (Usable(s)) XSetWMClientMachine(s.dpy, w.id, &machine);
            XFree(machine.value);
        }
    }
    const unsigned long pid = static_cast<unsigned long>(getpid());
    if (Usable(s)) XChangeProperty(s.dpy, w.id, s.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                                   reinterpret_cast<const unsigned char*>(&pid), 1);
    icons::IconImage icon;
    const auto handle = reinterpret_cast<HICON>(GetClassLongPtrW(hwnd, GCLP_HICON));
    if (!handle || !icons::ImageOf(handle, icon) || icon.width <= 0 || icon.height <= 0) return;
    // Width, height, then ARGB pixels, each in a long as Xlib hands 32-bit properties.
    std::vector<unsigned long> data{static_cast<unsigned long>(icon.width), static_cast<unsigned long>(icon.height)};
    const size_t count = size_t(icon.width) * size_t(icon.height);
    for (size_t i = 0; i < count && i * 4 + 3 < icon.bgra.size(); ++i) {
        const uint8_t* p = &icon.bgra[i * 4];
        const unsigned long alpha = i < icon.mask.size() && icon.mask[i] ? 0 : p[3];
        data.push_back(alpha << 24 | static_cast<unsigned long>(p[2]) << 16 | static_cast<unsigned long>(p[1]) << 8 | p[0]);
    }
    if (Usable(s)) XChangeProperty(s.dpy, w.id, s.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                                   reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
}

// The window's text as its name: WM_NAME (Latin-1, other characters as "?") and _NET_WM_NAME (UTF-8).
void NameWindow(State& s, XWin& w, const std::u16string& title) {
    std::string latin, utf8;
    for (size_t i = 0; i < title.size(); ++i) {
        uint32_t c = title[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < title.size() && title[i + 1] >= 0xDC00 && title[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (title[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        latin += c < 0x100 ? char(c) : '?';
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            utf8 += char(0xC0 | c >> 6), utf8 += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += char(0xE0 | c >> 12), utf8 += char(0x80 | (c >> 6 & 0x3F)), utf8 += char(0x80 | (c & 0x3F));
        } else {
            utf8 += char(0xF0 | c >> 18), utf8 += char(0x80 | (c >> 12 & 0x3F)), utf8 += char(0x80 | (c >> 6 & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    if (Usable(s)) XChangeProperty(s.dpy, w.id, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                                   reinterpret_cast<const unsigned char*>(latin.data()), int(latin.size()));
    if (Usable(s)) XChangeProperty(s.dpy, w.id, s.netWmName, s.utf8String, 8, PropModeReplace,
                                   reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
    w.title = title;
    w.titled = true;
}

bool ShouldShow(const presenter::TopLevelState& t, const presenter::Surface& surface) {
    if (!t.visible || !surface.hasContent || t.rect.right <= t.rect.left || t.rect.bottom <= t.rect.top) return false;
    if (!t.layered) return true;
    if (surface.perPixelAlpha) return true;
    return t.hasAttributes && t.attributeAlpha > 0;
}

void AttachInputContext(State& s, HWND hwnd, XWin& w);

// Creates, moves, maps or unmaps the X11 window of one top-level window. Presenter lock held.
void Apply(State& s, const presenter::TopLevelState& t, presenter::Surface& surface) {
    const bool show = ShouldShow(t, surface);
    auto it = s.windows.find(t.hwnd);
    if (!show) {
        if (it != s.windows.end() && it->second.mapped) {
            XUnmapWindow(s.dpy, it->second.id);
            it->second.mapped = false;
            if (Usable(s)) XFlush(s.dpy);
        }
        return;
    }
    const int width = t.rect.right - t.rect.left, height = t.rect.bottom - t.rect.top;
    if (it == s.windows.end()) {
        XWin w;
        XVisualInfo info;
        XSetWindowAttributes a{};
        unsigned long mask = CWEventMask | CWBackPixel | CWBorderPixel;
        a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                       KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
        // Per-pixel alpha needs a visual with an alpha channel; without one the colours show over black.
        if (surface.perPixelAlpha && XMatchVisualInfo(s.dpy, s.screen, 32, TrueColor, &info)) {
            w.visual = info.visual;
            w.depth = 32;
            if (Usable(s)) w.colormap = XCreateColormap(s.dpy, RootWindow(s.dpy, s.screen), w.visual, AllocNone);
            a.colormap = w.colormap;
            mask |= CWColormap;
        } else {
            w.visual = DefaultVisual(s.dpy, s.screen);
            w.depth = DefaultDepth(s.dpy, s.screen);
        }
        if (Usable(s))
            w.id = XCreateWindow(s.dpy, RootWindow(s.dpy, s.screen), t.rect.left, t.rect.top, unsigned(width),
                                 unsigned(height), 0, w.depth, InputOutput, w.visual, mask, &a);
        if (Usable(s)) w.gc = XCreateGC(s.dpy, w.id, 0, nullptr);
        if (Usable(s)) XSetWMProtocols(s.dpy, w.id, &s.wmDelete, 1);
        // The framework draws its own frames: no decorations from a window manager.
        const long hints[5] = {2, 0, 0, 0, 0};
        if (Usable(s)) XChangeProperty(s.dpy, w.id, s.motifHints, s.motifHints, 32, PropModeReplace,
                                       reinterpret_cast<const unsigned char*>(hints), 5);
        XSizeHints size{};
        size.flags = USPosition | USSize;
        size.x = t.rect.left;
        size.y = t.rect.top;
        size.width = width;
        size.height = height;
        if (Usable(s)) XSetWMNormalHints(s.dpy, w.id, &size);
        DescribeProgram(s, t.hwnd, w);
        w.rect = t.rect;
        MakeImage(s, w, width, height);
        it = s.windows.emplace(t.hwnd, w).first;
        AttachInputContext(s, t.hwnd, it->second);
    }
    XWin& w = it->second;
    if (!w.titled || w.title != t.title) NameWindow(s, w, t.title);
    if (w.dropAware != t.acceptsFiles) {
        if (Usable(s)) s.drops.MarkAware(w.id, t.acceptsFiles);
        w.dropAware = t.acceptsFiles;
    }
    if (!EqualRect(&w.rect, &t.rect)) {
        const bool resized = (w.rect.right - w.rect.left) != width || (w.rect.bottom - w.rect.top) != height;
        w.placedSerial = NextRequest(s.dpy);
        if (Usable(s)) XMoveResizeWindow(s.dpy, w.id, t.rect.left, t.rect.top, unsigned(width), unsigned(height));
        w.rect = t.rect;
        if (resized) MakeImage(s, w, width, height);
    }
    if (t.layered && !surface.perPixelAlpha) {
        const unsigned long value = (unsigned long)(0xFFFFFFFFu / 255u) * t.attributeAlpha;
        if (Usable(s)) XChangeProperty(s.dpy, w.id, s.opacity, XA_CARDINAL, 32, PropModeReplace,
                                       reinterpret_cast<const unsigned char*>(&value), 1);
    }
    if (!w.mapped) {
        w.placedSerial = NextRequest(s.dpy);
        if (Usable(s)) XMapWindow(s.dpy, w.id);
        if (Usable(s)) XMoveWindow(s.dpy, w.id, t.rect.left, t.rect.top);
        w.mapped = true;
        Put(s, w, surface, RECT{0, 0, width, height});
    }
    if (Usable(s)) XFlush(s.dpy);
}

// Owned windows (alerts, dialogs, popups) are transient for their owner, and the X11 stacking follows
// the z-order, which keeps them above it. Presenter lock held.
void Stack(State& s, const std::vector<presenter::TopLevelState>& states) {
    std::map<HWND, HWND> owners;
    for (const auto& t : states) owners[t.hwnd] = t.owner;
    // The nearest owner shown on the display: owners that never show (anchors) are passed over.
    const auto shownOwner = [&](HWND h) -> XWindowId {
        for (size_t step = 0; step < owners.size(); ++step) {
            const auto up = owners.find(h);
            if (up == owners.end() || !up->second) return 0;
            h = up->second;
            const auto it = s.windows.find(h);
            if (it != s.windows.end() && it->second.mapped) return it->second.id;
        }
        return 0;
    };
    std::vector<XWindowId> order;
    for (const auto& t : states) {
        auto it = s.windows.find(t.hwnd);
        if (it == s.windows.end()) continue;
        XWin& w = it->second;
        const XWindowId ownerId = shownOwner(t.hwnd);
        if (ownerId != w.transientFor) {
            if (!Usable(s)) return;
            if (ownerId) XSetTransientForHint(s.dpy, w.id, ownerId);
            else XDeleteProperty(s.dpy, w.id, XA_WM_TRANSIENT_FOR);
            w.transientFor = ownerId;
        }
        if (w.mapped) order.push_back(w.id);
    }
    if (order == s.stacked && !s.restackDue) return;
    // Each window under the one before it. A window manager's frames make the windows no siblings, and a
    // plain restack of them fails: Xlib then asks the manager instead, as desktops expect of clients.
    for (size_t i = 1; i < order.size(); ++i) {
        if (!Usable(s)) return;
        XWindowChanges below{};
        below.sibling = order[i - 1];
        below.stack_mode = Below;
        XReconfigureWMWindow(s.dpy, order[i], DefaultScreen(s.dpy), CWSibling | CWStackMode, &below);
    }
    s.stacked = order;
    s.restackDue = false;
}

// Matches every X11 window to the top-level windows. Lock not held.
void ReconcileAll() {
    auto states = presenter::TopLevelStates();
    std::lock_guard<std::mutex> g(presenter::Lock());
    State& s = S();
    if (!Usable(s)) return;
    presenter::PruneLocked();
    std::map<HWND, presenter::Surface*> surfaces;
    presenter::ForEachSurfaceLocked([&](HWND h, presenter::Surface& surface) { surfaces[h] = &surface; });
    std::map<HWND, bool> alive;
    for (auto& t : states) {
        auto it = surfaces.find(t.hwnd);
        if (it == surfaces.end()) continue;
        alive[t.hwnd] = true;
        if (Usable(s)) Apply(s, t, *it->second);
    }
    for (auto it = s.windows.begin(); it != s.windows.end();) {
        if (!alive.count(it->first)) {
            DestroyXWin(s, it->second);
            it = s.windows.erase(it);
        } else {
            ++it;
        }
    }
    if (!Usable(s)) return;
    Stack(s, states);
    if (Usable(s)) XFlush(s.dpy);
}

struct KeyMap {
    KeySym sym;
    BYTE vk;
    bool extended;
};

constexpr KeyMap kKeys[] = {
    {XK_Return, VK_RETURN, false},   {XK_KP_Enter, VK_RETURN, true}, {XK_Escape, VK_ESCAPE, false},
    {XK_Tab, VK_TAB, false},         {XK_ISO_Left_Tab, VK_TAB, false}, {XK_BackSpace, VK_BACK, false},
    {XK_space, VK_SPACE, false},     {XK_Delete, VK_DELETE, true},   {XK_Insert, VK_INSERT, true},
    {XK_Home, VK_HOME, true},        {XK_End, VK_END, true},         {XK_Prior, VK_PRIOR, true},
    {XK_Next, VK_NEXT, true},        {XK_Left, VK_LEFT, true},       {XK_Right, VK_RIGHT, true},
    {XK_Up, VK_UP, true},            {XK_Down, VK_DOWN, true},       {XK_Shift_L, VK_LSHIFT, false},
    {XK_Shift_R, VK_RSHIFT, false},  {XK_Control_L, VK_LCONTROL, false}, {XK_Control_R, VK_RCONTROL, true},
    {XK_Alt_L, VK_LMENU, false},     {XK_Alt_R, VK_RMENU, true},     {XK_Meta_L, VK_LMENU, false},
};

bool KeyOf(KeySym sym, BYTE& vk, bool& extended) {
    extended = false;
    if (sym >= XK_a && sym <= XK_z) return vk = BYTE('A' + (sym - XK_a)), true;
    if (sym >= XK_A && sym <= XK_Z) return vk = BYTE('A' + (sym - XK_A)), true;
    if (sym >= XK_0 && sym <= XK_9) return vk = BYTE('0' + (sym - XK_0)), true;
    if (sym >= XK_F1 && sym <= XK_F12) return vk = BYTE(VK_F1 + (sym - XK_F1)), true;
    for (const KeyMap& k : kKeys)
        if (k.sym == sym) {
            vk = k.vk;
            extended = k.extended;
            return true;
        }
    return false;
}

// One X11 event as input, collected under the presenter's lock and injected after it.
struct Pending {
    enum Kind { Move, Button, Wheel, Key, Char, Text, Ime, Close, Place } kind;
    POINT pt{};
    UINT msg = 0;
    DWORD xbutton = 0;
    int delta = 0;
    bool horizontal = false;
    BYTE vk = 0;
    bool extended = false;
    bool up = false;
    WCHAR ch = 0;
    HWND hwnd = nullptr;
    RECT rect{};                           // Place: the window rectangle another program gave
    std::u16string text{};                 // Text: units typed as characters
    std::shared_ptr<const ImeStep> ime{};  // Ime
};

HWND OwnerOf(State& s, XWindowId id) {
    for (auto& [h, w] : s.windows)
        if (w.id == id) return h;
    return nullptr;
}

// ---- The X input method ------------------------------------------------------------------------------
// Its commits and the composition it asks us to draw (the preedit) become the desktop's input-method
// steps, so that a view sees them as it sees any input method's.

// Where the callbacks of the input method put what they make; set while events are taken.
std::vector<Pending>* g_collecting = nullptr;

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(char16_t(0xD800 + (c >> 10)));
        out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(char16_t(c));
    }
}

// UTF-8 as code points (malformed bytes become U+FFFD), so that the preedit is counted in characters.
std::u32string FromUtf8(const char* p, size_t n) {
    const std::u16string units = Utf8ToUtf16(std::string_view(p, n));
    std::u32string out;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            out.push_back(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else {
            out.push_back(u);
        }
    }
    return out;
}

std::u16string ToUtf16(const std::u32string& text) {
    std::u16string out;
    for (char32_t c : text) AppendUtf16(out, c);
    return out;
}

XWin* WindowOfClientData(XPointer data) {
    auto it = S().windows.find(reinterpret_cast<HWND>(data));
    return it == S().windows.end() ? nullptr : &it->second;
}

void Collect(std::shared_ptr<ImeStep> step) {
    if (!g_collecting) return;
    Pending p{Pending::Ime};
    p.ime = std::move(step);
    g_collecting->push_back(std::move(p));
}

// The preedit as code points, kept per window between the draw callbacks.
std::map<HWND, std::u32string>& Preedits() {
    static auto* m = new std::map<HWND, std::u32string>;
    return *m;
}
std::map<HWND, std::vector<BYTE>>& PreeditAttributes() {
    static auto* m = new std::map<HWND, std::vector<BYTE>>;
    return *m;
}

int OnPreeditStart(XIC, XPointer data, XPointer) {
    if (XWin* w = WindowOfClientData(data)) {
        w->composing = true;
        Preedits()[reinterpret_cast<HWND>(data)].clear();
        PreeditAttributes()[reinterpret_cast<HWND>(data)].clear();
        auto step = std::make_shared<ImeStep>();
        step->kind = ImeStep::Start;
        Collect(step);
    }
    return -1;  // no limit on the preedit's length
}

void OnPreeditDone(XIC, XPointer data, XPointer) {
    XWin* w = WindowOfClientData(data);
    if (!w || !w->composing) return;
    // Whatever was committed came before; what is left is dropped.
    w->composing = false;
    auto step = std::make_shared<ImeStep>();
    step->kind = ImeStep::Cancel;
    Collect(step);
}

BYTE AttributeOf(XIMFeedback feedback) {
    if (feedback & (XIMReverse | XIMHighlight)) return ATTR_TARGET_CONVERTED;
    return ATTR_INPUT;
}

// The composition as it stands, with the caret at the window's preedit caret (units; -1 at the end).
void ComposeWithCaret(HWND hwnd, XWin& w) {
    const std::u32string& text = Preedits()[hwnd];
    const std::vector<BYTE>& attributes = PreeditAttributes()[hwnd];
    auto step = std::make_shared<ImeStep>();
    step->kind = ImeStep::Compose;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t before = step->text.size();
        AppendUtf16(step->text, text[i]);
        step->attributes.insert(step->attributes.end(), step->text.size() - before, i < attributes.size() ? attributes[i] : BYTE(ATTR_INPUT));
        if (int(i) == w.preeditCaret) step->cursor = int(before);
    }
    if (w.preeditCaret >= int(text.size())) step->cursor = -1;
    w.preedit = step->text;
    Collect(step);
}

void OnPreeditDraw(XIC, XPointer data, XPointer call) {
    XWin* w = WindowOfClientData(data);
    auto* draw = reinterpret_cast<XIMPreeditDrawCallbackStruct*>(call);
    if (!w || !draw) return;
    const HWND hwnd = reinterpret_cast<HWND>(data);
    std::u32string& text = Preedits()[hwnd];
    std::vector<BYTE>& attributes = PreeditAttributes()[hwnd];
    const size_t first = std::min(size_t(std::max(draw->chg_first, 0)), text.size());
    const size_t length = std::min(size_t(std::max(draw->chg_length, 0)), text.size() - first);
    std::u32string inserted;
    if (draw->text && draw->text->encoding_is_wchar && draw->text->string.wide_char) {
        for (unsigned i = 0; i < draw->text->length; ++i) inserted.push_back(char32_t(draw->text->string.wide_char[i]));
    } else if (draw->text && draw->text->string.multi_byte) {
        inserted = FromUtf8(draw->text->string.multi_byte, std::strlen(draw->text->string.multi_byte));
    }
    std::vector<BYTE> marks(inserted.size(), BYTE(ATTR_INPUT));
    if (draw->text && draw->text->feedback)
        for (size_t i = 0; i < marks.size() && i < draw->text->length; ++i) marks[i] = AttributeOf(draw->text->feedback[i]);
    attributes.resize(text.size(), BYTE(ATTR_INPUT));
    const bool looksOnly =
        draw->text && (draw->text->encoding_is_wchar ? !draw->text->string.wide_char : !draw->text->string.multi_byte);
    if (looksOnly) {
        for (size_t i = 0; i < length && draw->text->feedback && i < draw->text->length; ++i)
            attributes[first + i] = AttributeOf(draw->text->feedback[i]);
    } else {
        text.replace(first, length, inserted);
        attributes.erase(attributes.begin() + std::ptrdiff_t(first), attributes.begin() + std::ptrdiff_t(first + length));
        attributes.insert(attributes.begin() + std::ptrdiff_t(first), marks.begin(), marks.end());
    }
    if (!w->composing) {
        w->composing = true;
        auto start = std::make_shared<ImeStep>();
        start->kind = ImeStep::Start;
        Collect(start);
    }
    // A caret outside the text stands at its end.
    w->preeditCaret = draw->caret < 0 ? int(text.size()) : std::min(draw->caret, int(text.size()));
    ComposeWithCaret(hwnd, *w);
}

// The caret moved inside the composition without its text changing: the new place is answered to the
// method and the composition drawn again with it.
void OnPreeditCaret(XIC, XPointer data, XPointer call) {
    XWin* w = WindowOfClientData(data);
    auto* caret = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(call);
    if (!w || !caret) return;
    const HWND hwnd = reinterpret_cast<HWND>(data);
    const int length = int(Preedits()[hwnd].size());
    int at = w->preeditCaret;
    switch (caret->direction) {
    case XIMForwardChar: ++at; break;
    case XIMBackwardChar: --at; break;
    case XIMLineStart: at = 0; break;
    case XIMLineEnd: at = length; break;
    case XIMAbsolutePosition: at = caret->position; break;
    default: break;  // moves by word or line keep the caret: the composition is one line, without word breaks
    }
    at = std::clamp(at, 0, length);
    caret->position = at;
    if (!w->composing || at == w->preeditCaret) return;
    w->preeditCaret = at;
    ComposeWithCaret(hwnd, *w);
}

void OnInputMethodDestroyed(XIM, XPointer, XPointer) {
    // The server went away: its contexts with it, and an open composition ends without its text.
    State& s = S();
    s.im = nullptr;
    s.imStyle = 0;
    for (auto& [h, w] : s.windows) {
        w.ic = nullptr;
        if (!w.composing) continue;
        w.composing = false;
        Preedits()[h].clear();
        auto step = std::make_shared<ImeStep>();
        step->kind = ImeStep::Cancel;
        Collect(step);
    }
}

// Runs fn in a UTF-8 character type, so that the preedit comes in UTF-8 whatever the program's locale is.
void InUtf8Locale(const std::function<void()>& fn) {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
    XSetLocaleModifiers("");
    fn();
    std::setlocale(LC_CTYPE, saved.c_str());
}

// Called from the event filter when a server of the input method names itself; it is opened after the
// events at hand.
void OnInputMethodAvailable(Display*, XPointer, XPointer) { S().imAvailable = true; }

// Xlib calls back once an input method that went away, or was never there, serves again.
void WatchInputMethod(State& s, bool watch) {
    if (watch == s.imWatched || !Usable(s)) return;
    InUtf8Locale([&] {
        s.imWatched = watch ? XRegisterIMInstantiateCallback(s.dpy, nullptr, nullptr, nullptr, OnInputMethodAvailable,
                                                             nullptr)
                            : !XUnregisterIMInstantiateCallback(s.dpy, nullptr, nullptr, nullptr,
                                                                OnInputMethodAvailable, nullptr);
    });
}

void OpenInputMethod(State& s) {
    if (!Usable(s)) return;
    InUtf8Locale([&] { s.im = XOpenIM(s.dpy, nullptr, nullptr, nullptr); });
    if (!s.im) return;
    XIMCallback destroyed{nullptr, reinterpret_cast<XIMProc>(OnInputMethodDestroyed)};
    if (Usable(s)) XSetIMValues(s.im, XNDestroyCallback, &destroyed, nullptr);
    XIMStyles* styles = nullptr;
    if (!Usable(s) || XGetIMValues(s.im, XNQueryInputStyle, &styles, nullptr) || !styles) return;
    const XIMStyle preferred[] = {XIMPreeditCallbacks | XIMStatusNothing, XIMPreeditCallbacks | XIMStatusNone,
                                  XIMPreeditNothing | XIMStatusNothing, XIMPreeditNone | XIMStatusNone,
                                  XIMPreeditNothing | XIMStatusNone};
    for (XIMStyle want : preferred) {
        for (unsigned short i = 0; i < styles->count_styles && !s.imStyle; ++i)
            if (styles->supported_styles[i] == want) s.imStyle = want;
        if (s.imStyle) break;
    }
    XFree(styles);
}

void AttachInputContext(State& s, HWND hwnd, XWin& w) {
    if (!s.im || !s.imStyle || !Usable(s)) return;
    const XPointer data = reinterpret_cast<XPointer>(hwnd);
    if (s.imStyle & XIMPreeditCallbacks) {
        XIMCallback start{data, reinterpret_cast<XIMProc>(reinterpret_cast<void (*)()>(OnPreeditStart))};
        XIMCallback done{data, reinterpret_cast<XIMProc>(OnPreeditDone)};
        XIMCallback draw{data, reinterpret_cast<XIMProc>(OnPreeditDraw)};
        XIMCallback caret{data, reinterpret_cast<XIMProc>(OnPreeditCaret)};
        XVaNestedList preedit = XVaCreateNestedList(0, XNPreeditStartCallback, &start, XNPreeditDoneCallback, &done,
                                                    XNPreeditDrawCallback, &draw, XNPreeditCaretCallback, &caret, nullptr);
        w.ic = XCreateIC(s.im, XNInputStyle, s.imStyle, XNClientWindow, w.id, XNFocusWindow, w.id, XNPreeditAttributes,
                         preedit, nullptr);
        XFree(preedit);
    } else {
        w.ic = XCreateIC(s.im, XNInputStyle, s.imStyle, XNClientWindow, w.id, XNFocusWindow, w.id, nullptr);
    }
    if (!w.ic || !Usable(s)) return;
    long filter = 0;
    XGetICValues(w.ic, XNFilterEvents, &filter, nullptr);
    if (!Usable(s)) return;
    XSelectInput(s.dpy, w.id, ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                                  KeyReleaseMask | StructureNotifyMask | FocusChangeMask | filter);
    if (Usable(s)) XSetICFocus(w.ic);
}

// Text the input method or the layout gave for a key press: the commit of an open composition, else
// typed characters.
void CollectText(XWin& w, HWND hwnd, const std::u32string& text, std::vector<Pending>& out) {
    if (text.empty()) return;
    if (w.composing) {
        w.composing = false;
        Preedits()[hwnd].clear();
        auto step = std::make_shared<ImeStep>();
        step->kind = ImeStep::Commit;
        step->text = ToUtf16(text);
        step->started = true;
        Pending p{Pending::Ime};
        p.ime = std::move(step);
        out.push_back(std::move(p));
        return;
    }
    Pending p{Pending::Text};
    for (char32_t c : text)
        if (c >= 0x20 && c != 0x7F) AppendUtf16(p.text, c);
    if (!p.text.empty()) out.push_back(std::move(p));
}

// Takes what the connection holds; exposures are answered at once. Presenter lock held.
void CollectLocked(State& s, std::vector<Pending>& out) {
    g_collecting = &out;
    struct Done {
        ~Done() { g_collecting = nullptr; }
    } done;
    while (Usable(s) && XPending(s.dpy)) {
        XEvent e;
        if (!Usable(s)) break;
        XNextEvent(s.dpy, &e);
        // The input method takes what it needs first (its own protocol, the keys it composes with).
        // Without one, the filter still hears of a server that starts.
        if (!Usable(s)) break;
        if (XFilterEvent(&e, None)) continue;
        if (!Usable(s)) break;
        if (s.drops.Handle(e)) continue;
        switch (e.type) {
        case Expose: {
            HWND h = OwnerOf(s, e.xexpose.window);
            if (!h) break;
            presenter::ForEachSurfaceLocked([&](HWND sh, presenter::Surface& surface) {
                if (sh == h)
                    Put(s, s.windows[h], surface,
                        RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height});
            });
            break;
        }
        case MotionNotify:
            out.push_back({Pending::Move, POINT{e.xmotion.x_root, e.xmotion.y_root}});
            break;
        case ButtonPress:
        case ButtonRelease: {
            const bool down = e.type == ButtonPress;
            // A window manager raises what was clicked: the owned windows go back above it.
            if (down) s.restackDue = true;
            out.push_back({Pending::Move, POINT{e.xbutton.x_root, e.xbutton.y_root}});
            Pending p{Pending::Button};
            switch (e.xbutton.button) {
            case Button1: p.msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
            case Button2: p.msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
            case Button3: p.msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
            case Button4:
            case Button5:
            case 6:
            case 7:
                // Wheels come as presses; their releases mean nothing.
                if (!down) continue;
                p.kind = Pending::Wheel;
                p.delta = (e.xbutton.button == Button4 || e.xbutton.button == 7) ? WHEEL_DELTA : -WHEEL_DELTA;
                p.horizontal = e.xbutton.button >= 6;
                break;
            case 8:
            case 9:
                p.msg = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
                p.xbutton = e.xbutton.button == 8 ? XBUTTON1 : XBUTTON2;
                break;
            default: continue;
            }
            out.push_back(p);
            break;
        }
        case FocusIn:
        case FocusOut: {
            HWND h = OwnerOf(s, e.xfocus.window);
            if (h && s.windows[h].ic && Usable(s)) {
                if (e.type == FocusIn) XSetICFocus(s.windows[h].ic);
                else XUnsetICFocus(s.windows[h].ic);
            }
            break;
        }
        case KeyPress:
        case KeyRelease: {
            Pending p{Pending::Key};
            p.up = e.type == KeyRelease;
            // A server without detectable auto-repeat sends a held key as release and press at one time:
            // the release is dropped, so that the press arrives as a repeat.
            if (p.up && XEventsQueued(s.dpy, QueuedAfterReading) > 0 && Usable(s)) {
                XEvent next;
                XPeekEvent(s.dpy, &next);
                if (next.type == KeyPress && next.xkey.keycode == e.xkey.keycode && next.xkey.time == e.xkey.time &&
                    next.xkey.window == e.xkey.window)
                    break;
            }
            if (!Usable(s)) break;
            const KeySym sym = XLookupKeysym(&e.xkey, 0);
            if (KeyOf(sym, p.vk, p.extended)) {
                out.push_back(p);
                break;
            }
            // Characters come with the press, whole; the release of such a key means nothing more.
            if (p.up) break;
            HWND h = OwnerOf(s, e.xkey.window);
            XWin* w = h ? &s.windows[h] : nullptr;
            if (w && w->ic) {
                std::string buffer(64, '\0');
                KeySym ignored = 0;
                Status status = 0;
                int n = Xutf8LookupString(w->ic, &e.xkey, buffer.data(), int(buffer.size()), &ignored, &status);
                if (status == XBufferOverflow && Usable(s)) {
                    buffer.assign(size_t(n) + 1, '\0');
                    n = Xutf8LookupString(w->ic, &e.xkey, buffer.data(), int(buffer.size()), &ignored, &status);
                }
                if ((status == XLookupChars || status == XLookupBoth) && n > 0)
                    CollectText(*w, h, FromUtf8(buffer.data(), size_t(n)), out);
                break;
            }
            char text[8] = {};
            KeySym ignored;
            if (!Usable(s)) break;
            const int n = XLookupString(&e.xkey, text, sizeof text - 1, &ignored, nullptr);
            if (n == 1 && static_cast<unsigned char>(text[0]) >= 0x20) {
                p.kind = Pending::Char;
                p.ch = WCHAR(static_cast<unsigned char>(text[0]));
                out.push_back(p);
                p.up = true;
                out.push_back(p);
            }
            break;
        }
        case MappingNotify:
            // The keys' symbols changed (a new layout): looked up afresh from now on.
            if (Usable(s)) XRefreshKeyboardMapping(&e.xmapping);
            break;
        case ConfigureNotify: {
            // Moved or resized by another program (a window manager, a tool): the window follows, so that
            // its content is laid out for the size the screen shows.
            const XConfigureEvent& c = e.xconfigure;
            HWND h = c.event == c.window ? OwnerOf(s, c.window) : nullptr;
            if (!h) break;
            XWin& w = s.windows[h];
            if (c.serial < w.placedSerial || c.width <= 0 || c.height <= 0) break;
            // A real notice names the place in the parent, which a window manager's frame may be; a synthetic
            // one names it on the screen.
            int x = c.x, y = c.y;
            ::Window child = 0;
            if (!c.send_event && Usable(s))
                XTranslateCoordinates(s.dpy, c.window, RootWindow(s.dpy, s.screen), 0, 0, &x, &y, &child);
            const RECT r{x, y, x + c.width, y + c.height};
            if (EqualRect(&r, &w.rect)) break;
            const bool resized = c.width != w.rect.right - w.rect.left || c.height != w.rect.bottom - w.rect.top;
            w.rect = r;
            if (resized) MakeImage(s, w, c.width, c.height);
            Pending p{Pending::Place};
            p.hwnd = h;
            p.rect = r;
            out.push_back(p);
            break;
        }
        case DestroyNotify: {
            // Destroyed by another program: the window counts as closed, and its X window is never
            // destroyed again.
            const XDestroyWindowEvent& d = e.xdestroywindow;
            HWND h = d.event == d.window ? OwnerOf(s, d.window) : nullptr;
            if (!h) break;
            DestroyXWin(s, s.windows[h], true);
            s.windows.erase(h);
            Preedits().erase(h);
            PreeditAttributes().erase(h);
            Pending p{Pending::Close};
            p.hwnd = h;
            out.push_back(p);
            break;
        }
        case ClientMessage:
            if (Atom(e.xclient.data.l[0]) == s.wmDelete) {
                Pending p{Pending::Close};
                p.hwnd = OwnerOf(s, e.xclient.window);
                if (p.hwnd) out.push_back(p);
            }
            break;
        default: break;
        }
    }
}

void Inject(const std::vector<Pending>& events) {
    for (const Pending& p : events) {
        const DWORD now = MessageTimeNow();
        switch (p.kind) {
        case Pending::Move: InjectMouseMove(p.pt, now, 0); break;
        case Pending::Button: InjectMouseButton(p.msg, p.xbutton, now, 0); break;
        case Pending::Wheel: InjectWheel(p.horizontal, p.delta, now, 0); break;
        case Pending::Key: InjectKey(p.vk, 0, p.extended, p.up, now, 0); break;
        case Pending::Char: InjectUnicode(p.ch, p.up, now, 0); break;
        case Pending::Text:
            for (char16_t unit : p.text) {
                InjectUnicode(WCHAR(unit), false, now, 0);
                InjectUnicode(WCHAR(unit), true, now, 0);
            }
            break;
        case Pending::Ime: InjectImeStep(*p.ime); break;
        case Pending::Close: PostMessageW(p.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        case Pending::Place: PostPlaceFromDisplay(p.hwnd, p.rect); break;
        }
    }
}

// Takes and injects everything pending; with sync, after the server has caught up. Display thread.
bool Pump(bool sync) {
    std::vector<Pending> events;
    {
        std::lock_guard<std::mutex> g(presenter::Lock());
        State& s = S();
        if (!Usable(s)) return false;
        if (sync) XSync(s.dpy, False);
        if (Usable(s)) CollectLocked(s, events);
        if (!Usable(s)) {
            Inject(events);
            return false;
        }
        s.drops.CheckLimit();
        if (s.imAvailable) {
            // A server of the input method came (back): every window gets its context again.
            s.imAvailable = false;
            if (!s.im) {
                OpenInputMethod(s);
                for (auto& [h, w] : s.windows)
                    if (!w.ic) AttachInputContext(s, h, w);
            }
        }
        // Exposures answered above are on the server too when Sync returns.
        if (sync && Usable(s)) XSync(s.dpy, False);
    }
    Inject(events);
    return true;
}

// Shows what was drawn since the last time; a window that has just got pixels is shown at once.
// Display thread.
void PresentDamaged() {
    std::lock_guard<std::mutex> g(presenter::Lock());
    State& s = S();
    if (!Usable(s) || s.damaged.empty()) return;
    std::map<HWND, RECT> damaged;
    damaged.swap(s.damaged);
    presenter::ForEachSurfaceLocked([&](HWND h, presenter::Surface& surface) {
        const auto d = damaged.find(h);
        if (d == damaged.end() || !Usable(s)) return;
        const auto it = s.windows.find(h);
        if (it == s.windows.end() || !it->second.mapped) Apply(s, presenter::StateOf(h), surface);
        else Put(s, it->second, surface, d->second);
    });
}

bool Open(const char* name, unsigned generation) {
    Display* dpy = XOpenDisplay(name);
    if (!dpy) return false;
    displayowner::Claim(dpy);
    std::lock_guard<std::mutex> g(presenter::Lock());
    State& s = S();
    if (s.generation != generation || s.stopping) {
        // The caller stopped waiting: nobody uses this connection.
        displayowner::Release(dpy);
        XCloseDisplay(dpy);
        return false;
    }
    s.dpy = dpy;
    s.owner = std::this_thread::get_id();
    if (XErrorHandler previous = XSetErrorHandler(OnDisplayError); previous != OnDisplayError)
        g_previousErrorHandler = previous;
    s.screen = DefaultScreen(dpy);
    int major, minor;
    Bool pixmaps;
    s.shm = XShmQueryVersion(dpy, &major, &minor, &pixmaps) && !std::getenv("QUILVANE_NO_XSHM");
    // The server may go while we open: what is left stays unset, and the display thread ends at its next turn.
    const auto intern = [&](const char* atom) { return Usable(s) ? XInternAtom(dpy, atom, False) : Atom(None); };
    s.wmProtocols = intern("WM_PROTOCOLS");
    s.wmDelete = intern("WM_DELETE_WINDOW");
    s.motifHints = intern("_MOTIF_WM_HINTS");
    s.opacity = intern("_NET_WM_WINDOW_OPACITY");
    // A held key comes as presses alone, so that the repeat reaches the views as a repeat.
    if (Usable(s)) XkbSetDetectableAutoRepeat(dpy, True, nullptr);
    OpenInputMethod(s);
    WatchInputMethod(s, true);
    s.netWmName = intern("_NET_WM_NAME");
    s.utf8String = intern("UTF8_STRING");
    s.netWmPid = intern("_NET_WM_PID");
    s.netWmIcon = intern("_NET_WM_ICON");
    s.drops.Open(dpy, [](unsigned long id) { return OwnerOf(S(), id); });
    return true;
}

// The contexts before their input method, the input method before the connection. Display thread.
void Close() {
    std::vector<std::function<void()>> left;
    {
        std::lock_guard<std::mutex> g(presenter::Lock());
        State& s = S();
        if (!s.dpy) return;
        WatchInputMethod(s, false);
        for (auto& [h, w] : s.windows) DestroyXWin(s, w);
        if (s.im && Usable(s)) XCloseIM(s.im);
        else LeaveWithTheConnection(s.im);
        s.drops.Close();
        displayowner::Release(s.dpy);
        XCloseDisplay(s.dpy);
        Preedits().clear();
        PreeditAttributes().clear();
        left.swap(s.calls);
        const unsigned generation = s.generation;
        const int wake[2] = {s.wake[0], s.wake[1]};
        s = State{};
        s.generation = generation;
        s.wake[0] = wake[0];
        s.wake[1] = wake[1];
    }
    // Callers still waiting are answered: the connection is gone.
    for (auto& call : left) call();
}

bool LostNow() {
    std::lock_guard<std::mutex> g(presenter::Lock());
    return displayowner::Lost(S().dpy);
}

void Run(std::string name, unsigned generation, std::shared_ptr<Answer> opened, std::shared_ptr<Answer> ended) {
    const bool ok = Open(name.c_str(), generation);
    opened->Give(ok);
    if (!ok) return;
    int xfd, wakeFd;
    {
        std::lock_guard<std::mutex> g(presenter::Lock());
        xfd = ConnectionNumber(S().dpy);
        wakeFd = S().wake[0];
    }
    for (;;) {
        pollfd fds[2] = {{xfd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // The timeout also lets hidden, moved and destroyed windows catch up.
        poll(fds, 2, 50);
        char drained[64];
        while (read(wakeFd, drained, sizeof drained) > 0) {}
        std::vector<std::function<void()>> calls;
        bool stopping;
        {
            std::lock_guard<std::mutex> g(presenter::Lock());
            calls.swap(S().calls);
            stopping = S().stopping;
        }
        ReconcileAll();
        PresentDamaged();
        for (auto& call : calls) call();
        if (stopping || !Pump(false) || LostNow()) break;
    }
    // The server went away (the session ended): the program carries on without a display, and is told.
    const bool lost = LostNow();
    Close();
    ended->Give(true);
    if (void (*handler)() = g_lostHandler.load(); lost && handler) handler();
}

std::shared_ptr<Answer>& Ended() {
    static auto* a = new std::shared_ptr<Answer>;
    return *a;
}

} // namespace

bool Connect(const char* name) {
    Disconnect();
    XInitThreads();
    auto opened = std::make_shared<Answer>(), ended = std::make_shared<Answer>();
    unsigned generation;
    {
        std::lock_guard<std::mutex> g(presenter::Lock());
        State& s = S();
        if (pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        s.stopping = false;
        generation = ++s.generation;
    }
    // At exit the display thread closes the contexts, the input method and the connection in that order.
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(Disconnect); });
    DisplayThread() = std::thread(Run, std::string(name), generation, opened, ended);
    const bool answered = opened->Wait();
    if (answered && opened->ok) {
        Ended() = ended;
        return true;
    }
    {
        std::lock_guard<std::mutex> g(presenter::Lock());
        State& s = S();
        s.stopping = true;
        // A thread that never answered may still write to the pipe it was given.
        if (answered)
            for (int& fd : s.wake) close(std::exchange(fd, -1));
        else
            s.wake[0] = s.wake[1] = -1;
    }
    if (answered) DisplayThread().join();
    else DisplayThread().detach();
    return false;
}

void SetLostHandler(void (*handler)()) { g_lostHandler.store(handler); }

void Disconnect() {
    {
        std::unique_lock<std::mutex> g(presenter::Lock());
        State& s = S();
        if (!s.dpy) {
            // A display thread that closed a lost connection itself ends on its own.
            if (DisplayThread().joinable()) {
                DisplayThread().detach();
                for (int& fd : s.wake)
                    if (fd >= 0) close(std::exchange(fd, -1));
            }
            return;
        }
        if (s.owner == std::this_thread::get_id()) {
            // An exit made on the display thread itself: it closes here, and its loop never runs again.
            g.unlock();
            Close();
            return;
        }
        if (!DisplayThread().joinable()) return;
        s.stopping = true;
        Wake(s);
    }
    std::thread thread = std::move(DisplayThread());
    const std::shared_ptr<Answer> ended = std::move(Ended());
    if (!ended || !ended->Wait()) {
        std::fprintf(stderr, "display: the display thread did not end\n");
        thread.detach();
        return;
    }
    thread.join();
    std::lock_guard<std::mutex> g(presenter::Lock());
    for (int& fd : S().wake)
        if (fd >= 0) close(std::exchange(fd, -1));
}

bool ConnectedLocked() { return S().dpy != nullptr; }

} // namespace w32c::display

namespace w32c {

bool ReadDisplayDesktop(const char* name, DesktopLayout& out) {
    // A connection of its own, since the layout is asked for before the first window draws; kept open, so
    // that a server that ends with its last client does not end under the program.
    static std::mutex lock;
    static Display* dpy = nullptr;
    static std::string connected;
    std::lock_guard<std::mutex> g(lock);
    if (dpy && connected != name) {
        XCloseDisplay(dpy);
        dpy = nullptr;
    }
    if (dpy && displayowner::Lost(dpy)) {
        XCloseDisplay(dpy);
        dpy = nullptr;
    }
    if (!dpy) dpy = XOpenDisplay(name);
    if (!dpy) return false;
    displayowner::SurviveLoss(dpy);
    connected = name;
    const int screen = DefaultScreen(dpy);
    MonitorLayout m;
    m.rect = RECT{0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen)};
    m.work = m.rect;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom workArea = XInternAtom(dpy, "_NET_WORKAREA", False);
    if (displayowner::Lost(dpy)) return false;
    if (XGetWindowProperty(dpy, RootWindow(dpy, screen), workArea, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success && data) {
        // The values are read only once the property is known to hold four of them (format 32: longs).
        if (format == 32 && count >= 4) {
            const auto* v = reinterpret_cast<const long*>(data);
            const RECT work{LONG(v[0]), LONG(v[1]), LONG(v[0] + v[2]), LONG(v[1] + v[3])};
            if (v[2] > 0 && v[3] > 0) IntersectRect(&m.work, &work, &m.rect);
        }
        XFree(data);
    }
    if (displayowner::Lost(dpy)) return false;
    if (IsRectEmpty(&m.work)) m.work = m.rect;
    DesktopLayout d;
    d.monitors.push_back(m);
    d.primary = 0;
    d.virtualRect = m.rect;
    out = std::move(d);
    return true;
}

} // namespace w32c

namespace w32c::display {
bool UsesShmLocked() { return S().dpy && S().shm; }

void PutLocked(HWND root, const RECT& rect) {
    State& s = S();
    if (!s.dpy) return;
    const auto [it, fresh] = s.damaged.emplace(root, rect);
    if (!fresh) UnionRect(&it->second, &it->second, &rect);
    Wake(s);
}

void Sync() {
    const auto done = std::make_shared<Answer>();
    {
        std::lock_guard<std::mutex> g(presenter::Lock());
        State& s = S();
        if (!s.dpy) return;
        s.calls.push_back([done] {
            ReconcileAll();
            PresentDamaged();
            Pump(true);
            done->Give(true);
        });
        Wake(s);
    }
    if (!done->Wait()) std::fprintf(stderr, "display: the display thread did not answer\n");
}

unsigned long WindowOfLocked(HWND root) {
    auto it = S().windows.find(root);
    return it == S().windows.end() || !it->second.mapped ? 0 : it->second.id;
}

int PlayPreeditCallback(HWND root, const std::u16string* text, int caret, int direction) {
    std::vector<Pending> steps;
    int answer = -1;
    {
        std::lock_guard<std::mutex> g(presenter::Lock());
        if (!Usable(S()) || S().windows.find(root) == S().windows.end()) return -1;
        g_collecting = &steps;
        struct Done {
            ~Done() { g_collecting = nullptr; }
        } done;
        const XPointer data = reinterpret_cast<XPointer>(root);
        if (text) {
            const std::string bytes = Utf16ToUtf8(*text);
            std::vector<char> multiByte(bytes.begin(), bytes.end());
            multiByte.push_back('\0');
            XIMText drawn{};
            drawn.length = static_cast<unsigned short>(FromUtf8(bytes.data(), bytes.size()).size());
            drawn.string.multi_byte = multiByte.data();
            XIMPreeditDrawCallbackStruct draw{};
            draw.caret = caret;
            draw.chg_first = 0;
            draw.chg_length = static_cast<int>(Preedits()[root].size());
            draw.text = &drawn;
            OnPreeditDraw(nullptr, data, reinterpret_cast<XPointer>(&draw));
            answer = caret;
        } else {
            XIMPreeditCaretCallbackStruct move{};
            move.position = caret;
            move.direction = static_cast<XIMCaretDirection>(direction);
            move.style = XIMIsPrimary;
            OnPreeditCaret(nullptr, data, reinterpret_cast<XPointer>(&move));
            answer = move.position;
        }
    }
    Inject(steps);
    return answer;
}

} // namespace w32c::display
