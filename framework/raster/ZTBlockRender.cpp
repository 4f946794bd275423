/*
 * Composites a rectangle of source pixels onto a destination, with separate alpha and colour
 * planes. Setup comes first, since it resets mask, colours and thresholds and fixes the channel
 * depth that the colour setters scale by; the other setters then fill in addresses, strides and
 * options. SelectKernel turns mode, source kind, mask and colour type into one instantiation of
 * Walk, which pairs a source policy, giving effective alpha and colour, with a destination
 * operation that writes the pixel. Plain colour sources in normal and multiply mode may go through
 * AVX2 kernels that follow the scalar integer steps. RenderInverted paints where the source is not
 * opaque.
 */
#include "framework/raster/ZTBlockRender.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "framework/raster/ZTBlendOperators.h"
#include "framework/raster/ZTCompositeMath.h"
#include "framework/raster/ZTLuminance.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

using namespace CompositeMath;

// Without a source the order becomes 0, which SourceKind reads as alpha only, and the depth one
// byte. Width, height, groupedByEight and vectorKernels are left as they are, so their values
// carry over from before the call.
void ZTBlockRender::Setup(const ZTVOffscreen* destination, const ZTVOffscreen* source, int32_t opacity, int32_t mode,
                          int32_t lockAlpha) {
    destinationOrder = destination ? destination->GetChannelOrder() : 0;
    sourceOrder = source ? source->GetChannelOrder() : 0;
    sourceChannelBytes = source ? source->GetChannelDepth() : 1;
    // Opacities come from documents: outside 0..256 the fixed-point steps would overflow.
    this->opacity = std::clamp(opacity, 0, 256);
    this->mode = mode;
    alphaWritable = lockAlpha ? 0 : 1;
    sourceInitAlpha = source ? source->GetInitAlpha32() : 0;
    colorSet = 0;
    // A null mask address is what selects the unmasked kernels, so a mask from an earlier
    // rendering has to go here, and SetMask must follow Setup.
    maskAlpha = nullptr;
    mainRed = mainGreen = mainBlue = 0;
    const int32_t full = sourceChannelBytes == 2 ? 65535 : 255;
    subRed = subGreen = subBlue = full;
    colorTypeIndex = 0;
    blackChecked = whiteChecked = colorToAlpha = applyOpacity = 1;
    alphaThresholdOn = maskBinarize = 0;
    // The thresholds start at the middle of the channel range and stay there unless SetColorType
    // replaces them.
    levelThreshold = alphaThreshold = maskThreshold = sourceChannelBytes == 2 ? 32768 : 128;
}

// Copies plain addresses and strides out of the accessor. The kernels work through these later, so
// the memory behind them has to stay valid until SelectKernel or RenderInverted returns.
void ZTBlockRender::SetDestination(const ZTVOffscreenAccessor& destination) {
    destinationAlpha = destination.AlphaAddress();
    destinationColor = destination.ColorAddress();
    destinationAlphaRowStride = destination.GetAlphaRowBytes();
    destinationColorRowStride = destination.GetImageRowBytes();
    destinationColorPixelStride = destination.GetImagePixelBytes();
}

void ZTBlockRender::SetSource(const ZTVOffscreenAccessor& source) {
    sourceAlpha = source.AlphaAddress();
    sourceColor = source.ColorAddress();
    sourceAlphaRowStride = source.GetAlphaRowBytes();
    sourceColorRowStride = source.GetImageRowBytes();
    sourceColorPixelStride = source.GetImagePixelBytes();
}

// Takes the alpha plane alone, as the kernels read no colour from a mask. A null alpha address
// here means the same as no mask.
void ZTBlockRender::SetMask(const ZTVOffscreenAccessor& mask) {
    maskAlpha = mask.AlphaAddress();
    maskAlphaRowStride = mask.GetAlphaRowBytes();
}

void ZTBlockRender::SetColor(uint32_t red32, uint32_t green32, uint32_t blue32) {
    // Colours arrive with 32 bits per channel and keep their high bits: 0x80000000 becomes 128 for
    // a one-byte source. The shift depends on the depth found by Setup.
    const int32_t shift = sourceChannelBytes == 1 ? 24 : 16;
    mainRed = int32_t(red32 >> shift), mainGreen = int32_t(green32 >> shift), mainBlue = int32_t(blue32 >> shift);
    colorSet = 1;
}

// Sets the far end of the ramp that ColorForLevel runs along: level 0 is the main colour, level
// 255 this one. Setting either colour turns on recolouring for colour and gray sources.
void ZTBlockRender::SetSubColor(uint32_t red32, uint32_t green32, uint32_t blue32) {
    const int32_t shift = sourceChannelBytes == 1 ? 24 : 16;
    subRed = int32_t(red32 >> shift), subGreen = int32_t(green32 >> shift), subBlue = int32_t(blue32 >> shift);
    colorSet = 1;
}

void ZTBlockRender::SetColorType(const SBlockRenderColorType& r) {
    // With no type and neither threshold requested, the record's other fields are ignored and the
    // defaults from Setup stay in force.
    if (r.PreviewColorTypeIndex == 0 && r.AlphaThresholdOn == 0 && r.PreviewMaskBinarize == 0) return;
    colorTypeIndex = r.PreviewColorTypeIndex;
    blackChecked = r.PreviewColorTypeBlackChecked;
    whiteChecked = r.PreviewColorTypeWhiteChecked;
    colorToAlpha = r.PreviewColorTypeColorToAlpha;
    applyOpacity = r.PreviewColorTypeApplyOpacity;
    alphaThresholdOn = r.AlphaThresholdOn;
    maskBinarize = r.PreviewMaskBinarize;
    const int32_t shift = sourceChannelBytes == 1 ? 24 : 16;
    if (colorTypeIndex == 2 || alphaThresholdOn) {
        // A threshold of at least 1 keeps an alpha or level of 0 on the low side of the
        // comparison; a threshold of 0 would turn even a fully transparent value into 255.
        levelThreshold = std::max(1, int32_t(r.PreviewColorTypeThresholdImage >> shift));
        alphaThreshold = std::max(1, int32_t(r.PreviewColorTypeThresholdAlpha >> shift));
    }
    if (maskBinarize) maskThreshold = std::max(1, int32_t(r.PreviewMaskThreshold >> shift));
    // These two types paint through the ramp, so without chosen colours it runs from black to
    // white. Colours set before this call are kept, because colorSet is then already 1.
    if ((colorTypeIndex == 1 || colorTypeIndex == 2) && !colorSet) {
        mainRed = mainGreen = mainBlue = 0;
        subRed = subGreen = subBlue = 255;
        colorSet = 1;
    }
}

// The two ends return their colours unmixed, and the levels between mix main and sub colour with a
// 15-bit weight that grows with v. Levels outside 0..255 are treated as the nearer end.
void ZTBlockRender::ColorForLevel(int32_t v, int32_t rgb[3]) const {
    if (v <= 0) {
        rgb[0] = mainRed, rgb[1] = mainGreen, rgb[2] = mainBlue;
    } else if (v >= 255) {
        rgb[0] = subRed, rgb[1] = subGreen, rgb[2] = subBlue;
    } else {
        const uint32_t w = Weight(uint32_t(v));
        rgb[0] = int32_t(Lerp15(uint32_t(mainRed), uint32_t(subRed), w));
        rgb[1] = int32_t(Lerp15(uint32_t(mainGreen), uint32_t(subGreen), w));
        rgb[2] = int32_t(Lerp15(uint32_t(mainBlue), uint32_t(subBlue), w));
    }
}

namespace {

using R = ZTBlockRender;

// The kind decides where a pixel's colour comes from: four bytes in the colour plane, one gray
// byte, or no colour plane at all, in which case the main colour is painted.
enum Kind { kColorSource, kGraySource, kAlphaSource };

// The luminance level of a stored colour pixel (blue, green, red).
inline int32_t LevelOf(const uint8_t* c) { return int32_t(255.0 * Luminance(c[2], c[1], c[0], 255)); }

// S in byte order: 0 blue, 1 green, 2 red.
inline void LevelColor(const R& r, int32_t v, int32_t S[3]) {
    // ColorForLevel answers red first while the stored pixels are blue first, so the ends are
    // swapped here for the operations.
    int32_t rgb[3];
    r.ColorForLevel(v, rgb);
    S[0] = rgb[2], S[1] = rgb[1], S[2] = rgb[0];
}

inline void MainColor(const R& r, int32_t S[3]) { S[0] = r.mainBlue, S[1] = r.mainGreen, S[2] = r.mainRed; }

template <Kind K>
inline void SourceColor(const R& r, const uint8_t* c, int32_t S[3]) {
    if constexpr (K == kColorSource) {
        // Once colours are set, a colour pixel counts only by its luminance, which is looked up on
        // the ramp; otherwise its three bytes pass through unchanged.
        if (r.colorSet)
            LevelColor(r, LevelOf(c), S);
        else
            S[0] = c[0], S[1] = c[1], S[2] = c[2];
    } else if constexpr (K == kGraySource) {
        if (r.colorSet)
            LevelColor(r, c[0], S);
        else
            S[0] = S[1] = S[2] = c[0];
    } else {
        MainColor(r, S);
    }
}

// The monochrome binarisation of a source alpha.
inline int32_t MonoAlpha(const R& r, int32_t a) {
    // The shift binds before the comparison. With a = 200, opacity 128 and threshold 128, this
    // line compares 100 and gives 0; with applyOpacity off, the next one compares 200 and gives
    // 128 * 255 >> 8 = 127, so opacity then scales the result instead of deciding it.
    if (r.applyOpacity) return (r.opacity * a) >> 8 < r.alphaThreshold ? 0 : 255;
    return a < r.alphaThreshold ? 0 : (r.opacity * 255) >> 8;
}

inline int32_t Threshold(const R& r, int32_t e) { return r.alphaThresholdOn ? (e < r.alphaThreshold ? 0 : 255) : e; }

// The full effective alpha: opacity, mask (scaled or binarised), alpha threshold.
template <bool Mask>
inline int32_t FullAlpha(const R& r, int32_t a, int32_t m) {
    // Dividing by 256 makes opacity 256 exact: 255 stays 255, where a lower opacity leaves even an
    // opaque pixel below 255 and so outside the operations' opaque branches.
    int32_t e = a * r.opacity / 256;
    // A scaling mask multiplies the alpha. A binarised one decides between nothing and the
    // unreduced alpha, which under the monochrome type is taken afresh from the raw source alpha.
    if constexpr (Mask) {
        if (!r.maskBinarize)
            e = e * m / 255;
        else if (m < r.maskThreshold)
            e = 0;
        else if (r.colorTypeIndex == 2)
            e = MonoAlpha(r, a);
    }
    return Threshold(r, e);
}

// Turns (source alpha, level) into (effective alpha, level) by the colour type, the mask last.
template <Kind K, bool Mask>
inline int32_t ConvertColorType(const R& r, int32_t a, int32_t m, int32_t& v) {
    // The two flags say which ends of the ramp may appear. With both on or both off, or with
    // colorToAlpha set, the pixel's own level matters; with one on and colorToAlpha off, the
    // pixels that remain take that end's colour.
    const bool black = r.blackChecked != 0, white = r.whiteChecked != 0, toAlpha = r.colorToAlpha != 0;
    int32_t e;
    if (r.colorTypeIndex == 2) {
        // The monochrome type makes the alpha two-valued before it looks at the level, and a pixel
        // that fails gets level 255 along with alpha 0.
        e = MonoAlpha(r, a);
        if (e == 0) {
            v = 255;
        } else if (toAlpha || black == white) {
            // The level snaps to an end, then the unwanted end is dropped: without black the dark
            // pixels vanish, and with black alone the light ones do.
            v = v < r.levelThreshold ? 0 : 255;
            if ((!black && v == 0) || (black && !white && v == 255)) e = 0, v = 255;
        } else {
            // Exactly one end is on, so the level no longer matters. A colour source also becomes
            // fully opaque here, replacing a value that MonoAlpha may have scaled by opacity.
            v = black ? 0 : 255;
            if constexpr (K == kColorSource) e = 255;
        }
    } else if (r.colorTypeIndex == 1 || K != kColorSource) {
        e = (r.opacity * a) >> 8;
        // A product below 256 is one that the shift above turned into 0, so there is nothing left
        // to convert.
        if (r.opacity * a < 256) {
            v = 255;
        } else if (toAlpha || black == white) {
            // Tone moves into the alpha when one end is missing. With e = 255 and v = 100, leaving
            // out black gives alpha 100 in the sub colour, and leaving out white gives alpha 155
            // in the main colour.
            if (!black)
                e = e * v / 255, v = 255;
            else if (!white)
                e = e * (255 - v) / 255, v = 0;
        } else {
            v = black ? 0 : 255;
        }
    } else {
        e = (r.opacity * a) >> 8;
    }
    e = Threshold(r, e);
    // Scaling by the mask can push an alpha that passed the threshold below it, so the threshold
    // is applied again to the product. A binarised mask leaves the alpha as it is or clears it.
    if constexpr (Mask) {
        if (!r.maskBinarize)
            e = Threshold(r, m * e / 255);
        else if (m < r.maskThreshold)
            e = 0, v = 255;
    }
    return e;
}

// The planes of one row.
struct Row {
    // These pointers stand at the start of the current row, and x is added by the users; the
    // block's own addresses stay unchanged, so it can be rendered again.
    const uint8_t* sa;
    const uint8_t* sc;
    const uint8_t* mk;
    uint8_t* da;
    uint8_t* dc;
    explicit Row(const ZTBlockRender& r)
        : sa(r.sourceAlpha), sc(r.sourceColor), mk(r.maskAlpha), da(r.destinationAlpha), dc(r.destinationColor) {}
    void Next(const ZTBlockRender& r) {
        sa += r.sourceAlphaRowStride;
        // The colour and mask planes may be absent, and a null pointer must stay null rather than
        // be moved by the stride. The alpha planes advance without a test because SelectKernel has
        // refused null ones.
        if (sc) sc += r.sourceColorRowStride;
        if (mk) mk += r.maskAlphaRowStride;
        da += r.destinationAlphaRowStride;
        if (dc) dc += r.destinationColorRowStride;
    }
};

// Effective alpha and colour of a source pixel: the plain form (full effective alpha, the source colour
// as SourceColor gives it) or the colour-type form; false for a pixel the kernels skip.
template <Kind K, bool Mask, bool ColorType>
struct Source {
    static constexpr bool kMask = Mask;
    static inline bool Get(const R& r, const Row& row, int32_t x, int32_t& e, int32_t S[3]) {
        // The cheap tests on alpha and mask come first, so a pixel without coverage costs no
        // colour read and no luminance computation.
        const int32_t a = row.sa[x];
        if (!a) return false;
        int32_t m = 255;
        if constexpr (Mask) {
            m = row.mk[x];
            if (!m) return false;
        }
        const uint8_t* c = K == kAlphaSource ? nullptr : row.sc + x * (K == kColorSource ? 4 : 1);
        // The colour-type form rejects an effective alpha of 0 after conversion. The plain form
        // below passes it on, so an operation used with it has to cope with e = 0.
        if constexpr (ColorType) {
            // An alpha-only source enters the conversion at level 0, the main colour's end of the
            // ramp.
            int32_t v = 0;
            if constexpr (K == kColorSource) v = LevelOf(c);
            if constexpr (K == kGraySource) v = c[0];
            e = ConvertColorType<K, Mask>(r, a, m, v);
            if (!e) return false;
            LevelColor(r, v, S);
        } else {
            e = FullAlpha<Mask>(r, a, m);
            SourceColor<K>(r, c, S);
        }
        return true;
    }
};

// Normal mode, alpha-only source without a mask under the monochrome type.
struct MonoAlphaSource {
    // Having no mask, this policy keeps Walk from looking at a mask plane that is null.
    static constexpr bool kMask = false;
    static inline bool Get(const R& r, const Row& row, int32_t x, int32_t& e, int32_t S[3]) {
        const int32_t a = row.sa[x];
        if (!a) return false;
        e = MonoAlpha(r, a);
        if (!e) return false;
        MainColor(r, S);
        return true;
    }
};

// Blend toward opacity: the coverage c (source alpha, scaled by the mask) as e.
template <Kind K, bool Mask>
struct CoverageSource {
    static constexpr bool kMask = Mask;
    static inline bool Get(const R& r, const Row& row, int32_t x, int32_t& e, int32_t S[3]) {
        // Opacity is left out of the coverage on purpose of the pairing with OpTowardOpacity,
        // which uses it as the alpha to approach; scaling here as well would count it twice.
        int32_t c = row.sa[x];
        if constexpr (Mask) c = row.mk[x] * c / 255;
        if (!c) return false;
        e = c;
        SourceColor<K>(r, K == kAlphaSource ? nullptr : row.sc + x * (K == kColorSource ? 4 : 1), S);
        return true;
    }
};

// Tint: the stored colour halfway to the main colour.
struct TintSource {
    static constexpr bool kMask = false;
    static inline bool Get(const R& r, const Row& row, int32_t x, int32_t& e, int32_t S[3]) {
        const int32_t a = row.sa[x];
        if (!a) return false;
        e = a * r.opacity / 256;
        if (!e) return false;
        // The pixel is read with the stored stride and needs at least three bytes; SelectKernel
        // lets this policy run for four-byte pixels with colours set.
        const uint8_t* c = row.sc + x * r.sourceColorPixelStride;
        S[0] = (c[0] + r.mainBlue) >> 1, S[1] = (c[1] + r.mainGreen) >> 1, S[2] = (c[2] + r.mainRed) >> 1;
        return true;
    }
};

// ---- destination operations: C the colour bytes (null for alpha-only work), d the alpha ----

inline void Copy3(uint8_t* C, const int32_t S[3]) { C[0] = uint8_t(S[0]), C[1] = uint8_t(S[1]), C[2] = uint8_t(S[2]); }

// Ordinary source-over in three cases: an opaque source replaces the colour, a visible destination
// is mixed, and a transparent one takes the source as it is. With the alpha locked, the last case
// changes nothing, though an opaque source still writes its colour.
struct OpNormal {
    static constexpr bool kColor = true;
    static inline void Apply(const R& r, uint8_t* C, uint8_t* d, int32_t e, const int32_t S[3]) {
        const bool writable = r.alphaWritable != 0;
        if (e >= 255) {
            if (writable) *d = uint8_t(e);
            Copy3(C, S);
        } else if (*d != 0) {
            // On an opaque or locked destination the source alpha itself is the mixing weight, on
            // a scale where 32768 means the source alone.
            uint32_t w = Weight(uint32_t(e));
            if (writable && *d != 255) {
                // The colour weight must be the source's share of the combined alpha. For e = 128
                // over d = 128, w is 16448 and n is 191, so the weight grows to 21959, about two
                // thirds; keeping one half would give the faint backdrop too much say.
                const uint32_t n = (w * 255 + (32768 - w) * *d) >> 15;
                // Nearly transparent pairs round n down far enough to push the weight past the source.
                w = std::min<uint32_t>(DivideSmall(w * 255, n), 32768);
                *d = uint8_t(n);
            }
            for (int k = 0; k < 3; ++k) C[k] = uint8_t(Lerp15(C[k], uint32_t(S[k]), w));
        } else if (writable) {
            *d = uint8_t(e);
            // The colour under alpha 0 carries no meaning, so it is replaced and not mixed in.
            Copy3(C, S);
        }
    }
};

// The blend template with per-byte results B[k] already computed; Add stores the limited sum as alpha.
template <bool Add>
inline void BlendInto(const R& r, uint8_t* C, uint8_t* d, int32_t e, const int32_t S[3], const int32_t B[3]) {
    // The callers have already dealt with d = 0 through OverTransparent, so d is at least 1 here.
    const uint32_t dv = *d;
    if (dv != 255 && r.alphaWritable) {
        // Two mixes share the work: the backdrop moves toward the blended colour by the source's
        // part of the union, then the source colour moves toward that by the destination's part.
        // The fainter the backdrop, the less the blend shows and the more the plain source does.
        const uint32_t u = Union(uint32_t(e), dv), w1 = uint32_t(e) * 32768 / u, w2 = dv * 32768 / u;
        for (int k = 0; k < 3; ++k) C[k] = uint8_t(Lerp15(uint32_t(S[k]), Lerp15(C[k], uint32_t(B[k]), w1), w2));
        *d = uint8_t(Add ? AddAlpha(uint32_t(e), dv) : u);
    } else if (e >= 255) {
        for (int k = 0; k < 3; ++k) C[k] = uint8_t(B[k]);
    } else {
        // With an opaque or locked destination the alpha stays as it is and e alone sets how far
        // the colour moves toward the blended one.
        const uint32_t w = Weight(uint32_t(e));
        for (int k = 0; k < 3; ++k) C[k] = uint8_t(Lerp15(C[k], uint32_t(B[k]), w));
    }
}

// A transparent destination takes the source where the alpha may change; true when that settled it.
inline bool OverTransparent(const R& r, uint8_t* C, uint8_t* d, int32_t e, const int32_t S[3]) {
    // Blending needs a backdrop, and there is none at alpha 0. With the alpha locked the pixel is
    // left untouched, yet the answer is still true, so the caller stops in both cases.
    if (*d != 0) return false;
    if (r.alphaWritable) {
        Copy3(C, S);
        *d = uint8_t(e);
    }
    return true;
}

// Adapts a per-channel function to a whole pixel at compile time, so the inner loop holds no call
// through a pointer chosen at run time.
template <int32_t (*Blend)(int32_t, int32_t), bool Add>
struct OpSeparable {
    static constexpr bool kColor = true;
    static inline void Apply(const R& r, uint8_t* C, uint8_t* d, int32_t e, const int32_t S[3]) {
        if (OverTransparent(r, C, d, e, S)) return;
        // The three results are computed from the old destination bytes before BlendInto
        // overwrites them, since it needs both the old colour and the blend.
        const int32_t B[3] = {Blend(C[0], S[0]), Blend(C[1], S[1]), Blend(C[2], S[2])};
        BlendInto<Add>(r, C, d, e, S, B);
    }
};

template <int32_t* (*Blend)(int32_t*, const int32_t*, const int32_t*)>
struct OpWholePixel {
    static constexpr bool kColor = true;
    static inline void Apply(const R& r, uint8_t* C, uint8_t* d, int32_t e, const int32_t S[3]) {
        if (OverTransparent(r, C, d, e, S)) return;
        // The whole-colour functions expect red first because their luminance weights differ by
        // channel; the pixel bytes are turned round for the call and back again afterwards.
        const int32_t backdrop[3] = {C[2], C[1], C[0]}, source[3] = {S[2], S[1], S[0]};
        int32_t rgb[3];
        Blend(rgb, backdrop, source);
        const int32_t B[3] = {rgb[2], rgb[1], rgb[0]};
        BlendInto<false>(r, C, d, e, S, B);
    }
};

struct OpGlowDodge {
    static constexpr bool kColor = true;
    static inline void Apply(const R& r, uint8_t* C, uint8_t* d, int32_t e, const int32_t S[3]) {
        if (OverTransparent(r, C, d, e, S)) return;
        const uint32_t we = Weight(uint32_t(e));
        int32_t B[3];
        for (int k = 0; k < 3; ++k) {
            // The strength enters through the source and not through a later mix: S = 200 at e =
            // 128 is handed to the blend as 100. At 255 the source is used unscaled.
            const int32_t s = e <= 254 ? int32_t((uint32_t(S[k]) * we + 16384) >> 15) : S[k];
            B[k] = ModeBlend<9>(C[k], s);
        }
        const uint32_t dv = *d;
        if (dv != 255 && r.alphaWritable) {
            const uint32_t w2 = dv * 32768 / Union(uint32_t(e), dv);
            for (int k = 0; k < 3; ++k) C[k] = uint8_t(Lerp15(uint32_t(S[k]), uint32_t(B[k]), w2));
            *d = uint8_t(AddAlpha(uint32_t(e), dv));
        } else {
            // Since e already weakened the source, the blended bytes are stored whole; mixing by e
            // again would apply the opacity twice.
            for (int k = 0; k < 3; ++k) C[k] = uint8_t(B[k]);
        }
    }
};

struct OpAddGlow {
    static constexpr bool kColor = true;
    static inline void Apply(const R& r, uint8_t* C, uint8_t* d, int32_t e, const int32_t S[3]) {
        if (OverTransparent(r, C, d, e, S)) return;
        const uint32_t dv = *d;
        if (dv != 255 && r.alphaWritable) {
            const uint32_t u = Union(uint32_t(e), dv), w1 = uint32_t(e) * 32768 / u, w2 = dv * 32768 / u;
            for (int k = 0; k < 3; ++k) {
                // The sum is limited after the mix, not before. With C = 200, S = 200 and a weight
                // near one half, the mix reaches 300 and gives 255, where limiting the sum first
                // would give about 228.
                const uint32_t t = Lerp15(C[k], C[k] + uint32_t(S[k]), w1);
                C[k] = uint8_t(Lerp15(uint32_t(S[k]), std::min<uint32_t>(255, t), w2));
            }
            *d = uint8_t(u);
        } else if (e >= 255) {
            for (int k = 0; k < 3; ++k) C[k] = uint8_t(std::min<uint32_t>(255, C[k] + uint32_t(S[k])));
        } else {
            const uint32_t w = Weight(uint32_t(e));
            for (int k = 0; k < 3; ++k) C[k] = uint8_t(std::min<uint32_t>(255, Lerp15(C[k], C[k] + uint32_t(S[k]), w)));
        }
    }
};

// Multiplies with rounding done once at the end, in place of a chain of rounded mixes. A locked
// destination is treated as opaque, so its colour darkens by the source while its alpha stays.
struct OpMultiply {
    static constexpr bool kColor = true;
    static inline void Apply(const R& r, uint8_t* C, uint8_t* d, int32_t e, const int32_t S[3]) {
        if (OverTransparent(r, C, d, e, S)) return;
        const bool writable = r.alphaWritable != 0;
        const int64_t b = writable ? *d : 255;
        if (e >= 255) {
            // The backdrop is first laid over white by its alpha, scaled by 65025, and then
            // multiplied by the source. C = 100, S = 200 on an opaque backdrop gives (25500 * 200
            // + 32512) / 65025 = 78.
            const uint32_t b32 = uint32_t(b);
            for (int k = 0; k < 3; ++k)
                C[k] = uint8_t(((65025 - (255 - uint32_t(C[k])) * b32) * uint32_t(S[k]) + 32512) / 65025);
            if (writable) *d = 255;
            return;
        }
        // This is the combined alpha, rounded. It is at least 1 here because a destination alpha
        // of 0 has already returned, so the divisor below cannot be 0.
        const int64_t h = b + ((255 - b) * e + 127) / 255;
        if (writable) *d = uint8_t(h);
        const int64_t H = h * 65025;
        // |m| < 2^32 and H are exact as doubles and the quotient is below 2^17, so the rounded quotient lies
        // within 2^-36 of the exact one, while an inexact quotient lies at least 1 / H > 2^-24 from every
        // integer: both truncate to the same integer.
        const double half = double(H / 2), divisor = double(H);
        for (int k = 0; k < 3; ++k) {
            // The result is the source minus this quotient. On an opaque backdrop with C = 100, S
            // = 200, e = 128 the rounded quotient is 111 and the channel becomes 89. The numerator
            // can be negative when the result is brighter than the source.
            const int64_t m = (int64_t(S[k]) * 65025 - (65025 - (255 - int64_t(S[k])) * e) * C[k]) * b;
            C[k] = uint8_t(std::min<int64_t>(S[k] - int64_t((double(m) + half) / divisor), 255));
        }
    }
};

// Scales the destination alpha by what the source leaves over: d = 200 under e = 128 becomes 100.
// With kColor false, Walk hands over a null colour pointer, which must not be read.
struct OpErase {
    static constexpr bool kColor = false;
    static inline void Apply(const R&, uint8_t*, uint8_t* d, int32_t e, const int32_t*) {
        *d = uint8_t(((255 - uint32_t(e)) * *d + 127) / 255);
    }
};

// Lowers the alpha to a ceiling instead of scaling it, so repeating the same e changes nothing
// more: with e = 100, an alpha of 200 becomes 155 and then stays there.
struct OpEraseToMinimum {
    static constexpr bool kColor = false;
    static inline void Apply(const R&, uint8_t*, uint8_t* d, int32_t e, const int32_t*) {
        if (255 - e < *d) *d = uint8_t(255 - e);
    }
};

struct OpBehind {
    static constexpr bool kColor = true;
    static inline void Apply(const R& r, uint8_t* C, uint8_t* d, int32_t e, const int32_t S[3]) {
        // An opaque destination hides whatever lies behind it. Leaving on e = 0 also keeps n from
        // being 0 in the division below when the destination is transparent too.
        if (*d == 255 || e == 0) return;
        // The roles are the reverse of OpNormal: the weight belongs to the destination, which
        // stays on top, and the source fills what it leaves open. At d = 0 the weight is 0 and the
        // source colour is taken whole.
        uint32_t w = Weight(*d);
        if (r.alphaWritable) {
            if (e < 255) {
                const uint32_t n = (w * 255 + (32768 - w) * uint32_t(e)) >> 15;
                w = std::min<uint32_t>(DivideSmall(w * 255, n), 32768);
                *d = uint8_t(n);
            } else {
                *d = 255;
            }
        }
        for (int k = 0; k < 3; ++k) C[k] = uint8_t(Lerp15(uint32_t(S[k]), C[k], w));
    }
};

template <bool Highlight>
struct OpShade {
    static constexpr bool kColor = true;
    static inline void Apply(const R&, uint8_t* C, uint8_t* d, int32_t e, const int32_t*) {
        if (*d == 0) return;
        // The squared alpha keeps the step small, at most 63 for e = 255 and 16 for e = 128. The
        // source colour is not used and the alpha is not changed, so the effect builds up with
        // repetition.
        const int32_t f = (e * e) >> 10;
        for (int k = 0; k < 3; ++k)
            C[k] = Highlight ? uint8_t(std::min(255, C[k] + f)) : uint8_t(f < C[k] ? C[k] - f : 0);
    }
};

struct OpStronger {
    static constexpr bool kColor = true;
    static inline void Apply(const R& r, uint8_t* C, uint8_t* d, int32_t e, const int32_t S[3]) {
        // The higher alpha wins and a tie goes to the source. Nothing is mixed, so overlapping
        // marks do not add up.
        if (e < *d) return;
        Copy3(C, S);
        if (r.alphaWritable) *d = uint8_t(e);
    }
};

struct OpTowardOpacity {
    static constexpr bool kColor = true;
    static inline void Apply(const R& r, uint8_t* C, uint8_t* d, int32_t c, const int32_t S[3]) {
        // This is the alpha to approach: 255 for opacity 256, 127 for opacity 128. Full coverage
        // sets it directly, even where the destination was more opaque.
        const uint32_t q = uint32_t(r.opacity) * 255 / 256;
        if (c >= 255) {
            Copy3(C, S);
            if (r.alphaWritable) *d = uint8_t(q);
            return;
        }
        const uint32_t w = Weight(uint32_t(c)), g = q * w;
        if (*d != 0) {
            // The alpha moves from d toward q by the coverage and may fall: d = 255, q = 127, c =
            // 128 gives 191.
            const uint32_t n = ((32768 - w) * *d + g + 16384) >> 15;
            if (r.alphaWritable) *d = uint8_t(n);
            // The colour weight is the source's part of the new alpha, 10936 in that example, or
            // about a third. An alpha that rounds to 0 would divide by 0 and gets weight 0.
            const uint32_t weight = n == 0 ? 0 : std::min<uint32_t>(g / n, 32768);
            for (int k = 0; k < 3; ++k) C[k] = uint8_t(Lerp15(C[k], uint32_t(S[k]), weight));
        } else {
            if (r.alphaWritable) *d = uint8_t((g + 16384) >> 15);
            Copy3(C, S);
        }
    }
};

// Rows of the rectangle; grouped, whole groups of 8 zero source alphas (or zero mask bytes) are passed
// over before any pixel work.
template <class Src, class Op>
void Walk(const R& r) {
    Row row(r);
    const int32_t dps = r.destinationColorPixelStride;
    const auto pixel = [&](int32_t x) {
        // Both are left unset until Get fills them, so Apply may run only after it has returned
        // true.
        int32_t e, S[3];
        if (Src::Get(r, row, x, e, S)) Op::Apply(r, Op::kColor ? row.dc + x * dps : nullptr, row.da + x, e, S);
    };
    for (int32_t y = 0; y < r.height; ++y) {
        if (r.groupedByEight) {
            // Grouped rows visit whole groups and leave out a remainder of width modulo 8, so a
            // grouped rectangle needs a width that is a multiple of 8.
            for (int32_t g = 0; g < r.width >> 3; ++g) {
                if (AllZero8(row.sa + 8 * g)) continue;
                // The test is compiled in for masked sources alone, because the mask row is null
                // for the others.
                if constexpr (Src::kMask)
                    if (AllZero8(row.mk + 8 * g)) continue;
                for (int32_t x = 8 * g; x < 8 * g + 8; ++x) pixel(x);
            }
        } else {
            for (int32_t x = 0; x < r.width; ++x) pixel(x);
        }
        row.Next(r);
    }
}

Kind SourceKind(const R& r) {
    // The colour bit is tested before the gray one, so an order carrying both counts as colour; an
    // order with neither is treated as alpha only.
    if (r.sourceOrder & 0x20) return kColorSource;
    if (r.sourceOrder & 0x10) return kGraySource;
    return kAlphaSource;
}

// The kernel of an operation for the source kind, the mask and the form.
template <class Op>
void RunOp(const R& r, bool colorType) {
    // Kind, mask and form are decided once per rectangle and become template arguments, which
    // spares the pixel loop those tests at the price of twelve instantiations per operation.
    const bool mask = r.maskAlpha != nullptr;
    switch (SourceKind(r)) {
    case kColorSource:
        if (mask)
            colorType ? Walk<Source<kColorSource, true, true>, Op>(r) : Walk<Source<kColorSource, true, false>, Op>(r);
        else
            colorType ? Walk<Source<kColorSource, false, true>, Op>(r) : Walk<Source<kColorSource, false, false>, Op>(r);
        return;
    case kGraySource:
        if (mask)
            colorType ? Walk<Source<kGraySource, true, true>, Op>(r) : Walk<Source<kGraySource, true, false>, Op>(r);
        else
            colorType ? Walk<Source<kGraySource, false, true>, Op>(r) : Walk<Source<kGraySource, false, false>, Op>(r);
        return;
    case kAlphaSource:
        if (mask)
            colorType ? Walk<Source<kAlphaSource, true, true>, Op>(r) : Walk<Source<kAlphaSource, true, false>, Op>(r);
        else
            colorType ? Walk<Source<kAlphaSource, false, true>, Op>(r) : Walk<Source<kAlphaSource, false, false>, Op>(r);
        return;
    }
}

// Operations that read only the effective alpha.
template <class Op>
void RunAlphaOp(const R& r) {
    // Treating the source as alpha only means that its colour plane is not read, whatever kind it
    // has.
    if (r.maskAlpha)
        Walk<Source<kAlphaSource, true, false>, Op>(r);
    else
        Walk<Source<kAlphaSource, false, false>, Op>(r);
}

// Normal mode, opaque settings, grouped: groups whose destination is all transparent or whose source is
// all opaque are copied whole.
template <Kind K, bool Writable>
void NormalGroupsFast(const R& r) {
    const uint8_t* sa = r.sourceAlpha;
    const uint8_t* sc = r.sourceColor;
    uint8_t* da = r.destinationAlpha;
    uint8_t* dc = r.destinationColor;
    // The source steps are compile-time constants, and the destination is taken as four bytes per
    // pixel; RunNormal checks the strides before it comes here.
    constexpr int32_t sps = K == kColorSource ? 4 : 1;
    for (int32_t y = 0; y < r.height; ++y) {
        for (int32_t g = 0; g < r.width >> 3; ++g) {
            const uint8_t* gsa = sa + 8 * g;
            const uint8_t* gsc = sc + 8 * g * sps;
            uint8_t* gda = da + 8 * g;
            uint8_t* gdc = dc + 8 * g * 4;
            if (AllZero8(gsa)) continue;
            if constexpr (K == kColorSource) {
                // Neighbouring opaque groups are joined into one run, so a long opaque stretch
                // becomes a single copy per plane. The colour is written even with a locked alpha.
                if (AllFull8(gsa)) {
                    int32_t end = g + 1;
                    while (end < r.width >> 3 && AllFull8(sa + 8 * end)) ++end;
                    std::memcpy(gdc, gsc, size_t(end - g) * 32);
                    if (Writable) std::memcpy(gda, gsa, size_t(end - g) * 8);
                    // The loop's own increment follows, so the index is set to the last group of
                    // the run and not to the one after it.
                    g = end - 1;
                    continue;
                }
            }
            const bool opaque = AllFull8(gsa), clear = AllZero8(gda);
            // With the alpha locked, a wholly transparent destination group shows nothing and is
            // left alone.
            if (!Writable && clear) continue;
            // A clear destination can take the group as it stands, partly transparent pixels
            // included, because there is no backdrop to mix with.
            if (opaque || (Writable && clear)) {
                if constexpr (K == kColorSource) {
                    std::memcpy(gdc, gsc, 32);
                } else if (AllZero8(gsc) || AllFull8(gsc)) {
                    // A gray group of pure black or pure white is filled in one go, fourth bytes
                    // included; the loop in the other branch leaves the fourth byte as it was.
                    std::memset(gdc, gsc[0], 32);
                } else {
                    for (int k = 0; k < 8; ++k) gdc[4 * k] = gdc[4 * k + 1] = gdc[4 * k + 2] = gsc[k];
                }
                if (Writable) std::memcpy(gda, gsa, 8);
                continue;
            }
            for (int k = 0; k < 8; ++k) {
                const int32_t a = gsa[k];
                // With a locked alpha, transparent destination pixels are passed over one by one
                // here, even under an opaque source, just as a wholly clear group is.
                if (!a || (!Writable && !gda[k])) continue;
                // A gray pixel supplies its one byte for the three channels. The source alpha goes
                // to OpNormal unscaled, because opacity is 256 and no threshold applies.
                const int32_t S[3] = {gsc[k * sps], gsc[k * sps + (sps == 4 ? 1 : 0)], gsc[k * sps + (sps == 4 ? 2 : 0)]};
                OpNormal::Apply(r, gdc + 4 * k, gda + k, a, S);
            }
        }
        sa += r.sourceAlphaRowStride;
        sc += r.sourceColorRowStride;
        da += r.destinationAlphaRowStride;
        dc += r.destinationColorRowStride;
    }
}

#if defined(__x86_64__)
// Defined for x86-64 alone; elsewhere the calls guarded by it drop out and the scalar kernels do
// the work.
#define QV_VECTOR_KERNELS 1
// The low byte of each 32-bit lane, as eight bytes.
__attribute__((target("avx2"))) inline void StoreLowBytes(uint8_t* p, __m256i v) {
    // The shuffle works inside each 128-bit half and cannot cross over, so four bytes gather at
    // the bottom of either half and are then joined as two 32-bit words.
    const __m256i bytes =
        _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8,
                                                12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    const uint64_t packed =
        uint64_t(uint32_t(_mm256_extract_epi32(bytes, 0))) | uint64_t(uint32_t(_mm256_extract_epi32(bytes, 4))) << 32;
    std::memcpy(p, &packed, 8);
}

// Eight pixels of a colour source at once, the same integer steps as OpNormal: per pixel the weight and
// the new alpha in 32-bit lanes, then every channel moved by (S - C) * w rounded at bit 15, which
// pmulhrsw gives exactly for |S - C| <= 255; w = 32767 lands on S just as 32768 does, so the weight
// fits a signed 16-bit lane. The fourth byte gets weight 0 and is kept. With the alpha locked, an opaque
// pixel over a transparent one takes the source colour only where fillClear is set.
__attribute__((target("avx2"))) void Normal8(const uint8_t* sa, const uint8_t* sc, uint8_t* da, uint8_t* dc,
                                             __m256i opacity, bool writable, bool fillClear) {
    const __m256i zero = _mm256_setzero_si256(), v255 = _mm256_set1_epi32(255), top = _mm256_set1_epi32(32767);
    const __m256i a = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(sa)));
    const __m256i d = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(da)));
    const __m256i e = _mm256_srli_epi32(_mm256_mullo_epi32(a, opacity), 8);
    // The 15-bit weight of an alpha: 255 gives exactly 32768 and 128 gives 16448.
    const __m256i W =
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(e, _mm256_set1_epi32(257)), _mm256_set1_epi32(1)), 1);
    const __m256i skip = _mm256_cmpeq_epi32(a, zero), clear = _mm256_cmpeq_epi32(d, zero);
    __m256i w, n = d;
    if (writable) {
        const __m256i x = _mm256_mullo_epi32(W, v255);
        n = _mm256_srli_epi32(_mm256_add_epi32(x, _mm256_mullo_epi32(_mm256_sub_epi32(_mm256_set1_epi32(32768), W), d)),
                              15);
        // x < 2^23 and n <= 255: the float quotient is within 2^-9 of x / n below 32768, so truncating it
        // gives the floor; lanes with n = 0 are replaced below.
        const __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(x), _mm256_cvtepi32_ps(n)));
        // An opaque destination keeps alpha 255 and uses the plain weight, since there is no
        // combined alpha to correct for.
        const __m256i opaque = _mm256_cmpeq_epi32(d, v255);
        w = _mm256_blendv_epi8(_mm256_min_epi32(q, top), _mm256_min_epi32(W, top), opaque);
        n = _mm256_blendv_epi8(n, v255, opaque);
        // A transparent destination gets the full weight and the alpha e, which is how OpNormal
        // copies the source. This has to follow the division, whose result has no meaning where n
        // is 0.
        w = _mm256_blendv_epi8(w, top, clear);
        n = _mm256_blendv_epi8(n, e, clear);
        // Skipped lanes are restored last, because a pixel can be both skipped and clear, and the
        // clear rule would otherwise have set its alpha.
        n = _mm256_blendv_epi8(n, d, skip);
    } else {
        // Under a locked alpha, clear lanes get weight 0 unless the source is opaque and fillClear
        // asks for OpNormal's behaviour.
        const __m256i full = fillClear ? _mm256_cmpeq_epi32(e, v255) : zero;
        w = _mm256_blendv_epi8(_mm256_min_epi32(W, top), _mm256_and_si256(full, top), clear);
    }
    // Weight 0 leaves the old colour exactly, so skipped pixels survive the full-width store at
    // the end.
    w = _mm256_andnot_si256(skip, w);
    if (writable) StoreLowBytes(da, n);
    // Pixels 0, 1 | 4, 5 and 2, 3 | 6, 7 as 16-bit channels, each beside its weights.
    const __m256i wl = _mm256_shuffle_epi8(w, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, -1, -1, 4, 5, 4, 5, 4, 5, -1, -1, 0, 1,
                                                               0, 1, 0, 1, -1, -1, 4, 5, 4, 5, 4, 5, -1, -1));
    const __m256i wh =
        _mm256_shuffle_epi8(w, _mm256_setr_epi8(8, 9, 8, 9, 8, 9, -1, -1, 12, 13, 12, 13, 12, 13, -1, -1, 8, 9, 8, 9, 8,
                                                9, -1, -1, 12, 13, 12, 13, 12, 13, -1, -1));
    const __m256i C = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dc));
    const __m256i S = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sc));
    const __m256i cl = _mm256_unpacklo_epi8(C, zero), ch = _mm256_unpackhi_epi8(C, zero);
    const __m256i sl = _mm256_unpacklo_epi8(S, zero), sh = _mm256_unpackhi_epi8(S, zero);
    // Differences fit signed 16-bit channels. For C = 100, S = 200 and weight 16448 the step is 50
    // and the channel becomes 150.
    const __m256i rl = _mm256_add_epi16(cl, _mm256_mulhrs_epi16(_mm256_sub_epi16(sl, cl), wl));
    const __m256i rh = _mm256_add_epi16(ch, _mm256_mulhrs_epi16(_mm256_sub_epi16(sh, ch), wh));
    // Packing works within the same 128-bit halves as the unpacking did, so the pixels return to
    // their original order without a further permutation.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dc), _mm256_packus_epi16(rl, rh));
}

// Runs of whole groups (n a multiple of 8) by plain vector moves: the C library's copy of a kilobyte
// runs at half speed when source and destination share their offset within a page, as the blocks of two
// images do.
__attribute__((target("avx2"))) void CopyGroups(uint8_t* d, const uint8_t* s, size_t n) {
    // Loads and stores are unaligned, and the rest after the 32-byte steps goes in pieces of 8; an
    // n that is not a multiple of 8 would be overrun.
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)));
    for (; i < n; i += 8) std::memcpy(d + i, s + i, 8);
}

// Lanes 0-3 and 4-7 as doubles.
__attribute__((target("avx2"))) inline __m256d LowHalf(__m256i v) {
    return _mm256_cvtepi32_pd(_mm256_castsi256_si128(v));
}
__attribute__((target("avx2"))) inline __m256d HighHalf(__m256i v) {
    return _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1));
}

// Eight pixels of multiply, the same integer steps as OpMultiply, each pixel in a 32-bit lane and each
// channel's quotient taken in doubles, where every operand is exact and truncation gives the integer
// quotient (see OpMultiply).
__attribute__((target("avx2"))) void Multiply8(const uint8_t* sa, const uint8_t* sc, uint8_t* da, uint8_t* dc,
                                               __m256i opacity, bool writable) {
    const __m256i zero = _mm256_setzero_si256(), v255 = _mm256_set1_epi32(255), v65025 = _mm256_set1_epi32(65025);
    const __m256i a = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(sa)));
    const __m256i d = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(da)));
    const __m256i e = _mm256_srli_epi32(_mm256_mullo_epi32(a, opacity), 8);
    const __m256i clear = _mm256_cmpeq_epi32(d, zero);
    __m256i skip = _mm256_cmpeq_epi32(a, zero);
    // A locked destination with alpha 0 joins the skipped lanes, matching OverTransparent, which
    // leaves such a pixel unchanged.
    if (!writable) skip = _mm256_or_si256(skip, clear);
    // These lanes are transparent, writable and covered by the source: they take its colour and
    // alpha without multiplying.
    const __m256i copy = writable ? _mm256_andnot_si256(skip, clear) : zero;
    const __m256i b = writable ? d : v255;
    const __m256i full = _mm256_cmpgt_epi32(e, _mm256_set1_epi32(254));
    // (255 - b) e + 127 stays below 65535, where (t + 1 + (t >> 8)) >> 8 is t / 255.
    const __m256i t = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(v255, b), e), _mm256_set1_epi32(127));
    const __m256i h = _mm256_add_epi32(
        b, _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(t, _mm256_set1_epi32(1)), _mm256_srli_epi32(t, 8)), 8));
    const __m256i H = _mm256_mullo_epi32(h, v65025), halfH = _mm256_srli_epi32(H, 1);
    const __m256i P = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dc));
    const __m256i Q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sc));
    const __m256d fullLow = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(full)));
    const __m256d fullHigh = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm256_extracti128_si256(full, 1)));
    const __m256d fullDivisor = _mm256_set1_pd(65025.0);
    // Starts with the fourth byte of each destination pixel alone, and the three channels are then
    // inserted by the loop, so that byte is kept.
    __m256i out = _mm256_and_si256(P, _mm256_set1_epi32(int32_t(0xFF000000u)));
    for (int k = 0; k < 3; ++k) {
        const __m128i shift = _mm_cvtsi32_si128(8 * k);
        const __m256i C = _mm256_and_si256(_mm256_srl_epi32(P, shift), v255);
        const __m256i S = _mm256_and_si256(_mm256_srl_epi32(Q, shift), v255);
        // The numerator of the opaque case stays below 2^24 and fits the 32-bit lane.
        const __m256i numFull = _mm256_add_epi32(
            _mm256_mullo_epi32(_mm256_sub_epi32(v65025, _mm256_mullo_epi32(_mm256_sub_epi32(v255, C), b)), S),
            _mm256_set1_epi32(32512));
        // This part of the general numerator still fits 32 bits, but its product with b may not,
        // which is why the multiplication below is done in doubles.
        const __m256i f = _mm256_sub_epi32(
            _mm256_mullo_epi32(S, v65025),
            _mm256_mullo_epi32(_mm256_sub_epi32(v65025, _mm256_mullo_epi32(_mm256_sub_epi32(v255, S), e)), C));
        const __m256d nl = _mm256_blendv_pd(_mm256_add_pd(_mm256_mul_pd(LowHalf(f), LowHalf(b)), LowHalf(halfH)),
                                            LowHalf(numFull), fullLow);
        const __m256d nh = _mm256_blendv_pd(_mm256_add_pd(_mm256_mul_pd(HighHalf(f), HighHalf(b)), HighHalf(halfH)),
                                            HighHalf(numFull), fullHigh);
        // Lanes with an opaque source swap in the fixed divisor to go with their own numerator. H
        // is 0 just where b and e are both 0; those lanes are clear, so their quotient is replaced
        // by the copy or skip rule.
        const __m256d dl = _mm256_blendv_pd(LowHalf(H), fullDivisor, fullLow);
        const __m256d dh = _mm256_blendv_pd(HighHalf(H), fullDivisor, fullHigh);
        const __m256i q =
            _mm256_set_m128i(_mm256_cvttpd_epi32(_mm256_div_pd(nh, dh)), _mm256_cvttpd_epi32(_mm256_div_pd(nl, dl)));
        // For an opaque source the quotient is the channel itself, for the others it is what must
        // come off S. The copy and skip choices follow, skip last, since they overrule both.
        __m256i r = _mm256_blendv_epi8(_mm256_min_epi32(_mm256_sub_epi32(S, q), v255), q, full);
        r = _mm256_blendv_epi8(_mm256_and_si256(r, v255), S, copy);
        r = _mm256_blendv_epi8(r, C, skip);
        out = _mm256_or_si256(out, _mm256_sll_epi32(r, shift));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dc), out);
    if (writable) {
        // The alpha is chosen in the same order as the colour: 255 for an opaque source, e for a
        // copied pixel, and the old value where the pixel is skipped.
        __m256i n = _mm256_blendv_epi8(h, v255, full);
        n = _mm256_blendv_epi8(n, e, copy);
        n = _mm256_blendv_epi8(n, d, skip);
        StoreLowBytes(da, n);
    }
}

// One row's pixels from x on, by the plain operation.
template <class Op>
void PlainTail(const R& r, const Row& row, int32_t x) {
    // Goes through the same plain colour policy that the vector kernels stand for, so the pixels
    // at the end of a row follow the same rule as those in the groups.
    for (; x < r.width; ++x) {
        int32_t e, S[3];
        if (Source<kColorSource, false, false>::Get(r, row, x, e, S)) Op::Apply(r, row.dc + 4 * x, row.da + x, e, S);
    }
}

bool HasAvx2() {
    // The processor is asked once and the answer kept. Functions marked for AVX2 may run only
    // after a true answer, or the processor would meet instructions it does not know.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Normal mode of a colour source without mask, colours or colour type, any opacity: groups of eight
// through Normal8, the pixels past the last whole group (ungrouped rectangles only) one at a time.
// Grouped at full opacity, whole groups are copied as NormalGroupsFast copies them, fourth byte included.
__attribute__((target("avx2"))) void NormalColorVector(const R& r) {
    Row row(r);
    // Whole-group copying needs opacity 256, where the effective alpha equals the stored one; at
    // lower opacity the alpha bytes could not be copied as they are.
    const bool writable = r.alphaWritable != 0, copies = r.groupedByEight && r.opacity == 256;
    const __m256i opacity = _mm256_set1_epi32(r.opacity);
    const int32_t groups = r.width >> 3;
    for (int32_t y = 0; y < r.height; ++y, row.Next(r)) {
        const uint8_t* sa = row.sa;
        const uint8_t* sc = row.sc;
        uint8_t* da = row.da;
        uint8_t* dc = row.dc;
        for (int32_t g = 0; g < groups; ++g) {
            if (AllZero8(sa + 8 * g)) continue;
            if (copies) {
                if (AllFull8(sa + 8 * g)) {
                    int32_t end = g + 1;
                    while (end < groups && AllFull8(sa + 8 * end)) ++end;
                    CopyGroups(dc + 32 * g, sc + 32 * g, size_t(end - g) * 32);
                    if (writable) CopyGroups(da + 8 * g, sa + 8 * g, size_t(end - g) * 8);
                    // Steps back by one because the loop increments g before the next group.
                    g = end - 1;
                    continue;
                }
                // Nothing lies below a clear group: it is copied when the alpha may change and
                // left alone when it may not.
                if (AllZero8(da + 8 * g)) {
                    if (writable) CopyGroups(dc + 32 * g, sc + 32 * g, 32), CopyGroups(da + 8 * g, sa + 8 * g, 8);
                    continue;
                }
            }
            // The last argument follows the two scalar paths: the grouped copy path leaves
            // transparent pixels alone under a locked alpha, while OpNormal paints an opaque
            // source's colour there.
            Normal8(sa + 8 * g, sc + 32 * g, da + 8 * g, dc + 32 * g, opacity, writable, !copies);
        }
        if (!r.groupedByEight) PlainTail<OpNormal>(r, row, 8 * groups);
    }
}

// Multiply of the same sources as NormalColorVector.
__attribute__((target("avx2"))) void MultiplyColorVector(const R& r) {
    Row row(r);
    const __m256i opacity = _mm256_set1_epi32(r.opacity);
    const int32_t groups = r.width >> 3;
    for (int32_t y = 0; y < r.height; ++y, row.Next(r)) {
        for (int32_t g = 0; g < groups; ++g)
            if (!AllZero8(row.sa + 8 * g))
                Multiply8(row.sa + 8 * g, row.sc + 32 * g, row.da + 8 * g, row.dc + 32 * g, opacity, r.alphaWritable);
        // Ungrouped rectangles may have any width, and the up to seven pixels past the last whole
        // group are finished here.
        if (!r.groupedByEight) PlainTail<OpMultiply>(r, row, 8 * groups);
    }
}

// A colour source the vector kernels take: no mask, colours, colour type or alpha threshold.
bool VectorColorCase(const R& r) {
    // The kernels load 32 bytes for eight pixels, so both strides must be 4. Opacity is not a
    // condition, because the kernels multiply it in themselves.
    return r.vectorKernels && HasAvx2() && SourceKind(r) == kColorSource && !r.maskAlpha && !r.colorSet &&
           r.colorTypeIndex == 0 && !r.alphaThresholdOn && r.sourceColorPixelStride == 4 &&
           r.destinationColorPixelStride == 4;
}
#endif

// Tries the fastest path first and falls through to the general one: vector kernels, whole-group
// copies, the alpha-only kernels, then RunOp. The order matters, since the later paths accept the
// earlier cases too.
void RunNormal(const R& r) {
    const Kind kind = SourceKind(r);
    const bool mask = r.maskAlpha != nullptr;
#ifdef QV_VECTOR_KERNELS
    if (VectorColorCase(r)) return NormalColorVector(r);
#endif
    // These conditions make the effective alpha equal to the stored alpha and the colour equal to
    // the stored colour, which is what permits copying bytes.
    if (r.groupedByEight && !mask && !r.colorSet && r.colorTypeIndex == 0 && r.opacity == 256 && !r.alphaThresholdOn &&
        r.destinationColorPixelStride == 4) {
        if (kind == kColorSource && r.sourceColorPixelStride == 4)
            return r.alphaWritable ? NormalGroupsFast<kColorSource, true>(r) : NormalGroupsFast<kColorSource, false>(r);
        if (kind == kGraySource && r.alphaWritable) return NormalGroupsFast<kGraySource, true>(r);
    }
    // An unmasked alpha source is painted in the main colour without level conversion; the
    // monochrome type makes its alpha two-valued first.
    if (kind == kAlphaSource && !mask) {
        if (r.colorTypeIndex == 2) return Walk<MonoAlphaSource, OpNormal>(r);
        return Walk<Source<kAlphaSource, false, false>, OpNormal>(r);
    }
    // In normal mode either a set colour or a nonzero colour type selects the converting form,
    // unlike the blend modes, where SelectKernel asks for type 2.
    RunOp<OpNormal>(r, r.colorSet || r.colorTypeIndex != 0);
}

// Moves destination alpha and colour together toward the source, so a transparent source makes the
// destination transparent where normal mode would leave it as it is.
void RunReplace(const R& r) {
    const uint8_t* sa = r.sourceAlpha;
    const uint8_t* sc = r.sourceColor;
    const uint8_t* mk = r.maskAlpha;
    uint8_t* da = r.destinationAlpha;
    uint8_t* dc = r.destinationColor;
    const int32_t sps = r.sourceColorPixelStride, dps = r.destinationColorPixelStride;
    // Rows can be copied whole when nothing weakens the replacement and both sides use the same
    // pixel size; the fourth colour byte then comes along too.
    const bool copyRows = !mk && r.opacity == 256 && sps == dps;
    for (int32_t y = 0; y < r.height; ++y) {
        if (copyRows) {
            std::memcpy(da, sa, size_t(r.width));
            std::memcpy(dc, sc, size_t(r.width) * size_t(dps));
        } else {
            for (int32_t x = 0; x < r.width; ++x) {
                // The replacement strength on the 15-bit scale: opacity 256 gives 32768, a full
                // replacement, and 128 gives 16384.
                uint32_t c = uint32_t(r.opacity) * 32768 >> 8;
                if (mk) {
                    const uint32_t m = mk[x];
                    if (!m) continue;
                    if (r.maskBinarize)
                        c = int32_t(m) < r.maskThreshold ? 0 : c;
                    else
                        c = c * m / 255;
                }
                const uint8_t* s = sc + x * sps;
                uint8_t* C = dc + x * dps;
                const uint32_t a = sa[x], d = da[x];
                if (c >= 32768) {
                    da[x] = uint8_t(a);
                    C[0] = s[0], C[1] = s[1], C[2] = s[2];
                } else if (d != 0) {
                    if (d != 255) {
                        // The alphas are averaged and the colour weight becomes the source's part
                        // of the result: c = 16384, d = 100, a = 200 gives n = 150 and the weight
                        // 21845. An average of 0 has no such part and gets weight 0.
                        const uint32_t n = ((32768 - c) * d + c * a + 16384) >> 15;
                        c = n == 0 ? 0 : DivideSmall(c * a, n);
                        da[x] = uint8_t(n);
                    }
                    for (int k = 0; k < 3; ++k) C[k] = uint8_t(Lerp15(C[k], s[k], c));
                } else {
                    // Over a transparent pixel the source alpha is scaled and the colour taken
                    // whole: c = 16384 and a = 200 store 100.
                    da[x] = uint8_t((c * a + 16384) >> 15);
                    C[0] = s[0], C[1] = s[1], C[2] = s[2];
                }
            }
        }
        sa += r.sourceAlphaRowStride;
        sc += r.sourceColorRowStride;
        if (mk) mk += r.maskAlphaRowStride;
        da += r.destinationAlphaRowStride;
        dc += r.destinationColorRowStride;
    }
}

template <class Fn>
void WalkAlphaPlanes(const R& r, Fn fn) {
    const uint8_t* sa = r.sourceAlpha;
    const uint8_t* mk = r.maskAlpha;
    uint8_t* da = r.destinationAlpha;
    for (int32_t y = 0; y < r.height; ++y) {
        // A missing plane is passed as -1, which no byte can be, so the callback can tell it from
        // an alpha or mask value of 0.
        for (int32_t x = 0; x < r.width; ++x) fn(sa ? int32_t(sa[x]) : -1, mk ? int32_t(mk[x]) : -1, da[x]);
        if (sa) sa += r.sourceAlphaRowStride;
        if (mk) mk += r.maskAlphaRowStride;
        da += r.destinationAlphaRowStride;
    }
}

// Gray destinations: the normal formula on the one gray channel.
template <bool Inverted>
void GrayNormal(const R& r) {
    const uint8_t* sa = r.sourceAlpha;
    // Without a gray plane the value painted is 255, and the inverted form uses that for gray
    // sources as well.
    const uint8_t* sg = (r.sourceOrder & 0x10) && !Inverted ? r.sourceColor : nullptr;
    uint8_t* da = r.destinationAlpha;
    uint8_t* dg = r.destinationColor;
    const uint32_t o = uint32_t(r.opacity);
    for (int32_t y = 0; y < r.height; ++y) {
        for (int32_t x = 0; x < r.width; ++x) {
            uint32_t e;
            if constexpr (Inverted) {
                // A missing source counts as transparent throughout, so its inverse is full
                // coverage scaled by opacity.
                e = sa ? (255 - sa[x]) * o / 256 : o * 255 / 256;
            } else {
                if (!sa[x]) continue;
                e = sa[x] * o / 256;
            }
            const int32_t S[3] = {sg ? sg[x] : 255, 0, 0};
            // OpNormal writes three channels, while a gray pixel has one byte. The local array
            // takes the other two writes, which would otherwise land on neighbouring pixels.
            uint8_t C[3] = {dg[x], 0, 0};
            OpNormal::Apply(r, C, da + x, int32_t(e), S);
            dg[x] = C[0];
        }
        if (sa) sa += r.sourceAlphaRowStride;
        if (sg) sg += r.sourceColorRowStride;
        da += r.destinationAlphaRowStride;
        dg += r.destinationColorRowStride;
    }
}

} // namespace

void ZTBlockRender::SelectKernel() {
    // The kernels dereference both alpha planes without checking, so an empty rectangle or a
    // missing plane ends here with nothing drawn.
    if (width <= 0 || height <= 0 || !destinationAlpha || !sourceAlpha) return;
    const Kind kind = SourceKind(*this);
    if (kind != kAlphaSource && !sourceColor) return;
    const bool mask = maskAlpha != nullptr;
    // An alpha-only destination has no colour to blend, so it knows normal mode and erasing; other
    // modes leave it unchanged.
    if (destinationOrder == 1) {
        if (mode == 0 && (mask || sourceInitAlpha != 0)) {
            // Replaces the alpha, or fades toward it by the mask: a = 200, m = 128 over d = 100
            // gives 150. A source alpha of 0 therefore clears the destination where the mask is
            // full.
            WalkAlphaPlanes(*this, [&](int32_t a, int32_t m, uint8_t& d) {
                d = uint8_t(m >= 0 ? (a * m + (255 - m) * d) / 255 : a);
            });
        } else if (mode == 0) {
            const uint32_t o = uint32_t(opacity);
            // Here the alpha accumulates and can only grow: 128 over 128 at opacity 256 gives 192.
            WalkAlphaPlanes(*this, [&](int32_t a, int32_t, uint8_t& d) {
                if (a > 0) d = uint8_t(d + ((uint32_t(a) * o / 256) * (255 - d) + 127) / 255);
            });
        } else if (mode == 27) {
            RunAlphaOp<OpErase>(*this);
        }
        return;
    }
    if (destinationOrder & 0x10) {
        // Gray destinations need their one-byte plane and support the same two modes, normal and
        // erasing.
        if (!destinationColor) return;
        if (mode == 0) {
            GrayNormal<false>(*this);
        } else if (mode == 27) {
            const uint32_t o = uint32_t(opacity);
            WalkAlphaPlanes(*this, [&](int32_t a, int32_t, uint8_t& d) {
                if (a > 0) d = uint8_t(((255 - uint32_t(a) * o / 256) * d + 127) / 255);
            });
        }
        return;
    }
    // The colour operations write three bytes per pixel, so a narrower stride would spill into the
    // next pixel.
    if (!destinationColor || destinationColorPixelStride < 3) return;
    // For the blend modes the monochrome type alone needs the converting form. Type 1 still
    // recolours a colour or gray source in the plain form, because SetColorType has made sure that
    // colours are set.
    const bool ct = colorTypeIndex == 2;
    switch (mode) {
    case 0: return RunNormal(*this);
    case 2:
#ifdef QV_VECTOR_KERNELS
        if (VectorColorCase(*this)) return MultiplyColorVector(*this);
#endif
        // Grouped, unmasked colour sources use the converting form for colours and types other
        // than 2 as well; other multiplies follow the common rule.
        if (groupedByEight && kind == kColorSource && !mask)
            return RunOp<OpMultiply>(*this, colorSet || colorTypeIndex != 0);
        return RunOp<OpMultiply>(*this, ct);
    case 1: return RunOp<OpSeparable<ModeBlend<1>, false>>(*this, ct);
    case 3: return RunOp<OpSeparable<ModeBlend<3>, false>>(*this, ct);
    case 4: return RunOp<OpSeparable<ModeBlend<4>, false>>(*this, ct);
    case 5: return RunOp<OpSeparable<ModeBlend<5>, false>>(*this, ct);
    case 7: return RunOp<OpSeparable<ModeBlend<7>, false>>(*this, ct);
    case 8: return RunOp<OpSeparable<ModeBlend<8>, true>>(*this, ct);
    case 9: return RunOp<OpSeparable<ModeBlend<9>, true>>(*this, ct);
    case 10: return RunOp<OpGlowDodge>(*this, ct);
    case 11: return RunOp<OpSeparable<ModeBlend<11>, false>>(*this, ct);
    case 12: return RunOp<OpAddGlow>(*this, ct);
    case 14: return RunOp<OpSeparable<ModeBlend<14>, false>>(*this, ct);
    case 15: return RunOp<OpSeparable<ModeBlend<15>, true>>(*this, ct);
    case 16: return RunOp<OpSeparable<ModeBlend<16>, true>>(*this, ct);
    case 21: return RunOp<OpSeparable<ModeBlend<21>, false>>(*this, ct);
    case 17: return RunOp<OpSeparable<BlendVividLight, false>>(*this, ct);
    case 18: return RunOp<OpSeparable<BlendLinearLight, false>>(*this, ct);
    case 19: return RunOp<OpSeparable<BlendPinLight, false>>(*this, ct);
    case 20: return RunOp<OpSeparable<BlendHardMix, false>>(*this, ct);
    case 22: return RunOp<OpSeparable<BlendExclusion, false>>(*this, ct);
    case 36: return RunOp<OpSeparable<BlendDivide, false>>(*this, ct);
    case 6: return RunOp<OpWholePixel<BlendDarkerColor>>(*this, ct);
    case 13: return RunOp<OpWholePixel<BlendLighterColor>>(*this, ct);
    case 23: return RunOp<OpWholePixel<BlendHue>>(*this, ct);
    case 24: return RunOp<OpWholePixel<BlendSaturation>>(*this, ct);
    case 25: return RunOp<OpWholePixel<BlendColor>>(*this, ct);
    case 26: return RunOp<OpWholePixel<BlendLuminosity>>(*this, ct);
    case 27: return RunAlphaOp<OpErase>(*this);
    // This and the later special modes pass false, so the colour type does not convert the
    // source's level or alpha there.
    case 29: return RunOp<OpBehind>(*this, false);
    case 30:
        // The source is read as four-byte pixels: nothing for any other.
        if ((sourceOrder & 0x60) && sourceColorPixelStride == 4) RunReplace(*this);
        return;
    case 31:
        switch (kind) {
        case kColorSource:
            return mask ? Walk<CoverageSource<kColorSource, true>, OpTowardOpacity>(*this)
                        : Walk<CoverageSource<kColorSource, false>, OpTowardOpacity>(*this);
        case kGraySource:
            return mask ? Walk<CoverageSource<kGraySource, true>, OpTowardOpacity>(*this)
                        : Walk<CoverageSource<kGraySource, false>, OpTowardOpacity>(*this);
        case kAlphaSource:
            return mask ? Walk<CoverageSource<kAlphaSource, true>, OpTowardOpacity>(*this)
                        : Walk<CoverageSource<kAlphaSource, false>, OpTowardOpacity>(*this);
        }
        return;
    case 32: return RunOp<OpShade<false>>(*this, false);
    case 33: return RunOp<OpShade<true>>(*this, false);
    case 34: return RunOp<OpStronger>(*this, false);
    case 35: return RunAlphaOp<OpEraseToMinimum>(*this);
    case 37:
        // Leaves before the normal kernels, which at opacity 0 would still copy source colour into
        // transparent pixels under an alpha of 0.
        if (opacity == 0) return;
        // Without a chosen colour there is nothing to tint toward, and the mode behaves as normal
        // mode.
        if (!colorSet) return RunNormal(*this);
        if ((sourceOrder & 0x60) && sourceColorPixelStride == 4) Walk<TintSource, OpNormal>(*this);
        return;
    default: return;
    }
}

// Paints the main colour with 255 minus the source alpha as coverage, so the area outside the
// source is filled. A missing source is allowed and counts as empty, which fills the whole
// rectangle.
void ZTBlockRender::RenderInverted() {
    if (width <= 0 || height <= 0 || !destinationAlpha) return;
    const uint32_t o = uint32_t(opacity);
    if (destinationOrder == 1) {
        WalkAlphaPlanes(*this, [&](int32_t a, int32_t, uint8_t& d) {
            // A negative value marks the missing source. An alpha of 255 leaves no inverse
            // coverage and the destination byte stays as it is.
            if (a < 0)
                d = uint8_t(d + ((255 - d) * (o * 255 / 256) + 127) / 255);
            else if (a != 255)
                d = uint8_t(d + (((255 - uint32_t(a)) * o) / 256 * (255 - d) + 127) / 255);
        });
        return;
    }
    if (!destinationColor) return;
    if (destinationOrder & 0x10) return GrayNormal<true>(*this);
    int32_t S[3];
    MainColor(*this, S);
    const uint8_t* sa = sourceAlpha;
    uint8_t* da = destinationAlpha;
    uint8_t* dc = destinationColor;
    const int32_t dps = destinationColorPixelStride;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Eight opaque source pixels have no inverse coverage and are passed over together.
            // The width test keeps the eight-byte read inside the rectangle, and the loop's
            // increment adds the eighth step.
            if (sa && groupedByEight && (x & 7) == 0 && x + 8 <= width && AllFull8(sa + x)) {
                x += 7;
                continue;
            }
            int32_t a = sa ? sa[x] : 0;
            // Binarising before the inversion gives a hard edge: alphas at or above the threshold
            // are left out and those below it are painted at full coverage.
            if (sa && maskBinarize) a = a < maskThreshold ? 0 : 255;
            if (a == 255) continue;
            // At opacity 256 a source alpha of 55 gives a coverage of 200. OpNormal then mixes it
            // in and respects a locked destination alpha.
            const int32_t e = sa ? (opacity * (255 - a)) >> 8 : opacity * 255 / 256;
            OpNormal::Apply(*this, dc + x * dps, da + x, e, S);
        }
        if (sa) sa += sourceAlphaRowStride;
        da += destinationAlphaRowStride;
        dc += destinationColorRowStride;
    }
}

} // namespace Zantor
