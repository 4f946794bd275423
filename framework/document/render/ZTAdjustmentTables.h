#pragma once
// The lookup tables of the table-driven adjustments, computed on 16-bit entries; the span kernels read
// the derived 8-bit entries.
#include <cstdint>
#include <memory>

#include "framework/document/render/ZTAdjustmentSettings.h"
#include "framework/graphics/color/ZTLookupTable.h"

namespace Zantor {

// 65536 entries: y0 up to x0, a straight rise to x1, y1 from there.
void MakeRampTable(uint16_t* entries, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void MakeBrightnessRamp(uint16_t* entries, int32_t brightness);
void MakeContrastRamp(uint16_t* entries, int32_t contrast);
void MakeBrightnessAndContrastTable(ZTLookupTable& table, int32_t brightness, int32_t contrast, int32_t invert);

// Entries 0..65534 of n levels (n in 2..20); the last entry is left to the table.
void FillPosterizeSteps(uint16_t* entries, int32_t levelCount);
void MakePosterizeTable(ZTLookupTable& table, int32_t levelCount);

// Each channel's table, then the master's.
void MakeLevelsTables(ZTLookupTable& red, ZTLookupTable& green, ZTLookupTable& blue, const SAdjustmentLevels& levels);
void MakeCurvesTables(ZTLookupTable& red, ZTLookupTable& green, ZTLookupTable& blue, const SAdjustmentCurves& curves);

// Values already multiplied by 255.
void MakeColorBalanceLevels(ZTLookupTable& table, int32_t shadows, int32_t midtones, int32_t highlights);
void MakeColorBalanceLevelsPreservingLuminosity(ZTLookupTable& table, const int32_t own[3], const int32_t other1[3],
                                                const int32_t other2[3]);
// channel 0 red, 1 green, 2 blue.
void MakeColorBalanceChannelTable(ZTLookupTable& table, const SAdjustmentColorBalance& balance, int32_t channel);
void MakeColorBalanceTables(ZTLookupTable& red, ZTLookupTable& green, ZTLookupTable& blue,
                            const SAdjustmentColorBalance& balance);

// Nothing without a gradation.
void MakeGradientMapTables(ZTLookupTable& red, ZTLookupTable& green, ZTLookupTable& blue,
                           const std::shared_ptr<ZTGradation>& gradation);

} // namespace Zantor
