#include "framework/document/parameters/ZTLayerEffectUtility.h"

#include <atomic>

#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElement.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/render/ZTLayerIterator.h"
#include "framework/foundation/ZTData.h"

namespace Zantor {

namespace {

const ZTString kInfoColumn("LayerEffectInfo");
const ZTString kAttachedColumn("LayerEffectAttached");
constexpr uint32_t kEffectAttribute = 2;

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

void ZTLayerEffectUtility::ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row,
                                               std::shared_ptr<void>) {
    if (!layer || !row) return;
    uint32_t attached = 0;
    ZTData blob;
    row->GetValue(kAttachedColumn, &attached);
    row->GetValue(kInfoColumn, &blob);
    row->ReadValues();
    if (row->GetReadResult(kAttachedColumn) != 1) attached = 0;
    if (attached != 0) {
        layer->SetParameterUInt(LayerParam::kLayerEffectValue, attached);
        if (m_effectLayers) layer->SetAttributeFlags(kEffectAttribute, true);
    }
    if (row->GetReadResult(kInfoColumn) != 1) return;
    auto info = ZTLayerEffectInfo::Read(blob);
    layer->SetParameter(LayerParam::kLayerEffect, info);
    if (attached != 0 && info->lineEnabled && m_lineEffectLayers) layer->SetAttributeFlags(kEffectAttribute, true);
}

void ZTLayerEffectUtility::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) {
    if (!info || !info->GetNewLayer() || !info->GetSourceLayer()) return;
    const auto& source = info->GetSourceLayer();
    const auto& destination = info->GetNewLayer();
    uint32_t attached = 0;
    if (source->GetParameterUInt(LayerParam::kLayerEffectValue, attached))
        destination->SetParameterUInt(LayerParam::kLayerEffectValue, attached);
    else if (info->GetRemoveAbsent())
        destination->RemoveParameter(LayerParam::kLayerEffectValue);
    std::shared_ptr<ZTLayerEffectInfo> record;
    if (source->GetParameter(LayerParam::kLayerEffect, record) && record)
        destination->SetParameter(LayerParam::kLayerEffect, CloneLayerEffectInfo(record));
    else if (info->GetRemoveAbsent())
        destination->RemoveParameter(LayerParam::kLayerEffect);
}

bool ZTLayerEffectUtility::CompleteCanvasLoad(std::shared_ptr<ZTCanvas> canvas, std::shared_ptr<void>) {
    if (!canvas || !canvas->GetLayerManager() || !canvas->GetLayerManager()->GetRoot()) return true;
    ZTLayerIterator walk(canvas->GetLayerManager()->GetRoot());
    std::shared_ptr<ZTLayer> layer;
    const int32_t mode = GetProcessToneOutputMode();
    while (walk.Next(layer)) {
        std::shared_ptr<ZTLayerEffectInfo> record;
        if (!layer->GetParameter(LayerParam::kLayerEffect, record) || !record) continue;
        int32_t range = 0;
        const int32_t usesMask = layer->GetParameterInt(LayerParam::kEffectRangeType, range) && range == 1 ? 1 : 0;
        if (record->effectUsesMask != usesMask) record->SetEffectUsesMask(usesMask);
        if (record->toneEnabled && record->toneOutputMode != mode) {
            record->SetToneOutputMode(mode);
            layer->NotifyChanged();
        }
    }
    return true;
}

void RegisterLayerEffectUtility(int32_t effectLayers, int32_t lineEffectLayers) {
    ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTLayerEffectUtility>(effectLayers, lineEffectLayers));
    g_toneOutputMode.store(0);
}

} // namespace Zantor
