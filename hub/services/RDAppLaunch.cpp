/*
 * Owns the single launch notice and runs its cycle: Show starts the timer and opens the window,
 * and the timer event stops the timer and closes the window again. CreateLaunchNotice has to come
 * first, as ShowLaunchNotice does nothing without the object.
 */
#include "hub/services/RDAppLaunch.h"

#include "framework/app/ZTTimerEventParameter.h"
#include "framework/foundation/ZTResource.h"
#include "framework/ui/app/ZTNoticeWindow.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {
std::unique_ptr<RDAppLaunch> g_notice;
}

void RDAppLaunch::Show() {
    if (m_shown) return;
    m_shown = 1;
    m_timer.Start(kLaunchNoticeTimerKey, ZTTimeSecond(int64_t(3000)), [this](ZTEvent& e) { return OnTimer(e); });
    if (m_window) {
        m_window->Close();
        m_window.reset();
    }
    ZTString text;
    GetResourceString(text, 0x180001, GetHubModule());
    ShowNoticeWindow(m_window, text, 400, 100);
}

uint32_t RDAppLaunch::OnTimer(ZTEvent& event) {
    if (!ZTTimerEventParameter::IsTimerEvent(event.GetKind())) return 0;
    if (m_shown) {
        m_shown = 0;
        m_timer.Stop(kLaunchNoticeTimerKey);
    }
    if (m_window) {
        // Moved out first, so m_window is already null should Close lead back into this object,
        // while the local pointer keeps its hold on the window until the call returns.
        auto window = std::move(m_window);
        window->Close();
    }
    return 0;
}

void CreateLaunchNotice() {
    if (!g_notice) g_notice = std::make_unique<RDAppLaunch>();
}

void ShowLaunchNotice() {
    if (g_notice) g_notice->Show();
}

void DestroyLaunchNotice() { g_notice.reset(); }

RDAppLaunch* GetLaunchNotice() { return g_notice.get(); }

} // namespace Zantor::Rhodane
