#include "framework/document/parameters/ZTRulerLayerUtility.h"

#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElement.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

namespace {

const ZTString kRangeColumn("RulerRange");
const ZTString kGuideMoveColumn("GuideMove");
const ZTString kCentreXColumn("RulerRotateCenterX");
const ZTString kCentreYColumn("RulerRotateCenterY");

} // namespace

void ZTRulerLayerUtility::DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    scheme->AddParameter(kRangeColumn, 1, 0, 0, 0);
    scheme->AddParameter(kGuideMoveColumn, 1, 0, 0, 0);
}

void ZTRulerLayerUtility::DeclareCanvasParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    scheme->AddParameter(kCentreXColumn, 2, 0, 0, 0);
    scheme->AddParameter(kCentreYColumn, 2, 0, 0, 0);
}

void ZTRulerLayerUtility::WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row, int32_t,
                                               bool writeAll) {
    if (!writeAll || !layer || !row) return;
    int32_t range = 0;
    if (layer->GetParameterInt(LayerParam::kRulerValue, range)) row->SetValue(kRangeColumn, ZTDBVariant(range));
    else if (layer->IsParameterRemoved(LayerParam::kRulerValue)) row->SetValue(kRangeColumn, ZTDBVariant());
    uint32_t guideMove = 0;
    if (layer->GetParameterUInt(LayerParam::kRulerFlag, guideMove))
        row->SetValue(kGuideMoveColumn, ZTDBVariant(guideMove));
    else if (layer->IsParameterRemoved(LayerParam::kRulerFlag))
        row->SetValue(kGuideMoveColumn, ZTDBVariant());
    row->WriteValues();
}

void ZTRulerLayerUtility::ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row,
                                              std::shared_ptr<void>) {
    if (!layer || !row) return;
    int32_t range = 0;
    uint32_t guideMove = 0;
    row->GetValue(kRangeColumn, &range);
    row->GetValue(kGuideMoveColumn, &guideMove);
    row->ReadValues();
    if (row->GetReadResult(kRangeColumn) == 1) layer->SetParameterInt(LayerParam::kRulerValue, range);
    if (row->GetReadResult(kGuideMoveColumn) == 1) layer->SetParameterUInt(LayerParam::kRulerFlag, guideMove);
}

void ZTRulerLayerUtility::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) {
    if (!info || !info->GetNewLayer() || !info->GetSourceLayer()) return;
    const auto& source = info->GetSourceLayer();
    const auto& destination = info->GetNewLayer();
    int32_t range = 0;
    if (source->GetParameterInt(LayerParam::kRulerValue, range)) destination->SetParameterInt(LayerParam::kRulerValue, range);
    else if (info->GetRemoveAbsent()) destination->RemoveParameter(LayerParam::kRulerValue);
    uint32_t guideMove = 0;
    if (source->GetParameterUInt(LayerParam::kRulerFlag, guideMove))
        destination->SetParameterUInt(LayerParam::kRulerFlag, guideMove);
    else if (info->GetRemoveAbsent())
        destination->RemoveParameter(LayerParam::kRulerFlag);
}

bool ZTRulerLayerUtility::IsLayerDrawable(std::shared_ptr<ZTLayer> layer) {
    return !(layer && layer->HasParameter(LayerParam::kNoOrdinaryDrawing));
}

void ZTRulerLayerUtility::WriteCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB*, ZTDBTableRow* row, int32_t,
                                                std::shared_ptr<void>) {
    if (!canvas || !row || canvas->GetLoadLevel() != 3) return;
    SPointD centre{};
    if (canvas->GetParameter(CanvasParam::kRulerOrigin, centre)) {
        row->SetValue(kCentreXColumn, ZTDBVariant(centre.x));
        row->SetValue(kCentreYColumn, ZTDBVariant(centre.y));
    } else if (canvas->IsParameterRemoved(CanvasParam::kRulerOrigin)) {
        row->SetValue(kCentreXColumn, ZTDBVariant());
        row->SetValue(kCentreYColumn, ZTDBVariant());
    }
    row->WriteValues();
}

bool ZTRulerLayerUtility::ReadCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB*, ZTDBTableRow* row,
                                               int32_t value, std::shared_ptr<void>, std::shared_ptr<void>) {
    if (!canvas || !row || value != 0) return true;
    // A row with only the x keeps the y at zero rather than leaving it unset.
    SPointD centre{};
    row->GetValue(kCentreXColumn, &centre.x);
    row->GetValue(kCentreYColumn, &centre.y);
    row->ReadValues();
    if (row->GetReadResult(kCentreXColumn) == 1) canvas->SetParameter(CanvasParam::kRulerOrigin, centre);
    return true;
}

void ZTRulerLayerUtility::CopyCanvasParameters(std::shared_ptr<ZTCanvas> destination, std::shared_ptr<ZTCanvas> source,
                                               bool removeAbsent) {
    if (!destination || !source) return;
    SPointD centre{};
    if (source->GetParameter(CanvasParam::kRulerOrigin, centre))
        destination->SetParameter(CanvasParam::kRulerOrigin, centre);
    else if (removeAbsent)
        destination->RemoveParameter(CanvasParam::kRulerOrigin);
}

void ZTRulerLayerUtility::ReleaseCanvasRuntimeData(std::shared_ptr<ZTCanvas> canvas) {
    if (canvas) canvas->RemoveParameter(CanvasParam::kRulerOrigin);
}

void RegisterRulerLayerUtility() { ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTRulerLayerUtility>()); }

void SetLayerRulerRange(const std::shared_ptr<ZTLayer>& layer, int32_t range) {
    if (layer) layer->SetParameterInt(LayerParam::kRulerValue, range);
}

} // namespace Zantor
