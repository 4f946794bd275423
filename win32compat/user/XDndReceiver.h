#pragma once
// Files dropped on our windows by other desktop programs (the X11 drag-and-drop protocol, version 5):
// the X11 window of a window that accepts files says so, a drag of a file address list is accepted over
// the window under the pointer that accepts files, and its drop becomes WM_DROPFILES there. The display
// thread makes every call, with the presenter's lock held. Internal to the presenter.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "win32compat/user/WinUser.h"

struct _XDisplay;
union _XEvent;

namespace w32c::xdnd {

// The local files a text/uri-list names, as Windows paths: file addresses whose host is empty or
// "localhost" (any case), percent escapes decoded. Other schemes, other hosts, malformed escapes and
// paths that no Windows path can name (a NUL, a control character, a backslash) are left out.
std::vector<std::u16string> FilesOfUriList(std::string_view list);

class Receiver {
public:
    using OwnerOf = std::function<HWND(unsigned long xWindow)>;

    void Open(_XDisplay* dpy, OwnerOf ownerOf);
    // Forgets the connection; a drag in progress is dropped without an answer.
    void Close();
    // Marks one of our X11 windows as a drop target, or no longer.
    void MarkAware(unsigned long xWindow, bool aware);
    // Takes the protocol's messages and the answer of the data's owner; false for any other event.
    bool Handle(const _XEvent& e);
    // A drop whose data has not come within its limit is finished as refused.
    void CheckLimit();

private:
    struct Drag {
        unsigned long source = 0;
        unsigned long target = 0;  // our X11 window the drag is over
        HWND root = nullptr;
        bool offersFiles = false;
        HWND dropOn = nullptr;  // the window that accepts files under the last position
        POINT at{};             // the last position on the screen
        bool reading = false;
        uint64_t deadline = 0;  // of the reading, on the stand-in's clock
    };

    void Enter(const _XEvent& e);
    void Position(const _XEvent& e);
    void Drop(const _XEvent& e);
    void DataArrived(const _XEvent& e);
    void SendStatus(bool accept);
    void SendFinished(unsigned long source, unsigned long target, bool accepted);
    void Finish(bool accepted);

    _XDisplay* dpy_ = nullptr;
    OwnerOf ownerOf_;
    Drag drag_;
    bool active_ = false;
    // Interned once the connection opens.
    unsigned long aware_ = 0, enter_ = 0, position_ = 0, status_ = 0, leave_ = 0, drop_ = 0, finished_ = 0;
    unsigned long selection_ = 0, typeList_ = 0, actionCopy_ = 0, uriList_ = 0, incr_ = 0, property_ = 0;
};

} // namespace w32c::xdnd
