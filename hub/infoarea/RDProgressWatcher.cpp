/*
 * Keeps a busy flag in step with the progress window's opened and closed events, and lets a
 * command turn the message loop until the flag drops. The constructor subscribes and the
 * destructor waits before it disconnects, since the wait can only end well if the closed event
 * still reaches the handler.
 */
#include "hub/infoarea/RDProgressWatcher.h"

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTProgressWindow.h"
#include "framework/graphics/ZTProgress.h"

namespace Zantor::Rhodane {

boost::signals2::connection ConnectProgressKindHandler(const std::function<uint32_t(ZTEvent&)>& handler,
                                                       uint32_t kind) {
    if (!ZTProgressWindow::Exists()) return {};
    return ConnectProgressWindowEvent(kind, handler);
}

RDProgressWatcher::RDProgressWatcher() {
    // Without the registry both kinds stay 0 and nothing is connected, so m_busy stays 0 and a
    // wait returns true at once.
    if (!ZTProgressWindow::Exists()) return;
    m_openedKind = ZTProgressWindow::WindowOpenedKind();
    m_closedKind = ZTProgressWindow::WindowClosedKind();
    auto handler = [this](ZTEvent& event) { return OnProgressEvent(event); };
    Add(ConnectProgressKindHandler(handler, m_openedKind));
    Add(ConnectProgressKindHandler(handler, m_closedKind));
}

RDProgressWatcher::~RDProgressWatcher() {
    WaitWhileBusy();
    DisconnectAll();
}

uint32_t RDProgressWatcher::OnProgressEvent(ZTEvent& event) {
    if (event.GetKind() == m_openedKind)
        m_busy = 1;
    else if (event.GetKind() == m_closedKind)
        m_busy = 0;
    return 0;
}

bool RDProgressWatcher::WaitWhileBusy() {
    const auto drain = GetProgressHooks().drainMessages;
    // m_busy changes while drain() runs, through OnProgressEvent, so it is read afresh on each
    // turn.
    for (int32_t turn = 0; m_busy == 1; ++turn) {
        // Without a message loop nothing could close the window.
        if (!drain || turn >= kWaitTurnLimit) return false;
        try {
            if (drain() != 1) return false;
        } catch (...) {
            // A failing turn of the loop ends the wait; the command goes on.
            return false;
        }
    }
    return true;
}

} // namespace Zantor::Rhodane
