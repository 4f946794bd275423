/*
 * Turns crop-frame geometry into stroked line segments on an export image and reports the
 * rectangle they touched. DrawExportMarks decides whether marks are due and in which colour, then
 * DrawCropFrameMarks asks the frame for point pairs, mark by mark. One point list is reused
 * throughout: each polyline call strokes it, adds to the changed rectangle and empties it for the
 * next mark. Frames with kNeverMirror take a separate, shorter path that ignores the page flags.
 */
#include "framework/document/render/ZTExportMarks.h"

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTCropFrame.h"
#include "framework/document/parameters/ZTFrameLineUtility.h"
#include "framework/foundation/ZTMath.h"
#include "framework/graphics/context/ZTGraphicContext.h"

namespace Zantor {

namespace {

constexpr int32_t kStrokeWidth = 1;
constexpr double kEdge = 1e-8;
constexpr int32_t kOwnMarksDisplay = 1, kTrimMarksDisplay = 2;

// The six numbers are two rows of an affine transform, with the offsets in m[2] and m[5]: {2, 0,
// 10, 0, 2, 20} takes (3, 4) to (16, 28).
SPointD Apply(const double m[6], const SPointD& p) { return SPointD{m[0] * p.x + m[1] * p.y + m[2], m[3] * p.x + m[4] * p.y + m[5]}; }

// The first stroked rectangle replaces the empty start value instead of being united with it, so
// the start's (0, 0) corner cannot stretch the result.
void Unite(SRect& changed, const SRect& rect) {
    if (rect.IsEmpty()) return;
    if (changed.IsEmpty()) changed = rect;
    else changed.Union(rect);
}

// The points' bounds, each point widening the right and bottom by 1e-8, as the enclosing integer rectangle.
SRect BoundsOf(const std::vector<SPointD>& points) {
    // Needs at least one point; both callers return early on an empty list. The 1e-8 keeps a level
    // line from having no height: one at y = 5 gets the rows 5 to 6.
    SRectD box{points[0].x, points[0].y, points[0].x + kEdge, points[0].y + kEdge};
    for (const SPointD& p : points) box.AddPoint(p);
    return box.ToEnclosingRect();
}

void Stroke(ZTGraphicContext& context, const std::vector<SPointD>& points, const SRect& rect, const ZTRGBColor& color,
            const ZTChannel& alpha) {
    std::vector<SLineSegmentD> segments;
    for (size_t i = 0; i + 1 < points.size(); i += 2)
        segments.push_back(SLineSegmentD{points[i].x, points[i].y, points[i + 1].x, points[i + 1].y});
    context.DrawLinesD(segments, rect.left, rect.top, rect.right, rect.bottom, kStrokeWidth, color, alpha);
}

void AppendEdges(const SRectD& r, std::vector<SPointD>& points) {
    const SPointD c[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    for (int32_t i = 0; i < 4; ++i) {
        points.push_back(c[i]);
        points.push_back(c[(i + 1) % 4]);
    }
}

} // namespace

void DrawTransformedPolyline(ZTGraphicContext& context, std::vector<SPointD>& points, const SRect& limit,
                             const double transform[6], const ZTRGBColor& color, const ZTChannel& alpha, SRect& changed) {
    if (points.empty()) return;
    for (SPointD& p : points) p = Apply(transform, p);
    SRect rect = BoundsOf(points);
    // The extra pixel on each side leaves room for the stroke's width. The cut rectangle then
    // serves both as the stroke's bounds and as the changed area.
    rect.Inflate(1, 1);
    if (rect.Intersect(limit) && rect.IsNotEmpty()) {
        Stroke(context, points, rect, color, alpha);
        Unite(changed, rect);
    }
    // Emptied even when nothing was stroked; points left over would be transformed a second time
    // with the next mark.
    points.clear();
}

void DrawDevicePolyline(ZTGraphicContext& context, std::vector<SPointD>& points, const ZTRGBColor& color,
                        const ZTChannel& alpha, SRect& changed) {
    if (points.empty()) return;
    SRect rect = BoundsOf(points);
    rect.Inflate(1, 1);
    Stroke(context, points, rect, color, alpha);
    Unite(changed, rect);
    points.clear();
}

SRect DrawCropFrameMarks(ZTGraphicContext& context, ZTCropFrame& frame, const SLength& width, const SLength& height,
                         double resolution, const ZTRGBColor& color, uint32_t flags, const double transform[6]) {
    const bool trim = (flags & ExportMark::kTrimMarks) != 0, outline = (flags & ExportMark::kOutlines) != 0;
    SRect changed{0, 0, 0, 0};
    std::vector<SPointD> points;
    const ZTChannel opaque(uint8_t(255));
    // This path draws one frame without corner or centre marks. The points are transformed here
    // because DrawDevicePolyline takes them as they are, and the safe area follows the frame's own
    // flag, at alpha 128, whatever the trim and outline flags say.
    if (frame.TestFlags(ZTCropFrame::kNeverMirror)) {
        const auto device = [&](const ZTChannel& alpha) {
            for (SPointD& p : points) p = Apply(transform, p);
            DrawDevicePolyline(context, points, color, alpha, changed);
        };
        if (trim) {
            AppendEdges(frame.GetOuterRect(width, height, resolution, false, true), points);
            device(opaque);
        }
        if (outline) {
            AppendEdges(frame.GetInnerRect(width, height, resolution, false), points);
            device(opaque);
        }
        if (frame.TestFlags(ZTCropFrame::kSafeAreaShown)) {
            frame.AppendSafeAreaOutline(width, height, resolution, SPointD{0, 0}, points);
            device(ZTChannel(uint8_t(128)));
        }
        frame.SetDrawMode(kOwnMarksDisplay);
        return changed;
    }
    const SRect limit = context.GetClipRect();
    const int32_t pages = frame.TestFlags(ZTCropFrame::kSpread) ? 2 : 1;
    for (int32_t page = 0; page < pages; ++page) {
        // Page 0 is the left one. With both page flags set, neither page gets marks.
        if ((page == 1 && (flags & ExportMark::kLeftPageOnly)) || (page == 0 && (flags & ExportMark::kRightPageOnly)))
            continue;
        const bool second = page == 1;
        if (trim) {
            for (int32_t corner = 0; corner < 4; ++corner) {
                frame.AppendCornerMarks(width, height, resolution, corner, second, false, points);
                DrawTransformedPolyline(context, points, limit, transform, color, opaque, changed);
            }
            for (int32_t side = 0; side < 4; ++side) {
                frame.AppendCenterMarks(width, height, resolution, side, second, points);
                DrawTransformedPolyline(context, points, limit, transform, color, opaque, changed);
            }
        }
        if (outline && !frame.TestFlags(ZTCropFrame::kMergeDitch)) {
            for (const bool inner : {false, true}) {
                AppendEdges(frame.GetOuterRect(width, height, resolution, second, !inner), points);
                DrawTransformedPolyline(context, points, limit, transform, color, opaque, changed);
            }
            AppendEdges(frame.GetInnerRect(width, height, resolution, second), points);
            DrawTransformedPolyline(context, points, limit, transform, color, opaque, changed);
        }
    }
    // The line between the pages needs both pages, trim marks and outlines: a spread 2000 pixels
    // wide gets it at x = 1000, over the full height.
    if (pages == 2 && !(flags & (ExportMark::kLeftPageOnly | ExportMark::kRightPageOnly)) && trim && outline) {
        const double w = ConvertLength(width, 0, resolution), h = ConvertLength(height, 0, resolution);
        points = {SPointD{w / 2, 0}, SPointD{w / 2, h}};
        DrawTransformedPolyline(context, points, limit, transform, color, opaque, changed);
    }
    frame.SetDrawMode(kTrimMarksDisplay);
    return changed;
}

SRect DrawExportMarks(const std::shared_ptr<ZTCanvas>& canvas, ZTGraphicContext& context, int32_t marksOption,
                      const ZTRGBColor& markColor, uint32_t flags, const double transform[6]) {
    const SRect none{0, 0, 0, 0};
    if (!canvas || IsCanvasCropFrameShown(canvas) == 0) return none;
    const auto frame = GetCanvasCropFrame(canvas);
    if (!frame) return none;
    // Colour or page flags alone draw nothing. kOwnMarksOnly passes here but sets neither trim nor
    // outline, which leaves just the safe area of a kNeverMirror frame.
    if (!(flags & (ExportMark::kTrimMarks | ExportMark::kOutlines | ExportMark::kOwnMarksOnly))) return none;
    // Black wins over light cyan, which wins over the caller's colour; blue is what remains.
    ZTRGBColor color(uint8_t(0), uint8_t(0), uint8_t(255));
    if (flags & ExportMark::kBlack) color = ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0));
    else if (flags & ExportMark::kLightCyan) color = ZTRGBColor(uint8_t(192), uint8_t(255), uint8_t(255));
    else if (marksOption) color = markColor;
    return DrawCropFrameMarks(context, *frame, canvas->GetWidth(), canvas->GetHeight(), canvas->GetResolution(), color,
                              flags, transform);
}

} // namespace Zantor
