// Text into pixels: coverage masks drawn by GDI one image block at a time, direct drawing, and one-bit
// glyphs.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/foundation/ZTColor.h"
#include "framework/graphics/text/ZTBitmap1Bit.h"
#include "framework/graphics/text/ZTFontMeasuring.h"
#include "framework/graphics/text/ZTLegacyFont.h"
#include "framework/graphics/text/ZTMeasuringDC.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

// A memory context with the font and a top-down 32-bit section of one block selected; black text on
// white, transparent background. Puts everything back at its end.
class BlockCanvas {
public:
    // The context has to exist before the section that is made for it, which the order of the
    // members guarantees; in reverse, the section goes before the context.
    BlockCanvas(HFONT font, int32_t width, int32_t height) : dc_(font), section_(dc_.get(), width, height, 32), width_(width) {}

    bool Ready() const { return section_.Ready(); }
    HDC dc() const { return dc_.get(); }
    bool Vertical() const { return dc_.Vertical(); }
    void Clear() { section_.Clear(); }
    // 255 minus the luma of the pixel: black ink gives 255, white paper 0.
    uint8_t Coverage(int32_t x, int32_t y) const {
        // Rows are exactly width times four bytes with no padding, and row 0 is the topmost.
        const uint8_t* p = section_.Bits() + (size_t(y) * size_t(width_) + size_t(x)) * 4;
        // The bytes lie in the order blue, green, red. The weights add up to 65536, so white gives
        // 255 - 255 = 0; pure red has luma 76 and gives 179.
        return uint8_t(255 - ((7471u * p[0] + 38470u * p[1] + 19595u * p[2]) >> 16));
    }

private:
    ZTMeasuringDC dc_;
    ZTTextSection section_;
    int32_t width_;
};

// Makes the target an alpha-only image of the size and fills it block by block: draw(canvas, block) puts
// the text shifted by the block's corner into the canvas and answers false to stop.
template <class Draw>
void CoverageWalk(HFONT font, ZTVOffscreen& target, const SSize& size, Draw draw) {
    // Whatever InitAlpha throws ends here: callers see no exception, and nothing is drawn.
    try {
        target.InitAlpha(size.width, size.height, 1);
    } catch (...) {
        return;
    }
    // One canvas of a block's size serves the whole image, so memory for GDI drawing does not grow
    // with the text.
    const int32_t bw = target.GetLayout().HorizontalBlockWide, bh = target.GetLayout().VerticalBlockWide;
    BlockCanvas canvas(font, bw, bh);
    if (!canvas.Ready()) return;
    ZTVOffscreenAccessor accessor(&target);
    if (!accessor.LockAll(1)) return;
    ZTVBlockGetter blocks(&target, target.GetBounds(), 1);
    const int32_t step = accessor.GetAlphaPixelBytes(), row = accessor.GetAlphaRowBytes();
    for (SRect b; blocks.NextBlock(b);) {
        // The canvas is reused, so ink from the previous block would otherwise show up in this
        // one.
        canvas.Clear();
        // Stopping leaves this block and those after it as InitAlpha set them up.
        if (!draw(canvas, b)) break;
        // Moves the accessor to the block's corner, which AlphaAddress then refers to; a block
        // that cannot be addressed is skipped.
        if (!accessor.PixelAddress(b.left, b.top)) continue;
        uint8_t* first = accessor.AlphaAddress();
        for (int32_t y = b.top; y < b.bottom; ++y) {
            // Rows are counted from the block's top, and p moves by step because alpha bytes need
            // not lie next to each other.
            uint8_t* p = first + ptrdiff_t(y - b.top) * row;
            for (int32_t x = b.left; x < b.right; ++x, p += step) *p = canvas.Coverage(x - b.left, y - b.top);
        }
    }
}

// Horizontal source offset of a mask of extent width e shown in width w by the alignment word.
int32_t AlignOffset(uint32_t code, int32_t e, int32_t w, bool vertical) {
    // The two low bits align horizontally and the next two vertically, so 14 (12 + 2) means far
    // end vertically and centred horizontally.
    const uint32_t c = vertical ? code & 12 : code & 3;
    // With extent 100 and width 60 the far end starts at 40 and the centre at 20. A mask smaller
    // than its space gives a negative offset: 40 in 60 is -20.
    if (c == (vertical ? 12u : 3u)) return e - w;
    if (c == (vertical ? 8u : 2u)) return (e - w) / 2;
    return 0;
}

SVColorValue ValueOf(const ZTRGBColor& c) { return SVColorValue{c.GetRed(), c.GetGreen(), c.GetBlue()}; }

// GDI+ writes four-byte pixels over the colour plane: only images of three colours and alpha at one byte
// a channel have that plane; every other layout takes the coverage path.
bool TakesGdiplus(const ZTVOffscreen* target) {
    // A null target answers false as well and so goes on to the coverage path.
    return target && target->GetChannelOrder() == 33 && target->GetChannelDepth() == 1;
}

// Draws the string into each block of area straight over the target's colour bytes.
void DrawGdiplusBlocks(ZTVOffscreen& target, const SRect& area, const ZTString& text, GpFont* font,
                       const RectF& layout, GpStringFormat* format, GpBrush* brush, const SRect& clip) {
    // Declared before the bitmaps, which point into the locked pixels, so the lock outlasts each
    // of them.
    ZTVOffscreenAccessor accessor(&target);
    if (!accessor.Lock(1, area)) return;
    // With alpha kept, GDI+ blends into the fourth byte too; otherwise it treats that byte as
    // unused.
    const ::PixelFormat pixels = target.KeepsAlpha() ? PixelFormat32bppARGB : PixelFormat32bppRGB;
    ZTVBlockGetter blocks(&target, area, 1);
    for (SRect b; blocks.NextBlock(b);) {
        if (!accessor.PixelAddress(b.left, b.top)) continue;
        GpBitmap* bitmap = nullptr;
        // The bitmap wraps the block's own memory instead of copying it, so drawing lands directly
        // in the target and needs no copy back.
        if (GdipCreateBitmapFromScan0(b.right - b.left, b.bottom - b.top, accessor.GetImageRowBytes(), pixels,
                                      accessor.ColorAddress(), &bitmap) != Ok)
            continue;
        GpGraphics* graphics = nullptr;
        if (GdipGetImageGraphicsContext(bitmap, &graphics) == Ok) {
            // Shifts the origin so that the clip and the layout can stay in image coordinates: in
            // a block starting at 256, text at x 300 lands in column 44. It comes before the clip,
            // which GDI+ reads through the current transform.
            GdipTranslateWorldTransform(graphics, REAL(-b.left), REAL(-b.top), MatrixOrderPrepend);
            GdipSetClipRect(graphics, REAL(clip.left), REAL(clip.top), REAL(clip.right - clip.left),
                            REAL(clip.bottom - clip.top), CombineModeReplace);
            GdipDrawString(graphics, text.GetBuffer(), text.GetLength(), font, &layout, format, brush);
            // The graphics object draws on the bitmap and therefore goes first.
            GdipDeleteGraphics(graphics);
        }
        GdipDisposeImage(bitmap);
    }
}

GpSolidFill* MakeBrush(const ZTRGBColor& color, const ZTChannel& alpha) {
    GpSolidFill* brush = nullptr;
    // Packs alpha into the top byte, then red, green and blue: alpha 128 with full red is
    // 0x80FF0000. The caller deletes the brush, which stays null if creation fails.
    GdipCreateSolidFill(ARGB(alpha.Get8() << 24 | color.GetRed8() << 16 | color.GetGreen8() << 8 | color.GetBlue8()),
                        &brush);
    return brush;
}

} // namespace

void ZTFont::ZTLegacyFont::RasterizeText(ZTVOffscreen& target, const ZTString& text, const SSize& size,
                                         uint32_t flags) const {
    // Without a font handle or text the target is not even initialised and keeps its old content.
    if (!fontHandle || text.GetLength() == 0) return;
    // Forces one line, so line breaks in the text do not start a new one.
    const uint32_t format = ToDrawTextFormat(flags) | DT_SINGLELINE;
    CoverageWalk(fontHandle, target, size, [&](BlockCanvas& c, const SRect& b) {
        // DrawTextW does not support turned fonts, so vertical text goes through TextOutW. The
        // turned glyphs have their tops to the right, which puts the anchor on the image's right
        // edge.
        if (c.Vertical()) return TextOutW(c.dc(), size.width - b.left, -b.top, text.GetBuffer(), text.GetLength()) != 0;
        // The full image rectangle is shifted by the block's corner, so each block shows its own
        // piece of the same layout; for a block at 256 the rectangle starts at -256.
        RECT r{-b.left, -b.top, size.width - b.left, size.height - b.top};
        return DrawTextW(c.dc(), text.GetBuffer(), text.GetLength(), &r, format) != 0;
    });
}

void ZTFont::ZTLegacyFont::RasterizePositionedText(ZTVOffscreen& target, const ZTString& text, const SSize& size,
                                                   const std::vector<double>& positions) const {
    const int32_t n = text.GetLength();
    // Every unit needs an entry; with fewer positions than units nothing is drawn and the target
    // stays as it was.
    if (!fontHandle || n == 0 || positions.size() < size_t(n)) return;
    // Each character's place and advance, measured once: a block then draws only the characters that
    // meet it, not the whole run.
    struct SPlaced {
        char16_t units[2];
        // Place and advance are whole pixels along the writing direction.
        int32_t count, at, advance;
    };
    std::vector<SPlaced> placed;
    int32_t reach = 0;
    {
        // Lives only for the measuring loop; CoverageWalk opens a context of its own.
        ZTMeasuringDC dc(fontHandle);
        if (!dc.get()) return;
        double pen = 0;
        for (int32_t i = 0; i < n; ++i) {
            SPlaced p{{text.GetAt(i), 0}, 1, 0, 0};
            // A tab is drawn as a space. Other control characters are dropped without moving the
            // pen, but their entry in positions is still passed over.
            if (p.units[0] == 9) p.units[0] = 32;
            else if (p.units[0] < 32) continue;
            const double entry = positions[size_t(i)];
            // A surrogate takes the next unit with it, so the two are measured and drawn as one
            // character.
            if (p.units[0] >= 0xD800 && p.units[0] <= 0xDFFF && i + 1 < n) p.units[p.count++] = text.GetAt(i + 1);
            // With entries 10.6 and 0.0 and a first advance of 7, the first character is rounded
            // to 11 and the second follows at 18.
            const double at = entry == 0.0 ? pen : std::floor(entry + 0.5);
            p.at = int32_t(at);
            SIZE extent{};
            // The extent starts at zero, so a failed measurement counts as no advance.
            GetTextExtentPoint32W(dc.get(), p.units, p.count, &extent);
            p.advance = extent.cx;
            // Keeps the tallest line height, which serves below as the margin for ink outside the
            // advance.
            reach = std::max(reach, int32_t(extent.cy));
            pen = at + extent.cx;
            // Passes over the second unit of a pair, whose own position entry is not read.
            i += p.count - 1;
            placed.push_back(p);
        }
    }
    CoverageWalk(fontHandle, target, size, [&](BlockCanvas& c, const SRect& b) {
        const bool vertical = c.Vertical();
        // Bottom alignment puts the turned glyphs' bottom side, which faces left, on the anchor,
        // so vertical text starts from the image's left edge.
        const UINT align = vertical ? SetTextAlign(c.dc(), TA_BOTTOM) : 0;
        // Ink may reach past a character's advance (slants, overhangs): a line height on either side.
        const int32_t from = (vertical ? b.top : b.left) - reach, to = (vertical ? b.bottom : b.right) + reach;
        bool ok = true;
        for (const SPlaced& p : placed) {
            // The first failed output skips the remaining characters, and the false answer then
            // ends the walk.
            if (!ok) break;
            // For a block from 64 to 128 and a reach of 20 the window is 44 to 148: a character at
            // 30 with advance 10 ends at 40 and is skipped, with advance 20 it ends at 50 and is
            // drawn.
            if (p.at + p.advance < from || p.at > to) continue;
            ok = vertical ? TextOutW(c.dc(), -b.left, p.at - b.top, p.units, p.count) != 0
                          : TextOutW(c.dc(), p.at - b.left, -b.top, p.units, p.count) != 0;
        }
        // The canvas is used again for the next block, so its alignment is put back.
        if (vertical) SetTextAlign(c.dc(), align);
        return ok;
    });
}

void ZTFont::ZTLegacyFont::DrawTextInRect(ZTVOffscreen* target, float left, float top, float right, float bottom,
                                          const ZTString& text, uint32_t align, uint32_t flags,
                                          const ZTRGBColor& color, const ZTChannel& alpha, const SRect& clip) const {
    // The GDI+ font is required on both paths, including the coverage path that draws with GDI.
    if (!gdiplusFont) return;
    if (UsesGdiplus() && TakesGdiplus(target)) {
        // Edges are cut to whole pixels, and the extra one covers a fraction at the far side: 10.2
        // to 50.7 becomes 10 to 51. Returning here comes before any GDI+ object is made.
        SRect area{int32_t(left), int32_t(top), int32_t(right) + 1, int32_t(bottom) + 1};
        if (!area.Intersect(clip)) return;
        GpSolidFill* brush = MakeBrush(color, alpha);
        GpStringFormat* format = nullptr;
        GdipCreateStringFormat(0, LANG_NEUTRAL, &format);
        ApplyStringFormat(format, flags, vertical != 0, align);
        // The layout keeps the full rectangle although only the clipped area is drawn; laying out
        // in the smaller area would move aligned text.
        const RectF layout{left, top, right - left, bottom - top};
        DrawGdiplusBlocks(*target, area, text, gdiplusFont, layout, format, brush, clip);
        if (format) GdipDeleteStringFormat(format);
        if (brush) GdipDeleteBrush(brush);
        return;
    }
    const auto x0 = int32_t(left), y0 = int32_t(top);
    const int32_t width = int32_t(right) - x0, height = int32_t(bottom) - y0;
    int32_t ew = 0, eh = 0;
    // Leaves out the ellipsis bit to get the natural width, which decides whether the text has to
    // be shortened.
    GetTextExtent(text, flags & ~1u, ew, eh);
    auto mask = ZTVOffscreen::Create();
    int32_t sx = 0;
    // A mask as narrow as the rectangle makes DrawTextW shorten the text to fit, and no horizontal
    // offset is needed. Otherwise the mask holds the whole text and the offset aligns it: extent
    // 80 in width 100 at the far end gives -20.
    if ((flags & 1u) && width < ew) {
        RasterizeText(*mask, text, SSize{width, eh}, flags);
    } else {
        RasterizeText(*mask, text, SSize{ew, eh}, flags);
        sx = AlignOffset(align, ew, width, false);
    }
    const int32_t sy = AlignOffset(align, eh, height, true);
    ZTVOffscreen::DrawMaskScaled(target, x0, y0, 1.0, mask.get(), sx, sy, width, height, 0, ValueOf(color),
                                 alpha.Get8(), clip);
}

void ZTFont::ZTLegacyFont::DrawTextAt(ZTVOffscreen* target, float x, float y, const ZTString& text, uint32_t align,
                                      uint32_t flags, const ZTRGBColor& color, const ZTChannel& alpha,
                                      const SRect& clip) const {
    if (!gdiplusFont) return;
    if (UsesGdiplus() && TakesGdiplus(target)) {
        GpStringFormat* format = nullptr;
        GdipCreateStringFormat(0, LANG_NEUTRAL, &format);
        ApplyStringFormat(format, flags, vertical != 0, align);
        RectF box;
        uint32_t pixel = 0;
        GpBitmap* one = nullptr;
        GpGraphics* measuring = nullptr;
        // Measuring needs a graphics object, so one is made over a single local pixel; both are
        // released while that pixel still exists.
        if (GdipCreateBitmapFromScan0(1, 1, 4, PixelFormat32bppRGB, reinterpret_cast<BYTE*>(&pixel), &one) == Ok &&
            GdipGetImageGraphicsContext(one, &measuring) == Ok) {
            // An empty layout size sets no limit, so the string is measured at its full extent
            // from the given point.
            const RectF at{x, y, 0, 0};
            GdipMeasureString(measuring, text.GetBuffer(), text.GetLength(), gdiplusFont, &at, format, &box, nullptr,
                              nullptr);
        }
        if (measuring) GdipDeleteGraphics(measuring);
        if (one) GdipDisposeImage(one);
        SRect area{int32_t(box.X), int32_t(box.Y), int32_t(box.X + box.Width) + 1, int32_t(box.Y + box.Height) + 1};
        if (area.Intersect(clip)) {
            GpSolidFill* brush = MakeBrush(color, alpha);
            // The measured box also serves as the layout, so the text is drawn where it was
            // measured.
            DrawGdiplusBlocks(*target, area, text, gdiplusFont, box, format, brush, clip);
            if (brush) GdipDeleteBrush(brush);
        }
        if (format) GdipDeleteStringFormat(format);
        return;
    }
    int32_t ew = 0, eh = 0;
    GetTextExtent(text, flags, ew, eh);
    auto mask = ZTVOffscreen::Create();
    // The mask is exactly as large as the measured text, so its corner lands on x and y cut to
    // whole pixels.
    RasterizeText(*mask, text, SSize{ew, eh}, flags);
    ZTVOffscreen::DrawMaskScaled(target, int32_t(x), int32_t(y), 1.0, mask.get(), 0, 0, ew, eh, 0, ValueOf(color),
                                 alpha.Get8(), clip);
}

void ZTFont::ZTLegacyFont::RasterizeGlyph(ZTBitmap1Bit& bitmap, const char16_t* units, int32_t count,
                                          const SPoint& point, const SSize& size, int32_t penWidth) const {
    if (!fontHandle || !units || (count != 1 && count != 2)) return;
    try {
        // The bitmap gets its new size first; if that answers false or throws, no drawing is
        // tried.
        if (!bitmap.Allocate(size.width, size.height)) return;
    } catch (...) {
        return;
    }
    ZTMeasuringDC dc(fontHandle);
    if (!dc.get()) return;
    // One bit a pixel and the same size as the bitmap, so the result can be copied over at the
    // end.
    ZTTextSection section(dc.get(), size.width, size.height, 1);
    if (!section.Ready()) return;
    section.Clear();
    const bool vertical = dc.Vertical();
    const UINT align = vertical ? SetTextAlign(dc.get(), TA_BOTTOM) : 0;
    if (penWidth <= 0) {
        TextOutW(dc.get(), point.x, point.y, units, count);
    } else {
        // Between BeginPath and EndPath the text output only records the glyph's contours;
        // StrokePath then draws them with the pen and leaves the inside unfilled.
        BeginPath(dc.get());
        TextOutW(dc.get(), point.x, point.y, units, count);
        EndPath(dc.get());
        HPEN pen = CreatePen(PS_SOLID, penWidth, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(dc.get(), pen);
        StrokePath(dc.get());
        // The old pen goes back first, because a pen still selected must not be deleted.
        SelectObject(dc.get(), old);
        DeleteObject(pen);
    }
    section.CopyTo(bitmap);
    if (vertical) SetTextAlign(dc.get(), align);
}

// ---- Forwarders ----------------------------------------------------------------------------------------

void ZTFont::RasterizeText(ZTVOffscreen& target, const ZTString& text, const SSize& size, uint32_t flags) const {
    if (ZTLegacyFont* f = GetLegacyFont()) f->RasterizeText(target, text, size, flags);
}

void ZTFont::RasterizePositionedText(ZTVOffscreen& target, const ZTString& text, const SSize& size,
                                     const std::vector<double>& positions) const {
    if (ZTLegacyFont* f = GetLegacyFont()) f->RasterizePositionedText(target, text, size, positions);
}

void ZTFont::RasterizePositionedTextInRect(ZTVOffscreen& target, const ZTString& text, const SSize& size,
                                           const std::vector<double>& positions, const SRect& rect) const {
    SSize s = size;
    std::vector<double> moved(positions);
    if (m_style & kStyleVertical) {
        // Only the extent along the writing direction is limited to the rectangle; the other keeps
        // the given size.
        s.height = std::min(s.height, rect.bottom - rect.top);
        for (double& p : moved) p -= rect.top;
    } else {
        s.width = std::min(s.width, rect.right - rect.left);
        for (double& p : moved) p -= rect.left;
    }
    RasterizePositionedText(target, text, s, moved);
}

void ZTFont::RasterizeTextOversampled(ZTVOffscreen& target, const ZTString& text, int32_t n) const {
    ZTLegacyFont* f = GetLegacyFont();
    if (!f) return;
    int32_t w = 0, h = 0;
    f->GetTextExtent(text, 0, w, h);
    // A factor of 1 or less needs no reduction, and leaving here also keeps zero away from the
    // divisions below.
    if (n < 2) {
        f->RasterizeText(target, text, SSize{w, h}, 0);
        return;
    }
    // Rounds up to a multiple of the factor so that the reduction comes out even: width 50 at
    // factor 4 becomes 52 and is reduced to 13.
    w = n * ((w + n - 1) / n);
    h = n * ((h + n - 1) / n);
    auto large = ZTVOffscreen::Create();
    f->RasterizeText(*large, text, SSize{w, h}, 0);
    auto small = ZTVOffscreen::Create();
    // Takes depth and channel order from the large image, so the two differ only in size.
    small->InitKind(w / n, h / n, large->GetChannelDepth(), large->GetChannelOrder());
    ZTVOffscreen::StretchCopyTo(small, small->GetBounds(), large, large->GetBounds(), 0);
    // The caller's target is replaced only here, once the reduced image is complete.
    target.InitAs(*small);
}

void ZTFont::DrawTextAt(ZTVOffscreen* target, float x, float y, const ZTString& text, uint32_t align, uint32_t flags,
                        const ZTRGBColor& color, const ZTChannel& alpha, const SRect& clip) const {
    if (ZTLegacyFont* f = GetLegacyFont()) f->DrawTextAt(target, x, y, text, align, flags, color, alpha, clip);
}

void ZTFont::DrawTextInRect(ZTVOffscreen* target, float l, float t, float r, float b, const ZTString& text,
                            uint32_t align, uint32_t flags, const ZTRGBColor& color, const ZTChannel& alpha,
                            const SRect& clip) const {
    if (ZTLegacyFont* f = GetLegacyFont()) f->DrawTextInRect(target, l, t, r, b, text, align, flags, color, alpha, clip);
}

void ZTFont::RasterizeGlyph(ZTBitmap1Bit& bitmap, const char16_t* units, int32_t count, const SPoint& point,
                            const SSize& size) const {
    // A pen width of 0 selects the filled branch.
    if (ZTLegacyFont* f = GetLegacyFont()) f->RasterizeGlyph(bitmap, units, count, point, size, 0);
}

void ZTFont::RasterizeGlyphOutline(ZTBitmap1Bit& bitmap, const char16_t* units, int32_t count, const SPoint& point,
                                   const SSize& size, int32_t penWidth) const {
    // At least 1, because a width of 0 or less would select the filled glyph instead of the
    // outline.
    if (ZTLegacyFont* f = GetLegacyFont()) f->RasterizeGlyph(bitmap, units, count, point, size, std::max(penWidth, 1));
}

} // namespace Zantor
