/*
 * Feeds mouse, wheel and pan events to the current Impl and turns the part it answers into a
 * cursor, a capture or a repaint. SetMode may replace m_impl, so the methods that call into it
 * hold their own shared pointer for the length of the call. Bounds and scale are pushed to the
 * Impl by Relayout whenever the frame or backing changes, and by SetMode for a new kind. The free
 * functions at the end accept a plain ZTView and pass calls on when it is a picker.
 */
#include "framework/ui/color/ZTColorPickerCtrl.h"

#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTGestureEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/foundation/ZTException.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/color/ZTColorPickerImpl.h"
#include "framework/ui/color/ZTColorPickerLinear1dAndRectangular2d.h"
#include "framework/ui/view/ZTBackingPropertyEventParameter.h"

namespace Zantor {

ZTIdentifier ZTColorPickerCtrl::ColorChangedId;
ZTIdentifier ZTColorPickerCtrl::AreaCursorId;

namespace {

using Part = ZTColorPickerCtrl::Impl::SliderPart;

enum ModelOfMode { kRGB, kHSV, kHLS };

// Names the model in which SetMode carries the colour over. It matters because a grey has no hue
// in RGB: putting it back through the old mode's own model preserves the slider's hue. Modes not
// listed, such as 9 to 14, 17 and 18, go through RGB.
ModelOfMode RememberedModel(int32_t mode) {
    switch (mode) {
    case 0: case 6: case 7: case 8: case 16: return kHLS;
    case 1: case 3: case 4: case 5: case 15: return kHSV;
    default: return kRGB;
    }
}

std::shared_ptr<ZTColorPickerCtrl::Impl> MakeKind(int32_t mode, ZTColorPickerCtrl* owner) {
    // The constructor's mode 3 lies in this range, so a new picker starts with the kind that this
    // branch would make.
    if (mode >= 3 && mode <= 14) return ZTColorPickerLinear1dAndRectangular2d::Create(owner);
    return MakeOtherPickerKind(mode, owner);
}

} // namespace

// The area's cursor is ours to provide: nothing else registers it, and a lookup of a missing key throws.
std::shared_ptr<ZTCursor> ZTColorPickerCtrl::GetAreaCursor() {
    try {
        return GetFrameworkCursor(ZTColorPickerCtrl::AreaCursorId);
    } catch (const ZTException& e) {
        // Code 2 alone leads on to registering the cursor; other errors go to the caller. Once
        // registered, later calls return from the try block.
        if (e.GetCode() != 2) throw;
    }
    SetFrameworkCursor(ZTColorPickerCtrl::AreaCursorId, GetFrameworkCursor(CursorKey3));
    return GetFrameworkCursor(ZTColorPickerCtrl::AreaCursorId);
}

std::shared_ptr<ZTColorPickerCtrl> ZTColorPickerCtrl::Create() {
    auto picker = std::make_shared<ZTColorPickerCtrl>();
    ZTView::CompleteCreation(picker);
    return picker;
}

ZTColorPickerCtrl::ZTColorPickerCtrl() {
    // The Impl gets a raw pointer to the view that owns it. No layout is set here; it arrives with
    // the first SetFrame.
    m_impl = ZTColorPickerLinear1dAndRectangular2d::Create(this);
    m_impl->SetMode(3);
    SetMouseAcceptance(7);
    SetGestureAcceptance(3);
}

ZTColorPickerCtrl::~ZTColorPickerCtrl() = default;

void ZTColorPickerCtrl::Relayout() {
    // The local pointer keeps the Impl alive should a call out of it reach SetMode, which replaces
    // m_impl.
    const std::shared_ptr<Impl> impl = m_impl;
    impl->SetLayout(GetBounds(), GetScaleFactor());
}

void ZTColorPickerCtrl::SetFrame(const SRect& frame) {
    // The base goes first because Relayout reads the bounds that the new frame determines.
    ZTView::SetFrame(frame);
    Relayout();
}

uint32_t ZTColorPickerCtrl::Draw(ZTEvent& event) {
    ZTDrawEventParameter draw(event);
    if (const auto& gc = draw.GetGraphicContext()) {
        const std::shared_ptr<Impl> impl = m_impl;
        impl->Draw(*gc);
    }
    return 1;
}

// Takes an int32_t so that the header need not know the parts, Impl being only declared there. A
// part other than none, slider and area sets a null cursor.
void ZTColorPickerCtrl::ApplyCursor(int32_t part) {
    if (part == Impl::SliderPartNone || part == Impl::SliderPartSlider)
        SetCursor(GetFrameworkCursor(CursorKey1));
    else if (part == Impl::SliderPartArea)
        SetCursor(GetAreaCursor());
    else
        SetCursor(nullptr);
}

uint32_t ZTColorPickerCtrl::HandleMouseMove(ZTEvent& event) {
    const ZTMouseEventParameter mouse(event);
    const std::shared_ptr<Impl> impl = m_impl;
    const double scale = GetScaleFactor();
    Part part = impl->MouseMove(mouse.GetPoint(), scale);
    // When MouseMove reports no part, the cursor follows whatever lies under the pointer instead.
    if (part == Impl::SliderPartNone) part = impl->HitTestAt(mouse.GetPoint(), scale);
    ApplyCursor(part);
    return 1;
}

uint32_t ZTColorPickerCtrl::HandleLeftButton(ZTEvent& event) {
    const ZTMouseEventParameter mouse(event);
    const std::shared_ptr<Impl> impl = m_impl;
    const double scale = GetScaleFactor();
    if (event.GetKind() == LeftButtonDownEvent) {
        // The mouse is captured only when the press took hold of a part, so that the drag goes on
        // when the pointer leaves the view.
        if (impl->MouseDown(mouse.GetPoint(), scale) != Impl::SliderPartNone) {
            SetMouseCapture();
            Invalidate();
        }
        return 1;
    }
    if (event.GetKind() == LeftButtonUpEvent) {
        ReleaseMouseCapture();
        // The drag ends before the cursor is chosen, so the hit test alone decides it and not the
        // part just dragged.
        impl->EndDrag();
        ApplyCursor(impl->HitTestAt(mouse.GetPoint(), scale));
        return 1;
    }
    return 0;
}

uint32_t ZTColorPickerCtrl::HandleMouseWheel(ZTEvent& event) {
    const ZTMouseEventParameter mouse(event);
    const std::shared_ptr<Impl> impl = m_impl;
    if (impl->HitTest(impl->ToImagePoint(mouse.GetPoint(), GetScaleFactor())) == Impl::SliderPartNone) return 1;
    const float length = impl->GetSliderLength();
    // One wheel step moves the slider by one unit of its length: 3 steps on a length of 200 lower
    // the position by 0.015. A zero length makes the quotient infinite or not a number, and the
    // next line returns before it reaches the Impl.
    const float step = float(mouse.GetWheelSteps()) / length;
    if (length == 0 || !std::isfinite(step)) return 1;
    impl->SetSliderPosition(impl->GetSliderPosition() - step);
    Notify(ColorChangedId);
    return 1;
}

// Follows the mouse path of press, move and release, but takes no capture and uses the gesture's
// second location.
uint32_t ZTColorPickerCtrl::HandlePanGesture(ZTEvent& event) {
    const ZTGestureEventParameter gesture(event);
    const std::shared_ptr<Impl> impl = m_impl;
    const double scale = GetScaleFactor();
    const uint32_t kind = event.GetKind();
    if (kind == PanBeganEvent) {
        if (impl->GestureBegin(gesture.GetSecondLocation(), scale) != Impl::SliderPartNone) Invalidate();
    } else if (kind == PanChangedEvent) {
        Part part = impl->GestureMove(gesture.GetSecondLocation(), scale);
        if (part == Impl::SliderPartNone) part = impl->HitTestAt(gesture.GetSecondLocation(), scale);
        ApplyCursor(part);
    } else if (kind == PanEndedEvent) {
        impl->GestureEnd();
        ApplyCursor(impl->HitTestAt(gesture.GetSecondLocation(), scale));
    } else {
        return 0;
    }
    return 1;
}

uint32_t ZTColorPickerCtrl::HandleBackingPropertyChange(ZTEvent& event) {
    const ZTBackingPropertyEventParameter backing(event);
    // An attached view may have got another scale factor, so the layout is redone before the base
    // handles the event.
    if (event.GetKind() == BackingPropertyChangedEvent || backing.GetAttached() != 0) Relayout();
    return ZTView::HandleBackingPropertyChange(event);
}

void ZTColorPickerCtrl::SetMode(int32_t mode) {
    std::shared_ptr<Impl> impl = m_impl;
    const ModelOfMode model = RememberedModel(impl->GetMode());
    // All three readings are taken before the switch, because changing the mode or the Impl may
    // lose them; just one is put back, chosen by the old mode.
    const ZTRGBColor rgb = impl->GetRGBColor();
    const ZTHSVColor hsv = impl->GetHSVColor();
    const ZTHLSColor hls = impl->GetHLSColor();
    if (impl->IsModeSupported(mode)) {
        impl->SetMode(mode);
    } else {
        if (std::shared_ptr<Impl> kind = MakeKind(mode, this)) {
            // Both pointers move to the new Impl, so the layout and colour below go to it. If no
            // kind is made, the old Impl keeps its mode and gets its layout and colour again.
            m_impl = impl = kind;
            if (impl->IsModeSupported(mode)) impl->SetMode(mode);
        }
        impl->SetLayout(GetBounds(), GetScaleFactor());
    }
    if (model == kHLS)
        impl->SetHLSColor(hls);
    else if (model == kHSV)
        impl->SetHSVColor(hsv);
    else
        impl->SetRGBColor(rgb);
    // Comes last, so the images are made with the final mode, layout and colour.
    impl->UpdateImages(true);
}

// ---- free functions ----

std::shared_ptr<ZTColorPickerCtrl> CastToColorPicker(const std::shared_ptr<ZTView>& view) {
    return std::dynamic_pointer_cast<ZTColorPickerCtrl>(view);
}

std::shared_ptr<ZTColorPickerCtrl::Impl> GetColorPickerImpl(const std::shared_ptr<ZTView>& view) {
    const auto picker = CastToColorPicker(view);
    return picker ? picker->GetImpl() : nullptr;
}

int32_t GetColorPickerMode(const std::shared_ptr<ZTView>& view) {
    const auto impl = GetColorPickerImpl(view);
    return impl ? impl->GetMode() : 0;
}

ZTRGBColor GetColorPickerRGBColor(const std::shared_ptr<ZTView>& view) {
    const auto impl = GetColorPickerImpl(view);
    return impl ? impl->GetRGBColor() : ZTRGBColor(0u, 0u, 0u);
}

ZTHSVColor GetColorPickerHSVColor(const std::shared_ptr<ZTView>& view) {
    const auto impl = GetColorPickerImpl(view);
    return impl ? impl->GetHSVColor() : ZTHSVColor(0u, 0u, 0u);
}

ZTHLSColor GetColorPickerHLSColor(const std::shared_ptr<ZTView>& view) {
    const auto impl = GetColorPickerImpl(view);
    return impl ? impl->GetHLSColor() : ZTHLSColor(0u, 0u, 0u);
}

void SetColorPickerRGBColor(const std::shared_ptr<ZTView>& view, const ZTRGBColor& color) {
    if (const auto impl = GetColorPickerImpl(view)) impl->SetRGBColor(color);
}

void SetColorPickerHSVColor(const std::shared_ptr<ZTView>& view, const ZTHSVColor& color) {
    if (const auto impl = GetColorPickerImpl(view)) impl->SetHSVColor(color);
}

void SetColorPickerHLSColor(const std::shared_ptr<ZTView>& view, const ZTHLSColor& color) {
    if (const auto impl = GetColorPickerImpl(view)) impl->SetHLSColor(color);
}

// The set is dropped silently unless the mode is already 18, so the mode must be set first.
void SetColorPickerColorSet(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTColorSet>& set) {
    const auto impl = GetColorPickerImpl(view);
    if (impl && impl->GetMode() == 18) impl->SetColorSet(set);
}

// The answer tells whether the view was a picker; SetColorPickerMode ignores it, which makes that
// call harmless on other views.
bool CallColorPicker(const std::shared_ptr<ZTView>& view, void (ZTColorPickerCtrl::*member)(int32_t), int32_t argument) {
    const auto picker = CastToColorPicker(view);
    if (!picker) return false;
    ((*picker).*member)(argument);
    return true;
}

void SetColorPickerMode(const std::shared_ptr<ZTView>& view, int32_t mode) {
    CallColorPicker(view, &ZTColorPickerCtrl::SetMode, mode);
}

} // namespace Zantor
