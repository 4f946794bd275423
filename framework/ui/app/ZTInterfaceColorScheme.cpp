/*
 * Turns a scheme number and a brightness step into the application colour table, sets the table's
 * overall brightness and then refreshes the windows. The one scheme object lives in a
 * function-local slot that the free functions at the end fill, use and empty, so creation has to
 * come before the first change of scheme. The object remembers the last pair applied and skips a
 * request that repeats it.
 */
#include "framework/ui/app/ZTInterfaceColorScheme.h"

#include <algorithm>
#include <memory>

#include "framework/app/ZTApplicationColor.h"
#include "framework/foundation/ZTException.h"
#include "framework/graphics/ZTColorConversion.h"
#include "framework/ui/window/ZTWindowRegistry.h"

namespace Zantor {

namespace {

// One table index in both palettes; adjusted marks the entries that the brightness step shifts,
// while the others keep their listed colour at each step.
struct SSchemePaletteEntry {
    uint8_t light[3];
    uint8_t dark[3];
    bool adjusted;
};

// Index 0 is built with the others but never stored.
constexpr SSchemePaletteEntry kSchemePalette[ZTApplicationColor::kColorCount] = {
    {{0, 0, 0}, {0, 0, 0}, false},
    {{244, 247, 252}, {122, 123, 126}, true},
    {{64, 64, 64}, {200, 200, 200}, false},
    {{233, 232, 235}, {77, 77, 78}, true},
    {{233, 232, 235}, {77, 77, 78}, true},
    {{244, 247, 252}, {122, 123, 126}, true},
    {{0, 0, 0}, {240, 240, 240}, false},
    {{0, 0, 255}, {0, 0, 255}, false},
    {{255, 0, 0}, {255, 0, 0}, false},
    {{160, 164, 168}, {53, 54, 56}, true},
    {{0, 0, 0}, {0, 0, 0}, false},
    {{255, 255, 255}, {255, 255, 255}, false},
    {{255, 255, 255}, {255, 255, 255}, false},
    {{0, 0, 255}, {0, 0, 255}, false},
    {{244, 247, 252}, {160, 164, 168}, false},
    {{129, 192, 224}, {129, 192, 224}, false},
    {{129, 192, 224}, {129, 192, 224}, false},
    {{96, 97, 99}, {64, 64, 64}, true},
    {{200, 200, 200}, {66, 66, 66}, true},
};

constexpr int32_t kStepValue = 436;
constexpr int32_t kDarkBrightness = -128;

std::unique_ptr<ZTInterfaceColorScheme>& SchemeSlot() {
    static std::unique_ptr<ZTInterfaceColorScheme> scheme;
    return scheme;
}

} // namespace

ZTRGBColor AdjustColorBrightness(const ZTRGBColor& color, int32_t step) {
    if (step == 0) return color;
    const ZTHSVColor hsv = RGBToHSV(color);
    // Widened to 64 bits so that a huge step cannot overflow before the clamp. A value of 65000
    // with step 2 gives 65872 and is held at 65535.
    const int64_t value = std::clamp<int64_t>(int64_t(hsv.GetValue16()) + int64_t(step) * kStepValue, 0, 65535);
    ZTHSVColor adjusted;
    adjusted.SetHSV16(hsv.GetHue16(), hsv.GetSaturation16(), uint32_t(value));
    return HSVToRGB(adjusted);
}

void ZTInterfaceColorScheme::Apply(int32_t scheme, int32_t brightnessStep) {
    // Both members start at 0, so the Apply(1, 0) made on creation counts as a change and fills
    // the table.
    if (scheme == m_scheme && brightnessStep == m_step) return;
    m_scheme = scheme;
    m_step = brightnessStep;
    const bool dark = scheme == 2;
    ZTRGBColor colors[ZTApplicationColor::kColorCount];
    for (int32_t i = 0; i < ZTApplicationColor::kColorCount; ++i) {
        const uint8_t* rgb = dark ? kSchemePalette[i].dark : kSchemePalette[i].light;
        colors[i] = ZTRGBColor(rgb[0], rgb[1], rgb[2]);
        if (kSchemePalette[i].adjusted) colors[i] = AdjustColorBrightness(colors[i], brightnessStep);
    }
    for (int32_t i = 1; i < ZTApplicationColor::kColorCount; ++i) ZTApplicationColor::SetColor(i, colors[i]);
    ZTApplicationColor::SetBrightness(dark ? kDarkBrightness : 0);
    // Last, so that windows repaint from the finished table and brightness.
    ZTWindowRegistry::RefreshAll();
}

void CreateInterfaceColorScheme() {
    auto& slot = SchemeSlot();
    // An existing object keeps its current scheme; creating again does not go back to light.
    if (slot) return;
    slot = std::make_unique<ZTInterfaceColorScheme>();
    slot->Apply(1, 0);
}

void SetInterfaceColorScheme(int32_t scheme, int32_t brightnessStep) {
    auto& slot = SchemeSlot();
    if (!slot) throw ZTException(1, "", 0, "");
    slot->Apply(scheme, brightnessStep);
}

void DestroyInterfaceColorScheme() { SchemeSlot().reset(); }

ZTInterfaceColorScheme* GetInterfaceColorScheme() noexcept { return SchemeSlot().get(); }

} // namespace Zantor
