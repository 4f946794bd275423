#pragma once
// Two small modal windows of the hub: the notice that the web service cannot be reached, and the dialog
// that waits until the information area reports that background jobs have stopped, or the user cancels;
// and the alert of a desktop on which no program opens web pages.
#include <cstdint>
#include <memory>

#include <boost/signals2/connection.hpp>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTTimer.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTController;
class ZTEvent;
class ZTWindow;
} // namespace Zantor

namespace Zantor::Rhodane {

extern ZTIdentifier WaitDialogCloseEvent;

// 1 closed with "ok" or any other way, 2 the user chose "webmove", 3 the window could not be made.
int32_t ShowTimeoutNotice();
// The service's notice page the time-out notice offers.
inline constexpr const char* kServiceNoticePage = "https://www.quilvane.invalid/support/notice";
// The time-out notice; when the user chooses the notice page, it goes to the system's browser. False when
// the user chose it and no browser took it (no desktop), so that the caller can show it another way.
bool OfferServiceNotice();
// Opens a web address with the desktop's program for web pages; a desktop without one is told so, rather
// than nothing happening. False when nothing opened it (an empty address is not opened).
bool OpenWebPage(const ZTString& address);
// The notice window's command handler: "webmove" is enabled and ends the window.
uint32_t OnTimeoutNoticeCommand(ZTEvent& event);

class RDWaitDialogBox {
public:
    RDWaitDialogBox();
    ~RDWaitDialogBox();
    RDWaitDialogBox(const RDWaitDialogBox&) = delete;
    RDWaitDialogBox& operator=(const RDWaitDialogBox&) = delete;

    void WatchController(const std::shared_ptr<ZTController>& controller);
    // 0 ended with "ok" (the watched controller's close event), 1 otherwise: its cancel button, or no
    // layout.
    int32_t Run(const ZTString& message);
    // 1 when it ended the dialog.
    uint32_t OnEvent(ZTEvent& event);

private:
    std::shared_ptr<ZTWindow> m_window;
    ZTTimer m_timer;
    boost::signals2::scoped_connection m_watch;
};

} // namespace Zantor::Rhodane
