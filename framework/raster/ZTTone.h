#pragma once
// Screen tone settings and the per-call draw parameters the work data is built for.
#include <cmath>
#include <cstdint>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTTone {
public:
    virtual ~ZTTone() = default;

    int32_t densitySource = 1; // 1 fixed, 3 from the source's lightness
    int32_t displayMode = 1;   // 1 standard, 2 grey preview, 3 reduced-view adaptive
    int32_t screeningType = 1; // dot shape 1..24; 7 is noise
    int32_t density = 30;
    double lineCount = 60.0;
    int32_t angle = 45;
    int32_t angleIsAbsolute = 1;
    int32_t rotation = 0;
    int32_t densityMultiplier = 256;
    int32_t useDensityMultiplier = 0;
    int32_t noiseSize = 100;
    int32_t noiseStretch = 0;
    int32_t followViewScale = 1;
    double resolution = 600.0;
};

constexpr int32_t kToneNoiseType = 7;

// The finest resolution screens are drawn at, twice the 1200 dots an inch of fine print line art: a
// resolution above it (a stored or typed value of any size) draws as this one, since the cell of one dot
// grows with its square and would run to millions of pixels and gigabytes for every block.
constexpr double kToneMostResolution = 2400.0;
// Finite values above the finest are taken as the finest; others stay as given (those that are no
// number, infinite or not above zero draw flat).
inline double BoundToneResolution(double resolution) noexcept {
    return std::isfinite(resolution) && resolution > kToneMostResolution ? kToneMostResolution : resolution;
}

struct SToneDrawParam {
    SRect blockRect{0, 0, 0, 0}; // the target block being drawn
    double originX = 0.0;
    double originY = 0.0;
    double scalePercent = 100.0;
    int32_t bilevelOutput = 0; // 2 for hard-edged two-level output
    int32_t outputMode = 2;    // 1 grey on white inside the source's coverage, 2 alpha
    int32_t orderedDither = 0;
};

} // namespace Zantor
