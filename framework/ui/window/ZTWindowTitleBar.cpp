#include "framework/ui/window/ZTWindowTitleBar.h"

namespace Zantor {

std::shared_ptr<ZTWindowTitleBar> ZTWindowTitleBar::Create() {
    return std::static_pointer_cast<ZTWindowTitleBar>(ZTView::MakeShared(new ZTWindowTitleBar));
}

void ZTWindowTitleBar::GetClassName(ZTString& out) const { out = ZTString("ZTWindowTitleBar"); }

} // namespace Zantor
