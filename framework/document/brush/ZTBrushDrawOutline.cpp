// The stroke drawer's outline polygons, fills with their split composite, hairlines and whole-manager
// drawing.
#include <algorithm>
#include <cmath>

#include "framework/document/brush/ZTBrushDraw.h"
#include "framework/document/brush/ZTBrushOffscreenSet.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTDrawVectorFill.h"
#include "framework/document/vector/ZTFillStyle.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorObject.h"
#include "framework/document/vector/ZTVectorObjectList.h"
#include "framework/foundation/ZTMath.h"
#include "framework/raster/ZTLineWalk.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

constexpr double kTiny = 1e-8;
constexpr double kRoundHalf = 0.50000001;
// A thickness from here up counts as a full circle, for which rotation makes no difference.
constexpr double kAlmostOne = 0.99999999;
// Both limits are multiples of 4, as is the count between them, so each dot has points exactly on
// its two axes.
constexpr int32_t kDotMinPoints = 4;
constexpr int32_t kDotMaxPoints = 80;
// "StyleFlag" 0x40: the thickness flattens the other axis.
constexpr uint32_t kStyleThicknessOnHeight = 0x40;
// A fill style's "StyleFlag" bit 1 keeps the destination's alpha; "TextureFlag" bit 0 turns the texture on.
constexpr uint32_t kFillLock = 0x2;
constexpr uint32_t kFillTextureOn = 0x1;
// An object flag word's bit 8 turns composite mode 0 into 31.
constexpr uint32_t kObjectFlagSubtractive = 0x8;
constexpr int32_t kModeForFlaggedNormal = 31;
constexpr int32_t kTransparentMode = 27;
constexpr int32_t kEraseMode = 35;
constexpr int32_t kBlock = 256;
constexpr double kPerBlock = 1.0 / 256.0;

int32_t RoundAway(double v) { return int32_t(v < 0 ? v - kRoundHalf : v + kRoundHalf); }

bool IsSpecialMode(int32_t mode) { return mode == kTransparentMode || mode == kEraseMode; }

int32_t StrokeMode(const ZTVectorObject& o) {
    auto style = o.GetBrushStyle();
    // -1 matches neither special mode, so an object without a style isn't skipped.
    return style ? style->compositeMode : -1;
}

int32_t FillMode(const ZTVectorObject& o) {
    auto style = o.GetFillStyle();
    return style ? style->GetCompositeMode() : -1;
}

// The brush style decides if there is one, and the fill style stands in for it otherwise.
int32_t BalloonMode(const ZTVectorObject& o) {
    auto style = o.GetBrushStyle();
    return style ? style->compositeMode : FillMode(o);
}

// Floored with the tolerance the geometry uses, so that 2.9999999999 counts as 3; held where the line
// walk's products stay exact (no pixel is near beyond).
constexpr double kFarCoordinate = 4503599627370496.0;
int64_t FloorWide(double v) {
    // Converting a NaN to an integer is undefined, so it is caught before the clamp, which would
    // let it through.
    if (std::isnan(v)) return 0;
    return int64_t(std::floor(std::clamp(v + kTiny, -kFarCoordinate, kFarCoordinate)));
}

} // namespace

// ---- The outline polygon ----

void ZTBrushDraw::AddPoint(double x, double y) { m_polygon.push_back(SPointD{x - m_originX, y - m_originY}); }

// Places one point on each side of the curve by mirroring the brush's offset, and returns the
// offset's length. For a point at (10, 10) with offset (3, 4), the edge gets (13, 14), the return
// side (7, 6), and the result is 5. Without a brush style both sides fall on the point itself and
// the result is 0.
double ZTBrushDraw::AddEdgePoint(const SStrokePoint& point, double dx, double dy, int32_t keepReturnSide) {
    SPointD o{0, 0};
    const int32_t useDabSize = 1;
    if (m_brushStyle) o = m_brushStyle->GetEdgeOffset(point, m_lineWidth, dx, dy, useDabSize);
    AddPoint(point.x + o.x, point.y + o.y);
    // Kept in object space; FlushPolygon sends it through AddPoint, which subtracts the origin.
    // Subtracting it here too would shift the return side twice.
    if (keepReturnSide) m_returnSide.push_back(SPointD{point.x - o.x, point.y - o.y});
    const double squared = o.x * o.x + o.y * o.y;
    return squared > kTiny ? std::sqrt(squared) : 0.0;
}

void ZTBrushDraw::AddVertex(double x, double y, int32_t returnSide) {
    if (returnSide) m_returnSide.push_back(SPointD{x, y});
    else AddPoint(x, y);
}

// Adds an ellipse as polygon points to the pending outline; filling waits for FlushPolygon.
void ZTBrushDraw::AddDot(const SStrokePoint& point) {
    if (!m_brushStyle) return;
    const ZTBrushStyle& style = *m_brushStyle;
    const double s = style.GetDabSize(point, m_lineWidth);
    const double h = style.GetThickness(point);
    double theta = 0.0;
    bool rotate = false;
    if (h < kAlmostOne) {
        theta = style.GetRotation(point);
        rotate = theta > kTiny;
    }
    // The number of points grows with the size: 10 gives 20 points, 1 gives the minimum of 4, and
    // 100 would give 200 but is held at 80.
    const int32_t n = std::clamp(4 * RoundAway(s / 2), kDotMinPoints, kDotMaxPoints);
    // s is the half axis, not the full width. Thickness shortens the horizontal one unless the
    // style flag swaps them, and the rotation below is applied after that.
    double a = h * s, b = s;
    if (style.styleFlag & kStyleThicknessOnHeight) std::swap(a, b);
    double st = 0.0, ct = 1.0;
    if (rotate) SinCosFromTable(theta, st, ct);
    for (int32_t k = 0; k < n; ++k) {
        double S = 0, C = 1;
        SinCosFromTable(double(k) * 360.0 / n, S, C);
        double x = a * C, y = b * S;
        if (rotate) {
            const double rx = x * ct - y * st, ry = x * st + y * ct;
            x = rx;
            y = ry;
        }
        AddPoint(point.x + x, point.y + y);
    }
}

void ZTBrushDraw::FlushPolygon() {
    // The return side is appended backwards to close the loop: edge points A1 A2 A3 with return
    // points B1 B2 B3 become A1 A2 A3 B3 B2 B1. In forward order the outline would cross itself.
    for (auto it = m_returnSide.rbegin(); it != m_returnSide.rend(); ++it) AddPoint(it->x, it->y);
    m_returnSide.clear();
    if (!m_polygon.empty() && m_fill) {
        m_fill->SetPolygon(m_polygon);
        m_fill->Fill();
    }
    // Cleared even if nothing was filled, so that the next outline starts empty.
    m_polygon.clear();
}

// ---- Fills ----

void ZTBrushDraw::DrawFill(ZTVectorObject* object, const SBrushDrawParam& param) {
    m_twoLevel = param.twoLevel;
    m_originX = param.originX;
    m_originY = param.originY;
    m_polygonMode = 0;
    SRect r{0, 0, 0, 0};
    if (!PrepareObject(object, param, r)) {
        // PrepareObject can fail before it creates the offscreen set, so the pointer may still be
        // null.
        if (m_offscreens) m_offscreens->ReleaseImages();
        return;
    }
    BeginFill(object, param.originX, param.originY);
    if (!m_fillStyle) {
        m_offscreens->ReleaseImages();
        return;
    }
    const int32_t finish = 1;
    // Pixels outside the object's bounds keep a mask of 0, which no mode composites.
    r = ObjectArea(*object, r);
    try {
        m_offscreens->PrepareImages(0, 0, 0);
        const int32_t hasContent = 1;
        m_unit1->BindStroke(*m_offscreens, hasContent);
        m_unit2->BindStroke(*m_offscreens, hasContent);
        // The stroke mask is fetched after PrepareImages, so that the rasteriser writes into the
        // mask set up for this fill.
        m_fill->SetTarget(m_offscreens->GetStrokeMask(), r);
        object->AddToFillPath(*this);
        // Workers parked by an earlier fill are reused. If starting them throws, the handler below
        // still ends the units and releases the images.
        StartThreads();
        SplitComposite(r);
        FinishStroke(r, finish, false);
    } catch (...) {
        // Joins the workers before the images are released, then drops points of a half-built path
        // that would otherwise enter the next polygon.
        FinishStroke(r, finish, true);
        m_polygon.clear();
        m_returnSide.clear();
        throw;
    }
}

// The counterpart of BeginStroke for fills. It drops the brush style and returns early without a
// fill style, which DrawFill tests through m_fillStyle.
void ZTBrushDraw::BeginFill(ZTVectorObject* object, int32_t originX, int32_t originY) {
    m_brushStyle.reset();
    m_fillStyle = object->GetFillStyle();
    if (!m_fillStyle) return;
    const ZTFillStyle& style = *m_fillStyle;
    const double opacity = object->GetOpacity();
    m_mainColor = object->GetDrawColor();
    int32_t mode = style.GetCompositeMode();
    const int32_t lock = (style.GetStyleFlag() & kFillLock) ? 1 : 0;
    const bool textured = (style.Texture().flags & kFillTextureOn) != 0;
    const double density = textured ? style.GetTextureDensity() : 0.0;
    // The flag affects mode 0 alone; an object with another composite mode keeps it.
    if ((object->GetFlags() & kObjectFlagSubtractive) && mode == 0) mode = kModeForFlaggedNormal;
    // Colour mixing and water edge belong to strokes. The drawer is reused, so values left by an
    // earlier stroke are cleared here.
    m_colorMode = 0;
    m_needsColorImage = 0;
    m_waterEdgeFlags = 0;
    m_transparentColor = mode == kTransparentMode ? 1 : 0;

    SBrushStrokeSettings s;
    s.firstColor = m_mainColor;
    s.opacity = opacity;
    s.lock = lock;
    s.compositeMode = mode;
    s.textureDensity = density;
    s.textureOriginX = originX;
    s.textureOriginY = originY;
    s.twoLevel = m_twoLevel;
    m_unit1->Configure(s, 0);
    m_unit2->Configure(s, 0);
    // Set for each fill, because a stroke in polygon mode turns the same rasteriser's
    // anti-aliasing off.
    m_fill->SetAntiAlias(style.GetAntiAlias());
}

// Cuts the rectangle across its longer side at the multiple of 256 nearest its middle, and gives
// each unit one part. It returns only when both are idle, as the caller releases the images next.
void ZTBrushDraw::SplitComposite(const SRect& rect) {
    const bool wide = rect.bottom - rect.top < rect.right - rect.left;
    const int32_t low = wide ? rect.left : rect.top;
    const int32_t high = wide ? rect.right : rect.bottom;
    // A width of 0..1000 has its middle at 500, or 1.95 blocks, and is cut at 512. For 300..450
    // the middle is 1.46 blocks, which rounds to 256; that lies outside, so the first unit does
    // the whole rectangle on this thread.
    const int32_t s = RoundAway((double(low) + double(high)) / 2 * kPerBlock) * kBlock;
    if (s < low || s >= high) {
        const int32_t wake = 0;
        m_unit1->QueueRect(rect, wake);
        m_unit1->CompositeRect();
        return;
    }
    SRect first = rect, second = rect;
    if (wide) {
        first.right = s;
        second.left = s;
    } else {
        first.bottom = s;
        second.top = s;
    }
    const int32_t wake = 1;
    m_unit1->QueueRect(first, wake);
    m_unit2->QueueRect(second, wake);
    // Both waits run before either failure is thrown, so neither unit is still compositing.
    std::exception_ptr failure;
    for (ZTBrushDrawUnit* unit : {m_unit1.get(), m_unit2.get()}) {
        try {
            unit->WaitIdle();
        } catch (...) {
            // The first failure is kept and a second one is dropped, since only one can be
            // rethrown.
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

// ---- Hairlines ----

void ZTBrushDraw::DrawVectorObjects(ZTVectorManager& manager, const std::shared_ptr<ZTVOffscreen>& target,
                                    const SRect& limit, int32_t originX, int32_t originY, int32_t skip) {
    if (!target) return;
    m_originX = originX;
    m_originY = originY;
    m_twoLevel = target->IsOneBitPerChannel() ? 1 : 0;
    m_polygonMode = 0;
    SRect r = limit;
    if (!r.Intersect(target->GetBounds())) return;
    m_drawRect = r;
    m_drawRect.Offset(originX, originY);
    ZTVOffscreenAccessor accessor(target.get());
    if (!accessor.Lock(1, r)) return;
    // The accessor lives on this function's stack, so the pointer has to be cleared on both ways
    // out. While it is null, DrawHairline does nothing.
    m_hairline = &accessor;
    m_mainColor.SetRGB32(0, 0, 0);
    using Mode = int32_t (*)(const ZTVectorObject&);
    const struct {
        int32_t list;
        Mode mode;
    } passes[] = {{ZTVectorManager::kStroke, &StrokeMode},
                  {ZTVectorManager::kFill, &FillMode},
                  {ZTVectorManager::kBalloon, &BalloonMode}};
    try {
        for (const auto& pass : passes) {
            auto list = manager.GetList(pass.list);
            if (!list) continue;
            for (ZTVectorObject* o = list->GetFirst(); o; o = o->GetNextLink()) {
                // Objects are tested by their bounds first and then curve by curve, so a long
                // object emits segments only for the curves that meet the rectangle.
                SRect bounds = o->GetBounds();
                if (!bounds.Intersect(m_drawRect)) continue;
                if (skip && IsSpecialMode(pass.mode(*o))) continue;
                for (const ZTVectorCurve* p = o->GetFirstCurve(); p; p = p->GetNextLink()) {
                    SRect segment = p->GetRect();
                    if (segment.Intersect(m_drawRect)) p->EmitSegments(*this);
                    if (!p->GetNext()) break;
                }
            }
        }
    } catch (...) {
        m_hairline = nullptr;
        throw;
    }
    m_hairline = nullptr;
}

void ZTBrushDraw::AddSegment(const SPointD& from, const SPointD& to) { DrawHairline(from.x, from.y, to.x, to.y); }

void ZTBrushDraw::DrawHairline(double fromX, double fromY, double toX, double toY) {
    if (!m_hairline) return;
    SRect limit = m_drawRect;
    limit.Offset(-m_originX, -m_originY);
    // Bresenham from the first end to the second, walked only where it meets the limit.
    WalkLineWithin(FloorWide(fromX) - m_originX, FloorWide(fromY) - m_originY, FloorWide(toX) - m_originX,
                   FloorWide(toY) - m_originY, limit, [&](int32_t x, int32_t y) { PutHairlinePixel(x, y, limit); });
}

void ZTBrushDraw::PutHairlinePixel(int32_t x, int32_t y, const SRect& limit) {
    if (!limit.ContainsPoint(SPoint{x, y})) return;
    ZTVOffscreenAccessor& a = *m_hairline;
    // This call also selects the pixel for AlphaAddress and ColorAddress, which take no
    // coordinates, so it must come first.
    if (!a.PixelAddress(x, y)) return;
    const int32_t depth = a.GetLayout().ChannelBytes;
    auto put = [depth](uint8_t* at, uint32_t value) {
        // Colours are held in 32 bits per channel and the top bits are stored: 0xFFFFFFFF becomes
        // 0xFF in one byte and 0xFFFF in two.
        if (depth == 1) *at = uint8_t(value >> 24);
        else if (depth == 2) *reinterpret_cast<uint16_t*>(at) = uint16_t(value >> 16);
        else *reinterpret_cast<uint32_t*>(at) = value;
    };
    if (uint8_t* alpha = a.AlphaAddress()) put(alpha, 0xFFFFFFFF);
    if (uint8_t* color = a.ColorAddress()) {
        const int32_t order = a.GetChannelOrder();
        // Three channels are written in the order blue, green, red. With a single channel green
        // stands for the colour, which is exact here because DrawVectorObjects sets black. With
        // neither bit set, just the alpha is written.
        if (order & 0x20) {
            put(color, m_mainColor.GetBlue());
            put(color + depth, m_mainColor.GetGreen());
            put(color + 2 * depth, m_mainColor.GetRed());
        } else if (order & 0x10) {
            put(color, m_mainColor.GetGreen());
        }
    }
}

// ---- A whole manager ----

void ZTBrushDraw::DrawManager(ZTVectorManager& manager, const std::shared_ptr<ZTVOffscreen>& target,
                              const SRect& rect, int32_t originX, int32_t originY, int32_t skip) {
    SBrushDrawParam param;
    param.target = target;
    param.originX = originX;
    param.originY = originY;
    param.limit = rect;
    param.twoLevel = target && target->IsOneBitPerChannel() ? 1 : 0;
    SRect area = rect;
    // The objects' bounds are in object space, so the image rectangle is moved there once for all
    // the tests.
    area.Offset(originX, originY);
    auto meets = [&area](const ZTVectorObject& o) {
        SRect bounds = o.GetBounds();
        return bounds.Intersect(area);
    };
    // The callback draws with the parameters it is handed, not with param, because
    // DrawAtBrushDepth may supply different ones. Each object is composited before the next is
    // drawn, so the order of the lists decides what lies on top.
    DrawAtBrushDepth(param, [&](const SBrushDrawParam& at) {
        if (auto strokes = manager.GetList(ZTVectorManager::kStroke))
            for (ZTVectorObject* o = strokes->GetFirst(); o; o = o->GetNextLink())
                if (meets(*o) && !(skip && IsSpecialMode(StrokeMode(*o)))) DrawStroke(o, at);
        if (auto fills = manager.GetList(ZTVectorManager::kFill))
            for (ZTVectorObject* o = fills->GetFirst(); o; o = o->GetNextLink())
                if (meets(*o) && !(skip && IsSpecialMode(FillMode(*o)))) DrawFill(o, at);
        if (auto balloons = manager.GetList(ZTVectorManager::kBalloon))
            for (ZTVectorObject* o = balloons->GetFirst(); o; o = o->GetNextLink()) {
                if (!meets(*o)) continue;
                // A balloon's fill goes under its outline, and each is tested by its own mode:
                // with skip set, a fill in mode 27 is left out while a normal outline is still
                // drawn.
                if (!(skip && IsSpecialMode(FillMode(*o)))) DrawFill(o, at);
                if (!(skip && IsSpecialMode(StrokeMode(*o)))) DrawStroke(o, at);
            }
    });
}

} // namespace Zantor
