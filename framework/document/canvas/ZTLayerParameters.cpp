/*
 * Gives typed access to the values a layer keeps under numeric parameter ids, plus two canvas
 * switches. Getters accept a null layer and fall back to a default; setters do nothing for one.
 * Several setters also pass the new value on to the layer's thumbnails and mipmaps, which hold
 * their own colour records. The preview setters work in a fixed order: store the parameter, bring
 * the monochrome upper-mipmap entry and the in-use mark into line, hand out the render record,
 * then work out the mask record from what is now stored.
 */
#include "framework/document/canvas/ZTLayerParameters.h"

#include <algorithm>

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTThumbnail.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

using namespace LayerParam;

namespace {

// T must match the type the setter stores: uint32_t goes with SetParameterUInt and int32_t with
// SetParameterInt. The fallback is returned for a null layer and for a parameter that is not
// there, so a caller cannot tell an absent value from a stored one equal to the fallback.
template <class T>
T ValueOr(const std::shared_ptr<ZTLayer>& layer, uint32_t id, T fallback) {
    T value = fallback;
    return layer && layer->GetParameter(id, value) ? value : fallback;
}

// Null means that no hook was installed or that a null one was stored, so callers test the result
// before calling it.
template <class T>
T HookOf(const std::shared_ptr<ZTLayer>& layer, uint32_t id) {
    return ValueOr<T>(layer, id, nullptr);
}

// The kind goes to id + 1, so this fits only ids whose next number is reserved for it:
// kEffectRender 80 puts its kind under 81. With kDrawColorMain 10 it would overwrite kDrawColorSub
// 11.
template <class T>
void SetHook(const std::shared_ptr<ZTLayer>& layer, uint32_t id, T hook, int32_t kind) {
    if (!layer) return;
    layer->SetParameterInt(id + 1, kind);
    layer->SetParameter(id, hook);
}

uint32_t OutputAttribute(const std::shared_ptr<ZTLayer>& layer) { return ValueOr<uint32_t>(layer, kOutputAttribute, 0); }
// The values 2 and 3 are more than the draft mark 1. MarkLayerDraft and ClearLayerDraft ask this
// first, so switching draft on or off cannot wipe them.
bool IsFurtherAttribute(const std::shared_ptr<ZTLayer>& layer) {
    const uint32_t value = OutputAttribute(layer);
    return value == 2 || value == 3;
}

// What an in-use entry gives for a level (its flag is 1).
int32_t EntryLevel(const tagDrawUpperMipmapInfo& entry, int32_t level) {
    // Index 0 pins the drawing to level 0, a positive index goes that many levels up but not past
    // 0, and a negative one leaves the level alone. With index 2, level 5 gives 3 and level 1
    // gives 0; with index -1, level 5 stays 5.
    if (entry.index == 0) return 0;
    if (entry.index > 0) return std::max(0, level - entry.index);
    return level;
}

// Reports the whole canvas area, converted to the offscreen's coordinates, as changed. A layer
// without a render offscreen has nothing to report. The layer itself must not be null, which the
// caller has checked.
void RefreshLayerArea(const std::shared_ptr<ZTLayer>& layer, int32_t width, int32_t height) {
    auto image = layer->GetRenderOffscreen();
    if (!image) return;
    const SRect rect = ZTLayer::CanvasToOffscreenRect(layer, false, SRect{0, 0, width, height});
    layer->ReportOffscreenChangeAll(rect, image, nullptr);
}

// The render-side record: the layer's preview colour type with no mask part, or none with index -1.
SPreviewColorRecord RenderRecord(const SPreviewRenderColorType* type) {
    // The index -1 is not the same as a default type, whose index is 0.
    // SetLayerUsePreviewColorType depends on this to tell a preview that is switched off from one
    // that is on without a stored type.
    SPreviewColorRecord record;
    if (type) record.render = *type;
    else record.render.index = -1;
    return record;
}

// The thumbnail and the mipmap each keep their own record, so both are told. Either may be
// missing, but the layer may not.
void HandRenderRecord(const std::shared_ptr<ZTLayer>& layer, const SPreviewColorRecord& record) {
    if (auto t = layer->GetRenderThumbnail()) t->SetPreviewColorType(record);
    if (auto m = layer->GetRenderMipmap()) m->SetColorType(record);
}

// The monochrome entry (key 0) follows whether a monochrome preview is in force.
void SyncMonochromeEntry(const std::shared_ptr<ZTLayer>& layer, bool monochrome) {
    // Switching off clears only the flag, so the index survives: an entry with index 3 goes to
    // flag 0 and comes back with index 3. Only an entry that did not exist starts at index 1. The
    // in-use mark is not touched here, so callers run UpdateLayerDrawUpperMipmapInUse afterwards.
    tagDrawUpperMipmapInfo entry;
    const bool has = GetLayerDrawUpperMipmapEntry(layer, 0, entry);
    if (monochrome) {
        entry.flag = 1;
        if (!has) entry.index = 1;
        SetLayerDrawUpperMipmapEntry(layer, 0, entry);
    } else if (has && entry.flag != 0) {
        entry.flag = 0;
        SetLayerDrawUpperMipmapEntry(layer, 0, entry);
    }
}

// The effective mask binarisation; false when none is in force.
bool EffectiveMask(const std::shared_ptr<ZTLayer>& layer, SPreviewMaskColorType& pair, bool& fromMaskType) {
    SPreviewMaskColorType mask;
    // The layer's own mask setting wins, but only when it is switched on and really binarises.
    // With binarize 0 the search goes on to the preview colour type below.
    if (GetLayerUsePreviewMaskColorType(layer) != 0 && GetLayerPreviewMaskColorType(layer, mask) && mask.binarize != 0) {
        pair = mask;
        fromMaskType = true;
        return true;
    }
    int32_t range = 0;
    SPreviewRenderColorType preview;
    // A monochrome preview (index 2) in use also binarises the mask when the effect range is 1,
    // taking its alpha threshold. An alphaThreshold of 0x40000000 gives the pair 1 and 0x40000000.
    // When no source applies, pair keeps what the caller put in.
    if (GetLayerEffectRangeType(layer, range) && range == 1 && GetLayerUsePreviewColorType(layer) != 0 &&
        GetLayerPreviewColorType(layer, preview) && preview.index == 2) {
        pair = SPreviewMaskColorType{1, preview.alphaThreshold};
        fromMaskType = false;
        return true;
    }
    return false;
}

} // namespace

// ---- drawing colours, colour type, reference layer, layer objects ------------------------------------

bool GetLayerDrawColor(const std::shared_ptr<ZTLayer>& layer, ZTRGBColor& color) {
    return layer && layer->GetParameterColor(kDrawColorMain, color);
}
bool GetLayerSubDrawColor(const std::shared_ptr<ZTLayer>& layer, ZTRGBColor& color) {
    return layer && layer->GetParameterColor(kDrawColorSub, color);
}
uint32_t GetLayerDrawColorEnable(const std::shared_ptr<ZTLayer>& layer) { return ValueOr<uint32_t>(layer, kDrawColorEnable, 0); }

// The thumbnail holds its own copy of the colour, so it is told along with the parameter; the sub
// colour below works the same way.
void SetLayerDrawColor(const std::shared_ptr<ZTLayer>& layer, const ZTRGBColor& color) {
    if (!layer) return;
    layer->SetParameterColor(kDrawColorMain, color);
    if (auto t = layer->GetRenderThumbnail()) t->SetMainColor(color);
}
void SetLayerSubDrawColor(const std::shared_ptr<ZTLayer>& layer, const ZTRGBColor& color) {
    if (!layer) return;
    layer->SetParameterColor(kDrawColorSub, color);
    if (auto t = layer->GetRenderThumbnail()) t->SetSubColor(color);
}
void SetLayerDrawColorEnable(const std::shared_ptr<ZTLayer>& layer, uint32_t value) {
    if (!layer) return;
    // Off is stored as an absent parameter, which the getter reads as 0. The thumbnail is told in
    // both cases, or it would go on using the draw colour.
    if (value != 0) layer->SetParameterUInt(kDrawColorEnable, value);
    else layer->RemoveParameter(kDrawColorEnable);
    if (auto t = layer->GetRenderThumbnail()) t->SetUseDrawColor(value);
}

bool GetLayerColorType(const std::shared_ptr<ZTLayer>& layer, SLayerColorType& type) {
    return layer && layer->GetParameter(kLayerColorType, type);
}
void SetLayerColorType(const std::shared_ptr<ZTLayer>& layer, const SLayerColorType& type) {
    if (layer) layer->SetLayerColorType(type);
}

uint32_t GetLayerReferLayer(const std::shared_ptr<ZTLayer>& layer) { return ValueOr<uint32_t>(layer, kReferLayer, 0); }
// Value 0 means no reference layer and removes the parameter, so the layer carries it only while
// it refers to something.
void SetLayerReferLayer(const std::shared_ptr<ZTLayer>& layer, uint32_t value) {
    if (!layer) return;
    if (value != 0) layer->SetParameterUInt(kReferLayer, value);
    else layer->RemoveParameter(kReferLayer);
}

// Null when the layer keeps no list, which is not the same as an empty list; test it before
// walking the objects.
std::shared_ptr<ZTLayerObjectList> GetLayerObjectList(const std::shared_ptr<ZTLayer>& layer) {
    return ValueOr<std::shared_ptr<ZTLayerObjectList>>(layer, kLayerObjectList, nullptr);
}

int32_t GetLayerComposite(const std::shared_ptr<ZTLayer>& layer) { return layer ? layer->GetComposite() : 0; }

// ---- shown image area ----------------------------------------------------------------------------------

int32_t GetLayerShowImageArea(const std::shared_ptr<ZTLayer>& layer) { return ValueOr<int32_t>(layer, kShowImageArea, 0); }
bool GetLayerShowImageAreaColor(const std::shared_ptr<ZTLayer>& layer, ZTRGBColor& color) {
    return layer && layer->GetParameterColor(kShowImageAreaColor, color);
}
// Returns true only when the value really changed, so a caller can skip further work for a
// repeated setting.
bool SetLayerShowImageArea(const std::shared_ptr<ZTLayer>& layer, int32_t value) {
    if (!layer || value == GetLayerShowImageArea(layer)) return false;
    if (value != 0) {
        layer->SetParameterInt(kShowImageArea, value);
        // The default colour is filled in only when none is stored. Switching the area off leaves
        // the colour in place, so switching it on again brings back the one chosen before.
        if (!layer->HasParameter(kShowImageAreaColor))
            layer->SetParameterColor(kShowImageAreaColor, ZTRGBColor(uint8_t(118), uint8_t(215), uint8_t(241)));
    } else {
        layer->RemoveParameter(kShowImageArea);
    }
    return true;
}
void SetLayerShowImageAreaColor(const std::shared_ptr<ZTLayer>& layer, const ZTRGBColor& color) {
    if (layer) layer->SetParameterColor(kShowImageAreaColor, color);
}

// ---- run-time flags ------------------------------------------------------------------------------------

bool IsLayerDrawUpperMipmapInUse(const std::shared_ptr<ZTLayer>& layer) { return layer && layer->HasParameter(kDrawUpperMipmapInUse); }
// The run-time flags count by being present, not by their value. Storing 0 would still leave a
// flag set; it has to be removed to clear it.
bool HasLayerFlag1520(const std::shared_ptr<ZTLayer>& layer) { return layer && layer->HasParameter(kEffectLevelFixed); }
bool HasLayerFlag1521(const std::shared_ptr<ZTLayer>& layer) { return layer && layer->HasParameter(kEffectMipmapInUse); }
// Sets the mark without looking at the entries. The next UpdateLayerDrawUpperMipmapInUse removes
// it again if no entry has a flag.
void MarkLayerDrawUpperMipmapInUse(const std::shared_ptr<ZTLayer>& layer) {
    if (layer) layer->SetParameterUInt(kDrawUpperMipmapInUse, 1);
}
void SetLayerFlag1520(const std::shared_ptr<ZTLayer>& layer) {
    if (layer) layer->SetParameterUInt(kEffectLevelFixed, 1);
}
void SetLayerFlag1521(const std::shared_ptr<ZTLayer>& layer) {
    if (layer) layer->SetParameterUInt(kEffectMipmapInUse, 1);
}
uint32_t GetLayerParameter2800(const std::shared_ptr<ZTLayer>& layer) { return ValueOr<uint32_t>(layer, kSeparateCache, 0); }
std::shared_ptr<ZTMipmap> GetLayerMipmap2810(const std::shared_ptr<ZTLayer>& layer) {
    return ValueOr<std::shared_ptr<ZTMipmap>>(layer, kSeparateCacheMipmap, nullptr);
}

// ---- render hooks --------------------------------------------------------------------------------------

LayerDrawToOffscreenHook GetLayerDrawToRenderOffscreen(const std::shared_ptr<ZTLayer>& l) { return HookOf<LayerDrawToOffscreenHook>(l, kDrawToRenderOffscreen); }
LayerDrawToOffscreenHook GetLayerDrawToMaskOffscreen(const std::shared_ptr<ZTLayer>& l) { return HookOf<LayerDrawToOffscreenHook>(l, kDrawToMaskOffscreen); }
LayerSpecialRenderHook GetLayerSpecialRender(const std::shared_ptr<ZTLayer>& l) { return HookOf<LayerSpecialRenderHook>(l, kSpecialRender); }
// Reads the kind that SetHook stored beside the hook: kSpecialRender is 32 and its kind lies under
// 33. A layer without the hook gives 0.
int32_t GetLayerSpecialRenderType(const std::shared_ptr<ZTLayer>& l) { return ValueOr<int32_t>(l, kSpecialRenderType, 0); }
LayerDrawToMipmapHook GetLayerDrawToRenderMipmap(const std::shared_ptr<ZTLayer>& l) { return HookOf<LayerDrawToMipmapHook>(l, kDrawToRenderMipmap); }
LayerDrawToMipmapHook GetLayerDrawToMaskMipmap(const std::shared_ptr<ZTLayer>& l) { return HookOf<LayerDrawToMipmapHook>(l, kDrawToMaskMipmap); }
LayerFixOffsetHook GetLayerFixOffsetAndExpand(const std::shared_ptr<ZTLayer>& l) { return HookOf<LayerFixOffsetHook>(l, kFixOffsetAndExpand); }
LayerEffectLayerRenderHook GetLayerEffectLayerRender(const std::shared_ptr<ZTLayer>& l) { return HookOf<LayerEffectLayerRenderHook>(l, kEffectLayerRender); }
LayerEffectRenderHook GetLayerEffectRender(const std::shared_ptr<ZTLayer>& l) { return HookOf<LayerEffectRenderHook>(l, kEffectRender); }
LayerEffectReferAreaHook GetLayerEffectReferArea(const std::shared_ptr<ZTLayer>& l) { return HookOf<LayerEffectReferAreaHook>(l, kEffectReferArea); }
LayerSetUpdateRectHook GetLayerEffectSetUpdateRect(const std::shared_ptr<ZTLayer>& l) { return HookOf<LayerSetUpdateRectHook>(l, kEffectSetUpdateRect); }
LayerOffscreenFixHook GetLayerEffectOffscreenFix(const std::shared_ptr<ZTLayer>& l) { return HookOf<LayerOffscreenFixHook>(l, kEffectOffscreenFix); }
LayerThumbnailInfoHook GetLayerSetRenderThumbnailInfo(const std::shared_ptr<ZTLayer>& l) { return HookOf<LayerThumbnailInfoHook>(l, kSetRenderThumbnailInfo); }
LayerThumbnailInfoHook GetLayerSetMaskThumbnailInfo(const std::shared_ptr<ZTLayer>& l) { return HookOf<LayerThumbnailInfoHook>(l, kSetMaskThumbnailInfo); }

void SetLayerDrawToRenderOffscreen(const std::shared_ptr<ZTLayer>& l, LayerDrawToOffscreenHook h, int32_t k) { SetHook(l, kDrawToRenderOffscreen, h, k); }
void SetLayerDrawToMaskOffscreen(const std::shared_ptr<ZTLayer>& l, LayerDrawToOffscreenHook h, int32_t k) { SetHook(l, kDrawToMaskOffscreen, h, k); }
void SetLayerSpecialRender(const std::shared_ptr<ZTLayer>& l, LayerSpecialRenderHook h, int32_t k) {
    if (!l) return;
    SetHook(l, kSpecialRender, h, k);
    // The attribute bit follows the hook, so passing null also clears it. Installing this hook in
    // another way would leave the bit out of step.
    l->SetAttributeFlags(LayerBits::kAttrSpecialRender, h != nullptr);
}
void SetLayerDrawToRenderMipmap(const std::shared_ptr<ZTLayer>& l, LayerDrawToMipmapHook h, int32_t k) { SetHook(l, kDrawToRenderMipmap, h, k); }
void SetLayerDrawToMaskMipmap(const std::shared_ptr<ZTLayer>& l, LayerDrawToMipmapHook h, int32_t k) { SetHook(l, kDrawToMaskMipmap, h, k); }
void SetLayerMoveOffsetAndExpand(const std::shared_ptr<ZTLayer>& l, LayerMoveOffsetHook h, int32_t k) { SetHook(l, kMoveOffsetAndExpand, h, k); }
void SetLayerFixOffsetAndExpand(const std::shared_ptr<ZTLayer>& l, LayerFixOffsetHook h, int32_t k) { SetHook(l, kFixOffsetAndExpand, h, k); }
void SetLayerRenderBoundForLayerMove(const std::shared_ptr<ZTLayer>& l, LayerBoundForMoveHook h, int32_t k) { SetHook(l, kRenderBoundForLayerMove, h, k); }
void SetLayerMaskBoundForLayerMove(const std::shared_ptr<ZTLayer>& l, LayerBoundForMoveHook h, int32_t k) { SetHook(l, kMaskBoundForLayerMove, h, k); }
void SetLayerEffectLayerRender(const std::shared_ptr<ZTLayer>& l, LayerEffectLayerRenderHook h, int32_t k) { SetHook(l, kEffectLayerRender, h, k); }
void SetLayerEffectRender(const std::shared_ptr<ZTLayer>& l, LayerEffectRenderHook h, int32_t k) { SetHook(l, kEffectRender, h, k); }
void SetLayerEffectReferArea(const std::shared_ptr<ZTLayer>& l, LayerEffectReferAreaHook h, int32_t k) { SetHook(l, kEffectReferArea, h, k); }
void SetLayerEffectSetUpdateRect(const std::shared_ptr<ZTLayer>& l, LayerSetUpdateRectHook h, int32_t k) { SetHook(l, kEffectSetUpdateRect, h, k); }
void SetLayerEffectOffscreenFix(const std::shared_ptr<ZTLayer>& l, LayerOffscreenFixHook h, int32_t k) { SetHook(l, kEffectOffscreenFix, h, k); }
void SetLayerEffectOffscreenMove(const std::shared_ptr<ZTLayer>& l, LayerOffscreenFixHook h, int32_t k) { SetHook(l, kEffectOffscreenMove, h, k); }
void SetLayerSetRenderThumbnailInfo(const std::shared_ptr<ZTLayer>& l, LayerThumbnailInfoHook h, int32_t k) { SetHook(l, kSetRenderThumbnailInfo, h, k); }
void SetLayerSetMaskThumbnailInfo(const std::shared_ptr<ZTLayer>& l, LayerThumbnailInfoHook h, int32_t k) { SetHook(l, kSetMaskThumbnailInfo, h, k); }
void SetLayerDrawRenderThumbnail(const std::shared_ptr<ZTLayer>& l, LayerDrawRenderThumbnailHook h, int32_t k) { SetHook(l, kDrawRenderThumbnail, h, k); }

// ---- output attribute ----------------------------------------------------------------------------------

bool IsLayerDraft(const std::shared_ptr<ZTLayer>& layer) { return OutputAttribute(layer) == 1; }
// Starts with the layer itself and climbs the parents, so one draft folder makes everything inside
// it count as draft. A null layer gives false.
bool IsLayerOrAncestorDraft(const std::shared_ptr<ZTLayer>& layer) {
    for (auto l = layer; l; l = l->GetParent())
        if (IsLayerDraft(l)) return true;
    return false;
}
// Also true for a null layer and for one without the parameter, since both read as 0.
bool IsLayerOutputAttributeClear(const std::shared_ptr<ZTLayer>& layer) { return OutputAttribute(layer) == 0; }
bool IsLayerOutputAttribute(const std::shared_ptr<ZTLayer>& layer, uint32_t value) { return OutputAttribute(layer) == value; }
void MarkLayerDraft(const std::shared_ptr<ZTLayer>& layer) {
    if (layer && !IsFurtherAttribute(layer)) layer->SetParameterUInt(kOutputAttribute, 1);
}
void ClearLayerDraft(const std::shared_ptr<ZTLayer>& layer) {
    if (layer && !IsFurtherAttribute(layer)) layer->RemoveParameter(kOutputAttribute);
}
// Has no effect on a layer whose output attribute is 2 or 3, whichever way the switch goes.
void SetLayerDraft(const std::shared_ptr<ZTLayer>& layer, bool on) {
    if (on) MarkLayerDraft(layer);
    else ClearLayerDraft(layer);
}
// Writes without the guard that the draft functions use, so this is the way to set 2 or 3 and to
// leave them again.
void SetLayerOutputAttribute(const std::shared_ptr<ZTLayer>& layer, uint32_t value) {
    if (layer) layer->SetParameterUInt(kOutputAttribute, value);
}

// ---- upper-mipmap drawing ------------------------------------------------------------------------------

ZTDrawUpperMipmapMap GetLayerDrawUpperMipmapInfo(const std::shared_ptr<ZTLayer>& layer) {
    // The caller gets a map of its own; a change reaches the layer only through
    // SetLayerDrawUpperMipmapEntry.
    return ValueOr<ZTDrawUpperMipmapMap>(layer, kDrawUpperMipmapInfo, {});
}
// On false the entry keeps the caller's values. SyncMonochromeEntry builds on this when it fills a
// new entry from the defaults.
bool GetLayerDrawUpperMipmapEntry(const std::shared_ptr<ZTLayer>& layer, int32_t key, tagDrawUpperMipmapInfo& entry) {
    ZTDrawUpperMipmapMap map;
    if (!layer || !layer->GetParameter(kDrawUpperMipmapInfo, map)) return false;
    auto it = map.find(key);
    if (it == map.end()) return false;
    entry = it->second;
    return true;
}
// The map is one parameter, so it is read, changed and stored whole, which keeps the entries under
// other keys. The in-use mark is left for the caller to update.
void SetLayerDrawUpperMipmapEntry(const std::shared_ptr<ZTLayer>& layer, int32_t key, const tagDrawUpperMipmapInfo& entry) {
    if (!layer) return;
    ZTDrawUpperMipmapMap map = GetLayerDrawUpperMipmapInfo(layer);
    map[key] = entry;
    layer->SetParameter(kDrawUpperMipmapInfo, map);
}
// Recomputes the mark from the entries, so call it after changing a flag. The level functions
// return early without the mark, so an entry has no effect until this has run.
void UpdateLayerDrawUpperMipmapInUse(const std::shared_ptr<ZTLayer>& layer) {
    if (!layer) return;
    ZTDrawUpperMipmapMap map;
    const bool any = layer->GetParameter(kDrawUpperMipmapInfo, map) &&
                     std::any_of(map.begin(), map.end(), [](const auto& e) { return e.second.flag != 0; });
    if (any) layer->SetParameterUInt(kDrawUpperMipmapInUse, 1);
    else layer->RemoveParameter(kDrawUpperMipmapInUse);
}
// The monochrome key 0 steps aside while flag 1521 is set. Otherwise an entry changes the level
// only if the layer is marked in use and the entry's own flag is 1: with index 1, level 3 becomes
// 2.
int32_t GetLayerUpperMipmapLevel(const std::shared_ptr<ZTLayer>& layer, int32_t key, int32_t level) {
    if (key == 0 && HasLayerFlag1521(layer)) return level;
    if (!IsLayerDrawUpperMipmapInUse(layer)) return level;
    tagDrawUpperMipmapInfo entry;
    if (GetLayerDrawUpperMipmapEntry(layer, key, entry) && entry.flag == 1) return EntryLevel(entry, level);
    return level;
}
// Finds the lowest level asked for by the entries other than key, and never more than the level
// given. With level 4, key 0 and an entry of index 3 under key 2, the result is 1, whatever the
// entry under key 0 says.
int32_t GetLayerMinUpperMipmapLevel(const std::shared_ptr<ZTLayer>& layer, int32_t level, int32_t key) {
    if (!IsLayerDrawUpperMipmapInUse(layer)) return level;
    int32_t result = level;
    for (const auto& [k, entry] : GetLayerDrawUpperMipmapInfo(layer))
        if (k != key && entry.flag == 1) result = std::min(result, EntryLevel(entry, level));
    return result;
}
void RefreshLayerUpperMipmapState(const std::shared_ptr<ZTLayer>& layer, bool requestA, bool requestB,
                                  int32_t canvasWidth, int32_t canvasHeight) {
    if (!layer) return;
    // One request is enough. The mark is worked out only if it is missing, and the area is
    // refreshed only if the layer ends up in use, so a layer without active entries costs no
    // redraw.
    if (requestA || requestB) {
        if (!IsLayerDrawUpperMipmapInUse(layer)) UpdateLayerDrawUpperMipmapInUse(layer);
        if (IsLayerDrawUpperMipmapInUse(layer)) RefreshLayerArea(layer, canvasWidth, canvasHeight);
    } else if (IsLayerDrawUpperMipmapInUse(layer)) {
        // Removed before the refresh, so whatever reacts to the report already finds the plain
        // levels. The entries themselves stay, and a later request can set the mark again from
        // them.
        layer->RemoveParameter(kDrawUpperMipmapInUse);
        RefreshLayerArea(layer, canvasWidth, canvasHeight);
    }
}

// ---- preview colour types ------------------------------------------------------------------------------

bool GetLayerPreviewColorType(const std::shared_ptr<ZTLayer>& layer, SPreviewRenderColorType& record) {
    return layer && layer->GetParameter(kPreviewColorType, record);
}
uint32_t GetLayerUsePreviewColorType(const std::shared_ptr<ZTLayer>& layer) { return ValueOr<uint32_t>(layer, kUsePreviewColorType, 0); }
uint32_t IsLayerPreviewColorTypeInUse(const std::shared_ptr<ZTLayer>& layer) {
    SPreviewRenderColorType record;
    if (!GetLayerPreviewColorType(layer, record)) return 0;
    // Index 1 or 2 counts as a preview, and so does any other index with a nonzero mask word. With
    // index 0 and mask 0 the result is 0 even when the use switch is on.
    if (record.index != 1 && record.index != 2 && record.mask == 0) return 0;
    return GetLayerUsePreviewColorType(layer);
}
bool GetLayerPreviewMaskColorType(const std::shared_ptr<ZTLayer>& layer, SPreviewMaskColorType& record) {
    return layer && layer->GetParameter(kPreviewMaskColorType, record);
}
uint32_t GetLayerUsePreviewMaskColorType(const std::shared_ptr<ZTLayer>& layer) {
    return ValueOr<uint32_t>(layer, kUsePreviewMaskColorType, 0);
}
bool GetLayerEffectRangeType(const std::shared_ptr<ZTLayer>& layer, int32_t& value) {
    return layer && layer->GetParameterInt(kEffectRangeType, value);
}
// Returns the stored use value when the mask setting itself is in force, and 1 when the
// binarisation comes from the preview colour type. Test it for nonzero rather than for 1.
uint32_t IsLayerMaskBinarized(const std::shared_ptr<ZTLayer>& layer) {
    SPreviewMaskColorType pair;
    bool fromMaskType = false;
    if (!layer || !EffectiveMask(layer, pair, fromMaskType)) return 0;
    return fromMaskType ? GetLayerUsePreviewMaskColorType(layer) : 1;
}
// The record is written only on true, so the caller's values survive when no binarisation is in
// force.
bool GetLayerEffectiveMaskColorType(const std::shared_ptr<ZTLayer>& layer, SPreviewMaskColorType& record) {
    SPreviewMaskColorType pair;
    bool fromMaskType = false;
    if (!layer || !EffectiveMask(layer, pair, fromMaskType)) return false;
    record = pair;
    return true;
}

void SetLayerPreviewColorType(const std::shared_ptr<ZTLayer>& layer, const SPreviewRenderColorType& record) {
    if (!layer) return;
    layer->SetParameter(kPreviewColorType, record);
    // While the preview is switched off, a new type must not touch the upper-mipmap entry.
    // SetLayerUsePreviewColorType catches up on it when the preview is switched on.
    if (GetLayerUsePreviewColorType(layer) != 0) {
        SyncMonochromeEntry(layer, record.index == 2);
        UpdateLayerDrawUpperMipmapInUse(layer);
    }
    HandRenderRecord(layer, RenderRecord(&record));
    // EffectiveMask reads the stored type back, so this has to follow SetParameter; an earlier
    // call would hand out the old threshold.
    UpdateLayerPreviewMaskState(layer);
    layer->TellLayerEffect();
}

void SetLayerUsePreviewColorType(const std::shared_ptr<ZTLayer>& layer, uint32_t on) {
    if (!layer) return;
    layer->SetParameterUInt(kUsePreviewColorType, on);
    SPreviewRenderColorType record;
    const bool has = GetLayerPreviewColorType(layer, record);
    // Switching on takes the entry from the stored type, if there is one; switching off clears its
    // flag whatever the type says.
    if (on != 0) {
        if (has) SyncMonochromeEntry(layer, record.index == 2);
    } else {
        SyncMonochromeEntry(layer, false);
    }
    // Runs after the entry has been brought into line, because the mark is computed from the
    // entries' flags.
    UpdateLayerDrawUpperMipmapInUse(layer);
    const SPreviewRenderColorType defaults;
    // Three cases: on with a stored type hands out that type, on without one hands out the
    // defaults with index 0, and off hands out index -1.
    HandRenderRecord(layer, on != 0 ? RenderRecord(has ? &record : &defaults) : RenderRecord(nullptr));
    UpdateLayerPreviewMaskState(layer);
    layer->TellLayerEffect();
}

void ResetLayerPreviewColorType(const std::shared_ptr<ZTLayer>& layer) {
    if (!layer) return;
    layer->RemoveParameter(kPreviewColorType);
    HandRenderRecord(layer, RenderRecord(nullptr));
    // Follows the removal, because EffectiveMask may have taken its threshold from the type that
    // is now gone.
    UpdateLayerPreviewMaskState(layer);
}

void SetLayerUsePreviewMaskColorType(const std::shared_ptr<ZTLayer>& layer, uint32_t value) {
    if (!layer) return;
    layer->SetParameterUInt(kUsePreviewMaskColorType, value);
    UpdateLayerPreviewMaskState(layer);
}

// The range decides whether a monochrome preview reaches the mask: going from 0 to 1 can switch
// binarisation on without any other setting changing, so the mask state is worked out again.
void SetLayerEffectRangeType(const std::shared_ptr<ZTLayer>& layer, int32_t value) {
    if (!layer) return;
    layer->SetParameterInt(kEffectRangeType, value);
    UpdateLayerPreviewMaskState(layer);
}

void UpdateLayerPreviewMaskState(const std::shared_ptr<ZTLayer>& layer) {
    if (!layer) return;
    SPreviewColorRecord record;
    bool fromMaskType = false;
    // The result is not needed. When nothing is in force, record.mask keeps its defaults with
    // binarize 0, and handing that out is what switches an earlier binarisation off in the
    // thumbnail and the mipmap.
    EffectiveMask(layer, record.mask, fromMaskType);
    if (auto t = layer->GetMaskThumbnail()) t->SetPreviewColorType(record);
    if (auto m = layer->GetMaskMipmap()) m->SetColorType(record);
}

// ---- canvas tone-area switches -------------------------------------------------------------------------

int32_t GetCanvasShowToneArea(const std::shared_ptr<ZTCanvas>& canvas) {
    // A missing canvas and a switch that was never set both read as 0, here and in the function
    // below.
    int32_t value = 0;
    return canvas && canvas->GetParameterInt(CanvasParam::kShowToneArea, value) ? value : 0;
}
uint32_t GetCanvasShowToneAreaWithImage(const std::shared_ptr<ZTCanvas>& canvas) {
    uint32_t value = 0;
    return canvas && canvas->GetParameterUInt(CanvasParam::kShowToneAreaWithImage, value) ? value : 0;
}

} // namespace Zantor
