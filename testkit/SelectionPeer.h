#pragma once
// A desktop program for the clipboard tests: owns the X CLIPBOARD selection on a connection and thread of
// its own, answers TARGETS and UTF8_STRING the way it is told, and records every target it is asked for.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace selectionpeer {

enum class Answer {
    Serve,      // TARGETS and the text at once
    Silent,     // never answers anything
    Refuse,     // lists the text among its TARGETS but refuses to give it
    StallIncr,  // starts an incremental transfer of the text, then sends no piece
    Trickle,    // an incremental transfer of one byte a piece, each sent when the test releases it
};

class Peer {
public:
    explicit Peer(const std::string& display) {
        // A requestor's window may be gone by the time it is answered.
        previous_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        dpy_ = XOpenDisplay(display.c_str());
        if (!dpy_ || pipe2(wake_, O_CLOEXEC) != 0) return;
        window_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(dpy_, "CLIPBOARD", False);
        targets_ = XInternAtom(dpy_, "TARGETS", False);
        utf8_ = XInternAtom(dpy_, "UTF8_STRING", False);
        incr_ = XInternAtom(dpy_, "INCR", False);
        XSync(dpy_, False);
        thread_ = std::thread([this] { Run(); });
    }
    ~Peer() {
        {
            std::lock_guard<std::mutex> g(lock_);
            stop_ = true;
        }
        Wake();
        if (thread_.joinable()) thread_.join();
        if (dpy_) XCloseDisplay(dpy_);
        for (int fd : wake_)
            if (fd >= 0) close(fd);
        XSetErrorHandler(previous_);
    }
    bool Ready() const { return thread_.joinable(); }
    // The window that claims the selection: the server gives the ids of a program that ended to the next.
    Window WindowId() const { return window_; }

    // Claims the selection anew with this text, also when it owns it already (a new copy); true once the
    // server has the claim.
    bool Claim(const std::string& text, Answer answer = Answer::Serve) {
        std::unique_lock<std::mutex> g(lock_);
        text_ = text;
        answer_ = answer;
        const int serial = ++claimAsked_;
        Wake();
        return changed_.wait_for(g, kLimit, [&] { return claimDone_ >= serial; }) && claimed_;
    }
    // The targets asked for so far, by name, in order.
    std::vector<std::string> Asked() {
        std::lock_guard<std::mutex> g(lock_);
        return asked_;
    }
    // Waits until count targets were asked; false past the limit.
    bool WaitAsked(size_t count) {
        std::unique_lock<std::mutex> g(lock_);
        return changed_.wait_for(g, kLimit, [&] { return asked_.size() >= count; });
    }
    // Waits until a stalled transfer's requestor has asked for the first piece.
    bool WaitStalled() {
        std::unique_lock<std::mutex> g(lock_);
        return changed_.wait_for(g, kLimit, [&] { return stalled_; });
    }
    // How many pieces a trickled transfer's requestor has asked for so far (the first with the transfer).
    int PiecesWanted() {
        std::lock_guard<std::mutex> g(lock_);
        return wanted_;
    }
    // Sends the next piece of a trickled transfer: one byte, or the empty last piece after the text.
    void ReleasePiece() {
        {
            std::lock_guard<std::mutex> g(lock_);
            ++released_;
        }
        Wake();
    }

private:
    static constexpr auto kLimit = std::chrono::seconds(20);

    void Wake() {
        const char c = 1;
        if (wake_[1] >= 0) (void)!write(wake_[1], &c, 1);
    }

    void Run() {
        for (;;) {
            {
                std::unique_lock<std::mutex> g(lock_);
                if (stop_) return;
                if (claimDone_ < claimAsked_) {
                    const int serial = claimAsked_;
                    g.unlock();
                    XSetSelectionOwner(dpy_, clipboard_, window_, CurrentTime);
                    const bool owns = XGetSelectionOwner(dpy_, clipboard_) == window_;
                    g.lock();
                    claimed_ = owns;
                    claimDone_ = serial;
                    changed_.notify_all();
                }
                while (sent_ < released_ && stallWindow_) {
                    const size_t n = trickled_ < text_.size() ? 1 : 0;
                    XChangeProperty(dpy_, stallWindow_, stallProperty_, utf8_, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(text_.data() + trickled_), int(n));
                    XFlush(dpy_);
                    trickled_ += n;
                    ++sent_;
                }
            }
            while (XPending(dpy_)) {
                XEvent e;
                XNextEvent(dpy_, &e);
                if (e.type == SelectionRequest) Reply(e.xselectionrequest);
                else if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete &&
                         e.xproperty.window == stallWindow_ && e.xproperty.atom == stallProperty_) {
                    std::lock_guard<std::mutex> g(lock_);
                    stalled_ = true;
                    ++wanted_;
                    changed_.notify_all();
                }
            }
            pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(fds, 2, 1000) > 0 && (fds[1].revents & POLLIN)) {
                char buf[64];
                (void)!read(wake_[0], buf, sizeof buf);
            }
        }
    }

    void Reply(const XSelectionRequestEvent& r) {
        std::string text;
        Answer answer;
        {
            std::lock_guard<std::mutex> g(lock_);
            char* name = XGetAtomName(dpy_, r.target);
            asked_.push_back(name ? name : "?");
            if (name) XFree(name);
            text = text_;
            answer = answer_;
            changed_.notify_all();
        }
        if (answer == Answer::Silent) return;
        const Atom property = r.property != None ? r.property : r.target;
        XSelectionEvent reply{SelectionNotify, 0, True, dpy_, r.requestor, r.selection, r.target, None, r.time};
        if (r.target == targets_) {
            Atom list[2] = {targets_, utf8_};
            XChangeProperty(dpy_, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(list), 2);
            reply.property = property;
        } else if (r.target == utf8_ && answer == Answer::Serve) {
            XChangeProperty(dpy_, r.requestor, property, utf8_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
            reply.property = property;
        } else if (r.target == utf8_ && (answer == Answer::StallIncr || answer == Answer::Trickle)) {
            XSelectInput(dpy_, r.requestor, PropertyChangeMask);
            stallWindow_ = r.requestor;
            stallProperty_ = property;
            long size = long(text.size());
            XChangeProperty(dpy_, r.requestor, property, incr_, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&size), 1);
            reply.property = property;
        }
        XSendEvent(dpy_, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(dpy_);
    }

    XErrorHandler previous_ = nullptr;
    Display* dpy_ = nullptr;
    Window window_ = 0;
    Atom clipboard_ = 0, targets_ = 0, utf8_ = 0, incr_ = 0;
    Window stallWindow_ = 0;
    Atom stallProperty_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool stop_ = false;
    std::string text_;
    Answer answer_ = Answer::Serve;
    int claimAsked_ = 0, claimDone_ = 0;
    bool claimed_ = false;
    bool stalled_ = false;
    int wanted_ = 0, released_ = 0, sent_ = 0;
    size_t trickled_ = 0;
    std::vector<std::string> asked_;
};

} // namespace selectionpeer
