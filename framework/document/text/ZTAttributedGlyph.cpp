/*
 * Answers attribute queries by glyph index: the mapping turns the glyph into the first unit it was
 * made from, and the attributed string is asked there. Run queries travel back as well, since the
 * unit range the string returns goes through the same mapping and comes out as glyphs. Glyphs,
 * string and mapping are kept together and not changed after construction, so they must describe
 * the same text when they are handed in.
 */
#include "framework/document/text/ZTAttributedGlyph.h"

#include <utility>

namespace Zantor {

namespace {

class ZTAttributedGlyphPrivate final : public ZTAttributedGlyph {
public:
    ZTAttributedGlyphPrivate(std::vector<std::shared_ptr<ZTGlyph>> glyphs, std::shared_ptr<ZTAttributedString> string,
                             std::shared_ptr<ZTAttributedRangeMapping> mapping)
        : m_glyphs(std::move(glyphs)), m_string(std::move(string)), m_mapping(std::move(mapping)) {}

    const std::shared_ptr<ZTGlyph>* GetGlyphBuffer() const override { return m_glyphs.data(); }
    // Counts glyphs, not units; the two differ as soon as one glyph covers several units.
    int32_t GetLength() const override { return int32_t(m_glyphs.size()); }

    std::shared_ptr<ZTTypeface> GetTypeface(int32_t g) const override { return m_string->GetTypeface(Unit(g)); }
    double GetSize(int32_t g) const override { return m_string->GetSize(Unit(g)); }
    SAffineMatrix GetTransform(int32_t g) const override { return m_string->GetTransform(Unit(g)); }
    ZTRGBColor GetColor(int32_t g) const override { return m_string->GetColor(Unit(g)); }
    ZTChannel GetAlpha(int32_t g) const override { return m_string->GetAlpha(Unit(g)); }
    double GetTracking(int32_t g) const override { return m_string->GetTracking(Unit(g)); }
    double GetTsume(int32_t g) const override { return m_string->GetTsume(Unit(g)); }
    SAttributedLineSpacing GetLineSpacing(int32_t g) const override { return m_string->GetLineSpacing(Unit(g)); }
    int32_t GetAlignment(int32_t g) const override { return m_string->GetAlignment(Unit(g)); }
    int32_t GetRubyJustification(int32_t g) const override { return m_string->GetRubyJustification(Unit(g)); }
    double GetOutlineWidth(int32_t g) const override { return m_string->GetOutlineWidth(Unit(g)); }
    // Unlike the runs below, the ruby range is not taken back through the mapping, so a caller has
    // to convert it before comparing it with glyph indices.
    SAttributedRuby GetRuby(int32_t g) const override { return m_string->GetRuby(Unit(g)); }
    SAttributedRubyValue GetRubyShift(int32_t g) const override { return m_string->GetRubyShift(Unit(g)); }
    SAttributedRubyValue GetRubyOffset(int32_t g) const override { return m_string->GetRubyOffset(Unit(g)); }

    SRange GetUnderlineRange(int32_t g) const override { return Glyphs(m_string->GetUnderlineRange(Unit(g))); }
    SRange GetStrikeoutRange(int32_t g) const override { return Glyphs(m_string->GetStrikeoutRange(Unit(g))); }
    SRange GetTateChuYokoRange(int32_t g) const override { return Glyphs(m_string->GetTateChuYokoRange(Unit(g))); }
    SRange GetSidewaysRange(int32_t g) const override { return Glyphs(m_string->GetSidewaysRange(Unit(g))); }

private:
    // Later units of a glyph have no say: a glyph made from units 3 and 4 answers with the size,
    // colour and runs of unit 3.
    int32_t Unit(int32_t glyph) const { return m_mapping->CharacterRangeOfGlyph(glyph).start; }
    // The answer for no run passes here too, so the length can be 0 or -1.
    SRange Glyphs(SRange units) const { return GlyphRangeOfCharacters(*m_mapping, units.start, units.length); }

    std::vector<std::shared_ptr<ZTGlyph>> m_glyphs;
    std::shared_ptr<ZTAttributedString> m_string;
    std::shared_ptr<ZTAttributedRangeMapping> m_mapping;
};

} // namespace

std::shared_ptr<ZTAttributedGlyph> CreateAttributedGlyph(std::vector<std::shared_ptr<ZTGlyph>> glyphs,
                                                         std::shared_ptr<ZTAttributedString> string,
                                                         std::shared_ptr<ZTAttributedRangeMapping> mapping) {
    return std::make_shared<ZTAttributedGlyphPrivate>(std::move(glyphs), std::move(string), std::move(mapping));
}

} // namespace Zantor
