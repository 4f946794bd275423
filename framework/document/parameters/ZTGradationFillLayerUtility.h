#pragma once
// Gradation fill layers: the record under layer parameter 800 and its column "GradationFillInfo", the
// kind's render operations, which draw the record block by block into the render offscreen or, while the
// layer moves and on reduced levels, straight into the level at its scale, and the thumbnail. A record in
// single-colour mode draws nothing: its blocks read as the render offscreen's initial colour.
#include <cstdint>
#include <memory>

#include "framework/document/parameters/ZTProjectParameterFactory.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTGradationFillInfo;
class ZTProgress;
class ZTVOffscreen;

class ZTGradationFillLayerUtility : public ZTProjectParameterFactory {
public:
    void RegisterLayerOperations(SLayerOperationTable* table) override;
    void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) override;
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                              bool writeAll) override;
    void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                             std::shared_ptr<void> extra) override;
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) override;
};

void RegisterGradationFillLayerUtility();

// IsGradationFillLayer is the common factory's (ZTProjectCommonParameterFactory.h).
std::shared_ptr<ZTGradationFillInfo> GetGradationFillInfo(const std::shared_ptr<ZTLayer>& layer);
int32_t IsGradationFillSingleColor(const std::shared_ptr<ZTLayer>& layer);
// A single-colour gradation fill or a monochrome fill.
bool IsSingleColorFillLayer(const std::shared_ptr<ZTLayer>& layer);
// A gradation fill layer in single-colour mode (the variant that draws as a plain fill).
bool IsGradationFillVariant(const std::shared_ptr<ZTLayer>& layer);
// Black unless IsSingleColorFillLayer.
ZTRGBColor GetFillLayerColor(const std::shared_ptr<ZTLayer>& layer);
ZTRGBColor GetGradationFillSingleColor(const std::shared_ptr<ZTLayer>& layer);
bool IsGradationFillMoveTarget(const std::shared_ptr<ZTLayer>& layer);
// After an edit of the record: the initial colour, the pixels and the canvas follow.
void UpdateGradationFillLayer(const std::shared_ptr<ZTLayer>& layer);
void ResetGradationFillPixels(const std::shared_ptr<ZTLayer>& layer);
void RefreshGradationFillLayer(const std::shared_ptr<ZTLayer>& layer);
// Draws the record into the rectangle's stale blocks of the offscreen, whose (0, 0) lies at origin.
void DrawGradationFillBlocks(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVOffscreen>& offscreen,
                             const SRect& rect, const SPoint& origin, double scale,
                             const std::shared_ptr<ZTProgress>& progress);
std::shared_ptr<ZTLayer> BuildGradationFillLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height);
std::shared_ptr<ZTLayer> NewGradationFillLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height,
                                               int32_t thumbnailWidth, int32_t thumbnailHeight);
uint32_t DrawGradationFillThumbnail(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVOffscreen>& offscreen,
                                    const SRect& rect, uint32_t keepAspect, int32_t canvasWidth, int32_t canvasHeight,
                                    int32_t background);

// Render operations.
void GradationFillDrawToRenderOffscreen(std::shared_ptr<ZTLayer> layer, SRect rect, std::shared_ptr<ZTProgress> progress);
void GradationFillDrawToRenderMipmap(std::shared_ptr<ZTLayer> layer, SRect rect, int32_t level);
uint32_t GradationFillMoveOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t dx, int32_t dy, uint32_t end,
                                          uint32_t& changed);
uint32_t GradationFillFixOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t dx, int32_t dy, uint32_t& changed,
                                         std::shared_ptr<ZTProgress> progress);
uint32_t GradationFillRenderBoundForLayerMove(std::shared_ptr<ZTLayer> layer, int32_t width, int32_t height,
                                              const SPoint& move, const SRect& rect, const SPoint& grow, SRect& out);
uint32_t GradationFillDrawRenderThumbnail(std::shared_ptr<ZTLayer> layer, std::shared_ptr<ZTVOffscreen> offscreen,
                                          SRect rect, uint32_t keepAspect, int32_t canvasWidth, int32_t canvasHeight);

bool IsRectInsideRect(const SRect& a, const SRect& b);

} // namespace Zantor
