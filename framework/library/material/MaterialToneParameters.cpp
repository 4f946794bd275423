/*
 * Moves the tone and tiling settings of a material between its parameter map, its database row and
 * a tone renderer. Two tables, kTone and kTiling, give each setting its map id, column, kind and
 * default, and the templates for writing, reading, copying and defaulting walk them, so the public
 * functions mostly just choose a table. The single getters and setters use the same ids as
 * literals, which must stay in step with the tables. For drawing, the getters feed
 * SetupToneRenderer and GetTilingMode, with defaults standing in for settings the material lacks.
 */
#include "framework/library/material/MaterialToneParameters.h"

#include <cmath>
#include <vector>

#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElementScheme.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/raster/ZTToneRenderer.h"

namespace Zantor {

namespace {

// Chooses the accessor pair of the map and the integer type of the column. Line is the odd one: a
// double in the map, a signed integer of tenths in the column.
enum class Kind { Unsigned, Signed, Line };

// One setting: id is its key in the material's map, column its name in the row.
struct SParameter {
    int32_t id;
    const char* column;
    Kind kind;
    int32_t storedDefault;  // as the column holds it (the line count times ten)
};

// In the order they are written, read and copied.
const SParameter kTone[] = {
    {200, "MaterialUseTone", Kind::Unsigned, 0},     {201, "MaterialToneLineInt", Kind::Line, 600},
    {202, "MaterialToneDensity", Kind::Signed, 20},  {207, "MaterialToneDensityType", Kind::Signed, 0},
    {203, "MaterialToneAngle", Kind::Signed, 45},    {204, "MaterialToneNoiseSize", Kind::Signed, 10},
    {205, "MaterialToneNoiseDW", Kind::Signed, 0},   {206, "MaterialToneScreeningType", Kind::Signed, 1},
};
// AddTilingColumns walks this table as well, so an entry added here is also declared, written,
// read, copied and defaulted.
const SParameter kTiling[] = {
    {250, "MaterialUseTiling", Kind::Unsigned, 0},
    {251, "MaterialTilingPattern", Kind::Signed, 0},
    {252, "MaterialTilingDirection", Kind::Signed, 0},
};

// Writes the settings the material holds. One that is marked reset is written as its default, and
// one that is neither held nor reset is not set on the row at all, so a default is not mistaken
// for a value someone chose.
template <size_t N>
void WriteAll(const SParameter (&list)[N], ZTMaterial& m, ZTDBTableRow& row) {
    for (const SParameter& p : list) {
        const ZTString column(p.column);
        uint32_t u = 0;
        int32_t i = 0;
        double d = 0;
        // Tenths are kept and the rest is cut off toward zero: 60.0 is stored as 600, while 32.57
        // becomes 325 and is read back as 32.5.
        if (p.kind == Kind::Unsigned && m.GetUIntParameter(p.id, u)) row.SetValue(column, u);
        else if (p.kind == Kind::Signed && m.GetIntParameter(p.id, i)) row.SetValue(column, i);
        else if (p.kind == Kind::Line && m.GetDoubleParameter(p.id, d)) row.SetValue(column, int32_t(std::trunc(d * 10.0)));
        else if (m.IsParameterReset(p.id)) {
            if (p.kind == Kind::Unsigned) row.SetValue(column, uint32_t(p.storedDefault));
            else row.SetValue(column, p.storedDefault);
        }
    }
    // The values set in the loop go out together. Clearing the requests afterwards lets the same
    // row serve the next list without carrying these columns along.
    row.WriteValues();
    row.ClearRequests();
}

// Works in two passes: the first gives the row an address for each column, ReadValues fills them,
// and the second hands the results to the material. Every setting of the list is set, so values
// the material held before are replaced.
template <size_t N>
void ReadAll(const SParameter (&list)[N], ZTMaterial& m, ZTDBTableRow& row) {
    // Sized in full at the start because the row keeps pointers to the elements until ReadValues.
    // Growing a vector in the loop could move them. Each index uses only the vector of its kind.
    std::vector<int32_t> signedValues(N);
    std::vector<uint32_t> unsignedValues(N);
    for (size_t k = 0; k < N; ++k) {
        const ZTString column(list[k].column);
        if (list[k].kind == Kind::Unsigned) {
            // The slot starts at the default, which therefore stands when the read does not fill
            // it.
            unsignedValues[k] = uint32_t(list[k].storedDefault);
            row.GetValue(column, &unsignedValues[k]);
        } else {
            signedValues[k] = list[k].storedDefault;
            row.GetValue(column, &signedValues[k]);
        }
    }
    row.ReadValues();
    for (size_t k = 0; k < N; ++k) {
        const SParameter& p = list[k];
        if (p.kind == Kind::Unsigned) m.SetUIntParameter(p.id, unsignedValues[k]);
        else if (p.kind == Kind::Line) m.SetDoubleParameter(p.id, double(signedValues[k]) / 10.0);
        else m.SetIntParameter(p.id, signedValues[k]);
    }
    row.ClearRequests();
}

// Copies only what the source holds; a setting it lacks leaves the destination's own value
// standing. The line count is copied as a double and so is not cut to tenths as it is on the way
// through a row.
template <size_t N>
void CopyAll(const SParameter (&list)[N], ZTMaterial& to, ZTMaterial& from) {
    for (const SParameter& p : list) {
        uint32_t u = 0;
        int32_t i = 0;
        double d = 0;
        if (p.kind == Kind::Unsigned && from.GetUIntParameter(p.id, u)) to.SetUIntParameter(p.id, u);
        else if (p.kind == Kind::Signed && from.GetIntParameter(p.id, i)) to.SetIntParameter(p.id, i);
        else if (p.kind == Kind::Line && from.GetDoubleParameter(p.id, d)) to.SetDoubleParameter(p.id, d);
    }
}

// Sets each default as an explicit value. The line count is converted from its stored form, 600 /
// 10.0 giving 60.0.
template <size_t N>
void DefaultAll(const SParameter (&list)[N], ZTMaterial& m) {
    for (const SParameter& p : list) {
        if (p.kind == Kind::Unsigned) m.SetUIntParameter(p.id, uint32_t(p.storedDefault));
        else if (p.kind == Kind::Line) m.SetDoubleParameter(p.id, p.storedDefault / 10.0);
        else m.SetIntParameter(p.id, p.storedDefault);
    }
}

// The fallback survives when the material is null or when the getter finds nothing and leaves v
// alone. Callers pass the default of the matching table entry.
int32_t SignedOr(const std::shared_ptr<ZTMaterial>& m, int32_t id, int32_t fallback) {
    int32_t v = fallback;
    if (m) m->GetIntParameter(id, v);
    return v;
}

uint32_t UnsignedOr(const std::shared_ptr<ZTMaterial>& m, int32_t id) {
    uint32_t v = 0;
    if (m) m->GetUIntParameter(id, v);
    return v;
}

} // namespace

void AddToneColumns(const std::shared_ptr<ZTElementScheme>& scheme) {
    scheme->AddParameter("MaterialUseTone", 1, 0, 0, 0);
    // Declared only: the line count travels in the integer column.
    scheme->AddParameter("MaterialToneLine", 2, 0, 0, 0);
    scheme->AddParameter("MaterialToneLineInt", 1, 0, 0, 0);
    scheme->AddParameter("MaterialToneDensity", 1, 0, 0, 0);
    scheme->AddParameter("MaterialToneAngle", 1, 0, 0, 0);
    scheme->AddParameter("MaterialToneNoiseSize", 1, 0, 0, 0);
    scheme->AddParameter("MaterialToneScreeningType", 1, 0, 0, 0);
}

void AddTilingColumns(const std::shared_ptr<ZTElementScheme>& scheme) {
    for (const SParameter& p : kTiling) scheme->AddParameter(p.column, 1, 0, 0, 0);
}

// In this and the three functions below the table argument is unused and the material must not be
// null.
void WriteToneParameters(const std::shared_ptr<ZTMaterial>& material, ZTDBTable&, ZTDBTableRow& row) {
    WriteAll(kTone, *material, row);
}
void WriteTilingParameters(const std::shared_ptr<ZTMaterial>& material, ZTDBTable&, ZTDBTableRow& row) {
    WriteAll(kTiling, *material, row);
}
void ReadToneParameters(const std::shared_ptr<ZTMaterial>& material, ZTDBTable&, ZTDBTableRow& row) {
    ReadAll(kTone, *material, row);
}
void ReadTilingParameters(const std::shared_ptr<ZTMaterial>& material, ZTDBTable&, ZTDBTableRow& row) {
    ReadAll(kTiling, *material, row);
}
void CopyToneParameters(const std::shared_ptr<ZTMaterial>& destination, const std::shared_ptr<ZTMaterial>& source) {
    CopyAll(kTone, *destination, *source);
}
void CopyTilingParameters(const std::shared_ptr<ZTMaterial>& destination, const std::shared_ptr<ZTMaterial>& source) {
    CopyAll(kTiling, *destination, *source);
}
void SetDefaultToneParameters(const std::shared_ptr<ZTMaterial>& material) { DefaultAll(kTone, *material); }
void SetDefaultTilingParameters(const std::shared_ptr<ZTMaterial>& material) { DefaultAll(kTiling, *material); }

uint32_t GetUseTone(const std::shared_ptr<ZTMaterial>& m) { return UnsignedOr(m, 200); }
void SetUseTone(const std::shared_ptr<ZTMaterial>& m, uint32_t v) { m->SetUIntParameter(200, v); }
// 60.0 is the table's stored default of 600 in map form; the two must change together.
double GetToneLine(const std::shared_ptr<ZTMaterial>& m) {
    double v = 60.0;
    if (m) m->GetDoubleParameter(201, v);
    return v;
}
void SetToneLine(const std::shared_ptr<ZTMaterial>& m, double v) { m->SetDoubleParameter(201, v); }
int32_t GetToneDensity(const std::shared_ptr<ZTMaterial>& m) { return SignedOr(m, 202, 20); }
void SetToneDensity(const std::shared_ptr<ZTMaterial>& m, int32_t v) { m->SetIntParameter(202, v); }
int32_t GetToneDensityType(const std::shared_ptr<ZTMaterial>& m) { return SignedOr(m, 207, 0); }
void SetToneDensityType(const std::shared_ptr<ZTMaterial>& m, int32_t v) { m->SetIntParameter(207, v); }
int32_t GetToneAngle(const std::shared_ptr<ZTMaterial>& m) { return SignedOr(m, 203, 45); }
void SetToneAngle(const std::shared_ptr<ZTMaterial>& m, int32_t v) { m->SetIntParameter(203, v); }
int32_t GetToneNoiseSize(const std::shared_ptr<ZTMaterial>& m) { return SignedOr(m, 204, 10); }
void SetToneNoiseSize(const std::shared_ptr<ZTMaterial>& m, int32_t v) { m->SetIntParameter(204, v); }
int32_t GetToneNoiseDW(const std::shared_ptr<ZTMaterial>& m) { return SignedOr(m, 205, 0); }
void SetToneNoiseDW(const std::shared_ptr<ZTMaterial>& m, int32_t v) { m->SetIntParameter(205, v); }
int32_t GetToneScreeningType(const std::shared_ptr<ZTMaterial>& m) { return SignedOr(m, 206, 1); }
void SetToneScreeningType(const std::shared_ptr<ZTMaterial>& m, int32_t v) { m->SetIntParameter(206, v); }
uint32_t GetUseTiling(const std::shared_ptr<ZTMaterial>& m) { return UnsignedOr(m, 250); }
void SetUseTiling(const std::shared_ptr<ZTMaterial>& m, uint32_t v) { m->SetUIntParameter(250, v); }
int32_t GetTilingPattern(const std::shared_ptr<ZTMaterial>& m) { return SignedOr(m, 251, 0); }
void SetTilingPattern(const std::shared_ptr<ZTMaterial>& m, int32_t v) { m->SetIntParameter(251, v); }
int32_t GetTilingDirection(const std::shared_ptr<ZTMaterial>& m) { return SignedOr(m, 252, 0); }
void SetTilingDirection(const std::shared_ptr<ZTMaterial>& m, int32_t v) { m->SetIntParameter(252, v); }

// Packs the tiling settings into one byte: direction in the low bits, counted down from 3, and
// pattern in the high half. Direction 1 with pattern 2 gives 2 | 0x20 = 0x22, and direction 0 with
// pattern 0 gives 3. An unknown direction leaves the low bits 0, an unknown pattern adds nothing.
uint8_t MakeTilingMode(uint32_t use, int32_t direction, int32_t pattern) {
    // Off wins over the rest, so a direction or pattern still stored does not show in the mode.
    if (use == 0) return 0;
    uint8_t mode = 0;
    switch (direction) {
    case 0: mode = 3; break;
    case 1: mode = 2; break;
    case 2: mode = 1; break;
    default: break;
    }
    if (pattern == 1) mode |= 0x10;
    else if (pattern == 2) mode |= 0x20;
    return mode;
}

// A null material reads as tiling off and gives 0.
uint8_t GetTilingMode(const std::shared_ptr<ZTMaterial>& material) {
    return MakeTilingMode(GetUseTiling(material), GetTilingDirection(material), GetTilingPattern(material));
}

// Leaves the renderer as it is when the tone is off or the material is null, so a caller that
// reuses a renderer cannot count on this call to clear earlier settings.
void SetupToneRenderer(ZTToneRenderer& renderer, const std::shared_ptr<ZTMaterial>& material) {
    if (GetUseTone(material) == 0) return;
    const int32_t densityType = GetToneDensityType(material);
    // Density type 2 is set up at a resolution of 300, the others at 36.
    SetMaterialToneSettings(renderer, densityType, GetToneScreeningType(material), densityType == 2 ? 300.0 : 36.0,
                            GetToneDensity(material), GetToneLine(material), GetToneAngle(material),
                            GetToneNoiseSize(material), GetToneNoiseDW(material));
}

void SetMaterialToneSettings(ZTToneRenderer& renderer, int32_t densityType, int32_t screeningType, double resolution,
                             int32_t density, double lineCount, int32_t angle, int32_t noiseSize, int32_t noiseStretch) {
    // Only density type 2 selects mode 1; every other value, known or not, selects 3. The literal
    // arguments are the same for all callers.
    renderer.SetToneSettings(densityType == 2 ? 1 : 3, 1, screeningType, 1, resolution, density, 256, 0, lineCount,
                             angle, noiseSize, noiseStretch);
}

} // namespace Zantor
