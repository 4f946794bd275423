#pragma once
// Selection layers: an alpha-only render offscreen holding a selection area, shown tinted in a fixed
// green and never drawn on. The factory keeps the mark (layer parameter 1200) and the quick-mask state in
// the columns "SelectAreaLayerInfo" and "SelectAreaQuickMask" (declared by the monochrome fill factory's
// declaring step, which both run), installs the thumbnail preparation and fills the plug-in entry that
// makes selection layers. The three offset operations here are the plain ones other kinds install.
#include <cstdint>
#include <memory>

#include "framework/document/parameters/ZTProjectParameterFactory.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTProgress;
class ZTWrapLayer;

class ZTSelectAreaLayerUtility : public ZTProjectParameterFactory {
public:
    void RegisterLayerOperations(SLayerOperationTable* table) override;
    void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) override;
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                              bool writeAll) override;
    void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                             std::shared_ptr<void> extra) override;
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) override;
    // False for any layer carrying parameter 1200.
    bool IsLayerDrawable(std::shared_ptr<ZTLayer> layer) override;
};

void RegisterSelectAreaLayerUtility();

// The selection colour, 8-bit (0, 128, 0).
const ZTRGBColor& SelectAreaColor();
std::shared_ptr<ZTLayer> BuildSelectAreaLayer(const std::shared_ptr<ZTCanvas>& canvas);
// The selection colour and thumbnail; with rename, the default name of a selection layer.
void ApplySelectAreaStyle(const std::shared_ptr<ZTLayer>& layer, int32_t rename);
void SelectAreaSetRenderThumbnailInfo(std::shared_ptr<ZTLayer> layer);

// The plain offset operations: the layer's own move, fix and move bound.
uint32_t DefaultMoveOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t x, int32_t y, uint32_t word, uint32_t& out);
uint32_t DefaultFixOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t x, int32_t y, uint32_t& out,
                                   std::shared_ptr<ZTProgress> progress);
uint32_t DefaultRenderBoundForLayerMove(std::shared_ptr<ZTLayer> layer, int32_t x, int32_t y, const SPoint& move,
                                        const SRect& rect, const SPoint& grow, SRect& out);

// The plug-in entry: a selection layer in the folder (appended for a negative index); sizes of 0 take the
// canvas's. Null when the parent is no folder or refuses the child.
ZTWrapLayer* CreateSelectAreaLayer(ZTWrapLayer* parent, int32_t index, const char16_t* name, int32_t nameLength,
                                   int32_t width, int32_t height);

} // namespace Zantor
