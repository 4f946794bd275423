#pragma once
// The plain-function table through which file plug-ins make adjustment layers and set their settings.
// Pointer-sized slots, the first the table's size in bytes; layer handles returned are new and the
// plug-in gives them back to Release of the layer tables.
#include <cstdint>

#include "framework/document/canvas/ZTWrapLayer.h"

namespace Zantor {

class ZTWrapGradation;

// One channel's curve as a plug-in passes it: 32 points (x, y), then the count of those meant.
struct SPlugInToneCurve {
    int32_t points[32][2];
    int32_t count;
};

struct SFilterFunctionsForPlugIn {
    uintptr_t size;
    // Over the canvas in the folder at the index (below 0 appended); kinds 1 to 10 kept, others made 0.
    // Null when the parent is no folder or the name length is negative.
    ZTWrapLayer* (*CreateAdjustmentLayer)(ZTWrapLayer* folder, int32_t index, int32_t kind, const char16_t* name,
                                          int32_t unitCount);
    // Each stored x 100 (hue x 180), rounded half away from zero.
    void (*SetBrightnessContrast)(ZTWrapLayer* layer, double brightness, double contrast);
    void (*SetHueSaturationValue)(ZTWrapLayer* layer, double hue, double saturation, double value);
    int32_t (*SetPosterize)(ZTWrapLayer* layer, int32_t levels);
    int32_t (*SetThreshold)(ZTWrapLayer* layer, int32_t threshold);
    // 32 entries of five values; the low 16 bits of each are kept.
    int32_t (*SetLevels)(ZTWrapLayer* layer, const int32_t (*entries)[5]);
    // 32 channel records; a channel with fewer than two points keeps its default curve.
    void (*SetToneCurves)(ZTWrapLayer* layer, const SPlugInToneCurve* curves);
    // Shadows, midtones and highlights, three axes each; the record's first field keeps its default.
    int32_t (*SetColorBalance)(ZTWrapLayer* layer, const int32_t* values);
    int32_t (*SetGradientMap)(ZTWrapLayer* layer, ZTWrapGradation* gradation);
};

// Built once, on the first call.
SFilterFunctionsForPlugIn* GetFilterFunctions();

} // namespace Zantor
