#include "framework/ui/window/ZTGhostWindow.h"

namespace Zantor {

ZTGhostWindow::ZTGhostWindow(const SWindowDescription& description)
    : ZTWindow(description), m_timer(std::make_unique<ZTTimer>()) {}

ZTGhostWindow::~ZTGhostWindow() {
    // The timer stops its entries before the window part goes.
    m_timer.reset();
}

std::shared_ptr<ZTGhostWindow> ZTGhostWindow::Create() {
    auto window = std::static_pointer_cast<ZTGhostWindow>(MakeShared(new ZTGhostWindow(kDescription)));
    window->SetMinimumSize(1, 1);
    window->SetHitTestTransparent(true);
    return window;
}

} // namespace Zantor
