#include "framework/document/parameters/ZTFilterLayerUtility.h"

#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElement.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/render/ZTFilterLayerInfo.h"
#include "framework/foundation/ZTData.h"

namespace Zantor {

namespace {

const ZTString kInfoColumn("FilterLayerInfo");
const ZTString kGradientMapColumn("FilterLayerV132");
constexpr int32_t kGradientMapKind = 9;

} // namespace

ZTFilterLayerUtility::ZTFilterLayerUtility(int32_t setting) : m_setting(setting) {}

void ZTFilterLayerUtility::DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    scheme->AddParameter(kInfoColumn, 4, 0, 0, 0);
    scheme->AddParameter(kGradientMapColumn, 1, 0, 4, 2);
}

void ZTFilterLayerUtility::WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row, int32_t,
                                                bool writeAll) {
    if (!writeAll || !layer || !row) return;
    std::shared_ptr<ZTFilterLayerInfo> info;
    const bool present = layer->GetParameter(LayerParam::kFilterLayer, info) && info;
    if (present) {
        auto data = WriteFilterLayerInfo(info);
        if (!data || data->GetSize() == 0) return;
        row->SetValue(kInfoColumn, ZTDBVariant(data));
    } else if (layer->IsParameterRemoved(LayerParam::kFilterLayer)) {
        row->SetValue(kInfoColumn, ZTDBVariant());
    }
    row->SetValue(kGradientMapColumn, present && info->kind == kGradientMapKind ? ZTDBVariant(int32_t(1)) : ZTDBVariant());
    row->WriteValues();
}

void ZTFilterLayerUtility::ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row,
                                               std::shared_ptr<void>) {
    if (!layer || !row) return;
    ZTData blob;
    row->GetValue(kInfoColumn, &blob);
    row->ReadValues();
    if (row->GetReadResult(kInfoColumn) != 1) return;
    auto info = ReadFilterLayerInfo(blob);
    if (!info) return;
    layer->SetParameter(LayerParam::kFilterLayer, info);
    layer->SetUpdateState(2);
}

void ZTFilterLayerUtility::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) {
    if (!info || !info->GetNewLayer() || !info->GetSourceLayer()) return;
    std::shared_ptr<ZTFilterLayerInfo> record;
    if (info->GetSourceLayer()->GetParameter(LayerParam::kFilterLayer, record) && record) {
        auto clone = CloneFilterLayerInfo(record);
        PrepareFilterLayerInfo(clone);
        info->GetNewLayer()->SetParameter(LayerParam::kFilterLayer, clone);
    } else if (info->GetRemoveAbsent()) {
        info->GetNewLayer()->RemoveParameter(LayerParam::kFilterLayer);
    }
}

void RegisterFilterLayerUtility(int32_t setting) {
    ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTFilterLayerUtility>(setting));
}

std::shared_ptr<ZTFilterLayerInfo> GetFilterLayerInfo(const std::shared_ptr<ZTLayer>& layer) {
    std::shared_ptr<ZTFilterLayerInfo> info;
    if (layer) layer->GetParameter(LayerParam::kFilterLayer, info);
    return info;
}

int32_t GetFilterLayerKind(const std::shared_ptr<ZTLayer>& layer) {
    auto info = GetFilterLayerInfo(layer);
    return info ? info->kind : 0;
}

} // namespace Zantor
