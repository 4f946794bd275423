/*
 * Rebuilds a layer and its descendants in another canvas, and passes a single layer's tone on to a
 * material. Both tree walks make the new layer with DuplicateLayer, settle its content, insert it
 * into the parent and only then go down to the children, with the new layer as their parent.
 * PlaceMaterialLayer also brings pixels, masks and rulers over, in a branch chosen by layer kind;
 * CopyLayerTree leaves the offsets as copied and the images empty, save for vector folder masks.
 * The tone functions look at a layer only when the list holds exactly one.
 */
#include "framework/document/material/LayerTreeTransfer.h"

#include <cmath>

#include "framework/document/3d/ZT3DVkManager.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/canvas/ZTSelectArea.h"
#include "framework/document/material/LayerMaterialBounds.h"
#include "framework/document/material/LayerMaterialCanvas.h"
#include "framework/document/material/LayerTransfer.h"
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"
#include "framework/document/parameters/ZTLayerEffectAccessors.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/parameters/ZTRulerLayerUtility.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/library/material/MaterialToneParameters.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/raster/ZTLuminance.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

constexpr double kNoEffectToneValue = 72.0;
constexpr double kToneValueTolerance = 1e-8;

bool IsComicStoryInfo(const std::shared_ptr<ZTLayer>& layer) { return IsComicStoryLayer(layer) || IsComicNombreLayer(layer); }

// Layer offset, mask offset and image offset add up to the image's place on the canvas, so the
// image offset has to cancel the other two: offsets 30 and -10 give -20, and the canvas-sized mask
// image starts at 0. Call it after the last change to either offset.
void SetMaskOffscreenToCanvasOrigin(const std::shared_ptr<ZTLayer>& layer) {
    const SPoint o = layer->GetOffset(), m = layer->GetMaskOffset();
    layer->SetMaskOffscreenOffset(-(o.x + m.x), -(o.y + m.y));
}

void InsertIntoParent(const SLayerPlacement& placement, const std::shared_ptr<ZTLayer>& layer) {
    if (placement.parent) placement.parent->InsertChild(layer, 0);
}

// The inner placement differs from the outer one in its parent alone: rectangle, target point,
// area and owner hold for the whole subtree. The result of transfer is dropped, so a child that
// could not be made is missing with its descendants while its siblings still follow.
template <class Transfer>
void TransferChildren(const SLayerPlacement& placement, const std::shared_ptr<ZTLayer>& source,
                      const std::shared_ptr<ZTLayer>& copy, Transfer transfer) {
    if (!placement.recursive || !source->IsFolder()) return;
    SLayerPlacement inner = placement;
    inner.parent = copy;
    // Each goes to index 0, so walking from the last keeps the order.
    for (int32_t i = source->GetChildCount() - 1; i >= 0; --i) transfer(inner, source->GetChildAt(i));
}

} // namespace

void SetLayerEffectTone(const std::shared_ptr<ZTLayer>& layer, int32_t tone, double value) {
    auto info = GetLayerEffectInfo(layer);
    if (!info) return;
    if (info->toneEnabled == tone) {
        if (std::fabs(info->toneResolution - value) > kToneValueTolerance) info->SetToneResolution(value);
    } else {
        info->SetToneEnabled(tone, value);
    }
    layer->TellLayerEffect();
}

std::shared_ptr<ZTLayer> PlaceMaterialLayer(const SLayerPlacement& placement, const std::shared_ptr<ZTLayer>& source,
                                            bool fit) {
    if (!source || IsComicStoryInfo(source)) return nullptr;
    auto layer = DuplicateLayer(placement.target, source, placement.keep, placement.firstOwner, source);
    if (!layer) return nullptr;
    const SRect& r = placement.rect;
    const int32_t x = placement.x, y = placement.y;
    // The shift from source to target canvas coordinates: with rect.left 40 and x 10 it is -30,
    // and source column 40 lands on 10.
    const int32_t tx = x - r.left, ty = y - r.top;
    const int32_t width = placement.target->GetWidthInPixels(), height = placement.target->GetHeightInPixels();
    const bool ruler = IsRulerLayer(layer);
    SPoint rulerMove{tx, ty};
    // Asked before the plain folder test, so that a vector folder gets its frame-line image as
    // well as its mask. Its mask offset must move before the image offset is worked out from it.
    if (IsVectorFolder(layer, false)) {
        layer->MoveMaskOffset(-r.left, -r.top);
        SetMaskOffscreenToCanvasOrigin(layer);
        CopyVectorFolderMask(layer, x, y, source, r);
    } else if (layer->IsFolder()) {
        SetMaskOffscreenToCanvasOrigin(layer);
        CopyLayerMask(layer, x, y, source, r, false, false);
    } else if (fit && IsResizableImageLayer(layer) && !layer->GetMaskOffscreen() && !placement.area && !ruler) {
        if (auto info = GetLayerResizableImageInfo(layer)) {
            double sx = info->ScaleX, sy = info->ScaleY;
            if (LimitScaleToOne(info->ScaleX, info->ScaleY, sx, sy)) info->SetScale(sx, sy);
            layer->SetOffset(0, 0);
            layer->SetRenderOffscreenOffset(0, 0);
            layer->SetMaskOffscreenOffset(0, 0);
            // No pixels are copied in this branch, and x and y play no part. On a canvas 1000
            // wide, a rectangle from 100 to 300 has its centre at 200 and moves by 300.
            const SPointD c = SRectD{double(r.left), double(r.top), double(r.right), double(r.bottom)}.Center();
            info->Translate(width * 0.5 - c.x, height * 0.5 - c.y);
        }
    } else if (layer->TestTypeFlags(LayerBits::kTypeRenderOwn)) {
        // Read before it is zeroed: rulers lie relative to the layer, so what the offset gives up
        // has to go into their move. With offset 15 and a shift of -30 they move by -15.
        const SPoint o = layer->GetOffset();
        rulerMove = SPoint{tx + o.x, ty + o.y};
        layer->SetOffset(0, 0);
        layer->SetRenderOffscreenOffset(0, 0);
        layer->SetMaskOffscreenOffset(0, 0);
        layer->SetMaskOffset(0, 0);
        CopyLayerImage(layer, x, y, source, r, false, false, false);
    } else {
        // This branch keeps an offset, moved by the rectangle's corner, and the image offsets
        // cancel it: offset 25 with left 40 gives -15, so the render image gets 15 and starts at 0
        // on the canvas.
        layer->MoveOffset(-r.left, -r.top);
        const SPoint o = layer->GetOffset(), m = layer->GetMaskOffset();
        layer->SetRenderOffscreenOffset(-o.x, -o.y);
        layer->SetMaskOffscreenOffset(-(o.x + m.x), -(o.y + m.y));
        CopyLayerImage(layer, x, y, source, r, false, false, true);
        // Moving a 3D layer's view with its offset belongs to the 3D layer kind, which offers no such step yet.
        if (Has3DVkManager(layer)) Fit3DLayerToSize(layer, width, height);
        // The offset has already moved by -rect.left and -rect.top, so x and y are all that
        // remains of the shift.
        rulerMove = SPoint{x, y};
    }
    if (ruler) MoveRulerLayerContent(layer, rulerMove.x, rulerMove.y);
    if (placement.area) {
        auto areaLayer = placement.area->GetLayer();
        if (areaLayer && areaLayer->GetRenderOffscreen()) {
            const SPoint at = areaLayer->GetRenderOffscreenOrigin();
            TrimLayerToArea(layer, areaLayer->GetRenderOffscreen(), at.x + tx, at.y + ty, placement.area->GetBounds(),
                            width, height);
        }
    }
    InsertIntoParent(placement, layer);
    TransferChildren(placement, source, layer, [](const SLayerPlacement& inner, const std::shared_ptr<ZTLayer>& child) {
        PlaceMaterialLayer(inner, child, false);
    });
    return layer;
}

std::shared_ptr<ZTLayer> CopyLayerTree(const SLayerPlacement& placement, const std::shared_ptr<ZTLayer>& source) {
    if (!source || IsComicStoryInfo(source)) return nullptr;
    auto layer = DuplicateLayer(placement.target, source, placement.keep, placement.firstOwner, nullptr);
    if (!layer) return nullptr;
    SRect data;
    auto sourceMask = source->GetMaskOffscreen();
    // Mask content stays behind, so a copy whose source mask held something would apply an empty
    // mask; masking is switched off instead. Only the result of GetDataBounds counts here, the
    // bounds themselves go unused. A source mask without data leaves the switch as copied.
    if (auto mask = layer->GetMaskOffscreen(); mask && layer->IsMasking() && sourceMask && sourceMask->GetDataBounds(data)) {
        layer->SetMasking(false);
        mask->SetInitColor(ZTVInitColorData{});
    }
    if (IsVectorFolder(layer, false)) CopyVectorFolderMask(layer, placement.x, placement.y, source, placement.rect);
    InsertIntoParent(placement, layer);
    TransferChildren(placement, source, layer, [](const SLayerPlacement& inner, const std::shared_ptr<ZTLayer>& child) {
        CopyLayerTree(inner, child);
    });
    return layer;
}

bool IsFillLikeLayer(const std::shared_ptr<ZTLayer>& layer) {
    return IsMonochromeFillLayer(layer) || IsGradationFillVariant(layer);
}

void CopyLayerToneToMaterial(const std::vector<std::shared_ptr<ZTLayer>>& layers,
                             const std::shared_ptr<ZTMaterial>& material) {
    if (!material) return;
    SetDefaultToneParameters(material);
    // No layer, several layers or a null one leave the material at the defaults just written.
    if (layers.size() != 1 || !layers[0]) return;
    const auto& layer = layers[0];
    const bool fillLike = IsFillLikeLayer(layer);
    int32_t tone = 0;
    if (GetLayerToneEnabled(layer, tone) && tone != 0) {
        double line = 60.0, density = 30.0, angle = 45.0, noiseSize = 10.0, noiseValue = 10.0;
        int32_t densityType = 0, screening = 1;
        GetLayerToneLine(layer, line);
        GetLayerToneAreaKind(layer, densityType);
        GetLayerToneDensity(layer, density);
        GetLayerToneAngle(layer, angle);
        GetLayerToneSettingA(layer, noiseSize);
        GetLayerToneSettingB(layer, noiseValue);
        GetLayerToneDotKind(layer, screening);
        SetUseTone(material, uint32_t(tone));
        SetToneLine(material, line);
        SetToneDensityType(material, fillLike ? 2 : densityType);
        // Cut toward zero, not rounded: 30.9 is stored as 30.
        SetToneDensity(material, int32_t(std::trunc(density)));
        SetToneAngle(material, int32_t(std::trunc(angle)));
        SetToneNoiseSize(material, int32_t(std::trunc(noiseSize)));
        SetToneNoiseDW(material, int32_t(std::trunc(noiseValue)));
        SetToneScreeningType(material, screening);
        return;
    }
    if (fillLike) {
        const ZTRGBColor c = GetFillLayerColor(layer);
        // Darker fills get a denser tone: luminance 0 gives 100, luminance 1 gives 0, and 0.254
        // gives 74.6, stored as 74.
        const double luminance = Luminance(c.GetRed8(), c.GetGreen8(), c.GetBlue8(), 255);
        SetToneDensityType(material, 2);
        SetToneDensity(material, int32_t(std::trunc(100.0 - 100.0 * luminance)));
    } else {
        SetToneDensityType(material, 0);
    }
}

void ClearSingleLayerTone(const std::vector<std::shared_ptr<ZTLayer>>& layers, const std::shared_ptr<ZTCanvas>& canvas) {
    if (layers.size() != 1) return;
    int32_t tone = 0;
    if (!GetLayerToneEnabled(layers[0], tone) || tone == 0) return;
    auto manager = canvas ? canvas->GetLayerManager() : nullptr;
    auto root = manager ? manager->GetRoot() : nullptr;
    if (!root || root->GetChildCount() != 1) return;
    const auto& only = root->GetChildAt(0);
    // The value is read first so that switching the tone off leaves it unchanged; the constant
    // serves a layer that delivers none.
    double value = kNoEffectToneValue;
    GetLayerToneResolution(only, value);
    SetLayerEffectTone(only, 0, value);
}

} // namespace Zantor
