/*
 * Checks glyph lookup and outline data from GDI, and the building, measuring and stroking of GDI+
 * paths. For the glyph tests the fixture makes fonts and names their folders in a setting, so a
 * font context has to be created after SetUp has run. Outline buffers are flattened to a list of
 * points and compared one by one with what a Python script using fontTools prints for the same
 * font, character and matrix. The GDI+ test needs no fonts: it grows one path and follows its
 * bounds, then strokes another into a one-bit bitmap and checks each pixel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/PythonOracle.h"
#include "testkit/TestFonts.h"
#include "win32compat/Windows.h"
#include "win32compat/gdi/GdiplusPaths.h"
#include "win32compat/testing/TestSettings.h"

namespace {

using w32c::testsettings::ScopedSetting;

// Keeps a memory context with one font selected for as long as the object lives; the handle from
// dc() is good only until then.
class FontContext {
public:
    FontContext(const char16_t* face, LONG height) {
        LOGFONTW lf{};
        // Callers pass a negative height, which asks for the em size and not the cell height: -64
        // gives an em of 64 pixels.
        lf.lfHeight = height;
        lf.lfWeight = FW_NORMAL;
        std::u16string name(face);
        // The copy writes no terminator of its own; the zeroed record supplies it, so a face name
        // may have at most 31 units.
        std::copy(name.begin(), name.end(), lf.lfFaceName);
        font_ = CreateFontIndirectW(&lf);
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, font_);
    }
    ~FontContext() {
        // The old font goes back first, because a font still selected in a context can't be
        // deleted cleanly by GDI.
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

// Gives each test its own fonts and the setting that leads to them. dirs_ is declared after fonts_
// and so is destroyed first, while the string it was made from still exists.
class GdiGlyphsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fonts_ = testkit::MakeTestFonts();
        // A fatal failure here makes GoogleTest skip the test body, so no test goes on without
        // fonts.
        ASSERT_FALSE(fonts_.folder.empty());
        dirs_ = std::make_unique<ScopedSetting>("QUILVANE_FONT_DIRS", fonts_.fontDirs.c_str());
    }
    testkit::TestFonts fonts_;
    std::unique_ptr<ScopedSetting> dirs_;
};

// Asks for characters a face has and lacks, then goes on to glyph placement, the outline metrics
// record and raw font tables, since all of these depend on the selected face.
TEST_F(GdiGlyphsTest, GlyphIndicesComeFromTheFacesOwnUnicodeMapOnly) {
    FontContext square(u"QvSquare", -1000), sjis(u"QvShiftJIS", -1000), gothic(u"IPAGothic", -1000);
    WORD ids[4] = {1, 1, 1, 1};
    EXPECT_EQ(GetGlyphIndicesW(square.dc(), u"AB\u3042\u6F22", 4, ids, GGI_MARK_NONEXISTING_GLYPHS), 4u);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[2], 1);
    EXPECT_EQ(ids[3], 0xFFFF);  // the fallback face has it; it does not count
    // Without the marking flag a missing character gives glyph 0. The result is still 1, as it
    // counts the characters handled and not the glyphs found.
    EXPECT_EQ(GetGlyphIndicesW(square.dc(), u"\u6F22", 1, ids, 0), 1u);
    EXPECT_EQ(ids[0], 0);
    // A (3,2) map only: FreeType's Unicode map made from glyph names is no map of the face.
    EXPECT_EQ(GetGlyphIndicesW(sjis.dc(), u"A", 1, ids, GGI_MARK_NONEXISTING_GLYPHS), GDI_ERROR_SIZE);
    // The index itself depends on the font file, so only the two values that stand for a missing
    // glyph are ruled out.
    EXPECT_EQ(GetGlyphIndicesW(gothic.dc(), u"A", 1, ids, GGI_MARK_NONEXISTING_GLYPHS), 1u);
    EXPECT_NE(ids[0], 0);
    EXPECT_NE(ids[0], 0xFFFF);

    WCHAR glyphs[4] = {};
    GCP_RESULTSW r{};
    r.lStructSize = 36;  // the size on 32-bit Windows is refused here
    r.lpGlyphs = glyphs;
    r.nGlyphs = 4;
    EXPECT_EQ(GetCharacterPlacementW(gothic.dc(), u"\U0002000B", 2, 0, &r, GCP_GLYPHSHAPE), 0u);
    r.lStructSize = sizeof r;
    // U+2000B takes two UTF-16 units, so with the "A" the text is 3 units long but makes 2 glyphs.
    // nGlyphs goes in as the room in the array, 4, and comes back as the number used.
    const DWORD extent = GetCharacterPlacementW(gothic.dc(), u"\U0002000BA", 3, 0, &r, GCP_GLYPHSHAPE);
    EXPECT_NE(extent, 0u);
    EXPECT_EQ(r.nGlyphs, 2u);
    EXPECT_NE(glyphs[0], 0);
    // Looking up "A" alone shows that the second glyph belongs to the letter after the surrogate
    // pair and not to half of the pair.
    WORD a = 0;
    GetGlyphIndicesW(gothic.dc(), u"A", 1, &a, 0);
    EXPECT_EQ(glyphs[1], a);
    EXPECT_EQ(GetCharacterPlacementW(sjis.dc(), u"A", 1, 0, &r, GCP_GLYPHSHAPE), 0u);

    // The records of this build: the sizes callers pass.
    OUTLINETEXTMETRICW otm{};
    EXPECT_EQ(sizeof otm, 232u);
    // 216 is 16 bytes short of the 232 the record needs, so the answer is 0.
    EXPECT_EQ(GetOutlineTextMetricsW(gothic.dc(), 216, &otm), 0u);
    EXPECT_EQ(GetOutlineTextMetricsW(gothic.dc(), sizeof otm, &otm), sizeof otm);
    EXPECT_EQ(otm.otmEMSquare, 2048u);
    // Tags in file byte order.
    EXPECT_GT(long(GetFontData(gothic.dc(), 0x70616D63, 0, nullptr, 0)), 0);  // "cmap"
    // The same four letters with their bytes the other way round name no table of the font.
    EXPECT_EQ(GetFontData(gothic.dc(), 0x636D6170, 0, nullptr, 0), GDI_ERROR_SIZE);
}

// Contours as fontTools draws them (quadratic curves made cubic the same way), scaled and transformed.
const char* const kOutlineOracle = R"PY(
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.basePen import BasePen
class Flat(BasePen):
    def __init__(self, gs, m, scale):
        BasePen.__init__(self, gs); self.m = m; self.s = scale; self.out = []; self.start = None; self.cur = None
    def p(self, pt):
        x, y = pt[0] * self.s, pt[1] * self.s
        return (self.m[0] * x + self.m[1] * y, self.m[2] * x + self.m[3] * y)
    def _moveTo(self, pt):
        self.start = self.cur = pt; self.out.append('|M %.6f %.6f' % self.p(pt))
    def _lineTo(self, pt):
        if pt != self.cur: self.out.append('L %.6f %.6f' % self.p(pt))
        self.cur = pt
    def _curveToOne(self, a, b, c):
        for q in (a, b, c): self.out.append('C %.6f %.6f' % self.p(q))
        self.cur = c
    def _closePath(self):
        if self.cur != self.start: self.out.append('L %.6f %.6f' % self.p(self.start))
        self.cur = self.start
    _endPath = _closePath
for line in sys.stdin:
    a = line.split()
    f = TTFont(a[0]); pixels = float(a[1]); ch = int(a[2]); m = [float(v) for v in a[3:7]]
    gs = f.getGlyphSet(); name = f.getBestCmap()[ch]
    pen = Flat(gs, m, pixels / f['head'].unitsPerEm); gs[name].draw(pen)
    print(' '.join(pen.out))
)PY";

// One point of a contour: 'M' starts it, 'L' ends a line, and 'C' points come in threes, two
// control points and the end of the curve.
struct FlatPoint {
    char kind;
    double x, y;
};

// Walks the buffer by the sizes stored in it. Each contour has a 16-byte header whose cb covers
// the whole contour, then runs of a 4-byte head and 8 bytes a point. A contour with one run of 3
// line points has a run of 4 + 24 = 28 bytes and cb = 44, so the next header is at 44.
std::vector<FlatPoint> Flatten(const std::vector<uint8_t>& data) {
    std::vector<FlatPoint> out;
    // The whole part is signed and the fraction is always added: -0.25 is stored as value -1 and
    // fract 49152, which gives -1 + 0.75.
    auto fx = [](const FIXED& f) { return double(f.value) + double(f.fract) / 65536.0; };
    for (size_t at = 0; at + sizeof(TTPOLYGONHEADER) <= data.size();) {
        TTPOLYGONHEADER h;
        std::memcpy(&h, data.data() + at, sizeof h);
        EXPECT_EQ(h.dwType, DWORD(TT_POLYGON_TYPE));
        out.push_back({'M', fx(h.pfxStart.x), fx(h.pfxStart.y)});
        for (size_t q = at + sizeof h; q < at + h.cb;) {
            WORD type, count;
            std::memcpy(&type, data.data() + q, 2);
            std::memcpy(&count, data.data() + q + 2, 2);
            EXPECT_TRUE(type == TT_PRIM_LINE || (type == TT_PRIM_CSPLINE && count % 3 == 0));
            for (WORD i = 0; i < count; ++i) {
                POINTFX p;
                std::memcpy(&p, data.data() + q + 4 + i * sizeof p, sizeof p);
                out.push_back({type == TT_PRIM_LINE ? 'L' : 'C', fx(p.x), fx(p.y)});
            }
            q += 4 + count * sizeof(POINTFX);
        }
        at += h.cb;
    }
    return out;
}

// The requests for all 5 characters under 3 matrices go to Python in one run. Answers are taken in
// turn through `at`, so both pairs of loops must nest in the same order.
TEST_F(GdiGlyphsTest, BezierContoursFollowFontToolsOutlinesUnderTheMatrix) {
    struct Case {
        const char16_t* face;
        std::string file;
        char16_t ch;
    } cases[] = {{u"IPAGothic", testkit::kIpaGothicFile, u'\u6F22'},
                 {u"IPAGothic", testkit::kIpaGothicFile, u'g'},
                 {u"DejaVu Sans", testkit::kDejaVuSansFile, u'&'},
                 {u"QvSquare", fonts_.square, u'A'},
                 {u"QvCubic", fonts_.cubic, u'C'}};
    // Rows of x then y: unchanged, slanted by 0.375 of the height, and mirrored in x at half
    // height.
    const double matrices[][4] = {{1, 0, 0, 1}, {1, 0.375, 0, 1}, {-1, 0, 0, 0.5}};
    std::vector<std::string> lines;
    for (const Case& c : cases)
        for (const auto& m : matrices) {
            std::ostringstream s;
            s << c.file << " 64 " << int(c.ch) << ' ' << m[0] << ' ' << m[1] << ' ' << m[2] << ' ' << m[3];
            lines.push_back(s.str());
        }
    const auto answers = testkit::RunPython(kOutlineOracle, lines);
    ASSERT_EQ(answers.size(), lines.size());
    size_t at = 0;
    for (const Case& c : cases) {
        FontContext fc(c.face, -64);
        for (const auto& m : matrices) {
            SCOPED_TRACE(lines[at]);
            // Splits a 16.16 number into its halves: 0.375 * 65536 = 24576 gives value 0 and fract
            // 24576, while -1 gives value -1 and fract 0.
            auto fixed = [](double v) { return FIXED{WORD(int32_t(v * 65536) & 0xFFFF), short(int32_t(v * 65536) >> 16)}; };
            // MAT2's eM12 is the y row's x entry.
            const MAT2 mat{fixed(m[0]), fixed(m[2]), fixed(m[1]), fixed(m[3])};
            GLYPHMETRICS gm{};
            // With no buffer the call returns the size needed; the second call must fill exactly
            // that many bytes.
            const DWORD n = GetGlyphOutlineW(fc.dc(), c.ch, GGO_BEZIER, &gm, 0, nullptr, &mat);
            ASSERT_NE(n, GDI_ERROR_SIZE);
            std::vector<uint8_t> data(n);
            ASSERT_EQ(GetGlyphOutlineW(fc.dc(), c.ch, GGO_BEZIER, &gm, n, data.data(), &mat), n);
            const auto got = Flatten(data);
            std::istringstream s(answers[at++]);
            std::vector<FlatPoint> want;
            for (std::string k; s >> k;) {
                FlatPoint p{k == "|M" ? 'M' : k[0], 0, 0};
                s >> p.x >> p.y;
                want.push_back(p);
            }
            // Equal counts come first, since the loop below indexes both lists with one number.
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].kind, want[i].kind) << i;
                ASSERT_NEAR(got[i].x, want[i].x, 0.05) << i;
                ASSERT_NEAR(got[i].y, want[i].y, 0.05) << i;
            }
        }
    }
}

// One path grows step by step, its bounds checked on the way, so each expected box depends on the
// additions before it.
TEST(GdiplusPathsTest, FiguresContinueCloseAndAppendAndTheirBoundsFollowTheCurves) {
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    GpPath* path = nullptr;
    ASSERT_EQ(GdipCreatePath(FillModeAlternate, &path), Ok);
    GpRectF box;
    EXPECT_EQ(GdipGetPathWorldBounds(path, &box, nullptr, nullptr), Ok);
    EXPECT_EQ(box.Width, 0);
    const GpPointF line[] = {{1, 1}, {5, 1}};
    EXPECT_EQ(GdipAddPathLine2(path, line, 2), Ok);
    // A curve bulging past its ends: from (5, 1) up to y = 1 - 0.75 * 4 = -2 at its middle.
    const GpPointF curve[] = {{5, 1}, {6, -3}, {8, -3}, {9, 1}};
    EXPECT_EQ(GdipAddPathBeziers(path, curve, 4), Ok);
    // A run of curves needs 1 + 3n points, a start and three for each curve; 3 points don't fit
    // that.
    EXPECT_EQ(GdipAddPathBeziers(path, curve, 3), InvalidParameter);
    EXPECT_EQ(GdipClosePathFigure(path), Ok);
    EXPECT_EQ(GdipGetPathWorldBounds(path, &box, nullptr, nullptr), Ok);
    EXPECT_FLOAT_EQ(box.X, 1);
    // The control points reach y = -3, so a box around them would be 4 high; the curve itself
    // stops at -2 and gives 3.
    EXPECT_FLOAT_EQ(box.Y, -2);
    EXPECT_FLOAT_EQ(box.Width, 8);
    EXPECT_FLOAT_EQ(box.Height, 3);
    GpPen* pen = nullptr;
    ASSERT_EQ(GdipCreatePen1(0xFF000000, 2, UnitWorld, &pen), Ok);
    EXPECT_EQ(GdipGetPathWorldBounds(path, &box, nullptr, pen), InvalidParameter);

    GpPath* other = nullptr;
    GdipCreatePath(FillModeAlternate, &other);
    const GpPointF far[] = {{20, 30}, {20, 40}};
    GdipAddPathLine2(other, far, 2);
    EXPECT_EQ(GdipAddPathPath(path, other, FALSE), Ok);
    EXPECT_EQ(GdipAddPathPath(path, path, FALSE), Ok);  // a path added to itself
    EXPECT_EQ(GdipGetPathWorldBounds(path, &box, nullptr, nullptr), Ok);
    // x now runs from 1 to 20 and y from -2 to 40. Adding the path to itself repeats points
    // already inside that box.
    EXPECT_FLOAT_EQ(box.Width, 19);
    EXPECT_FLOAT_EQ(box.Height, 42);

    // Strokes land in a memory context's one-bit section: a 2-pixel pen along y = 4 from x = 2 to 12,
    // flat caps, covers the pixel centres of rows 3 and 4 and columns 2..11.
    HDC dc = CreateCompatibleDC(nullptr);
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[2];
    } info{};
    info.h.biSize = sizeof info.h;
    info.h.biWidth = 16;
    // A negative height puts row 0 first in memory. 16 one-bit pixels take 2 bytes, padded to 4 a
    // row.
    info.h.biHeight = -10;
    info.h.biPlanes = 1;
    info.h.biBitCount = 1;
    // Entry 1 stays zero, which is black, so a set bit is ink.
    info.c[0] = RGBQUAD{255, 255, 255, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    HGDIOBJ old = SelectObject(dc, section);
    std::memset(bits, 0, 4 * 10);
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipCreateFromHDC(dc, &graphics), Ok);
    GpPath* stroke = nullptr;
    GdipCreatePath(FillModeAlternate, &stroke);
    const GpPointF segment[] = {{0, 2.5f}, {10, 2.5f}};
    GdipAddPathLine2(stroke, segment, 2);
    GpPen* thick = nullptr;
    GdipCreatePen1(0xFF000000, 2, UnitWorld, &thick);
    // Moves the segment from y = 2.5 to y = 4 and its start from x = 0 to x = 2.
    EXPECT_EQ(GdipTranslateWorldTransform(graphics, 2, 1.5f, MatrixOrderPrepend), Ok);
    EXPECT_EQ(GdipDrawPath(graphics, thick, stroke), Ok);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 16; ++x) {
            // The leftmost pixel is the highest bit: x = 2 is mask 0x20 of the row's first byte.
            const bool ink = (static_cast<uint8_t*>(bits)[y * 4 + x / 8] & (0x80 >> (x % 8))) != 0;
            EXPECT_EQ(ink, y >= 3 && y <= 4 && x >= 2 && x <= 11) << x << "," << y;
        }
    GdipDeleteGraphics(graphics);
    GdipDeletePen(thick);
    GdipDeletePen(pen);
    GdipDeletePath(stroke);
    GdipDeletePath(other);
    GdipDeletePath(path);
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
    GdiplusShutdown(token);
    GpGraphics* late = nullptr;
    // The context is deleted by now as well, but the status expected is the one for a library that
    // has been shut down.
    EXPECT_EQ(GdipCreateFromHDC(dc, &late), GdiplusNotInitialized);
}

} // namespace
