/*
 * Checks font metrics, glyph lookup, vertical forms, bounds and bitmaps against values worked out
 * by Python scripts, and checks default answers, ordering and table parsing against fixed numbers.
 * The oracle tests collect request lines, send them to RunPython as one batch and then walk the
 * answers with the same nesting of loops, so the building and reading loops have to change
 * together. Tests on the shared fixture look faces up by name after its setup has pointed the font
 * directory setting at the generated fonts. The remaining tests run without that setting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/document/text/ZTTypeface.h"
#include "framework/document/text/ZTTypefaceTables.h"
#include "framework/foundation/ZTData.h"
#include "framework/graphics/text/ZTBitmap.h"
#include "framework/graphics/text/ZTBitmap1Bit.h"
#include "framework/graphics/text/ZTGdiplus.h"
#include "testkit/PythonOracle.h"
#include "testkit/TestFonts.h"
#include "win32compat/testing/TestSettings.h"

namespace Zantor {
namespace {

using w32c::testsettings::ScopedSetting;

// fontTools reads the tables, freetype-py renders: independent of the stand-in's code.
const char* const kOracle = R"PY(
import sys
from fontTools.ttLib import TTFont
fonts = {}
def font(path):
    if path not in fonts:
        fonts[path] = TTFont(path)
    return fonts[path]
def table_len(f, tag):
    return len(f.getTableData(tag)) if tag in f else 0
for line in sys.stdin:
    a = line.split()
    cmd, path = a[0], a[1]
    f = font(path)
    order = f.getGlyphOrder()
    if cmd == 'metrics':
        upem = f['head'].unitsPerEm
        post = '%d %d' % (f['post'].underlinePosition, f['post'].underlineThickness) if table_len(f, 'post') > 11 else '0 49.8046875'
        os2 = '%d %d' % (f['OS/2'].yStrikeoutPosition, f['OS/2'].yStrikeoutSize) if table_len(f, 'OS/2') >= 30 else '224.609375 49.8046875'
        print(upem, f['hhea'].ascent, f['hhea'].descent, post, os2)
    elif cmd == 'cmap':
        cmap = f.getBestCmap() or {}
        print(' '.join(str(f.getGlyphID(cmap[int(c)])) if int(c) in cmap else '0' for c in a[2:]))
    elif cmd == 'sjis':
        sub = [t for t in f['cmap'].tables if t.platformID == 3 and t.platEncID == 2][0]
        out = []
        for c in a[2:]:
            try:
                b = chr(int(c)).encode('cp932')
            except UnicodeEncodeError:
                b = b''
            code = b[0] if len(b) == 1 else b[0] * 256 + b[1] if len(b) == 2 else 0
            out.append(str(f.getGlyphID(sub.cmap[code])) if code in sub.cmap else '0')
        print(' '.join(out))
    elif cmd == 'vertical':
        # advance and origin per glyph, or the defaults' markers when vhea is not 36 bytes long
        out = []
        usable = table_len(f, 'vhea') == 36 and 'vmtx' in f
        for g in map(int, a[2:]):
            if usable:
                adv, tsb = f['vmtx'][order[g]]
                out.append('%d:%d' % (adv, tsb))
            else:
                out.append('-')
        print(' '.join(out))
    elif cmd == 'advance':
        print(' '.join(str(f['hmtx'][order[int(g)]][0]) for g in a[2:]))
    elif cmd == 'top':
        out = []
        for g in map(int, a[2:]):
            if 'glyf' in f:
                gl = f['glyf'][order[g]]
                gl.recalcBounds(f['glyf'])
                out.append(str(gl.yMax if gl.numberOfContours else 0))
            else:
                from fontTools.pens.boundsPen import BoundsPen
                gs = f['CFF '].cff.topDictIndex[0].CharStrings
                p = BoundsPen(None); gs[order[g]].draw(p)
                out.append(str(int(-(-p.bounds[3] // 1)) if p.bounds else 0))
        print(' '.join(out))
    elif cmd == 'vert':
        pairs = {}
        if 'GSUB' in f:
            t = f['GSUB'].table
            for rec in t.FeatureList.FeatureRecord:
                if rec.FeatureTag != 'vert':
                    continue
                for li in rec.Feature.LookupListIndex:
                    lk = t.LookupList.Lookup[li]
                    for st in lk.SubTable:
                        st = getattr(st, 'ExtSubTable', st)
                        for src, dst in getattr(st, 'mapping', {}).items():
                            pairs.setdefault(f.getGlyphID(src), f.getGlyphID(dst))
        print(' '.join('%d:%d' % kv for kv in sorted(pairs.items())) or '-')
)PY";

// Splits on runs of whitespace, so a leading blank yields no empty word and an empty line yields
// an empty vector. That is why one string such as " 0 1 2" can serve both as the tail of a request
// and as the glyph list read back later.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream s(line);
    std::vector<std::string> out;
    for (std::string w; s >> w;) out.push_back(w);
    return out;
}

// Pairs the name passed to GetTypeface with the path the oracle opens. Both must denote the same
// font, or the comparisons are between two unrelated fonts.
struct Face {
    const char* name;
    std::string file;
    // Selects the "sjis" request, which encodes each character as cp932 and looks it up in the
    // (3,2) subtable instead of the Unicode map.
    bool shiftJis = false;
};

// Keeps the generated fonts and the directory setting alive for the length of one test, so faces
// are looked up by name only while both exist.
class TypefaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        fonts_ = testkit::MakeTestFonts();
        // A fatal failure in SetUp makes gtest skip the test body, so no body runs with dirs_
        // still null.
        ASSERT_FALSE(fonts_.folder.empty());
        // Takes its value from fonts_.fontDirs, so the fonts have to be made first.
        dirs_ = std::make_unique<ScopedSetting>("QUILVANE_FONT_DIRS", fonts_.fontDirs.c_str());
    }
    // Reads the paths of the generated fonts from fonts_, so the list is meaningful only once
    // SetUp has run.
    std::vector<Face> Faces() const {
        return {{"IPAGothic", testkit::kIpaGothicFile},
                {"DejaVu Sans", testkit::kDejaVuSansFile},
                {"QvSquare", fonts_.square},
                {"QvShiftJIS", fonts_.shiftJis, true},
                {"QvBare", fonts_.bare},
                {"QvCubic", fonts_.cubic}};
    }

    testkit::TestFonts fonts_;
    // Declared after fonts_ and therefore destroyed before it, which ends the setting while the
    // string it was built from still exists.
    std::unique_ptr<ScopedSetting> dirs_;
};

// Each entry is one UTF-16 unit outside the surrogate range, so it can be looked up with a count
// of 1 and its integer value is the code point the oracle expects. U+FFFD has no cp932 encoding,
// so the "sjis" request falls back to code 0 for it.
const char16_t kCharacters[] = {u'A', u'B', u'C', u'g', u'\u3042', u'\u3044', u'\u6F22', u'\u3001', u'\u30FC', u'\uFFFD'};

TEST_F(TypefaceTest, MetricsGlyphIndicesAndVerticalTablesAgreeWithFontTools) {
    std::vector<std::string> lines;
    const std::vector<Face> faces = Faces();
    std::string codes;
    for (char16_t c : kCharacters) codes += " " + std::to_string(int(c));
    // The script indexes the font's glyph order with these numbers, so each must be below the
    // glyph count. Generated fonts, recognised by their folder, are asked only about 0 to 4. The
    // leading blank separates the list from the path it is appended to.
    auto glyphsOf = [&](const Face& f) {
        return f.file.find("/testfonts/") != std::string::npos ? std::string(" 0 1 2 3 4") : std::string(" 0 1 2 3 4 30 300");
    };
    // Five requests per face, in an order the reading loop relies on: metrics, character map,
    // vertical, advance, top.
    for (const Face& f : faces) {
        const std::string glyphs = glyphsOf(f);
        lines.push_back("metrics " + f.file);
        lines.push_back(std::string(f.shiftJis ? "sjis " : "cmap ") + f.file + codes);
        lines.push_back("vertical " + f.file + glyphs);
        lines.push_back("advance " + f.file + " 0 1 2 3 4");
        lines.push_back("top " + f.file + glyphs);
    }
    const auto answers = testkit::RunPython(kOracle, lines);
    // The loop below indexes the answers without checking, which is valid only with exactly one
    // answer per request.
    ASSERT_EQ(answers.size(), lines.size());
    size_t at = 0;
    for (const Face& f : faces) {
        SCOPED_TRACE(f.name);
        const auto t = GetTypeface(ZTString(f.name));
        // Seven words: units per em, ascent, descent, then position and thickness for the
        // underline and for the strikeout.
        const auto m = Words(answers[at++]);
        ASSERT_EQ(m.size(), 7u);
        EXPECT_EQ(t->GetName().GetView(), ZTString(f.name).GetView());
        const double em = std::stod(m[0]);
        EXPECT_EQ(t->GetUnitsPerEm(), em);
        EXPECT_EQ(t->GetAscent(), std::stod(m[1]));
        EXPECT_EQ(t->GetDescent(), std::stod(m[2]));
        // Exact equality works even for the fallback values the script prints when a table is too
        // short, because 49.8046875 and 224.609375 are whole multiples of 1/1024 and so have exact
        // double values.
        EXPECT_EQ(t->GetUnderline(), std::make_pair(std::stod(m[3]), std::stod(m[4])));
        EXPECT_EQ(t->GetStrikeout(), std::make_pair(std::stod(m[5]), std::stod(m[6])));

        const auto ids = Words(answers[at++]);
        ASSERT_EQ(ids.size(), std::size(kCharacters));
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(t->GetGlyphIndex(&kCharacters[i], 1), std::stoi(ids[i])) << int(kCharacters[i]);

        const auto vertical = Words(answers[at++]);
        // Looks ahead without moving the index. After the vertical answer has been taken, at
        // points to the advances and at + 1 to the tops, which the default origin below needs
        // early.
        const auto tops = Words(answers[at + 1]);
        const auto glyphList = Words(glyphsOf(f));
        ASSERT_EQ(vertical.size(), glyphList.size());
        ASSERT_EQ(tops.size(), glyphList.size());
        for (size_t i = 0; i < glyphList.size(); ++i) {
            const auto g = uint16_t(std::stoi(glyphList[i]));
            // A dash means the font has no usable vertical metrics. The advance is then one em,
            // and the origin is 0.88 em less the glyph's top: with an em of 1000 and a top of 700
            // that is 880 - 700 = 180.
            if (vertical[i] == "-") {
                EXPECT_EQ(t->GetVerticalAdvance(g), (SPointD{0, em})) << g;
                EXPECT_EQ(t->GetVerticalOrigin(g), (SPointD{0, 0.88 * em - std::stod(tops[i])})) << g;
            } else {
                // Otherwise the word is advance and top side bearing, so "1000:120" expects an
                // advance of (0, 1000) and an origin of (0, 120).
                const size_t colon = vertical[i].find(':');
                EXPECT_EQ(t->GetVerticalAdvance(g), (SPointD{0, std::stod(vertical[i].substr(0, colon))})) << g;
                EXPECT_EQ(t->GetVerticalOrigin(g), (SPointD{0, std::stod(vertical[i].substr(colon + 1))})) << g;
            }
        }
        const auto advances = Words(answers[at++]);
        for (size_t g = 0; g < advances.size(); ++g)
            EXPECT_EQ(t->GetAdvance(uint16_t(g)), (SPointD{std::stod(advances[g]), 0})) << g;
        // Steps over the top answer already read by looking ahead. Without this the next face
        // would take its metrics from the wrong line.
        ++at;
    }
}

TEST_F(TypefaceTest, VerticalFormsAreEveryVertSubstituteOfTheFont) {
    // The requests are in the same order as the names array below, since one index serves both.
    const auto answers = testkit::RunPython(kOracle, {std::string("vert ") + testkit::kIpaGothicFile, "vert " + fonts_.square,
                                                      std::string("vert ") + testkit::kDejaVuSansFile});
    ASSERT_EQ(answers.size(), 3u);
    const char* names[] = {"IPAGothic", "QvSquare", "DejaVu Sans"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        const auto t = GetTypeface(ZTString(names[i]));
        std::map<int, int> expected;
        // The script prints a lone dash for a font with no substitutions. It holds no number, so
        // std::stoi would throw if it were parsed as a pair.
        if (answers[i] != "-") {
            for (const auto& w : Words(answers[i])) {
                const size_t colon = w.find(':');
                expected[std::stoi(w.substr(0, colon))] = std::stoi(w.substr(colon + 1));
            }
        }
        // The first two fonts must supply pairs, otherwise the loops below would only prove that
        // glyphs map to themselves. The third may have none.
        if (i < 2) {
            EXPECT_FALSE(expected.empty());
        }
        // Checks each index below 2000 and then each seventh one (2000, 2007, 2014 and so on) to
        // bound the work. A glyph without a substitute has to come back unchanged.
        for (int g = 0; g < 20000; g += (g < 2000 ? 1 : 7)) {
            auto it = expected.find(g);
            ASSERT_EQ(t->GetVerticalGlyph(uint16_t(g)), it == expected.end() ? g : it->second) << g;
        }
        // Catches the pairs whose source glyph the stride of seven stepped over.
        for (const auto& [g, v] : expected) ASSERT_EQ(t->GetVerticalGlyph(uint16_t(g)), v) << g;
    }
}

TEST_F(TypefaceTest, SurrogatePairsGoThroughPlacementAndOtherCountsGiveNothing) {
    const auto t = GetTypeface(ZTString("IPAGothic"));
    // The pair decodes as 0x10000 + 0x40 * 0x400 + 0x0B = 0x2000B. The extra letter behind it lets
    // a later check start a lookup in the middle of the array.
    const char16_t pair[] = {0xD840, 0xDC0B, u'A'};  // U+2000B, in IPAGothic's format 12 map
    const char16_t missing[] = {0xDBFF, 0xDFFD};      // U+10FFFD
    EXPECT_NE(t->GetGlyphIndex(pair, 2), 0);
    EXPECT_EQ(t->GetGlyphIndex(missing, 2), 0);
    EXPECT_EQ(t->GetGlyphIndex(pair + 2, 1), t->GetGlyphIndex(u"A", 1));
    EXPECT_NE(t->GetGlyphIndex(u"A", 1), 0);
    // Only counts of 1 and 2 are looked up. A count of 3 or 0 gives glyph 0 even though the text
    // begins with a letter the face has.
    EXPECT_EQ(t->GetGlyphIndex(u"AAA", 3), 0);
    EXPECT_EQ(t->GetGlyphIndex(u"A", 0), 0);
    // A lone surrogate is one unit of its own: the face has no glyph for it.
    EXPECT_EQ(t->GetGlyphIndex(pair, 1), 0);
    const auto sans = GetTypeface(ZTString("DejaVu Sans"));
    const char16_t oldItalic[] = {0xD800, 0xDF00};  // U+10300
    EXPECT_NE(sans->GetGlyphIndex(oldItalic, 2), 0);
    EXPECT_EQ(sans->GetGlyphIndex(u"\uE000", 1), 0);  // missing: 0, never 0xFFFF
}

TEST(TypefaceDefaultsTest, FaceNamesOf32UnitsAndTheInvisibleTypefaceAnswerTheDefaults) {
    // Repeated calls return the same shared object, so callers may compare it by pointer.
    const auto invisible = GetInvisibleTypeface();
    EXPECT_EQ(invisible, GetInvisibleTypeface());
    // 26 letters and 6 digits make 32 units, the shortest length tested here that gets no font.
    // The name one digit shorter, at the end of this test, does get one.
    const auto longName = GetTypeface(ZTString("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));  // 32 units
    // Both typefaces agree on everything in this loop. They differ afterwards: the invisible one
    // has no vertical advance and turns glyph 5 into 0, while the long name keeps one em of
    // vertical advance and leaves glyph 5 alone.
    for (const auto& t : {invisible, longName}) {
        EXPECT_EQ(t->GetUnitsPerEm(), 1000);
        EXPECT_EQ(t->GetAscent(), 880);
        EXPECT_EQ(t->GetDescent(), -120);
        EXPECT_EQ(t->GetUnderline(), std::make_pair(0.0, 49.8046875));
        EXPECT_EQ(t->GetStrikeout(), std::make_pair(224.609375, 49.8046875));
        EXPECT_EQ(t->GetGlyphIndex(u"A", 1), 0);
        EXPECT_EQ(t->GetAdvance(5), (SPointD{0, 0}));
        EXPECT_EQ(t->GetGlyphBounds(5, SAffineMatrix{24, 0, 0, 0, 24, 0}), SRectD{});
        EXPECT_EQ(t->CreateGrayGlyphBitmap(5, SAffineMatrix{24, 0, 0, 0, 24, 0}), nullptr);
        EXPECT_EQ(t->CreateMonoGlyphBitmap(5, SAffineMatrix{24, 0, 0, 0, 24, 0}), nullptr);
        EXPECT_EQ(t->CreateOutlineGlyphBitmap(5, SAffineMatrix{24, 0, 0, 0, 24, 0}, 1), nullptr);
        EXPECT_EQ(t->ReservedOperation1(1, 2, 3), 0);
        EXPECT_EQ(t->ReservedOperation2(1, 2, 3), 0);
    }
    EXPECT_EQ(invisible->GetName().GetView(), u"::ZTInvisibleTypeface");
    EXPECT_EQ(invisible->GetVerticalAdvance(5), (SPointD{0, 0}));
    EXPECT_EQ(invisible->GetVerticalGlyph(5), 0);
    EXPECT_EQ(longName->GetVerticalAdvance(5), (SPointD{0, 1000}));
    EXPECT_EQ(longName->GetVerticalOrigin(5), (SPointD{0, 880}));
    EXPECT_EQ(longName->GetVerticalGlyph(5), 5);
    // 31 units get a font (whatever face stands in for the name).
    const auto shorter = GetTypeface(ZTString("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"));
    EXPECT_NE(shorter->GetAdvance(shorter->GetGlyphIndex(u"A", 1)).x, 0);
}

TEST(TypefaceCacheTest, LookupsShareTypefacesWhileAliveAndCompareByNameThenWeight) {
    // Held for the whole test, because a later lookup returns the same object only while some
    // caller still owns it.
    auto a = GetTypeface(ZTString("DejaVu Sans"));
    EXPECT_EQ(a, GetTypeface(ZTString("DejaVu Sans")));
    auto bold = GetBoldTypeface(ZTString("DejaVu Sans"));
    EXPECT_NE(a, bold);
    EXPECT_EQ(bold, GetBoldTypeface(ZTString("DejaVu Sans")));
    EXPECT_EQ(bold->IsBold(), 1);
    EXPECT_EQ(a->IsBold(), 0);
    // A name nobody holds any more gets a fresh typeface.
    std::weak_ptr<ZTTypeface> gone = GetTypeface(ZTString("QvNobodyHoldsThis"));
    EXPECT_TRUE(gone.expired());
    EXPECT_NE(GetTypeface(ZTString("QvNobodyHoldsThis")), nullptr);

    const std::shared_ptr<ZTTypeface> none;
    // These differ only in case, which shows that the order is case sensitive. 'D' (0x44) comes
    // before 'd' (0x64), and "DEJAVU" comes before "DejaVu" at the second unit.
    const auto upper = GetTypeface(ZTString("DEJAVU SANS")), lower = GetTypeface(ZTString("dejavu sans"));
    struct Case {
        std::shared_ptr<ZTTypeface> a, b;
        int expected;
    } cases[] = {
        {none, none, 0},   {none, a, -1},       {a, none, 1},      {a, a, 0},          {a, bold, -1},
        {bold, a, 1},      {upper, lower, -1},  {lower, upper, 1}, {upper, a, -1},     {bold, bold, 0},
    };
    // The table fixes the order: null comes before a typeface, the name decides next, and regular
    // precedes bold under equal names. Results are compared for equality, so they must be exactly
    // -1, 0 or 1.
    for (const Case& c : cases) EXPECT_EQ(CompareTypefaces(c.a, c.b), c.expected);
}

TEST(TypefaceMetricPointsTest, MetricPointsGoThroughTheMatrixOverDesignUnits) {
    const auto t = GetInvisibleTypeface();  // em 1000, ascent 880, descent -120
    // Every entry, the translation too, is divided by the units per em.
    const SAffineMatrix m{12, 2, 5, 0, -12, 7};
    const double a = 0.012, b = 0.002, tx = 0.005, d = -0.012, ty = 0.007;
    auto at = [&](double y) { return SPointD{b * y + tx, d * y + ty}; };
    // The small tolerance absorbs rounding that depends on whether the division by the em comes
    // before or after the multiplication.
    auto near = [](SPointD p, SPointD q) { return std::fabs(p.x - q.x) < 1e-12 && std::fabs(p.y - q.y) < 1e-12; };
    (void)a;
    EXPECT_TRUE(near(TypefaceAscentPoint(t, m), at(880)));
    EXPECT_TRUE(near(TypefaceDescentPoint(t, m), at(-120)));
    // The two ends are the two values of the metric pair, each taken as a height at x = 0. The
    // strikeout therefore ends at 49.8046875 and not at the sum 274.4140625.
    const STypefaceLine under = TypefaceUnderlineLine(t, m), strike = TypefaceStrikeoutLine(t, m);
    EXPECT_TRUE(near(SPointD{under.x1, under.y1}, at(0)));
    EXPECT_TRUE(near(SPointD{under.x2, under.y2}, at(49.8046875)));
    EXPECT_TRUE(near(SPointD{strike.x1, strike.y1}, at(224.609375)));
    EXPECT_TRUE(near(SPointD{strike.x2, strike.y2}, at(49.8046875)));
}

// The cmap fallback reads every value inside the table: a cut or lying table answers 0.
TEST(TypefaceTablesTest, ShiftJISFallbackChecksEveryRead) {
    // Font tables store their numbers high byte first, whatever the byte order of the machine.
    auto be16 = [](std::vector<uint8_t>& b, int v) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    };
    // One (3,2) record at offset 12, a format-4 subtable with two segments: 0x41..0x42 delta 9, and
    // 0x43..0xFFFF with a range offset that points past the table. 44 bytes; 0x41 needs the first 42.
    std::vector<uint8_t> t;
    // Table version, one record, platform 3, encoding 2, and a 32-bit offset written as two
    // halves. That makes 12 bytes, so the subtable starts right behind them.
    be16(t, 0), be16(t, 1), be16(t, 3), be16(t, 2), be16(t, 0), be16(t, 12);
    be16(t, 4), be16(t, 32), be16(t, 0), be16(t, 4), be16(t, 0), be16(t, 0), be16(t, 0);
    // In order: the end codes, a padding word, the start codes, the deltas and the range offsets.
    // A range offset of 0 means glyph = code + delta, so 0x41 + 9 = 0x4A. The first segment's
    // range offset fills bytes 40 and 41.
    be16(t, 0x42), be16(t, 0xFFFF), be16(t, 0), be16(t, 0x41), be16(t, 0x43), be16(t, 9), be16(t, 0), be16(t, 0),
        be16(t, 400);
    const ZTData table(t.data(), int32_t(t.size()));
    EXPECT_EQ(LookupShiftJISGlyph(table, 0x41), 0x4A);
    EXPECT_EQ(LookupShiftJISGlyph(table, 0x42), 0x4B);
    EXPECT_EQ(LookupShiftJISGlyph(table, 0x40), 0);
    // 0x50 falls in the second segment. Its range offset sits at byte 42, so the glyph would be
    // read at 42 + 400 + 2 * (0x50 - 0x43) = 468, in a table of 44 bytes.
    EXPECT_EQ(LookupShiftJISGlyph(table, 0x50), 0);  // its value would lie far outside the table
    // Tries each shorter length, the empty table included. With 41 bytes the low half of the first
    // range offset is gone, so the answer must be 0; from 42 bytes on, the lookup of 0x41 is
    // complete.
    for (size_t cut = 0; cut < t.size(); ++cut) {
        const ZTData shorter(t.data(), int32_t(cut));
        EXPECT_EQ(LookupShiftJISGlyph(shorter, 0x41), cut >= 42 ? 0x4A : 0) << cut;
    }
}

// Pixel queries against freetype-py: the font at the hinted size, the rest of the matrix as the transform.
const char* const kRenderOracle = R"PY(
import sys, freetype
FL = freetype.FT_LOAD_NO_HINTING | freetype.FT_LOAD_NO_BITMAP
faces = {}
for line in sys.stdin:
    a = line.split()
    path, upem, glyph, mono = a[0], int(a[1]), int(a[2]), a[3] == '1'
    m = [float(v) for v in a[4:8]]   # a b c d of the em matrix
    n = [v / upem for v in m]
    size = min(abs(n[0]), abs(n[3]))
    if size <= 1e-8:
        print('empty'); continue
    pixels = int(size * upem + 1e-8)
    if pixels < 1:
        pixels, size = 1, 1.0 / upem
    fx = [int(v / size * 65536) for v in n]
    f = faces.setdefault(path, freetype.Face(path))
    f.set_pixel_sizes(0, pixels)
    f.set_char_size(0, pixels * 64, 72, 72)
    f.set_transform(freetype.Matrix(fx[0], fx[1], fx[2], fx[3]), freetype.Vector(0, 0))
    f.load_glyph(glyph, FL)
    f.glyph.render(freetype.FT_RENDER_MODE_MONO if mono else freetype.FT_RENDER_MODE_NORMAL)
    b = f.glyph.bitmap
    cov = []
    for y in range(b.rows):
        row = b.buffer[y * b.pitch:(y + 1) * b.pitch]
        for x in range(b.width):
            cov.append((1 if row[x >> 3] & (0x80 >> (x & 7)) else 0) if mono else row[x])
    print(f.glyph.bitmap_left, f.glyph.bitmap_top, b.width, b.rows, ''.join('%02x' % c for c in cov) or '-')
)PY";

TEST_F(TypefaceTest, BoundsAndBitmapsAgreeWithFreeTypeUnderTransforms) {
    const double k = 0.8660254037844386;  // cos 30
    // The script takes the smaller of |a| and |d| as the font size, cut to whole pixels, and puts
    // the rest in the transform. 17.3 by -31.7 renders at 17 pixels with factors of 1 and about
    // -1.83, while 0.4 is raised to 1 pixel and scaled by 0.4.
    const SAffineMatrix matrices[] = {
        {24, 0, 0, 0, 24, 0},           // identity at 24 px
        {24, 9, 0, 0, 24, 0},           // shear
        {24 * k, -12, 0, 12, 24 * k, 0}, // turned by 30 degrees
        {-24, 0, 0, 0, 24, 0},          // mirrored left to right
        {17.3, 0, 3, 0, -31.7, 2},      // mirrored top to bottom, unequal scales, a translation
        {0.4, 0, 0, 0, 0.4, 0},         // below one pixel
    };
    struct Probe {
        const char* face;
        std::string file;
        char16_t ch;
    };
    const std::vector<Probe> probes = {{"IPAGothic", testkit::kIpaGothicFile, u'\u6F22'},
                                       {"IPAGothic", testkit::kIpaGothicFile, u'g'},
                                       {"DejaVu Sans", testkit::kDejaVuSansFile, u'R'},
                                       {"QvCubic", fonts_.cubic, u'C'}};
    std::vector<std::string> lines;
    std::vector<uint16_t> glyphs;
    for (const Probe& p : probes) {
        const auto t = GetTypeface(ZTString(p.face));
        glyphs.push_back(t->GetGlyphIndex(&p.ch, 1));
        // Glyph 0 would make both sides draw the missing-glyph shape and agree without testing the
        // intended character.
        ASSERT_NE(glyphs.back(), 0);
        for (const SAffineMatrix& m : matrices)
            for (int mono = 0; mono < 2; ++mono) {
                std::ostringstream s;
                // 17 significant digits carry a double through text unchanged. The script
                // truncates its fixed-point factors, so a matrix rounded to the default 6 digits
                // could shift the outline.
                s.precision(17);
                // The translation is left out of the request, so the fifth matrix also shows that
                // moving the origin changes neither bounds nor pixels.
                s << p.file << ' ' << t->GetUnitsPerEm() << ' ' << glyphs.back() << ' ' << mono << ' ' << m.a << ' ' << m.b
                  << ' ' << m.c << ' ' << m.d;
                lines.push_back(s.str());
            }
    }
    const auto answers = testkit::RunPython(kRenderOracle, lines);
    ASSERT_EQ(answers.size(), lines.size());
    size_t at = 0;
    for (size_t p = 0; p < probes.size(); ++p) {
        const auto t = GetTypeface(ZTString(probes[p].face));
        for (const SAffineMatrix& m : matrices)
            for (int mono = 0; mono < 2; ++mono) {
                SCOPED_TRACE(lines[at]);
                const auto w = Words(answers[at++]);
                // The script answers a vanishing size with the single word "empty", which would
                // stop the test here; the matrices above all stay clear of that case.
                ASSERT_EQ(w.size(), 5u);
                const int left = std::stoi(w[0]), top = std::stoi(w[1]), width = std::stoi(w[2]), rows = std::stoi(w[3]);
                // One byte per pixel, row by row without padding: coverage from 0 to 255 for gray,
                // 0 or 1 for mono. A dash stands for no pixels.
                const auto cov = testkit::FromHex(w[4] == "-" ? "" : w[4]);
                if (!mono) {
                    // Heights grow upwards, so the second value is the lower edge. With left 2,
                    // top 20, width 15 and 22 rows, the rectangle is {2, -2, 17, 20}.
                    EXPECT_EQ(t->GetGlyphBounds(glyphs[p], m), (SRectD{double(left), double(top - rows),
                                                                       double(left + width), double(top)}));
                    const auto gray = t->CreateGrayGlyphBitmap(glyphs[p], m);
                    ASSERT_NE(gray, nullptr);
                    ASSERT_EQ(gray->GetWidth(), width);
                    ASSERT_EQ(gray->GetHeight(), rows);
                    // Gray coverage may differ by up to 4 levels out of 255, whereas the mono
                    // pixels below have to match exactly.
                    for (int y = 0; y < rows; ++y)
                        for (int x = 0; x < width; ++x)
                            ASSERT_NEAR(*gray->PixelAddress(x, y), cov[size_t(y * width + x)], 4) << x << "," << y;
                } else {
                    const auto bits = t->CreateMonoGlyphBitmap(glyphs[p], m);
                    ASSERT_NE(bits, nullptr);
                    ASSERT_EQ(bits->GetWidth(), width);
                    ASSERT_EQ(bits->GetHeight(), rows);
                    for (int y = 0; y < rows; ++y)
                        for (int x = 0; x < width; ++x)
                            ASSERT_EQ(bits->GetPixel(x, y), cov[size_t(y * width + x)] != 0) << x << "," << y;
                }
            }
    }
}

TEST_F(TypefaceTest, DegenerateMatricesGiveEmptyResults) {
    const auto t = GetTypeface(ZTString("IPAGothic"));
    const uint16_t g = t->GetGlyphIndex(u"\u6F22", 1);
    // A quarter turn, a zero height and a nearly zero height. The size comes from the diagonal
    // entries alone, so the quarter turn counts as empty although the matrix can be inverted.
    for (const SAffineMatrix& m : {SAffineMatrix{0, -24, 0, 24, 0, 0}, SAffineMatrix{24, 0, 0, 0, 0, 0},
                                   SAffineMatrix{24, 0, 0, 0, 1e-6, 0}}) {
        EXPECT_EQ(t->GetGlyphBounds(g, m), SRectD{});
        EXPECT_EQ(t->CreateGrayGlyphBitmap(g, m), nullptr);
        EXPECT_EQ(t->CreateMonoGlyphBitmap(g, m), nullptr);
    }
    // A glyph without ink (the space) has no bitmap.
    EXPECT_EQ(t->CreateGrayGlyphBitmap(t->GetGlyphIndex(u" ", 1), SAffineMatrix{24, 0, 0, 0, 24, 0}), nullptr);
}

// The square glyph of QvSquare (100..900 by -100..700 units) at 1/32 pixel a unit is a 25-pixel square.
const char* const kStrokeModel = R"PY(
import sys
import numpy as np
for line in sys.stdin:
    w, side = (float(v) for v in line.split())
    n = int(side + w + 1 + 1e-8)
    c = np.arange(n) + 0.5
    x, y = np.meshgrid(c, c)
    outer = (x > 0) & (x < side + w) & (y > 0) & (y < side + w)
    inner = (x > w) & (x < side) & (y > w) & (y < side)
    ink = (outer & ~inner).astype(np.uint8)
    print(n, ''.join(str(v) for v in ink.flatten()))
)PY";

TEST_F(TypefaceTest, StrokedSquareFollowsTheSizeRuleAndAMiteredPenModel) {
    // Has to succeed before the outline bitmap is requested; the matching shutdown comes after the
    // last bitmap has been compared.
    ASSERT_EQ(StartGdiplus(), 0);
    const auto t = GetTypeface(ZTString("QvSquare"));
    const uint16_t square = t->GetGlyphIndex(u"A", 1);
    ASSERT_NE(square, 0);
    // The answers are indexed by w - 1, so the request for width 1 must come first. 25 is the side
    // of the square in pixels: 800 units / 32.
    const auto answers = testkit::RunPython(kStrokeModel, {"1 25", "2 25"});
    ASSERT_EQ(answers.size(), 2u);
    for (int w = 1; w <= 2; ++w) {
        SCOPED_TRACE(w);
        const auto model = Words(answers[size_t(w - 1)]);
        const int n = std::stoi(model[0]);
        // The pen adds half its width on each side, and one spare pixel follows. For width 1 that
        // gives 27 pixels: ink in columns 0 and 25 on the left and right, with column 26 left
        // blank.
        EXPECT_EQ(n, 25 + w + 1);
        const auto bits = t->CreateOutlineGlyphBitmap(square, SAffineMatrix{31.25, 0, 0, 0, 31.25, 0}, w);
        ASSERT_NE(bits, nullptr);
        ASSERT_EQ(bits->GetWidth(), n);
        ASSERT_EQ(bits->GetHeight(), n);
        // Built row by row, as the model flattens its array, so one string comparison covers each
        // pixel, the square corners and the blank margin included.
        std::string got;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) got += bits->GetPixel(x, y) ? '1' : '0';
        EXPECT_EQ(got, model[1]);
    }
    ShutdownGdiplus();
}

TEST_F(TypefaceTest, FacesSharedByEightThreadsAnswerAsOneThreadDoes) {
    const char16_t text[] = u"A\u3042\u6F22g\u30FC";
    // Writes each result into one string, so a single comparison shows a difference in any of
    // them. A null bitmap is recorded as a width of -1.
    auto measure = [&](const std::shared_ptr<ZTTypeface>& t) {
        std::ostringstream s;
        s << t->GetAscent() << ' ' << t->GetDescent() << ' ' << t->GetUnderline().first << ' ' << t->GetStrikeout().first;
        for (const char16_t* c = text; *c; ++c) {
            const uint16_t g = t->GetGlyphIndex(c, 1);
            const SRectD b = t->GetGlyphBounds(g, SAffineMatrix{20, 0, 0, 0, 20, 0});
            const auto gray = t->CreateGrayGlyphBitmap(g, SAffineMatrix{20, 0, 0, 0, 20, 0});
            s << ' ' << g << ':' << t->GetVerticalGlyph(g) << ':' << t->GetAdvance(g).x << ':'
              << t->GetVerticalAdvance(g).y << ':' << b.left << ',' << b.top << ',' << b.right << ',' << b.bottom << ':'
              << (gray ? gray->GetWidth() : -1);
        }
        return s.str();
    };
    const char* names[] = {"IPAGothic", "QvShiftJIS", "QvSquare", "DejaVu Sans"};
    std::vector<std::string> expected;
    {
        // Each typeface is released once it has been measured, so this loop hands no live object
        // to the threads.
        for (const char* n : names) expected.push_back(measure(GetTypeface(ZTString(n))));
    }
    // One slot per thread and name, allocated before the threads start. Thread 3 with name 2
    // writes slot 3 * 4 + 2 = 14 and no other thread touches it, so no lock is needed.
    std::vector<std::string> got(8 * std::size(names));
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            for (size_t k = 0; k < std::size(names); ++k) {
                // Rotates the starting name: thread 1 visits 1, 2, 3, 0. Different faces are thus
                // requested at the same time, while threads i and i + 4 go through the same
                // sequence.
                const size_t n = (k + size_t(i)) % std::size(names);
                // Odd threads ask for the regular face and even ones for the bold face of the same
                // name, so both kinds of lookup overlap.
                got[size_t(i) * std::size(names) + n] =
                    measure(i % 2 ? GetTypeface(ZTString(names[n])) : GetBoldTypeface(ZTString(names[n])));
            }
        });
    // The slots may be read only after the joins, which make the threads' writes visible here.
    for (auto& th : threads) th.join();
    // Compares the odd threads' slots, since the expected strings were measured on regular faces.
    for (int i = 0; i < 8; i += 2)
        for (size_t n = 0; n < std::size(names); ++n)
            EXPECT_EQ(got[size_t(i + 1) * std::size(names) + n], expected[n]) << names[n];
}

} // namespace
} // namespace Zantor
