// Rectangle operations on tiled images: fill, clear, copy with conversion, block sharing, dropping
// uniform blocks and re-framing. Each works block by block through accessors and answers 1 when done.
#include <algorithm>
#include <cstring>

#include "framework/raster/ZTAffine.h"
#include "framework/raster/ZTLuminance.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/ZTVOffscreenPixelWriter.h"

namespace Zantor {

namespace {

// n counts channel values, not bytes, and the values must lie next to each other. The scan stops
// at the first difference; n 0 gives true.
bool AllValues(const uint8_t* p, size_t n, uint32_t value, int32_t bytes) {
    for (size_t i = 0; i < n; ++i)
        if (ReadChannelValue(p + i * size_t(bytes), bytes) != value) return false;
    return true;
}

// Order 33 has bit 0x20 and so has colour, while order 1 has none of the three bits and holds
// alpha alone.
bool HasColorPlanes(int32_t order) { return (order & 0x70) != 0; }

// Only the size is compared, so the piece must come from a walk that cuts at block borders. A
// block cut off by the image edge is not whole and takes the partial paths.
bool IsWholeBlock(const SRect& piece, const ZTVBlockDataLayout& l) {
    return piece.right - piece.left == l.HorizontalBlockWide && piece.bottom - piece.top == l.VerticalBlockWide;
}

// Sets the alpha of a piece to v and its colour bytes to 255, from the piece's first pixel.
void ResetPiece(ZTVOffscreenAccessor& a, const SRect& piece, uint32_t v) {
    const ZTVBlockDataLayout& l = a.GetLayout();
    const int32_t width = piece.right - piece.left, height = piece.bottom - piece.top;
    // At full block width the rows follow each other without a gap, so one fill covers them all. A
    // narrower piece goes row by row, because the bytes between its rows belong to neighbouring
    // pixels.
    const bool whole = width == l.HorizontalBlockWide;
    if (uint8_t* alpha = a.AlphaAddress()) {
        if (whole) {
            FillChannelValues(alpha, size_t(height) * size_t(l.OffsetAlphaRowBytes / l.ChannelBytes), v, l.ChannelBytes);
        } else {
            for (int32_t y = 0; y < height; ++y, alpha += l.OffsetAlphaRowBytes)
                FillChannelValues(alpha, size_t(width) * size_t(l.OffsetAlphaPixelBytes / l.ChannelBytes), v, l.ChannelBytes);
        }
    }
    if (!HasColorPlanes(l.ChannelOrder)) return;
    if (uint8_t* color = a.ColorAddress()) {
        if (whole) {
            std::memset(color, 0xFF, size_t(height) * size_t(l.OffsetImageRowBytes));
        } else {
            for (int32_t y = 0; y < height; ++y, color += l.OffsetImageRowBytes)
                std::memset(color, 0xFF, size_t(width) * size_t(l.OffsetImagePixelBytes));
        }
    }
}

// Alpha of a piece all equal to v, from the piece's first pixel.
bool IsUniformPiece(ZTVOffscreenAccessor& a, const SRect& piece, uint32_t v) {
    const ZTVBlockDataLayout& l = a.GetLayout();
    const uint8_t* alpha = a.AlphaAddress();
    if (!alpha) return false;
    if (IsWholeBlock(piece, l))
        return AllValues(alpha, size_t(l.HorizontalBlockWide) * size_t(l.VerticalBlockWide), v, l.ChannelBytes);
    // Only the pixels of the piece are compared. In a block that the image edge cuts, the values
    // beyond the edge therefore cannot keep it from counting as uniform.
    const int32_t width = piece.right - piece.left, height = piece.bottom - piece.top;
    for (int32_t y = 0; y < height; ++y, alpha += size_t(l.HorizontalBlockWide) * size_t(l.ChannelBytes))
        if (!AllValues(alpha, size_t(width), v, l.ChannelBytes)) return false;
    return true;
}

} // namespace

int32_t ZTVOffscreen::FillRect(ZTVOffscreen* image, const SRect& rect, const SVColorValue& color, const uint32_t* alpha) {
    if (!image) return 0;
    SRect r = rect;
    // A rectangle wholly outside the image is a success with nothing to do, not a refusal.
    if (!r.Intersect(image->GetBounds())) return 1;
    ZTVOffscreenAccessor a(image);
    if (!a.Lock(1, r)) return 0;
    // Past what the caches hold, reading blocks into them before overwriting only costs time.
    constexpr int64_t kStreamFrom = int64_t(8) << 20;
    // The product is taken in 64 bits, as a large rectangle would overflow 32. With 4 bytes a
    // pixel, 2048 x 1024 is exactly the limit and still goes through the caches; one more row
    // switches to streaming.
    const bool stream = int64_t(r.right - r.left) * int64_t(r.bottom - r.top) * image->GetLayout().PixelBytes > kStreamFrom;
    ZTVBlockGetter getter(a, 1);
    SRect piece;
    while (getter.NextBlock(piece)) {
        if (!a.PixelAddress(piece.left, piece.top)) continue;
        if (IsWholeBlock(piece, a.GetLayout()) && stream)
            ZTVOffscreenPixelWriter::FillBlockStreaming(a.GetCursor(), color, alpha);
        else if (IsWholeBlock(piece, a.GetLayout()))
            ZTVOffscreenPixelWriter::FillBlock(a.GetCursor(), color, alpha);
        else
            ZTVOffscreenPixelWriter::FillBlockRect(a.GetCursor(), piece, color, alpha);
    }
    return 1;
}

int32_t ZTVOffscreen::ResetRect(ZTVOffscreen* image, const SRect& rect, int32_t toInitial) {
    if (!image) return 0;
    SRect r = rect;
    if (!r.Intersect(image->GetBounds())) return 1;
    ZTVOffscreenAccessor a(image);
    if (!a.Lock(1, r)) return 0;
    const uint32_t v = toInitial ? image->GetInitAlpha() : 0;
    // An absent block stands for the initial alpha. It can be skipped when that is the value
    // wanted, or when it is 0 already; clearing to 0 over a nonzero initial alpha has to visit
    // absent blocks too.
    const bool skipAbsent = toInitial || image->GetInitAlpha() == 0;
    ZTVBlockGetter getter(a, 1);
    SRect piece;
    while (getter.NextBlock(piece)) {
        if (skipAbsent && !image->IsBlockAllocatedAt(piece.left, piece.top)) continue;
        if (!a.PixelAddress(piece.left, piece.top)) continue;
        ResetPiece(a, piece, v);
    }
    return 1;
}

int32_t ZTVOffscreen::HasSameLayout(const ZTVOffscreen* a, const ZTVOffscreen* b) {
    return a && b && a->GetLayout() == b->GetLayout() ? 1 : 0;
}

int32_t ZTVOffscreen::CopyRect(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t width, int32_t height,
                               ZTVOffscreen* src, int32_t sx, int32_t sy, int32_t inkMask) {
    if (!dst || !src) return 0;
    SRect d, s;
    ClipBlitRects(dx, dy, width, height, sx, sy, dst->GetWidth(), dst->GetHeight(), src->GetWidth(), src->GetHeight(), d, s);
    // Offset from source to destination after clipping. Copying source x 40 to destination x 100
    // gives ox 60, and destination pixel 100 then reads source pixel 100 - 60 = 40.
    const int32_t ox = d.left - s.left, oy = d.top - s.top;
    ZTVOffscreenAccessor da(dst);
    ZTVOffscreenAccessor sa(src);
    if (!da.Lock(1, d) || !sa.Lock(0, s)) return 0;
    const bool sameLayout = HasSameLayout(dst, src) != 0;
    const bool sameOrder = dst->GetChannelOrder() == src->GetChannelOrder();
    const bool sameSize = dst->GetChannelDepth() == src->GetChannelDepth();
    const ZTVBlockDataLayout& l = da.GetLayout();
    const size_t blockBytes = size_t(l.HorizontalBlockWide) * size_t(l.VerticalBlockWide) * size_t(l.PixelBytes);
    const bool hasColor = HasColorPlanes(l.ChannelOrder);

    // Two nested walks: the outer one cuts the source at its block borders, the inner one cuts
    // each moved piece at the destination's. Each q therefore lies in a single block on both
    // sides, and one pair of addresses serves all its rows.
    ZTVBlockGetter sourcePieces(sa, 1);
    SRect p;
    while (sourcePieces.NextBlock(p)) {
        const int32_t has = sa.PixelAddress(p.left, p.top);
        SRect moved = p;
        moved.Offset(ox, oy);
        ZTVBlockGetter pieces(da, moved, 1);
        SRect q;
        while (pieces.NextBlock(q)) {
            const int32_t w = q.right - q.left, h = q.bottom - q.top;
            // A source piece without an address counts as alpha 0. Destination blocks that exist
            // are reset, and absent ones are left absent.
            if (!has) {
                if (dst->IsBlockAllocatedAt(q.left, q.top) && da.PixelAddress(q.left, q.top)) ResetPiece(da, q, 0);
                continue;
            }
            if (sameOrder && sameSize) {
                if (!da.PixelAddress(q.left, q.top) || !sa.PixelAddress(q.left - ox, q.top - oy)) continue;
                // Without an offset and at full block width the piece starts at the left block
                // edge in both images and its rows are contiguous. A full-height piece is then one
                // copy of the whole block, both planes included.
                if (sameLayout && ox == 0 && oy == 0 && w == l.HorizontalBlockWide) {
                    if (h == l.VerticalBlockWide) {
                        std::memcpy(da.BlockData(), sa.BlockData(), blockBytes);
                    } else {
                        // With fewer rows the used parts of the alpha and the colour plane are no
                        // longer adjacent, so each plane is copied on its own.
                        std::memcpy(da.AlphaAddress(), sa.AlphaAddress(),
                                    size_t(l.ChannelBytes) * size_t(h) * size_t(l.HorizontalBlockWide));
                        if (hasColor)
                            std::memcpy(da.ColorAddress(), sa.ColorAddress(),
                                        size_t(l.ChannelImageCount) * size_t(l.ChannelBytes) * size_t(h) *
                                            size_t(l.HorizontalBlockWide));
                    }
                    continue;
                }
                uint8_t* dAlpha = da.AlphaAddress();
                uint8_t* dColor = da.ColorAddress();
                const uint8_t* sAlpha = sa.AlphaAddress();
                const uint8_t* sColor = sa.ColorAddress();
                const ZTVBlockDataLayout& sl = sa.GetLayout();
                // Source and destination pointers advance by the row strides of their own layouts,
                // which need not be equal here; only the channel order and depth are.
                for (int32_t y = 0; y < h; ++y) {
                    std::memmove(dAlpha, sAlpha, size_t(w) * size_t(l.OffsetAlphaPixelBytes));
                    if (hasColor) std::memmove(dColor, sColor, size_t(w) * size_t(l.OffsetImagePixelBytes));
                    dAlpha += l.OffsetAlphaRowBytes;
                    dColor += l.OffsetImageRowBytes;
                    sAlpha += sl.OffsetAlphaRowBytes;
                    sColor += sl.OffsetImageRowBytes;
                }
                continue;
            }
            for (int32_t y = q.top; y < q.bottom; ++y)
                for (int32_t x = q.left; x < q.right; ++x) {
                    // Both cursors have to stand on the pixel first, since ConvertPixel takes its
                    // addresses from the accessors and not from coordinates.
                    da.PixelAddress(x, y);
                    sa.PixelAddress(x - ox, y - oy);
                    ConvertPixel(da, sa, inkMask);
                }
        }
    }
    return 1;
}

// Works on the pixels the two accessors stand on. Order 33 is 0x21: bit 1 copies one alpha value
// and bit 0x20 copies four colour values, the unused fourth included. Bit 0x10 has a single colour
// value.
void ZTVOffscreen::CopyPixelSameLayout(ZTVOffscreenAccessor& dst, ZTVOffscreenAccessor& src) {
    const int32_t order = dst.GetChannelOrder();
    const int32_t c = dst.GetChannelBytes();
    if ((order & 1) && dst.AlphaAddress() && src.AlphaAddress()) std::memcpy(dst.AlphaAddress(), src.AlphaAddress(), size_t(c));
    if (!dst.ColorAddress() || !src.ColorAddress()) return;
    if (order & 0x10) std::memcpy(dst.ColorAddress(), src.ColorAddress(), size_t(c));
    if (order & 0x60) std::memcpy(dst.ColorAddress(), src.ColorAddress(), 4 * size_t(c));
}

void ZTVOffscreen::ConvertPixel(ZTVOffscreenAccessor& dst, ZTVOffscreenAccessor& src, int32_t inkMask) {
    const int32_t b = dst.GetChannelBytes(), c = src.GetChannelBytes();
    const int32_t o = dst.GetChannelOrder(), s = src.GetChannelOrder();
    if (b == c && o == s) {
        CopyPixelSameLayout(dst, src);
        return;
    }
    if (!dst.AlphaAddress() || !src.AlphaAddress()) return;
    if (o == s && (o & 0x40)) {
        // Inks at another depth: each channel scaled on its own.
        auto scale = [&](uint8_t* to, const uint8_t* from) {
            // Values pass through the 32-bit full scale, so one pair of helpers serves every
            // combination of depths.
            WriteChannelValue(to, b, ChannelAtDepth(ChannelToFullScale(ReadChannelValue(from, c), c), b));
        };
        scale(dst.AlphaAddress(), src.AlphaAddress());
        if (dst.ColorAddress() && src.ColorAddress())
            for (int32_t k = 0; k < 4; ++k) scale(dst.ColorAddress() + k * b, src.ColorAddress() + k * c);
        return;
    }
    // The orders differ here, so bit 0x40 is on one side only. No conversion is made and the
    // destination pixel keeps its value.
    if ((o | s) & 0x40) return;
    // From here alpha and colour are full-scale, 0 to 0xFFFFFFFF. A source without colour leaves
    // red, green and blue at 0, which is black.
    uint32_t alpha = ChannelToFullScale(ReadChannelValue(src.AlphaAddress(), c), c);
    uint32_t red = 0, green = 0, blue = 0;
    const uint8_t* sc = src.ColorAddress();
    if ((s & 0x20) && sc) {
        blue = ChannelToFullScale(ReadChannelValue(sc, c), c);
        green = ChannelToFullScale(ReadChannelValue(sc + c, c), c);
        red = ChannelToFullScale(ReadChannelValue(sc + 2 * c, c), c);
    } else if ((s & 0x10) && sc) {
        red = green = blue = ChannelToFullScale(ReadChannelValue(sc, c), c);
    }
    // With inkMask an alpha-only source is read as ink on white: alpha 0xFFFFFFFF becomes black
    // and alpha 0 becomes white. The alpha itself is still written unchanged below.
    if (inkMask && s == 1 && o != 1) {
        red = green = blue = ~alpha;
    } else if (inkMask && s != 1 && o == 1 && alpha != 0) {
        if (s & 0x20) {
            // The opposite way, the darkness of the colour weighs the alpha: opaque white gives 0
            // and opaque black keeps its full alpha. The added half rounds to the nearest value.
            alpha = uint32_t((1.0 - Luminance(red, green, blue, 0xFFFFFFFFu)) * alpha + 0.50000001);
        } else {
            // A gray source does the same in integers. Ink 0xFFFFFFFF with alpha 0x80000000 gives
            // 0x80000000; the product of two full-scale values plus the rounding term still fits
            // 64 bits.
            const uint32_t ink = 0xFFFFFFFFu - red;
            alpha = alpha == 0xFFFFFFFFu ? ink
                                         : uint32_t((uint64_t(ink) * alpha + 0x7FFFFFFFu) / 0xFFFFFFFFu);
        }
    }
    WriteChannelValue(dst.AlphaAddress(), b, ChannelAtDepth(alpha, b));
    uint8_t* dc = dst.ColorAddress();
    if (!dc) return;
    if (o & 0x20) {
        WriteChannelValue(dc, b, ChannelAtDepth(blue, b));
        WriteChannelValue(dc + b, b, ChannelAtDepth(green, b));
        WriteChannelValue(dc + 2 * b, b, ChannelAtDepth(red, b));
    } else if (o & 0x10) {
        // Gray goes through untouched, which avoids a rounding trip through floating point; other
        // sources are reduced to their luminance.
        const uint32_t gray =
            (s & 0x10) ? red : uint32_t(Luminance(red, green, blue, 0xFFFFFFFFu) * 0xFFFFFFFFu + 0.50000001);
        WriteChannelValue(dc, b, ChannelAtDepth(gray, b));
    }
}

// Only pieces that cover a destination block's whole area inside the image share its data; a partial
// piece is copied, so that the destination keeps its pixels outside the rectangle.
int32_t ZTVOffscreen::ShareBlocks(ZTVOffscreen* dst, int32_t dx, int32_t dy, int32_t width, int32_t height,
                                  ZTVOffscreen* src, int32_t sx, int32_t sy) {
    if (!dst || !src || !HasSameLayout(dst, src) || dst->GetChannelOrder() != src->GetChannelOrder()) return 0;
    SRect d, s;
    ClipBlitRects(dx, dy, width, height, sx, sy, dst->GetWidth(), dst->GetHeight(), src->GetWidth(), src->GetHeight(), d, s);
    const SRect da = BlockAlignedRect(d), sa = BlockAlignedRect(s);
    // Blocks can only be shared whole, so both rectangles must start at the same place within
    // their blocks. Destination left 300 and source left 44 are both 44 pixels into a 256-wide
    // block and pass; source left 45 is refused.
    if (d.left - da.left != s.left - sa.left || d.top - da.top != s.top - sa.top) return 0;
    // Source minus destination, the opposite sign to the offset in CopyRect.
    const int32_t ox = s.left - d.left, oy = s.top - d.top;
    ZTVBlockGetter getter(dst, d, 1);
    SRect piece;
    int32_t done = 1;
    while (getter.NextBlock(piece)) {
        const int32_t index = dst->BlockIndexAt(piece.left, piece.top);
        // The part of the destination block that lies inside the image. An edge block can be
        // shared although it is not full, as long as the piece covers all of this part.
        SRect visible = dst->BlockRect(index);
        visible.Intersect(dst->GetBounds());
        // The source block must hold every pixel that the destination block shows.
        SRect sourceVisible = src->BlockRect(src->BlockIndexAt(piece.left + ox, piece.top + oy));
        sourceVisible.Intersect(src->GetBounds());
        sourceVisible.Offset(-ox, -oy);
        if (piece == visible && sourceVisible.left <= visible.left && sourceVisible.top <= visible.top &&
            sourceVisible.right >= visible.right && sourceVisible.bottom >= visible.bottom) {
            ShareBlock(dst, index, src, src->BlockIndexAt(piece.left + ox, piece.top + oy));
        } else if (!CopyRect(dst, piece.left, piece.top, piece.right - piece.left, piece.bottom - piece.top, src,
                             piece.left + ox, piece.top + oy, 0)) {
            // One failed copy makes the result 0, but the remaining pieces are still handled.
            done = 0;
        }
    }
    // Sharing replaces blocks without a write accessor on dst, so the stored content rectangle has
    // to be dropped here.
    dst->InvalidateContentRect();
    return done;
}

// The piece must lie within one block, as the index is taken from its first pixel. The answer is
// -1 both for a piece without an address and for one that is not uniform.
int32_t ZTVOffscreen::UniformBlockIndex(ZTVOffscreenAccessor& accessor, const SRect& piece, uint32_t value) {
    if (!accessor.PixelAddress(piece.left, piece.top)) return -1;
    if (!IsUniformPiece(accessor, piece, value)) return -1;
    return accessor.GetImage()->BlockIndexAt(piece.left, piece.top);
}

int32_t ZTVOffscreen::DiscardUniformBlocks(ZTVOffscreen* image) {
    if (!image) return 0;
    uint32_t v = 0;
    if (image->GetInitColor().DoInitialize) {
        v = image->GetInitAlpha();
        // A block may only go if its absence reads the same. With a nonzero initial alpha on a
        // layout with colour, uniform alpha says nothing about the colours, so nothing is dropped
        // and the call still succeeds. With alpha 0 the colours are not compared and are lost with
        // the block.
        if (v != 0 && image->GetChannelOrder() != 1) return 1;
    }
    ZTVOffscreenAccessor a(image);
    if (!a.LockAll(0)) return 0;
    ZTVBlockGetter getter(a, 1);
    SRect piece;
    while (getter.NextBlock(piece)) {
        if (!image->IsBlockAllocatedAt(piece.left, piece.top)) continue;
        const int32_t index = UniformBlockIndex(a, piece, v);
        // The index is only registered while the accessor is open and the walk is still running;
        // Unlock ends the access after the loop.
        if (index >= 0) a.DiscardOnClose(index);
    }
    a.Unlock();
    return 1;
}

int32_t ZTVOffscreen::DiscardBlockIfUniform(ZTVOffscreen* image, int32_t index) {
    if (!image || !image->IsBlockAllocated(index)) return 0;
    uint32_t v = 0;
    if (image->GetInitColor().DoInitialize) {
        v = image->GetInitAlpha();
        if (v != 0 && image->GetChannelOrder() != 1) return 1;
    }
    SRect piece = image->BlockRect(index);
    // Clipped to the image, so that only visible pixels of an edge block decide.
    piece.Intersect(image->GetBounds());
    ZTVOffscreenAccessor a(image);
    if (!a.Lock(0, piece)) return 0;
    const int32_t uniform = UniformBlockIndex(a, piece, v);
    if (uniform >= 0) a.DiscardOnClose(uniform);
    a.Unlock();
    return 1;
}

void SnapToGrid256(const SRect& rect, SRect& out, const SRect& content) {
    SRect u = rect;
    u.Union(content);
    // The grid starts at the corner of rect, not at 0. For rect (0, 0, 300, 200) and content (-10,
    // 0, 50, 50) the union is (-10, 0, 300, 200) and the result (-256, 0, 512, 256). The shift
    // rounds towards minus infinity, so -10 goes down to -256 and not to 0.
    u.Offset(-rect.left, -rect.top);
    auto down = [](int64_t v) { return int32_t((v >> 8) << 8); };
    u = SRect{down(u.left), down(u.top), down(int64_t(u.right) + 255), down(int64_t(u.bottom) + 255)};
    u.Offset(rect.left, rect.top);
    out = u;
}

namespace {

// Re-frames the image to r: pixel (x, y) moves to (x - r.left, y - r.top).
void Reframe(ZTVOffscreen* image, const SRect& r) {
    // The new frame is built as a separate image and taken over at the end, so the caller's object
    // stays the same while its size and blocks change.
    std::shared_ptr<ZTVOffscreen> framed = ZTVOffscreen::Create();
    framed->InitLike(r.right - r.left, r.bottom - r.top, *image);
    framed->CopyInitColor(*image);
    // The whole old image is placed at the negated corner; whatever falls outside the new frame is
    // clipped away by CopyRect.
    ZTVOffscreen::CopyRect(framed.get(), -r.left, -r.top, image->GetWidth(), image->GetHeight(), image, 0, 0, 0);
    ZTVOffscreen::DiscardUniformBlocks(framed.get());
    image->InitAs(*framed);
}

} // namespace

namespace {

// Re-frames the image to the union of rect and its content, snapped to the block grid or exact.
int32_t ExtendToUnion(ZTVOffscreen* image, const SRect& rect, bool snap, int32_t* changed, SPoint* origin) {
    // Refused while rectangles are open, because re-framing replaces the blocks that their
    // accessors point into.
    if (!image || image->HasOpenRects()) return 0;
    auto unchanged = [&] {
        if (changed) *changed = 0;
        if (origin) *origin = SPoint{0, 0};
        return 1;
    };
    // Tested before the content is measured, since GetAlphaBounds may have to look at the pixels.
    if (snap && rect == image->GetBounds()) return unchanged();
    SRect content{0, 0, 0, 0};
    if (!image->GetAlphaBounds(content, nullptr)) content = SRect{0, 0, 0, 0};
    SRect r;
    if (snap) {
        SnapToGrid256(rect, r, content);
    } else {
        r = rect;
        r.Union(content);
        if (r.IsEmpty()) return unchanged();
    }
    if (r == image->GetBounds()) return unchanged();
    if (changed) *changed = 1;
    // The old coordinates of the new pixel (0, 0). With r.left -256 the old pixel x 0 is found at
    // x 256 afterwards.
    if (origin) *origin = SPoint{r.left, r.top};
    Reframe(image, r);
    return 1;
}

} // namespace

// Grows or shrinks in steps of 256 from the corner of rect; content is never cut off, but empty
// margins can be.
int32_t ZTVOffscreen::ExtendToCover(ZTVOffscreen* image, const SRect& rect, int32_t* changed, SPoint* origin) {
    return ExtendToUnion(image, rect, true, changed, origin);
}

// As above without the grid: the new frame is exactly the union of rect and content, and an empty
// union leaves the image as it is.
int32_t ZTVOffscreen::ExtendToRect(ZTVOffscreen* image, const SRect& rect, int32_t* changed, SPoint* shift) {
    return ExtendToUnion(image, rect, false, changed, shift);
}

int32_t ZTVOffscreen::ExtendPairToCover(ZTVOffscreen* a, ZTVOffscreen* b, const SRect& rect, int32_t* changed,
                                        SPoint* origin) {
    if (!a || !b || a->HasOpenRects() || b->HasOpenRects()) return 0;
    auto unchanged = [&] {
        if (changed) *changed = 0;
        if (origin) *origin = SPoint{0, 0};
        return 1;
    };
    // Only the bounds of a are compared, here and below, so both images must come in with the same
    // frame. They leave with the same one as well.
    if (rect == a->GetBounds()) return unchanged();
    SRect content{0, 0, 0, 0}, other{0, 0, 0, 0};
    if (!a->GetAlphaBounds(content, nullptr)) content = SRect{0, 0, 0, 0};
    // The frame has to hold the content of both images, otherwise re-framing one would cut pixels
    // that only the other has.
    if (b->GetAlphaBounds(other, nullptr)) content.Union(other);
    SRect r;
    SnapToGrid256(rect, r, content);
    if (r == a->GetBounds()) return unchanged();
    if (changed) *changed = 1;
    if (origin) *origin = SPoint{r.left, r.top};
    Reframe(a, r);
    Reframe(b, r);
    return 1;
}

} // namespace Zantor
