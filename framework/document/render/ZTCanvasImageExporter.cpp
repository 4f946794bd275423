/*
 * Renders a canvas, or one or both pages of a spread, into an offscreen image as the export
 * settings ask. The constructor copies the settings and hides the layers the export filter picks,
 * and the destructor shows them again, so the exporter must live as long as those layers should
 * stay hidden. Run makes one page or joins two; ExportPage hides the frame borders of the opposite
 * page around each render. ExportCanvasPage then sizes the image, places the page, draws it strip
 * by strip, adds marks and converts the colours. A null image means cancelled or nothing to
 * export.
 */
#include "framework/document/render/ZTCanvasImageExporter.h"

#include <cmath>
#include <exception>

#include "framework/document/3d/ZTExportCalculations.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTCropFrame.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZTFrameLineUtility.h"
#include "framework/document/render/SImageExportSettings.h"
#include "framework/document/render/ZTExportMarks.h"
#include "framework/document/render/ZTLayerIterator.h"
#include "framework/document/render/ZTRender.h"
#include "framework/foundation/ZTMath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

constexpr double kNear = 1e-8;
// A bit passed to DrawExportMarks together with the ExportMark flags, in place of the outline or
// trim bit it replaces.
constexpr uint32_t kOwnMarks = 0x40000000;

// Pumps the progress before asking, so a cancel request made meanwhile is seen; without a progress
// object the export cannot be cancelled.
bool Cancelled(const std::shared_ptr<ZTProgress>& progress) {
    if (!progress) return false;
    ProgressUpdate(progress);
    return ProgressIsCancelled(progress);
}

// A missing parameter reads as 0, which makes a layer neither a frame border nor one for the right
// page.
int32_t IntParameter(const ZTLayer& layer, uint32_t id) {
    int32_t value = 0;
    return layer.GetParameterInt(id, value) ? value : 0;
}

bool IsFrameBorder(const ZTLayer& layer) {
    const int32_t kind = IntParameter(layer, LayerParam::kComicStoryInfoType);
    return kind == 1 || kind == 2;
}

std::shared_ptr<ZTLayer> RootOf(const std::shared_ptr<ZTCanvas>& canvas) {
    const auto manager = canvas ? canvas->GetLayerManager() : nullptr;
    return manager ? manager->GetRoot() : nullptr;
}

// Effects on the root folder, or a frame-border layer shown.
bool HasFrameContent(const std::shared_ptr<ZTCanvas>& canvas) {
    const auto root = RootOf(canvas);
    if (!root) return false;
    if (root->HasParameter(LayerParam::kLayerEffect) && root->HasParameter(LayerParam::kLayerEffectValue)) return true;
    ZTLayerIterator it(root);
    std::shared_ptr<ZTLayer> layer;
    while (it.Next(layer))
        if (IsFrameBorder(*layer) && layer->IsVisibleInHierarchy()) return true;
    return false;
}

// A visibility change reaches the folders' composites over the whole canvas.
void SetVisibleAndNotify(const std::shared_ptr<ZTCanvas>& canvas, const std::shared_ptr<ZTLayer>& layer, bool on) {
    layer->SetVisible(on);
    layer->NotifyChanged();
    layer->NotifyRectChanged(SRect{0, 0, canvas->GetWidthInPixels(), canvas->GetHeightInPixels()}, layer, 1);
}

// Shows again, in reverse order, every layer recorded as visible.
void RestoreVisibility(const std::shared_ptr<ZTCanvas>& canvas, std::vector<SLayerVisibilityRecord>& records) {
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (it->wasVisible && it->layer && canvas) SetVisibleAndNotify(canvas, it->layer, true);
    // Emptying the list makes a second restore do nothing.
    records.clear();
}

// Restores the records however the scope ends, unless dismissed.
struct SVisibilityRestore {
    // Both members are references: records added after the guard is created are restored too, and
    // the canvas pointer and the list must outlive it.
    const std::shared_ptr<ZTCanvas>& canvas;
    std::vector<SLayerVisibilityRecord>& records;
    bool dismissed = false;
    ~SVisibilityRestore() {
        if (!dismissed) RestoreVisibility(canvas, records);
    }
};

bool NearlyEqual(const SRectD& a, const SRectD& b) {
    return std::fabs(a.left - b.left) <= 1e-6 && std::fabs(a.top - b.top) <= 1e-6 &&
           std::fabs(a.right - b.right) <= 1e-6 && std::fabs(a.bottom - b.bottom) <= 1e-6;
}

SRectD UnionOf(SRectD a, const SRectD& b) {
    a.Union(b);
    return a;
}

SRectD PageRect(const std::shared_ptr<ZTCanvas>& canvas, const SImageExportSettings& settings) {
    SRectD page = GetCanvasPixelRect(canvas);
    if (settings.splitSpread) {
        const double half = (page.right - page.left) / 2.0;
        if (settings.pageSide == 1) page.right = page.left + half;
        else page.left = page.left + half;
    }
    return page;
}

// A crop-frame rectangle for the settings' page: page 0, page 1 or both of a spread.
template <class Rect>
SRectD FramePagesRect(const SImageExportSettings& settings, Rect rect) {
    // The callback's argument selects the second page. Without a split spread the first page's
    // rectangle is used, whatever pageSide says.
    if (!settings.splitSpread) return rect(false);
    if (settings.pageSide == 1) return rect(false);
    if (settings.pageSide == 2) return rect(true);
    return UnionOf(rect(false), rect(true));
}

// Moves the rectangle onto a new centre and keeps its size.
SRectD Centred(const SRectD& rect, const SPointD& centre) {
    const double w = rect.right - rect.left, h = rect.bottom - rect.top;
    return SRectD{centre.x - w / 2.0, centre.y - h / 2.0, centre.x + w / 2.0, centre.y + h / 2.0};
}

SPointD CentreOf(const SRectD& rect) { return SPointD{(rect.left + rect.right) / 2.0, (rect.top + rect.bottom) / 2.0}; }

// Each edge is rounded on its own, so the size may differ by a pixel from the rounded width or
// height.
SRect RoundedRect(const SRectD& rect) {
    return SRect{RoundToNearest(rect.left), RoundToNearest(rect.top), RoundToNearest(rect.right), RoundToNearest(rect.bottom)};
}

// Where the page lands: the renderer's scroll, the exported area in output pixels and the page transform.
struct SExportPlacement {
    SRect area{0, 0, 0, 0};
    double transform[6] = {1, 0, 0, 0, 1, 0};
};

// Needs the render's canvas and view transform already set, since it measures by projecting canvas
// points through them. It changes the render's scroll, so it must run before any strip is prepared
// or drawn.
SExportPlacement PlacePage(const std::shared_ptr<ZTCanvas>& canvas, const SImageExportSettings& settings,
                           ZTRender& render, const SRenderTarget& target, double scalePercent, double angle) {
    SExportPlacement placement;
    const SRectD area = ExportAreaRect(canvas, settings);
    const bool byArea = settings.area == 3 || settings.area == 4;
    // Areas 3 and 4 are centred on themselves; the others are centred on the trim rectangle, even
    // where the exported area is larger or lies off that centre.
    const SPointD centre = byArea ? CentreOf(area) : CentreOf(ExportTrimRect(canvas, settings));
    const auto device = [&](double x, double y) {
        const SPointD v = render.CanvasPointToView(x, y);
        return render.ViewPointToTarget(target, v.x, v.y);
    };
    if (settings.area != 0 || settings.pageSide != 0) {
        // The scroll is zeroed first because the projection includes it. If the centre then lands
        // at x 320 in a target 1000 wide, the new scroll is 500 - 320 = 180, which brings it to
        // the middle.
        render.SetScroll(0, 0);
        const SPointD at = device(centre.x, centre.y);
        const double midX = (target.area.left + target.area.right) / 2.0, midY = (target.area.top + target.area.bottom) / 2.0;
        render.SetScroll(FloorWithTolerance(midX - at.x), FloorWithTolerance(midY - at.y));
    }
    // Goes through view bounds because a turned page maps to a turned rectangle, and strips can be
    // cut only against an upright one.
    const auto deviceRect = [&](const SRectD& rect) {
        return render.ViewRectToTargetD(target, render.CanvasRectToViewBounds(rect));
    };
    // Measured after the scroll is set, as the result moves with it.
    placement.area = RoundedRect(deviceRect(Centred(area, centre)));
    // A single page with no crop, placement or turn is set flush with its outer edge: side 1 with
    // the image's left edge, side 2 with its right. If side 1 lands at x 1 in an image starting at
    // 0, the shift is -1.
    if ((settings.pageSide == 1 || settings.pageSide == 2) && settings.area == 0 && settings.placementKind == 0 &&
        settings.rotateQuarter == 0) {
        const SPoint scroll = render.GetScroll();
        const int32_t shift = settings.pageSide == 1 ? target.area.left - placement.area.left
                                                     : target.area.right - placement.area.right;
        render.SetScroll(scroll.x + shift, scroll.y);
        // The area must follow the scroll, or strips would be cut at the old place.
        placement.area.Offset(shift, 0);
    }
    render.GetCanvasToViewMatrix(scalePercent, angle, 0, 0, placement.transform);
    // The matrix was asked for with zero offsets, so its translation is taken from where canvas
    // point (0, 0) lands. This has to follow the last scroll change, otherwise the marks would be
    // offset from the page.
    const SPointD origin = device(0, 0);
    placement.transform[2] = origin.x;
    placement.transform[5] = origin.y;
    // One pixel of margin keeps rounded edges from cutting off partly covered pixels.
    placement.area.Inflate(1, 1);
    return placement;
}

// Picks the marks to draw; 0 when the canvas has no crop frame or does not show it. Frames without
// the kNeverMirror flag keep the flags from the settings unchanged, and the others may have bits
// swapped for kOwnMarks.
uint32_t MarkFlagsOf(const std::shared_ptr<ZTCanvas>& canvas, const SImageExportSettings& settings) {
    const auto frame = GetCanvasCropFrame(canvas);
    if (!frame || IsCanvasCropFrameShown(canvas) == 0) return 0;
    uint32_t flags = 0;
    GetExportRenderFlags(settings, flags);
    if (flags == 0 || !frame->TestFlags(ZTCropFrame::kNeverMirror)) return flags;
    const double r = canvas->GetResolution();
    const SRectD base = frame->GetInnerRect(canvas->GetWidth(), canvas->GetHeight(), r, false);
    const SRectD outer = frame->GetOuterRect(canvas->GetWidth(), canvas->GetHeight(), r, false, true);
    // Outlines are swapped when the inner and outer rectangles coincide within 1e-6.
    if ((flags & ExportMark::kOutlines) && NearlyEqual(base, outer)) flags = (flags & ~ExportMark::kOutlines) | kOwnMarks;
    // Tests the flags as the line above left them, so both bits can be replaced in one pass.
    if ((flags & ExportMark::kTrimMarks) && (settings.area == 1 || settings.area == 2))
        flags = (flags & ~ExportMark::kTrimMarks) | kOwnMarks;
    return flags;
}

} // namespace

std::vector<SRect> ExportStripsOf(ZTVOffscreen& image) {
    std::vector<SRect> strips;
    ZTVBlockGetter blocks(&image, image.GetBounds(), 1);
    SRect block;
    while (blocks.NextBlock(block)) {
        // Blocks sharing a top are merged into one strip, which relies on the getter finishing a
        // row before it starts the next. Three blocks with top 0 become a single strip, so drawing
        // and progress go row by row.
        if (!strips.empty() && strips.back().top == block.top) strips.back().Union(block);
        else strips.push_back(block);
    }
    return strips;
}

SRectD ExportTrimRect(const std::shared_ptr<ZTCanvas>& canvas, const SImageExportSettings& settings) {
    const auto frame = GetCanvasCropFrame(canvas);
    if (!frame) {
        SRectD page = GetCanvasPixelRect(canvas);
        // Without a crop frame the spread is cut at its middle: a page from 0 to 2000 gives
        // 0..1000 for side 1 and 1000..2000 for side 2.
        if (settings.splitSpread && settings.pageSide != 0) {
            const double half = (page.right - page.left) / 2.0;
            if (settings.pageSide == 1) page.right = page.left + half;
            else page.left = page.left + half;
        }
        return page;
    }
    const double r = canvas->GetResolution();
    return FramePagesRect(settings, [&](bool second) {
        return frame->GetOuterRect(canvas->GetWidth(), canvas->GetHeight(), r, second, false);
    });
}

// The canvas must not be null. Areas 1 to 3 need a crop frame and the custom area needs
// useCustomArea; when that is lacking, the choice falls back to the page rectangle instead of
// failing.
SRectD ExportAreaRect(const std::shared_ptr<ZTCanvas>& canvas, const SImageExportSettings& settings) {
    const auto frame = GetCanvasCropFrame(canvas);
    const double r = canvas->GetResolution();
    const SLength w = canvas->GetWidth(), h = canvas->GetHeight();
    switch (settings.area) {
    case 1:
    case 2:
        if (!frame) break;
        return FramePagesRect(settings, [&](bool second) { return frame->GetOuterRect(w, h, r, second, settings.area == 2); });
    case 3:
        if (!frame) break;
        return FramePagesRect(settings, [&](bool second) { return frame->GetInnerRect(w, h, r, second); });
    case SImageExportSettings::kCustomArea:
        if (settings.useCustomArea) return settings.customArea;
        break;
    default:
        break;
    }
    return PageRect(canvas, settings);
}

ZTCanvasImageExporter::ZTCanvasImageExporter(const std::shared_ptr<ZTCanvas>& canvas,
                                             const std::shared_ptr<ZTCanvas>& layerCanvas,
                                             const SImageExportSettings* settings, int32_t marksOption,
                                             const ZTRGBColor& markColor, const ZTString& formatName)
    : m_canvas(canvas), m_layerCanvas(layerCanvas), m_formatName(formatName), m_marksOption(marksOption),
      m_markColor(markColor) {
    // A private copy, because Run changes the page side and width while it works. Without settings
    // no layer is hidden and Run returns null.
    if (settings) m_settings = std::make_shared<SImageExportSettings>(*settings);
    // Must follow the copy, since it looks the format up in m_settings.
    UpdateFormatOptionFlag(m_formatName);
    const auto root = RootOf(m_layerCanvas);
    if (!root || !m_settings) return;
    // A failure part-way shows again what was hidden so far: the destructor will not run.
    SVisibilityRestore undo{m_layerCanvas, m_hiddenLayers};
    ZTLayerIterator it(root);
    std::shared_ptr<ZTLayer> layer;
    while (it.Next(layer)) {
        // Comes before the filter, so layers that stay visible lose the bit as well.
        if (layer->TestMaskingBit1()) {
            layer->SetMaskingBit1(false);
            layer->NotifyChanged();
        }
        if (!ExportLayerFilter(*m_settings, layer, 0)) continue;
        const bool visible = layer->IsVisible();
        // Recorded before hiding, so that a failure inside the hiding call still leaves an entry
        // to restore. Layers already hidden are recorded with 0 and stay hidden afterwards.
        m_hiddenLayers.push_back(SLayerVisibilityRecord{layer, visible ? 1 : 0});
        if (visible) SetVisibleAndNotify(m_layerCanvas, layer, false);
    }
    // From here the destructor is in charge of showing the layers again.
    undo.dismissed = true;
}

ZTCanvasImageExporter::~ZTCanvasImageExporter() {
    RestoreVisibility(m_layerCanvas, m_hiddenLayers);
}

void ZTCanvasImageExporter::UpdateFormatOptionFlag(const ZTString& formatName) {
    if (!m_settings) return;
    const ZTString identifier = FormatIdentifierOf(formatName);
    if (IsEmpty(identifier)) return;
    const auto entry = m_settings->formatOptions.find(identifier);
    // Transparency is kept only if the format has an entry that asks for it; a format without an
    // entry gets an opaque background. Without settings or an identifier the flag stays as it was.
    m_opaqueBackground = entry == m_settings->formatOptions.end() || entry->second.keepTransparency == 0 ? 1 : 0;
}

std::shared_ptr<ZTVOffscreen> ZTCanvasImageExporter::Run(const std::shared_ptr<ZTColorManagementInfoset>& colorManagement,
                                                         const std::shared_ptr<ZTProgress>& progress) {
    if (!m_canvas || !m_settings) return nullptr;
    const auto frame = GetCanvasCropFrame(m_canvas);
    SImageExportSettings& s = *m_settings;
    // Two passes are needed only for a crop-based area of a split spread with both pages wanted
    // (pageSide 0). Otherwise one render covers the request.
    const bool split = frame && s.splitSpread && !frame->TestFlags(ZTCropFrame::kMergeDitch) && s.area != 0 &&
                       s.area != SImageExportSettings::kCustomArea && s.pageSide == 0;
    if (!split) return ExportPage(colorManagement, progress);
    // The settings are put back however the pages end.
    struct SSettingsRestore {
        SImageExportSettings& settings;
        SImageExportSettings kept;
        ~SSettingsRestore() { settings = kept; }
    } restore{s, s};
    s.pageSide = 1;
    // Each page takes half the width. It is halved once and serves both passes, so a width of 4000
    // pixels gives two images of 2000.
    s.width.value /= 2.0;
    const auto left = ExportPage(colorManagement, progress);
    s.pageSide = 2;
    const auto right = ExportPage(colorManagement, progress);
    // One page alone is not returned: if either is missing, the whole export yields null.
    if (!left || !right) return nullptr;
    auto joined = ZTVOffscreen::Create();
    // The width is summed from the real images, as each half was rounded to whole pixels
    // separately. Height, depth and channel order come from the left page, which the right one
    // shares because only the side differs between the passes.
    joined->InitKind(left->GetWidth() + right->GetWidth(), left->GetHeight(), left->GetChannelDepth(),
                     left->GetChannelOrder());
    ZTVOffscreen::CopyRect(joined.get(), 0, 0, left->GetWidth(), left->GetHeight(), left.get(), 0, 0, 0);
    ZTVOffscreen::CopyRect(joined.get(), left->GetWidth(), 0, right->GetWidth(), right->GetHeight(), right.get(), 0, 0, 0);
    return joined;
}

std::shared_ptr<ZTVOffscreen> ZTCanvasImageExporter::ExportPage(
    const std::shared_ptr<ZTColorManagementInfoset>& colorManagement, const std::shared_ptr<ZTProgress>& progress) {
    if (Cancelled(progress) || !m_settings) return nullptr;
    const SImageExportSettings& s = *m_settings;
    std::vector<SLayerVisibilityRecord> pageHidden;
    std::shared_ptr<ZTVOffscreen> result;
    {
        // Covers the render as well as the hiding loop, so the borders come back after a normal
        // end, a cancel or an exception. These layers belong to m_canvas, not to the layer canvas
        // the constructor worked on.
        SVisibilityRestore restore{m_canvas, pageHidden};
        if (s.splitSpread && (s.pageSide == 1 || s.pageSide == 2)) {
            if (const auto root = RootOf(m_canvas)) {
                ZTLayerIterator it(root);
                std::shared_ptr<ZTLayer> layer;
                while (it.Next(layer)) {
                    if (!IsFrameBorder(*layer) || !layer->IsVisibleInHierarchy()) continue;
                    const bool right = IntParameter(*layer, LayerParam::kComicStoryInfoForRightPage) != 0;
                    // Side 1 hides the borders meant for the right page, side 2 those that are
                    // not; the rest are skipped.
                    if (right != (s.pageSide == 1)) continue;
                    pageHidden.push_back(SLayerVisibilityRecord{layer, 1});
                    SetVisibleAndNotify(m_canvas, layer, false);
                }
            }
        }
        // Monochrome output forces the opaque background even when the format keeps transparency.
        result = ExportCanvasPage(m_canvas, s, m_marksOption, m_markColor,
                                  m_opaqueBackground || s.colorMode == SImageExportSettings::kMonochrome, colorManagement,
                                  progress);
    }
    // A cancel that arrives after the render still discards the finished image.
    if (Cancelled(progress)) return nullptr;
    return result;
}

std::shared_ptr<ZTVOffscreen> ExportCanvasPage(const std::shared_ptr<ZTCanvas>& canvas,
                                               const SImageExportSettings& settings, int32_t marksOption,
                                               const ZTRGBColor& markColor, uint32_t opaqueBackground,
                                               const std::shared_ptr<ZTColorManagementInfoset>& colorManagement,
                                               const std::shared_ptr<ZTProgress>& progress) {
    if (!canvas) return nullptr;
    const int32_t width = RoundToNearest(ConvertLength(settings.width, 0, settings.resolution));
    const int32_t height = RoundToNearest(ConvertLength(settings.height, 0, settings.resolution));
    if (width <= 0 || height <= 0) return nullptr;
    const double angle = settings.rotateQuarter == 1 ? -90.0 : 0.0;
    double scale = 1.0;
    // Bit 0x1 keeps the scale at 1; otherwise the page is scaled by the computed factor.
    if (!(settings.renderFlags & 0x1)) {
        double fittedWidth = 0, fittedHeight = 0;
        ComputeExportScale(settings, canvas, fittedWidth, scale, fittedHeight);
    }
    // An extra scale near 0 means none is set, so it must not be multiplied in. With a scale of
    // 0.5, an extra scale of 2 gives 100 percent.
    if (std::fabs(settings.extraScale) > kNear) scale *= settings.extraScale;
    double percent = scale * 100.0;
    // Drops the floating-point noise of the products before the percentage reaches the view
    // transform and PlacePage.
    RoundToEightDecimals(percent);

    auto render = std::make_shared<ZTRender>();
    SetUpRenderForExport(settings, 1, *render, 33);
    // The frame content (effects on the root, frame-border layers and the other separate outputs) is drawn
    // only by the renderer's own composite; without it the canvas's composite is shown.
    render->SetOwnComposite(HasFrameContent(canvas) ? 1 : 0);
    render->SetCanvas(canvas);
    if (settings.optionFlags != 0) render->PrepareCanvas();
    // Interpolation mode 0 needs both a direction of 1 and no extra scale; an extra scale of
    // exactly 1 still selects mode 3.
    const bool unchanged = GetExportScaleDirection(canvas, settings) == 1 && std::fabs(settings.extraScale) <= kNear;
    render->SetInterpolation(unchanged ? 0 : 3);
    render->SetDrawOption(0);
    auto image = CreateExportImage(width, height, opaqueBackground != 0);
    // Over an opaque white image the render is composited; else its pixels, transparency included, are copied.
    if (opaqueBackground) render->SetBlitMode(0);
    render->SetViewTransform(percent, angle, 0, 0);
    const uint32_t markFlags = MarkFlagsOf(canvas, settings);

    {
        ZTVOffscreenGraphicContext context;
        context.SetTarget(image);
        context.BeginDraw();
        struct SEndDraw {
            // Declared after the context, so it is destroyed first and ends the drawing on every
            // way out of this block, the cancel return included. The block closes before the
            // colour conversion reads the image.
            ZTVOffscreenGraphicContext& context;
            ~SEndDraw() { context.EndDraw(); }
        } endDraw{context};
        const SRenderTarget target{&context, image->GetBounds()};
        const SExportPlacement placement = PlacePage(canvas, settings, *render, target, percent, angle);
        // Pixels outside the area keep the image's background unless the settings ask for them.
        // With the full area and no page side there is nothing to cut.
        const bool cut = settings.renderOutsideArea == 0 && (settings.area != 0 || settings.pageSide != 0);
        int64_t position = progress ? progress->GetPosition() : 0;
        for (SRect strip : ExportStripsOf(*image)) {
            // A strip outside the area becomes empty and is not drawn, but it still advances the
            // progress, so the total equals the number of strips.
            if (cut && (!strip.Intersect(placement.area) || strip.IsEmpty())) strip = SRect{0, 0, 0, 0};
            if (strip.IsNotEmpty()) {
                context.SetClipRect(strip);
                // The view is prepared for exactly the strip drawn next.
                render->PrepareView(target, strip, 0, 0);
                render->Draw(target, strip);
            }
            if (Cancelled(progress)) return nullptr;
            if (progress) ProgressSetPosition(progress, ++position);
        }
        if (markFlags) {
            // The clip still holds the last drawn strip; without widening it, marks elsewhere on
            // the image would be lost.
            context.SetClipRect(image->GetBounds());
            DrawExportMarks(canvas, context, marksOption, markColor, markFlags, placement.transform);
        }
    }
    if (Cancelled(progress)) return nullptr;
    std::shared_ptr<ZTColorManagement> translation;
    // Only CMYK output gets a colour translation; the other modes are converted with a null one.
    if (settings.colorMode == SImageExportSettings::kCmyk)
        translation = GetExportColorManagement(canvas->GetColorManagement(), colorManagement);
    auto converted = ConvertExportColorMode(image, settings, translation, progress);
    if (Cancelled(progress)) return nullptr;
    return converted;
}

} // namespace Zantor
