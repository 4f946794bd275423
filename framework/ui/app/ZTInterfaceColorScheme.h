#pragma once
// The interface colour scheme: fills the application colour table with the light or the dark palette,
// some colours lightened or darkened in steps, and has every window redraw when the scheme changes.
// One object per process; UI thread only.
#include <cstdint>

#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTInterfaceColorScheme {
public:
    ZTInterfaceColorScheme() = default;
    ZTInterfaceColorScheme(const ZTInterfaceColorScheme&) = delete;
    ZTInterfaceColorScheme& operator=(const ZTInterfaceColorScheme&) = delete;
    virtual ~ZTInterfaceColorScheme() = default;

    // 2 dark, any other value light.
    void Apply(int32_t scheme, int32_t brightnessStep);
    int32_t GetScheme() const noexcept { return m_scheme; }
    int32_t GetBrightnessStep() const noexcept { return m_step; }

private:
    int32_t m_scheme = 0;
    int32_t m_step = 0;
};

// Creates the object with the light palette unless it exists.
void CreateInterfaceColorScheme();
// ZTException code 1 without the object.
void SetInterfaceColorScheme(int32_t scheme, int32_t brightnessStep);
void DestroyInterfaceColorScheme();
// Null without the object.
ZTInterfaceColorScheme* GetInterfaceColorScheme() noexcept;
// The colour with its HSV value raised by step x 436 on the 16-bit scale, clamped; hue and saturation kept.
ZTRGBColor AdjustColorBrightness(const ZTRGBColor& color, int32_t step);

} // namespace Zantor
