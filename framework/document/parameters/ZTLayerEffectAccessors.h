#pragma once
// One-field questions and changes of a layer's effect record (parameter 300) for code that never handles
// the record itself. Without a record: a try-get answers false and leaves out alone, a get answers 0, a
// set does nothing. The record's setters mark its caches stale themselves.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTLayer;
class ZTLayerEffectInfo;

// Parameters 300 (the record) and 301 (the attached switch) both present.
bool HasLayerEffect(const std::shared_ptr<ZTLayer>& layer);
std::shared_ptr<ZTLayerEffectInfo> GetLayerEffectInfo(const std::shared_ptr<ZTLayer>& layer);
// The line or tone effect, or a watercolour edge, is on: the layer is drawn through the effect passes.
bool NeedsLayerEffectPass(const std::shared_ptr<ZTLayer>& layer);
// Edge, line, tone or texture map on, asked in that order.
bool HasEnabledLayerEffect(const std::shared_ptr<ZTLayer>& layer);

int32_t GetLayerEffectUsesMask(const std::shared_ptr<ZTLayer>& layer);
void SetLayerEffectUsesMask(const std::shared_ptr<ZTLayer>& layer, int32_t value);
bool GetLayerEdgeEnabled(const std::shared_ptr<ZTLayer>& layer, int32_t& out);
bool GetLayerEdgeWidth(const std::shared_ptr<ZTLayer>& layer, double& out);
// 1 when the edge is on and converts its source through the preview colour type.
int32_t GetLayerEdgeUsesPreviewColor(const std::shared_ptr<ZTLayer>& layer);
// The width given in a length unit, turned into pixels at the resolution. False when the layer has no effect,
// or when the width lies past the widest edge drawn and was taken as that one (the caller tells the user).
bool SetLayerEdgeWidth(const std::shared_ptr<ZTLayer>& layer, double length, int32_t unit, double resolution);
void SetLayerEdgeColor(const std::shared_ptr<ZTLayer>& layer, const ZTRGBColor& color);
bool GetLayerLineEnabled(const std::shared_ptr<ZTLayer>& layer, int32_t& out);
bool GetLayerToneEnabled(const std::shared_ptr<ZTLayer>& layer, int32_t& out);
bool GetLayerToneResolution(const std::shared_ptr<ZTLayer>& layer, double& out);
bool GetLayerToneDotKind(const std::shared_ptr<ZTLayer>& layer, int32_t& out);
bool GetLayerToneAreaKind(const std::shared_ptr<ZTLayer>& layer, int32_t& out);
bool GetLayerToneDensity(const std::shared_ptr<ZTLayer>& layer, double& out);
bool GetLayerToneLine(const std::shared_ptr<ZTLayer>& layer, double& out);
bool GetLayerToneAngle(const std::shared_ptr<ZTLayer>& layer, double& out);
bool GetLayerToneSettingA(const std::shared_ptr<ZTLayer>& layer, double& out);
bool GetLayerToneSettingB(const std::shared_ptr<ZTLayer>& layer, double& out);
bool GetLayerApplyOpacity(const std::shared_ptr<ZTLayer>& layer, int32_t& out);
// The integer settings round to the nearest.
void SetLayerToneDensity(const std::shared_ptr<ZTLayer>& layer, double value);
void SetLayerToneLine(const std::shared_ptr<ZTLayer>& layer, double value);
void SetLayerToneAngle(const std::shared_ptr<ZTLayer>& layer, double value);
void SetLayerToneOffset(const std::shared_ptr<ZTLayer>& layer, int32_t x, int32_t y);
void SetLayerToneSettingA(const std::shared_ptr<ZTLayer>& layer, double value);
void SetLayerToneSettingB(const std::shared_ptr<ZTLayer>& layer, double value);
void SetLayerApplyOpacity(const std::shared_ptr<ZTLayer>& layer, int32_t value);
void SetLayerEffectDraftOutput(const std::shared_ptr<ZTLayer>& layer, int32_t value);
void SetLayerTextureEnabled(const std::shared_ptr<ZTLayer>& layer, int32_t value);
bool GetLayerTextureEnabled(const std::shared_ptr<ZTLayer>& layer, int32_t& out);
void SetLayerTextureStrength(const std::shared_ptr<ZTLayer>& layer, int32_t value);
void SetLayerTextureBase(const std::shared_ptr<ZTLayer>& layer, const ZTChannel& value);
void InvalidateLayerEffectForToneArea(const std::shared_ptr<ZTLayer>& layer);
void InvalidateLayerEffectForMask(const std::shared_ptr<ZTLayer>& layer);

} // namespace Zantor
