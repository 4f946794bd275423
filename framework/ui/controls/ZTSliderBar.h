#pragma once
// The slider: a track with a thumb choosing one integer of a range. Range, value, step and options live in
// the view's property store, while the bar keeps the tracking and hover state, the cached track and thumb
// rectangles and the colours of its last draw. User input (pointer, wheel, arrow keys, pan) clamps, stores
// and announces the change through control notifications.
//
// The nine lengths are screen lengths, recomputed with the screen scale whenever a bar is created; the roles
// are those of a horizontal bar, a vertical bar uses them with the axes exchanged.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRange.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTGraphicContext;

extern ZTIdentifier kPropertySliderRange;
extern ZTIdentifier kPropertySliderValue;
extern ZTIdentifier kPropertySliderVertical;
extern ZTIdentifier kPropertySliderThumbStyle;
extern ZTIdentifier kPropertySliderThumbOnHover;
extern ZTIdentifier kPropertySliderStep;

extern ZTIdentifier kNotifySliderUserChanged;
extern ZTIdentifier kNotifySliderValueChanged;
extern ZTIdentifier kNotifySliderRangeChanged;
extern ZTIdentifier kNotifySliderTrackingBegan;
extern ZTIdentifier kNotifySliderTrackingEnded;
// Sent by owners through Notify on the bar after changing what the track, or the orientation and thumb
// style, depend on.
extern ZTIdentifier kNotifySliderTrackChanged;
extern ZTIdentifier kNotifySliderLayoutChanged;

struct SSliderBarMetrics {
    int32_t trackThickness = 0;
    int32_t trackOffset = 0;
    int32_t trackEndMargin = 0;
    int32_t plainThumbLength = 0;
    // Also the least view height at which a horizontal bar keeps its track at the fixed offset.
    int32_t plainThumbHeight = 0;
    int32_t plainThumbOffset = 0;
    int32_t markerThumbLength = 0;
    int32_t markerThumbHeight = 0;
    int32_t markerThumbOffset = 0;
};

class ZTSliderBar : public ZTView {
public:
    // The thumb-style value selecting the marker thumb; any other value means the plain thumb.
    static constexpr int32_t kMarkerThumb = 1;

    ZTSliderBar();
    ~ZTSliderBar() override;

    static std::shared_ptr<ZTSliderBar> Create();
    static const char* GetClassName() noexcept { return "ZTSliderBar"; }
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    static void InitMetrics();
    static const SSliderBarMetrics& GetMetrics() noexcept;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    void SetFrame(const SRect& frame) override;
    void OnCreated() override;
    uint32_t HandleEvent(ZTEvent& event) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    uint32_t HandleMouseWheel(ZTEvent& event) override;
    uint32_t HandleCaptureLost(ZTEvent& event) override;
    uint32_t HandleKeyInput(ZTEvent& event) override;
    uint32_t HandlePanGesture(ZTEvent& event) override;

    virtual SRect GetTrackRect() const;
    virtual SRect GetThumbRect() const;
    virtual void UpdateLayout();
    virtual void DrawTrack(ZTGraphicContext& context, const SRect& rect, bool enabled);
    virtual void DrawThumb(ZTGraphicContext& context, const SRect& rect);
    virtual SRect ComputeTrackRect();
    virtual SRect ComputeThumbRect();
    virtual void UpdateThumbRect();
    virtual void UpdateTrackRect();
    virtual int32_t ValueAtPoint(int32_t x, int32_t y);
    virtual void TrackToPoint(int32_t x, int32_t y);
    virtual double GetValueRatio();

    bool IsHovered() const noexcept { return m_hovered != 0; }
    bool IsTracking() const noexcept { return m_tracking != 0; }

    // Typed accessors through the property store; a view that is empty reads as the defaults.
    static int32_t GetValue(const std::shared_ptr<ZTView>& view);
    static bool SetValue(const std::shared_ptr<ZTView>& view, int32_t value);
    static SRange GetRange(const std::shared_ptr<ZTView>& view);
    static void StoreRange(const std::shared_ptr<ZTView>& view, const SRange& range);
    static void SetRange(const std::shared_ptr<ZTView>& view, int32_t minimum, int32_t maximum);
    static int32_t GetMinimum(const std::shared_ptr<ZTView>& view);
    // Start + length, kept within 32 bits.
    static int32_t GetMaximum(const std::shared_ptr<ZTView>& view);
    static void SetStep(const std::shared_ptr<ZTView>& view, int32_t step);
    static int32_t GetStep(const std::shared_ptr<ZTView>& view);
    static void SetThumbStyle(const std::shared_ptr<ZTView>& view, int32_t style);
    static int32_t GetThumbStyle(const std::shared_ptr<ZTView>& view);
    static bool IsVertical(const std::shared_ptr<ZTView>& view);
    static bool IsThumbShownOnHoverOnly(const std::shared_ptr<ZTView>& view);
    static void NotifyValueChanged(const std::shared_ptr<ZTView>& view);

private:
    // Value plus the signed amount, kept within the range and 32 bits; stored and reported as the user's.
    void StepBy(int64_t amount);

    int32_t m_tracking = 0;
    int32_t m_hovered = 0;
    SRect m_trackRect{0, 0, 0, 0};
    SRect m_thumbRect{0, 0, 0, 0};
    int32_t m_focused = 0;
    ZTRGBColor m_baseColor;
    ZTRGBColor m_hoverColor;
    ZTRGBColor m_focusColor;
};

} // namespace Zantor
