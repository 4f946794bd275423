#pragma once
// Ruler layers: the layer's ruler range (610, "RulerRange") and guide move setting (620, "GuideMove"), and
// the canvas's ruler rotation centre (canvas parameter 20, "RulerRotateCenterX"/"RulerRotateCenterY").
// The rotation centre is run-time data of the canvas: a complete release drops it.
#include <cstdint>
#include <memory>

#include "framework/document/parameters/ZTProjectParameterFactory.h"

namespace Zantor {

class ZTRulerLayerUtility : public ZTProjectParameterFactory {
public:
    void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) override;
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                              bool writeAll) override;
    void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                             std::shared_ptr<void> extra) override;
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) override;
    // False for a layer carrying parameter 1300.
    bool IsLayerDrawable(std::shared_ptr<ZTLayer> layer) override;
    void CopyCanvasParameters(std::shared_ptr<ZTCanvas> destination, std::shared_ptr<ZTCanvas> source,
                              bool removeAbsent) override;
    // Only for a canvas at load level 3 (created, or its layer tree built).
    void WriteCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                               std::shared_ptr<void> extra) override;
    // A non-zero value reads nothing. Always true.
    bool ReadCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB* db, ZTDBTableRow* row, int32_t value,
                              std::shared_ptr<void> second, std::shared_ptr<void> third) override;
    void ReleaseCanvasRuntimeData(std::shared_ptr<ZTCanvas> canvas) override;
    void DeclareCanvasParameters(std::shared_ptr<ZTElementScheme> scheme) override;
};

void RegisterRulerLayerUtility();

void SetLayerRulerRange(const std::shared_ptr<ZTLayer>& layer, int32_t range);

} // namespace Zantor
