#pragma once
// The spline point kind: no control points; each segment's shape comes from up to two anchors on either
// side of it (corners stop the neighbourhood), pulled in when they lie far away.
#include "framework/document/vector/ZTVectorCurve.h"

namespace Zantor {

class ZTVectorSplineCurve : public ZTVectorCurve {
public:
    static constexpr int32_t kStoredRecordSize = 88;

    SRectD GetSegmentBounds(const ZTVectorCurve* next) const override;
    SPointD PointAt(double t, const ZTVectorCurve* next) const override;
    bool IsStraight() const override { return false; }
    double PointAtDistance(double distance, double length, const ZTVectorCurve* next, SPointD& out) const override;
    double SegmentLength(bool precise, const ZTVectorCurve* next) const override;
    SPointD TangentAt(double t, const ZTVectorCurve* next) const override;
    double NearestOnSegment(double x, double y, const ZTVectorCurve* next, SPointD& out) const override;
    double LengthUpTo(double t, bool precise, const ZTVectorCurve* next) const override;
    int32_t CrossVertical(double x, const ZTVectorCurve* next, double values[4], double params[4]) const override;
    int32_t CrossHorizontal(double y, const ZTVectorCurve* next, double values[4], double params[4]) const override;
    bool CrossSegment(const ZTVectorCurve* next, const ZTVectorCurve& other, const ZTVectorCurve* otherNext, double dx,
                      double dy, ZTCurveCrossingList& out) const override;
    bool CrossLine(const ZTVectorCurve* next, double x0, double y0, double x1, double y1,
                   ZTCurveCrossingList& out) const override;
    int32_t Subdivide(const ZTVectorCurve* next, int32_t mode, double step, bool automatic, double t0, double t1,
                      SPointD* out) const override;
    int32_t SubSegmentCount(const ZTVectorCurve* next, double step) const override;
    bool IsCurved(const ZTVectorCurve* next) const override;

    // Modes of Subdivide that shape the segment as if the point before (2) or after (3) were gone.
    static constexpr int32_t kWithoutPrevious = 2;
    static constexpr int32_t kWithoutFollowing = 3;
    // The six points of the segment from p to n: two before, p, n, two after.
    static void GatherNeighbours(const ZTVectorCurve& p, const ZTVectorCurve& n, SPointD q[6], int32_t mode = 0);
};

} // namespace Zantor
