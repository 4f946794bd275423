/*
 * Answers mouse hits on one side of a window border with a zone code, and paints that side. Both
 * jobs depend on the piece's mode, side and corner mode, fixed at creation, and on the thickness
 * and title height, which start at 0 and are set later by the window. Each piece draws a whole
 * ring stretched beyond its own bounds, so that only its own part of the ring falls inside them.
 */
#include "framework/ui/window/ZTWindowFrame.h"

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"

namespace Zantor {

ZTIdentifier HitCaption;
ZTIdentifier HitTopEdge;
ZTIdentifier HitTopLeftCorner;
ZTIdentifier HitTopLeftTopArm;
ZTIdentifier HitTopLeftSideArm;
ZTIdentifier HitTopRightCorner;
ZTIdentifier HitTopRightTopArm;
ZTIdentifier HitTopRightSideArm;
ZTIdentifier HitLeftEdge;
ZTIdentifier HitRightEdge;
ZTIdentifier HitBottomEdge;
ZTIdentifier HitBottomLeftCorner;
ZTIdentifier HitBottomLeftBottomArm;
ZTIdentifier HitBottomLeftSideArm;
ZTIdentifier HitBottomRightCorner;
ZTIdentifier HitBottomRightBottomArm;
ZTIdentifier HitBottomRightSideArm;

namespace {

// These values also index the resize flags in Create, so their numbering must match that table.
enum : int32_t { kLeft = 1, kTop = 2, kRight = 3, kBottom = 4 };

} // namespace

// With bit 1 of the draw flags set, both colours stay as read from the event's table. Otherwise
// each is replaced in place by its inactive shade.
void GetChromeColors(const ZTEvent& drawEvent, int32_t first, int32_t second, ZTRGBColor& outFirst,
                     ZTRGBColor& outSecond) {
    const ZTDrawEventParameter draw(drawEvent);
    outFirst = draw.GetColor(first);
    outSecond = draw.GetColor(second);
    if (draw.GetDrawFlags() & 1) return;
    GetInactiveColor(outFirst, outFirst);
    GetInactiveColor(outSecond, outSecond);
}

ZTWindowFrame::ZTWindowFrame(int32_t mode, int32_t side, int32_t cornerMode)
    : m_mode(mode), m_side(side), m_cornerMode(cornerMode) {
    SetMouseAcceptance(3);
    SetFocusAcceptance(0);
}

ZTWindowFrame::~ZTWindowFrame() = default;

std::shared_ptr<ZTWindowFrame> ZTWindowFrame::Create(int32_t mode, int32_t side, int32_t cornerMode) {
    auto frame = std::static_pointer_cast<ZTWindowFrame>(ZTView::MakeShared(new ZTWindowFrame(mode, side, cornerMode)));
    // Each piece keeps its distances to the parent's edges along its own side.
    static constexpr uint32_t kFlags[] = {0, 11, 7, 14, 13};
    // Each entry is 15, the value given to the content view, less one bit: the left piece has 15 -
    // 4 = 11. Entry 0 only fills the unused index, and a side outside 1 to 4 keeps the view's
    // default flags.
    if (side >= kLeft && side <= kBottom) frame->SetResizeFlags(kFlags[side]);
    return frame;
}

void ZTWindowFrame::GetClassName(ZTString& out) const { out = ZTString("ZTWindowFrame"); }

void ZTWindowFrame::OnCreated() { SetEnabled(true); }

// The base class decides whether the point hits at all. Where no zone below applies, the code it
// left stands and the result is still true.
bool ZTWindowFrame::HitTest(int32_t& code, const SPoint& point) {
    if (!ZTView::HitTest(code, point)) return false;
    const SRect b = GetBounds();
    const int32_t c = m_thickness;
    // The corner arms reach 20 scaled units along each axis, counted from the window's corner.
    const int32_t a = ScaleX(20);
    const int32_t v = ScaleY(20);
    const int32_t x = point.x, y = point.y;
    auto answer = [&code](const ZTIdentifier& id) {
        code = int32_t(id.Get());
        return true;
    };
    if (m_mode == 1) {
        // A fixed border offers no resize zones; its side pieces next to a title count as caption
        // at any height.
        if (m_titleHeight > 0 && m_cornerMode == 4 && (m_side == kLeft || m_side == kRight)) return answer(HitCaption);
        return true;
    }
    if (m_mode != 2) return true;
    if (m_cornerMode == 1) {
        switch (m_side) {
        case kLeft: return answer(HitLeftEdge);
        case kRight: return answer(HitRightEdge);
        case kTop: return answer(HitTopEdge);
        case kBottom: return answer(HitBottomEdge);
        default: return true;
        }
    }
    // With c = 5, v = 20 and a piece from 0 to 100, corner mode 4 gives the corner below 5, the
    // top arm for 5 to 19, the edge for 20 to 85 and the bottom arm from 86. The bottom limit adds
    // c because the piece ends that far above the window's bottom. The other corner modes have no
    // corner zone, and their top arm ends at v - c = 15.
    if (m_side == kLeft) {
        if (m_cornerMode == 4) {
            if (y < b.top + c) return answer(HitTopLeftCorner);
            if (y < b.top + v) return answer(HitTopLeftSideArm);
        } else if (y < b.top + v - c) {
            return answer(HitTopLeftSideArm);
        }
        return answer(y <= b.bottom + c - v ? HitLeftEdge : HitBottomLeftSideArm);
    }
    if (m_side == kRight) {
        if (m_cornerMode == 4) {
            if (y < b.top + c) return answer(HitTopRightCorner);
            if (y < b.top + v) return answer(HitTopRightSideArm);
            return answer(y <= b.bottom + c - v ? HitRightEdge : HitBottomRightSideArm);
        }
        if (y < b.top + v - c) return answer(HitTopRightSideArm);
        return answer(y > b.bottom + c - v ? HitBottomRightSideArm : HitRightEdge);
    }
    if (m_side == kTop || m_side == kBottom) {
        const bool top = m_side == kTop;
        // Corner mode 2 has zones at the left end, 3 at the right and 4 at both. The corner test
        // must come before the arm test, whose range contains it: with right = 200, c = 5 and a =
        // 20, x from 196 is the corner and 181 to 195 the arm.
        if (m_cornerMode == 2 || m_cornerMode == 4) {
            if (x < b.left + c) return answer(top ? HitTopLeftCorner : HitBottomLeftCorner);
            if (x < b.left + a) return answer(top ? HitTopLeftTopArm : HitBottomLeftBottomArm);
        }
        if (m_cornerMode == 3 || m_cornerMode == 4) {
            if (x > b.right - c) return answer(top ? HitTopRightCorner : HitBottomRightCorner);
            if (x > b.right - a) return answer(top ? HitTopRightTopArm : HitBottomRightBottomArm);
        }
        return answer(top ? HitTopEdge : HitBottomEdge);
    }
    return true;
}

uint32_t ZTWindowFrame::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const std::shared_ptr<ZTGraphicContext> context = draw.GetGraphicContext();
    if (!context) return 0;
    const int32_t active = draw.GetDrawFlags() & 1;
    ZTRGBColor frameColor, captionColor;
    GetChromeColors(event, 4, 3, frameColor, captionColor);
    const ZTRGBColor black;
    ZTChannel alpha;
    alpha.Set8(255);
    const SRect b = GetBounds();
    const int32_t c = m_thickness;
    const int32_t h = m_titleHeight;
    // Borders of 1 or 2 units get no fill, just the bevel and the outline.
    if (c > 2) context->FillRect(b.left, b.top, b.right, b.bottom, frameColor, alpha);
    auto ring = [&](const SRect& r) {
        context->DrawFadingBevel(r.left, r.top, r.right, r.bottom, c, 1, active, frameColor, alpha);
        context->FrameRect(r.left, r.top, r.right, r.bottom, 1, black, alpha);
    };
    // True for a side piece that runs up beside the title, where the caption takes the place of a
    // top border.
    const bool besideTitle = m_cornerMode == 4 && h > 0;
    switch (m_side) {
    case kLeft:
        if (besideTitle) {
            // The caption gradient continues behind the left piece and runs c + 1 beyond its right
            // edge.
            context->DrawGradientBox(b.left, b.top, b.right + c + 1, b.top + h, 0, active, 1, captionColor, alpha);
            ZTGraphicContextState state;
            state.Save(*context);
            SRect clip = context->GetClipRect();
            // The ring starts half a title height lower, so the gradient above stays visible: a
            // height of 24 moves the clip's top down by 12. The saved state must be restored, or
            // the narrowed clip would still hold for the base class's drawing below.
            clip.top += h / 2;
            context->SetClipRect(clip);
            ring(SRect{b.left, b.top, b.right + c, b.bottom + c});
            state.Restore();
        } else {
            ring(SRect{b.left, b.top - c, b.right + c, b.bottom + c});
        }
        break;
    case kRight:
        ring(besideTitle ? SRect{b.left - c, b.top, b.right, b.bottom + c} : SRect{b.left - c, b.top - c, b.right, b.bottom + c});
        break;
    case kTop:
    case kBottom: {
        SRect r = m_side == kTop ? SRect{b.left, b.top, b.right, b.bottom + c} : SRect{b.left, b.top - c, b.right, b.bottom};
        // An end without a corner is pushed out by c, which puts the ring's closing line outside
        // the piece: a right edge of 200 with c = 5 becomes 205.
        if (m_cornerMode == 2) r.right += c;
        if (m_cornerMode == 3) r.left -= c;
        ring(r);
        break;
    }
    default: break;
    }
    return ZTView::Draw(event);
}

// The cast yields null both for a null view and for one of another class, so either returns 0.
int32_t SetThickness(const std::shared_ptr<ZTView>& view, int32_t thickness) {
    auto* frame = dynamic_cast<ZTWindowFrame*>(view.get());
    if (!frame) return 0;
    frame->SetThickness(thickness);
    return 1;
}

int32_t SetTitleHeight(const std::shared_ptr<ZTView>& view, int32_t height) {
    auto* frame = dynamic_cast<ZTWindowFrame*>(view.get());
    if (!frame) return 0;
    frame->SetTitleHeight(height);
    return 1;
}

} // namespace Zantor
