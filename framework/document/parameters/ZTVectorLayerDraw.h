#pragma once
// Drawing a vector layer into its render offscreen: the rectangle is cleared and the layer's objects are
// drawn into it with pooled stroke drawers. An untransformed plain vector layer may be cut in two at a
// multiple of 256 (a block border) and both halves drawn at once, each with its own drawer, joined before
// the call returns. A second entry draws a layer's objects into another target for the reference-layer
// renderer.
#include <cstdint>
#include <memory>

#include "framework/document/vector/ZTVectorTransformInfo.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTBrushDraw;
class ZTLayer;
class ZTProgress;
class ZTVOffscreen;
class ZTVectorManager;
class ZTResizableImageInfo;

// A layer's placement record as the vector passes' transformer: each object is moved by (dx, dy) into the
// placed image's frame, then mapped through the record's matrix; widths follow the matrix's area scale.
class SLayerVectorTransform : public ZTVectorTransformInfo {
public:
    explicit SLayerVectorTransform(const ZTResizableImageInfo& record) : m_record(record) {}
    void TransformObject(ZTVectorObject* object, double scale, int32_t dx, int32_t dy,
                         const std::shared_ptr<ZTBrushStyleManager>& styles) override;

private:
    const ZTResizableImageInfo& m_record;
};

// What the second half's drawing is handed, by value.
struct SDrawVectorThreadParam {
    std::shared_ptr<ZTVectorManager> manager;
    std::shared_ptr<ZTVOffscreen> target;
    std::shared_ptr<ZTBrushDraw> drawer;
    SRect area{0, 0, 0, 0};
    int32_t originX = 0;
    int32_t originY = 0;
};

// The layer kind's draw-to-render-offscreen routine (draw type 10).
void DrawVectorObjectsOnThread(std::shared_ptr<ZTLayer> layer, SRect rect, std::shared_ptr<ZTProgress> context);
void DrawVectorThreadMain(const SDrawVectorThreadParam& param);
// False when the area is not cut (shorter than 256 on its longer side, or the cut misses it).
bool SplitAreaAt256(const SRect& area, SRect& first, SRect& second);
// skip leaves out objects of composite modes 27 and 35; 0 when there was nothing to draw with.
int32_t DrawVectorLayerForReference(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVOffscreen>& target,
                                    const SRect& rect, int32_t skipSpecialComposite);

} // namespace Zantor
