#pragma once
// The settings records of the adjustment kinds and the row segment the span kernels walk. Levels and
// curves share their layouts with the tone records that documents already store.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "framework/foundation/ZTColor.h"
#include "framework/graphics/color/ZTToneCurves.h"

namespace Zantor {

class ZTGradation;

// One row segment: the bytes from one pixel to the next in each plane, then the pixel count.
struct SColspan {
    int32_t destinationColorStep = 0;
    int32_t destinationAlphaStep = 0;
    int32_t sourceColorStep = 0;
    int32_t sourceAlphaStep = 0;
    int32_t count = 0;
};

struct SAdjustmentBrightnessAndContrast {
    int32_t brightness = 0;
    int32_t contrast = 0;
};

// Entry 0 the master, 1 to 3 red, green, blue.
using SAdjustmentLevels = SToneLevels;
// Curve 0 the master, 1 to 3 red, green, blue.
using SAdjustmentCurves = SToneCurves;

// Degrees and percentages as the user set them.
struct SAdjustmentHSV {
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t value = 0;
};

// -100..100 each, on the cyan-red, magenta-green and yellow-blue axes.
struct SAdjustmentColorBalance {
    int32_t preserveLuminosity = 1;
    int32_t shadows[3] = {0, 0, 0};
    int32_t midtones[3] = {0, 0, 0};
    int32_t highlights[3] = {0, 0, 0};
};

struct SAdjustmentInvert {};

struct SAdjustmentPosterize {
    int32_t levelCount = 0;
};

struct SAdjustmentThreshold {
    int32_t threshold = 127;
};

// Copies own their gradation: a copy of the nodes, never the same object.
struct SAdjustmentGradientMap {
    std::shared_ptr<ZTGradation> gradation;

    SAdjustmentGradientMap() = default;
    SAdjustmentGradientMap(const SAdjustmentGradientMap& other);
    // From a record without a gradation nothing changes.
    SAdjustmentGradientMap& operator=(const SAdjustmentGradientMap& other);
    SAdjustmentGradientMap(SAdjustmentGradientMap&&) noexcept = default;
    SAdjustmentGradientMap& operator=(SAdjustmentGradientMap&&) noexcept = default;
    ~SAdjustmentGradientMap() = default;
};

struct SAdjustmentTextureMap {};

struct SAdjustmentGrayscale {};

struct SAdjustmentBinaryTrace {
    // A hue range with the least saturation and value a colour needs to fall in it. Hues are shares of
    // the circle at full scale; a range with to below from runs across hue 0.
    struct ChannelParam {
        ZTChannel hueFrom;
        ZTChannel hueTo;
        ZTChannel minimumSaturation;
        ZTChannel minimumValue;

        bool Contains(const ZTHSVColor& color) const;
    };

    uint8_t darkColorEnabled = 0;
    ZTChannel darkThreshold;
    ZTRGBColor darkColor;
    // Later pairs win where ranges overlap.
    std::vector<std::pair<ChannelParam, ZTRGBColor>> channels;
    // 0: a pixel is seen over white before it is classified.
    uint8_t keepTransparency = 0;
};

} // namespace Zantor
