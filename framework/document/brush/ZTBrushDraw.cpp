/*
 * Draws an object's brush stroke into a target image by letting the object walk its own curves and
 * call back into the drawer. RenderStroke clips the limit, has BeginStroke copy the style into
 * both draw units, prepares the scratch images and binds the units to them, in that order. The
 * walk then arrives either as points for DrawDab, which become queued dabs, or as an outline
 * polygon that goes straight into the stroke mask. Afterwards the touched rectangle is composited
 * and FinishStroke unbinds the units before the images go. Points and bounds come in object space;
 * subtracting the origin gives image space.
 */
#include "framework/document/brush/ZTBrushDraw.h"

#include <cmath>

#include "framework/document/brush/ZTBrushAreaLimiter.h"
#include "framework/document/brush/ZTBrushColorAverage.h"
#include "framework/document/brush/ZTBrushFixedSpray.h"
#include "framework/document/brush/ZTBrushOffscreenSet.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTDrawVectorFill.h"
#include "framework/document/vector/ZTVectorObject.h"
#include "framework/foundation/ZTMath.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

constexpr double kTiny = 1e-8;
constexpr double kRoundHalf = 0.50000001;
constexpr uint32_t kFullAlpha = 0xFFFFFFFF;
// "StyleFlag" bits.
constexpr uint32_t kStyleLock = 0x1;
constexpr uint32_t kStyleTipImage = 0x10;
constexpr uint32_t kStyleConnected = 0x20;
constexpr uint32_t kStyleMaximum = 0x1000;
// "TextureFlag" bits.
constexpr uint32_t kTextureOn = 0x1;
constexpr uint32_t kTexturePerDab = 0x10;
// "SprayFlag" bit 0 and the spray record's fixed-pattern flag.
constexpr uint32_t kSprayOn = 0x1;
constexpr int32_t kSprayFixed = 0x2;
// Water-edge flag bits.
constexpr uint32_t kWaterEdgeOn = 0x1;
constexpr uint32_t kWaterEdgeOption = 0x10;
constexpr uint32_t kWaterEdgeBlur = 0x100;
// Vertex flags of the stroke's ends that take their attributes from the brush record.
constexpr uint32_t kVertexStart = 0x10;
constexpr uint32_t kVertexEnd = 0x20;
// With this composite mode a stroke's full alpha counts as 0 in the mixing colour modes; see
// DabColor.
constexpr int32_t kTransparentMode = 27;
constexpr int32_t kImageColorOrder = 33;
// The sub colour is mixed in 1.15.
constexpr int64_t kOne15 = 0x8000;

// Symmetric around zero: 2.5 gives 3 and -2.5 gives -3, because the cast truncates toward zero
// after the half is added or subtracted.
int32_t RoundAway(double v) { return int32_t(v < 0 ? v - kRoundHalf : v + kRoundHalf); }

} // namespace

ZTBrushDraw::ZTBrushDraw() = default;

ZTBrushDraw::~ZTBrushDraw() {
    // A thread still running would outlive its unit's images.
    JoinThreads();
}

// Everything is built on first use and kept for later objects. m_unit1 is the guard for both units
// and the rasteriser, so it is set after all three exist; if a constructor or CreateKernels
// throws, it is still null and the next call starts over.
void ZTBrushDraw::EnsureParts() {
    if (!m_unit1) {
        auto first = std::make_shared<ZTBrushDrawUnit>();
        auto second = std::make_shared<ZTBrushDrawUnit>();
        first->CreateKernels();
        second->CreateKernels();
        m_fill = std::make_shared<ZTDrawVectorFill>();
        m_unit1 = first;
        m_unit2 = second;
    }
    if (!m_offscreens) m_offscreens = std::make_shared<ZTBrushOffscreenSet>();
}

// The offsets are added to object coordinates to get the limiter's own. A limiter also rules out
// polygon mode in BeginStroke, since its areas are chosen dab by dab.
void ZTBrushDraw::SetAreaLimiter(const std::shared_ptr<ZTBrushAreaLimiter>& limiter, int32_t offsetX, int32_t offsetY) {
    m_areaLimiter = limiter;
    m_limiterOffsetX = offsetX;
    m_limiterOffsetY = offsetY;
}

void ZTBrushDraw::SetFillTarget(const std::shared_ptr<ZTVOffscreen>& mask, const SRect& rect, int32_t antiAlias) {
    EnsureParts();
    m_fill->SetTarget(mask, rect);
    m_fill->SetAntiAlias(antiAlias);
}

// The limit is clipped in image space, then moved by the origin to compare it with the object's
// bounds, which are in object space. With origin 50, a limit of 0..100 covers 50..150 of the
// object. A null object or target returns before EnsureParts, so the parts may not exist after a
// false result.
bool ZTBrushDraw::PrepareObject(ZTVectorObject* object, const SBrushDrawParam& param, SRect& rect) {
    if (!object || !param.target) return false;
    rect = param.limit;
    if (!rect.Intersect(param.target->GetBounds())) return false;
    EnsureParts();
    m_offscreens->SetTarget(param.target);
    m_offscreens->SetMask(param.mask, param.maskOriginX, param.maskOriginY);
    m_offscreens->SetRect(rect);
    m_drawRect = rect;
    m_drawRect.Offset(param.originX, param.originY);
    SRect bounds = object->GetBounds();
    return bounds.Intersect(m_drawRect);
}

// ---- Strokes ----

void ZTBrushDraw::DrawStroke(ZTVectorObject* object, const SBrushDrawParam& param) {
    m_twoLevel = param.twoLevel;
    EnsureParts();
    m_offscreens->SetTarget(param.target);
    m_offscreens->SetMask(param.mask, param.maskOriginX, param.maskOriginY);
    const int32_t finish = 1;
    try {
        RenderStroke(object, param.limit, param.originX, param.originY, finish);
    } catch (...) {
        m_offscreens->ReleaseImages();
        throw;
    }
    // FinishStroke releases the images too, but RenderStroke has early returns that never reach
    // it, so the release is repeated here.
    m_offscreens->ReleaseImages();
}

void ZTBrushDraw::RenderStroke(ZTVectorObject* object, const SRect& limit, int32_t originX, int32_t originY,
                               int32_t finish) {
    m_originX = originX;
    m_originY = originY;
    // Cleared before the early returns, so that a stroke that stops there doesn't keep the mode of
    // the previous object.
    m_polygonMode = 0;
    const auto& target = m_offscreens->GetTarget();
    if (!object || !target) return;
    SRect r = limit;
    if (!r.Intersect(target->GetBounds())) return;
    m_offscreens->SetRect(r);
    m_drawRect = r;
    m_drawRect.Offset(originX, originY);
    SRect bounds = object->GetBounds();
    if (!bounds.Intersect(m_drawRect)) return;
    const int32_t polygonAllowed = 1;
    BeginStroke(object, originX, originY, polygonAllowed);
    if (!m_brushStyle) return;
    // A limiter's areas clip the dabs: each dab goes only into the area its centre lies in.
    if (m_areaLimiter)
        m_offscreens->SetSelection(m_areaLimiter->GetResultMask(), m_areaLimiter->GetMaskOriginX() - m_limiterOffsetX,
                                   m_areaLimiter->GetMaskOriginY() - m_limiterOffsetY);
    try {
        m_offscreens->PrepareImages(m_needsColorImage, m_colorMode != 0 ? 1 : 0,
                                    (m_waterEdgeFlags & kWaterEdgeBlur) ? 1 : 0);
        const int32_t hasContent = m_offscreens->GetBaseImage() ? 0 : 1;
        // If a unit can't bind, nothing is drawn, but the stroke is still finished so that both
        // units are ended and the images released.
        if (!m_unit1->BindStroke(*m_offscreens, hasContent) || !m_unit2->BindStroke(*m_offscreens, hasContent)) {
            FinishStroke(r, finish, false);
            return;
        }
        SRect dirty{0, 0, 0, 0};
        if (m_polygonMode) {
            // The polygon is rasterised into the stroke mask without passing through the first
            // unit as dabs. The touched area is therefore taken from the object's bounds and not
            // from TakeDirtyRect.
            m_fill->SetTarget(m_offscreens->GetStrokeMask(), r);
            m_fill->SetAntiAlias(0);
            object->DrawInRect(*this, m_drawRect);
            dirty = ObjectArea(*object, r);
        } else {
            object->Draw(*this, m_drawRect);
            const int32_t grow = 0;
            dirty = m_unit1->TakeDirtyRect(grow);
        }
        // This has to come before the composite, which would otherwise put the stroke into the
        // layer without its edge.
        if (m_waterEdgeFlags & kWaterEdgeOn) m_unit1->ApplyWaterEdge(dirty);
        CompositeDirty(dirty);
        FinishStroke(dirty, finish, false);
    } catch (...) {
        // How far the walk got is unknown here, so the whole clipped rectangle is finished.
        // Leftover polygon points are dropped, or the next outline would begin with them.
        FinishStroke(r, finish, true);
        m_polygon.clear();
        m_returnSide.clear();
        throw;
    }
}

// Composites on the calling thread: the rectangle is queued without waking a worker and processed
// by the next call. An empty rectangle, as from a stroke that left no dabs, is skipped.
void ZTBrushDraw::CompositeDirty(const SRect& rect) {
    if (rect.IsEmpty()) return;
    const int32_t wake = 0;
    m_unit1->QueueRect(rect, wake);
    m_unit1->CompositeRect();
}

void ZTBrushDraw::FinishStroke(const SRect& rect, int32_t finish, bool failed) {
    // The workers stay parked for the next fill (starting two threads a fill cost more than small fills
    // themselves); after a failure they are joined, so that nothing of a failed object runs on.
    if (failed) JoinThreads();
    // Both units let go of the stroke before the images they were bound to are finished and
    // released.
    m_unit1->EndStroke();
    m_unit2->EndStroke();
    if (finish) {
        m_offscreens->FinishRect(rect);
        m_offscreens->ReleaseImages();
    }
    // A limiter serves one stroke; the next one needs a new SetAreaLimiter call.
    m_areaLimiter.reset();
}

// Loads the object's and style's settings into the drawer and both units. Without a brush style it
// returns early with m_brushStyle null, which callers must test before drawing. The fill style is
// dropped first because the drawer is reused between strokes and fills.
void ZTBrushDraw::BeginStroke(ZTVectorObject* object, int32_t originX, int32_t originY, int32_t polygonAllowed) {
    m_fillStyle.reset();
    m_brushStyle = object->GetBrushStyle();
    if (!m_brushStyle) return;
    const ZTBrushStyle& style = *m_brushStyle;
    m_lineWidth = object->GetWidth();
    const double opacity = object->GetOpacity();
    m_mainColor = object->GetMainColor();
    m_subColor = object->GetSubColor();

    bool endsFromBrush = false;
    if (const ZTVectorCurve* first = object->GetFirstCurve()) {
        const ZTVectorCurve* last = object->GetLastCurve();
        endsFromBrush = (first->GetFlags() & kVertexStart) || (last && (last->GetFlags() & kVertexEnd));
    }
    // A solid outline replaces the dabs if the style permits it, no limiter has to judge single
    // dabs, and neither end takes its attributes from the brush record. One flagged end is enough
    // to fall back to dabs.
    m_polygonMode =
        polygonAllowed && !m_areaLimiter && style.CanDrawAsSolidStroke(m_twoLevel) && !endsFromBrush ? 1 : 0;

    SBrushStrokeModes modes;
    style.QueryStrokeModes(m_twoLevel, modes);
    // 0 means no mixing, 1 mixes each dab with the colour average in DabColor, and 2 gets a blur
    // radius further down. A mixing kind other than 0 or 1 is treated as no mixing.
    m_colorMode = !modes.mixing ? 0 : modes.mixingKind == 0 ? 1 : modes.mixingKind == 1 ? 2 : 0;
    m_needsColorImage = modes.needsColorImage;
    m_transparentColor = modes.compositeMode == kTransparentMode ? 1 : 0;

    SBrushStrokeSettings s;
    if (style.texture.flag & kTextureOn) {
        style.CopyTextureSetting(s.texture);
        // The texture is applied either to each dab or once at the composite; setting both would
        // apply it twice.
        if (style.texture.flag & kTexturePerDab) s.texturePerDab = 1;
        else s.textureAtComposite = 1;
    }
    s.firstColor = m_mainColor;
    s.secondColor = m_subColor;
    s.hardness = (style.styleFlag & kStyleTipImage) ? 1.0 : style.hardness;
    s.opacity = opacity;
    s.maximumMode = modes.maximumMode;
    s.lock = modes.lock;
    s.compositeMode = modes.compositeMode;
    s.textureDensity = modes.textureDensity;
    s.colorMode = m_colorMode;
    s.multiImageTip = style.HasMultipleTips() ? 1 : 0;
    s.textureOriginX = originX;
    s.textureOriginY = originY;
    s.twoLevel = m_twoLevel;

    m_waterEdgeFlags = modes.waterEdgeFlags;
    if (m_waterEdgeFlags & kWaterEdgeOn) {
        s.waterEdgeOn = 1;
        s.waterEdgeOption = (m_waterEdgeFlags & kWaterEdgeOption) ? 1 : 0;
        s.waterEdgeRadius = modes.waterEdgeRadius;
        s.waterEdgeAlphaPower = modes.waterEdgeAlphaPower;
        s.waterEdgeValuePower = modes.waterEdgeValuePower;
        s.waterEdgeBlur = (m_waterEdgeFlags & kWaterEdgeBlur) ? modes.waterEdgeBlur : 0.0;
    }
    if (m_colorMode == 2) {
        // The radius grows with the dab size, or with the spray particle's base size when
        // spraying. The size counts as at least 1, so the smallest radius is 3 + 5 = 8; a size of
        // 10 gives 35.
        const double size = std::max((style.sprayFlag & kSprayOn) ? style.spraySizeBase : m_lineWidth, 1.0);
        s.mixingBlurRadius = int32_t(3 * size + kTiny) + 5;
    }
    m_unit1->Configure(s, 1);
    m_unit2->Configure(s, 0);
    if (m_colorMode == 1) {
        // The averages outlive a stroke, and without the reset its first dabs would mix in colour
        // picked up by the previous one.
        m_unit1->GetColorAverage()->Reset();
        m_unit2->GetColorAverage()->Reset();
    }
    // Restarts the counter, so the first connected dab of this stroke isn't joined to the last one
    // of the stroke before.
    m_connected = SConnectedDabState();
}

// Leaving out dabs is allowed only where no later dab depends on them. In the mixing modes dabs
// carry colour onward, a connected dab starts from the previous one, and polygon mode needs its
// whole outline.
bool ZTBrushDraw::SkipsUnseenDabs() const {
    return m_brushStyle && !m_polygonMode && m_colorMode == 0 && !(m_brushStyle->styleFlag & kStyleConnected);
}

void ZTBrushDraw::PreparePointFactors(SStrokePoint& point) {
    if (!m_brushStyle) return;
    // The two factors go through copies because the same point is also an argument; writing into
    // it directly could change what GetEndFactors is still reading.
    double width = point.values[5], flow = point.values[6];
    m_brushStyle->GetEndFactors(point, width, flow);
    point.values[5] = width;
    point.values[6] = flow;
}

void ZTBrushDraw::DrawDab(const SStrokePoint& point, int32_t draw, int32_t sample, SBrushRandomState& state) {
    if (!m_brushStyle) return;
    // In polygon mode a vertex drawn on its own is the dab's polygon.
    if (m_polygonMode) {
        if (draw) AddDot(point);
        return;
    }
    if (m_brushStyle->styleFlag & kStyleConnected) PlotConnectedDab(point, draw, state);
    else PlotDabs(point, draw, sample, state);
}

void ZTBrushDraw::PlotDabs(const SStrokePoint& point, int32_t draw, int32_t sample, SBrushRandomState& state) {
    const ZTBrushStyle& style = *m_brushStyle;
    ZTBrushColorMix colors;
    style.GetColorMixValues(point, m_twoLevel, colors, state);
    // In colour mode 1 DabColor may find no average yet. The dab is then submitted for sampling
    // only, and a second pass asks for the colour again and draws. In the other modes pending
    // stays 0 and one pass is enough.
    for (int32_t pass = 0; pass < 2; ++pass) {
        ZTRGBColor color;
        ZTChannel alpha;
        int32_t pending = 0;
        DabColor(colors, color, alpha, pending);
        const int32_t sampling = !pending && sample ? 1 : 0;
        SBrushDab dab;
        style.ComputeDab(point, m_lineWidth, m_twoLevel, sampling, dab, state);
        if (style.sprayFlag & kSprayOn) {
            SBrushSprayParameters spray;
            style.ComputeSpray(point, m_lineWidth, dab.angle, spray, state);
            // The limiter is asked once for the whole spray, around its centre and widened by the
            // spray size, not once per particle.
            if (AreaAllows(point, dab, spray.size) && spray.count > 0) {
                for (int32_t i = 0; i < spray.count; ++i) {
                    const SPointD q = SprayParticlePosition(spray, point.x, point.y, i, state);
                    SBrushDab particle = dab;
                    style.ComputeSprayParticle(point, particle, q, spray.rotation, sampling, state);
                    if (draw && !particle.skip) SubmitDab(particle, colors, q.x, q.y, color, alpha, pending);
                }
            }
        } else if (draw && !dab.skip && AreaAllows(point, dab, 0.0)) {
            SubmitDab(dab, colors, point.x, point.y, color, alpha, pending);
        }
        if (!pending) return;
    }
}

// The centre is rounded and moved into the limiter's coordinates, and the mask is prepared far
// enough out for the dab. An image tip reaches further than a round one: radius 10 gives 15 with a
// tip and 10 without, and a spray size of 20 as extra makes that 35 and 30.
bool ZTBrushDraw::AreaAllows(const SStrokePoint& point, const SBrushDab& dab, double extra) {
    if (!m_areaLimiter) return true;
    const int32_t x = RoundAway(point.x) + m_limiterOffsetX;
    const int32_t y = RoundAway(point.y) + m_limiterOffsetY;
    const double reach = dab.tip ? 1.5 * dab.radius : dab.radius;
    SRect found{0, 0, 0, 0};
    return m_areaLimiter->Prepare(x, y, int32_t(std::ceil(extra + reach)), found) != 0;
}

void ZTBrushDraw::SubmitDab(const SBrushDab& dab, const ZTBrushColorMix& colors, double x, double y,
                            const ZTRGBColor& color, const ZTChannel& alpha, int32_t sampleOnly) {
    // Written as a negated conjunction so that a NaN in any of the three values also drops the
    // dab.
    if (!(dab.radius > kTiny && dab.opacity > kTiny && dab.flow > kTiny)) return;
    const int32_t wake = 0;
    // The worker isn't woken, because ProcessDab handles the queued dab right here on the calling
    // thread. The dab's position changes from object to image space at this point.
    m_unit1->QueueDab(dab, colors, x - m_originX, y - m_originY, nullptr, color, alpha, sampleOnly, wake);
    m_unit1->ProcessDab();
}

// Gives a particle's place in object space. A fixed pattern uses no random numbers; otherwise the
// seed advances once for the angle and, for a bias above -1, twice more for the distance. Changing
// the number or order of these draws changes every particle after them.
SPointD ZTBrushDraw::SprayParticlePosition(const SBrushSprayParameters& spray, double cx, double cy, int32_t index,
                                           SBrushRandomState& state) const {
    if ((spray.flags & kSprayFixed) && spray.fixedSpray) {
        const auto& points = spray.fixedSpray->GetPoints();
        // An index beyond the pattern puts the particle on the centre.
        if (index < 0 || size_t(index) >= points.size()) return SPointD{cx, cy};
        const double a = points[size_t(index)].x * spray.size, b = points[size_t(index)].y * spray.size;
        double S = 0, K = 1;
        SinCosFromTable(spray.rotation, S, K);
        // Scaled, then rotated in degrees: point (1, 0) with size 10 and rotation 90 lands at (cx,
        // cy + 10).
        return SPointD{cx + a * K - b * S, cy + a * S + b * K};
    }
    const double f = spray.bias;
    // A bias of -1 or less keeps this 1, which puts all particles on the rim of the spray circle.
    double g = 1.0;
    if (f > -1) {
        const double u1 = NextRandom(&state.seed);
        const double u2 = NextRandom(&state.seed);
        if (f <= 0) {
            // At bias 0 the larger of two draws spreads particles evenly over the disc, where a
            // single draw would crowd the centre. A negative bias leaves a hole: at -0.5, a larger
            // draw of 0.8 gives 0.8 * 0.5 + 0.5 = 0.9, and nothing falls inside half the radius.
            g = std::max(u1, u2) * (1 + f) - f;
        } else {
            g = u1;
            if (u1 > 1 - f && u2 >= (1 - u1) / f) g = 1 - f * u2;
            else if (u1 <= 1 - f && u2 >= u1 * (1 - f)) g = u2 * (1 - f);
        }
    }
    const double distance = g * spray.size;
    const double angle = NextRandom(&state.seed) * 360.0;
    double S = 0, K = 1;
    SinCosFromTable(angle, S, K);
    return SPointD{cx + K * distance, cy + S * distance};
}

// Mixes main and sub colour first, then sets alpha by colour mode. When pending comes back as 1,
// alpha has not been set and the dab may be used for sampling only.
void ZTBrushDraw::DabColor(const ZTBrushColorMix& colors, ZTRGBColor& color, ZTChannel& alpha, int32_t& pending) {
    const double t = colors.subColor;
    if (t <= kTiny) {
        color = m_mainColor;
    } else {
        const int64_t w = int64_t(t * double(kOne15) + kRoundHalf);
        auto mix = [w](uint32_t sub, uint32_t main) {
            // The channels are 32 bits wide, so the products need 64. For t = 0.5, w is 16384, and
            // a full sub channel over an empty main one gives 0x80000000.
            return uint32_t((w * int64_t(sub) + (kOne15 - w) * int64_t(main) + kOne15 / 2) >> 15);
        };
        color.SetRGB32(mix(m_subColor.GetRed(), m_mainColor.GetRed()), mix(m_subColor.GetGreen(), m_mainColor.GetGreen()),
                       mix(m_subColor.GetBlue(), m_mainColor.GetBlue()));
    }
    pending = 0;
    const uint32_t full = m_transparentColor ? 0 : kFullAlpha;
    if (m_colorMode == 1) {
        const auto& target = m_offscreens->GetTarget();
        const int32_t order = target ? target->GetChannelOrder() : kImageColorOrder;
        uint32_t a = 0, r = 0, g = 0, b = 0;
        if (!m_unit1->GetColorAverage()->TakeAverage(colors.colorExtension, order, a, r, g, b)) {
            pending = 1;
            return;
        }
        const double ma = colors.mixAlpha;
        const double value = double(full) * ma + double(a) * (1 - ma) + kRoundHalf;
        // The added half could carry a full value past 32 bits, hence the cap before the cast.
        alpha.Set32(uint32_t(std::min(value, double(kFullAlpha))));
        const double mc = colors.mixColor;
        if (alpha.Get32() != 0 && mc < 0.99999999) {
            // Without a share of the brush's own colour the average is taken as it is. If the
            // average's alpha is 0 its colour means nothing, and the brush colour stays.
            if (mc <= kTiny || full == 0) {
                if (a != 0) color.SetRGB32(r, g, b);
            } else {
                // Both colours are weighted by their alpha, and the brush's share is squared. At
                // mixColor 0.5 with both alphas full, k is 0.25 and the average counts three times
                // as much as the brush. q is above 0 in this branch, so the division is defined.
                const double k = mc * mc, p = double(a) * (1 - k), q = double(full) * k;
                auto blend = [p, q](uint32_t average, uint32_t own) {
                    return uint32_t(RoundHalfUp((double(average) * p + double(own) * q) / (p + q)));
                };
                color.SetRGB32(blend(r, color.GetRed()), blend(g, color.GetGreen()), blend(b, color.GetBlue()));
            }
        }
    } else if (m_colorMode == 2) {
        alpha.Set32(full);
    } else {
        alpha.Set32(kFullAlpha);
    }
}

// Draws the ribbon piece between the previous point and this one. The first point of a stroke has
// no predecessor, so it draws nothing and just fills the record.
void ZTBrushDraw::PlotConnectedDab(const SStrokePoint& point, int32_t draw, SBrushRandomState& state) {
    const ZTBrushStyle& style = *m_brushStyle;
    ZTBrushColorMix colors;
    style.GetColorMixValues(point, m_twoLevel, colors, state);
    // The record holds the tip weakly and so doesn't keep the image alive; this lock keeps it for
    // the length of the call, or gives null if it is gone.
    std::shared_ptr<ZTBrushPatternImage> tip = m_connected.tip.lock();
    SConnectedDabState& c = m_connected;
    if (c.counter == 1 && draw) c.ribbon.angle1 = point.direction;
    SBrushDab dab;
    dab.ribbon = &c.ribbon;
    // The new values go into locals because dab.ribbon points at the record itself: the dab must
    // still see the previous ones when it is submitted.
    int32_t carry = c.carry;
    double alongEnd = c.ribbon.alongEnd;
    style.ComputeConnectedDab(point, m_lineWidth, c.counter, m_twoLevel, dab, c.mirror, c.turn, state, tip, carry,
                              alongEnd);
    if (!dab.skip) {
        for (int32_t pass = 0; pass < 2; ++pass) {
            ZTRGBColor color;
            ZTChannel alpha;
            int32_t pending = 0;
            DabColor(colors, color, alpha, pending);
            if (c.counter != 0 && draw && AreaAllows(point, dab, 0.0))
                SubmitDab(dab, colors, point.x, point.y, color, alpha, pending);
            // The second try after sampling is made from the third point on; at the second point a
            // pending dab is left at sampling.
            if (!(pending && c.counter >= 2)) break;
        }
    }
    c.tip = tip;
    // The record moves on even when the dab was skipped or not drawn, so that the next piece
    // starts from this point.
    c.ribbon.x = point.x - m_originX;
    c.ribbon.y = point.y - m_originY;
    c.ribbon.halfWidth = dab.radius;
    c.ribbon.angle1 = c.ribbon.angle2;
    // The old end must be read before the next line replaces it: with an old end of 12 and a new
    // one of 20, the next dab's record runs from 12 to 20.
    c.ribbon.alongStart = c.carry ? 0.0 : c.ribbon.alongEnd;
    c.ribbon.alongEnd = alongEnd;
    ++c.counter;
    c.carry = carry;
}

// ---- Worker threads of a fill's composite ----

SRect ZTBrushDraw::ObjectArea(const ZTVectorObject& object, const SRect& rect) const {
    SRect area = object.GetBounds();
    area.Offset(-m_originX, -m_originY);
    // A pixel of slack for the rasteriser's rounding at the bounds.
    area.Inflate(1, 1);
    if (!area.Intersect(rect)) return SRect{0, 0, 0, 0};
    return area;
}

void ZTBrushDraw::StartThreads() {
    // Parked from an earlier fill: they take this one's halves.
    if (m_thread1 && m_thread2) return;
    // Half a pair (a failed start) is joined before a new pair starts.
    JoinThreads();
    // The thread gets its own shared pointer to the unit, so the unit lives as long as the thread
    // runs.
    m_thread1 = std::make_unique<std::thread>(RunDrawUnit, m_unit1);
    try {
        m_thread2 = std::make_unique<std::thread>(RunDrawUnit, m_unit2);
    } catch (...) {
        // The first thread is already running; it is joined so that a failed start leaves no lone
        // worker.
        JoinThreads();
        throw;
    }
}

// Returns early when there are no threads, as in a drawer that was never used and has no units to
// ask. Both units are told to stop before the first join, so the two workers wind down at the same
// time.
void ZTBrushDraw::JoinThreads() {
    if (!m_thread1 && !m_thread2) return;
    m_unit1->RequestStop();
    m_unit2->RequestStop();
    if (m_thread1 && m_thread1->joinable()) m_thread1->join();
    if (m_thread2 && m_thread2->joinable()) m_thread2->join();
    m_thread1.reset();
    m_thread2.reset();
}

// Renders a stroke through the object's Render without preparing images or binding the units to
// them. It returns 1 if Render accepted the stroke, which is tried only without colour mixing and
// water edge. Otherwise it returns 0 and clears more, except when the object misses the rectangle
// or has no brush style: then more is left as it was.
int32_t ZTBrushDraw::DrawStrokeStep(ZTVectorObject* object, const SBrushDrawParam& param, int32_t* more) {
    m_twoLevel = param.twoLevel;
    EnsureParts();
    m_offscreens->SetTarget(param.target);
    m_offscreens->SetMask(param.mask, param.maskOriginX, param.maskOriginY);
    m_originX = param.originX;
    m_originY = param.originY;
    SRect r{0, 0, 0, 0};
    const bool meets = PrepareObject(object, param, r);
    m_offscreens->ReleaseImages();
    if (!meets) return 0;
    const int32_t polygonAllowed = 1;
    BeginStroke(object, param.originX, param.originY, polygonAllowed);
    if (!m_brushStyle) return 0;
    int32_t answer = 0;
    if (m_colorMode == 0 && m_waterEdgeFlags == 0 && object->Render(*this)) answer = 1;
    else if (more) *more = 0;
    m_unit1->EndStroke();
    m_unit2->EndStroke();
    return answer;
}

} // namespace Zantor
