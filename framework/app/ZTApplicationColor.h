#pragma once
// The process-wide table of the 19 interface colours and the brightness offset windows apply when they
// draw. Every entry below throws ZTException code 1 while the table does not exist; indexes are not
// checked and must lie in 0..18.
#include <cstdint>
#include <vector>

#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTApplicationColor {
public:
    static constexpr int32_t kColorCount = 19;

    ZTApplicationColor();
    ZTApplicationColor(const ZTApplicationColor&) = delete;
    ZTApplicationColor& operator=(const ZTApplicationColor&) = delete;
    virtual ~ZTApplicationColor();

    static ZTRGBColor& GetColor(int32_t index);
    static void SetColor(int32_t index, const ZTRGBColor& color);
    // Replaces out by a copy of all entries.
    static void CopyColors(std::vector<ZTRGBColor>& out);
    static int32_t GetBrightness();
    static void SetBrightness(int32_t brightness);

private:
    static ZTApplicationColor& Instance();

    std::vector<ZTRGBColor> m_colors;
    int32_t m_brightness = 0;
};

// Creates the table with its initial colours unless it exists.
void CreateApplicationColors();
void DestroyApplicationColors();

} // namespace Zantor
