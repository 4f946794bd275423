/*
 * Checks the GDI text calls of the compatibility layer against an independent answer computed in
 * Python from the same font files. Most tests turn their cases into command lines for the embedded
 * script, take back one answer line per command in the same order, then make the matching GDI
 * calls and compare numbers, bytes or pixels. Sizes go to the script in 1/64 pixel, so a font of
 * height -16 is matched by 1024. Small owners hold the device contexts, fonts and bitmaps, and
 * drawing is judged by reading the pixel memory of a white canvas. The fonts are named by absolute
 * path, so the tests depend on those files being installed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/PythonOracle.h"
#include "win32compat/Windows.h"
#include "win32compat/testing/TestSettings.h"

namespace {

using w32c::testsettings::ScopedSetting;

// The same paths are opened by the script and measured on disk, and they must be the files behind
// the family names used in the tests; otherwise the two sides would describe different fonts.
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const kGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// The oracle renders with freetype-py and reads tables with fontTools, on the same files, sizes and flags
// (outlines only, unhinted).
const char* const kOracle = R"PY(
import sys, freetype
from fontTools.ttLib import TTFont
FL = freetype.FT_LOAD_NO_HINTING | freetype.FT_LOAD_NO_BITMAP
faces = {}
def face(path, em26):
    f = faces.get(path)
    if f is None:
        f = faces[path] = freetype.Face(path)
    f.set_char_size(0, em26, 72, 72)
    return f
def pick(paths, em26, cp):
    return pick_index(paths, em26, cp)[0]
def pick_index(paths, em26, cp):
    for i, p in enumerate(paths):
        f = face(p, em26)
        if f.get_char_index(cp):
            return f, i
    return face(paths[0], em26), 0
def scaled(units, em26, upem):
    v = units * em26 / 64.0 / upem
    return int(v + 0.5) if v >= 0 else int(v - 0.5)
def em26_of(path, height):
    t = TTFont(path)
    upem = t['head'].unitsPerEm
    os2 = t['OS/2']
    em = -height if height < 0 else height * upem / (os2.usWinAscent + os2.usWinDescent)
    return int(em * 64 + 0.5), upem, os2.usWinAscent, os2.usWinDescent
for line in sys.stdin:
    a = line.split()
    cmd = a[0]
    if cmd == 'metrics':
        em26, upem, wa, wd = em26_of(a[1], int(a[2]))
        print(scaled(wa, em26, upem), scaled(wd, em26, upem), em26)
    elif cmd == 'extent':
        paths = a[1].split(','); em26 = int(a[2])
        w = 0
        for cp in map(int, a[3:]):
            f = pick(paths, em26, cp); f.load_char(cp, FL); w += (f.glyph.advance.x + 32) >> 6
        print(w)
    elif cmd == 'glyph':
        # path em26 glyph mono: origin, black box, advance and the bits
        f = face(a[1], int(a[2])); f.load_glyph(int(a[3]), FL)
        mono = a[4] == '1'
        f.glyph.render(freetype.FT_RENDER_MODE_MONO if mono else freetype.FT_RENDER_MODE_NORMAL)
        b = f.glyph.bitmap
        cov = []
        for y in range(b.rows):
            row = b.buffer[y * b.pitch:(y + 1) * b.pitch]
            for x in range(b.width):
                cov.append((255 if row[x >> 3] & (0x80 >> (x & 7)) else 0) if mono else row[x])
        print(f.glyph.bitmap_left, f.glyph.bitmap_top, b.width, b.rows, (f.glyph.advance.x + 32) >> 6,
              ''.join('%02x' % c for c in cov) or '-')
    elif cmd == 'char':
        paths = a[1].split(','); em26 = int(a[2]); cp = int(a[3])
        f, i = pick_index(paths, em26, cp)
        print(f.get_char_index(cp), i)
    elif cmd == 'draw':
        # paths em26 ascent x y width height cps...: black on white, glyph by glyph
        paths = a[1].split(','); em26 = int(a[2]); asc = int(a[3]); x = int(a[4]); y = int(a[5])
        W = int(a[6]); H = int(a[7])
        img = [255] * (W * H)
        pen = x
        for cp in map(int, a[8:]):
            f = pick(paths, em26, cp); f.load_char(cp, FL); f.glyph.render(freetype.FT_RENDER_MODE_NORMAL)
            b = f.glyph.bitmap
            left = pen + f.glyph.bitmap_left; top = y + asc - f.glyph.bitmap_top
            for r in range(b.rows):
                for c in range(b.width):
                    v = b.buffer[r * b.pitch + c]
                    px, py = left + c, top + r
                    if v and 0 <= px < W and 0 <= py < H:
                        g = img[py * W + px]
                        img[py * W + px] = (g * (255 - v) + 127) // 255
            pen += (f.glyph.advance.x + 32) >> 6
        print(''.join('%02x' % v for v in img))
    elif cmd == 'ranges':
        t = TTFont(a[1]); cmap = t.getBestCmap()
        cps = sorted(c for c in cmap if c <= 0xFFFF)
        runs = []
        for c in cps:
            if runs and runs[-1][0] + runs[-1][1] == c: runs[-1][1] += 1
            else: runs.append([c, 1])
        print(len(cps), len(runs), ' '.join('%d:%d' % (s, n) for s, n in runs[:50]))
    elif cmd == 'table':
        t = TTFont(a[1]); data = t.reader[a[2]]
        print(len(data), data[:64].hex())
    elif cmd == 'vert':
        # the "vert" single substitutions of a face, for the given code points
        t = TTFont(a[1]); cmap = t.getBestCmap(); order = t.getGlyphOrder(); gsub = t['GSUB'].table
        idx = [i for i, fr in enumerate(gsub.FeatureList.FeatureRecord) if fr.FeatureTag == 'vert']
        subst = {}
        for i in idx:
            for li in gsub.FeatureList.FeatureRecord[i].Feature.LookupListIndex:
                for st in gsub.LookupList.Lookup[li].SubTable:
                    if hasattr(st, 'mapping'):
                        for k, v in st.mapping.items(): subst.setdefault(k, v)
        out = []
        for cp in map(int, a[2:]):
            g = cmap.get(cp)
            s = subst.get(g, g)
            out.append('%d:%d' % (order.index(g), t.getGlyphID(s)))
        print(' '.join(out))
    elif cmd == 'families':
        names = set()
        for p in a[1:]:
            t = TTFont(p)
            names.add(t['name'].getDebugName(1))
        print('|'.join(sorted(names)))
    sys.stdout.flush()
)PY";

// Puts a space before every number, so the result can be appended straight to a command that
// already has its other arguments. An empty text adds nothing.
std::string CodePointList(const std::u16string& text) {
    std::string s;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Joins a surrogate pair into one code point: D840 DC0B gives 0x10000 + (0x40 << 10) +
        // 0x0B = 0x2000B, written as 131083. The unit after a high surrogate is taken as its low
        // half without a check, so callers pass well-formed pairs. A high surrogate at the very
        // end has no partner and goes out as its own value.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        s += " " + std::to_string(unsigned(c));
    }
    return s;
}

// A negative height asks for that em size, a positive one for that cell height. Escapement is in
// tenths of a degree, so 2700 runs the text down the page. The caller owns the returned font and
// has to delete it once it is no longer selected.
HFONT MakeFont(const char16_t* face, LONG height, LONG weight = FW_NORMAL, LONG escapement = 0) {
    // Zeroing the structure also supplies the terminator of the face name, since the copy below
    // leaves out the final null. A name must therefore stay shorter than the lfFaceName array.
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfEscapement = escapement;
    std::u16string f(face);
    std::copy(f.begin(), f.end(), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

// A memory context with a font selected; everything is freed at the end of the scope.
class FontContext {
public:
    // Takes over the font passed in: the destructor deletes it, so callers hand over the result of
    // MakeFont directly and keep no handle. The previously selected object is remembered because
    // it has to go back before anything is deleted.
    explicit FontContext(HFONT font) : font_(font) {
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, font_);
    }
    ~FontContext() {
        // The order matters: a GDI object should not be deleted while it is selected, so the old
        // font returns first, then the context goes, and the font last.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(font_);
    }
    HDC dc() const { return dc_; }

private:
    HFONT font_;
    HDC dc_;
    HGDIOBJ old_;
};

// Returns -1 when the file cannot be examined, a value no real file size can equal.
long FileSize(const char* path) {
    struct stat st{};
    return stat(path, &st) == 0 ? long(st.st_size) : -1;
}

// Identifies the chosen file by its length: GetFontData with table 0 and no buffer returns the
// size of the whole font file. That tells regular from bold and one family from another without
// looking at glyphs. The cases cover other letter case, the Japanese family name, substituted
// names and the @ prefix, which must lead to the same file as the plain name.
TEST(GdiTextTest, FamiliesMatchCaseBlindByLocalisedNameAndThroughSubstitutes) {
    // Declared before the loop so that the substitutions are in place when the first font is made.
    // The case "ms ui gothic" also shows that the left side of a pair is matched without regard to
    // case.
    ScopedSetting subs("QUILVANE_FONT_SUBSTITUTES", "MS UI Gothic=IPAGothic;Arial=DejaVu Sans");
    struct Case {
        const char16_t* face;
        LONG weight;
        const char* file;
    };
    const Case cases[] = {{u"DejaVu Sans", FW_NORMAL, kSans},    {u"dejavu sans", FW_NORMAL, kSans},
                          {u"DEJAVU SANS", FW_BOLD, kSansBold},   {u"IPAゴシック", FW_NORMAL, kGothic},
                          {u"ms ui gothic", FW_NORMAL, kGothic},  {u"Arial", FW_NORMAL, kSans},
                          {u"@IPAGothic", FW_NORMAL, kGothic}};
    for (const Case& c : cases) {
        FontContext fc(MakeFont(c.face, -16, c.weight));
        EXPECT_EQ(long(GetFontData(fc.dc(), 0, 0, nullptr, 0)), FileSize(c.file)) << c.file;
    }
}

// Covers both meanings of the height. For -16 the em is 16 pixels, or 1024 in 1/64 units; for +16
// the script first scales by units per em over the sum of the Windows ascent and descent, so the
// em comes out smaller than the cell.
TEST(GdiTextTest, HeightsGiveTheEmOrTheWindowsCellAndMetricsFollow) {
    std::vector<std::string> lines;
    struct Case {
        const char16_t* face;
        const char* file;
        LONG height;
    };
    const Case cases[] = {{u"DejaVu Sans", kSans, -12},  {u"DejaVu Sans", kSans, -16}, {u"DejaVu Sans", kSans, 16},
                          {u"DejaVu Sans", kSans, 23},   {u"IPAGothic", kGothic, -13}, {u"IPAGothic", kGothic, 20}};
    for (const Case& c : cases) lines.push_back(std::string("metrics ") + c.file + " " + std::to_string(c.height));
    auto answers = testkit::RunPython(kOracle, lines);
    // The answers are indexed by case below, so a short reply has to stop the test here rather
    // than read past the end.
    ASSERT_EQ(answers.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        int ascent, descent, em26;
        std::istringstream(answers[i]) >> ascent >> descent >> em26;
        FontContext fc(MakeFont(cases[i].face, cases[i].height));
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(fc.dc(), &tm));
        EXPECT_EQ(tm.tmAscent, ascent) << i;
        EXPECT_EQ(tm.tmDescent, descent) << i;
        EXPECT_EQ(tm.tmHeight, ascent + descent) << i;
        // Internal leading is the cell height less the em rounded to whole pixels: an em of 768
        // gives (768 + 32) / 64 = 12.
        EXPECT_EQ(tm.tmInternalLeading, ascent + descent - (em26 + 32) / 64) << i;
        if (cases[i].height > 0) {
            // Ascent and descent are rounded separately, so their sum may miss the requested cell
            // height by one pixel.
            EXPECT_NEAR(tm.tmHeight, cases[i].height, 1) << i;
        }
    }
}

// Any height a logical font may hold realises a font whose metrics stay within an int: the largest em is
// drawn for heights past it.
TEST(GdiTextTest, HeightsPastTheLargestEmGiveItsMetrics) {
    // Reference values taken at an em of exactly 16384, the limit the other heights are compared
    // with.
    TEXTMETRICW largest{};
    {
        FontContext fc(MakeFont(u"DejaVu Sans", -16384));
        ASSERT_TRUE(GetTextMetricsW(fc.dc(), &largest));
    }
    // The cell of this face is taller than its em but less than twice as tall. These bounds catch
    // an overflowed or zero reference, which the equality checks below could not notice.
    EXPECT_GT(largest.tmHeight, 16384);
    EXPECT_LT(largest.tmHeight, 2 * 16384);
    // The lowest LONG has no positive counterpart, so a plain negation would overflow; its
    // neighbour can be negated but is still far too large. -16385 is the first em past the limit,
    // and the highest LONG takes the cell height route, where the em is derived by scaling.
    for (LONG height : {std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::min() + 1, LONG(-16385),
                        std::numeric_limits<LONG>::max()}) {
        FontContext fc(MakeFont(u"DejaVu Sans", height));
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(fc.dc(), &tm)) << height;
        EXPECT_EQ(tm.tmAscent, largest.tmAscent) << height;
        EXPECT_EQ(tm.tmDescent, largest.tmDescent) << height;
        EXPECT_EQ(tm.tmHeight, largest.tmHeight) << height;
    }
}

// Advances are rounded one glyph at a time and then added, not added and then rounded. In 1/64
// pixel, an advance of 680 becomes (680 + 32) >> 6 = 11 and one of 650 becomes 10. Where two paths
// are given, the script takes a character from the first file that has it, which is the fallback
// order the layer must follow.
TEST(GdiTextTest, ExtentsAddWholePixelAdvancesAndJapaneseComesFromTheFallback) {
    struct Case {
        const char16_t* face;
        const char* paths;
        const char16_t* text;
    };
    const Case cases[] = {{u"DejaVu Sans", kSans, u"Hello, World"},
                          {u"DejaVu Sans", kSans, u"AVAVA To"},  // no kerning
                          {u"IPAGothic", kGothic, u"日本語のテキスト"},
                          {u"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf,/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", u"Text 日本語 かな"}};
    std::vector<std::string> lines;
    // 1024 is the em of height -16 in 1/64 pixel; it has to change together with the height passed
    // to MakeFont below.
    for (const Case& c : cases) lines.push_back(std::string("extent ") + c.paths + " 1024" + CodePointList(c.text));
    auto answers = testkit::RunPython(kOracle, lines);
    ASSERT_EQ(answers.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        FontContext fc(MakeFont(cases[i].face, -16));
        SIZE size{};
        std::u16string text(cases[i].text);
        ASSERT_TRUE(GetTextExtentPoint32W(fc.dc(), text.c_str(), int(text.size()), &size));
        EXPECT_EQ(size.cx, std::stol(answers[i])) << i;
        TEXTMETRICW tm{};
        GetTextMetricsW(fc.dc(), &tm);
        // The height belongs to the selected face, even in the case where some glyphs come from
        // the fallback font.
        EXPECT_EQ(size.cy, tm.tmHeight);
    }
    FontContext fc(MakeFont(u"DejaVu Sans", -16));
    // Starting from -1 shows that an empty string really writes a zero width instead of leaving
    // the structure alone.
    SIZE empty{-1, -1};
    ASSERT_TRUE(GetTextExtentPoint32W(fc.dc(), u"", 0, &empty));
    EXPECT_EQ(empty.cx, 0);
}

// Needs no script: the two measuring calls are checked against each other. Positions count UTF-16
// units, so one of the prefixes ends between the halves of the surrogate pair, and the array entry
// there has to equal whatever the plain call gives for that cut string.
TEST(GdiTextTest, PrefixExtentsEqualTheExtentsOfEachPrefix) {
    FontContext fc(MakeFont(u"DejaVu Sans", -16));
    // Latin, fallback Japanese, a surrogate pair and a lone high surrogate.
    std::u16string text = u"Wa\u65E5i";
    text += char16_t(0xD840);
    text += char16_t(0xDC0B);
    text += u"x";
    text += char16_t(0xD840);
    // Filled with -1 so that an entry the call fails to write differs from any real width.
    std::vector<INT> dx(text.size(), -1);
    INT fit = -1;
    SIZE whole{};
    ASSERT_TRUE(GetTextExtentExPointW(fc.dc(), text.c_str(), int(text.size()), 30, &fit, dx.data(), &whole));
    // Rebuilds the fit count independently: the length in units of the longest prefix not wider
    // than 30. A prefix of exactly 30 still fits.
    int fitting = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        SIZE prefix{};
        ASSERT_TRUE(GetTextExtentPoint32W(fc.dc(), text.c_str(), int(i + 1), &prefix));
        EXPECT_EQ(dx[i], prefix.cx) << i;
        if (prefix.cx <= 30) fitting = int(i + 1);
    }
    EXPECT_EQ(fit, fitting);
    // The limit of 30 bounds the fit count but not the reported size, which covers the whole
    // string.
    EXPECT_EQ(whole.cx, dx.back());
    // A negative length must be refused, even though the optional outputs are null.
    EXPECT_FALSE(GetTextExtentExPointW(fc.dc(), text.c_str(), -1, 0, nullptr, nullptr, &whole));
}

// One reply to the "glyph" command. Coverage holds width * rows values from the top row down with
// no row padding, 0 to 255; for a one-bit rendering it holds just 0 and 255.
struct GlyphAnswer {
    int left, top, width, rows, advance;
    std::vector<uint8_t> coverage;
};

GlyphAnswer ParseGlyph(const std::string& line) {
    GlyphAnswer g;
    std::string hex;
    // The read order has to match the print statement of the "glyph" command. A glyph without ink
    // sends "-" in place of the hex digits, which leaves coverage empty.
    std::istringstream(line) >> g.left >> g.top >> g.width >> g.rows >> g.advance >> hex;
    if (hex != "-")
        for (size_t i = 0; i + 1 < hex.size(); i += 2) g.coverage.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return g;
}

// Runs the script twice, because the "glyph" command wants glyph indexes: the first pass maps
// characters to indexes, the second renders them. Metrics, ABC widths and both bitmap formats are
// then compared with that one rendering, so they must also agree among themselves.
TEST(GdiTextTest, GlyphOutlinesMetricsAndAbcWidthsComeFromTheSameRenderer) {
    // Each entry is a fixed-point number written as fraction, then whole part, so {0, 1} is 1.0
    // and the matrix leaves the glyph as it is.
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    const char16_t chars[] = {u'g', u'A', u'W', u'.', u'あ'};
    FontContext fc(MakeFont(u"IPAGothic", -20));
    std::vector<std::string> lines;
    std::vector<unsigned> glyphs;
    for (char16_t ch : chars) {
        // 1280 is the em of height -20 in 1/64 pixel, and the same figure must be used in the
        // "glyph" commands below.
        lines.push_back("char " + std::string(kGothic) + " 1280 " + std::to_string(unsigned(ch)));
    }
    auto ids = testkit::RunPython(kOracle, lines);
    ASSERT_EQ(ids.size(), std::size(chars));
    lines.clear();
    for (const auto& id : ids) {
        // The reply is "index face", and the conversion stops at the space, so just the glyph
        // index is taken.
        unsigned g = unsigned(std::stoul(id));
        glyphs.push_back(g);
        // Two commands per glyph, gray first and one-bit second, so the answers for character i
        // sit at 2 * i and 2 * i + 1.
        lines.push_back("glyph " + std::string(kGothic) + " 1280 " + std::to_string(g) + " 0");
        lines.push_back("glyph " + std::string(kGothic) + " 1280 " + std::to_string(g) + " 1");
    }
    auto answers = testkit::RunPython(kOracle, lines);
    ASSERT_EQ(answers.size(), 2 * std::size(chars));
    for (size_t i = 0; i < std::size(chars); ++i) {
        SCOPED_TRACE(i);
        const GlyphAnswer gray = ParseGlyph(answers[2 * i]), mono = ParseGlyph(answers[2 * i + 1]);
        GLYPHMETRICS gm{};
        ASSERT_EQ(GetGlyphOutlineW(fc.dc(), chars[i], GGO_METRICS, &gm, 0, nullptr, &identity), 0u);
        // The script reports a width and height of 0 for a glyph without ink, while the black box
        // is expected to be at least 1 by 1.
        EXPECT_EQ(int(gm.gmBlackBoxX), std::max(gray.width, 1));
        EXPECT_EQ(int(gm.gmBlackBoxY), std::max(gray.rows, 1));
        EXPECT_EQ(gm.gmptGlyphOrigin.x, gray.left);
        EXPECT_EQ(gm.gmptGlyphOrigin.y, gray.top);
        EXPECT_EQ(gm.gmCellIncX, gray.advance);
        ABC abc{};
        ASSERT_TRUE(GetCharABCWidthsW(fc.dc(), chars[i], chars[i], &abc));
        // The three widths add up to the advance: space before the ink, the ink itself, space
        // after it. A and C may be negative, and B is unsigned, hence the cast before adding.
        EXPECT_EQ(abc.abcA + int(abc.abcB) + abc.abcC, gray.advance);
        if (gray.width > 0) {
            EXPECT_EQ(abc.abcA, gray.left);
            EXPECT_EQ(int(abc.abcB), gray.width);
        }
        // Gray: 0..64, rows padded to four bytes.
        const DWORD graySize = GetGlyphOutlineW(fc.dc(), chars[i], GGO_GRAY8_BITMAP, &gm, 0, nullptr, &identity);
        // Rounds the width up to a multiple of four: 9 pixels take 12 bytes.
        const size_t grayRow = size_t((gray.width + 3) / 4 * 4);
        ASSERT_EQ(graySize, grayRow * size_t(gray.rows));
        // The spare byte keeps the vector from being empty, so data() is a real buffer even when
        // the size is 0.
        std::vector<uint8_t> buffer(graySize + 1);
        ASSERT_EQ(GetGlyphOutlineW(fc.dc(), chars[i], GGO_GRAY8_BITMAP, &gm, graySize, buffer.data(), &identity), graySize);
        for (int y = 0; y < gray.rows; ++y)
            for (int x = 0; x < gray.width; ++x)
                ASSERT_EQ(buffer[size_t(y) * grayRow + size_t(x)], (gray.coverage[size_t(y * gray.width + x)] * 64 + 127) / 255)
                    << x << "," << y;
        // One bit: rows padded to four bytes.
        const DWORD monoSize = GetGlyphOutlineW(fc.dc(), chars[i], GGO_BITMAP, &gm, 0, nullptr, &identity);
        // One bit per pixel, rounded up to whole 32-bit words: a width of 9 takes 4 bytes and a
        // width of 33 takes 8. Within a byte the leftmost pixel is the highest bit, so x = 10 is
        // mask 0x20 of the second byte.
        const size_t monoRow = size_t((mono.width + 31) / 32 * 4);
        ASSERT_EQ(monoSize, monoRow * size_t(mono.rows));
        // Overwrites the gray data with a pattern of alternating bits, so bytes the one-bit call
        // leaves unwritten do not pass for an empty or a full row.
        buffer.assign(monoSize + 1, 0xAA);
        ASSERT_EQ(GetGlyphOutlineW(fc.dc(), chars[i], GGO_BITMAP, &gm, monoSize, buffer.data(), &identity), monoSize);
        for (int y = 0; y < mono.rows; ++y)
            for (int x = 0; x < mono.width; ++x)
                ASSERT_EQ((buffer[size_t(y) * monoRow + size_t(x / 8)] & (0x80 >> (x % 8))) != 0,
                          mono.coverage[size_t(y * mono.width + x)] != 0)
                    << x << "," << y;
    }
    GLYPHMETRICS gm{};
    // The matrix is required, even when just the metrics are wanted.
    EXPECT_EQ(GetGlyphOutlineW(fc.dc(), u'A', GGO_METRICS, &gm, 0, nullptr, nullptr), GDI_ERROR_SIZE);
    // Any matrix is applied after the size: twice the size doubles the advance.
    const MAT2 doubled{{0, 2}, {0, 0}, {0, 0}, {0, 2}};
    GLYPHMETRICS plain{}, twice{};
    ASSERT_EQ(GetGlyphOutlineW(fc.dc(), u'A', GGO_METRICS, &plain, 0, nullptr, &identity), 0u);
    ASSERT_EQ(GetGlyphOutlineW(fc.dc(), u'A', GGO_METRICS, &twice, 0, nullptr, &doubled), 0u);
    // Both advances are rounded on their own, so doubling the smaller one can be off by a pixel:
    // 10.4 rounds to 10 and doubles to 20, while 20.8 rounds to 21.
    EXPECT_NEAR(twice.gmCellIncX, 2 * plain.gmCellIncX, 1);
}

// Compares the reported character ranges, then the raw bytes of one font table, with what the
// script reads from the files. Ranges are limited to code points up to FFFF, on both sides, and a
// range is a run of consecutive characters.
TEST(GdiTextTest, UnicodeRangesAndTablesAgreeWithTheFontFile) {
    auto answers = testkit::RunPython(kOracle, {std::string("ranges ") + kSans, std::string("table ") + kGothic + " GSUB"});
    ASSERT_EQ(answers.size(), 2u);
    std::istringstream ranges(answers[0]);
    DWORD total, count;
    ranges >> total >> count;
    FontContext sans(MakeFont(u"DejaVu Sans", -12));
    // A null pointer asks for the size in bytes. The structure ends in an array of ranges whose
    // length depends on the font, which is why it is laid over a byte buffer.
    const DWORD size = GetFontUnicodeRanges(sans.dc(), nullptr);
    ASSERT_GE(size, sizeof(GLYPHSET));
    std::vector<uint8_t> buffer(size);
    auto* set = reinterpret_cast<GLYPHSET*>(buffer.data());
    ASSERT_EQ(GetFontUnicodeRanges(sans.dc(), set), size);
    EXPECT_EQ(set->cGlyphsSupported, total);
    EXPECT_EQ(set->cRanges, count);
    // The script prints the full counts but lists at most 50 runs, so the loop stops there too. An
    // item such as 32:95 means 95 characters starting at 32, that is 32 to 126.
    for (DWORD i = 0; i < std::min<DWORD>(count, 50); ++i) {
        std::string item;
        ranges >> item;
        const size_t colon = item.find(':');
        EXPECT_EQ(set->ranges[i].wcLow, std::stoul(item.substr(0, colon))) << i;
        EXPECT_EQ(set->ranges[i].cGlyphs, std::stoul(item.substr(colon + 1))) << i;
    }

    FontContext gothic(MakeFont(u"IPAGothic", -12));
    size_t length;
    std::string head;
    std::istringstream(answers[1]) >> length >> head;
    // The first letter of a table name goes into the lowest byte, so "GSUB" becomes 0x42555347.
    // Building the tag the other way round would name a different table.
    const DWORD tag = 'G' | ('S' << 8) | ('U' << 16) | (DWORD('B') << 24);
    ASSERT_EQ(GetFontData(gothic.dc(), tag, 0, nullptr, 0), length);
    std::vector<uint8_t> table(length);
    ASSERT_EQ(GetFontData(gothic.dc(), tag, 0, table.data(), DWORD(length)), length);
    std::string hex;
    // The script sends the first 64 bytes of the table as lowercase hex, so the same stretch is
    // formatted the same way here; a shorter table is compared in full.
    for (size_t i = 0; i < std::min<size_t>(64, length); ++i) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", table[i]);
        hex += b;
    }
    EXPECT_EQ(hex, head);
    // An offset beyond the end of the table is an error, not an empty result.
    EXPECT_EQ(GetFontData(gothic.dc(), tag, DWORD(length) + 1, nullptr, 0), GDI_ERROR_SIZE);
    const DWORD missing = 'z' | ('z' << 8) | ('z' << 16) | (DWORD('z') << 24);
    EXPECT_EQ(GetFontData(gothic.dc(), missing, 0, nullptr, 0), GDI_ERROR_SIZE);
}

// Enumeration callback: the caller passes the address of its vector as the parameter, and it has
// to be a vector of exactly this type. Returning 1 keeps the enumeration going; 0 would end it
// after the first record.
int CALLBACK Collect(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM param) {
    auto* out = reinterpret_cast<std::vector<std::pair<std::u16string, int>>*>(param);
    out->push_back({std::u16string(lf->lfFaceName), lf->lfCharSet});
    EXPECT_EQ(type, DWORD(TRUETYPE_FONTTYPE));
    return 1;
}

// Checks the enumerated names as a whole set, then single pairs of name and charset. The names
// must equal those in the listed files exactly, so a further family reported from some other font
// file also fails the comparison.
TEST(GdiTextTest, FamilyEnumerationGivesARecordPerFamilyAndCharsetWithVerticalTwins) {
    auto answers = testkit::RunPython(
        kOracle, {std::string("families ") + kSans + " " + kSansBold + " " + kGothic + " " +
                  "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf "
                  "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"});
    ASSERT_EQ(answers.size(), 1u);
    HDC dc = GetDC(nullptr);
    LOGFONTW query{};
    // The default charset together with an empty face name asks for the records of all families in
    // all their charsets.
    query.lfCharSet = DEFAULT_CHARSET;
    std::vector<std::pair<std::u16string, int>> records;
    EnumFontFamiliesExW(dc, &query, Collect, reinterpret_cast<LPARAM>(&records), 0);
    // The set drops the repeats that come from several charsets and sorts the names, which matches
    // the sorted list the script joins with "|". Names starting with @ are the vertical twins and
    // are left out, as the files do not list them.
    std::set<std::u16string> plain;
    for (const auto& r : records)
        if (r.first[0] != u'@') plain.insert(r.first);
    std::string joined;
    for (const auto& n : plain) joined += (joined.empty() ? "" : "|") + w32c::Utf16ToUtf8(n);
    EXPECT_EQ(joined, answers[0]);
    // Demands exactly one matching record, so a duplicate fails just as a missing one does.
    auto has = [&](const std::u16string& name, int cs) {
        return std::count(records.begin(), records.end(), std::make_pair(name, cs)) == 1;
    };
    EXPECT_TRUE(has(u"IPAGothic", ANSI_CHARSET));
    EXPECT_TRUE(has(u"IPAGothic", SHIFTJIS_CHARSET));
    EXPECT_TRUE(has(u"@IPAGothic", SHIFTJIS_CHARSET));
    EXPECT_TRUE(has(u"DejaVu Sans", ANSI_CHARSET));
    EXPECT_FALSE(has(u"DejaVu Sans", SHIFTJIS_CHARSET));
    EXPECT_FALSE(has(u"@DejaVu Sans", ANSI_CHARSET));

    // The vector is emptied because the callback appends. With one charset and one family named, a
    // single record must remain, and it carries the family's own spelling rather than the
    // lowercase one asked for.
    records.clear();
    query.lfCharSet = SHIFTJIS_CHARSET;
    std::u16string name = u"ipagothic";
    std::copy(name.begin(), name.end(), query.lfFaceName);
    EnumFontFamiliesExW(dc, &query, Collect, reinterpret_cast<LPARAM>(&records), 0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, u"IPAGothic");
    ReleaseDC(nullptr, dc);
}

// A 32-bit top-down DIB section in a memory context, filled white.
class Canvas32 {
public:
    Canvas32(int width, int height) : width_(width), height_(height) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = width;
        // A negative height makes the bitmap top-down, so row 0 of the memory is the top row and
        // Pixel can index it by y directly.
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits_, nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, width, height};
        // Coverage depends on this white ground: it takes a pixel's distance from white as the
        // amount of ink.
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas32() {
        // The bitmap must leave the context before it is deleted. Its pixel memory goes with it,
        // so pointers from Pixel are valid no longer than the canvas.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // Rows of 32-bit pixels need no padding, so the offset is simply (y * width + x) * 4. The
    // bytes are blue, green, red and one more. Coordinates are not checked and must lie on the
    // canvas.
    const uint8_t* Pixel(int x, int y) const { return static_cast<const uint8_t*>(bits_) + (size_t(y) * width_ + x) * 4; }
    // 255 minus the luma of black-on-white output gives the coverage back.
    int Coverage(int x, int y) const {
        // The three weights add up to 65536, so a gray pixel gives back exactly its own value:
        // white yields 0, black 255, and a level of 200 yields 55. The result is coverage for
        // black text on white; with other colours it is not.
        const uint8_t* p = Pixel(x, y);
        return 255 - int((19595 * p[2] + 38470 * p[1] + 7471 * p[0]) >> 16);
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    // Points into memory that belongs to bitmap_ and is never freed on its own.
    void* bits_ = nullptr;
};

// Compares each pixel with the script's own drawing, which blends one glyph after another so that
// overlapping edges darken twice. The cases add glyphs from the fallback font, placed on the
// baseline of the selected face, and a start at x = -3, where the left edge cuts into the text.
TEST(GdiTextTest, TextOutBlendsFreeTypeCoverageIncludingFallbackGlyphs) {
    struct Case {
        const char16_t* face;
        const char* paths;
        const char16_t* text;
        int x, y;
        UINT align;
    };
    const std::string both = std::string(kSans) + "," + kGothic;
    const Case cases[] = {{u"DejaVu Sans", kSans, u"Quick fox", 3, 2, TA_TOP},
                          {u"DejaVu Sans", both.c_str(), u"Go 日本語", 5, 4, TA_TOP},
                          {u"IPAGothic", kGothic, u"かな漢字", -3, 30, TA_BOTTOM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(w32c::Utf16ToUtf8(c.text));
        Canvas32 canvas(120, 40);
        HFONT font = MakeFont(c.face, -18);
        HGDIOBJ old = SelectObject(canvas.dc(), font);
        SetBkMode(canvas.dc(), TRANSPARENT);
        SetTextColor(canvas.dc(), RGB(0, 0, 0));
        SetTextAlign(canvas.dc(), c.align);
        TEXTMETRICW tm{};
        GetTextMetricsW(canvas.dc(), &tm);
        std::u16string text(c.text);
        ASSERT_TRUE(TextOutW(canvas.dc(), c.x, c.y, text.c_str(), int(text.size())));
        // With bottom alignment the given y is the lower edge of the cell, while the script wants
        // the upper one, so the cell height is taken off first.
        const int top = c.align == TA_BOTTOM ? c.y - tm.tmHeight : c.y;
        // 1152 is the em of height -18 in 1/64 pixel, and 120 by 40 repeats the canvas size; these
        // have to change together with the canvas and font above. The ascent comes from the layer,
        // as the script draws from a baseline.
        auto answers = testkit::RunPython(kOracle, {std::string("draw ") + c.paths + " 1152 " + std::to_string(tm.tmAscent) +
                                                    " " + std::to_string(c.x) + " " + std::to_string(top) + " 120 40" +
                                                    CodePointList(text)});
        ASSERT_EQ(answers.size(), 1u);
        int ink = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x) {
                // Two hex digits per pixel, row by row: x = 3, y = 2 is pixel 243 and starts at
                // digit 486.
                const int expected = std::stoi(answers[0].substr(size_t(y * 120 + x) * 2, 2), nullptr, 16);
                ASSERT_EQ(canvas.Pixel(x, y)[1], expected) << x << "," << y;
                ASSERT_EQ(canvas.Coverage(x, y), 255 - expected) << x << "," << y;
                ink += expected < 255;
            }
        // Guards against both sides agreeing on a blank picture.
        EXPECT_GT(ink, 50);
        SelectObject(canvas.dc(), old);
        DeleteObject(font);
    }
}

// Uses blue ground and red text so that single bytes tell the areas apart: ground has blue 255 and
// red 0, while the untouched white outside has red 255.
TEST(GdiTextTest, OpaqueBackgroundFillsTheCell) {
    Canvas32 canvas(60, 30);
    FontContext fc(MakeFont(u"DejaVu Sans", -14));
    HGDIOBJ old = SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
    SelectObject(canvas.dc(), old);
    HFONT font = MakeFont(u"DejaVu Sans", -14);
    old = SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), OPAQUE);
    SetBkColor(canvas.dc(), RGB(0, 0, 255));
    SetTextColor(canvas.dc(), RGB(255, 0, 0));
    SIZE size{};
    GetTextExtentPoint32W(canvas.dc(), u"ii", 2, &size);
    ASSERT_TRUE(TextOutW(canvas.dc(), 10, 5, u"ii", 2));
    // The cell's corners are background; outside it stays white.
    EXPECT_EQ(canvas.Pixel(10, 5)[0], 255);
    EXPECT_EQ(canvas.Pixel(10, 5)[2], 0);
    // The filled cell runs from 10 to 10 + cx - 1 and from 5 to 5 + cy - 1. This pixel is its last
    // corner, and the next check, one column further right, must already be white.
    EXPECT_EQ(canvas.Pixel(10 + size.cx - 1, 5 + size.cy - 1)[0], 255);
    EXPECT_EQ(canvas.Pixel(10 + size.cx, 5)[2], 255);
    EXPECT_EQ(canvas.Pixel(9, 5)[2], 255);
    SelectObject(canvas.dc(), old);
    DeleteObject(font);
}

// First measures without drawing, then draws shortened text. A case passes if the box is as wide
// as the literal text in its last field, which is what should be left once the & marks are dealt
// with: a single & vanishes, && becomes one, and DT_NOPREFIX keeps both as they are.
TEST(GdiTextTest, DrawTextMeasuresPrefixesEllipsesAndAlignments) {
    FontContext fc(MakeFont(u"DejaVu Sans", -16));
    auto width = [&](const std::u16string& s) {
        SIZE size{};
        GetTextExtentPoint32W(fc.dc(), s.c_str(), int(s.size()), &size);
        return size.cx;
    };
    struct Case {
        const char16_t* text;
        UINT format;
        const char16_t* measured;
    };
    const Case cases[] = {{u"&File", DT_SINGLELINE, u"File"},
                          {u"&File", DT_SINGLELINE | DT_HIDEPREFIX, u"File"},
                          {u"&File", DT_SINGLELINE | DT_NOPREFIX, u"&File"},
                          {u"Save && Quit", DT_SINGLELINE, u"Save & Quit"},
                          {u"Save && Quit", DT_SINGLELINE | DT_NOPREFIX, u"Save && Quit"}};
    for (const Case& c : cases) {
        // An empty box away from the origin: the measured size has to be added to its left and top
        // edges, which a box at 0, 0 could not show.
        RECT r{10, 20, 10, 20};
        std::u16string text(c.text);
        const int h = DrawTextW(fc.dc(), text.c_str(), int(text.size()), &r, c.format | DT_CALCRECT);
        TEXTMETRICW tm{};
        GetTextMetricsW(fc.dc(), &tm);
        EXPECT_EQ(h, tm.tmHeight);
        EXPECT_EQ(r.right - r.left, width(c.measured)) << w32c::Utf16ToUtf8(c.text);
        EXPECT_EQ(r.bottom - r.top, tm.tmHeight);
    }
    RECT lines{0, 0, 0, 0};
    // The length -1 means the text ends at its null. The pair of carriage return and line feed
    // counts as one break, so the height is two lines, and the width is that of the longer line.
    const int twoLines = DrawTextW(fc.dc(), u"one\r\ntwo words", -1, &lines, DT_CALCRECT);
    EXPECT_EQ(twoLines, lines.bottom);
    EXPECT_EQ(lines.right, width(u"two words"));
    TEXTMETRICW tm{};
    GetTextMetricsW(fc.dc(), &tm);
    EXPECT_EQ(twoLines, 2 * tm.tmHeight);

    // Ellipses keep the drawn text inside the box (checked on a canvas: no ink right of it).
    const std::u16string longText = u"C:\\Users\\someone\\Documents\\a rather long file name.txt";
    for (UINT e : {UINT(DT_END_ELLIPSIS), UINT(DT_PATH_ELLIPSIS), UINT(DT_WORD_ELLIPSIS)}) {
        Canvas32 canvas(400, 30);
        HFONT font = MakeFont(u"DejaVu Sans", -16);
        HGDIOBJ old = SelectObject(canvas.dc(), font);
        SetBkMode(canvas.dc(), TRANSPARENT);
        RECT box{0, 0, 150, 30};
        // Clipping is switched off so that text running past the box would leave visible ink,
        // instead of being cut off and passing unnoticed.
        DrawTextW(canvas.dc(), longText.c_str(), -1, &box, DT_SINGLELINE | DT_NOPREFIX | e | DT_NOCLIP);
        int rightmost = -1;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 400; ++x)
                if (canvas.Coverage(x, y) > 0) rightmost = std::max(rightmost, x);
        // The lower bound shows that a good part of the box is used; without it, drawing nothing
        // or nearly nothing would pass.
        EXPECT_GT(rightmost, 100) << e;
        EXPECT_LT(rightmost, 150) << e;
        SelectObject(canvas.dc(), old);
        DeleteObject(font);
    }
}

// Works in two steps: single glyphs of the vertical face are compared with the substitutes the
// script finds in the font's "vert" feature, then a short column is drawn and the position of its
// ink is checked.
TEST(GdiTextTest, VerticalFacesSetUprightCharactersInTheirVerticalForms) {
    // Kana and punctuation with vertical forms, and a Latin letter that turns.
    const std::u16string text = u"あ。ー「";
    auto answers = testkit::RunPython(kOracle, {std::string("vert ") + kGothic + CodePointList(text)});
    ASSERT_EQ(answers.size(), 1u);
    std::istringstream pairs(answers[0]);
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    FontContext vertical(MakeFont(u"@IPAGothic", -20, FW_NORMAL, 2700));
    FontContext horizontal(MakeFont(u"IPAGothic", -20));
    int substituted = 0;
    for (char16_t ch : text) {
        std::string pair;
        pairs >> pair;
        // A reply item is "plain:form", both glyph indexes. They are equal for a character the
        // font has no vertical form for.
        const unsigned plain = unsigned(std::stoul(pair.substr(0, pair.find(':'))));
        const unsigned form = unsigned(std::stoul(pair.substr(pair.find(':') + 1)));
        substituted += plain != form;
        // The vertical face's bitmap of the character is the horizontal face's bitmap of the form glyph.
        GLYPHMETRICS a{}, b{};
        const DWORD na = GetGlyphOutlineW(vertical.dc(), ch, GGO_GRAY8_BITMAP, &a, 0, nullptr, &identity);
        // With GGO_GLYPH_INDEX the second argument is a glyph index instead of a character, which
        // lets the plain face render the substitute directly. The vertical font is selected with
        // an escapement of 2700, so equal bitmaps also show that the glyph itself comes back
        // unturned.
        const DWORD nb = GetGlyphOutlineW(horizontal.dc(), form, GGO_GRAY8_BITMAP | GGO_GLYPH_INDEX, &b, 0, nullptr, &identity);
        ASSERT_EQ(na, nb) << pair;
        std::vector<uint8_t> ba(na), bb(nb);
        GetGlyphOutlineW(vertical.dc(), ch, GGO_GRAY8_BITMAP, &a, na, ba.data(), &identity);
        GetGlyphOutlineW(horizontal.dc(), form, GGO_GRAY8_BITMAP | GGO_GLYPH_INDEX, &b, nb, bb.data(), &identity);
        EXPECT_EQ(ba, bb) << pair;
        EXPECT_EQ(a.gmCellIncY, 20) << pair;  // IPAGothic's vmtx advance is the em
    }
    // At least three of the four characters must really be substituted; otherwise the comparison
    // could hold with no vertical forms in play.
    EXPECT_GE(substituted, 3);

    // Drawn down the page: upright kana stack in a column left of the reference point; the extent is the
    // sum of vertical advances.
    Canvas32 canvas(60, 120);
    HFONT font = MakeFont(u"@IPAGothic", -20, FW_NORMAL, 2700);
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), TRANSPARENT);
    SIZE size{};
    GetTextExtentPoint32W(canvas.dc(), u"ああ", 2, &size);
    // Two characters of 20 pixels each. The run length is reported in cx although the text goes
    // down the page.
    EXPECT_EQ(size.cx, 40);
    ASSERT_TRUE(TextOutW(canvas.dc(), 50, 10, u"ああ", 2));
    // Start values beyond the canvas on either side. With no ink at all, maxY - minY would be -1 -
    // 999 = -1000, so the height check below fails instead of passing on an empty picture.
    int minX = 999, maxX = -1, minY = 999, maxY = -1;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 60; ++x)
            if (canvas.Coverage(x, y) > 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // The column is one em of 20 pixels wide to the left of x = 50, with two pixels of slack;
    // downwards it covers 40 pixels from y = 10.
    EXPECT_GE(minX, 50 - 22);
    EXPECT_LT(maxX, 50);
    EXPECT_GE(minY, 10);
    EXPECT_LT(maxY, 50);
    EXPECT_GT(maxY - minY, 25);  // two characters one under the other
    // Ink narrower than 21 pixels fits one column, so the two characters cannot be side by side.
    EXPECT_LT(maxX - minX, 21);
    SelectObject(canvas.dc(), old);
    DeleteObject(font);
}

} // namespace
