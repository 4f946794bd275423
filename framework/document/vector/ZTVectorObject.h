#pragma once
// One stroke, fill, balloon or ruler line of a vector layer: an ordered chain of points (ZTVectorCurve)
// with flags, bounds, two colours and an opacity. Objects come from their kind's pool, live in an object
// list of their manager and are handed back to the pool, which runs the destructor; the destructor hands
// the points back first.
#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/document/vector/ZTVectorCurve.h"
#include "framework/document/vector/ZTVectorList.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTBrushStyle;
class ZTBrushStyleManager;
class ZTFillStyle;
class ZTVectorDraw;
class ZTVectorManager;
class ZTVectorObjectList;

// What a nearest-point search found.
struct SVectorNearest {
    SPointD location{0, 0};
    ZTVectorCurve* point = nullptr;
    double t = 0.0;
    double distance = 0.0;
};

class ZTVectorObject {
public:
    // Object flags.
    static constexpr uint32_t kStroke = 0x1;
    static constexpr uint32_t kFill = 0x2;
    static constexpr uint32_t kRuler = 0x4;
    static constexpr uint32_t kBalloon = 0x8;
    static constexpr uint32_t kKindBits = 0xF;
    static constexpr uint32_t kInsertCorners = 0x10;
    static constexpr uint32_t kBezier = 0x20;
    static constexpr uint32_t kCubicBezier = 0x40;
    static constexpr uint32_t kSpline = 0x80;
    static constexpr uint32_t kPointKindBits = 0xE0;
    static constexpr uint32_t kClosed = 0x100;
    // Stroke joins are kept at the corner points.
    static constexpr uint32_t kKeepJoins = 0x1000;
    static constexpr uint32_t kSelected = 0x1000000;
    static constexpr uint32_t kPointSelected = 0x2000000;
    static constexpr uint32_t kStoredBits = 0xFFFFFF;

    ZTVectorObject();
    ZTVectorObject(const ZTVectorObject&) = delete;
    ZTVectorObject& operator=(const ZTVectorObject&) = delete;

    // ---- The 33 operations of every object kind, in their order ----
    virtual ~ZTVectorObject();
    virtual void Select();
    virtual void Deselect();
    virtual bool IsLinkedToPrevious() const;
    virtual bool IsSwitchOn() const;
    virtual void SetSwitch(bool on);
    // Bit 0 of a ruler object's flag word; false, and ignored, for every other kind.
    virtual bool GetRulerFlag() const { return false; }
    virtual void SetRulerFlag(bool) {}
    virtual bool IsSelected() const;
    virtual bool IsSelectedForEdit() const;
    virtual ZTRGBColor GetMainColor() const;
    virtual void SetMainColor(const ZTRGBColor& color);
    virtual ZTRGBColor GetSubColor() const;
    virtual void SetSubColor(const ZTRGBColor& color);
    virtual ZTRGBColor GetDrawColor() const;
    // The opacity the drawer fills with.
    virtual double GetOpacity() const;
    // The object's own opacity field (balloons answer 1).
    virtual double GetOwnOpacity() const;
    virtual void SetOpacity(double opacity);
    virtual double GetWidth() const;
    virtual void SetWidth(double width);
    virtual std::shared_ptr<ZTBrushStyle> GetBrushStyle() const;
    virtual void SetBrushStyle(const std::shared_ptr<ZTBrushStyle>& style);
    virtual std::shared_ptr<ZTFillStyle> GetFillStyle() const;
    virtual void SetFillStyle(const std::shared_ptr<ZTFillStyle>& style);
    // The end factors of a point record (attributes 6 and 7).
    virtual void GetBrushParameters(SVectorPoint& record) const;
    virtual bool HitTest(double x, double y, double tolerance) const = 0;
    // Walks the line into dabs; only points whose segments meet region unless a full walk is due.
    virtual void Draw(ZTVectorDraw& drawer, const SRect& region);
    virtual void DrawInRect(ZTVectorDraw& drawer, const SRect& rect);
    // Refreshes the walk states without drawing; 0 when the object cannot be refreshed so.
    virtual int32_t Render(ZTVectorDraw& drawer);
    virtual void AddToFillPath(ZTVectorPathSink& sink);
    virtual void AddToPath(ZTVectorPathSink& sink);
    virtual bool IsPointDrawable(double x, double y) const;
    virtual void CopyKindData(const ZTVectorObject& other) = 0;
    virtual void ReadKindData(ZTVectorDataReader& reader) = 0;
    virtual void WriteKindData(ZTVectorDataWriter& writer) const = 0;

    // ---- The common object ----
    void Init(ZTVectorManager* manager, uint32_t flags);
    ZTVectorManager* GetManager() const { return m_manager; }
    // The manager's brush-style manager, locked; empty without one.
    std::shared_ptr<ZTBrushStyleManager> GetStyleManager() const;
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    bool IsClosed() const { return (m_flags & kClosed) != 0; }
    ZTVectorObject* GetNextLink() const { return m_next; }
    ZTVectorObject* GetPrevLink() const { return m_prev; }

    ZTVectorCurve* GetFirstCurve() const { return m_curves.GetHead(); }
    ZTVectorCurve* GetLastCurve() const { return m_curves.GetTail(); }
    int32_t GetCurveCount() const { return m_curves.GetCount(); }
    const ZTVectorPoolOf<ZTVectorCurve>* GetCurvePool() const { return m_curves.GetPool(); }
    ZTVectorCurve* AppendCurve();
    ZTVectorCurve* InsertCurveBefore(ZTVectorCurve* point);
    // A new point right after point (at the tail when point is last).
    ZTVectorCurve* InsertCurveAfter(ZTVectorCurve* point);
    void RemoveCurve(ZTVectorCurve* point);
    // Moves [first, stop) of source before `before` (null: at the tail); 0 when refused.
    int32_t MoveCurvesFrom(ZTVectorObject& source, ZTVectorCurve* before, ZTVectorCurve* first, ZTVectorCurve* stop);
    void CopyFrom(const ZTVectorObject& other);
    void CopyStyleFrom(const ZTVectorObject& other);

    const SRect& GetBounds() const { return m_bounds; }
    void SetBounds(const SRect& bounds) { m_bounds = bounds; }
    void UpdateBounds(SRect& changed);
    void Translate(int32_t dx, int32_t dy, SRect& changed);
    void Transform(const double matrix[6], double scale);
    void MapPointsThrough(const ZTVectorPointMapping& mapping, bool estimateScale, double fallbackScale, bool useMean);
    void MapPointsThroughWarp(const ZTVectorPointMapping& warp, bool estimateScale, double fallbackScale,
                              bool useMean);
    int32_t UpdatePointSelectionState();

    // Searches the points from `from` up to (not including) `to`; false when nothing beat maxDistance.
    bool NearestPoint(double x, double y, double maxDistance, const ZTVectorCurve* from, const ZTVectorCurve* to,
                      SVectorNearest& found) const;
    bool HitTestByDistance(double x, double y, double tolerance, double* outDistance) const;
    bool ContainsPoint(double x, double y) const;
    void MapColors(const ZTRGBColor& colorA, const ZTRGBColor& colorB, bool threshold);

    // Written by both halves of a split layer draw.
    int32_t GetRenderPending() const { return renderPending.load(std::memory_order_relaxed); }
    void SetRenderPending(int32_t value) { renderPending.store(value, std::memory_order_relaxed); }

    // Fields the kinds and the stream share.
    ZTRGBColor mainColor;
    ZTRGBColor subColor{uint32_t(0xFFFFFFFF), uint32_t(0xFFFFFFFF), uint32_t(0xFFFFFFFF)};
    double opacity = 1.0;

protected:
    // The brush-style manager's listed style equal to the given one (the given one without a manager).
    std::shared_ptr<ZTBrushStyle> RegisterBrushStyle(const std::shared_ptr<ZTBrushStyle>& style) const;
    std::shared_ptr<ZTFillStyle> RegisterFillStyle(const std::shared_ptr<ZTFillStyle>& style) const;
    // A style of another object for this one: shared within one brush-style manager, else registered.
    std::shared_ptr<ZTBrushStyle> AdoptBrushStyle(const ZTVectorObject& from,
                                                  const std::shared_ptr<ZTBrushStyle>& style) const;
    std::shared_ptr<ZTFillStyle> AdoptFillStyle(const ZTVectorObject& from,
                                                const std::shared_ptr<ZTFillStyle>& style) const;
    // By stored id; empty for an id the manager does not know.
    std::shared_ptr<ZTBrushStyle> FindBrushStyle(uint32_t id) const;
    std::shared_ptr<ZTFillStyle> FindFillStyle(uint32_t id) const;
    static uint32_t IdOf(const std::shared_ptr<ZTBrushStyle>& style);
    static uint32_t IdOf(const std::shared_ptr<ZTFillStyle>& style);

    // The walk over the point chain (stroke and balloon), handing dabs with a draw flag.
    // Segments outside the region are left out of a partial walk; dabs outside the drawing rectangle (when
    // given) may be left out of any walk where the drawer allows it.
    void WalkSegments(ZTVectorDraw& drawer, const SRect* region, bool full, bool drawDabs, bool checkOwnership,
                      uint32_t seed, const SRect* drawing = nullptr) const;
    void FeedOutlineOf(ZTVectorPathSink& sink) const;
    void DrawOutlineOf(ZTVectorDraw& drawer, const SRect& rect) const;

public:
    // ---- Editing (ZTVectorObjectEdit.cpp) ----
    // Result bits of SplitAt.
    static constexpr uint32_t kSplitDone = 0x1;
    static constexpr uint32_t kSplitWasClosed = 0x10;
    static constexpr uint32_t kSplitAtStart = 0x100;
    static constexpr uint32_t kSplitAtEnd = 0x200;
    // Divides a stroke or ruler at the point of segment's segment nearest to (x, y): an open object ends
    // there and piece (after it in the list) starts there; a closed one is opened there.
    uint32_t SplitAt(ZTVectorCurve* segment, double x, double y, ZTVectorObject*& piece);
    // Shapes an open end along the line through the edge crossings x1 and x2; weight in [0, 1] bends the
    // outer point toward the stroke's direction. 0 when nothing could be done.
    int32_t TrimEnd(const SPointD& x1, const SPointD& x2, bool atStart, double weight);
    void UpdateCornerJoins();

    // Every point whose rectangle meets rect (strictly on all sides) gives its outline vertices to the sink.
    void VisitPointsInRect(ZTVectorPathSink& sink, const SRect& rect) const;

private:
    friend class ZTVectorList<ZTVectorObject>;
    ZTVectorObject* m_next = nullptr;
    ZTVectorObject* m_prev = nullptr;
    ZTVectorManager* m_manager = nullptr;
    uint32_t m_flags = 0;
    ZTVectorList<ZTVectorCurve> m_curves;
    SRect m_bounds{0, 0, 0, 0};
    std::atomic<int32_t> renderPending{0};
};

// The stroke point nearest to g within radius of an open object's end (walking inward from it); false when
// none lies that near.
bool FindTrimPoint(const ZTVectorObject& object, const SPointD& g, double radius, bool atStart, SPointD& position,
                   ZTVectorCurve*& segment, double& t);
// Within 0.25 of each other.
bool PointsNear(const SPointD& a, const SPointD& b);

} // namespace Zantor
