// The compositor's kernels on alpha-only destinations, whose alpha is the darkness of the pixel: each mode
// works on the complement 255 - alpha as a gray over white paper, with black ink as dense as the opacity.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "framework/document/brush/ZTBrushCompositeKernels.h"
#include "framework/raster/ZTBlendOperators.h"

namespace Zantor::BrushCompositeDetail {

namespace {

using Fn = void (*)(const SKernelSetup&, const SPart&);

// out as the complement of the new alpha.
inline int32_t Complement(int32_t bc, int32_t r, int32_t w) { return 255 - (w < kFull ? Lerp(bc, r, w) : r); }
// Blends on the alpha scale itself, for the formulas written in b and s, while Complement serves
// those written in bc and sc. Handing a complement result to this one would invert the pixel.
inline int32_t Direct(int32_t b, int32_t r, int32_t w) { return w < kFull ? Lerp(b, r, w) : r; }

// Because the complement turns light into dark, several formulas appear mirrored here: a minimum
// of grays becomes a maximum of alphas, and a dodge of grays becomes a burn. Mode numbers without
// a branch end in the plain return and leave the pixel as it was.
template <int32_t M>
struct InkKernel {
    const SKernelSetup& st;
    int32_t s;  // the ink's density
    void operator()(SPixel& p) const {
        const int32_t b = p.E, w = p.a, bc = 255 - b, sc = 255 - s;
        int32_t v;
        if constexpr (M == 1) {
            if (b >= s) return;
            v = Direct(b, s, w);
        } else if constexpr (M == 2) {
            // 0x7F8000 is 255 x 0x8000 and 0x3FC000 half of it, so density and weight are divided
            // out in one rounded step. With b 100, s 200 and w 0x4000 the result is 100 + 61 =
            // 161; at full weight it is 200 - 78 + 100 = 222.
            v = w < kFull ? b + int32_t((int64_t(255 - b) * w * s + 0x3FC000) / 0x7F8000) : s - (b * s + 127) / 255 + b;
        } else if constexpr (M == 3) {
            // With b + s at most 255 the quotient cannot pass 255. An s of 255 gets past the first
            // test only when b is 0, and the last arm then answers 0 instead of dividing by zero.
            v = Direct(b, b + s >= 256 ? 255 : s < 255 ? b * 255 / (255 - s) : 0, w);
        } else if constexpr (M == 4) {
            v = Complement(bc, bc + sc < 256 ? 0 : bc + sc - 255, w);
        } else if constexpr (M == 5) {
            v = Direct(b, std::min(255, b - s + 255), w);
        } else if constexpr (M == 6) {
            v = Complement(bc, std::min(bc, sc), w);
        } else if constexpr (M == 7) {
            v = Direct(b, std::min(b, s), w);
        } else if constexpr (M == 8) {
            if (w < kFull) {
                constexpr int64_t K = 0x7F8000;
                const int64_t q = (int64_t(s) * K - int64_t(b) * (K - int64_t(255 - s) * w) + 0x3FC000) / K;
                const int64_t t = s - q;
                v = int32_t(t >= 255 ? 255 : std::max<int64_t>(t, 0));
            } else {
                v = (b * s * 255 + 0x7F00) / 0xFE01;
            }
        } else if constexpr (M == 9) {
            // s is 0 in the second test only when b is 255, so that arm keeps the division below
            // from meeting a zero divisor.
            const int32_t r = b + s < 255 ? 0 : (s == 0 || b >= 255) ? 255 : 255 - (255 - b) * 255 / s;
            v = Direct(b, r, w);
        } else if constexpr (M == 10) {
            // The weight scales the source before the dodge, and no blend follows. Applying it to
            // the result, as mode 9 does, would give different pixels at partial coverage.
            const int32_t s2 = w < kFull ? int32_t((int64_t(sc) * w + 0x4000) >> 15) : sc;
            const int32_t out = s2 + bc >= 256 ? 255 : s2 < 255 ? bc * 255 / (255 - s2) : 0;
            v = 255 - out;
        } else if constexpr (M == 11) {
            v = Direct(b, b > 255 - s ? b - (255 - s) : 0, w);
        } else if constexpr (M == 12) {
            const int32_t t = b - int32_t((int64_t(255 - s) * w + 0x4000) >> 15);
            v = t >= 1 ? t : 0;
        } else if constexpr (M == 13) {
            v = Complement(bc, std::max(bc, sc), w);
        } else if constexpr (M == 14) {
            // The upper half is the overlay formula with bc replaced by 255 - b and sc by 255 - s:
            // (bc + sc - x) * 2 - 255 becomes 765 - 2 * (b + s + x).
            v = Complement(bc, bc < 128 ? (sc * bc * 2 + 127) / 255 : 765 - 2 * (b + s + (sc * bc + 127) / 255), w);
        } else if constexpr (M == 15) {
            v = Complement(bc, SoftLightGray(bc, sc), w);
        } else if constexpr (M == 16) {
            v = Complement(bc, sc < 128 ? (sc * bc * 2 + 127) / 255 : (sc - (sc * bc + 127) / 255 + bc) * 2 - 255, w);
        } else if constexpr (M == 17) {
            v = Complement(bc, BlendVividLight(bc, sc), w);
        } else if constexpr (M == 18) {
            v = Complement(bc, BlendLinearLight(bc, sc), w);
        } else if constexpr (M == 19) {
            v = Complement(bc, BlendPinLight(bc, sc), w);
        } else if constexpr (M == 20) {
            v = Complement(bc, BlendHardMix(bc, sc), w);
        } else if constexpr (M == 21) {
            v = Complement(bc, std::abs(b - s), w);
        } else if constexpr (M == 22) {
            v = Complement(bc, BlendExclusion(bc, sc), w);
        } else if constexpr (M == 26) {
            v = Complement(bc, sc, w);
        } else if constexpr (M == 32 || M == 33) {
            // The opacity is folded into the weight here because s is not used in these two modes.
            // Squaring makes faint coverage act very little: full weight and opacity move alpha by
            // 64, half of that weight by only 16.
            const int64_t t = (int64_t(st.opacity) * w + 0x4000) >> 15;
            const int32_t d = int32_t((t * t) >> 24);
            v = M == 32 ? std::min(255, b + d) : (b > d ? b - d : 0);
        } else if constexpr (M == 34) {
            v = std::max(b, int32_t((int64_t(w) * s + 0x4000) >> 15));
        } else if constexpr (M == 36) {
            v = Complement(bc, BlendDivide(bc, sc), w);
        } else {
            return;
        }
        *p.dA = uint8_t(v);
    }
};

// Modes 0 and 29 over a backdrop, the fills, the replace and the two erase modes.
enum class EOwn { Fill, Over, Replace, Erase, EraseToLimit };

// Over grows alpha towards 255: b 100 with weight 0x4000 gives 178. Replace moves alpha towards t8
// by the coverage c, so it can also lower it. EraseToLimit caps alpha instead of scaling it, so a
// second pass with the same weight removes nothing more, whereas Erase would.
template <EOwn K>
struct OwnKernel {
    void operator()(SPixel& p) const {
        const int64_t b = p.E;
        if constexpr (K == EOwn::Fill) *p.dA = uint8_t(Alpha8(p.a));
        else if constexpr (K == EOwn::Over) *p.dA = uint8_t(((255 - b) * p.a + 0x4000 + b * kFull) >> 15);
        else if constexpr (K == EOwn::Replace) *p.dA = uint8_t((int64_t(kFull - p.c) * b + 0x4000 + int64_t(p.t8) * p.c) >> 15);
        else if constexpr (K == EOwn::Erase) *p.dA = uint8_t((b * (kFull - p.a) + 0x4000) >> 15);
        else *p.dA = uint8_t(std::min<int64_t>(b, 255 - Alpha8(p.a)));
    }
};

template <int32_t M, bool Bare>
void RunInk(const SKernelSetup& st, const SPart& part) {
    // The ink's density is the same for the whole part, so it is worked out once here; the walk
    // then supplies just the weight of each pixel.
    const int32_t s = st.opacity == 0 ? 0 : Alpha8(st.opacity);
    WalkPart<0, EWeight::Ink, Bare, true>(st, part, InkKernel<M>{st, s});
}

template <EOwn K, EWeight W, bool Bare, bool ReadBack>
void RunOwn(const SKernelSetup& st, const SPart& part) {
    WalkPart<0, W, Bare, ReadBack>(st, part, OwnKernel<K>{});
}

constexpr int32_t kModes = 37;

// Instantiates a function for each of the 37 mode numbers, including those whose kernel does
// nothing, so the table has no null entry to guard against.
template <bool Bare, size_t... M>
constexpr auto MakeInkTable(std::index_sequence<M...>) {
    return std::array<Fn, kModes>{&RunInk<int32_t(M), Bare>...};
}

template <bool Bare>
void Run(const SKernelSetup& st, const SPart& part, bool empty) {
    static constexpr auto kInk = MakeInkTable<Bare>(std::make_index_sequence<kModes>{});
    const int32_t mode = st.mode;
    // Replace is taken before the test for an empty backdrop because its formula also holds for b
    // = 0, where it yields t8 scaled by the coverage.
    if (mode == 31) return RunOwn<EOwn::Replace, EWeight::Replace, Bare, true>(st, part);
    if (empty) {
        // These three modes reduce to the weight itself on an empty backdrop, so the destination
        // need not be read. Other modes go on to the table; there 27 and 35 have no formula and
        // write nothing, as there is no alpha to erase.
        if (mode == 0 || mode == 29 || mode == 34) return RunOwn<EOwn::Fill, EWeight::Coverage, Bare, false>(st, part);
    } else {
        if (mode == 0 || mode == 29) return RunOwn<EOwn::Over, EWeight::Coverage, Bare, true>(st, part);
        if (mode == 27) return RunOwn<EOwn::Erase, EWeight::EraseAlpha, Bare, true>(st, part);
        if (mode == 35) return RunOwn<EOwn::EraseToLimit, EWeight::EraseAlpha, Bare, true>(st, part);
    }
    // The range test protects the table index: a mode outside 0 to 36 draws nothing.
    if (mode >= 0 && mode < kModes) kInk[size_t(mode)](st, part);
}

}  // namespace

void RunAlphaKernel(const SKernelSetup& st, const SPart& part, bool empty) {
    if (st.bare) Run<true>(st, part, empty);
    else Run<false>(st, part, empty);
}

}  // namespace Zantor::BrushCompositeDetail
