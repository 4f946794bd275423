#pragma once
// Balloon layers: vector layers whose manager is of the balloon kind (1), with the balloons' texts as text
// data of text layer type 1, drawn by their own DrawToRenderOffscreen routine (code 11). This is the
// vector family's one registered factory, so every vector layer goes through it.
#include <cstdint>
#include <memory>

#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTProgress;

class ZTBalloonLayerUtility : public ZTVectorLayerUtility {
public:
    explicit ZTBalloonLayerUtility(int32_t flag);
    ~ZTBalloonLayerUtility() override;

    // 11 installs the balloon routine; the others go to the vector kind.
    int32_t InstallDrawRoutine(std::shared_ptr<ZTLayer> layer, int32_t code) override;
};

void RegisterBalloonLayerUtility(int32_t flag);

// The balloon routine: in the stale part of the rectangle the balloons, then (unless suppressed) the texts
// at their balloons' centres, through the layer's placement transform when it has one; the rectangle is
// then up to date. Nothing without vector data or a brush drawer.
void BalloonDrawToRenderOffscreen(std::shared_ptr<ZTLayer> layer, SRect rect, std::shared_ptr<ZTProgress> progress);

std::shared_ptr<ZTLayer> CreateBalloonLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height,
                                            const SLayerColorType& colorType, int32_t channelBytes,
                                            int32_t thumbnailWidth, int32_t thumbnailHeight,
                                            const std::weak_ptr<ZTBrushStyleManager>& brushStyles);
// The centre of the bounding rectangle of the index-th balloon (a balloon of joined parts counted once);
// (0, 0) without vector data or such a balloon.
SPoint GetBalloonCenter(const std::shared_ptr<ZTLayer>& layer, int32_t index);
// With requireObjects, its vector data must also hold a stored list.
bool IsBalloonLayer(const std::shared_ptr<ZTLayer>& layer, bool requireObjects);
// For a balloon layer with some text: the balloon routine stops drawing the texts (run-time parameter 210)
// and the layer's render image is redrawn.
void SuppressBalloonTextDrawing(const std::shared_ptr<ZTLayer>& layer);

} // namespace Zantor
