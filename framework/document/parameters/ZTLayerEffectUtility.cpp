/*
 * Stores, copies, switches and renders the edge, line, tone and texture effects of a layer. A
 * layer carries an effect record and a separate switch; loading or AttachLayerEffect puts them in
 * place and installs six render operations, through which drawing comes back here. The cache
 * updates find the record through the layer, so it must be set there first. LayerEffectRender
 * fills a request and passes it to RenderLayerEffects, and LayerEffectLayerRender composites a
 * layer with its effects. The tone output mode is shared by the whole process.
 */
#include "framework/document/parameters/ZTLayerEffectUtility.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElement.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/canvas/ZTPlugInEntryGuard.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"
#include "framework/document/parameters/ZTLayerEffectAccessors.h"
#include "framework/document/parameters/ZTLayerRecordRead.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/render/ZTLayerEffectComposite.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/render/ZTLayerIterator.h"
#include "framework/document/render/ZTLayerRender.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTMath.h"
#include "framework/raster/ZTImageDensity.h"
#include "framework/raster/ZTToneRenderer.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

const ZTString kInfoColumn("LayerEffectInfo");
const ZTString kAttachedColumn("LayerEffectAttached");
constexpr uint32_t kEffectAttribute = 2;
// Set exactly while the edge or the line effect is on: the compositing asks for the effect's margin.
constexpr uint32_t kReferAreaAttribute = 0x100;
// The order is that of the installs table in ReadLayerParameters: the type read from column i
// decides on operation i, so the two lists must change together.
const char* const kTypeColumns[6] = {"EffectLayerRenderType", "EffectRenderType", "EffectReferAreaType",
                                     "EffectSetUpdateRectType", "EffectOffscreenFixType", "EffectOffscreenMoveType"};

// A layer takes this mode over when its tone setting brings it into the effect passes, and again
// at the end of loading; registration puts it back to 0.
std::atomic<int32_t> g_toneOutputMode{0};

} // namespace

int32_t GetProcessToneOutputMode() { return g_toneOutputMode.load(); }

ZTLayerEffectUtility::ZTLayerEffectUtility(int32_t effectLayers, int32_t lineEffectLayers)
    : m_effectLayers(effectLayers), m_lineEffectLayers(lineEffectLayers) {}

void ZTLayerEffectUtility::DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    scheme->AddParameter(kInfoColumn, 4, 0, 1, 0);
    // The switch is written and read beside the record, so it needs a column of its own.
    scheme->AddParameter(kAttachedColumn, 1, 0, 0, 0);
}

void ZTLayerEffectUtility::WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row, int32_t,
                                                bool writeAll) {
    if (!writeAll || !layer || !row) return;
    uint32_t attached = 0;
    // Three cases, here and for the record below: a value present is written, a removed one is
    // written as an empty variant to clear the column, and one that was simply not there leaves
    // the column alone.
    if (layer->GetParameterUInt(LayerParam::kLayerEffectValue, attached))
        row->SetValue(kAttachedColumn, ZTDBVariant(attached));
    else if (layer->IsParameterRemoved(LayerParam::kLayerEffectValue))
        row->SetValue(kAttachedColumn, ZTDBVariant());
    std::shared_ptr<ZTLayerEffectInfo> info;
    if (layer->GetParameter(LayerParam::kLayerEffect, info) && info)
        row->SetValue(kInfoColumn, ZTDBVariant(info->Write()));
    else if (layer->IsParameterRemoved(LayerParam::kLayerEffect))
        row->SetValue(kInfoColumn, ZTDBVariant());
    row->WriteValues();
}

// Reading takes two steps: GetValue names a column and the place for its value, ReadValues fetches
// them together, and GetReadResult tells which ones came. The variables must therefore outlast
// ReadValues, and a column counts only when its result is 1.
void ZTLayerEffectUtility::ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row,
                                               std::shared_ptr<void>) {
    if (!layer || !row) return;
    int32_t types[6] = {0, 0, 0, 0, 0, 0};
    std::vector<ZTString> typeColumns;
    for (int32_t i = 0; i < 6; ++i) {
        typeColumns.emplace_back(kTypeColumns[i]);
        row->GetValue(typeColumns.back(), &types[i]);
    }
    uint32_t attached = 0;
    ZTData blob;
    row->GetValue(kAttachedColumn, &attached);
    row->GetValue(kInfoColumn, &blob);
    row->ReadValues();
    // A switch that could not be read counts as off, so the layer gets neither the switch nor the
    // operations.
    if (row->GetReadResult(kAttachedColumn) != 1) attached = 0;
    if (attached != 0) {
        layer->SetParameterUInt(LayerParam::kLayerEffectValue, attached);
        using Install = void (*)(const std::shared_ptr<ZTLayer>&);
        static const Install installs[6] = {
            [](const std::shared_ptr<ZTLayer>& l) { SetLayerEffectLayerRender(l, &LayerEffectLayerRender, kLayerEffectRenderCode); },
            [](const std::shared_ptr<ZTLayer>& l) { SetLayerEffectRender(l, &LayerEffectRender, kLayerEffectRenderCode); },
            [](const std::shared_ptr<ZTLayer>& l) { SetLayerEffectReferArea(l, &LayerEffectReferArea, kLayerEffectRenderCode); },
            [](const std::shared_ptr<ZTLayer>& l) { SetLayerEffectSetUpdateRect(l, &LayerEffectSetUpdateRect, kLayerEffectRenderCode); },
            [](const std::shared_ptr<ZTLayer>& l) { SetLayerEffectOffscreenFix(l, &LayerEffectOffscreenFix, kLayerEffectRenderCode); },
            [](const std::shared_ptr<ZTLayer>& l) { SetLayerEffectOffscreenMove(l, &LayerEffectOffscreenMove, kLayerEffectRenderCode); },
        };
        // An operation is installed only where its column was read and holds this effect's own
        // code; otherwise that slot is left as it is.
        for (int32_t i = 0; i < 6; ++i)
            if (row->GetReadResult(typeColumns[size_t(i)]) == 1 && types[i] == kLayerEffectRenderCode) installs[i](layer);
        if (m_effectLayers) layer->SetAttributeFlags(kEffectAttribute, true);
    }
    // The record is read even with the switch off, so that its settings are kept; its caches are
    // then not built.
    if (row->GetReadResult(kInfoColumn) != 1) return;
    auto info = ReadLayerRecord(layer, ZTUnreadPart::kLayerEffect, [&] { return ZTLayerEffectInfo::Read(blob); });
    if (!info) return;
    layer->SetParameter(LayerParam::kLayerEffect, info);
    if (attached == 0) return;
    // The record is already on the layer by now, as the three Update functions below look it up
    // there and would otherwise do nothing.
    info->UpdateEffectCaches(layer, 1);
    if (info->edgeEnabled) UpdateLayerEdgeCache(layer);
    if (info->lineEnabled) {
        UpdateLayerLineCache(layer);
        if (m_lineEffectLayers) layer->SetAttributeFlags(kEffectAttribute, true);
    }
    if (info->toneEnabled) UpdateLayerToneCache(layer);
}

namespace {

// The record and the switch of one layer copied onto another; removeAbsent removes what the source lacks.
void CopyEffectParameters(const std::shared_ptr<ZTLayer>& destination, const std::shared_ptr<ZTLayer>& source,
                          bool removeAbsent) {
    // Switch and record are handled apart, as a layer may have one without the other. With
    // removeAbsent false the destination keeps whatever the source lacks.
    uint32_t attached = 0;
    if (source->GetParameterUInt(LayerParam::kLayerEffectValue, attached))
        destination->SetParameterUInt(LayerParam::kLayerEffectValue, attached);
    else if (removeAbsent)
        destination->RemoveParameter(LayerParam::kLayerEffectValue);
    std::shared_ptr<ZTLayerEffectInfo> record;
    if (source->GetParameter(LayerParam::kLayerEffect, record) && record) {
        // A clone, so that a later change on one layer does not reach the other. Its caches are
        // built for the destination, which must hold it before the three Update calls look it up.
        auto clone = CloneLayerEffectInfo(record);
        destination->SetParameter(LayerParam::kLayerEffect, clone);
        clone->UpdateEffectCaches(destination, 0);
        if (clone->edgeEnabled) UpdateLayerEdgeCache(destination);
        if (clone->lineEnabled) UpdateLayerLineCache(destination);
        if (clone->toneEnabled) UpdateLayerToneCache(destination);
    } else if (removeAbsent) {
        destination->RemoveParameter(LayerParam::kLayerEffect);
    }
}

} // namespace

void ZTLayerEffectUtility::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) {
    if (!info || !info->GetNewLayer() || !info->GetSourceLayer()) return;
    CopyEffectParameters(info->GetNewLayer(), info->GetSourceLayer(), info->GetRemoveAbsent());
}

// Walks the layer tree once it is loaded and brings two settings into line: mask use with the
// layer's range type, and the tone output mode with the process's. It answers true on every path,
// a canvas without layers included.
bool ZTLayerEffectUtility::CompleteCanvasLoad(std::shared_ptr<ZTCanvas> canvas, std::shared_ptr<void>) {
    if (!canvas || !canvas->GetLayerManager() || !canvas->GetLayerManager()->GetRoot()) return true;
    ZTLayerIterator walk(canvas->GetLayerManager()->GetRoot());
    std::shared_ptr<ZTLayer> layer;
    while (walk.Next(layer)) {
        std::shared_ptr<ZTLayerEffectInfo> record;
        if (!layer->GetParameter(LayerParam::kLayerEffect, record) || !record) continue;
        int32_t range = 0;
        // Range type 1 gives 1; another value, or no such parameter, gives 0. The setter is called
        // only on a difference, because it marks caches stale.
        const int32_t usesMask = layer->GetParameterInt(LayerParam::kEffectRangeType, range) && range == 1 ? 1 : 0;
        if (record->effectUsesMask != usesMask) record->SetEffectUsesMask(usesMask);
        if (ResetLayerToneOutputMode(layer)) layer->NotifyChanged();
    }
    return true;
}

void RegisterLayerEffectUtility(int32_t effectLayers, int32_t lineEffectLayers) {
    ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTLayerEffectUtility>(effectLayers, lineEffectLayers));
    g_toneOutputMode.store(0);
}

// ---- a layer's effects ----

namespace {

// Every level of the layer image stale over its whole area, to be drawn again with its effects.
void EffectRefreshWholeArea(const std::shared_ptr<ZTLayer>& layer) {
    auto image = layer ? layer->GetRenderOffscreen() : nullptr;
    if (!image) return;
    SRect out{0, 0, 0, 0};
    layer->UpdateMipmapRectForced(out, image->GetBounds(), image);
}

// Sets or clears the attribute from the two fields, so it has to be called after they change; tone
// has no part in it.
void EffectKeepReferArea(const std::shared_ptr<ZTLayer>& layer, const ZTLayerEffectInfo& info) {
    layer->SetAttributeFlags(kReferAreaAttribute, info.edgeEnabled || info.lineEnabled);
}

// Line and tone need the parameter and an edge alone does not, so switching both off removes it
// even while an edge stays on.
void EffectKeepMipmapFlag(const std::shared_ptr<ZTLayer>& layer, const ZTLayerEffectInfo& info) {
    if (info.lineEnabled || info.toneEnabled) SetLayerFlag1521(layer);
    else layer->RemoveParameter(LayerParam::kEffectMipmapInUse);
}

std::shared_ptr<ZTLayer> EffectLayerOf(ZTWrapLayer* handle) {
    return handle && ZTPlugInHandle::IsLive(handle) ? handle->GetLayer() : nullptr;
}

// A plug-in may set an effect on a layer that has none yet: record, switch and operations are
// attached here first. A layer lacking either the record or the switch counts as having none.
std::shared_ptr<ZTLayer> EffectAttachedLayerOf(ZTWrapLayer* handle) {
    auto layer = EffectLayerOf(handle);
    if (layer && !HasLayerEffect(layer)) AttachLayerEffect(layer);
    return layer;
}

// Width and colour are stored even when enable is 0, so they are there when the edge is next
// switched on.
void SetLayerEffectEdge(ZTWrapLayer* handle, uint32_t enable, double width, int32_t unit, double resolution,
                     uint32_t red, uint32_t green, uint32_t blue) {
    PlugInEntry::Guarded([&]() {
        auto layer = EffectAttachedLayerOf(handle);
        if (!layer) return;
        SetLayerEdgeEnabled(layer, enable);
        SetLayerEdgeWidth(layer, width, unit, resolution);
        ZTRGBColor color;
        color.SetRGB32(red, green, blue);
        SetLayerEdgeColor(layer, color);
    });
}

// The tone is switched first, which may rebuild caches and redraw, and the other settings follow
// into the same record. The pattern offset is worked out last, from the origin and, for most
// layers, a trial rendering with these same settings.
void SetLayerEffectTone(ZTWrapLayer* handle, uint32_t enable, double resolution, int32_t dotKind, int32_t areaKind,
                     double density, double line, double angle, const SPointD* origin, double settingA,
                     double settingB, int32_t applyOpacity, uint8_t red, uint8_t green, uint8_t blue) {
    PlugInEntry::Guarded([&]() {
        auto layer = EffectAttachedLayerOf(handle);
        if (!layer) return;
        SetLayerToneEnabled(layer, enable, resolution);
        SetLayerToneDotKind(layer, dotKind);
        SetLayerToneAreaKind(layer, areaKind);
        SetLayerToneDensity(layer, density);
        SetLayerToneLine(layer, line);
        SetLayerToneAngle(layer, angle);
        SetLayerToneSettingA(layer, settingA);
        SetLayerToneSettingB(layer, settingB);
        SetLayerApplyOpacity(layer, applyOpacity);
        SetLayerShowImageAreaColor(layer, ZTRGBColor{red, green, blue});
        // The origin is cut towards zero, 12.9 to 12 and -3.7 to -3; without one the offset starts
        // at (0, 0).
        int32_t x = origin ? int32_t(origin->x) : 0;
        const int32_t y = origin ? int32_t(origin->y) : 0;
        // A gradation fill that is not in single colour mode takes the origin as it is; other
        // layers add the shift found by the trial below.
        if (!IsGradationFillLayer(layer) || IsGradationFillSingleColor(layer) != 0) {
            // A sample of the screen fixes where its pattern starts.
            auto source = ZTVOffscreen::Create();
            source->InitAlpha(256, 256, 1);
            auto target = ZTVOffscreen::Create();
            target->InitAlpha(256, 256, 1);
            ZTToneRenderer sample;
            // Density, angle and the lettered settings are rounded just as the record's setters
            // round them, so that the trial has the same screen as the layer.
            sample.SetToneSettings(1, 1, dotKind, 1, resolution, RoundToNearest(density), 256, 0, line,
                                   RoundToNearest(angle), RoundToNearest(settingA), RoundToNearest(settingB));
            int32_t cell[2] = {0, 0};
            sample.Render(source, target, SRect{0, 0, 256, 256}, 1.0, 0.0, 0.0, 0, 1, 0, cell);
            // The shift is the second value of cell and goes to x; y comes from the origin alone.
            x += cell[1];
        }
        SetLayerToneOffset(layer, x, y);
    });
}

// An image material without vectors is textured around its own mean level, so that the texture leaves its
// average unchanged; every other layer around the middle level.
ZTChannel TextureBaseOf(const std::shared_ptr<ZTLayer>& layer) {
    // The mean level is spread over the 32-bit range: 0.5 gives 2147483647.5, rounded up to
    // 2147483648. A missing or empty material falls through to the byte level 128.
    if (IsResizableImageLayer(layer) && !layer->HasParameter(LayerParam::kVectorData))
        if (const auto material = GetLayerImageMipmap(layer); material && material->GetLevelCount() > 0)
            return ZTChannel(uint32_t(RoundHalfUp(GetMeanLevel(material->GetBaseLevel()) * 4294967295.0)));
    return ZTChannel(uint8_t(128));
}

void SetLayerEffectTexture(ZTWrapLayer* handle, uint32_t enable, double strength) {
    PlugInEntry::Guarded([&]() {
        auto layer = EffectAttachedLayerOf(handle);
        if (!layer) return;
        SetLayerTextureEnabled(layer, int32_t(enable));
        // Stored as a whole percentage, rounded by adding a half before the cut: 0.356 gives 36.1
        // and so 36.
        SetLayerTextureStrength(layer, int32_t(strength * 100.0 + 0.5));
        SetLayerTextureBase(layer, TextureBaseOf(layer));
    });
}

} // namespace

// The casts to void* drop the signatures, so nothing checks at build time that a caller uses the
// right one. Positions 0, 1 and 2 are edge, tone and texture, and callers rely on that order.
void ZTLayerEffectUtility::RegisterLayerOperations(SLayerOperationTable* table) {
    if (!table) return;
    table->LayerEffectEntries[0] = reinterpret_cast<void*>(&SetLayerEffectEdge);
    table->LayerEffectEntries[1] = reinterpret_cast<void*>(&SetLayerEffectTone);
    table->LayerEffectEntries[2] = reinterpret_cast<void*>(&SetLayerEffectTexture);
}

// Puts the same six operations on the layer as ReadLayerParameters does, but without asking for
// stored type codes. An operation added here needs its column and its install there too, or that
// function would not restore it on loading.
void InstallLayerEffectRenderOperations(const std::shared_ptr<ZTLayer>& layer) {
    SetLayerEffectLayerRender(layer, &LayerEffectLayerRender, kLayerEffectRenderCode);
    SetLayerEffectRender(layer, &LayerEffectRender, kLayerEffectRenderCode);
    SetLayerEffectReferArea(layer, &LayerEffectReferArea, kLayerEffectRenderCode);
    SetLayerEffectSetUpdateRect(layer, &LayerEffectSetUpdateRect, kLayerEffectRenderCode);
    SetLayerEffectOffscreenFix(layer, &LayerEffectOffscreenFix, kLayerEffectRenderCode);
    SetLayerEffectOffscreenMove(layer, &LayerEffectOffscreenMove, kLayerEffectRenderCode);
}

// True means that this call made a record. A record already there is kept with its settings, while
// the switch and the operations are set in either case; a null layer gives false.
bool AttachLayerEffect(const std::shared_ptr<ZTLayer>& layer) {
    if (!layer) return false;
    bool made = false;
    if (!layer->HasParameter(LayerParam::kLayerEffect)) {
        auto record = CreateLayerEffectInfo(layer);
        int32_t range = 0;
        if (layer->GetParameterInt(LayerParam::kEffectRangeType, range)) record->effectUsesMask = range == 1 ? 1 : 0;
        layer->SetParameter(LayerParam::kLayerEffect, record);
        record->UpdateEffectCaches(layer, 0);
        made = true;
    }
    layer->SetParameterUInt(LayerParam::kLayerEffectValue, 1);
    InstallLayerEffectRenderOperations(layer);
    // LayerEffectLayerRender composites mode 30 as mode 0, so attaching an effect can change how
    // such a folder looks, and its whole area is drawn again.
    if (layer->IsFolder() && layer->GetComposite() == 30) EffectRefreshWholeArea(layer);
    return made;
}

// Copies what the source has and removes nothing from the destination. The operations are
// installed only when the source's switch is present and nonzero.
void CopyLayerEffect(const std::shared_ptr<ZTLayer>& destination, const std::shared_ptr<ZTLayer>& source) {
    if (!destination || !source) return;
    CopyEffectParameters(destination, source, false);
    uint32_t attached = 0;
    if (source->GetParameterUInt(LayerParam::kLayerEffectValue, attached) && attached != 0)
        InstallLayerEffectRenderOperations(destination);
}

void UpdateLayerEdgeCache(const std::shared_ptr<ZTLayer>& layer) {
    auto info = GetLayerEffectInfo(layer);
    if (!info) return;
    info->UpdateEdgeCache(layer, 0);
    EffectKeepReferArea(layer, *info);
}

// Brings along what hangs on the line effect: the margin attribute, the table made from an image
// material's base level, the mipmap parameter and the line's upper-mipmap entry.
// SetLayerLineUpperMipmap refreshes the line cache on the record directly, not through this
// function, so the two do not call each other in a circle.
void UpdateLayerLineCache(const std::shared_ptr<ZTLayer>& layer) {
    auto info = GetLayerEffectInfo(layer);
    if (!info) return;
    info->UpdateLineCache(layer, 0);
    EffectKeepReferArea(layer, *info);
    if (IsResizableImageLayer(layer) && info->lineEnabled && info->lineUseImageTable == 1)
        if (auto material = GetLayerImageMipmap(layer); material && material->GetLevelCount() > 0)
            info->BuildLineImageTable(material->GetBaseLevel(), 0);
    EffectKeepMipmapFlag(layer, *info);
    SetLayerLineUpperMipmap(layer, uint32_t(info->lineEnabled));
}

// The edge and line caches are refreshed together with the tone's. The margin attribute is left
// out, as it does not depend on tone.
void UpdateLayerToneCache(const std::shared_ptr<ZTLayer>& layer) {
    auto info = GetLayerEffectInfo(layer);
    if (!info) return;
    info->UpdateToneCache(layer, 1);
    info->UpdateEdgeCache(layer, 1);
    info->UpdateLineCache(layer, 1);
    EffectKeepMipmapFlag(layer, *info);
}

// Entry 1 belongs to the line. Switching off keeps the entry with flag 0, so its index comes back
// later: flag 1 with index 3 becomes 0 with 3 and then 1 with 3 again, while a first entry starts
// at index 2. A call that changes nothing returns before the redraw.
void SetLayerLineUpperMipmap(const std::shared_ptr<ZTLayer>& layer, uint32_t on) {
    if (!layer) return;
    tagDrawUpperMipmapInfo entry;
    const bool present = GetLayerDrawUpperMipmapEntry(layer, 1, entry);
    if (on) {
        if (present && entry.flag == 1) return;
        entry = present ? tagDrawUpperMipmapInfo{1, entry.index} : tagDrawUpperMipmapInfo{1, 2};
    } else {
        if (!present || entry.flag != 1) return;
        entry.flag = 0;
    }
    SetLayerDrawUpperMipmapEntry(layer, 1, entry);
    UpdateLayerDrawUpperMipmapInUse(layer);
    EffectRefreshWholeArea(layer);
    if (auto info = GetLayerEffectInfo(layer)) info->UpdateLineCache(layer, 1);
}

// States are compared as on or off, so 1 and 5 count as the same. The whole layer is drawn again
// only when the need for effect passes flips, as when a watercolour edge is the first effect; the
// earlier answer must be taken before the record changes.
void SetLayerEdgeEnabled(const std::shared_ptr<ZTLayer>& layer, uint32_t on) {
    auto info = GetLayerEffectInfo(layer);
    if (!info || (info->edgeEnabled != 0) == (on != 0)) return;
    const bool before = NeedsLayerEffectPass(layer);
    info->SetEdgeEnabled(int32_t(on));
    UpdateLayerEdgeCache(layer);
    if (NeedsLayerEffectPass(layer) != before) EffectRefreshWholeArea(layer);
}

// With the state unchanged, a new resolution alone is stored and rebuilds the caches, even while
// the tone is off; a difference of up to 1e-8 counts as none.
void SetLayerToneEnabled(const std::shared_ptr<ZTLayer>& layer, uint32_t on, double resolution) {
    auto info = GetLayerEffectInfo(layer);
    if (!info) return;
    const bool before = NeedsLayerEffectPass(layer);
    if ((info->toneEnabled != 0) == (on != 0)) {
        if (std::fabs(info->toneResolution - resolution) > 1e-8) {
            info->SetToneResolution(resolution);
            UpdateLayerToneCache(layer);
        }
    } else {
        info->SetToneEnabled(int32_t(on), resolution);
        UpdateLayerToneCache(layer);
    }
    const bool after = NeedsLayerEffectPass(layer);
    // A layer entering the effect passes takes over the process's output mode, ahead of the redraw
    // so that the redraw already uses it.
    if (!before && after) info->SetToneOutputMode(GetProcessToneOutputMode());
    if (after != before) EffectRefreshWholeArea(layer);
}

// An equal value returns early and spares the cache. The record's cache is refreshed directly, as
// the dot kind has no bearing on the mipmap parameter that UpdateLayerToneCache also keeps.
void SetLayerToneDotKind(const std::shared_ptr<ZTLayer>& layer, int32_t value) {
    auto info = GetLayerEffectInfo(layer);
    if (!info || info->toneDotKind == value) return;
    info->SetToneDotKind(value);
    info->UpdateToneCache(layer, 1);
}

void SetLayerToneAreaKind(const std::shared_ptr<ZTLayer>& layer, int32_t value) {
    auto info = GetLayerEffectInfo(layer);
    if (!info || info->toneAreaKind == value) return;
    info->SetToneAreaKind(value);
    info->UpdateToneCache(layer, 1);
}

void CloneLayerEffectCaches(const std::shared_ptr<ZTLayer>& layer, SEffectRenderMipmapSet& set) {
    if (auto info = GetLayerEffectInfo(layer)) info->CloneEffectCaches(set);
}

// True only when an enabled tone had another output mode and was switched over. The layer is then
// refreshed here, but marking it changed is left to the caller.
bool ResetLayerToneOutputMode(const std::shared_ptr<ZTLayer>& layer) {
    auto info = GetLayerEffectInfo(layer);
    const int32_t mode = GetProcessToneOutputMode();
    if (!info || !info->toneEnabled || info->toneOutputMode == mode) return false;
    info->SetToneOutputMode(mode);
    EffectRefreshWholeArea(layer);
    return true;
}

// Runs the line, edge and tone passes in that order, each on its own copy of the request, as they
// may work at different mipmap levels. The edge precedes the tone, which is told when a
// watercolour edge is also on.
void RenderLayerEffects(const std::shared_ptr<ZTLayer>& layer, const SLayerEffectRenderRequest& request,
                        const SEffectRenderMipmapSet& set) {
    auto info = GetLayerEffectInfo(layer);
    if (!info) return;
    std::vector<SPointD> mesh;
    const auto material = IsResizableImageLayer(layer) ? GetLayerResizableImageInfo(layer) : nullptr;
    if (material) {
        // The corners of an image material are moved by the layer's offset; for other layers mesh
        // stays empty.
        material->GetCornerPoints(mesh);
        const SPoint offset = layer->GetOffset();
        for (auto& p : mesh) p = SPointD{p.x + offset.x, p.y + offset.y};
    }
    const bool fixed = layer->HasParameter(LayerParam::kEffectLevelFixed);
    info->SetStateWord(fixed ? 1 : 0);
    SLayerEffectRenderRequest line = request, edge = request, tone = request;
    const auto atLevel = [](SLayerEffectRenderRequest& copy, int32_t level) {
        copy.passLevel = level;
        copy.scale = MipmapLevelScale(level);
    };
    // Keys 1, 2 and 3 are line, edge and tone. A pass without an entry keeps the level and scale
    // of the request.
    const ZTDrawUpperMipmapMap entries = GetLayerDrawUpperMipmapInfo(layer);
    if (entries.count(1)) {
        int32_t level = request.displayLevel;
        if (!fixed) level = GetLayerUpperMipmapLevel(layer, 1, level);
        // A material shown enlarged computes its line at least as many levels up.
        const double m = material ? std::max(material->ScaleX, material->ScaleY) * 100.0 : 0.0;
        // At ScaleX 2 and ScaleY 1.5 m is 200, so the level sought is the one for 100 / 2 = 50;
        // the larger of it and the level found above is used.
        if (m > 100.0 && layer->GetRenderMipmap())
            level = std::max(level, layer->GetRenderMipmap()->FindLevelForScale(100.0 / (m / 100.0)));
        atLevel(line, level);
    }
    for (auto [key, copy] : {std::pair{2, &edge}, std::pair{3, &tone}})
        if (entries.count(key) && !fixed) atLevel(*copy, GetLayerUpperMipmapLevel(layer, key, request.displayLevel));
    info->RenderLineEffect(line, set, mesh);
    SRect limit{0, 0, 0, 0};
    if (auto parent = layer->GetParent()) {
        const SRect r = parent->GetRenderOffscreenRect();
        if (r.IsNotEmpty()) {
            const SPoint o = request.renderOrigin;
            // The parent's area at the edge's level, relative to the render origin: 1000 by 800 at
            // level 1 with origin (10, 20) gives {-10, -20, 490, 380}. It reads edge.passLevel, so
            // it has to follow the loop that sets it. Without a parent, or with an empty one, the
            // limit stays zero.
            limit = SRect{-o.x, -o.y, ((r.right - r.left) >> edge.passLevel) - o.x, ((r.bottom - r.top) >> edge.passLevel) - o.y};
        }
    }
    info->RenderEdgeEffect(edge, set, mesh, limit);
    const int32_t fromEdge = info->toneEnabled && info->edgeEnabled && info->waterEdge == 1 ? 1 : 0;
    info->RenderToneEffect(tone, set, mesh, fromEdge);
}

// ---- render operations ----

uint32_t LayerEffectLayerRender(std::shared_ptr<ZTLayer> layer, std::shared_ptr<ZTMipmap>, uint32_t a, int32_t b,
                                ZTVOffscreenAccessor& accessor, ZTBlockRender& render, ZTVOffscreen* destination,
                                const SRect& destinationRect, const SPoint& destinationPoint, ZTVOffscreen* source,
                                const SRect& sourceRect, const SPoint& sourcePoint, uint32_t c, int32_t d,
                                int32_t mode, uint32_t e, uint32_t f, uint32_t useFirst, const ZTRGBColor& first,
                                uint32_t useSecond, const ZTRGBColor& second, uint32_t,
                                const SEffectRenderMipmapSet& set) {
    if (mode == 30) mode = 0;
    auto info = GetLayerEffectInfo(layer);
    if (!info) return 0;
    SEffectCompositeCall call;
    int32_t opacity = d, flag = 0;
    SPreviewColorRecord p = DefaultPreviewColorRecord();
    // The second record differs from the first only when an enabled edge has its preview colour
    // on; otherwise it repeats it. opacity is passed to both calls and copied into the composite
    // call afterwards, so that assignment must stay below them.
    const bool r1 = ZTLayerRender::ResolveOutputColorType(layer, b, 1, p, opacity, flag);
    SPreviewColorRecord p2 = p;
    bool r2 = r1;
    if (info->edgeEnabled && info->edgePreviewColor) r2 = ZTLayerRender::ResolveOutputColorType(layer, b, 0, p2, opacity, flag);
    call.maskFlag = a;
    call.level = b;
    call.destination = &accessor;
    call.render = &render;
    // The names change sides here: the offscreen called destination is what gets composited, the
    // one called source serves as the mask, and accessor is the target.
    call.source = SCompositeSource{destination, destinationRect, destinationPoint};
    call.mask = SCompositeSource{source, sourceRect, sourcePoint};
    call.outside = c;
    call.opacity = opacity;
    call.mode = mode;
    call.word = int32_t(e);
    call.aligned = f;
    call.useFirst = useFirst;
    call.first = first;
    call.useSecond = useSecond;
    call.second = second;
    call.useFirstRecord = r1 ? 1u : 0u;
    call.useSecondRecord = r2 ? 1u : 0u;
    call.firstRecord = p;
    call.secondRecord = p2;
    call.set = &set;
    const int32_t result = CompositeLayerWithEffects(*info, call);
    // The overlay belongs on top of the finished composite, so it is drawn afterwards, over the
    // destination rectangle moved by its point. The result returned is the composite's in either
    // case.
    if (info->toneEnabled && GetLayerShowImageArea(layer) != 0) {
        ZTLayerRender overlay;
        SRect area = destinationRect;
        area.Offset(destinationPoint.x, destinationPoint.y);
        overlay.DrawImageAreaOverlayAtScale(layer, area, 128, accessor, render, int32_t(e), b);
    }
    return uint32_t(result);
}

void LayerEffectRender(std::shared_ptr<ZTLayer> layer, std::shared_ptr<ZTMipmap> mipmap, SRect rect, int32_t level,
                       uint32_t flags, const SEffectRenderMipmapSet& set) {
    auto info = GetLayerEffectInfo(layer);
    if (!info || !mipmap) return;
    // Draft output in the record has the same effect as the caller's 0x10 flag: fullOutput becomes
    // 0 below.
    if (info->draftOutput) flags |= 0x10;
    if (level < 0 || level >= mipmap->GetLevelCount()) return;
    auto levelImage = mipmap->GetLevel(level);
    if (!levelImage) return;
    auto maskMipmap = layer->GetMaskMipmap();
    auto maskLevel = maskMipmap && level < maskMipmap->GetLevelCount() ? maskMipmap->GetLevel(level) : nullptr;
    const double scale = MipmapLevelScale(level);
    // When a shown mask is used by the edge or by a textured tone, rect is left unclipped.
    // Otherwise it goes through the clip to the drawable area, and nothing is drawn if that
    // answers false.
    const bool throughMask = maskLevel && layer->IsMaskShown() && info->effectUsesMask &&
                             (info->edgeEnabled || (info->toneEnabled && info->textureEnabled));
    if (!throughMask && !layer->ClipRectToDrawableArea(rect, scale)) return;
    const SPoint origin = layer->GetRenderOffscreenOrigin();
    // From layer coordinates into the render image's at this level: an origin of -40 at scale 0.5
    // moves the rectangle by +20.
    rect.Offset(-int32_t(origin.x * scale), -int32_t(origin.y * scale));
    SLayerEffectRenderRequest request;
    request.levelImage = levelImage;
    request.mipmap = mipmap;
    request.maskLevelImage = maskLevel;
    request.maskMipmap = maskMipmap;
    request.maskShown = layer->IsMaskShown() ? 1 : 0;
    request.masking = layer->IsMasking() ? 1 : 0;
    const SPoint maskOffset = layer->GetMaskOffsetInRenderOffscreen();
    // At full size the points pass unchanged; at scale 0.25 an x of 33 becomes 8.25 and so 8.
    const auto scaled = [scale](const SPoint& p) {
        return scale < 1.0 ? SPoint{RoundToNearest(p.x * scale), RoundToNearest(p.y * scale)} : p;
    };
    request.renderOrigin = scaled(origin);
    request.maskOffset = scaled(maskOffset);
    request.scale = scale;
    request.displayLevel = request.passLevel = level;
    request.rect = rect;
    if (GetLayerDrawColorEnable(layer) != 0) {
        ZTRGBColor color;
        if (GetLayerDrawColor(layer, color)) request.drawColor = std::make_shared<ZTRGBColor>(color);
        if (GetLayerSubDrawColor(layer, color)) request.secondColor = std::make_shared<ZTRGBColor>(color);
    }
    request.opacity = request.previewOpacity = layer->GetOpacity();
    request.drawColorEnable = GetLayerDrawColorEnable(layer);
    request.fullOutput = (flags & 0x10) ? 0 : 1;
    request.previewColorTypeInForce = IsLayerPreviewColorTypeInUse(layer) ? 1 : 0;
    if (request.previewColorTypeInForce) GetLayerPreviewColorType(layer, request.previewColorType);
    // An edge with preview colour takes the effective mask colour type; failing that, the layer's
    // preview mask colour type is used if it is switched on.
    if (info->edgeEnabled && info->edgePreviewColor) GetLayerEffectiveMaskColorType(layer, request.previewMaskColorType);
    else if (GetLayerUsePreviewMaskColorType(layer) != 0) GetLayerPreviewMaskColorType(layer, request.previewMaskColorType);
    RenderLayerEffects(layer, request, set);
}

// Without a record the rectangle comes back unchanged, that is with no margin added.
SRect LayerEffectReferArea(std::shared_ptr<ZTLayer> layer, SRect rect, int32_t level) {
    auto info = GetLayerEffectInfo(layer);
    return info ? info->GetEffectMargin(rect, level) : rect;
}

SRect LayerEffectSetUpdateRect(std::shared_ptr<ZTLayer> layer, SRect rect) {
    auto info = GetLayerEffectInfo(layer);
    return info ? info->InvalidateRect(rect) : SRect{0, 0, 0, 0};
}

namespace {

struct EffectOffsets {
    SPoint offset, render, mask, maskOffscreen;
    explicit EffectOffsets(const ZTLayer& layer)
        : offset(layer.GetOffset()), render(layer.GetRenderOffscreenOffset()), mask(layer.GetMaskOffset()),
          maskOffscreen(layer.GetMaskOffscreenOffset()) {}
};

} // namespace

// done is 0 while a move is under way and nonzero at its end. At the end the state word goes back
// to 0 before the whole layer is refreshed, so the slow edge passes are no longer held back in
// that redraw.
void LayerEffectOffscreenMove(std::shared_ptr<ZTLayer> layer, int32_t, int32_t, uint32_t done) {
    auto info = GetLayerEffectInfo(layer);
    if (!info) return;
    info->UpdateEffectCaches(layer, done != 0 ? 1 : 0);
    // Slow edge passes wait while the move is under way.
    info->SetStateWord(done == 0 ? 1 : 0);
    if (done != 0) EffectRefreshWholeArea(layer);
    const EffectOffsets o(*layer);
    info->SetPlacementPoints(o.offset, o.render, o.mask, o.maskOffscreen);
}

// Moves the record's placement points to the layer's present offsets, where the move operation
// above sets them outright. The waiting state is taken back whatever done says, before the caches
// are updated.
void LayerEffectOffscreenFix(std::shared_ptr<ZTLayer> layer, int32_t, int32_t, uint32_t done) {
    auto info = GetLayerEffectInfo(layer);
    if (!info) return;
    const EffectOffsets o(*layer);
    // Gradation fill, resizable image and vector layers are reported to the record as regenerated;
    // other layers pass 0.
    const int32_t regenerated = IsGradationFillLayer(layer) || IsResizableImageLayer(layer) || IsVectorLayer(layer) ? 1 : 0;
    info->MovePlacementPoints(o.offset, o.render, o.mask, o.maskOffscreen, regenerated);
    info->SetStateWord(0);
    info->UpdateEffectCaches(layer, int32_t(done));
}

} // namespace Zantor
