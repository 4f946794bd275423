/*
 * Draws a framed patch in two halves and lets a press on the upper one copy the opening colour
 * over the current one. Drawing and hit testing both start from GetBounds, so they follow the
 * view's size without stored geometry. HandleLeftButton and SetColorChipColor each change
 * m_current, then notify under ColorChangedId, then invalidate; listeners thus see the new colour
 * before the repaint is requested.
 */
#include "framework/ui/color/ZTColorChipCtrl.h"

#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/ui/color/ZTColorPickerCtrl.h"

namespace Zantor {

ZTIdentifier ZTColorChipCtrl::ColorChangedId;

ZTColorChipCtrl::ZTColorChipCtrl(const ZTColorSaver& color) : m_initial(color), m_current(color) {}

ZTColorChipCtrl::~ZTColorChipCtrl() = default;

std::shared_ptr<ZTView> ZTColorChipCtrl::Create(const ZTColorSaver& color) {
    auto chip = std::make_shared<ZTColorChipCtrl>(color);
    ZTView::CompleteCreation(chip);
    return chip;
}

uint32_t ZTColorChipCtrl::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    if (!context) return 1;
    SRect r = GetBounds();
    const ZTChannel alpha(uint8_t(255));
    context->FrameRect(r.left, r.top, r.right, r.bottom, 1, draw.GetColor(9), alpha);
    r.Deflate(1, 1);
    // The drawn split is of the inner rectangle, the hit split of the bounds: on an odd inner height the lower
    // half is the larger.
    const int32_t mid = (r.top + r.bottom) / 2;
    ZTRGBColor rgb;
    // GetRGB runs on a copy here, so m_initial stays exactly as the constructor received it.
    ZTColorSaver initial = m_initial;
    initial.GetRGB(rgb);
    context->FillRect(r.left, r.top, r.right, mid, rgb, alpha);
    m_current.GetRGB(rgb);
    context->FillRect(r.left, mid, r.right, r.bottom, rgb, alpha);
    return 1;
}

bool ZTColorChipCtrl::InUpperHalf(const ZTEvent& event) const {
    const ZTMouseEventParameter mouse(event);
    const SRect r = GetBounds();
    // With bounds from 0 to 21 the split is 10: y = 9 counts as upper, y = 10 as lower.
    return mouse.GetPoint().y < (r.top + r.bottom) / 2;
}

uint32_t ZTColorChipCtrl::HandleMouseMove(ZTEvent& event) {
    SetCursor(InUpperHalf(event) ? ZTColorPickerCtrl::GetAreaCursor() : GetFrameworkCursor(CursorKey1));
    return 1;
}

uint32_t ZTColorChipCtrl::HandleLeftButton(ZTEvent& event) {
    // Other button events and presses on the lower half also answer 1, but change nothing and send
    // no notice.
    if (event.GetKind() != LeftButtonDownEvent || !InUpperHalf(event)) return 1;
    m_current = m_initial;
    Notify(ColorChangedId);
    Invalidate();
    return 1;
}

std::shared_ptr<ZTColorChipCtrl> CastToColorChip(const std::shared_ptr<ZTView>& view) {
    return std::dynamic_pointer_cast<ZTColorChipCtrl>(view);
}

ZTColorSaver GetColorChipColor(const std::shared_ptr<ZTView>& view) {
    if (const auto chip = CastToColorChip(view)) return chip->GetCurrent();
    return ZTColorSaver();
}

void SetColorChipColor(const std::shared_ptr<ZTView>& view, const ZTColorSaver& color) {
    const auto chip = CastToColorChip(view);
    if (!chip) return;
    chip->GetCurrent().Assign(color);
    chip->Notify(ZTColorChipCtrl::ColorChangedId);
    chip->Invalidate();
}

} // namespace Zantor
