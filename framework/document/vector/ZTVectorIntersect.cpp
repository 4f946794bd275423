/*
 * Tests strokes against an editing area and collects the cut points where they meet its edge or
 * another stroke. SetMask has to come before the area searches, which find nothing without an
 * area; the searches between objects do not look at the area. Points are checked by rectangle
 * first and then by mask, and the segment and object tests and the edge searches build on that
 * point test by sampling along the curve. The object searches intersect segments pairwise, then
 * try short rays laid over the open ends of the other stroke. Cuts are appended to the caller's
 * list in the order found, not sorted along the stroke.
 */
#include "framework/document/vector/ZTVectorIntersect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/vector/ZTCurveMath.h"
#include "framework/document/vector/ZTVectorCurve.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorObject.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/ZTMath.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

constexpr double kAreaTiny = 1e-8;

// The comparisons are strict, so boxes that only share an edge do not overlap: 0 to 10 and 10 to
// 20 stay apart. A box of zero width, as a vertical line can give, still counts when it lies
// strictly inside the other.
bool AreaOverlap(const SRect& a, const SRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool AreaWithin(const SRect& inner, const SRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The integer box of a point's segment (the point alone without a next one).
SRect AreaSegmentBox(const ZTVectorCurve& segment) {
    const ZTVectorCurve* next = segment.GetNext();
    return segment.GetSegmentBounds(next).ToEnclosingRect();
}

SPointD AreaShift(const SPointD& p, double dx, double dy) { return {p.x + dx, p.y + dy}; }

// The eight neighbours, y growing downward.
constexpr std::array<std::array<int32_t, 2>, 8> kAreaRing = {
    {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}}};

// Only the signs matter: (5, -3) becomes (1, -1), which is index 1. Rising indexes turn
// counterclockwise on the screen.
int32_t AreaRingCode(int32_t dx, int32_t dy) {
    const int32_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    for (int32_t i = 0; i < 8; ++i)
        if (kAreaRing[i][0] == sx && kAreaRing[i][1] == sy) return i;
    // Reached only for (0, 0), when both points fall in one pixel. That can happen if the state
    // changes at a segment's first sample, where there is no earlier sample to give a direction.
    return 2;
}

struct SRayCrossState {
    bool crossed[6] = {};
};

// At most kMaxSamples, at least 0.
int32_t AreaSaturatedCount(double v) {
    // Written as a negation so that NaN also gives 0. The cap is compared as a double before the
    // cast, because casting a value too large for int32_t is undefined.
    if (!(v > 0.0)) return 0;
    if (v >= double(ZTVectorIntersect::kMaxSamples)) return int32_t(ZTVectorIntersect::kMaxSamples);
    return int32_t(v);
}

void MakeEndRay(SEndRay& ray, const SPointD& from, const SPointD& to, int32_t atStart) {
    ray.from = from;
    ray.to = to;
    const SPointD points[2] = {from, to};
    ray.bounds = SRectD::FromPointList(points, 2).ToEnclosingRect();
    ray.atStart = atStart;
}

// Three rays (two edges, then the centre) at one end of another stroke, in the object's space.
bool BuildEndRays(const ZTVectorObject& other, bool atStart, double dx, double dy, SEndRay rays[3]) {
    // Two points are the minimum, since an end flagged as FromBrush steps to its neighbour below.
    if (other.GetCurveCount() < 2) return false;
    const ZTVectorCurve* e = atStart ? other.GetFirstCurve() : other.GetLastCurve();
    bool hasOuter = false;
    SPointD l{0, 0};
    const uint32_t outerFlag = atStart ? ZTVectorCurve::kStartFromBrush : ZTVectorCurve::kEndFromBrush;
    // With this flag the last point marks the outer limit of the end. It is kept in l, and the
    // next point inward becomes the base of the rays.
    if (e->GetFlags() & outerFlag) {
        hasOuter = true;
        l = AreaShift(e->GetPoint(), dx, dy);
        e = atStart ? e->GetNextLink() : e->GetPrevLink();
    }
    const SPointD ep = AreaShift(e->GetPoint(), dx, dy);
    SPointD u;
    // u points out of the stroke at either end: the start tangent is reversed, while the end takes
    // the direction in which the previous segment arrives.
    if (atStart) {
        const SPointD t = e->TangentAtWithFallback(0.0);
        u = {-t.x, -t.y};
    } else if (const ZTVectorCurve* before = e->GetPrevLink()) {
        u = before->TangentAt(1.0, e);
    } else {
        u = e->TangentAtWithFallback(0.0);
    }
    SPointD w;
    double f = 0.0;
    if (hasOuter) {
        // f is how far the outer point lies beyond ep along u. Taking that part away leaves w
        // level with ep, at the side of the stroke.
        f = u.x * (l.x - ep.x) + u.y * (l.y - ep.y);
        w = {l.x - f * u.x, l.y - f * u.y};
    } else {
        // Without an outer point the edge offset gives the side, and its length serves as the
        // reach, as if the end were round.
        const SPointD o = e->EdgePointAt(0.0);
        w = {ep.x + o.x, ep.y + o.y};
        const double o2 = o.x * o.x + o.y * o.y;
        f = o2 > kAreaTiny ? std::sqrt(o2) : 0.0;
    }
    // The other side is w mirrored through ep. With ep (10, 0), u (1, 0) and an edge offset of (0,
    // 3), f is 3 and the sides are (10, 3) and (10, -3). The edge rays then run from x 9 to 14 and
    // the centre ray from 10 to 14.
    const SPointD w2{2.0 * ep.x - w.x, 2.0 * ep.y - w.y};
    const int32_t start = atStart ? 1 : 0;
    for (int32_t i = 0; i < 2; ++i) {
        const SPointD side = i == 0 ? w : w2;
        const SPointD from{side.x - u.x, side.y - u.y};
        MakeEndRay(rays[i], from, {from.x + (f + 2.0) * u.x, from.y + (f + 2.0) * u.y}, start);
    }
    MakeEndRay(rays[2], ep, {ep.x + (f + 1.0) * u.x, ep.y + (f + 1.0) * u.y}, start);
    return true;
}

// Crossings of one segment of the object with a ray; near its own end a stroke does not cut itself.
bool CrossEndRay(const ZTVectorCurve& segment, std::vector<SCutPoint>& cuts, const SEndRay& ray, bool self,
                 int32_t withLine) {
    constexpr double kOwnEndReach = 6.0;
    double sum = 0.0;
    if (self) {
        // sum becomes the length between the stroke's start and this segment, counted only until
        // it reaches kOwnEndReach. The first two segments are refused outright.
        if (ray.atStart) {
            const ZTVectorCurve* p = segment.GetPrevLink();
            if (!p || !p->GetPrevLink()) return false;
            for (; p && sum < kOwnEndReach; p = p->GetPrevLink()) sum += p->SegmentLengthToNext();
        } else {
            // The same from the other side: sum is the length from this segment's far point to the
            // stroke's end, and the last two segments are refused.
            const ZTVectorCurve* n = segment.GetNextLink();
            if (!n || !n->GetNextLink() || !n->GetNextLink()->GetNextLink()) return false;
            for (; n && n->GetNextLink() && sum < kOwnEndReach; n = n->GetNextLink()) sum += n->SegmentLengthToNext();
        }
    }
    ZTCurveCrossingList found;
    segment.CrossLineWith(ray.from.x, ray.from.y, ray.to.x, ray.to.y, found);
    bool any = false;
    for (const SCurveCrossing& c : found) {
        // The crossing's own distance along the stroke decides. With 4 units before the segment, a
        // crossing 1.5 along it gives 5.5 and is dropped, while one 2.5 along gives 6.5 and is
        // kept.
        if (self && sum < kOwnEndReach) {
            const double along = segment.LengthUpToOnNext(c.t1);
            const double total = sum + (ray.atStart ? along : segment.SegmentLengthToNext() - along);
            if (total < kOwnEndReach) continue;
        }
        SCutPoint cut;
        cut.side = 2;
        cut.hasLine = withLine;
        cut.segment = const_cast<ZTVectorCurve*>(&segment);
        cut.t = c.t1;
        cut.point = c.point;
        cut.lineA = ray.from;
        cut.lineB = ray.to;
        cuts.push_back(cut);
        any = true;
    }
    return any;
}

} // namespace

// The tolerance keeps a product that rounding left just under a whole number from losing a sample:
// 2.9999999999 gives 3, not 2.
int32_t CappedSampleCount(double samples) { return AreaSaturatedCount(samples + kAreaTiny); }

// Constructor and destructor are defined here because the unique_ptr member needs the complete
// accessor type, which the header only declares forward. Members are destroyed in reverse order,
// so the accessor goes before the mask.
ZTVectorIntersect::ZTVectorIntersect() = default;
ZTVectorIntersect::~ZTVectorIntersect() = default;

void ZTVectorIntersect::SetMask(const std::shared_ptr<ZTVOffscreen>& mask, int32_t offsetX, int32_t offsetY,
                                const SRect& limit) {
    m_mask = mask;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    m_useMask = 1;
    m_areaSet = 1;
    m_usePolygon = 0;
    // The data bounds and the limit are both in mask pixels, so they are intersected before the
    // result is moved by the offset into layer space. If nothing remains, the area is empty but
    // still set, and points then test as outside instead of inside.
    SRect area{0, 0, 0, 0};
    if (mask && mask->GetDataBounds(area)) {
        if (!area.Intersect(limit)) area = SRect{0, 0, 0, 0};
        else area = MovedHeld(area, SPoint{offsetX, offsetY}, 1);
    } else {
        area = SRect{0, 0, 0, 0};
    }
    m_area = area;
    auto accessor = std::make_unique<ZTVOffscreenAccessor>(mask.get());
    accessor->LockAll(0);
    m_accessor = std::move(accessor);
}

int32_t ZTVectorIntersect::IsMaskPixelInside(const SPointD& p) const {
    if (!m_accessor) return 0;
    // Layer to mask: with an offset of 100, x 103.7 floors to 103 and reads mask column 3. The
    // subtraction is done in 64 bits so it cannot overflow before the result is held in range.
    const int32_t x = HeldCoordinate(int64_t(FloorWithTolerance(p.x)) - m_offsetX);
    const int32_t y = HeldCoordinate(int64_t(FloorWithTolerance(p.y)) - m_offsetY);
    // PixelAddress comes first because AlphaAddress takes no position and reads at the pixel
    // chosen here.
    if (!m_accessor->PixelAddress(x, y)) return 0;
    const uint8_t* value = m_accessor->AlphaAddress();
    if (!value) return 0;
    // Each width is split at half its range, which is its top bit. For four bytes that bit is the
    // sign, hence the test for a negative value.
    switch (m_accessor->GetChannelBytes()) {
    case 1: return *value >= 0x80 ? 1 : 0;
    case 2: {
        uint16_t v;
        std::memcpy(&v, value, sizeof v);
        return v >= 0x8000 ? 1 : 0;
    }
    case 4: {
        int32_t v;
        std::memcpy(&v, value, sizeof v);
        return v < 0 ? 1 : 0;
    }
    default: return 0;
    }
}

int32_t ZTVectorIntersect::IsPointInside(const SPointD& p) const {
    if (!m_areaSet) return 1;
    // The rectangle is half open: for 10 to 20, 10 is inside and 20 is not. The negated form also
    // turns NaN coordinates away before they are floored.
    if (!(p.x >= m_area.left && p.x < m_area.right && p.y >= m_area.top && p.y < m_area.bottom)) return 0;
    if (m_useMask) return IsMaskPixelInside(p);
    if (m_usePolygon) return IsPointInPolygon(p, m_polygon.data(), int32_t(m_polygon.size())) ? 1 : 0;
    return 1;
}

int32_t ZTVectorIntersect::IsSegmentInside(const ZTVectorCurve& segment, int32_t all) const {
    if (!m_areaSet) return 1;
    const SRect box = AreaSegmentBox(segment);
    if (!AreaOverlap(box, m_area)) return 0;
    const ZTVectorCurve* next = segment.GetNext();
    // One point can settle the answer early: an outside point when all is set, an inside point
    // when it is not. Each use below therefore returns 0 or 1 accordingly.
    auto decides = [all](int32_t inside) { return all ? !inside : inside != 0; };
    if (decides(IsPointInside(segment.GetPoint()))) return all ? 0 : 1;
    if (next && decides(IsPointInside(next->GetPoint()))) return all ? 0 : 1;
    if (!m_useMask && !m_usePolygon) {
        if (AreaWithin(box, m_area)) return 1;
        // The ends did not settle it, so they are all inside when all is set and all outside when
        // it is not. Crossing the rectangle then means that part of the segment is out in the
        // first case and that part is in for the second.
        const bool crossing =
            segment.SegmentCrossesRect(m_area.left, m_area.top, m_area.right, m_area.bottom);
        return all ? !crossing : crossing;
    }
    const double length = segment.SegmentLengthToNext();
    // About one sample per unit of length, with long segments capped before rounding. A length of
    // 4.2 gives n = 4 and samples at 0.25, 0.5 and 0.75, as the ends are already tested. With n at
    // 1 or 0 nothing lies between them and the answer is all itself.
    const int32_t n = length >= double(kMaxSamples) ? int32_t(kMaxSamples) : RoundToNearest(length);
    if (n <= 1) return all;
    const double step = 1.0 / n;
    double t = 0.0;
    for (int32_t k = 1; k < n; ++k) {
        t += step;
        if (decides(IsPointInside(segment.PointTowardsNext(t)))) return all ? 0 : 1;
    }
    return all;
}

int32_t ZTVectorIntersect::IsObjectInside(const ZTVectorObject& object, int32_t all) const {
    if (!m_areaSet) return 1;
    if (!AreaOverlap(object.GetBounds(), m_area)) return 0;
    if (!m_useMask && !m_usePolygon && AreaWithin(object.GetBounds(), m_area)) return 1;
    for (const ZTVectorCurve* p = object.GetFirstCurve(); p; p = p->GetNextLink()) {
        const int32_t inside = IsSegmentInside(*p, all);
        if (all && !inside) return 0;
        if (!all && inside) return 1;
    }
    return all;
}

bool ZTVectorIntersect::FindSegmentCrossings(ZTVectorCurve& segment, int32_t withLine, int32_t& state,
                                             std::vector<SCutPoint>& cuts) const {
    if (!m_areaSet) return false;
    const SRect box = AreaSegmentBox(segment);
    // A segment clear of the area is skipped only if the stroke was outside before it. With state
    // 1 it must still be sampled, or the leaving cut would be lost.
    if (!AreaOverlap(box, m_area) && state == 0) return false;
    // One sample at the segment's start is enough when its box lies within a plain rectangle.
    // Otherwise the spacing is about half a unit, so that narrow parts of a mask are noticed.
    int32_t n = 1;
    if (m_useMask || m_usePolygon || !AreaWithin(box, m_area))
        n = std::max(1, CappedSampleCount(2.0 * segment.SegmentLengthToNext()));
    const double step = 1.0 / n;
    const ZTVectorObject* owner = segment.GetOwner();
    // Samples cover t from 0 up to but not including 1, as the next segment's start stands for the
    // end. The closing segment of a closed object has no next link, so it takes one sample more to
    // reach t = 1.
    if (owner && owner->IsClosed() && !segment.GetNextLink()) ++n;
    bool found = false;
    double t = 0.0;
    int32_t counter = 0;
    SPointD previous = segment.GetPoint();
    for (;;) {
        const SPointD p = segment.PointTowardsNext(t);
        const int32_t s = IsPointInside(p);
        if (s == state) {
            ++counter;
            t += step;
        } else {
            // Entering or leaving is recorded at the first sample on the new side, so the cut is
            // exact only to one step.
            SCutPoint cut;
            cut.side = s ? 0 : 1;
            cut.hasLine = withLine;
            cut.segment = &segment;
            cut.t = t;
            cut.point = p;
            if (withLine) {
                // Either order of travel is sorted into an inside and an outside point, which the
                // boundary walk needs to know its starting pixel and the way in.
                const SPointD& in = s ? p : previous;
                const SPointD& out = s ? previous : p;
                SPointD a{0, 0}, b{0, 0};
                if (m_useMask || m_usePolygon) {
                    TraceMaskBoundary(in, out, 10, a, b);
                    const double ab2 = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
                    // Walks that end within a pixel's diagonal of each other, as can happen when
                    // they meet around a small spot, give a poor direction, so a shorter walk is
                    // tried.
                    if (ab2 <= 2.0) TraceMaskBoundary(in, out, 2, a, b);
                } else {
                    RectBoundaryLine(p, 10.0, a, b);
                }
                SPointD d{a.x - b.x, a.y - b.y};
                // With no direction from the boundary, the line is laid at right angles to the
                // stroke.
                if (d.x == 0.0 && d.y == 0.0) {
                    const SPointD tangent = segment.TangentAtWithFallback(t);
                    d = {tangent.y, -tangent.x};
                }
                cut.lineA = {p.x + d.x, p.y + d.y};
                cut.lineB = {p.x - d.x, p.y - d.y};
            }
            cuts.push_back(cut);
            // A cut moves four samples on, so that a ragged edge does not yield a cluster of cuts.
            // With n = 10, a cut at t = 0.3 is followed by a sample at 0.7, and the loop ends
            // after 0.9.
            counter += 4;
            t += 4.0 * step;
            found = true;
        }
        previous = p;
        state = s;
        if (counter >= n) break;
    }
    return found;
}

// state passes from each segment to the next and back to the caller. Starting with 0 gives an
// entering cut at t = 0 for a stroke that begins inside.
bool ZTVectorIntersect::FindAreaCrossings(const ZTVectorObject& object, int32_t withLine, int32_t& state,
                                          std::vector<SCutPoint>& cuts) const {
    if (!m_areaSet) return false;
    if (!AreaOverlap(object.GetBounds(), m_area) && state == 0) return false;
    bool found = false;
    for (ZTVectorCurve* p = object.GetFirstCurve(); p; p = p->GetNextLink())
        if (FindSegmentCrossings(*p, withLine, state, cuts)) found = true;
    return found;
}

// Takes a mask pixel and goes back to layer space to test the area too, so pixels beyond the limit
// given to SetMask count as unset whatever the mask holds there.
bool ZTVectorIntersect::IsPixelSet(int64_t x, int64_t y) const {
    const SPointD layer{double(x) + m_offsetX, double(y) + m_offsetY};
    if (!(layer.x >= m_area.left && layer.x < m_area.right && layer.y >= m_area.top && layer.y < m_area.bottom))
        return false;
    return IsMaskPixelInside(layer) != 0;
}

void ZTVectorIntersect::TraceMaskBoundary(const SPointD& inside, const SPointD& outside, int32_t steps, SPointD& a,
                                          SPointD& b) const {
    const int64_t ix = FloorWithTolerance(inside.x), iy = FloorWithTolerance(inside.y);
    const int64_t sx = ix - m_offsetX, sy = iy - m_offsetY;
    // Only the way from the outside point counts, which a held difference keeps however far that point lies.
    const int32_t f = AreaRingCode(HeldCoordinate(ix - FloorWithTolerance(outside.x)),
                                   HeldCoordinate(iy - FloorWithTolerance(outside.y)));
    // Follows the edge by touch: with turn 1 each step tries left, ahead, right and then back, and
    // takes the first set pixel; turn -1 mirrors this. Directions stay even, so only the four
    // straight neighbours are visited.
    auto walk = [&](int32_t direction, int32_t turn) {
        int64_t x = sx, y = sy;
        for (int32_t i = 0; i < steps; ++i) {
            direction = ((direction + 2 * turn) % 8 + 8) % 8;
            int64_t nx = x, ny = y;
            int32_t moved = direction;
            for (int32_t k = 0; k < 4; ++k) {
                moved = ((direction - 2 * turn * k) % 8 + 8) % 8;
                nx = x + kAreaRing[moved][0];
                ny = y + kAreaRing[moved][1];
                if (IsPixelSet(nx, ny)) break;
            }
            // The next search turns from the way just taken, so the walk follows the edge.
            direction = moved;
            x = nx;
            y = ny;
        }
        return SPointD{double(x) + m_offsetX, double(y) + m_offsetY};
    };
    // The two walks leave in opposite ways along the edge, a diagonal f being rounded up for one
    // and down for the other. With outside (4, 20), inside (5, 20) and a straight vertical edge,
    // 10 steps give a = (5, 10) and b = (5, 30).
    a = walk((f + 1) & ~1, 1);
    b = walk(f & ~1, -1);
}

// The line runs through p itself, parallel to the nearest edge, with a always ahead clockwise on
// the screen. For an area of 0, 0, 100, 50 and p (98, 20), the right edge is nearest at 2, so h =
// 10 gives a = (98, 30) and b = (98, 10). On a tie the earlier edge in d wins.
void ZTVectorIntersect::RectBoundaryLine(const SPointD& p, double h, SPointD& a, SPointD& b) const {
    const double d[4] = {std::fabs(p.x - m_area.left), std::fabs(p.x - m_area.right), std::fabs(p.y - m_area.top),
                         std::fabs(p.y - m_area.bottom)};
    int32_t edge = 0;
    for (int32_t i = 1; i < 4; ++i)
        if (d[i] < d[edge]) edge = i;
    switch (edge) {
    case 0: a = {p.x, p.y - h}, b = {p.x, p.y + h}; break;
    case 1: a = {p.x, p.y + h}, b = {p.x, p.y - h}; break;
    case 2: a = {p.x + h, p.y}, b = {p.x - h, p.y}; break;
    default: a = {p.x - h, p.y}, b = {p.x + h, p.y}; break;
    }
}

bool ZTVectorIntersect::FindObjectIntersections(const ZTVectorObject& object, const ZTVectorObject& other, double dx,
                                                double dy, int32_t withLine, std::vector<SCutPoint>& cuts) const {
    const bool self = &object == &other;
    SEndRay rays[6];
    bool hasRays[6] = {};
    if (!other.IsClosed()) {
        if (BuildEndRays(other, true, dx, dy, rays)) hasRays[0] = hasRays[1] = hasRays[2] = true;
        if (BuildEndRays(other, false, dx, dy, rays + 3)) hasRays[3] = hasRays[4] = hasRays[5] = true;
    }
    const int32_t idx = int32_t(std::lround(dx)), idy = int32_t(std::lround(dy));
    bool found = false;
    SRayCrossState crossed;
    for (ZTVectorCurve* c = object.GetFirstCurve(); c; c = c->GetNextLink()) {
        const ZTVectorCurve* cNext = c->GetNext();
        const SRect own = AreaSegmentBox(*c);
        // The other object's boxes are in its own space, so this box is moved back by the rounded
        // offset to compare them. The rays were built already shifted and are compared with the
        // unmoved box.
        SRect moved = own;
        moved.Offset(-idx, -idy);
        // Against itself, a segment is paired only with later ones, starting after its neighbour,
        // so that each pair is visited once. The last point gets no partners, as its closing
        // segment was already met from the earlier ones.
        const ZTVectorCurve* c2 = self ? (cNext && cNext->GetNextLink() ? cNext->GetNextLink() : nullptr)
                                       : other.GetFirstCurve();
        if (self && !c->GetNextLink()) c2 = nullptr;
        for (; c2 && cNext; c2 = c2->GetNextLink()) {
            const ZTVectorCurve* c2Next = c2->GetNext();
            // Neighbouring segments share a point, which would otherwise be reported as a
            // crossing.
            if (!c2Next || c2 == cNext || c2Next == c) continue;
            if (!AreaOverlap(AreaSegmentBox(*c2), moved)) continue;
            ZTCurveCrossingList list;
            c->CrossSegmentWith(*c2, dx, dy, list);
            for (const SCurveCrossing& x : list) {
                SCutPoint cut;
                cut.side = 2;
                cut.hasLine = withLine;
                cut.segment = c;
                cut.t = x.t1;
                cut.point = x.point;
                if (withLine) {
                    const SPointD tangent = c2->TangentAtWithFallback(x.t2);
                    cut.lineA = {x.point.x + tangent.x, x.point.y + tangent.y};
                    cut.lineB = {x.point.x - tangent.x, x.point.y - tangent.y};
                }
                cuts.push_back(cut);
                // A stroke crossing itself has to be divided at both places, so the second segment
                // gets its own cut with its own t, and the first segment's tangent as its line.
                if (self) {
                    SCutPoint mirror = cut;
                    mirror.segment = const_cast<ZTVectorCurve*>(c2);
                    mirror.t = x.t2;
                    if (withLine) {
                        const SPointD tangent = c->TangentAtWithFallback(x.t1);
                        mirror.lineA = {x.point.x + tangent.x, x.point.y + tangent.y};
                        mirror.lineB = {x.point.x - tangent.x, x.point.y - tangent.y};
                    }
                    cuts.push_back(mirror);
                }
                found = true;
            }
        }
        for (int32_t r = 0; r < 6; ++r) {
            if (!hasRays[r] || !AreaOverlap(rays[r].bounds, own)) continue;
            if (CrossEndRay(*c, cuts, rays[r], self, withLine)) {
                crossed.crossed[r] = true;
                found = true;
            }
        }
    }
    // The stroke went through the middle of an end but missed at least one of its edges, so longer
    // edge rays are tried.
    const bool again = (crossed.crossed[2] && !(crossed.crossed[0] && crossed.crossed[1])) ||
                       (crossed.crossed[5] && !(crossed.crossed[3] && crossed.crossed[4]));
    if (again) {
        for (int32_t r : {0, 1, 3, 4}) {
            if (!hasRays[r]) continue;
            const SPointD from = rays[r].from, to = rays[r].to;
            // Adds the ray's full length at both ends: one from (9, 3) to (14, 3) becomes (4, 3)
            // to (19, 3).
            MakeEndRay(rays[r], {2.0 * from.x - to.x, 2.0 * from.y - to.y}, {2.0 * to.x - from.x, 2.0 * to.y - from.y},
                    rays[r].atStart);
        }
        for (ZTVectorCurve* c = object.GetFirstCurve(); c; c = c->GetNextLink()) {
            const SRect own = AreaSegmentBox(*c);
            for (int32_t r : {0, 1, 3, 4})
                if (hasRays[r] && AreaOverlap(rays[r].bounds, own) && CrossEndRay(*c, cuts, rays[r], self, withLine))
                    found = true;
        }
    }
    return found;
}

bool ZTVectorIntersect::FindLayerIntersections(const ZTVectorObject& object, int32_t withLine,
                                               const std::vector<std::shared_ptr<ZTVectorManager>>& managers,
                                               const std::vector<std::pair<int32_t, int32_t>>& offsets,
                                               std::vector<SCutPoint>& cuts) const {
    bool found = false;
    for (size_t i = 0; i < managers.size(); ++i) {
        const auto& manager = managers[i];
        if (!manager) continue;
        // A manager without a matching entry is taken as not shifted.
        const auto offset = i < offsets.size() ? offsets[i] : std::pair<int32_t, int32_t>{0, 0};
        auto meets = [&](const ZTVectorObject& o) {
            SRect b = o.GetBounds();
            b.Offset(offset.first, offset.second);
            return AreaOverlap(b, object.GetBounds());
        };
        for (const ZTVectorObject* o = manager->FirstStroke(); o; o = o->GetNextLink()) {
            if (!meets(*o)) continue;
            // The two composite modes are passed over only for strokes of another manager; strokes
            // beside the object in its own manager still cut it.
            if (o->GetManager() != object.GetManager()) {
                auto style = o->GetBrushStyle();
                if (style && (style->compositeMode == 27 || style->compositeMode == 35)) continue;
            }
            if (FindObjectIntersections(object, *o, offset.first, offset.second, withLine, cuts)) found = true;
        }
        for (const ZTVectorObject* first : {manager->FirstFill(), manager->FirstBalloon()})
            for (const ZTVectorObject* o = first; o; o = o->GetNextLink())
                if (meets(*o) && FindObjectIntersections(object, *o, offset.first, offset.second, withLine, cuts))
                    found = true;
    }
    return found;
}

} // namespace Zantor
