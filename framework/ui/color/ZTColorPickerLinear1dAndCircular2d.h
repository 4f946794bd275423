#pragma once
// The picker kind of a vertical bar (value or lightness) beside a disc of hue and saturation (modes 15
// to 17). It shares the bar mapping of the bar-and-square kind.
#include "framework/ui/color/ZTColorPickerLinear1dAndRectangular2d.h"

namespace Zantor {

class ZTColorPickerLinear1dAndCircular2d : public ZTColorPickerLinear1dAndRectangular2d {
public:
    static std::shared_ptr<ZTColorPickerLinear1dAndCircular2d> Create(ZTColorPickerCtrl* owner);
    explicit ZTColorPickerLinear1dAndCircular2d(ZTColorPickerCtrl* owner);
    ~ZTColorPickerLinear1dAndCircular2d() override;

    void GetDisc(SPointF& center, float& radius);

    SliderPart HitTest(const SPointF& p) override;
    bool IsModeSupported(int32_t mode) override { return mode >= 15 && mode <= 17; }
    SPointF GetAreaPoint(const SPointF& uv) override;
    SPointF GetAreaValues(const SPointF& p) override;
    void RenderSlider() override;
    void RenderArea() override;
};

} // namespace Zantor
