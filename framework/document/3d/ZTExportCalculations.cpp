/*
 * Works out what an image export needs before and while it renders: the layers to hide, the mark
 * flags, the scale, the size in pixels and the renderer's set-up. The functions keep no state
 * between calls and work from the settings, canvas or layer passed in. Requested lengths become
 * pixels at the settings' resolution and canvas lengths at the canvas's own, so fitting compares
 * pixels with pixels. The layer filter does more than answer, as it may also lay out stale text
 * again.
 */
#include "framework/document/3d/ZTExportCalculations.h"

#include <algorithm>
#include <cmath>

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZTTextLayerUtility.h"
#include "framework/document/render/SImageExportSettings.h"
#include "framework/document/render/ZTCanvasImageExporter.h"
#include "framework/document/render/ZTRender.h"
#include "framework/document/text/ZTTextLayerManager.h"
#include "framework/document/text/ZTTextObject.h"
#include "framework/foundation/ZTMath.h"
#include "framework/graphics/color/ZTColorManagement.h"

namespace Zantor {

namespace {

constexpr double kNear = 1e-8;

int32_t IntParameter(const ZTLayer& layer, uint32_t id) {
    int32_t value = 0;
    return layer.GetParameterInt(id, value) ? value : 0;
}

// Starts at the layer itself and climbs through its parents, so an output attribute of 1 on a
// folder also covers what lies inside it.
bool OutputExcludedUpward(const std::shared_ptr<ZTLayer>& layer) {
    for (auto at = layer; at; at = at->GetParent())
        if (IntParameter(*at, LayerParam::kOutputAttribute) == 1) return true;
    return false;
}

double Pixels(const SLength& length, double resolution) { return ConvertLength(length, 0, resolution); }

// A text layer of kind 1 is laid out again before it is exported when one of its text objects is stale.
void RefreshStaleText(const std::shared_ptr<ZTLayer>& layer) {
    const auto manager = GetTextLayerManager(layer);
    if (!manager) return;
    for (int32_t i = 0; i < manager->GetTextObjectCount(); ++i) {
        // One stale object is enough: the relayout takes the whole layer, so the loop ends after
        // it.
        if (!manager->GetTextObject(i)->IsContentStale()) continue;
        SRect laidOut{0, 0, 0, 0};
        RelayoutTextLayer(layer, laidOut);
        return;
    }
}

} // namespace

// Returns at the first rule that hides the layer. In most of the tests a set option bit switches
// its rule off, so options of 0 apply the strictest set of them.
int32_t ExportLayerFilter(const SImageExportSettings& settings, const std::shared_ptr<ZTLayer>& layer, int32_t extra) {
    if (!layer) return 1;
    const uint32_t options = settings.optionFlags;
    if (!(options & 0x2) && OutputExcludedUpward(layer)) return 1;
    // Unlike attribute 1, the value 2 is read from the layer alone and not from its parents, and a
    // nonzero extra lifts the rule.
    if (!(options & 0x1000) && extra == 0 && IntParameter(*layer, LayerParam::kOutputAttribute) == 2) return 1;
    const int32_t frameBorder = IntParameter(*layer, LayerParam::kComicStoryInfoType);
    // One bit governs two things: with 0x8 set, text layers of type zero are not hidden here, and
    // those of type one are not checked for stale text.
    if (!(options & 0x8)) {
        if (IsTextLayerTypeZero(layer)) return 1;
        if (IsTextLayerTypeOne(layer)) RefreshStaleText(layer);
    }
    if (!(options & 0x800000) && frameBorder == 1) return 1;
    if (!(options & 0x400000) && frameBorder == 2) return 1;
    if (!(options & 0x4) && layer->GetMonochromeFillInfo()) return 1;
    if (layer->TestAttributeFlags(0x100000 | 0x200000)) return 1;
    if ((options & 0x1) || options == 0 || layer->IsFolder()) return 0;
    // Reached when some option bit is set but not 0x1, for a layer that is no folder. The sense
    // turns round here: with options 0x2, a layer whose output attribute is 1 gives 0 and an
    // ordinary one gives 1. Without 0x2 an excluded layer has already returned above, so the
    // answer is 1.
    return OutputExcludedUpward(layer) ? 0 : 1;
}

uint32_t GetExportRenderFlags(const SImageExportSettings& settings, uint32_t& flags) {
    flags = (settings.optionFlags & 0x20000) ? 0x2 : 0;
    const int32_t sizeMode = settings.placementKind;
    // These placements keep bit 0x1 off even when 0x40000 asks for it; bit 0x2 does not depend on
    // them.
    const bool noMarks = (settings.area == 3 && sizeMode == 0) || (settings.area != 0 && (sizeMode == 3 || sizeMode == 4));
    if ((settings.optionFlags & 0x40000) && !noMarks) flags |= 0x1;
    // The remaining bits only qualify 0x1 and 0x2, so without either the word stays 0. Options
    // 0x60000 with area 0, colour mode 0 and no split spread give 0x2 + 0x1 + 0x40 + 0x4 = 0x47.
    if (!(flags & 0x3)) return flags;
    flags |= 0x40;
    if (settings.colorMode == 0 || settings.colorMode == 1 || settings.markColorKind == 2) flags |= 0x4;
    else if (settings.markColorKind == 1) flags |= 0x8;
    if (settings.splitSpread) {
        if (settings.pageSide == 1) flags |= 0x10;
        if (settings.pageSide == 2) flags |= 0x20;
    }
    return flags;
}

int32_t IsExportResized(const SImageExportSettings& settings, const std::shared_ptr<ZTCanvas>& canvas) {
    if (!canvas) return 0;
    const double r = canvas->GetResolution();
    int32_t answer = 0;
    // A differing resolution settles the answer only for placement 1. For the others it is
    // provisional, since the size test below can still replace it.
    if (std::fabs(settings.resolution - r) > kNear) {
        if (settings.placementKind == 1) return 1;
        answer = 1;
    }
    const bool sameSize = LengthsEqualAt(settings.width, canvas->GetWidth(), r) &&
                          LengthsEqualAt(settings.height, canvas->GetHeight(), r);
    // Overwrites the answer of the resolution test when the sizes differ: an explicit scale of 1.0
    // then gives 0, even at another resolution, unless forceResized is set.
    if (!sameSize) answer = (settings.useExplicitScale && std::fabs(settings.scale - 1.0) <= kNear) ? 0 : 1;
    if (settings.forceResized) answer = 1;
    return answer;
}

int32_t GetExportScaleDirection(const std::shared_ptr<ZTCanvas>& canvas, const SImageExportSettings& settings) {
    if (IsExportResized(settings, canvas) == 0) return 1;
    const int32_t w = RoundToNearest(Pixels(settings.width, settings.resolution));
    const int32_t c = canvas->GetWidthInPixels();
    // Only widths are compared, in whole pixels: a canvas 2000 wide gives 4 for an output of 1000
    // and 2 for one of 3000, while a change of height alone gives 1.
    if (w == c || !settings.distinguishResize) return 1;
    return w < c ? 4 : 2;
}

void ComputeExportScale(const SImageExportSettings& settings, const std::shared_ptr<ZTCanvas>& canvas, double& width,
                        double& scale, double& height) {
    double boxW = Pixels(settings.width, settings.resolution), boxH = Pixels(settings.height, settings.resolution);
    // These values stand only when there is no canvas; otherwise width and height are replaced at
    // the end.
    width = boxW, height = boxH, scale = 1.0;
    if (!canvas) return;
    const double r = canvas->GetResolution();
    const double cw = Pixels(canvas->GetWidth(), r), ch = Pixels(canvas->GetHeight(), r);
    double aw = cw, ah = ch;
    // The scale is fitted to the exported area, but the returned width and height are those of the
    // whole canvas at that scale.
    if (settings.area != 0 || settings.pageSide != 0) {
        const SRectD area = ExportAreaRect(canvas, settings);
        aw = area.right - area.left, ah = area.bottom - area.top;
    }
    const int32_t mode = settings.placementKind;
    if (mode != 2 && settings.rotateQuarter == 1) std::swap(boxW, boxH);
    const auto exceeds = [](double value, double limit) { return RoundToNearest(value) > RoundToNearest(limit); };
    if (mode == 0 && aw > 0 && ah > 0) {
        if (settings.useExplicitScale) {
            scale = settings.scale;
        } else {
            const double sx = boxW / aw, sy = boxH / ah;
            // The larger factor is tried first and kept only if both sides still fit after
            // rounding. An area of 1000 by 500 in a box of 500 by 300 has factors 0.5 and 0.6; 0.6
            // would make it 600 wide, so 0.5 is taken.
            scale = std::max(sx, sy);
            if (exceeds(ah * scale, boxH) || exceeds(aw * scale, boxW)) scale = std::min(sx, sy);
        }
    } else if (mode == 1 && r > 0) {
        scale = settings.resolution / r;
    } else if ((mode == 3 || mode == 4) && aw > 0 && ah > 0) {
        // Fits the width, then falls back to the height if that overflows: 1000 by 2000 in a box
        // of 500 by 500 gives 0.5, a height of 1000, and so 0.25.
        scale = boxW / aw;
        if (exceeds(ah * scale, boxH)) scale = boxH / ah;
    }
    width = scale * cw;
    height = scale * ch;
}

int32_t GetExportHeightInPixels(const ZTCanvasImageExporter& job) {
    const auto& settings = job.GetSettings();
    return settings ? RoundToNearest(Pixels(settings->height, settings->resolution)) : 0;
}

int32_t GetExportStepCount(const ZTCanvasImageExporter& job) {
    // Adding 255 rounds a partial band up: 256 rows are one step, 257 are two, and a height of 0
    // gives none.
    if (!job.GetSettings()) return 0;
    // One step per band of 256 rows: the strips are the export's own; the renderer adds no steps.
    return (GetExportHeightInPixels(job) + 255) / 256;
}

SRectD GetCanvasPixelRect(const std::shared_ptr<ZTCanvas>& canvas) {
    if (!canvas) return SRectD{0, 0, 0, 0};
    const double r = canvas->GetResolution();
    return SRectD{0, 0, Pixels(canvas->GetWidth(), r), Pixels(canvas->GetHeight(), r)};
}

void SetUpRenderForExport(const SImageExportSettings& settings, int32_t depth, ZTRender& render, int32_t layout) {
    render.SetViewPixelFormat(layout, depth);
    render.SetShowBackground(0);
    render.SetMaxLevel(0);
    render.SetBlitMode(1);
    // The display's colour translation has no place in a file's pixels.
    if (!(settings.renderFlags & 0x2)) render.SetColorTranslationEnabled(0);
}

std::shared_ptr<ZTColorManagement> GetExportColorManagement(const std::shared_ptr<ZTColorManagement>& given,
                                                            const std::shared_ptr<ZTColorManagementInfoset>& colorSettings) {
    if (given && given->IsRGBCMYKPair()) return given;
    // The infoset goes in before Prepare, which readies the object for the profiles set there.
    // Working on a new object keeps the caller's own unchanged.
    auto made = std::make_shared<ZTColorManagement>();
    ZTColorManagement::ApplyInfoset(made, colorSettings, 2);
    made->Prepare();
    return made;
}

} // namespace Zantor
