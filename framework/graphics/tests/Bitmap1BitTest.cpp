/*
 * Exercises a bitmap that packs one pixel per bit, from raw byte layout up to thickening and
 * thinning of shapes. Simple operations are checked against hand-worked byte values, and
 * byte-aligned copies against the same copy made in one-pixel columns. Growing and shrinking are
 * checked on seeded random cases against a Python model that applies the rule pixel by pixel. Rows
 * gives both sides one text form, so whole bitmaps compare as strings.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/text/ZTBitmap1Bit.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;

// Rows are joined by '/' with none after the last, so the model's split('/') yields exactly one
// entry per row. The text holds no spaces, which lets a whole bitmap travel as one field of an
// input line.
std::string Rows(const ZTBitmap1Bit& b) {
    std::string s;
    for (int32_t y = 0; y < b.GetHeight(); ++y) {
        for (int32_t x = 0; x < b.GetWidth(); ++x) s += b.GetPixel(x, y) ? '1' : '0';
        s += y + 1 < b.GetHeight() ? "/" : "";
    }
    return s;
}

TEST(Bitmap1BitTest, AllocationFillsClearsAndAlignment) {
    ZTBitmap1Bit b;
    EXPECT_EQ(b.GetRowBytes(), 0);
    b.Allocate(9, 3);
    // Nine pixels need two bytes, so three rows take the six bytes checked below.
    EXPECT_EQ(b.GetRowBytes(), 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.GetBits()[i], 0);

    b.Allocate(24, 2);
    b.FillRect(0, 0, 16, 2);
    EXPECT_EQ(b.GetBits()[0], 0xFF);
    EXPECT_EQ(b.GetBits()[1], 0xFF);
    EXPECT_EQ(b.GetBits()[2], 0x00);
    // The right and bottom bounds are exclusive and the leftmost pixel is the highest bit:
    // clearing columns 3 and 4 removes 0x10 and 0x08 from 0xFF, leaving 0xE7.
    b.ClearRect(3, 0, 5, 1);
    EXPECT_EQ(b.GetBits()[0], 0xE7);
    EXPECT_EQ(b.GetBits()[3], 0xFF);  // the second row untouched
    b.Allocate(24, 1);
    // Byte 0 held 0xE7 before the new Allocate, so reading 0x0F here also shows that allocating
    // again starts from clear bits.
    b.FillRect(4, 0, 12, 1);
    EXPECT_EQ(b.GetBits()[0], 0x0F);
    EXPECT_EQ(b.GetBits()[1], 0xF0);
    // Columns 13 to 15 add 0x07 to the 0xF0 already there, while column 12 stays clear; columns 16
    // to 21 give 0xFC.
    b.FillRect(13, 0, 22, 1);
    EXPECT_EQ(b.GetBits()[1], 0xF7);
    EXPECT_EQ(b.GetBits()[2], 0xFC);

    int32_t l = 3, r = 9;
    // The span is changed in place and only widens: the left end rounds down to a multiple of 8,
    // the right end up. A span already on byte bounds keeps its values.
    ZTBitmap1Bit::AlignSpanToBytes(l, r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 16);
    l = 8, r = 16;
    ZTBitmap1Bit::AlignSpanToBytes(l, r);
    EXPECT_EQ(l, 8);
    EXPECT_EQ(r, 16);
}

// Sizes whose byte count passes what a buffer can hold (2^31 - 1), or whose 32-bit product wraps, are
// refused and leave an empty bitmap; the greatest size that fits is still made.
TEST(Bitmap1BitTest, SizesPastTheBufferLimitAreRefused) {
    const struct {
        int32_t width, height;
        bool made;
    } cases[] = {
        {1 << 20, 1 << 16, false},       // 2^33 bytes: wraps to 0 in 32 bits
        {1 << 20, (1 << 14) + 1, false}, // wraps to 131072 bytes
        {0x7FFFFFFF, 9, false},
        {-5, 4, false},
        {8, -1, false},
        {8 * 4096, 4096, true},
        {9, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ZTBitmap1Bit b;
        // Starting from a live 4 x 4 bitmap means a refused size has to discard the old contents;
        // a fresh object would report zeros anyway.
        b.Allocate(4, 4);
        b.Allocate(c.width, c.height);
        if (c.made) {
            EXPECT_EQ(b.GetWidth(), c.width);
            EXPECT_EQ(b.GetHeight(), c.height);
            ASSERT_NE(b.GetBits(), nullptr);
            // Touching the last pixel of the last row reaches the far end of the buffer.
            b.FillRect(c.width - 1, c.height - 1, c.width, c.height);
            EXPECT_TRUE(b.GetPixel(c.width - 1, c.height - 1));
        } else {
            EXPECT_EQ(b.GetWidth(), 0);
            EXPECT_EQ(b.GetHeight(), 0);
            EXPECT_EQ(b.GetRowBytes(), 0);
        }
    }
}

TEST(Bitmap1BitTest, ByteAlignedCopiesEqualBitCopies) {
    std::mt19937 random(7);
    ZTBitmap1Bit source;
    source.Allocate(40, 12);
    // A width of 40 is exactly five bytes per row, so random bytes fill the pixels and leave no
    // padding bits.
    for (int i = 0; i < 40 * 12 / 8; ++i) source.GetBits()[i] = uint8_t(random());
    ZTBitmap1Bit fast, slow;
    fast.Allocate(48, 16);
    slow.Allocate(48, 16);
    // Target column 8, width 24 and source column 16 are all multiples of 8, so whole bytes line
    // up on both sides.
    fast.CopyRect(8, 2, 24, 9, source, 16, 1);
    // The same copy through the bit path: copied one column at a time.
    for (int x = 0; x < 24; ++x) slow.CopyRect(8 + x, 2, 1, 9, source, 16 + x, 1);
    // Comparing the full bitmaps also catches bits written outside the copied rectangle; the check
    // against the source below catches both routes being wrong in the same way.
    EXPECT_EQ(Rows(fast), Rows(slow));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 24; ++x) ASSERT_EQ(fast.GetPixel(8 + x, 2 + y), source.GetPixel(16 + x, 1 + y));
    // Clipped: a copy hanging over the left and top edges lands inside.
    ZTBitmap1Bit clipped;
    clipped.Allocate(16, 4);
    // Clipping must shift the source start as well: target columns -3 to 6 keep only 0 to 6, and
    // target pixel (0, 0) comes from source pixel (3, 1).
    clipped.CopyRect(-3, -1, 10, 3, source, 0, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(clipped.GetPixel(x, y), source.GetPixel(x + 3, y + 1));
}

// The model: the Part's stamp rule over a plain grid, with the profile table of the Part's examples.
const char* const kModel = R"PY(
import sys
PROFILES = {1: [1, 1, 1], 2: [2] * 5, 3: [3] * 7, 4: [3, 4, 4, 4, 4, 4, 4, 4, 3],
            5: [3, 4, 5, 5, 5, 5, 5, 5, 5, 4, 3], 8: [4, 5, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 7, 6, 5, 4]}
for line in sys.stdin:
    W, H, sw, sh, a, grow, rl, rt, rr, rb, dx, dy, rnd, cl, ct, cr, cb, dst, src = line.split()
    W, H, sw, sh, a, grow, rl, rt, rr, rb, dx, dy, rnd, cl, ct, cr, cb = map(int, (W, H, sw, sh, a, grow, rl, rt, rr, rb, dx, dy, rnd, cl, ct, cr, cb))
    d = [[c == '1' for c in row] for row in dst.split('/')]
    s = [[c == '1' for c in row] for row in src.split('/')]
    cl, ct, cr, cb = max(cl, 0), max(ct, 0), min(cr, W), min(cb, H)
    if cl >= cr or ct >= cb:
        print(dst); continue
    rl, rt, rr, rb = max(rl, cl), max(rt, ct), min(rr, cr), min(rb, cb)
    if rl >= rr or rt >= rb:
        print(dst); continue
    # rows of the source are padded to whole bytes: bits past its width are clear
    for y in range(rt, rb):
        for x in range(rl, rr):
            sx, sy = x - dx, y - dy
            if 0 <= sx < (sw + 7) // 8 * 8 and 0 <= sy < sh:
                d[y][x] = sx < sw and s[sy][sx]
    if a > 0:
        ink = lambda x, y: 0 <= x < sw and 0 <= y < sh and s[y][x]
        inside = lambda x, y: 0 <= x < sw and 0 <= y < sh
        l, t, r, b = max(rl, dx) - 1, max(rt, dy) - 1, min(rr, dx + sw) + 1, min(rb, dy + sh) + 1
        if grow:
            l, t, r, b = max(l, cl), max(t, ct), min(r, cr), min(b, cb)
        for Y in range(t, b):
            for X in range(l, r):
                sx, sy = X - dx, Y - dy
                me = ink(sx, sy)
                if me != bool(grow): continue
                e = lambda nx, ny: inside(nx, ny) and ink(nx, ny) != me
                L, R, U, D = e(sx - 1, sy), e(sx + 1, sy), e(sx, sy - 1), e(sx, sy + 1)
                n = L + R + U + D
                if n == 0: continue
                x0, x1 = max(X - a if L else X, cl), min(X + a if R else X, cr - 1)
                y0, y1 = max(Y - a if U else Y, ct), min(Y + a if D else Y, cb - 1)
                for y in range(y0, y1 + 1):
                    f, to = x0, x1
                    if rnd and n >= 2:
                        h = PROFILES[a][a + y - Y]
                        f, to = max(f, X - h), min(to, X + h)
                    for x in range(f, to + 1):
                        d[y][x] = bool(grow)
    print('/'.join(''.join('1' if v else '0' for v in row) for row in d))
    sys.stdout.flush()
)PY";

// All cases are built first, then answered by one call to the model, and only then run through
// CopyAndGrow. The fixed seed repeats the same cases on every run.
TEST(Bitmap1BitTest, GrowingAndShrinkingAgreeWithTheModel) {
    std::mt19937 random(11);
    struct Run {
        ZTBitmap1Bit dst, src;
        int32_t a, grow, round, dx, dy;
        SRect rect, clip;
    };
    std::vector<Run> runs(160);
    std::vector<std::string> lines;
    // Every nonzero radius here needs an entry in the model's PROFILES table, which is indexed by
    // radius for rounded corners; 0 makes the model stop after the plain copy.
    const int radii[] = {0, 1, 2, 3, 4, 5, 8};
    for (size_t i = 0; i < runs.size(); ++i) {
        Run& r = runs[i];
        const int W = 20 + int(random() % 20), H = 16 + int(random() % 16), sw = 5 + int(random() % 20),
                  sh = 4 + int(random() % 14);
        r.dst.Allocate(W, H);
        // Source widths are often not multiples of 8, which matters because the copy covers
        // padding too: with a width of 5, columns 5 to 7 clear the target pixels under them.
        r.src.Allocate(sw, sh);
        const int density = 1 + int(random() % 3);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                if (random() % 4 < unsigned(density)) r.src.FillRect(x, y, x + 1, y + 1);
        // Scattered ink in the target shows whether pixels outside the copied area survive and
        // whether clear source pixels overwrite set ones.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (random() % 5 == 0) r.dst.FillRect(x, y, x + 1, y + 1);
        r.a = radii[random() % 7];
        r.grow = int(random() % 2);
        r.round = int(random() % 2);
        r.dx = int(random() % 12) - 3;
        r.dy = int(random() % 10) - 3;
        // The rectangle and the clip may both reach past the bitmap's edges, so the limits have to
        // be intersected with its size.
        r.rect = SRect{int(random() % 8) - 2, int(random() % 6) - 2, W - int(random() % 6), H - int(random() % 5) + 2};
        r.clip = SRect{int(random() % 6) - 2, int(random() % 6) - 2, W - int(random() % 8) + 3, H - int(random() % 6)};
        std::ostringstream line;
        // The field order must match the names unpacked in the model's loop. The target's rows are
        // captured here, before CopyAndGrow changes them.
        line << W << ' ' << H << ' ' << sw << ' ' << sh << ' ' << r.a << ' ' << r.grow << ' ' << r.rect.left << ' '
             << r.rect.top << ' ' << r.rect.right << ' ' << r.rect.bottom << ' ' << r.dx << ' ' << r.dy << ' ' << r.round
             << ' ' << r.clip.left << ' ' << r.clip.top << ' ' << r.clip.right << ' ' << r.clip.bottom << ' '
             << Rows(r.dst) << ' ' << Rows(r.src);
        lines.push_back(line.str());
    }
    // The model copies first, then stamps a block around each source edge pixel, stretched by the
    // radius only towards sides where the neighbour differs. It decides from the untouched source,
    // so the order of stamps cannot alter the result.
    auto answers = testkit::RunPython(kModel, lines);
    ASSERT_EQ(answers.size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        Run& r = runs[i];
        r.dst.CopyAndGrow(r.src, r.a, r.grow, r.rect, r.dx, r.dy, r.round, r.clip);
        // The input line is printed on failure so that the single case can be fed to the model
        // again.
        ASSERT_EQ(Rows(r.dst), answers[i]) << lines[i];
    }
}

// With radius 2 the pixel at (4, 4) must fill columns and rows 2 to 6. Rounding changes nothing
// here, since the model's profile for radius 2 is 2 in all five rows.
TEST(Bitmap1BitTest, OnePixelGrowsIntoASquareInBothModes) {
    for (int32_t round : {0, 1}) {
        ZTBitmap1Bit source, target;
        source.Allocate(9, 9);
        source.FillRect(4, 4, 5, 5);
        target.Allocate(9, 9);
        target.CopyAndGrow(source, 2, 1, SRect{0, 0, 9, 9}, 0, 0, round, SRect{0, 0, 9, 9});
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(target.GetPixel(x, y), x >= 2 && x <= 6 && y >= 2 && y <= 6) << x << "," << y << " " << round;
    }
}

} // namespace
