#include "framework/document/parameters/ZTMaskLayerUtility.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElement.h"
#include "framework/db/ZTElementScheme.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

const ZTString kMipmapColumn("ComicFrameLineMipmap");
const ZTString kColorColumns[3] = {ZTString("ComicFrameColorTypeIndex"), ZTString("ComicFrameColorTypeBlackChecked"),
                                   ZTString("ComicFrameColorTypeWhiteChecked")};
// In writing order; the threshold mask column is declared but never written or read.
const ZTString kPreviewColumns[7] = {
    ZTString("ComicFramePreviewColorTypeIndex"),          ZTString("ComicFramePreviewColorTypeBlackChecked"),
    ZTString("ComicFramePreviewColorTypeWhiteChecked"),   ZTString("ComicFramePreviewColorTypeColorToAlpha"),
    ZTString("ComicFramePreviewColorTypeThresholdImage"), ZTString("ComicFramePreviewColorTypeThresholdAlpha"),
    ZTString("ComicFramePreviewColorTypeApplyOpacity")};
const ZTString kThresholdMaskColumn("ComicFramePreviewColorTypeThresholdMask");
const ZTString kUsePreviewColumn("ComicFrameUsePreviewColorType");

uint32_t* PreviewWord(SPreviewRenderColorType& p, int32_t i) {
    uint32_t* words[6] = {&p.black, &p.white, &p.colorToAlpha, &p.imageThreshold, &p.alphaThreshold, &p.applyOpacity};
    return words[i - 1];
}

bool Delivered(ZTDBTableRow* row, const ZTString& column) { return row->GetReadResult(column) == 1; }

} // namespace

ZTMaskLayerUtility::ZTMaskLayerUtility(uint32_t flag) : m_flag(flag) {}

std::shared_ptr<ZTMipmap> GetComicFrameLineMipmap(const std::shared_ptr<ZTLayer>& layer) {
    std::shared_ptr<ZTMipmap> mipmap;
    if (layer) layer->GetParameter(LayerParam::kMaskMipmap, mipmap);
    return mipmap;
}

void ZTMaskLayerUtility::DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    std::shared_ptr<ZTElementScheme> mipmap;
    if (auto array = scheme->GetArray()) {
        mipmap = array->Find(ZTString("Mipmap"));
        if (!mipmap) mipmap = ZTMipmap::DeclareTable(*array);
    }
    scheme->AddLinkedParameter(kMipmapColumn, mipmap, 4, 1, 0);
    for (const auto& column : kColorColumns) scheme->AddParameter(column, 1, 0, 0, 0);
    for (int32_t i = 0; i < 3; ++i) scheme->AddParameter(kPreviewColumns[i], 1, 0, 0, 0);
    scheme->AddParameter(kPreviewColumns[3], 1, 0, 0, 0);
    scheme->AddParameter(kPreviewColumns[6], 1, 0, 0, 0);
    scheme->AddParameter(kPreviewColumns[4], 1, 0, 0, 0);
    scheme->AddParameter(kPreviewColumns[5], 1, 0, 0, 0);
    scheme->AddParameter(kThresholdMaskColumn, 1, 0, 0, 0);
    scheme->AddParameter(kUsePreviewColumn, 1, 0, 0, 0);
}

void ZTMaskLayerUtility::WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                                              int32_t keep, bool writeAll) {
    if (!layer || !row) return;
    auto mipmap = GetComicFrameLineMipmap(layer);
    if (writeAll) {
        if (mipmap) row->SetValue(kMipmapColumn, ZTDBVariant(uint32_t(mipmap->GetMainId())));
        else if (layer->IsParameterRemoved(LayerParam::kMaskMipmap)) row->SetValue(kMipmapColumn, ZTDBVariant());
        SLayerColorType color;
        if (layer->GetParameter(LayerParam::kMaskColorType, color)) {
            row->SetValue(kColorColumns[0], ZTDBVariant(color.index));
            row->SetValue(kColorColumns[1], ZTDBVariant(color.black));
            row->SetValue(kColorColumns[2], ZTDBVariant(color.white));
        } else if (layer->IsParameterRemoved(LayerParam::kMaskColorType)) {
            for (const auto& column : kColorColumns) row->SetValue(column, ZTDBVariant());
        }
        SPreviewRenderColorType preview;
        if (layer->GetParameter(LayerParam::kMaskPreviewColorType, preview)) {
            row->SetValue(kPreviewColumns[0], ZTDBVariant(preview.index));
            for (int32_t i = 1; i < 7; ++i) row->SetValue(kPreviewColumns[i], ZTDBVariant(*PreviewWord(preview, i)));
        } else if (layer->IsParameterRemoved(LayerParam::kMaskPreviewColorType)) {
            for (const auto& column : kPreviewColumns) row->SetValue(column, ZTDBVariant());
        }
        uint32_t usePreview = 0;
        if (layer->GetParameterUInt(LayerParam::kMaskValue, usePreview))
            row->SetValue(kUsePreviewColumn, ZTDBVariant(usePreview));
        else if (layer->IsParameterRemoved(LayerParam::kMaskValue))
            row->SetValue(kUsePreviewColumn, ZTDBVariant());
        row->WriteValues();
    }
    if (mipmap && db) mipmap->WriteRecord(*db, keep != 0);
}

void ZTMaskLayerUtility::ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                                             std::shared_ptr<void>) {
    if (!layer || !row) return;
    uint32_t mipmapId = 0, usePreview = 0;
    SLayerColorType color;
    SPreviewRenderColorType preview;
    row->GetValue(kMipmapColumn, &mipmapId);
    row->GetValue(kColorColumns[0], &color.index);
    row->GetValue(kColorColumns[1], &color.black);
    row->GetValue(kColorColumns[2], &color.white);
    row->GetValue(kPreviewColumns[0], &preview.index);
    for (int32_t i = 1; i < 7; ++i) row->GetValue(kPreviewColumns[i], PreviewWord(preview, i));
    row->GetValue(kUsePreviewColumn, &usePreview);
    row->ReadValues();
    if (Delivered(row, kMipmapColumn) && db) {
        if (auto mipmap = ZTMipmap::ReadRecord(*db, layer, mipmapId)) layer->SetParameter(LayerParam::kMaskMipmap, mipmap);
    }
    if (Delivered(row, kColorColumns[0]) || Delivered(row, kColorColumns[1]) || Delivered(row, kColorColumns[2]))
        layer->SetParameter(LayerParam::kMaskColorType, color);
    bool anyPreview = false;
    for (const auto& column : kPreviewColumns) anyPreview = anyPreview || Delivered(row, column);
    if (anyPreview) layer->SetParameter(LayerParam::kMaskPreviewColorType, preview);
    if (Delivered(row, kUsePreviewColumn)) layer->SetParameterUInt(LayerParam::kMaskValue, usePreview != 0 ? 1u : 0u);
}

void ZTMaskLayerUtility::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) {
    if (!info || !info->GetNewLayer() || !info->GetSourceLayer()) return;
    const auto& source = info->GetSourceLayer();
    const auto& destination = info->GetNewLayer();
    const bool removeAbsent = info->GetRemoveAbsent() != 0;
    auto sourceMipmap = GetComicFrameLineMipmap(source);
    auto existing = GetComicFrameLineMipmap(destination);
    if (sourceMipmap && sourceMipmap->GetBaseLevel()) {
        std::shared_ptr<ZTMipmap> mipmap = removeAbsent ? existing : nullptr;
        if (!mipmap) {
            mipmap = ZTMipmap::Create(destination);
            mipmap->ResetToBase(ZTVOffscreen::CreateElement(mipmap));
            destination->SetParameter(LayerParam::kMaskMipmap, mipmap);
        }
        auto base = mipmap->GetBaseLevel();
        base->InitAs(*sourceMipmap->GetBaseLevel());
        RebuildMipmapLevels(mipmap, base->GetBounds(), true);
    } else if (removeAbsent && existing) {
        destination->RemoveParameter(LayerParam::kMaskMipmap);
        existing->MarkRemoved();
    }
    SLayerColorType color;
    if (source->GetParameter(LayerParam::kMaskColorType, color)) destination->SetParameter(LayerParam::kMaskColorType, color);
    else if (removeAbsent) destination->RemoveParameter(LayerParam::kMaskColorType);
    SPreviewRenderColorType preview;
    if (source->GetParameter(LayerParam::kMaskPreviewColorType, preview))
        destination->SetParameter(LayerParam::kMaskPreviewColorType, preview);
    else if (removeAbsent)
        destination->RemoveParameter(LayerParam::kMaskPreviewColorType);
    uint32_t usePreview = 0;
    if (source->GetParameterUInt(LayerParam::kMaskValue, usePreview)) destination->SetParameterUInt(LayerParam::kMaskValue, usePreview);
    else if (removeAbsent) destination->RemoveParameter(LayerParam::kMaskValue);
}

void ZTMaskLayerUtility::InvalidateLayerCaches(std::shared_ptr<ZTLayer> layer) {
    if (auto mipmap = GetComicFrameLineMipmap(layer)) mipmap->ResetLevelOffscreens();
}

bool ZTMaskLayerUtility::IsLayerDrawable(std::shared_ptr<ZTLayer> layer) {
    int32_t type = 0;
    return !(layer && layer->GetParameterInt(LayerParam::kSpecialRenderType, type) && (type == 10 || type == 11));
}

void RegisterMaskLayerUtility(uint32_t flag) {
    ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTMaskLayerUtility>(flag));
}

} // namespace Zantor
