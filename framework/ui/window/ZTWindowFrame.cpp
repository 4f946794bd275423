#include "framework/ui/window/ZTWindowFrame.h"

namespace Zantor {

ZTWindowFrame::ZTWindowFrame(int32_t kind, int32_t side, int32_t value) : m_kind(kind), m_side(side), m_value(value) {}

std::shared_ptr<ZTWindowFrame> ZTWindowFrame::Create(int32_t kind, int32_t side, int32_t value) {
    return std::static_pointer_cast<ZTWindowFrame>(ZTView::MakeShared(new ZTWindowFrame(kind, side, value)));
}

void ZTWindowFrame::GetClassName(ZTString& out) const { out = ZTString("ZTWindowFrame"); }

} // namespace Zantor
