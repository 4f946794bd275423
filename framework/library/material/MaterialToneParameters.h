/*
 * Declares the functions that carry a material's tone and tiling settings between its parameter
 * map, its database row and the renderer. Storage code adds the columns to a scheme and then
 * writes or reads whole groups through a row, while drawing code asks for a tiling mode or sets up
 * a renderer. The single accessors work on the map alone, so a changed setting reaches the row
 * only with the next group write.
 */
#pragma once
// Screen-tone and tiling settings of image and layer materials: map entries of the material and columns
// of its "Material" row.
#include <cstdint>
#include <memory>

namespace Zantor {

// Named only through references and shared pointers here, so includers need the full types only
// where they use them.
class ZTDBTable;
class ZTDBTableRow;
class ZTElementScheme;
class ZTMaterial;
class ZTToneRenderer;

void AddToneColumns(const std::shared_ptr<ZTElementScheme>& scheme);
void AddTilingColumns(const std::shared_ptr<ZTElementScheme>& scheme);

// These take the material's settings as they are and check no ranges. Writing and then reading
// cuts the line count to tenths.
void WriteToneParameters(const std::shared_ptr<ZTMaterial>& material, ZTDBTable& table, ZTDBTableRow& row);
void WriteTilingParameters(const std::shared_ptr<ZTMaterial>& material, ZTDBTable& table, ZTDBTableRow& row);
void ReadToneParameters(const std::shared_ptr<ZTMaterial>& material, ZTDBTable& table, ZTDBTableRow& row);
void ReadTilingParameters(const std::shared_ptr<ZTMaterial>& material, ZTDBTable& table, ZTDBTableRow& row);

// Both materials must exist. This merges rather than replaces: to get an exact copy, set the
// destination's defaults first, bearing in mind that settings the source lacks then become
// explicit defaults.
void CopyToneParameters(const std::shared_ptr<ZTMaterial>& destination, const std::shared_ptr<ZTMaterial>& source);
void CopyTilingParameters(const std::shared_ptr<ZTMaterial>& destination, const std::shared_ptr<ZTMaterial>& source);
void SetDefaultToneParameters(const std::shared_ptr<ZTMaterial>& material);
void SetDefaultTilingParameters(const std::shared_ptr<ZTMaterial>& material);

// The getters here accept a null material and then give the default, as they do for a setting that
// is absent; a result equal to the default does not prove the setting is there. The setters need a
// material.
uint32_t GetUseTone(const std::shared_ptr<ZTMaterial>& material);
void SetUseTone(const std::shared_ptr<ZTMaterial>& material, uint32_t value);
double GetToneLine(const std::shared_ptr<ZTMaterial>& material);
void SetToneLine(const std::shared_ptr<ZTMaterial>& material, double value);
int32_t GetToneDensity(const std::shared_ptr<ZTMaterial>& material);
void SetToneDensity(const std::shared_ptr<ZTMaterial>& material, int32_t value);
int32_t GetToneDensityType(const std::shared_ptr<ZTMaterial>& material);
void SetToneDensityType(const std::shared_ptr<ZTMaterial>& material, int32_t value);
int32_t GetToneAngle(const std::shared_ptr<ZTMaterial>& material);
void SetToneAngle(const std::shared_ptr<ZTMaterial>& material, int32_t value);
int32_t GetToneNoiseSize(const std::shared_ptr<ZTMaterial>& material);
void SetToneNoiseSize(const std::shared_ptr<ZTMaterial>& material, int32_t value);
int32_t GetToneNoiseDW(const std::shared_ptr<ZTMaterial>& material);
void SetToneNoiseDW(const std::shared_ptr<ZTMaterial>& material, int32_t value);
int32_t GetToneScreeningType(const std::shared_ptr<ZTMaterial>& material);
void SetToneScreeningType(const std::shared_ptr<ZTMaterial>& material, int32_t value);
uint32_t GetUseTiling(const std::shared_ptr<ZTMaterial>& material);
void SetUseTiling(const std::shared_ptr<ZTMaterial>& material, uint32_t value);
int32_t GetTilingPattern(const std::shared_ptr<ZTMaterial>& material);
void SetTilingPattern(const std::shared_ptr<ZTMaterial>& material, int32_t value);
int32_t GetTilingDirection(const std::shared_ptr<ZTMaterial>& material);
void SetTilingDirection(const std::shared_ptr<ZTMaterial>& material, int32_t value);

// Returns 0 for tiling off, but also for tiling on with an unknown direction and pattern.
uint8_t MakeTilingMode(uint32_t use, int32_t direction, int32_t pattern);
uint8_t GetTilingMode(const std::shared_ptr<ZTMaterial>& material);
void SetupToneRenderer(ZTToneRenderer& renderer, const std::shared_ptr<ZTMaterial>& material);
// The settings every material preview gives a tone renderer; density type 2 takes the density from the
// image.
void SetMaterialToneSettings(ZTToneRenderer& renderer, int32_t densityType, int32_t screeningType, double resolution,
                             int32_t density, double lineCount, int32_t angle, int32_t noiseSize, int32_t noiseStretch);

} // namespace Zantor
