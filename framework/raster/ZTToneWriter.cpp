/*
 * Draws one rectangular block of a screened tone into a target image, from the finished tables of
 * a ZTToneWorkData. DrawToneBlock moves the target to the block's first pixel, gathers the inputs
 * in a BlockContext and picks 8-bit or 16-bit channels; DrawKind then branches on the drawing
 * kind. The tiling kinds start walkers with LocatePixel and follow the right and down links, while
 * flat and noise tones compute each pixel from its coordinates. With image density, ReadRow turns
 * each source row into density and weight samples first. The work data is only read, so its tables
 * must already fit its drawing kind.
 */
#include "framework/raster/ZTToneWriter.h"

#include <cmath>
#include <vector>

#include "framework/raster/ZTOrderedDither.h"
#include "framework/raster/ZTToneShapes.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

#include "framework/raster/ZTToneNoiseTables.inc"

int32_t Components(int32_t flags) noexcept {
    if (flags & 0x10) return 1;
    if (flags & 0x20) return 3;
    if (flags & 0x40) return 4;
    return 0;
}

// One source pixel of C colour values (0 alpha only, 1 grey, 3 or 4 colours) at the depth of T.
template <class T, int32_t C>
SToneSourceSample Sample(const T* alpha, const T* colour) noexcept {
    constexpr uint32_t max = sizeof(T) == 1 ? 255u : 65535u;
    const uint32_t a = *alpha;
    if constexpr (C == 0) {
        // Without colour the alpha itself is the density, at full weight: an 8-bit alpha of 128
        // gives 128 * 4096 / 255 = 2056.
        return {int32_t(a * 4096u / max), 65535};
    } else {
        SToneSourceSample s;
        s.weight = int32_t(sizeof(T) == 2 ? a : a * 65535u / 255u);
        if (a == 0) return s;
        if constexpr (C == 1) {
            s.density = int32_t((max - colour[0]) * 4096u / max);
        } else if constexpr (C == 3) {
            // The three factors add up to 4096, so full channels give exactly 0 and empty ones
            // 4096. The largest sum, 4096 * 65535, still fits in 32 bits.
            s.density = 4096 - int32_t((2416u * colour[0] + 1232u * colour[1] + 448u * colour[2]) / max);
        } else {
            s.density =
                4096 - int32_t((448u * (max - colour[0]) + 1232u * (max - colour[1]) + 2416u * (max - colour[2])) / max);
        }
        return s;
    }
}

template <class T, int32_t C>
void SampleRun(const uint8_t* alpha, const uint8_t* colour, int32_t alphaStep, int32_t colourStep, int32_t count,
               SToneSourceSample* out) noexcept {
    for (int32_t x = 0; x < count; ++x, alpha += alphaStep) {
        out[x] = Sample<T, C>(reinterpret_cast<const T*>(alpha), reinterpret_cast<const T*>(colour));
        // With C = 0 the colour pointer may be null, so it is neither moved nor read.
        if constexpr (C != 0) colour += colourStep;
    }
}

using SampleRunner = void (*)(const uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, SToneSourceSample*);

template <class T>
SampleRunner RunnerFor(int32_t components) noexcept {
    switch (components) {
    case 1: return &SampleRun<T, 1>;
    case 3: return &SampleRun<T, 3>;
    case 4: return &SampleRun<T, 4>;
    default: return &SampleRun<T, 0>;
    }
}

SampleRunner RunnerFor(int32_t components, int32_t bytes) noexcept {
    return bytes == 2 ? RunnerFor<uint16_t>(components) : RunnerFor<uint8_t>(components);
}

// The screen origin in target pixels; a position no image reaches stands for any far one.
int64_t OriginPixels(double origin, double s) noexcept {
    const double v = std::floor(origin * s);
    if (!std::isfinite(v)) return 0;
    // The bound keeps the conversion to an integer defined and leaves 64-bit room for the later
    // products with the supersample count and the cell vector.
    return int64_t(std::clamp(v, -1e12, 1e12));
}

// The target block as the writers see it.
template <class T>
struct Target {
    uint8_t* alpha = nullptr;
    uint8_t* colour = nullptr;
    int32_t alphaStep = 0, colourStep = 0, alphaRow = 0, colourRow = 0;
    int32_t components = 0;
    static constexpr uint32_t kMax = sizeof(T) == 1 ? 255u : 65535u;

    // Pixel x of the row starting at rowAlpha / rowColour.
    void Put(uint8_t* rowAlpha, uint8_t* rowColour, int32_t x, uint32_t c, uint32_t a) const noexcept {
        ToneWritePixel(reinterpret_cast<T*>(rowAlpha + size_t(x) * size_t(alphaStep)),
                       reinterpret_cast<T*>(rowColour + size_t(x) * size_t(colourStep)), components, kMax, c, a);
    }
};

// Everything a kind needs for one block.
struct BlockContext {
    const ZTTone& tone;
    const SToneDrawParam& param;
    const ZTToneWorkData& work;
    ZTVOffscreenAccessor* source;
    int32_t left, top, width, height;
    int64_t ox, oy; // the screen origin in target pixels
    bool imageDensity;
    bool dither;
    bool modeOne;   // grey on white inside the source's coverage
    std::vector<SToneSourceSample> samples;

    // Density and weight of the row's pixels.
    void ReadRow(int32_t y) {
        samples.resize(size_t(width));
        if (!imageDensity) {
            // work.density already carries the density multiplier from BuildGeometry, so this
            // branch returns before the multiplier is applied to the weights.
            std::fill(samples.begin(), samples.end(), SToneSourceSample{work.density * kToneFullDensity / 100, 65535});
            return;
        }
        // A missing source is no ink at full weight; a source pixel without data is nothing at all.
        int32_t read = 0;
        if (!source) {
            std::fill(samples.begin(), samples.end(), SToneSourceSample{0, 65535});
            read = width;
        } else if (source->IsOpen() && source->PixelAddress(left, y)) {
            ZTVOffscreenAccessor& src = *source;
            const ZTVBlockDataLayout& layout = src.GetLayout();
            const uint8_t* colour = src.ColorAddress();
            const int32_t components = colour ? Components(layout.ChannelOrder & 0x70) : 0;
            // At most one run of the source is read. Whatever the row needs beyond it, or the
            // whole row when the source cannot be positioned, gets zero weight below.
            read = std::min(width, src.GetCursor().GetRunLength());
            RunnerFor(components, layout.ChannelBytes)(src.AlphaAddress(), colour, layout.OffsetAlphaPixelBytes,
                                                       layout.OffsetImagePixelBytes, read, samples.data());
        }
        std::fill(samples.begin() + read, samples.end(), SToneSourceSample{0, 0});
        if (tone.useDensityMultiplier)
            for (auto& s : samples) s.weight = int32_t(int64_t(s.weight) * tone.densityMultiplier / 256);
    }
};

// Draws the tone without a screen, as even grey or as an ordered dither. Dither coordinates count
// from the screen origin and not from the block, so that neighbouring blocks join without a seam;
// the mask 0xFF also brings negative distances into 0..255.
template <class T>
void DrawFlat(BlockContext& b, const Target<T> t) {
    constexpr uint32_t max = Target<T>::kMax;
    const int32_t d = b.work.density;
    for (int32_t row = 0; row < b.height; ++row) {
        const int32_t y = b.top + row;
        uint8_t* ra = t.alpha + size_t(row) * size_t(t.alphaRow);
        uint8_t* rc = t.colour + size_t(row) * size_t(t.colourRow);
        auto threshold = [&](int32_t x) {
            return int32_t(OrderedDitherThreshold(int32_t((b.left + x - b.ox) & 0xFF), int32_t((y - b.oy) & 0xFF)));
        };
        if (!b.imageDensity) {
            const int32_t limit = d * 255 / 100;
            const uint32_t flat = sizeof(T) == 1 ? uint32_t(d) * 65535u / 100u >> 8 : uint32_t(d) * 65535u / 100u;
            for (int32_t x = 0; x < b.width; ++x) t.Put(ra, rc, x, 0, b.dither ? (threshold(x) < limit ? max : 0) : flat);
            continue;
        }
        b.ReadRow(y);
        for (int32_t x = 0; x < b.width; ++x) {
            const int32_t D = b.samples[size_t(x)].density, M = b.samples[size_t(x)].weight, P = M / 256;
            if (!b.modeOne) {
                if (b.dither) {
                    if (M < 256) continue;
                    const int32_t ink = P * D / kToneFullDensity;
                    if (threshold(x) < ink || ink == 255) t.Put(ra, rc, x, 0, max);
                } else {
                    const int32_t ink = M * D / kToneFullDensity;
                    if (ink >= 1) t.Put(ra, rc, x, 0, sizeof(T) == 1 ? uint32_t(ink) / 256 : uint32_t(ink));
                }
            } else if (b.dither) {
                // One threshold decides both questions. As long as D stays within
                // kToneFullDensity, ink is at most P, so a pixel that takes ink is also a covered
                // one.
                const int32_t n = threshold(x);
                if (n < P || P == 255) {
                    const int32_t ink = P * D / kToneFullDensity;
                    t.Put(ra, rc, x, (n < ink || ink == 255) ? 0 : max, max);
                }
            } else {
                t.Put(ra, rc, x, max - uint32_t(D) * max / kToneFullDensity, sizeof(T) == 1 ? uint32_t(P) : uint32_t(M));
            }
        }
    }
}

// Walkers over the tile, one per sub-row of a pixel row, each at the first pixel of its sub-row.
bool StartWalkers(const BlockContext& b, int32_t n, std::vector<int32_t>& starts) {
    starts.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        // Position and origin are multiplied by n alike, because the tables were built for a
        // period enlarged n times. With n = 5 and a top of 3, the walkers start in sub-rows 15 to
        // 19.
        starts[size_t(i)] = b.work.LocatePixel(int64_t(b.left) * n, int64_t(b.top) * n + i, b.ox * n, b.oy * n);
        if (starts[size_t(i)] < 0) return false;
    }
    return true;
}

// Moves each walker down n sub-rows, which is one pixel row. The walkers must still stand at the
// block's left edge, which is why the drawing loops step copies to the right.
void NextWalkerRow(const ZTToneWorkData& work, int32_t n, std::vector<int32_t>& starts) {
    for (int32_t& s : starts)
        for (int32_t k = 0; k < n; ++k) s = work.downLinks[size_t(s)];
}

// Draws a constant-density tone from the coverage table, in which 0 is full ink and 255 none.
// Above n = 1 each pixel averages n * n entries: with n = 5, ten full-ink entries among 25 and the
// rest empty give 2550 / 25 = 102.
template <class T>
bool DrawCoverage(BlockContext& b, const Target<T> t) {
    constexpr uint32_t max = Target<T>::kMax;
    const int32_t n = std::max(1, b.work.supersample);
    const bool bilevel = b.param.bilevelOutput != 0;
    const uint8_t* coverage = b.work.coverage.data();
    const int32_t* right = b.work.rightLinks.data();
    std::vector<int32_t> starts, walk;
    if (!StartWalkers(b, n, starts)) return false;
    for (int32_t row = 0; row < b.height; ++row) {
        uint8_t* ra = t.alpha + size_t(row) * size_t(t.alphaRow);
        uint8_t* rc = t.colour + size_t(row) * size_t(t.colourRow);
        if (n == 1) {
            int32_t p = starts[0];
            for (int32_t x = 0, width = b.width; x < width; ++x) {
                uint32_t value = 255u - coverage[p];
                if (bilevel) value = value < 128 ? 0 : 255;
                t.Put(ra, rc, x, 0, value * max / 255u);
                p = right[p];
            }
        } else {
            walk = starts;
            for (int32_t x = 0; x < b.width; ++x) {
                uint32_t sum = 0;
                for (int32_t& p : walk)
                    for (int32_t k = 0; k < n; ++k) {
                        sum += 255u - coverage[p];
                        p = right[p];
                    }
                uint32_t value = sum / uint32_t(n * n);
                if (bilevel) value = value < 128 ? 0 : 255;
                t.Put(ra, rc, x, 0, value * max / 255u);
            }
        }
        NextWalkerRow(b.work, n, starts);
    }
    return true;
}

// Compares each source sample with the threshold at its place on the tile. cover is the level
// below which the pixel belongs to the image, and ink the level below which it is black. With
// modeOne set, a level under ink is therefore black, one from ink up to cover is white, and one
// beyond cover gets zero alpha.
template <class T>
bool DrawThresholds(BlockContext& b, const Target<T> t) {
    const int32_t n = std::max(1, b.work.supersample);
    const int32_t* thresholds = b.work.thresholds.data();
    const int32_t* right = b.work.rightLinks.data();
    std::vector<int32_t> starts, walk;
    if (!StartWalkers(b, n, starts)) return false;
    const uint32_t samples = uint32_t(n * n);
    for (int32_t row = 0; row < b.height; ++row) {
        uint8_t* ra = t.alpha + size_t(row) * size_t(t.alphaRow);
        uint8_t* rc = t.colour + size_t(row) * size_t(t.colourRow);
        b.ReadRow(b.top + row);
        if (n == 1) {
            // One sample a pixel: it is all ink, all paper or nothing.
            constexpr uint32_t max = Target<T>::kMax;
            // In this branch samples names the row's source samples and hides the n * n count
            // declared above.
            const SToneSourceSample* samples = b.samples.data();
            const bool modeOne = b.modeOne;
            int32_t p = starts[0];
            for (int32_t x = 0, width = b.width; x < width; ++x, p = right[p]) {
                const int32_t weight = samples[x].weight / 256, D = samples[x].density;
                const int32_t cover = weight * kToneFullDensity / 255, ink = weight * D / 255, level = thresholds[p];
                // A level equal to full density is not below any ink, so full ink is tested
                // separately; without that, solid black would show holes.
                const bool inked = level < ink || ink == kToneFullDensity;
                if (!modeOne)
                    t.Put(ra, rc, x, 0, inked ? max : 0);
                else if (level < cover || cover == kToneFullDensity)
                    t.Put(ra, rc, x, inked ? 0 : max, max);
                else
                    t.Put(ra, rc, x, 0, 0);
            }
            NextWalkerRow(b.work, n, starts);
            continue;
        }
        walk = starts;
        for (int32_t x = 0; x < b.width; ++x) {
            const int32_t weight = b.samples[size_t(x)].weight / 256, D = b.samples[size_t(x)].density;
            const int32_t cover = weight * kToneFullDensity / 255, ink = weight * D / 255;
            uint32_t count = 0, paper = 0;
            for (int32_t& p : walk)
                for (int32_t k = 0; k < n; ++k) {
                    const int32_t level = thresholds[p];
                    p = right[p];
                    if (!b.modeOne) {
                        count += level < ink || ink == kToneFullDensity;
                    } else if (level < cover || cover == kToneFullDensity) {
                        ++count;
                        paper += level >= ink && ink != kToneFullDensity;
                    }
                }
            // Alpha is the covered share and colour the white share of the covered part, with no
            // division when nothing is covered. With n = 2, three covered samples and one of them
            // paper, alpha is 49151 and colour 21845, or 191 and 85 at 8 bits.
            uint32_t alpha = count * 65535u / samples, colour = count ? paper * 65535u / count : 0;
            if (sizeof(T) == 1) {
                alpha >>= 8;
                colour >>= 8;
            }
            t.Put(ra, rc, x, colour, alpha);
        }
        NextWalkerRow(b.work, n, starts);
    }
    return true;
}

// Shape 0 asks the work data for the shape per pixel.
template <class T, int32_t Shape>
bool DrawSpotsOf(BlockContext& b, const Target<T> t) {
    constexpr uint32_t max = Target<T>::kMax;
    const ZTToneWorkData& w = b.work;
    const int32_t shape = Shape != 0 ? Shape : w.screeningType;
    const bool modeOne = b.modeOne;
    const double* sizes = w.spotSize.data();
    const double period = w.period;
    const int32_t angle = w.effectiveAngle;
    const int32_t* right = w.rightLinks.data();
    const double* positions = ToneSpotShifted(w.screeningType) ? w.offsetPositions.data() : w.centrePositions.data();
    std::vector<int32_t> starts;
    // One walker is enough: BuildGeometry enlarges supersampled periods to 10 at most before
    // rounding, well below the 20 above which it chooses spots.
    if (!StartWalkers(b, 1, starts)) return false;
    auto ink = [&](int32_t level, int32_t p) {
        // spotSize is indexed by level, so it needs an entry for each level up to full density;
        // positions holds two values per tile pixel.
        return ToneSpotInk(shape, level, sizes[level], period, angle, positions[2 * p], positions[2 * p + 1]);
    };
    for (int32_t row = 0; row < b.height; ++row) {
        uint8_t* ra = t.alpha + size_t(row) * size_t(t.alphaRow);
        uint8_t* rc = t.colour + size_t(row) * size_t(t.colourRow);
        b.ReadRow(b.top + row);
        const SToneSourceSample* samples = b.samples.data();
        int32_t p = starts[0];
        for (int32_t x = 0, width = b.width; x < width; ++x, p = right[p]) {
            const int32_t weight = samples[x].weight / 256;
            const int32_t level = weight * samples[x].density / 255;
            if (!modeOne) {
                if (ink(level, p)) t.Put(ra, rc, x, 0, max);
            } else if (ink(weight * kToneFullDensity / 255, p)) {
                t.Put(ra, rc, x, ink(level, p) ? 0 : max, max);
            }
        }
        NextWalkerRow(w, 1, starts);
    }
    return true;
}

template <class T>
bool DrawSpots(BlockContext& b, const Target<T> t) {
    switch (b.work.screeningType) {
    case kToneCircle: return DrawSpotsOf<T, kToneCircle>(b, t);
    case kToneSquare: return DrawSpotsOf<T, kToneSquare>(b, t);
    case kToneDiamond: return DrawSpotsOf<T, kToneDiamond>(b, t);
    case kToneLine: return DrawSpotsOf<T, kToneLine>(b, t);
    case kToneWhiteSquare: return DrawSpotsOf<T, kToneWhiteSquare>(b, t);
    case kToneEllipse: return DrawSpotsOf<T, kToneEllipse>(b, t);
    default: return DrawSpotsOf<T, 0>(b, t);
    }
}

// Draws grain by evaluating the noise function at each pixel, so it needs no tile or links. Pixel
// positions are divided by the scale and then taken relative to the unscaled origin, which ties
// the pattern to the origin and not to the block.
template <class T>
void DrawNoise(BlockContext& b, const Target<T> t) {
    constexpr uint32_t max = Target<T>::kMax;
    const ZTToneWorkData& w = b.work;
    const double s = b.param.scalePercent / 100.0;
    const SToneNoiseFrequency f = ToneNoiseFrequencies(b.tone, w.effectiveAngle, s);
    const bool turn = w.effectiveAngle != 0;
    const int32_t d = w.density;
    // At the two ends the noise is skipped. Its value can be exactly 1, and the test value < d /
    // 100.0 would then leave holes in a density of 100.
    const bool flat = !b.imageDensity && (d <= 0 || d >= 100);
    const uint32_t flatAlpha = sizeof(T) == 1 ? uint32_t(std::clamp(d, 0, 100)) * 65535u / 100u >> 8
                                              : uint32_t(std::clamp(d, 0, 100)) * 65535u / 100u;
    const int32_t densityLevel = ToneNearest(d / 100.0 * 255.0);
    for (int32_t row = 0; row < b.height; ++row) {
        uint8_t* ra = t.alpha + size_t(row) * size_t(t.alphaRow);
        uint8_t* rc = t.colour + size_t(row) * size_t(t.colourRow);
        const int32_t y = b.top + row;
        if (flat) {
            for (int32_t x = 0; x < b.width; ++x) t.Put(ra, rc, x, 0, flatAlpha);
            continue;
        }
        if (b.imageDensity) b.ReadRow(y);
        for (int32_t x = 0; x < b.width; ++x) {
            double X = (b.left + x) / s - b.param.originX, Y = y / s - b.param.originY;
            if (turn) {
                const double tx = w.cellCos * X + w.cellSin * Y;
                Y = w.cellCos * Y - w.cellSin * X;
                X = tx;
            }
            const double value = ToneNoiseValue(f.fx * X, f.fy * Y, f.octave);
            if (!b.imageDensity) {
                if (w.drawKind == kToneHardNoise) {
                    t.Put(ra, rc, x, 0, value < d / 100.0 ? max : 0);
                } else {
                    const int32_t noiseLevel = int32_t(value * 255.0);
                    // Dense tones pick low rows, which raise the level. Density 50 is level 128
                    // and row 127, which adds 1; a noise value of 0.5 is level 127 and column 128,
                    // so the result is 129.
                    const uint32_t byte = w.noiseTable[size_t((255 - densityLevel) * 256 + 255 - noiseLevel)];
                    t.Put(ra, rc, x, 0, sizeof(T) == 1 ? byte : byte * 65535u / 255u);
                }
                continue;
            }
            const int32_t P = b.samples[size_t(x)].weight / 256, L = P * b.samples[size_t(x)].density / kToneFullDensity;
            // Taking off 0.5 and cutting the fraction keeps v within 0..254, so L = 255 inks every
            // pixel and L = 0 none.
            const int32_t v = int32_t(255.0 * value - 0.5);
            if (!b.modeOne) {
                if (v < L) t.Put(ra, rc, x, 0, max);
            } else if (v < P) {
                t.Put(ra, rc, x, v < L ? 0 : max, max);
            }
        }
    }
}

// Flat and noise tones cannot fail, while the tiling kinds return false when a walker finds no
// start. A kind outside the list draws nothing and still counts as success.
template <class T>
bool DrawKind(BlockContext& b, Target<T>& t) {
    switch (b.work.drawKind) {
    case kToneFlat: DrawFlat(b, t); return true;
    case kToneHardMask:
    case kToneSmoothMask: return DrawCoverage(b, t);
    case kToneThresholds: return DrawThresholds(b, t);
    case kToneSpot: return DrawSpots(b, t);
    case kToneHardNoise:
    case kToneSmoothNoise: DrawNoise(b, t); return true;
    default: return true;
    }
}

template <class T>
bool DrawInto(BlockContext& b, ZTVOffscreenAccessor& target) {
    const ZTVBlockDataLayout& layout = target.GetLayout();
    Target<T> t;
    // The addresses belong to the pixel the accessor was last moved to, so PixelAddress must have
    // been called for the block's first pixel.
    t.alpha = target.AlphaAddress();
    t.colour = target.ColorAddress();
    t.components = t.colour ? Components(layout.ChannelOrder & 0x70) : 0;
    if (!t.colour) t.colour = t.alpha; // never written through without components
    t.alphaStep = layout.OffsetAlphaPixelBytes;
    t.colourStep = layout.OffsetImagePixelBytes;
    t.alphaRow = layout.OffsetAlphaRowBytes;
    t.colourRow = layout.OffsetImageRowBytes;
    return DrawKind(b, t);
}

// A smooth step from 0 to 1 whose slope is zero at both ends, so the noise shows no creases at the
// lattice lines; 0.25 gives 0.15625.
double Fade(double t) noexcept { return t * t * (3.0 - 2.0 * t); }

} // namespace

SToneSourceSample ToneSourceDensity(const uint8_t* alpha, const uint8_t* colour, int32_t flags, int32_t bytes) noexcept {
    SToneSourceSample s;
    RunnerFor(colour ? Components(flags) : 0, bytes)(alpha, colour, 0, 0, 1, &s);
    return s;
}

// Gives the number of noise lattice cells per unit of position along each axis. A size of 100 at
// resolution 600 and full scale gives 40 / 255, about 0.157; a resolution of 300 doubles it.
SToneNoiseFrequency ToneNoiseFrequencies(const ZTTone& tone, int32_t effectiveAngle, double s) noexcept {
    double g = 100.0 / tone.noiseSize * 40.0 / 255.0;
    if (std::fabs(tone.resolution) > 1e-7) g *= 600.0 / tone.resolution;
    const double f = g / s;
    int32_t q = tone.noiseStretch;
    // cellSin and cellCos come from the angle modulo 90, which swaps the axes for angles from 90
    // to 179. Changing the sign of the stretch puts it back on the intended axis.
    if (((effectiveAngle % 180) + 180) % 180 >= 90) q = -q;
    SToneNoiseFrequency out;
    out.fx = q > 0 ? f / ((q + 10) / 10.0) : f;
    out.fy = q < 0 ? f / ((10 - q) / 10.0) : f;
    // A NaN frequency takes the lower bound: the grain stays defined.
    out.fx = std::isnan(out.fx) ? 0.002 : std::clamp(out.fx, 0.002, 0.998);
    // At a frequency of 1, whole-number positions would all fall on lattice points, where the
    // gradient noise is 0; the upper bound stays just short of that.
    out.fy = std::isnan(out.fy) ? 0.002 : std::clamp(out.fy, 0.002, 0.998);
    out.octave = out.fx > 0.99 && out.fy > 0.99 ? 1.5 : 1.0;
    return out;
}

// Blends the values of the four surrounding lattice points, each the dot product of that point's
// gradient and the offset from it. The result is 0 on the lattice points themselves, and the
// pattern repeats every 256 units.
double ToneGradientNoise(double x, double y) noexcept {
    const double tx = x + 65536.0, ty = y + 65536.0;
    const double fx = std::floor(tx), fy = std::floor(ty);
    if (!std::isfinite(fx) || !std::isfinite(fy)) return 0.0;
    const int32_t bx0 = int32_t(int64_t(fx) & 255), by0 = int32_t(int64_t(fy) & 255);
    const int32_t bx1 = (bx0 + 1) & 255, by1 = (by0 + 1) & 255;
    const double rx0 = tx - fx, ry0 = ty - fy, rx1 = rx0 - 1.0, ry1 = ry0 - 1.0;
    const int32_t i = kTonePermutation[bx0], j = kTonePermutation[bx1];
    auto at = [](int32_t cell, double rx, double ry) {
        const double* g = kToneGradients[kTonePermutation[cell & 255]];
        return rx * g[0] + ry * g[1];
    };
    const double sx = Fade(rx0), sy = Fade(ry0);
    const double top = at(i + by0, rx0, ry0) + sx * (at(j + by0, rx1, ry0) - at(i + by0, rx0, ry0));
    const double bottom = at(i + by1, rx0, ry1) + sx * (at(j + by1, rx1, ry1) - at(i + by1, rx0, ry1));
    return top + sy * (bottom - top);
}

double ToneNoiseValue(double x, double y, double octave) noexcept {
    double sum = 0.0;
    // Octaves run from the given one down to 1, each weighted by 1 / k. The values 1 and 1.5 from
    // ToneNoiseFrequencies both give a single pass, as 1.5 / 2 is already below 1.
    for (double k = octave; k >= 1.0; k /= 2.0) sum += ToneGradientNoise(k * x, k * y) / k;
    return std::clamp(1.5 * sum + 0.5, 0.0, 1.0);
}

bool DrawToneBlock(const ZTTone& tone, const SToneDrawParam& param, const ZTToneWorkData& work,
                   ZTVOffscreenAccessor* source, ZTVOffscreenAccessor& target) {
    const SRect& block = param.blockRect;
    const int32_t width = block.right - block.left, height = block.bottom - block.top;
    if (width <= 0 || height <= 0) return true;
    // Only the first pixel's address is requested. The rest is reached by adding pixel and row
    // steps, so the block has to lie wholly inside the memory that address belongs to.
    if (!target.PixelAddress(block.left, block.top) || !target.AlphaAddress()) return true;
    const double s = param.scalePercent / 100.0;
    BlockContext b{tone,
                   param,
                   work,
                   source,
                   block.left,
                   block.top,
                   width,
                   height,
                   OriginPixels(param.originX, s),
                   OriginPixels(param.originY, s),
                   tone.densitySource == 3,
                   param.orderedDither != 0,
                   param.outputMode == 1,
                   {}};
    switch (target.GetLayout().ChannelBytes) {
    case 1: return DrawInto<uint8_t>(b, target);
    case 2: return DrawInto<uint16_t>(b, target);
    default: return true;
    }
}

} // namespace Zantor
