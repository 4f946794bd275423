/*
 * Adds up character advances and keeps the reusable ones in a float cache, so a repeated character
 * costs one array read. OpenPlatformFont must succeed before MeasureUnits can give a width. The
 * cache outlives ClosePlatformFont and goes along with a copy, while the measuring context belongs
 * to one object.
 */
#include "framework/ui/text/ZTFontWork.h"

#include <algorithm>

#include "framework/graphics/text/ZTFontMeasuring.h"
#include "framework/graphics/text/ZTLegacyFont.h"
#include "framework/ui/text/ZTLineBreakRules.h"

namespace Zantor {

namespace {
constexpr int32_t kWideSlot = 0;
constexpr char16_t kWideSample = 0x4E9C;
} // namespace

ZTFontWork::ZTFontWork(const ZTFont& font) : ZTFont(font) {}

ZTFontWork::ZTFontWork(const ZTFontWork& other) : ZTFont(other) {
    std::copy(other.m_cache, other.m_cache + kCacheSize, m_cache);
}

ZTFontWork::~ZTFontWork() { ClosePlatformFont(); }

bool ZTFontWork::OpenPlatformFont() {
    if (!m_context) {
        if (ZTLegacyFont* font = GetLegacyFont()) m_context = font->OpenMeasuringContext();
    }
    return m_context != nullptr;
}

void ZTFontWork::ClosePlatformFont() {
    if (!m_context) return;
    CloseMeasuringContext(m_context);
    m_context = nullptr;
}

// The ranges fill slots 1 to 96, 97 to 192, 193 to 288 and 289 to 544; with slot 0 that is exactly
// kCacheSize.
int32_t ZTFontWork::CacheSlot(char16_t u) noexcept {
    if (u >= 0x20 && u <= 0x7F) return 1 + (u - 0x20);
    if (u >= 0xA0 && u <= 0xFF) return 97 + (u - 0xA0);
    if (u >= 0xFF00 && u <= 0xFF5F) return 193 + (u - 0xFF00);
    if (u >= 0x3000 && u <= 0x30FF) return 289 + (u - 0x3000);
    return -1;
}

float ZTFontWork::Measure(const char16_t* units, int32_t count) { return MeasureCharWidth(m_context, units, count); }

double ZTFontWork::MeasureUnits(const char16_t* units, int32_t count) {
    if (!m_context || count <= 0) return 0.0;
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const char16_t u = units[i];
        // A pair is measured as one character and not cached. A surrogate in the last place is
        // handled as a single unit.
        if (IsSurrogateUnit(u) && i + 1 < count) {
            sum += Measure(units + i, 2);
            ++i;
            continue;
        }
        int32_t slot = CacheSlot(u);
        // Only wide units without a slot of their own share slot 0.
        if (slot < 0 && IsWideCharacter(u)) slot = kWideSlot;
        if (slot < 0) {
            sum += Measure(units + i, 1);
            continue;
        }
        float& entry = m_cache[slot];
        // Zero means not yet measured, so a character whose advance is zero is measured each time.
        if (entry == 0.0f) entry = slot == kWideSlot ? Measure(&kWideSample, 1) : Measure(units + i, 1);
        sum += entry;
    }
    return sum;
}

} // namespace Zantor
