#pragma once
// A small vertical slider in its own window next to the pointer: the value is dragged along the track,
// stepped by four buttons (mode 0 only), by the wheel or by the arrow keys, and tracked via the view's
// notifications. In mode 1 the window opens already dragging and closes with "ok" on the release.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/app/ZTEventSignalFwd.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTGraphicContext;
class ZTWindow;

class ZTPopupSliderView : public ZTView {
public:
    // Parts: the four step buttons from the top, the thumb and the track.
    enum : int32_t {
        kPartNone = -1,
        kPartLargeUp = 0,
        kPartSmallUp = 1,
        kPartSmallDown = 2,
        kPartLargeDown = 3,
        kPartThumb = 4,
        kPartTrack = 5,
    };

    static ZTIdentifier ValueChangingId;
    static ZTIdentifier ValueChangedId;
    static ZTIdentifier ValueKey;
    static ZTIdentifier RepeatTimerId;

    ZTPopupSliderView();
    ~ZTPopupSliderView() override;
    static std::shared_ptr<ZTPopupSliderView> Create();
    static const char* GetClassName() noexcept { return "ZTPopupSliderView"; }
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    uint32_t HandleMouseWheel(ZTEvent& event) override;
    uint32_t HandleKeyInput(ZTEvent& event) override;
    uint32_t HandlePanGesture(ZTEvent& event) override;
    uint32_t HandleTimer(ZTEvent& event) override;

    void SetMode(int32_t mode);
    void SetMaximum(int32_t maximum) noexcept { m_maximum = maximum; }
    void SetMinimum(int32_t minimum) noexcept { m_minimum = minimum; }
    void SetSmallStep(int32_t step) noexcept { m_smallStep = step; }
    void SetLargeStep(int32_t step) noexcept { m_largeStep = step; }
    // Clamped to the range, the maximum tested first.
    void SetValue(int32_t value);

    int32_t GetMode() const noexcept { return m_mode; }
    int32_t GetValue() const noexcept { return m_value; }
    int32_t GetHotPart() const noexcept { return m_hotPart; }
    int32_t GetPressedPart() const noexcept { return m_pressedPart; }
    bool IsCaptured() const noexcept { return m_captured != 0; }

    int32_t HitTestPart(int32_t x, int32_t y) const;
    bool SetValueFromY(int32_t y, bool redraw);
    bool Step(int32_t part, bool redraw);

    // Geometry of the current state, in view coordinates.
    SRect GetThumbRect() const;
    SRect GetButtonRect(int32_t part) const { return m_buttonRects.at(size_t(part)); }
    // The thumb's distance above the track's bottom for a value: 0 for an empty range.
    int32_t ThumbPosition(int32_t value) const;

    void DrawStepButton(ZTGraphicContext& context, int32_t part, const ZTRGBColor& color);

private:
    void NotifyValue(uint32_t senderId);
    // A step whose result is compared before the clamp: stored, redrawn and reported as changing.
    bool StepAndReport(int32_t part);

    int32_t m_mode = 0;
    int32_t m_maximum = 0;
    int32_t m_minimum = 0;
    int32_t m_value = 0;
    int32_t m_largeStep = 10;
    int32_t m_smallStep = 1;
    int32_t m_hotPart = kPartNone;
    int32_t m_pressedPart = kPartNone;
    std::array<SRect, 4> m_buttonRects{};
    int32_t m_pressedLook = 0;
    int32_t m_captured = 0;
};

// The popup at a screen point, the current value's thumb centred on it; the handler hears the view's control
// notifications and value-popup events.
std::shared_ptr<ZTWindow> CreatePopupSliderWindow(int32_t x, int32_t y, int32_t mode, int32_t maximum, int32_t minimum,
                                                  int32_t value, int32_t smallStep, int32_t largeStep,
                                                  const std::shared_ptr<ZTView>& ownerView, const ZTEventSlot& handler);
// Runs it modally; false when it ended with "cancel".
bool RunPopupSlider(int32_t x, int32_t y, int32_t mode, int32_t maximum, int32_t minimum, int32_t value,
                    int32_t smallStep, int32_t largeStep, const std::shared_ptr<ZTView>& ownerView,
                    const ZTEventSlot& handler);
// Shows, runs and closes a window; false when it ended with "cancel".
bool RunModalWindow(const std::shared_ptr<ZTWindow>& window);

} // namespace Zantor
