/*
 * Draws the outline and filled mask of frame layers and frame folders, and cuts or keeps lower
 * pixels by a layer's alpha. Drawing is lazy: a render routine asks for a mipmap level, a stale
 * base area is redrawn from the vector data, and the level is then reduced from that base. The
 * returned level and its scaled origin go to the alpha kernels or to the compositor. A frame
 * folder holds two images, mask and line, which share one set of block positions and rely on the
 * mask's update state alone. Base drawing must therefore come before level updates, and both
 * images have to be grown, redrawn and reduced together.
 */
#include "framework/document/parameters/ZTMaskLayerDraw.h"

#include <algorithm>
#include <vector>

#include "framework/document/brush/ZTBrushDraw.h"
#include "framework/document/brush/ZTVectorDraw.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTMarkedFolder.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/document/parameters/ZTVectorLayerDraw.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/render/LayerLockHold.h"
#include "framework/document/render/ZTLayerEffectComposite.h"
#include "framework/document/render/ZTLayerRender.h"
#include "framework/document/render/ZTLayerTransform.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

constexpr int32_t kMaskAligned = 8;
constexpr int32_t kFullAmount = 256;
// Added before a truncating cast, this rounds to the nearest whole number, and the tiny excess
// keeps a value that falls just short of a half from dropping down.
constexpr double kLevelFactorRound = 0.50000001;

// The base-image rectangle of a level rectangle: times 2 to the level.
SRect ToBaseRect(const SRect& rect, int32_t level) {
    // Level 0 is the base image itself, so its rectangle passes through unchanged.
    if (level <= 0) return rect;
    // The reciprocal of the level scale gives the whole factor: a scale of 0.25 gives 4.0, then
    // 4.50000001, then 4. A reciprocal of 3.9999999 still ends at 4, where plain truncation would
    // give 3 and shift the rectangle.
    const int32_t f = int32_t(1.0 / MipmapLevelScale(level) + kLevelFactorRound);
    return SRect{rect.left * f, rect.top * f, rect.right * f, rect.bottom * f};
}

// Negative multiples count as well, since -16 % 8 is 0, while -3 % 8 is -3 and fails.
bool OnEight(int32_t v) { return v % kMaskAligned == 0; }

// Passes the target's offset and the rectangle to draw in, and switches to two-level drawing when
// the target stores one bit per channel.
SBrushDrawParam FrameDrawParam(const std::shared_ptr<ZTVOffscreen>& target, const SRect& limit, const SPoint& origin) {
    SBrushDrawParam param;
    param.target = target;
    param.originX = origin.x;
    param.originY = origin.y;
    param.limit = limit;
    param.twoLevel = target->IsOneBitPerChannel() ? 1 : 0;
    return param;
}

// The pieces a frame draw needs, or nothing: the frame vector data and a drawer lent by the pool.
struct SFrameDrawer {
    std::shared_ptr<ZTVectorManager> manager;
    std::shared_ptr<ZTBrushDraw> drawer;
    // The manager has to stay declared ahead of the drawer, because members are initialised in
    // declaration order and the drawer's initialiser reads the manager. A layer without vector
    // data borrows no drawer.
    explicit SFrameDrawer(const std::shared_ptr<ZTLayer>& layer)
        : manager(GetLayerVectorManager(layer)), drawer(manager ? AcquireBrushDraw() : nullptr) {}
    explicit operator bool() const { return manager && drawer; }
};

// Redraws just the stale part of the area in the layer's mask or render image. The image is marked
// clean last, so a draw that throws leaves the area stale and it is tried again on the next
// request.
void DrawFrameInto(const std::shared_ptr<ZTLayer>& layer, const SRect& area, bool mask) {
    const SFrameDrawer frame(layer);
    if (!frame) return;
    const auto target = mask ? layer->GetMaskOffscreen() : layer->GetRenderOffscreen();
    if (!target) return;
    const SPoint origin = mask ? layer->GetMaskOffscreenOffset() : layer->GetRenderOffscreenOffset();
    SRect stale;
    target->GetUpdateBounds(stale, &area);
    if (stale.IsEmpty()) return;
    // The old pixels go first because the pass draws onto what is there; without the clear, a
    // moved outline would leave its former position behind.
    ZTVOffscreen::ClearRect(target.get(), stale);
    // The mask takes the filled shape and the render image the outline, both from the same vector
    // data.
    const bool fill = mask;
    frame.manager->DrawBalloonPass(*frame.drawer, FrameDrawParam(target, stale, origin), fill);
    target->MarkRectClean(area.left, area.top, area.right, area.bottom);
}

// Alphas of count pixels of row y from x (0 where there is no data), and which pixels had data.
void ReadAlphaRow(ZTVOffscreenAccessor& source, int32_t x, int32_t y, int32_t count, std::vector<uint8_t>& values,
                  std::vector<uint8_t>& present) {
    // Both vectors get their full length before the early return, so callers can index count
    // entries even for a row outside the image.
    values.assign(size_t(count), 0);
    present.assign(size_t(count), 0);
    const ZTVOffscreen* image = source.GetImage();
    if (!image || y < 0 || y >= image->GetHeight()) return;
    const int32_t width = image->GetWidth(), block = image->GetBlockWidth(), depth = image->GetChannelDepth();
    // Columns left of the image are skipped: with x = -5 the loop starts at index 5, which is
    // pixel 0, and the first five entries stay 0 and absent.
    int32_t i = std::max(0, -x);
    while (i < count && x + i < width) {
        const int32_t px = x + i;
        // A run ends at the block edge, the image edge or the requested count, whichever comes
        // first, because addresses advance by a fixed stride only within one block. With blocks
        // 256 wide, pixel 250 at index 10 gives a run up to index 16.
        const int32_t end = std::min({count, i + block - (px % block), width - x});
        // A block without data leaves its entries at 0 and not present, which lets a caller tell
        // it from a stored alpha of 0.
        if (source.PixelAddress(px, y) && source.AlphaAddress()) {
            const uint8_t* a = source.AlphaAddress();
            const int32_t stride = source.GetAlphaPixelBytes();
            for (int32_t k = i; k < end; ++k, a += stride) {
                // Takes the last byte of the sample, which for a two-byte alpha in little-endian
                // order is the high byte, so sources of either depth yield 0..255.
                values[size_t(k)] = a[depth - 1];
                present[size_t(k)] = 1;
            }
        }
        i = end;
    }
}

// f(index, alpha, colour, colour bytes) for the pixels of row y from x that the destination holds blocks for;
// alpha and colour at the destination's depth.
template <class F>
void ForDestinationRow(ZTVOffscreenAccessor& destination, int32_t x, int32_t y, int32_t count, F f) {
    ZTVOffscreen* image = destination.GetImage();
    if (!image || y < 0 || y >= image->GetHeight()) return;
    const int32_t width = image->GetWidth(), block = image->GetBlockWidth();
    int32_t i = std::max(0, -x);
    while (i < count && x + i < width) {
        const int32_t px = x + i;
        const int32_t end = std::min({count, i + block - (px % block), width - x});
        // Unallocated blocks are passed over, so scaling or clearing never has to create one.
        if (image->IsBlockAllocatedAt(px, y) && destination.PixelAddress(px, y) && destination.AlphaAddress()) {
            uint8_t* a = destination.AlphaAddress();
            uint8_t* c = destination.ColorAddress();
            const int32_t alphaStride = destination.GetAlphaPixelBytes(), colorStride = destination.GetImagePixelBytes();
            // The colour pointer stays null for an image without a colour plane, instead of being
            // advanced from null; callbacks must test it.
            for (int32_t k = i; k < end; ++k, a += alphaStride, c = c ? c + colorStride : nullptr)
                f(k, a, c, colorStride);
        }
        i = end;
    }
}

// Colour is zeroed together with alpha so that no stale colour remains under a transparent pixel.
void MakeTransparent(uint8_t* alpha, int32_t alphaBytes, uint8_t* color, int32_t colorBytes) {
    std::fill(alpha, alpha + alphaBytes, uint8_t(0));
    if (color) std::fill(color, color + colorBytes, uint8_t(0));
}

// A destination alpha of one or two bytes times factor / 255, rounded: a two-byte alpha keeps its precision.
void ScaleAlphaSample(uint8_t* alpha, int32_t bytes, int32_t factor) {
    // Adding 127 before dividing by 255 rounds to nearest: 200 times 128 is 25600, and 25727 / 255
    // gives 100. A factor of 255 returns the alpha unchanged at either depth, and 65535 times 255
    // still fits 32 bits.
    if (bytes == 2) {
        auto* wide = reinterpret_cast<uint16_t*>(alpha);
        *wide = uint16_t((uint32_t(*wide) * uint32_t(factor) + 127) / 255);
    } else {
        *alpha = uint8_t((uint32_t(*alpha) * uint32_t(factor) + 127) / 255);
    }
}

// The factor (of 255) a destination alpha is multiplied by under source alpha s, or the pair m and o. The
// amount is a layer's stored opacity: outside 0..256 it is taken to the nearer end.
int32_t AlphaFactor(uint8_t s, int32_t amount, bool erase) {
    // An amount of 256 leaves s as it is. With s = 255 and amount 128 the factor is 127 for
    // keeping and 128 for erasing, so the two forms always add up to 255.
    const int32_t k = std::clamp(amount, 0, kFullAmount) * int32_t(s) / 256;
    return erase ? 255 - k : k;
}

int32_t AlphaPairFactor(uint8_t m, uint8_t o, int32_t amount, bool erase, bool invert) {
    // The divisor is 255 times 256, which brings the triple product back to 0..255; its largest
    // value, 255 * 255 * 256, fits a signed 32-bit integer. With m = 255, o = 128 and amount 128
    // the result is 64, or 191 when erasing. Inverting makes o = 0 count as full.
    const int32_t k =
        int32_t(m) * (invert ? 255 - int32_t(o) : int32_t(o)) * std::clamp(amount, 0, kFullAmount) / 65280;
    return erase ? 255 - k : k;
}

// Alpha samples of one or two bytes; no kernel reads wider or packed ones.
bool AlphaOfOneOrTwoBytes(const ZTVOffscreenAccessor& destination) {
    return destination.GetChannelBytes() == 1 || destination.GetChannelBytes() == 2;
}

// The placement of a frame folder's vector data: its record, and the origin and displacement to draw with.
struct SFramePlacement {
    // When this is empty the frame is drawn untransformed and the displacement is not used.
    std::shared_ptr<ZTResizableImageInfo> record;
    SPoint origin{0, 0};
    int32_t dx = 0, dy = 0;
};

// Works out where transformed vector data lands. The displacement starts as the negated corner of
// the layer's rectangle, and under a marked folder the mask origin is added to both origin and
// displacement. With a left edge of 40, a mask origin of 10 and an incoming origin of 100, the
// origin becomes 110 and dx becomes -30.
SFramePlacement FramePlacement(const std::shared_ptr<ZTLayer>& layer, const SPoint& origin) {
    SFramePlacement p;
    p.origin = origin;
    p.record = GetTransformRecord(layer);
    if (!p.record) return p;
    SRect placed{0, 0, 0, 0};
    const int32_t useAlternative = 0, useOwner = 1;
    // If no rectangle is available the displacement stays 0 and the record alone places the frame.
    if (GetLayerRect(layer, useAlternative, useOwner, placed)) p.dx = -placed.left, p.dy = -placed.top;
    if (FindMarkedFolder(layer)) {
        const SPoint m = layer->GetMaskOrigin();
        p.origin = SPoint{p.origin.x + m.x, p.origin.y + m.y};
        p.dx += m.x;
        p.dy += m.y;
    }
    return p;
}

// Bundles the colours for one composite call; the second colour is fixed to black, and the first
// and the record each come with their own use switch.
SCompositeColors LineColors(const ZTRGBColor& first, uint32_t useFirst, uint32_t useRecord,
                            const SPreviewColorRecord& record) {
    SCompositeColors colors;
    colors.useFirst = useFirst;
    colors.first = first;
    colors.second = ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0));
    colors.useRecord = useRecord;
    colors.record = record;
    return colors;
}

} // namespace

// ---- alpha arithmetic ----

uint8_t MultiplyAlphaValue(uint8_t t, uint8_t s, int32_t amount, bool erase) {
    // Uses the same factor and rounding as the image kernels, so a value computed here matches a
    // one-byte destination pixel there. The parameter is a copy, which is scaled in place and
    // returned.
    ScaleAlphaSample(&t, 1, AlphaFactor(s, amount, erase));
    return t;
}

uint8_t MultiplyAlphaPairValue(uint8_t t, uint8_t m, uint8_t o, int32_t amount, bool erase, bool invert) {
    ScaleAlphaSample(&t, 1, AlphaPairFactor(m, o, amount, erase, invert));
    return t;
}

// Strides are in bytes, and both pointers must be valid for count samples: there is no block or
// presence test here, unlike in the image versions.
void MultiplyAlphaRows(uint8_t* destination, int32_t destinationStride, const uint8_t* source, int32_t sourceStride,
                       int32_t count, int32_t amount, bool erase) {
    for (int32_t i = 0; i < count; ++i, destination += destinationStride, source += sourceStride)
        *destination = MultiplyAlphaValue(*destination, *source, amount, erase);
}

void MultiplyAlphaRowsPair(uint8_t* destination, int32_t destinationStride, const uint8_t* first, int32_t firstStride,
                           const uint8_t* second, int32_t secondStride, int32_t count, int32_t amount, bool erase,
                           bool invert) {
    for (int32_t i = 0; i < count; ++i, destination += destinationStride, first += firstStride, second += secondStride)
        *destination = MultiplyAlphaPairValue(*destination, *first, *second, amount, erase, invert);
}

// Makes the part of rect outside inner transparent, using four bands that do not overlap. For rect
// 0..100 both ways and inner 20..60 by 30..80, these are the rows 0..30, the rows 80..100, and
// columns 0..20 and 60..100 of the rows between.
void ClearOutsideRect(ZTVOffscreenAccessor& destination, const SRect& rect, const SRect& inner) {
    SRect in = inner;
    // Without an overlap, inner becomes an empty rectangle at the top left corner, which makes the
    // bottom band cover the whole of rect and leaves the others empty.
    if (!in.Intersect(rect)) in = SRect{rect.left, rect.top, rect.left, rect.top};
    const SRect bands[4] = {SRect{rect.left, rect.top, rect.right, in.top},
                            SRect{rect.left, in.bottom, rect.right, rect.bottom},
                            SRect{rect.left, in.top, in.left, in.bottom},
                            SRect{in.right, in.top, rect.right, in.bottom}};
    for (const SRect& band : bands) {
        if (band.IsEmpty()) continue;
        for (int32_t y = band.top; y < band.bottom; ++y)
            ForDestinationRow(destination, band.left, y, band.right - band.left,
                              [bytes = destination.GetChannelBytes()](int32_t, uint8_t* a, uint8_t* c, int32_t n) {
                                  MakeTransparent(a, bytes, c, n);
                              });
    }
}

// Scales destination alpha by the alpha of a source placed at x, y in destination coordinates.
// Keeping treats the surroundings of the source as transparent and clears them; erasing leaves
// them alone.
void MultiplyAlphaByImage(ZTVOffscreen* source, ZTVOffscreenAccessor& destination, int32_t amount, const SRect& rect,
                          int32_t x, int32_t y, bool erase) {
    if (!source || !destination.GetImage() || !AlphaOfOneOrTwoBytes(destination) || rect.IsEmpty()) return;
    const int32_t bytes = destination.GetChannelBytes();
    SRect inner = MovedHeld(source->GetBounds(), SPoint{x, y}, 1);
    if (inner.Intersect(rect)) {
        ZTVOffscreenAccessor open(source);
        // The lock takes source coordinates, so the overlap is moved back by the source's
        // position.
        if (open.Lock(0, MovedHeld(inner, SPoint{x, y}, -1)) == 1) {
            std::vector<uint8_t> values, present;
            const int32_t count = inner.right - inner.left;
            for (int32_t row = inner.top; row < inner.bottom; ++row) {
                ReadAlphaRow(open, inner.left - x, row - y, count, values, present);
                const auto scale = [&](int32_t i, uint8_t* a, uint8_t* c, int32_t n) {
                    // A stored source alpha of 0 scales the destination to 0 and leaves its
                    // colour, while a missing source block clears the colour too. When erasing, a
                    // missing block removes nothing.
                    if (present[size_t(i)]) ScaleAlphaSample(a, bytes, AlphaFactor(values[size_t(i)], amount, erase));
                    else if (!erase) MakeTransparent(a, bytes, c, n);
                };
                ForDestinationRow(destination, inner.left, row, count, scale);
            }
        }
    } else {
        // The images do not meet, so an empty inner rectangle makes the clear below cover the
        // whole area.
        inner = SRect{rect.left, rect.top, rect.left, rect.top};
    }
    if (!erase) ClearOutsideRect(destination, rect, inner);
}

void MultiplyAlphaByImagePair(ZTVOffscreen* first, ZTVOffscreen* second, ZTVOffscreenAccessor& destination,
                              int32_t amount, const SRect& rect, const SPoint& firstOrigin, const SPoint& secondOrigin,
                              bool erase, bool invert) {
    // Only the first image is required. A missing second one reads as alpha 0: inverted, the first
    // image then acts alone; otherwise the pair factor is 0, so keeping empties the overlap and
    // erasing changes nothing.
    if (!first || !destination.GetImage() || !AlphaOfOneOrTwoBytes(destination) || rect.IsEmpty()) return;
    const int32_t bytes = destination.GetChannelBytes();
    SRect inner = MovedHeld(first->GetBounds(), firstOrigin, 1);
    if (inner.Intersect(rect)) {
        ZTVOffscreenAccessor openFirst(first), openSecond(second);
        const bool firstOpen = openFirst.Lock(0, MovedHeld(inner, firstOrigin, -1)) == 1;
        SRect secondArea = MovedHeld(inner, secondOrigin, -1);
        // The second image may cover only part of the overlap, so the lock is limited to its
        // bounds; pixels beyond them come back from the row reader as 0.
        const bool secondOpen = second && secondArea.Intersect(second->GetBounds()) && openSecond.Lock(0, secondArea) == 1;
        std::vector<uint8_t> m, o, present;
        const int32_t count = inner.right - inner.left;
        for (int32_t row = inner.top; row < inner.bottom; ++row) {
            // The presence flags are only scratch space here, overwritten by the second read: a
            // pixel without data simply counts as alpha 0 in the product.
            if (firstOpen) ReadAlphaRow(openFirst, inner.left - firstOrigin.x, row - firstOrigin.y, count, m, present);
            else m.assign(size_t(count), 0);
            if (secondOpen)
                ReadAlphaRow(openSecond, inner.left - secondOrigin.x, row - secondOrigin.y, count, o, present);
            else o.assign(size_t(count), 0);
            ForDestinationRow(destination, inner.left, row, count, [&](int32_t i, uint8_t* a, uint8_t*, int32_t) {
                ScaleAlphaSample(a, bytes, AlphaPairFactor(m[size_t(i)], o[size_t(i)], amount, erase, invert));
            });
        }
    } else {
        inner = SRect{rect.left, rect.top, rect.left, rect.top};
    }
    if (!erase) ClearOutsideRect(destination, rect, inner);
}

// ---- levels ----

void UpdateLayerMipmapLevelRect(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t level, bool mask) {
    // Brings one level rectangle up to date. The base is redrawn first when stale, because the
    // level is reduced from its pixels and would otherwise keep the old drawing.
    if (!layer) return;
    const auto image = mask ? layer->GetMaskOffscreen() : layer->GetRenderOffscreen();
    if (!image) return;
    const SRect base = ToBaseRect(rect, level);
    if (!image->IsRectClean(base.left, base.top, base.right, base.bottom)) {
        // Mask and render image each have their own drawing hook; a layer without the hook keeps
        // its base as it stands.
        const auto draw = mask ? GetLayerDrawToMaskOffscreen(layer) : GetLayerDrawToRenderOffscreen(layer);
        if (draw) draw(layer, base, nullptr);
    }
    if (level <= 0) return;
    if (const auto mipmap = mask ? layer->GetMaskMipmap() : layer->GetRenderMipmap()) mipmap->UpdateLevelFromBase(rect, level);
}

namespace {

ZTVOffscreen* PrepareLevel(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTMipmap>& mipmap, double scale,
                           SRect* rect, SPoint* origin, bool mask) {
    // Finds the level for the scale, turns the canvas rectangle into block-aligned level
    // coordinates and refreshes that part. On an early null return the caller's rectangle and
    // origin are untouched. The result is a raw pointer into the mipmap, so the mipmap must
    // outlive its use.
    if (!layer || !mipmap || !rect) return nullptr;
    const int32_t level = mipmap->FindLevelForScale(scale);
    const auto image = mipmap->GetLevel(level);
    if (!image) return nullptr;
    // The origin is scaled to the level before it is subtracted, since the rectangle is already in
    // scaled coordinates.
    const SPoint o = ScaledOrigin(mask ? layer->GetMaskOffscreenOrigin() : layer->GetRenderOffscreenOrigin(), scale);
    *rect = ZTVOffscreen::BlockAlignedRect(MovedHeld(*rect, o, -1));
    if (origin) *origin = o;
    // A folder's render level is handed out as it is, with no redraw or reduction from here.
    if (!mask && layer->IsFolder()) return image.get();
    const uint32_t own = mask ? LayerBits::kTypeMaskOwn : LayerBits::kTypeRenderOwn;
    // Layers flagged as owning their pixels have nothing to redraw from a hook, so only the
    // reduction from the base runs for them, and at level 0 not even that.
    if (!layer->TestTypeFlags(own)) UpdateLayerMipmapLevelRect(layer, *rect, level, mask);
    else if (level > 0) mipmap->UpdateLevelFromBase(*rect, level);
    return image.get();
}

} // namespace

ZTVOffscreen* PrepareRenderMipmapLevel(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTMipmap>& mipmap,
                                       double scale, SRect* rect, SPoint* origin) {
    return PrepareLevel(layer, mipmap, scale, rect, origin, false);
}

ZTVOffscreen* PrepareMaskMipmapLevel(const std::shared_ptr<ZTLayer>& layer, double scale, SRect* rect, SPoint* origin) {
    // A hidden mask gives null, which the render routines take as having no mask.
    if (!layer || !layer->IsMaskShown()) return nullptr;
    return PrepareLevel(layer, layer->GetMaskMipmap(), scale, rect, origin, true);
}

void PrepareComicFrameLevels(const std::shared_ptr<ZTLayer>& layer, double scale, SRect* rect, SPoint* origin,
                             ZTVOffscreen** line, ZTVOffscreen** mask) {
    // Outputs are cleared before any test, so a caller sees either both levels or two nulls.
    if (line) *line = nullptr;
    if (mask) *mask = nullptr;
    const auto maskMipmap = layer ? layer->GetMaskMipmap() : nullptr;
    const auto lineMipmap = GetComicFrameLineMipmap(layer);
    if (!maskMipmap || !lineMipmap || !rect) return;
    // Both images must be read at the same level, so the line's choice is capped by the mask's
    // last one: level 4 against a mask with levels 0 to 3 becomes 3. A mask without levels gives
    // -1 and ends the call.
    const int32_t level = std::min(lineMipmap->FindLevelForScale(scale), maskMipmap->GetLevelCount() - 1);
    if (level < 0) return;
    const auto lineLevel = lineMipmap->GetLevel(level);
    const auto maskLevel = maskMipmap->GetLevel(level);
    const auto maskBase = maskMipmap->GetBaseLevel();
    if (!lineLevel || !maskLevel || !maskBase) return;
    const SPoint o = ScaledOrigin(layer->GetMaskOffscreenOrigin(), scale);
    const SRect aligned = ZTVOffscreen::BlockAlignedRect(MovedHeld(*rect, o, -1));
    const SRect base = ToBaseRect(aligned, level);
    // Testing the mask is enough, because the folder's draw call renews mask and line over the
    // same stale rectangle.
    if (!maskBase->IsRectClean(base.left, base.top, base.right, base.bottom))
        ComicFrameFolderDrawToMaskOffscreen(layer, base, nullptr);
    if (level > 0) {
        bool carried = false;
        ZTVBlockGetter blocks(maskLevel.get(), aligned, 1);
        SRect piece;
        while (blocks.NextBlock(piece)) {
            const int32_t index = maskLevel->BlockIndexAt(piece.left, piece.top);
            // The mask level records which blocks are pending, and each one inside the area is
            // marked on the line level too. This must precede the updates below, or the line level
            // would not learn of these blocks and could keep old outlines.
            SRect pending = maskLevel->BlockUpdateRect(index);
            if (pending.IsEmpty() || !pending.Intersect(aligned)) continue;
            lineLevel->MarkBlockUpdated(index);
            carried = true;
        }
        if (carried) {
            lineMipmap->UpdateLevelFromBase(aligned, level);
            maskMipmap->UpdateLevelFromBase(aligned, level);
        }
    }
    *rect = aligned;
    if (origin) *origin = o;
    if (line) *line = lineLevel.get();
    if (mask) *mask = maskLevel.get();
}

void MergeComicFramePreview(SPreviewColorRecord& preview, uint32_t& usePreview, const SPreviewColorRecord& output) {
    // With no preview in use, the output record is adopted whole. Otherwise index 1 is raised to 2
    // by an output of 2 with its other values kept, and index 0 is replaced. Any other pair leaves
    // the preview alone, so 2 against an output of 1 stays 2.
    if (!usePreview) {
        usePreview = 1;
        preview = output;
    } else if (preview.render.index == 1 && output.render.index == 2) {
        preview.render.index = 2;
    } else if (preview.render.index == 0) {
        preview = output;
    }
}

// ---- drawing hooks ----

void ComicFrameDrawToRenderOffscreen(std::shared_ptr<ZTLayer> layer, SRect area, std::shared_ptr<ZTProgress>) {
    if (layer) DrawFrameInto(layer, area, false);
}

void ComicFrameDrawToMaskOffscreen(std::shared_ptr<ZTLayer> layer, SRect area, std::shared_ptr<ZTProgress>) {
    if (layer) DrawFrameInto(layer, area, true);
}

// Draws the filled shape into the mask and the outline into the line image with one placement, so
// the two match. The mask's update state stands for both images.
void ComicFrameFolderDrawToMaskOffscreen(std::shared_ptr<ZTLayer> layer, SRect area, std::shared_ptr<ZTProgress>) {
    if (!layer) return;
    const SFrameDrawer frame(layer);
    const auto lineMipmap = GetComicFrameLineMipmap(layer);
    if (!frame || !lineMipmap) return;
    const auto mask = layer->GetMaskOffscreen();
    const auto line = lineMipmap->GetBaseLevel();
    if (!mask || !line) return;
    SRect stale;
    mask->GetUpdateBounds(stale, &area);
    if (stale.IsEmpty()) return;
    ZTVOffscreen::ClearRect(mask.get(), stale);
    // The line image is cleared over the mask's stale rectangle, not one of its own, to keep the
    // pair in step.
    ZTVOffscreen::ClearRect(line.get(), stale);
    const SFramePlacement p = FramePlacement(layer, layer->GetMaskOffscreenOffset());
    const bool fill = true, outline = false;
    if (!p.record) {
        frame.manager->DrawBalloonPass(*frame.drawer, FrameDrawParam(mask, stale, p.origin), fill);
        frame.manager->DrawBalloonPass(*frame.drawer, FrameDrawParam(line, stale, p.origin), outline);
    } else {
        SLayerVectorTransform transformer(*p.record);
        frame.manager->DrawTransformedBalloonPass(*frame.drawer, FrameDrawParam(mask, stale, p.origin), transformer,
                                                  p.dx, p.dy, fill);
        frame.manager->DrawTransformedBalloonPass(*frame.drawer, FrameDrawParam(line, stale, p.origin), transformer,
                                                  p.dx, p.dy, outline);
    }
    // Only the mask is marked, since it is the image whose state is asked before drawing.
    mask->MarkRectClean(area.left, area.top, area.right, area.bottom);
}

void ComicFrameFolderDrawToMaskMipmap(std::shared_ptr<ZTLayer> layer, SRect area, int32_t level) {
    SPoint origin{0, 0};
    ZTVOffscreen* line = nullptr;
    ZTVOffscreen* mask = nullptr;
    // Called just for its side effect of refreshing both levels; the returned pointers and origin
    // are dropped.
    PrepareComicFrameLevels(layer, MipmapLevelScalePercent(level), &area, &origin, &line, &mask);
}

void RenderLayerLevel(const std::shared_ptr<ZTLayer>& layer, const SRect& area, int32_t opacity,
                      ZTVOffscreenAccessor& destination, double scale, uint32_t maskSwitch,
                      const std::shared_ptr<ZTMipmap>& source, bool erase) {
    // Each preparation overwrites its rectangle with aligned level coordinates, so both work on
    // copies and the kernels still receive the original area.
    SRect renderRect = area, maskRect = area;
    SPoint renderOrigin{0, 0}, maskOrigin{0, 0};
    ZTVOffscreen* pixels = PrepareRenderMipmapLevel(layer, source, scale, &renderRect, &renderOrigin);
    if (!pixels) return;
    ZTVOffscreen* mask = PrepareMaskMipmapLevel(layer, scale, &maskRect, &maskOrigin);
    // The layer's masking state becomes the invert argument, which decides whether opaque or
    // transparent mask pixels let the layer take effect.
    if (mask && maskSwitch)
        MultiplyAlphaByImagePair(pixels, mask, destination, opacity, area, renderOrigin, maskOrigin, erase,
                                 layer->IsMasking());
    else
        MultiplyAlphaByImage(pixels, destination, opacity, area, renderOrigin.x, renderOrigin.y, erase);
}

void CutBelowSpecialRender(std::shared_ptr<ZTLayer> layer, SRect area, int32_t opacity, ZTVOffscreenAccessor& destination,
                           ZTBlockRender&, double scale, int32_t, uint32_t, uint32_t maskSwitch,
                           std::shared_ptr<ZTMipmap> source) {
    // Erasing: the destination loses alpha where this layer is opaque and keeps it where the layer
    // has no pixels.
    RenderLayerLevel(layer, area, opacity, destination, scale, maskSwitch, source, true);
}

void KeepBelowSpecialRender(std::shared_ptr<ZTLayer> layer, SRect area, int32_t opacity,
                            ZTVOffscreenAccessor& destination, ZTBlockRender&, double scale, int32_t, uint32_t,
                            uint32_t maskSwitch, std::shared_ptr<ZTMipmap> source) {
    // Keeping: the destination survives only under this layer's alpha, and the area beyond the
    // layer's pixels becomes transparent.
    RenderLayerLevel(layer, area, opacity, destination, scale, maskSwitch, source, false);
}

void ComicFrameSpecialRender(std::shared_ptr<ZTLayer> layer, SRect area, int32_t opacity,
                             ZTVOffscreenAccessor& destination, ZTBlockRender& render, double scale, int32_t mode,
                             uint32_t inClip, uint32_t maskSwitch, std::shared_ptr<ZTMipmap> source) {
    SRect maskRect = area, renderRect = area;
    SPoint maskOrigin{0, 0}, renderOrigin{0, 0};
    ZTVOffscreen* mask = PrepareMaskMipmapLevel(layer, scale, &maskRect, &maskOrigin);
    // The destination is cut to the frame shape before the outline goes on; in the reverse order
    // the outline's outer part would be cut as well. The cut uses the full amount, so the layer's
    // opacity affects the outline alone.
    if (mask && maskSwitch) MultiplyAlphaByImage(mask, destination, kFullAmount, area, maskOrigin.x, maskOrigin.y, false);
    ZTVOffscreen* pixels = PrepareRenderMipmapLevel(layer, source, scale, &renderRect, &renderOrigin);
    if (!pixels) return;
    // Tells the compositor whether the horizontal positions fall on multiples of eight; vertical
    // ones play no part.
    const uint32_t aligned = OnEight(renderOrigin.x) && OnEight(area.left) && OnEight(area.right);
    ZTRGBColor color(uint8_t(0), uint8_t(0), uint8_t(0));
    // The draw colour applies only when it is enabled and can also be read; otherwise the switch
    // is 0 and black is just a filler.
    const uint32_t useColor = GetLayerDrawColorEnable(layer) != 0 && GetLayerDrawColor(layer, color) ? 1u : 0u;
    CompositeOffscreenRect(destination, render, SCompositeSource{pixels, MovedHeld(area, renderOrigin, -1), renderOrigin},
                           opacity, mode, int32_t(inClip), aligned,
                           LineColors(color, useColor, 0, DefaultPreviewColorRecord()));
}

void ComicFrameFolderSpecialRender(std::shared_ptr<ZTLayer> layer, SRect area, int32_t opacity,
                                   ZTVOffscreenAccessor& destination, ZTBlockRender& render, double scale,
                                   int32_t mode, uint32_t inClip, uint32_t maskSwitch, std::shared_ptr<ZTMipmap> source) {
    SRect maskRect = area, childRect = area;
    SPoint maskOrigin{0, 0}, childOrigin{0, 0};
    ZTVOffscreen* line = nullptr;
    ZTVOffscreen* mask = nullptr;
    // Composites the folder's children through the frame mask first and then lays the outline over
    // them, so the line stays whole at the frame's edge.
    PrepareComicFrameLevels(layer, scale, &maskRect, &maskOrigin, &line, &mask);
    if (!line || !mask) return;
    ZTVOffscreen* children = PrepareRenderMipmapLevel(layer, source, scale, &childRect, &childOrigin);
    if (!children) return;
    const uint32_t aligned =
        OnEight(childOrigin.x) && OnEight(maskOrigin.x) && OnEight(area.left) && OnEight(area.right);
    const ZTRGBColor black(uint8_t(0), uint8_t(0), uint8_t(0));
    const SCompositeColors plain = LineColors(black, 0, 0, DefaultPreviewColorRecord());
    const SCompositeSource composed{children, MovedHeld(area, childOrigin, -1), childOrigin};
    if (maskSwitch) {
        // The mask is placed relative to the children, not to the canvas: a mask origin of 64 and
        // a child origin of 16 give 48.
        const SPoint maskOffset{maskOrigin.x - childOrigin.x, maskOrigin.y - childOrigin.y};
        CompositeOffscreenRectMasked(destination, render, composed,
                                     SCompositeSource{mask, MovedHeld(area, maskOrigin, -1), maskOffset}, 0, opacity,
                                     mode, int32_t(inClip), aligned, plain);
    } else {
        CompositeOffscreenRect(destination, render, composed, opacity, mode, int32_t(inClip), aligned, plain);
    }
    // Pass-through is replaced by mode 0 for the outline, while other modes are shared with the
    // children.
    const int32_t lineMode = mode == LayerBits::kCompositePassThrough ? 0 : mode;
    SLayerColorType colorType;
    GetComicFrameColorType(layer, &colorType);
    SPreviewColorRecord preview = DefaultPreviewColorRecord();
    GetComicFramePreviewColorType(layer, &preview.render);
    uint32_t usePreview = GetComicFrameUsePreviewColorType(layer);
    SPreviewColorRecord output = DefaultPreviewColorRecord();
    int32_t lineOpacity = opacity, flag = 0;
    const int32_t level = source ? source->FindLevelForScale(scale) : 0;
    if (ZTLayerRender::ResolveOutputColorType(layer, level, 1, output, lineOpacity, flag))
        MergeComicFramePreview(preview, usePreview, output);
    // White is used only for a nonzero index with black off and white on; every other combination
    // falls back to black.
    const bool white = colorType.index != 0 && colorType.black == 0 && colorType.white != 0;
    const ZTRGBColor lineColor = white ? ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)) : black;
    // The line level shares the mask's origin because both images cover the same blocks. It is
    // drawn even when the mask switch is off.
    CompositeOffscreenRect(destination, render, SCompositeSource{line, MovedHeld(area, maskOrigin, -1), maskOrigin},
                           opacity, lineMode, int32_t(inClip), aligned,
                           LineColors(lineColor, white ? 1u : 0u, usePreview, preview));
}

// ---- moves ----

uint32_t ComicFrameFolderMoveOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t canvasWidth, int32_t canvasHeight,
                                             uint32_t word, uint32_t& changed) {
    const auto lineMipmap = GetComicFrameLineMipmap(layer);
    if (!lineMipmap) return 0;
    SPoint shift{0, 0};
    // The line image is grown while the mask origin still has its value from before the layer's
    // own move, which follows. The changed flag is only ever raised here, so a change reported
    // earlier survives.
    if (GrowOffscreenToCover(lineMipmap, canvasWidth, canvasHeight, layer->GetMaskOffscreenOrigin(), shift)) changed = 1;
    return layer->MoveOffsetAndExpand(canvasWidth, canvasHeight, word, changed);
}

uint32_t ComicFrameFolderFixOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t canvasWidth, int32_t canvasHeight,
                                            uint32_t& changed, std::shared_ptr<ZTProgress>) {
    const auto lineMipmap = GetComicFrameLineMipmap(layer);
    const auto mask = layer ? layer->GetMaskOffscreen() : nullptr;
    const auto line = lineMipmap ? lineMipmap->GetBaseLevel() : nullptr;
    // Returns 0 when an image is missing or the extension fails, and 1 when the pair fits already
    // or has been refitted.
    if (!mask || !line) return 0;
    SRect target;
    // Seen from a mask far out, the canvas lies past the range that any image reaches: nothing to fit.
    if (!MovedInRange(SRect{0, 0, canvasWidth, canvasHeight}, layer->GetMaskOffscreenOrigin(), -1, target)) return 1;
    int32_t refitted = 0;
    SPoint corner{0, 0};
    // Both images take the same new bounds, so their blocks keep meaning the same canvas area.
    if (ZTVOffscreen::ExtendPairToCover(mask.get(), line.get(), target, &refitted, &corner) != 1) return 0;
    if (!refitted) return 1;
    changed = 1;
    // The refit may move the images' top left corner, so the mask offset follows it and existing
    // content keeps its place on the canvas.
    layer->MoveMaskOffscreenOffset(corner.x, corner.y);
    const bool all = false;
    // Both sets of levels are rebuilt from the new bounds, since levels made for the old size no
    // longer match their base.
    RebuildMipmapLevels(layer->GetMaskMipmap(), mask->GetBounds(), all);
    RebuildMipmapLevels(lineMipmap, line->GetBounds(), all);
    return 1;
}

uint32_t ComicFrameFolderMaskBoundForLayerMove(std::shared_ptr<ZTLayer> layer, int32_t, int32_t, const SPoint& move,
                                               const SRect& area, const SPoint& grow, SRect& bound) {
    const auto manager = GetLayerVectorManager(layer);
    if (!manager) return 0;
    const bool selectedOnly = false;
    // Subtracting the mask offset brings the bounds of all the frame objects, not just the
    // selected ones, into mask image coordinates. They are joined with the given area, so the move
    // bound also covers shapes reaching beyond it.
    SRect objects = MovedHeld(manager->GetBounds(selectedOnly), layer->GetMaskOffscreenOffset(), -1);
    objects.Union(area);
    return ZTLayer::RenderBoundForLayerMove(objects, move, grow, bound);
}

} // namespace Zantor
