/*
 * Gives plug-ins a table of functions for creating adjustment layers and setting their parameters.
 * Each entry runs its body inside Guarded, resolves the plug-in's handle to a layer, converts the
 * plain numbers or arrays into a settings structure, and passes that to
 * SetLayerAdjustmentSettings. The table is filled on the first request and the same one is
 * returned from then on.
 */
#include "framework/document/parameters/ZTFilterLayerPlugIn.h"

#include <algorithm>
#include <mutex>

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTPlugInEntryGuard.h"
#include "framework/document/parameters/ZTFilterLayerUtility.h"
#include "framework/document/parameters/ZTGradationFillPlugIn.h"
#include "framework/document/render/ZTAdjustmentSettings.h"
#include "framework/foundation/ZTMath.h"
#include "framework/graphics/color/ZTToneCurves.h"

namespace Zantor {

// Plug-ins see this layout directly: the size field and nine function pointers, each taking the
// space of one pointer. Adding or reordering members changes what they see.
static_assert(sizeof(SFilterFunctionsForPlugIn) == 10 * sizeof(void*));
// The 4-byte count leaves 256 bytes, which is room for 32 points of two 4-byte numbers.
static_assert(sizeof(SPlugInToneCurve) == 260);

namespace {

using PlugInEntry::Guarded;

constexpr int32_t kLayout = 33, kLayoutArgument = 1;
constexpr int32_t kLastPlugInKind = 10;
constexpr int32_t kMaxCurvePoints = 32;

ZTWrapLayer* CreateAdjustmentLayerEntry(ZTWrapLayer* handle, int32_t index, int32_t kind, const char16_t* name,
                                        int32_t unitCount) {
    return Guarded<ZTWrapLayer*>(nullptr, [&]() -> ZTWrapLayer* {
        auto folder = PlugInLayerOf(handle);
        auto canvas = folder ? handle->GetCanvas() : nullptr;
        if (!canvas || !folder->IsFolder() || unitCount < 0) return nullptr;
        // A kind outside 1 to 10 does not fail the call: 11 or -3 becomes 0, and the layer is
        // still created with that kind.
        const int32_t kept = kind >= 1 && kind <= kLastPlugInKind ? kind : 0;
        auto layer = InsertPlugInLayer(folder, NewFilterLayer(canvas, kLayout, kLayoutArgument, kept), index, name, unitCount);
        // The new handle is returned as a raw pointer, and nothing here keeps or deletes it.
        return layer ? new ZTWrapLayer(layer, canvas) : nullptr;
    });
}

void SetBrightnessContrastEntry(ZTWrapLayer* handle, double brightness, double contrast) {
    Guarded([&] {
        // Fractions become whole hundredths: 0.256 gives 26. No limit is applied here, so 2.0 is
        // passed on as 200.
        SetLayerAdjustmentSettings(PlugInLayerOf(handle), SAdjustmentBrightnessAndContrast{
                                                              RoundToNearest(brightness * 100), RoundToNearest(contrast * 100)});
    });
}

void SetHueSaturationValueEntry(ZTWrapLayer* handle, double hue, double saturation, double value) {
    Guarded([&] {
        SetLayerAdjustmentSettings(PlugInLayerOf(handle),
                                   SAdjustmentHSV{RoundToNearest(hue * 180), RoundToNearest(saturation * 100),
                                                  RoundToNearest(value * 100)});
    });
}

int32_t SetPosterizeEntry(ZTWrapLayer* handle, int32_t levels) {
    return Guarded(0, [&] { return SetLayerAdjustmentSettings(PlugInLayerOf(handle), SAdjustmentPosterize{levels}); });
}

int32_t SetThresholdEntry(ZTWrapLayer* handle, int32_t threshold) {
    return Guarded(0, [&] { return SetLayerAdjustmentSettings(PlugInLayerOf(handle), SAdjustmentThreshold{threshold}); });
}

int32_t SetLevelsEntry(ZTWrapLayer* handle, const int32_t (*entries)[5]) {
    return Guarded(0, [&] {
        if (!entries) return 0;
        SToneLevels levels;
        // Reads 160 numbers, so the caller must supply all 32 rows even if it changes just one.
        // Each is cut to 16 bits: 65536 becomes 0 and -1 becomes 65535.
        for (int32_t i = 0; i < 32; ++i)
            for (int32_t k = 0; k < 5; ++k) levels.entries[i][k] = uint16_t(entries[i][k]);
        return SetLayerAdjustmentSettings(PlugInLayerOf(handle), levels);
    });
}

void SetToneCurvesEntry(ZTWrapLayer* handle, const SPlugInToneCurve* curves) {
    Guarded([&] {
        if (!curves) return;
        SToneCurves tone;
        // Must come before the loop, because a curve that is skipped there keeps the state set
        // here.
        ResetToneCurves(tone);
        for (int32_t c = 0; c < 32; ++c) {
            // Limits the points read to the 32 that fit, so a count of 40 is taken as 32. Counts
            // of 1 or less, negative ones included, leave the curve as reset.
            const int32_t count = std::min(curves[c].count, kMaxCurvePoints);
            if (count <= 1) continue;
            tone.curves[c].count = uint16_t(count);
            for (int32_t i = 0; i < count; ++i) {
                tone.curves[c].points[i][0] = uint16_t(curves[c].points[i][0]);
                tone.curves[c].points[i][1] = uint16_t(curves[c].points[i][1]);
            }
        }
        SetLayerAdjustmentSettings(PlugInLayerOf(handle), tone);
    });
}

int32_t SetColorBalanceEntry(ZTWrapLayer* handle, const int32_t* values) {
    return Guarded(0, [&] {
        if (!values) return 0;
        SAdjustmentColorBalance balance;
        // The nine numbers are three consecutive groups of three: 0 to 2, 3 to 5 and 6 to 8.
        std::copy(values, values + 3, balance.shadows);
        std::copy(values + 3, values + 6, balance.midtones);
        std::copy(values + 6, values + 9, balance.highlights);
        return SetLayerAdjustmentSettings(PlugInLayerOf(handle), balance);
    });
}

int32_t SetGradientMapEntry(ZTWrapLayer* handle, ZTWrapGradation* gradation) {
    return Guarded(0, [&] {
        // The order matters: the handle is checked to be live before it is used to fetch the
        // gradation.
        if (!gradation || !ZTPlugInHandle::IsLive(gradation) || !gradation->GetGradation()) return 0;
        SAdjustmentGradientMap map;
        map.gradation = gradation->GetGradation();
        return SetLayerAdjustmentSettings(PlugInLayerOf(handle), map);
    });
}

} // namespace

SFilterFunctionsForPlugIn* GetFilterFunctions() {
    static SFilterFunctionsForPlugIn table;
    static std::once_flag built;
    // Concurrent first calls are held until the table is complete, so no caller gets a partly
    // filled one. The table is static, so the returned pointer must not be freed.
    std::call_once(built, [] {
        table = SFilterFunctionsForPlugIn{};
        table.size = sizeof(table);
        table.CreateAdjustmentLayer = &CreateAdjustmentLayerEntry;
        table.SetBrightnessContrast = &SetBrightnessContrastEntry;
        table.SetHueSaturationValue = &SetHueSaturationValueEntry;
        table.SetPosterize = &SetPosterizeEntry;
        table.SetThreshold = &SetThresholdEntry;
        table.SetLevels = &SetLevelsEntry;
        table.SetToneCurves = &SetToneCurvesEntry;
        table.SetColorBalance = &SetColorBalanceEntry;
        table.SetGradientMap = &SetGradientMapEntry;
    });
    return &table;
}

} // namespace Zantor
