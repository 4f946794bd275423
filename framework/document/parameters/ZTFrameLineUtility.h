#pragma once
// The crop frame's parameters: the canvas frame (its "CropFrame" columns of the Canvas row) with its shown
// flag, and a layer's own frame kept as one record in the Layer column "CropFrame".
#include <cstdint>
#include <memory>

#include "framework/document/canvas/ZTCropFrame.h"
#include "framework/document/parameters/ZTProjectParameterFactory.h"
#include "framework/foundation/ZTData.h"

namespace Zantor {

class ZTFrameLineUtility : public ZTProjectParameterFactory {
public:
    void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) override;
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                              bool writeAll) override;
    void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                             std::shared_ptr<void> extra) override;
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) override;
    void CopyCanvasParameters(std::shared_ptr<ZTCanvas> destination, std::shared_ptr<ZTCanvas> source,
                              bool removeAbsent) override;
    void WriteCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                               std::shared_ptr<void> extra) override;
    bool ReadCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB* db, ZTDBTableRow* row, int32_t value,
                              std::shared_ptr<void> second, std::shared_ptr<void> third) override;
    void DeclareCanvasParameters(std::shared_ptr<ZTElementScheme> scheme) override;
    void RegisterCanvasOperations(SCanvasOperationTable* table) override;
};

void RegisterFrameLineUtility();

// The layer record: 184 bytes, big-endian. Reading a shorter record throws ZTDBException.
constexpr int32_t kCropFrameRecordSize = 184;
std::shared_ptr<ZTData> WriteCropFrameRecord(const ZTCropFrame& frame);
std::shared_ptr<ZTCropFrame> ReadCropFrameRecord(const ZTData& data);

std::shared_ptr<ZTCropFrame> GetCanvasCropFrame(const std::shared_ptr<ZTCanvas>& canvas);
uint32_t IsCanvasCropFrameShown(const std::shared_ptr<ZTCanvas>& canvas);
// A frame in the settings' width unit, stored on the canvas and shown.
std::shared_ptr<ZTCropFrame> CreateCanvasCropFrame(const std::shared_ptr<ZTCanvas>& canvas,
                                                   const SCropFrameSettings& settings, uint32_t flags);
void SetCanvasCropFrameCopy(const std::shared_ptr<ZTCanvas>& canvas, const ZTCropFrame& frame);
// The plug-ins' frame set-up: unit codes outside 0 to 8 mean pixels; the frame ends in the canvas's unit.
// spreadFlag is the canvas wrapper's flag word.
void SetCanvasCropFrame(const std::shared_ptr<ZTCanvas>& canvas, uint32_t spreadFlag, int32_t unit, double width,
                        double height, double bleed, double innerWidth, double innerHeight, double innerOffsetX,
                        double innerOffsetY, int32_t finishedSize, int32_t merge, double mergeBleed);

} // namespace Zantor
