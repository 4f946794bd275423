/*
 * Keeps one heap-allocated colour table behind a file-local pointer, which the static accessors
 * reach through Instance. CreateApplicationColors has to run before them, and after
 * DestroyApplicationColors they throw again until the table is created anew, with its initial
 * colours and brightness 0.
 */
#include "framework/app/ZTApplicationColor.h"

#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {
ZTApplicationColor* g_colors = nullptr;

struct SInitialColor {
    int32_t index;
    uint8_t red, green, blue;
};

// Entries 0 and 14 keep the default colour.
constexpr SInitialColor kInitialColors[] = {
    {1, 244, 247, 252}, {2, 64, 64, 64},    {3, 233, 232, 235},  {4, 233, 232, 235},  {5, 244, 247, 252},
    {6, 0, 0, 0},       {7, 0, 0, 255},     {8, 255, 0, 0},      {9, 160, 164, 168},  {10, 0, 0, 0},
    {11, 255, 255, 255}, {12, 255, 255, 255}, {13, 0, 0, 255},   {15, 129, 192, 224}, {16, 129, 192, 224},
    {17, 96, 97, 99},   {18, 200, 200, 200},
};
} // namespace

ZTApplicationColor::ZTApplicationColor() : m_colors(kColorCount) {
    // Rows carry their own index, so their order is free, but each index must stay below
    // kColorCount because the subscript is unchecked. The row {17, 96, 97, 99} sets entry 17 to
    // red 96, green 97, blue 99.
    for (const SInitialColor& c : kInitialColors) m_colors[c.index].SetRGB8(c.red, c.green, c.blue);
}

ZTApplicationColor::~ZTApplicationColor() = default;

ZTApplicationColor& ZTApplicationColor::Instance() {
    if (!g_colors) throw ZTException(1, "", 0, "");
    return *g_colors;
}

// The reference points into the table itself: writing through it changes the colour for everyone,
// and it dangles once the table is destroyed.
ZTRGBColor& ZTApplicationColor::GetColor(int32_t index) { return Instance().m_colors[index]; }

void ZTApplicationColor::SetColor(int32_t index, const ZTRGBColor& color) {
    // Passes on just the three components, unlike CopyColors, which assigns whole colour objects.
    Instance().m_colors[index].SetRGB32(color.GetRed(), color.GetGreen(), color.GetBlue());
}

void ZTApplicationColor::CopyColors(std::vector<ZTRGBColor>& out) { out = Instance().m_colors; }

int32_t ZTApplicationColor::GetBrightness() { return Instance().m_brightness; }

void ZTApplicationColor::SetBrightness(int32_t brightness) { Instance().m_brightness = brightness; }

void CreateApplicationColors() {
    // A second call keeps the existing table with any colours changed since; calls are not
    // counted, so a single destroy ends it.
    if (!g_colors) g_colors = new ZTApplicationColor;
}

void DestroyApplicationColors() {
    // Destroying twice, or before any creation, throws instead of passing silently.
    if (!g_colors) throw ZTException(1, "", 0, "");
    delete g_colors;
    g_colors = nullptr;
}

} // namespace Zantor
