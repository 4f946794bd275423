#pragma once
// Helpers of the glyph image and placement tests: a typeface of fixed metrics whose bitmaps are random
// but sized by its bounds, an attributed string whose every attribute is a table per unit, and a filled
// placement context over them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/document/text/ZTAttributedGlyph.h"
#include "framework/document/text/ZTGlyph.h"
#include "framework/document/text/ZTGlyphPlacement.h"
#include "framework/graphics/text/ZTBitmap.h"
#include "framework/graphics/text/ZTBitmap1Bit.h"

namespace placementtest {

using namespace Zantor;

// Metrics in design units; y up.
struct SGlyphMetrics {
    SPointD advance{1000, 0};
    SPointD verticalAdvance{0, 1000};
    SPointD verticalOrigin{0, 100};
    // left, lower, right, upper.
    SRectD box{100, -100, 900, 700};
};

class TestTypeface final : public ZTTypeface {
public:
    explicit TestTypeface(double unitsPerEm = 1000) : m_unitsPerEm(unitsPerEm) {}

    // Glyph indexes are given per character; unknown characters get glyph 1 with the default metrics.
    std::map<char16_t, uint16_t> glyphOf;
    std::map<uint16_t, SGlyphMetrics> metrics;

    ZTString GetName() const override { return ZTString("Test Face"); }
    int IsBold() const override { return 0; }
    uint16_t GetGlyphIndex(const char16_t* units, int32_t) const override {
        auto at = glyphOf.find(units[0]);
        return at == glyphOf.end() ? 1 : at->second;
    }
    uint16_t GetVerticalGlyph(uint16_t g) const override { return g; }
    double GetUnitsPerEm() const override { return m_unitsPerEm; }
    double GetAscent() const override { return 800; }
    double GetDescent() const override { return -200; }
    std::pair<double, double> GetUnderline() const override { return {-100, 50}; }
    std::pair<double, double> GetStrikeout() const override { return {300, 50}; }
    SPointD GetAdvance(uint16_t g) const override { return Of(g).advance; }
    SPointD GetVerticalAdvance(uint16_t g) const override { return Of(g).verticalAdvance; }
    SPointD GetVerticalOrigin(uint16_t g) const override { return Of(g).verticalOrigin; }
    // The design box's corners through the matrix per em.
    SRectD GetGlyphBounds(uint16_t g, SAffineMatrix m) const override {
        const SRectD b = Of(g).box;
        const double u = m_unitsPerEm;
        SRectD out{1e300, 1e300, -1e300, -1e300};
        for (const SPointD p : {SPointD{b.left, b.top}, SPointD{b.right, b.top}, SPointD{b.left, b.bottom},
                                SPointD{b.right, b.bottom}}) {
            const double x = (m.a * p.x + m.b * p.y + m.tx) / u, y = (m.c * p.x + m.d * p.y + m.ty) / u;
            out.left = std::min(out.left, x);
            out.right = std::max(out.right, x);
            out.top = std::min(out.top, y);
            out.bottom = std::max(out.bottom, y);
        }
        return out;
    }
    std::shared_ptr<ZTBitmap> CreateGrayGlyphBitmap(uint16_t g, SAffineMatrix m) const override {
        int32_t w, h;
        if (!Size(g, m, w, h)) return nullptr;
        auto out = ZTBitmap::Create();
        out->InitAlpha8(w, h);
        std::mt19937 rng(Seed(g, w, h, 1));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t r = rng();
                *out->PixelAddress(x, y) = uint8_t(r % 3 == 0 ? 0 : r % 3 == 1 ? 255 : (r >> 8) & 0xFF);
            }
        return out;
    }
    std::shared_ptr<ZTBitmap1Bit> CreateMonoGlyphBitmap(uint16_t g, SAffineMatrix m) const override {
        return Bits(g, m, 2);
    }
    std::shared_ptr<ZTBitmap1Bit> CreateOutlineGlyphBitmap(uint16_t g, SAffineMatrix m, double width) const override {
        ++outlineCalls;
        lastOutlineWidth = width;
        return Bits(g, m, 3 + uint32_t(width * 1000));
    }

    mutable int outlineCalls = 0;
    mutable double lastOutlineWidth = 0;

private:
    SGlyphMetrics Of(uint16_t g) const {
        auto at = metrics.find(g);
        return at == metrics.end() ? SGlyphMetrics{} : at->second;
    }
    // The bounds' size rounded; nothing for an empty glyph.
    bool Size(uint16_t g, const SAffineMatrix& m, int32_t& w, int32_t& h) const {
        const SRectD b = GetGlyphBounds(g, m);
        w = int32_t(std::lround(b.right - b.left));
        h = int32_t(std::lround(b.bottom - b.top));
        return w > 0 && h > 0;
    }
    static uint32_t Seed(uint16_t g, int32_t w, int32_t h, uint32_t kind) {
        return uint32_t(g) * 7919u + uint32_t(w) * 131u + uint32_t(h) * 17u + kind;
    }
    std::shared_ptr<ZTBitmap1Bit> Bits(uint16_t g, const SAffineMatrix& m, uint32_t kind) const {
        int32_t w, h;
        if (!Size(g, m, w, h)) return nullptr;
        auto out = std::make_shared<ZTBitmap1Bit>();
        out->Allocate(w, h);
        std::mt19937 rng(Seed(g, w, h, kind));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (rng() & 1) out->GetBits()[y * out->GetRowBytes() + x / 8] |= uint8_t(0x80 >> (x % 8));
        return out;
    }

    double m_unitsPerEm;
};

// Every attribute a table per unit, defaults where a table is short.
class TableString final : public ZTAttributedString {
public:
    TableString(std::u16string_view text, std::shared_ptr<ZTTypeface> face) : m_text(text), m_face(std::move(face)) {}

    std::vector<double> size, tracking, tsume;
    std::vector<SAffineMatrix> transform;
    std::vector<SAttributedLineSpacing> lineSpacing;
    std::vector<int32_t> alignment, rubyJustification;
    std::vector<SRange> tateChuYoko, sideways, underline, strikeout;
    std::vector<double> outline;
    // A typeface per unit where given; the string's own elsewhere.
    std::vector<std::shared_ptr<ZTTypeface>> faces;
    std::vector<ZTRGBColor> color;
    // Rubies: base character range and ruby string, answered for every unit of the base.
    std::vector<SAttributedRuby> rubies;
    double defaultSize = 10;
    double rubyShift = 0, rubyOffset = 0;
    ZTRGBColor defaultColor;

    int32_t GetLength() const override { return m_text.GetLength(); }
    ZTString GetText() const override { return m_text; }
    const char16_t* GetTextBuffer() const override { return m_text.GetBuffer(); }
    std::shared_ptr<ZTTypeface> GetTypeface(int32_t i) const override { return At(faces, i, m_face); }
    double GetSize(int32_t i) const override { return At(size, i, defaultSize); }
    SAffineMatrix GetTransform(int32_t i) const override { return At(transform, i, SAffineMatrix{}); }
    ZTRGBColor GetColor(int32_t i) const override { return At(color, i, defaultColor); }
    ZTChannel GetAlpha(int32_t) const override { return ZTChannel(uint8_t(255)); }
    double GetTracking(int32_t i) const override { return At(tracking, i, 0.0); }
    double GetTsume(int32_t i) const override { return At(tsume, i, 0.0); }
    SAttributedLineSpacing GetLineSpacing(int32_t i) const override { return At(lineSpacing, i, {}); }
    int32_t GetAlignment(int32_t i) const override { return At(alignment, i, 0); }
    int32_t GetRubyJustification(int32_t i) const override { return At(rubyJustification, i, 0); }
    SRange GetUnderlineRange(int32_t i) const override { return RunAt(underline, i); }
    SRange GetStrikeoutRange(int32_t i) const override { return RunAt(strikeout, i); }
    SRange GetTateChuYokoRange(int32_t i) const override { return RunAt(tateChuYoko, i); }
    SRange GetSidewaysRange(int32_t i) const override { return RunAt(sideways, i); }
    double GetOutlineWidth(int32_t i) const override { return At(outline, i, 0.0); }
    SAttributedRuby GetRuby(int32_t i) const override {
        for (const auto& r : rubies)
            if (RangeContains(i, &r.range)) return r;
        return {};
    }
    SAttributedRubyValue GetRubyShift(int32_t i) const override { return {GetRuby(i).range, rubyShift}; }
    SAttributedRubyValue GetRubyOffset(int32_t i) const override { return {GetRuby(i).range, rubyOffset}; }

private:
    template <class T>
    static T At(const std::vector<T>& v, int32_t i, T fallback) {
        return i >= 0 && size_t(i) < v.size() ? v[size_t(i)] : fallback;
    }
    static SRange RunAt(const std::vector<SRange>& runs, int32_t i) {
        for (const SRange& r : runs)
            if (RangeContains(i, &r)) return r;
        return {0, 0};
    }

    ZTString m_text;
    std::shared_ptr<ZTTypeface> m_face;
};

// A placement context over a string: glyphs generated without a storage, zeroed vectors.
struct Pass {
    std::shared_ptr<TableString> string;
    std::shared_ptr<const ZTAttributedGlyph> glyphs;
    std::shared_ptr<ZTAttributedRangeMapping> mapping;
    std::shared_ptr<ZTGlyphPointVector> positions, advances, offsets;
    std::shared_ptr<ZTLineBreakVector> breaks;
    ZTGlyphPlacementContext context;
    int32_t count = 0;

    explicit Pass(std::shared_ptr<TableString> s, SRectD drawRect = {0, 0, 100, 100},
                  std::vector<int32_t> lineBreaks = {}) {
        if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
        string = std::move(s);
        auto generator = CreateGlyphGenerator(nullptr);
        generator->SetAttributedString(string);
        mapping = generator->GetMapping();
        auto list = generator->GetGlyphs(SRange{0, string->GetLength()});
        count = int32_t(list.size());
        glyphs = CreateAttributedGlyph(std::move(list), string, mapping);
        positions = std::make_shared<ZTGlyphPointVector>(size_t(count), SPointD{0, 0});
        advances = std::make_shared<ZTGlyphPointVector>(size_t(count), SPointD{0, 0});
        offsets = std::make_shared<ZTGlyphPointVector>(size_t(count), SPointD{0, 0});
        breaks = std::make_shared<ZTLineBreakVector>(std::move(lineBreaks));
        ZTGlyphPlacementKey::SetAttributedString(context, string);
        ZTGlyphPlacementKey::SetRangeMapping(context, mapping);
        ZTGlyphPlacementKey::SetAttributedGlyph(context, glyphs);
        ZTGlyphPlacementKey::SetPositions(context, positions);
        ZTGlyphPlacementKey::SetAdvances(context, advances);
        ZTGlyphPlacementKey::SetOffsets(context, offsets);
        ZTGlyphPlacementKey::SetLineBreaks(context, breaks);
        ZTGlyphPlacementKey::SetDrawRect(context, drawRect);
    }

    void Run(const std::shared_ptr<ZTGlyphPlacement>& placement) { placement->Place(SRange{0, count}, context); }
    void SetAdvancesX(const std::vector<double>& xs) {
        for (size_t i = 0; i < xs.size(); ++i) (*advances)[i].x = xs[i];
    }
    void SetAdvancesY(const std::vector<double>& ys) {
        for (size_t i = 0; i < ys.size(); ++i) (*advances)[i].y = ys[i];
    }
    std::vector<double> AdvancesAlong(bool vertical) const {
        std::vector<double> out;
        for (const SPointD& p : *advances) out.push_back(vertical ? p.y : p.x);
        return out;
    }
};

// A face whose default glyph has the metrics given (per em of 1000 units).
inline std::shared_ptr<TestTypeface> Face(SGlyphMetrics m = {}) {
    auto face = std::make_shared<TestTypeface>();
    face->metrics[1] = m;
    return face;
}

} // namespace placementtest
