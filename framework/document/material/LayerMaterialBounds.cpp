/*
 * Measures what layers cover and judges whether they hold anything. ComputeLayerBounds picks a
 * rule by layer kind and, for folders, can recurse and unite the children's rectangles.
 * ClassifyFolderForMaterial first looks at the layer's own mask and only then lets
 * InspectLayerContent walk the subtree, gathering two flags that it turns into its answer. The two
 * paths share small helpers that test images but no stored state.
 */
#include "framework/document/material/LayerMaterialBounds.h"

#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/material/LayerMaterialCanvas.h"
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/parameters/ZTRulerLayerUtility.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

constexpr int32_t kFillSquare = 256;

// The pixels that differ from the image's initial value, moved to where the image lies; empty without any.
SRect ContentOnCanvas(const std::shared_ptr<ZTVOffscreen>& image, const SPoint& origin) {
    SRect content{0, 0, 0, 0};
    if (!image || !image->GetAlphaBounds(content, nullptr)) return SRect{0, 0, 0, 0};
    return MovedHeld(content, origin, 1);
}

bool HasDataBlocks(const std::shared_ptr<ZTVOffscreen>& image) {
    SRect data;
    return image && image->GetDataBounds(data);
}

bool HoldsContent(const std::shared_ptr<ZTVOffscreen>& image) {
    SRect content{0, 0, 0, 0};
    return HasDataBlocks(image) && image->GetContentRect(content) && content.IsNotEmpty();
}

} // namespace

// Equal factors take the second branch and both become 1. For 2 x 4 the result is 0.5 x 1, and for
// 1.5 x 0.5 it is 1 x 0.333, so the smaller factor shrinks even when it was below 1 already.
bool LimitScaleToOne(double x, double y, double& limitedX, double& limitedY) {
    if (!(x > 1.0) && !(y > 1.0)) return false;
    if (x > y) {
        limitedX = 1.0;
        limitedY = y / x;
    } else {
        limitedX = x / y;
        limitedY = 1.0;
    }
    return true;
}

void ComputeLayerBounds(SRect& out, const std::shared_ptr<ZTLayer>& layer, int32_t width, int32_t height,
                        bool recursive) {
    if (!layer) return;
    if (layer->IsFolder()) {
        if (recursive) {
            for (int32_t i = layer->GetChildCount() - 1; i >= 0; --i) {
                // Each child gets a fresh rectangle because the branches for non-folder layers
                // assign to out instead of uniting with it.
                SRect child{0, 0, 0, 0};
                ComputeLayerBounds(child, layer->GetChildAt(i), width, height, true);
                if (child.IsNotEmpty()) out.Union(child);
            }
        }
        // The frame line image counts even without recursion; any other folder then leaves out
        // untouched, and its mask is not measured.
        if (IsVectorFolder(layer, true)) {
            auto mipmap = GetComicFrameLineMipmap(layer);
            auto base = mipmap ? mipmap->GetBaseLevel() : nullptr;
            out.Union(ContentOnCanvas(base, layer->GetMaskOrigin()));
        }
        return;
    }
    if (auto info = GetLayerResizableImageInfo(layer)) {
        const double x = info->ScaleX, y = info->ScaleY;
        double limitedX = x, limitedY = y;
        // The scale is changed on the layer's info just for the measurement and must be put back,
        // so no return may come between the two SetScale calls.
        if (LimitScaleToOne(x, y, limitedX, limitedY)) {
            info->SetScale(limitedX, limitedY);
            out = info->GetBounds();
            info->SetScale(x, y);
        } else {
            out = info->GetBounds();
        }
        return;
    }
    if (IsGradationFillLayer(layer)) {
        out = IsGradationFillVariant(layer) ? SRect{0, 0, kFillSquare, kFillSquare} : SRect{0, 0, width, height};
        return;
    }
    if (IsMonochromeFillLayer(layer) || IsFilterLayer(layer)) {
        out = SRect{0, 0, kFillSquare, kFillSquare};
        return;
    }
    const SRect content = ContentOnCanvas(layer->GetRenderOffscreen(), layer->GetRenderOffscreenOrigin());
    if (content.IsNotEmpty()) out = content;
}

void InspectLayerContent(const std::shared_ptr<ZTLayer>& layer, int32_t& vectorFolder, int32_t& content) {
    if (!layer) return;
    // The mask of a vector folder is not taken as content here, or such a folder could not end up
    // as vector only.
    if (IsVectorFolder(layer, false)) vectorFolder = 1;
    else if (HoldsContent(layer->GetMaskOffscreen())) content = 1;
    if (HasRulerLayerContent(layer)) content = 1;
    if (layer->IsFolder()) {
        for (int32_t i = 0; i < layer->GetChildCount(); ++i) InspectLayerContent(layer->GetChildAt(i), vectorFolder, content);
        return;
    }
    // These kinds do not count as content by themselves, but their mask and rulers have already
    // been looked at above.
    if (IsComicStoryLayer(layer) || IsComicNombreLayer(layer) || IsGradationFillVariant(layer) ||
        IsMonochromeFillLayer(layer))
        return;
    if (IsGradationFillLayer(layer) || IsResizableImageLayer(layer) || HoldsContent(layer->GetRenderOffscreen()))
        content = 1;
}

void ClassifyFolderForMaterial(const std::shared_ptr<ZTLayer>& layer, int32_t& vectorOnly, int32_t& empty) {
    if (!layer) return;
    const bool maskData = HasDataBlocks(layer->GetMaskOffscreen());
    if (!layer->IsFolder()) {
        vectorOnly = 0;
        if (maskData) empty = 0;
        return;
    }
    // Tested before the walk, so even a vector folder is neither vector only nor empty once its
    // own mask has data blocks.
    if (maskData) {
        vectorOnly = 0;
        empty = 0;
        return;
    }
    // The walk starts at the folder itself. A vector folder with nothing else gives (1, 0), a
    // folder with neither gives (0, 1), and any content gives (0, 0).
    int32_t vectorFolder = 0, content = 0;
    InspectLayerContent(layer, vectorFolder, content);
    vectorOnly = !content && vectorFolder ? 1 : 0;
    empty = !content && !vectorFolder ? 1 : 0;
}

} // namespace Zantor
