#pragma once
// The brush engine's stroke drawer, the one implementation of ZTVectorDraw: vector objects walk their
// curves into it, and it turns dabs into pixels through its first draw unit and the per-stroke scratch
// images, fills outline polygons with its rasteriser, and composites the touched rectangle into the layer
// image. A fill's final composite is split over both units on worker threads that are joined before the
// fill returns. A drawer serves one object at a time, on one thread at a time; the pool reuses it.
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "framework/document/brush/SBrushDab.h"
#include "framework/document/brush/ZTBrushDrawUnit.h"
#include "framework/document/brush/ZTVectorDraw.h"
#include "framework/document/vector/ZTVectorCurve.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTBrushAreaLimiter;
class ZTBrushOffscreenSet;
class ZTBrushPatternImage;
class ZTBrushStyle;
class ZTDrawVectorFill;
class ZTFillStyle;
class ZTVOffscreen;
class ZTVOffscreenAccessor;
class ZTVectorManager;

// The drawer's record of the previous connected dab, cleared at every stroke set-up.
struct SConnectedDabState {
    ZTBrushLastDab ribbon;
    std::weak_ptr<ZTBrushPatternImage> tip;
    int32_t mirror = 0;
    int32_t turn = 0;
    int32_t counter = 0;
    int32_t carry = 0;
};

class ZTBrushDraw : public ZTVectorDraw, public ZTVectorPathSink, public ZTVectorSegmentSink {
public:
    ZTBrushDraw();
    ~ZTBrushDraw() override;
    ZTBrushDraw(const ZTBrushDraw&) = delete;
    ZTBrushDraw& operator=(const ZTBrushDraw&) = delete;

    // ---- ZTVectorDraw ----
    void DrawStroke(ZTVectorObject* object, const SBrushDrawParam& param) override;
    void PreparePointFactors(SStrokePoint& point) override;
    void DrawDab(const SStrokePoint& point, int32_t draw, int32_t sample, SBrushRandomState& state) override;
    double AddEdgePoint(const SStrokePoint& point, double dx, double dy, int32_t keepReturnSide) override;
    void AddDot(const SStrokePoint& point) override;
    void AddVertex(double x, double y, int32_t returnSide) override;
    void DrawHairline(double fromX, double fromY, double toX, double toY) override;
    void DrawFill(ZTVectorObject* object, const SBrushDrawParam& param) override;
    // Also the fill path's end (ZTVectorPathSink).
    void FlushPolygon() override;
    int32_t DrawStrokeStep(ZTVectorObject* object, const SBrushDrawParam& param, int32_t* more) override;

    // ---- The fill path and the sampled segments ----
    // Object space.
    void AddPoint(double x, double y) override;
    void AddSegment(const SPointD& from, const SPointD& to) override;
    double GetStep() const override { return m_curveStep; }

    // The centre lines of all objects as one-pixel black hairlines; skip leaves out composite modes 27 and 35.
    void DrawVectorObjects(ZTVectorManager& manager, const std::shared_ptr<ZTVOffscreen>& target, const SRect& limit,
                           int32_t originX, int32_t originY, int32_t skip);
    // Strokes, then fills, then balloons whose bounds meet the rectangle, each drawn whole.
    void DrawManager(ZTVectorManager& manager, const std::shared_ptr<ZTVOffscreen>& target, const SRect& rect,
                     int32_t originX, int32_t originY, int32_t skip);

    // Nothing in this system installs one; the drawer consults it when present and drops it per stroke.
    void SetAreaLimiter(const std::shared_ptr<ZTBrushAreaLimiter>& limiter, int32_t offsetX, int32_t offsetY);
    const std::shared_ptr<ZTBrushAreaLimiter>& GetAreaLimiter() const { return m_areaLimiter; }

    // For the tests: the units, the thread state and the polygon mode.
    const std::shared_ptr<ZTBrushDrawUnit>& GetUnit(int32_t index) const { return index ? m_unit2 : m_unit1; }
    // Between fills the two workers stay parked; they are joined after a failure and with the drawer.
    bool ThreadsRunning() const { return m_thread1 != nullptr || m_thread2 != nullptr; }
    int32_t GetPolygonMode() const { return m_polygonMode; }
    bool SkipsUnseenDabs() const override;
    int32_t GetColorMode() const { return m_colorMode; }
    void EnsureParts();
    void SplitComposite(const SRect& rect);
    void StartThreads();
    void JoinThreads();
    // Points of the pending polygon (image space) and of the return side (object space).
    const std::vector<SPointD>& GetPolygonPoints() const { return m_polygon; }
    const std::vector<SPointD>& GetReturnPoints() const { return m_returnSide; }
    void SetOrigin(int32_t x, int32_t y) {
        m_originX = x;
        m_originY = y;
    }
    void SetBrushStyleForOutline(const std::shared_ptr<ZTBrushStyle>& style, double lineWidth) {
        m_brushStyle = style;
        m_lineWidth = lineWidth;
    }
    // Hands the rasteriser its target, so that FlushPolygon fills it (the tests' own mask).
    void SetFillTarget(const std::shared_ptr<ZTVOffscreen>& mask, const SRect& rect, int32_t antiAlias);

private:
    void RenderStroke(ZTVectorObject* object, const SRect& limit, int32_t originX, int32_t originY, int32_t finish);
    void BeginStroke(ZTVectorObject* object, int32_t originX, int32_t originY, int32_t polygonAllowed);
    void BeginFill(ZTVectorObject* object, int32_t originX, int32_t originY);
    // failed: the worker threads are joined instead of parked.
    void FinishStroke(const SRect& rect, int32_t finish, bool failed);
    // The object's bounds in image space within rect: all of it a fill or outline can touch.
    SRect ObjectArea(const ZTVectorObject& object, const SRect& rect) const;
    void CompositeDirty(const SRect& rect);
    void PlotDabs(const SStrokePoint& point, int32_t draw, int32_t sample, SBrushRandomState& state);
    void PlotConnectedDab(const SStrokePoint& point, int32_t draw, SBrushRandomState& state);
    bool AreaAllows(const SStrokePoint& point, const SBrushDab& dab, double extra);
    void SubmitDab(const SBrushDab& dab, const ZTBrushColorMix& colors, double x, double y, const ZTRGBColor& color,
                   const ZTChannel& alpha, int32_t sampleOnly);
    SPointD SprayParticlePosition(const SBrushSprayParameters& spray, double cx, double cy, int32_t index,
                                  SBrushRandomState& state) const;
    void DabColor(const ZTBrushColorMix& colors, ZTRGBColor& color, ZTChannel& alpha, int32_t& pending);
    // Sets the offscreen set's target, mask and rectangle; false when nothing of the object can be drawn.
    bool PrepareObject(ZTVectorObject* object, const SBrushDrawParam& param, SRect& rect);
    void PutHairlinePixel(int32_t x, int32_t y, const SRect& limit);

    SRect m_drawRect{0, 0, 0, 0};
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    double m_curveStep = 4.0;
    std::vector<SPointD> m_polygon;
    std::shared_ptr<ZTBrushStyle> m_brushStyle;
    std::shared_ptr<ZTFillStyle> m_fillStyle;
    double m_lineWidth = 0.0;
    ZTRGBColor m_mainColor;
    ZTRGBColor m_subColor;
    int32_t m_colorMode = 0;
    int32_t m_needsColorImage = 0;
    int32_t m_transparentColor = 0;
    uint32_t m_waterEdgeFlags = 0;
    int32_t m_polygonMode = 0;
    std::shared_ptr<ZTBrushOffscreenSet> m_offscreens;
    int32_t m_limiterOffsetX = 0;
    int32_t m_limiterOffsetY = 0;
    int32_t m_twoLevel = 0;
    std::shared_ptr<ZTBrushAreaLimiter> m_areaLimiter;
    std::shared_ptr<ZTDrawVectorFill> m_fill;
    std::shared_ptr<ZTBrushDrawUnit> m_unit1;
    std::shared_ptr<ZTBrushDrawUnit> m_unit2;
    std::unique_ptr<std::thread> m_thread1;
    std::unique_ptr<std::thread> m_thread2;
    ZTVOffscreenAccessor* m_hairline = nullptr;
    SConnectedDabState m_connected;
    std::vector<SPointD> m_returnSide;
};

} // namespace Zantor
