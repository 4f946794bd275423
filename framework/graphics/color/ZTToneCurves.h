#pragma once
// Tone curves and levels as stored with documents, and the five tone lookup tables built from them
// (table 0 the master, 1 to 4 the channels).
#include <cstdint>

#include "framework/graphics/color/ZTLookupTable.h"

namespace Zantor {

class ZTExportStream;
class ZTImportStream;

struct SToneCurve {
    // 0 to 32 meaningful; larger counts read as 32.
    uint16_t count;
    // x, y of each point, 0..65535.
    uint16_t points[32][2];
};

struct SToneCurves {
    // 0 the master curve, 1 to 4 the channels; the rest are kept but unused.
    SToneCurve curves[32];
};

struct SToneLevels {
    // Input black, midpoint, input white, output black, output white; 0 the master, 1 to 4 the channels.
    uint16_t entries[32][5];
};

static_assert(sizeof(SToneCurves) == 4160 && sizeof(SToneLevels) == 320);

struct SCurvePoint {
    double x, y;
};

void ResetToneCurves(SToneCurves& curves);
void ResetToneLevels(SToneLevels& levels);
// Big-endian 16-bit values, no framing: 4160 and 320 bytes. Short streams throw the stream's exception.
void WriteToneCurves(const SToneCurves& curves, ZTExportStream& stream);
void ReadToneCurves(SToneCurves& curves, ZTImportStream& stream);
void ReadToneCurve(SToneCurve& curve, ZTImportStream& stream);
void WriteToneLevels(const SToneLevels& levels, ZTExportStream& stream);
void ReadToneLevels(SToneLevels& levels, ZTImportStream& stream);

// Points of record 0 (or of channel c's record c + 1) as fractions of 65535; gives the smaller of count
// and the record's count (nothing for c > 30).
int32_t GetMasterCurvePoints(const SToneCurves& curves, SCurvePoint* points, int32_t count);
int32_t GetChannelCurvePoints(const SToneCurves& curves, int32_t channel, SCurvePoint* points, int32_t count);

// Points in 0..1; fewer than two give the identity. complement turns every value v into 65535 - v.
void MakeCurveTable(ZTLookupTable& table, int32_t count, const SCurvePoint* points, bool complement);
// Points in 0..65535 sampled onto valueCount values (a line for two points, a quadratic B-spline through
// more); false for fewer than two points or a zero width.
bool InterpolateCurve(int32_t count, uint16_t* values, const SCurvePoint* points, int32_t valueCount);
void MakeLevelsTable(ZTLookupTable& table, const uint16_t levels[5]);
void ComputeLevelsCurve(uint16_t* values, const uint16_t levels[5]);
// tables: exactly five. Channel i maps x to master levels(channel levels(master curve(channel curve(x)))),
// complemented and mirrored in the CMYK form.
void BuildToneTables(ZTLookupTable* tables, bool cmykForm, const SToneCurves& curves, const SToneLevels& levels);

// trunc(x + 0.50000001) taken to 16 bits.
uint16_t RoundToUInt16(double x);

} // namespace Zantor
