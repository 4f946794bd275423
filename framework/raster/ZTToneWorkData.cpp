/*
 * Turns a tone's settings and the view scale into the tables from which a repeating screen is
 * drawn. BuildGeometry settles the period, snaps the cell to a whole-number vector and picks the
 * drawing kind. The tiling kinds then need BuildCellTables, and AssembleSupercell and
 * BuildSpotPositions work on the layout that call leaves behind. Because the screen repeats by (a,
 * b) and (-b, a), one square tile with right and down links stands for the whole plane.
 * LocatePixel finds where on that tile a target pixel lies.
 */
#include "framework/raster/ZTToneWorkData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

namespace Zantor {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Larger vectors cannot make a tile anyone could allocate; keeping them here keeps the products in 64 bits.
constexpr int32_t kLargestComponent = 1 << 20;
// Tiles beyond this come only from an absurd resolution; their tables would run to gigabytes that the
// system may promise and then fail to deliver.
constexpr int64_t kLargestTile = int64_t(1) << 26;

// Rounds toward minus infinity, where C++ division rounds toward zero: FloorDiv(-3, 5) gives -1,
// not 0. LocatePixel needs this to number the cells left of and above the origin.
int64_t FloorDiv(int64_t n, int64_t d) noexcept {
    const int64_t q = n / d;
    return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}

// The added 90 turns -30 into 60. A square lattice repeats after a quarter turn, and in 0..89 sine
// and cosine are not negative, as BuildToneCellLayout demands of a and b.
int32_t AngleModulo90(int32_t degrees) noexcept { return ((degrees % 90) + 90) % 90; }

} // namespace

int32_t ToneNearest(double x) noexcept {
    if (!std::isfinite(x)) return 0;
    const double r = std::round(x); // halves away from zero
    if (r > kLargestComponent) return kLargestComponent;
    if (r < -kLargestComponent) return -kLargestComponent;
    return int32_t(r);
}

bool BuildToneCellLayout(int32_t a, int32_t b, SToneCellLayout& layout) {
    layout = SToneCellLayout{};
    if (a < 0 || b < 0 || a + b < 1) return false;
    const int64_t w = int64_t(a) + b;
    const int64_t count = w * w;
    // 2^26 pixels means a side of at most 8192, and it lets every tile index fit in int32_t.
    if (count > kLargestTile) return false;
    try {
        layout.mask.assign(size_t(count), kToneOutside);
    } catch (const std::bad_alloc&) {
        return false;
    }
    layout.cellA = a;
    layout.cellB = b;
    layout.width = int32_t(w);
    layout.pixelCount = int32_t(count);
    layout.originX = -double(w) / 2.0;
    layout.originY = layout.originX;
    const double ha = a / 2.0, hb = b / 2.0;
    const double corners[4][2] = {{-ha + hb, -hb - ha}, {ha + hb, hb - ha}, {ha - hb, hb + ha}, {-ha - hb, -hb + ha}};
    const double inner[4][2] = {{ha, hb}, {-hb, ha}, {-ha, -hb}, {hb, -ha}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 2; ++k) {
            layout.corners[i][k] = corners[i][k];
            layout.innerCorners[i][k] = inner[i][k];
        }
    layout.slopeAlong = a != 0 ? double(b) / a : 0.0;
    layout.slopeAcross = b != 0 ? -double(a) / b : 0.0;
    // Doubled cell-centred coordinates keep the half-pixel origin exact. The cell is half-open so that the
    // tiles of neighbouring cells never share a pixel.
    const int64_t d = int64_t(a) * a + int64_t(b) * b;
    // along and across are projections on the cell's two sides, scaled so that the edges lie at -d
    // and d. With (2, 1) the tile is 3 x 3 and d is 5; the pixels kept are (1, 0), (1, 1), (2, 1),
    // (1, 2) and (2, 2), exactly the a * a + b * b pixels of one cell.
    for (int64_t y = 0; y < w; ++y) {
        const int64_t qy = 2 * y - w;
        for (int64_t x = 0; x < w; ++x) {
            const int64_t qx = 2 * x - w;
            const int64_t along = qx * a + qy * b;
            const int64_t across = qy * a - qx * b;
            // With a = 0 the second side points to -x: its closed edge has to be the one on the tile.
            const bool acrossOut = a == 0 ? (across <= -d || across > d) : (across < -d || across >= d);
            if (along < -d || along >= d || acrossOut) continue;
            layout.mask[size_t(y * w + x)] =
                (std::llabs(along) + std::llabs(across) <= d) ? kToneInner : kToneInside;
        }
    }
    return true;
}

// A step that leaves the cell is moved by a lattice vector to the equivalent pixel. With the
// vector (2, 1), the right neighbour of pixel (2, 1) is (3, 1), off the tile; shifting by (-2, -1)
// gives (1, 0), so link 5 holds 1. cellA and cellB must be the repeat of the mask.
bool BuildToneLinks(const SToneCellLayout& layout, std::vector<int32_t>& rightLinks, std::vector<int32_t>& downLinks) {
    const int64_t a = layout.cellA, b = layout.cellB, w = layout.width;
    if (w <= 0) return false;
    const int64_t shifts[4][2] = {{b, -a}, {a, b}, {-b, a}, {-a, -b}};
    // The first translate of (x, y) on the tile, whatever its side of the cell.
    auto translate = [&](int64_t& x, int64_t& y) {
        for (const auto& s : shifts)
            if (layout.OnTile(x + s[0], y + s[1])) {
                x += s[0];
                y += s[1];
                return true;
            }
        return false;
    };
    auto settle = [&](int64_t x, int64_t y, bool secondTry) -> int64_t {
        // OnTile has to come first, since Inside indexes the mask without a range check.
        if (layout.OnTile(x, y) && layout.Inside(x, y)) return y * w + x;
        if (!translate(x, y)) return -1;
        if (layout.Inside(x, y)) return y * w + x;
        if (!secondTry) return -1;
        for (const auto& s : shifts)
            if (layout.OnTile(x + s[0], y + s[1]) && layout.Inside(x + s[0], y + s[1])) return (y + s[1]) * w + x + s[0];
        return -1;
    };
    try {
        rightLinks.assign(size_t(layout.pixelCount), 0);
        downLinks.assign(size_t(layout.pixelCount), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int64_t y = 0; y < w; ++y)
        for (int64_t x = 0; x < w; ++x) {
            int64_t hx = x, hy = y;
            // A pixel outside the cell is first swapped for an equivalent one on the tile and
            // takes that pixel's neighbours, so every entry gets a valid index.
            if (!layout.Inside(x, y) && !translate(hx, hy)) return false;
            const int64_t right = settle(hx + 1, hy, false);
            const int64_t down = settle(hx, hy + 1, true);
            if (right < 0 || down < 0) return false;
            rightLinks[size_t(y * w + x)] = int32_t(right);
            downLinks[size_t(y * w + x)] = int32_t(down);
        }
    return true;
}

void BuildToneNoiseOffsets(std::vector<uint8_t>& table) {
    table.resize(256 * 256);
    for (int32_t j = 0; j < 256; ++j) {
        // Each of the two passes adds bias / 128 rounded, which is 1 in size once the bias reaches
        // 64: row 0 goes 128, 129, 130, row 255 goes -127, -128, -129, and row 100 keeps 28.
        int32_t bias = 128 - j;
        if (bias != 0)
            for (int step = 0; step < 2; ++step) bias += ToneNearest(bias / 128.0);
        for (int32_t k = 0; k < 256; ++k) table[size_t(j * 256 + k)] = uint8_t(std::clamp(k + bias, 0, 255));
    }
}

ZTToneWorkData::ZTToneWorkData() { Clear(); }

void ZTToneWorkData::Clear() {
    period = 0.0;
    density = 0;
    effectiveAngle = 0;
    rotationSin = 0.0;
    rotationCos = 1.0;
    cellSin = cellCos = 0.0;
    cellA = cellB = 0;
    drawKind = 0;
    screeningType = 0;
    smoothing = 0;
    supercell = 1;
    supersample = 1;
    tooFine = false;
    layout = SToneCellLayout{};
    // Swapping with an empty vector gives the memory back, which clear() would keep as capacity.
    for (auto* v : {&rightLinks, &downLinks, &thresholds}) std::vector<int32_t>().swap(*v);
    std::vector<uint8_t>().swap(coverage);
    std::vector<uint8_t>().swap(noiseTable);
    for (auto* v : {&spotSize, &offsetPositions, &centrePositions}) std::vector<double>().swap(*v);
    builtWith = SToneDrawParam{};
    dirty = true;
}

// Takes period, sine and cosine from the snapped vector, so that later tables agree with the
// lattice really drawn. A period of 4 at 45 degrees gives 2.83 on each axis, hence the vector (3,
// 3), a period of 4.24 and a sine of 0.7071.
void ZTToneWorkData::QuantiseCell(double angleDegrees) {
    const double t = AngleModulo90(int32_t(angleDegrees)) * kPi / 180.0;
    cellA = ToneNearest(period * std::cos(t));
    cellB = ToneNearest(period * std::sin(t));
    // The floor of 1 keeps the two divisions below defined for the vector (0, 0).
    period = std::max(1.0, std::sqrt(double(cellA) * cellA + double(cellB) * cellB));
    cellSin = ToneNearest(cellB / period * 10000.0) / 10000.0;
    cellCos = ToneNearest(cellA / period * 10000.0) / 10000.0;
}

bool ZTToneWorkData::BuildGeometry(const ZTTone& tone, const SToneDrawParam& param) {
    builtWith = param;
    screeningType = tone.screeningType;
    effectiveAngle = tone.angleIsAbsolute ? tone.angle : tone.angle + tone.rotation;
    rotationSin = std::sin(tone.rotation * kPi / 180.0);
    rotationCos = std::cos(tone.rotation * kPi / 180.0);
    const bool bilevel = param.bilevelOutput != 0;
    const bool imageDensity = tone.densitySource == 3;
    const bool noise = screeningType == kToneNoiseType;

    period = tone.resolution / tone.lineCount;
    if (tone.followViewScale) period *= param.scalePercent / 100.0;
    supersample = 1;
    supercell = 1;
    tooFine = false;
    // A screen too fine for a reduced view is built two or five times larger and averaged down by
    // the writers: a period of 1.5 becomes 7.5 with five sub-pixels a side. At 1.0 or below the
    // tone is drawn flat.
    if (tone.displayMode == 3 && !bilevel && param.scalePercent < 100.0 && !noise) {
        if (period > 2.0 && period <= 4.0 && imageDensity) {
            supersample = 2;
            period *= 2.0;
        } else if (period > 1.0 && period <= 2.0) {
            supersample = 5;
            period *= 5.0;
        } else if (period <= 1.0) {
            tooFine = true;
        }
    }

    density = tone.density;
    if (tone.useDensityMultiplier) density = int32_t(std::clamp<int64_t>(int64_t(density) * tone.densityMultiplier / 256, 0, 100));

    // Noise has no cell: its angle stays unquantised, and cellA and cellB are left untouched.
    if (noise) {
        const double t = AngleModulo90(effectiveAngle) * kPi / 180.0;
        cellSin = std::sin(t);
        cellCos = std::cos(t);
        const double grain = tone.resolution / 600.0 * param.scalePercent / 100.0 * tone.noiseSize / 100.0;
        drawKind = (!bilevel && grain < 0.5) || (tone.displayMode == 2 && !bilevel) ? kToneSmoothNoise : kToneHardNoise;
        smoothing = drawKind == kToneSmoothNoise;
        try {
            BuildToneNoiseOffsets(noiseTable);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // Must be taken before QuantiseCell, which turns an infinite or NaN period into an ordinary 1
    // and so hides it.
    const bool finite = std::isfinite(period);
    QuantiseCell(effectiveAngle);
    // The raised period is quantised again, so it need not end at 3: at 45 degrees the vector is
    // (2, 2) and the period about 2.83.
    auto raiseForBilevel = [&] {
        if (period <= 3.0) {
            period = 3.0;
            QuantiseCell(effectiveAngle);
        }
    };
    auto matrixOrSpot = [&] { return period > 20.0 ? kToneSpot : kToneThresholds; };
    if (tone.displayMode == 2 && bilevel) {
        period = 4.0;
        screeningType = 1;
        QuantiseCell(45);
        drawKind = imageDensity ? kToneThresholds : kToneHardMask;
    } else if (tone.displayMode == 2) {
        drawKind = kToneFlat;
    } else if (bilevel) {
        raiseForBilevel();
        drawKind = imageDensity ? matrixOrSpot() : kToneHardMask;
    } else if (tone.displayMode == 3) {
        drawKind = tooFine ? kToneFlat : imageDensity ? matrixOrSpot() : kToneSmoothMask;
    } else if (imageDensity) {
        drawKind = period <= 3.0 ? kToneFlat : matrixOrSpot();
    } else {
        drawKind = period <= 1.5 ? kToneFlat : kToneSmoothMask;
    }
    // An empty or undefined lattice has no tile to draw from.
    if (!finite || cellA + cellB < 1) drawKind = kToneFlat;
    // Small cells hold few pixels and so few levels; more copies make up for it. A 4 x 4 cell with
    // 4 x 4 copies and an 8 x 8 cell with 2 x 2 copies both reach 256 steps.
    if (drawKind == kToneThresholds)
        supercell = period > 6.0 ? 2 : period > 5.0 ? 3 : period > 2.0 ? 4 : 5;
    smoothing = drawKind == kToneSmoothMask;
    return true;
}

bool ZTToneWorkData::BuildCellTables(int32_t a, int32_t b) {
    return BuildToneCellLayout(a, b, layout) && BuildToneLinks(layout, rightLinks, downLinks);
}

bool ZTToneWorkData::AssembleSupercell(const std::vector<int32_t>& cellThresholds, int32_t m) {
    // Each table is a permutation of 1..m * m, read as row k, column l, and ranks the copies so
    // that they gain ink in turn.
    static const int32_t kOrder2[] = {1, 3, 4, 2};
    static const int32_t kOrder3[] = {1, 9, 3, 6, 5, 7, 4, 8, 2};
    static const int32_t kOrder4[] = {1, 9, 3, 11, 13, 5, 15, 7, 4, 12, 2, 10, 16, 8, 14, 6};
    static const int32_t kOrder5[] = {1,  9, 18, 3,  11, 13, 5,  22, 15, 7, 19, 23, 17,
                                      25, 21, 4, 12, 24, 2,  10, 16, 8,  20, 14, 6};
    static const int32_t kOne[] = {1};
    const int32_t* order = m == 2 ? kOrder2 : m == 3 ? kOrder3 : m == 4 ? kOrder4 : m == 5 ? kOrder5 : kOne;
    if (m < 1 || m > 5) return false;
    // A copy, because BuildToneCellLayout overwrites the member while the single cell's mask is
    // still needed. On entry the layout must be that of one cell.
    const SToneCellLayout cell = layout;
    if (cell.pixelCount <= 0 || cellThresholds.size() != size_t(cell.pixelCount)) return false;
    const int64_t a = cell.cellA, b = cell.cellB, w = cell.width;
    // The cells' tiles span (m - 1) (a + b) + w both ways: always square for this lattice.
    const int64_t spanX = (m - 1) * (a + b) + w, spanY = (m - 1) * (a + b) + w;
    if (spanX != spanY) return false;
    int32_t cellPixels = 0;
    for (const uint8_t v : cell.mask) cellPixels += v != kToneOutside;
    if (cellPixels == 0) return false;
    if (!BuildToneCellLayout(int32_t(m * a), int32_t(m * b), layout) || layout.width != spanX) return false;
    try {
        // 4097 lies above the 0..4096 that copies can hold and marks pixels no copy covers.
        thresholds.assign(size_t(layout.pixelCount), 4097);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The joined copies can have a stepped outline, unlike the large square just laid out, so the
    // mask is refilled from them.
    std::fill(layout.mask.begin(), layout.mask.end(), kToneOutside);
    // Splits one cell pixel's share of the range among the copies. With 16 pixels and m = 2 the
    // step is 64 and the raises are 0, 128, 192 and 64, all under the share of 256.
    const double step = 4096.0 / (double(cellPixels) * m * m);
    for (int64_t k = 0; k < m; ++k)
        for (int64_t l = 0; l < m; ++l) {
            // Copy (k, l) sits at l (a, b) + k (-b, a); the extra (m - 1) b brings the leftmost
            // copy to x = 0.
            const int64_t offX = l * a - k * b + (m - 1) * b, offY = l * b + k * a;
            const int32_t raise = ToneNearest(step * (order[k * m + l] - 1));
            for (int64_t y = 0; y < w; ++y)
                for (int64_t x = 0; x < w; ++x) {
                    const size_t from = size_t(y * w + x);
                    // The copies' tiles overlap, so writing outside pixels would wipe out what
                    // another copy has put there.
                    if (cell.mask[from] == kToneOutside) continue;
                    const size_t to = size_t((y + offY) * layout.width + x + offX);
                    layout.mask[to] = cell.mask[from];
                    thresholds[to] = std::clamp(cellThresholds[from] + raise, 0, 4096);
                }
        }
    return BuildToneLinks(layout, rightLinks, downLinks);
}

bool ZTToneWorkData::BuildSpotPositions() {
    const int32_t w = layout.width;
    try {
        centrePositions.assign(size_t(layout.pixelCount) * 2, 0.0);
        offsetPositions.assign(size_t(layout.pixelCount) * 2, 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t y = 0; y < w; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 2;
            const double X = x - w / 2.0, Y = y - w / 2.0;
            centrePositions[i] = cellCos * X + cellSin * Y;
            centrePositions[i + 1] = cellCos * Y - cellSin * X;
            offsetPositions[i] = cellCos * (X - 0.1) + cellSin * (Y - 0.1);
            offsetPositions[i + 1] = cellCos * (Y - 0.1) - cellSin * (X - 0.1);
        }
    return true;
}

int32_t ZTToneWorkData::LocatePixel(int64_t x, int64_t y, int64_t ox, int64_t oy) const noexcept {
    const int64_t a = layout.cellA, b = layout.cellB;
    const int64_t d = a * a + b * b;
    if (d <= 0) return -1;
    const int64_t dx = x - ox, dy = y - oy;
    // u and v count whole cells along (a, b) and (-b, a). With the vector (2, 1) and the origin at
    // 0, pixel (3, 0) gives u = 1 and v = -1, so tx = 3 - 2 = 1, ty = 2 - 1 = 1 and the tile index
    // is 4.
    const int64_t u = FloorDiv(dx * a + dy * b, d);
    const int64_t v = FloorDiv(dy * a - dx * b, d);
    int64_t tx = b * (v + 1) + dx - a * u;
    int64_t ty = dy - a * v - b * u;
    // The mask's outline can differ from the plain cell computed above, above all in a supercell,
    // so up to two moves by nearby lattice vectors look for the equivalent pixel.
    for (int pass = 0; pass < 2; ++pass) {
        if (layout.OnTile(tx, ty) && layout.Inside(tx, ty)) return int32_t(ty * layout.width + tx);
        bool moved = false;
        for (int64_t i = -2; i <= 2 && !moved; ++i)
            for (int64_t j = 2; j >= -2; --j) {
                if (i == 0 && j == 0) continue;
                const int64_t nx = tx + j * a - i * b, ny = ty + j * b + i * a;
                if (layout.OnTile(nx, ny)) {
                    tx = nx;
                    ty = ny;
                    moved = true;
                    break;
                }
            }
        if (!moved) return -1;
    }
    return layout.OnTile(tx, ty) && layout.Inside(tx, ty) ? int32_t(ty * layout.width + tx) : -1;
}

} // namespace Zantor
