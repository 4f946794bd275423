/*
 * Walks the glyph list once, jumping over sideways runs and replacing in place each other glyph
 * whose typeface gives a different index for vertical setting.
 */
#include "framework/document/text/ZTGlyphSubstitutionVertical.h"

#include "framework/document/text/ZTAttributedGlyph.h"

namespace Zantor {

namespace {

class ZTGlyphSubstitutionVerticalPrivate final : public ZTGlyphSubstitutionVertical {
public:
    void Apply(std::vector<std::shared_ptr<ZTGlyph>>& glyphs, const std::shared_ptr<ZTAttributedRangeMapping>& mapping,
               const std::shared_ptr<ZTAttributedString>& string) const override {
        // Lets sideways runs be looked up by glyph index. Each replacement is one glyph for one,
        // so the indices and the mapping stay valid during the walk.
        const auto attributed = CreateAttributedGlyph(glyphs, string, mapping);
        const int32_t n = int32_t(glyphs.size());
        for (int32_t i = 0; i < n;) {
            const SRange sideways = attributed->GetSidewaysRange(i);
            if (RangeContains(i, &sideways)) {
                // The run contains i, so its end lies beyond i and the walk moves on.
                i = sideways.start + sideways.length;
                continue;
            }
            const auto typeface = glyphs[size_t(i)]->GetTypeface();
            const uint16_t g = glyphs[size_t(i)]->GetGlyphIndex();
            const uint16_t v = typeface->GetVerticalGlyph(g);
            // An unchanged index keeps the existing glyph object, along with whatever it has
            // cached.
            if (v != g) glyphs[size_t(i)] = CreateGlyph(typeface, v);
            ++i;
        }
    }
};

} // namespace

std::shared_ptr<ZTGlyphSubstitutionVertical> CreateGlyphSubstitutionVertical() {
    return std::make_shared<ZTGlyphSubstitutionVerticalPrivate>();
}

} // namespace Zantor
