#pragma once
// Text layers as layer parameters: the text data (200, a ZTTextLayerManager) in seven Layer columns, the
// text objects' images as image elements of the project, the three text render hooks (codes 40, 40, 50)
// and the process-wide text lock every drawing of text holds.
#include <cstdint>
#include <memory>

#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZTProjectParameterFactory.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTCriticalSection;
class ZTProgress;
class ZTResizableImageInfo;
class ZTTextLayerManager;
class ZTTextLayout;
class ZTTextObject;
class ZTVOffscreen;

// A text object laid out for drawing through a placement transform: the layout and where its origin lies
// from the top-left corner of the object's box.
struct SPlacedTextLayout {
    std::shared_ptr<ZTTextLayout> layout;
    int32_t x = 0, y = 0;
};

class ZTTextLayerUtility : public ZTProjectParameterFactory {
public:
    ZTTextLayerUtility() = default;
    // Lets the process-wide text lock go.
    ~ZTTextLayerUtility() override;

    void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) override;
    // Only with write-all: the text objects' images become elements of the file first.
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                              bool writeAll) override;
    void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                             std::shared_ptr<void> extra) override;
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) override;
    // Empties the blocks of every text object's image its object can draw again and marks its content
    // stale, so that the next drawing or save draws it anew; the images stay attached.
    void InvalidateLayerCaches(std::shared_ptr<ZTLayer> layer) override;
    // The text layers' plug-in table.
    void RegisterLayerOperations(SLayerOperationTable* table) override;
    // Stamps objects laid out by another engine with this one's mode and lays their layers out again.
    bool CompleteCanvasLoad(std::shared_ptr<ZTCanvas> canvas, std::shared_ptr<void> extra) override;
};

// Makes the text lock when there is none.
void RegisterTextLayerUtility();
std::shared_ptr<ZTCriticalSection> GetTextLock();

bool IsTextLayer(const std::shared_ptr<ZTLayer>& layer);
// Empty when parameter 200 is absent or holds another type.
std::shared_ptr<ZTTextLayerManager> GetTextLayerManager(const std::shared_ptr<ZTLayer>& layer);
int32_t IsTextLayerTypeZero(const std::shared_ptr<ZTLayer>& layer);
int32_t IsTextLayerTypeOne(const std::shared_ptr<ZTLayer>& layer);
// 1 when any object's stamp changed.
int32_t SetTextLayoutVersion(const std::shared_ptr<ZTLayer>& layer, int32_t version);
std::shared_ptr<ZTLayer> BuildTextLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height,
                                        const SLayerColorType& colorType, int32_t channelBytes);
// The rectangle covers every object's box before and after; 1 when any object was laid out again.
int32_t RelayoutTextLayer(const std::shared_ptr<ZTLayer>& layer, SRect& out);

// The object's text layout placed in its box (by the box alignment when it wraps in the box), scaled by
// the transform's scales, limited to the box and turned by its rotation; empty layout without an object.
SPlacedTextLayout MakePlacedTextLayout(const std::shared_ptr<ZTTextObject>& object,
                                       const std::shared_ptr<ZTResizableImageInfo>& placement);

// The solid box a placed text is drawn over.
struct STextBoxFill {
    SSize size;
    ZTRGBColor colour;
    ZTChannel opacity;
};

// The matrix placed text is drawn through: the move (dx, dy) of the placed content, then the transform's
// own matrix at scale 1 (the free forms add nothing to the move).
void GetPlacedTextMatrix(const ZTResizableImageInfo& placement, int32_t dx, int32_t dy, double matrix[6]);
// A placed layout drawn into the block with its box corner p carried by the matrix, less the drawing
// origin; over the box of fill when one is given.
void DrawPlacedText(const std::shared_ptr<ZTVOffscreen>& target, const SRect& block, const SPlacedTextLayout& placed,
                    SPoint p, const double matrix[6], SPoint origin, const STextBoxFill* fill);

// Without a placement transform each object's image is composited at its box; with one, each object's
// placed layout is drawn at its box's corner carried by the transform.
void TextDrawToRenderOffscreen(std::shared_ptr<ZTLayer> layer, SRect rect, std::shared_ptr<ZTProgress> progress);
void TextDrawToRenderMipmap(std::shared_ptr<ZTLayer> layer, SRect rect, int32_t level);
uint32_t TextMoveOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t dx, int32_t dy, uint32_t flag, uint32_t& out);

} // namespace Zantor
