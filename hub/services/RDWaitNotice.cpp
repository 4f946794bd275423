/*
 * Shows one notice window at a time: opening again keeps the window already there, and closing
 * with none does nothing.
 */
#include "hub/services/RDWaitNotice.h"

#include "framework/foundation/ZTException.h"
#include "framework/ui/app/ZTNoticeWindow.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

void RDWaitNotice::Open() {
    if (m_window) return;
    try {
        ShowNoticeWindow(m_window, GetHubModuleText(m_textId), m_width, m_height);
    } catch (const ZTException&) {
        m_window.reset();  // no notice on this desktop; the command goes on
    }
}

void RDWaitNotice::Close() {
    if (!m_window) return;
    // The member is emptied before the window closes, so a Close reached during that call returns
    // at once.
    auto window = std::move(m_window);
    m_window.reset();
    window->Close();
}

} // namespace Zantor::Rhodane
