/*
 * Turns the weakly held light-table lists into strong layer pointers for drawing. Both
 * CollectLayers methods append to the caller's list without clearing it, so results from several
 * records can be gathered in call order.
 */
#include "framework/document/render/ZTLightTableRenderInfo.h"

namespace Zantor {

std::shared_ptr<ZTLayer> ZTLightTableRenderInfoOnLayer::GetLayerAt(int32_t index) const {
    if (index < 0 || size_t(index) >= layers.size()) return nullptr;
    return layers[size_t(index)].lock();
}

void ZTLightTableRenderInfoOnLayer::CollectLayers(ZTLayerList& out, const std::shared_ptr<ZTLayer>& layer,
                                                  bool wantAbove) const {
    // The null test is needed: an owner that has gone locks to null and would otherwise compare
    // equal to a null layer.
    if (!layer || ownerLayer.lock() != layer || (above != 0) != wantAbove) return;
    for (int32_t i = 0; i < int32_t(layers.size()); ++i)
        if (auto listed = GetLayerAt(i)) out.push_back(std::move(listed));
}

void ZTLightTableRenderInfoOnCanvas::GetEntry(int32_t index, std::shared_ptr<ZTLayer>& lightTableLayer,
                                              std::shared_ptr<ZTLayer>& targetLayer, int32_t& above) const {
    if (index < 0 || size_t(index) >= entries.size()) {
        // Clearing the outputs keeps a caller's earlier pointers from surviving a bad index.
        lightTableLayer.reset();
        targetLayer.reset();
        above = 0;
        return;
    }
    const auto& entry = entries[size_t(index)];
    lightTableLayer = entry.lightTableLayer.lock();
    targetLayer = entry.targetLayer.lock();
    above = entry.above;
}

void ZTLightTableRenderInfoOnCanvas::CollectLayers(ZTLayerList& out, const std::shared_ptr<ZTLayer>& layer,
                                                   bool wantAbove) const {
    // A null layer would match the entries whose target has gone.
    if (!layer) return;
    for (const auto& entry : entries)
        if (entry.targetLayer.lock() == layer && (entry.above != 0) == wantAbove)
            if (auto listed = entry.lightTableLayer.lock()) out.push_back(std::move(listed));
}

} // namespace Zantor
