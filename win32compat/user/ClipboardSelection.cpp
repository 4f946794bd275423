#include "win32compat/user/ClipboardSelection.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/RunFolder.h"
#include "win32compat/kernel/Utf.h"
#include "win32compat/user/DisplayOwner.h"

namespace w32c::selection {
namespace {

// Without progress for this long, on the stand-in's clock, a desktop owner is taken to have failed.
constexpr uint64_t kOwnerLimitMs = 2000;
// A whole exchange with a desktop owner ends by then, however steadily its pieces come: a paste waits on
// the UI thread.
constexpr uint64_t kExchangeLimitMs = 10000;
// A requestor that takes no piece of our text for this long has given up.
constexpr uint64_t kRequestorLimitMs = 10000;
// Under the test clock a wait also ends after this much real time, should a test never move the clock.
constexpr auto kTestClockRealLimit = std::chrono::seconds(30);
constexpr auto kOpenWait = std::chrono::seconds(10);
// How long closing the clipboard waits for our claim to reach the server.
constexpr auto kClaimWait = std::chrono::seconds(1);
constexpr uint64_t kTargetsLimit = 1 << 16;

// A conversion we asked of another program, read at once or piece by piece (INCR).
struct Incoming {
    int serial = 0;
    Atom target = None;
    Atom property = None;
    uint64_t limit = 0;
    bool incremental = false;
    Atom type = None;
    int format = 0;
    std::string bytes;
};

// Our text served piece by piece to one requestor.
struct Outgoing {
    Window requestor = None;
    Atom property = None;
    std::shared_ptr<const std::string> text;
    size_t offset = 0;
    uint64_t lastMs = 0;
};

// One connection, opened, used and served by one thread; callers hand it requests through the state
// below.
struct Link {
    std::mutex lock;
    std::condition_variable changed;
    std::string displayName;
    bool opening = false;
    bool ready = false;  // the link's thread made the connection and our window on it
    bool ended = false;  // the link's thread serves no more (its server went away): callers wait for nothing
    Display* dpy = nullptr;
    Window window = 0;
    Atom clipboard = 0, utf8 = 0, targets = 0, incr = 0, root = 0;
    Atom properties[2] = {0, 0};  // taken in turn, so that a late answer to an abandoned request is told apart
    size_t piece = 0;             // bytes of one piece of text we serve
    std::string rootName;  // the data root, on our window: the family's programs do not import each other
    int wake[2] = {-1, -1};
    std::thread thread;
    // Requests and answers.
    bool offerPending = false;
    int offerSerial = 0, offerApplied = 0;
    std::shared_ptr<const std::string> offered;  // UTF-8 we serve while we own the selection; null: no text
    bool owning = false;
    int askSerial = 0, answerSerial = 0, cancelSerial = 0;
    bool askPending = false;
    Atom askTarget = None;  // None: who holds the selection
    Claim askClaim;
    uint64_t askLimit = 0;
    int progress = 0;  // bumped by every piece of the answer
    uint64_t progressMs = 0;
    bool answered = false;
    Incoming answer;
    Claim answerClaim;  // the foreign claim found; window 0: none
    // The link's thread only.
    int fixesEvent = -1;  // the server's selection-owner notices, -1 without them
    Claim latest;         // the last claim they told of
    Incoming incoming;
    std::vector<Outgoing> outgoing;
    int turn = 0;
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

// Sends the next piece of a transfer; false once the last (empty) piece is out.
bool SendPiece(Link& l, Outgoing& out) {
    const size_t n = std::min(l.piece, out.text->size() - out.offset);
    XChangeProperty(l.dpy, out.requestor, out.property, l.utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(out.text->data() + out.offset), int(n));
    if (!displayowner::Lost(l.dpy)) XFlush(l.dpy);
    out.offset += n;
    out.lastMs = clock::MonotonicMs();
    return n > 0;
}

void EndOutgoing(Link& l, std::vector<Outgoing>::iterator it) {
    const Window requestor = it->requestor;
    l.outgoing.erase(it);
    for (const Outgoing& o : l.outgoing)
        if (o.requestor == requestor) return;
    if (!displayowner::Lost(l.dpy)) XSelectInput(l.dpy, requestor, NoEventMask);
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
    std::shared_ptr<const std::string> text;
    bool owning;
    {
        std::lock_guard<std::mutex> g(l.lock);
        text = l.offered;
        owning = l.owning;
    }
    if (owning && req.selection == l.clipboard) {
        if (req.target == l.targets) {
            Atom list[2] = {l.targets, l.utf8};
            XChangeProperty(l.dpy, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(list), text ? 2 : 1);
            reply.property = property;
        } else if (req.target == l.utf8 && text && text->size() > l.piece) {
            // Beyond one request: the requestor deletes the property for each next piece. A new request on
            // the property of an unfinished transfer replaces it.
            std::erase_if(l.outgoing,
                          [&](const Outgoing& o) { return o.requestor == req.requestor && o.property == property; });
            XSelectInput(l.dpy, req.requestor, PropertyChangeMask);
            long size = long(text->size());
            if (!displayowner::Lost(l.dpy)) XChangeProperty(l.dpy, req.requestor, property, l.incr, 32, PropModeReplace,
                                                            reinterpret_cast<unsigned char*>(&size), 1);
            l.outgoing.push_back({req.requestor, property, text, 0, clock::MonotonicMs()});
            reply.property = property;
        } else if (req.target == l.utf8 && text) {
            XChangeProperty(l.dpy, req.requestor, property, l.utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text->data()), int(text->size()));
            reply.property = property;
        }
    }
    if (!displayowner::Lost(l.dpy)) XSendEvent(l.dpy, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    if (!displayowner::Lost(l.dpy)) XFlush(l.dpy);
}

void Finish(Link& l, bool ok) {
    std::lock_guard<std::mutex> g(l.lock);
    l.answered = ok;
    l.answer = std::move(l.incoming);
    l.answerSerial = l.answer.serial;
    l.incoming = Incoming{};
    l.changed.notify_all();
}

void Progress(Link& l) {
    std::lock_guard<std::mutex> g(l.lock);
    ++l.progress;
    l.progressMs = clock::MonotonicMs();
    l.changed.notify_all();
}

// Reads the property of the conversion under way; the owner learns we have it when it is deleted, which
// is done only after the progress is stamped.
bool ReadProperty(Link& l, Incoming& in, bool& empty) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(l.dpy, l.window, in.property, 0, 0x7FFFFFFF, False, AnyPropertyType, &type,
                                         &format, &count, &after, &data) == Success;
    bool ok = read && after == 0;
    empty = count == 0;
    if (ok && type == l.incr && !in.incremental) {
        in.incremental = true;
    } else if (ok && count) {
        const size_t unit = format == 32 ? sizeof(long) : size_t(format / 8);
        if (in.bytes.empty()) {
            in.type = type;
            in.format = format;
        }
        ok = in.type == type && in.format == format && in.bytes.size() + count * unit <= in.limit;
        if (ok) in.bytes.append(reinterpret_cast<char*>(data), count * unit);
    }
    if (data) XFree(data);
    return ok;
}

void OnSelectionNotify(Link& l, const XSelectionEvent& ev) {
    Incoming& in = l.incoming;
    if (!in.serial || ev.target != in.target || (ev.property != None && ev.property != in.property)) return;
    if (ev.property == None) return Finish(l, false);
    bool empty = false;
    const bool ok = ReadProperty(l, in, empty);
    if (ok && in.incremental) Progress(l);
    if (!displayowner::Lost(l.dpy)) XDeleteProperty(l.dpy, l.window, in.property);
    if (!displayowner::Lost(l.dpy)) XFlush(l.dpy);
    if (!ok || !in.incremental) Finish(l, ok);
}

void OnPieceOfAnswer(Link& l, const XPropertyEvent& ev) {
    Incoming& in = l.incoming;
    if (!in.serial || !in.incremental || ev.atom != in.property) return;
    bool empty = false;
    const bool ok = ReadProperty(l, in, empty);
    if (ok && !empty) Progress(l);
    if (!displayowner::Lost(l.dpy)) XDeleteProperty(l.dpy, l.window, in.property);
    if (!displayowner::Lost(l.dpy)) XFlush(l.dpy);
    if (!ok || empty) Finish(l, ok);
}

// The requestor took a piece (deleted the property): the next one follows; the empty last piece ends it.
void OnPieceTaken(Link& l, const XPropertyEvent& ev) {
    for (auto it = l.outgoing.begin(); it != l.outgoing.end(); ++it)
        if (it->requestor == ev.window && it->property == ev.atom) {
            if (!SendPiece(l, *it)) EndOutgoing(l, it);
            return;
        }
}

// Transfers whose requestor stopped taking pieces are given up.
void DropStaleOutgoing(Link& l) {
    const uint64_t now = clock::MonotonicMs();
    for (auto it = l.outgoing.begin(); it != l.outgoing.end();) {
        if (now - it->lastMs < kRequestorLimitMs) {
            ++it;
            continue;
        }
        EndOutgoing(l, it);
        it = l.outgoing.begin();
    }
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

void Answer(Link& l, int serial, const Claim& claim) {
    std::lock_guard<std::mutex> g(l.lock);
    l.answer = Incoming{};
    l.answer.serial = serial;
    l.answered = false;
    l.answerClaim = claim;
    l.answerSerial = serial;
    l.changed.notify_all();
}

void Dispatch(Link& l, XEvent& ev);

// The claim of another desktop program, in the server's word: a claim that has not reached this thread
// yet is in the queue once the owner's round trip is back. Our own claim and the family's are none.
Claim ForeignClaimNow(Link& l) {
    const Window owner = XGetSelectionOwner(l.dpy, l.clipboard);
    while (!displayowner::Lost(l.dpy) && XPending(l.dpy)) {
        XEvent ev;
        if (displayowner::Lost(l.dpy)) break;
        XNextEvent(l.dpy, &ev);
        if (!displayowner::Lost(l.dpy)) Dispatch(l, ev);
    }
    if (displayowner::Lost(l.dpy)) return {};
    if (owner == None || owner == l.window || IsFamily(l, owner)) return {};
    // Without the notices a claim is known by its window only.
    return {owner, owner == l.latest.window ? l.latest.time : 0};
}

void Ask(Link& l, int serial, Atom target, const Claim& claim, uint64_t limit) {
    l.incoming = Incoming{};
    const Claim now = ForeignClaimNow(l);
    if (target == None || now.window == 0 || !(now == claim)) return Answer(l, serial, now);
    l.incoming.serial = serial;
    l.incoming.target = target;
    l.incoming.property = l.properties[l.turn++ % 2];
    l.incoming.limit = limit;
    if (!displayowner::Lost(l.dpy)) XDeleteProperty(l.dpy, l.window, l.incoming.property);
    if (!displayowner::Lost(l.dpy))
        XConvertSelection(l.dpy, l.clipboard, target, l.incoming.property, l.window, CurrentTime);
    if (!displayowner::Lost(l.dpy)) XFlush(l.dpy);
}

void Dispatch(Link& l, XEvent& ev) {
    if (ev.type == SelectionRequest) Reply(l, ev.xselectionrequest);
    else if (ev.type == SelectionClear) {
        {
            std::lock_guard<std::mutex> g(l.lock);
            l.owning = false;
            l.offered.reset();
        }
        if (auto lost = g_lostHandler.load()) lost();
    } else if (ev.type == SelectionNotify) OnSelectionNotify(l, ev.xselection);
    else if (ev.type == PropertyNotify && ev.xproperty.window == l.window && ev.xproperty.state == PropertyNewValue)
        OnPieceOfAnswer(l, ev.xproperty);
    else if (ev.type == PropertyNotify && ev.xproperty.state == PropertyDelete) OnPieceTaken(l, ev.xproperty);
    else if (l.fixesEvent >= 0 && ev.type == l.fixesEvent + XFixesSelectionNotify) {
        const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(ev);
        if (notice.selection == l.clipboard) l.latest = {notice.owner, notice.selection_timestamp};
    }
}

void Serve(Link& l) {
    if (displayowner::Lost(l.dpy)) return;
    for (;;) {
        {
            std::unique_lock<std::mutex> g(l.lock);
            if (l.offerPending) {
                l.offerPending = false;
                const int serial = l.offerSerial;
                l.owning = true;
                g.unlock();
                // A lost server takes no further call: Xlib's state after its I/O error is undefined.
                XSetSelectionOwner(l.dpy, l.clipboard, l.window, CurrentTime);
                if (!displayowner::Lost(l.dpy)) XFlush(l.dpy);
                g.lock();
                if (displayowner::Lost(l.dpy) || XGetSelectionOwner(l.dpy, l.clipboard) != l.window) l.owning = false;
                l.offerApplied = serial;
                l.changed.notify_all();
            }
            if (l.incoming.serial && l.incoming.serial <= l.cancelSerial) l.incoming = Incoming{};
            if (l.askPending) {
                l.askPending = false;
                const int serial = l.askSerial;
                const Atom target = l.askTarget;
                const Claim claim = l.askClaim;
                const uint64_t limit = l.askLimit;
                g.unlock();
                if (!displayowner::Lost(l.dpy)) Ask(l, serial, target, claim, limit);
            }
        }
        while (!displayowner::Lost(l.dpy) && XPending(l.dpy)) {
            XEvent ev;
            if (displayowner::Lost(l.dpy)) break;
            XNextEvent(l.dpy, &ev);
            if (!displayowner::Lost(l.dpy)) Dispatch(l, ev);
        }
        // The server went away: the link serves no more, as when the socket hangs up.
        if (displayowner::Lost(l.dpy)) return;
        DropStaleOutgoing(l);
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
    // The server may go while we open: what is left stays unset, and the link ends at its first turn.
    const auto live = [dpy] { return !displayowner::Lost(dpy); };
    const auto intern = [&](const char* atom) { return live() ? XInternAtom(dpy, atom, False) : Atom(None); };
    l.window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    if (live()) XSelectInput(dpy, l.window, PropertyChangeMask);
    l.clipboard = intern("CLIPBOARD");
    l.utf8 = intern("UTF8_STRING");
    l.targets = intern("TARGETS");
    l.incr = intern("INCR");
    l.properties[0] = intern("QUILVANE_CLIPBOARD");
    l.properties[1] = intern("QUILVANE_CLIPBOARD_2");
    // A quarter of the largest request, as bytes.
    const long units = XExtendedMaxRequestSize(dpy) ? XExtendedMaxRequestSize(dpy) : XMaxRequestSize(dpy);
    l.piece = size_t(units);
    int fixesEvent = 0, fixesError = 0, major = 5, minor = 0;
    if (live() && XFixesQueryExtension(dpy, &fixesEvent, &fixesError) && live() &&
        XFixesQueryVersion(dpy, &major, &minor) && live()) {
        l.fixesEvent = fixesEvent;
        XFixesSelectSelectionInput(dpy, l.window, l.clipboard,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    }
    l.root = intern("QUILVANE_DATA_ROOT");
    l.rootName = RunFolder();
    if (live()) XChangeProperty(dpy, l.window, l.root, l.utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(l.rootName.data()), int(l.rootName.size()));
    if (live()) XFlush(dpy);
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
    if (!dpy) return;
    Serve(l);
    std::lock_guard<std::mutex> g(l.lock);
    l.ended = true;
    l.changed.notify_all();
}

// The link to the display named by DISPLAY, made on first use; false without a display.
bool Ready(Link& l, std::unique_lock<std::mutex>& g) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    // One display per process: a later one is not followed.
    if (l.ready) return !l.ended && l.displayName == name;
    if (!l.opening) {
        XInitThreads();
        if (l.wake[0] < 0 && pipe2(l.wake, O_CLOEXEC) != 0) return false;
        l.opening = true;
        l.displayName = name;
        std::thread([&l] { Run(l); }).detach();
    }
    l.changed.wait_for(g, kOpenWait, [&] { return !l.opening; });
    return l.ready && !l.ended && l.displayName == name;
}

// Hands a request to the link's thread and waits for its answer; the owner has kOwnerLimitMs for each
// piece of it and kExchangeLimitMs for the whole. False past either, the transfer given up.
bool Request(Link& l, std::unique_lock<std::mutex>& g, Atom target, const Claim& claim, uint64_t limit) {
    const int serial = ++l.askSerial;
    l.askPending = true;
    l.askTarget = target;
    l.askClaim = claim;
    l.askLimit = limit;
    int seen = l.progress;
    const uint64_t startMs = clock::MonotonicMs();
    uint64_t lastMs = startMs;
    const auto realEnd = std::chrono::steady_clock::now() + kTestClockRealLimit;
    Wake(l);
    while (l.answerSerial < serial) {
        if (l.ended) return false;
        if (l.progress != seen) {
            seen = l.progress;
            lastMs = l.progressMs;
        }
        const uint64_t now = clock::MonotonicMs();
        const bool testClock = clock::IsTestClock();
        if (now - lastMs >= kOwnerLimitMs || now - startMs >= kExchangeLimitMs ||
            (testClock && std::chrono::steady_clock::now() >= realEnd)) {
            l.cancelSerial = serial;
            Wake(l);
            return false;
        }
        const uint64_t left = std::min(kOwnerLimitMs - (now - lastMs), kExchangeLimitMs - (now - startMs));
        l.changed.wait_for(g, testClock ? std::chrono::milliseconds(10) : std::chrono::milliseconds(left));
    }
    return true;
}

} // namespace

void Offer(const std::u16string* text) {
    Link& l = L();
    std::unique_lock<std::mutex> g(l.lock);
    if (!Ready(l, g)) return;
    l.offered = text ? std::make_shared<const std::string>(Utf16ToUtf8(*text)) : nullptr;
    const int serial = ++l.offerSerial;
    l.offerPending = true;
    Wake(l);
    // The copy holds the selection once the clipboard is closed: a claim made later by the link's thread
    // would take the selection back from a program that copied in between.
    l.changed.wait_for(g, kClaimWait, [&] { return l.ended || l.offerApplied >= serial; });
}

void SetLostHandler(void (*handler)()) { g_lostHandler = handler; }

bool ForeignClaim(Claim& out) {
    Link& l = L();
    std::unique_lock<std::mutex> g(l.lock);
    if (!Ready(l, g) || !Request(l, g, None, {}, 0) || l.answerClaim.window == 0) return false;
    out = l.answerClaim;
    return true;
}

Kinds AskKinds(const Claim& claim) {
    Link& l = L();
    std::unique_lock<std::mutex> g(l.lock);
    if (!Ready(l, g)) return Kinds::Gone;
    if (!Request(l, g, l.targets, claim, kTargetsLimit)) return Kinds::NoAnswer;
    if (l.answer.target == None) return Kinds::Gone;
    // An owner that does not list its kinds may still give text when asked for it.
    if (!l.answered) return Kinds::Text;
    if (l.answer.format != 32) return Kinds::NoText;
    for (size_t at = 0; at + sizeof(long) <= l.answer.bytes.size(); at += sizeof(long)) {
        long atom;
        std::memcpy(&atom, l.answer.bytes.data() + at, sizeof atom);
        if (Atom(atom) == l.utf8) return Kinds::Text;
    }
    return Kinds::NoText;
}

bool TakeText(const Claim& claim, uint64_t limit, std::u16string& out) {
    Link& l = L();
    std::unique_lock<std::mutex> g(l.lock);
    if (!Ready(l, g) || !Request(l, g, l.utf8, claim, limit) || !l.answered) return false;
    if (l.answer.type != l.utf8 || l.answer.format != 8) return false;
    out = Utf8ToUtf16(l.answer.bytes);
    return true;
}

} // namespace w32c::selection
