/*
 * Turns a glyph, a matrix and a quality into an image that measures itself and paints itself at a
 * pen position. Drawing goes from the pen through a placement step (Place or Corner) to a coverage
 * bitmap and then to Blit, which paints it as a mask. GetImageRect uses the same placement step,
 * so the two have to change together. Rounded images snap to whole pixels and keep one bitmap,
 * while oversampled ones keep a four-times one-bit master and reduce it again when the
 * quarter-pixel phase changes. Glyph bounds have y up, so their top field is the lower edge and
 * bottom the upper one.
 */
#include "framework/document/text/ZTGlyphImage.h"

#include <algorithm>
#include <utility>

#include "framework/foundation/ZTMath.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTBitmap.h"
#include "framework/graphics/text/ZTBitmap1Bit.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// Where the vertical modes put a turned glyph across its line: a fixed share of the em below the centre.
constexpr double kTurnedBaselineShare = 0.12;

// Takes the matrix by value, so the image's own matrix stays at device size for advances and
// vertical origins.
SAffineMatrix TimesFour(SAffineMatrix m) {
    ScaleAffineRows(m, 4.0, 4.0);
    return m;
}

// The em extent that mode 2 centres the turned glyph on.
double EmExtent(const SAffineMatrix& m) { return m.d + m.ty; }

std::shared_ptr<ZTBitmap> CoverageOrNull(const std::shared_ptr<ZTBitmap1Bit>& bits) {
    return bits ? CoverageOfBitmap1Bit(*bits) : nullptr;
}

// The one blit of both orientations: the image rectangle cut to the clip, copied into an alpha-only image
// and drawn as a mask.
void Blit(ZTGraphicContext& context, int32_t x, int32_t y, const ZTBitmap& coverage, bool turned,
          const ZTRGBColor& color, const ZTChannel& opacity) {
    // A quarter turn swaps the sides; from here on the rectangle, the clip and the mask are all in
    // turned, on-screen axes.
    const int32_t w = turned ? coverage.GetHeight() : coverage.GetWidth();
    const int32_t h = turned ? coverage.GetWidth() : coverage.GetHeight();
    // The clip is in the same local coordinates as the pen positions; the mask draw adds the origin.
    SRect part{x, y, x + w, y + h};
    if (!part.Intersect(context.GetClipRect())) return;
    const int32_t pw = part.right - part.left, ph = part.bottom - part.top;
    auto mask = ZTVOffscreen::Create();
    mask->InitAlpha(pw, ph, 1);
    // The mask carries coverage only, so this colour is a filler; the glyph's colour and opacity
    // enter at DrawMask.
    const ZTRGBColor black;
    // The offsets count the columns and rows the clip cut off on the left and top: an image at x =
    // 10 under a clip starting at 14 is read from column 4. For the turned form they are counted
    // after the turn.
    if (turned) DrawCoverageBitmapRotated(*mask, 0, 0, pw, ph, coverage, part.left - x, part.top - y, black);
    else DrawCoverageBitmap(*mask, 0, 0, pw, ph, coverage, part.left - x, part.top - y, black);
    context.DrawMask(part.left, part.top, *mask, 0, 0, pw, ph, 0, color, opacity);
}

} // namespace

// One-bit and grey images.

ZTGlyphImageRounded::ZTGlyphImageRounded(std::shared_ptr<ZTGlyph> glyph, const SAffineMatrix& matrix)
    : m_glyph(std::move(glyph)), m_matrix(matrix) {}

SRectD ZTGlyphImageRounded::GetBounds() {
    if (!m_boundsFilled) {
        m_bounds = m_glyph->GetBounds(m_matrix);
        m_boundsFilled = true;
    }
    return m_bounds;
}

std::shared_ptr<ZTBitmap> ZTGlyphImageRounded::GetBitmap() {
    if (!m_bitmap) m_bitmap = RenderBitmap();
    return m_bitmap;
}

SPointD ZTGlyphImageRounded::GetVerticalOrigin() { return m_glyph->GetVerticalOrigin(m_matrix); }

// Pen and glyph offset are rounded separately, so a glyph keeps the same whole-pixel offset from
// its rounded pen wherever the pen falls. A null bitmap still gets a place, but with zero width
// and height. An unknown mode writes an empty rectangle and returns false.
bool ZTGlyphImageRounded::Place(int32_t mode, SPointD pen, const std::shared_ptr<ZTBitmap>& bitmap, SRect& out) {
    const int32_t w = bitmap ? bitmap->GetWidth() : 0;
    const int32_t h = bitmap ? bitmap->GetHeight() : 0;
    const SRectD b = GetBounds();
    switch (mode) {
    case 0: {
        const int32_t left = RoundToNearest(pen.x) + RoundToNearest(b.left);
        // b.top is the lower edge with y up, so subtracting it moves down the device. A pen at y =
        // 20 and a lower edge of -3 give bottom 23; a bitmap 10 rows high then starts at row 13.
        const int32_t bottom = RoundToNearest(pen.y) - RoundToNearest(b.top);
        out = SRect{left, bottom - h, left + w, bottom};
        return true;
    }
    case 1: {
        const SPointD v = GetVerticalOrigin();
        const SPointD a = m_glyph->GetAdvance(m_matrix);
        // Centres the advance on the pen: with v.x = 0, b.left = 2 and an advance of 20 the image
        // starts 8 pixels left of it. The terms are summed before rounding, so their fractions are
        // not rounded one by one.
        const int32_t left = RoundToNearest(pen.x) + RoundToNearest(v.x + b.left - a.x * 0.5);
        const int32_t top = RoundToNearest(pen.y) + RoundToNearest(v.y - a.y * 0.5);
        out = SRect{left, top, left + w, top + h};
        return true;
    }
    case 2: {
        const double e = EmExtent(m_matrix);
        // After the clockwise turn the glyph's lower edge faces left, so b.top sets the left side.
        // With e = 100 the baseline lies 50 - 12 = 38 pixels left of the pen, and a lower edge of
        // -20 moves the image's left side to 58.
        const int32_t left = RoundToNearest(pen.x) - RoundToNearest(e * 0.5 - e * kTurnedBaselineShare - b.top);
        const int32_t top = RoundToNearest(pen.y) + RoundToNearest(b.left);
        // Width and height trade places because the glyph is turned.
        out = SRect{left, top, left + h, top + w};
        return true;
    }
    default:
        out = SRect{0, 0, 0, 0};
        return false;
    }
}

// The size comes from the bitmap, so the first call renders the glyph even if it is never drawn.
// Place's result can be ignored because it fills r for an unknown mode as well.
SRect ZTGlyphImageRounded::GetImageRect(int32_t mode, SPointD pen) {
    SRect r;
    Place(mode, pen, GetBitmap(), r);
    return r;
}

void ZTGlyphImageRounded::Draw(ZTGraphicContext& context, int32_t mode, SPointD pen, ZTRGBColor color,
                               const ZTChannel& opacity) {
    const auto bitmap = GetBitmap();
    SRect r;
    if (!bitmap || !Place(mode, pen, bitmap, r)) return;
    // Only the corner is passed on: r already has the turned sides, and the blit works out the
    // same ones from the unturned bitmap.
    if (mode == 2) BlitGlyphCoverageRotated(context, r.left, r.top, *bitmap, color, opacity);
    else BlitGlyphCoverage(context, r.left, r.top, *bitmap, color, opacity);
}

std::shared_ptr<ZTBitmap> ZTGlyphImageMono::RenderBitmap() const {
    return CoverageOrNull(GetGlyph()->CreateMonoBitmap(GetMatrix()));
}

std::shared_ptr<ZTBitmap> ZTGlyphImageGray::RenderBitmap() const { return GetGlyph()->CreateGrayBitmap(GetMatrix()); }

ZTOutlineGlyphImageMono::ZTOutlineGlyphImageMono(std::shared_ptr<ZTGlyph> glyph, const SAffineMatrix& matrix,
                                                 double penWidth)
    : ZTGlyphImageMono(std::move(glyph), matrix), m_penWidth(penWidth) {}

std::shared_ptr<ZTBitmap> ZTOutlineGlyphImageMono::RenderBitmap() const {
    return CoverageOrNull(GetGlyph()->CreateOutlineBitmap(GetMatrix(), m_penWidth));
}

ZTOutlineGlyphImageGray::ZTOutlineGlyphImageGray(std::shared_ptr<ZTGlyph> glyph, const SAffineMatrix& matrix,
                                                 double penWidth)
    : ZTGlyphImageGray(std::move(glyph), matrix), m_penWidth(penWidth) {}

// ZTGlyph offers outlines as one-bit bitmaps only, so the coverage here is 0 or 255 without grey
// steps.
std::shared_ptr<ZTBitmap> ZTOutlineGlyphImageGray::RenderBitmap() const {
    return CoverageOrNull(GetGlyph()->CreateOutlineBitmap(GetMatrix(), m_penWidth));
}

// Oversampled images.

ZTGlyphImageGrayOversampling::ZTGlyphImageGrayOversampling(std::shared_ptr<ZTGlyph> glyph,
                                                           const SAffineMatrix& matrix)
    : m_glyph(std::move(glyph)), m_matrix(matrix) {}

SRectD ZTGlyphImageGrayOversampling::GetBounds() {
    if (!m_boundsFilled) {
        // Measured with the matrix the master is rendered with, then scaled back, so that
        // placement and master agree: an edge at 10 in the master is 2.5 device pixels.
        m_bounds = m_glyph->GetBounds(TimesFour(m_matrix));
        m_bounds = SRectD{m_bounds.left * 0.25, m_bounds.top * 0.25, m_bounds.right * 0.25, m_bounds.bottom * 0.25};
        m_boundsFilled = true;
    }
    return m_bounds;
}

std::shared_ptr<ZTBitmap1Bit> ZTGlyphImageGrayOversampling::GetBitmap() {
    if (!m_master) m_master = RenderMaster(TimesFour(m_matrix));
    return m_master;
}

std::shared_ptr<ZTBitmap1Bit> ZTGlyphImageGrayOversampling::RenderMaster(const SAffineMatrix& matrix4) const {
    return m_glyph->CreateMonoBitmap(matrix4);
}

SPointD ZTGlyphImageGrayOversampling::GetVerticalOrigin() { return m_glyph->GetVerticalOrigin(m_matrix); }

std::shared_ptr<ZTBitmap> ZTGlyphImageGrayOversampling::GetPhaseBitmap(SPointD fraction) {
    // Four phases per axis: fractions 0.30 and 0.45 both give 1 and share a bitmap. A fraction of
    // 1 gives 4, a shift by one whole cell, which the spare cell below leaves room for.
    const int32_t px = FloorWithTolerance(4.0 * fraction.x);
    const int32_t py = FloorWithTolerance(4.0 * fraction.y);
    // The phase fields start at 0, 0 before anything is reduced, so the bitmap has to be tested
    // too.
    if (m_phaseBitmap && m_phaseX == px && m_phaseY == py) return m_phaseBitmap;
    const auto master = GetBitmap();
    if (!master) return m_phaseBitmap;
    // Example: a master 10 bits wide gets W = 12 + 4 = 16, and even shifted by 4 it ends at bit
    // 14. Multiples of 4 also mean the reduction drops no columns or rows.
    const int32_t w = master->GetWidth(), h = master->GetHeight();
    // Room for the master at any phase, whole cells on both sides.
    const int32_t W = (w + 3) / 4 * 4 + 4, H = (h + 3) / 4 * 4 + 4;
    ZTBitmap1Bit shifted;
    shifted.Allocate(W, H);
    shifted.CopyRect(px, py, w, h, *master, 0, 0);
    // Each phase gets a new bitmap instead of overwriting the last, so one already handed out
    // keeps its pixels.
    m_phaseBitmap = ReduceBitmap4x4(shifted);
    m_phaseX = px;
    m_phaseY = py;
    return m_phaseBitmap;
}

bool ZTGlyphImageGrayOversampling::Corner(int32_t mode, SPointD pen, SPointD& corner) {
    const SRectD b = GetBounds();
    switch (mode) {
    case 0:
        // b.bottom is the upper edge with y up, so this is the image's top. Nothing is rounded
        // here, because Draw turns the fraction into a phase.
        corner = SPointD{pen.x + b.left, pen.y - b.bottom};
        return true;
    case 1: {
        const SPointD v = GetVerticalOrigin();
        const SPointD a = m_glyph->GetAdvance(m_matrix);
        corner = SPointD{pen.x + b.left + v.x - a.x * 0.5, pen.y + v.y - a.y * 0.5};
        return true;
    }
    case 2: {
        const double e = EmExtent(m_matrix);
        corner = SPointD{pen.x - e * 0.5 + e * kTurnedBaselineShare + b.top, pen.y + b.left};
        return true;
    }
    default:
        return false;
    }
}

SRect ZTGlyphImageGrayOversampling::GetImageRect(int32_t mode, SPointD pen) {
    SPointD c;
    if (!Corner(mode, pen, c)) return SRect{0, 0, 0, 0};
    const SRectD b = GetBounds();
    // A phase bitmap is the master's width rounded up to whole pixels plus one spare, and the
    // added 2 covers both. For bounds 2.5 wide this gives 4, the same as a 10-bit master shifted
    // and reduced.
    const int32_t sw = FloorWithTolerance(b.right - b.left + 2), sh = FloorWithTolerance(b.bottom - b.top + 2);
    const int32_t left = FloorWithTolerance(c.x), top = FloorWithTolerance(c.y);
    if (mode == 2) return SRect{left, top, left + sh, top + sw};
    return SRect{left, top, left + sw, top + sh};
}

void ZTGlyphImageGrayOversampling::Draw(ZTGraphicContext& context, int32_t mode, SPointD pen, ZTRGBColor color,
                                        const ZTChannel& opacity) {
    SPointD c;
    if (!Corner(mode, pen, c)) return;
    const int32_t left = FloorWithTolerance(c.x), top = FloorWithTolerance(c.y);
    // The whole part places the bitmap and the fraction picks its phase. Turned example with a
    // master 8 rows high: fx = 0.25 gives a row shift of 3 in a height of 12, leaving one clear
    // row at the bottom, which the turn puts on the left as a quarter pixel.
    const double fx = c.x - left, fy = c.y - top;
    // The turned image's own x runs down the device and its rows run against the device x.
    const auto phase = GetPhaseBitmap(mode == 2 ? SPointD{fy, 1.0 - fx} : SPointD{fx, fy});
    if (!phase) return;
    if (mode == 2) BlitGlyphCoverageRotated(context, left, top, *phase, color, opacity);
    else BlitGlyphCoverage(context, left, top, *phase, color, opacity);
}

ZTOutlineGlyphImageGrayOversampling::ZTOutlineGlyphImageGrayOversampling(std::shared_ptr<ZTGlyph> glyph,
                                                                         const SAffineMatrix& matrix,
                                                                         double penWidth)
    : ZTGlyphImageGrayOversampling(std::move(glyph), matrix), m_penWidth(penWidth) {}

std::shared_ptr<ZTBitmap1Bit> ZTOutlineGlyphImageGrayOversampling::RenderMaster(const SAffineMatrix& matrix4) const {
    return GetGlyph()->CreateOutlineBitmap(matrix4, m_penWidth);
}

// Factories, reduction and blits.

std::shared_ptr<ZTGlyphImage> CreateGlyphImage(std::shared_ptr<ZTGlyph> glyph, const SAffineMatrix& matrix,
                                               int32_t quality) {
    switch (quality) {
    case kGlyphImageDrawQualityMono:
        return std::make_shared<ZTGlyphImageMono>(std::move(glyph), matrix);
    case kGlyphImageDrawQualityGray:
        return std::make_shared<ZTGlyphImageGray>(std::move(glyph), matrix);
    case kGlyphImageDrawQualityGrayOversampling:
        return std::make_shared<ZTGlyphImageGrayOversampling>(std::move(glyph), matrix);
    case kGlyphImageDrawQualityAuto:
        // The smaller of the two entries decides, so a = 120 and d = 80 is oversampled. A matrix
        // whose a or d is zero or negative is oversampled at any size. The image reports the
        // quality chosen here, not Auto.
        if (std::min(matrix.a, matrix.d) < 100.0)
            return std::make_shared<ZTGlyphImageGrayOversampling>(std::move(glyph), matrix);
        return std::make_shared<ZTGlyphImageGray>(std::move(glyph), matrix);
    default:
        return nullptr;
    }
}

std::shared_ptr<ZTGlyphImage> CreateOutlineGlyphImage(std::shared_ptr<ZTGlyph> glyph, const SAffineMatrix& matrix,
                                                      double penWidth, int32_t quality) {
    switch (quality) {
    case kGlyphImageDrawQualityMono:
        return std::make_shared<ZTOutlineGlyphImageMono>(std::move(glyph), matrix, penWidth);
    case kGlyphImageDrawQualityGray:
        return std::make_shared<ZTOutlineGlyphImageGray>(std::move(glyph), matrix, penWidth);
    case kGlyphImageDrawQualityGrayOversampling:
    case kGlyphImageDrawQualityAuto:
        return std::make_shared<ZTOutlineGlyphImageGrayOversampling>(std::move(glyph), matrix, penWidth);
    default:
        return nullptr;
    }
}

std::shared_ptr<ZTBitmap> ReduceBitmap4x4(const ZTBitmap1Bit& source) {
    // Number of set bits in each four-bit value.
    static constexpr uint8_t kNibbleBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    const int32_t w = source.GetWidth() / 4, h = source.GetHeight() / 4;
    auto out = ZTBitmap::Create();
    if (!out->InitAlpha8(w, h)) return nullptr;
    const uint8_t* bits = source.GetBits();
    const int32_t rowBytes = source.GetRowBytes();
    for (int32_t j = 0; j < h; ++j) {
        uint8_t* o = out->PixelAddress(0, j);
        for (int32_t i = 0; i < w; ++i) {
            // One source byte holds two cells, the left one in its high half: byte 0xF3 adds 4 to
            // the even cell and 2 to the odd one.
            const int32_t shift = (i & 1) ? 0 : 4;
            uint32_t n = 0;
            for (int32_t r = 0; r < 4; ++r) n += kNibbleBits[(bits[(4 * j + r) * rowBytes + i / 2] >> shift) & 15];
            // n runs from 0 to 16, so the result fits a byte: 16 gives 255, 8 gives 127 and 1
            // gives 15.
            o[i] = uint8_t(n * 255 / 16);
        }
    }
    return out;
}

std::shared_ptr<ZTBitmap> CoverageOfBitmap1Bit(const ZTBitmap1Bit& source) {
    auto out = ZTBitmap::Create();
    if (!out->InitAlpha8(source.GetWidth(), source.GetHeight())) return nullptr;
    for (int32_t y = 0; y < source.GetHeight(); ++y) {
        uint8_t* o = out->PixelAddress(0, y);
        for (int32_t x = 0; x < source.GetWidth(); ++x) o[x] = source.GetPixel(x, y) ? 255 : 0;
    }
    return out;
}

void BlitGlyphCoverage(ZTGraphicContext& context, int32_t x, int32_t y, const ZTBitmap& coverage,
                       const ZTRGBColor& color, const ZTChannel& opacity) {
    Blit(context, x, y, coverage, false, color, opacity);
}

void BlitGlyphCoverageRotated(ZTGraphicContext& context, int32_t x, int32_t y, const ZTBitmap& coverage,
                              const ZTRGBColor& color, const ZTChannel& opacity) {
    Blit(context, x, y, coverage, true, color, opacity);
}

} // namespace Zantor
