// Division, end trimming and corner joins of one object.
#include <algorithm>
#include <cmath>

#include "framework/document/vector/ZTVectorCurveGeometry.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorObject.h"

namespace Zantor {

namespace {

using VectorCurveGeometry::Dot;

// Serves as the zero limit for lengths, squared lengths, vector components and segment parameters
// alike.
constexpr double kEditTiny = 1e-8;
constexpr double kEditNearOne = 0.99999999;

double EditSquared(const SPointD& a, const SPointD& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

SPointD EditSub(const SPointD& a, const SPointD& b) { return {a.x - b.x, a.y - b.y}; }
SPointD EditAdd(const SPointD& a, const SPointD& b) { return {a.x + b.x, a.y + b.y}; }
SPointD EditScale(const SPointD& a, double k) { return {a.x * k, a.y * k}; }
double EditLength(const SPointD& a) { return std::sqrt(a.x * a.x + a.y * a.y); }

// A new point carrying another's values (not its flags or kind data) at a position.
void EditTakeValues(ZTVectorCurve& point, const ZTVectorCurve& from, const SPointD& at) {
    SVectorPoint record;
    from.ToRecord(record);
    point.FromRecord(record);
    // Set last, so that the given position wins over anything the record brought along.
    point.SetPosition(at.x, at.y);
}

// The outward direction of an open end.
SPointD EditOutward(const ZTVectorObject& object, bool atStart) {
    // The tangent at the first point runs into the line and has to be turned round; at the last
    // point it already leads out.
    if (atStart) {
        const SPointD t = object.GetFirstCurve()->TangentAtWithFallback(0.0);
        return {-t.x, -t.y};
    }
    return object.GetLastCurve()->TangentAtWithFallback(0.0);
}

// The segment from a to its following point takes the curve kind's fitted shape.
void EditFitSegment(ZTVectorCurve* from) {
    // A null pointer or a point without a following one has no segment to fit and is passed over.
    if (from && from->GetNext()) from->SmoothControlHandleToNext();
}

} // namespace

// 0.0625 is 0.25 squared; a distance of exactly 0.25 still counts as near.
bool PointsNear(const SPointD& a, const SPointD& b) { return EditSquared(a, b) <= 0.0625; }

// Open A B C D cut at B leaves A B here and gives B' C D to the piece; closed A B C D cut at B
// becomes the open chain B' C D A B in this same object. The result can carry position bits
// without kSplitDone, which means nothing was divided. Bounds are not refreshed here.
uint32_t ZTVectorObject::SplitAt(ZTVectorCurve* c, double x, double y, ZTVectorObject*& piece) {
    piece = nullptr;
    if (!(m_flags & (kStroke | kRuler)) || !c || c->GetOwner() != this) return 0;
    const bool closed = IsClosed();
    uint32_t result = closed ? kSplitWasClosed : 0;
    ZTVectorCurve* next = c->GetNext();
    if (!next) result |= kSplitAtEnd;
    const SPointD at{x, y};
    SPointD nearest;
    const double t = c->NearestOnSegmentToNext(x, y, nearest);
    const bool firstSegment = c == GetFirstCurve();
    const bool lastSegment = closed ? c == GetLastCurve() : (!next || next == GetLastCurve());
    // The end segments of an open object snap within 1.0, all others within 0.25. A cut 0.8 from
    // the first point thus counts as that end and makes no tiny piece.
    const double e = (closed || (!firstSegment && !lastSegment)) ? 0.25 : 1.0;
    bool snapStart = false, snapEnd = false;
    if (t <= 0.5 && EditSquared(at, c->GetPoint()) <= e * e) {
        snapStart = true;
        result |= kSplitAtStart;
    } else if (t > 0.5 && next && EditSquared(at, next->GetPoint()) <= e * e) {
        snapEnd = true;
        result |= kSplitAtEnd;
    }
    // A cut at the outer end of an open object has nothing to divide. A closed one is opened at
    // its first point by appending a copy of it, which leaves the order of the points unchanged.
    if ((snapStart && firstSegment) || ((result & kSplitAtEnd) && lastSegment && (snapEnd || !next))) {
        if (closed) {
            ZTVectorCurve* first = GetFirstCurve();
            AppendCurve()->CopyFrom(*first);
            m_flags &= ~kClosed;
            result |= kSplitDone;
        }
        return result;
    }
    ZTVectorObject* target = this;
    if (!closed) {
        // The piece takes the whole stored flags, so that its points come from the same pool.
        target = m_manager ? m_manager->InsertObject(m_flags & kStoredBits, GetNextLink()) : nullptr;
        // Leaving before any point is split keeps this object unchanged when no piece can be made.
        if (!target) return result;
        target->CopyStyleFrom(*this);
    }
    // A snapped cut reuses the existing point; otherwise a new one is made at t. A failure has to
    // take the empty piece out of the list again.
    ZTVectorCurve* k = snapStart ? c : snapEnd ? next : c->SplitAt(t, 0.0);
    if (!k) {
        if (target != this) m_manager->RemoveObject(target);
        return result;
    }
    // The cut goes to the requested position, not to the nearest place on the segment, so a
    // snapped point moves there as well.
    k->SetPosition(x, y);
    m_flags &= ~kClosed;
    if (ZTVectorCurve* after = k->GetNextLink()) {
        // For a closed object source and target are both this one, and the points after k go in
        // front of the old first point. MoveCurvesFrom handles that because it reads each
        // following point before relinking.
        if (!target->MoveCurvesFrom(*this, target->GetFirstCurve(), after, nullptr)) {
            if (target != this) m_manager->RemoveObject(target);
            if (closed) m_flags |= kClosed;
            return result;
        }
    }
    // The cut point is needed on both sides, so a copy of it heads the chain.
    target->InsertCurveBefore(target->GetFirstCurve())->CopyFrom(*k);
    if (target != this) piece = target;
    return result | kSplitDone;
}

bool FindTrimPoint(const ZTVectorObject& object, const SPointD& g, double r, bool atStart, SPointD& position,
                   ZTVectorCurve*& segment, double& t) {
    ZTVectorCurve* p = atStart ? object.GetFirstCurve() : object.GetLastCurve();
    if (!p) return false;
    const SPointD end = p->GetPoint();
    double best = r * r, sum = 0.0;
    bool found = false;
    for (;;) {
        SPointD q;
        const double u = p->NearestOnSegmentToNext(g.x, g.y, q);
        const double d = EditSquared(q, g);
        // A candidate must lie within r of g and also within r of the end, which keeps a line that
        // loops back near g from being cut far from its end.
        if (d < best && EditSquared(q, end) < r * r) {
            position = q;
            segment = p;
            t = u;
            best = d;
            found = true;
        }
        // Tested after the candidate, so the segment that carries the summed length past r is
        // still examined.
        if (sum > r) break;
        // The walk does not cross a corner. The last point may carry the flag itself and must not
        // stop the walk there, hence the check for a next link.
        if (!atStart && (p->GetFlags() & ZTVectorCurve::kCorner) && p->GetNextLink()) break;
        ZTVectorCurve* following = atStart ? p->GetNextLink() : p->GetPrevLink();
        if (!following || (atStart && (following->GetFlags() & ZTVectorCurve::kCorner))) break;
        sum += SPointD::Distance(p->GetPoint(), following->GetPoint());
        p = following;
    }
    return found;
}

int32_t ZTVectorObject::TrimEnd(const SPointD& x1, const SPointD& x2, bool atStart, double w) {
    // A closed object has no end to trim, and a single point gives no direction.
    if (IsClosed() || GetCurveCount() < 2) return 0;
    ZTVectorCurve* e = atStart ? GetFirstCurve() : GetLastCurve();
    const SPointD u = EditOutward(*this, atStart);
    const SPointD p = e->GetPoint();
    SPointD d1, d2;
    if (!SPointD::UnitDirection(p.x, p.y, x1.x, x1.y, d1) || !SPointD::UnitDirection(p.x, p.y, x2.x, x2.y, d2)) return 0;
    // n becomes the crossing turned further from the outward direction u, f the other one; on a
    // tie x2 is n.
    const bool nearIsSecond = Dot(d2, u) <= Dot(d1, u);
    const SPointD n = nearIsSecond ? x2 : x1;
    SPointD f = nearIsSecond ? x1 : x2;
    const double l = SPointD::Distance(n, p);
    SPointD m{0, 0};
    SPointD::UnitDirection(n.x, n.y, f.x, f.y, m);
    // Going from n along m - u meets the stroke's line at g, which lies as far before the edge as
    // n lies from the stroke's line along it. With p = (0,0), u = (1,0), n = (10,6) and f =
    // (10,-4), m is (0,-1) and g is (4,0), 6 before the edge at x = 10.
    const SPointD dd = EditSub(m, u);
    const double dd2 = Dot(dd, dd);
    // An edge running in the stroke's own direction gives no such place.
    if (dd2 < kEditTiny) return 0;
    const SPointD dn = EditScale(dd, 1.0 / std::sqrt(dd2));
    SPointD g;
    if (!VectorCurveGeometry::IntersectLines(p, EditAdd(p, u), n, EditAdd(n, dn), g)) return 0;

    ZTVectorCurve* end = e;
    // Within 0.1 the existing end serves as it is; otherwise the line is lengthened to g or cut
    // back.
    if (SPointD::Distance(g, p) > 0.1) {
        SPointD found;
        ZTVectorCurve* s = nullptr;
        double t = 0.0;
        if (!FindTrimPoint(*this, g, 2.0 * l, atStart, found, s, t)) return 0;
        // When the nearest place is the end itself, g lies beyond it, and a new end point at g
        // lengthens the line.
        if (SPointD::IsNear(found, p)) {
            if (atStart) {
                end = InsertCurveBefore(e);
                EditTakeValues(*end, *e, g);
                EditFitSegment(end);
            } else {
                end = AppendCurve();
                EditTakeValues(*end, *e, g);
                EditFitSegment(e);
            }
        } else {
            // These flags mark the outer point added by trimming the opposite end. Limiting t to
            // at least 0.7 here, or at most 0.3 in the other direction, keeps the larger part of
            // that segment.
            if (!atStart && (s->GetFlags() & ZTVectorCurve::kStartFromBrush)) t = std::max(t, 0.7);
            if (atStart && s->GetNextLink() && (s->GetNextLink()->GetFlags() & ZTVectorCurve::kEndFromBrush))
                t = std::min(t, 0.3);
            const bool spline = (m_flags & kSpline) != 0;
            // Taken before the cut, because the shape at k may change once its neighbours are
            // removed.
            const SPointD tangent = spline ? s->TangentAtWithFallback(t) : SPointD{0, 0};
            ZTVectorCurve* k = nullptr;
            // A place at either end of the segment reuses the point there instead of making a
            // segment of no length.
            if (t <= kEditTiny) k = s;
            else if (t >= kEditNearOne) k = s->GetNextLink();
            else k = s->SplitAt(t, 0.0);
            if (!k) return 0;
            if (atStart) {
                while (GetFirstCurve() != k) RemoveCurve(GetFirstCurve());
            } else {
                while (GetLastCurve() != k) RemoveCurve(GetLastCurve());
            }
            // The old end point e may have been removed by now, so the steps below work with end.
            end = k;
            if (spline) {
                SPointD along{0, 0};
                if (atStart) along = k->TangentAtWithFallback(0.0);
                else if (ZTVectorCurve* before = k->GetPrevLink()) along = before->TangentAt(1.0, k);
                // If the shortened spline leaves the old direction by more than about 45 degrees,
                // a guide point 0.1 inside the cut holds it to the former tangent.
                if (Dot(along, tangent) < 0.7) {
                    if (atStart) {
                        ZTVectorCurve* guide = InsertCurveAfter(k);
                        EditTakeValues(*guide, *k, EditAdd(k->GetPoint(), EditScale(tangent, 0.1)));
                    } else {
                        ZTVectorCurve* guide = InsertCurveBefore(k);
                        EditTakeValues(*guide, *k, EditSub(k->GetPoint(), EditScale(tangent, 0.1)));
                    }
                }
            }
        }
    }
    if (w != 0.0) {
        const SPointD fg = EditSub(f, g);
        const double reach = EditLength(fg);
        if (reach > kEditTiny) {
            // Turns f about g toward u while keeping its distance: w = 1 puts it straight ahead
            // along u, smaller weights part of the way. If the two directions cancel out, f stays
            // where it was.
            SPointD dir = EditAdd(EditScale(u, w), EditScale(fg, (1.0 - w) / reach));
            const double dl = EditLength(dir);
            if (dl > kEditTiny) f = EditAdd(g, EditScale(dir, reach / dl));
        }
    }
    ZTVectorCurve* outer = atStart ? InsertCurveBefore(GetFirstCurve()) : AppendCurve();
    EditTakeValues(*outer, *end, f);
    // The flag lets a later trim of the other end recognise this segment and limit its cut.
    outer->SetFlags(outer->GetFlags() | (atStart ? ZTVectorCurve::kStartFromBrush : ZTVectorCurve::kEndFromBrush));
    if (w == 0.0) {
        const SPointD v = EditSub(n, end->GetPoint());
        const double v2 = Dot(v, v);
        if (v2 > kEditTiny) {
            const double len = std::sqrt(v2);
            // With weight 0 the handle leads from the end point to n, the nearer crossing, stored
            // as a length and a unit direction.
            end->SetDirectionHandle(float(len), float(v.x / len), float(v.y / len));
            end->SetFlags(end->GetFlags() | ZTVectorCurve::kHandleFollowsTransform);
        }
    } else {
        end->SetFlags(end->GetFlags() | ZTVectorCurve::kCorner);
    }
    // The new segment starts at the outer point when trimming the start, but at end when trimming
    // the tail.
    EditFitSegment(atStart ? outer : end);
    return 1;
}

void ZTVectorObject::UpdateCornerJoins() {
    if (m_flags & kFill) return;
    for (ZTVectorCurve* p = GetFirstCurve(); p; p = p->GetNextLink()) {
        const uint32_t flags = p->GetFlags();
        // With kept joins only corner points are computed, and those whose handle follows
        // transforms skip the angle check. Without them just the latter keep a join, and other
        // points lose their handle.
        if (m_flags & kKeepJoins) {
            if (flags & ZTVectorCurve::kCorner) p->ComputeCornerJoin(!(flags & ZTVectorCurve::kHandleFollowsTransform));
        } else if (flags & ZTVectorCurve::kHandleFollowsTransform) {
            p->ComputeCornerJoin(false);
        } else {
            p->SetFlags(flags & ~ZTVectorCurve::kHasHandle);
        }
    }
}

void ZTVectorCurve::ComputeCornerJoin(bool check) {
    ZTVectorCurve* p = GetPrev();
    // A join needs a segment on both sides, so a point without a distinct predecessor is no
    // corner.
    if (!m_owner || !p || p == this) {
        m_flags &= ~(kCorner | kHasHandle);
        return;
    }
    m_flags |= kCorner;
    // Gives up the join alone; kCorner stays set.
    auto noJoin = [this] { m_flags &= ~kHasHandle; };
    if (std::fabs(m_owner->GetWidth()) <= kEditTiny) return noJoin();
    const SPointD a = p->TangentAtWithFallback(1.0);
    const SPointD out = TangentAtWithFallback(0.0);
    const SPointD b{-out.x, -out.y};
    auto zero = [](const SPointD& v) { return std::fabs(v.x) <= kEditTiny && std::fabs(v.y) <= kEditTiny; };
    if (zero(a) || zero(b)) return noJoin();
    const double c = Dot(a, b);
    // Both directions point at the corner, so a straight line gives c = -1. Below -0.99, a turn
    // under about 8 degrees, there is no join; below -0.866, under 30 degrees, only a sharp corner
    // gets one.
    if (check && (c < -0.99 || (c < -0.866 && !(m_flags & kSharpCorner)))) return noJoin();
    const double s = b.y * a.x - a.y * b.x;
    const SPointD e = p->EdgePointAt(1.0), l = EdgePointAt(0.0);
    const double w1 = 2.0 * EditLength(e), w2 = 2.0 * EditLength(l);
    // The sense of the turn picks the side, and both edge offsets switch together so that the two
    // lines belong to the same side of the stroke.
    const double side = s < 0.0 ? 1.0 : -1.0;
    const SPointD eo = EditScale(e, side), lo = EditScale(l, side);
    SPointD da = a, db = b;
    if (m_flags & kHandleFollowsTransform) {
        // Near the corner the edges may bend (a trimmed end); their last stretch gives the directions.
        const SPointD from = EditAdd(p->PointTowardsNext(0.99), EditScale(p->EdgePointAt(0.99), side));
        const SPointD to = EditAdd(PointTowardsNext(0.01), EditScale(EdgePointAt(0.01), side));
        SPointD ra, rb;
        // A measured direction is used only if it still points the same way as the tangent;
        // otherwise the tangent stays.
        if (SPointD::UnitDirection(from.x, from.y, GetX() + eo.x, GetY() + eo.y, ra) && Dot(ra, a) > kEditTiny) da = ra;
        if (SPointD::UnitDirection(to.x, to.y, GetX() + lo.x, GetY() + lo.y, rb) && Dot(rb, b) > kEditTiny) db = rb;
    }
    // Nearly parallel edges would meet very far away or not at all.
    if (std::fabs(da.x * db.y - da.y * db.x) < 0.01) return noJoin();
    const SPointD v = GetPoint();
    SPointD meet;
    if (!VectorCurveGeometry::IntersectLines(EditAdd(v, eo), EditAdd(EditAdd(v, eo), da), EditAdd(v, lo), EditAdd(EditAdd(v, lo), db), meet))
        return noJoin();
    const SPointD j = EditSub(meet, v);
    const double j2 = Dot(j, j);
    if (j2 < 0.01) return noJoin();
    const double len = std::sqrt(j2);
    // The handle leads from the corner to where the edges meet: offsets (0,-5) and (5,0) at a
    // right angle meet at (5,-5), length about 7.07. The cap, here 10 + 10, keeps narrow angles
    // from growing a long spike.
    SetDirectionHandle(float(std::min(len, w1 + w2)), float(j.x / len), float(j.y / len));
}

} // namespace Zantor
