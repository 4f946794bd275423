/*
 * Turns a canvas into pixels through four coordinate spaces: canvas, mipmap level, view and
 * target. SetCanvas attaches the composite mipmap and the layers; SetViewTransform then picks the
 * level, fixes the matrices between level and view and sizes the view image, so it must run before
 * PrepareView and Draw. Draw fills the surroundings, has RenderViewRect bring the touched view
 * blocks up to date and blits the result. RenderViewRect first lets CompositeLevelRect composite
 * the level pixels behind those blocks, then RenderViewBlock copies or resamples them. Rotation,
 * mirroring and zoom live wholly in the level-to-view matrix; between view and target there is
 * only an offset and the context's scale.
 */
#include "framework/document/render/ZTRender.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTPrecompositeListener.h"
#include "framework/document/render/LayerLockHold.h"
#include "framework/document/render/ZTLayerRender.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/render/ZTRenderVOffscreen.h"
#include "framework/foundation/ZTMath.h"
#include "framework/foundation/ZTParallelLoop.h"
#include "framework/graphics/color/ZTColorTranslation.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/raster/ZTAffine.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTTransformBlt.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/ZTVOffscreenPolygon.h"

namespace Zantor {

namespace {

// Atomic because the parallel jobs in RenderViewBlock read it while another thread may set it.
std::atomic<int32_t> g_renderSwitch{0};
// Sines and cosines of quarter turns come out as values like 6e-17 instead of 0, so matrix entries
// are compared with this tolerance and not exactly.
constexpr double kNear = 1e-8;
// Bits packed into the one integer that CompositeLevelRect hands to each CompositeLevelBlock job.
// If both mode bits are set, mode one wins there.
constexpr int32_t kFlagFirst = 1, kFlagSecond = 2, kFlagModeOne = 4, kFlagModeTwo = 8;

bool Near(double a, double b) { return std::fabs(a - b) <= kNear; }

SRect Moved(SRect rect, int32_t dx, int32_t dy) {
    rect.Offset(dx, dy);
    return rect;
}

// The level pixels a view rectangle needs. The corners are transformed and their bounds widened to
// whole pixels: with a view-to-level scale of 1.5, 1..3 becomes 1.5..4.5 and then 1..5. Under
// rotation the box also takes in level pixels beyond the rectangle's true footprint.
SRect EnclosingLevelRect(const double viewToLevel[6], const SRect& rect) {
    SRectD bounds;
    TransformedBounds(bounds, SRectD{double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)},
                      viewToLevel);
    return bounds.ToEnclosingRect();
}

void PutQuad(uint8_t quad[4], const ZTRGBColor& color) {
    quad[0] = uint8_t(color.GetBlue8());
    quad[1] = uint8_t(color.GetGreen8());
    quad[2] = uint8_t(color.GetRed8());
    quad[3] = 0;
}

// The 8-bit form of the level pixels under rect, for the resampling kernels.
std::shared_ptr<ZTVOffscreen> EightBitCopy(ZTVOffscreen& level, const SRect& rect) {
    auto copy = ZTVOffscreen::Create();
    // The copy keeps the level's full size although only rect is filled, so level coordinates, and
    // with them the view-to-level matrix, hold for it unchanged.
    copy->InitKind(level.GetWidth(), level.GetHeight(), 1, 33);
    ZTVOffscreenAccessor destination(copy.get()), source(&level);
    SRect area = rect;
    if (!area.Intersect(level.GetBounds()) || destination.Lock(1, area) != 1 || source.Lock(0, area) != 1) return copy;
    // No background is passed, so alpha survives the copy; the checkerboard is applied later by
    // the resampling, which needs the real alpha.
    CopyBlockWithBackground(destination, area, SPoint{0, 0}, source, nullptr);
    return copy;
}

} // namespace

void SetRenderSwitch(int32_t value) { g_renderSwitch.store(value); }
int32_t GetRenderSwitch() { return g_renderSwitch.load(); }

SRectD TransformRectBounds(const double matrix[6], const SRectD& rect) {
    SRectD out;
    return TransformedBounds(out, rect, matrix);
}

// The enclosing size depends on where the rectangle lies, the rounded one only on its side
// lengths: 0.4..10.6 gives 11 when enclosing (0..11) but 10 when rounded (10.2).
std::pair<int32_t, int32_t> RectSizeRounded(const SRectD& rect, int32_t enclosing) {
    if (enclosing) {
        const SRect r{int32_t(std::floor(rect.left)), int32_t(std::floor(rect.top)), int32_t(std::ceil(rect.right)),
                      int32_t(std::ceil(rect.bottom))};
        return {r.right - r.left, r.bottom - r.top};
    }
    return {RoundToNearest(rect.right - rect.left), RoundToNearest(rect.bottom - rect.top)};
}

// The translation in m[2] and m[5] is not examined, so a matrix passes whatever its shift.
int32_t IsTranslationOnly(const double m[6]) {
    return Near(m[0], 1.0) && Near(m[4], 1.0) && Near(m[1], 0.0) && Near(m[3], 0.0) ? 1 : 0;
}

// Absolute values let mirrored forms pass with the plain ones: {0, -1; 1, 0} counts as turned,
// {-1, 0; 0, 1} as straight.
int32_t IsUnitRightAngle(const double m[6]) {
    const double a = std::fabs(m[0]), b = std::fabs(m[1]), c = std::fabs(m[3]), d = std::fabs(m[4]);
    const bool straight = Near(a, 1.0) && Near(d, 1.0) && Near(b, 0.0) && Near(c, 0.0);
    const bool turned = Near(a, 0.0) && Near(d, 0.0) && Near(b, 1.0) && Near(c, 1.0);
    return straight || turned ? 1 : 0;
}

int32_t CopyBlockWithBackground(ZTVOffscreenAccessor& destination, const SRect& rect, const SPoint& offset,
                                ZTVOffscreenAccessor& source, const SRenderBackground* background) {
    const int32_t bytes = source.GetChannelBytes();
    if (destination.GetChannelBytes() != 1 || (bytes != 1 && bytes != 2)) return 0;
    // When both channel orders have a bit of 0x60 set, three separate colour channels are copied;
    // otherwise the source's first channel is spread over all three. The default order 33 is 0x21
    // and so has such a bit.
    const bool color = (source.GetChannelOrder() & 0x60) && (destination.GetChannelOrder() & 0x60);
    const bool checker = background && background->checkerFlag;
    // Two-byte channels are cut, not rounded: 0x80FF becomes 0x80, and full 0xFFFF still becomes
    // 0xFF.
    const auto high = [bytes](const uint8_t* at) {
        return bytes == 1 ? *at : uint8_t(*reinterpret_cast<const uint16_t*>(at) >> 8);
    };
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x) {
            // PixelAddress selects the pixel that AlphaAddress and ColorAddress then refer to, so
            // it has to be called first. Destination pixels without an address or without alpha
            // are skipped.
            if (!destination.PixelAddress(x + offset.x, y + offset.y)) continue;
            uint8_t* da = destination.AlphaAddress();
            uint8_t* dc = destination.ColorAddress();
            if (!da) continue;
            // A pixel the source holds no data for is transparent.
            const bool here = source.PixelAddress(x, y) && source.AlphaAddress();
            const uint8_t* sa = here ? source.AlphaAddress() : nullptr;
            const uint8_t* sc = here ? source.ColorAddress() : nullptr;
            *da = sa ? high(sa) : 0;
            if (dc) {
                // Missing source colour becomes white. Where the source has no pixel at all, alpha
                // is 0 too, so the white does not stand for opaque content.
                for (int32_t k = 0; k < 3; ++k) dc[k] = sc ? high(sc + (color ? k : 0) * bytes) : 0xFF;
                // The checker is positioned by destination coordinates, not by the rectangle, so
                // blocks drawn by separate jobs continue one pattern across their borders.
                if (checker) FlattenOnChecker(dc, da, x + offset.x, y + offset.y, *background);
            }
        }
    return 1;
}

// ---- the renderer ----

ZTRender::ZTRender() : m_layerRender(MakeLayerRender()), m_workerCount(GetDrawWorkerLimit()) {}

ZTRender::~ZTRender() = default;

std::shared_ptr<ZTLayerRender> ZTRender::MakeLayerRender() { return std::make_shared<ZTLayerRender>(); }

SRenderBackground ZTRender::MakeColorQuads(const SRenderColorSet& colors, int32_t checkerOn, int32_t backgroundOn) {
    SRenderBackground record;
    PutQuad(record.checkerColor[0], colors.checker1);
    PutQuad(record.checkerColor[1], colors.checker2);
    PutQuad(record.fillColor, colors.pasteboard);
    record.checkerShift = colors.checkerShift;
    record.checkerFlag = checkerOn;
    record.fillFlag = backgroundOn;
    return record;
}

// Picks the kernel from the requested kind and the residual scale, not the canvas zoom. Kind 0
// stays 0. Kind 1 gives 1 at 0.75, 3 at 0.5 and 3 at 1.5, while kind 3 gives 3 at 0.75 but 1 at
// 1.5. The test for 1.0 is exact, so a residual a hair off falls into a neighbouring case.
int32_t ZTRender::ChooseResampling(int32_t kind, double scale) {
    if (kind == 0) return 0;
    if (scale > 1.0) return kind == 3 ? 1 : 3;
    if (scale == 1.0) return 1;
    if (scale <= 0.5) return 3;
    return kind == 2 || kind == 3 ? 3 : 1;
}

// Must be called before the first SetViewTransform: the view image is created there once with
// these values, and later calls only resize it.
void ZTRender::SetViewPixelFormat(int32_t channelOrder, int32_t channelBytes) {
    m_channelOrder = channelOrder;
    m_channelBytes = channelBytes;
}

// A null canvas leaves the current attachment as it is. A canvas without a layer manager supplies
// only its kept composite mipmap.
void ZTRender::SetCanvas(const std::shared_ptr<ZTCanvas>& canvas) {
    if (!canvas) return;
    const auto manager = canvas->GetLayerManager();
    if (!manager) {
        m_compositeMipmap = canvas->GetKeptCompositeMipmap();
        return;
    }
    const auto root = manager->GetRoot();
    m_compositeMipmap = root ? root->GetRenderMipmap() : nullptr;
    // Manager, listener and colour management are held weakly, so the renderer does not keep them
    // alive; the manager and listener are locked again at each use and may be gone by then.
    m_layerManager = manager;
    m_listener = canvas->GetPrecompositeListener();
    m_colorManagement = canvas->GetColorManagement();
    m_translation = std::make_shared<ZTColorTranslation>();
    m_translation->SetModuleKind(m_translationMode);
    if (!m_colorManagement.expired()) m_translation->SetSource(m_colorManagement);
    m_layerRender->SetPrecompositeListener(m_listener);
}

void ZTRender::PrepareCanvas() {
    const auto manager = m_layerManager.lock();
    if (!manager) return;
    const auto root = manager->GetRoot();
    const auto current = manager->GetCurrentLayer();
    const auto base = MipmapLevelImage(m_compositeMipmap, 0);
    if (!root || !current || !base) return;
    // Level 0's bounds are the whole canvas, which is why level index 0 goes with them.
    m_layerRender->RefreshLayerImages(root, current, base->GetBounds(), 0, nullptr, 0);
}

// A negative m_maxLevel means no cap; otherwise a found level of 3 with a cap of 1 gives 1. The
// last existing level limits the result as well, so a mipmap without levels yields -1, as does
// having no mipmap.
int32_t ZTRender::ChooseLevel(double zoomPercent) const {
    if (!m_compositeMipmap) return -1;
    int32_t level = m_compositeMipmap->FindLevelForScale(zoomPercent);
    if (m_maxLevel >= 0 && m_maxLevel <= level) level = m_maxLevel;
    return std::min(level, m_compositeMipmap->GetLevelCount() - 1);
}

bool ZTRender::ComputeLevelTransform(double zoomPercent, double angleDegrees, int32_t mirrorHorizontal,
                                     int32_t mirrorVertical, int32_t& level, double m[6], double& residual) const {
    if (!m_compositeMipmap) return false;
    level = 0;
    const double identity[6] = {1, 0, 0, 0, 1, 0};
    std::copy(identity, identity + 6, m);
    // These defaults stand when no level can be chosen: the call still succeeds, with level 0, the
    // identity matrix and a residual of 1.
    residual = 1.0;
    const int32_t chosen = ChooseLevel(zoomPercent);
    if (chosen < 0) return true;
    level = chosen;
    const auto image = MipmapLevelImage(m_compositeMipmap, level);
    const double w = image ? image->GetWidth() : 0, h = image ? image->GetHeight() : 0;
    // The zoom still to be applied on top of the level's own reduction: at 30 percent with a level
    // scale of 0.5 the residual is 0.6.
    residual = (zoomPercent / 100.0) / MipmapLevelScale(level);
    const double sx = mirrorHorizontal ? -residual : residual, sy = mirrorVertical ? -residual : residual;
    for (int32_t k = 0; k < 3; ++k) m[k] *= sx, m[3 + k] *= sy;
    RotateAffine(m, angleDegrees);
    // Scaling, mirroring and rotation can push the image to negative coordinates, so the bounds
    // are shifted to start at 0,0. A level 100 wide, mirrored at residual 1, covers -100..0; m[2]
    // becomes 100, and x = 0 lands at 100 while x = 100 lands at 0.
    const SRectD bounds = TransformRectBounds(m, SRectD{0, 0, w, h});
    m[2] -= bounds.left;
    m[5] -= bounds.top;
    return true;
}

void ZTRender::SetViewTransform(double zoomPercent, double angleDegrees, int32_t mirrorHorizontal,
                                int32_t mirrorVertical) {
    int32_t level = 0;
    double m[6];
    double residual = 1.0;
    // Without a composite mipmap the previous level, matrices and view stay in force.
    if (!ComputeLevelTransform(zoomPercent, angleDegrees, mirrorHorizontal, mirrorVertical, level, m, residual)) return;
    m_level = level;
    std::copy(m, m + 6, m_levelToView);
    // The inverse is taken before either matrix is rounded, so it does not inherit the rounding of
    // the forward one.
    InvertAffine(m_levelToView, m_viewToLevel);
    RoundAffine(m_levelToView);
    RoundAffine(m_viewToLevel);
    m_residualScale = residual;
    const auto image = MipmapLevelImage(m_compositeMipmap, m_level);
    const double w = image ? image->GetWidth() : 0, h = image ? image->GetHeight() : 0;
    // With m_roundViewSize at 0 a partly covered edge pixel still gets a view pixel: a width of
    // 100.3 gives 101, while rounding gives 100.
    const auto [vw, vh] = RectSizeRounded(TransformRectBounds(m_levelToView, SRectD{0, 0, w, h}), m_roundViewSize == 0);
    if (!m_view) m_view = ZTRenderVOffscreen::Create(m_channelBytes, m_channelOrder);
    m_view->SetSize(vw, vh);
}

// Before a view exists the chosen level's image size stands in for it, and 0 by 0 when there is no
// image either.
std::pair<int32_t, int32_t> ZTRender::GetViewSize() const {
    if (m_view) return {m_view->GetWidth(), m_view->GetHeight()};
    if (const auto image = MipmapLevelImage(m_compositeMipmap, m_level)) return {image->GetWidth(), image->GetHeight()};
    return {0, 0};
}

// The offset to add to a scaled target position to get a view position; it centres the view in the
// target. An 800 by 600 view area in a 1000 by 700 target at scale 1 gives 400 - 500 = -100 and
// 300 - 350 = -50, so target x = 100 shows view x = 0. A positive scroll lowers the offset and
// moves the image right or down.
SPoint ZTRender::GetTargetOffset(const SRenderTarget& target, const SRect& viewArea, int32_t scrollX,
                                 int32_t scrollY) const {
    const double s = target.context ? target.context->GetScale() : 1.0;
    const SPoint centre{(viewArea.left + viewArea.right) >> 1, (viewArea.top + viewArea.bottom) >> 1};
    const SPointD middle{(target.area.left + target.area.right) / 2.0 * s, (target.area.top + target.area.bottom) / 2.0 * s};
    // Flooring keeps the offset a whole number of view pixels, so the image is not placed between
    // device pixels.
    const SPoint floored = middle.ToPointFloor();
    return SPoint{centre.x - floored.x - scrollX, centre.y - floored.y - scrollY};
}

SPointD ZTRender::ViewPointToTarget(const SRenderTarget& target, double x, double y) const {
    const double s = target.context ? target.context->GetScale() : 1.0;
    const auto [w, h] = GetViewSize();
    const SPoint o = GetTargetOffset(target, SRect{0, 0, w, h}, m_scroll.x, m_scroll.y);
    return SPointD{(x - o.x) / s, (y - o.y) / s};
}

// Exact counterpart of ViewPointToTarget: scale first, then offset. The scroll is part of the
// offset and therefore counts in view pixels, not target units.
SPointD ZTRender::TargetPointToView(const SRenderTarget& target, double x, double y) const {
    const double s = target.context ? target.context->GetScale() : 1.0;
    const auto [w, h] = GetViewSize();
    const SPoint o = GetTargetOffset(target, SRect{0, 0, w, h}, m_scroll.x, m_scroll.y);
    return SPointD{x * s + o.x, y * s + o.y};
}

// Only the corner goes through the offset; the sides are merely divided by the scale. That is
// enough because target and view never differ by a rotation.
SRectD ZTRender::ViewRectToTargetD(const SRenderTarget& target, const SRectD& rect) const {
    const double s = target.context ? target.context->GetScale() : 1.0;
    const SPointD p = ViewPointToTarget(target, rect.left, rect.top);
    return SRectD{p.x, p.y, p.x + (rect.right - rect.left) / s, p.y + (rect.bottom - rect.top) / s};
}

SRectD ZTRender::TargetRectToViewD(const SRenderTarget& target, const SRectD& rect) const {
    const double s = target.context ? target.context->GetScale() : 1.0;
    const SPointD p = TargetPointToView(target, rect.left, rect.top);
    return SRectD{p.x, p.y, p.x + (rect.right - rect.left) * s, p.y + (rect.bottom - rect.top) * s};
}

SRect ZTRender::ViewRectToTarget(const SRenderTarget& target, const SRect& rect) const {
    const SRectD r = ViewRectToTargetD(target, SRectD{double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)});
    // All four edges are floored, right and bottom too, so rectangles that share an edge still
    // share it afterwards, without a gap or overlap.
    return SRect{FloorWithTolerance(r.left), FloorWithTolerance(r.top), FloorWithTolerance(r.right),
                 FloorWithTolerance(r.bottom)};
}

SRect ZTRender::TargetRectToView(const SRenderTarget& target, const SRect& rect) const {
    const SRectD r = TargetRectToViewD(target, SRectD{double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)});
    return SRect{FloorWithTolerance(r.left), FloorWithTolerance(r.top), FloorWithTolerance(r.right),
                 FloorWithTolerance(r.bottom)};
}

SRect ZTRender::TargetRectToViewBounded(const SRenderTarget& target, const SRect& rect) const {
    SRect v = TargetRectToView(target, rect);
    // The scale is cut to an integer, so 1.5 counts as 1 and no snapping takes place.
    const int32_t k = int32_t(target.context ? target.context->GetScale() : 1.0);
    if (k != 1 && k > 0) {
        // Moves left and top down to multiples of k and moves right and bottom outward by the same
        // amount, so the original area stays covered. With k = 2, 5..9 becomes 4..10. The floor
        // keeps this right for negatives: -3 goes to -4, not -2.
        const auto snap = [k](int32_t value) { return int32_t(std::floor(double(value) / k)) * k; };
        const int32_t left = snap(v.left), top = snap(v.top);
        v.right += v.left - left;
        v.bottom += v.top - top;
        v.left = left;
        v.top = top;
    }
    const auto [w, h] = GetViewSize();
    if (!v.Intersect(SRect{0, 0, w, h}) || v.IsEmpty()) return SRect{0, 0, 0, 0};
    return v;
}

// Canvas coordinates are first reduced to the level and then go through its matrix: at level scale
// 0.5, canvas x = 200 enters the matrix as 100. Without a mipmap the point comes back unchanged.
SPointD ZTRender::CanvasPointToView(double x, double y) const {
    if (!m_compositeMipmap || m_level < 0) return SPointD{x, y};
    const double f = MipmapLevelScale(m_level);
    const double* m = m_levelToView;
    return SPointD{m[0] * x * f + m[1] * y * f + m[2], m[3] * x * f + m[4] * y * f + m[5]};
}

SRectD ZTRender::CanvasRectToViewBounds(const SRectD& rect) const {
    if (!m_compositeMipmap || m_level < 0) return rect;
    SRectD scaled = rect;
    scaled.Scale(MipmapLevelScale(m_level));
    return TransformRectBounds(m_levelToView, scaled);
}

SRect ZTRender::ViewRectToLevelRect(const SRect& rect) const { return EnclosingLevelRect(m_viewToLevel, rect); }

void ZTRender::GetCanvasToViewMatrix(double zoomPercent, double angleDegrees, int32_t mirrorHorizontal,
                                     int32_t mirrorVertical, double out[6]) const {
    int32_t level = 0;
    double m[6] = {1, 0, 0, 0, 1, 0};
    double residual = 1.0;
    // Changes no member, so a view other than the current one can be asked for. On failure the
    // outputs are left untouched, which makes the initial values above the result: level 0 and the
    // identity.
    ComputeLevelTransform(zoomPercent, angleDegrees, mirrorHorizontal, mirrorVertical, level, m, residual);
    const double f = MipmapLevelScale(level);
    const double scale[6] = {f, 0, 0, 0, f, 0};
    MultiplyAffine(out, scale, m);
    for (int32_t k = 0; k < 6; ++k) RoundToEightDecimals(out[k]);
}

void ZTRender::PrepareView(const SRenderTarget& target, const SRect& targetRect, int32_t keepPlacement, int32_t replace) {
    if (!m_view) return;
    // Uses the same bounded and snapped rectangle that Draw computes, so the prepared area matches
    // what Draw reads for the same target rectangle.
    const SRect v = TargetRectToViewBounded(target, targetRect);
    if (v.IsNotEmpty()) m_view->Prepare(v, keepPlacement, replace);
}

void ZTRender::DrawBackgroundOutside(const SRenderTarget& target, const SRect& area) {
    const auto [w, h] = GetViewSize();
    const SRect image = ViewRectToTarget(target, SRect{0, 0, w, h});
    SRect overlap = image;
    const ZTChannel opaque(uint8_t(255));
    if (!overlap.Intersect(area) || overlap.IsEmpty()) {
        target.context->FillRect(area.left, area.top, area.right, area.bottom, m_colors.pasteboard, opaque);
        return;
    }
    // Only the parts of the area outside the image are filled; the image's own rectangle is left
    // to the blit in Draw.
    for (const SRect& part : SubtractRect(overlap, area))
        target.context->FillRect(part.left, part.top, part.right, part.bottom, m_colors.pasteboard, opaque);
}

bool ZTRender::Draw(const SRenderTarget& target, const SRect& area) {
    if (!target.context || !m_compositeMipmap || !m_view) return false;
    SRect drawn = area;
    // An area that misses the target needs no drawing and counts as success.
    if (!drawn.Intersect(target.area) || drawn.IsEmpty()) return true;
    if (m_showBackground) DrawBackgroundOutside(target, drawn);
    const SRect v = TargetRectToViewBounded(target, area);
    bool ok = true;
    // A failure is remembered but does not stop the blit, so blocks that are already valid still
    // reach the target.
    if (v.IsNotEmpty()) ok = RenderViewRect(v, m_interpolation, m_drawOption);
    const SRect t = ViewRectToTarget(target, v);
    const double s = target.context->GetScale();
    // Sizes are cut to whole target units and multiplied back for the source. At scale 2 a width
    // of 101 gives 50 units, read from 100 view pixels, so the blit stays one to one.
    const int32_t w = int32_t((v.right - v.left) / s), h = int32_t((v.bottom - v.top) / s);
    const SPoint origin = m_view->GetOrigin();
    if (m_view->GetImage())
        target.context->DrawOffscreenScaled(t.left, t.top, w, h, *m_view->GetImage(), v.left - origin.x,
                                            v.top - origin.y, int32_t(s * w), int32_t(s * h), m_viewOpacity, m_blitMode);
    return ok;
}

bool ZTRender::RenderViewRect(const SRect& viewRect, int32_t interpolation, int32_t drawOption) {
    (void)drawOption;
    // The flag is tried once and not waited on: a second thread or a nested call gets false at
    // once instead of working on the same blocks.
    int32_t expected = 0;
    if (!m_spin.compare_exchange_strong(expected, 1)) return false;
    // Clears the flag on each way out, including the early returns below and an exception;
    // otherwise later calls would be refused.
    struct Release {
        std::atomic<int32_t>& spin;
        ~Release() { spin.store(0); }
    } release{m_spin};
    if (!m_view || !m_view->GetImage()) return false;
    std::vector<SRect> pending;
    SRect level{0, 0, 0, 0};
    const SPoint origin = m_view->GetOrigin();
    ZTVBlockGetter blocks = m_view->GetBlockGetter(viewRect, 1);
    SRect piece;
    while (blocks.NextBlock(piece)) {
        // The block getter works in coordinates of the view image, which holds the view from
        // origin onwards; validity is asked in view coordinates.
        const SRect r = Moved(piece, origin.x, origin.y);
        if (m_view->IsAreaValid(r)) continue;
        pending.push_back(r);
        // RenderViewBlock draws the whole used block even when viewRect touches just a part, so
        // the level area must cover the whole block.
        const SRect block = m_view->UsedRectOfBlock(m_view->BlockIndexAt(r.left, r.top));
        const SRect behind = EnclosingLevelRect(m_viewToLevel, block);
        if (level.IsEmpty()) level = behind;
        else level.Union(behind);
    }
    if (pending.empty()) return true;
    // The resampling kernels read neighbouring pixels; this is the same one-pixel margin that
    // RenderViewBlock adds before it locks its source.
    level.Inflate(1, 1);
    // A level the layers failed to bring up to date is not resampled: its view blocks stay pending.
    if (!CompositeLevelRect(level)) return false;
    std::atomic<int32_t> failed{0};
    ZTParallelLoop::For(int32_t(pending.size()), [&](int32_t i) {
        if (RenderViewBlock(pending, i, interpolation) == 0) failed.fetch_add(1);
    });
    return failed.load() == 0;
}

std::shared_ptr<ZTColorTranslation> ZTRender::TranslationForJobs() {
    if (!m_translationEnabled || !m_translation) return nullptr;
    // Prepared here, before the compositing jobs start, because they all share this one object.
    // Both change marks start at 1, so the first use prepares it; a null result means compositing
    // without translation.
    if (m_profileChanged || m_adjustmentsChanged) {
        m_translation->SetModuleKind(m_translationMode);
        m_translation->Prepare();
        m_profileChanged = m_adjustmentsChanged = 0;
    }
    return m_translation->IsPrepared() ? m_translation : nullptr;
}

bool ZTRender::CompositeLevelRect(const SRect& levelRect) {
    const auto manager = m_layerManager.lock();
    // Without layers there is nothing to composite, and the mipmap is shown as it is.
    if (!manager) return true;
    const auto image = MipmapLevelImage(m_compositeMipmap, m_level);
    const auto base = MipmapLevelImage(m_compositeMipmap, 0);
    if (!image) return true;
    const auto root = manager->GetRoot();
    if (m_ownMipmap) {
        const auto ownBase = MipmapLevelImage(m_ownMipmap, 0);
        const bool fits = m_ownComposite && base && ownBase && base->GetWidth() == ownBase->GetWidth() &&
                          base->GetHeight() == ownBase->GetHeight();
        // The renderer's own mipmap is valid only while own compositing is on and its base has the
        // canvas's size. It is taken off the root's list before being released, and a new one may
        // be built below.
        if (!fits) {
            if (root) root->RemoveDependentMipmap(m_ownMipmap);
            m_ownMipmap.reset();
        }
    }
    if (m_ownComposite && !m_ownMipmap && base) {
        auto ownBase = ZTVOffscreen::Create();
        ownBase->InitFrom(*base);
        m_ownMipmap = ZTMipmap::Create(nullptr);
        m_ownMipmap->ResetToBase(ownBase);
        m_ownMipmap->BuildLevels(base->GetWidth(), base->GetHeight(), false);
        // The new levels hold no composited pixels yet, so they are marked out of date and their
        // blocks are found stale below.
        m_ownMipmap->InvalidateLevels(false);
        if (root) {
            root->AddDependentMipmap(m_ownMipmap);
            root->PruneDependentMipmaps();
        }
    }
    auto target = image;
    // The own level takes precedence here and in RenderViewBlock. Both must choose alike, or one
    // image would be composited and another shown.
    if (const auto own = MipmapLevelImage(m_ownMipmap, m_level)) target = own;
    const double percent = MipmapLevelScalePercent(m_level);
    const SRect aligned = ZTVOffscreen::BlockAlignedRect(levelRect);
    // The listener is told before the layer images are refreshed and the blocks composited, and
    // even when the level turns out to be up to date.
    if (const auto listener = m_listener.lock())
        if (listener->IsActive()) listener->Notify(aligned.left, aligned.top, aligned.right, aligned.bottom, m_level, percent);
    const auto second = manager->GetCurrentLayer();
    // The layers' images have to be current before the blocks are built from them, so this runs
    // ahead of the parallel loop, and only if something in the aligned area is out of date.
    if (!target->IsRectClean(aligned.left, aligned.top, aligned.right, aligned.bottom) && root && second)
        m_layerRender->RefreshLayerImages(root, second, aligned, m_level, nullptr, 0);
    // Whole blocks only: a block is marked up to date by the compositing, so a part of one must not be.
    std::vector<SRect> stale;
    SRect area = levelRect;
    if (area.Intersect(target->GetBounds())) {
        ZTVBlockGetter blocks(target.get(), area, 1);
        SRect piece;
        while (blocks.NextBlock(piece)) {
            const int32_t index = target->BlockIndexAt(piece.left, piece.top);
            if (target->IsBlockClean(index)) continue;
            SRect whole = target->BlockRect(index);
            // Blocks at the right and bottom edge can reach past the image and are cut to it.
            whole.Intersect(target->GetBounds());
            stale.push_back(whole);
        }
    }
    if (stale.empty()) return true;
    const auto translation = TranslationForJobs();
    const int32_t flags = (m_firstFlag ? kFlagFirst : 0) | (m_secondFlag ? kFlagSecond : 0);
    std::atomic<int32_t> failed{0};
    const auto renderer = m_layerRender;
    const auto own = m_ownMipmap;
    ZTParallelLoop::For(int32_t(stale.size()), [&](int32_t i) {
        if (!CompositeLevelBlock(renderer, manager, stale, i, percent, translation, own, flags)) failed.fetch_add(1);
    });
    return failed.load() == 0;
}

// Runs inside a parallel job. It is static and gets what it needs as arguments, and each call has
// its own ZTBlockRender, so jobs share no working state through it.
bool ZTRender::CompositeLevelBlock(const std::shared_ptr<ZTLayerRender>& renderer,
                                   const std::shared_ptr<ZTLayerManager>& manager, const std::vector<SRect>& rects,
                                   int32_t index, double scalePercent,
                                   const std::shared_ptr<ZTColorTranslation>& translation,
                                   const std::shared_ptr<ZTMipmap>& own, int32_t flags) {
    const auto root = manager->GetRoot();
    const auto second = manager->GetCurrentLayer();
    ZTBlockRender render;
    const int32_t mode = (flags & kFlagModeOne) ? 1 : (flags & kFlagModeTwo) ? 2 : 0;
    try {
        renderer->Composite(root, second, rects[size_t(index)], render, scalePercent, translation, own,
                            flags & kFlagFirst ? 1 : 0, flags & kFlagSecond ? 1 : 0, mode);
        return true;
    } catch (const std::exception&) {
        // The block stays stale and the stage counts the failure, so the drawing reports it; the other
        // jobs go on.
        return false;
    }
}

uint32_t ZTRender::RenderViewBlock(const std::vector<SRect>& rects, int32_t index, int32_t interpolation) {
    const SRect r = rects[size_t(index)];
    if (m_view->IsAreaValid(r)) return 1;
    try {
        const SRect block = m_view->UsedRectOfBlock(m_view->BlockIndexAt(r.left, r.top));
        if (block.IsEmpty()) return 0;
        const SRect behind = EnclosingLevelRect(m_viewToLevel, block);
        // The widened rectangle is for reading only; the plain one decides further down whether
        // the block meets the level at all.
        SRect source = behind;
        source.Inflate(1, 1);
        std::shared_ptr<ZTVOffscreen> level = MipmapLevelImage(m_ownMipmap, m_level);
        if (!level) level = MipmapLevelImage(m_compositeMipmap, m_level);
        if (!level) return 0;
        SRect readable = source;
        if (!readable.Intersect(level->GetBounds())) readable = SRect{0, 0, 0, 0};
        const SPoint origin = m_view->GetOrigin();
        const SRenderBackground background = MakeColorQuads(m_colors, m_showBackground, m_showBackground);
        ZTVOffscreenAccessor write(m_view->GetImage().get());
        // The lock is in coordinates of the view image, hence the shift by its origin; the same
        // shift is passed on as offset while rectangles stay in view coordinates.
        if (write.Lock(1, Moved(block, -origin.x, -origin.y)) != 1) return 0;
        const SPoint offset{-origin.x, -origin.y};
        // View and level coordinates are equal in this case: ComputeLevelTransform moves the
        // bounds to 0,0, so an unturned, unmirrored view at residual 1 has no shift left, and
        // pixels can be copied under the same x and y.
        if (IsTranslationOnly(m_viewToLevel)) {
            ZTVOffscreenAccessor read(level.get());
            if (readable.IsNotEmpty() && read.Lock(0, readable) != 1) return 0;
            SRect copied = block;
            if (copied.Intersect(level->GetBounds()) &&
                CopyBlockWithBackground(write, copied, offset, read, &background) == 0)
                return 0;
        } else {
            // At a quarter turn or mirror of unit scale each view pixel falls on one level pixel,
            // so blending neighbours could only blur. The parameter is a copy, so other blocks are
            // not affected.
            if (IsUnitRightAngle(m_viewToLevel)) interpolation = 0;
            SRect meets = behind;
            if (!meets.Intersect(level->GetBounds()) || meets.IsEmpty()) {
                // A block wholly beside the level, as in the corners of a rotated view, gets the
                // pasteboard colour instead of being resampled.
                if (m_showBackground)
                    ZTVOffscreen::FillRect(m_view->GetImage().get(), Moved(block, -origin.x, -origin.y), m_colors.pasteboard,
                                           &m_viewOpacity);
            } else {
                // The kernels read one byte a channel: a deeper level is read through its 8-bit form.
                std::shared_ptr<ZTVOffscreen> eight = level;
                if (level->GetChannelDepth() != 1 || level->GetChannelOrder() != 33) eight = EightBitCopy(*level, readable);
                ZTVOffscreenAccessor read(eight.get());
                if (read.Lock(0, readable.IsNotEmpty() ? readable : SRect{0, 0, 1, 1}) != 1) return 0;
                const int32_t quality = ChooseResampling(interpolation, m_residualScale);
                // The second path needs both the process-wide switch and this renderer's own
                // setting.
                const int32_t variant = GetRenderSwitch() != 0 && m_alternateResampler != 0 ? 1 : 0;
                if (TransformBlt(&write, &block, &offset, &read, m_viewToLevel, m_residualScale, &background, quality, 0,
                                 m_resampleOption, 1, variant) == 0)
                    return 0;
            }
        }
        // The pixels are released before the block is declared valid, and the returns above skip
        // the mark, so a block that was not finished is tried again at the next drawing.
        write.Unlock();
        m_view->MarkBlockValid(block.left, block.top);
        return 1;
    } catch (const std::exception&) {
        // The block stays pending and is counted as failed, so the drawing reports it.
        return 0;
    }
}

} // namespace Zantor
