#include "framework/document/render/ZTLayerRender.h"

#include <mutex>

namespace Zantor {

namespace {
std::mutex g_lock;
ZTLayerRender::BlockRenderer& Slot() {
    static ZTLayerRender::BlockRenderer renderer;
    return renderer;
}
} // namespace

void ZTLayerRender::Install(BlockRenderer renderer) {
    std::lock_guard<std::mutex> hold(g_lock);
    Slot() = std::move(renderer);
}

bool ZTLayerRender::IsInstalled() {
    std::lock_guard<std::mutex> hold(g_lock);
    return bool(Slot());
}

bool ZTLayerRender::RenderBlock(const std::shared_ptr<ZTLayer>& root, ZTVOffscreen& target, const SRect& rect,
                                double scalePercent) {
    BlockRenderer renderer;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        renderer = Slot();
    }
    return renderer && renderer(root, target, rect, scalePercent);
}

} // namespace Zantor
