#pragma once
// Draws a screen tone into a tiled image, at one fixed density or at the density of a source image's
// pixels. The screen tables are cached per view level and rebuilt only when the settings, the view scale
// or the bilevel flag change.
#include <array>
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"
#include "framework/raster/ZTTone.h"
#include "framework/raster/ZTToneWorkData.h"

namespace Zantor {

class ZTVOffscreen;
class ZTVOffscreenAccessor;

// Draws one target block with one work data block, building its tables first when they are stale.
class ZTToneDraw {
public:
    ZTToneDraw(const ZTTone& tone, const SToneDrawParam& param, ZTToneWorkData* work) noexcept
        : m_tone(&tone), m_param(&param), m_work(work) {}
    virtual ~ZTToneDraw() = default;

    // 0 without work data or when a table cannot be built (the work data then stays dirty), else 1.
    // cellVectorOut, when given, receives the cell vector the tiling kinds draw with.
    int32_t Draw(ZTVOffscreenAccessor* source, ZTVOffscreenAccessor& target, int32_t* cellVectorOut);

private:
    bool Build();

    const ZTTone* m_tone;
    const SToneDrawParam* m_param;
    ZTToneWorkData* m_work;
};

class ZTToneRenderer {
public:
    static constexpr int32_t kLevelCount = 7;

    ZTToneRenderer() = default;
    virtual ~ZTToneRenderer() = default;

    // Stores the settings, clamping the ranged ones (the resolution to at most kToneMostResolution); any
    // change makes every cached level stale.
    void SetToneSettings(int32_t densitySource, int32_t displayMode, int32_t screeningType, int32_t followViewScale,
                         double resolution, int32_t density, int32_t densityMultiplier, int32_t useDensityMultiplier,
                         double lineCount, int32_t angle, int32_t noiseSize, int32_t noiseStretch);
    // Draws over area (target pixels) at view scale `scale` (1 is 100 %), the screen origin in document
    // pixels. The source, when given, supplies the density of the target pixel at the same position.
    void Render(const std::shared_ptr<ZTVOffscreen>& source, const std::shared_ptr<ZTVOffscreen>& target,
                const SRect& area, double scale, double originX, double originY, int32_t bilevelOutput,
                int32_t outputMode, int32_t orderedDither, int32_t* cellVectorOut);

    const ZTTone& GetTone() const noexcept { return m_tone; }
    const ZTToneWorkData& GetWorkData(int32_t level) const { return m_work.at(size_t(level)); }
    // The cached level of a view scale: 0 from 1 up, 1..5 for the halvings down to 1/32, -1 otherwise.
    static int32_t ViewLevel(double scale) noexcept;

private:
    ZTTone m_tone;
    std::array<ZTToneWorkData, kLevelCount> m_work;
};

} // namespace Zantor
