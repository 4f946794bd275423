#pragma once
// One control point of a vector object and the segment from it to the next point of the same object.
// This class is the plain (straight) kind; ZTVectorBezierCurve, ZTVectorCubicBezierCurve and
// ZTVectorSplineCurve shape the segment otherwise. Points come from the pool of their kind and are
// linked, owned and handed back by their object.
#include <cstdint>

#include "framework/document/brush/SStrokePoint.h"
#include "framework/document/vector/ZTCurveIntersect.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTVectorObject;
class ZTVectorDataReader;
class ZTVectorDataWriter;
template <class Element>
class ZTVectorList;

// The point record exchanged with the brush drawer: position, seven attributes, the tangentAngle (held in
// `direction`) and the lockFlags (held in `flags`: 1 attribute 6 locked, 2 attribute 7 locked).
using SVectorPoint = SStrokePoint;

class ZTVectorDraw;
struct SBrushRandomState;

// Where outlines go: vertices of a polygon, then the polygon is closed (filled by a drawer).
class ZTVectorPathSink {
public:
    virtual ~ZTVectorPathSink() = default;
    virtual void AddPoint(double x, double y) = 0;
    virtual void FlushPolygon() = 0;
    // The sampling step of curved segments.
    virtual double GetStep() const { return 4.0; }
};

// Where sampled segments go, pair by pair.
class ZTVectorSegmentSink {
public:
    virtual ~ZTVectorSegmentSink() = default;
    virtual void AddSegment(const SPointD& from, const SPointD& to) = 0;
    virtual double GetStep() const { return 4.0; }
};

// Where a line goes as moves and tangent-carrying points.
class ZTVectorPathReceiver {
public:
    virtual ~ZTVectorPathReceiver() = default;
    virtual void MoveTo(const SPointD& point) = 0;
    virtual void LineTo(const SPointD& point, const SPointD& tangent) = 0;
    virtual double GetStep() const { return 4.0; }
};

// One walk of a line into dabs: the spacing state carried from segment to segment.
struct SVectorWalk {
    SBrushRandomState* random = nullptr;
    double carried = 0.0;
    bool withAngle = false;
    // A full draw stores the walk state in the points; a partial one reloads it from the first it walks.
    bool recordState = true;
    bool loaded = false;
    // Off while only measuring; checkArea asks the owner whether each dab's place is its own.
    bool draw = true;
    bool checkArea = false;
    bool startMode = false;
    bool allowTail = false;
    // The drawing rectangle, when dabs outside it (grown by the dab extent) may be left out.
    const SRect* drawing = nullptr;
};

// A mapping of positions that may fail (perspective, spline warp).
class ZTVectorPointMapping {
public:
    virtual ~ZTVectorPointMapping() = default;
    virtual bool Map(const SPointD& in, SPointD& out) const = 0;
};

class ZTVectorCurve {
public:
    // Point flags.
    static constexpr uint32_t kCorner = 0x1;
    static constexpr uint32_t kHasHandle = 0x2;
    // A corner sharp enough for a join at every angle check.
    static constexpr uint32_t kSharpCorner = 0x4;
    static constexpr uint32_t kStartFromBrush = 0x10;
    static constexpr uint32_t kEndFromBrush = 0x20;
    static constexpr uint32_t kHandleFollowsTransform = 0x40;
    static constexpr uint32_t kAttribute6Locked = 0x1000;
    static constexpr uint32_t kAttribute7Locked = 0x2000;
    static constexpr uint32_t kSelectionBits = 0xF000000;
    static constexpr uint32_t kStoredBits = 0xFFFFFF;
    static constexpr int32_t kAttributeCount = 7;
    // Attribute 4 (index 3) is an angle; 6 and 7 (indices 5, 6) carry the lock bits.
    static constexpr int32_t kAngleAttribute = 3;
    static constexpr int32_t kWidthAttribute = 5;
    static constexpr int32_t kFlowAttribute = 6;

    ZTVectorCurve() = default;
    ZTVectorCurve(const ZTVectorCurve&) = delete;
    ZTVectorCurve& operator=(const ZTVectorCurve&) = delete;

    // ---- The 36 operations of every point kind, in their order ----
    virtual ~ZTVectorCurve() = default;
    virtual bool GetControlHandle(SPointD& out, int32_t index) const;
    virtual bool SetControlHandle(const SPointD& point, int32_t index);
    // From an input sample pair; the plain kind takes the second.
    virtual void SetFromRecord(const SVectorPoint& first, const SVectorPoint& second);
    virtual void SetFromRecordForInsert(const SPointD& control, const SVectorPoint& record);
    virtual void SetFromRecordAsCorner(const SVectorPoint& record);
    virtual void SetFromRecordForMove(const SVectorPoint& first, const SVectorPoint& second);
    virtual void SetControlHandles(const SPointD& control);
    virtual void SetPosition(double x, double y);
    virtual void MoveControlHandle(const SPointD& point, int32_t index);
    virtual SRectD GetSegmentBounds(const ZTVectorCurve* next) const;
    virtual SPointD PointAt(double t, const ZTVectorCurve* next) const;
    // True when the segment to next is the straight line between the two points.
    virtual bool IsStraight() const { return true; }
    virtual double PointAtDistance(double distance, double length, const ZTVectorCurve* next, SPointD& out) const;
    virtual double SegmentLength(bool precise, const ZTVectorCurve* next) const;
    virtual SPointD TangentAt(double t, const ZTVectorCurve* next) const;
    virtual double NearestOnSegment(double x, double y, const ZTVectorCurve* next, SPointD& out) const;
    virtual double LengthUpTo(double t, bool precise, const ZTVectorCurve* next) const;
    // Up to four crossings: the other coordinate and the segment parameter of each.
    virtual int32_t CrossVertical(double x, const ZTVectorCurve* next, double values[4], double params[4]) const;
    virtual int32_t CrossHorizontal(double y, const ZTVectorCurve* next, double values[4], double params[4]) const;
    // The other segment shifted by (dx, dy) into this chain's space.
    virtual bool CrossSegment(const ZTVectorCurve* next, const ZTVectorCurve& other, const ZTVectorCurve* otherNext,
                              double dx, double dy, ZTCurveCrossingList& out) const;
    virtual bool CrossLine(const ZTVectorCurve* next, double x0, double y0, double x1, double y1,
                           ZTCurveCrossingList& out) const;
    virtual void OnMoved(const SPointD& delta);
    // {a, b, tx, c, d, ty}
    virtual void OnTransformed(const double matrix[6]);
    virtual void OnMapped(const ZTVectorPointMapping& mapping);
    virtual void OnWarped(const ZTVectorPointMapping& warp);
    virtual void CopyKindData(const ZTVectorCurve& other);
    virtual void ReadKindData(ZTVectorDataReader& reader, int64_t end);
    virtual void WriteKindData(ZTVectorDataWriter& writer) const;
    // Points from t0 to t1 into out (room for kCurveSampleCapacity); answers the count.
    virtual int32_t Subdivide(const ZTVectorCurve* next, int32_t mode, double step, bool automatic, double t0,
                              double t1, SPointD* out) const;
    virtual int32_t SubSegmentCount(const ZTVectorCurve* next, double step) const;
    virtual void OnSplit(ZTVectorCurve* newPoint, const ZTVectorCurve* next, double t);
    virtual void SplitControlHandles(const ZTVectorCurve& source, double t0, double t1,
                                     const ZTVectorCurve* sourceNext);
    virtual void ResetControlHandle(const ZTVectorCurve* next);
    virtual void SmoothControlHandle(const ZTVectorCurve* next);
    virtual void SmoothFromPrevious(const ZTVectorCurve& removed);
    virtual bool IsCurved(const ZTVectorCurve* next) const;

    // ---- The common point ----
    double GetX() const { return m_x; }
    double GetY() const { return m_y; }
    SPointD GetPoint() const { return {m_x, m_y}; }
    // Unquantised, as a stored or copied position is.
    void SetRawPosition(double x, double y) {
        m_x = x;
        m_y = y;
    }
    const SRect& GetRect() const { return m_rect; }
    void SetRect(const SRect& rect) { m_rect = rect; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    ZTVectorObject* GetOwner() const { return m_owner; }
    void SetOwner(ZTVectorObject* owner) { m_owner = owner; }
    ZTVectorCurve* GetNextLink() const { return m_next; }
    ZTVectorCurve* GetPrevLink() const { return m_prev; }
    // With the closed wrap.
    ZTVectorCurve* GetNext() const;
    ZTVectorCurve* GetPrev() const;

    float attributes[kAttributeCount] = {1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    float handleLength = 0.0f;
    float handleDirX = 0.0f;
    float handleDirY = 0.0f;
    float carryDistance = 0.0f;
    int32_t carryA = 1;
    int32_t carryB = 0;

    void ToRecord(SVectorPoint& record) const;
    void ToRecordWithAngle(SVectorPoint& record, bool withAngle) const;
    void FromRecord(const SVectorPoint& record);
    // Position, rect, stored flags, attributes, handle and walk state, then the kind's data.
    void CopyFrom(const ZTVectorCurve& other);
    void SetDirectionHandle(float length, float dirX, float dirY);
    // A handle whose length or direction is no finite number is drawn and bounded as no handle.
    bool HasDrawableHandle() const;
    uint32_t GetSelectionBits() const { return m_flags & kSelectionBits; }
    void ClearSelectionBits(bool report);
    void InterpolateRecord(double t, SVectorPoint& record) const;

    void Translate(int32_t dx, int32_t dy);
    void Transform(const double matrix[6], double scale);
    void MapThrough(const ZTVectorPointMapping& mapping, bool estimateScale, double fallbackScale, bool useMean);
    void WarpThrough(const ZTVectorPointMapping& warp, bool estimateScale, double fallbackScale, bool useMean);
    void UpdateBounds();
    // The new point, or null (no next point, or too close to an end).
    ZTVectorCurve* SplitAt(double t, double minDistance);
    bool SegmentCrossesRect(double left, double top, double right, double bottom) const;
    // Appends up to four values; answers how many.
    int32_t CollectVerticalCrossings(double x, double* values) const;
    int32_t CollectHorizontalCrossings(double y, double* values) const;

    // Towards GetNext(); without a next point, the point itself, one step, length 0, no crossing.
    SPointD PointTowardsNext(double t) const;
    double SegmentLengthToNext() const;
    SPointD TangentAtWithFallback(double t) const;
    double NearestOnSegmentToNext(double x, double y, SPointD& out) const;
    double LengthUpToOnNext(double t) const;
    int32_t SubdivideToNext(double step, bool automatic, SPointD* out) const;
    bool CrossSegmentWith(const ZTVectorCurve& other, double dx, double dy, ZTCurveCrossingList& out) const;
    bool CrossLineWith(double x0, double y0, double x1, double y1, ZTCurveCrossingList& out) const;
    void SmoothControlHandleToNext();
    // Asks the other point's CrossSegment and turns its answers into this segment's frame.
    bool CrossSegmentReversed(const ZTVectorCurve* next, const ZTVectorCurve& other, const ZTVectorCurve* otherNext,
                              double dx, double dy, ZTCurveCrossingList& out) const;
    // From the centre line to the brush's edge at t; (0, 0) without a brush style.
    SPointD EdgePointAt(double t) const;
    // Subdivide from 0 to 1 with step 4, not automatic, on the segment after the next one when skip is 1.
    int32_t SubdivideAhead(int32_t skip, SPointD* out) const;

    // ---- Drawing one segment ----
    // This position, then the inner points of the segment's subdivision (the first position again at the
    // end of a closed chain).
    void AddOutlineVertices(ZTVectorPathSink& sink) const;
    void EmitSegments(ZTVectorSegmentSink& sink) const;
    void EmitPath(ZTVectorPathReceiver& receiver) const;
    void DrawDab(ZTVectorDraw& drawer, bool checkArea) const;
    // The stroke walk of this segment into dabs.
    void DrawSegment(ZTVectorDraw& drawer, SVectorWalk& walk);
    // The distances along a straight segment whose dabs can touch the drawing rectangle; false where the
    // segment gives no such range (a curve, or dabs that change along it).
    bool SeenDistances(const SRect& drawing, const ZTVectorCurve* next, double length, double& from, double& to) const;
    // The outline polygon of the stroke along this segment.
    void DrawSegmentOutline(ZTVectorDraw& drawer, bool checkArea, bool bothCaps) const;

    // The miter join at a corner (flags 0x1 and 0x2 with the handle); check skips corners too flat for one.
    void ComputeCornerJoin(bool check);

    // The owner's one point kind by its flags (0x20, else 0x40, else 0x80; 0 plain).
    uint32_t GetKindBits() const;

    // Quantised to the 1e-6 grid, halves away from zero.
    static double Quantize(double v);

protected:
    // Stores the quantised position without any kind's follow-up.
    void StorePosition(double x, double y);

private:
    bool ApplyMapping(const ZTVectorPointMapping& mapping, bool warp, bool estimateScale, double fallbackScale,
                      bool useMean);

private:
    friend class ZTVectorList<ZTVectorCurve>;
    double m_x = 0.0;
    double m_y = 0.0;
    SRect m_rect{0, 0, 0, 0};
    ZTVectorCurve* m_next = nullptr;
    ZTVectorCurve* m_prev = nullptr;
    ZTVectorObject* m_owner = nullptr;
    uint32_t m_flags = 0;
};

} // namespace Zantor
