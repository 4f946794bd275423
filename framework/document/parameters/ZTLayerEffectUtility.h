#pragma once
// Layer effects as layer parameters: the effect record (300, stored as the blob "LayerEffectInfo") and the
// attached switch (301, "LayerEffectAttached"). A layer read with the switch off keeps its record as data.
#include <cstdint>
#include <memory>

#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZTProjectParameterFactory.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTLayer;
struct SLayerEffectRenderRequest;

class ZTLayerEffectUtility : public ZTProjectParameterFactory {
public:
    // effectLayers: a layer read attached gets run-time attribute bit 2; lineEffectLayers: likewise a
    // layer whose read record has its line effect on.
    ZTLayerEffectUtility(int32_t effectLayers, int32_t lineEffectLayers);

    void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) override;
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                              bool writeAll) override;
    // A cut record throws from here; the switch may already be set, the record is not.
    void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                             std::shared_ptr<void> extra) override;
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) override;
    // Brings every record's mask switch in line with the layer's effect range and its tone output mode
    // to the process-wide one; a record changed that way counts as a change of its layer. Always true.
    bool CompleteCanvasLoad(std::shared_ptr<ZTCanvas> canvas, std::shared_ptr<void> extra) override;
    // The three effect entries of the plug-ins' layer table.
    void RegisterLayerOperations(SLayerOperationTable* table) override;

private:
    int32_t m_effectLayers;
    int32_t m_lineEffectLayers;
};

// Also sets the process-wide tone output mode to 0.
void RegisterLayerEffectUtility(int32_t effectLayers, int32_t lineEffectLayers);
int32_t GetProcessToneOutputMode();

// The code under which the effect render operations are stored.
constexpr int32_t kLayerEffectRenderCode = 10;

// ---- a layer's effects ----
// Record (made when missing), switch 1 and the six render operations; true when the record was made.
bool AttachLayerEffect(const std::shared_ptr<ZTLayer>& layer);
// The source's record and switch onto the destination, with the render operations when it was attached.
void CopyLayerEffect(const std::shared_ptr<ZTLayer>& destination, const std::shared_ptr<ZTLayer>& source);
void SetLayerEdgeEnabled(const std::shared_ptr<ZTLayer>& layer, uint32_t on);
void SetLayerToneEnabled(const std::shared_ptr<ZTLayer>& layer, uint32_t on, double resolution);
void SetLayerToneDotKind(const std::shared_ptr<ZTLayer>& layer, int32_t value);
void SetLayerToneAreaKind(const std::shared_ptr<ZTLayer>& layer, int32_t value);
void CloneLayerEffectCaches(const std::shared_ptr<ZTLayer>& layer, SEffectRenderMipmapSet& set);
// Each brings its cache in line and keeps the layer's effect flags with the record.
void UpdateLayerEdgeCache(const std::shared_ptr<ZTLayer>& layer);
void UpdateLayerLineCache(const std::shared_ptr<ZTLayer>& layer);
void UpdateLayerToneCache(const std::shared_ptr<ZTLayer>& layer);
void SetLayerLineUpperMipmap(const std::shared_ptr<ZTLayer>& layer, uint32_t on);
// True when it changed the record's tone output mode to the process-wide one.
bool ResetLayerToneOutputMode(const std::shared_ptr<ZTLayer>& layer);
// The line, edge and tone passes of one request, each at the level its drawing-mipmap entry gives.
void RenderLayerEffects(const std::shared_ptr<ZTLayer>& layer, const SLayerEffectRenderRequest& request,
                        const SEffectRenderMipmapSet& set);

// ---- the render operations stored under code 10 ----
uint32_t LayerEffectLayerRender(std::shared_ptr<ZTLayer> layer, std::shared_ptr<ZTMipmap> mipmap, uint32_t a, int32_t b,
                                ZTVOffscreenAccessor& accessor, ZTBlockRender& render, ZTVOffscreen* destination,
                                const SRect& destinationRect, const SPoint& destinationPoint, ZTVOffscreen* source,
                                const SRect& sourceRect, const SPoint& sourcePoint, uint32_t c, int32_t d,
                                int32_t mode, uint32_t e, uint32_t f, uint32_t useFirst, const ZTRGBColor& first,
                                uint32_t useSecond, const ZTRGBColor& second, uint32_t g,
                                const SEffectRenderMipmapSet& set);
void LayerEffectRender(std::shared_ptr<ZTLayer> layer, std::shared_ptr<ZTMipmap> mipmap, SRect rect, int32_t level,
                       uint32_t flags, const SEffectRenderMipmapSet& set);
SRect LayerEffectReferArea(std::shared_ptr<ZTLayer> layer, SRect rect, int32_t level);
SRect LayerEffectSetUpdateRect(std::shared_ptr<ZTLayer> layer, SRect rect);
void LayerEffectOffscreenFix(std::shared_ptr<ZTLayer> layer, int32_t x, int32_t y, uint32_t done);
void LayerEffectOffscreenMove(std::shared_ptr<ZTLayer> layer, int32_t x, int32_t y, uint32_t done);
void InstallLayerEffectRenderOperations(const std::shared_ptr<ZTLayer>& layer);

} // namespace Zantor
