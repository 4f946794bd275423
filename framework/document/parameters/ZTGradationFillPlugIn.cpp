/*
 * Gives file plug-ins plain-function entries for making gradation fill layers, editing their fill
 * record and building gradations of their own. An entry turns its handle into a shared layer,
 * record or gradation, and does nothing or answers 0 or null when that fails. Shape, curve and
 * node values then go to the shared functions lower down, which translate the plug-in's numbers
 * into the record's, and fill edits end in MarkEdited. The fill setters make no draw call, so a
 * plug-in calls UpdateGradationFillLayer after its edits.
 */
#include "framework/document/parameters/ZTGradationFillPlugIn.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTPlugInEntryGuard.h"
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/render/ZTGradation.h"
#include "framework/document/render/ZTGradationFillInfo.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

// The size field plus nine function pointers make ten slots, and size plus three make four. A slot
// added or dropped in the header stops the build here, because plug-ins find the entries by
// position.
static_assert(sizeof(SGradationFillFunctionsForPlugIn) == 10 * sizeof(void*));
static_assert(sizeof(SGradationFunctionsForPlugIn) == 4 * sizeof(void*));

namespace {

using PlugInEntry::Guarded;

// The record's shape numbers. The plug-in's kind is a separate numbering: its 2 (kRadialKind)
// becomes 1 or 2 here, depending on the aspect.
constexpr int32_t kLinear = 0, kCircle = 1, kEllipse = 2;
constexpr int32_t kRadialKind = 2;
constexpr size_t kMaxNodePoints = 32;

std::shared_ptr<ZTGradationFillInfo> InfoOf(ZTWrapGradationFill* handle) {
    return handle && ZTPlugInHandle::IsLive(handle) ? handle->GetInfo() : nullptr;
}

// The record's layer is written again by the next save.
void MarkEdited(ZTWrapGradationFill* handle) {
    // The handle holds its layer weakly, so the layer may be gone while the record is still held;
    // the edit then stays in the record and nobody is told.
    if (auto layer = handle->GetLayer()) layer->NotifyChanged();
}

std::shared_ptr<ZTGradation> GradationOf(ZTWrapGradation* handle) {
    return handle && ZTPlugInHandle::IsLive(handle) ? handle->GetGradation() : nullptr;
}

// An opacity byte from a transparency in 0..255; values outside (and NaN) are taken to the nearer end.
ZTChannel OpacityOfTransparency(double y) {
    // NaN is caught first because clamp would let it through, and converting it to an integer is
    // undefined. The fraction is cut off: 100.7 gives 255 - 100 = 155, while 300 gives 0.
    const double t = std::isnan(y) ? 0.0 : std::clamp(y, 0.0, 255.0);
    return ZTChannel(uint8_t(255 - int32_t(t)));
}

// Clearing the flags makes the node show its own black instead of the main or sub colour.
// GiveCurve adds its bit to the flags, so it has to come after this.
std::shared_ptr<SGradationNode> BlackNode(ZTGradation& gradation, double position, const ZTChannel& opacity) {
    auto node = gradation.AddNode(position);
    node->color = ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0));
    node->opacity = opacity;
    node->flags = 0;
    return node;
}

void GiveCurve(SGradationNode& node, std::vector<SPointD> points) {
    node.flags |= SGradationNode::HasCurve;
    node.curve = std::make_shared<std::vector<SPointD>>(std::move(points));
}

// ---- gradation fill entries ----

ZTWrapLayer* CreateGradationFillLayerEntry(ZTWrapLayer* handle, int32_t index, const char16_t* name, int32_t unitCount) {
    return Guarded<ZTWrapLayer*>(nullptr, [&]() -> ZTWrapLayer* {
        // The handle is asked for its canvas only once a layer has been got from it, so one that
        // yields no layer is not dereferenced.
        auto folder = PlugInLayerOf(handle);
        auto canvas = folder ? handle->GetCanvas() : nullptr;
        // A negative name length names nothing the plug-in could have meant: no layer is made.
        if (!canvas || !folder->IsFolder() || unitCount < 0) return nullptr;
        const int32_t w = canvas->GetWidthInPixels(), h = canvas->GetHeightInPixels();
        auto layer = InsertPlugInLayer(folder, NewGradationFillLayer(canvas, w, h, w, h), index, name, unitCount);
        return layer ? new ZTWrapLayer(layer, canvas) : nullptr;
    });
}

int32_t IsGradationFillEntry(ZTWrapLayer* handle) {
    return Guarded(0, [&] { return IsGradationFillLayer(PlugInLayerOf(handle)) ? 1 : 0; });
}

ZTWrapGradationFill* GetGradationFillEntry(ZTWrapLayer* handle) {
    return Guarded<ZTWrapGradationFill*>(nullptr, [&]() -> ZTWrapGradationFill* {
        auto layer = PlugInLayerOf(handle);
        auto info = GetGradationFillInfo(layer);
        return info ? new ZTWrapGradationFill(info, layer) : nullptr;
    });
}

int32_t UpdateGradationFillLayerEntry(ZTWrapLayer* handle) {
    return Guarded(0, [&] {
        auto layer = PlugInLayerOf(handle);
        if (!IsGradationFillLayer(layer)) return 0;
        // The record's single colour becomes the image's initial colour, the pixels go stale.
        UpdateGradationFillLayer(layer);
        layer->NotifyChanged();
        const auto offscreen = layer->GetRenderOffscreen();
        const auto draw = GetLayerDrawToRenderOffscreen(layer);
        // The colour and the change mark are already in place here, so a 0 from this line means
        // that nothing was drawn, not that the layer was left alone.
        if (!offscreen || !draw) return 0;
        draw(layer, offscreen->GetBounds(), nullptr);
        return 1;
    });
}

void SetFillStartPointEntry(ZTWrapGradationFill* handle, double x, double y) {
    Guarded([&] {
        auto info = InfoOf(handle);
        if (!info) return;
        info->SetStartPoint(x, y);
        MarkEdited(handle);
    });
}

void SetFillShapeEntry(ZTWrapGradationFill* handle, int32_t kind, int32_t repeat, double aspect, double size,
                       double angle) {
    Guarded([&] {
        auto info = InfoOf(handle);
        if (!info) return;
        SetGradationFillShape(*info, kind, repeat, aspect, size, angle);
        MarkEdited(handle);
    });
}

void SetTransparencyCurveEntry(ZTWrapGradationFill* handle, const double* points, int32_t count) {
    Guarded([&] {
        auto info = InfoOf(handle);
        if (!info) return;
        SetGradationFillTransparencyCurve(*info, points, count);
        MarkEdited(handle);
    });
}

void SetSingleColorEntry(ZTWrapGradationFill* handle, uint32_t red, uint32_t green, uint32_t blue) {
    Guarded([&] {
        auto info = InfoOf(handle);
        if (!info) return;
        info->SetColorMode(1);
        info->SetColor(ZTRGBColor(red, green, blue));
        MarkEdited(handle);
    });
}

// ---- gradation entries ----

ZTWrapGradation* CreateGradationEntry() {
    return Guarded<ZTWrapGradation*>(nullptr, [] { return new ZTWrapGradation(std::make_shared<ZTGradation>()); });
}

int32_t SetGradationNodeEntry(ZTWrapGradation* handle, int32_t index, int32_t useMain, int32_t useSub, uint32_t red,
                              uint32_t green, uint32_t blue, uint32_t opacity, double position, int32_t count,
                              const double* points) {
    return Guarded(0, [&] {
        auto gradation = GradationOf(handle);
        if (!gradation) return 0;
        return SetGradationNodeValues(*gradation, index, useMain, useSub, red, green, blue, opacity, position, count,
                                      points);
    });
}

} // namespace

// The size is restated for an ellipse: at aspect 50 a size of 200 is stored as 200 * 100 / 50 =
// 400. A circle or a linear fill stores the size as given and leaves the aspect already in the
// record untouched.
void SetGradationFillShape(ZTGradationFillInfo& info, int32_t kind, int32_t repeat, double aspect, double size,
                           double angle) {
    info.SetRepeatMode(repeat == 1 || repeat == 2 ? repeat : 0);
    double length = size;
    if (kind == kRadialKind) {
        if (std::fabs(aspect - 100.0) <= 1e-8) {
            info.SetShape(kCircle);
        } else {
            info.SetShape(kEllipse);
            info.SetAspect(aspect);
            length = size * 100.0 / aspect;
        }
    } else {
        info.SetShape(kLinear);
    }
    info.SetSize(length);
    info.SetAngle(angle);
}

// Replaces the whole gradation by four black nodes at 0, 0.01, 0.99 and 1. The outer nodes carry
// the end opacities, and the span between runs from opacity 0 to 255, so that its curve's y is
// itself the opacity fraction. Without a gradation or with fewer than two points the nodes stay as
// they were.
void SetGradationFillTransparencyCurve(ZTGradationFillInfo& info, const double* points, int32_t count) {
    const auto gradation = info.GetGradation();
    if (!gradation || !points || count < 2) return;
    while (gradation->GetNodeCount() > 0) {
        int32_t last = gradation->GetNodeCount() - 1;
        gradation->RemoveNode(last);
    }
    const double y0 = points[1], yn = points[2 * (count - 1) + 1];
    auto first = BlackNode(*gradation, 0.0, OpacityOfTransparency(y0));
    GiveCurve(*first, {{0, 0}, {1, 0}});
    auto profile = BlackNode(*gradation, 0.01, ZTChannel(uint8_t(0)));
    std::vector<SPointD> curve;
    curve.reserve(size_t(count));
    // Transparency turns into opacity and 0..255 into 0..1: the point (51, 204) becomes (0.2, 0.2)
    // and (0, 0) becomes (0, 1).
    for (int32_t i = 0; i < count; ++i) curve.push_back({points[2 * i] / 255.0, (255.0 - points[2 * i + 1]) / 255.0});
    GiveCurve(*profile, std::move(curve));
    auto full = BlackNode(*gradation, 0.99, ZTChannel(uint8_t(255)));
    GiveCurve(*full, {{0, 1}, {1, 1}});
    BlackNode(*gradation, 1.0, OpacityOfTransparency(yn));
    // The nodes were changed on the gradation itself, so the record's table is dropped by hand
    // once the last one is in.
    info.DropTable();
}

// Edits the node at the index, or adds one when the index is negative or past the end. Opacity is
// written in both cases, the curve only when points come with the call; 0 means that no node could
// be had.
int32_t SetGradationNodeValues(ZTGradation& gradation, int32_t index, int32_t useMain, int32_t useSub, uint32_t red,
                               uint32_t green, uint32_t blue, uint32_t opacity, double position, int32_t count,
                               const double* points) {
    std::shared_ptr<SGradationNode> node;
    if (index >= 0 && index < gradation.GetNodeCount()) {
        node = gradation.GetNode(index);
        node->position = RoundToPosition15(position);
    } else {
        node = gradation.AddNode(position);
    }
    if (!node) return 0;
    // Main wins over sub when both are asked for, and the RGB values are then ignored. The
    // assignment replaces the whole flag word, a curve bit included, so the curve has to be given
    // after it.
    if (useMain)
        node->flags = SGradationNode::UseMainColor;
    else if (useSub)
        node->flags = SGradationNode::UseSubColor;
    else
        node->color = ZTRGBColor(red, green, blue);
    node->opacity = ZTChannel(opacity);
    if (count > 0 && points) {
        // The points are copied first: the plug-in's array is its own, and may be constant.
        const size_t n = std::min(size_t(count), kMaxNodePoints);
        std::vector<SPointD> curve;
        curve.reserve(n);
        for (size_t i = 0; i < n; ++i) curve.push_back({points[2 * i], points[2 * i + 1]});
        // Of 40 points the first 32 are kept and the last of these is lifted to 1.0, so the
        // shortened curve still ends at the top. With exactly 32 the last y stays as given.
        if (size_t(count) > kMaxNodePoints) curve.back().y = 1.0;
        GiveCurve(*node, std::move(curve));
    }
    return 1;
}

SGradationFillFunctionsForPlugIn* GetGradationFillFunctions() {
    static SGradationFillFunctionsForPlugIn table;
    static std::once_flag built;
    // Threads may ask at the same moment and still get one finished table. It is cleared first, so
    // a slot left without an entry would be null.
    std::call_once(built, [] {
        table = SGradationFillFunctionsForPlugIn{};
        table.size = sizeof(table);
        table.CreateGradationFillLayer = &CreateGradationFillLayerEntry;
        table.Release = &ReleaseWrapper;
        table.IsGradationFill = &IsGradationFillEntry;
        table.GetGradationFill = &GetGradationFillEntry;
        table.UpdateGradationFillLayer = &UpdateGradationFillLayerEntry;
        table.SetFillStartPoint = &SetFillStartPointEntry;
        table.SetFillShape = &SetFillShapeEntry;
        table.SetTransparencyCurve = &SetTransparencyCurveEntry;
        table.SetSingleColor = &SetSingleColorEntry;
    });
    return &table;
}

SGradationFunctionsForPlugIn* GetGradationFunctions() {
    static SGradationFunctionsForPlugIn table;
    static std::once_flag built;
    std::call_once(built, [] {
        table = SGradationFunctionsForPlugIn{};
        table.size = sizeof(table);
        table.CreateGradation = &CreateGradationEntry;
        table.Release = &ReleaseWrapper;
        table.SetGradationNode = &SetGradationNodeEntry;
    });
    return &table;
}

} // namespace Zantor
