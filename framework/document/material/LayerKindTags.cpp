/*
 * Turns the kinds of a material's layers into tag names. MakeLayerMaterialTags sends its top-level
 * layers one after another through the recursive CollectLayerKindTags, which fills one shared name
 * list and raises one shared counter. The final count then picks the rest: two or more layers give
 * a further tag, while exactly one opens the way to the tone tags.
 */
#include "framework/document/material/LayerKindTags.h"

#include <cmath>

#include "framework/document/3d/ZT3DVkManager.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/parameters/ZTBalloonLayerUtility.h"
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"
#include "framework/document/parameters/ZTLayerEffectAccessors.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTRulerLayerUtility.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/vector/ZTSpecialRulerManager.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

void Add(const std::shared_ptr<ZTTagNameList>& names, const char* name) { AddUniqueTagName(names, ZTString(name)); }

bool IsMonochromeGradation(const std::shared_ptr<ZTLayer>& layer) { return IsGradationFillSingleColor(layer) != 0; }

} // namespace

// A layer's own names go in before those of its children; a null layer is neither counted nor
// tagged.
void CollectLayerKindTags(const std::shared_ptr<ZTTagNameList>& names, int32_t& counter,
                          const std::shared_ptr<ZTLayer>& layer) {
    if (!layer) return;
    ++counter;
    // Cleared only through kind, so the ruler and mask names further down have no say in it: a
    // layer of no listed kind that carries a ruler gets both "OtherLayer" and "Ruler".
    bool other = true;
    const auto kind = [&](bool holds, const char* name) {
        if (!holds) return;
        Add(names, name);
        other = false;
    };
    kind(IsResizableImageLayer(layer), "Resizable");
    kind(IsVectorLayer(layer), "VectorLayer");
    if (IsGradationFillLayer(layer)) kind(true, IsMonochromeGradation(layer) ? "Monochrome" : "Gradation");
    kind(IsMonochromeFillLayer(layer), "Monochrome");
    kind(IsSelectAreaLayer(layer), "SelectAreaStock");
    if (IsComicFrameFolder(layer, false)) kind(true, "Panel");
    else kind(layer->IsFolder(), "LayerFolder");
    kind(IsBalloonLayer(layer, false), "Balloon");
    kind(Is3DLayer(layer), "3DLayer");
    if (Has3DVkManager(layer)) Add(names, "3DLayer");
    else if (other) Add(names, "OtherLayer");
    if (IsRulerLayer(layer)) {
        Add(names, "Ruler");
        if (layer->HasParameter(LayerParam::kSpecialRuler)) {
            Add(names, "SpecialRuler");
            const auto specials = GetLayerSpecialRulerManager(layer);
            if (specials && !specials->GetList(kRulerKindPerspective).empty()) Add(names, "PersRuler");
        }
    }
    // Only a masking layer whose mask has no content gets "LayerMask"; a layer that is not masking
    // gets the clipping name whatever its mask holds.
    if (auto mask = layer->GetMaskOffscreen()) {
        SRect content{0, 0, 0, 0};
        if (!layer->IsMasking()) Add(names, "LayerMaskClipping");
        else if (mask->GetContentRect(content) && content.IsNotEmpty()) Add(names, "LayerMaskClipping");
        else Add(names, "LayerMask");
    }
    for (int32_t i = 0; i < layer->GetChildCount(); ++i) CollectLayerKindTags(names, counter, layer->GetChildAt(i));
}

void MakeLayerMaterialTags(const std::shared_ptr<ZTTagNameList>& names,
                           const std::vector<std::shared_ptr<ZTLayer>>& layers) {
    int32_t counter = 0;
    for (const auto& layer : layers)
        if (layer) CollectLayerKindTags(names, counter, layer);
    // Folders count too: a folder with one child makes 2, so it is tagged here and gets no tone
    // tags.
    if (counter >= 2) Add(names, "MultiLayer");
    if (counter != 1 || layers.empty()) return;
    const auto& first = layers[0];
    int32_t on = 0;
    // For the list {null, layer} the counter is 1 but the first entry is null, so the tone is not
    // looked up.
    if (!first || !GetLayerToneEnabled(first, on) || on == 0) return;
    Add(names, "ToneEffect");
    int32_t screening = 1;
    double noiseSize = 0.0, density = 0.0, line = 0.0;
    GetLayerToneDotKind(first, screening);
    GetLayerToneSettingA(first, noiseSize);
    GetLayerToneDensity(first, density);
    GetLayerToneLine(first, line);
    const bool withDensity = IsGradationFillLayer(first) ? IsMonochromeGradation(first) : IsMonochromeFillLayer(first);
    // Both values lose their fraction toward zero, so a density of 12.9 is passed as 12; line
    // keeps its fraction.
    AddToneTags(names, screening, int32_t(std::trunc(noiseSize)), line, withDensity, int32_t(std::trunc(density)));
}

} // namespace Zantor
