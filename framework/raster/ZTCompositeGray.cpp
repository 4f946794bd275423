/*
 * Composites a source rectangle onto a destination with one byte per gray and alpha sample, mixing
 * in integer arithmetic. Setup comes first, because SetColor scales by the depth it stores; the
 * planes and the rectangle size must be in place before Run. Run handles the two erasing modes
 * itself, then branches on the destination layout: 17 has gray and alpha, 1 has alpha alone. From
 * there a switch on the mode picks a template kernel, and a walker feeds it one pixel at a time.
 * Opacity is folded into the coverage in most kernels, but serves as the target alpha in mode 31.
 */
#include "framework/raster/ZTCompositeGray.h"

#include <algorithm>

#include "framework/raster/ZTBlendOperators.h"
#include "framework/raster/ZTCompositeMath.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

using namespace CompositeMath;

// A null surface gets order 0. A null destination therefore reaches neither layout branch in Run,
// and a null source makes the layout 17 kernels use the fixed colour.
void ZTCompositeGray::Setup(const ZTVOffscreen* destination, const ZTVOffscreen* source, int32_t opacity, int32_t mode,
                            int32_t lockAlpha) {
    destinationOrder = destination ? destination->GetChannelOrder() : 0;
    destinationChannelBytes = destination ? destination->GetChannelDepth() : 1;
    destinationOneBit = destination && destination->IsOneBitPerChannel() ? 1 : 0;
    sourceOrder = source ? source->GetChannelOrder() : 0;
    sourceChannelBytes = source ? source->GetChannelDepth() : 1;
    // Opacities come from documents: outside 0..256 the fixed-point steps would overflow.
    this->opacity = std::clamp(opacity, 0, 256);
    this->mode = mode;
    // In layout 1 alpha is the picture itself and Run1 writes it without consulting this flag,
    // which steers kernels of layout 17.
    writeDestinationAlpha = destinationOrder != 1 && !lockAlpha ? 1 : 0;
}

// Keeps the top bits of a full-scale value: at one byte per channel 0x80000000 becomes 128.
// Setting a colour also makes Run ignore the source's gray plane, even if it has one.
void ZTCompositeGray::SetColor(uint32_t channel32) {
    color = sourceChannelBytes == 1 ? channel32 >> 24 : channel32 >> 16;
    colorSet = 1;
}

// Stores bare pointers into the accessor's planes, so the pixels must stay in place until Run has
// finished.
void ZTCompositeGray::SetSourcePlanes(const ZTVOffscreenAccessor& source) {
    sourceAlpha = source.AlphaAddress();
    sourceGray = source.ColorAddress();
    sourceAlphaStride = source.GetAlphaRowBytes();
    sourceGrayStride = source.GetImageRowBytes();
}

void ZTCompositeGray::SetDestinationPlanes(const ZTVOffscreenAccessor& destination) {
    destinationAlpha = destination.AlphaAddress();
    destinationGray = destination.ColorAddress();
    destinationAlphaStride = destination.GetAlphaRowBytes();
    destinationGrayStride = destination.GetImageRowBytes();
}

namespace {

// Modes whose value comes from a blend operator and whose alpha follows the operator kernel.
constexpr bool IsFunctionMode(int m) {
    return m == 6 || m == 13 || (m >= 17 && m <= 20) || (m >= 22 && m <= 26) || m == 36;
}

// x is the destination value and y the source value. Modes 23 to 25 count as function modes but
// have no line of their own, so they end at BlendBackdrop.
template <int Mode>
inline int32_t FunctionBlend(int32_t x, int32_t y) {
    if constexpr (Mode == 6) return BlendDarken(x, y);
    if constexpr (Mode == 13) return BlendLighten(x, y);
    if constexpr (Mode == 17) return BlendVividLight(x, y);
    if constexpr (Mode == 18) return BlendLinearLight(x, y);
    if constexpr (Mode == 19) return BlendPinLight(x, y);
    if constexpr (Mode == 20) return BlendHardMix(x, y);
    if constexpr (Mode == 22) return BlendExclusion(x, y);
    if constexpr (Mode == 26) return BlendSource(x, y);
    if constexpr (Mode == 36) return BlendDivide(x, y);
    return BlendBackdrop(x, y);
}

// One pixel of the per-pixel mode kernel: a the source value, b the coverage, cd and ad the destination.
// Opaque (alpha not written) handling is the same rule the alpha-only kernel applies to transparency.
template <int Mode, bool WriteAlpha>
inline void ModePixel(uint32_t a, uint32_t b, uint8_t& cd, uint8_t& ad, int32_t oneBit) {
    // cd and ad are references that get overwritten below, while the formulas need the old values,
    // hence the copies.
    const uint32_t c = cd, d = ad;
    if constexpr (IsFunctionMode(Mode)) {
        const int32_t B = FunctionBlend<Mode>(int32_t(c), int32_t(a));
        // D is the combined alpha times 255. At d = 255 it is 65025 and the gray moves from c
        // towards B by b/255; at d = 0 it is 255 * b and the result is plain a.
        const int32_t D = (255 - int32_t(d)) * int32_t(b) + 255 * int32_t(d);
        const int32_t n = (D + 127) / 255;
        ad = uint8_t(n);
        // n is 0 only when b and d are both 0, and then D is 0 too, so this test prevents a
        // division by zero.
        if (n != 0)
            cd = uint8_t(int32_t(c) + (int32_t(b) * ((B - int32_t(a)) * int32_t(d) + (int32_t(a) - int32_t(c)) * 255) + D / 2) / D);
    } else if constexpr (Mode == 29) {
        // Mode 29 paints behind the destination, so an opaque pixel hides it completely. The test
        // for b also keeps n at 1 or more for the division below.
        if (d == 255 || b == 0) return;
        uint32_t weight;
        if constexpr (WriteAlpha) {
            // The source fills only the part that v leaves open. With v = 0 and b = 100, n is 100
            // and the weight is 32768, which is the whole source value.
            const uint32_t v = Weight(d);
            const uint32_t n = (v * 255 + b * (32768 - v)) >> 15;
            ad = uint8_t(n);
            weight = b * (32768 - v) / n;
        } else {
            weight = Weight(b);
        }
        cd = uint8_t(Lerp15(c, a, weight));
    } else if constexpr (Mode == 32 || Mode == 33) {
        if (d == 0) return;
        // The step grows with the square of the coverage: 255 gives 63, 128 gives 16 and anything
        // below 32 gives 0. The source value plays no part. One-bit destinations cannot hold small
        // steps, so they jump straight to the end value.
        const uint32_t f = (b * b) >> 10;
        if constexpr (Mode == 32)
            cd = oneBit ? 0 : uint8_t(c > f ? c - f : 0);
        else
            cd = oneBit ? 255 : uint8_t(std::min<uint32_t>(c + f, 255));
    } else if constexpr (Mode == 34) {
        // The stronger coverage wins outright, without mixing, and a tie goes to the source.
        if (b >= d) cd = uint8_t(a), ad = uint8_t(b);
    } else if constexpr (Mode == 2 || Mode == 10 || Mode == 12 || Mode == 1 || Mode == 3 || Mode == 4 ||
                         Mode == 5 || Mode == 7 || Mode == 8 || Mode == 9 || Mode == 11 || Mode == 14 ||
                         Mode == 15 || Mode == 16 || Mode == 21) {
        // A fully transparent destination has no meaningful gray to blend with, so the source
        // pixel is taken as it is, or nothing happens when alpha may not be written.
        if (d == 0) {
            if constexpr (WriteAlpha) cd = uint8_t(a), ad = uint8_t(b);
            return;
        }
        if constexpr (Mode == 2) {
            if (b >= 255) {
                // Multiplies a by c, with c faded towards white as d falls. For a = c = 128 and d
                // = 255 this is 32640 * 128 / 65025, rounded to 64.
                cd = uint8_t(((65025 - (255 - c) * d) * a + 32512) / 65025);
                if constexpr (WriteAlpha) ad = 255;
                return;
            }
            const int64_t e = WriteAlpha ? d : 255;
            const int64_t n = e + ((255 - e) * b + 127) / 255;
            if constexpr (WriteAlpha) ad = uint8_t(n);
            // Needs 64 bits, since num * d can pass four billion; num is also often negative. For
            // a = 100, b = 128, c = 200 and opaque d, q is -38 and the gray becomes 138.
            const int64_t num = int64_t(a) * 65025 - (65025 - (255 - int64_t(a)) * b) * int64_t(c);
            const int64_t q = (num * int64_t(d) + (n * 65025) / 2) / (n * 65025);
            cd = uint8_t(std::min<int64_t>(int64_t(a) - q, 255));
        } else if constexpr (Mode == 10) {
            const uint32_t p = b >= 255 ? a : (a * Weight(b) + 16384) >> 15;
            // The first test caps the result and ensures that the quotient stays within 255. p ==
            // 255 gets past it only when c is 0, so black stays black and the divisor is never 0.
            const uint32_t f = p + c >= 256 ? 255 : p == 255 ? 0 : c * 255 / (255 - p);
            if (WriteAlpha && d < 255) {
                cd = uint8_t(Lerp15(a, f, Share(d, Union(b, d))));
                ad = uint8_t(AddAlpha(b, d));
            } else {
                cd = uint8_t(f);
            }
        } else if constexpr (Mode == 12) {
            // The sum may reach 510 and is clamped only after the coverage is applied. For a =
            // 200, c = 100 and half weight the result is 200; clamping first would give 177.
            const uint32_t e = a + c;
            if (WriteAlpha && d < 255) {
                const uint32_t n = Union(b, d);
                const uint32_t h = std::min<uint32_t>(Lerp15(c, e, Share(b, n)), 255);
                cd = uint8_t(Lerp15(a, h, Share(d, n)));
                ad = uint8_t(n);
            } else {
                cd = uint8_t(std::min<uint32_t>(b < 255 ? Lerp15(c, e, Weight(b)) : e, 255));
            }
        } else {
            const uint32_t B = uint32_t(ModeBlend<Mode>(int32_t(c), int32_t(a)));
            if (WriteAlpha && d < 255) {
                const uint32_t n = Union(b, d);
                // Two mixes: first the blend result against the old gray by the source's share,
                // then that against the plain source by the destination's share. The more
                // transparent the destination, the less the blend shows.
                const uint32_t inner = Lerp15(c, B, Share(b, n));
                cd = uint8_t(Lerp15(a, inner, Share(d, n)));
                ad = uint8_t(AddsAlpha(Mode) ? AddAlpha(b, d) : n);
            } else {
                cd = uint8_t(b >= 255 ? B : Lerp15(c, B, Weight(b)));
            }
        }
    }
}

// Every pixel of the rectangle whose source alpha is not 0, with its source value.
template <bool ReadGray, class Fn>
void Walk(const ZTCompositeGray& g, Fn fn) {
    const uint8_t* sg = g.sourceGray;
    const uint8_t* sa = g.sourceAlpha;
    uint8_t* dg = g.destinationGray;
    uint8_t* da = g.destinationAlpha;
    const uint32_t fixed = g.color & 0xFF;
    for (int32_t y = 0; y < g.height; ++y) {
        for (int32_t x = 0; x < g.width; ++x) {
            const uint32_t s = sa[x];
            // Tests the raw source alpha only. Opacity can still bring coverage down to 0 (alpha 1
            // at opacity 128), so kernels must cope with b = 0.
            if (!s) continue;
            fn(ReadGray ? uint32_t(sg[x]) : fixed, s, dg[x], da[x]);
        }
        sa += g.sourceAlphaStride;
        // Without ReadGray the source gray pointer may be null, so it is neither read nor
        // advanced.
        if (ReadGray) sg += g.sourceGrayStride;
        dg += g.destinationGrayStride;
        da += g.destinationAlphaStride;
    }
}

template <int Mode, bool ReadGray>
void RunMode17(const ZTCompositeGray& g) {
    const uint32_t o = uint32_t(g.opacity);
    const int32_t oneBit = g.destinationOneBit;
    if (g.writeDestinationAlpha)
        Walk<ReadGray>(g, [&](uint32_t a, uint32_t s, uint8_t& cd, uint8_t& ad) {
            ModePixel<Mode, true>(a, (s * o) >> 8, cd, ad, oneBit);
        });
    else
        Walk<ReadGray>(g, [&](uint32_t a, uint32_t s, uint8_t& cd, uint8_t& ad) {
            ModePixel<Mode, false>(a, (s * o) >> 8, cd, ad, oneBit);
        });
}

template <bool ReadGray>
void RunNormal17(const ZTCompositeGray& g) {
    const uint32_t o = uint32_t(g.opacity);
    const bool write = g.writeDestinationAlpha != 0;
    Walk<ReadGray>(g, [&](uint32_t a, uint32_t s, uint8_t& cd, uint8_t& ad) {
        // Opacity 256 leaves the alpha unchanged, while 255 turns 255 into 254 and so misses the
        // direct copy below.
        const uint32_t cov = (s * o) >> 8;
        if (cov >= 255) {
            if (write) ad = uint8_t(cov);
            cd = uint8_t(a);
            return;
        }
        if (ad == 0) {
            if (write) ad = uint8_t(cov), cd = uint8_t(a);
            return;
        }
        uint32_t w = Weight(cov);
        if (write && ad < 255) {
            // The weight must grow because the destination is only partly there. For ad = 128 and
            // w = 16384, n is 191 and the weight rises to about two thirds.
            const uint32_t n = ((32768 - w) * ad + 255 * w) >> 15;
            ad = uint8_t(n);
            // Nearly transparent pairs round n down far enough to push the weight past the source.
            w = std::min<uint32_t>(DivideSmall(w * 255, n), 32768);
        }
        cd = uint8_t(Lerp15(cd, a, w));
    });
}

template <bool ReadGray>
void RunReplace17(const ZTCompositeGray& g) {
    // Opacity is the alpha to arrive at, and source alpha says how far to go there. Opacity 256
    // maps to 255, and 128 to 127.
    const uint32_t t = uint32_t(g.opacity) * 255 / 256;
    const bool write = g.writeDestinationAlpha != 0;
    Walk<ReadGray>(g, [&](uint32_t a, uint32_t s, uint8_t& cd, uint8_t& ad) {
        if (s == 255) {
            cd = uint8_t(a);
            if (write) ad = uint8_t(t);
            return;
        }
        const uint32_t w = Weight(s), f = t * w;
        if (ad != 0) {
            // Alpha moves from ad towards t, and the gray weight is the source's part of that new
            // alpha. For ad = 255, t = 127 and w = 16384, n is 191 and the weight 10894, about a
            // third.
            const uint32_t n = ((32768 - w) * ad + f + 16384) >> 15;
            if (write) ad = uint8_t(n);
            // n is 0 for a nearly transparent destination under a (nearly) zero opacity: no weight then.
            const uint32_t weight = n == 0 ? 0 : std::min<uint32_t>(f / n, 32768);
            cd = uint8_t(Lerp15(cd, a, weight));
        } else {
            if (write) ad = uint8_t((f + 16384) >> 15);
            cd = uint8_t(a);
        }
    });
}

// The alpha plane alone, pixel by pixel over the whole rectangle.
template <class Fn>
void WalkAlpha(const ZTCompositeGray& g, Fn fn) {
    const uint8_t* sa = g.sourceAlpha;
    uint8_t* da = g.destinationAlpha;
    for (int32_t y = 0; y < g.height; ++y, sa += g.sourceAlphaStride, da += g.destinationAlphaStride)
        for (int32_t x = 0; x < g.width; ++x) fn(uint32_t(sa[x]), da[x]);
}

// Layout 1, the modes without an alpha-only rule of their own: the transparency 255 - d is an opaque
// gray pixel drawn over by the value 255 - opacity with the source alpha as coverage.
template <int Mode>
void RunAlphaMode(const ZTCompositeGray& g) {
    // For mode 2 at opacity 128, h is 128: a fully covered pixel with d = 0 goes in as 255, comes
    // out as 128, and is stored as alpha 127.
    const uint32_t h = 255 - uint32_t(g.opacity) * 255 / 256;
    WalkAlpha(g, [&](uint32_t f, uint8_t& d) {
        if (!f) return;
        uint8_t value = uint8_t(255 - d), opaque = 255;
        ModePixel<Mode, false>(h, f, value, opaque, 0);
        d = uint8_t(255 - value);
    });
}

template <bool ReadGray>
void Run17(const ZTCompositeGray& g) {
    switch (g.mode) {
    case 0: return RunNormal17<ReadGray>(g);
    case 31: return RunReplace17<ReadGray>(g);
// Turns the runtime mode into a template argument, so the mode is chosen once per rectangle and
// not per pixel. Codes without a case, such as 28, 30 and 37, draw nothing.
#define QV_GRAY_MODE(m) \
    case m: return RunMode17<m, ReadGray>(g);
        QV_GRAY_MODE(1) QV_GRAY_MODE(2) QV_GRAY_MODE(3) QV_GRAY_MODE(4) QV_GRAY_MODE(5) QV_GRAY_MODE(6)
        QV_GRAY_MODE(7) QV_GRAY_MODE(8) QV_GRAY_MODE(9) QV_GRAY_MODE(10) QV_GRAY_MODE(11) QV_GRAY_MODE(12)
        QV_GRAY_MODE(13) QV_GRAY_MODE(14) QV_GRAY_MODE(15) QV_GRAY_MODE(16) QV_GRAY_MODE(17) QV_GRAY_MODE(18)
        QV_GRAY_MODE(19) QV_GRAY_MODE(20) QV_GRAY_MODE(21) QV_GRAY_MODE(22) QV_GRAY_MODE(23) QV_GRAY_MODE(24)
        QV_GRAY_MODE(25) QV_GRAY_MODE(26) QV_GRAY_MODE(29) QV_GRAY_MODE(32) QV_GRAY_MODE(33) QV_GRAY_MODE(34)
        QV_GRAY_MODE(36)
#undef QV_GRAY_MODE
    default: return;
    }
}

void Run1(const ZTCompositeGray& g) {
    const uint32_t o = uint32_t(g.opacity);
    switch (g.mode) {
    case 0:
    // Painting over and painting behind give the same combined alpha, so both share this rule: d =
    // 128 with coverage 128 becomes 192.
    case 29:
        return WalkAlpha(g, [&](uint32_t s, uint8_t& d) {
            if (!s) return;
            const uint32_t cov = (s * o) >> 8;
            d = uint8_t(d + (cov * (255 - d) + 127) / 255);
        });
    case 31: {
        const uint32_t t = o * 255 / 256;
        return WalkAlpha(g, [&](uint32_t s, uint8_t& d) {
            if (!s) return;
            d = uint8_t(s == 255 ? t : Lerp15(d, t, Weight(s)));
        });
    }
    case 34:
        // Taking the maximum means repeated passes with the same coverage do not build up.
        return WalkAlpha(g, [&](uint32_t s, uint8_t& d) {
            if (!s) return;
            d = uint8_t(std::max<uint32_t>(d, (s * o) >> 8));
        });
#define QV_ALPHA_MODE(m) \
    case m: return RunAlphaMode<m>(g);
        QV_ALPHA_MODE(1) QV_ALPHA_MODE(2) QV_ALPHA_MODE(3) QV_ALPHA_MODE(4) QV_ALPHA_MODE(5) QV_ALPHA_MODE(6)
        QV_ALPHA_MODE(7) QV_ALPHA_MODE(8) QV_ALPHA_MODE(9) QV_ALPHA_MODE(10) QV_ALPHA_MODE(11) QV_ALPHA_MODE(12)
        QV_ALPHA_MODE(13) QV_ALPHA_MODE(14) QV_ALPHA_MODE(15) QV_ALPHA_MODE(16) QV_ALPHA_MODE(17) QV_ALPHA_MODE(18)
        QV_ALPHA_MODE(19) QV_ALPHA_MODE(20) QV_ALPHA_MODE(21) QV_ALPHA_MODE(22) QV_ALPHA_MODE(26) QV_ALPHA_MODE(32)
        QV_ALPHA_MODE(33) QV_ALPHA_MODE(36)
#undef QV_ALPHA_MODE
    default: return;
    }
}

} // namespace

void ZTCompositeGray::Run() {
    if (width <= 0 || height <= 0 || !sourceAlpha || !destinationAlpha) return;
    // Both modes only lower alpha, so they run before the layout is looked at and need no gray
    // plane. Mode 27 scales and accumulates: with coverage 128, alpha 200 falls to 100, then 50.
    // Mode 35 caps instead: 200 falls to 127 and stays there.
    if (mode == 27 || mode == 35) {
        const uint32_t o = uint32_t(opacity);
        if (mode == 27)
            WalkAlpha(*this, [&](uint32_t s, uint8_t& d) { d = uint8_t(((255 - (s * o) / 256) * d + 127) / 255); });
        else
            WalkAlpha(*this, [&](uint32_t s, uint8_t& d) { d = uint8_t(std::min<uint32_t>(d, 255 - (s * o) / 256)); });
        return;
    }
    if (destinationOrder == 17) {
        if (!destinationGray) return;
        // Source gray is read only if no colour was set, the source order has bit 0x10 and the
        // plane exists; otherwise the fixed colour is drawn through the source's alpha.
        if (colorSet == 0 && (sourceOrder & 0x10) && sourceGray)
            Run17<true>(*this);
        else
            Run17<false>(*this);
    } else if (destinationOrder == 1) {
        Run1(*this);
    }
}

} // namespace Zantor
