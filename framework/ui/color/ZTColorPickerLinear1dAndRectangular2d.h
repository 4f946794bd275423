#pragma once
// The picker kind of a vertical gradient bar beside a square (modes 3 to 14).
#include "framework/ui/color/ZTColorPickerImpl.h"

namespace Zantor {

struct SRectF {
    float left = 0, top = 0, right = 0, bottom = 0;
};

class ZTColorPickerLinear1dAndRectangular2d : public ZTColorPickerCtrl::Impl {
public:
    static std::shared_ptr<ZTColorPickerLinear1dAndRectangular2d> Create(ZTColorPickerCtrl* owner);
    explicit ZTColorPickerLinear1dAndRectangular2d(ZTColorPickerCtrl* owner);
    ~ZTColorPickerLinear1dAndRectangular2d() override;

    // The bar, then the square, in image pixels.
    void GetLayout(SRectF& bar, SRectF& square);

    SliderPart HitTest(const SPointF& p) override;
    bool IsModeSupported(int32_t mode) override { return mode >= 3 && mode <= 14; }
    void SetValueFromPoint(const SPointF& p, SliderPart part, bool reRender) override;
    SPointF GetSliderPoint(float value) override;
    float GetSliderValue(const SPointF& p) override;
    SPointF GetAreaPoint(const SPointF& uv) override;
    SPointF GetAreaValues(const SPointF& p) override;
    void RenderSlider() override;
    void RenderArea() override;
};

// A divisor that is zero or not finite leaves the value where it was.
inline float SafeRatio(float numerator, float denominator, float fallback) {
    const float r = numerator / denominator;
    return denominator != 0 && std::isfinite(r) ? r : fallback;
}

} // namespace Zantor
