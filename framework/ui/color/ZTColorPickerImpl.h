#pragma once
// The engine behind the colour picker view: its mode, the colour as one slider value and two area values,
// a cached image of slider and area at device resolution, the two-step tracking of drags and the
// deferred redraw. The kinds supply the geometry and the per-pixel drawing.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTTimer.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/ui/color/ZTColorPickerCtrl.h"
#include "framework/ui/color/ZTColorPickerRender.h"

namespace Zantor {

class ZTGraphicContext;
class ZTVOffscreen;

// One polygon edge as a line normalised so that its value is the signed distance in pixels.
struct SPolygonEdge {
    enum Evaluator : int32_t { General, Horizontal, Vertical, Degenerate };
    float A = 0, B = 0, C = 0;
    Evaluator evaluator = Degenerate;

    void Set(const SPointF& p1, const SPointF& p2);
    float Value(float x, float y) const {
        switch (evaluator) {
        case General: return A * x + B * y + C;
        case Horizontal: return B * y + C;
        case Vertical: return A * x + C;
        default: return std::nanf("");
        }
    }
};

// Edge i runs from point i-1 to point i; its value is positive to the left of that walk.
std::vector<SPolygonEdge> MakePolygonEdges(const std::vector<SPointF>& points);
// The fully saturated colour of a hue in sextants (0 red, 2 green, 4 blue).
colorpicker::SRGBf HueToRGB(float h);
// Floor and ceiling with the pickers' tolerance of 1e-8.
int32_t PickerFloor(double x);
int32_t PickerCeil(double x);

class ZTColorPickerCtrl::Impl : public std::enable_shared_from_this<ZTColorPickerCtrl::Impl> {
public:
    enum SliderPart : int32_t { SliderPartNone = -1, SliderPartSlider = 0, SliderPartArea = 1 };

    static ZTIdentifier RedrawTimerId;
    static ZTIdentifier TrackTimerId;

    explicit Impl(ZTColorPickerCtrl* owner);
    virtual ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    virtual float GetSliderPosition();
    void SetSliderPosition(float position);
    virtual float GetSliderLength();
    virtual SliderPart HitTest(const SPointF& p) = 0;
    virtual SliderPart HitTestAt(const SPoint& viewPoint, double scale);
    virtual void SetColorSet(const std::shared_ptr<ZTColorSet>& set);
    virtual bool IsModeSupported(int32_t mode) = 0;
    virtual float GetSliderWidth();
    virtual std::vector<SPointF> GetSliderMarkerPolygon();
    virtual float GetAreaMarkerRadius();
    virtual SRect GetSliderMarkerBounds();
    virtual SRect GetAreaMarkerBounds();
    virtual void SetValueFromPoint(const SPointF& p, SliderPart part, bool reRender) = 0;
    virtual SPointF GetMarkerPosition(SliderPart part);
    virtual SPointF GetSliderPoint(float value) = 0;
    virtual float GetSliderValue(const SPointF& p) = 0;
    virtual SPointF GetAreaPoint(const SPointF& uv) = 0;
    virtual SPointF GetAreaValues(const SPointF& p) = 0;
    virtual void DragSlider(const SPointF& p, bool first);
    virtual void DragArea(const SPointF& p, bool first);
    virtual void RenderSlider() = 0;
    virtual void RenderArea() = 0;
    virtual void DrawSliderMarker(ZTGraphicContext& gc);
    virtual void DrawAreaMarker(ZTGraphicContext& gc);

    float GetScale() const;
    int32_t GetMode() const noexcept { return m_mode; }
    void SetMode(int32_t mode) { m_mode = mode; }

    ZTRGBColor GetRGBColor() const;
    ZTHSVColor GetHSVColor() const;
    ZTHLSColor GetHLSColor() const;
    void SetRGBColor(const ZTRGBColor& color);
    void SetHSVColor(const ZTHSVColor& color);
    void SetHLSColor(const ZTHLSColor& color);

    SliderPart MouseDown(const SPoint& viewPoint, double scale);
    SliderPart MouseMove(const SPoint& viewPoint, double scale);
    SliderPart GestureBegin(const SPoint& viewPoint, double scale);
    SliderPart GestureMove(const SPoint& viewPoint, double scale);
    void GestureEnd();
    void EndDrag() noexcept { m_activePart = SliderPartNone; }
    SliderPart GetActivePart() const noexcept { return m_activePart; }

    void Track(const SPointF& point, SliderPart part);
    void UpdateImages(bool now);
    void SetLayout(const SRect& viewRect, double scale);
    void Draw(ZTGraphicContext& gc);

    float GetSliderValueNumber() const noexcept { return m_slider; }
    float GetU() const noexcept { return m_u; }
    float GetV() const noexcept { return m_v; }
    int32_t GetImageWidth() const noexcept { return m_width; }
    int32_t GetImageHeight() const noexcept { return m_height; }
    const std::shared_ptr<ZTVOffscreen>& GetImage() const noexcept { return m_image; }
    const SRect& GetViewRect() const noexcept { return m_viewRect; }
    SPointF ToImagePoint(const SPoint& viewPoint, double scale) const;

protected:
    // The three numbers, for the kinds.
    float m_slider = 0;
    float m_u = 0;
    float m_v = 0;
    int32_t m_areaDrag = 1;
    int32_t m_liveTrack = 1;

    ZTColorPickerCtrl* Owner() const noexcept { return m_owner; }
    const SPointF& GetLastGesturePoint() const noexcept { return m_lastGesturePoint; }
    // The slider value or the area values from an image point, nothing re-rendered.
    void StoreValueFromPoint(const SPointF& p, SliderPart part);
    const ZTRGBColor& GetBackgroundColor() const noexcept { return m_background; }
    colorpicker::SRGBf Background() const { return colorpicker::FromRGB(m_background); }
    static colorpicker::SRGBf Frame();
    void ClearImage();
    // Draws a temporary copy of the cached image's rectangle into the owner's view, scaled.
    void DrawImagePart(ZTGraphicContext& gc, ZTVOffscreen& part, const SRect& bounds, int32_t mode);
    std::shared_ptr<ZTVOffscreen> CopyImagePart(const SRect& bounds);

private:
    void StoreComponents(float c0, float c1, float c2);
    void Notify();
    void Invalidate();

    ZTColorPickerCtrl* m_owner;
    int32_t m_mode = 0;
    int32_t m_updating = 0;
    SliderPart m_activePart = SliderPartNone;
    ZTTimer m_timer;
    SPointF m_lastGesturePoint;
    int32_t m_gestureBegun = 0;
    ZTRGBColor m_background;
    SRect m_viewRect{0, 0, 0, 0};
    int32_t m_width = 1;
    int32_t m_height = 1;
    std::shared_ptr<ZTVOffscreen> m_image;
};

} // namespace Zantor

namespace Zantor {
// The kinds other than bar and square (rings, disc, swatch); empty for a mode none serves.
std::shared_ptr<ZTColorPickerCtrl::Impl> MakeOtherPickerKind(int32_t mode, ZTColorPickerCtrl* owner);
} // namespace Zantor
