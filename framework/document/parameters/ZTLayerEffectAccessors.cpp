/*
 * Reads and changes single fields of the effect record a layer carries. The record is fetched
 * through GetLayerEffectInfo: getters mostly copy a field out with TryGet, while setters hand the
 * record to Change, which lets them call the record's own setter in place. A few functions combine
 * fields into one answer, such as whether the layer needs the effect passes. Nothing here redraws
 * the layer or marks it changed, so a caller that needs either does it itself.
 */
#include "framework/document/parameters/ZTLayerEffectAccessors.h"

#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/foundation/ZTMath.h"

namespace Zantor {

namespace {

// out is written after the record has been found, so a caller may preset a default and ignore the
// answer. T(...) converts the field to the caller's type, as when the whole-number tone density is
// read as a double.
template <class T, class Field>
bool TryGet(const std::shared_ptr<ZTLayer>& layer, T& out, Field field) {
    auto info = GetLayerEffectInfo(layer);
    if (!info) return false;
    out = T(field(*info));
    return true;
}

// A missing record is passed over in silence; a caller that must know captures a variable, as
// SetLayerEdgeWidth does.
template <class Apply>
void Change(const std::shared_ptr<ZTLayer>& layer, Apply change) {
    if (auto info = GetLayerEffectInfo(layer)) change(*info);
}

} // namespace

// Presence is what counts, not the switch's value. A layer can hold the record without the switch,
// and then GetLayerEffectInfo finds it while this answers false.
bool HasLayerEffect(const std::shared_ptr<ZTLayer>& layer) {
    return layer && layer->HasParameter(LayerParam::kLayerEffect) && layer->HasParameter(LayerParam::kLayerEffectValue);
}

std::shared_ptr<ZTLayerEffectInfo> GetLayerEffectInfo(const std::shared_ptr<ZTLayer>& layer) {
    std::shared_ptr<ZTLayerEffectInfo> info;
    if (layer) layer->GetParameterLayerEffectInfo(LayerParam::kLayerEffect, info);
    return info;
}

bool NeedsLayerEffectPass(const std::shared_ptr<ZTLayer>& layer) {
    auto info = GetLayerEffectInfo(layer);
    // waterEdge counts only together with an enabled edge, and a plain edge alone gives false.
    // SetLayerEdgeEnabled and SetLayerToneEnabled compare this answer before and after a change to
    // decide on a full redraw.
    return info && (info->lineEnabled || info->toneEnabled || (info->edgeEnabled && info->waterEdge == 1));
}

bool HasEnabledLayerEffect(const std::shared_ptr<ZTLayer>& layer) {
    int32_t on = 0;
    // The four questions can share one variable: a failed one leaves it alone and a nonzero value
    // returns at once, so it is still 0 when the next is asked.
    for (auto ask : {GetLayerEdgeEnabled, GetLayerLineEnabled, GetLayerToneEnabled, GetLayerTextureEnabled})
        if (ask(layer, on) && on != 0) return true;
    return false;
}

// 0 stands both for no record and for a record that does not use the mask.
int32_t GetLayerEffectUsesMask(const std::shared_ptr<ZTLayer>& layer) {
    auto info = GetLayerEffectInfo(layer);
    return info ? info->effectUsesMask : 0;
}

void SetLayerEffectUsesMask(const std::shared_ptr<ZTLayer>& layer, int32_t value) {
    Change(layer, [&](ZTLayerEffectInfo& i) { i.SetEffectUsesMask(value); });
}

// Looks at the record alone, so an effect whose switch is missing can still answer as enabled. The
// TryGet getters below work the same way.
bool GetLayerEdgeEnabled(const std::shared_ptr<ZTLayer>& layer, int32_t& out) {
    return TryGet(layer, out, [](const ZTLayerEffectInfo& i) { return i.edgeEnabled; });
}

bool GetLayerEdgeWidth(const std::shared_ptr<ZTLayer>& layer, double& out) {
    return TryGet(layer, out, [](const ZTLayerEffectInfo& i) { return i.edgeWidth; });
}

int32_t GetLayerEdgeUsesPreviewColor(const std::shared_ptr<ZTLayer>& layer) {
    auto info = GetLayerEffectInfo(layer);
    return info && info->IsEdgeInForce() ? 1 : 0;
}

// taken starts false, which covers a layer without a record. The cut bit is read after
// SetEdgeWidth, because that call decides whether this width was cut.
bool SetLayerEdgeWidth(const std::shared_ptr<ZTLayer>& layer, double length, int32_t unit, double resolution) {
    bool taken = false;
    Change(layer, [&](ZTLayerEffectInfo& i) {
        i.SetEdgeWidth(ConvertLength(SLength{length, unit}, 0, resolution));
        taken = (i.cutValues & ZTLayerEffectInfo::kCutEdgeWidth) == 0;
    });
    return taken;
}

void SetLayerEdgeColor(const std::shared_ptr<ZTLayer>& layer, const ZTRGBColor& color) {
    Change(layer, [&](ZTLayerEffectInfo& i) { i.SetEdgeColor(color); });
}

bool GetLayerLineEnabled(const std::shared_ptr<ZTLayer>& layer, int32_t& out) {
    return TryGet(layer, out, [](const ZTLayerEffectInfo& i) { return i.lineEnabled; });
}

bool GetLayerToneEnabled(const std::shared_ptr<ZTLayer>& layer, int32_t& out) {
    return TryGet(layer, out, [](const ZTLayerEffectInfo& i) { return i.toneEnabled; });
}

bool GetLayerToneResolution(const std::shared_ptr<ZTLayer>& layer, double& out) {
    return TryGet(layer, out, [](const ZTLayerEffectInfo& i) { return i.toneResolution; });
}

bool GetLayerToneDotKind(const std::shared_ptr<ZTLayer>& layer, int32_t& out) {
    return TryGet(layer, out, [](const ZTLayerEffectInfo& i) { return i.toneDotKind; });
}

bool GetLayerToneAreaKind(const std::shared_ptr<ZTLayer>& layer, int32_t& out) {
    return TryGet(layer, out, [](const ZTLayerEffectInfo& i) { return i.toneAreaKind; });
}

bool GetLayerToneDensity(const std::shared_ptr<ZTLayer>& layer, double& out) {
    return TryGet(layer, out, [](const ZTLayerEffectInfo& i) { return i.toneDensity; });
}

bool GetLayerToneLine(const std::shared_ptr<ZTLayer>& layer, double& out) {
    return TryGet(layer, out, [](const ZTLayerEffectInfo& i) { return i.toneLine; });
}

bool GetLayerToneAngle(const std::shared_ptr<ZTLayer>& layer, double& out) {
    return TryGet(layer, out, [](const ZTLayerEffectInfo& i) { return i.toneAngle; });
}

bool GetLayerToneSettingA(const std::shared_ptr<ZTLayer>& layer, double& out) {
    return TryGet(layer, out, [](const ZTLayerEffectInfo& i) { return i.toneSettingA; });
}

bool GetLayerToneSettingB(const std::shared_ptr<ZTLayer>& layer, double& out) {
    return TryGet(layer, out, [](const ZTLayerEffectInfo& i) { return i.toneSettingB; });
}

bool GetLayerApplyOpacity(const std::shared_ptr<ZTLayer>& layer, int32_t& out) {
    return TryGet(layer, out, [](const ZTLayerEffectInfo& i) { return i.applyOpacity; });
}

// 49.6 is stored as 50, and GetLayerToneDensity then gives 50 back. The angle and the two lettered
// settings round the same way, while the line value below is passed on as it is.
void SetLayerToneDensity(const std::shared_ptr<ZTLayer>& layer, double value) {
    Change(layer, [&](ZTLayerEffectInfo& i) { i.SetToneDensity(RoundToNearest(value)); });
}

void SetLayerToneLine(const std::shared_ptr<ZTLayer>& layer, double value) {
    Change(layer, [&](ZTLayerEffectInfo& i) { i.SetToneLine(value); });
}

void SetLayerToneAngle(const std::shared_ptr<ZTLayer>& layer, double value) {
    Change(layer, [&](ZTLayerEffectInfo& i) { i.SetToneAngle(RoundToNearest(value)); });
}

void SetLayerToneOffset(const std::shared_ptr<ZTLayer>& layer, int32_t x, int32_t y) {
    Change(layer, [&](ZTLayerEffectInfo& i) { i.SetToneOffset(x, y); });
}

void SetLayerToneSettingA(const std::shared_ptr<ZTLayer>& layer, double value) {
    Change(layer, [&](ZTLayerEffectInfo& i) { i.SetToneSettingA(RoundToNearest(value)); });
}

void SetLayerToneSettingB(const std::shared_ptr<ZTLayer>& layer, double value) {
    Change(layer, [&](ZTLayerEffectInfo& i) { i.SetToneSettingB(RoundToNearest(value)); });
}

void SetLayerApplyOpacity(const std::shared_ptr<ZTLayer>& layer, int32_t value) {
    Change(layer, [&](ZTLayerEffectInfo& i) { i.SetApplyOpacity(value); });
}

// LayerEffectRender turns this setting into its 0x10 flag, which makes fullOutput 0 for the
// passes.
void SetLayerEffectDraftOutput(const std::shared_ptr<ZTLayer>& layer, int32_t value) {
    Change(layer, [&](ZTLayerEffectInfo& i) { i.SetDraftOutput(value); });
}

void SetLayerTextureEnabled(const std::shared_ptr<ZTLayer>& layer, int32_t value) {
    Change(layer, [&](ZTLayerEffectInfo& i) { i.SetTextureEnabled(value); });
}

bool GetLayerTextureEnabled(const std::shared_ptr<ZTLayer>& layer, int32_t& out) {
    return TryGet(layer, out, [](const ZTLayerEffectInfo& i) { return i.textureEnabled; });
}

// A whole percentage: SetLayerEffectTexture turns a strength of 0.35 into 35 before calling this.
void SetLayerTextureStrength(const std::shared_ptr<ZTLayer>& layer, int32_t value) {
    Change(layer, [&](ZTLayerEffectInfo& i) { i.SetTextureStrength(value); });
}

void SetLayerTextureBase(const std::shared_ptr<ZTLayer>& layer, const ZTChannel& value) {
    Change(layer, [&](ZTLayerEffectInfo& i) { i.SetTextureBase(value); });
}

void InvalidateLayerEffectForToneArea(const std::shared_ptr<ZTLayer>& layer) {
    Change(layer, [](ZTLayerEffectInfo& i) { i.InvalidateForToneArea(); });
}

void InvalidateLayerEffectForMask(const std::shared_ptr<ZTLayer>& layer) {
    Change(layer, [](ZTLayerEffectInfo& i) { i.InvalidateForMask(); });
}

} // namespace Zantor
