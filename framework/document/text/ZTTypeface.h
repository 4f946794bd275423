#pragma once
// Typefaces: the text engine's only view of a font. Glyph indices, design-unit metrics, vertical metrics
// from the font's own tables, glyph bounds under a transform and glyph bitmaps (grey, one-bit, stroked
// outline). Typefaces are shared, looked up by face name, and never change once made; every operation
// may be called from several threads.
#include <cstdint>
#include <memory>
#include <utility>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "framework/raster/ZTAffine.h"

namespace Zantor {

class ZTBitmap;
class ZTBitmap1Bit;

// Matrices map em space (one em = one unit, y up) to pixels; metrics are in design units.
class ZTTypeface {
public:
    virtual ~ZTTypeface() = default;
    virtual ZTString GetName() const = 0;
    virtual int IsBold() const = 0;
    // count 1, or 2 for a surrogate pair; 0 when the font has no glyph.
    virtual uint16_t GetGlyphIndex(const char16_t* units, int32_t count) const = 0;
    // The "vert" form, or the glyph itself.
    virtual uint16_t GetVerticalGlyph(uint16_t glyph) const = 0;
    virtual double GetUnitsPerEm() const = 0;
    virtual double GetAscent() const = 0;
    // Negative below the base line.
    virtual double GetDescent() const = 0;
    // {position, thickness}.
    virtual std::pair<double, double> GetUnderline() const = 0;
    virtual std::pair<double, double> GetStrikeout() const = 0;
    virtual SPointD GetAdvance(uint16_t glyph) const = 0;
    virtual SPointD GetVerticalAdvance(uint16_t glyph) const = 0;
    virtual SPointD GetVerticalOrigin(uint16_t glyph) const = 0;
    // Pixels with y up, held as {left, lowest y, right, highest y}.
    virtual SRectD GetGlyphBounds(uint16_t glyph, SAffineMatrix matrix) const = 0;
    virtual std::shared_ptr<ZTBitmap> CreateGrayGlyphBitmap(uint16_t glyph, SAffineMatrix matrix) const = 0;
    virtual std::shared_ptr<ZTBitmap1Bit> CreateMonoGlyphBitmap(uint16_t glyph, SAffineMatrix matrix) const = 0;
    // The outline stroked with a pen of the width (pixels), not filled.
    virtual std::shared_ptr<ZTBitmap1Bit> CreateOutlineGlyphBitmap(uint16_t glyph, SAffineMatrix matrix,
                                                                   double width) const = 0;
    // Kept free; both implementations answer 0.
    virtual int32_t ReservedOperation1(intptr_t, intptr_t, intptr_t) const { return 0; }
    virtual int32_t ReservedOperation2(intptr_t, intptr_t, intptr_t) const { return 0; }
};

// A font-less typeface with fixed metrics and no glyphs, for empty strings and empty glyphs.
class ZTTypefaceInvisible final : public ZTTypeface {
public:
    ZTString GetName() const override;
    int IsBold() const override { return 0; }
    uint16_t GetGlyphIndex(const char16_t*, int32_t) const override { return 0; }
    uint16_t GetVerticalGlyph(uint16_t) const override { return 0; }
    double GetUnitsPerEm() const override;
    double GetAscent() const override;
    double GetDescent() const override;
    std::pair<double, double> GetUnderline() const override;
    std::pair<double, double> GetStrikeout() const override;
    SPointD GetAdvance(uint16_t) const override { return {}; }
    SPointD GetVerticalAdvance(uint16_t) const override { return {}; }
    SPointD GetVerticalOrigin(uint16_t) const override { return {}; }
    SRectD GetGlyphBounds(uint16_t, SAffineMatrix) const override { return {}; }
    std::shared_ptr<ZTBitmap> CreateGrayGlyphBitmap(uint16_t, SAffineMatrix) const override { return nullptr; }
    std::shared_ptr<ZTBitmap1Bit> CreateMonoGlyphBitmap(uint16_t, SAffineMatrix) const override { return nullptr; }
    std::shared_ptr<ZTBitmap1Bit> CreateOutlineGlyphBitmap(uint16_t, SAffineMatrix, double) const override {
        return nullptr;
    }
};

// A shared regular (not bold) typeface for the face name; always one, also for unknown names.
std::shared_ptr<ZTTypeface> GetTypeface(const ZTString& faceName);
std::shared_ptr<ZTTypeface> GetBoldTypeface(const ZTString& faceName);
std::shared_ptr<ZTTypeface> GetInvisibleTypeface();
// -1, 0 or 1: empty first, then by name (UTF-16 units, no case folding), then regular before bold.
int CompareTypefaces(const std::shared_ptr<ZTTypeface>& a, const std::shared_ptr<ZTTypeface>& b);

// Metric points through the matrix over design units (translation included).
SPointD TypefaceAscentPoint(const std::shared_ptr<ZTTypeface>& typeface, SAffineMatrix matrix);
SPointD TypefaceDescentPoint(const std::shared_ptr<ZTTypeface>& typeface, SAffineMatrix matrix);
// {x1, y1, x2, y2}: the matrix applied to (0, position) and to (0, thickness).
struct STypefaceLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
STypefaceLine TypefaceUnderlineLine(const std::shared_ptr<ZTTypeface>& typeface, SAffineMatrix matrix);
STypefaceLine TypefaceStrikeoutLine(const std::shared_ptr<ZTTypeface>& typeface, SAffineMatrix matrix);

} // namespace Zantor
