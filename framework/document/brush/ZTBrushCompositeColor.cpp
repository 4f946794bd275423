// The compositor's kernels on colour destinations (blue, green, red and alpha) and, one channel wide, on
// gray destinations: the fills of an empty backdrop, the blend of every composite mode over a backdrop, and
// the two erase modes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/document/brush/ZTBrushCompositeKernels.h"
#include "framework/raster/ZTBlendOperators.h"

namespace Zantor::BrushCompositeDetail {

namespace {

using Fn = void (*)(const SKernelSetup&, const SPart&);

// ---- channel functions of the modes that have no whole-colour form ----

inline int32_t OwnColorBurn(int32_t b, int32_t s) {
    // The order of the tests matters. After the first one, s can be 0 only with b at 255, which
    // the second catches before the division. For b 200 and s 100 the result is 255 - 55 * 255 /
    // 100 = 115.
    if (b + s < 255) return 0;
    if (s == 0 || b >= 255) return 255;
    return 255 - (255 - b) * 255 / s;
}
inline int32_t OwnColorDodge(int32_t b, int32_t s) {
    // Below this limit b is at most 255 - s, so the quotient stays within a byte; b 100 and s 100
    // give 25500 / 155 = 164. An s of 255 gets further only with b at 0, and the final return
    // covers it.
    if (b + s >= 256) return 255;
    if (s < 255) return b * 255 / (255 - s);
    return 0;
}
inline int32_t Overlay(int32_t b, int32_t s) {
    // The backdrop chooses the half here, whereas HardLight lets the source choose. For b 200 and
    // s 100 this gives (200 - 78 + 100) * 2 - 255 = 189, and HardLight gives 157.
    return b < 128 ? (b * s * 2 + 127) / 255 : (b - (b * s + 127) / 255 + s) * 2 - 255;
}
inline int32_t HardLight(int32_t b, int32_t s) {
    return s < 128 ? (b * s * 2 + 127) / 255 : (b - (b * s + 127) / 255 + s) * 2 - 255;
}
inline int32_t SoftLightColor(int32_t b, int32_t s) {
    // A dark source lowers b by a rounded fraction over 255 squared: b 100 and s 64 give 100 - 30
    // = 70. A bright source raises b, by a cubic over 255 cubed for dark backdrops and by the
    // square root from 64 upwards, where the cubic no longer applies.
    if (s < 128) return b - ((255 - 2 * s) * (255 - b) * b + 32512) / 65025;
    if (b < 64) return b + int32_t((int64_t((16 * b - 3060) * b + 195075) * (2 * s - 255) * b + 8290687) / 16581375);
    const double x = b * 0.0039215686;
    return b + int32_t(std::trunc((2 * s - 255) * (std::sqrt(x) - x) + 0.5));
}

}  // namespace

// Shared with the alpha-only kernels.
int32_t SoftLightGray(int32_t b, int32_t s) {
    const double base = b / 255.0;
    // A power curve whose exponent falls from about 2 at s = 0 to 1 at 127 and 128, then to about
    // 0.5 at 255. A middle gray therefore leaves the backdrop unchanged, and black and white keep
    // their values for any source.
    const double e = s < 128 ? (255 - s) * 0.0078125 : 128.0 / s;
    return int32_t(std::trunc(std::pow(base, e) * 255 + 0.5));
}

namespace {

// The separable function of a mode on (backdrop, source); the backdrop already laid over white where the
// mode's template asks for it.
template <int32_t N, int32_t M>
inline int32_t Channel(int32_t b, int32_t s) {
    // Callers store the result as a byte, directly or after a blend, so a function added here has
    // to return 0 to 255. Only mode 15 depends on the channel count; modes with a kernel of their
    // own fall through to the last line and give back b.
    if constexpr (M == 1) return std::min(b, s);
    else if constexpr (M == 3) return OwnColorBurn(b, s);
    else if constexpr (M == 4) return b + s < 256 ? 0 : b + s - 255;
    else if constexpr (M == 5) return s < b ? b - s : 0;
    else if constexpr (M == 6) return BlendDarken(b, s);
    else if constexpr (M == 7) return std::max(b, s);
    else if constexpr (M == 9) return OwnColorDodge(b, s);
    else if constexpr (M == 11) return std::min(255, b + s);
    else if constexpr (M == 13) return BlendLighten(b, s);
    else if constexpr (M == 14) return Overlay(b, s);
    else if constexpr (M == 15) return N == 3 ? SoftLightColor(b, s) : SoftLightGray(b, s);
    else if constexpr (M == 16) return HardLight(b, s);
    else if constexpr (M == 17) return BlendVividLight(b, s);
    else if constexpr (M == 18) return BlendLinearLight(b, s);
    else if constexpr (M == 19) return BlendPinLight(b, s);
    else if constexpr (M == 20) return BlendHardMix(b, s);
    else if constexpr (M == 21) return std::abs(s - b);
    else if constexpr (M == 22) return BlendExclusion(b, s);
    else if constexpr (M == 26) return BlendSource(b, s);
    else if constexpr (M == 36) return BlendDivide(b, s);
    else return b;
}

// The template decides how alpha takes part. Grown lays the backdrop over white and raises alpha;
// WithoutAlpha and OpaqueOnly blend colour by coverage and leave alpha alone. OpaqueOnly passes
// over just the pixels of alpha 0, so translucent ones are still blended. NonSeparable computes
// the three channels together, and None draws nothing.
enum class ETemplate { Grown, WithoutAlpha, OpaqueOnly, NonSeparable, Own, None };

// The channel count matters for six modes. 6, 13 and 26 work on the whole colour but fall back to
// a one-channel function on gray, while 23, 24 and 25 need three channels and draw nothing on
// gray.
template <int32_t N, int32_t M>
constexpr ETemplate TemplateOf() {
    switch (M) {
    case 1: case 4: case 5: case 16: case 21: case 22: return ETemplate::Grown;
    case 17: case 18: case 19: case 20: case 36: return ETemplate::WithoutAlpha;
    case 3: case 7: case 9: case 11: case 14: case 15: return ETemplate::OpaqueOnly;
    case 6: case 13: return N == 3 ? ETemplate::NonSeparable : ETemplate::WithoutAlpha;
    case 26: return N == 3 ? ETemplate::NonSeparable : ETemplate::Grown;
    case 23: case 24: case 25: return N == 3 ? ETemplate::NonSeparable : ETemplate::None;
    case 0: case 2: case 8: case 10: case 12: case 27: case 29: case 31: case 32: case 33: case 34: case 35:
        return ETemplate::Own;
    default: return ETemplate::None;
    }
}

// Steps 4 and 5 of the grown-alpha template: E the backdrop alpha as the template sees it.
template <int32_t N>
inline void FinishGrown(SPixel& p, int32_t E, const int32_t* r, bool writeAlpha) {
    // The test on E also protects the division below: with E at 0 and a weight of 64 or less, ao
    // would round to 0.
    if (p.a < kFull && E != 0) {
        const int32_t ao = int32_t((int64_t(kFull - p.a) * E + int64_t(p.a) * 255 + 0x4000) >> 15);
        if (writeAlpha) *p.dA = uint8_t(ao);
        // The weight is the brush's share of the new alpha, not of the pixel. With E 100 and a
        // weight of 0x4000, ao is 178 and w is 23471, about 0.72. For E 255 ao is 255 and w equals
        // p.a, which is why callers pass 255 to get a plain blend.
        const int32_t w = p.a * 255 / ao;
        for (int32_t i = 0; i < N; ++i) p.dC[i] = uint8_t(Lerp(p.b[i], r[i], w));
    } else {
        for (int32_t i = 0; i < N; ++i) p.dC[i] = uint8_t(r[i]);
        if (writeAlpha) *p.dA = uint8_t(p.a >= kFull ? 255 : Alpha8(p.a));
    }
}

template <int32_t M>
inline void WholeColor(const int32_t* b, const int32_t* s, int32_t* r) {
    // The whole-colour functions take red, green, blue.
    const int32_t cb[3] = {b[2], b[1], b[0]}, cs[3] = {s[2], s[1], s[0]};
    int32_t out[3];
    if constexpr (M == 6) BlendDarkerColor(out, cb, cs);
    else if constexpr (M == 13) BlendLighterColor(out, cb, cs);
    else if constexpr (M == 23) BlendHue(out, cb, cs);
    else if constexpr (M == 24) BlendSaturation(out, cb, cs);
    else if constexpr (M == 25) BlendColor(out, cb, cs);
    else BlendLuminosity(out, cb, cs);
    // Puts the result back into the blue, green, red order in which the kernels store channels.
    r[0] = out[2], r[1] = out[1], r[2] = out[0];
}

// Three cases: full coverage overwrites the pixel, a visible backdrop is mixed with the brush, and
// a transparent one takes the brush colour with the coverage as its alpha. The last case writes
// nothing when alpha is locked.
template <int32_t N>
inline void Normal(const SKernelSetup& st, SPixel& p) {
    if (p.a >= kFull) {
        for (int32_t i = 0; i < N; ++i) p.dC[i] = uint8_t(p.s[i]);
        if (st.alphaWritable) *p.dA = 255;
        return;
    }
    if (p.E != 0) {
        int32_t w = p.a;
        if (st.alphaWritable) {
            if (p.E == 255) {
                *p.dA = 255;
            } else {
                const int32_t ao = int32_t((int64_t(kFull - p.a) * p.E + int64_t(p.a) * 255 + 0x4000) >> 15);
                *p.dA = uint8_t(ao);
                // As alpha grows, the colour weight becomes the brush's share of the new alpha. In
                // the branch above, an opaque backdrop would give the same weight as p.a, so the
                // division is skipped.
                w = p.a * 255 / ao;
            }
        }
        bool same = true;
        // Compares with the destination, not with the backdrop, which may come from another image.
        // NormalBare and NormalFull4 make the same test, so the three have to change together or
        // the fast and the shared paths will differ.
        for (int32_t i = 0; i < N; ++i) same = same && p.dC[i] == p.s[i];
        if (!same)
            for (int32_t i = 0; i < N; ++i) p.dC[i] = uint8_t(Lerp(p.b[i], p.s[i], w));
        return;
    }
    if (st.alphaWritable) {
        for (int32_t i = 0; i < N; ++i) p.dC[i] = uint8_t(p.s[i]);
        *p.dA = uint8_t(Alpha8(p.a));
    }
}

template <int32_t N>
inline void Multiply(const SKernelSetup& st, SPixel& p) {
    int32_t E = p.E;
    if (E == 0) {
        if (st.alphaWritable) {
            for (int32_t i = 0; i < N; ++i) p.dC[i] = uint8_t(p.s[i]);
            *p.dA = uint8_t(Alpha8(p.a));
        }
        return;
    }
    // With alpha locked the backdrop is multiplied as if opaque, so the white that would show
    // through a translucent pixel is left out of the product.
    if (!st.alphaWritable) E = 255;
    if (p.a >= kFull) {
        // The bracket is the backdrop over white, scaled by 65025. For b 100, E 128 and s 200 it
        // is 45185, and the result is 139, lighter than the 78 an opaque backdrop would give.
        for (int32_t i = 0; i < N; ++i) p.dC[i] = uint8_t(((65025 - (255 - p.b[i]) * E) * p.s[i] + 32512) / 65025);
        if (st.alphaWritable) *p.dA = 255;
        return;
    }
    // H is the grown alpha; as E is at least 1 here, H cannot be 0 when it divides below.
    const int64_t H = E + (((255 - E) * int64_t(p.a) + 0x4000) >> 15);
    if (st.alphaWritable) *p.dA = uint8_t(H);
    constexpr int64_t K = 0x7F8000;
    for (int32_t i = 0; i < N; ++i) {
        const int64_t s = p.s[i], b = p.b[i];
        // Laying over white, multiplying, weighting and dividing by the new alpha happen in a
        // single rounded division, so no intermediate rounding builds up. The products need 64
        // bits. With E 255, b 100, s 200 and p.a 0x4000, q is 111 and the channel becomes 89.
        const int64_t q = (((H * K) >> 1) + E * (s * K - b * (K - (255 - s) * p.a))) / (H * K);
        const int64_t v = s - q;
        p.dC[i] = uint8_t(v >= 255 ? 255 : std::max<int64_t>(v, 0));
    }
}

template <int32_t N>
inline void Behind(const SKernelSetup& st, SPixel& p) {
    // Paint that goes under an opaque pixel cannot be seen, so nothing is written.
    if (p.E == 255) return;
    if (p.E == 0) {
        if (st.alphaWritable) {
            for (int32_t i = 0; i < N; ++i) p.dC[i] = uint8_t(p.s[i]);
            *p.dA = uint8_t(Alpha8(p.a));
        }
        return;
    }
    int32_t w = p.a;
    if (st.alphaWritable) {
        // Only the part of the brush that the backdrop leaves uncovered counts. With E 100 and a
        // weight of 0x4000, ao is 178 and w is 14266, about 0.44, against 0.72 when the same
        // stroke lies on top. ao is at least E, so the division is defined.
        const int64_t u = int64_t(255 - p.E) * p.a;
        const int64_t ao = (int64_t(p.E) * kFull + 0x4000 + u) >> 15;
        *p.dA = uint8_t(ao);
        w = int32_t(u / ao);
    }
    for (int32_t i = 0; i < N; ++i)
        if (p.dC[i] != p.s[i]) p.dC[i] = uint8_t(Lerp(p.b[i], p.s[i], w));
}

template <int32_t N>
inline void Replace(const SKernelSetup& st, SPixel& p) {
    // Works from the coverage c and the target alpha t8, not from p.a: alpha moves towards t8 and
    // may fall as well as rise.
    const int32_t c = p.c, t8 = p.t8;
    if (c >= kFull) {
        for (int32_t i = 0; i < N; ++i) p.dC[i] = uint8_t(p.s[i]);
        if (st.alphaWritable) *p.dA = uint8_t(t8);
        return;
    }
    if (p.E == 0) {
        if (st.alphaWritable) {
            for (int32_t i = 0; i < N; ++i) p.dC[i] = uint8_t(p.s[i]);
            *p.dA = uint8_t((t8 * c + 0x4000) >> 15);
        }
        return;
    }
    // A target of 0 fades alpha and keeps the backdrop's colour. It has to be handled before the
    // division below, since with a low E and a high c the new alpha can round to 0.
    if (t8 == 0) {
        for (int32_t i = 0; i < N; ++i) p.dC[i] = uint8_t(p.b[i]);
        if (st.alphaWritable) *p.dA = uint8_t((int64_t(kFull - c) * p.E + 0x4000) >> 15);
        return;
    }
    const int64_t ao = (int64_t(kFull - c) * p.E + 0x4000 + int64_t(t8) * c) >> 15;
    if (st.alphaWritable) *p.dA = uint8_t(ao);
    // The brush's share of the new alpha: E 200, c 0x4000 and t8 100 give ao 150 and w 10922, one
    // third. Rounding ao down can push the quotient past full weight, hence the cap.
    const int32_t w = int32_t(std::min<int64_t>(kFull, int64_t(t8) * c / ao));
    for (int32_t i = 0; i < N; ++i)
        if (p.dC[i] != p.s[i]) p.dC[i] = uint8_t(Lerp(p.b[i], p.s[i], w));
}

// The kernel of a mode over a backdrop that is not empty.
template <int32_t N, int32_t M>
struct ModeKernel {
    const SKernelSetup& st;
    void operator()(SPixel& p) const {
        constexpr ETemplate T = TemplateOf<N, M>();
        const bool aw = st.alphaWritable;
        if constexpr (M == 0) {
            Normal<N>(st, p);
        } else if constexpr (M == 2) {
            Multiply<N>(st, p);
        } else if constexpr (M == 8) {
            // Modes 8, 10 and 12 change colour only: they skip transparent pixels and leave alpha
            // as it is, whether or not it is writable.
            if (p.E == 0) return;
            for (int32_t i = 0; i < N; ++i) {
                const int32_t b = p.b[i], s = p.s[i];
                p.dC[i] = uint8_t(p.a < kFull ? b + int32_t((int64_t(255 - b) * p.a * s + 0x3FC000) / 0x7F8000)
                                              : b + s - (b * s + 127) / 255);
            }
        } else if constexpr (M == 10) {
            if (p.E == 0) return;
            for (int32_t i = 0; i < N; ++i) {
                const int32_t b = p.b[i];
                // The weight dims the source before the dodge instead of blending the result. With
                // b 100, s 200 and a weight of 0x4000 the source becomes 100 and the channel 164;
                // mode 9 would blend towards 255 and reach about 178.
                const int32_t s = p.a < kFull ? int32_t((int64_t(p.a) * p.s[i] + 0x4000) >> 15) : p.s[i];
                p.dC[i] = uint8_t(b + s >= 256 ? 255 : s < 255 ? b * 255 / (255 - s) : 0);
            }
        } else if constexpr (M == 12) {
            if (p.E == 0) return;
            for (int32_t i = 0; i < N; ++i) {
                const int32_t v = p.b[i] + int32_t((int64_t(p.a) * p.s[i] + 0x4000) >> 15);
                p.dC[i] = uint8_t(v >= 255 ? 255 : v);
            }
        } else if constexpr (M == 27) {
            *p.dA = uint8_t((int64_t(p.E) * (kFull - p.a) + 0x4000) >> 15);
        } else if constexpr (M == 35) {
            *p.dA = uint8_t(std::min(p.E, 255 - Alpha8(p.a)));
        } else if constexpr (M == 29) {
            Behind<N>(st, p);
        } else if constexpr (M == 31) {
            Replace<N>(st, p);
        } else if constexpr (M == 32 || M == 33) {
            if (p.E == 0) return;
            // The step grows with the square of the weight, up to 64 at full weight; half weight
            // gives 16. The source colour plays no part in it.
            const int32_t d = int32_t((int64_t(p.a) * p.a) >> 24);
            for (int32_t i = 0; i < N; ++i)
                p.dC[i] = uint8_t(M == 32 ? (p.b[i] > d ? p.b[i] - d : 0) : std::min(255, p.b[i] + d));
        } else if constexpr (M == 34) {
            const int32_t a8 = Alpha8(p.a);
            // The larger alpha wins the whole pixel and a tie goes to the brush, so overlapping
            // dabs do not build up. The losing case still writes the backdrop's values, because
            // the destination may hold something else when the backdrop is read from a base image.
            if (a8 < p.E) {
                for (int32_t i = 0; i < N; ++i) p.dC[i] = uint8_t(p.b[i]);
                if (aw) *p.dA = uint8_t(p.E);
            } else {
                for (int32_t i = 0; i < N; ++i) p.dC[i] = uint8_t(p.s[i]);
                if (aw) *p.dA = uint8_t(a8);
            }
        } else if constexpr (T == ETemplate::Grown) {
            const int32_t E = aw ? p.E : 255;
            int32_t r[3];
            for (int32_t i = 0; i < N; ++i) {
                // Lays the backdrop over white before the mode's function sees it: b 100 at alpha
                // 128 becomes 177. FinishGrown then mixes from the unchanged p.b, so the white
                // affects only the blended colour. Under the lock E is 255 and b is used as it
                // stands.
                const int32_t b = E == 255 ? p.b[i] : (E * p.b[i] + 255 * (255 - E) + 127) / 255;
                r[i] = Channel<N, M>(b, p.s[i]);
            }
            FinishGrown<N>(p, E, r, aw);
        } else if constexpr (T == ETemplate::WithoutAlpha || T == ETemplate::OpaqueOnly) {
            if (T == ETemplate::OpaqueOnly && p.E == 0) return;
            for (int32_t i = 0; i < N; ++i) {
                const int32_t r = Channel<N, M>(p.b[i], p.s[i]);
                p.dC[i] = uint8_t(p.a < kFull ? Lerp(p.b[i], r, p.a) : r);
            }
        } else if constexpr (T == ETemplate::NonSeparable) {
            // Of the whole-colour modes only 26 grows alpha. The others, and 26 under the lock,
            // pass 255 as the backdrop alpha, which makes FinishGrown a plain blend by p.a.
            const bool writeAlpha = M == 26 && aw;
            int32_t r[3];
            WholeColor<M>(p.b, p.s, r);
            FinishGrown<N>(p, writeAlpha ? p.E : 255, r, writeAlpha);
        }
    }
};

enum class EFill { None, Fill, Inverse, HardLight, Replace, LumOnWhite };

// Each fill is what the mode gives over white. Minimum, multiply and linear burn return the source
// there, so modes 1, 2 and 4 share the plain fill; subtraction, difference and exclusion return
// 255 - s. Modes listed as None leave an empty backdrop untouched.
template <int32_t N, int32_t M>
constexpr EFill FillOf() {
    switch (M) {
    case 0: case 1: case 2: case 4: case 29: case 34: return EFill::Fill;
    case 26: return N == 3 ? EFill::LumOnWhite : EFill::Fill;
    case 16: return EFill::HardLight;
    case 5: case 21: case 22: return EFill::Inverse;
    case 31: return EFill::Replace;
    default: return EFill::None;
    }
}

// The fills of an empty backdrop: they write without reading the destination.
template <int32_t N, int32_t M>
struct FillKernel {
    const SKernelSetup& st;
    void operator()(SPixel& p) const {
        constexpr EFill F = FillOf<N, M>();
        if constexpr (F == EFill::Fill) {
            for (int32_t i = 0; i < N; ++i) p.dC[i] = uint8_t(p.s[i]);
            *p.dA = uint8_t(Alpha8(p.a));
        } else if constexpr (F == EFill::Inverse) {
            for (int32_t i = 0; i < N; ++i) p.dC[i] = uint8_t(255 - p.s[i]);
            *p.dA = uint8_t(Alpha8(p.a));
        } else if constexpr (F == EFill::HardLight) {
            // Hard light with b at 255 reduces to twice the source below 128 and to 255 from there
            // on; a source of 100 gives 200.
            for (int32_t i = 0; i < N; ++i) p.dC[i] = uint8_t(p.s[i] < 128 ? (p.s[i] * 510 + 127) / 255 : 255);
            *p.dA = uint8_t(p.a >= kFull ? 255 : Alpha8(p.a));
        } else if constexpr (F == EFill::Replace) {
            for (int32_t i = 0; i < N; ++i) p.dC[i] = uint8_t(p.s[i]);
            *p.dA = uint8_t((int64_t(p.c) * p.t8 + 0x4000) >> 15);
        } else if constexpr (F == EFill::LumOnWhite) {
            const int32_t white[3] = {255, 255, 255};
            int32_t r[3];
            WholeColor<26>(white, p.s, r);
            for (int32_t i = 0; i < 3; ++i) p.dC[i] = uint8_t(r[i]);
            *p.dA = uint8_t(p.a >= kFull ? 255 : Alpha8(p.a));
        }
    }
};

// Tells the shared walk which weight to prepare. The replace kernels read p.c and p.t8 where the
// others read p.a, so a mode's weight kind and its kernel have to be changed together.
template <int32_t M>
constexpr EWeight WeightOf() {
    if constexpr (M == 31) return EWeight::Replace;
    else if constexpr (M == 27 || M == 35) return EWeight::EraseAlpha;
    else return EWeight::Coverage;
}

template <int32_t N, int32_t M, bool Bare>
void RunMode(const SKernelSetup& st, const SPart& part) {
    // A mode without a template compiles to an empty function, so its table entry can still be
    // called and draws nothing. The last flag lets the walk read the backdrop, which RunFill
    // switches off.
    if constexpr (TemplateOf<N, M>() != ETemplate::None && !(N == 3 && (M == 28 || M == 30)))
        WalkPart<N, WeightOf<M>(), Bare, true>(st, part, ModeKernel<N, M>{st});
}

template <int32_t N, int32_t M, bool Bare>
void RunFill(const SKernelSetup& st, const SPart& part) {
    if constexpr (FillOf<N, M>() != EFill::None) WalkPart<N, WeightOf<M>(), Bare, false>(st, part, FillKernel<N, M>{st});
}

constexpr int32_t kModes = 37;

template <int32_t N, bool Fill, bool Bare, size_t... M>
constexpr auto MakeTable(std::index_sequence<M...>) {
    if constexpr (Fill) return std::array<Fn, kModes>{&RunFill<N, int32_t(M), Bare>...};
    else return std::array<Fn, kModes>{&RunMode<N, int32_t(M), Bare>...};
}

#if defined(__SSE2__)
// Four pixels at a time where all four weights c (the low four lanes) are partial over backdrops that take
// the weight as it is (opaque, or anything but transparent under the lock); the same integers as the scalar
// loop. False, nothing written, for a group it cannot take.
template <bool AlphaWritable>
inline __attribute__((always_inline)) bool NormalFull4(const SKernelSetup& st, __m128i c, uint8_t* dA, uint8_t* dC,
                                                       const uint8_t* bA, const uint8_t* bC) {
    const __m128i zero = _mm_setzero_si128();
    // 1..0x7FFF are the positive 16-bit values.
    if ((_mm_movemask_epi8(_mm_cmpgt_epi16(c, zero)) & 0xFF) != 0xFF) return false;
    // Reads four backdrop alphas at once. With writable alpha all four have to be 255, because
    // only then is the colour weight the coverage itself and no division by a new alpha is needed.
    uint32_t e;
    std::memcpy(&e, bA, 4);
    if (AlphaWritable ? e != 0xFFFFFFFFu
                      : ((e & 0xFF) == 0 || (e & 0xFF00) == 0 || (e & 0xFF0000) == 0 || (e >> 24) == 0))
        return false;
    const __m128i source = _mm_set_epi16(0, int16_t(st.brush[2]), int16_t(st.brush[1]), int16_t(st.brush[0]), 0,
                                         int16_t(st.brush[2]), int16_t(st.brush[1]), int16_t(st.brush[0]));
    const __m128i sourceBytes = _mm_set1_epi32(st.brush[0] | st.brush[1] << 8 | st.brush[2] << 16);
    const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
    const __m128i half = _mm_set1_epi32(0x4000);
    // Pairs (0x8000 - c, c) for the multiply-add. Both halves fit a signed 16-bit lane only for c
    // from 1 to 0x7FFF, which is why groups holding a zero or a full weight are turned away above.
    const __m128i kc = _mm_unpacklo_epi16(_mm_sub_epi16(_mm_set1_epi16(int16_t(-32768)), c), c);
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bC));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dC));
    const __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
    auto blend = [&](__m128i pixel, __m128i weight) {
        return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pixel, weight), half), 15);
    };
    // Backdrop and source channels are interleaved, so each multiply-add yields b * (0x8000 - c) +
    // s * c for one channel. The shuffle repeats one pixel's weight pair across its four lanes.
    const __m128i r0 = blend(_mm_unpacklo_epi16(lo, source), _mm_shuffle_epi32(kc, 0x00));
    const __m128i r1 = blend(_mm_unpackhi_epi16(lo, source), _mm_shuffle_epi32(kc, 0x55));
    const __m128i r2 = blend(_mm_unpacklo_epi16(hi, source), _mm_shuffle_epi32(kc, 0xAA));
    const __m128i r3 = blend(_mm_unpackhi_epi16(hi, source), _mm_shuffle_epi32(kc, 0xFF));
    const __m128i mixed = _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
    // Pixels that already hold the brush colour keep it, and the fourth byte is never written.
    const __m128i same = _mm_cmpeq_epi32(_mm_and_si128(d, colourBytes), sourceBytes);
    const __m128i take = _mm_andnot_si128(same, colourBytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dC), _mm_or_si128(_mm_and_si128(take, mixed), _mm_andnot_si128(take, d)));
    // Written even where the colour was kept: the backdrop is opaque, but the destination's own
    // alpha may differ when the two are separate images.
    if constexpr (AlphaWritable) std::memset(dA, 255, 4);
    return true;
}
#endif

// Normal mode without colour image, mask, texture or edge: the most frequent stroke, in a loop of its own
// that walks the planes directly. Scaled: an opacity below full, each coverage weighted by it first (as
// the shared walk does), so that the loop gives the shared walk's integers.
template <int32_t N, bool AlphaWritable, bool Scaled>
void NormalBare(const SKernelSetup& st, const SPart& p) {
    const int32_t width = p.rect.right - p.rect.left;
    const int32_t s0 = st.brush[0], s1 = st.brush[1], s2 = st.brush[2];
    const int64_t opacity = st.opacity;
#if defined(__SSE2__)
    // Scaled is used only for an opacity below 0x8000, so twice the opacity still fits 16 unsigned
    // bits.
    const __m128i twiceOpacity = _mm_set1_epi16(int16_t(uint16_t(Scaled ? 2 * opacity : 0)));
    const __m128i whole = _mm_set1_epi16(int16_t(-32768));
    const __m128i sourceBytes = _mm_set1_epi32(s0 | s1 << 8 | s2 << 16);
    const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
#endif
    const int32_t dStep = p.dst.colorStep, bStep = p.back.colorStep;
    for (int32_t row = 0; row < p.rect.bottom - p.rect.top; ++row) {
        const auto* mask = reinterpret_cast<const uint16_t*>(p.mask.alpha + ptrdiff_t(row) * p.mask.alphaRow);
        uint8_t* dA = p.dst.alpha + ptrdiff_t(row) * p.dst.alphaRow;
        uint8_t* dC = p.dst.color + ptrdiff_t(row) * p.dst.colorRow;
        const uint8_t* bA = p.back.alpha + ptrdiff_t(row) * p.back.alphaRow;
        const uint8_t* bC = p.back.color + ptrdiff_t(row) * p.back.colorRow;
        int32_t i = 0;
        int32_t simdEnd = 0;
#if defined(__SSE2__)
        // Groups of four need four-byte pixels in both destination and backdrop, as each load
        // takes 16 bytes. A width of 10 gives a limit of 8, and the last two pixels go through the
        // scalar code.
        if (N == 3 && dStep == 4 && bStep == 4) simdEnd = width & ~3;
#endif
        for (; i < width; ++i, dC += dStep, bC += bStep) {
#if defined(__SSE2__)
            if constexpr (N == 3) {
                // A group starts only at a multiple of four. If it is refused, its first pixel
                // goes on to the scalar code below and the next three fail this test, so the group
                // is finished pixel by pixel.
                if (i < simdEnd && (i & 3) == 0) {
                    __m128i weights = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + i));
                    // (c x opacity) >> 15 as the high half of c x 2 opacity: the same integers.
                    if constexpr (Scaled) weights = _mm_mulhi_epu16(weights, twiceOpacity);
                    if (!Scaled && (_mm_movemask_epi8(_mm_cmpeq_epi16(weights, whole)) & 0xFF) == 0xFF) {
                        // Four wholly covered pixels take the brush colour; the fourth byte is never written.
                        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dC));
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(dC),
                                         _mm_or_si128(_mm_andnot_si128(colourBytes, d), sourceBytes));
                        if constexpr (AlphaWritable) std::memset(dA + i, 255, 4);
                        // The loop header adds the fourth step. The colour pointers have to
                        // advance together with i, because the mask and the alphas are indexed by
                        // i while the colours are reached through pointers.
                        i += 3;
                        dC += 3 * dStep;
                        bC += 3 * bStep;
                        continue;
                    }
                    if (NormalFull4<AlphaWritable>(st, weights, dA + i, dC, bA + i, bC)) {
                        i += 3;
                        dC += 3 * dStep;
                        bC += 3 * bStep;
                        continue;
                    }
                }
            }
#endif
            // The product is truncated, not rounded, to agree with the vector path; rounding here
            // would make a pixel depend on whether it fell into a group of four.
            const int32_t c = Scaled ? int32_t((int64_t(mask[i]) * opacity) >> 15) : mask[i];
            if (c == 0) continue;
            if (!Scaled && c >= kFull) {
                dC[0] = uint8_t(s0);
                if constexpr (N == 3) dC[1] = uint8_t(s1), dC[2] = uint8_t(s2);
                if constexpr (AlphaWritable) dA[i] = 255;
                continue;
            }
            const int32_t E = bA[i];
            int32_t w = c;
            if constexpr (AlphaWritable) {
                if (E == 0) {
                    dC[0] = uint8_t(s0);
                    if constexpr (N == 3) dC[1] = uint8_t(s1), dC[2] = uint8_t(s2);
                    dA[i] = uint8_t(Alpha8(c));
                    continue;
                }
                if (E == 255) {
                    dA[i] = 255;
                } else {
                    // The arithmetic of Normal in 32 bits, which is enough because the sum stays
                    // below 255 * 0x8000 + 0x8000. E is at least 1 here, so ao cannot be 0 in the
                    // division that follows.
                    const int32_t ao = ((kFull - c) * E + c * 255 + 0x4000) >> 15;
                    dA[i] = uint8_t(ao);
                    w = c * 255 / ao;
                }
            } else if (E == 0) {
                continue;
            }
            const int32_t k = kFull - w;
            if constexpr (N == 3) {
                if (dC[0] == s0 && dC[1] == s1 && dC[2] == s2) continue;
                dC[0] = uint8_t((bC[0] * k + w * s0 + 0x4000) >> 15);
                dC[1] = uint8_t((bC[1] * k + w * s1 + 0x4000) >> 15);
                dC[2] = uint8_t((bC[2] * k + w * s2 + 0x4000) >> 15);
            } else {
                if (dC[0] == s0) continue;
                dC[0] = uint8_t((bC[0] * k + w * s0 + 0x4000) >> 15);
            }
        }
    }
}

// Turns the alpha lock into a template argument, so the loop does not test it for each pixel.
template <int32_t N, bool Scaled>
void RunNormalBare(const SKernelSetup& st, const SPart& part) {
    if (st.alphaWritable) NormalBare<N, true, Scaled>(st, part);
    else NormalBare<N, false, Scaled>(st, part);
}

template <int32_t N>
void Run(const SKernelSetup& st, const SPart& part, bool empty) {
    // NormalBare reads the backdrop planes directly, so a part without a backdrop alpha plane has
    // to take the tables and the shared walk instead.
    if (!empty && st.mode == 0 && st.bare && part.back.alpha) {
        if (st.opacity >= kFull) RunNormalBare<N, false>(st, part);
        else RunNormalBare<N, true>(st, part);
        return;
    }
    static constexpr auto kModeBare = MakeTable<N, false, true>(std::make_index_sequence<kModes>{});
    static constexpr auto kMode = MakeTable<N, false, false>(std::make_index_sequence<kModes>{});
    static constexpr auto kFillBare = MakeTable<N, true, true>(std::make_index_sequence<kModes>{});
    static constexpr auto kFill = MakeTable<N, true, false>(std::make_index_sequence<kModes>{});
    if (st.mode < 0 || st.mode >= kModes) return;
    // An empty backdrop selects the fills, which do not read the destination; bare selects the
    // variants built for strokes without extra inputs. The range test above has to come first, as
    // the mode is used as an index.
    const auto& table = empty ? (st.bare ? kFillBare : kFill) : (st.bare ? kModeBare : kMode);
    table[size_t(st.mode)](st, part);
}

}  // namespace

// Both entry points share the same templates, so a change to a mode affects colour and gray unless
// it is made conditional on the channel count.
void RunColorKernel(const SKernelSetup& st, const SPart& part, bool empty) { Run<3>(st, part, empty); }
void RunGrayKernel(const SKernelSetup& st, const SPart& part, bool empty) { Run<1>(st, part, empty); }

}  // namespace Zantor::BrushCompositeDetail
