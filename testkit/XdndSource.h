#pragma once
// The drag source of another desktop program, for tests: on a connection of its own it offers a
// text/uri-list on the drag selection and plays a drag (enter, positions, drop or leave) to a window,
// serving the target's requests for the data while it waits for the target's answers.
#include <poll.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace xdnd {

// What the target answered to a position or a drop; got is false when no answer came in time.
struct Reply {
    bool got = false;
    bool accepted = false;
    Atom action = 0;
};

class Source {
public:
    // serveData: false leaves the target's requests for the data unanswered.
    bool Open(const std::string& display, std::string uriList, bool serveData = true) {
        dpy_ = XOpenDisplay(display.c_str());
        if (!dpy_) return false;
        uriList_ = std::move(uriList);
        serveData_ = serveData;
        window_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
        selection_ = Intern("XdndSelection");
        uriType_ = Intern("text/uri-list");
        XSetSelectionOwner(dpy_, selection_, window_, CurrentTime);
        XSync(dpy_, False);
        return XGetSelectionOwner(dpy_, selection_) == window_;
    }
    ~Source() {
        if (!dpy_) return;
        XDestroyWindow(dpy_, window_);
        XCloseDisplay(dpy_);
    }
    Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    Atom Intern(const char* name) { return XInternAtom(dpy_, name, False); }
    Atom UriType() const { return uriType_; }

    // The version the window's XdndAware names, 0 when it has none.
    long AwareVersion(unsigned long target) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long version = 0;
        if (XGetWindowProperty(dpy_, target, Intern("XdndAware"), 0, 1, False, XA_ATOM, &type, &format, &count,
                               &after, &data) == Success && data) {
            if (format == 32 && count == 1) version = *reinterpret_cast<long*>(data);
            XFree(data);
        }
        return version;
    }

    // More than three types go in the source's type list, as the protocol has it.
    void Enter(unsigned long target, const std::vector<Atom>& types, long version = 5) {
        long words[5] = {long(window_), version << 24, 0, 0, 0};
        if (types.size() > 3) {
            words[1] |= 1;
            XChangeProperty(dpy_, window_, Intern("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(types.data()), int(types.size()));
        }
        for (size_t i = 0; i < types.size() && i < 3; ++i) words[2 + i] = long(types[i]);
        Send(target, "XdndEnter", words);
    }
    // A root point; waits for the target's status.
    Reply Position(unsigned long target, int x, int y) {
        SendPosition(target, x, y);
        return WaitFor(target, Intern("XdndStatus"));
    }
    void SendPosition(unsigned long target, int x, int y) {
        long words[5] = {long(window_), 0, long(x) << 16 | long(y & 0xFFFF), CurrentTime,
                         long(Intern("XdndActionCopy"))};
        Send(target, "XdndPosition", words);
    }
    // Whether a status of the target has come by now, without waiting: the caller has made the target's
    // side take what was sent (the server first takes what this side sent).
    bool StatusArrived(unsigned long target) {
        XSync(dpy_, False);
        XEvent e;
        while (XPending(dpy_)) {
            XNextEvent(dpy_, &e);
            if (e.type == SelectionRequest) Serve(e.xselectionrequest);
            if (e.type == ClientMessage && e.xclient.message_type == Intern("XdndStatus") &&
                (unsigned long)(e.xclient.data.l[0]) == target)
                return true;
        }
        return false;
    }
    // The server has taken every request of this side.
    void Sync() { XSync(dpy_, False); }
    void Leave(unsigned long target) {
        long words[5] = {long(window_), 0, 0, 0, 0};
        Send(target, "XdndLeave", words);
    }
    void SendDrop(unsigned long target) {
        long words[5] = {long(window_), 0, CurrentTime, 0, 0};
        Send(target, "XdndDrop", words);
    }
    // Waits for the target's finish, serving its requests meanwhile.
    Reply Finished(unsigned long target) { return WaitFor(target, Intern("XdndFinished")); }
    Reply Drop(unsigned long target) {
        SendDrop(target);
        return Finished(target);
    }
    // Waits until the target has asked for the data; false when it did not in time.
    bool AwaitRequest() {
        const auto end = std::chrono::steady_clock::now() + kLimit;
        const int before = requests_;
        while (requests_ == before && Next(end)) {
        }
        return requests_ > before;
    }
    int Requests() const { return requests_; }

private:
    static constexpr auto kLimit = std::chrono::seconds(10);

    void Send(unsigned long target, const char* type, const long (&words)[5]) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = Intern(type);
        e.xclient.format = 32;
        for (int i = 0; i < 5; ++i) e.xclient.data.l[i] = words[i];
        XSendEvent(dpy_, target, False, NoEventMask, &e);
        XFlush(dpy_);
    }

    Reply WaitFor(unsigned long target, Atom type) {
        const auto end = std::chrono::steady_clock::now() + kLimit;
        XEvent e;
        while (Next(end, &e))
            if (e.type == ClientMessage && e.xclient.message_type == type && (unsigned long)(e.xclient.data.l[0]) == target)
                return Reply{true, (e.xclient.data.l[1] & 1) != 0, Atom(type == Intern("XdndStatus") ? e.xclient.data.l[4]
                                                                                                   : e.xclient.data.l[2])};
        return Reply{};
    }

    // The next event before end, requests for the data served; false when none came in time.
    bool Next(std::chrono::steady_clock::time_point end, XEvent* out = nullptr) {
        XEvent e;
        for (;;) {
            if (XPending(dpy_)) {
                XNextEvent(dpy_, &e);
                if (e.type == SelectionRequest) Serve(e.xselectionrequest);
                if (out) *out = e;
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
            poll(&fd, 1, int(left.count()));
        }
    }

    void Serve(const XSelectionRequestEvent& r) {
        ++requests_;
        if (!serveData_) return;
        XEvent answer{};
        answer.xselection.type = SelectionNotify;
        answer.xselection.requestor = r.requestor;
        answer.xselection.selection = r.selection;
        answer.xselection.target = r.target;
        answer.xselection.time = r.time;
        answer.xselection.property = 0;
        if (r.selection == selection_ && r.target == uriType_ && r.property) {
            XChangeProperty(dpy_, r.requestor, r.property, uriType_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uriList_.data()), int(uriList_.size()));
            answer.xselection.property = r.property;
        }
        XSendEvent(dpy_, r.requestor, False, NoEventMask, &answer);
        XFlush(dpy_);
    }

    Display* dpy_ = nullptr;
    ::Window window_ = 0;
    Atom selection_ = 0;
    Atom uriType_ = 0;
    std::string uriList_;
    bool serveData_ = true;
    int requests_ = 0;
};

} // namespace xdnd
