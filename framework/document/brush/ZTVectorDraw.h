#pragma once
// The drawing target vector objects put themselves into a layer image through: they walk their curves
// and hand it dabs, outline points and hairline segments, never rasterising themselves. The brush
// engine's drawer implements it; the base class accepts every call and draws nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTVOffscreen;
class ZTVectorObject;
struct SStrokePoint;

// What the vector model hands the target with each object.
struct SBrushDrawParam {
    std::shared_ptr<ZTVOffscreen> target;
    // Colour goes only where it allows; may be null.
    std::shared_ptr<ZTVOffscreen> mask;
    // Object position minus origin is the image position.
    int32_t originX = 0;
    int32_t originY = 0;
    // Image position of the mask's top-left pixel.
    int32_t maskOriginX = 0;
    int32_t maskOriginY = 0;
    SRect limit{0, 0, 0, 0};
    // The target's two-level attribute: pixels fully on or off, no anti-aliasing, mixing or water edge.
    int32_t twoLevel = 0;
};

// Runs the pass with param; where the target is deeper than the brush kernels draw (as a file written on a
// two-byte canvas may hold it), with a one-byte copy of the target's limit, widened back once the pass is done.
void DrawAtBrushDepth(const SBrushDrawParam& param, const std::function<void(const SBrushDrawParam&)>& pass);

// One walk of one stroke: every random number of its dabs comes from here, so the same seed gives the
// same dabs. Tip selection reads and advances it too.
struct SBrushRandomState {
    uint32_t seed = 0;
    // Advanced by tip selection.
    uint32_t counter = 0;
    // The brush style leaves the distance to the next dab here; the walk moves on by it.
    double stepDistance = 0.0;
    // The shuffled tip order of a pattern style that asks for one; empty until made.
    std::shared_ptr<std::vector<int32_t>> order;
};

class ZTVectorDraw {
public:
    virtual ~ZTVectorDraw() = default;
    virtual void DrawStroke(ZTVectorObject* object, const SBrushDrawParam& param);
    virtual void PreparePointFactors(SStrokePoint& point);
    virtual void DrawDab(const SStrokePoint& point, int32_t draw, int32_t sample, SBrushRandomState& state);
    virtual double AddEdgePoint(const SStrokePoint& point, double dx, double dy, int32_t keepReturnSide);
    virtual void AddDot(const SStrokePoint& point);
    // Two slots that neither this class nor the brush drawer uses; kept so that the table keeps its order.
    virtual void UnusedSlot7();
    virtual void UnusedSlot8();
    virtual void DrawHairline(double fromX, double fromY, double toX, double toY);
    virtual void DrawFill(ZTVectorObject* object, const SBrushDrawParam& param);
    virtual void FlushPolygon();
    virtual int32_t DrawStrokeStep(ZTVectorObject* object, const SBrushDrawParam& param, int32_t* more);
    // After the table's twelve: one vertex of the outline polygon at (x, y), object space, on the edge side,
    // or with returnSide on the side that closes the polygon (taken in reverse at the flush).
    virtual void AddVertex(double x, double y, int32_t returnSide);
    // Whether a walk may leave out dabs that fall outside the drawing rectangle: true when such a dab
    // changes nothing the drawer keeps (no colour pick-up, no connected ribbon).
    virtual bool SkipsUnseenDabs() const;
};

} // namespace Zantor
