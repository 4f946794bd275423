#pragma once
// Printer's trim marks and the crop-frame outlines drawn onto an exported image, after the canvas was
// rendered, through the exporter's graphic context and with the page transform that placed the canvas.
// Every mark is a list of point pairs, one segment each, stroked one pixel wide.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTCanvas;
class ZTCropFrame;
class ZTGraphicContext;
struct SLength;

// Mark flags of an export.
namespace ExportMark {
constexpr uint32_t kTrimMarks = 0x1;
constexpr uint32_t kOutlines = 0x2;
constexpr uint32_t kBlack = 0x4;
constexpr uint32_t kLightCyan = 0x8;
constexpr uint32_t kLeftPageOnly = 0x10;
constexpr uint32_t kRightPageOnly = 0x20;
constexpr uint32_t kDrawing = 0x40;
constexpr uint32_t kOwnMarksOnly = 0x40000000;
} // namespace ExportMark

// The changed rectangle of the output image; empty when nothing was drawn. The limit of every stroke is the
// context's drawing rectangle (the output image's bounds).
SRect DrawExportMarks(const std::shared_ptr<ZTCanvas>& canvas, ZTGraphicContext& context, int32_t marksOption,
                      const ZTRGBColor& markColor, uint32_t flags, const double transform[6]);
SRect DrawCropFrameMarks(ZTGraphicContext& context, ZTCropFrame& frame, const SLength& width, const SLength& height,
                         double resolution, const ZTRGBColor& color, uint32_t flags, const double transform[6]);
// Transforms the points in place, strokes the pairs when their grown bounds meet the limit, adds the
// stroked rectangle to changed and empties the list.
void DrawTransformedPolyline(ZTGraphicContext& context, std::vector<SPointD>& points, const SRect& limit,
                             const double transform[6], const ZTRGBColor& color, const ZTChannel& alpha, SRect& changed);
void DrawDevicePolyline(ZTGraphicContext& context, std::vector<SPointD>& points, const ZTRGBColor& color,
                        const ZTChannel& alpha, SRect& changed);

} // namespace Zantor
