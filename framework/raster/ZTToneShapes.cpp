/*
 * Turns a dot shape into tables for one screen cell, in three ways. For a fixed density, a halving
 * search looks for the size whose inked pixels match the share asked for; for a threshold matrix,
 * the shape grows level by level and a pixel keeps the level at which it joined; for the spot
 * test, just the sizes per level are stored and the pixel is judged when drawn. Shapes are either
 * simple formulas or profiles, whose radius varies with direction. The builders report a failed
 * allocation as false.
 */
#include "framework/raster/ZTToneShapes.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Zantor {

namespace {

// Positions of the tile pixels, cell-centred and in the cell's own axes, worked out when asked: a tile may
// hold millions of pixels, and numbers kept for each would cost tens of bytes a pixel on every pass.
struct CellPoints {
    const SToneCellLayout* layout = nullptr;
    double shift = 0.0;
    double c = 0.0, s = 0.0; // the cell's axis
    int32_t insideCount = 0;
    double half = 0.0; // half the cell side

    double x(size_t i) const { return layout->originX + double(i % size_t(layout->width)) - shift; }
    double y(size_t i) const { return layout->originY + double(i / size_t(layout->width)) - shift; }
    double u(size_t i) const { return c * x(i) + s * y(i); }
    double v(size_t i) const { return c * y(i) - s * x(i); }
    bool inside(size_t i) const { return layout->mask[i] != kToneOutside; }
    bool inner(size_t i) const { return layout->mask[i] == kToneInner; }
};

// The axis comes from the cell vector, which must not be zero: cell (3, 4) gives side 5, c 0.6 and
// s 0.8, so with shift 0 a pixel at (3, 4) has u 5 and v 0. insideCount is the base for densities,
// since the square tile can also hold pixels outside the cell.
CellPoints MakePoints(const SToneShapeCell& cell, double shift) {
    const SToneCellLayout& layout = *cell.layout;
    const double side = std::sqrt(double(layout.cellA) * layout.cellA + double(layout.cellB) * layout.cellB);
    CellPoints p;
    p.layout = &layout;
    p.shift = shift;
    p.c = layout.cellA / side;
    p.s = layout.cellB / side;
    p.half = side / 2.0;
    for (size_t i = 0, n = size_t(layout.pixelCount); i < n; ++i) p.insideCount += p.inside(i);
    return p;
}

int32_t PositiveModulo(int32_t value, int32_t n) noexcept { return ((value % n) + n) % n; }

// The simple shapes at size r: radius, half-side or half-width.
bool InSimpleShape(const SToneShapeCell& cell, int32_t shape, const CellPoints& p, size_t i, double r) {
    switch (shape) {
    case kToneCircle:
        return p.x(i) * p.x(i) + p.y(i) * p.y(i) < r * r;
    case kToneSquare:
    case kToneWhiteSquare:
        return std::fabs(p.u(i)) < r && std::fabs(p.v(i)) < r;
    case kToneDiamond:
        return std::fabs(p.u(i)) + std::fabs(p.v(i)) < r;
    case kToneEllipse:
        return (0.75 * p.u(i)) * (0.75 * p.u(i)) + p.v(i) * p.v(i) < r * r;
    case kToneLine: {
        // A line repeats after 180 degrees but a square cell after 90, so the full angle picks the
        // band's direction: 30 runs along u and tests v, 120 runs along v and tests u. A cell
        // aligned with the pixel grid tests x or y instead, switching at 45 and 135.
        const int32_t turn = PositiveModulo(cell.angle, 180);
        if (cell.layout->cellA == 0 || cell.layout->cellB == 0)
            return (turn <= 45 || turn > 135) ? std::fabs(p.y(i)) < r : std::fabs(p.x(i)) < r;
        return turn < 90 ? std::fabs(p.v(i)) < r : std::fabs(p.u(i)) < r;
    }
    default:
        return false;
    }
}

bool HasSimpleShape(int32_t shape) noexcept { return shape >= kToneCircle && shape <= kToneEllipse; }

#include "framework/raster/ZTToneProfiles.inc"

constexpr double kDegrees = 180.0 / 3.14159265358979323846;

int32_t WholeDegrees(double y, double x) noexcept { return ToneNearest(std::atan2(y, x) * kDegrees); }

// How far a point at (dx, dy) from a dot's centre lies, measured in the dot's radius along its direction: the
// point is in the dot of radius R when this is below R.
double ProfileRatio(const SToneProfile& profile, int32_t angle, double dx, double dy) noexcept {
    // The direction is rounded to a whole degree because the factors are stored per degree; the
    // index may come out negative, which the factor lookup wraps.
    const double r = std::sqrt(dx * dx + dy * dy);
    return r / ToneProfileFactor(profile, profile.offset + angle - WholeDegrees(dy, dx));
}

// Profile dots are laid over the whole tile: the cell's own and, where it falls short, its eight
// neighbours'.
bool BuildProfileCoverage(const SToneShapeCell& cell, const SToneProfile& profile, double density,
                          std::vector<uint8_t>& coverage) {
    const SToneCellLayout& layout = *cell.layout;
    const size_t n = size_t(layout.pixelCount);
    std::vector<double> own(n), neighbour(n);
    const double e = cell.angle / kDegrees, quarter = 90.0 / kDegrees, eighth = 45.0 / kDegrees;
    double centres[8][2];
    for (int32_t k = 0; k < 4; ++k) {
        centres[k][0] = cell.period * std::cos(e + k * quarter);
        centres[k][1] = cell.period * std::sin(e + k * quarter);
        centres[4 + k][0] = cell.period * 1.41421356 * std::cos(e + eighth + k * quarter);
        centres[4 + k][1] = cell.period * 1.41421356 * std::sin(e + eighth + k * quarter);
    }
    for (int32_t ty = 0; ty < layout.width; ++ty)
        for (int32_t tx = 0; tx < layout.width; ++tx) {
            const size_t i = size_t(ty) * size_t(layout.width) + size_t(tx);
            const double X = layout.originX + tx, Y = layout.originY + ty;
            own[i] = ProfileRatio(profile, cell.angle, X, Y);
            neighbour[i] = HUGE_VAL;
            for (const auto& c : centres)
                neighbour[i] = std::min(neighbour[i], ProfileRatio(profile, cell.angle, X - c[0], Y - c[1]));
        }
    const double share = std::isfinite(density) ? std::clamp(density, 0.0, 1.0) : 0.0;
    // Counts here run over the whole tile, not just the inside pixels, and the target is cut down
    // rather than rounded: 33.7 pixels become 33.
    const int64_t target = int64_t(share * double(n));
    // Because filling goes on while the count equals the target, a surplus of neighbour pixels
    // brings it to target + 1. An equal count therefore means that this radius holds exactly the
    // target, with nothing cut off.
    auto mark = [&](double r) {
        int64_t count = 0;
        for (size_t i = 0; i < n; ++i) {
            coverage[i] = own[i] < r ? kToneInk : kTonePaper;
            count += own[i] < r;
        }
        // The neighbours' dots fill in, in tile order, only while the count is not above the target.
        for (size_t i = 0; i < n && count <= target; ++i)
            if (coverage[i] == kTonePaper && neighbour[i] < r) {
                coverage[i] = kToneInk;
                ++count;
            }
        return count;
    };
    // With share 0.5 and period 8, r starts at 4, moves to 2 or 6, then by 1, 0.5 and so on. Share
    // 0 starts at radius 0, marks nothing and matches the target at once.
    double r = share * cell.period, step = r;
    int64_t previous = -1;
    bool last = false;
    for (int32_t pass = 0; pass < 20; ++pass) {
        const int64_t count = mark(r);
        if (count == target || last) return true;
        // The same surplus twice running suggests a jump in the count that no radius splits; one
        // more, smaller radius is marked and accepted as it is.
        last = count == previous && count > target;
        previous = count;
        r += count < target ? step / 2.0 : -step / 2.0;
        step /= 2.0;
    }
    mark(r);
    return true;
}

// Marks the inside pixels in the shape, at most limit of them in tile order; answers how many.
int32_t MarkCoverage(const SToneShapeCell& cell, int32_t shape, const CellPoints& p, double r, int32_t limit,
                     std::vector<uint8_t>& coverage) {
    std::fill(coverage.begin(), coverage.end(), kTonePaper);
    int32_t count = 0;
    for (size_t i = 0; i < coverage.size(); ++i) {
        // A limit of -1 never equals the count and so means no limit; a limit of 0 marks nothing.
        if (count == limit) break;
        if (p.inside(i) && InSimpleShape(cell, shape, p, i, r)) {
            coverage[i] = kToneInk;
            ++count;
        }
    }
    return count;
}

constexpr double kUpperCircleFactors[] = {
#include "framework/raster/ZTToneCircleFactors.inc"
};
// Levels 1608 to 2047 need 440 entries; a shorter table would let ToneCircleFactor read past its
// end.
static_assert(sizeof(kUpperCircleFactors) / sizeof(double) == 440);


} // namespace

const SToneProfile* ToneProfileTable(int32_t type) noexcept {
    if (type < kToneFirstProfile || type > kToneLastProfile) return nullptr;
    return &kToneProfiles[type - kToneFirstProfile];
}

// Half the outline is stored and the other half mirrored: with period 90, k = 50 reads factor 39,
// and k = -1 wraps to 89 and reads factor 0.
double ToneProfileFactor(const SToneProfile& profile, int32_t k) noexcept {
    const int32_t n = profile.period;
    k = PositiveModulo(k, n);
    return profile.factors[k < n / 2 ? k : n - k - 1];
}

// The factor times half the period is the radius of a circle covering level / 4096 of the cell:
// level 1024 gives about 0.564, a radius of 0.282 periods and a quarter of the area. From 1608 on
// the circle crosses the diamond that the spot test clips it to, so the plain area formula no
// longer holds and a table takes over.
double ToneCircleFactor(int32_t level) noexcept {
    if (level <= 0) return 0.0;
    // The worked rows of this table come out with pi taken as 3.14.
    if (level <= 1607) return std::sqrt(4.0 * level / (4096.0 * 3.14));
    return kUpperCircleFactors[std::min(level, 2047) - 1608];
}

// An entry is a squared radius for circles, ellipses and profiles, and a half-side, half-width or
// half-diagonal for the rest. The round shapes rise to the middle level and fall again, since high
// levels use the size for the white dots at the cell corners.
bool BuildToneSpotSizes(int32_t shape, double period, std::vector<double>& sizes) {
    const SToneProfile* profile = ToneProfileTable(shape);
    if (!HasSimpleShape(shape) && !profile) return false;
    try {
        sizes.assign(kToneFullLevel + 1, 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const double p = period;
    for (int32_t i = 0; i <= kToneFullLevel; ++i) {
        double& e = sizes[size_t(i)];
        if (profile) {
            // The upper half is already filled by mirroring, level 4095 taking the size of level
            // 0. Level 4096 keeps 0, as ToneSpotInk answers it before looking at sizes.
            if (i >= 2048) break;
            const bool wide = shape == 9 || shape == 14 || shape == 17 || shape == 21;
            const double r = p * i / 2048.0 * (wide ? 0.65 : 0.6);
            e = r * r;
            sizes[size_t(4095 - i)] = e;
            continue;
        }
        switch (shape) {
        case kToneCircle:
            if (i < 2048) {
                const double r = ToneCircleFactor(i) * p / 2.0;
                e = r * r;
                sizes[size_t(4095 - i)] = e;
            }
            break;
        case kToneSquare:
        case kToneWhiteSquare:
            // The area follows the level, so the side takes a root: level 1024 with period 8 gives
            // half-side 2, a 4 by 4 square in a cell of 64.
            e = std::sqrt(i / 4096.0) * p / 2.0;
            break;
        case kToneDiamond:
            e = i / 4096.0 * p;
            break;
        case kToneLine:
            e = i / 4096.0 * p / 2.0;
            break;
        case kToneEllipse:
            // Solves for the squared radius: scaling u by 0.75 makes the ellipse's area pi * e /
            // 0.75, which has to equal the level's share of the squared period.
            e = p * p * 0.75 * (i < 2048 ? i : 4096 - i) / 4096.0 / 3.14159265358979323846;
            break;
        default:
            break;
        }
        if (shape == kToneCircle && i >= 2048) break;
    }
    return true;
}

bool ToneSpotShifted(int32_t shape) noexcept { return shape == kToneCircle || shape == kToneEllipse || shape >= 8; }

bool ToneProfileSpotInk(const SToneProfile& profile, int32_t level, double size, double period, double u,
                        double v) noexcept {
    const double h = period / 2.0, root = std::sqrt(size), q = 1.1 * level;
    // The steps follow the round shapes in ToneSpotInk: a dot, the dot clipped to the diamond, the
    // diamond plus what is clear of the corner dots, then the latter alone. Levels are raised by a
    // tenth first, so a profile leaves the first step at level 1462, where q is 1608.2.
    const int32_t phase = q < 1608.0 ? 1 : q < 2048.0 ? 2 : q < 2735.7 ? 3 : 4;
    const bool inDiamond = std::fabs(u) + std::fabs(v) < h;
    if (phase <= 2) {
        const double r = std::sqrt(u * u + v * v);
        // u and v are already in the cell's axes, so the screen angle is not added here, unlike in
        // ProfileRatio.
        const double reach = root * ToneProfileFactor(profile, profile.offset - WholeDegrees(v, u));
        return r * r < size && reach >= r && (phase == 1 || inDiamond);
    }
    if (phase == 3 && inDiamond) return true;
    for (const double cu : {h, -h})
        for (const double cv : {h, -h}) {
            const double du = u - cu, dv = v - cv, r = std::sqrt(du * du + dv * dv);
            const double reach = root * ToneProfileFactor(profile, WholeDegrees(dv, du) + profile.offset + 179);
            if (r <= root && r <= reach) return false;
        }
    return true;
}

std::vector<int32_t> ToneLevelTargets(int32_t insidePixels) {
    std::vector<int32_t> targets(kToneFullLevel + 1);
    // For 100 inside pixels, level 20 rounds to 0, level 21 to 1 and level 2048 to 50; small cells
    // therefore repeat a target over many levels.
    for (int32_t j = 0; j <= kToneFullLevel; ++j) targets[size_t(j)] = ToneNearest(double(j) / kToneFullLevel * insidePixels);
    return targets;
}

bool BuildToneCoverage(const SToneShapeCell& cell, int32_t shape, double density, std::vector<uint8_t>& coverage) {
    const SToneProfile* profile = ToneProfileTable(shape);
    if (!cell.layout || cell.layout->pixelCount <= 0 || (!HasSimpleShape(shape) && !profile)) return false;
    try {
        coverage.assign(size_t(cell.layout->pixelCount), kTonePaper);
        if (profile) return BuildProfileCoverage(cell, *profile, density, coverage);
        // The shift breaks ties: with positions on whole numbers, the four pixels one step from
        // the centre would join at the same size, while 0.1 off they split into two pairs, so more
        // counts can be hit.
        const CellPoints p = MakePoints(cell, 0.1);
        double share = std::isfinite(density) ? std::clamp(density, 0.0, 1.0) : 0.0;
        const bool inverted = shape == kToneWhiteSquare;
        // A white square at density 0.3 is built as a square over 0.7 of the inside pixels and
        // swapped at the end, leaving 0.3 inked. Pixels outside the cell stay paper.
        if (inverted) share = 1.0 - share;
        const int32_t target = ToneNearest(share * p.insideCount);
        const bool line = shape == kToneLine;
        const double start = (shape == kToneCircle || shape == kToneDiamond || shape == kToneEllipse) ? cell.period
                                                                                                    : cell.period / 2.0;
        double r = start, step = start;
        int32_t previous = -1, repeats = 0;
        double smallestAbove = -1.0;
        bool settled = false;
        for (int32_t pass = 0, passes = line ? 21 : 20; pass < passes && !settled; ++pass) {
            const int32_t count = MarkCoverage(cell, shape, p, r, -1, coverage);
            if (count == target) {
                settled = true;
                break;
            }
            if (count > target && (smallestAbove < 0.0 || r < smallestAbove)) smallestAbove = r;
            if (count == previous && count > target) {
                // No size gives exactly the target: keep the first pixels of this size in tile order.
                if (!line) {
                    MarkCoverage(cell, shape, p, r, target, coverage);
                    settled = true;
                    break;
                }
                // Cutting a line off in tile order would leave part of a band, so lines keep the
                // whole band and may miss the target; the search stops after four such repeats.
                if (++repeats == 4) settled = true;
            }
            previous = count;
            r += count < target ? step / 2.0 : -step / 2.0;
            step /= 2.0;
        }
        // The halving can close in on a jump in the count from below and never cross it: settle on the
        // smallest size that overshot instead of leaving whatever the last pass marked.
        if (!settled && !line && smallestAbove >= 0.0) MarkCoverage(cell, shape, p, smallestAbove, target, coverage);
        if (inverted)
            for (size_t i = 0; i < coverage.size(); ++i)
                if (p.inside(i)) coverage[i] = coverage[i] == kToneInk ? kTonePaper : kToneInk;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool BuildToneSmoothCoverage(const SToneShapeCell& cell, int32_t shape, double density, std::vector<uint8_t>& coverage) {
    if (!cell.layout || cell.layout->pixelCount <= 0) return false;
    SToneCellLayout large;
    if (!BuildToneCellLayout(cell.layout->cellA * 4, cell.layout->cellB * 4, large)) return false;
    std::vector<uint8_t> fine;
    const SToneShapeCell largeCell{&large, cell.period * 4.0, cell.angle};
    if (!BuildToneCoverage(largeCell, shape, density, fine)) return false;
    try {
        coverage.assign(size_t(cell.layout->pixelCount), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int32_t w = cell.layout->width;
    for (int32_t y = 0; y < w; ++y)
        for (int32_t x = 0; x < w; ++x) {
            int32_t sum = 0, count = 0;
            for (int32_t sy = 4 * y; sy < 4 * y + 4; ++sy)
                for (int32_t sx = 4 * x; sx < 4 * x + 4; ++sx) {
                    const size_t i = size_t(sy) * size_t(large.width) + size_t(sx);
                    if (large.mask[i] == kToneOutside) continue;
                    sum += fine[i];
                    ++count;
                }
            // With 16 sub-pixels, 4 of them ink, the value is 12 * 255 / 16 = 191. Sub-pixels
            // outside the large cell carry no weight, and a pixel with none inside keeps 0.
            if (count > 0) coverage[size_t(y * w + x)] = uint8_t(sum / count);
        }
    return true;
}

bool BuildToneThresholds(const SToneShapeCell& cell, int32_t shape, std::vector<int32_t>& thresholds) {
    const SToneProfile* profile = ToneProfileTable(shape);
    const bool noMatrix = shape == kToneNoiseType || shape > kToneLastProfile;
    if (!cell.layout || cell.layout->pixelCount <= 0 || (!HasSimpleShape(shape) && !profile && !noMatrix)) return false;
    try {
        thresholds.assign(size_t(cell.layout->pixelCount), kToneUnassigned);
        const CellPoints p = MakePoints(cell, 0.0);
        if (noMatrix) {
            for (size_t i = 0; i < thresholds.size(); ++i)
                if (p.inside(i)) thresholds[i] = 0;
            return true;
        }
        // Profile dots: squared distance and radius ratio from the centre and from each cell corner.
        std::vector<double> centreRatio, cornerDistance, cornerRatio;
        // Worked out once, since the shape test runs over the tile again for each growth step;
        // this takes nine doubles, 72 bytes, a pixel.
        if (profile) {
            centreRatio.resize(thresholds.size());
            cornerDistance.resize(thresholds.size() * 4);
            cornerRatio.resize(thresholds.size() * 4);
            for (size_t i = 0; i < thresholds.size(); ++i) {
                centreRatio[i] = ProfileRatio(*profile, cell.angle, p.x(i), p.y(i));
                for (size_t k = 0; k < 4; ++k) {
                    const double dx = p.x(i) - cell.layout->corners[k][0], dy = p.y(i) - cell.layout->corners[k][1];
                    cornerDistance[4 * i + k] = dx * dx + dy * dy;
                    cornerRatio[4 * i + k] = ProfileRatio(*profile, cell.angle, dx, dy);
                }
            }
        }
        const std::vector<int32_t> targets = ToneLevelTargets(p.insideCount);
        const double w = cell.layout->width;
        const double growth = w * 0.01;
        const bool twoPhases = shape == kToneCircle || shape == kToneEllipse || profile;
        const double stretch = shape == kToneEllipse ? 0.75 : 1.0;
        const double widest = (w + 1.0) / 2.0 * ((w + 1.0) / 2.0);
        const double h = p.half;
        const double corners[4][2] = {{h, h}, {-h, h}, {-h, -h}, {h, -h}};
        int32_t phase = 1;
        double size = 0.0; // squared radius of the round shapes, half-size of the others
        // In the first phase a round dot grows among the inner pixels. In the second those are all
        // in, and the remaining inside pixels join as the white dots at the corners shrink. Either
        // way a pixel once in the shape stays in, which the level loop relies on.
        auto inShape = [&](size_t i) {
            if (!twoPhases) return InSimpleShape(cell, shape == kToneWhiteSquare ? kToneSquare : shape, p, i, size);
            if (profile) {
                const double root = std::sqrt(size);
                if (phase == 1) return p.inner(i) && p.x(i) * p.x(i) + p.y(i) * p.y(i) < size && centreRatio[i] <= root;
                if (p.inner(i)) return true;
                for (size_t k = 4 * i; k < 4 * i + 4; ++k)
                    if (cornerDistance[k] < size && cornerRatio[k] <= root) return false;
                return true;
            }
            if (phase == 1) {
                const double su = stretch * p.u(i);
                return p.inner(i) && su * su + p.v(i) * p.v(i) < size;
            }
            if (p.inner(i)) return true;
            for (const auto& c : corners) {
                const double du = stretch * (p.u(i) - c[0]), dv = p.v(i) - c[1];
                if (du * du + dv * dv < size) return false;
            }
            return true;
        };
        auto countInShape = [&] {
            int32_t n = 0;
            for (size_t i = 0; i < thresholds.size(); ++i) n += p.inside(i) && inShape(i);
            return n;
        };
        auto enterSecondPhase = [&] {
            phase = 2;
            size = widest;
        };
        int32_t assigned = 0, previousTarget = 0;
        for (int32_t j = 0; j <= kToneFullLevel; ++j) {
            const int32_t target = targets[size_t(j)];
            // Levels that ask for no more pixels than the last are skipped: with 100 inside pixels
            // the first pixel gets level 21, the second 62, and nothing is done in between.
            if (target == previousTarget) continue;
            previousTarget = target;
            if (twoPhases && phase == 1 && j >= kToneFullLevel / 2) enterSecondPhase();
            while (countInShape() < target) {
                if (!twoPhases) {
                    if (size >= 2.0 * w) break;
                    size = std::min(size + growth, 2.0 * w);
                } else if (phase == 1) {
                    // A dot at its widest may still hold too few pixels, as those outside the
                    // inner area are closed to it; the second phase then starts before level 2048.
                    if (size >= widest) enterSecondPhase();
                    else size = std::min(size + growth, widest);
                } else {
                    if (size <= 0.0) break;
                    size = std::max(size - growth, 0.0);
                }
            }
            // The shape may hold more pixels than asked for; the surplus is left, in tile order,
            // for later levels. Assigned pixels are not touched again, so the ink of one level is
            // contained in that of the next.
            for (size_t i = 0; i < thresholds.size() && assigned < target; ++i)
                if (p.inside(i) && thresholds[i] == kToneUnassigned && inShape(i)) {
                    thresholds[i] = j;
                    ++assigned;
                }
        }
        // Grown as a black square, then reversed: a pixel near the centre that joined at level 21
        // becomes 4075 and turns to ink among the last.
        if (shape == kToneWhiteSquare)
            for (size_t i = 0; i < thresholds.size(); ++i)
                if (p.inside(i)) thresholds[i] = kToneFullLevel - thresholds[i];
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace Zantor
