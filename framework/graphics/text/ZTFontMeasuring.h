#pragma once
// Text measuring records and the process-wide measuring services: line metrics, measuring contexts for
// repeated character widths, the font families, and the GDI drawing format of the text flags.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

// Text flags, passed with every measuring and drawing call.
inline constexpr uint32_t kTextEllipsis = 0x1;
inline constexpr uint32_t kTextPathEllipsis = 0x2;
inline constexpr uint32_t kTextWordEllipsis = 0x4;
inline constexpr uint32_t kTextMnemonicShown = 0x8;
inline constexpr uint32_t kTextMnemonicHidden = 0x10;

// In pixels of the font's logical height.
struct SFontLineMetrics {
    double ascent = 0;
    double descent = 0;
    double underlinePosition = 0;
    double underlineThickness = 0;
    double strikeoutPosition = 0;
    double strikeoutThickness = 0;
};

// A memory context with a font selected, kept for repeated measuring; the font must outlive it.
struct SFontMeasuringContext {
    void* dc = nullptr;        // HDC
    void* previous = nullptr;  // the object selected before the font
    int32_t vertical = 0;
};

// The GDI drawing format of text flags (without DT_CALCRECT or DT_SINGLELINE).
uint32_t ToDrawTextFormat(uint32_t textFlags);
// Sets a GDI+ string format (GpStringFormat*) from text flags, the vertical flag and an alignment word;
// every format gets no-wrap. Failures of the single calls are ignored.
void ApplyStringFormat(void* format, uint32_t textFlags, bool vertical, uint32_t align);
// The width of one character (the first two units at most); 0 without a context or on failure.
float MeasureCharWidth(SFontMeasuringContext* context, const char16_t* units, int32_t count);
void CloseMeasuringContext(SFontMeasuringContext* context);
// Appends the installed families (no "@" names, each once) and sorts the whole list.
void EnumerateFontFamilies(std::vector<std::shared_ptr<ZTString>>& families);

} // namespace Zantor
