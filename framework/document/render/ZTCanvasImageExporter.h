#pragma once
// One image export of a canvas: the layers the export leaves out are hidden while it lasts, each page is
// rendered strip by strip into a new image at the settings' size, scale, rotation and area, a two-page
// spread is exported page by page and joined, then the colour mode is applied. Every layer hidden is
// shown again however the export ends.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTCanvas;
class ZTColorManagementInfoset;
class ZTLayer;
class ZTProgress;
class ZTVOffscreen;
struct SImageExportSettings;

struct SLayerVisibilityRecord {
    std::shared_ptr<ZTLayer> layer;
    int32_t wasVisible = 0;
};

class ZTCanvasImageExporter {
public:
    ZTCanvasImageExporter(const std::shared_ptr<ZTCanvas>& canvas, const std::shared_ptr<ZTCanvas>& layerCanvas,
                          const SImageExportSettings* settings, int32_t marksOption, const ZTRGBColor& markColor,
                          const ZTString& formatName);
    ~ZTCanvasImageExporter();
    ZTCanvasImageExporter(const ZTCanvasImageExporter&) = delete;
    ZTCanvasImageExporter& operator=(const ZTCanvasImageExporter&) = delete;

    // Empty when cancelled or when there is nothing to export.
    std::shared_ptr<ZTVOffscreen> Run(const std::shared_ptr<ZTColorManagementInfoset>& colorManagement,
                                      const std::shared_ptr<ZTProgress>& progress);
    std::shared_ptr<ZTVOffscreen> ExportPage(const std::shared_ptr<ZTColorManagementInfoset>& colorManagement,
                                             const std::shared_ptr<ZTProgress>& progress);

    uint32_t GetOpaqueBackground() const { return m_opaqueBackground; }
    const std::vector<SLayerVisibilityRecord>& GetHiddenLayers() const { return m_hiddenLayers; }
    const std::shared_ptr<SImageExportSettings>& GetSettings() const { return m_settings; }

private:
    void UpdateFormatOptionFlag(const ZTString& formatName);

    std::shared_ptr<ZTCanvas> m_canvas;
    std::shared_ptr<ZTCanvas> m_layerCanvas;
    std::shared_ptr<SImageExportSettings> m_settings;
    ZTString m_formatName;
    uint32_t m_opaqueBackground = 0;
    int32_t m_marksOption = 0;
    ZTRGBColor m_markColor;
    std::vector<SLayerVisibilityRecord> m_hiddenLayers;
};

// The core export of one page; empty when cancelled.
std::shared_ptr<ZTVOffscreen> ExportCanvasPage(const std::shared_ptr<ZTCanvas>& canvas,
                                               const SImageExportSettings& settings, int32_t marksOption,
                                               const ZTRGBColor& markColor, uint32_t opaqueBackground,
                                               const std::shared_ptr<ZTColorManagementInfoset>& colorManagement,
                                               const std::shared_ptr<ZTProgress>& progress);
// The strips an image is rendered in: one rectangle per row of its blocks, in the block getter's order.
std::vector<SRect> ExportStripsOf(ZTVOffscreen& image);
// The exported area of the settings in canvas pixels: the page, a crop-frame rectangle or the caller's.
SRectD ExportAreaRect(const std::shared_ptr<ZTCanvas>& canvas, const SImageExportSettings& settings);
// The rectangle that centres the page on the output: the crop frame's trim rectangle.
SRectD ExportTrimRect(const std::shared_ptr<ZTCanvas>& canvas, const SImageExportSettings& settings);

} // namespace Zantor
