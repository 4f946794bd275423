/*
 * Builds a layer material in memory and derives the picture shown for it. Both creation functions
 * follow one path: make the material, give it a new canvas, copy the needed bank items, place or
 * copy the source layers into that canvas, fit the root folder, render, and only then attach the
 * canvas to the material. They differ in how the area is found and in which switches are written.
 * MakeLayerMaterialPicture works later from the finished material, reading its top layer and the
 * composite of that layer's parent.
 */
#include "framework/document/material/LayerMaterialCreation.h"

#include <algorithm>

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTSelectArea.h"
#include "framework/document/items/ZTCanvasItemBank.h"
#include "framework/document/material/FilterLayerIcon.h"
#include "framework/document/material/LayerMaterialBounds.h"
#include "framework/document/material/LayerTreeTransfer.h"
#include "framework/document/material/ZTLayerMaterialUtility.h"
#include "framework/document/parameters/ZTFrameLineUtility.h"
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTResizableImageDraw.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/render/ZTLayerRenderForRefer.h"
#include "framework/library/material/MaterialToneParameters.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

constexpr int32_t kLayerMaterialType = 0;
constexpr uint32_t kReferRenderMode = 4;
constexpr int32_t kFilterPictureSide = 128;
// The same side as the square that ComputeLayerBounds reports for fills.
constexpr int32_t kFillPictureSide = 256;
constexpr uint8_t kFilterPictureGrey = 128;

// The rectangle the layers draw into on a width x height canvas, or the whole canvas when they draw
// nothing, widened by the content of every shown, masking mask.
SRect RenderedBounds(const SLayerMaterialSource& source) {
    // A source size of zero or less still gives a picture of at least one pixel per side to
    // measure in.
    const int32_t w = std::max(source.width, 1), h = std::max(source.height, 1);
    SRect bounds{0, 0, 0, 0};
    {
        // The layers are drawn block by block into a temporary picture, starting from the root
        // folder. It is measured only after Unlock, and the inner scope frees it before the masks
        // are looked at.
        auto picture = ZTVOffscreen::Create();
        picture->InitColor(w, h, source.colorKind);
        ZTLayerRenderForRefer render;
        render.Prepare(source.layers, kReferRenderMode);
        ZTVOffscreenAccessor target(picture.get());
        target.Lock(1, picture->GetBounds());
        ZTBlockRender blocks;
        ZTVBlockGetter pieces(picture.get(), picture->GetBounds(), 1);
        SRect block;
        while (pieces.NextBlock(block))
            render.RenderBlock(source.rootFolder, target, block.left, block.top, block.right, block.bottom, blocks);
        target.Unlock();
        if (!picture->GetAlphaBounds(bounds, nullptr)) bounds = SRect{0, 0, w, h};
    }
    for (const auto& layer : source.layers) {
        // Only the listed layers are checked here; masks of layers deeper inside a folder do not
        // widen the bounds.
        if (!layer || !layer->IsVisibleInHierarchy() || !layer->IsMaskShown() || !layer->IsMasking()) continue;
        auto mask = layer->GetMaskOffscreen();
        SRect content{0, 0, 0, 0};
        if (!mask || !mask->GetAlphaBounds(content, nullptr)) continue;
        // The content rectangle is in the mask image's coordinates and has to be moved onto the
        // canvas before the union. The result may pass the canvas edge: on a canvas 100 wide,
        // content 0 to 50 in a mask lying at x = 80 takes the right edge to 130.
        const SPoint at = layer->GetMaskOffscreenOrigin();
        content.Offset(at.x, at.y);
        bounds.Union(content);
    }
    return bounds;
}

// Three sources in order of priority: the single layer's own bounds, a selection area that is not
// empty, and else what the layers draw. The single layer is read without a check, so the caller
// must have made sure that layers is not empty.
SRect SourceRect(const SLayerMaterialSource& source) {
    if (source.singleLayer) {
        SRect r{0, 0, 0, 0};
        // Measured without recursion, so a plain folder gives an empty rectangle here, as does a
        // layer without content.
        ComputeLayerBounds(r, source.layers[0], source.width, source.height, false);
        return r;
    }
    if (source.area && source.area->GetBounds().IsNotEmpty()) {
        SRect r = source.area->GetBounds();
        // An area that belongs to a layer has its bounds relative to that layer's render image;
        // its origin turns them into canvas coordinates.
        if (auto layer = source.area->GetLayer()) {
            const SPoint at = layer->GetRenderOffscreenOrigin();
            r.Offset(at.x, at.y);
        }
        return r;
    }
    return RenderedBounds(source);
}

// A canvas without a layer manager counts as a failure, which is why the callers and FitRoot use
// GetLayerManager without testing it.
std::shared_ptr<ZTCanvas> NewCanvas(const std::shared_ptr<ZTMaterial>& material, const SLength& width,
                                    const SLength& height, double resolution, int32_t colorKind) {
    auto canvas = ZTCanvas::Create(material);
    if (!canvas) return nullptr;
    canvas->Setup(width, height, resolution, colorKind);
    return canvas->GetLayerManager() ? canvas : nullptr;
}

// The material's bank holding what the source layers use from the source bank; empty without a source bank.
std::shared_ptr<ZTCanvasItemBank> CopyItemBank(const std::shared_ptr<ZTMaterial>& material,
                                               const std::shared_ptr<ZTCanvasItemBank>& source,
                                               const std::vector<std::shared_ptr<ZTLayer>>& layers) {
    if (!source) return nullptr;
    auto bank = ZTCanvasItemBank::Create(material, 0);
    if (!bank) return nullptr;
    // The bank belongs to the material before it is filled. The same bank is returned so that the
    // callers can hand it to the placement as first owner; this is why it must be made before any
    // layer is placed.
    material->SetCanvasItemBankParameter(kLayerMaterialItemBank, bank);
    const bool withSubtree = true;
    for (const auto& layer : layers)
        if (layer) CopyReferencedBankItems(source, layer, nullptr, bank, withSubtree);
    return bank;
}

std::shared_ptr<ZTLayer> NewFolder(const std::shared_ptr<ZTCanvas>& canvas) {
    const int32_t w = canvas->GetWidthInPixels(), h = canvas->GetHeightInPixels();
    return ZTLayer::CreateWithOffscreen(canvas, w, h, canvas->GetChannelBytes(), w, h);
}

// Called after the layers have been appended, so the root folder is fitted with its content in
// place.
void FitRoot(const std::shared_ptr<ZTCanvas>& canvas) {
    canvas->GetLayerManager()->FitRootFolder(canvas->GetWidthInPixels(), canvas->GetHeightInPixels(),
                                             canvas->GetChannelBytes());
}

std::shared_ptr<ZTVOffscreen> PictureLike(const std::shared_ptr<ZTVOffscreen>& model, int32_t side, int32_t colorKind) {
    auto picture = ZTVOffscreen::Create();
    // The model gives the pixel layout only, not its size or pixels; colorKind matters just when
    // there is no model.
    if (model) picture->InitLike(side, side, *model);
    else picture->InitColor(side, side, colorKind);
    return picture;
}

bool MaskHoldsContent(const std::shared_ptr<ZTVOffscreen>& mask) {
    SRect content{0, 0, 0, 0};
    return mask && mask->GetContentRect(content) && content.IsNotEmpty();
}

// Fills the whole picture with no regard to the layer's mask, so it suits only layers whose mask
// is missing or has nothing to add. Single colours are painted fully opaque; a gradation of
// several colours is drawn at scale 1 from the picture's corner.
void DrawFill(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVOffscreen>& picture) {
    const SRect all = picture->GetBounds();
    const ZTChannel opaque(uint8_t(255));
    if (IsMonochromeFillLayer(layer)) {
        ZTVOffscreen::FillRect(picture.get(), all, GetMonochromeFillColor(layer), &opaque);
    } else if (IsGradationFillVariant(layer)) {
        ZTVOffscreen::FillRect(picture.get(), all, GetGradationFillSingleColor(layer), &opaque);
    } else {
        const double scale = 1.0;
        DrawGradationFillBlocks(layer, picture, all, SPoint{0, 0}, scale, nullptr);
    }
}

// A placed image-material layer keeps its source's image but not its drawn picture, at any depth.
void DrawPlacedImageLayers(const std::shared_ptr<ZTLayer>& folder) {
    // Starts with the children, so the folder passed in is never drawn itself. An image layer
    // without a render image is skipped, as there is nothing to draw into.
    for (int32_t i = 0; i < folder->GetChildCount(); ++i) {
        const auto child = folder->GetChildAt(i);
        if (!child) continue;
        if (child->IsFolder()) DrawPlacedImageLayers(child);
        else if (IsResizableImageLayer(child) && child->GetRenderOffscreen())
            ResizableDrawToRenderOffscreen(child, child->GetRenderOffscreen()->GetBounds(), nullptr);
    }
}

} // namespace

std::shared_ptr<ZTMaterial> CreateLayerMaterialFromLayers(const ZTString& path, int32_t contentType,
                                                          const SLayerMaterialSource& source) {
    auto material = CreateMaterial(path, kLayerMaterialType, contentType);
    // Besides rejecting a null material, this protects SourceRect and the later uses of layers[0],
    // which need at least one entry.
    if (!material || source.layers.empty()) return nullptr;
    const SRect r = SourceRect(source);
    // The canvas is exactly as large as the source rectangle: one from 80 to 130 gives a width of
    // 50. The same rectangle goes into the placement, so both must come from the same r.
    auto canvas = NewCanvas(material, SLength{double(r.right - r.left), 0}, SLength{double(r.bottom - r.top), 0},
                            source.resolution, source.colorKind);
    if (!canvas) return nullptr;
    auto bank = CopyItemBank(material, source.itemBank, source.layers);
    auto root = canvas->GetLayerManager()->GetRoot();
    SLayerPlacement placement;
    placement.target = canvas;
    placement.area = source.area;
    placement.rect = r;
    placement.recursive = true;
    placement.firstOwner = bank;
    // A lone layer goes straight under the root and the whole material fails if it cannot be
    // placed. Several layers get a folder around them, and there a null or unplaceable one is just
    // left out.
    if (source.layers.size() == 1) {
        const auto& only = source.layers[0];
        auto layer = only ? PlaceMaterialLayer(placement, only, only->GetChildCount() == 0) : nullptr;
        if (!layer) return nullptr;
        root->AppendChild(layer);
    } else {
        auto folder = NewFolder(canvas);
        if (!folder) return nullptr;
        for (const auto& each : source.layers)
            if (auto layer = each ? PlaceMaterialLayer(placement, each, false) : nullptr) folder->AppendChild(layer);
        root->AppendChild(folder);
    }
    FitRoot(canvas);
    // The tone put on the material further down is read from the source layers and not from this
    // canvas, so clearing it here does not depend on that step.
    ClearSingleLayerTone(source.layers, canvas);
    // Done before RenderMipmap, so that rendering finds the pictures of the placed image layers
    // already drawn.
    DrawPlacedImageLayers(root);
    canvas->RenderMipmap(false);
    material->SetCanvasParameter(kLayerMaterialCanvas, canvas);
    material->SetIntParameter(kLayerMaterialFit, 0);
    // Marks the wrapping folder made above. The test counts entries, null ones included, just as
    // the branch that made the folder did, so the two must be changed together.
    material->SetUIntParameter(kLayerMaterialRemoveRootFolder, source.layers.size() >= 2 ? 1 : 0);
    CopyLayerToneToMaterial(source.layers, material);
    // Tiling starts switched off and is taken over only from a placed image without vector data.
    // The singleLayer flag decides, not the number of layers: a list of one with the flag at 0
    // stays untiled.
    SetUseTiling(material, 0);
    SetTilingPattern(material, 0);
    SetTilingDirection(material, 0);
    const auto& first = source.layers[0];
    if (source.singleLayer && IsResizableImageLayer(first) && !first->HasParameter(LayerParam::kVectorData) &&
        first->HasParameter(LayerParam::kResizableImageMipmap)) {
        SetUseTiling(material, uint32_t(GetResizableUseTiling(first)));
        SetTilingPattern(material, GetResizableTilingPattern(first));
        SetTilingDirection(material, GetResizableTilingDirection(first));
    }
    return material;
}

std::shared_ptr<ZTMaterial> CreateLayerMaterialFromFolder(const ZTString& path, int32_t contentType, bool placeLayers,
                                                          const std::shared_ptr<ZTLayer>& folder,
                                                          const std::shared_ptr<ZTCanvasItemBank>& itemBank,
                                                          const std::shared_ptr<ZTCropFrame>& cropFrame,
                                                          const SLength& width, const SLength& height,
                                                          double resolution, int32_t colorKind) {
    const int32_t n = folder ? folder->GetChildCount() : 0;
    if (n == 0) return nullptr;
    // A folder whose only child is a monochrome fill makes no material. Like the empty folder, it
    // is turned away before CreateMaterial is called.
    if (n == 1 && GetMonochromeFillInfo(folder->GetChildAt(0))) return nullptr;
    auto material = CreateMaterial(path, kLayerMaterialType, contentType);
    if (!material) return nullptr;
    auto canvas = NewCanvas(material, width, height, resolution, colorKind);
    if (!canvas) return nullptr;
    if (cropFrame) SetCanvasCropFrameCopy(canvas, *cropFrame);
    std::vector<std::shared_ptr<ZTLayer>> children;
    for (int32_t i = 0; i < n; ++i) children.push_back(folder->GetChildAt(i));
    auto bank = CopyItemBank(material, itemBank, children);
    auto target = NewFolder(canvas);
    if (!target) return nullptr;
    // The area stays unset and the rectangle is the whole new canvas, so unlike in the function
    // above nothing is measured and the given width and height set the size.
    SLayerPlacement placement;
    placement.target = canvas;
    placement.rect = SRect{0, 0, canvas->GetWidthInPixels(), canvas->GetHeightInPixels()};
    placement.recursive = true;
    placement.firstOwner = bank;
    for (const auto& child : children) {
        auto layer = placeLayers ? PlaceMaterialLayer(placement, child, false) : CopyLayerTree(placement, child);
        // A child that could not be placed or copied is dropped and the others go on, so the
        // folder may end up with fewer children than the source.
        if (layer) target->AppendChild(layer);
    }
    canvas->GetLayerManager()->GetRoot()->AppendChild(target);
    FitRoot(canvas);
    canvas->RenderMipmap(false);
    material->SetCanvasParameter(kLayerMaterialCanvas, canvas);
    // Set without a condition, since here the children get a wrapping folder even when there is
    // only one.
    material->SetUIntParameter(kLayerMaterialRemoveRootFolder, 1);
    return material;
}

std::shared_ptr<ZTVOffscreen> MakeLayerMaterialPicture(const std::shared_ptr<ZTMaterial>& material) {
    auto top = GetLayerMaterialTopLayer(material);
    if (!top) return nullptr;
    auto parent = top->GetParent();
    // The parent's image holds the composite, so it is preferred over the layer's own. A top layer
    // without a parent, which is the root itself, leaves this empty.
    std::shared_ptr<ZTVOffscreen> candidate = parent ? parent->GetRenderOffscreen() : nullptr;
    auto canvas = GetLayerMaterialCanvas(material);
    const int32_t colorKind = canvas ? canvas->GetChannelBytes() : 1;
    if (IsFilterLayer(top)) {
        auto picture = PictureLike(candidate, kFilterPictureSide, colorKind);
        const ZTChannel opaque(uint8_t(255));
        ZTVOffscreen::FillRect(picture.get(), picture->GetBounds(),
                               ZTRGBColor(kFilterPictureGrey, kFilterPictureGrey, kFilterPictureGrey), &opaque);
        DrawFilterLayerIcon(top, picture);
        return picture;
    }
    const bool fill = (IsGradationFillLayer(top) || IsMonochromeFillLayer(top)) && !IsRulerLayer(top);
    const auto mask = top->GetMaskOffscreen();
    // A plain sample is enough when there is no mask, or when a masking mask has no content. With
    // any other mask its shape matters, so the code goes on to the composite below. A fill that
    // also is a ruler layer goes there as well.
    if (fill && (!mask || (top->IsMasking() && !MaskHoldsContent(mask)))) {
        auto picture = PictureLike(candidate, kFillPictureSide, colorKind);
        DrawFill(top, picture);
        return picture;
    }
    auto result = candidate ? candidate : top->GetRenderOffscreen();
    if (!result) return nullptr;
    auto copy = ZTVOffscreen::Create();
    copy->InitAs(*result);
    return copy;
}

// Replaces the 0 that CreateLayerMaterialFromLayers stores, so it has to be called after that; a
// null material is ignored.
void SetLayerMaterialFit(const std::shared_ptr<ZTMaterial>& material, int32_t value) {
    if (material) material->SetIntParameter(kLayerMaterialFit, value);
}

} // namespace Zantor
