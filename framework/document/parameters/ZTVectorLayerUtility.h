#pragma once
// Layers that hold vector data (layer parameter 20: plain vector, balloon and mask layers) and the canvas's
// brush-style manager (canvas parameter 10): the Layer columns of the manager's kind and its three object
// lists, the Canvas column of the brush-style manager, copies of both, and the vector drawing routine.
#include <cstdint>
#include <memory>

#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZTProjectParameterFactory.h"

namespace Zantor {

class ZTBrushStyleManager;
class ZTVectorManager;

class ZTVectorLayerUtility : public ZTProjectParameterFactory {
public:
    // A non-zero flag marks the layers read with vector data (attribute bit 2), overlays excepted.
    explicit ZTVectorLayerUtility(int32_t flag);
    ~ZTVectorLayerUtility() override;

    // The vector-layer table goes into the layer table's vector slot.
    void RegisterLayerOperations(SLayerOperationTable* table) override;
    void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) override;
    // Only with write-all.
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                              bool writeAll) override;
    void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                             std::shared_ptr<void> extra) override;
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) override;
    // The destination gets a brush-style manager of its own when the source has one; the styles stay.
    void CopyCanvasParameters(std::shared_ptr<ZTCanvas> destination, std::shared_ptr<ZTCanvas> source,
                              bool removeAbsent) override;
    // Only for a fully loaded canvas.
    void WriteCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                               std::shared_ptr<void> extra) override;
    // A non-zero value reads nothing.
    bool ReadCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB* db, ZTDBTableRow* row, int32_t value,
                              std::shared_ptr<void> second, std::shared_ptr<void> third) override;
    // The canvas's state changes reach the brush-style steps below.
    bool CompleteCanvasLoad(std::shared_ptr<ZTCanvas> canvas, std::shared_ptr<void> extra) override;
    void ReleaseCanvasRuntimeData(std::shared_ptr<ZTCanvas> canvas) override;
    void SuspendCanvasRuntimeData(std::shared_ptr<ZTCanvas> canvas) override;
    void DeclareCanvasParameters(std::shared_ptr<ZTElementScheme> scheme) override;
    void ResumeCanvasRuntimeData(std::shared_ptr<ZTCanvas> canvas) override;

    // The canvas's brush-style manager: its loaded elements go once the canvas is open (answers true); its
    // graph data is released when the canvas unloads to storage mode 0 or 1, and to mode 2, which also
    // drops the manager from the canvas; its modified marks are cleared on the reset. Without a manager
    // each does nothing.
    bool ClearBrushStyleLists(const std::shared_ptr<ZTCanvas>& canvas);
    void ReleaseBrushStyles(const std::shared_ptr<ZTCanvas>& canvas);
    void RefreshBrushStyles(const std::shared_ptr<ZTCanvas>& canvas);
    void ResetBrushStyles(const std::shared_ptr<ZTCanvas>& canvas);
    void FillServiceTable(SLayerOperationTable* table);

    // Installs the drawing routine a layer's stored DrawToRenderOffscreenType names; the result is unused.
    virtual int32_t InstallDrawRoutine(std::shared_ptr<ZTLayer> layer, int32_t code);

private:
    int32_t m_flag;
};

std::shared_ptr<ZTVectorManager> GetLayerVectorManager(const std::shared_ptr<ZTLayer>& layer);
void SetLayerVectorManager(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVectorManager>& manager);
bool IsVectorLayer(const std::shared_ptr<ZTLayer>& layer);
std::shared_ptr<ZTBrushStyleManager> GetCanvasBrushStyleManager(const std::shared_ptr<ZTCanvas>& canvas);
// Makes one for a canvas that has none.
void EnsureCanvasBrushStyleManager(const std::shared_ptr<ZTCanvas>& canvas);
// The depth of a vector or balloon layer's render image on a canvas of channelBytes: the brush kernels draw
// at one byte, and the composite widens the layer's picture to the canvas's depth.
int32_t VectorImageChannelBytes(int32_t channelBytes);
// A plain vector layer (kind 0) of the canvas with its render image (at VectorImageChannelBytes), drawn from
// its objects (type 10); the caller puts it into the layer tree.
std::shared_ptr<ZTLayer> CreateVectorLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height,
                                           const SLayerColorType& colorType, int32_t channelBytes,
                                           int32_t thumbnailWidth, int32_t thumbnailHeight,
                                           const std::weak_ptr<ZTBrushStyleManager>& brushStyles);

} // namespace Zantor
