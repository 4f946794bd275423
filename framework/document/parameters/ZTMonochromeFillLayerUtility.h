#pragma once
// Monochrome fill layers: one colour over the canvas that needs no pixel storage (the render offscreen's
// initial colour is the fill colour), the record under layer parameter 900 and its column
// "MonochromeFillInfo", the kind's render operations, and the plug-in entries that make such layers.
// A fill in draw-colour mode takes the layer's main draw colour and is written straight into the
// composite by its special render.
#include <cstdint>
#include <memory>

#include "framework/document/parameters/ZTProjectParameterFactory.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/raster/ZTVInitColorData.h"

namespace Zantor {

class ZTBlockRender;
class ZTMipmap;
class ZTMonochromeFillInfo;
class ZTProgress;
class ZTVOffscreen;
class ZTVOffscreenAccessor;
class ZTWrapLayer;

class ZTMonochromeFillLayerUtility : public ZTProjectParameterFactory {
public:
    void RegisterLayerOperations(SLayerOperationTable* table) override;
    void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) override;
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                              bool writeAll) override;
    void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                             std::shared_ptr<void> extra) override;
    // Shared with the selection layers: the mipmap tables, "MonochromeFillInfo" and the selection columns,
    // each declared once however many factories run it.
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) override;
    // False for a fill in draw-colour mode.
    bool IsLayerDrawable(std::shared_ptr<ZTLayer> layer) override;

    // The declaring step both factories run.
    static void DeclareFillAndSelectionColumns(const std::shared_ptr<ZTElementScheme>& scheme);
};

void RegisterMonochromeFillLayerUtility();

// The initial-colour record of a fill showing the colour: opaque, blue, green and red at full scale.
ZTVInitColorData FillInitColor(const ZTRGBColor& color);

std::shared_ptr<ZTMonochromeFillInfo> GetMonochromeFillInfo(const std::shared_ptr<ZTLayer>& layer);
int32_t IsMonochromeFillDrawColorMode(const std::shared_ptr<ZTLayer>& layer);
// The main draw colour in draw-colour mode, else the record's; all zero without a record.
ZTRGBColor GetMonochromeFillColor(const std::shared_ptr<ZTLayer>& layer);
void SetMonochromeFillColor(const std::shared_ptr<ZTLayer>& layer, const ZTRGBColor& color);
std::shared_ptr<ZTLayer> BuildMonochromeFillLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height,
                                                  int32_t drawColor);
// In draw-colour mode, with its thumbnails sized and drawn.
std::shared_ptr<ZTLayer> NewMonochromeFillLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height,
                                                int32_t thumbnailWidth, int32_t thumbnailHeight);

// Render operations.
void MonochromeFillDrawToRenderOffscreen(std::shared_ptr<ZTLayer> layer, SRect rect, std::shared_ptr<ZTProgress> progress);
void MonochromeFillDrawToRenderMipmap(std::shared_ptr<ZTLayer> layer, SRect rect, int32_t level);
void MonochromeFillSpecialRender(std::shared_ptr<ZTLayer> layer, SRect rect, int32_t opacity,
                                 ZTVOffscreenAccessor& target, ZTBlockRender& render, double scale, int32_t,
                                 uint32_t, uint32_t, std::shared_ptr<ZTMipmap> mipmap);
uint32_t MonochromeFillDrawRenderThumbnail(std::shared_ptr<ZTLayer> layer, std::shared_ptr<ZTVOffscreen> offscreen,
                                           SRect rect, uint32_t, int32_t, int32_t);
// The thumbnail of fill and adjustment layers, drawn by the layer's own thumbnail operation.
void FillLayerSetRenderThumbnailInfo(std::shared_ptr<ZTLayer> layer);
// Marks the rectangle's blocks up to date without drawing: they read as the initial colour.
void MarkRenderBlocksUpToDate(const std::shared_ptr<ZTVOffscreen>& offscreen, const SRect& rect,
                              const std::shared_ptr<ZTProgress>& progress);

// Plug-in entries; colours at full scale.
ZTWrapLayer* CreateMonochromeFillLayer(ZTWrapLayer* parent, int32_t index, const char16_t* name,
                                            int32_t nameLength, uint32_t red, uint32_t green, uint32_t blue);
ZTWrapLayer* CreateDefaultMonochromeFillLayer(ZTWrapLayer* parent, int32_t index);

} // namespace Zantor
