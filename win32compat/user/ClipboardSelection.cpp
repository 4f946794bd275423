#include "win32compat/user/ClipboardSelection.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "win32compat/kernel/RunFolder.h"
#include "win32compat/kernel/Utf.h"
#include "win32compat/user/DisplayOwner.h"

namespace w32c::selection {
namespace {

constexpr auto kForeignWait = std::chrono::seconds(2);
constexpr auto kOpenWait = std::chrono::seconds(10);

// One connection, opened, used and served by one thread; callers hand it requests through the state
// below.
struct Link {
    std::mutex lock;
    std::condition_variable changed;
    std::string displayName;
    bool opening = false;
    bool ready = false;  // the link's thread made the connection and our window on it
    Display* dpy = nullptr;
    Window window = 0;
    Atom clipboard = 0, utf8 = 0, targets = 0, property = 0, root = 0;
    std::string rootName;  // the data root, on our window: the family's programs do not import each other
    int wake[2] = {-1, -1};
    std::thread thread;
    // Requests and answers.
    bool offerPending = false;
    std::string offered;  // UTF-8 we serve while we own the selection
    bool offeredText = false;
    bool owning = false;
    int askSerial = 0, answerSerial = 0;
    bool askPending = false;
    bool answered = false;
    std::string answer;
};

std::atomic<void (*)()> g_lostHandler{nullptr};

Link& L() {
    static auto* l = new Link;
    return *l;
}

void Wake(Link& l) {
    const char c = 1;
    if (l.wake[1] >= 0) (void)!write(l.wake[1], &c, 1);
}

void Reply(Link& l, XSelectionRequestEvent& req) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = req.display;
    reply.requestor = req.requestor;
    reply.selection = req.selection;
    reply.target = req.target;
    reply.time = req.time;
    reply.property = None;
    Atom property = req.property != None ? req.property : req.target;
    std::string text;
    bool owning, hasText;
    {
        std::lock_guard<std::mutex> g(l.lock);
        text = l.offered;
        owning = l.owning;
        hasText = l.offeredText;
    }
    if (owning && req.selection == l.clipboard) {
        if (req.target == l.targets) {
            Atom list[2] = {l.targets, l.utf8};
            XChangeProperty(l.dpy, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(list), hasText ? 2 : 1);
            reply.property = property;
        } else if (req.target == l.utf8 && hasText) {
            XChangeProperty(l.dpy, req.requestor, property, l.utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
            reply.property = property;
        }
    }
    XSendEvent(l.dpy, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(l.dpy);
}

void ReadAnswer(Link& l, const XSelectionEvent& ev) {
    std::string text;
    if (ev.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(l.dpy, l.window, ev.property, 0, 0x7FFFFFFF, True, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            if (type == l.utf8 && format == 8) text.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
    }
    std::lock_guard<std::mutex> g(l.lock);
    l.answer = text;
    l.answered = ev.property != None && !text.empty();
    l.answerSerial = l.askSerial;
    l.changed.notify_all();
}

// A window of a program of the same data root.
bool IsFamily(Link& l, Window owner) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool same = false;
    if (XGetWindowProperty(l.dpy, owner, l.root, 0, 4096, False, l.utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        same = format == 8 && std::string(reinterpret_cast<char*>(data), count) == l.rootName;
        XFree(data);
    }
    return same;
}

// The server's word, not ours: a claim by another program may not have reached this thread yet. Our
// own text and that of the family is not taken from the desktop.
void Ask(Link& l) {
    const Window owner = XGetSelectionOwner(l.dpy, l.clipboard);
    if (owner == None || owner == l.window || IsFamily(l, owner)) {
        std::lock_guard<std::mutex> g(l.lock);
        l.answer.clear();
        l.answered = false;
        l.answerSerial = l.askSerial;
        l.changed.notify_all();
        return;
    }
    XConvertSelection(l.dpy, l.clipboard, l.utf8, l.property, l.window, CurrentTime);
    XFlush(l.dpy);
}

void Serve(Link& l) {
    for (;;) {
        {
            std::unique_lock<std::mutex> g(l.lock);
            if (l.offerPending) {
                l.offerPending = false;
                l.owning = true;
                g.unlock();
                XSetSelectionOwner(l.dpy, l.clipboard, l.window, CurrentTime);
                XFlush(l.dpy);
                g.lock();
                if (XGetSelectionOwner(l.dpy, l.clipboard) != l.window) l.owning = false;
            }
            if (l.askPending) {
                l.askPending = false;
                g.unlock();
                Ask(l);
            }
        }
        while (XPending(l.dpy)) {
            XEvent ev;
            XNextEvent(l.dpy, &ev);
            if (ev.type == SelectionRequest) Reply(l, ev.xselectionrequest);
            else if (ev.type == SelectionClear) {
                {
                    std::lock_guard<std::mutex> g(l.lock);
                    l.owning = false;
                    l.offered.clear();
                    l.offeredText = false;
                }
                if (auto lost = g_lostHandler.load()) lost();
            } else if (ev.type == SelectionNotify) ReadAnswer(l, ev.xselection);
        }
        pollfd fds[2] = {{ConnectionNumber(l.dpy), POLLIN, 0}, {l.wake[0], POLLIN, 0}};
        if (poll(fds, 2, 1000) < 0 && errno != EINTR) return;
        if (fds[0].revents & (POLLERR | POLLHUP)) return;
        if (fds[1].revents & POLLIN) {
            char buf[64];
            (void)!read(l.wake[0], buf, sizeof buf);
        }
    }
}

XErrorHandler g_previousErrorHandler = nullptr;

// Windows of other programs can vanish between two requests (a paste tool ends after one paste); Xlib's
// default handler would end this process on the BadWindow that follows. Errors of our connection are
// dropped, the request then simply finds nothing; other connections keep the handler they had.
int OnLinkError(Display* dpy, XErrorEvent* error) {
    if (dpy == L().dpy) return 0;
    return g_previousErrorHandler ? g_previousErrorHandler(dpy, error) : 0;
}

// Our window on the new connection. Link's thread, lock not held.
void Prepare(Link& l, Display* dpy) {
    g_previousErrorHandler = XSetErrorHandler(OnLinkError);
    l.window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    l.clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    l.utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    l.targets = XInternAtom(dpy, "TARGETS", False);
    l.property = XInternAtom(dpy, "QUILVANE_CLIPBOARD", False);
    l.root = XInternAtom(dpy, "QUILVANE_DATA_ROOT", False);
    l.rootName = RunFolder();
    XChangeProperty(dpy, l.window, l.root, l.utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(l.rootName.data()), int(l.rootName.size()));
    XFlush(dpy);
}

// The link's thread: it opens the connection and makes every call on it.
void Run(Link& l) {
    std::string name;
    {
        std::lock_guard<std::mutex> g(l.lock);
        name = l.displayName;
    }
    Display* dpy = XOpenDisplay(name.c_str());
    if (dpy) {
        displayowner::Claim(dpy);
        {
            std::lock_guard<std::mutex> g(l.lock);
            l.dpy = dpy;
        }
        Prepare(l, dpy);
    }
    {
        std::lock_guard<std::mutex> g(l.lock);
        l.ready = dpy != nullptr;
        l.opening = false;
        l.changed.notify_all();
    }
    if (dpy) Serve(l);
}

// The link to the display named by DISPLAY, made on first use; false without a display.
bool Ready(Link& l, std::unique_lock<std::mutex>& g) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    // One display per process: a later one is not followed.
    if (l.ready) return l.displayName == name;
    if (!l.opening) {
        XInitThreads();
        if (l.wake[0] < 0 && pipe2(l.wake, O_CLOEXEC) != 0) return false;
        l.opening = true;
        l.displayName = name;
        std::thread([&l] { Run(l); }).detach();
    }
    l.changed.wait_for(g, kOpenWait, [&] { return !l.opening; });
    return l.ready && l.displayName == name;
}

} // namespace

void Offer(const std::u16string* text) {
    Link& l = L();
    std::unique_lock<std::mutex> g(l.lock);
    if (!Ready(l, g)) return;
    l.offered = text ? Utf16ToUtf8(*text) : std::string();
    l.offeredText = text != nullptr;
    l.offerPending = true;
    Wake(l);
}

void SetLostHandler(void (*handler)()) { g_lostHandler = handler; }

bool TakeForeignText(std::u16string& out) {
    Link& l = L();
    std::unique_lock<std::mutex> g(l.lock);
    if (!Ready(l, g)) return false;
    const int serial = ++l.askSerial;
    l.askPending = true;
    Wake(l);
    if (!l.changed.wait_for(g, kForeignWait, [&] { return l.answerSerial >= serial; })) return false;
    if (!l.answered) return false;
    out = Utf8ToUtf16(l.answer);
    return true;
}

} // namespace w32c::selection
