#include "framework/document/text/ZTGlyph.h"

#include <algorithm>
#include <utility>

#include "framework/document/text/ZTGlyphStorage.h"

namespace Zantor {

namespace {

// A metric in design units, read from the typeface once; it does not depend on the matrix.
struct SMetricCache {
    bool filled = false;
    SPointD value{};
};

class ZTGlyphPrivate final : public ZTGlyph {
public:
    ZTGlyphPrivate(std::shared_ptr<ZTTypeface> typeface, uint16_t glyphIndex)
        : m_typeface(std::move(typeface)), m_glyphIndex(glyphIndex) {}

    std::shared_ptr<ZTTypeface> GetTypeface() const override { return m_typeface; }
    uint16_t GetGlyphIndex() const override { return m_glyphIndex; }
    SPointD GetAdvance(const SAffineMatrix& m) const override {
        return Mapped(m_advance, &ZTTypeface::GetAdvance, m);
    }
    SPointD GetVerticalAdvance(const SAffineMatrix& m) const override {
        return Mapped(m_verticalAdvance, &ZTTypeface::GetVerticalAdvance, m);
    }
    SPointD GetVerticalOrigin(const SAffineMatrix& m) const override {
        return Mapped(m_verticalOrigin, &ZTTypeface::GetVerticalOrigin, m);
    }
    SRectD GetBounds(const SAffineMatrix& m) const override { return m_typeface->GetGlyphBounds(m_glyphIndex, m); }
    std::shared_ptr<ZTBitmap> CreateGrayBitmap(const SAffineMatrix& m) const override {
        return m_typeface->CreateGrayGlyphBitmap(m_glyphIndex, m);
    }
    std::shared_ptr<ZTBitmap1Bit> CreateMonoBitmap(const SAffineMatrix& m) const override {
        return m_typeface->CreateMonoGlyphBitmap(m_glyphIndex, m);
    }
    std::shared_ptr<ZTBitmap1Bit> CreateOutlineBitmap(const SAffineMatrix& m, double width) const override {
        return m_typeface->CreateOutlineGlyphBitmap(m_glyphIndex, m, width);
    }

private:
    SPointD Mapped(SMetricCache& cache, SPointD (ZTTypeface::*read)(uint16_t) const, const SAffineMatrix& m) const {
        if (!cache.filled) {
            cache.value = (m_typeface.get()->*read)(m_glyphIndex);
            cache.filled = true;
        }
        const double u = m_typeface->GetUnitsPerEm();
        const double x = cache.value.x, y = cache.value.y;
        return SPointD{m.a * x / u + m.b * y / u + m.tx / u, m.c * x / u + m.d * y / u + m.ty / u};
    }

    std::shared_ptr<ZTTypeface> m_typeface;
    uint16_t m_glyphIndex;
    mutable SMetricCache m_advance;
    mutable SMetricCache m_verticalAdvance;
    mutable SMetricCache m_verticalOrigin;
};

class ZTGlyphGeneratorPrivate final : public ZTGlyphGenerator {
public:
    explicit ZTGlyphGeneratorPrivate(std::shared_ptr<ZTGlyphStorage> storage) : m_storage(std::move(storage)) {}

    std::shared_ptr<ZTGlyphStorage> GetGlyphStorage() const override { return m_storage; }
    void SetAttributedString(std::shared_ptr<ZTAttributedString> string) override {
        m_string = std::move(string);
        Drop();
    }
    std::shared_ptr<ZTAttributedString> GetAttributedString() const override { return m_string; }
    void SetGlyphSubstitution(std::shared_ptr<ZTGlyphSubstitution> substitution) override {
        m_substitution = std::move(substitution);
        Drop();
    }
    std::shared_ptr<ZTGlyphSubstitution> GetGlyphSubstitution() const override { return m_substitution; }
    std::shared_ptr<ZTAttributedRangeMapping> GetMapping() override {
        Generate();
        return m_mapping;
    }
    std::vector<std::shared_ptr<ZTGlyph>> GetGlyphs(SRange range) override {
        Generate();
        std::vector<std::shared_ptr<ZTGlyph>> out;
        if (!range.Intersect(SRange{0, int32_t(m_glyphs.size())})) return out;
        out.assign(m_glyphs.begin() + range.start, m_glyphs.begin() + range.start + range.length);
        return out;
    }

private:
    void Drop() {
        m_glyphs.clear();
        m_present = false;
        m_mapping.reset();
    }

    void Generate() {
        if (m_present && m_mapping) return;
        m_glyphs.clear();
        m_present = true;
        if (!m_string) return;
        auto mapping = CreateGlyphGeneratorMapping();
        const char16_t* text = m_string->GetTextBuffer();
        const int32_t length = m_string->GetLength();
        m_glyphs.reserve(size_t(length));
        for (int32_t i = 0; i < length;) {
            const int32_t count = i + 1 < length && IsHighSurrogate(text[i]) && IsLowSurrogate(text[i + 1]) ? 2 : 1;
            if (text[i] <= 31) {
                m_glyphs.push_back(CreateInvisibleGlyph());
            } else {
                auto typeface = m_string->GetTypeface(i);
                const uint16_t index = typeface->GetGlyphIndex(text + i, count);
                m_glyphs.push_back(m_storage ? m_storage->GetGlyph(std::move(typeface), index)
                                             : CreateGlyph(std::move(typeface), index));
            }
            mapping->Append(count);
            i += count;
        }
        m_mapping = mapping;
        if (m_substitution) m_substitution->Apply(m_glyphs, m_mapping, m_string);
    }

    std::shared_ptr<ZTGlyphStorage> m_storage;
    std::shared_ptr<ZTAttributedString> m_string;
    std::shared_ptr<ZTGlyphSubstitution> m_substitution;
    bool m_present = false;
    std::vector<std::shared_ptr<ZTGlyph>> m_glyphs;
    std::shared_ptr<ZTGlyphGeneratorMapping> m_mapping;
};

template <class Each>
SRange UnionOver(int32_t start, int32_t count, SRange limit, Each each) {
    SRange out{0, 0};
    if (count <= 0) return out;
    // Indexes outside the limit add nothing, so the walk skips them.
    SRange walk{start, count};
    if (!walk.Intersect(limit)) return out;
    for (int32_t i = walk.start; i < walk.start + walk.length; ++i) out.Union(each(i));
    return out;
}

} // namespace

std::shared_ptr<ZTGlyph> CreateGlyph(std::shared_ptr<ZTTypeface> typeface, uint16_t glyphIndex) {
    return std::make_shared<ZTGlyphPrivate>(std::move(typeface), glyphIndex);
}

std::shared_ptr<ZTGlyph> CreateInvisibleGlyph() { return CreateGlyph(GetInvisibleTypeface(), 0); }

int CompareGlyphs(const std::shared_ptr<ZTGlyph>& a, const std::shared_ptr<ZTGlyph>& b) {
    if (a == b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    const uint16_t x = a->GetGlyphIndex(), y = b->GetGlyphIndex();
    if (x != y) return x < y ? -1 : 1;
    return CompareTypefaces(a->GetTypeface(), b->GetTypeface());
}

SRange ZTGlyphGeneratorMapping::GetGlyphRange() const { return {0, int32_t(m_entries.size())}; }

SRange ZTGlyphGeneratorMapping::GetCharacterRange() const {
    if (m_entries.empty()) return {0, 0};
    const SRange& low = m_entries[m_lowest];
    const SRange& high = m_entries[m_highest];
    return {low.start, high.start + high.length};
}

SRange ZTGlyphGeneratorMapping::GlyphRangeOfCharacter(int32_t index) const {
    if (index < 0 || size_t(index) >= m_glyphOfUnit.size()) return {0, 0};
    return {m_glyphOfUnit[size_t(index)], 1};
}

SRange ZTGlyphGeneratorMapping::CharacterRangeOfGlyph(int32_t glyph) const {
    if (glyph < 0 || size_t(glyph) >= m_entries.size()) return {0, 0};
    return m_entries[size_t(glyph)];
}

void ZTGlyphGeneratorMapping::Append(int32_t unitCount) {
    const int32_t glyph = int32_t(m_entries.size());
    m_entries.push_back({int32_t(m_glyphOfUnit.size()), unitCount});
    // Asked for every range conversion, so it is kept rather than searched.
    if (m_entries.back().start < m_entries[m_lowest].start) m_lowest = m_entries.size() - 1;
    if (m_entries.back().start > m_entries[m_highest].start) m_highest = m_entries.size() - 1;
    m_glyphOfUnit.insert(m_glyphOfUnit.end(), size_t(std::max(unitCount, 0)), glyph);
}

std::shared_ptr<ZTGlyphGeneratorMapping> CreateGlyphGeneratorMapping() {
    return std::make_shared<ZTGlyphGeneratorMapping>();
}

SRange ZTGlyphGeneratorMapping::GlyphRangeOfUnits(int32_t start, int32_t count) const {
    SRange walk{start, count};
    if (count <= 0 || !walk.Intersect(SRange{0, int32_t(m_glyphOfUnit.size())})) return {0, 0};
    const int32_t first = m_glyphOfUnit[size_t(walk.start)];
    return {first, m_glyphOfUnit[size_t(walk.start + walk.length - 1)] - first + 1};
}

SRange GlyphRangeOfCharacters(const ZTAttributedRangeMapping& mapping, int32_t start, int32_t count) {
    // Asked per glyph for runs that may span the whole text.
    if (const auto* generated = dynamic_cast<const ZTGlyphGeneratorMapping*>(&mapping))
        return generated->GlyphRangeOfUnits(start, count);
    return UnionOver(start, count, mapping.GetCharacterRange(),
                     [&](int32_t i) { return mapping.GlyphRangeOfCharacter(i); });
}

SRange CharacterRangeOfGlyphs(const ZTAttributedRangeMapping& mapping, int32_t start, int32_t count) {
    return UnionOver(start, count, mapping.GetGlyphRange(),
                     [&](int32_t i) { return mapping.CharacterRangeOfGlyph(i); });
}

std::shared_ptr<ZTGlyphGenerator> CreateGlyphGenerator(std::shared_ptr<ZTGlyphStorage> storage) {
    return std::make_shared<ZTGlyphGeneratorPrivate>(std::move(storage));
}

} // namespace Zantor
