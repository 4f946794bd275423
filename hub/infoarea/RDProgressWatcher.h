#pragma once
// Whether a progress window is open, learnt from the progress window registry's opened and closed
// events; on destruction it keeps the UI thread's messages turning while one is, so that the window is
// drawn and closed before the command goes on. UI thread only.
#include <cstdint>
#include <functional>

#include <boost/signals2/connection.hpp>

#include "framework/ui/view/ZTSignalConnectionList.h"

namespace Zantor {
class ZTEvent;
}

namespace Zantor::Rhodane {

// The handler connected to one progress-window event kind; an empty connection without the registry.
boost::signals2::connection ConnectProgressKindHandler(const std::function<uint32_t(ZTEvent&)>& handler,
                                                       uint32_t kind);

class RDProgressWatcher : public ZTSignalConnectionList {
public:
    // The turns of the message loop a wait takes at most.
    static constexpr int32_t kWaitTurnLimit = 100000;

    RDProgressWatcher();
    ~RDProgressWatcher() override;
    RDProgressWatcher(const RDProgressWatcher&) = delete;
    RDProgressWatcher& operator=(const RDProgressWatcher&) = delete;

    int32_t IsBusy() const noexcept { return m_busy; }
    // Handles the waiting messages while a window is open: false when the loop failed or the limit of
    // turns was reached with the window still open.
    bool WaitWhileBusy();

private:
    uint32_t OnProgressEvent(ZTEvent& event);

    int32_t m_busy = 0;
    uint32_t m_openedKind = 0;
    uint32_t m_closedKind = 0;
};

} // namespace Zantor::Rhodane
