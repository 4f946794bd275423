#pragma once
// The launch notice: a small window with one line of text shown for three seconds when the hub starts a
// sibling application; a second launch meanwhile changes nothing.
#include <cstdint>
#include <memory>

#include "framework/app/ZTTimer.h"

namespace Zantor {
class ZTEvent;
class ZTWindow;
}

namespace Zantor::Rhodane {

constexpr uintptr_t kLaunchNoticeTimerKey = 3000;

class RDAppLaunch {
public:
    RDAppLaunch() = default;
    virtual ~RDAppLaunch() = default;
    void Show();
    uint32_t OnTimer(ZTEvent& event);
    bool IsShown() const noexcept { return m_shown != 0; }
    const std::shared_ptr<ZTWindow>& GetWindow() const noexcept { return m_window; }

private:
    int32_t m_shown = 0;
    ZTTimer m_timer;
    std::shared_ptr<ZTWindow> m_window;
};

void CreateLaunchNotice();
void ShowLaunchNotice();
void DestroyLaunchNotice();
// The process-wide notice; null when there is none.
RDAppLaunch* GetLaunchNotice();

} // namespace Zantor::Rhodane
