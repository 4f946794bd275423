#pragma once
// The small calculations an image export of a canvas makes: which layers it hides, the scale that fits
// the requested size, the renderer's export options, whether the size changes and the mark flags.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTCanvas;
class ZTCanvasImageExporter;
class ZTColorManagement;
class ZTColorManagementInfoset;
class ZTLayer;
class ZTRender;
struct SImageExportSettings;

// 1 when the export hides the layer while it renders.
int32_t ExportLayerFilter(const SImageExportSettings& settings, const std::shared_ptr<ZTLayer>& layer, int32_t extra);
// The mark flag word of the trim marks and outlines.
uint32_t GetExportRenderFlags(const SImageExportSettings& settings, uint32_t& flags);
// 1 when the export changes the canvas's size or resolution.
int32_t IsExportResized(const SImageExportSettings& settings, const std::shared_ptr<ZTCanvas>& canvas);
// 1 unchanged, 2 enlarging, 4 reducing (only when the settings tell them apart).
int32_t GetExportScaleDirection(const std::shared_ptr<ZTCanvas>& canvas, const SImageExportSettings& settings);
// The scale that fits the exported area into the requested box, and the canvas's size at it in pixels
// (not rounded).
void ComputeExportScale(const SImageExportSettings& settings, const std::shared_ptr<ZTCanvas>& canvas,
                        double& width, double& scale, double& height);
SRectD GetCanvasPixelRect(const std::shared_ptr<ZTCanvas>& canvas);
// The output box's height in pixels, rounded; 0 for a job without settings.
int32_t GetExportHeightInPixels(const ZTCanvasImageExporter& job);
// The progress steps of a job's page: one per band of 256 rows; 0 without settings.
int32_t GetExportStepCount(const ZTCanvasImageExporter& job);
void SetUpRenderForExport(const SImageExportSettings& settings, int32_t depth, ZTRender& render, int32_t layout);
// The colour management a CMYK export converts with: the given one when it pairs RGB and CMYK (either
// order), else a new one prepared from the colour settings' RGB and CMYK profiles; the given one is left
// as it is.
std::shared_ptr<ZTColorManagement> GetExportColorManagement(const std::shared_ptr<ZTColorManagement>& given,
                                                            const std::shared_ptr<ZTColorManagementInfoset>& colorSettings);

} // namespace Zantor
