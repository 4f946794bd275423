/*
 * Divides strokes at the edge of an area or at the strokes crossing them, and sorts the pieces by
 * an inside flag. The area is set through the shared intersect object before Cut is called; until
 * then Cut leaves the list alone. For each stroke, Cut gathers cut points in order along it, adds
 * spline points there, splits and trims, then lists, removes or moves the pieces. A cut's side is
 * 0 where the stroke enters the area, 1 where it leaves and 2 where it meets another stroke; only
 * 0 and 1 reach the splitting step.
 */
#include "framework/document/vector/ZTVectorCut.h"

#include <list>
#include <map>

#include "framework/app/ZTPlaneGeometry.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/vector/ZTVectorCurveGeometry.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorObject.h"
#include "framework/document/vector/ZTVectorSmooth.h"
#include "framework/foundation/ZTMath.h"

namespace Zantor {

namespace {

// A line closer than this to the stroke's direction is turned to it.
constexpr double kTrimMinimumAngle = 30.0;

} // namespace

ZTVectorCut::ZTVectorCut() = default;
ZTVectorCut::~ZTVectorCut() = default;

std::shared_ptr<ZTVectorIntersect> ZTVectorCut::GetIntersect() {
    if (!m_intersect) m_intersect = std::make_shared<ZTVectorIntersect>();
    return m_intersect;
}

// Either flag bit rules the brush out. Otherwise a nonzero autoIntervalType is enough whatever
// intervalBase holds, and a fixed interval must be at most 0.25. An object without a style answers
// false.
bool ZTVectorCut::DrawsContinuously(const ZTVectorObject& object) {
    auto style = object.GetBrushStyle();
    return style && !(style->sprayFlag & 0x1) && !(style->styleFlag & 0x10) &&
           (style->autoIntervalType != 0 || style->intervalBase <= 0.25);
}

// Extends the stroke's two edges at the end point along its direction and passes their meetings
// with the cut line to TrimEnd as the new corners. Zero means there is no curve or an edge does
// not meet the line, or is TrimEnd's own answer; SplitAtCuts then discards the piece.
int32_t ZTVectorCut::TrimEndAlongLine(ZTVectorObject& object, SPointD a, SPointD b, bool atStart) {
    ZTVectorCurve* p = atStart ? object.GetFirstCurve() : object.GetLastCurve();
    if (!p) return 0;
    SPointD u = p->TangentAtWithFallback(0.0);
    // u has to point out of the stroke at both ends, so the start tangent is reversed.
    if (atStart) u = {-u.x, -u.y};
    double d = SPointD::Angle(a, b) - VectorAngleDegrees(u.x, u.y);
    while (d < 0.0) d += 360.0;
    while (d >= 360.0) d -= 360.0;
    // w grows from 0 at 30 degrees to 1 when the line runs along the stroke. With d = 170, w is
    // (170 - 150) / 30 = 0.67 and the line is turned to 150. An angle left at -1 means the line is
    // used as given.
    double w = 0.0, angle = -1.0;
    const double m = kTrimMinimumAngle;
    if (d < m) w = 1.0 - d / m, angle = m;
    else if (d > 180.0 - m && d <= 180.0) w = (d - (180.0 - m)) / m, angle = 180.0 - m;
    else if (d > 180.0 && d < 180.0 + m) w = 1.0 - (d - 180.0) / m, angle = 180.0 + m;
    else if (d > 360.0 - m) w = (d - (360.0 - m)) / m, angle = 360.0 - m;
    if (angle >= 0.0) {
        double s = 0.0, c = 0.0;
        SinCosFromTable(angle, s, c);
        // The turned line keeps the midpoint of the old one, so the cut stays in place; its
        // direction is u rotated by the chosen angle.
        const SPointD mid{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
        a = mid;
        b = {mid.x + c * u.x - s * u.y, mid.y + s * u.x + c * u.y};
    }
    const SPointD e = p->EdgePointAt(0.0);
    const SPointD pp = p->GetPoint();
    SPointD x1, x2;
    const SPointD plus{pp.x + e.x, pp.y + e.y}, minus{pp.x - e.x, pp.y - e.y};
    if (!VectorCurveGeometry::IntersectLines(plus, {plus.x + u.x, plus.y + u.y}, a, b, x1)) return 0;
    if (!VectorCurveGeometry::IntersectLines(minus, {minus.x + u.x, minus.y + u.y}, a, b, x2)) return 0;
    return object.TrimEnd(x1, x2, atStart, w);
}

// Walks the cuts in order, splitting the remaining part of the stroke each time and noting the
// line at both ends of each piece. Trimming waits until all splits are done. pieces and pieceFlags
// grow together, so an index fits both.
void ZTVectorCut::SplitAtCuts(ZTVectorObject* object, const std::vector<SCutPoint>& cuts, int32_t startInside,
                              std::vector<ZTVectorObject*>& pieces, std::vector<int32_t>& pieceFlags) {
    if (!object) return;
    const bool wasClosed = object->IsClosed();
    std::list<std::shared_ptr<SStrokeCutInfo>> infos;
    infos.push_back(std::make_shared<SStrokeCutInfo>());
    ZTVectorObject* current = object;
    const ZTVectorCurve* previousSegment = nullptr;
    bool endHit = false;
    // This starting value counts only when cuts is empty, since each cut sets the state from its
    // own side.
    int32_t after = startInside;
    for (const SCutPoint& cut : cuts) {
        after = cut.side == 0 ? 1 : 0;
        ZTVectorCurve* segment = cut.segment;
        // A second cut on the same segment refers to a curve that was already divided; its
        // remainder now begins the current piece. If the earlier cut fell on the segment's end,
        // nothing is left to divide.
        if (cut.segment == previousSegment) {
            if (endHit) continue;
            segment = current->GetFirstCurve();
        } else if (endHit && previousSegment && previousSegment->GetNextLink() == cut.segment &&
                   !cut.segment->GetNextLink()) {
            // The previous cut hit the end of the segment before the final curve, so a cut at the
            // current piece's first point would repeat it.
            if (PointsNear(cut.point, current->GetFirstCurve()->GetPoint())) continue;
            segment = current->GetFirstCurve();
            endHit = false;
        } else {
            endHit = false;
        }
        ZTVectorObject* made = nullptr;
        const uint32_t result = current->SplitAt(segment, cut.point.x, cut.point.y, made);
        if (!(result & ZTVectorObject::kSplitDone)) {
            if (result & ZTVectorObject::kSplitAtEnd) {
                endHit = true;
                // Nothing was split and the current piece still lies before this cut, so the state
                // goes back to what it was.
                after = after ? 0 : 1;
            }
        } else {
            endHit = (result & ZTVectorObject::kSplitAtEnd) != 0;
            SStrokeCutInfo& info = *infos.back();
            info.piece = current;
            // The piece that ends here lies on the other side of the cut from what follows: on
            // entering, after is 1 and this piece gets 0.
            info.inside = after ? 0 : 1;
            const bool leaving = cut.side == 1;
            if (cut.hasLine) {
                info.hasEndLine = 1;
                // The ending and the starting piece get the line in opposite directions.
                // TrimEndAlongLine also reverses the tangent at a start, so where the tangents
                // agree both pieces measure the same angle and are trimmed along one line.
                info.endLineA = leaving ? cut.lineB : cut.lineA;
                info.endLineB = leaving ? cut.lineA : cut.lineB;
            }
            auto next = std::make_shared<SStrokeCutInfo>();
            if (cut.hasLine) {
                next->hasStartLine = 1;
                next->startLineA = leaving ? cut.lineA : cut.lineB;
                next->startLineB = leaving ? cut.lineB : cut.lineA;
            }
            infos.push_back(next);
            if (made) current = made;
        }
        previousSegment = cut.segment;
    }
    infos.back()->piece = current;
    infos.back()->inside = after;
    // In a closed stroke, the stretch after the last cut runs on into the one before the first.
    // The front entry keeps its end line and flag and takes over the back entry's piece and start
    // line. Cuts at A and B thus give three entries that become two: B round to A, and A to B.
    if (wasClosed && infos.size() >= 2) {
        SStrokeCutInfo& first = *infos.front();
        const SStrokeCutInfo& last = *infos.back();
        first.piece = last.piece;
        first.hasStartLine = last.hasStartLine;
        first.startLineA = last.startLineA;
        first.startLineB = last.startLineB;
        infos.pop_back();
    }
    for (const auto& info : infos) {
        ZTVectorObject* piece = info->piece;
        if (!piece) continue;
        bool kept = true;
        if (info->hasStartLine) kept = TrimEndAlongLine(*piece, info->startLineA, info->startLineB, true) != 0;
        if (kept && info->hasEndLine) kept = TrimEndAlongLine(*piece, info->endLineA, info->endLineB, false) != 0;
        if (!kept) {
            if (ZTVectorManager* manager = piece->GetManager()) manager->RemoveObject(piece);
            continue;
        }
        pieces.push_back(piece);
        pieceFlags.push_back(info->inside);
    }
}

// Has to run before SplitAtCuts, because adding points changes which segment and t a cut belongs
// to. Positions match the cuts by index and are copied back the same way; strokes without the
// spline flag are left as they are.
void ZTVectorCut::FitSplineCuts(ZTVectorObject& object, std::vector<SCutPoint>& cuts) {
    if (!(object.GetFlags() & ZTVectorObject::kSpline)) return;
    std::vector<SSplinePosition> positions;
    positions.reserve(cuts.size());
    for (const SCutPoint& cut : cuts) positions.push_back({cut.segment, cut.t, cut.point});
    AddSplinePoints(object, positions, 1.0, true);
    for (size_t i = 0; i < cuts.size(); ++i) {
        cuts[i].segment = positions[i].segment;
        cuts[i].t = positions[i].t;
    }
}

void ZTVectorCut::KeepOrDropPieces(const std::vector<ZTVectorObject*>& pieces, const std::vector<int32_t>& pieceFlags,
                                   int32_t keepInside, std::vector<ZTVectorObject*>& output) {
    for (size_t i = 0; i < pieces.size(); ++i) {
        ZTVectorObject* piece = pieces[i];
        SRect changed{0, 0, 0, 0};
        piece->UpdateBounds(changed);
        // A piece without a flag counts as outside.
        const int32_t flag = i < pieceFlags.size() ? pieceFlags[i] : 0;
        if ((flag == 0 && keepInside) || (flag != 0 && !keepInside)) {
            if (ZTVectorManager* manager = piece->GetManager()) manager->RemoveObject(piece);
        } else {
            output.push_back(piece);
        }
    }
}

// Works out which stretches between intersections the area touches. Area crossings only steer the
// walk; the cuts handed on are always intersections, given side 0 where an erased stretch begins
// and 1 where it ends. For an open stroke with records meeting X1, enter, leave, meeting X2, the
// result is X1 with side 0 and X2 with side 1.
void ZTVectorCut::CollectIntersectionCuts(ZTVectorObject& object,
                                          const std::vector<std::shared_ptr<ZTVectorManager>>& managers,
                                          const std::vector<std::pair<int32_t, int32_t>>& offsets, int32_t withLine,
                                          int32_t& startInside, std::vector<SCutPoint>& cuts) {
    std::vector<SCutPoint> raw;
    int32_t state = startInside;
    // GetIntersect creates the member if needed, which the next line relies on. The crossings are
    // found without lines, as none of them becomes a cut.
    GetIntersect()->FindAreaCrossings(object, 0, state, raw);
    m_intersect->FindLayerIntersections(object, withLine, managers, offsets, raw);
    std::vector<SCutPoint> ordered;
    for (ZTVectorCurve* p = object.GetFirstCurve(); p; p = p->GetNextLink()) {
        // The map orders the records by t and merges equal ones. An intersection never replaces an
        // area crossing at the same t, because losing an enter or leave would upset the walk
        // below.
        std::map<double, SCutPoint> along;
        for (const SCutPoint& r : raw) {
            if (r.segment != p) continue;
            auto found = along.find(r.t);
            if (r.side == 2 && found != along.end() && found->second.side != 2) continue;
            along[r.t] = r;
        }
        for (const auto& entry : along) ordered.push_back(entry.second);
    }
    const int32_t n = int32_t(ordered.size());
    const bool closed = object.IsClosed();
    auto crossing = [&](int32_t i) { return i >= 0 && i < n && ordered[size_t(i)].side == 2; };
    bool inside = startInside != 0, afterExit = false;
    std::vector<SCutPoint> emitted;
    auto emit = [&](int32_t i, int32_t side) {
        SCutPoint cut = ordered[size_t(i)];
        cut.side = side;
        emitted.push_back(cut);
    };
    for (int32_t g = 0; g < n; ++g) {
        const SCutPoint& record = ordered[size_t(g)];
        if (inside) {
            if (record.side == 1) inside = false, afterExit = true;
        } else if (afterExit) {
            if (record.side == 0) {
                inside = true;
                afterExit = false;
            } else if (record.side == 2) {
                const bool last = g == n - 1;
                const int32_t following = last ? (closed ? 0 : -1) : g + 1;
                // An erased stretch ends here only if another intersection follows or an open
                // stroke runs out. With leave, X1, enter, both sides of X1 are touched, so no cut
                // is made and the walk goes on as one stretch.
                if ((last && !closed) || crossing(following)) {
                    emit(g, 1);
                    afterExit = false;
                }
            }
        } else if (record.side == 0) {
            if (!(g == 0 && !closed)) {
                const int32_t before = g == 0 ? n - 1 : g - 1;
                const int32_t beforeThat = before == 0 ? n - 1 : before - 1;
                // In a closed stroke the intersection before that one must exist too; otherwise
                // the part beyond is also touched from its other end.
                if (crossing(before) && (!closed || crossing(beforeThat))) emit(before, 0);
            }
            inside = true;
            if (g == 0) startInside = 1;
        }
    }
    // The walk ended after leaving the area with no closing cut, so the stretch continues past the
    // start of the ring. It ends at the first record if the second is an intersection as well.
    if (afterExit && closed && n >= 2) {
        if (crossing(0) && crossing(1)) {
            SCutPoint cut = ordered[0];
            cut.side = 1;
            emitted.insert(emitted.begin(), cut);
        }
        startInside = 1;
    }
    cuts.insert(cuts.end(), emitted.begin(), emitted.end());
}

void ZTVectorCut::Cut(std::vector<ZTVectorObject*>& objects, int32_t mode, int32_t keepOrDrop, int32_t keepInside,
                      const std::shared_ptr<ZTVectorManager>& target,
                      const std::vector<std::shared_ptr<ZTVectorManager>>& layerManagers,
                      const std::vector<std::pair<int32_t, int32_t>>& layerOffsets) {
    if (!m_intersect || !m_intersect->IsAreaSet()) return;
    std::vector<ZTVectorObject*> output;
    for (ZTVectorObject* object : objects) {
        // When the inside is kept, a stroke already inside is listed unchanged and others are
        // processed; one wholly outside yields a single piece with flag 0. When the outside is
        // kept, strokes the area does not reach are passed through.
        const bool process = object && object->GetFirstCurve() &&
                             (keepInside ? !m_intersect->IsObjectInside(*object, 1)
                                         : m_intersect->IsObjectInside(*object, 0) != 0);
        if (!process) {
            if (object) output.push_back(object);
            continue;
        }
        const int32_t withLine = DrawsContinuously(*object) ? 1 : 0;
        int32_t startInside = m_intersect->IsPointInside(object->GetFirstCurve()->GetPoint());
        std::vector<SCutPoint> cuts;
        if (mode == kEraseToIntersectionMode) {
            CollectIntersectionCuts(*object, layerManagers, layerOffsets, withLine, startInside, cuts);
        } else {
            // The search gets its own copy of the state, as SplitAtCuts still needs the starting
            // value.
            int32_t state = startInside;
            m_intersect->FindAreaCrossings(*object, withLine, state, cuts);
        }
        FitSplineCuts(*object, cuts);
        std::vector<ZTVectorObject*> pieces;
        std::vector<int32_t> flags;
        SplitAtCuts(object, cuts, startInside, pieces, flags);
        // With a target, flagged pieces are copied there and leave their own manager, and the
        // copies are not listed. keepInside plays no part in this choice.
        if (target) {
            for (size_t i = 0; i < pieces.size(); ++i) {
                ZTVectorObject* piece = pieces[i];
                if (!flags[i]) {
                    output.push_back(piece);
                    continue;
                }
                // The copy takes the whole stored flags, so that its points come from the right pool.
                if (ZTVectorObject* copy = target->InsertObject(piece->GetFlags() & ZTVectorObject::kStoredBits, nullptr))
                    copy->CopyFrom(*piece);
                if (ZTVectorManager* manager = piece->GetManager()) manager->RemoveObject(piece);
            }
        } else if (keepOrDrop) {
            KeepOrDropPieces(pieces, flags, keepInside, output);
        } else {
            // Pieces with flag 0 are only left off the list here; they are not removed from their
            // manager.
            for (size_t i = 0; i < pieces.size(); ++i)
                if (flags[i]) output.push_back(pieces[i]);
        }
    }
    objects = std::move(output);
}

void ZTVectorCut::CutByArea(std::vector<ZTVectorObject*>& objects, int32_t keepInside) {
    Cut(objects, kAreaMode, 1, keepInside, nullptr, {}, {});
}

} // namespace Zantor
