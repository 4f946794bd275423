#pragma once
// The cached screen geometry of one view level: period, integer cell lattice, drawing kind and the per-cell
// tables the pixel writers walk. The rotated cell sits on a square tile of side a + b; pixels of the tile
// outside the cell belong to neighbouring cells and are reached through the links.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/raster/ZTTone.h"

namespace Zantor {

// Integer nearest to x, halves away from zero.
int32_t ToneNearest(double x) noexcept;

constexpr uint8_t kToneOutside = 255;
constexpr uint8_t kToneInside = 253;
constexpr uint8_t kToneInner = 254; // inside, and inside the square through the sides' midpoints

enum ToneDrawKind : int32_t {
    kToneFlat = 1,
    kToneHardMask = 2,
    kToneSmoothMask = 3,
    kToneThresholds = 4,
    kToneSpot = 5,
    kToneHardNoise = 6,
    kToneSmoothNoise = 7,
};

struct SToneCellLayout {
    int32_t cellA = 0;
    int32_t cellB = 0;
    int32_t width = 0;
    int32_t pixelCount = 0;
    double originX = 0.0;
    double originY = 0.0;
    double corners[4][2] = {};      // cell-centred, counter-clockwise from (-a - -b) / 2
    double innerCorners[4][2] = {}; // the side midpoints
    double slopeAlong = 0.0;        // b / a (0 for an axis-aligned cell)
    double slopeAcross = 0.0;       // -a / b (0 for an axis-aligned cell)
    std::vector<uint8_t> mask;

    bool OnTile(int64_t x, int64_t y) const noexcept { return x >= 0 && y >= 0 && x < width && y < width; }
    bool Inside(int64_t x, int64_t y) const noexcept { return mask[size_t(y * width + x)] != kToneOutside; }
};

// Lays out the cell spanned by (a, b) and (-b, a) and its mask; false when the vector is empty or the tile
// cannot be allocated.
bool BuildToneCellLayout(int32_t a, int32_t b, SToneCellLayout& layout);
// The right and down neighbour of every tile pixel inside the periodic screen; false when some link
// cannot be found.
bool BuildToneLinks(const SToneCellLayout& layout, std::vector<int32_t>& rightLinks, std::vector<int32_t>& downLinks);

// The 256 x 256 offset table of the noise kinds: row j adds a bias to every level k.
void BuildToneNoiseOffsets(std::vector<uint8_t>& table);

class ZTToneWorkData {
public:
    ZTToneWorkData();
    virtual ~ZTToneWorkData() = default;

    void Clear();
    // Period, view adaptation, density, cell vector, drawing kind, supercell and the noise table; false when
    // the noise table cannot be allocated.
    bool BuildGeometry(const ZTTone& tone, const SToneDrawParam& param);
    // The layout and links of the vector (a, b), for the kinds that tile; false leaves the block dirty.
    bool BuildCellTables(int32_t a, int32_t b);
    // Lays m x m copies of one cell's thresholds (on the layout of the cell vector) onto the supercell's tile
    // with the vector (m a, m b), each copy raised by its place in the supercell's order, and links that tile.
    bool AssembleSupercell(const std::vector<int32_t>& cellThresholds, int32_t m);
    // Every tile pixel's position in the cell's axes, as is and shifted by -0.1 before the turn.
    bool BuildSpotPositions();
    // The tile index of target pixel (x, y) with the screen origin (ox, oy) in target pixels; -1 when the
    // pixel cannot be placed.
    int32_t LocatePixel(int64_t x, int64_t y, int64_t ox, int64_t oy) const noexcept;

    bool dirty = true;
    double period = 0.0;
    int32_t density = 0;
    int32_t effectiveAngle = 0;
    double rotationSin = 0.0;
    double rotationCos = 1.0;
    double cellSin = 0.0;
    double cellCos = 0.0;
    int32_t cellA = 0;
    int32_t cellB = 0;
    int32_t drawKind = 0;
    int32_t screeningType = 0;
    int32_t smoothing = 0;
    int32_t supercell = 1;
    int32_t supersample = 1;
    bool tooFine = false;
    SToneCellLayout layout;
    std::vector<int32_t> rightLinks;
    std::vector<int32_t> downLinks;
    std::vector<uint8_t> coverage;
    std::vector<int32_t> thresholds;
    std::vector<double> spotSize;
    std::vector<double> offsetPositions; // u, v per tile pixel
    std::vector<double> centrePositions;
    std::vector<uint8_t> noiseTable;
    SToneDrawParam builtWith;

private:
    void QuantiseCell(double angleDegrees);
};

} // namespace Zantor
