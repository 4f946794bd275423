#pragma once
// Cuts the vector objects of a layer against an area, then keeps, removes or moves the pieces. Area mode
// divides objects where they cross the area's edge; erase-to-intersection mode divides them where they
// cross other strokes and marks whole for erasing every piece the area touches. The new ends of a stroke
// drawn as a continuous line are trimmed flush with the cut.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "framework/document/vector/ZTVectorIntersect.h"

namespace Zantor {

class ZTVectorManager;
class ZTVectorObject;

// One piece made while an object is divided.
struct SStrokeCutInfo {
    ZTVectorObject* piece = nullptr;
    // 1 inside the area (or to be erased).
    int32_t inside = 0;
    int32_t hasStartLine = 0;
    SPointD startLineA{0, 0};
    SPointD startLineB{0, 0};
    int32_t hasEndLine = 0;
    SPointD endLineA{0, 0};
    SPointD endLineB{0, 0};
};

class ZTVectorCut {
public:
    static constexpr int32_t kAreaMode = 0;
    static constexpr int32_t kEraseToIntersectionMode = 1;

    ZTVectorCut();
    virtual ~ZTVectorCut();
    ZTVectorCut(const ZTVectorCut&) = delete;
    ZTVectorCut& operator=(const ZTVectorCut&) = delete;

    // An empty area on first use.
    std::shared_ptr<ZTVectorIntersect> GetIntersect();

    // objects becomes the objects that remain listed. Without an area nothing changes.
    void Cut(std::vector<ZTVectorObject*>& objects, int32_t mode, int32_t keepOrDrop, int32_t keepInside,
             const std::shared_ptr<ZTVectorManager>& target,
             const std::vector<std::shared_ptr<ZTVectorManager>>& layerManagers,
             const std::vector<std::pair<int32_t, int32_t>>& layerOffsets);
    void CutByArea(std::vector<ZTVectorObject*>& objects, int32_t keepInside);

    // ---- Steps of Cut ----
    void SplitAtCuts(ZTVectorObject* object, const std::vector<SCutPoint>& cuts, int32_t startInside,
                     std::vector<ZTVectorObject*>& pieces, std::vector<int32_t>& pieceFlags);
    // A line within 30 degrees of the stroke's direction is turned to 30 degrees first.
    static int32_t TrimEndAlongLine(ZTVectorObject& object, SPointD a, SPointD b, bool atStart);
    // Spline objects get control points (corners) at the cut positions.
    static void FitSplineCuts(ZTVectorObject& object, std::vector<SCutPoint>& cuts);
    static void KeepOrDropPieces(const std::vector<ZTVectorObject*>& pieces, const std::vector<int32_t>& pieceFlags,
                                 int32_t keepInside, std::vector<ZTVectorObject*>& output);
    void CollectIntersectionCuts(ZTVectorObject& object, const std::vector<std::shared_ptr<ZTVectorManager>>& managers,
                                 const std::vector<std::pair<int32_t, int32_t>>& offsets, int32_t withLine,
                                 int32_t& startInside, std::vector<SCutPoint>& cuts);

    // Whether the stroke's brush draws a continuous line (its cut ends are trimmed).
    static bool DrawsContinuously(const ZTVectorObject& object);

private:
    std::shared_ptr<ZTVectorIntersect> m_intersect;
};

} // namespace Zantor
