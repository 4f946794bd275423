#include "framework/document/parameters/ZTResizableImagePlugIn.h"

#include <cmath>
#include <mutex>

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTPlugInEntryGuard.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTResizableImageDraw.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

static_assert(sizeof(SResizableImageFunctionsForPlugIn) == 10 * sizeof(void*));

namespace {

using PlugInEntry::Guarded;

std::shared_ptr<ZTResizableImageInfo> RecordOf(ZTWrapResizableImage* handle) {
    return handle && ZTPlugInHandle::IsLive(handle) ? handle->GetInfo() : nullptr;
}

// The record's layer is written again by the next save.
void MarkEdited(ZTWrapResizableImage* handle) {
    if (auto layer = handle->GetLayer()) layer->NotifyChanged();
}

bool Finite(double a, double b, double c = 0.0) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

ZTWrapLayer* CreateResizableImageLayerEntry(ZTWrapLayer* handle, int32_t index, ZTWrapOffscreen* image, int32_t left,
                                            int32_t top, int32_t right, int32_t bottom, int32_t tilingFlags) {
    return Guarded<ZTWrapLayer*>(nullptr, [&]() -> ZTWrapLayer* {
        auto folder = PlugInLayerOf(handle);
        auto canvas = folder ? handle->GetCanvas() : nullptr;
        auto source = image && ZTPlugInHandle::IsLive(image) ? image->GetOffscreen() : nullptr;
        if (!canvas || !folder->IsFolder() || !source) return nullptr;
        const int32_t w = canvas->GetWidthInPixels(), h = canvas->GetHeightInPixels();
        auto made = CreateResizableImageLayer(canvas, w, h, source, SRect{left, top, right, bottom}, tilingFlags, w, h);
        auto layer = made ? InsertPlugInLayer(folder, made, index, nullptr, 0) : nullptr;
        return layer ? new ZTWrapLayer(layer, canvas) : nullptr;
    });
}

int32_t IsResizableImageLayerEntry(ZTWrapLayer* handle) {
    return Guarded(0, [&] { return IsResizableImageLayer(PlugInLayerOf(handle)) ? 1 : 0; });
}

ZTWrapResizableImage* ResizableImageFromLayer(ZTWrapLayer* handle) {
    return Guarded<ZTWrapResizableImage*>(nullptr, [&]() -> ZTWrapResizableImage* {
        auto layer = PlugInLayerOf(handle);
        auto record = GetLayerResizableImageInfo(layer);
        return record ? new ZTWrapResizableImage(record, layer) : nullptr;
    });
}

int32_t RenderResizableImageLayerEntry(ZTWrapLayer* handle) {
    return Guarded(0, [&] {
        auto layer = PlugInLayerOf(handle);
        auto offscreen = layer ? layer->GetRenderOffscreen() : nullptr;
        const auto draw = layer ? GetLayerDrawToRenderOffscreen(layer) : nullptr;
        if (!IsResizableImageLayer(layer) || !offscreen || !draw) return 0;
        draw(layer, offscreen->GetBounds(), nullptr);
        return 1;
    });
}

void ResizableImageSetScaleAndAngle(ZTWrapResizableImage* handle, double scaleX, double scaleY, double degrees) {
    Guarded([&] {
        auto record = RecordOf(handle);
        if (!record || !Finite(scaleX, scaleY, degrees)) return;
        record->SetScale(scaleX, scaleY);
        record->SetAngle(degrees);
        MarkEdited(handle);
    });
}

void ResizableImageMoveTo(ZTWrapResizableImage* handle, double x, double y) {
    Guarded([&] {
        auto record = RecordOf(handle);
        if (!record || !Finite(x, y)) return;
        record->Translate(x - record->PositionX, y - record->PositionY);
        MarkEdited(handle);
    });
}

void ResizableImageSetInterpolation(ZTWrapResizableImage* handle, int32_t value) {
    Guarded([&] {
        auto record = RecordOf(handle);
        if (!record) return;
        record->SetInterpolation(value);
        MarkEdited(handle);
    });
}

void ResizableImageMoveFirstPointTo(ZTWrapResizableImage* handle, double x, double y) {
    Guarded([&] {
        auto record = RecordOf(handle);
        if (!record || !Finite(x, y)) return;
        const SPointD p = record->GetPoint(0, 0);
        record->Translate(x - p.x, y - p.y);
        MarkEdited(handle);
    });
}

} // namespace

SResizableImageFunctionsForPlugIn* GetResizableImageFunctions() {
    static SResizableImageFunctionsForPlugIn table;
    static std::once_flag built;
    std::call_once(built, [] {
        table = SResizableImageFunctionsForPlugIn{};
        table.size = sizeof(table);
        table.CreateResizableImageLayer = &CreateResizableImageLayerEntry;
        table.Release = &ReleaseWrapper;
        table.IsResizableImageLayer = &IsResizableImageLayerEntry;
        table.ResizableImageFromLayer = &ResizableImageFromLayer;
        table.RenderResizableImageLayer = &RenderResizableImageLayerEntry;
        table.SetScaleAndAngle = &ResizableImageSetScaleAndAngle;
        table.MoveTo = &ResizableImageMoveTo;
        table.SetInterpolation = &ResizableImageSetInterpolation;
        table.MoveFirstPointTo = &ResizableImageMoveFirstPointTo;
    });
    return &table;
}

} // namespace Zantor
