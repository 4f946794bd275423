#pragma once
// Dot shapes of the tone screen as the tables the pixel writers read: a coverage mask of one cell at one
// density, and a threshold matrix giving every pixel of the cell the level 0..4096 at which it turns to ink.
#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/raster/ZTToneWorkData.h"

namespace Zantor {

constexpr uint8_t kToneInk = 0;
constexpr uint8_t kTonePaper = 255;
constexpr int32_t kToneFullLevel = 4096;
constexpr int32_t kToneUnassigned = 4097;

enum ToneShape : int32_t {
    kToneCircle = 1,
    kToneSquare = 2,
    kToneDiamond = 3,
    kToneLine = 4,
    kToneWhiteSquare = 5,
    kToneEllipse = 6,
    kToneFirstProfile = 8,
    kToneLastProfile = 24,
};

// A profile shape's outline: radius factors over one angular period of `period` whole degrees, stored for
// half of it and mirrored, turned by `offset` degrees.
struct SToneProfile {
    int32_t type;
    int32_t offset;
    int32_t period;
    const double* factors;
};
// Null for a type without a profile.
const SToneProfile* ToneProfileTable(int32_t type) noexcept;
// The factor at index k, any integer, taken modulo the period and mirrored.
double ToneProfileFactor(const SToneProfile& profile, int32_t k) noexcept;

// The geometry a shape sees: its cell on the tile, the period and the full screen angle.
struct SToneShapeCell {
    const SToneCellLayout* layout = nullptr;
    double period = 0.0;
    int32_t angle = 0; // the full effective angle: lines see more than the lattice does
};

// One byte per tile pixel, 0 ink and 255 paper, with round(density x inside pixels) inked; false for a
// shape without a mask or when the buffer cannot be allocated.
bool BuildToneCoverage(const SToneShapeCell& cell, int32_t shape, double density, std::vector<uint8_t>& coverage);
// The same mask with soft edges: built at four times the cell and averaged over each pixel's 16 sub-pixels
// inside the large cell.
bool BuildToneSmoothCoverage(const SToneShapeCell& cell, int32_t shape, double density, std::vector<uint8_t>& coverage);
// Levels 0..4096 for the inside pixels, 4097 outside; false for a shape without a matrix or when the buffer
// cannot be allocated.
bool BuildToneThresholds(const SToneShapeCell& cell, int32_t shape, std::vector<int32_t>& thresholds);
// The spot test of large cells. Sizes per level 0..4096 for the simple shapes (false otherwise); the test
// takes the pixel's position in the cell's axes, shifted by -0.1 for the round shapes.
double ToneCircleFactor(int32_t level) noexcept;
bool BuildToneSpotSizes(int32_t shape, double period, std::vector<double>& sizes);
// Whether the spot test takes the shifted positions.
bool ToneSpotShifted(int32_t shape) noexcept;
bool ToneProfileSpotInk(const SToneProfile& profile, int32_t level, double size, double period, double u,
                        double v) noexcept;
// Inline: the spot kind asks once per pixel, and for a constant shape the choice folds away.
[[gnu::always_inline]] inline bool ToneSpotInk(int32_t shape, int32_t level, double size, double period, int32_t angle, double u,
                        double v) noexcept {
    if (level <= 0) return false;
    if (level >= kToneFullLevel) return true;
    constexpr double kTolerance = 1e-7;
    switch (shape) {
    case kToneCircle:
    case kToneEllipse: {
        const double h = period / 2.0, k = shape == kToneEllipse ? 0.75 : 1.0;
        const double su = k * u;
        auto clearOfCorners = [&] {
            for (const double cu : {h, -h})
                for (const double cv : {h, -h}) {
                    const double du = k * (u - cu), dv = v - cv;
                    if (du * du + dv * dv < size) return false;
                }
            return true;
        };
        // One dot, the dot inside the diamond, white corners, the corners alone.
        if (level <= 1607) return su * su + v * v < size;
        const bool inDiamond = std::fabs(u) + std::fabs(v) < h;
        if (level <= 2047) return su * su + v * v < size && inDiamond;
        if (level <= 2486) return inDiamond || clearOfCorners();
        return clearOfCorners();
    }
    case kToneSquare:
        return std::fabs(u) < size + kTolerance && std::fabs(v) < size + kTolerance;
    case kToneWhiteSquare:
        return !(std::fabs(u) < size + kTolerance && std::fabs(v) < size + kTolerance);
    case kToneDiamond:
        return std::fabs(u) + std::fabs(v) < size + kTolerance;
    case kToneLine:
        return ((angle % 180) + 180) % 180 <= 89 ? std::fabs(v) < size : std::fabs(u) < size;
    default:
        if (const SToneProfile* profile = ToneProfileTable(shape))
            return ToneProfileSpotInk(*profile, level, size, period, u, v);
        return false;
    }
}
// How many inside pixels are ink at level j, for j = 0..4096.
std::vector<int32_t> ToneLevelTargets(int32_t insidePixels);

} // namespace Zantor
