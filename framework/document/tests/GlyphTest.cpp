/*
 * Checks the path from UTF-16 text to glyphs. A generator turns an attributed string into a glyph
 * list and a mapping between text units and glyphs; an optional storage shares the glyph objects,
 * and an optional vertical substitution swaps some of them. Setting a string or a substitution
 * drops the last result, and the next request for glyphs or mapping builds a new one. Expected
 * values come from the typeface, from fake strings with fixed ranges, and from fontTools reading
 * the same font. Ranges are written {start, length}, not {start, end}.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/tests/TextTestKit.h"
#include "framework/document/text/ZTAttributedGlyph.h"
#include "framework/document/text/ZTAttributedStringFromRichText.h"
#include "framework/document/text/ZTCharacterClasses.h"
#include "framework/document/text/ZTGlyph.h"
#include "framework/document/text/ZTGlyphStorage.h"
#include "framework/document/text/ZTGlyphSubstitutionVertical.h"
#include "testkit/PythonOracle.h"
#include "testkit/TestFonts.h"

namespace Zantor {
namespace {

using texttest::Fake;
using texttest::FakeString;

// Two calls with one name must give the same object, because the generator test compares typeface
// pointers, one from OneFace and one from its own call.
std::shared_ptr<ZTTypeface> Face(const char* name) { return GetTypeface(ZTString(name)); }

// The whole string gets a single typeface, so the glyph indexes depend on the characters alone.
std::shared_ptr<FakeString> OneFace(std::u16string_view text, const char* face = "DejaVu Sans") {
    auto s = Fake(text);
    s->typeface = Face(face);
    return s;
}

// Flattens a mapping into one entry per glyph so that it compares in a single check. Counting from
// 0 relies on the glyph range starting at 0, which the generator test checks as well.
std::vector<SRange> Entries(const ZTAttributedRangeMapping& m) {
    std::vector<SRange> out;
    for (int32_t g = 0; g < m.GetGlyphRange().length; ++g) out.push_back(m.CharacterRangeOfGlyph(g));
    return out;
}

// Lets tests compare glyphs by index where object identity is no use, as with substitutes, which
// are new objects on each generation.
std::vector<uint16_t> Indexes(const std::vector<std::shared_ptr<ZTGlyph>>& glyphs) {
    std::vector<uint16_t> out;
    for (const auto& g : glyphs) out.push_back(g->GetGlyphIndex());
    return out;
}

// A typeface that compares equal to another object of its kind with the same name.
class NamedTypeface final : public ZTTypeface {
public:
    explicit NamedTypeface(const char* name) : m_name(name) {}
    ZTString GetName() const override { return m_name; }
    int IsBold() const override { return 0; }
    uint16_t GetGlyphIndex(const char16_t* units, int32_t) const override { return uint16_t(units[0]); }
    uint16_t GetVerticalGlyph(uint16_t g) const override { return g; }
    double GetUnitsPerEm() const override { return 1000; }
    double GetAscent() const override { return 800; }
    double GetDescent() const override { return -200; }
    std::pair<double, double> GetUnderline() const override { return {-100, 50}; }
    std::pair<double, double> GetStrikeout() const override { return {300, 50}; }
    // The advance equals the glyph index, so with 1000 units per em and a matrix scale of 1000,
    // glyph 7 advances by exactly 7.
    SPointD GetAdvance(uint16_t g) const override { return {double(g), 0}; }
    SPointD GetVerticalAdvance(uint16_t) const override { return {0, 1000}; }
    SPointD GetVerticalOrigin(uint16_t) const override { return {0, 120}; }
    SRectD GetGlyphBounds(uint16_t, SAffineMatrix) const override { return {}; }
    std::shared_ptr<ZTBitmap> CreateGrayGlyphBitmap(uint16_t, SAffineMatrix) const override { return nullptr; }
    std::shared_ptr<ZTBitmap1Bit> CreateMonoGlyphBitmap(uint16_t, SAffineMatrix) const override { return nullptr; }
    std::shared_ptr<ZTBitmap1Bit> CreateOutlineGlyphBitmap(uint16_t, SAffineMatrix, double) const override {
        return nullptr;
    }

private:
    ZTString m_name;
};

// Checks both directions of the mapping, glyph to units and unit to glyph, along with the glyph
// objects themselves.
TEST(GlyphGenerator, MakesOneGlyphPerCharacterWithItsUnits) {
    const auto storage = CreateGlyphStorage();
    const auto generator = CreateGlyphGenerator(storage);
    const auto dejavu = Face("DejaVu Sans");
    // Entry g holds the units behind glyph g. In x, U+1D400, y the surrogate pair takes units 1
    // and 2, so glyph 1 is {1, 2} and y is {3, 1}. An unpaired surrogate still gets an entry of
    // its own, one unit long.
    struct Case {
        std::u16string text;
        std::vector<SRange> entries;
        std::vector<int> invisible;  // glyphs of control characters
    } cases[] = {
        {u"", {}, {}},
        {u"a\tb", {{0, 1}, {1, 1}, {2, 1}}, {1}},
        {u"x\U0001D400y", {{0, 1}, {1, 2}, {3, 1}}, {}},
        {u"x\xD835", {{0, 1}, {1, 1}}, {}},          // a high surrogate at the end
        {u"\xD835x\xDC00", {{0, 1}, {1, 1}, {2, 1}}, {}},  // not followed by a low one; a lone low one
        {u" \x7F\x1F\r", {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, {2, 3}},  // space and DEL are looked up
    };
    for (const auto& c : cases) {
        // Narrows each unit to a char, so the label is only a hint for text beyond ASCII.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        generator->SetAttributedString(OneFace(c.text));
        const auto mapping = generator->GetMapping();
        ASSERT_NE(mapping, nullptr);
        EXPECT_EQ(Entries(*mapping), c.entries);
        EXPECT_EQ(mapping->GetGlyphRange(), (SRange{0, int32_t(c.entries.size())}));
        EXPECT_EQ(mapping->GetCharacterRange(), (SRange{0, int32_t(c.text.size())}));
        const auto glyphs = generator->GetGlyphs(mapping->GetGlyphRange());
        // Stops here on a wrong count, since the loop below indexes the entries by glyph.
        ASSERT_EQ(glyphs.size(), c.entries.size());
        for (size_t g = 0; g < glyphs.size(); ++g) {
            const bool invisible = std::count(c.invisible.begin(), c.invisible.end(), int(g)) > 0;
            const SRange units = c.entries[g];
            if (invisible) {
                EXPECT_EQ(CompareTypefaces(glyphs[g]->GetTypeface(), GetInvisibleTypeface()), 0) << g;
                // A control character gets index 0 of the invisible typeface, not whatever the
                // text's own face would give for it.
                EXPECT_EQ(glyphs[g]->GetGlyphIndex(), 0) << g;
            } else {
                EXPECT_EQ(glyphs[g]->GetTypeface(), dejavu) << g;
                // Both halves of a pair go in together with length 2, so the face is asked for the
                // whole code point and not for two surrogates.
                EXPECT_EQ(glyphs[g]->GetGlyphIndex(), dejavu->GetGlyphIndex(c.text.data() + units.start, units.length));
                // Pointer equality: the generator hands out the storage's own object, not an equal
                // copy.
                EXPECT_EQ(glyphs[g], storage->GetGlyph(dejavu, glyphs[g]->GetGlyphIndex())) << g;
            }
            // The way back: each unit leads to its one glyph, so units 1 and 2 of the pair example
            // both answer {1, 1}.
            for (int32_t u = units.start; u < units.start + units.length; ++u)
                EXPECT_EQ(mapping->GlyphRangeOfCharacter(u), (SRange{int32_t(g), 1})) << u;
        }
    }
    // The space and DEL are real glyphs of the face.
    generator->SetAttributedString(OneFace(u" \x7F"));
    EXPECT_EQ(Indexes(generator->GetGlyphs({0, 2})),
              (std::vector<uint16_t>{dejavu->GetGlyphIndex(u" ", 1), dejavu->GetGlyphIndex(u"\x7F", 1)}));
}

TEST(GlyphGenerator, GeneratesLazilyAndAnewAfterEverySet) {
    const auto generator = CreateGlyphGenerator(CreateGlyphStorage());
    // With no string set there is nothing to generate, so callers must expect a null mapping and
    // an empty list.
    EXPECT_EQ(generator->GetMapping(), nullptr);
    EXPECT_TRUE(generator->GetGlyphs({0, 5}).empty());
    const auto text = OneFace(u"abc");
    generator->SetAttributedString(text);
    EXPECT_EQ(generator->GetAttributedString(), text);
    const auto glyphs = generator->GetGlyphs({0, 3});  // before the mapping: either order generates
    const auto first = generator->GetMapping();
    EXPECT_EQ(generator->GetMapping(), first);  // kept until something changes
    generator->SetAttributedString(text);       // the same string still drops them
    const auto second = generator->GetMapping();
    EXPECT_NE(second, first);
    EXPECT_EQ(Entries(*first), Entries(*second));  // a mapping handed out stays as it was
    // A new substitution can change the glyphs, so it drops the result just as a new string does.
    generator->SetGlyphSubstitution(CreateGlyphSubstitutionVertical());
    EXPECT_NE(generator->GetMapping(), second);
    // Out of the generated glyphs: an empty list, or the part inside.
    EXPECT_TRUE(generator->GetGlyphs({3, 2}).empty());
    // Positions -4 and -3 both lie before the first glyph, so nothing is left after clipping.
    EXPECT_TRUE(generator->GetGlyphs({-4, 2}).empty());
    // Positions 2 to 6 are asked for and only glyph 2 exists, so the list is shorter than the
    // requested length.
    EXPECT_EQ(generator->GetGlyphs({2, 5}).size(), 1u);
    EXPECT_EQ(generator->GetGlyphs({1, 1})[0], glyphs[1]);
    // Outside the text the answer is {0, 0}. Test the length, not the start, because 0 is a valid
    // position too.
    EXPECT_EQ(first->GlyphRangeOfCharacter(3), (SRange{0, 0}));
    EXPECT_EQ(first->GlyphRangeOfCharacter(-1), (SRange{0, 0}));
    EXPECT_EQ(first->CharacterRangeOfGlyph(3), (SRange{0, 0}));
    // An empty mapping.
    const auto empty = CreateGlyphGeneratorMapping();
    EXPECT_EQ(empty->GetGlyphRange(), (SRange{0, 0}));
    EXPECT_EQ(empty->GetCharacterRange(), (SRange{0, 0}));
    EXPECT_EQ(empty->GlyphRangeOfCharacter(0), (SRange{0, 0}));
}

// Two letters a give two objects that still compare equal, so code that may run without a storage
// must use CompareGlyphs and not pointers.
TEST(GlyphGenerator, WithoutAStorageEveryGlyphIsItsOwn) {
    const auto generator = CreateGlyphGenerator(nullptr);
    EXPECT_EQ(generator->GetGlyphStorage(), nullptr);
    generator->SetAttributedString(OneFace(u"aa"));
    const auto glyphs = generator->GetGlyphs({0, 2});
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_NE(glyphs[0], glyphs[1]);
    EXPECT_EQ(CompareGlyphs(glyphs[0], glyphs[1]), 0);
}

TEST(Glyph, MetricsAreDesignUnitsThroughTheWholeMatrixPerEm) {
    const auto t = Face("IPAGothic");
    const uint16_t g = t->GetGlyphIndex(u"\u3042", 1);
    const auto glyph = CreateGlyph(t, g);
    const double u = t->GetUnitsPerEm();
    // The fields run a, b, tx, c, d, ty. All six are nonzero and distinct, so a swapped or missing
    // term would change the result.
    const SAffineMatrix m{12, 1.5, 30, -2, 24, 60};
    // The division by units per em covers the translation as well as the linear part. Callers who
    // want a shift of 1 must therefore pass tx equal to u.
    auto mapped = [&](SPointD p) {
        return SPointD{m.a * p.x / u + m.b * p.y / u + m.tx / u, m.c * p.x / u + m.d * p.y / u + m.ty / u};
    };
    EXPECT_EQ(glyph->GetAdvance(m), mapped(t->GetAdvance(g)));
    EXPECT_EQ(glyph->GetVerticalAdvance(m), mapped(t->GetVerticalAdvance(g)));
    EXPECT_EQ(glyph->GetVerticalOrigin(m), mapped(t->GetVerticalOrigin(g)));
    // A translation adds (tx / u, ty / u).
    const SPointD plain = glyph->GetAdvance({12, 0, 0, 0, 12, 0});
    const SPointD moved = glyph->GetAdvance({12, 0, 500, 0, 12, -250});
    // Subtracting two rounded sums can miss 500 / u in the last bits, so this check allows a few
    // units of rounding.
    EXPECT_DOUBLE_EQ(moved.x - plain.x, 500 / u);
    EXPECT_DOUBLE_EQ(moved.y - plain.y, -250 / u);
    // Bounds are the typeface's answer for the same matrix, without the per-em step that the
    // metrics above go through.
    EXPECT_EQ(glyph->GetBounds(m), t->GetGlyphBounds(g, m));
    EXPECT_NE(glyph->CreateGrayBitmap({12, 0, 0, 0, 12, 0}), nullptr);
    EXPECT_NE(glyph->CreateMonoBitmap({12, 0, 0, 0, 12, 0}), nullptr);
    EXPECT_NE(glyph->CreateOutlineBitmap({12, 0, 0, 0, 12, 0}, 1.0), nullptr);
    // The invisible glyph has no bitmap to give, so drawing code must accept null.
    EXPECT_EQ(CreateInvisibleGlyph()->CreateGrayBitmap({12, 0, 0, 0, 12, 0}), nullptr);
}

TEST(Glyph, OrderIsNullsThenIndexThenTypeface) {
    const auto a = Face("DejaVu Sans"), b = Face("IPAGothic");
    // Index 5 exists in both faces, which leaves the typeface to decide, while b4 has the smaller
    // index in the other face.
    const auto a5 = CreateGlyph(a, 5), b5 = CreateGlyph(b, 5), b4 = CreateGlyph(b, 4);
    EXPECT_EQ(CompareGlyphs(nullptr, nullptr), 0);
    EXPECT_EQ(CompareGlyphs(a5, a5), 0);
    EXPECT_EQ(CompareGlyphs(nullptr, a5), -1);
    EXPECT_EQ(CompareGlyphs(a5, nullptr), 1);
    EXPECT_EQ(CompareGlyphs(b4, a5), -1);  // the index before the typeface
    // With equal indexes the result is the typeface order itself, whichever way round the two
    // faces fall.
    EXPECT_EQ(CompareGlyphs(a5, b5), CompareTypefaces(a, b));
    EXPECT_EQ(CompareGlyphs(a5, CreateGlyph(a, 5)), 0);
}

TEST(GlyphStorage, HandsOutOneGlyphPerTypefaceAndIndexUntilCleared) {
    const auto storage = CreateGlyphStorage();
    // Two separate objects that compare equal, so a storage keyed by address would fail the sameX
    // check below.
    const auto x = std::make_shared<NamedTypeface>("X"), sameX = std::make_shared<NamedTypeface>("X");
    const auto y = std::make_shared<NamedTypeface>("Y");
    const auto g = storage->GetGlyph(x, 7);
    EXPECT_EQ(storage->GetGlyph(x, 7), g);
    EXPECT_EQ(storage->GetGlyph(sameX, 7), g);  // equal in the typeface order
    EXPECT_NE(storage->GetGlyph(y, 7), g);
    EXPECT_NE(storage->GetGlyph(x, 8), g);
    // The glyph keeps the typeface object it was first made with, even after a lookup through the
    // equal one.
    EXPECT_EQ(g->GetTypeface(), x);
    EXPECT_EQ(g->GetGlyphIndex(), 7);
    // Clearing makes the storage forget its glyphs but leaves those already handed out usable,
    // since holders share ownership.
    storage->Clear();
    EXPECT_EQ(g->GetAdvance({1000, 0, 0, 0, 1000, 0}), (SPointD{7, 0}));  // still working
    const auto again = storage->GetGlyph(x, 7);
    // g is still held here, so a new glyph cannot reuse its address and the pointers must differ.
    EXPECT_NE(again, g);
    EXPECT_EQ(storage->GetGlyph(x, 7), again);
}

TEST(RangeConversions, UnitsAndGlyphsConvertThroughTheMapping) {
    const auto generator = CreateGlyphGenerator(CreateGlyphStorage());
    // Six units make five glyphs: units 2 and 3 share glyph 2, and from unit 4 on a glyph's
    // position is one less than its unit's.
    generator->SetAttributedString(OneFace(u"ab\U0001D400cd"));  // glyphs 0 1 2 2 3 4
    const auto m = generator->GetMapping();
    // The last field holds the expected result in both tables, so in toUnits it is a range of
    // units despite its name.
    struct Case {
        int32_t start, count;
        SRange glyphs;
    } toGlyphs[] = {
        {0, 0, {0, 0}}, {1, -3, {0, 0}}, {0, 2, {0, 2}}, {2, 1, {2, 1}}, {3, 1, {2, 1}},
        {1, 4, {1, 3}}, {6, 3, {0, 0}},  {-5, 2, {0, 0}}, {-2, 4, {0, 2}}, {0, 0x7FFFFFFF, {0, 5}},
    };
    // Input is clipped to the text first. Start 1, count 4 covers units 1 to 4, glyphs 1, 2, 2, 3,
    // hence {1, 3}. Start -2, count 4 keeps units 0 and 1. Start 3 is the low half of the pair and
    // still gives all of glyph 2. An empty or outside range gives {0, 0}.
    for (const auto& c : toGlyphs)
        EXPECT_EQ(GlyphRangeOfCharacters(*m, c.start, c.count), c.glyphs) << c.start << "+" << c.count;
    // Glyphs 1 to 3 cover units 1 to 4, hence {1, 4}. Start 4, count 3 keeps only glyph 4, which
    // is unit 5.
    Case toUnits[] = {{0, 0, {0, 0}}, {2, 1, {2, 2}}, {1, 3, {1, 4}}, {4, 3, {5, 1}}, {5, 1, {0, 0}}, {-1, -1, {0, 0}}};
    for (const auto& c : toUnits)
        EXPECT_EQ(CharacterRangeOfGlyphs(*m, c.start, c.count), c.glyphs) << c.start << "+" << c.count;
    // Glyphs each of one unit map ranges onto themselves.
    generator->SetAttributedString(OneFace(u"abcdefg"));
    // Runs through all 28 non-empty ranges inside seven units.
    for (int32_t s = 0; s < 7; ++s)
        for (int32_t n = 1; s + n <= 7; ++n) EXPECT_EQ(GlyphRangeOfCharacters(*generator->GetMapping(), s, n), (SRange{s, n}));
}

TEST(AttributedGlyph, AnswersByGlyphThroughTheFirstUnitAndConvertsRuns) {
    // The pair sits in the middle so that glyph and unit positions differ after it; an answer that
    // mixes up the two shows at glyph 4.
    auto text = Fake(u"abc\U0001D400de");  // units 3 and 4 are a pair: glyphs 0 1 2 3 3 4 5
    text->typeface = Face("DejaVu Sans");
    text->underline = {2, 4};  // units 2 to 5: glyphs 2, 3, 3, 4
    text->sideways = {0, 2};
    text->ruby = {5, 2};
    text->rubyString = Fake(u"r");
    const auto generator = CreateGlyphGenerator(CreateGlyphStorage());
    generator->SetAttributedString(text);
    // Asks for as many glyphs as there are units; the list is clipped to the six that exist.
    const auto glyphs = generator->GetGlyphs({0, 7});
    ASSERT_EQ(glyphs.size(), 6u);
    const auto g = CreateAttributedGlyph(glyphs, text, generator->GetMapping());
    EXPECT_EQ(g->GetLength(), 6);
    EXPECT_EQ(g->GetGlyphBuffer()[3], glyphs[3]);
    // Glyph 3 is the pair: the values of unit 3; glyph 4 those of unit 5.
    for (auto [glyph, unit] : {std::pair{0, 0}, {3, 3}, {4, 5}, {5, 6}}) {
        SCOPED_TRACE(glyph);
        EXPECT_EQ(g->GetSize(glyph), text->GetSize(unit));
        EXPECT_EQ(g->GetTransform(glyph), text->GetTransform(unit));
        EXPECT_EQ(g->GetColor(glyph), text->GetColor(unit));
        EXPECT_EQ(g->GetAlpha(glyph), text->GetAlpha(unit));
        EXPECT_EQ(g->GetTracking(glyph), text->GetTracking(unit));
        EXPECT_EQ(g->GetTsume(glyph), text->GetTsume(unit));
        EXPECT_EQ(g->GetAlignment(glyph), text->GetAlignment(unit));
        EXPECT_EQ(g->GetRubyJustification(glyph), text->GetRubyJustification(unit));
        EXPECT_EQ(g->GetOutlineWidth(glyph), text->GetOutlineWidth(unit));
        EXPECT_EQ(g->GetLineSpacing(glyph), text->GetLineSpacing(unit));
        EXPECT_EQ(g->GetTypeface(glyph), text->GetTypeface(unit));
        EXPECT_EQ(GetScaledTransform(*g, glyph), GetScaledTransform(*text, unit));
    }
    // Units 2 to 5 belong to glyphs 2, 3 and 4, so the run of four units becomes three glyphs.
    EXPECT_EQ(g->GetUnderlineRange(3), (SRange{2, 3}));
    EXPECT_EQ(g->GetStrikeoutRange(3), (SRange{0, 0}));
    EXPECT_EQ(g->GetSidewaysRange(1), (SRange{0, 2}));
    EXPECT_EQ(g->GetSidewaysRange(4), (SRange{0, 0}));  // {6, -1}: not sideways
    EXPECT_EQ(g->GetTateChuYokoRange(4), (SRange{0, 0}));
    // Ruby answers stay in unit positions: glyph 4 is unit 5.
    EXPECT_EQ(g->GetRuby(4).range, (SRange{5, 2}));
    EXPECT_EQ(g->GetRuby(4).ruby, text->rubyString);
    // The argument is a glyph position and is converted, so glyph 5 must answer as unit 6.
    EXPECT_EQ(g->GetRubyShift(5), text->GetRubyShift(6));
    EXPECT_EQ(g->GetRubyOffset(5), text->GetRubyOffset(6));
}

// fontTools reads IPAGothic's cmap and its "vert" substitutions: one line "code point, cmap glyph, vertical
// glyph" per character whose glyph the feature maps.
const char* const kVertOracle = R"PY(
import sys
from fontTools.ttLib import TTFont
for line in sys.stdin:
    f = TTFont(line.strip())
    pairs = {}
    t = f['GSUB'].table
    for rec in t.FeatureList.FeatureRecord:
        if rec.FeatureTag != 'vert':
            continue
        for li in rec.Feature.LookupListIndex:
            for st in t.LookupList.Lookup[li].SubTable:
                st = getattr(st, 'ExtSubTable', st)
                for src, dst in getattr(st, 'mapping', {}).items():
                    pairs.setdefault(f.getGlyphID(src), f.getGlyphID(dst))
    out = []
    for cp, name in sorted(f.getBestCmap().items()):
        g = f.getGlyphID(name)
        if g in pairs:
            out.append('%d:%d:%d' % (cp, g, pairs[g]))
    print(' '.join(out))
)PY";

// One oracle word: a character, the glyph the cmap gives it, and the glyph the vert feature puts
// in its place.
struct SVertical {
    char32_t codePoint;
    uint16_t horizontal, vertical;
};

// Returns an empty list if Python gives anything but one line for the one font; the caller's size
// check turns that into a failure.
std::vector<SVertical> ReadVerticalForms() {
    const auto answers = testkit::RunPython(kVertOracle, {testkit::kIpaGothicFile});
    std::vector<SVertical> out;
    if (answers.size() != 1) return out;
    std::istringstream words(answers[0]);
    for (std::string w; words >> w;) {
        unsigned long cp = 0, h = 0, v = 0;
        // A word such as 12540:5:9 becomes U+30FC with glyph 5 and vertical glyph 9. Words that do
        // not hold three numbers are skipped.
        if (std::sscanf(w.c_str(), "%lu:%lu:%lu", &cp, &h, &v) == 3) out.push_back({char32_t(cp), uint16_t(h), uint16_t(v)});
    }
    return out;
}

// Encodes one code point up to U+10FFFF as UTF-16. For U+1D400 the offset is 0xD400: its upper
// bits give 0x35 and so 0xD835, its lower ten bits give 0 and so 0xDC00.
void AppendCodePoint(std::u16string& s, char32_t c) {
    if (c < 0x10000) {
        s += char16_t(c);
    } else {
        s += char16_t(0xD800 + ((c - 0x10000) >> 10));
        s += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// Adds nothing of its own; it gives the tests below the setup of FontListTest.
class VerticalSubstitution : public texttest::FontListTest {};

TEST_F(VerticalSubstitution, GivesTheFontsVertFormsExceptInSidewaysRuns) {
    const std::vector<SVertical> forms = ReadVerticalForms();
    // Without this an empty oracle answer would let the comparisons below pass on nothing.
    ASSERT_GT(forms.size(), 20u);
    std::u16string text;
    for (const auto& f : forms) AppendCodePoint(text, f.codePoint);
    // Shared by the plain and the vertical generator, so the identity checks can tell substitutes
    // from stored glyphs.
    const auto storage = CreateGlyphStorage();
    const auto vertical = CreateGlyphSubstitutionVertical();

    // Every character upright: the substitutes; without the substitution: the cmap's glyphs.
    const auto upright = OneFace(text, "IPAGothic");
    std::vector<uint16_t> horizontalIds, verticalIds;
    for (const auto& f : forms) {
        horizontalIds.push_back(f.horizontal);
        verticalIds.push_back(f.vertical);
    }
    const auto h = CreateGlyphGenerator(storage);
    h->SetAttributedString(upright);
    EXPECT_EQ(Indexes(h->GetGlyphs({0, int32_t(forms.size())})), horizontalIds);
    const auto v = CreateGlyphGenerator(storage);
    v->SetGlyphSubstitution(vertical);
    v->SetAttributedString(upright);
    const auto first = v->GetGlyphs({0, int32_t(forms.size())});
    EXPECT_EQ(Indexes(first), verticalIds);
    // Substitution replaces glyphs one for one, so the mapping keeps its length.
    EXPECT_EQ(v->GetMapping()->GetGlyphRange().length, int32_t(forms.size()));
    // Replacements are new objects on every generation, never the storage's.
    v->SetAttributedString(upright);
    const auto second = v->GetGlyphs({0, int32_t(forms.size())});
    const auto gothic = Face("IPAGothic");
    for (size_t i = 0; i < forms.size(); ++i) {
        // A form that maps to itself need not give a new object, so the identity checks leave it
        // out.
        if (forms[i].horizontal == forms[i].vertical) continue;
        // first is still held, so an object of the second generation cannot sit at an old address
        // by chance.
        EXPECT_NE(first[i], second[i]) << i;
        EXPECT_NE(storage->GetGlyph(gothic, forms[i].vertical), first[i]) << i;
    }

    // The text of a vertical input: runs of rotated characters keep their horizontal glyphs; the glyphs
    // left alone are the storage's.
    SRichTextInputValues input;
    input.rich.SetText(ZTString(text));
    input.font = ZTFont(ZTString("IPAGothic"), 12, 0x10);
    input.vertical = 1;
    const auto inputText = CreateAttributedStringFromRichTextInputValues(input);
    v->SetAttributedString(inputText);
    const auto mixed = v->GetGlyphs({0, int32_t(forms.size())});
    // The loop below pairs glyph i with forms[i], which holds only if each character gave one
    // glyph.
    ASSERT_EQ(mixed.size(), forms.size());
    int sideways = 0;
    for (size_t i = 0; i < forms.size(); ++i) {
        // In the vertical input the character's own orientation decides: rotated ones form the
        // sideways runs and keep the cmap glyph, the others take the vert form.
        const bool rotated = GetVerticalOrientation(int32_t(forms[i].codePoint)) == kVerticalOrientationRotated;
        // Counts rotated characters whose two glyphs differ, the ones for which skipping the run
        // makes a visible difference.
        sideways += rotated && forms[i].horizontal != forms[i].vertical;
        EXPECT_EQ(mixed[i]->GetGlyphIndex(), rotated ? forms[i].horizontal : forms[i].vertical) << int(forms[i].codePoint);
        // Also true for an upright character whose form maps to itself; it too must still be the
        // shared object.
        if (mixed[i]->GetGlyphIndex() == forms[i].horizontal) {
            EXPECT_EQ(mixed[i], storage->GetGlyph(gothic, forms[i].horizontal)) << i;
        }
    }
    EXPECT_GT(sideways, 0);  // the font has vertical forms of rotated characters too
}

TEST_F(VerticalSubstitution, ASidewaysRunIsSkippedWholeAndTheGlyphAfterItExamined) {
    // "ー" (U+30FC) has a vertical form; in the sideways run {1, 3} it keeps its glyph.
    auto text = OneFace(u"\u30FC\u30FCa\u30FC\u30FC", "IPAGothic");
    // Covers units 1, 2 and 3, leaving one bar before the run and one right after it. The last one
    // shows that the skip does not go a glyph too far.
    text->sideways = {1, 3};
    const auto gothic = Face("IPAGothic");
    const uint16_t bar = gothic->GetGlyphIndex(u"\u30FC", 1);
    const uint16_t barV = gothic->GetVerticalGlyph(bar);
    // If both glyphs were the same, the index list below could not show which bars were
    // substituted.
    ASSERT_NE(bar, barV);
    const auto v = CreateGlyphGenerator(CreateGlyphStorage());
    v->SetGlyphSubstitution(CreateGlyphSubstitutionVertical());
    v->SetAttributedString(text);
    EXPECT_EQ(Indexes(v->GetGlyphs({0, 5})),
              (std::vector<uint16_t>{barV, bar, gothic->GetGlyphIndex(u"a", 1), bar, barV}));
    v->SetAttributedString(OneFace(u"", "IPAGothic"));
    EXPECT_TRUE(v->GetGlyphs({0, 1}).empty());
    // Control characters carry the invisible glyph, which has no other form.
    v->SetAttributedString(OneFace(u"\t", "IPAGothic"));
    // Compared by value, because the invisible glyph created here need not be the object the
    // generator used.
    EXPECT_EQ(CompareGlyphs(v->GetGlyphs({0, 1})[0], CreateInvisibleGlyph()), 0);
}

} // namespace
} // namespace Zantor
