/*
 * Keeps glyphs in a map ordered by glyph index and then typeface, and answers a repeated request
 * with the same shared object.
 */
#include "framework/document/text/ZTGlyphStorage.h"

#include <map>
#include <utility>

namespace Zantor {

namespace {

struct SGlyphKey {
    std::shared_ptr<ZTTypeface> typeface;
    uint16_t glyphIndex;
};

// The index first: it decides most lookups without a typeface compare.
struct SGlyphKeyLess {
    bool operator()(const SGlyphKey& a, const SGlyphKey& b) const {
        if (a.glyphIndex != b.glyphIndex) return a.glyphIndex < b.glyphIndex;
        return CompareTypefaces(a.typeface, b.typeface) < 0;
    }
};

class ZTGlyphStoragePrivate final : public ZTGlyphStorage {
public:
    std::shared_ptr<ZTGlyph> GetGlyph(std::shared_ptr<ZTTypeface> typeface, uint16_t glyphIndex) override {
        SGlyphKey key{std::move(typeface), glyphIndex};
        // Finds the first entry not less than the key; if the key is not less than that entry
        // either, the two are equal. Otherwise the position is just where the new entry belongs
        // and serves as the insertion hint.
        auto at = m_glyphs.lower_bound(key);
        if (at != m_glyphs.end() && !SGlyphKeyLess()(key, at->first)) return at->second;
        // The typeface is read from the key because the parameter has been moved from, and before
        // the key itself is moved into the map.
        auto glyph = CreateGlyph(key.typeface, glyphIndex);
        m_glyphs.emplace_hint(at, std::move(key), glyph);
        return glyph;
    }
    void Clear() override { m_glyphs.clear(); }

private:
    std::map<SGlyphKey, std::shared_ptr<ZTGlyph>, SGlyphKeyLess> m_glyphs;
};

} // namespace

std::shared_ptr<ZTGlyphStorage> CreateGlyphStorage() { return std::make_shared<ZTGlyphStoragePrivate>(); }

} // namespace Zantor
