/*
 * Finds where two curve segments cross and appends the point and the parameter on either curve to
 * the caller's list. The Bezier routines bring their input into a four-point form and share one
 * engine, which cuts curves at their turning points and halves overlapping parts until both are
 * flat. The spline routines hold a curve as a list of samples instead: two neighbours bound a
 * piece, the earlier one carries the flat mark, and inserting a sample between them is a halving.
 * The first curve's list is used up piece by piece, while a second curve's list stays and keeps
 * its refinement for the pieces that follow. A routine returns whether it added a crossing and
 * does not clear the caller's list first.
 */
#include "framework/document/vector/ZTCurveIntersect.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "framework/app/ZTPlaneGeometry.h"
#include "framework/document/vector/ZTCurveMath.h"
#include "framework/document/vector/ZTSplineMath.h"

namespace Zantor {

namespace {

// Distance from the chord below which a control point, or a spline's halfway point, counts as
// lying on it. A larger value means fewer halvings and coarser crossings.
constexpr double kFlatDistance = 0.1;
// Below this parameter span a piece counts as flat, whatever its shape: halving must end.
constexpr double kFlatSpan = 0x1p-30;
constexpr double kCoordinateLimit = 0x1p31;

// A NaN coordinate fails its comparison and an infinite one exceeds the limit, so both are turned
// away without a separate test.
bool IsUsable(const SPointD& p) noexcept { return std::fabs(p.x) <= kCoordinateLimit && std::fabs(p.y) <= kCoordinateLimit; }

bool AreUsable(const SPointD* points, int32_t count) noexcept {
    for (int32_t i = 0; i < count; ++i)
        if (!IsUsable(points[i])) return false;
    return true;
}

bool IsNearChord(const SPointD& p, const SPointD& start, const SPointD& end) noexcept {
    return DistanceToSegment(start.x, start.y, end.x, end.y, p.x, p.y) < kFlatDistance;
}

// Needs at least two points: the first two seed the box and the rest widen it. A Bezier curve
// stays inside the hull of its control points, so their box also holds the curve.
SRect BoxOf(const SPointD* points, int32_t count) noexcept {
    SRectD box = SRectD::FromPointList(points, 2);
    for (int32_t i = 2; i < count; ++i) box.AddPoint(points[i]);
    return box.ToEnclosingRect();
}

// Strict comparisons, so boxes that share just an edge do not overlap: 0..10 and 10..20 fail on 10
// < 10.
bool Overlap(const SRect& a, const SRect& b) noexcept {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Overlap(const SRectD& a, const SRectD& b) noexcept {
    return b.right > a.left && b.left < a.right && b.bottom > a.top && b.top < a.bottom;
}

// The box of the two ends bounds the curve between them as well, because samples sit at the
// turning points and a piece monotone in x and y cannot leave the box of its ends.
SRectD ChordBox(const SSplineSample& a, const SSplineSample& b) noexcept {
    const SPointD ends[2] = {a.point, b.point};
    return SRectD::FromPointList(ends, 2);
}

// Solves for the parameter u within the piece, then maps it linearly to the whole segment. A piece
// covering 0.25..0.5 with u = 0.5 gives 0.375.
double PieceParameterOf(const SCurvePiece& piece, bool cubic, const SPointD& h) noexcept {
    const double u = cubic ? CubicBezierParameterOf(piece.p0, piece.p1, piece.p2, piece.p3, h)
                           : QuadraticBezierParameterOf(piece.p0, piece.p1, piece.p3, h);
    return piece.t0 + (piece.t1 - piece.t0) * u;
}

// Pieces of one segment that are monotone in x, cut further where y turns.
struct SMonotoneSplitter {
    bool cubic;
    // Receives the parts in curve order, from the segment's start to its end.
    ZTCurvePieceList& pieces;

    // Interior turning points of one axis, increasing.
    int32_t Extrema(const SPointD (&p)[4], bool x, double (&u)[2]) const noexcept {
        auto v = [&](int32_t i) { return x ? p[i].x : p[i].y; };
        // A quadratic has at most one turning point per axis. Its end is p[3]; p[2] is a copy and
        // is left out.
        if (!cubic) return QuadraticBezierExtremum(v(0), v(1), v(3), u[0]) ? 1 : 0;
        const int32_t n = CubicBezierExtrema(v(0), v(1), v(2), v(3), u);
        // The solver's order depends on the sign of the leading coefficient, and Cut needs
        // increasing parameters to work through the rest of the curve.
        if (n == 2 && u[1] < u[0]) std::swap(u[0], u[1]);
        return n;
    }

    // Both results are full four-point forms, so they can be cut again. For a quadratic, slot 2 is
    // filled with a copy of slot 1.
    void Split(const SPointD (&p)[4], double t, SPointD (&head)[4], SPointD (&tail)[4]) const noexcept {
        if (cubic) {
            head[0] = p[0], tail[3] = p[3];
            SplitCubicBezier(p[0], p[1], p[2], p[3], t, head[1], head[2], head[3], tail[1], tail[2]);
            tail[0] = head[3];
        } else {
            head[0] = p[0], tail[3] = p[3];
            SplitQuadraticBezier(p[0], p[1], p[3], t, head[1], head[3], tail[1]);
            head[2] = head[1], tail[0] = head[3], tail[2] = tail[1];
        }
    }

    // Cuts p (range a..b) at its turning points on one axis; stage 0 cuts x and hands each part to
    // stage 1, which cuts y and appends.
    void Cut(const SPointD (&p)[4], double a, double b, int32_t stage) const {
        // Both turning points are found once, on the uncut curve p, so u is relative to p and not
        // to what remains after the first cut.
        double u[2];
        const int32_t n = Extrema(p, stage == 0, u);
        SPointD rest[4] = {p[0], p[1], p[2], p[3]};
        // restStart is where the remainder begins in the segment's parameter; done is the same
        // place in p's own 0..1.
        double restStart = a, done = 0.0;
        for (int32_t i = 0; i < n; ++i) {
            SPointD head[4], tail[4];
            // Converts u from p's range to the remainder's. With turning points 0.25 and 0.5 the
            // first split is at 0.25, the second at (0.5 - 0.25) / 0.75 = 1/3. A double root
            // splits at 0, which leaves a part of zero span that counts as flat.
            Split(rest, (u[i] - done) / (1.0 - done), head, tail);
            const double at = a + (b - a) * u[i];
            Emit(head, restStart, at, stage);
            std::copy(tail, tail + 4, rest);
            restStart = at;
            done = u[i];
        }
        Emit(rest, restStart, b, stage);
    }

    void Emit(const SPointD (&p)[4], double a, double b, int32_t stage) const {
        // Cutting for y afterwards cannot undo the x cuts, since a part of a curve monotone in x
        // is still monotone in x.
        if (stage == 0) return Cut(p, a, b, 1);
        pieces.push_back(cubic ? MakeCubicPiece(p[0], p[1], p[2], p[3], a, b) : MakeQuadraticPiece(p[0], p[1], p[3], a, b));
    }
};

// Crossings of two chords: points with the parameter along the second chord (along its longer axis).
void CrossChords(const SPointD& a0, const SPointD& a1, const SPointD& b0, const SPointD& b1,
                 std::vector<SSegmentCrossing>& found) {
    // The callers reuse one buffer for many chord pairs, and it must hold the crossings of this
    // pair alone.
    found.clear();
    IntersectSegmentsToList(a0, a1, b0, b1, found);
}

// Halves the piece between neighbours a and b. MakeSplineSample also renews a's flat mark, which
// described the longer piece; list iterators held by the callers stay valid.
void InsertMidpoint(const SPointD* q, ZTSplineSampleList& samples, ZTSplineSampleList::iterator a,
                    ZTSplineSampleList::iterator b) {
    samples.insert(b, MakeSplineSample(q, (a->t + b->t) / 2.0, *a, *b));
}

bool IsFlatSplinePiece(const SPointD* q, const SSplineSample& a, const SSplineSample& b) noexcept {
    // From a span of 1 the 31st halving falls below kFlatSpan, so no piece is halved for ever.
    if (std::fabs(b.t - a.t) < kFlatSpan) return true;
    return IsNearChord(SplinePoint(q, (a.t + b.t) / 2.0), a.point, b.point);
}

// Both parameters have to match, so a curve that passes through one point twice keeps both visits.
bool HoldsCrossing(const ZTCurveCrossingList& crossings, double t1, double t2) noexcept {
    for (const SCurveCrossing& c : crossings)
        if (IsNearlyEqual(c.t1, t1) && IsNearlyEqual(c.t2, t2)) return true;
    return false;
}

} // namespace

// t0 and t1 are parameters of the whole segment, not of the piece. They do not shape it, but they
// end the halving and let a crossing be mapped back.
SCurvePiece MakeQuadraticPiece(const SPointD& p0, const SPointD& p1, const SPointD& end, double t0, double t1) noexcept {
    const SPointD points[3] = {p0, p1, end};
    // p2 is unused in a quadratic piece; a copy of p1 keeps it defined.
    SCurvePiece piece{p0, p1, p1, end, t0, t1, BoxOf(points, 3), 0};
    piece.flat = std::fabs(t1 - t0) < kFlatSpan || IsNearChord(p1, p0, end);
    return piece;
}

SCurvePiece MakeCubicPiece(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, double t0,
                           double t1) noexcept {
    const SPointD points[4] = {p0, p1, p2, p3};
    SCurvePiece piece{p0, p1, p2, p3, t0, t1, BoxOf(points, 4), 0};
    // Both inner control points must be near the chord; in an S-shaped piece one alone says
    // nothing about the other side.
    piece.flat = std::fabs(t1 - t0) < kFlatSpan || (IsNearChord(p1, p0, p3) && IsNearChord(p2, p0, p3));
    return piece;
}

void SplitQuadraticIntoMonotonePieces(const SPointD& p0, const SPointD& p1, const SPointD& p2, ZTCurvePieceList& pieces) {
    // The control point is given twice to fill the four-point form; slot 2 is not read for a
    // quadratic.
    SMonotoneSplitter{false, pieces}.Cut({p0, p1, p1, p2}, 0.0, 1.0, 0);
}

void SplitCubicIntoMonotonePieces(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                                  ZTCurvePieceList& pieces) {
    SMonotoneSplitter{true, pieces}.Cut({p0, p1, p2, p3}, 0.0, 1.0, 0);
}

void HalvePiece(SCurvePiece piece, bool cubic, ZTCurvePieceList& pieces) {
    // Halving the piece at its own 0.5 is halving its range at m, because a split keeps the
    // parameter linear. The halves share m and the point mid exactly, so no gap opens between
    // them.
    const double m = (piece.t0 + piece.t1) / 2.0;
    if (cubic) {
        SPointD a, d, mid, e, c;
        SplitCubicBezier(piece.p0, piece.p1, piece.p2, piece.p3, 0.5, a, d, mid, e, c);
        pieces.push_back(MakeCubicPiece(piece.p0, a, d, mid, piece.t0, m));
        pieces.push_back(MakeCubicPiece(mid, e, c, piece.p3, m, piece.t1));
    } else {
        SPointD a, mid, b;
        SplitQuadraticBezier(piece.p0, piece.p1, piece.p3, 0.5, a, mid, b);
        pieces.push_back(MakeQuadraticPiece(piece.p0, a, mid, piece.t0, m));
        pieces.push_back(MakeQuadraticPiece(mid, b, piece.p3, m, piece.t1));
    }
}

// Works off pieces1 as a stack against the whole of pieces2. Crossings come out in the order the
// pieces are processed, not sorted by parameter.
bool IntersectBezierPieces(const SPointD first[4], const SPointD second[4], bool cubic, bool line,
                           ZTCurveCrossingList& crossings) {
    if (!AreUsable(first, 4) || !AreUsable(second, 4)) return false;
    ZTCurvePieceList pieces1, pieces2;
    auto split = [&](const SPointD* p, ZTCurvePieceList& into) {
        if (cubic)
            SplitCubicIntoMonotonePieces(p[0], p[1], p[2], p[3], into);
        else
            SplitQuadraticIntoMonotonePieces(p[0], p[1], p[3], into);
    };
    split(first, pieces1);
    if (line) {
        const SPointD& start = second[0];
        const SPointD& end = second[3];
        // The midpoint as control point makes the line a quadratic piece whose parameter runs
        // evenly from start to end.
        SCurvePiece piece = MakeQuadraticPiece(start, SPointD{(start.x + end.x) / 2.0, (start.y + end.y) / 2.0}, end, 0.0, 1.0);
        // A flat piece is never halved, so the line stays whole and the chord's parameterB is
        // already the line's own parameter.
        piece.flat = 1;
        pieces2.push_back(piece);
    } else {
        split(second, pieces2);
    }
    bool found = false;
    std::vector<SSegmentCrossing> chordCrossings;
    while (!pieces1.empty()) {
        // A copy, because the entry is popped before its halves are pushed.
        const SCurvePiece e = pieces1.back();
        bool halveE = false;
        for (;;) {
            auto stop = pieces2.end();
            bool halveF = false;
            for (auto f = pieces2.begin(); f != pieces2.end(); ++f) {
                if (!Overlap(e.box, f->box)) continue;
                // While e is not flat, the first overlapping f ends the scan, so chords are
                // intersected just for two flat pieces.
                if (!e.flat || !f->flat) {
                    halveE = !e.flat;
                    halveF = !f->flat;
                    stop = f;
                    break;
                }
                CrossChords(e.p0, e.p3, f->p0, f->p3, chordCrossings);
                for (const SSegmentCrossing& h : chordCrossings) {
                    // The chord's parameter is not the curve's, so a curve piece is solved again
                    // at the crossing point.
                    const double t2 = line ? h.parameterB : PieceParameterOf(*f, cubic, h.point);
                    crossings.push_back(SCurveCrossing{h.point, PieceParameterOf(e, cubic, h.point), t2});
                    found = true;
                }
            }
            // The scan ran to the end without meeting a piece to halve: e is finished.
            if (stop == pieces2.end()) break;
            if (halveF) {
                // The halves go to the back of the list, which leaves stop valid, so the old piece
                // can be erased after it was read. The next scan meets the halves instead.
                HalvePiece(*stop, cubic, pieces2);
                pieces2.erase(stop);
            }
            // e itself has to be halved, so scanning on with it would be wasted; its halves get
            // their own scans.
            if (halveE) break;
        }
        pieces1.pop_back();
        if (halveE) HalvePiece(e, cubic, pieces1);
    }
    return found;
}

bool IntersectQuadraticBeziers(const SPointD& a0, const SPointD& a1, const SPointD& a2, const SPointD& b0,
                               const SPointD& b1, const SPointD& b2, ZTCurveCrossingList& crossings) {
    const SPointD first[4] = {a0, a1, a1, a2}, second[4] = {b0, b1, b1, b2};
    return IntersectBezierPieces(first, second, false, false, crossings);
}

bool IntersectCubicBeziers(const SPointD& a0, const SPointD& a1, const SPointD& a2, const SPointD& a3, const SPointD& b0,
                           const SPointD& b1, const SPointD& b2, const SPointD& b3, ZTCurveCrossingList& crossings) {
    const SPointD first[4] = {a0, a1, a2, a3}, second[4] = {b0, b1, b2, b3};
    return IntersectBezierPieces(first, second, true, false, crossings);
}

bool IntersectQuadraticBezierLine(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& start,
                                  const SPointD& end, ZTCurveCrossingList& crossings) {
    // Line mode reads slots 0 and 3; the other two are filled so that the coordinate check sees
    // defined values.
    const SPointD first[4] = {p0, p1, p1, p2}, second[4] = {start, start, end, end};
    return IntersectBezierPieces(first, second, false, true, crossings);
}

bool IntersectCubicBezierLine(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                              const SPointD& start, const SPointD& end, ZTCurveCrossingList& crossings) {
    const SPointD first[4] = {p0, p1, p2, p3}, second[4] = {start, start, end, end};
    return IntersectBezierPieces(first, second, true, true, crossings);
}

SSplineSample MakeSplineSample(const SPointD* q, double t, SSplineSample& previous, const SSplineSample& next) noexcept {
    SSplineSample sample{SplinePoint(q, t), t, 0};
    sample.flat = IsFlatSplinePiece(q, sample, next);
    // The new sample now ends previous's piece, so the mark made for the longer piece no longer
    // holds.
    previous.flat = IsFlatSplinePiece(q, previous, sample);
    return sample;
}

void SampleSplineForIntersection(const SPointD* q, ZTSplineSampleList& samples) {
    double parameters[4];
    int32_t count = 0;
    for (const bool x : {true, false}) {
        double values[6];
        for (int32_t i = 0; i < 6; ++i) values[i] = x ? q[i].x : q[i].y;
        // The y values are written behind the x values, so the joined list is not yet sorted.
        count += SplineExtrema(values, parameters + count);
    }
    // At most four values: an insertion sort that merges equal ones.
    int32_t merged = 0;
    // The front part, up to merged, stays sorted without duplicates. From 0.6, 0.2, 0.6, 0.4 it
    // grows to 0.6, then 0.2 0.6, skips the second 0.6 and ends as 0.2 0.4 0.6. Equal values would
    // make pieces of zero length.
    for (int32_t i = 0; i < count; ++i) {
        const double t = parameters[i];
        int32_t j = merged;
        while (j > 0 && parameters[j - 1] > t) --j;
        if (j > 0 && parameters[j - 1] == t) continue;
        std::copy_backward(parameters + j, parameters + merged, parameters + merged + 1);
        parameters[j] = t;
        ++merged;
    }
    count = merged;
    // No piece starts at the last sample, so its flat mark is never used.
    const SSplineSample end{q[3], 1.0, 1};
    samples.push_back(SSplineSample{q[2], 0.0, 0});
    for (int32_t i = 0; i < count; ++i) {
        SSplineSample& previous = samples.back();
        // Each new sample is first judged against the end of the segment; the next one to arrive
        // renews that mark for the shorter piece.
        samples.push_back(MakeSplineSample(q, parameters[i], previous, end));
    }
    // Without turning points MakeSplineSample never ran, so the single piece from start to end is
    // judged here.
    if (count == 0) samples.back().flat = IsFlatSplinePiece(q, samples.back(), end);
    samples.push_back(end);
}

bool IntersectSplines(const SPointD* first, const SPointD* second, ZTCurveCrossingList& crossings) {
    if (!AreUsable(first, kSplinePointCount) || !AreUsable(second, kSplinePointCount)) return false;
    ZTSplineSampleList samples1, samples2;
    SampleSplineForIntersection(first, samples1);
    SampleSplineForIntersection(second, samples2);
    bool found = false;
    std::vector<SSegmentCrossing> chordCrossings;
    // The front two samples bound the current piece. Popping the front makes the second sample the
    // start of the next piece, until one sample is left.
    while (samples1.size() >= 2) {
        const auto a = samples1.begin(), a2 = std::next(a);
        const SRectD box = ChordBox(*a, *a2);
        bool halveA = false, restart = false;
        for (auto b = samples2.begin(); std::next(b) != samples2.end(); ++b) {
            const auto b2 = std::next(b);
            if (!Overlap(box, ChordBox(*b, *b2))) continue;
            if (!a->flat) {
                halveA = true;
                // Halving both at once saves a further scan; a itself is halved after the loop.
                if (!b->flat) InsertMidpoint(second, samples2, b, b2);
                break;
            }
            if (!b->flat) {
                InsertMidpoint(second, samples2, b, b2);
                // Scans again from the start with the same a, as the list has changed under it.
                restart = true;
                break;
            }
            CrossChords(a->point, a2->point, b->point, b2->point, chordCrossings);
            for (const SSegmentCrossing& h : chordCrossings) {
                const double t1 = SplineParameterOf(first, h.point, a->t, a2->t);
                const double t2 = SplineParameterOf(second, h.point, b->t, b2->t);
                // A crossing at a sample shared by two pieces, or met again after a restart, comes
                // up more than once.
                if (HoldsCrossing(crossings, t1, t2)) continue;
                crossings.push_back(SCurveCrossing{h.point, t1, t2});
                found = true;
            }
        }
        if (restart) continue;
        if (halveA) {
            InsertMidpoint(first, samples1, a, a2);
            continue;
        }
        samples1.pop_front();
    }
    return found;
}

bool IntersectSplineCubicBezier(const SPointD* spline, const SPointD& p0, const SPointD& p1, const SPointD& p2,
                                const SPointD& p3, ZTCurveCrossingList& crossings) {
    const SPointD cubic[4] = {p0, p1, p2, p3};
    if (!AreUsable(spline, kSplinePointCount) || !AreUsable(cubic, 4)) return false;
    ZTSplineSampleList samples;
    SampleSplineForIntersection(spline, samples);
    ZTCurvePieceList pieces;
    SplitCubicIntoMonotonePieces(p0, p1, p2, p3, pieces);
    bool found = false;
    std::vector<SSegmentCrossing> chordCrossings;
    while (samples.size() >= 2) {
        const auto a = samples.begin(), a2 = std::next(a);
        // Rounded out to integers to be comparable with the boxes of the Bezier pieces.
        const SRect box = ChordBox(*a, *a2).ToEnclosingRect();
        bool halveA = false, restart = false;
        for (auto f = pieces.begin(); f != pieces.end(); ++f) {
            if (!Overlap(box, f->box)) continue;
            if (!a->flat || !f->flat) {
                halveA = !a->flat;
                // With a flat, f must be the one that is not, so a restart always follows a
                // halving and the loop moves on.
                restart = !halveA;
                if (!f->flat) {
                    HalvePiece(*f, true, pieces);
                    pieces.erase(f);
                }
                break;
            }
            CrossChords(a->point, a2->point, f->p0, f->p3, chordCrossings);
            for (const SSegmentCrossing& h : chordCrossings) {
                crossings.push_back(SCurveCrossing{h.point, SplineParameterOf(spline, h.point, a->t, a2->t),
                                                   PieceParameterOf(*f, true, h.point)});
                found = true;
            }
        }
        if (restart) continue;
        if (halveA) {
            InsertMidpoint(spline, samples, a, a2);
            continue;
        }
        samples.pop_front();
    }
    return found;
}

bool IntersectSplineLine(const SPointD* spline, const SPointD& start, const SPointD& end, ZTCurveCrossingList& crossings) {
    const SPointD line[2] = {start, end};
    if (!AreUsable(spline, kSplinePointCount) || !AreUsable(line, 2)) return false;
    ZTSplineSampleList samples;
    SampleSplineForIntersection(spline, samples);
    bool found = false;
    std::vector<SSegmentCrossing> chordCrossings;
    while (samples.size() >= 2) {
        const auto a = samples.begin(), a2 = std::next(a);
        // There is no box test against a line: a piece is refined until flat and then crossed with
        // the whole line.
        if (!a->flat) {
            InsertMidpoint(spline, samples, a, a2);
            continue;
        }
        CrossChords(a->point, a2->point, start, end, chordCrossings);
        for (const SSegmentCrossing& h : chordCrossings) {
            crossings.push_back(SCurveCrossing{h.point, SplineParameterOf(spline, h.point, a->t, a2->t), h.parameterB});
            found = true;
        }
        samples.pop_front();
    }
    return found;
}

} // namespace Zantor
