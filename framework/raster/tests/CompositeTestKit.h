#pragma once
// Shared pieces of the compositing tests: images filled with the alphas compositing rules treat apart
// (0, 1, 127, 128, 254, 255) and colour bytes at their edges, and the Python glue that loads such images
// into the compositing model and compares a result with the model's.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/tests/ImagePlaneIO.h"
#include "framework/raster/tests/ImageTestKit.h"

namespace compositetest {

using namespace Zantor;

// A cheap generator: the test programs run unoptimised, and each case fills a few blocks.
struct FastRandom {
    uint64_t state;
    explicit FastRandom(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next() {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return state;
    }
};

// Alphas 0, 1, 127, 128, 254 and 255 most of the time; colour bytes with 0, 128 and 255 often.
inline uint8_t EdgyAlpha(uint8_t r, uint8_t any) {
    static const uint8_t kAlphas[] = {0, 0, 0, 1, 127, 128, 254, 255, 255, 255};
    const int p = r % 14;
    return p < 10 ? kAlphas[p] : any;
}

inline uint8_t EdgyByte(uint8_t r, uint8_t any) { return r % 10 == 0 ? 0 : r % 10 == 1 ? 255 : r % 10 == 2 ? 128 : any; }

// One byte a channel; the listed blocks stay absent. Runs of 8 equal alphas now and then, so that the
// grouped kernels meet whole groups of 0 and of 255.
inline void FillEdgy(ZTVOffscreen& image, std::mt19937& rng, const std::vector<int32_t>& absent) {
    const ZTVBlockDataLayout& l = image.GetLayout();
    FastRandom random(rng());
    for (int32_t i = 0; i < image.GetBlockCount(); ++i) {
        if (std::find(absent.begin(), absent.end(), i) != absent.end()) continue;
        ZTVOffscreenBlock::Hold held;
        uint8_t* data = image.GetBlockData(i, true, nullptr, held);
        ASSERT_NE(data, nullptr);
        for (int32_t p = 0; p < 65536; p += 8) {
            const uint64_t r = random.Next(), any = random.Next();
            if ((r & 3) == 0) {
                const uint8_t v = (r & 8) ? 255 : 0;
                for (int k = 0; k < 8; ++k) data[p + k] = v;
            } else {
                for (int k = 0; k < 8; ++k) data[p + k] = EdgyAlpha(uint8_t(r >> (8 * k)), uint8_t(any >> (8 * k)));
            }
        }
        for (int32_t p = 0; p < 65536 * l.ChannelImageCount; p += 8) {
            const uint64_t r = random.Next(), any = random.Next();
            for (int k = 0; k < 8; ++k)
                data[l.OffsetImageBlockBytes + p + k] = EdgyByte(uint8_t(r >> (8 * k)), uint8_t(any >> (8 * k)));
        }
        image.ReleaseBlockData(i, true, held);
    }
}

// A colour-type record with every flag at random and thresholds at their edges (0 included); index
// from lowest to 2.
inline SBlockRenderColorType RandomColorType(std::mt19937& rng, int32_t lowest) {
    static const uint32_t kThresholds[] = {0, 0x01000000u, 0x80000000u, 0x7F000000u, 0xFF000000u, 0x40000000u};
    std::uniform_int_distribution<int32_t> pick(0, 9), index(lowest, 2);
    SBlockRenderColorType r;
    r.PreviewColorTypeIndex = index(rng);
    r.PreviewColorTypeBlackChecked = pick(rng) < 5;
    r.PreviewColorTypeWhiteChecked = pick(rng) < 5;
    r.PreviewColorTypeColorToAlpha = pick(rng) < 5;
    r.PreviewColorTypeThresholdImage = kThresholds[size_t(pick(rng)) % 6];
    r.PreviewColorTypeThresholdAlpha = kThresholds[size_t(pick(rng)) % 6];
    r.PreviewColorTypeApplyOpacity = pick(rng) < 6;
    r.AlphaThresholdOn = pick(rng) < 3;
    r.PreviewMaskBinarize = pick(rng) < 4;
    r.PreviewMaskThreshold = kThresholds[size_t(pick(rng)) % 6];
    return r;
}

// The record's ten words in order, for the model.
inline std::vector<int64_t> Words(const SBlockRenderColorType& r) {
    return {r.PreviewColorTypeIndex,          r.PreviewColorTypeBlackChecked,  r.PreviewColorTypeWhiteChecked,
            r.PreviewColorTypeColorToAlpha,   r.PreviewColorTypeThresholdImage, r.PreviewColorTypeThresholdAlpha,
            r.PreviewColorTypeApplyOpacity,   r.AlphaThresholdOn,              r.PreviewMaskBinarize,
            r.PreviewMaskThreshold};
}

inline std::string Join(const std::vector<int64_t>& v) {
    std::string s;
    for (int64_t x : v) s += (s.empty() ? "" : " ") + std::to_string(x);
    return s;
}

// Python: load_image(name) gives a dict with 'a' (alpha rows), 'c' (colour rows of byte lists, or None),
// 'p' (blocks with data) and the size; same(name, img, check_colour) compares the image saved under name
// with the model's and answers '' or the first differences.
inline const char* kImageGlue = R"PY(
import sys
def load_image(name):
    a = load_plane(name + '_a')[:, :, 0].astype(np.int64)
    c = load_plane(name + '_c').astype(np.int64)
    p = load_plane(name + '_p')[:, :, 0].astype(int).tolist()
    return {'A': a, 'C': c, 'p': p, 'h': a.shape[0], 'w': a.shape[1]}
def has_block(img, x, y): return img['p'][y >> 8][x >> 8] != 0
def same(got, exp, colour_where_alpha_zero=True, channels=None):
    n = exp['C'].shape[2] if channels is None else channels
    bad = got['A'] != exp['A']
    cbad = (got['C'][:, :, :n] != exp['C'][:, :, :n]).any(axis=2)
    if not colour_where_alpha_zero: cbad &= exp['A'] != 0
    out = []
    for y, x in np.argwhere(bad | cbad)[:3]:
        out.append('(%d,%d) got %d %s model %d %s' % (x, y, got['A'][y, x], list(got['C'][y, x, :n]),
                                                     exp['A'][y, x], list(exp['C'][y, x, :n])))
    return '; '.join(out)
)PY";

} // namespace compositetest
