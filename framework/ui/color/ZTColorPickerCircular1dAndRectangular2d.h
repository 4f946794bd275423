#pragma once
// The picker kind of a hue ring around a triangle (mode 0, HLS) or a square (modes 1 and 2, HSV).
#include "framework/ui/color/ZTColorPickerImpl.h"

namespace Zantor {

// The hue's angle on the ring and the disc: red at -150 degrees, growing clockwise on screen.
float HueAngle(float hue);
// The hue of a direction, in [0, 1).
float HueOfDirection(float dx, float dy);
// The bounds of a list of points: (min x, min y, max x, max y).
void GetPointsBounds(const std::vector<SPointF>& points, float& minX, float& minY, float& maxX, float& maxY);

class ZTColorPickerCircular1dAndRectangular2d : public ZTColorPickerCtrl::Impl {
public:
    static std::shared_ptr<ZTColorPickerCircular1dAndRectangular2d> Create(ZTColorPickerCtrl* owner);
    explicit ZTColorPickerCircular1dAndRectangular2d(ZTColorPickerCtrl* owner);
    ~ZTColorPickerCircular1dAndRectangular2d() override;

    float GetRingOuterRadius();
    float GetRingInnerRadius();
    float GetAreaRadius();
    SPointF GetCenter();
    std::vector<SPointF> GetAreaPolygon();

    SliderPart HitTest(const SPointF& p) override;
    bool IsModeSupported(int32_t mode) override { return mode >= 0 && mode <= 2; }
    std::vector<SPointF> GetSliderMarkerPolygon() override;
    void SetValueFromPoint(const SPointF& p, SliderPart part, bool reRender) override;
    SPointF GetSliderPoint(float value) override;
    float GetSliderValue(const SPointF& p) override;
    SPointF GetAreaPoint(const SPointF& uv) override;
    SPointF GetAreaValues(const SPointF& p) override;
    void RenderSlider() override;
    void RenderArea() override;
    void RenderTriangle();
    void RenderSquare();
};

} // namespace Zantor
