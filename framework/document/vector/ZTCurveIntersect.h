#pragma once
// Crossings of two curve segments by subdivision: both are cut into pieces monotone in x and y, pieces
// whose boxes overlap are halved until flat, and then their chords are intersected as straight segments.
// Working lists live for one call; their nodes come from the framework allocator.
//
// A segment with a control point that is not finite or lies beyond +-2^31 (outside the integer boxes the
// pieces are compared by) has no crossing: such a curve would be halved without end.
#include <cstdint>
#include <list>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTAllocator.h"

namespace Zantor {

// A piece of a Bezier segment, or a straight line. Quadratic pieces keep their end in p3.
struct SCurvePiece {
    SPointD p0;
    SPointD p1;
    SPointD p2;
    SPointD p3;
    double t0;
    double t1;
    SRect box;
    int32_t flat;
};

// A point of a spline segment; flat describes the piece from this sample to the next.
struct SSplineSample {
    SPointD point;
    double t;
    int32_t flat;
};

// t1 belongs to the curve named first (the spline in the mixed routines); on a line, t2 runs from its
// start (0) to its end (1).
struct SCurveCrossing {
    SPointD point;
    double t1;
    double t2;
};

using ZTCurvePieceList = std::list<SCurvePiece, ZTSTLHeapAllocator<SCurvePiece>>;
using ZTSplineSampleList = std::list<SSplineSample, ZTSTLHeapAllocator<SSplineSample>>;
using ZTCurveCrossingList = std::vector<SCurveCrossing>;

SCurvePiece MakeQuadraticPiece(const SPointD& p0, const SPointD& p1, const SPointD& end, double t0, double t1) noexcept;
SCurvePiece MakeCubicPiece(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, double t0,
                           double t1) noexcept;
void SplitQuadraticIntoMonotonePieces(const SPointD& p0, const SPointD& p1, const SPointD& p2, ZTCurvePieceList& pieces);
void SplitCubicIntoMonotonePieces(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                                  ZTCurvePieceList& pieces);
// Appends the halves at the piece's own parameter 0.5, first half first.
void HalvePiece(SCurvePiece piece, bool cubic, ZTCurvePieceList& pieces);

// Segments in the four-point form; in line mode the second is the line from its [0] to its [3].
bool IntersectBezierPieces(const SPointD first[4], const SPointD second[4], bool cubic, bool line,
                           ZTCurveCrossingList& crossings);
bool IntersectQuadraticBeziers(const SPointD& a0, const SPointD& a1, const SPointD& a2, const SPointD& b0,
                               const SPointD& b1, const SPointD& b2, ZTCurveCrossingList& crossings);
bool IntersectCubicBeziers(const SPointD& a0, const SPointD& a1, const SPointD& a2, const SPointD& a3, const SPointD& b0,
                           const SPointD& b1, const SPointD& b2, const SPointD& b3, ZTCurveCrossingList& crossings);
bool IntersectQuadraticBezierLine(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& start,
                                  const SPointD& end, ZTCurveCrossingList& crossings);
bool IntersectCubicBezierLine(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                              const SPointD& start, const SPointD& end, ZTCurveCrossingList& crossings);

// The sample at t of the spline q, flat towards next; previous's flat mark is renewed towards it.
SSplineSample MakeSplineSample(const SPointD* q, double t, SSplineSample& previous, const SSplineSample& next) noexcept;
// Q2, the turning points of both axes in increasing order, Q3.
void SampleSplineForIntersection(const SPointD* q, ZTSplineSampleList& samples);
bool IntersectSplines(const SPointD* first, const SPointD* second, ZTCurveCrossingList& crossings);
bool IntersectSplineCubicBezier(const SPointD* spline, const SPointD& p0, const SPointD& p1, const SPointD& p2,
                                const SPointD& p3, ZTCurveCrossingList& crossings);
bool IntersectSplineLine(const SPointD* spline, const SPointD& start, const SPointD& end, ZTCurveCrossingList& crossings);

} // namespace Zantor
