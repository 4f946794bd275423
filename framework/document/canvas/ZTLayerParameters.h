#pragma once
// The parameters every layer may carry whatever its kind, read and changed through typed functions over one
// layer: drawing colours, reference and draft marks, colour types, preview colour types and the derived
// records of thumbnails and mipmaps, render hooks, the shown image area and upper-mipmap drawing. A missing
// layer answers as a layer without the parameter where said.
#include <cstdint>
#include <memory>

#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTCanvas;
class ZTLayer;

// ---- drawing colours, colour type, reference layer, layer objects ----
bool GetLayerDrawColor(const std::shared_ptr<ZTLayer>& layer, ZTRGBColor& color);
bool GetLayerSubDrawColor(const std::shared_ptr<ZTLayer>& layer, ZTRGBColor& color);
uint32_t GetLayerDrawColorEnable(const std::shared_ptr<ZTLayer>& layer);
// The render thumbnail follows.
void SetLayerDrawColor(const std::shared_ptr<ZTLayer>& layer, const ZTRGBColor& color);
void SetLayerSubDrawColor(const std::shared_ptr<ZTLayer>& layer, const ZTRGBColor& color);
// Zero removes it.
void SetLayerDrawColorEnable(const std::shared_ptr<ZTLayer>& layer, uint32_t value);
bool GetLayerColorType(const std::shared_ptr<ZTLayer>& layer, SLayerColorType& type);
void SetLayerColorType(const std::shared_ptr<ZTLayer>& layer, const SLayerColorType& type);
uint32_t GetLayerReferLayer(const std::shared_ptr<ZTLayer>& layer);
// Zero removes it.
void SetLayerReferLayer(const std::shared_ptr<ZTLayer>& layer, uint32_t value);
std::shared_ptr<ZTLayerObjectList> GetLayerObjectList(const std::shared_ptr<ZTLayer>& layer);
// The blend mode; 0 for no layer.
int32_t GetLayerComposite(const std::shared_ptr<ZTLayer>& layer);

// ---- shown image area ----
int32_t GetLayerShowImageArea(const std::shared_ptr<ZTLayer>& layer);
bool GetLayerShowImageAreaColor(const std::shared_ptr<ZTLayer>& layer, ZTRGBColor& color);
// Whether anything changed. Switching on gives a layer without a colour the default one.
bool SetLayerShowImageArea(const std::shared_ptr<ZTLayer>& layer, int32_t value);
void SetLayerShowImageAreaColor(const std::shared_ptr<ZTLayer>& layer, const ZTRGBColor& color);

// ---- run-time flags ----
bool IsLayerDrawUpperMipmapInUse(const std::shared_ptr<ZTLayer>& layer);
bool HasLayerFlag1520(const std::shared_ptr<ZTLayer>& layer);
bool HasLayerFlag1521(const std::shared_ptr<ZTLayer>& layer);
void MarkLayerDrawUpperMipmapInUse(const std::shared_ptr<ZTLayer>& layer);
void SetLayerFlag1520(const std::shared_ptr<ZTLayer>& layer);
void SetLayerFlag1521(const std::shared_ptr<ZTLayer>& layer);
uint32_t GetLayerParameter2800(const std::shared_ptr<ZTLayer>& layer);
std::shared_ptr<ZTMipmap> GetLayerMipmap2810(const std::shared_ptr<ZTLayer>& layer);

// ---- render hooks: null when absent; the setters store the kind first, then the function ----
LayerDrawToOffscreenHook GetLayerDrawToRenderOffscreen(const std::shared_ptr<ZTLayer>& layer);
LayerDrawToOffscreenHook GetLayerDrawToMaskOffscreen(const std::shared_ptr<ZTLayer>& layer);
LayerSpecialRenderHook GetLayerSpecialRender(const std::shared_ptr<ZTLayer>& layer);
int32_t GetLayerSpecialRenderType(const std::shared_ptr<ZTLayer>& layer);
LayerDrawToMipmapHook GetLayerDrawToRenderMipmap(const std::shared_ptr<ZTLayer>& layer);
LayerDrawToMipmapHook GetLayerDrawToMaskMipmap(const std::shared_ptr<ZTLayer>& layer);
LayerFixOffsetHook GetLayerFixOffsetAndExpand(const std::shared_ptr<ZTLayer>& layer);
LayerEffectLayerRenderHook GetLayerEffectLayerRender(const std::shared_ptr<ZTLayer>& layer);
LayerEffectRenderHook GetLayerEffectRender(const std::shared_ptr<ZTLayer>& layer);
LayerEffectReferAreaHook GetLayerEffectReferArea(const std::shared_ptr<ZTLayer>& layer);
LayerSetUpdateRectHook GetLayerEffectSetUpdateRect(const std::shared_ptr<ZTLayer>& layer);
LayerOffscreenFixHook GetLayerEffectOffscreenFix(const std::shared_ptr<ZTLayer>& layer);
LayerThumbnailInfoHook GetLayerSetRenderThumbnailInfo(const std::shared_ptr<ZTLayer>& layer);
LayerThumbnailInfoHook GetLayerSetMaskThumbnailInfo(const std::shared_ptr<ZTLayer>& layer);

void SetLayerDrawToRenderOffscreen(const std::shared_ptr<ZTLayer>& layer, LayerDrawToOffscreenHook hook, int32_t kind);
void SetLayerDrawToMaskOffscreen(const std::shared_ptr<ZTLayer>& layer, LayerDrawToOffscreenHook hook, int32_t kind);
// Also sets the layer's special-render attribute bit while the function is not null.
void SetLayerSpecialRender(const std::shared_ptr<ZTLayer>& layer, LayerSpecialRenderHook hook, int32_t kind);
void SetLayerDrawToRenderMipmap(const std::shared_ptr<ZTLayer>& layer, LayerDrawToMipmapHook hook, int32_t kind);
void SetLayerDrawToMaskMipmap(const std::shared_ptr<ZTLayer>& layer, LayerDrawToMipmapHook hook, int32_t kind);
void SetLayerMoveOffsetAndExpand(const std::shared_ptr<ZTLayer>& layer, LayerMoveOffsetHook hook, int32_t kind);
void SetLayerFixOffsetAndExpand(const std::shared_ptr<ZTLayer>& layer, LayerFixOffsetHook hook, int32_t kind);
void SetLayerRenderBoundForLayerMove(const std::shared_ptr<ZTLayer>& layer, LayerBoundForMoveHook hook, int32_t kind);
void SetLayerMaskBoundForLayerMove(const std::shared_ptr<ZTLayer>& layer, LayerBoundForMoveHook hook, int32_t kind);
void SetLayerEffectLayerRender(const std::shared_ptr<ZTLayer>& layer, LayerEffectLayerRenderHook hook, int32_t kind);
void SetLayerEffectRender(const std::shared_ptr<ZTLayer>& layer, LayerEffectRenderHook hook, int32_t kind);
void SetLayerEffectReferArea(const std::shared_ptr<ZTLayer>& layer, LayerEffectReferAreaHook hook, int32_t kind);
void SetLayerEffectSetUpdateRect(const std::shared_ptr<ZTLayer>& layer, LayerSetUpdateRectHook hook, int32_t kind);
void SetLayerEffectOffscreenFix(const std::shared_ptr<ZTLayer>& layer, LayerOffscreenFixHook hook, int32_t kind);
void SetLayerEffectOffscreenMove(const std::shared_ptr<ZTLayer>& layer, LayerOffscreenFixHook hook, int32_t kind);
void SetLayerSetRenderThumbnailInfo(const std::shared_ptr<ZTLayer>& layer, LayerThumbnailInfoHook hook, int32_t kind);
void SetLayerSetMaskThumbnailInfo(const std::shared_ptr<ZTLayer>& layer, LayerThumbnailInfoHook hook, int32_t kind);
void SetLayerDrawRenderThumbnail(const std::shared_ptr<ZTLayer>& layer, LayerDrawRenderThumbnailHook hook, int32_t kind);

// ---- output attribute: 1 draft; 2 and 3 are left alone by the draft operations ----
bool IsLayerDraft(const std::shared_ptr<ZTLayer>& layer);
bool IsLayerOrAncestorDraft(const std::shared_ptr<ZTLayer>& layer);
bool IsLayerOutputAttributeClear(const std::shared_ptr<ZTLayer>& layer);
bool IsLayerOutputAttribute(const std::shared_ptr<ZTLayer>& layer, uint32_t value);
void MarkLayerDraft(const std::shared_ptr<ZTLayer>& layer);
void ClearLayerDraft(const std::shared_ptr<ZTLayer>& layer);
void SetLayerDraft(const std::shared_ptr<ZTLayer>& layer, bool on);
void SetLayerOutputAttribute(const std::shared_ptr<ZTLayer>& layer, uint32_t value);

// ---- upper-mipmap drawing ----
ZTDrawUpperMipmapMap GetLayerDrawUpperMipmapInfo(const std::shared_ptr<ZTLayer>& layer);
bool GetLayerDrawUpperMipmapEntry(const std::shared_ptr<ZTLayer>& layer, int32_t key, tagDrawUpperMipmapInfo& entry);
void SetLayerDrawUpperMipmapEntry(const std::shared_ptr<ZTLayer>& layer, int32_t key, const tagDrawUpperMipmapInfo& entry);
void UpdateLayerDrawUpperMipmapInUse(const std::shared_ptr<ZTLayer>& layer);
// The level at which the key's content is drawn for a given level.
int32_t GetLayerUpperMipmapLevel(const std::shared_ptr<ZTLayer>& layer, int32_t key, int32_t level);
// The smallest such level of the other keys, and the level itself.
int32_t GetLayerMinUpperMipmapLevel(const std::shared_ptr<ZTLayer>& layer, int32_t level, int32_t key);
void RefreshLayerUpperMipmapState(const std::shared_ptr<ZTLayer>& layer, bool requestA, bool requestB,
                                  int32_t canvasWidth, int32_t canvasHeight);

// ---- preview colour types ----
bool GetLayerPreviewColorType(const std::shared_ptr<ZTLayer>& layer, SPreviewRenderColorType& record);
uint32_t GetLayerUsePreviewColorType(const std::shared_ptr<ZTLayer>& layer);
// The switch's value while a grey, monochrome or mask preview type is set; 0 otherwise.
uint32_t IsLayerPreviewColorTypeInUse(const std::shared_ptr<ZTLayer>& layer);
bool GetLayerPreviewMaskColorType(const std::shared_ptr<ZTLayer>& layer, SPreviewMaskColorType& record);
uint32_t GetLayerUsePreviewMaskColorType(const std::shared_ptr<ZTLayer>& layer);
bool GetLayerEffectRangeType(const std::shared_ptr<ZTLayer>& layer, int32_t& value);
uint32_t IsLayerMaskBinarized(const std::shared_ptr<ZTLayer>& layer);
// Writes the effective pair when one is in force; otherwise leaves the record as it was.
bool GetLayerEffectiveMaskColorType(const std::shared_ptr<ZTLayer>& layer, SPreviewMaskColorType& record);
void SetLayerPreviewColorType(const std::shared_ptr<ZTLayer>& layer, const SPreviewRenderColorType& record);
void SetLayerUsePreviewColorType(const std::shared_ptr<ZTLayer>& layer, uint32_t on);
void ResetLayerPreviewColorType(const std::shared_ptr<ZTLayer>& layer);
void SetLayerUsePreviewMaskColorType(const std::shared_ptr<ZTLayer>& layer, uint32_t value);
void SetLayerEffectRangeType(const std::shared_ptr<ZTLayer>& layer, int32_t value);
void UpdateLayerPreviewMaskState(const std::shared_ptr<ZTLayer>& layer);

// ---- canvas tone-area switches: 0 when absent or without a canvas ----
int32_t GetCanvasShowToneArea(const std::shared_ptr<ZTCanvas>& canvas);
uint32_t GetCanvasShowToneAreaWithImage(const std::shared_ptr<ZTCanvas>& canvas);

} // namespace Zantor
