#pragma once
// Image-material layers as layer parameters: the placement record (100, the blob "ResizableImageInfo"),
// the untransformed image as a mipmap of its own (110, linked from "ResizableOriginalMipmap"), the source
// offset (111, never stored) and the black index (112, "ResizableBlackIndex"), with the move hooks such a
// layer carries.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/document/parameters/ZTProjectParameterFactory.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTMipmap;
class ZTProgress;
class ZTResizableImageInfo;
class ZTVOffscreen;

class ZTResizableLayerUtility : public ZTProjectParameterFactory {
public:
    // Records are cloned; the image pixels are copied into a mipmap of the destination's own.
    void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) override;
    // The columns only with write-all; the image mipmap writes its own records either way.
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                              bool writeAll) override;
    void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                             std::shared_ptr<void> extra) override;
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) override;
    // The reduced levels of the image mipmap are emptied; level 0 is the stored image and stays.
    void InvalidateLayerCaches(std::shared_ptr<ZTLayer> layer) override;
    // The image-material function table into its slot.
    void RegisterLayerOperations(SLayerOperationTable* table) override;
};

void RegisterResizableLayerUtility();

// The kind codes this kind stores for its hooks.
constexpr int32_t kResizableDrawCode = 20;
constexpr int32_t kResizableMoveCode = 10;

// The six hooks of an image-material layer with their codes.
void InstallResizableRenderHooks(const std::shared_ptr<ZTLayer>& layer);
// The render images' pixels dropped, every level stale; Refresh also reports the whole image changed.
void ResetResizableRenderImage(const std::shared_ptr<ZTLayer>& layer);
void RefreshResizableRenderImage(const std::shared_ptr<ZTLayer>& layer);
// The thumbnail draws from the image mipmap of a plain image-material layer, else the render mipmap.
void ResizableSetRenderThumbnailInfo(std::shared_ptr<ZTLayer> layer);
uint32_t ResizableMoveOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t dx, int32_t dy, uint32_t flag,
                                      uint32_t& result);
uint32_t ResizableFixOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t x, int32_t y, uint32_t& result,
                                     std::shared_ptr<ZTProgress> progress);
// A tiled layer may show anywhere: the whole canvas.
uint32_t ResizableRenderBoundForLayerMove(std::shared_ptr<ZTLayer> layer, int32_t width, int32_t height,
                                          const SPoint& origin, const SRect& rect, const SPoint& delta, SRect& result);

bool IsPlainResizableImageLayer(const std::shared_ptr<ZTLayer>& layer);
// Tiling flags set and the layer's selection test holding.
bool IsTiledResizableImageLayer(const std::shared_ptr<ZTLayer>& layer);
std::shared_ptr<ZTResizableImageInfo> GetLayerResizableImageInfo(const std::shared_ptr<ZTLayer>& layer);
std::shared_ptr<ZTMipmap> GetLayerImageMipmap(const std::shared_ptr<ZTLayer>& layer);
std::shared_ptr<ZTVOffscreen> GetLayerImageBaseLevel(const std::shared_ptr<ZTLayer>& layer);
// (0, 0) when the layer has no offset of its own.
SPoint GetLayerImageOffset(const std::shared_ptr<ZTLayer>& layer);
int32_t GetResizableUseTiling(const std::shared_ptr<ZTLayer>& layer);
// 1 even-period shift, 2 the other pattern, 0 none.
int32_t GetResizableTilingPattern(const std::shared_ptr<ZTLayer>& layer);
// 0 both ways (or none), 1 only across, 2 only down.
int32_t GetResizableTilingDirection(const std::shared_ptr<ZTLayer>& layer);

// Kinds 0 and 1 only: the scales times 100 and the rotation in degrees.
bool GetResizableScaleXPercent(const std::shared_ptr<ZTLayer>& layer, double& out);
bool GetResizableScaleYPercent(const std::shared_ptr<ZTLayer>& layer, double& out);
bool GetResizableRotation(const std::shared_ptr<ZTLayer>& layer, double& out);
// The record's placement rectangle (ZTResizableImageInfo::GetPlacementRect); out untouched when false.
bool GetResizableImageRect(const std::shared_ptr<ZTLayer>& layer, SRect& out);
// The bounds of the record's grid; the record has the one outline, so every mode gives it.
bool GetResizableOutlineBounds(const std::shared_ptr<ZTLayer>& layer, int32_t mode, SRect& out);
// The four corners of an untiled 2 x 2 record, clockwise from top-left.
void GetResizableCorners(const std::shared_ptr<ZTLayer>& layer, std::vector<SPointD>& out);

} // namespace Zantor
