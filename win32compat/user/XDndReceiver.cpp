#include "win32compat/user/XDndReceiver.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/shell/DroppedFiles.h"
#include "win32compat/user/DisplayOwner.h"
#include "win32compat/user/MessageQueue.h"
#include "win32compat/user/Window.h"

// After our own headers: Xlib's macros (None, Status, Bool ...) stay out of them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace w32c::xdnd {
namespace {

constexpr long kVersion = 5;
// The oldest version whose drop names the time the data is asked for with.
constexpr long kOldestVersion = 3;
// How long a drop waits for its data on the stand-in's clock.
constexpr uint64_t kReadLimitMs = 5000;
// The largest address list taken, in 32-bit units as the server counts them.
constexpr long kMostListUnits = 4 << 20;

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// False for a malformed escape.
bool PercentDecode(std::string_view in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        const int high = i + 2 < in.size() ? HexValue(in[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(in[i + 2]) : -1;
        if (low < 0) return false;
        out += char(high << 4 | low);
        i += 2;
    }
    return true;
}

// A path that would read back as another file once it is a Windows path is no file of the drop; bytes
// that are not UTF-8 are kept by the file layer's mapping.
bool NameablePath(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F || c == '\\') return false;
    return true;
}

// A Windows path the file layer reads as the same path again: a name with a character Windows refuses
// (": ? * | < > \"") or a trailing dot or space would open nothing, or another file.
bool MapsBack(const std::u16string& file) {
    ResolvedPath resolved;
    return ResolvePath(file, resolved) && ToWindowsPath(resolved.unixPath) == file;
}

bool LocalFilePath(std::string_view address, std::string& path) {
    constexpr std::string_view kScheme = "file://";
    if (address.size() < kScheme.size() || !EqualsNoCase(address.substr(0, kScheme.size()), kScheme)) return false;
    const std::string_view rest = address.substr(kScheme.size());
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !EqualsNoCase(host, "localhost")) return false;
    return PercentDecode(rest.substr(slash), path) && NameablePath(path);
}

std::string_view Trimmed(std::string_view line) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    return line;
}

// The window under a screen point, inside root, that accepts files: the deepest window there or the
// nearest of its parents; null when none does.
HWND AcceptingWindowAt(HWND root, POINT at) {
    UserGuard lk(UserLock());
    Window* top = FindWindowLocked(root);
    if (!top || top->state != WindowState::Alive) return nullptr;
    Window* w = WindowAtPointLocked(at);
    if (!w || RootOf(w) != top) w = top;
    for (; w; w = w->parent)
        if (w->state == WindowState::Alive && (w->exStyle & WS_EX_ACCEPTFILES)) return w->hwnd;
    return nullptr;
}

} // namespace

std::vector<std::u16string> FilesOfUriList(std::string_view list) {
    std::vector<std::u16string> files;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view line = Trimmed(list.substr(start, end - start));
        start = end + 1;
        std::string path;
        if (line.empty() || line.front() == '#' || !LocalFilePath(line, path)) continue;
        std::u16string file = ToWindowsPath(path);
        if (MapsBack(file)) files.push_back(std::move(file));
    }
    return files;
}

void Receiver::Open(_XDisplay* dpy, OwnerOf ownerOf) {
    dpy_ = dpy;
    ownerOf_ = std::move(ownerOf);
    active_ = false;
    const auto intern = [&](const char* name) {
        return displayowner::Lost(dpy_) ? Atom(None) : XInternAtom(dpy_, name, False);
    };
    aware_ = intern("XdndAware");
    enter_ = intern("XdndEnter");
    position_ = intern("XdndPosition");
    status_ = intern("XdndStatus");
    leave_ = intern("XdndLeave");
    drop_ = intern("XdndDrop");
    finished_ = intern("XdndFinished");
    selection_ = intern("XdndSelection");
    typeList_ = intern("XdndTypeList");
    actionCopy_ = intern("XdndActionCopy");
    uriList_ = intern("text/uri-list");
    incr_ = intern("INCR");
    property_ = intern("_QUILVANE_DROPPED");
}

void Receiver::Close() {
    dpy_ = nullptr;
    ownerOf_ = nullptr;
    active_ = false;
}

void Receiver::MarkAware(unsigned long xWindow, bool aware) {
    if (!dpy_) return;
    if (!aware) {
        XDeleteProperty(dpy_, xWindow, aware_);
        return;
    }
    const long version = kVersion;
    XChangeProperty(dpy_, xWindow, aware_, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&version),
                    1);
}

bool Receiver::Handle(const XEvent& e) {
    if (!dpy_) return false;
    if (e.type == SelectionNotify) {
        if (!active_ || !drag_.reading || e.xselection.requestor != drag_.target || e.xselection.selection != selection_)
            return false;
        DataArrived(e);
        return true;
    }
    if (e.type != ClientMessage || e.xclient.format != 32) return false;
    const Atom type = e.xclient.message_type;
    const unsigned long source = static_cast<unsigned long>(e.xclient.data.l[0]);
    if (type == enter_) {
        Enter(e);
    } else if (type == position_) {
        if (active_ && source == drag_.source && !drag_.reading) Position(e);
    } else if (type == leave_) {
        if (active_ && source == drag_.source && !drag_.reading) active_ = false;
    } else if (type == drop_) {
        Drop(e);
    } else {
        return false;
    }
    return true;
}

void Receiver::CheckLimit() {
    if (active_ && drag_.reading && clock::MonotonicMs() >= drag_.deadline) Finish(false);
}

void Receiver::Enter(const XEvent& e) {
    const long version = (e.xclient.data.l[1] >> 24) & 0xFF;
    if (version < kOldestVersion || version > kVersion) return;
    Drag d;
    d.source = static_cast<unsigned long>(e.xclient.data.l[0]);
    d.target = e.xclient.window;
    d.root = ownerOf_ ? ownerOf_(d.target) : nullptr;
    if (!d.root) return;
    if (e.xclient.data.l[1] & 1) {
        // More than three types: the source's list holds them.
        Atom kind = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy_, d.source, typeList_, 0, 1024, False, XA_ATOM, &kind, &format, &count, &after,
                               &data) == Success && data) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            d.offersFiles = format == 32 && std::find(atoms, atoms + count, Atom(uriList_)) != atoms + count;
            XFree(data);
        }
    } else {
        for (int i = 2; i < 5; ++i) d.offersFiles |= Atom(e.xclient.data.l[i]) == uriList_;
    }
    drag_ = d;
    active_ = true;
}

void Receiver::Position(const XEvent& e) {
    const unsigned long at = static_cast<unsigned long>(e.xclient.data.l[2]);
    drag_.at = POINT{LONG(at >> 16 & 0xFFFF), LONG(at & 0xFFFF)};
    drag_.dropOn = drag_.offersFiles ? AcceptingWindowAt(drag_.root, drag_.at) : nullptr;
    SendStatus(drag_.dropOn != nullptr);
}

void Receiver::Drop(const XEvent& e) {
    const unsigned long source = static_cast<unsigned long>(e.xclient.data.l[0]);
    if (!active_ || source != drag_.source || drag_.reading) {
        // Not the drag we know of: told at once that nothing was taken.
        SendFinished(source, e.xclient.window, false);
        return;
    }
    if (!drag_.dropOn || !IsWindow(drag_.dropOn)) {
        Finish(false);
        return;
    }
    // The limit runs from before the request, so that no clock move after the source sees it is missed.
    drag_.reading = true;
    drag_.deadline = clock::MonotonicMs() + kReadLimitMs;
    XConvertSelection(dpy_, selection_, uriList_, property_, drag_.target, Time(e.xclient.data.l[2]));
    if (!displayowner::Lost(dpy_)) XFlush(dpy_);
}

void Receiver::DataArrived(const XEvent& e) {
    if (e.xselection.property == 0) {
        Finish(false);
        return;
    }
    Atom kind = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<std::u16string> files;
    if (XGetWindowProperty(dpy_, drag_.target, property_, 0, kMostListUnits, True, AnyPropertyType, &kind, &format,
                           &count, &after, &data) == Success && data) {
        // A list handed over in parts, or one cut short, could name files the source did not mean.
        if (kind != incr_ && format == 8 && after == 0)
            files = FilesOfUriList(std::string_view(reinterpret_cast<const char*>(data), count));
        XFree(data);
    }
    if (files.empty()) {
        Finish(false);
        return;
    }
    POINT client = drag_.at;
    const bool placed = ScreenToClient(drag_.dropOn, &client) != FALSE;
    Finish(placed && droppedfiles::Post(drag_.dropOn, files, client));
}

void Receiver::SendStatus(bool accept) {
    XEvent reply{};
    reply.xclient.type = ClientMessage;
    reply.xclient.window = drag_.source;
    reply.xclient.message_type = status_;
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = long(drag_.target);
    // Positions keep coming everywhere: which window accepts changes with the place.
    reply.xclient.data.l[1] = accept ? 3 : 2;
    reply.xclient.data.l[4] = accept ? long(actionCopy_) : 0;
    XSendEvent(dpy_, drag_.source, False, NoEventMask, &reply);
    if (!displayowner::Lost(dpy_)) XFlush(dpy_);
}

void Receiver::SendFinished(unsigned long source, unsigned long target, bool accepted) {
    XEvent reply{};
    reply.xclient.type = ClientMessage;
    reply.xclient.window = source;
    reply.xclient.message_type = finished_;
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = long(target);
    reply.xclient.data.l[1] = accepted ? 1 : 0;
    reply.xclient.data.l[2] = accepted ? long(actionCopy_) : 0;
    // Also sent after a read, which may have met the loss of the server.
    if (displayowner::Lost(dpy_)) return;
    XSendEvent(dpy_, source, False, NoEventMask, &reply);
    if (!displayowner::Lost(dpy_)) XFlush(dpy_);
}

void Receiver::Finish(bool accepted) {
    SendFinished(drag_.source, drag_.target, accepted);
    active_ = false;
}

} // namespace w32c::xdnd
