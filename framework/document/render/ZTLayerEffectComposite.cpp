#include "framework/document/render/ZTLayerEffectComposite.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/raster/ZTLuminance.h"
#include "framework/raster/ZTNarrowSamples.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

SBlockRenderColorType BlockColorTypeOf(const SPreviewColorRecord& r) {
    SBlockRenderColorType t;
    t.PreviewColorTypeIndex = r.render.index;
    t.PreviewColorTypeBlackChecked = int32_t(r.render.black);
    t.PreviewColorTypeWhiteChecked = int32_t(r.render.white);
    t.PreviewColorTypeColorToAlpha = int32_t(r.render.colorToAlpha);
    t.PreviewColorTypeThresholdImage = r.render.imageThreshold;
    t.PreviewColorTypeThresholdAlpha = r.render.alphaThreshold;
    t.PreviewColorTypeApplyOpacity = int32_t(r.render.applyOpacity);
    t.AlphaThresholdOn = int32_t(r.render.mask);
    t.PreviewMaskBinarize = int32_t(r.mask.binarize);
    t.PreviewMaskThreshold = r.mask.threshold;
    return t;
}

namespace {

constexpr int32_t kModeThrough = 30;
constexpr int32_t kModeTint = 37;
constexpr int32_t kModeMultiply = 2;
constexpr int32_t kAlign = 8;

constexpr uint32_t kFull16 = 65535;
constexpr int32_t kFullOpacity = 256;

bool IsColor16(const ZTVOffscreen* image) {
    return image && image->GetChannelDepth() == 2 && (image->GetChannelOrder() & 0x20);
}

bool IsGray16(const ZTVOffscreen* image) {
    return image && image->GetChannelDepth() == 2 && (image->GetChannelOrder() & 0x10);
}

constexpr int32_t kModeDarkerColor = 6;
constexpr int32_t kModeLighterColor = 13;
constexpr int32_t kModeHardMix = 20;
constexpr int32_t kModeErase = 27;
constexpr int32_t kModeNone = 28;
constexpr int32_t kModeBehind = 29;
constexpr int32_t kModeStronger = 34;

// The modes that choose by comparing samples: darker and lighter colour a whole pixel by its luma, hard mix a
// channel by its sum against full, the stronger alpha the layer by its alpha. High bytes alone would choose
// otherwise than the samples, for a colour layer and a grey one alike.
bool ChoosesBySamples(int32_t mode) {
    return mode == kModeDarkerColor || mode == kModeLighterColor || mode == kModeHardMix || mode == kModeStronger;
}

// The choosing modes the blend template mixes (the stronger alpha takes the layer's pixel whole).
bool IsTemplateMode(int32_t mode) { return ChoosesBySamples(mode) && mode != kModeStronger; }

// The modes the two-byte blend draws as the block compositor does; the others (among them screen, whose
// alpha the block compositor adds rather than unites) go through the one-byte kernel widened.
bool IsBuiltAt16(int32_t mode) {
    return mode == 0 || mode == kModeMultiply || mode == kModeErase || mode == kModeNone || mode == kModeBehind ||
           ChoosesBySamples(mode);
}

constexpr uint64_t kFull16Squared = uint64_t(kFull16) * kFull16;

// x / n rounded to the nearest.
uint64_t DivideRounded(uint64_t x, uint64_t n) { return (x + n / 2) / n; }

// One channel of a separable mode over the destination's, times full scale.
uint64_t Mix16(int32_t mode, uint64_t d, uint64_t s) { return mode == kModeMultiply ? d * s : s * kFull16; }

// The luma of a two-byte pixel by the one-byte weights, from its blue, green and red samples c[0], c[step],
// c[2 x step].
uint64_t Luma16(const uint16_t* c, int32_t step) {
    constexpr uint64_t kRed = 19661, kGreen = 38666, kBlue = 7209, kHalf = 32768;
    return (kRed * c[2 * step] + kGreen * c[step] + kBlue * c[0] + kHalf) >> 16;
}

// A template mode's blend of the destination's colour and the source's, per channel, at two bytes.
void ChosenBlend16(int32_t mode, const uint16_t* dColor, const uint16_t* sColor, int32_t step, uint64_t blend[3]) {
    if (mode == kModeHardMix) {
        for (int32_t k = 0; k < 3; ++k) {
            const uint64_t d = dColor[k], s = sColor[k * step];
            // The one-byte rule's step down below half, at two bytes.
            const uint64_t fall = 2 * d < kFull16 ? 1 : 0;
            blend[k] = d + s >= kFull16 + fall ? kFull16 : 0;
        }
        return;
    }
    const uint64_t dLuma = Luma16(dColor, 1), sLuma = Luma16(sColor, step);
    const bool keep = mode == kModeDarkerColor ? dLuma < sLuma : sLuma < dLuma;
    for (int32_t k = 0; k < 3; ++k) blend[k] = keep ? dColor[k] : sColor[k * step];
}

// The steps between the colour samples of a pixel: a grey pixel's one sample stands for all three.
inline int32_t ColorStep(ZTVOffscreenAccessor& image) { return (image.GetChannelOrder() & 0x10) ? 0 : 1; }

// The alpha and colour samples of one pixel of a two-byte colour (or grey) piece, at (x, y) from its corner;
// colour sample k at color[k * step].
struct SWidePixel {
    SWidePixel(ZTVOffscreenAccessor& image, int32_t x, int32_t y)
        : alpha(reinterpret_cast<uint16_t*>(image.AlphaAddress() + y * image.GetAlphaRowBytes() + x * 2)),
          color(reinterpret_cast<uint16_t*>(image.ColorAddress() + y * image.GetImageRowBytes() +
                                            x * image.GetImagePixelBytes())),
          step(ColorStep(image)) {}
    uint16_t* alpha;
    uint16_t* color;
    int32_t step;
};

// A two-byte sample that holds a one-byte value v as v x 257 (both its bytes v), as every sample of a
// one-byte tree drawn at two bytes does.
inline bool HoldsOneByteValue(uint16_t v) { return (v & 0xFF) == (v >> 8); }

inline bool HoldsOneByteValues(const uint16_t* alpha, const uint16_t* color, int32_t step) {
    return HoldsOneByteValue(*alpha) && HoldsOneByteValue(color[0]) && HoldsOneByteValue(color[step]) &&
           HoldsOneByteValue(color[2 * step]);
}

inline bool HoldsOneByteValues(const SWidePixel& p) { return HoldsOneByteValues(p.alpha, p.color, p.step); }

// The sample of a one- or two-byte mask at (x, y) from its corner, at two bytes; full without a mask.
uint16_t MaskSample16(ZTVOffscreenAccessor* mask, int32_t x, int32_t y) {
    if (!mask) return uint16_t(kFull16);
    const uint8_t* at = mask->AlphaAddress() + y * mask->GetAlphaRowBytes() + x * mask->GetAlphaPixelBytes();
    return mask->GetChannelBytes() == 2 ? *reinterpret_cast<const uint16_t*>(at) : uint16_t(*at * 257u);
}

// The samples of both pixels and of the mask hold one-byte values: the one-byte kernel draws that pixel.
bool IsOneBytePixel(ZTVOffscreenAccessor& destination, ZTVOffscreenAccessor& source, ZTVOffscreenAccessor* mask,
                    int32_t x, int32_t y) {
    return HoldsOneByteValues(SWidePixel(destination, x, y)) && HoldsOneByteValues(SWidePixel(source, x, y)) &&
           HoldsOneByteValue(MaskSample16(mask, x, y));
}

// One piece of two-byte colour images by the mode: the source's alpha times the opacity (and the mask) over the
// destination (kept to its alpha when locked, and then nothing where it is clear), the colour mixed by the
// mode where the destination shows; a clear destination takes the source; erase takes alpha away, behind
// draws beneath, the stronger alpha takes the source where its alpha is at least the destination's, darker
// and lighter colour and hard mix mix their two-byte choice as the one-byte template does; each step rounded
// to the nearest, from exact numerators. With skipOneByte, pixels whose samples all hold
// one-byte values are left to the one-byte kernel.
void RunPiece16(ZTVOffscreenAccessor& destination, ZTVOffscreenAccessor& source, ZTVOffscreenAccessor* mask,
                const SRect& piece, int32_t opacity, int32_t mode, int32_t lockAlpha, bool skipOneByte) {
    const int32_t width = piece.right - piece.left, height = piece.bottom - piece.top;
    if (!destination.AlphaAddress() || !destination.ColorAddress() || !source.AlphaAddress() ||
        !source.ColorAddress() || mode == kModeNone || !IsBuiltAt16(mode))
        return;
    const uint64_t o = uint64_t(std::clamp(opacity, 0, 256));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const SWidePixel to(destination, x, y), from(source, x, y);
            const uint64_t m = MaskSample16(mask, x, y);
            const uint64_t a = *from.alpha * o / 256 * m / kFull16;
            if (a == 0 || (skipOneByte && HoldsOneByteValues(to) && HoldsOneByteValues(from) && HoldsOneByteValue(uint16_t(m))))
                continue;
            const uint64_t d = *to.alpha;
            uint16_t* dColor = to.color;
            const uint16_t* sColor = from.color;
            const int32_t step = from.step;
            if (mode == kModeErase) {
                *to.alpha = uint16_t(DivideRounded((kFull16 - a) * d, kFull16));
                continue;
            }
            if (mode == kModeStronger) {
                if (a < d) continue;
                for (int32_t k = 0; k < 3; ++k) dColor[k] = sColor[k * step];
                if (!lockAlpha) *to.alpha = uint16_t(a);
                continue;
            }
            if (mode == kModeBehind) {
                if (d == kFull16) continue;
                if (lockAlpha) {
                    // Locked, behind mixes by the destination's alpha alone wherever the source's effective
                    // alpha reaches one step of a byte, as the one-byte kernel does where it is not 0.
                    if (a < 257) continue;
                    for (int32_t k = 0; k < 3; ++k)
                        dColor[k] = uint16_t(DivideRounded(sColor[k * step] * (kFull16 - d) + dColor[k] * d, kFull16));
                    continue;
                }
                // The result's alpha times full scale; the destination keeps its own share of it.
                const uint64_t total = d * kFull16 + a * (kFull16 - d);
                for (int32_t k = 0; k < 3; ++k)
                    dColor[k] = uint16_t(
                        DivideRounded(sColor[k * step] * a * (kFull16 - d) + dColor[k] * d * kFull16, total));
                *to.alpha = uint16_t(DivideRounded(total, kFull16));
                continue;
            }
            if (d == 0) {
                if (lockAlpha) continue;
                for (int32_t k = 0; k < 3; ++k) dColor[k] = sColor[k * step];
                *to.alpha = uint16_t(a);
                continue;
            }
            if (IsTemplateMode(mode)) {
                uint64_t blend[3];
                ChosenBlend16(mode, dColor, sColor, step, blend);
                if (lockAlpha || d == kFull16) {
                    for (int32_t k = 0; k < 3; ++k)
                        dColor[k] = uint16_t(DivideRounded(dColor[k] * (kFull16 - a) + blend[k] * a, kFull16));
                    continue;
                }
                // As the one-byte template: the blend by the source's share of the union alpha, then the source
                // by the destination's share.
                const uint64_t total = a * kFull16 + d * (kFull16 - a);
                for (int32_t k = 0; k < 3; ++k) {
                    const uint64_t inner = DivideRounded(dColor[k] * (total - a * kFull16) + blend[k] * a * kFull16, total);
                    dColor[k] = uint16_t(DivideRounded(sColor[k * step] * (total - d * kFull16) + inner * d * kFull16, total));
                }
                *to.alpha = uint16_t(DivideRounded(total, kFull16));
                continue;
            }
            if (lockAlpha) {
                for (int32_t k = 0; k < 3; ++k)
                    dColor[k] = uint16_t(DivideRounded(dColor[k] * (kFull16 - a) * kFull16 +
                                                           Mix16(mode, dColor[k], sColor[k * step]) * a,
                                                       kFull16Squared));
                continue;
            }
            const uint64_t under = d * (kFull16 - a);
            const uint64_t total = a * kFull16 + under;
            for (int32_t k = 0; k < 3; ++k) {
                // Where the destination shows, the source's colour mixed with it by the mode.
                const uint64_t s = sColor[k * step];
                const uint64_t blended =
                    DivideRounded(s * (kFull16 - d) * kFull16 + Mix16(mode, dColor[k], s) * d, kFull16Squared);
                dColor[k] = uint16_t(DivideRounded(blended * a * kFull16 + dColor[k] * under, total));
            }
            *to.alpha = uint16_t(DivideRounded(total, kFull16));
        }
}

bool IsAligned(const SRect& piece) { return piece.left % kAlign == 0 && piece.right % kAlign == 0; }

// A sample of one or two bytes: what the two-byte paths read (a one-bit image's accessors expand its bits to
// bytes of 0 and 255).
bool IsOneOrTwoBytes(const ZTVOffscreen* image) {
    return image->GetChannelDepth() == 1 || image->GetChannelDepth() == 2;
}

// One-byte images go to the block compositor as they are; with a two-byte one, both are read a sample at a
// time. The modes that read the source as colour pixels cannot take a grey or alpha source.
bool CanComposite(const ZTVOffscreen* destination, const ZTVOffscreen* source, int32_t mode, uint32_t useColor) {
    if (!destination || !source) return false;
    const bool oneByte = destination->GetChannelDepth() == 1 && source->GetChannelDepth() == 1;
    if (!oneByte && !(IsOneOrTwoBytes(destination) && IsOneOrTwoBytes(source))) return false;
    // Only the block compositor's own kernels write a one-bit destination.
    if (!oneByte && destination->IsOneBitPerChannel()) return false;
    return !((mode == kModeThrough || (mode == kModeTint && useColor)) && !(source->GetChannelOrder() & 0x60));
}

// Calls each(sample of wide, the same sample of narrow) for every alpha and colour sample of the pixels of a
// width x height piece from the two accessors' corners for which take(x, y) holds, a pixel at a time.
template <class Take, class Each>
void ForEachSample(ZTVOffscreenAccessor& wide, ZTVOffscreenAccessor& narrow, int32_t width, int32_t height, Take take,
                   Each each) {
    const int32_t bytes = wide.GetChannelBytes();
    uint8_t* wa = wide.AlphaAddress();
    uint8_t* na = narrow.AlphaAddress();
    uint8_t* wc = wide.ColorAddress();
    uint8_t* nc = narrow.ColorAddress();
    const bool alpha = wa && na;
    const int32_t samples = wc && nc ? std::min(wide.GetImagePixelBytes() / bytes, narrow.GetImagePixelBytes()) : 0;
    const int32_t wap = wide.GetAlphaPixelBytes(), nap = narrow.GetAlphaPixelBytes();
    const int32_t wcp = wide.GetImagePixelBytes(), ncp = narrow.GetImagePixelBytes();
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (!take(x, y)) continue;
            if (alpha) each(wa + x * wap, na + x * nap);
            for (int32_t k = 0; k < samples; ++k) each(wc + x * wcp + k * bytes, nc + x * ncp + k);
        }
        if (alpha) wa += wide.GetAlphaRowBytes(), na += narrow.GetAlphaRowBytes();
        if (samples > 0) wc += wide.GetImageRowBytes(), nc += narrow.GetImageRowBytes();
    }
}

constexpr auto kEveryPixel = [](int32_t, int32_t) { return true; };

uint16_t Sample16(const uint8_t* at) { return *reinterpret_cast<const uint16_t*>(at); }

// The high bytes of a piece of two-byte samples (or the bytes of one-byte ones) into a one-byte piece.
void NarrowInto(ZTVOffscreenAccessor& from, ZTVOffscreenAccessor& to, int32_t width, int32_t height) {
    if (from.GetChannelBytes() == 2)
        ForEachSample(from, to, width, height, kEveryPixel,
                      [](const uint8_t* in, uint8_t* out) { *out = uint8_t(Sample16(in) >> 8); });
    else
        ForEachSample(from, to, width, height, kEveryPixel, [](const uint8_t* in, uint8_t* out) { *out = *in; });
}

// A copy of one piece of an image at another depth, open and addressed at its corner; the piece lies inside
// one block of the image, so inside the copy's first block.
class PieceCopy {
public:
    PieceCopy(ZTVOffscreenAccessor& from, int32_t width, int32_t height, int32_t bytes)
        : PieceCopy(width, height, bytes, from.GetChannelOrder(), from.GetImage()) {}
    // A piece of the order, its initial colour that of like (none without).
    PieceCopy(int32_t width, int32_t height, int32_t bytes, int32_t order, const ZTVOffscreen* like)
        : m_image(ZTVOffscreen::Create()) {
        m_image->InitKind(width, height, bytes, order);
        if (like) m_image->CopyInitColor(*like);
        m_open = std::make_unique<ZTVOffscreenAccessor>(m_image.get());
        const ZTVBlockDataLayout& layout = m_image->GetLayout();
        if (width > layout.HorizontalBlockWide || height > layout.VerticalBlockWide ||
            m_open->Lock(1, SRect{0, 0, width, height}) != 1 || !m_open->PixelAddress(0, 0))
            m_open.reset();
    }
    ZTVOffscreenAccessor* Get() const { return m_open.get(); }

private:
    std::shared_ptr<ZTVOffscreen> m_image;
    std::unique_ptr<ZTVOffscreenAccessor> m_open;
};

// A one-byte copy of one piece: the high bytes of two-byte samples.
class NarrowPiece : public PieceCopy {
public:
    NarrowPiece(ZTVOffscreenAccessor& from, int32_t width, int32_t height) : PieceCopy(from, width, height, 1) {
        if (Get()) NarrowInto(from, *Get(), width, height);
    }
};

// A two-byte copy of one piece of a one-byte image: each byte v as v x 257.
class WidePiece : public PieceCopy {
public:
    WidePiece(ZTVOffscreenAccessor& from, int32_t width, int32_t height) : PieceCopy(from, width, height, 2) {
        if (Get())
            ForEachSample(*Get(), from, width, height, kEveryPixel,
                          [](uint8_t* out, const uint8_t* in) { WriteBackNarrowSample(out, 2, *in); });
    }
};

struct SPieceSettings {
    int32_t opacity;
    int32_t mode;
    int32_t word;
    uint32_t aligned;
    const SCompositeColors* colors;
};

void RunPieceWidened(ZTBlockRender& render, ZTVOffscreenAccessor& destination, ZTVOffscreenAccessor& source,
                     ZTVOffscreenAccessor* mask, const SRect& piece, const SPieceSettings& s, bool onlyOneByte = false);
void RunPiece(ZTBlockRender& render, ZTVOffscreenAccessor& destination, ZTVOffscreenAccessor& source,
              ZTVOffscreenAccessor* mask, const SRect& piece, const SPieceSettings& s);

// A one-byte colour piece holding what the mode's kernel takes from a layer, its given colour, colour type, mask
// and opacity (alpha and colour, which it puts as they are over a clear pixel), and its two-byte copy.
class GivenPiece {
public:
    GivenPiece(ZTBlockRender& render, ZTVOffscreenAccessor& source, ZTVOffscreenAccessor* mask, const SRect& piece,
               const SPieceSettings& s)
        : m_taken(piece.right - piece.left, piece.bottom - piece.top, 1, kColorOrder, nullptr) {
        ZTVOffscreenAccessor* taken = m_taken.Get();
        if (!taken || !taken->AlphaAddress() || taken->GetAlphaPixelBytes() != 1) return;
        for (int32_t y = 0; y < piece.bottom - piece.top; ++y)
            std::fill_n(taken->AlphaAddress() + y * taken->GetAlphaRowBytes(), piece.right - piece.left, uint8_t(0));
        const int32_t alphaFree = 0;
        RunPiece(render, *taken, source, mask, piece, SPieceSettings{s.opacity, s.mode, alphaFree, 0, s.colors});
        m_wide.emplace(*taken, piece.right - piece.left, piece.bottom - piece.top);
    }
    ZTVOffscreenAccessor* Get() const { return m_wide ? m_wide->Get() : nullptr; }

private:
    static constexpr int32_t kColorOrder = 33;
    PieceCopy m_taken;
    std::optional<WidePiece> m_wide;
};

// One piece: the destination is addressed at its corner, the source (and mask) at theirs.
void RunPiece(ZTBlockRender& render, ZTVOffscreenAccessor& destination, ZTVOffscreenAccessor& source,
              ZTVOffscreenAccessor* mask, const SRect& piece, const SPieceSettings& s) {
    if (destination.GetChannelBytes() == 2 || source.GetChannelBytes() == 2 || (mask && mask->GetChannelBytes() == 2)) {
        RunPieceWidened(render, destination, source, mask, piece, s);
        return;
    }
    render.Setup(destination.GetImage(), source.GetImage(), s.opacity, s.mode, s.word);
    render.SetDestination(destination);
    render.SetSource(source);
    if (mask) render.SetMask(*mask);
    render.width = piece.right - piece.left;
    render.height = piece.bottom - piece.top;
    render.groupedByEight = s.aligned && IsAligned(piece) ? 1 : 0;
    const SCompositeColors& c = *s.colors;
    if (c.useFirst) render.SetColor(c.first);
    if (c.useSecond) render.SetSubColor(c.second);
    if (c.useRecord) render.SetColorType(BlockColorTypeOf(c.record));
    render.SelectKernel();
}

// A piece with a two-byte image through the one-byte kernel: each image narrowed to its high bytes, the
// kernel run on the copies, and the destination samples it changed written back widened (the others keep
// their two-byte values); with onlyOneByte, only in the pixels of two-byte colour images whose samples all
// hold one-byte values.
void RunPieceWidened(ZTBlockRender& render, ZTVOffscreenAccessor& destination, ZTVOffscreenAccessor& source,
                     ZTVOffscreenAccessor* mask, const SRect& piece, const SPieceSettings& s, bool onlyOneByte) {
    const int32_t width = piece.right - piece.left, height = piece.bottom - piece.top;
    if (width <= 0 || height <= 0 || !IsOneOrTwoBytes(destination.GetImage()) || !IsOneOrTwoBytes(source.GetImage()) ||
        (mask && !IsOneOrTwoBytes(mask->GetImage())))
        return;
    const NarrowPiece to(destination, width, height), from(source, width, height);
    std::optional<NarrowPiece> through;
    if (mask) through.emplace(*mask, width, height);
    if (!to.Get() || !from.Get() || (through && !through->Get())) return;
    RunPiece(render, *to.Get(), *from.Get(), through ? through->Get() : nullptr, piece, s);
    const auto take = [&](int32_t x, int32_t y) {
        return !onlyOneByte || IsOneBytePixel(destination, source, mask, x, y);
    };
    const int32_t bytes = destination.GetChannelBytes();
    ForEachSample(destination, *to.Get(), width, height, take,
                  [bytes](uint8_t* out, const uint8_t* narrow) { WriteBackNarrowSample(out, bytes, *narrow); });
}

// Which pixels of a two-byte piece that the source shows hold one-byte values in both images, and which not.
struct SPieceValues {
    bool oneByte = false;
    bool twoByte = false;
};

SPieceValues ValuesOfPiece(ZTVOffscreenAccessor& destination, ZTVOffscreenAccessor& source, ZTVOffscreenAccessor* mask,
                           const SRect& piece) {
    SPieceValues values;
    const uint8_t* da = destination.AlphaAddress();
    const uint8_t* dc = destination.ColorAddress();
    const uint8_t* sa = source.AlphaAddress();
    const uint8_t* sc = source.ColorAddress();
    const int32_t dcp = destination.GetImagePixelBytes(), scp = source.GetImagePixelBytes();
    const int32_t sourceStep = ColorStep(source);
    for (int32_t y = 0; y < piece.bottom - piece.top; ++y) {
        for (int32_t x = 0; x < piece.right - piece.left; ++x) {
            const auto* from = reinterpret_cast<const uint16_t*>(sa) + x;
            if (*from == 0) continue;
            const bool one = HoldsOneByteValues(from, reinterpret_cast<const uint16_t*>(sc + x * scp), sourceStep) &&
                             HoldsOneByteValues(reinterpret_cast<const uint16_t*>(da) + x,
                                                reinterpret_cast<const uint16_t*>(dc + x * dcp), 1) &&
                             HoldsOneByteValue(MaskSample16(mask, x, y));
            (one ? values.oneByte : values.twoByte) = true;
            if (values.oneByte && values.twoByte) return values;
        }
        da += destination.GetAlphaRowBytes(), dc += destination.GetImageRowBytes();
        sa += source.GetAlphaRowBytes(), sc += source.GetImageRowBytes();
    }
    return values;
}

// The two-byte blend where it draws the piece as the block compositor would, else the block compositor. The
// two-byte blend keeps what two-byte samples hold, masked or not; a pixel whose samples (the mask's too) all
// hold one-byte values goes through the one-byte kernel, so that a tree of one-byte values ends at two bytes
// as at one.
void DrawPiece(ZTBlockRender& render, ZTVOffscreenAccessor& destination, ZTVOffscreenAccessor& source,
               ZTVOffscreenAccessor* mask, const SRect& piece, const SPieceSettings& s) {
    const SCompositeColors& c = *s.colors;
    // A choosing mode compares a one-byte colour or grey layer with the destination's two-byte samples too.
    if (ChoosesBySamples(s.mode) && !c.useFirst && !c.useSecond && !c.useRecord && IsColor16(destination.GetImage()) &&
        source.GetImage() &&
        source.GetImage()->GetChannelDepth() == 1 && !source.GetImage()->IsOneBitPerChannel() &&
        (source.GetChannelOrder() & 0x30) && source.AlphaAddress() && source.ColorAddress()) {
        const WidePiece wide(source, piece.right - piece.left, piece.bottom - piece.top);
        if (wide.Get()) {
            DrawPiece(render, destination, *wide.Get(), mask, piece, s);
            return;
        }
    }
    // So does one whose colour the compositor gives or that has none: through what the kernel takes of it. That
    // alpha is a byte's, from two-byte samples too: the stronger alpha, which compares alphas, takes it only
    // where it is exact.
    const ZTVOffscreen* layer = source.GetImage();
    const bool takenByKernel = c.useFirst || c.useSecond || c.useRecord || (layer && layer->IsOneBitPerChannel()) ||
                               !(source.GetChannelOrder() & 0x30) || !source.ColorAddress();
    const bool exactAlpha = layer && layer->GetChannelDepth() == 1 && (!mask || mask->GetImage()->GetChannelDepth() == 1);
    if (ChoosesBySamples(s.mode) && takenByKernel && (exactAlpha || IsTemplateMode(s.mode)) && layer &&
        IsOneOrTwoBytes(layer) && (!mask || IsOneOrTwoBytes(mask->GetImage())) && IsColor16(destination.GetImage()) &&
        destination.AlphaAddress() && destination.ColorAddress()) {
        const GivenPiece given(render, source, mask, piece, s);
        if (given.Get()) {
            const SCompositeColors none;
            DrawPiece(render, destination, *given.Get(), nullptr, piece,
                      SPieceSettings{kFullOpacity, s.mode, s.word, s.aligned, &none});
            return;
        }
    }
    const bool wideSource = IsColor16(source.GetImage()) || (IsGray16(source.GetImage()) && ChoosesBySamples(s.mode));
    if ((mask && (!IsOneOrTwoBytes(mask->GetImage()) || !mask->AlphaAddress())) ||
        !IsColor16(destination.GetImage()) || !wideSource || !IsBuiltAt16(s.mode) ||
        c.useFirst || c.useSecond || c.useRecord || !destination.AlphaAddress() || !destination.ColorAddress() ||
        !source.AlphaAddress() || !source.ColorAddress()) {
        RunPiece(render, destination, source, mask, piece, s);
        return;
    }
    const SPieceValues values = ValuesOfPiece(destination, source, mask, piece);
    if (values.oneByte) RunPieceWidened(render, destination, source, mask, piece, s, values.twoByte);
    if (values.twoByte) RunPiece16(destination, source, mask, piece, s.opacity, s.mode, s.word, values.oneByte);
}

// A source's absent blocks read as its initial colour where that colour is not transparent (a fill keeps
// its colour there only): one block of that colour, shared by every absent index.
class SolidBlocks {
public:
    explicit SolidBlocks(ZTVOffscreen* source)
        : m_source(source),
          m_shown(source && source->GetInitColor().DoInitialize && source->GetInitColor().AlphaValue != 0) {}
    bool Shown() const { return m_shown; }
    // The accessor over a copy of the initial colour at the source block holding (x, y), locked on rect.
    ZTVOffscreenAccessor* At(int32_t x, int32_t y, const SRect& rect) {
        if (!m_shown) return nullptr;
        const int32_t index = m_source->BlockIndexAt(x, y);
        if (!m_image) {
            m_image = ZTVOffscreen::Create();
            m_image->InitKind(m_source->GetWidth(), m_source->GetHeight(), m_source->GetChannelDepth(),
                              m_source->GetChannelOrder());
            m_image->CopyInitColor(*m_source);
            {
                ZTVOffscreenAccessor fill(m_image.get());
                if (fill.Lock(1, m_image->BlockRect(index)) != 1 || !fill.PixelAddress(x, y)) return nullptr;
            }
            m_first = index;
            m_open = std::make_unique<ZTVOffscreenAccessor>(m_image.get());
            if (m_open->Lock(0, rect) != 1) return nullptr;
        } else if (!m_image->IsBlockAllocated(index)) {
            ZTVOffscreen::ShareBlock(m_image.get(), index, m_image.get(), m_first);
        }
        return m_open.get();
    }

private:
    ZTVOffscreen* m_source;
    bool m_shown;
    std::shared_ptr<ZTVOffscreen> m_image;
    std::unique_ptr<ZTVOffscreenAccessor> m_open;
    int32_t m_first = -1;
};

// Calls piece(destination piece, source accessor) for every destination piece under a source block that
// holds data, or under an absent block of a source whose initial colour shows, the accessor addressed at
// the matching source pixel.
template <class Piece>
void WalkSourceBlocks(ZTVOffscreenAccessor& destination, const SCompositeSource& source, ZTVOffscreenAccessor& open,
                      Piece piece) {
    ZTVOffscreen* target = destination.GetImage();
    if (!target || !source.image) return;
    SRect s = source.rect;
    if (!s.Intersect(source.image->GetBounds())) return;
    SRect d = s;
    d.Offset(source.offset.x, source.offset.y);
    if (!d.Intersect(target->GetBounds())) return;
    if (destination.IsOpen() && !d.Intersect(destination.GetOpenRect())) return;
    s = d;
    s.Offset(-source.offset.x, -source.offset.y);
    if (open.Lock(0, s) != 1) return;
    SolidBlocks solid(source.image);
    ZTVBlockGetter blocks(open, 1);
    SRect p;
    while (blocks.NextBlock(p)) {
        ZTVOffscreenAccessor* from = &open;
        if (!source.image->IsBlockAllocatedAt(p.left, p.top)) {
            from = solid.At(p.left, p.top, s);
            if (!from) continue;
        }
        SRect moved = p;
        moved.Offset(source.offset.x, source.offset.y);
        ZTVBlockGetter pieces(target, moved, 1);
        SRect q;
        while (pieces.NextBlock(q)) {
            if (!destination.PixelAddress(q.left, q.top) || !destination.AlphaAddress()) continue;
            if (!from->PixelAddress(q.left - source.offset.x, q.top - source.offset.y) || !from->AlphaAddress()) continue;
            piece(q, *from);
        }
    }
}

// A one-byte colour source that holds no block under its rectangle is its initial colour alone: the same
// colour as a two-byte source of no blocks, which the two-byte blend draws (a fill on a two-byte canvas).
std::shared_ptr<ZTVOffscreen> SolidTwoByteSource(const ZTVOffscreen* destination, const SCompositeSource& source) {
    if (!IsColor16(destination) || !source.image || source.image->GetChannelDepth() != 1 ||
        !(source.image->GetChannelOrder() & 0x20) || !SolidBlocks(source.image).Shown())
        return nullptr;
    SRect area = source.rect;
    if (!area.Intersect(source.image->GetBounds())) return nullptr;
    ZTVBlockGetter blocks(source.image, area, 1);
    SRect p;
    while (blocks.NextBlock(p))
        if (source.image->IsBlockAllocatedAt(p.left, p.top)) return nullptr;
    auto solid = ZTVOffscreen::Create();
    solid->InitKind(source.image->GetWidth(), source.image->GetHeight(), 2, source.image->GetChannelOrder());
    solid->CopyInitColor(*source.image);
    return solid;
}

void ReaddressAt(ZTVOffscreenAccessor& destination, ZTVOffscreenAccessor& source, const SPoint& offset,
                 const SRect& piece) {
    destination.PixelAddress(piece.left, piece.top);
    source.PixelAddress(piece.left - offset.x, piece.top - offset.y);
}

} // namespace

std::shared_ptr<ZTVOffscreen> NarrowCopy(ZTVOffscreen& image, const SRect& rect) {
    auto copy = ZTVOffscreen::Create();
    copy->InitKind(image.GetWidth(), image.GetHeight(), 1, image.GetChannelOrder());
    copy->CopyInitColor(image);
    SRect area = rect;
    if (!IsOneOrTwoBytes(&image) || !area.Intersect(image.GetBounds())) return copy;
    ZTVOffscreenAccessor in(&image), out(copy.get());
    if (in.Lock(0, area) != 1 || out.Lock(1, area) != 1) return copy;
    // Pieces inside one block of each image.
    ZTVBlockGetter blocks(&image, area, 1);
    SRect b;
    while (blocks.NextBlock(b)) {
        if (!image.IsBlockAllocatedAt(b.left, b.top)) continue;
        ZTVBlockGetter pieces(copy.get(), b, 1);
        SRect q;
        while (pieces.NextBlock(q))
            if (in.PixelAddress(q.left, q.top) && out.PixelAddress(q.left, q.top))
                NarrowInto(in, out, q.right - q.left, q.bottom - q.top);
    }
    return copy;
}

void CompositeBlockRect(ZTVOffscreen* source, ZTVOffscreenAccessor& destination, ZTBlockRender& render,
                        const SRect& rect, int32_t opacity, int32_t mode) {
    ZTVOffscreen* target = destination.GetImage();
    if (!CanComposite(target, source, mode, 0) || rect.IsEmpty()) return;
    if (!source->IsBlockAllocatedAt(rect.left, rect.top)) return;
    ZTVOffscreenAccessor open(source);
    if (open.Lock(0, rect) != 1 || !open.PixelAddress(rect.left, rect.top)) return;
    if (!destination.PixelAddress(rect.left, rect.top) || !destination.AlphaAddress()) return;
    const SCompositeColors none;
    DrawPiece(render, destination, open, nullptr, rect, SPieceSettings{opacity, mode, 0, 1, &none});
}

void CompositeOffscreenRect(ZTVOffscreenAccessor& destination, ZTBlockRender& render, const SCompositeSource& source,
                            int32_t opacity, int32_t mode, int32_t word, uint32_t aligned,
                            const SCompositeColors& colors) {
    if (const auto solid = SolidTwoByteSource(destination.GetImage(), source)) {
        CompositeOffscreenRect(destination, render, SCompositeSource{solid.get(), source.rect, source.offset}, opacity,
                               mode, word, aligned, colors);
        return;
    }
    if (!CanComposite(destination.GetImage(), source.image, mode, colors.useFirst)) return;
    ZTVOffscreenAccessor open(source.image);
    const SPieceSettings settings{opacity, mode, word, aligned, &colors};
    WalkSourceBlocks(destination, source, open,
                     [&](const SRect& q, ZTVOffscreenAccessor& from) {
                         DrawPiece(render, destination, from, nullptr, q, settings);
                     });
}

void CompositeOffscreenRectMasked(ZTVOffscreenAccessor& destination, ZTBlockRender& render,
                                  const SCompositeSource& source, const SCompositeSource& mask, uint32_t outside,
                                  int32_t opacity, int32_t mode, int32_t word, uint32_t aligned,
                                  const SCompositeColors& colors) {
    if (!CanComposite(destination.GetImage(), source.image, mode, colors.useFirst)) return;
    if (!mask.image || (mask.image->GetChannelDepth() != 1 && !IsOneOrTwoBytes(mask.image))) {
        if (outside) CompositeOffscreenRect(destination, render, source, opacity, mode, word, aligned, colors);
        return;
    }
    ZTVOffscreenAccessor open(source.image);
    ZTVOffscreenAccessor maskOpen(mask.image);
    // Mask pixel = source pixel - mask.offset; in destination pixels the mask lies at this offset.
    const SPoint maskToDestination{source.offset.x + mask.offset.x, source.offset.y + mask.offset.y};
    SRect extent = mask.image->GetBounds();
    extent.Offset(maskToDestination.x, maskToDestination.y);
    SRect maskArea = mask.rect;
    maskArea.Intersect(mask.image->GetBounds());
    if (maskArea.IsNotEmpty()) maskOpen.Lock(0, maskArea);
    const SPieceSettings settings{opacity, mode, word, aligned, &colors};
    WalkSourceBlocks(destination, source, open, [&](const SRect& q, ZTVOffscreenAccessor& from) {
        const auto plain = [&](const SRect& part) {
            ReaddressAt(destination, from, source.offset, part);
            DrawPiece(render, destination, from, nullptr, part, settings);
        };
        SRect inside = q;
        if (!inside.Intersect(extent)) {
            if (outside) plain(q);
            return;
        }
        if (outside) {
            // Up to four parts beside the mask's extent are drawn without it.
            const SRect sides[4] = {{q.left, q.top, q.right, inside.top},
                                    {q.left, inside.bottom, q.right, q.bottom},
                                    {q.left, inside.top, inside.left, inside.bottom},
                                    {inside.right, inside.top, q.right, inside.bottom}};
            for (const SRect& side : sides)
                if (side.IsNotEmpty()) plain(side);
        }
        if (!maskOpen.IsOpen()) return;
        // The inside part, cut along the mask's own blocks.
        SRect local = inside;
        local.Offset(-maskToDestination.x, -maskToDestination.y);
        ZTVBlockGetter pieces(mask.image, local, 1);
        SRect m;
        while (pieces.NextBlock(m)) {
            SRect part = m;
            part.Offset(maskToDestination.x, maskToDestination.y);
            if (mask.image->IsBlockAllocatedAt(m.left, m.top) && maskOpen.PixelAddress(m.left, m.top) &&
                maskOpen.AlphaAddress()) {
                ReaddressAt(destination, from, source.offset, part);
                DrawPiece(render, destination, from, &maskOpen, part, settings);
            } else if (outside) {
                plain(part);
            }
        }
    });
}

void CompositeOffscreenRectPlain(ZTVOffscreenAccessor& destination, ZTBlockRender& render,
                                 const SCompositeSource& source, int32_t opacity, uint32_t aligned,
                                 uint32_t useColor, const ZTRGBColor& color, uint32_t useRecord,
                                 const SPreviewColorRecord& record) {
    SCompositeColors colors;
    colors.useFirst = useColor;
    colors.first = color;
    colors.useRecord = useRecord;
    colors.record = record;
    CompositeOffscreenRect(destination, render, source, opacity, 0, 0, aligned, colors);
}

void ApplyPreviewColorType(const SPreviewColorRecord& record, ZTRGBColor& color) {
    const int32_t kind = record.render.index;
    if (kind != 1 && kind != 2) return;
    const uint32_t r = uint32_t(color.GetRed8()), g = uint32_t(color.GetGreen8()), b = uint32_t(color.GetBlue8());
    const int32_t level = int32_t(Luminance(r, g, b, 255) * 255.0);
    if (kind == 2) {
        const uint8_t v = int32_t(record.render.imageThreshold >> 24) > level ? 0 : 255;
        color = ZTRGBColor(v, v, v);
    } else {
        color = ZTRGBColor(uint8_t(level), uint8_t(level), uint8_t(level));
    }
}

int32_t TextureStrengthFactor(int32_t strength) {
    const double half = 1.0 / 512.0;
    const double f = double(strength) / 100.0 + (strength >= 0 ? half : -half);
    return int32_t(f * 256.0);
}

int32_t TextureValue(const STextureKernel& kernel, const uint8_t* color, const uint8_t* alpha) {
    const int32_t order = kernel.sourceOrder;
    if (!alpha) return order == 1 ? 255 : 0;
    const int32_t s = *alpha;
    if (order == 1) return 255 - s;
    if (s == 0 || !color) return 0;
    const int32_t g = (order & 0x10) ? 255 - color[0] : 255 - (color[0] + color[1] + color[2]) / 3;
    return s == 255 ? g : s * g / 255;
}

void TextureRowKernel(const STextureKernel& kernel, const STextureRow& row, uint8_t* outColor, uint8_t*,
                      const uint8_t* destinationColor, const uint8_t* destinationAlpha, const uint8_t* sourceColor,
                      const uint8_t* sourceAlpha) {
    for (int32_t x = 0; x < row.width; ++x) {
        if (destinationAlpha[x * row.destinationAlphaStride] == 0) continue;
        const uint8_t* sc = sourceColor ? sourceColor + x * row.sourceColorStride : nullptr;
        const uint8_t* sa = sourceAlpha ? sourceAlpha + x * row.sourceAlphaStride : nullptr;
        const int32_t a = TextureValue(kernel, sc, sa);
        const int32_t b = kernel.invert ? 255 - a : a;
        const int32_t d = ((b - kernel.base) * kernel.strength) >> 8;
        const uint8_t* dc = destinationColor + x * row.destinationColorStride;
        uint8_t* oc = outColor + x * row.outColorStride;
        for (int32_t k = 0; k < 3; ++k) oc[k] = uint8_t(std::clamp(int32_t(dc[k]) + d, 0, 255));
    }
}

void RunRowKernel(const RowKernel& kernel, ZTVOffscreen* out, const SPoint& outOrigin, ZTVOffscreen* destination,
                  ZTVOffscreen* source, const SPoint& sourceOffset, const SRect& rect) {
    if (!out || !destination) return;
    SRect area = rect;
    if (!area.Intersect(destination->GetBounds())) return;
    SRect outArea = area;
    outArea.Offset(-outOrigin.x, -outOrigin.y);
    ZTVOffscreenAccessor oa(out), da(destination), sa(source);
    if (oa.Lock(1, outArea) != 1 || da.Lock(0, area) != 1) return;
    SRect sourceArea = area;
    sourceArea.Offset(-sourceOffset.x, -sourceOffset.y);
    const bool withSource = source && sourceArea.Intersect(source->GetBounds()) && sa.Lock(0, sourceArea) == 1;
    const int32_t block = destination->GetBlockWidth() > 0 ? destination->GetBlockWidth() : 256;
    const auto runEnd = [block](int32_t x) { return (x >= 0 ? x / block + 1 : -((-x - 1) / block)) * block; };
    for (int32_t y = area.top; y < area.bottom; ++y) {
        for (int32_t x = area.left; x < area.right;) {
            int32_t end = std::min({area.right, runEnd(x), runEnd(x - outOrigin.x) + outOrigin.x});
            const int32_t sx = x - sourceOffset.x, sy = y - sourceOffset.y;
            const bool sourceHere = withSource && sx >= 0 && sy >= 0 && sx < source->GetWidth() &&
                                    sy < source->GetHeight() && source->IsBlockAllocatedAt(sx, sy);
            if (withSource) end = std::min(end, runEnd(sx) + sourceOffset.x);
            if (sx < 0) end = std::min(end, sourceOffset.x);
            if (destination->IsBlockAllocatedAt(x, y) && da.PixelAddress(x, y) && da.AlphaAddress() &&
                oa.PixelAddress(x - outOrigin.x, y - outOrigin.y) && oa.ColorAddress()) {
                STextureRow row;
                row.width = end - x;
                row.outColorStride = oa.GetImagePixelBytes();
                row.outAlphaStride = std::max(1, oa.GetAlphaPixelBytes());
                row.destinationColorStride = da.GetImagePixelBytes();
                row.destinationAlphaStride = std::max(1, da.GetAlphaPixelBytes());
                const uint8_t* sc = nullptr;
                const uint8_t* sAlpha = nullptr;
                if (sourceHere && sa.PixelAddress(sx, sy)) {
                    sc = sa.ColorAddress();
                    sAlpha = sa.AlphaAddress();
                    row.sourceColorStride = sa.GetImagePixelBytes();
                    row.sourceAlphaStride = std::max(1, sa.GetAlphaPixelBytes());
                }
                kernel(row, oa.ColorAddress(), oa.AlphaAddress(), da.ColorAddress(), da.AlphaAddress(), sc, sAlpha);
            }
            x = end;
        }
    }
}

// ---- compositing with effects ----

namespace {

std::shared_ptr<ZTVOffscreen> CacheLevel(const std::shared_ptr<ZTMipmap>& replacement,
                                         const std::shared_ptr<ZTMipmap>& own, int32_t level) {
    const std::shared_ptr<ZTMipmap>& cache = replacement ? replacement : own;
    if (!cache || level < 0 || level >= cache->GetLevelCount()) return nullptr;
    return cache->GetLevel(level);
}

SCompositeColors CallColors(const SEffectCompositeCall& call, uint32_t useRecord, const SPreviewColorRecord& record) {
    SCompositeColors colors;
    colors.useFirst = call.useFirst;
    colors.first = call.first;
    colors.useSecond = call.useSecond;
    colors.second = call.second;
    colors.useRecord = useRecord;
    colors.record = record;
    return colors;
}

// The up-to-date block parts of one cache level under the call's source rectangle.
void CompositeCache(const ZTLayerEffectInfo& info, const SEffectCompositeCall& call, ZTVOffscreen* cache,
                    uint32_t texture, int32_t opacity, int32_t mode, const SCompositeColors& colors) {
    if (!cache || !call.destination || !call.render) return;
    const uint32_t useMask = call.maskFlag && info.effectUsesMask == 0 ? 1 : 0;
    SRect area = call.source.rect;
    if (!area.Intersect(cache->GetBounds())) return;
    ZTVBlockGetter parts(cache, area, 1);
    SRect part;
    while (parts.NextBlock(part)) {
        if (!cache->IsRectClean(part.left, part.top, part.right, part.bottom)) continue;
        SCompositeSource source{cache, part, call.source.offset};
        CompositeLayerBlock(&info, texture, useMask, *call.destination, *call.render, source, call.mask, call.outside,
                            opacity, mode, call.word, call.aligned, colors);
    }
}

} // namespace

int32_t CompositeLayerWithEffects(const ZTLayerEffectInfo& info, const SEffectCompositeCall& call) {
    int32_t drawLayer = 1;
    if (info.edgeEnabled && info.edgeDeferred == 0 && !(info.toneEnabled && info.waterEdge == 1)) {
        CompositeEdge(info, call);
        drawLayer = info.waterEdge == 0 ? 1 : 0;
    }
    if (info.toneEnabled) {
        CompositeTone(info, call);
        drawLayer = 0;
    }
    if (info.lineEnabled) {
        SEffectCompositeCall line = call;
        if (info.toneEnabled) line.mode = kModeMultiply;
        CompositeLine(info, line);
    } else if (drawLayer == 1 && call.destination && call.render) {
        CompositeLayerBlock(&info, 1, call.maskFlag, *call.destination, *call.render, call.source, call.mask,
                            call.outside, call.opacity, call.mode, call.word, call.aligned,
                            CallColors(call, call.useSecondRecord, call.secondRecord));
    }
    return 1;
}

void CompositeEdge(const ZTLayerEffectInfo& info, const SEffectCompositeCall& call) {
    auto image = CacheLevel(call.set ? call.set->edge : nullptr, info.edgeCache, call.level);
    SCompositeColors colors = CallColors(call, call.useFirstRecord, call.firstRecord);
    if (info.waterEdge == 0) {
        ZTRGBColor color = info.edgeColor;
        if (call.useFirstRecord) ApplyPreviewColorType(call.firstRecord, color);
        colors.useFirst = 1;
        colors.first = color;
        colors.useSecond = 0;
    }
    CompositeCache(info, call, image.get(), 0, call.opacity, call.mode, colors);
}

void CompositeTone(const ZTLayerEffectInfo& info, const SEffectCompositeCall& call) {
    int32_t opacity = call.opacity;
    if (opacity <= 0) return;
    if (info.applyOpacity) opacity = 256;
    SPreviewColorRecord record = DefaultPreviewColorRecord();
    if (call.useFirstRecord) {
        record = call.firstRecord;
        const int32_t kind = record.render.index;
        record.render.index = 0;
        if (kind == 2) opacity = opacity <= int32_t(record.render.alphaThreshold >> 24) ? 0 : 256;
    }
    if (opacity == 0) return;
    auto image = CacheLevel(call.set ? call.set->tone : nullptr, info.toneCache, call.level);
    CompositeCache(info, call, image.get(), 1, opacity, call.mode, CallColors(call, 1, record));
}

void CompositeLine(const ZTLayerEffectInfo& info, const SEffectCompositeCall& call) {
    auto image = CacheLevel(call.set ? call.set->line : nullptr, info.lineCache, call.level);
    CompositeCache(info, call, image.get(), 0, call.opacity, call.mode,
                   CallColors(call, call.useFirstRecord, call.firstRecord));
}

void CompositeLayerBlock(const ZTLayerEffectInfo* info, uint32_t texture, uint32_t maskFlag,
                         ZTVOffscreenAccessor& destination, ZTBlockRender& render, SCompositeSource source,
                         SCompositeSource mask, uint32_t outside, int32_t opacity, int32_t mode, int32_t word,
                         uint32_t aligned, const SCompositeColors& colors) {
    ZTVOffscreen* target = destination.GetImage();
    std::shared_ptr<ZTVOffscreen> textured;
    if (texture && info && info->textureEnabled && target && source.image && CanComposite(target, source.image, 0, 0)) {
        const SRect widened = ZTVOffscreen::BlockAlignedRect(source.rect);
        SRect rows = source.rect;
        rows.Offset(source.offset.x, source.offset.y);
        // The texture kernel reads one-byte samples: two-byte images through one-byte copies of the rows.
        std::shared_ptr<ZTVOffscreen> narrowTarget, narrowSource;
        ZTVOffscreen* beneath = target;
        ZTVOffscreen* layer = source.image;
        if (target->GetChannelDepth() == 2) beneath = (narrowTarget = NarrowCopy(*target, rows)).get();
        if (layer->GetChannelDepth() == 2) layer = (narrowSource = NarrowCopy(*layer, source.rect)).get();
        textured = ZTVOffscreen::Create();
        textured->InitKind(widened.right - widened.left, widened.bottom - widened.top, 1, target->GetChannelOrder());
        ZTVInitColorData white;
        white.DoInitialize = 1;
        white.AlphaValue = 0xFFFFFFFFu;
        white.ImageValues = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0};
        textured->SetInitColor(white);
        STextureKernel kernel;
        kernel.sourceOrder = source.image->GetChannelOrder();
        kernel.base = int32_t(info->textureBase.Get8());
        kernel.strength = TextureStrengthFactor(info->textureStrength);
        const SPoint outOrigin{widened.left + source.offset.x, widened.top + source.offset.y};
        RunRowKernel(
            [&kernel](const STextureRow& row, uint8_t* oc, uint8_t* oa, const uint8_t* dc, const uint8_t* da,
                      const uint8_t* sc, const uint8_t* sa) { TextureRowKernel(kernel, row, oc, oa, dc, da, sc, sa); },
            textured.get(), outOrigin, beneath, layer, source.offset, rows);
        source.image = textured.get();
        source.rect.Offset(-widened.left, -widened.top);
        source.offset = SPoint{source.offset.x + widened.left, source.offset.y + widened.top};
        mask.offset = SPoint{mask.offset.x - widened.left, mask.offset.y - widened.top};
        word = 1;
    }
    if (maskFlag)
        CompositeOffscreenRectMasked(destination, render, source, mask, outside, opacity, mode, word, aligned, colors);
    else
        CompositeOffscreenRect(destination, render, source, opacity, mode, word, aligned, colors);
}

} // namespace Zantor
