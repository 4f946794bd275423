#pragma once
// The framework's font: a face name, a size in points, a style word and an optional resolution, with a
// platform font made on first use and shared between copies.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTBitmap1Bit;
class ZTChannel;
class ZTRGBColor;
class ZTVOffscreen;
struct SFontLineMetrics;
struct SFontMeasuringContext;

class ZTFont {
public:
    class ZTLegacyFont;

    static constexpr int kStyleBold = 0x1;
    static constexpr int kStyleItalic = 0x2;
    static constexpr int kStyleUnderline = 0x4;
    static constexpr int kStyleStrikeout = 0x8;
    static constexpr int kStyleVertical = 0x10;
    static constexpr int kStyleTurned = 0x20;
    static constexpr int kStyleGdiOnly = int(0x80000000u);

    ZTFont();
    ZTFont(const ZTString& faceName, double size, int style);
    ZTFont(const ZTString& faceName, double size, int style, double resolution);
    ZTFont(const ZTFont& other);
    ZTFont& operator=(const ZTFont& other);
    virtual ~ZTFont();

    void Assign(const ZTFont& other);

    const ZTString& GetFaceName() const noexcept { return *m_faceName; }
    double GetSize() const noexcept { return m_size; }
    int GetStyle() const noexcept { return m_style; }
    bool HasResolution() const noexcept { return m_resolutionGiven != 0; }
    double GetResolution() const noexcept { return m_resolution; }

    // Each drops the platform font unless the value is unchanged.
    void SetFaceName(const ZTString& faceName);
    void SetSize(double size);
    void SetStyle(int style);

    // The platform font, made on the first call after construction or after a setter dropped it; null when
    // it cannot be made (the outcome is kept either way).
    ZTLegacyFont* GetLegacyFont() const;
    void Realize() const;

    // Measuring through the platform font; no platform font measures 0 and answers false.
    void GetTextExtent(const ZTString& text, uint32_t textFlags, int32_t& width, int32_t& height) const;
    // Each float dimension rounded up.
    void MeasureText(const ZTString& text, uint32_t textFlags, int32_t& width, int32_t& height) const;
    bool GetLineMetrics(SFontLineMetrics& metrics) const;
    bool GetGlyphBounds(const char16_t* units, int32_t count, SRect& bounds, int32_t& advance) const;
    bool GetCharABCWidths(const char16_t* units, int32_t count, int32_t& a, int32_t& b, int32_t& c) const;
    bool HasGlyph(const char16_t* units, int32_t count) const;

    // Rasterising and drawing through the platform font; without one nothing happens.
    // The target becomes an alpha-only image of the size holding the text's coverage.
    void RasterizeText(ZTVOffscreen& target, const ZTString& text, const SSize& size, uint32_t textFlags) const;
    // Each unit at its own position along the writing direction (0.0: after the previous character).
    void RasterizePositionedText(ZTVOffscreen& target, const ZTString& text, const SSize& size,
                                 const std::vector<double>& positions) const;
    // Only the part of the run inside rect (run coordinates).
    void RasterizePositionedTextInRect(ZTVOffscreen& target, const ZTString& text, const SSize& size,
                                       const std::vector<double>& positions, const SRect& rect) const;
    // Rendered at a whole-number factor and reduced by it: the font is factor times the wanted size.
    void RasterizeTextOversampled(ZTVOffscreen& target, const ZTString& text, int32_t factor) const;
    // Into a colour (or, by coverage, any) image within clip (target pixels); the target may be null.
    void DrawTextAt(ZTVOffscreen* target, float x, float y, const ZTString& text, uint32_t align, uint32_t textFlags,
                    const ZTRGBColor& color, const ZTChannel& alpha, const SRect& clip) const;
    void DrawTextInRect(ZTVOffscreen* target, float left, float top, float right, float bottom, const ZTString& text,
                        uint32_t align, uint32_t textFlags, const ZTRGBColor& color, const ZTChannel& alpha,
                        const SRect& clip) const;
    // One character (count 1 or 2 units) into a new bitmap of the size, filled or as an outline stroked with
    // a pen of penWidth pixels.
    void RasterizeGlyph(ZTBitmap1Bit& bitmap, const char16_t* units, int32_t count, const SPoint& point,
                        const SSize& size) const;
    void RasterizeGlyphOutline(ZTBitmap1Bit& bitmap, const char16_t* units, int32_t count, const SPoint& point,
                               const SSize& size, int32_t penWidth) const;

private:
    // Empty until first use; holds a null font when none could be made.
    struct Holder;

    std::shared_ptr<const ZTString> m_faceName;
    double m_size = 0.0;
    int m_style = 0;
    int32_t m_resolutionGiven = 0;
    double m_resolution = 72.0;
    mutable std::shared_ptr<Holder> m_platform;
};

} // namespace Zantor
