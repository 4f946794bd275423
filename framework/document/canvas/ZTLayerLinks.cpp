#include "framework/document/canvas/ZTLayerLinks.h"

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/items/ZTCanvasItemFilePath.h"

namespace Zantor {

namespace {

bool HasItem(const std::shared_ptr<ZTLayer>& layer) { return layer && layer->HasParameter(LayerParam::kLinkedItem); }
bool HasTarget(const std::shared_ptr<ZTLayer>& layer) { return layer && layer->HasParameter(LayerParam::kLinkTarget); }

} // namespace

bool IsSameCanvasLayerLink(const std::shared_ptr<ZTLayer>& layer) { return HasTarget(layer) && !HasItem(layer); }
bool IsWholeItemLink(const std::shared_ptr<ZTLayer>& layer) { return HasItem(layer) && !HasTarget(layer); }
bool IsItemLayerLink(const std::shared_ptr<ZTLayer>& layer) { return HasItem(layer) && HasTarget(layer); }
bool IsItemLink(const std::shared_ptr<ZTLayer>& layer) { return HasItem(layer); }
bool IsLinkLayer(const std::shared_ptr<ZTLayer>& layer) { return HasItem(layer) || HasTarget(layer); }

uint32_t GetLinkOption(const std::shared_ptr<ZTLayer>& layer) {
    if (!IsSameCanvasLayerLink(layer) && !IsItemLink(layer)) return 0;
    return layer->GetUIntOrZero(LayerParam::kLinkOption);
}

bool GetLinkTargetUuid(const std::shared_ptr<ZTLayer>& layer, ZTUuid& out) {
    return layer && layer->GetParameter(LayerParam::kLinkTarget, out);
}

std::shared_ptr<ZTLayer> GetLinkTargetLayer(const std::shared_ptr<ZTCanvas>& canvas, const std::shared_ptr<ZTLayer>& layer) {
    ZTUuid target;
    if (!canvas || !canvas->GetLayerManager() || !GetLinkOption(layer) || !GetLinkTargetUuid(layer, target))
        return nullptr;
    return canvas->GetLayerManager()->FindLayerByUuid(target);
}

std::shared_ptr<ZTCanvasItemFilePath> AsFilePathItem(const std::shared_ptr<ZTCanvasItemBase>& item) {
    return std::dynamic_pointer_cast<ZTCanvasItemFilePath>(item);
}

bool GetLinkedFilePath(const std::shared_ptr<ZTLayer>& layer, ZTString& out) {
    SCanvasItemLink link;
    if (!layer || !layer->GetParameter(LayerParam::kLinkedItem, link)) return false;
    const auto item = AsFilePathItem(link.item);
    if (!item) return false;
    out = item->GetFilePath();
    return true;
}

} // namespace Zantor
