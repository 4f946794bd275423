#pragma once
// The platform font behind a ZTFont: a GDI font handle and a GDI+ font made from the same logical font.
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontMeasuring.h"
#include "win32compat/Windows.h"
#include "win32compat/gdi/Gdiplus.h"

namespace Zantor {

class ZTFont::ZTLegacyFont {
public:
    ZTLegacyFont() = default;
    ZTLegacyFont(const ZTLegacyFont&) = delete;
    ZTLegacyFont& operator=(const ZTLegacyFont&) = delete;
    ~ZTLegacyFont();

    // Made from the font's description; null when no screen context, a face name of 32 units or more
    // (31 for a vertical font, whose name gains an "@"), or a refused font handle.
    static ZTLegacyFont* Create(const ZTString& faceName, double size, int style, bool resolutionGiven,
                                double resolution);
    // The logical font a description gives at a resolution; false for a name that does not fit.
    static bool MakeLogFont(LOGFONTW& out, const ZTString& faceName, double size, int style, double resolution);

    // Measuring (GDI): a missing font handle measures nothing and answers false.
    void GetTextExtent(const ZTString& text, uint32_t textFlags, int32_t& width, int32_t& height) const;
    // GDI+ unless its font failed or the font is GDI only.
    void MeasureText(const ZTString& text, uint32_t textFlags, float& width, float& height) const;
    bool GetLineMetrics(SFontLineMetrics& metrics) const;
    // Only the first unit counts.
    bool GetGlyphBounds(const char16_t* units, int32_t count, SRect& bounds, int32_t& advance) const;
    bool GetCharABCWidths(const char16_t* units, int32_t count, int32_t& a, int32_t& b, int32_t& c) const;
    // A surrogate pair (count 2) answers true at once.
    bool HasGlyph(const char16_t* units, int32_t count) const;
    SFontMeasuringContext* OpenMeasuringContext() const;

    // Rasterising and drawing (ZTFontRaster.cpp).
    void RasterizeText(ZTVOffscreen& target, const ZTString& text, const SSize& size, uint32_t textFlags) const;
    void RasterizePositionedText(ZTVOffscreen& target, const ZTString& text, const SSize& size,
                                 const std::vector<double>& positions) const;
    void DrawTextAt(ZTVOffscreen* target, float x, float y, const ZTString& text, uint32_t align, uint32_t textFlags,
                    const ZTRGBColor& color, const ZTChannel& alpha, const SRect& clip) const;
    void DrawTextInRect(ZTVOffscreen* target, float left, float top, float right, float bottom, const ZTString& text,
                        uint32_t align, uint32_t textFlags, const ZTRGBColor& color, const ZTChannel& alpha,
                        const SRect& clip) const;
    // count 1 or 2; penWidth 0 draws the filled glyph.
    void RasterizeGlyph(ZTBitmap1Bit& bitmap, const char16_t* units, int32_t count, const SPoint& point,
                        const SSize& size, int32_t penWidth) const;
    // GDI+ draws this font unless its font object failed or the font is GDI only.
    bool UsesGdiplus() const noexcept { return gdiplusFont && gdiplusStatus == Ok && !gdiOnly; }

private:
    // The font's Unicode ranges as ascending, disjoint {first, end} pairs, read once: coverage is asked per
    // character.
    const std::vector<std::pair<uint32_t, uint32_t>>& UnicodeRanges() const;
    void MeasureTextGdiplus(const ZTString& text, uint32_t textFlags, float& width, float& height) const;

public:

    HFONT fontHandle = nullptr;
    GpFont* gdiplusFont = nullptr;
    GpStatus gdiplusStatus = GenericError;
    int32_t vertical = 0;
    double resolution = 72.0;
    int32_t gdiOnly = 0;

private:
    mutable std::once_flag m_rangesRead;
    mutable std::vector<std::pair<uint32_t, uint32_t>> m_ranges;
};

} // namespace Zantor
