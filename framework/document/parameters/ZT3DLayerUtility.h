#pragma once
// 3D layers as layer parameters: each layer's 3D manager (400, a row of "Manager3D" linked from the layer's
// "Manager3D"), the canvas's model data loader (canvas 400, a row of "ModelData3D" that carries the model
// files of every 3D layer through saving and opening), and the hooks that render a layer's pixels from its
// scene on demand, in 512 x 512 tiles.
#include <cstdint>
#include <memory>

#include "framework/document/parameters/ZTProjectParameterFactory.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZT3DManager;
class ZT3DModelDataLoader;
class ZTProgress;
class ZTVOffscreen;

class ZT3DLayerUtility : public ZTProjectParameterFactory {
public:
    // A source without a manager takes the destination's away only when absent parameters are removed.
    void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) override;
    // Whatever the write-all switch: the link, and then the manager's own record.
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                              bool writeAll) override;
    void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                             std::shared_ptr<void> extra) override;
    int32_t GetLayerItemCount(std::shared_ptr<ZTLayer> layer) override;
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) override;
    // The destination gets an empty loader of its own; the source's content is not copied.
    void CopyCanvasParameters(std::shared_ptr<ZTCanvas> destination, std::shared_ptr<ZTCanvas> source,
                              bool removeAbsent) override;
    // Gathers the kept items and every manager's model data into the loader, writes it and empties it again.
    void WriteCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                               std::shared_ptr<void> extra) override;
    bool ReadCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB* db, ZTDBTableRow* row, int32_t value,
                              std::shared_ptr<void> second, std::shared_ptr<void> third) override;
    // Hands every manager its models; false when a progress given as extra is cancelled meanwhile.
    bool CompleteCanvasLoad(std::shared_ptr<ZTCanvas> canvas, std::shared_ptr<void> extra) override;
    void ReleaseCanvasRuntimeData(std::shared_ptr<ZTCanvas> canvas) override;
    void DeclareCanvasParameters(std::shared_ptr<ZTElementScheme> scheme) override;
};

void Register3DLayerUtility();

std::shared_ptr<ZT3DManager> GetLayer3DManager(const std::shared_ptr<ZTLayer>& layer);
std::shared_ptr<ZT3DModelDataLoader> GetCanvas3DModelDataLoader(const std::shared_ptr<ZTCanvas>& canvas);

// Walks the tree from root (the layer, then its children in order); false at the first cancel.
bool StoreLayer3DModelData(const std::shared_ptr<ZTLayer>& root, const std::shared_ptr<ZT3DModelDataLoader>& loader,
                           const std::shared_ptr<ZTProgress>& progress);
bool ApplyLayer3DModelData(const std::shared_ptr<ZTLayer>& root, const std::shared_ptr<ZT3DModelDataLoader>& loader,
                           const std::shared_ptr<ZTProgress>& progress);

// The hooks of the kind.
void Layer3DDrawToRenderOffscreen(std::shared_ptr<ZTLayer> layer, SRect area, std::shared_ptr<ZTProgress> progress);
void Layer3DDrawToRenderMipmap(std::shared_ptr<ZTLayer> layer, SRect area, int32_t level);
uint32_t Layer3DMoveOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t width, int32_t height, uint32_t word,
                                    uint32_t& changed);
uint32_t Layer3DFixOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t width, int32_t height, uint32_t& changed,
                                   std::shared_ptr<ZTProgress> progress);

// Renders the stale blocks of an area of the image from the layer's scene; nothing without a manager or
// without a current 3D operation, so the area is asked for again later.
void RenderLayer3DIntoImage(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVOffscreen>& image,
                            SRect area, double scale, const std::shared_ptr<ZTProgress>& progress);
// The 512 x 512 tile, aligned to multiples of 512, that holds a block.
SRect Layer3DTileRect(const SRect& block);
// The view's canvas rectangle fitted to a canvas of width x height, the frustum scaled with it; nothing
// for a view of no width or height.
void FitLayer3DViewToCanvas(const std::shared_ptr<ZTLayer>& layer, int32_t width, int32_t height);
// Copies a rectangle with its rows upside down (source row k to target row height - 1 - k); where the
// source has no block the target gets alpha 0 and colour bytes 255. False when either image cannot be
// opened or their layouts differ.
bool CopyRectFlippedVertically(ZTVOffscreen* target, int32_t x, int32_t y, int32_t width, int32_t height,
                               ZTVOffscreen* source, int32_t sourceX, int32_t sourceY);

} // namespace Zantor
