#pragma once
// A font with a cache of per-character advances for line breaking: one shared advance for all wide
// characters and the advances of four ranges (U+0020 to U+007F, U+00A0 to U+00FF, U+FF00 to U+FF5F,
// U+3000 to U+30FF), each measured on first use through a measuring context kept open by the caller.
#include <cstdint>

#include "framework/graphics/text/ZTFont.h"

namespace Zantor {

class ZTFontWork : public ZTFont {
public:
    static constexpr int32_t kCacheSize = 545;

    explicit ZTFontWork(const ZTFont& font);
    // Copies the cache, not the open platform font.
    ZTFontWork(const ZTFontWork& other);
    ZTFontWork& operator=(const ZTFontWork&) = delete;
    ~ZTFontWork() override;

    // True when a platform font is open (made now when none was).
    bool OpenPlatformFont();
    void ClosePlatformFont();
    bool IsPlatformFontOpen() const noexcept { return m_context != nullptr; }

    // The sum of the advances of the units; 0 without an open platform font.
    double MeasureUnits(const char16_t* units, int32_t count);

private:
    // The cache slot of a unit, -1 for a unit outside the four ranges.
    static int32_t CacheSlot(char16_t unit) noexcept;
    float Measure(const char16_t* units, int32_t count);

    SFontMeasuringContext* m_context = nullptr;
    float m_cache[kCacheSize] = {};
};

} // namespace Zantor
