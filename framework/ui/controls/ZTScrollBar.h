#pragma once
// Self-drawn scroll bar (two arrows, track, thumb). Keeps a position, a range and a page size; user input
// (arrows and track repeating while held, thumb, wheel, pan) moves the position and is reported as a control
// notification. Scrolling the content is the owner's job. Values are kept in the view's property store.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTGraphicContext;

extern ZTIdentifier kPropertyScrollBarOrientation;
extern ZTIdentifier kPropertyScrollBarValue;
extern ZTIdentifier kPropertyScrollBarPageSize;
extern ZTIdentifier kPropertyScrollBarRange;
extern ZTIdentifier kPropertyScrollBarLineStep;
extern ZTIdentifier kPropertyScrollBarWheelReversed;

extern ZTIdentifier kScrollBarPartLineUp;
extern ZTIdentifier kScrollBarPartLineDown;
extern ZTIdentifier kScrollBarPartPageUp;
extern ZTIdentifier kScrollBarPartPageDown;
extern ZTIdentifier kScrollBarPartThumb;

extern ZTIdentifier kNotifyScrollBarValueChanged;
extern ZTIdentifier kNotifyScrollBarTrackingBegan;
extern ZTIdentifier kNotifyScrollBarTrackingEnded;
extern ZTIdentifier kNotifyScrollBarLineUp;
extern ZTIdentifier kNotifyScrollBarLineDown;
extern ZTIdentifier kNotifyScrollBarPageUp;
extern ZTIdentifier kNotifyScrollBarPageDown;

extern ZTIdentifier kTimerScrollBarRepeat;

// Where the parts of a bar lie for its length, orientation and model values.
struct SScrollBarGeometry {
    int32_t arrow = 0;        // A
    int32_t track = 0;        // T
    int32_t thumbLength = 0;  // t
    int32_t thumbOffset = 0;  // o, from the start of the track
    // Half-open rectangles; empty for an unknown orientation or a part of no length.
    SRect lineUp{0, 0, 0, 0};
    SRect lineDown{0, 0, 0, 0};
    SRect pageUp{0, 0, 0, 0};
    SRect pageDown{0, 0, 0, 0};
    SRect thumb{0, 0, 0, 0};

    // arrow: the arrow length and least thumb length for the orientation.
    static SScrollBarGeometry Compute(uint32_t orientation, const SRect& bounds, int32_t arrow, int64_t value,
                                      int64_t page, int64_t range);
};

// The value a thumb drag gives: press value, drag distance, free track pixels F, largest value N.
int64_t ScrollBarDragValue(int64_t pressValue, int64_t distance, int64_t freeTrack, int64_t largest);

class ZTScrollBar : public ZTView {
public:
    ZTScrollBar();
    ~ZTScrollBar() override;

    static std::shared_ptr<ZTScrollBar> Create();
    static const char* GetClassName() noexcept { return "ZTScrollBar"; }
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    bool HitTest(int32_t& code, const SPoint& point) override;
    void OnCreated() override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    uint32_t HandleMouseWheel(ZTEvent& event) override;
    uint32_t HandleCaptureLost(ZTEvent& event) override;
    uint32_t HandlePanGesture(ZTEvent& event) override;
    uint32_t HandleTimer(ZTEvent& event) override;
    void SetPropertyValue(uint32_t id, std::any& value) override;

    // Typed accessors; a setter redraws when the stored value changes, a getter answers 0 (false) for no
    // view or no value. Setting never notifies.
    static void SetOrientation(const std::shared_ptr<ZTView>& view, uint32_t orientation);
    static uint32_t GetOrientation(const std::shared_ptr<ZTView>& view);
    static void SetValue(const std::shared_ptr<ZTView>& view, int32_t value);
    static int32_t GetValue(const std::shared_ptr<ZTView>& view);
    static void SetPageSize(const std::shared_ptr<ZTView>& view, int32_t page);
    static int32_t GetPageSize(const std::shared_ptr<ZTView>& view);
    static void SetRange(const std::shared_ptr<ZTView>& view, int32_t range);
    static int32_t GetRange(const std::shared_ptr<ZTView>& view);
    static void SetLineStep(const std::shared_ptr<ZTView>& view, int32_t step);
    static int32_t GetLineStep(const std::shared_ptr<ZTView>& view);
    static void SetWheelReversed(const std::shared_ptr<ZTView>& view, bool reversed);
    static bool GetWheelReversed(const std::shared_ptr<ZTView>& view);

    SScrollBarGeometry GetGeometry();
    // User scrolling: clamps, stores and notifies on a change.
    void ScrollBy(int64_t amount);
    void PerformPressedStep();
    void DragThumb(int32_t distance);
    void DrawPart(ZTGraphicContext& context, uint32_t part, const SRect& rect, bool pushed, bool highlighted,
                  bool lit, const ZTRGBColor& face, const ZTRGBColor& arrow);

    uint32_t GetHoverPart() const noexcept { return m_hoverPart; }
    uint32_t GetPressedPart() const noexcept { return m_pressedPart; }
    bool IsRepeatRunning() const noexcept { return m_repeatRunning != 0; }

private:
    uint32_t PartAt(const SPoint& point);
    int32_t AlongAxis(const SPoint& p) const;
    void StartRepeat();
    void StopRepeat();

    uint32_t m_hoverPart = 0;
    uint32_t m_pressedPart = 0;
    SPoint m_pressPoint{0, 0};
    int32_t m_pressValue = 0;
    SPoint m_lastPointer{0, 0};
    int32_t m_repeatRunning = 0;
    ZTTimeSecond m_pressTime;
    // Of the draw in progress.
    bool m_active = false;
    ZTRGBColor m_glow;
};

} // namespace Zantor
