/*
 * Draws single dabs into a stroke mask or a work layer, either as circles and ellipses computed
 * from geometry or as tip images resampled upright, rotated or along a ribbon. Targets and stroke
 * parameters are set first; each dab then goes through BeginDab, which fixes m_clip and locks the
 * pixels, one shape routine, and EndDab. The shape routines walk the target block by block and
 * turn rows into spans, with coverage from 0 to 0x8000 for generated shapes and tip coordinates in
 * members for images. The area touched gathers in m_dirty until TakeDirtyRect collects it.
 */
#include "framework/document/brush/ZTBrushPlot.h"

#include <algorithm>
#include <cmath>

#include "framework/document/brush/BrushFixedPoint.h"
#include "framework/document/brush/ZTBrushBlur.h"
#include "framework/document/brush/ZTBrushColorAverage.h"
#include "framework/document/brush/ZTBrushHardnessEffect.h"
#include "framework/document/brush/ZTBrushPatternImage.h"
#include "framework/document/brush/ZTDrawBrushTexture.h"
#include "framework/foundation/ZTMath.h"
#include "framework/graphics/text/ZTBitmap.h"
#include "framework/graphics/text/ZTBitmap1Bit.h"
#include "framework/raster/ZTLuminance.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

// Dab geometry from a stroke may be anywhere; beyond this no image pixel is near and the rectangles
// stay inside 32 bits.
constexpr double kFar = 1073741824.0;

// Truncation alone would move negative values towards zero: -0.3 has to become -1 here, not 0.
int32_t FloorToInt(double v) { return BrushTruncToInt32(std::floor(v)); }
int32_t CeilToInt(double v) { return BrushTruncToInt32(std::ceil(v)); }

// Right and bottom are exclusive, so a range from 2.3 to 5.1 becomes 2 to 6 and covers pixels 2 to
// 5.
SRect Enclosing(double l, double t, double r, double b) {
    return SRect{FloorToInt(l), FloorToInt(t), CeilToInt(r), CeilToInt(b)};
}

bool Finite(double v) { return std::isfinite(v); }

// The sine and cosine of a whole-degree angle from the table.
void TableSinCos(int32_t degrees, double& S, double& C) { SinCosFromTable(double(degrees), S, C); }

int32_t WholeDegrees(double angle) {
    // Rounded first, then into the table's range.
    const int32_t a = BrushRoundToInt32(BrushTableDegrees(angle));
    // Rounding can lift 359.6 to 360, which has to fold back to 0.
    return a >= 360 ? a - 360 : a;
}

} // namespace

// The dab code calls the helpers through the raw pointers. Hardness, texture and blur may be null:
// the code tests for them and goes on without that effect.
ZTBrushPlot::ZTBrushPlot(const std::shared_ptr<ZTBrushHardnessEffect>& hardness,
                         const std::shared_ptr<ZTBrushColorAverage>& average,
                         const std::shared_ptr<ZTDrawBrushTexture>& texture, const std::shared_ptr<ZTBrushBlur>& blur,
                         const std::shared_ptr<ZTBrushComposite>& composite)
    : m_hardnessRef(hardness), m_hardnessEffect(hardness.get()), m_averageRef(average), m_average(average.get()),
      m_textureRef(texture), m_texture(texture.get()), m_blurRef(blur), m_blur(blur.get()), m_compositeRef(composite),
      m_composite(composite.get()) {}

ZTBrushPlot::~ZTBrushPlot() = default;

// Begins work on a new set of rasters. The dirty area is emptied as well, so the caller has to
// collect the area of earlier dabs before this call. Cached tip copies are kept.
void ZTBrushPlot::SetTargets(const std::shared_ptr<ZTVOffscreen>& source, const std::shared_ptr<ZTVOffscreen>& strokeMask,
                             const std::shared_ptr<ZTVOffscreen>& work, const std::shared_ptr<ZTBitmap1Bit>& selection,
                             int32_t selectionX, int32_t selectionY) {
    m_source = source;
    m_strokeMask = strokeMask;
    m_work = work;
    m_selection = selection;
    m_selectionX = selectionX;
    m_selectionY = selectionY;
    m_dirty = SRect{0, 0, 0, 0};
    m_maskAccessor.reset();
    m_workAccessor.reset();
    m_tipAccessor.reset();
}

void ZTBrushPlot::SetStrokeParameters(double hardness, const ZTRGBColor& color, int32_t maximum, int32_t mode,
                                      int32_t texture, int32_t keepMask, int32_t tableKind, int32_t tipSource) {
    m_hardness = hardness;
    m_tableKind = tableKind;
    // The table depends on hardness and kind alone, so it is set here for the stroke; each dab
    // then merely places and orients it.
    if (m_hardnessEffect) m_hardnessEffect->SetHardness(hardness, tableKind);
    // Blue, green, red is the order used for colours throughout, here in 8 bits.
    m_strokeColor[0] = int32_t(color.GetBlue8());
    m_strokeColor[1] = int32_t(color.GetGreen8());
    m_strokeColor[2] = int32_t(color.GetRed8());
    m_maximum = maximum;
    // Mixing is a special case of colour mode: kMixing sets both flags, and kMask sets neither.
    m_colorMode = mode != kMask ? 1 : 0;
    m_mixingMode = mode == kMixing ? 1 : 0;
    m_textureOn = texture;
    m_keepMask = keepMask;
    m_tipSource = tipSource;
}

void ZTBrushPlot::SetMixing(int32_t blurRadius, double mixColor, double mixAlpha) {
    m_blurRadius = blurRadius;
    // Fractions are held in fixed point with 0x8000 as 1, so 0.25 becomes 8192 and values outside
    // 0 to 1 are clamped.
    m_mixColor = std::clamp(BrushToFixed15(mixColor), 0, 0x8000);
    m_mixAlpha = std::clamp(BrushToFixed15(mixAlpha), 0, 0x8000);
}

void ZTBrushPlot::SetColor(const ZTRGBColor& color, const ZTChannel& alpha, int32_t sampleOnly) {
    if (m_colorMode) {
        if (sampleOnly) {
            // The colour and alpha of the previous call stay in place; just the flag changes, and
            // the next ordinary call clears it.
            m_sampleOnly = 1;
            return;
        }
        if (m_work && (m_work->GetChannelOrder() & 0x10)) {
            // On a gray layer all three entries receive the luminance, so any of them can serve as
            // the gray value. The added half turns truncation into rounding, and a luminance of 1
            // gives 65535.
            const double l = Luminance(color.GetRed(), color.GetGreen(), color.GetBlue(), 0xFFFFFFFF);
            m_color[0] = m_color[1] = m_color[2] = BrushTruncToInt32(l * 65535 + 0.50000001);
        } else {
            m_color[0] = int32_t(color.GetBlue16());
            m_color[1] = int32_t(color.GetGreen16());
            m_color[2] = int32_t(color.GetRed16());
        }
        m_colorAlpha = int32_t(alpha.Get16());
    } else {
        // Mask mode keeps 8-bit colour where colour mode keeps 16-bit, so m_color can be
        // interpreted only together with m_colorMode.
        m_color[0] = int32_t(color.GetBlue8());
        m_color[1] = int32_t(color.GetGreen8());
        m_color[2] = int32_t(color.GetRed8());
    }
    m_sampleOnly = 0;
}

// The width of the soft edge in pixels. It is capped at the radius so that the inner, fully
// covered radius cannot become negative: level 3 on a radius of 2 gives 2, not 3.5.
double ZTBrushPlot::AntiAliasWidth(double radius) const {
    switch (m_antiAlias) {
    case 1: return std::min(1.5, radius);
    case 2: return std::min(2.5, radius);
    case 3: return std::min(3.5, radius);
    default: return 0.0;
    }
}

void ZTBrushPlot::GrowDirty(const SRect& r) {
    if (r.IsEmpty()) return;
    // An empty m_dirty rests at the origin, so it is replaced instead of united; otherwise the
    // area could stretch to 0, 0.
    if (m_dirty.IsEmpty()) m_dirty = r;
    else m_dirty.Union(r);
}

// Collecting also clears, so each call reports just what was touched since the last one.
SRect ZTBrushPlot::TakeDirtyRect() {
    const SRect r = m_dirty;
    m_dirty = SRect{0, 0, 0, 0};
    return r;
}

void ZTBrushPlot::Reset() {
    m_source.reset();
    m_strokeMask.reset();
    m_work.reset();
    m_selection.reset();
    m_maskAccessor.reset();
    m_workAccessor.reset();
    m_tipAccessor.reset();
    m_tipImage.reset();
    m_tipCache.clear();
    // These raw pointers refer to the cached copy and to the tip image, so they have to go
    // together with the cache.
    m_tipBitmap = nullptr;
    m_tipKey = nullptr;
    m_tipKeyOwner.reset();
}

// ---- Set-up and tear-down of one dab ----

bool ZTBrushPlot::BeginDab(const SRect& dabRect, const SRect& clip, double opacity, double flow,
                           double textureDensity, bool sampleBlur) {
    // Values that are not numbers draw nothing.
    if (!Finite(opacity) || !Finite(flow)) return false;
    // Opacity and flow use the same scale as coverage: 0.5 becomes 16384 and 1 becomes 0x8000.
    m_opacity = std::clamp(BrushToFixed15(opacity), 0, 0x8000);
    m_flow = std::clamp(BrushToFixed15(flow), 0, 0x8000);
    m_clip = dabRect;
    if (!m_clip.Intersect(clip)) return false;
    // Mask mode accepts any layout. Colour mode needs a work layer and refuses one whose channel
    // order is 65.
    const bool layoutDrawn = !m_colorMode || (m_work && m_work->GetChannelOrder() != 65);
    if (!layoutDrawn) return false;
    // Blocks must receive their starting content before the dab writes to them, because
    // InitWorkBlock passes over a block that is already allocated. Mixing does the same step
    // inside SampleForMixing.
    if (m_colorMode && m_work && !m_mixingMode) PrepareWorkBlocks(m_clip);
    // In colour mode the stroke mask is written only when the stroke asks to keep it. A failed
    // lock leaves no accessor, and the dab continues without the mask.
    if (m_strokeMask && (!m_colorMode || m_keepMask)) {
        m_maskAccessor = std::make_unique<ZTVOffscreenAccessor>(m_strokeMask.get());
        if (!m_maskAccessor->Lock(1, m_clip)) m_maskAccessor.reset();
    }
    // The sample is taken before this dab draws, so it shows the layer as the earlier dabs left
    // it.
    if (m_mixingMode && sampleBlur) SampleForMixing(m_clip);
    if (m_work) {
        m_workAccessor = std::make_unique<ZTVOffscreenAccessor>(m_work.get());
        if (!m_workAccessor->Lock(1, m_clip)) m_workAccessor.reset();
    }
    if (m_textureOn && m_texture) m_texture->Begin(textureDensity, m_flow);
    return true;
}

// The plot routines call this after a refused BeginDab too, so the texture's End can run without a
// Begin before it.
void ZTBrushPlot::EndDab() {
    if (m_textureOn && m_texture) m_texture->End();
    m_maskAccessor.reset();
    m_workAccessor.reset();
    m_tipAccessor.reset();
}

// Gives a block of the work layer its first content: the source's pixels widened to 16 bits, or
// else the source's initial alpha. An allocated block already holds drawing and is left alone,
// which makes repeated calls harmless.
void ZTBrushPlot::InitWorkBlock(int32_t x, int32_t y) {
    if (!m_work || m_work->IsBlockAllocatedAt(x, y)) return;
    const int32_t index = m_work->BlockIndexAt(x, y);
    if (index < 0) return;
    SRect block = m_work->BlockRect(index);
    // Blocks at the right and bottom can reach past the raster, so the loops below run over the
    // part inside it.
    block.Intersect(m_work->GetBounds());
    const int32_t order = m_work->GetChannelOrder();
    const int32_t colors = (order & 0x20) ? 4 : (order & 0x10) ? 1 : 0;
    ZTVOffscreenAccessor target(m_work.get());
    // Direct copying needs an 8-bit source, a 16-bit work layer and the same channel order. In
    // other cases the block gets at most the initial alpha.
    if (m_source && m_source->IsBlockAllocatedAt(x, y) && m_source->GetChannelDepth() == 1 &&
        m_source->GetChannelOrder() == order && m_work->GetChannelDepth() == 2) {
        ZTVOffscreenAccessor source(m_source.get());
        if (!source.Lock(0, block) || !target.Lock(1, block)) return;
        for (int32_t row = block.top; row < block.bottom; ++row) {
            if (!source.PixelAddress(block.left, row) || !target.PixelAddress(block.left, row)) continue;
            const uint8_t* sa = source.AlphaAddress();
            const uint8_t* sc = source.ColorAddress();
            auto* ta = reinterpret_cast<uint16_t*>(target.AlphaAddress());
            auto* tc = reinterpret_cast<uint16_t*>(target.ColorAddress());
            for (int32_t i = 0, n = block.right - block.left; i < n; ++i) {
                const uint8_t a = sa[i];
                if (colors == 0) {
                    // Multiplying by 257 maps 0 to 255 exactly onto 0 to 65535: 128 becomes 32896
                    // and 255 becomes 65535.
                    ta[i] = uint16_t(a * 257);
                    continue;
                }
                // Fully transparent pixels keep what the new block holds, so the colour hidden
                // under a zero alpha is not carried over.
                if (a == 0) continue;
                ta[i] = uint16_t(a * 257);
                // Colour pixels are four channels apart but only three are copied; gray ones have
                // a single channel.
                for (int32_t c = 0; c < colors && c < 3; ++c) tc[i * colors + c] = uint16_t(sc[i * colors + c] * 257);
            }
        }
        return;
    }
    if (m_source && m_source->GetInitColor().DoInitialize) {
        // The 32-bit initial alpha is reduced to its upper 16 bits. Only alpha is filled in; the
        // colour channels are not written.
        const uint16_t a = uint16_t(m_source->GetInitAlpha32() >> 16);
        if (!target.Lock(1, block)) return;
        for (int32_t row = block.top; row < block.bottom; ++row) {
            if (!target.PixelAddress(block.left, row)) continue;
            auto* ta = reinterpret_cast<uint16_t*>(target.AlphaAddress());
            std::fill(ta, ta + (block.right - block.left), a);
        }
    }
}

void ZTBrushPlot::PrepareWorkBlocks(const SRect& rect) {
    if (!m_colorMode || !m_work) return;
    SRect r = rect;
    if (!r.Intersect(m_work->GetBounds())) return;
    ZTVBlockGetter blocks(m_work.get(), r, 1);
    SRect piece;
    while (blocks.NextBlock(piece)) InitWorkBlock(piece.left, piece.top);
}

// Seeds the blocks under the dab and then lets the blur read the layer. Without the seeding,
// blocks not yet drawn on would lack the source's pixels in the sample.
void ZTBrushPlot::SampleForMixing(const SRect& rect) {
    if (!m_work) return;
    SRect r = rect;
    if (r.Intersect(m_work->GetBounds())) {
        ZTVBlockGetter blocks(m_work.get(), r, 1);
        SRect piece;
        while (blocks.NextBlock(piece)) InitWorkBlock(piece.left, piece.top);
    }
    // The blur gets the rectangle as it came, not cut to the layer, and is called even when the
    // two do not overlap.
    if (m_blur) m_blur->Sample(*m_work, rect, m_blurRadius);
}

// ---- Generated dabs ----

void ZTBrushPlot::PlotDab(double cx, double cy, const SRect& clip, double radius, int32_t antiAlias, double thickness,
                          double angle, int32_t direction, double opacity, double flow, double textureDensity) {
    // A generated dab uses no tip, so the tip image and the cached copies are released. A tip dab
    // that follows has to build its copy again.
    m_tipImage.reset();
    m_tipBitmap = nullptr;
    m_tipCache.clear();
    m_tipKey = nullptr;
    m_tipKeyOwner.reset();
    if (!Finite(cx) || !Finite(cy) || !Finite(radius) || !(radius > 0) || std::fabs(cx) > kFar ||
        std::fabs(cy) > kFar || radius > kFar)
        return;
    m_cx = cx;
    m_cy = cy;
    m_radius = radius;
    m_antiAlias = antiAlias;
    SRect dabRect = Enclosing(cx - radius, cy - radius, cx + radius, cy + radius);
    // The soft circle tests pixels just beyond its computed edge, so the rectangle gets one pixel
    // of margin on each side.
    dabRect.Inflate(1, 1);
    if (!BeginDab(dabRect, clip, opacity, flow, textureDensity, true)) {
        EndDab();
        return;
    }
    bool draw = true;
    if (m_hardness < 0.99999999 && m_hardnessEffect) {
        m_hardnessOn = 1;
        // The soft-edged routines measure from cx - 0.5 and cy - 0.5, which puts pixel centres on
        // whole numbers; the hardness table is shifted to match.
        if (antiAlias) m_hardnessEffect->Place(cx - 0.5, cy - 0.5, radius);
        else m_hardnessEffect->Place(cx, cy, radius);
        // With no table nothing is drawn, but EndDab below still releases the locks.
        draw = m_hardnessEffect->HasTable();
    } else {
        m_hardnessOn = 0;
    }
    if (draw) {
        // A thickness of practically 1 takes the circle routines, which need no angle.
        if (thickness < 0.99999999) {
            m_elliptic = 1;
            PlotEllipticDab(m_clip, thickness, angle, direction);
        } else {
            m_elliptic = 0;
            if (antiAlias) PlotCircleAA(m_clip, AntiAliasWidth(radius));
            else PlotCircle(m_clip);
        }
    }
    EndDab();
}

void ZTBrushPlot::PlotCircle(const SRect& rect) {
    GrowDirty(rect);
    const double cx = m_cx, cyc = m_cy - 0.5, r2 = m_radius * m_radius;
    // The block walk follows the stroke mask when there is one, otherwise the work layer; this
    // choice is the same in all shape routines.
    ZTVBlockGetter blocks(m_strokeMask ? m_strokeMask.get() : m_work.get(), rect, 1);
    SRect b;
    while (blocks.NextBlock(b)) {
        for (int32_t i = b.top; i < b.bottom; ++i) {
            const double dy = i - cyc;
            const double g = r2 - dy * dy;
            if (g <= 0) continue;
            // Half the row's width, shortened by 0.4 so that barely touched end pixels drop out.
            // With centre 10, 10 and radius 3, row 10 has dy 0.5, a root of 2.958 and h = 2.558,
            // which fills pixels 7 to 12.
            const double h = std::max(std::sqrt(g) - 0.4, 0.0);
            // Rows that miss this block are dropped while still in floating point; the part beyond
            // the block belongs to another block.
            if (cx - h >= b.right || cx + h < b.left) continue;
            const int32_t first = std::max(b.left, BrushTruncToInt32(cx - h));
            const int32_t last = std::min(b.right - 1, BrushTruncToInt32(cx + h));
            if (first <= last) FillShapeSpan(first, last, i, 0x8000);
        }
    }
}

void ZTBrushPlot::PlotCircleAA(const SRect& rect, double w) {
    GrowDirty(rect);
    const double cx = m_cx, cxc = m_cx - 0.5, cyc = m_cy - 0.5, r = m_radius, r2 = r * r;
    const double ri = std::max(r - w, 0.0), ri2 = ri * ri;
    ZTVBlockGetter blocks(m_strokeMask ? m_strokeMask.get() : m_work.get(), rect, 1);
    SRect b;
    while (blocks.NextBlock(b)) {
        for (int32_t i = b.top; i < b.bottom; ++i) {
            const double dy = i - cyc, dy2 = dy * dy;
            if (!(dy2 < r2)) continue;
            const double s = std::sqrt(r2 - dy2);
            // One pixel more on each side than the truncated edge. Pixels that turn out to lie
            // beyond the radius simply get coverage 0 below.
            const int32_t outer0 = std::max(b.left, BrushTruncToInt32(cx - s) - 1);
            const int32_t outer1 = std::min(b.right, BrushTruncToInt32(cx + s) + 1);
            // With both ends at outer1 there is no full run, which holds for rows that miss the
            // inner circle.
            int32_t inner0 = outer1, inner1 = outer1;
            if (ri2 - dy2 > 0) {
                const double si = std::sqrt(ri2 - dy2);
                // The full run is clamped into the outer one, so it cannot leave the block or the
                // row buffer.
                inner0 = std::clamp(BrushTruncToInt32(cx - si) + 1, outer0, outer1);
                inner1 = std::clamp(BrushTruncToInt32(cx + si), inner0, outer1);
            }
            if (outer0 >= outer1) continue;
            // One row at a time: the fringe pixels by their distance, the inner run full.
            m_rowCoverage.resize(size_t(outer1 - outer0));
            // The pointer is shifted back by outer0 so that the row buffer can be indexed with the
            // pixel's own x.
            int32_t* cov = m_rowCoverage.data() - outer0;
            for (int32_t x = outer0; x < outer1; ++x) {
                if (x >= inner0 && x < inner1) {
                    cov[x] = 0x8000;
                    continue;
                }
                const double dx = x - cxc;
                const double dist = std::sqrt(dx * dx + dy2);
                if (dist == 0) {
                    cov[x] = 0x8000;
                    continue;
                }
                // Coverage falls linearly over the last w pixels: radius 10, width 1.5 and
                // distance 9.25 give 0.5, stored as 16384.
                const double v = (r - dist) / w;
                cov[x] = !(v > 0) ? 0 : v >= 1 ? 0x8000 : BrushTruncToInt32(v * 32768);
            }
            // The row array supplies the coverage here, in place of the single value that the
            // hard-edged calls pass.
            FillShapeSpan(outer0, outer1 - 1, i, 0, m_rowCoverage.data());
        }
    }
}

void ZTBrushPlot::PlotEllipticDab(const SRect& rect, double t, double angle, int32_t direction) {
    // Written as a negated test so that a thickness that is not a number is refused along with
    // those near zero.
    if (!(t >= 1e-8)) return;
    int32_t a = WholeDegrees(angle);
    if (direction) {
        a += 90;
        // The sum can reach 359 + 90 = 449, which folds to 89; a sum of exactly 360 is caught by
        // the second test.
        if (a > 360) a -= 360;
        if (a >= 360) a -= 360;
    }
    double S, C;
    TableSinCos(a, S, C);
    // The hardness falloff has to be turned and squeezed like the shape before any span is drawn.
    if (m_hardnessOn) m_hardnessEffect->SetOrientation(t, S, C);
    const double m = t * m_radius;
    double w = 0.0;
    if (m_antiAlias) w = std::min(m_antiAlias == 1 ? 1.5 : m_antiAlias == 2 ? 2.5 : 3.5, m);
    // When the short half-axis is hardly wider than the soft edge, the dab is drawn as a narrow
    // rectangle instead. Radius 20 with thickness 0.1 gives m = 2; at level 1 w is 1.5, and 2 is
    // below 2.75.
    if (m < w / 2 + 2) {
        // The half-length is cut by 0.8 pixels, or by a fifth for radii under 4. Radius 20 with m
        // = 2 gives L = 19.2 and H = 1.5.
        const double L = std::max(m_radius - 0.8, 0.8 * m_radius);
        const double H = std::max(m / 2, m - 0.5);
        double width = 0.0;
        if (m_antiAlias) width = (L - 0.75 < w + 1.5) ? std::max(L - 0.75, 0.0) : w + 1.5;
        PlotThinDab(rect, width, H, L, C, S);
    } else if (m_antiAlias) {
        PlotEllipseAA(rect, m, S, C, w);
    } else {
        PlotEllipse(rect, m, S, C);
    }
}

namespace {

// The row crossings of an ellipse with semi-axis m along (C, S) and r across it; false when the row misses.
struct SEllipse {
    // For a row at offset F, the horizontal offsets x of the outline solve P*x*x + 2*F*Q*x + F*F*R
    // - a*b = 0, and Discriminant is a quarter of that equation's discriminant. With m = 2, r = 5,
    // S = 0 and C = 1, row F = 0 gives P = 4, Q = 0 and a discriminant of 400, so x = -5 and 5. At
    // F = 2 it is 0 and the row just touches the outline.
    double a, b, P, Q, R;
    SEllipse(double m, double r, double S, double C) {
        a = m * m;
        b = r * r;
        P = C * C * a + S * S * b;
        Q = S * C * (b - a);
        R = C * C * b + S * S * a;
    }
    double Discriminant(double F) const { return (F * Q) * (F * Q) - (F * F * R - a * b) * P; }
};

} // namespace

void ZTBrushPlot::PlotEllipse(const SRect& rect, double m, double S, double C) {
    const SEllipse e(m, m_radius, S, C);
    if (!(e.P > 0)) return;
    // Only the spans actually drawn are gathered, so the dirty area can be smaller than the dab's
    // rectangle.
    SRect drawn{0, 0, 0, 0};
    ZTVBlockGetter blocks(m_strokeMask ? m_strokeMask.get() : m_work.get(), rect, 1);
    SRect b;
    while (blocks.NextBlock(b)) {
        for (int32_t i = b.top; i < b.bottom; ++i) {
            const double F = i - m_cy + 0.5;
            const double D = e.Discriminant(F);
            if (!(D > 0)) continue;
            const double sq = std::sqrt(D);
            const double K = m_cx - (sq + F * e.Q) / e.P;
            // The right crossing is moved in by about one pixel because the span's last pixel is
            // inclusive: crossings at 7.2 and 12.8 fill pixels 7 to 11.
            const double J = m_cx - (F * e.Q - sq) / e.P - 1.001;
            if (!(K <= b.right - 1 && J >= b.left)) continue;
            const int32_t first = K > b.left ? BrushTruncToInt32(K) : b.left;
            const int32_t last = J < b.right - 1 ? BrushTruncToInt32(J) : b.right - 1;
            if (first > last) continue;
            FillShapeSpan(first, last, i, 0x8000);
            const SRect span{first, i, last + 1, i + 1};
            if (drawn.IsEmpty()) drawn = span;
            else drawn.Union(span);
        }
    }
    GrowDirty(drawn);
}

void ZTBrushPlot::PlotEllipseAA(const SRect& rect, double m, double S, double C, double w) {
    const double r = m_radius;
    const SEllipse outer(m, r, S, C);
    // The fully covered part is an ellipse smaller by w on both axes. When an axis shrinks to 0
    // its discriminant is practically 0, and the rows take the branch without a full run.
    const SEllipse inner(std::max(m - w, 0.0), std::max(r - w, 0.0), S, C);
    if (!(outer.P > 0)) return;
    const double hx = std::sqrt(m * m * C * C + r * r * S * S);
    const double hy = std::sqrt(m * m * S * S + r * r * C * C);
    const double cyc = m_cy - 0.5;
    SRect box{FloorWithTolerance(m_cx - hx), FloorWithTolerance(cyc - hy), CeilToInt(m_cx + hx), CeilToInt(cyc + hy)};
    if (!box.Intersect(rect)) return;
    GrowDirty(box);
    ZTVBlockGetter blocks(m_strokeMask ? m_strokeMask.get() : m_work.get(), box, 1);
    SRect b;
    // Sets a single pixel; zero, negative or undefined coverage is skipped and anything above 1 is
    // capped.
    auto put = [&](int32_t x, int32_t i, double v) {
        if (!(v > 0)) return;
        FillShapeSpan(x, x, i, v >= 1 ? 0x8000 : BrushTruncToInt32(v * 32768));
    };
    while (blocks.NextBlock(b)) {
        for (int32_t i = b.top; i < b.bottom; ++i) {
            const double F = i - cyc;
            const double D = outer.Discriminant(F);
            if (!(D > 0)) continue;
            const double sq = std::sqrt(D);
            const double left = m_cx - (sq + F * outer.Q) / outer.P;
            const double right = m_cx - (F * outer.Q - sq) / outer.P;
            const double U = left + 0.5, O = right + 0.4999;
            const int32_t x0 = std::max(BrushTruncToInt32(U), b.left);
            const int32_t x1 = std::min(BrushTruncToInt32(O), b.right) - 1;
            if (x0 > x1) continue;
            const double Di = inner.P > 0 ? inner.Discriminant(F) : 0.0;
            // Comparing with 1 instead of 0 keeps rounding noise in a collapsed inner ellipse from
            // passing as a full run.
            if (Di > 1) {
                const double si = std::sqrt(Di);
                // Kept inside the outer span.
                const double il = std::clamp(m_cx - (si + F * inner.Q) / inner.P + 0.5, U, O);
                const double ir = std::clamp(m_cx - (F * inner.Q - si) / inner.P + 0.4999, il, O);
                const int32_t full0 = BrushTruncToInt32(il), full1 = BrushTruncToInt32(ir);
                int32_t x = x0;
                // The left ramp, from the outer edge U to the inner edge il: with U = 10.5 and il
                // = 12.5, pixel 10 gets 0.5 / 3 and pixel 11 gets 1.5 / 3, and the full run starts
                // at pixel 12.
                for (; x <= x1 && x < full0; ++x) put(x, i, (x + 1 - U) / (il - U + 1));
                // The run is also cut at x1, the last pixel of this block, so the rest is left to
                // the neighbouring block.
                const int32_t runEnd = std::min(x1, full1 - 1);
                if (x <= runEnd) {
                    FillShapeSpan(x, runEnd, i, 0x8000);
                    x = runEnd + 1;
                }
                for (; x <= x1; ++x) put(x, i, (O - x - 1) / (O - ir + 1));
            } else {
                const double d = F < 0 ? F + hy + 0.5 : hy - F - 0.5;
                if (d < 0) continue;
                const double p = w > 0 ? std::min(1.0, d / w) : 1.0;
                const double quarter = (O - U) / 4;
                // Without a full run, coverage rises to one peak and falls again. Keeping the peak
                // in the middle half of the row leaves both ramps some length, and p lowers the
                // whole row.
                const double peak = std::clamp((left + right) / 2 + 0.5, U + quarter, O - quarter);
                const int32_t split = BrushTruncToInt32(peak);
                for (int32_t x = x0; x <= x1; ++x) {
                    if (x < split) put(x, i, (x + 1 - U) * p / (peak - U + 1));
                    else put(x, i, (O - x - 1) * p / (O - peak + 1));
                }
            }
        }
    }
}

void ZTBrushPlot::PlotThinDab(const SRect& rect, double w, double H, double L, double C, double S) {
    const double cx = m_cx, cy = m_cy - 0.5;
    // Across the dab (H) along (S, C), along it (L) along (-C, S).
    const double ax = S * H, ay = C * H, lx = -C * L, ly = S * L;
    // The corners go round the rectangle, so entry k and the next one always form a side; the edge
    // loop relies on that order.
    const double px[4] = {cx + ax + lx, cx + ax - lx, cx - ax - lx, cx - ax + lx};
    const double py[4] = {cy + ay + ly, cy + ay - ly, cy - ay - ly, cy - ay + ly};
    SRect box = Enclosing(*std::min_element(px, px + 4), *std::min_element(py, py + 4), *std::max_element(px, px + 4),
                          *std::max_element(py, py + 4));
    if (!box.Intersect(rect)) return;
    GrowDirty(box);
    ZTVBlockGetter blocks(m_strokeMask ? m_strokeMask.get() : m_work.get(), box, 1);
    SRect b;
    while (blocks.NextBlock(b)) {
        for (int32_t i = b.top; i < b.bottom; ++i) {
            double lo = 0, hi = 0;
            int32_t found = 0;
            for (int32_t k = 0; k < 4; ++k) {
                const double x0 = px[k], y0 = py[k], x1 = px[(k + 1) & 3], y1 = py[(k + 1) & 3];
                // Level sides are skipped because they would divide by zero; the sides next to
                // them supply the same end points.
                if (std::fabs(y1 - y0) <= 1e-8) continue;
                if (i < std::min(y0, y1) || i > std::max(y0, y1)) continue;
                const double x = x0 + (i - y0) * (x1 - x0) / (y1 - y0);
                // A row through a corner finds that point twice, which does no harm here as just
                // the smallest and largest x are kept.
                if (!found++) lo = hi = x;
                else {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
            }
            if (found < 2) continue;
            if (!m_antiAlias) hi -= 1;
            // Partial coverage at the ends belongs to the dab's real edges. Where the row is
            // merely cut by a block border the pixel keeps its value, or seams would show between
            // blocks.
            const bool clippedLeft = lo < b.left, clippedRight = hi > b.right - 1;
            const int32_t first = FloorWithTolerance(std::max(lo, double(b.left)));
            const int32_t last = FloorWithTolerance(std::min(hi, double(b.right - 1)));
            if (first > last) continue;
            if (!m_antiAlias) {
                FillShapeSpan(first, last, i, 0x8000);
                continue;
            }
            for (int32_t x = first; x <= last; ++x) {
                // The pixel's distance from the centre measured along the dab, which decides how
                // far it lies inside the tapered ends.
                const double d = std::fabs((x + 0.5 - cx) * -C + (i - cy) * S);
                if (d >= L) continue;
                // Coverage fades over the last w pixels: L = 19.2, w = 3 and d = 17.7 give 0.5. A
                // width of 0 never reaches the division, since d is below L here.
                double c = d <= L - w ? 1.0 : (L - d) / w;
                if (x == first && !clippedLeft) c *= std::clamp(x + 1 - lo, 0.0, 1.0);
                if (x == last && !clippedRight) c *= std::clamp(hi - x, 0.0, 1.0);
                const int32_t v = BrushTruncToInt32(c * 32768);
                if (v > 0) FillShapeSpan(x, x, i, std::min(v, 0x8000));
            }
        }
    }
}

// ---- Tip dabs ----

bool ZTBrushPlot::UseTip(const std::shared_ptr<ZTBrushPatternImage>& tip, double size, int32_t kind, bool ribbonWidth,
                         double& levelScale) {
    if (!tip) return false;
    // Some kinds return the full-size image without setting the scale, so it has to start at 1.
    levelScale = 1.0;
    auto image = ribbonWidth ? tip->GetImageForRibbon(size, ribbonWidth, kind, levelScale)
                             : tip->GetImageForDabSize(size, kind, levelScale);
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) return false;
    m_tipImage = image;
    m_tipLayout = (m_tipSource && m_colorMode) ? 1 : image->GetChannelOrder();
    m_tipWidth = image->GetWidth();
    m_tipHeight = image->GetHeight();
    // The largest fixed-point coordinate still inside the last pixel: a width of 4 gives 131071,
    // which shifts down to column 3.
    m_maxU = int64_t(m_tipWidth) * 0x8000 - 1;
    m_maxV = int64_t(m_tipHeight) * 0x8000 - 1;
    SetTipSource(*image, tip);
    return true;
}

// Prepares one of two ways to read the tip: locking the raster in place, or copying it once into a
// bitmap that later dabs reuse. FetchTip makes the same choice by m_tipSource, so that setting
// must not change between the two.
void ZTBrushPlot::SetTipSource(ZTVOffscreen& image, const std::shared_ptr<ZTBrushPatternImage>& owner) {
    if (!m_tipSource) {
        m_tipAccessor = std::make_unique<ZTVOffscreenAccessor>(&image);
        if (!m_tipAccessor->LockAll(0)) m_tipAccessor.reset();
        return;
    }
    // The address alone does not identify a tip, as a new raster can take the place of a freed
    // one; the owner must still be alive too.
    if (m_tipBitmap && m_tipKey == &image && !m_tipKeyOwner.expired()) return;
    ZTBitmap* found = nullptr;
    for (const auto& e : m_tipCache)
        if (e.source == &image && !e.owner.expired()) found = e.bitmap.get();
    if (!found) {
        auto bitmap = ZTBitmap::Create();
        if (!bitmap->InitKind(image.GetWidth(), image.GetHeight(), image.GetChannelDepth(), image.GetChannelOrder()))
            throw std::bad_alloc();
        if (image.GetChannelOrder() == 1)
            CopyOffscreenAlphaToBitmap(*bitmap, 0, 0, image.GetWidth(), image.GetHeight(), image, 0, 0);
        else
            CopyOffscreenToBitmap(*bitmap, 0, 0, image.GetWidth(), image.GetHeight(), image, 0, 0);
        found = bitmap.get();
        // The cache entry keeps the bitmap alive for the raw pixel pointers set below, which are
        // valid as long as the entry stays.
        m_tipCache.push_back(STipCacheEntry{bitmap, &image, owner});
    }
    m_tipBitmap = found;
    m_tipPixels = found->PixelAddress(0, 0);
    m_tipRowBytes = found->GetRowBytes();
    m_tipPixelBytes = found->GetBytesPerPixel();
    m_tipBitmapLayout = found->GetKind();
    m_tipKey = &image;
    m_tipKeyOwner = owner;
}

// Reads one tip pixel at a fixed-point position. False means that the position lies off the tip or
// has no pixels there; on a clamped axis the nearest edge pixel is used instead.
bool ZTBrushPlot::FetchTip(int64_t u, int64_t v, STexel& out) {
    if (u < 0 || u > m_maxU) {
        if (!m_clampU) return false;
        u = std::clamp<int64_t>(u, 0, m_maxU);
    }
    if (v < 0 || v > m_maxV) {
        if (!m_clampV) return false;
        v = std::clamp<int64_t>(v, 0, m_maxV);
    }
    // Coordinates carry 15 fraction bits, so 49152, which is 1.5 pixels, falls in column 1.
    const int32_t col = int32_t(u >> 15), row = int32_t(v >> 15);
    const int32_t layout = m_tipSource ? m_tipBitmapLayout : (m_tipImage ? m_tipImage->GetChannelOrder() : 1);
    out.c0 = out.c1 = out.c2 = 0;
    if (m_tipSource) {
        if (!m_tipPixels) return false;
        const int32_t depth = m_tipBitmap->GetBytesPerChannel();
        const uint8_t* p = m_tipPixels + size_t(row) * size_t(m_tipRowBytes) + size_t(col) * size_t(m_tipPixelBytes);
        // The top byte of a channel of two bytes is its second.
        const int32_t hi = depth - 1;
        // In the bitmap copy alpha follows the colour channels inside the pixel, while the
        // accessor below gives alpha and colour at separate addresses.
        if (layout & 0x20) {
            out.c0 = p[hi];
            out.c1 = p[depth + hi];
            out.c2 = p[2 * depth + hi];
            out.alpha = p[3 * depth + hi];
        } else if (layout & 0x10) {
            out.c0 = p[hi];
            out.alpha = p[depth + hi];
        } else {
            out.alpha = p[hi];
        }
        return true;
    }
    if (!m_tipAccessor || !m_tipAccessor->PixelAddress(col, row)) return false;
    const int32_t depth = m_tipAccessor->GetChannelBytes(), hi = depth - 1;
    out.alpha = m_tipAccessor->AlphaAddress()[hi];
    const uint8_t* c = m_tipAccessor->ColorAddress();
    if ((layout & 0x20) && c) {
        out.c0 = c[hi];
        out.c1 = c[depth + hi];
        out.c2 = c[2 * depth + hi];
    } else if ((layout & 0x10) && c) {
        out.c0 = c[hi];
    }
    return true;
}

void ZTBrushPlot::PlotTipDab(double cx, double cy, const SRect& clip, double size,
                             const std::shared_ptr<ZTBrushPatternImage>& tip, int32_t antiAlias, double thickness,
                             double angle, int32_t thicknessOnHeight, int32_t mirror, double opacity, double flow,
                             double textureDensity) {
    if (!Finite(cx) || !Finite(cy) || !Finite(size) || !(size > 0) || std::fabs(cx) > kFar || std::fabs(cy) > kFar ||
        size > kFar || !Finite(thickness))
        return;
    m_cx = cx;
    m_cy = cy;
    m_radius = size;
    m_antiAlias = antiAlias;
    m_hardnessOn = 0;
    m_elliptic = 0;
    // Half the diagonal of a square tip is about 1.414 times the size, so 1.5 leaves room for any
    // rotation as long as thickness does not exceed 1.
    const SRect dabRect = Enclosing(cx - 1.5 * size, cy - 1.5 * size, cx + 1.5 * size, cy + 1.5 * size);
    // A dab wholly outside the clip is dropped here, before UseTip may have to copy an image.
    SRect probe = dabRect;
    if (!probe.Intersect(clip)) return;
    double levelScale = 1.0;
    if (!UseTip(tip, size, antiAlias, false, levelScale)) return;
    if (!BeginDab(dabRect, clip, opacity, flow, textureDensity, true)) {
        EndDab();
        return;
    }
    m_clampU = m_clampV = 0;
    m_twoByTwo = antiAlias ? 1 : 0;
    // The longer side of the chosen level spans twice the size, whichever level that is: size 25
    // on a level of 100 by 60 gives 0.5 and a dab of 50 by 30.
    const double s = size * 2 / std::max(m_tipWidth, m_tipHeight);
    const double sx = thicknessOnHeight ? s : s * thickness;
    const double sy = thicknessOnHeight ? s * thickness : s;
    const int32_t a = BrushRoundToInt32(angle);
    // Mirroring always takes the quad routine, since the upright one has no way to reverse the
    // tip. Angles that round to 0 or a full turn stay upright.
    if ((a != 0 && WholeDegrees(angle) != 0) || mirror) PlotTipRotated(m_clip, sx, sy, WholeDegrees(angle), mirror);
    else if (sx > 0 && sy > 0) PlotTipUpright(m_clip, sx, sy);
    EndDab();
}

void ZTBrushPlot::PlotTipUpright(const SRect& clip, double sx, double sy) {
    const double w = m_tipWidth, h = m_tipHeight;
    const double left = m_cx - w * sx / 2, top = m_cy - h * sy / 2;
    SRect rect = Enclosing(left, top, m_cx + w * sx / 2, m_cy + h * sy / 2);
    if (!rect.Intersect(clip)) return;
    GrowDirty(rect);
    // The step in the tip for one target pixel: a scale of 0.5 gives 65536, two tip pixels. With
    // anti-aliasing it is halved, because two samples are taken across each pixel.
    int64_t du = BrushTruncToInt64(32768 / sx);
    if (m_antiAlias) du = du / 2;
    const int64_t rowStep = BrushTruncToInt64(32768 / sy);
    // A single sample is taken at the pixel's centre; with several, the first lies on the pixel's
    // edge and the steps spread the others.
    const double o = m_antiAlias ? 0.0 : 0.5;
    ZTVBlockGetter blocks(m_strokeMask ? m_strokeMask.get() : m_work.get(), rect, 1);
    SRect b;
    while (blocks.NextBlock(b)) {
        // The start is worked out anew from each block's own corner, so no rounding error is
        // carried from block to block.
        const int64_t u0 = BrushTruncToInt64((b.left - left + o) / sx * 32768);
        int64_t v = BrushTruncToInt64((b.top - top + o) / sy * 32768);
        // The second row of samples lies half a target row lower.
        int64_t v2 = v + rowStep / 2;
        for (int32_t i = b.top; i < b.bottom; ++i, v += rowStep, v2 += rowStep) {
            m_u = u0;
            m_v = v;
            m_du = du;
            m_dv = 0;
            m_u2 = u0;
            m_v2 = v2;
            m_du2 = du;
            m_dv2 = 0;
            FillTipSpan(b.left, b.right - 1, i);
        }
    }
}

void ZTBrushPlot::PlotTipRotated(const SRect& clip, double sx, double sy, int32_t angle, int32_t mirror) {
    const double w = m_tipWidth, h = m_tipHeight;
    const double dx = w * sx / 2, dy = h * sy / 2;
    double S, C;
    TableSinCos(angle, S, C);
    const double cx = m_cx, cy = m_cy;
    // The corners follow the tip's outline, so neighbours in the array share an edge. Mirroring
    // just exchanges the two ends of u; the shape on the target is unchanged.
    const STipCorner corners[4] = {
        {cx - dx * S + dy * C, cy - dx * C - dy * S, mirror ? w : 0, 0},
        {cx + dx * S + dy * C, cy + dx * C - dy * S, mirror ? 0 : w, 0},
        {cx + dx * S - dy * C, cy + dx * C + dy * S, mirror ? 0 : w, h},
        {cx - dx * S - dy * C, cy - dx * C + dy * S, mirror ? w : 0, h},
    };
    m_clampU = m_clampV = 0;
    PlotTipQuad(clip, corners, true);
}

// Fills a four-cornered area with the tip by finding where each pixel row crosses the edges and
// interpolating the tip coordinates between crossings. The corners must be given in order round
// the outline. halfStep moves the single sample to the middle of the pixel when there is no
// anti-aliasing.
void ZTBrushPlot::PlotTipQuad(const SRect& clip, const STipCorner c[4], bool halfStep) {
    double minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (int32_t k = 1; k < 4; ++k) {
        minX = std::min(minX, c[k].x);
        maxX = std::max(maxX, c[k].x);
        minY = std::min(minY, c[k].y);
        maxY = std::max(maxY, c[k].y);
    }
    if (!Finite(minX) || !Finite(maxX) || !Finite(minY) || !Finite(maxY)) return;
    SRect rect = Enclosing(minX, minY, maxX, maxY);
    if (!rect.Intersect(clip)) return;
    GrowDirty(rect);
    struct SEdge {
        double y0, y1, x0, u0, v0, dxdy, dudy, dvdy;
        bool horizontal;
    };
    SEdge edges[4];
    for (int32_t k = 0; k < 4; ++k) {
        const STipCorner& p = c[k];
        const STipCorner& q = c[(k + 1) & 3];
        // Each edge is stored from its upper end, so the offset t in a row is never negative and
        // the slopes are all per row downwards.
        const STipCorner& up = p.y <= q.y ? p : q;
        const STipCorner& lo = p.y <= q.y ? q : p;
        SEdge& e = edges[k];
        e.y0 = up.y;
        e.y1 = lo.y;
        e.x0 = up.x;
        e.u0 = up.u;
        e.v0 = up.v;
        e.horizontal = std::fabs(lo.y - up.y) <= 1e-8;
        if (!e.horizontal) {
            const double dy = lo.y - up.y;
            e.dxdy = (lo.x - up.x) / dy;
            e.dudy = (lo.u - up.u) / dy;
            e.dvdy = (lo.v - up.v) / dy;
        } else {
            e.dxdy = e.dudy = e.dvdy = 0;
        }
    }
    struct SCross {
        double x, u, v;
        int32_t edge;
    };
    // At most four crossings, ordered by x.
    auto order = [](SCross* x, int32_t n) {
        for (int32_t i = 1; i < n && i < 4; ++i)
            for (int32_t j = i; j > 0 && x[j].x < x[j - 1].x; --j) std::swap(x[j], x[j - 1]);
    };
    // The crossings of a row; pairs of spans or one span.
    auto crossings = [&](double y, SCross* out, int32_t only0, int32_t only1) {
        int32_t n = 0;
        for (int32_t k = 0; k < 4; ++k) {
            const SEdge& e = edges[k];
            // Both ends of an edge count as hits, so a row through a corner finds it twice. That
            // gives the three or four crossings which the span step sorts out.
            if (e.horizontal || y < e.y0 || y > e.y1) continue;
            if (only0 >= 0 && k != only0 && k != only1) continue;
            const double t = y - e.y0;
            out[n++] = SCross{e.x0 + t * e.dxdy, e.u0 + t * e.dudy, e.v0 + t * e.dvdy, k};
        }
        return n;
    };
    auto spans = [&](SCross* x, int32_t n, SCross pairs[2][2]) {
        if (n == 3) {
            // A corner on the row is found twice: one of the two goes.
            if (std::fabs(x[0].x - x[1].x) <= 1e-8) x[1] = x[2];
            n = 2;
            if (std::fabs(x[0].x - x[1].x) <= 1e-8) return 0;
        }
        order(x, n);
        if (n == 2) {
            pairs[0][0] = x[0];
            pairs[0][1] = x[1];
            return 1;
        }
        if (n == 4) {
            // Two corners on the same row each appear twice: 10, 10, 30, 30 is one span from 10 to
            // 30. Four distinct crossings such as 10, 15, 20, 30 come from a folded quad and give
            // two spans.
            if (std::fabs(x[0].x - x[1].x) <= 1e-8 && std::fabs(x[2].x - x[3].x) <= 1e-8) {
                pairs[0][0] = x[0];
                pairs[0][1] = x[3];
                return 1;
            }
            pairs[0][0] = x[0];
            pairs[0][1] = x[1];
            pairs[1][0] = x[2];
            pairs[1][1] = x[3];
            return 2;
        }
        return 0;
    };
    ZTVBlockGetter blocks(m_strokeMask ? m_strokeMask.get() : m_work.get(), rect, 1);
    SRect b;
    while (blocks.NextBlock(b)) {
        for (int32_t y = b.top; y < b.bottom; ++y) {
            SCross found[4];
            const int32_t n = crossings(double(y), found, -1, -1);
            SCross pairs[2][2];
            const int32_t count = n >= 2 ? spans(found, n, pairs) : 0;
            for (int32_t s = 0; s < count; ++s) {
                const SCross& l = pairs[s][0];
                const SCross& r = pairs[s][1];
                if (!(r.x > l.x) || r.x < b.left || l.x >= b.right) continue;
                const double width = r.x - l.x;
                const double dudx = (r.u - l.u) / width, dvdx = (r.v - l.v) / width;
                int32_t first;
                double u = l.u, v = l.v;
                if (l.x < b.left) {
                    first = b.left;
                    // Whole pixels are counted from the one where the span begins: from 3.7 to a
                    // block at 8 that is 5 steps, not 4.3. Otherwise the tip would shift at the
                    // block border.
                    const double steps = double(b.left) - std::trunc(l.x);
                    u += steps * dudx;
                    v += steps * dvdx;
                } else {
                    first = BrushTruncToInt32(l.x);
                }
                // The right crossing is exclusive, so 12.6 makes pixel 11 the last one.
                const int32_t last = (r.x < b.right ? BrushTruncToInt32(r.x) : b.right) - 1;
                if (first > last) continue;
                if (!m_antiAlias) {
                    if (halfStep) {
                        u += dudx / 2;
                        v += dvdx / 2;
                    }
                    m_u = BrushTruncToInt64(u * 32768);
                    m_v = BrushTruncToInt64(v * 32768);
                    m_du = BrushTruncToInt64(dudx * 32768);
                    m_dv = BrushTruncToInt64(dvdx * 32768);
                    m_twoByTwo = 0;
                } else {
                    m_u = BrushTruncToInt64(u * 32768);
                    m_v = BrushTruncToInt64(v * 32768);
                    // Half of 32768, because two samples are taken across each pixel.
                    m_du = BrushTruncToInt64(dudx * 16384);
                    m_dv = BrushTruncToInt64(dvdx * 16384);
                    // The second sample row: the same two edges half a row lower, else the outermost
                    // crossings of the others there.
                    SCross low[4];
                    int32_t m = crossings(y + 0.5, low, l.edge, r.edge);
                    // Below a corner one of the row's two edges may already have ended, so all
                    // edges are then tried.
                    if (m < 2) m = crossings(y + 0.5, low, -1, -1);
                    if (m >= 2) {
                        order(low, m);
                        const SCross& l2 = low[0];
                        const SCross& r2 = low[m - 1];
                        const double w2 = r2.x - l2.x;
                        // On a very narrow lower row the division would blow up, so the slope of
                        // the upper row is used.
                        const double du2 = w2 > 1e-8 ? (r2.u - l2.u) / w2 : dudx;
                        const double dv2 = w2 > 1e-8 ? (r2.v - l2.v) / w2 : dvdx;
                        // Measured from the same first pixel as the upper row, so both sample rows
                        // stay in step where the edge slants.
                        const double from = double(first) - l2.x;
                        m_u2 = BrushTruncToInt64((l2.u + from * du2) * 32768);
                        m_v2 = BrushTruncToInt64((l2.v + from * dv2) * 32768);
                        m_du2 = BrushTruncToInt64(du2 * 16384);
                        m_dv2 = BrushTruncToInt64(dv2 * 16384);
                    } else {
                        // With no usable crossings half a row lower, the second sample row repeats
                        // the first.
                        m_u2 = m_u;
                        m_v2 = m_v;
                        m_du2 = m_du;
                        m_dv2 = m_dv;
                    }
                    m_twoByTwo = 1;
                }
                FillTipSpan(first, last, y);
            }
        }
    }
}

void ZTBrushPlot::PlotRibbonDab(const SBrushRibbonDab& d) {
    m_hardnessOn = 0;
    m_elliptic = 0;
    m_antiAlias = d.antiAlias;
    const bool byWidth = d.orientation == 0 || d.orientation == 2;
    double levelScale = 1.0;
    if (!UseTip(d.tip, std::max(d.halfWidth1, d.halfWidth2), d.antiAlias, byWidth, levelScale)) return;
    double S1, C1, S2, C2;
    SinCosFromTable(BrushTableDegrees(d.angle1), S1, C1);
    SinCosFromTable(BrushTableDegrees(d.angle2), S2, C2);
    // The first two corners lie at the start of the piece and the last two at its end, each pair
    // half a width to either side. Their tip coordinates are filled in once the orientation is
    // known.
    STipCorner c[4] = {
        {d.x1 - d.halfWidth1 * S1, d.y1 + d.halfWidth1 * C1, 0, 0},
        {d.x1 + d.halfWidth1 * S1, d.y1 - d.halfWidth1 * C1, 0, 0},
        {d.x2 + d.halfWidth2 * S2, d.y2 - d.halfWidth2 * C2, 0, 0},
        {d.x2 - d.halfWidth2 * S2, d.y2 + d.halfWidth2 * C2, 0, 0},
    };
    for (const auto& k : c)
        if (!Finite(k.x) || !Finite(k.y) || std::fabs(k.x) > kFar || std::fabs(k.y) > kFar) return;
    // Positions along the stroke count pixels of the full-size image and have to be brought to the
    // chosen level: at a factor of 0.5, position 80 becomes 40.
    const double a = d.alongStart * levelScale, bEnd = d.alongEnd * levelScale;
    const double W = m_tipWidth, H = m_tipHeight;
    double along[4] = {a, a, bEnd, bEnd};
    double across[4];
    m_clampU = m_clampV = 0;
    // Orientations 0 and 2 run along the tip's height, 1 and 3 along its width, and the later two
    // run backwards. Only the axis along the stroke is clamped, so a sample just past its end
    // repeats the edge pixel instead of counting as off the tip.
    switch (d.orientation & 3) {
    case 0:
        across[0] = 0, across[1] = W, across[2] = W, across[3] = 0;
        m_clampV = 1;
        break;
    case 1:
        across[0] = H, across[1] = 0, across[2] = 0, across[3] = H;
        m_clampU = 1;
        break;
    case 2:
        for (double& v : along) v = H - v;
        across[0] = W, across[1] = 0, across[2] = 0, across[3] = W;
        m_clampV = 1;
        break;
    default:
        for (double& v : along) v = W - v;
        across[0] = 0, across[1] = H, across[2] = H, across[3] = 0;
        m_clampU = 1;
        break;
    }
    // Exchanging the across values at both ends mirrors the tip about the stroke's line without
    // changing its running direction.
    if (d.mirror) {
        std::swap(across[0], across[1]);
        std::swap(across[2], across[3]);
    }
    const bool alongIsV = (d.orientation & 1) == 0;
    for (int32_t k = 0; k < 4; ++k) {
        c[k].u = alongIsV ? across[k] : along[k];
        c[k].v = alongIsV ? along[k] : across[k];
    }
    SRect dabRect = Enclosing(std::min({c[0].x, c[1].x, c[2].x, c[3].x}), std::min({c[0].y, c[1].y, c[2].y, c[3].y}),
                              std::max({c[0].x, c[1].x, c[2].x, c[3].x}), std::max({c[0].y, c[1].y, c[2].y, c[3].y}));
    const int32_t clampU = m_clampU, clampV = m_clampV;
    // The false means that no blur sample is taken for a ribbon piece, so a mixing stroke draws
    // with the one taken last.
    if (!BeginDab(dabRect, d.clip, d.opacity, d.flow, d.textureDensity, false)) {
        EndDab();
        return;
    }
    m_clampU = clampU;
    m_clampV = clampV;
    PlotTipQuad(m_clip, c, false);
    // Cleared again so that the clamping of this ribbon does not carry over into later tip reads.
    m_clampU = m_clampV = 0;
    EndDab();
}

} // namespace Zantor
