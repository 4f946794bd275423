// Text on one-bit sections, stroked text paths, underline and strikeout, and word breaking, against
// freetype-py, cairo and fontTools on the same font files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/PythonOracle.h"
#include "win32compat/Windows.h"

namespace {

// The oracle opens this file, while GDI finds the font by the face name in Font(); both must lead
// to the same font or the comparisons mean nothing. The path goes into a request that is split at
// spaces, so it can't contain one.
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The heights passed are negative and so give the em size, the value the oracle scales by as well.
// A nonzero underline or strike turns that line on.
HFONT Font(LONG height, BYTE underline = 0, BYTE strike = 0) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strike;
    const std::u16string face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

// A top-down section of the given depth in a memory context, filled white; one-bit sections have the
// palette white, black.
class Section {
public:
    // Sets up the section so that text alone leaves ink: white ground, black text, and no
    // background painted behind the letters.
    Section(int width, int height, int bits) : width_(width), height_(height), bits_(bits) {
        struct {
            BITMAPINFOHEADER h;
            // Two entries serve the one-bit case, where index 1 is black; at 32 bits a pixel holds
            // its colour itself.
            RGBQUAD colors[2];
        } info{};
        info.h.biSize = sizeof info.h;
        info.h.biWidth = width;
        info.h.biHeight = -height;
        info.h.biPlanes = 1;
        info.h.biBitCount = WORD(bits);
        info.colors[0] = RGBQUAD{255, 255, 255, 0};
        info.colors[1] = RGBQUAD{0, 0, 0, 0};
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &data_, nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, width, height};
        // A zero pixel in a 32-bit section is black and would count as ink, so the ground has to
        // be painted before any test reads it.
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, RGB(0, 0, 0));
    }
    ~Section() {
        // The bitmap must leave the context before it can be deleted.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // To be asserted before Ink or InkMap is used, since both read through data_ without a check.
    bool ok() const { return bitmap_ != nullptr && data_ != nullptr; }
    HDC dc() const { return dc_; }
    // Ink: a set bit, or a dark pixel.
    bool Ink(int x, int y) const {
        const auto* p = static_cast<const uint8_t*>(data_);
        // One-bit rows are padded to 4 bytes: 140 pixels take 171 / 32 = 5 words, or 20 bytes.
        // Pixel (9, 1) is then in byte 21 under mask 0x40.
        if (bits_ == 1) return (p[size_t(y) * size_t(((width_ + 31) / 32) * 4) + size_t(x >> 3)] & (0x80 >> (x & 7))) != 0;
        // Takes the green byte and the limit 128, the same test the oracle applies to cairo's
        // pixels.
        return p[(size_t(y) * size_t(width_) + size_t(x)) * 4 + 1] < 128;
    }
    // One character a pixel, top row first, the form the oracle prints, so pixel (x, y) is at y *
    // width + x in both strings.
    std::string InkMap() const {
        std::string s;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) s += Ink(x, y) ? '1' : '0';
        return s;
    }

private:
    int width_, height_, bits_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    void* data_ = nullptr;
};

const char* const kOracle = R"PY(
import sys, freetype, cairo
from fontTools.ttLib import TTFont
FL = freetype.FT_LOAD_NO_HINTING | freetype.FT_LOAD_NO_BITMAP
def em26(path, height):
    return int(-height * 64 + 0.5)
for line in sys.stdin:
    a = line.split(); cmd = a[0]; path = a[1]; e = em26(path, int(a[2]))
    x0, base, W, H = int(a[3]), int(a[4]), int(a[5]), int(a[6]); cps = list(map(int, a[8:]))
    f = freetype.Face(path); f.set_char_size(0, e, 72, 72)
    if cmd == 'mono':
        ink = [0] * (W * H); pen = x0
        for cp in cps:
            f.load_char(cp, FL); f.glyph.render(freetype.FT_RENDER_MODE_MONO); b = f.glyph.bitmap
            for r in range(b.rows):
                for c in range(b.width):
                    if b.buffer[r * b.pitch + (c >> 3)] & (0x80 >> (c & 7)):
                        px, py = pen + f.glyph.bitmap_left + c, base - f.glyph.bitmap_top + r
                        if 0 <= px < W and 0 <= py < H: ink[py * W + px] = 1
            pen += (f.glyph.advance.x + 32) >> 6
        print(''.join(map(str, ink)))
    elif cmd == 'stroke':
        width = int(a[7])
        surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, W, H); cr = cairo.Context(surf)
        cr.set_source_rgb(1, 1, 1); cr.paint(); cr.set_source_rgb(0, 0, 0)
        cr.set_antialias(cairo.ANTIALIAS_NONE); cr.set_line_width(width)
        cr.set_line_join(cairo.LINE_JOIN_ROUND); cr.set_line_cap(cairo.LINE_CAP_ROUND)
        pen = x0
        for cp in cps:
            f.load_char(cp, FL); o = f.glyph.outline
            P = lambda p: (pen + p.x / 64.0, base - p.y / 64.0)
            cur = [None]
            def mv(p, u): cr.move_to(*P(p)); cur[0] = P(p)
            def ln(p, u): cr.line_to(*P(p)); cur[0] = P(p)
            def cn(c, p, u):
                q0 = cur[0]; cc = P(c); q = P(p)
                cr.curve_to(q0[0] + 2 / 3 * (cc[0] - q0[0]), q0[1] + 2 / 3 * (cc[1] - q0[1]),
                            q[0] + 2 / 3 * (cc[0] - q[0]), q[1] + 2 / 3 * (cc[1] - q[1]), q[0], q[1]); cur[0] = q
            def cb(c1, c2, p, u): cr.curve_to(*P(c1), *P(c2), *P(p)); cur[0] = P(p)
            o.decompose(None, move_to=mv, line_to=ln, conic_to=cn, cubic_to=cb)
            cr.close_path()
            pen += (f.glyph.advance.x + 32) >> 6
        cr.stroke(); surf.flush()
        data = surf.get_data(); stride = surf.get_stride()
        print(''.join('1' if data[y * stride + x * 4 + 1] < 128 else '0' for y in range(H) for x in range(W)))
    elif cmd == 'lines':
        t = TTFont(path); upem = t['head'].unitsPerEm
        sc = lambda u: int(u * e / 64.0 / upem + (0.5 if u >= 0 else -0.5))
        post, os2 = t['post'], t['OS/2']
        print(sc(post.underlinePosition), max(1, sc(post.underlineThickness)), sc(os2.yStrikeoutPosition), max(1, sc(os2.yStrikeoutSize)))
)PY";

// Writes one line for the oracle, which reads the fields by position: the pen width is the eighth
// and all after it are character codes. Text travels as numbers, so a space in it is sent as 32
// and doesn't split the line. Each UTF-16 unit becomes a code of its own, so the text must not
// need surrogates.
std::string Request(const char* cmd, int height, int x, int base, int w, int h, int pen, const std::u16string& text) {
    std::string s = std::string(cmd) + " " + kSans + " " + std::to_string(height) + " " + std::to_string(x) + " " +
                    std::to_string(base) + " " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(pen);
    for (char16_t c : text) s += " " + std::to_string(unsigned(c));
    return s;
}

// Demands the same bits as FreeType's mono renderer, with no tolerance. The oracle moves on by
// whole pixels after each glyph, (advance + 32) >> 6, so an advance of 13.5 pixels, 864 units,
// becomes 14. A drift of one pixel anywhere in the line would fail.
TEST(GdiTextPathsTest, OneBitSectionsTakeFreeTypesMonoGlyphs) {
    Section s(140, 40, 1);
    ASSERT_TRUE(s.ok());
    HFONT font = Font(-22);
    HGDIOBJ old = SelectObject(s.dc(), font);
    // The oracle places glyphs from the baseline, so y = 28 must mean the baseline here too and
    // not the top of the text.
    SetTextAlign(s.dc(), TA_BASELINE);
    const std::u16string text = u"Rag 1-bit";
    ASSERT_TRUE(TextOutW(s.dc(), 4, 28, text.c_str(), int(text.size())));
    const auto out = testkit::RunPython(kOracle, {Request("mono", -22, 4, 28, 140, 40, 0, text)});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(s.InkMap(), out[0]);
    // Makes sure there was text to compare; two blank maps would be equal as well.
    EXPECT_GT(std::count(out[0].begin(), out[0].end(), '1'), 100);
    SelectObject(s.dc(), old);
    DeleteObject(font);
}

// Records text as a path, strokes it and compares with cairo's stroke of the same outlines, for
// three pen widths on both depths of section.
TEST(GdiTextPathsTest, StrokedTextPathsFollowCairoWithTheSamePen) {
    for (int width : {1, 2, 3}) {
        for (int bits : {1, 32}) {
            SCOPED_TRACE(std::to_string(width) + " " + std::to_string(bits));
            Section s(160, 60, bits);
            ASSERT_TRUE(s.ok());
            HFONT font = Font(-40);
            HGDIOBJ old = SelectObject(s.dc(), font);
            SetTextAlign(s.dc(), TA_BASELINE);
            const std::u16string text = u"Ob8";
            // Between BeginPath and EndPath the text goes into the path, not onto the bitmap. The
            // pen plays no part yet, so it can be made and selected afterwards, as long as that is
            // before StrokePath.
            ASSERT_TRUE(BeginPath(s.dc()));
            ASSERT_TRUE(TextOutW(s.dc(), 6, 46, text.c_str(), int(text.size())));
            ASSERT_TRUE(EndPath(s.dc()));
            // Nothing is drawn while the path is recorded.
            EXPECT_EQ(s.InkMap().find('1'), std::string::npos);
            HPEN pen = CreatePen(PS_SOLID, width, RGB(0, 0, 0));
            HGDIOBJ oldPen = SelectObject(s.dc(), pen);
            ASSERT_TRUE(StrokePath(s.dc()));
            // Stroking uses up the path, so a second call has nothing to stroke and fails.
            EXPECT_FALSE(StrokePath(s.dc()));
            const auto out = testkit::RunPython(kOracle, {Request("stroke", -40, 6, 46, 160, 60, width, text)});
            ASSERT_EQ(out.size(), 1u);
            const std::string got = s.InkMap();
            int ours = 0, theirs = 0, differ = 0;
            // Counts ink in each map and the pixels where they disagree. Equal totals alone could
            // hide a shifted picture, so both figures are limited below.
            for (size_t i = 0; i < got.size(); ++i) {
                ours += got[i] == '1';
                theirs += out[0][i] == '1';
                differ += got[i] != out[0][i];
            }
            // The two rasterisers sample edge pixels differently: a band of one pixel along the pen's edges.
            EXPECT_GT(theirs, 150);
            // If cairo sets 1000 pixels, ours may have 750 to 1250, and fewer than 450 may differ.
            EXPECT_NEAR(ours, theirs, theirs * 0.25);
            EXPECT_LT(differ, theirs * 0.45);
            // Outlines only: the inside of the "O" stays white.
            EXPECT_FALSE(s.Ink(6 + 15, 46 - 14));
            SelectObject(s.dc(), oldPen);
            DeleteObject(pen);
            SelectObject(s.dc(), old);
            DeleteObject(font);
        }
    }
}

// Checks where each line begins and how thick it is against the values in the font's own tables,
// scaled to 30 pixels.
TEST(GdiTextPathsTest, UnderlineAndStrikeoutLinesSitWhereTheFontSays) {
    // This command reads only the font and the height; the other numbers fill their places, and
    // there is no text.
    const auto out = testkit::RunPython(kOracle, {Request("lines", -30, 0, 0, 1, 1, 0, u"")});
    ASSERT_EQ(out.size(), 1u);
    int upos, usize, spos, ssize;
    ASSERT_EQ(std::sscanf(out[0].c_str(), "%d %d %d %d", &upos, &usize, &spos, &ssize), 4);
    // Round 0 tests the underline and round 1 the strikeout, each with the other turned off.
    for (int kind = 0; kind < 2; ++kind) {
        Section s(200, 60, 32);
        HFONT font = Font(-30, kind == 0, kind == 1);
        HGDIOBJ old = SelectObject(s.dc(), font);
        SetTextAlign(s.dc(), TA_BASELINE);
        // Two equal glyphs around a space put the middle of the space at the middle of the whole
        // text.
        const std::u16string text = u"_ _";
        SIZE size{};
        GetTextExtentPoint32W(s.dc(), text.c_str(), int(text.size()), &size);
        ASSERT_TRUE(TextOutW(s.dc(), 10, 40, text.c_str(), int(text.size())));
        // Font positions count upwards from the baseline and rows count downwards, hence the
        // subtraction: a position of -3 gives row 43, and 8 gives row 32.
        const int top = 40 - (kind == 0 ? upos : spos), rows = kind == 0 ? usize : ssize;
        // The middle of the space carries only the line.
        const int x = 10 + size.cx / 2;
        // Goes through the whole column, so a line that is too thick, or ink anywhere else in it,
        // fails too.
        for (int y = 0; y < 60; ++y) EXPECT_EQ(s.Ink(x, y), y >= top && y < top + rows) << kind << " row " << y;
        SelectObject(s.dc(), old);
        DeleteObject(font);
    }
}

// Rebuilds the line breaks with GetTextExtentPoint32W and compares their number with the height
// DrawTextW reports.
TEST(GdiTextPathsTest, WordBreakKeepsWordsWholeOnLinesThatFit) {
    Section s(300, 200, 32);
    HFONT font = Font(-16);
    HGDIOBJ old = SelectObject(s.dc(), font);
    const std::u16string text = u"one two three four five six seven eight";
    TEXTMETRICW tm{};
    GetTextMetricsW(s.dc(), &tm);
    SIZE word{};
    GetTextExtentPoint32W(s.dc(), u"three four", 10, &word);
    // Wide enough for "three four" with 2 pixels to spare; the same limit is used in the loop
    // below.
    RECT r{0, 0, word.cx + 2, 0};
    // DT_CALCRECT draws nothing: it returns the height and writes the size needed into r.
    const int height = DrawTextW(s.dc(), text.c_str(), int(text.size()), &r, DT_WORDBREAK | DT_CALCRECT);
    // "one two" | "three four" | "five six" | "seven" | "eight": each line the longest run of whole words.
    std::vector<std::u16string> expected;
    {
        std::u16string line;
        size_t i = 0;
        while (i < text.size()) {
            size_t end = text.find(u' ', i);
            if (end == std::u16string::npos) end = text.size();
            // Measures the line with the next word as one string, so the space between them counts
            // towards the width.
            const std::u16string w = text.substr(i, end - i), joined = line.empty() ? w : line + u" " + w;
            SIZE e{};
            GetTextExtentPoint32W(s.dc(), joined.c_str(), int(joined.size()), &e);
            // A line is ended only when it has a word already; a single word wider than the limit
            // would still get a line of its own.
            if (!line.empty() && e.cx > word.cx + 2) {
                expected.push_back(line);
                line = w;
            } else {
                line = joined;
            }
            // Steps over one space, which is enough because the text never has two in a row.
            i = end + 1;
        }
        // The loop stores a line only when the next word doesn't fit, so the last one is still
        // waiting here.
        expected.push_back(line);
    }
    EXPECT_GE(expected.size(), 4u);
    // Lines are tmHeight apart with no extra space between them.
    EXPECT_EQ(height, int(expected.size()) * tm.tmHeight);
    EXPECT_LE(r.right, word.cx + 2);
    // Without the flag the text stays on one line.
    RECT one{0, 0, word.cx + 2, 0};
    // The same narrow rectangle without DT_WORDBREAK: width alone must not cause a break.
    EXPECT_EQ(DrawTextW(s.dc(), text.c_str(), int(text.size()), &one, DT_CALCRECT), tm.tmHeight);
    SelectObject(s.dc(), old);
    DeleteObject(font);
}

} // namespace
