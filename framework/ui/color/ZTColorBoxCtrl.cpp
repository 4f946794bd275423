/*
 * Lays out, paints and hit-tests three colour boxes and turns presses into a selection and
 * notifications. GetBoxRect is the single source of geometry: drawing and hit testing both go
 * through it, so what is seen and what is pressed agree. The selected index links the two sides,
 * as a press changes it and asks for a redraw, and Draw gives that box the heavier frame.
 */
#include "framework/ui/color/ZTColorBoxCtrl.h"

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/ui/controls/ZTControlSupport.h"

namespace Zantor {

ZTIdentifier kNotifyColorBoxClicked;
ZTIdentifier kNotifyColorBoxDoubleClicked;

namespace {

// In pixels, not scaled with the interface.
constexpr int32_t kCheckerCell = 5;
constexpr int32_t kTouchInput = 4;

} // namespace

// Index 0 starts as opaque black, 1 as opaque white, and 2 as black with opacity 0, which is what
// makes it the transparent one.
ZTColorBoxCtrl::ZTColorBoxCtrl()
    : m_colors{ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)), ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)),
               ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0))},
      m_opacities{ZTChannel(uint8_t(255)), ZTChannel(uint8_t(255)), ZTChannel(uint8_t(0))} {}

ZTColorBoxCtrl::~ZTColorBoxCtrl() = default;

std::shared_ptr<ZTColorBoxCtrl> ZTColorBoxCtrl::Create() { return CreateControl<ZTColorBoxCtrl>(); }

void ZTColorBoxCtrl::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

void ZTColorBoxCtrl::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    LoadControlBase(*this, record, package, GetClassName());
}

// Compact, unscaled and from the origin: width 60 gives squares of 36, the main one at 0..36 and
// the sub one at 24..60 on both axes, with the bar starting at y 61. Wide: width 90 gives columns
// 0..28, 31..59 and 62..90, three pixels apart; a remainder of the division by 3 widens the middle
// column.
SRect ZTColorBoxCtrl::GetBoxRect(int32_t index) const {
    const SRect b = GetBounds();
    const int32_t l = b.left, t = b.top, r = b.right, bottom = b.bottom, w = r - l;
    if (index < 0 || index >= kBoxCount) return SRect{0, 0, 0, 0};
    if (w < ScaleX(70) && m_compactAllowed) {
        int32_t e = (w / 5) * 3;
        // Very narrow controls use two thirds in place of three fifths: width 40 would give 24,
        // below 28, and so gets 26.
        if (e < ScaleX(28)) e = (w / 3) * 2;
        const SRect boxes[kBoxCount] = {SRect{l, t, l + e, t + e}, SRect{r - e, t + w - e, r, t + w},
                                        SRect{l, t + w + 1, r, bottom}};
        return boxes[index];
    }
    const int32_t c = w / 3;
    const SRect boxes[kBoxCount] = {SRect{l, t, l + c - 2, bottom}, SRect{l + c + 1, t, r - c - 1, bottom},
                                    SRect{r - c + 2, t, r, bottom}};
    return boxes[index];
}

// Tests index 0 first, so a point in the compact overlap goes to the main box, which is also the
// one painted on top there.
int32_t ZTColorBoxCtrl::HitTestBox(int32_t x, int32_t y) const {
    for (int32_t i = 0; i < kBoxCount; ++i) {
        const SRect r = GetBoxRect(i);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
    }
    return -1;
}

void ZTColorBoxCtrl::DrawCheckerboard(ZTGraphicContext& context, const SRect& rect, const ZTChannel&) const {
    const ZTRGBColor white(uint8_t(255), uint8_t(255), uint8_t(255)), gray(uint8_t(127), uint8_t(127), uint8_t(127));
    const ZTChannel opaque(uint8_t(255));
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x) {
            // Cells are counted from the rectangle's own corner, so the pattern moves with the box
            // and starts with a white cell.
            const bool light = (((x - rect.left) / kCheckerCell) + ((y - rect.top) / kCheckerCell)) % 2 == 0;
            context.DrawPixel(x, y, light ? white : gray, opaque);
        }
}

void ZTColorBoxCtrl::DrawBox(ZTGraphicContext& context, const SRect& rect, const ZTRGBColor& color,
                             const ZTChannel& opacity, bool selected) const {
    SRect inner = rect;
    inner.Deflate(1, 1);
    // Painted beneath the colour at each opacity; how much of it shows through tells the user how
    // transparent the colour is.
    DrawCheckerboard(context, inner, opacity);
    context.FillRect(inner.left, inner.top, inner.right, inner.bottom, color, opacity);
    const ZTChannel opaque(uint8_t(255));
    if (selected) {
        // Three nested rings take up four pixels on each side: two in the application colour, then
        // one black and one white, so the mark stands out against dark and light fills alike.
        context.FrameRect(rect.left, rect.top, rect.right, rect.bottom, 2, ZTApplicationColor::GetColor(15), opaque);
        context.FrameRect(rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2, 1,
                          ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)), opaque);
        context.FrameRect(rect.left + 3, rect.top + 3, rect.right - 3, rect.bottom - 3, 1,
                          ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)), opaque);
    } else {
        context.FrameRect(rect.left, rect.top, rect.right, rect.bottom, 1, ZTApplicationColor::GetColor(9), opaque);
    }
}

uint32_t ZTColorBoxCtrl::Draw(ZTEvent& event) {
    const ZTDrawEventParameter parameter(event);
    const std::shared_ptr<ZTGraphicContext> context = parameter.GetGraphicContext();
    if (!context) return 0;
    // The main box last: it covers the overlap.
    for (const int32_t i : {1, 0, 2}) DrawBox(*context, GetBoxRect(i), m_colors[i], m_opacities[i], i == m_selected);
    return 0;
}

uint32_t ZTColorBoxCtrl::HandleLeftButton(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const bool doubleClick = kind == LeftButtonDoubleClickEvent;
    if (kind != LeftButtonDownEvent && !doubleClick) return 0;
    const ZTMouseEventParameter mouse(event);
    const SPoint at = mouse.GetPoint();
    const int32_t i = HitTestBox(at.x, at.y);
    if (i < 0) return 0;
    // Kept from before the change: the first touch tap on a box just selects it, and a second tap
    // on the same box asks to edit.
    const int32_t previous = m_selected;
    if (i != previous) {
        m_selected = i;
        Invalidate();
    }
    // Sent for each press on a box, even when the selection stays the same.
    Notify(kNotifyColorBoxClicked);
    if ((doubleClick || (i == previous && mouse.GetInputSource() == kTouchInput)) && m_opacities[i].Get32() != 0)
        Notify(kNotifyColorBoxDoubleClicked);
    return 0;
}

} // namespace Zantor
