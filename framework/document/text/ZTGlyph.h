#pragma once
// Glyphs (a typeface plus a glyph index, with metrics and renderings under a glyph matrix), the
// mapping between the units of an attributed string and the glyphs made from them, and the generator
// that makes one glyph per character.
//
// Glyph matrices are em-relative: to map an outline point given in design units, each of the six entries
// is first divided by the typeface's unitsPerEm. Glyph axes point right and up.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/document/text/ZTAttributedString.h"
#include "framework/document/text/ZTTypeface.h"
#include "framework/foundation/SRange.h"
#include "framework/foundation/SRect.h"
#include "framework/raster/ZTAffine.h"

namespace Zantor {

class ZTBitmap;
class ZTBitmap1Bit;
class ZTGlyphStorage;

class ZTGlyph {
public:
    virtual ~ZTGlyph() = default;
    virtual std::shared_ptr<ZTTypeface> GetTypeface() const = 0;
    virtual uint16_t GetGlyphIndex() const = 0;
    // Pixels.
    virtual SPointD GetAdvance(const SAffineMatrix& matrix) const = 0;
    // {left, lower, right, upper}, with y pointing up as in glyph axes.
    virtual SRectD GetBounds(const SAffineMatrix& matrix) const = 0;
    // Null for a glyph without any pixels.
    virtual std::shared_ptr<ZTBitmap> CreateGrayBitmap(const SAffineMatrix& matrix) const = 0;
    virtual std::shared_ptr<ZTBitmap1Bit> CreateMonoBitmap(const SAffineMatrix& matrix) const = 0;
    // Outline traced by a pen `width` pixels wide; null if there is no outline.
    virtual std::shared_ptr<ZTBitmap1Bit> CreateOutlineBitmap(const SAffineMatrix& matrix, double width) const = 0;
    virtual SPointD GetVerticalAdvance(const SAffineMatrix& matrix) const = 0;
    // Offset from the vertical advance box's top to the black box's top.
    virtual SPointD GetVerticalOrigin(const SAffineMatrix& matrix) const = 0;
};

// A new glyph with empty metric caches; neither consults a glyph storage.
std::shared_ptr<ZTGlyph> CreateGlyph(std::shared_ptr<ZTTypeface> typeface, uint16_t glyphIndex);
// Control characters use the invisible typeface's glyph 0.
std::shared_ptr<ZTGlyph> CreateInvisibleGlyph();
// -1, 0 or 1: nulls first, then by glyph index, then by typeface.
int CompareGlyphs(const std::shared_ptr<ZTGlyph>& a, const std::shared_ptr<ZTGlyph>& b);

// Between unit indexes of a string and glyph indexes. Held and destroyed through the concrete type.
class ZTAttributedRangeMapping {
public:
    // {0, number of glyphs}.
    virtual SRange GetGlyphRange() const = 0;
    // The units the glyphs stand for.
    virtual SRange GetCharacterRange() const = 0;
    // {glyph, 1} of the glyph made from the unit; {0, 0} for a unit no glyph stands for.
    virtual SRange GlyphRangeOfCharacter(int32_t index) const = 0;
    // The units glyph stands for; {0, 0} outside the glyphs.
    virtual SRange CharacterRangeOfGlyph(int32_t glyph) const = 0;

protected:
    ~ZTAttributedRangeMapping() = default;
};

// One entry per glyph in glyph order, following each other from unit 0 without gaps.
class ZTGlyphGeneratorMapping final : public ZTAttributedRangeMapping {
public:
    SRange GetGlyphRange() const override;
    SRange GetCharacterRange() const override;
    SRange GlyphRangeOfCharacter(int32_t index) const override;
    SRange CharacterRangeOfGlyph(int32_t glyph) const override;

    // The next glyph's units, which start where the previous entry ended.
    void Append(int32_t unitCount);
    // The glyphs of the units [start, start + count) without visiting each unit: glyphs follow their units
    // in order, so the first and the last unit bound them.
    SRange GlyphRangeOfUnits(int32_t start, int32_t count) const;

private:
    std::vector<SRange> m_entries;
    // The glyph of every unit, for lookups per unit.
    std::vector<int32_t> m_glyphOfUnit;
    // The first entries with the smallest and the largest start, kept as entries are added.
    size_t m_lowest = 0;
    size_t m_highest = 0;
};

std::shared_ptr<ZTGlyphGeneratorMapping> CreateGlyphGeneratorMapping();

// The unions of the glyph ranges of the units [start, start + count) and of the unit ranges of the glyphs
// [start, start + count); {0, 0} when nothing maps.
SRange GlyphRangeOfCharacters(const ZTAttributedRangeMapping& mapping, int32_t start, int32_t count);
SRange CharacterRangeOfGlyphs(const ZTAttributedRangeMapping& mapping, int32_t start, int32_t count);

// A step rewriting just-generated glyphs in place; their count and the mapping stay as they were.
class ZTGlyphSubstitution {
public:
    virtual ~ZTGlyphSubstitution() = default;
    virtual void Apply(std::vector<std::shared_ptr<ZTGlyph>>& glyphs,
                       const std::shared_ptr<ZTAttributedRangeMapping>& mapping,
                       const std::shared_ptr<ZTAttributedString>& string) const = 0;
};

// Lazy: regenerates only after the string or the substitution changes.
class ZTGlyphGenerator {
public:
    virtual ~ZTGlyphGenerator() = default;
    virtual std::shared_ptr<ZTGlyphStorage> GetGlyphStorage() const = 0;
    virtual void SetAttributedString(std::shared_ptr<ZTAttributedString> string) = 0;
    virtual std::shared_ptr<ZTAttributedString> GetAttributedString() const = 0;
    virtual void SetGlyphSubstitution(std::shared_ptr<ZTGlyphSubstitution> substitution) = 0;
    virtual std::shared_ptr<ZTGlyphSubstitution> GetGlyphSubstitution() const = 0;
    // Null without a string.
    virtual std::shared_ptr<ZTAttributedRangeMapping> GetMapping() = 0;
    // The part of the range inside the generated glyphs.
    virtual std::vector<std::shared_ptr<ZTGlyph>> GetGlyphs(SRange range) = 0;
};

// Without a storage the glyphs are made one by one, unshared.
std::shared_ptr<ZTGlyphGenerator> CreateGlyphGenerator(std::shared_ptr<ZTGlyphStorage> storage);

} // namespace Zantor
