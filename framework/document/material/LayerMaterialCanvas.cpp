/*
 * Walks a canvas's layers in iterator order, either to find the one that stands for the canvas or
 * to get their images ready for storing. Both walks end quietly when the canvas or its layer
 * manager is missing. The store pass changes the canvas in place, choosing separately for the
 * render and the mask image of each layer which must be marked as updated.
 */
#include "framework/document/material/LayerMaterialCanvas.h"

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/render/ZTLayerIterator.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// Reduced levels go whatever touch says; touch only decides on the marking. The mipmap's base may
// be another image than the one passed, so it is marked too, but not twice when they are the same.
void PrepareImage(const std::shared_ptr<ZTVOffscreen>& image, const std::shared_ptr<ZTMipmap>& mipmap, bool touch) {
    if (mipmap) mipmap->DiscardReducedLevels();
    if (!touch) return;
    if (image) image->MarkAllUpdated();
    if (mipmap) {
        if (auto base = mipmap->GetBaseLevel(); base && base != image) base->MarkAllUpdated();
    }
}

} // namespace

bool IsVectorFolder(const std::shared_ptr<ZTLayer>& layer, bool requireObjects) {
    return IsComicFrameFolder(layer, requireObjects);
}

std::shared_ptr<ZTLayer> FindCanvasTopLayer(const std::shared_ptr<ZTCanvas>& canvas) {
    auto manager = canvas ? canvas->GetLayerManager() : nullptr;
    if (!manager) return nullptr;
    ZTLayerIterator walk = manager->GetLayerIterator();
    std::shared_ptr<ZTLayer> layer;
    while (walk.Next(layer)) {
        // From the first unmarked layer the inner loop climbs while a grandparent exists: in root
        // > A > B > layer it stops at A.
        if (layer->TestTypeFlags(0x100)) continue;
        while (layer->GetParent() && layer->GetParent()->GetParent()) layer = layer->GetParent();
        return layer;
    }
    return nullptr;
}

void PrepareCanvasForStore(const std::shared_ptr<ZTCanvas>& canvas) {
    auto manager = canvas ? canvas->GetLayerManager() : nullptr;
    if (!manager) return;
    ZTLayerIterator walk = manager->GetLayerIterator();
    std::shared_ptr<ZTLayer> layer;
    while (walk.Next(layer)) {
        bool render = false, mask = false;
        if (IsVectorFolder(layer, false)) {
            render = mask = true;
        } else if (layer->IsFolder()) {
            render = true;
            // Without a mask image this can only mark the base level of a mask mipmap; an existing
            // mask of a plain folder is left unmarked.
            mask = !layer->GetMaskOffscreen();
        } else if (layer->HasParameter(LayerParam::kResizableImage) && !layer->GetMaskOffscreen() &&
                   !IsRulerLayer(layer)) {
            render = mask = true;
        }
        PrepareImage(layer->GetRenderOffscreen(), layer->GetRenderMipmap(), render);
        PrepareImage(layer->GetMaskOffscreen(), layer->GetMaskMipmap(), mask);
        // The placed image has a mipmap of its own, kept as a layer parameter, which the two calls
        // above do not reach.
        std::shared_ptr<ZTMipmap> imageMipmap;
        if (layer->GetParameter(LayerParam::kResizableImageMipmap, imageMipmap) && imageMipmap)
            imageMipmap->DiscardReducedLevels();
    }
}

} // namespace Zantor
