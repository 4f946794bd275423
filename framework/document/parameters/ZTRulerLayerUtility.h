#pragma once
// Ruler layers: the layer's ruler objects (600, a vector manager of kind 5 whose ruler list is linked
// from "RulerVectorIndex"), its special rulers (601, linked from "SpecialRulerManager"), its ruler range
// (610, "RulerRange") and guide move setting (620, "GuideMove"), and the canvas's ruler rotation centre
// (canvas parameter 20, "RulerRotateCenterX"/"RulerRotateCenterY").
// The rotation centre is run-time data of the canvas: a complete release drops it.
#include <cstdint>
#include <memory>

#include "framework/document/parameters/ZTProjectParameterFactory.h"

namespace Zantor {

class ZTSpecialRulerManager;
class ZTVectorManager;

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

// Parameter 600; empty when absent.
std::shared_ptr<ZTVectorManager> GetLayerRulerVectorManager(const std::shared_ptr<ZTLayer>& layer);
// Parameter 601; empty when absent.
std::shared_ptr<ZTSpecialRulerManager> GetLayerSpecialRulerManager(const std::shared_ptr<ZTLayer>& layer);
// Ruler objects or special rulers.
bool HasRulerLayerContent(const std::shared_ptr<ZTLayer>& layer);
// Every ruler object and every special ruler but the parallel ones moves by (dx, dy).
void MoveRulerLayerContent(const std::shared_ptr<ZTLayer>& layer, int32_t dx, int32_t dy);
// The source's ruler objects and special rulers copied to the destination, at the same canvas place.
void CopyLayerRulers(const std::shared_ptr<ZTLayer>& destination, const std::shared_ptr<ZTLayer>& source);
// Drops parameter 600; its lists are reported removed, so that a save drops their rows.
void RemoveLayerRulerVectors(const std::shared_ptr<ZTLayer>& layer);
// Drops parameter 601; its rows and its rulers' are reported removed.
void RemoveLayerSpecialRulers(const std::shared_ptr<ZTLayer>& layer);
// The frame shapes of a comic frame folder (or frame layer) become ruler objects of the ruler layer, at
// the same canvas place. False when the frame layer has no frame shapes.
bool CopyComicFrameIntoRuler(const std::shared_ptr<ZTLayer>& ruler, const std::shared_ptr<ZTLayer>& frame);
// The source's rulers, special rulers and frame shapes join the destination's, at the same canvas place; the range
// follows the precedence 0, then 1, then 2.
void MergeRulerLayer(const std::shared_ptr<ZTLayer>& destination, const std::shared_ptr<ZTLayer>& source);

} // namespace Zantor
