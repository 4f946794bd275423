#pragma once
// The material utility of layer materials: the material's payload is a small drawing in the material file
// itself, its canvas with the layer tree (101, linked from "Canvas") and the canvas's item bank (104,
// linked from "ItemBank") and its animation time line (105, linked from "TimeLine"), with the fit switch (103, "LayerFit") and the root-folder switch (300,
// "MaterialRemoveRootFolder") and the tone and tiling settings.
#include <cstdint>
#include <memory>

#include "framework/library/material/ZTMaterialParameterFactory.h"

namespace Zantor {

class ZTCanvas;
enum class ZTCanvasOpenFailure : int32_t;
class ZTCanvasItemBank;
class ZTLayer;
class ZTTimeLine;

constexpr int32_t kLayerMaterialCanvas = 101;
constexpr int32_t kLayerMaterialFit = 103;
constexpr int32_t kLayerMaterialItemBank = 104;
constexpr int32_t kLayerMaterialTimeLine = 105;
constexpr int32_t kLayerMaterialRemoveRootFolder = 300;
// In memory only: why the last full read left the material without its canvas (a ZTCanvasOpenFailure).
constexpr int32_t kLayerMaterialOpenFailure = 106;

class ZTLayerMaterialUtility : public ZTMaterialParameterFactory {
public:
    // The canvas is duplicated with its composite rendered; the item bank is not copied.
    void CopyParameters(std::shared_ptr<ZTMaterial> destination, std::shared_ptr<ZTMaterial> source) override;
    // A canvas without its layer tree writes no link at all: the stored payload stays as it is.
    void WriteParameters(std::shared_ptr<ZTMaterial> material, ZTDB& db, ZTDBTableRow& row, uint32_t flag) override;
    // A partial read makes the canvas at its record only; a full one with its tree and the item bank.
    void ReadParameters(std::shared_ptr<ZTMaterial> material, ZTDB& db, ZTDBTableRow& row, uint32_t partial) override;
    // The canvas goes back to its record; the item bank is dropped.
    void ReleaseParameters(std::shared_ptr<ZTMaterial> material) override;
    void DeclareParameters(std::shared_ptr<ZTElementScheme> materialScheme) override;
};

void RegisterLayerMaterialUtility();

std::shared_ptr<ZTCanvas> GetLayerMaterialCanvas(const std::shared_ptr<ZTMaterial>& material);
std::shared_ptr<ZTCanvasItemBank> GetLayerMaterialItemBank(const std::shared_ptr<ZTMaterial>& material);
// The time line kept with the material; empty when it has none.
std::shared_ptr<ZTTimeLine> GetLayerMaterialTimeLine(const std::shared_ptr<ZTMaterial>& material);
std::shared_ptr<ZTLayer> GetLayerMaterialTopLayer(const std::shared_ptr<ZTMaterial>& material);
// Why the last full read of the material's canvas failed; kNone when it opened or was not read.
ZTCanvasOpenFailure GetLayerMaterialOpenFailure(const std::shared_ptr<ZTMaterial>& material);
// 0 when the material has none.
int32_t GetLayerMaterialFit(const std::shared_ptr<ZTMaterial>& material);

} // namespace Zantor
