#pragma once
// The entry through which the canvas model has a block of its layer tree rendered into a composite level.
// The renderer itself is installed at start-up; without one nothing is rendered and callers keep no image.
#include <functional>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTLayer;
class ZTVOffscreen;

class ZTLayerRender {
public:
    // Renders rect (in the target's pixels) of the tree under root at scale percent into target.
    using BlockRenderer = std::function<bool(const std::shared_ptr<ZTLayer>& root, ZTVOffscreen& target,
                                             const SRect& rect, double scalePercent)>;

    static void Install(BlockRenderer renderer);
    static bool IsInstalled();
    // False without a renderer or when it fails.
    static bool RenderBlock(const std::shared_ptr<ZTLayer>& root, ZTVOffscreen& target, const SRect& rect,
                            double scalePercent);
};

} // namespace Zantor
