/*
 * Declares the cubic kind as overrides of ZTVectorCurve, whose common functions look up the
 * neighbour and call these with it. Passing the next point in, null where no segment leaves, lets
 * SplitAt name the old neighbour after a new point has been linked in between. The state added is
 * the pair of handles, which points of this kind also change in one another.
 */
#pragma once
// The cubic point kind: two handles for the segment to the next point, this anchor's outgoing one and the
// next anchor's incoming one. A smooth anchor keeps the handles on either side of it on one line.
#include "framework/document/vector/ZTVectorCurve.h"

namespace Zantor {

class ZTVectorCubicBezierCurve : public ZTVectorCurve {
public:
    static constexpr int32_t kStoredRecordSize = 120;

    bool GetControlHandle(SPointD& out, int32_t index) const override;
    // Index 0 is the first handle, any other index the second. This just stores the handle;
    // MoveControlHandle is the one that also turns the opposite handle.
    bool SetControlHandle(const SPointD& point, int32_t index) override;
    void SetPosition(double x, double y) override;
    void MoveControlHandle(const SPointD& point, int32_t index) override;
    SRectD GetSegmentBounds(const ZTVectorCurve* next) const override;
    SPointD PointAt(double t, const ZTVectorCurve* next) const override;
    // False keeps the dab walk from skipping unseen stretches, as SeenDistances clips a straight
    // line.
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
    void OnMoved(const SPointD& delta) override;
    void OnTransformed(const double matrix[6]) override;
    void OnMapped(const ZTVectorPointMapping& mapping) override;
    // Needs the points in path order, see the definition.
    void OnWarped(const ZTVectorPointMapping& warp) override;
    void CopyKindData(const ZTVectorCurve& other) override;
    void ReadKindData(ZTVectorDataReader& reader, int64_t end) override;
    void WriteKindData(ZTVectorDataWriter& writer) const override;
    int32_t Subdivide(const ZTVectorCurve* next, int32_t mode, double step, bool automatic, double t0, double t1,
                      SPointD* out) const override;
    int32_t SubSegmentCount(const ZTVectorCurve* next, double step) const override;
    void OnSplit(ZTVectorCurve* newPoint, const ZTVectorCurve* next, double t) override;
    void SplitControlHandles(const ZTVectorCurve& source, double t0, double t1,
                             const ZTVectorCurve* sourceNext) override;
    void ResetControlHandle(const ZTVectorCurve* next) override;
    void SmoothControlHandle(const ZTVectorCurve* next) override;
    void SmoothFromPrevious(const ZTVectorCurve& removed) override;
    bool IsCurved(const ZTVectorCurve* next) const override;

    // The reference follows the handle as it changes and ends with the point.
    const SPointD& GetFirstControl() const { return m_control1; }
    const SPointD& GetSecondControl() const { return m_control2; }

private:
    ZTVectorCubicBezierCurve* WrappedPrevious() const;
    ZTVectorCubicBezierCurve* WrappedNext() const;
    // Both handles are places in the same coordinates as the anchor, not offsets from it, so
    // whatever moves the anchor must move them as well.
    SPointD m_control1{0, 0};
    SPointD m_control2{0, 0};
};

} // namespace Zantor
