#include "hub/services/RDWaitNotice.h"

#include "framework/foundation/ZTException.h"
#include "framework/ui/app/ZTNoticeWindow.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {
int32_t g_opened = 0;
}

void RDWaitNotice::Open() {
    if (m_window) return;
    ++g_opened;
    try {
        ShowNoticeWindow(m_window, GetHubModuleText(m_textId), m_width, m_height);
    } catch (const ZTException&) {
        m_window.reset();  // no notice on this desktop; the command goes on
    }
}

void RDWaitNotice::Close() {
    if (!m_window) return;
    auto window = std::move(m_window);
    m_window.reset();
    window->Close();
}

int32_t RDWaitNotice::GetOpenedCount() { return g_opened; }

} // namespace Zantor::Rhodane
