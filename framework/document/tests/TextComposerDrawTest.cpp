// The composer's drawing stage: an image kept up by incremental drawing through 100 random edits equals
// the full drawing of the final text on every kind of target, and the pixel writers' cases.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "framework/document/tests/ComposerTestKit.h"
#include "framework/graphics/text/ZTFontMeasuring.h"
#include "testkit/PythonOracle.h"
#include "framework/graphics/text/ZTBitmap.h"
#include "framework/graphics/text/ZTBitmap1Bit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace composertest {
namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ComposerDrawTest : public ComposerTest {};

// Every byte of every block-held pixel: alpha, then the colour plane's bytes.
std::vector<uint8_t> Bytes(ZTVOffscreen& image) {
    std::vector<uint8_t> out;
    ZTVOffscreenAccessor a(&image);
    // A failed lock gives an empty vector. Compared with a filled one it counts as different, and
    // if both are empty the ink count in the incremental test still fails.
    if (!a.LockAll(0)) return out;
    const int32_t depth = image.GetChannelDepth();
    // The order's bits tell the colour plane: 33 has 0x20 set and gives three channels, 17 has
    // 0x10 and gives one, and 1 and 0 give none.
    const int32_t colours = (image.GetChannelOrder() & 0x20) ? 3 : (image.GetChannelOrder() & 0x10) ? 1 : 0;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            if (!a.PixelAddress(x, y) || !a.AlphaAddress()) {
                // Zeros stand in for the whole pixel, so each later pixel keeps its position and
                // two images of one kind stay comparable byte by byte.
                out.insert(out.end(), size_t(depth * (1 + colours)), 0);
                continue;
            }
            const uint8_t* alpha = a.AlphaAddress();
            // All bytes of the sample are looked at, since at two bytes a channel a small coverage
            // can have one byte zero and the other not.
            out.insert(out.end(), alpha, alpha + depth);
            // A pixel without coverage keeps whatever colour a clear left.
            const bool covered = std::any_of(alpha, alpha + depth, [](uint8_t b) { return b != 0; });
            const uint8_t* c = a.ColorAddress();
            for (int32_t i = 0; i < colours * depth; ++i) out.push_back(covered && c ? c[i] : 0);
        }
    return out;
}

size_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Vectors of different size cannot be compared by position; the largest size_t stands for that
    // and never passes for 0 differences.
    if (a.size() != b.size()) return size_t(-1);
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// An order of 0 stands for the two-level image, for which the depth is not used when the target is
// made.
struct TargetKind {
    const char* name;
    int32_t order, depth;
};

std::shared_ptr<ZTVOffscreen> Target(const TargetKind& kind, int32_t w, int32_t h) {
    auto image = ZTVOffscreen::Create();
    if (kind.order == 0) image->InitGray1Bit(w, h);
    else image->InitKind(w, h, kind.depth, kind.order);
    return image;
}

} // namespace

// Each step makes one random edit, then synchronises, lays out and draws into the same image,
// which is not cleared in between. Ink left behind at an old place, or a character wrongly taken
// as already drawn, therefore stays in the image and shows up in the comparison at the end.
TEST_F(ComposerDrawTest, IncrementalDrawingEqualsAFreshFullDrawing) {
    const TargetKind kinds[] = {{"colour 8", 33, 1}, {"colour 16", 33, 2}, {"gray 8", 17, 1},
                                {"gray 16", 17, 2},  {"alpha 8", 1, 1},    {"two-level", 0, 1}};
    constexpr int32_t W = 700, H = 520;
    for (const TargetKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        input = MakeInput();
        // Seeded anew for each kind, so all targets go through the same edits and a failure on one
        // kind can be set against the others.
        std::mt19937 random(4242);
        // Needs n of at least 1, as it divides by n; hence the checks for an empty text before the
        // calls.
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        // CR and LF are separate entries, so edits can create a pair, split one or leave either
        // alone.
        const std::u16string alphabet = u"AB\u3042\u30441\u3001\u300C\r\n ";
        SetText(u"AB\u3042\nBA");
        // Lives through all the steps, since its words carry the images and drawn marks that
        // incremental drawing relies on.
        ZTQVText composer;
        auto kept = Target(kind, W, H);
        for (int step = 0; step < 100; ++step) {
            ZTRichString& rich = Rich();
            const int32_t n = rich.GetLength();
            auto someRange = [&] {
                const int32_t start = n ? pick(n) : 0;
                // Start and length, kept inside the text: with 10 characters and start 8, min(6,
                // 2) allows a length of 1 or 2. An empty text gives {0, 0}.
                return SRange{start, n ? 1 + pick(std::max(1, std::min(6, n - start))) : 0};
            };
            switch (pick(9)) {
            case 0:
            case 1:
            case 2: {
                std::u16string text;
                for (int k = 1 + pick(3); k > 0; --k) text += alphabet.substr(size_t(pick(int(alphabet.size()))), 1);
                // Growth stops at 60 characters. At most 3 are added at a time, so the text never
                // exceeds 62. The position may be n, which appends.
                if (rich.GetLength() < 60) rich.InsertText(n ? pick(n + 1) : 0, ZTString(text));
                break;
            }
            case 3:
                if (n) rich.DeleteText(someRange());
                break;
            case 4: {
                SRichCharacterAttributes r;
                // Two low flag bits at random, with kColorSet always added so that the random red
                // counts as given.
                r.flags = uint16_t(pick(4) | SRichCharacterAttributes::kColorSet);
                r.red = uint16_t(pick(65536));
                if (n) rich.SetCharacterAttributesRun(someRange(), 0, r);
                break;
            }
            case 5:
                if (n) rich.SetUnderlineRun(someRange(), 0, pick(2));
                if (n) rich.SetShortValue14Run(someRange(), 0, pick(3));
                break;
            case 6:
                // One draw in four has an empty ruby text, so a ruby is also set with nothing to
                // show.
                if (n) rich.SetRichRubyRun(someRange(), 0, Ruby(pick(4) ? u"xy" : u"", pick(4), 4 * pick(4), 50));
                break;
            case 7:
                FlipDirection(*input, pick(3));
                break;
            default:
                if (n) rich.SetCharacterSpacingRun(someRange(), 0, double(pick(9) - 4));
                break;
            }
            Sync(composer);
            SRect bounds{}, full{};
            composer.Layout(bounds, full);
            // The last argument is 0 here and 1 for the full drawing below.
            composer.Draw(kept, 0, 0, 0);
        }
        // The full drawing of the same laid-out text: every image dropped (the measures kept) and drawn
        // anew on a cleared target. A composer synchronised afresh is not the oracle here: after such
        // edits it lays the text out a little differently, which is the layout's matter (see the note).
        ZTQVText& fresh = composer;
        for (auto& w : fresh.words) w->image.reset();
        for (auto& r : fresh.rubies) r->image.reset();
        auto redrawn = Target(kind, W, H);
        ASSERT_TRUE(fresh.Draw(redrawn, 0, 0, 1));
        // Guards against random deletions leaving almost no text, where the comparison would prove
        // little.
        EXPECT_GT(fresh.words.size(), 15u);
        const auto a = Bytes(*kept), b = Bytes(*redrawn);
        EXPECT_EQ(Differing(a, b), 0u) << "bytes differing between the kept and the fresh drawing";
        EXPECT_GT(std::count_if(b.begin(), b.end(), [](uint8_t v) { return v != 0; }), 500) << "the text has ink";
    }
}

TEST_F(ComposerDrawTest, AComposerWithoutCharactersDrawsNothing) {
    ZTQVText composer;
    auto target = Target({"colour 8", 33, 1}, 64, 64);
    // The composer was never synchronised, so it has no words. Draw reports that with false, and
    // the target must not get any data either.
    EXPECT_FALSE(composer.Draw(target, 0, 0, 0));
    SRect data{};
    EXPECT_FALSE(target->GetDataBounds(data));
}

// The words alternate between letters and breaks, so 0, 2 and 4 are the letters of the three
// lines. The same composer and target serve all spacings: the third letter has to lose its image
// and its old ink when it goes past the cut-off, and get both back when it returns.
TEST_F(ComposerDrawTest, CharactersPastTheLayoutsCutOffGetNoImage) {
    // Three lines of 20 pixels; the spacing before the third moves it from y 40 to past the 10000 cut-off.
    input = MakeInput(0, 20);
    SetText(u"A\nA\nA");
    ZTQVText composer;
    Sync(composer);
    auto target = Target({"colour 8", 33, 1}, 64, 64);
    SRect bounds{}, full{};
    const auto draw = [&](double spacing) {
        // Written straight into the composer's table for the third line after the only Sync; the
        // Layout that follows reads it.
        composer.lineSpacing[2] = spacing;
        // A failing ASSERT only leaves this lambda; the test itself goes on.
        ASSERT_EQ(composer.Layout(bounds, full), 1);
        ASSERT_TRUE(composer.Draw(target, 0, 0, 0));
    };
    // Whether the 20-pixel line from top holds any coverage.
    const auto inked = [&](int32_t top) {
        ZTVOffscreenAccessor a(target.get());
        if (!a.LockAll(0)) return false;
        for (int32_t y = top; y < top + 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                if (a.PixelAddress(x, y) && a.AlphaAddress() && *a.AlphaAddress()) return true;
        return false;
    };
    draw(0);
    for (int32_t word : {0, 2, 4}) EXPECT_TRUE(composer.words[size_t(word)]->image) << word;
    EXPECT_TRUE(inked(40));
    // The third line starts at 40, so 9960 puts it at exactly 10000: the limit itself already
    // counts as past.
    for (double spacing : {12000.0, 9960.0, 20000.0}) {
        draw(spacing);
        EXPECT_TRUE(composer.words[0]->image) << spacing;
        EXPECT_TRUE(composer.words[2]->image) << spacing;
        EXPECT_FALSE(composer.words[4]->image) << spacing << ": past the cut-off";
        EXPECT_TRUE(inked(0)) << spacing;
        EXPECT_FALSE(inked(40)) << spacing << ": its old place is cleared";
    }
    draw(0);
    EXPECT_TRUE(composer.words[4]->image) << "back inside";
    EXPECT_TRUE(inked(40));
}

// At scale 4 each block of 4 x 4 bits becomes one coverage byte, ink * 255 / 16 rounded down, so
// 16 bits give 255 and 8 bits give 127 from 127.5. At scale 1 each bit becomes 255 or 0.
TEST(ComposerPixelsTest, CoverageImagesReduceFourByFourBlocks) {
    ZTBitmap1Bit full;
    full.Allocate(8, 8);
    full.FillRect(0, 0, 8, 8);
    auto image = CoverageFromBitmap1Bit(full, 8, 8, 4.0);
    ASSERT_EQ(image->GetWidth(), 2);
    ASSERT_EQ(image->GetHeight(), 2);
    EXPECT_EQ(*image->PixelAddress(1, 1), 255);
    ZTBitmap1Bit half;
    half.Allocate(6, 4);
    // Right and bottom are excluded, so columns 0, 1, 4 and 5 get ink. At scale 4 the last two lie
    // in an incomplete block and are dropped.
    half.FillRect(0, 0, 2, 4);
    half.FillRect(4, 0, 6, 4);
    auto narrow = CoverageFromBitmap1Bit(half, 6, 4, 4.0);
    ASSERT_EQ(narrow->GetWidth(), 1) << "only whole blocks: the first four columns";
    EXPECT_EQ(*narrow->PixelAddress(0, 0), 127) << "8 ink bits of 16";
    auto plain = CoverageFromBitmap1Bit(half, 6, 4, 1.0);
    ASSERT_EQ(plain->GetWidth(), 6);
    EXPECT_EQ(*plain->PixelAddress(1, 2), 255);
    EXPECT_EQ(*plain->PixelAddress(2, 2), 0);
}

// Draws a glyph at four times its size as one-bit ink, reduces it, and compares each coverage byte
// with a reduction done in Python from FreeType's own monochrome rendering.
TEST_F(ComposerDrawTest, GlyphImagesAtScaleFourAreTheFourByFourReductionOfFreeTypesOneBitGlyphs) {
    struct Case {
        const char* file;
        const char16_t* face;
        char16_t unit;
    } cases[] = {{testkit::kDejaVuSansFile, u"DejaVu Sans", u'g'},
                 {testkit::kDejaVuSansFile, u"DejaVu Sans", u'A'},
                 {testkit::kIpaGothicFile, u"IPAGothic", u'\u3042'}};
    // Width and height are multiples of the scale, 80 x 96 bits for 20 x 24 pixels, so no block is
    // incomplete and the script's reshape into blocks works out.
    constexpr int32_t kSize = 13, kScale = 4, kWidth = 4 * 20, kHeight = 4 * 24;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(int(c.unit)));
        // 13 * 4 = 52 points at 72 dpi are 52 pixels, the size the script sets in FreeType.
        const ZTFont font(ZTString(c.face), kSize * kScale, 0, 72);
        ZTBitmap1Bit bitmap;
        bitmap.Allocate(kWidth, kHeight);
        // The cell starts at (4, 4), which keeps ink reaching a little left of or above it inside
        // the bitmap. The script adds the same 4.
        font.RasterizeGlyph(bitmap, &c.unit, 1, SPoint{4, 4}, SSize{kWidth, kHeight});
        auto image = CoverageFromBitmap1Bit(bitmap, kWidth, kHeight, kScale);
        ASSERT_EQ(image->GetWidth(), kWidth / kScale);
        ASSERT_EQ(image->GetHeight(), kHeight / kScale);
        // Row by row with a comma after each value, exactly as the script prints its flattened
        // array.
        std::string got;
        for (int32_t y = 0; y < image->GetHeight(); ++y)
            for (int32_t x = 0; x < image->GetWidth(); ++x) got += std::to_string(*image->PixelAddress(x, y)) + ",";
        SFontLineMetrics metrics;
        // FreeType places a glyph from the baseline and RasterizeGlyph from the top of the cell;
        // the ascent is what the script needs to turn one into the other.
        font.GetLineMetrics(metrics);
        const auto out = testkit::RunPython(R"PY(
import freetype, numpy
path, unit, size, ascent, w, h = input().split()
size, ascent, w, h = int(size), int(ascent), int(w), int(h)
f = freetype.Face(path); f.set_char_size(0, size * 64, 72, 72)
f.load_char(chr(int(unit)), freetype.FT_LOAD_NO_HINTING | freetype.FT_LOAD_NO_BITMAP)
f.glyph.render(freetype.FT_RENDER_MODE_MONO)
b = f.glyph.bitmap
ink = numpy.zeros((h, w), dtype=numpy.int64)
for r in range(b.rows):
    for c in range(b.width):
        if b.buffer[r * b.pitch + (c >> 3)] & (0x80 >> (c & 7)):
            x, y = 4 + f.glyph.bitmap_left + c, 4 + ascent - f.glyph.bitmap_top + r
            if 0 <= x < w and 0 <= y < h: ink[y, x] = 1
blocks = ink.reshape(h // 4, 4, w // 4, 4).sum(axis=(1, 3)) * 255 // 16
print(''.join(str(v) + ',' for v in blocks.flatten()))
)PY", {std::string(c.file) + " " + std::to_string(int(c.unit)) + " " + std::to_string(kSize * kScale) + " " +
        std::to_string(int(metrics.ascent)) + " " + std::to_string(kWidth) + " " + std::to_string(kHeight)});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(got, out[0]);
        // Two blank images would also be equal, so at least one value has to be something other
        // than 0.
        EXPECT_NE(got.find_first_not_of("0,"), std::string::npos) << "some ink";
    }
}

TEST(ComposerPixelsTest, BandsGlyphsAndTargetsFollowTheirRules) {
    // A band from 2.25 to 4.5 covers row 2 with 191, row 3 with 255 and row 4 with 127.
    auto alpha = ZTVOffscreen::Create();
    alpha->InitKind(10, 10, 1, 33);
    // Coverage is the part of a row inside the band, rounded down: row 2 has 0.75 * 255 = 191.25
    // and row 4 has 0.5 * 255 = 127.5. The all-zero rectangle does not clip the band away.
    DrawLineBand(1, 5, 2.25, 4.5, SRect{0, 0, 0, 0}, *alpha, ZTRGBColor(uint8_t(200), uint8_t(0), uint8_t(0)));
    ZTVOffscreenAccessor a(alpha.get());
    ASSERT_TRUE(a.LockAll(0));
    const int32_t rows[] = {0, 0, 191, 255, 127, 0};
    for (int32_t r = 0; r < 6; ++r) {
        ASSERT_TRUE(a.PixelAddress(3, r));
        EXPECT_EQ(a.AlphaAddress() ? *a.AlphaAddress() : 0, rows[r]) << "row " << r;
    }
    ASSERT_TRUE(a.PixelAddress(5, 3));
    EXPECT_EQ(*a.AlphaAddress(), 255) << "x1 is included";
    // The colour bytes run blue, green, red, so index 2 is red.
    EXPECT_EQ(a.ColorAddress()[2], 200);
    a.Unlock();

    // Two overlapping glyphs: the later colour, the saturated sum of coverage; per target kind.
    ZTBitmap mask;
    // Masks placed at (2, 2) and (4, 4) share columns and rows 4 and 5. Pixel (5, 5) therefore
    // shows the overlap, and (2, 2) the first glyph alone.
    mask.InitAlpha8(4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) *mask.PixelAddress(x, y) = 200;
    const ZTRGBColor red(uint8_t(255), uint8_t(10), uint8_t(20)), blue(uint8_t(5), uint8_t(6), uint8_t(250));
    const struct {
        int32_t order, depth;
        bool twoLevel;
        uint32_t alpha;
        // The first colour channel: blue for order 33, where 250 becomes 0xFAFA at two bytes by
        // repeating the byte, and the single gray for order 17, which is the later colour's red,
        // 5.
        uint32_t channel0;
    } cases[] = {{33, 1, false, 255, 250}, {33, 2, false, 0xFFFF, 0xFAFA}, {17, 1, false, 255, 5},
                 {17, 2, false, 0xFFFF, 0x0505}, {1, 1, false, 255, 0},      {0, 1, true, 255, 0}};
    for (const auto& c : cases) {
        auto target = ZTVOffscreen::Create();
        if (c.twoLevel) target->InitGray1Bit(10, 10);
        else target->InitKind(10, 10, c.depth, c.order);
        DrawCoverageMask(*target, 2, 2, mask, red, SRect{0, 0, 4, 4});
        DrawCoverageMask(*target, 4, 4, mask, blue, SRect{0, 0, 4, 4});
        ZTVOffscreenAccessor t(target.get());
        ASSERT_TRUE(t.LockAll(0));
        ASSERT_TRUE(t.PixelAddress(5, 5));
        ASSERT_TRUE(t.AlphaAddress());
        const uint8_t* px = t.AlphaAddress();
        // At two bytes a channel the sample is read as one 16-bit number in the machine's byte
        // order.
        const uint32_t got = c.depth == 1 ? *px : *reinterpret_cast<const uint16_t*>(px);
        if (c.twoLevel) EXPECT_NE(got, 0u) << "two-level: any coverage is full";
        else EXPECT_EQ(got, c.alpha) << c.order << "/" << c.depth << ": 200 + 200 saturates";
        // Only orders with a gray or colour bit have a colour plane to look at; alpha-only and
        // two-level targets are skipped.
        if (c.order & 0x30) {
            const uint8_t* col = t.ColorAddress();
            ASSERT_TRUE(col);
            const uint32_t v = c.depth == 1 ? *col : *reinterpret_cast<const uint16_t*>(col);
            EXPECT_EQ(v, c.channel0) << c.order << "/" << c.depth << ": the later colour (gray takes red)";
        }
        ASSERT_TRUE(t.PixelAddress(2, 2));
        if (!c.twoLevel) {
            const uint32_t first = c.depth == 1 ? *t.AlphaAddress() : *reinterpret_cast<const uint16_t*>(t.AlphaAddress());
            // At two bytes coverage is multiplied by 256, so 200 is 51200 and not the repeated
            // byte 0xC8C8. Two such glyphs add up to 102400, which saturates at 0xFFFF.
            EXPECT_EQ(first, c.depth == 1 ? 200u : 200u * 256u) << "one glyph alone";
        }
    }
}

} // namespace composertest

namespace composertest {

// Place compares the new rectangle with the stored one. The last argument forces a redraw even
// when nothing moved. The steps build on each other, so their order matters.
TEST(ComposerPlacementTest, PlacementKeepsOrClearsTheDrawnMark) {
    ZTQVTextWord word;
    word.Place(5, 5, true);
    EXPECT_EQ(word.placedRect, (SRect{0, 0, 0, 0})) << "without an image nothing happens";
    word.image = std::make_shared<ZTBitmap>();
    word.image->InitAlpha8(4, 3);
    // Place subtracts the image offsets: (10 - 1, 20 - 2) is the corner (9, 18), and the 4 x 3
    // image ends at (13, 21).
    word.imageOffsetX = 1;
    word.imageOffsetY = 2;
    word.Place(10, 20, true);
    EXPECT_EQ(word.placedRect, (SRect{9, 18, 13, 21}));
    word.drawn = 1;
    word.Place(10, 20, false);
    EXPECT_EQ(word.drawn, 1) << "a drawn character at its place is left alone";
    // The move by 2 pixels clears the mark although nothing is forced, and the old rectangle is
    // kept because its ink has to be replaced.
    word.Place(12, 20, false);
    EXPECT_EQ(word.drawn, 0) << "moved: drawn again";
    EXPECT_EQ(word.previousRect, (SRect{9, 18, 13, 21})) << "its old place is refreshed";
    word.drawn = 1;
    word.Place(12, 20, true);
    EXPECT_EQ(word.drawn, 0) << "forced";
    EXPECT_EQ(word.previousRect, (SRect{0, 0, 0, 0})) << "forced in place: nothing to refresh";

    word.faceName = ZTString("QvSquare");
    // The used face is stored only when it differs from the word's own, so an empty name means
    // that no fallback took place.
    word.SetFaceUsed(ZTString("IPAGothic"));
    EXPECT_EQ(word.faceNameUsed.GetLength(), 9);
    word.SetFaceUsed(ZTString("QvSquare"));
    EXPECT_EQ(word.faceNameUsed.GetLength(), 0) << "the word's own face empties it";

    // A character without image is neither drawn nor marked; without a target it is only marked.
    ZTQVText composer;
    ZTQVTextWord bare;
    bare.DrawImage(composer, nullptr, 1, 1, ZTRGBColor(), SRect{0, 0, 0, 0});
    EXPECT_EQ(bare.drawn, 0);
    // Here the position is the image's corner itself, with no offsets subtracted, so the 4 x 3
    // image at (30, 40) ends at (34, 43).
    word.DrawImage(composer, nullptr, 30, 40, ZTRGBColor(), SRect{0, 0, 0, 0});
    EXPECT_EQ(word.drawn, 1);
    EXPECT_EQ(word.placedRect, (SRect{30, 40, 34, 43}));
}

} // namespace composertest
