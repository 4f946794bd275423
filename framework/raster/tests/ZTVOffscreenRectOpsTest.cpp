// Fill, clear and copy of tiled images against a plain per-pixel model, over random rectangles that cross
// block edges, for every channel layout and the one-bit images.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <thread>

#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/tests/ImageTestKit.h"

using namespace Zantor;
using imagetest::ImageTest;

namespace {

// Three by three blocks, the last column 600 - 512 = 88 pixels wide and the last row 530 - 512 =
// 18 high, so partial blocks take part in the random rounds.
constexpr int32_t kWidth = 600, kHeight = 530;

struct Layout {
    int32_t order, bytes;  // bytes 0: one bit a channel
};

// Each test below that loops over this table keeps one generator running through it, so adding or
// moving an entry changes the random content and rectangles of the entries after it.
const Layout kLayouts[] = {{1, 1},  {1, 2},  {1, 4},  {17, 1}, {17, 2}, {17, 4}, {33, 1},
                           {33, 2}, {33, 4}, {65, 1}, {65, 2}, {65, 4}, {1, 0},  {17, 0}};

// Alpha is counted: order 17 has one value beside it, orders 33 and 65 have four.
int32_t Channels(int32_t order) { return order == 1 ? 1 : order == 17 ? 2 : 5; }

// The image as plain values: per block whether it holds data, per pixel alpha and colour channels at the
// depth the accessor shows.
struct Model {
    // For one-bit images bytes is 1, since the accessor shows their bits as bytes; oneBit keeps
    // the difference, and Quantise applies it.
    int32_t order = 1, bytes = 1;
    bool oneBit = false;
    int32_t width = kWidth, height = kHeight, across = 3;
    // Kept apart from the values because a block without data and a block holding only initial
    // values read alike, yet Matches has to tell them apart.
    std::vector<bool> present;
    std::vector<uint32_t> values;
    ZTVInitColorData init;

    Model(Layout l, int32_t w, int32_t h)
        : order(l.order), bytes(l.bytes ? l.bytes : 1), oneBit(l.bytes == 0), width(w), height(h),
          across((w + 255) / 256), present(size_t(across * ((h + 255) / 256)), false),
          values(size_t(w) * size_t(h) * size_t(Channels(l.order)), 0) {}

    int32_t Count() const { return Channels(order); }
    uint32_t Full() const { return bytes == 1 ? 0xFFu : bytes == 2 ? 0xFFFFu : 0xFFFFFFFFu; }
    // Takes the top bits of a full-scale value: 0x80123456 becomes 0x80 at one byte and 0x8012 at
    // two.
    uint32_t Depth(uint32_t v) const { return bytes == 1 ? v >> 24 : bytes == 2 ? v >> 16 : v; }
    // The channels of a pixel lie side by side, alpha first, unlike the image's separate alpha
    // plane. Neither this nor BlockOf checks its range, so callers cut rectangles to the image
    // first.
    uint32_t* At(int32_t x, int32_t y) { return &values[(size_t(y) * size_t(width) + size_t(x)) * size_t(Count())]; }
    // In an image three blocks across, (300, 260) is in block 1 + 1 * 3 = 4.
    int32_t BlockOf(int32_t x, int32_t y) const { return (x >> 8) + (y >> 8) * across; }

    // What a block holds when a write first reaches it.
    void Materialise(int32_t block) {
        // A block that is already present keeps its content. Otherwise the whole block gets the
        // initial values, also where the write itself does not reach, cut at the image's right and
        // lower edges.
        if (present[size_t(block)]) return;
        present[size_t(block)] = true;
        const int32_t bx = (block % across) * 256, by = (block / across) * 256;
        for (int32_t y = by; y < std::min(by + 256, height); ++y)
            for (int32_t x = bx; x < std::min(bx + 256, width); ++x) {
                const std::vector<uint32_t> initial = Initial();
                std::copy(initial.begin(), initial.end(), At(x, y));
            }
    }
    // 127 becomes 0 and 128 becomes 255. Deeper images pass through unchanged.
    uint32_t Quantise(uint32_t v) const { return oneBit ? (v >= 128 ? 255 : 0) : v; }
    // What a pixel of a block without data reads as.
    std::vector<uint32_t> Initial() const {
        std::vector<uint32_t> p(size_t(Count()), 0);
        // Without an initial colour, everything is 0.
        if (!init.DoInitialize) return p;
        p[0] = Quantise(Depth(init.AlphaValue));
        // The colours count only if there is exactly one for each channel after alpha; with
        // another number they stay 0 while the initial alpha still applies.
        if (init.ImageValues.size() == size_t(Count() - 1))
            for (int32_t k = 1; k < Count(); ++k) p[size_t(k)] = Quantise(Depth(init.ImageValues[size_t(k - 1)]));
        return p;
    }
    // The rectangle must already lie inside the image. Going pixel by pixel is slow, but
    // Materialise returns at once for a block that is present.
    void Touch(const SRect& r) {
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x) Materialise(BlockOf(x, y));
    }
};

std::shared_ptr<ZTVOffscreen> MakeImage(const Model& m) {
    // A byte count of 0 asks for the one-bit form; passing m.bytes, which is 1 there, would make
    // an image of one byte a channel. The initial colour goes to both sides, since the model
    // predicts absent blocks from it.
    auto image = imagetest::Make(m.order, m.oneBit ? 0 : m.bytes, m.width, m.height);
    image->SetInitColor(m.init);
    return image;
}

// Random content in some blocks, the others absent; the model follows.
void Randomise(ZTVOffscreen& image, Model& m, std::mt19937& random) {
    // Mode 1 over the whole image. Opening alone must not give a block data, or the blocks skipped
    // below would fail the presence check in Matches.
    ZTVOffscreenAccessor a(&image);
    ASSERT_TRUE(a.LockAll(1));
    for (size_t b = 0; b < m.present.size(); ++b) {
        // About a third of the blocks stay absent, so that the operations also meet blocks without
        // data.
        if (random() % 3 == 0) continue;
        // Has to happen before the values are set, since it fills the block with initial values.
        m.Materialise(int32_t(b));
        const int32_t bx = int32_t(b % size_t(m.across)) * 256, by = int32_t(b / size_t(m.across)) * 256;
        for (int32_t y = by; y < std::min(by + 256, m.height); ++y)
            for (int32_t x = bx; x < std::min(bx + 256, m.width); ++x) {
                ASSERT_TRUE(a.PixelAddress(x, y));
                uint32_t* p = m.At(x, y);
                for (int32_t k = 0; k < m.Count(); ++k) {
                    uint32_t v = uint32_t(random()) & m.Full();
                    if (m.oneBit) v = (v & 1) ? 255 : 0;
                    // About a quarter of the pixels get alpha 0 on purpose; a plain random value
                    // would seldom be 0 at two or four bytes.
                    if (k == 0 && random() % 4 == 0) v = 0;
                    p[k] = v;
                    // Alpha has its own plane; the other channels lie together, so channel k
                    // starts k - 1 channel widths after the pixel's colour address.
                    uint8_t* at = k == 0 ? a.AlphaAddress() : a.ColorAddress() + (k - 1) * a.GetChannelBytes();
                    imagetest::Set(at, a.GetChannelBytes(), v);
                }
            }
    }
}

// The image against the model: presence of every block and every value of present (or initialised)
// blocks.
::testing::AssertionResult Matches(ZTVOffscreen& image, Model& m) {
    // Presence is compared before the image is opened, so a block created or dropped by mistake is
    // reported as such and not as a wrong value.
    for (size_t b = 0; b < m.present.size(); ++b)
        if (image.IsBlockAllocated(int32_t(b)) != m.present[b])
            return ::testing::AssertionFailure() << "block " << b << " presence " << image.IsBlockAllocated(int32_t(b));
    ZTVOffscreenAccessor a(&image);
    if (!a.LockAll(0)) return ::testing::AssertionFailure() << "no read open";
    const std::vector<uint32_t> initial = m.Initial();
    for (int32_t y = 0; y < m.height; ++y)
        for (int32_t x = 0; x < m.width; ++x) {
            const bool present = m.present[size_t(m.BlockOf(x, y))];
            if (!a.PixelAddress(x, y)) {
                // An address may be missing only for an absent block of an image without initial
                // colour. With an initial colour, an absent block must still be readable and show
                // that colour.
                if (present || m.init.DoInitialize) return ::testing::AssertionFailure() << "no data at " << x << "," << y;
                continue;
            }
            // Where an absent block does give an address, its values are held against the initial
            // ones.
            const uint32_t* expected = present ? m.At(x, y) : initial.data();
            const int32_t c = a.GetChannelBytes();
            for (int32_t k = 0; k < m.Count(); ++k) {
                const uint32_t got = imagetest::Get(k == 0 ? a.AlphaAddress() : a.ColorAddress() + (k - 1) * c, c);
                if (got != expected[k])
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " channel " << k << ": "
                                                         << got << " instead of " << expected[k];
            }
        }
    return ::testing::AssertionSuccess();
}

SRect RandomRect(std::mt19937& random, int32_t width, int32_t height) {
    // For a width of 600, left runs from -50 to 649 and the size from 1 to 400, so rectangles may
    // hang over an edge or miss the image altogether.
    const int32_t left = int32_t(random() % uint32_t(width + 100)) - 50;
    const int32_t top = int32_t(random() % uint32_t(height + 100)) - 50;
    return SRect{left, top, left + 1 + int32_t(random() % 400), top + 1 + int32_t(random() % 400)};
}

// Gives the luminance as a fraction of full scale. The weights add up to 1.000001, so white comes
// out slightly above 1 and the caller has to limit it.
double Lum(uint32_t r, uint32_t g, uint32_t b) { return (0.298912 * r + 0.586611 * g + 0.114478 * b) / 0xFFFFFFFFu; }

void FillModel(Model& m, SRect r, uint32_t red, uint32_t green, uint32_t blue, const uint32_t* alpha32) {
    // A rectangle outside the image changes nothing and creates no block.
    if (!r.Intersect(SRect{0, 0, m.width, m.height})) return;
    // Comes before the look at alpha, so a fill with alpha 0 paints nothing but still creates the
    // blocks it covers.
    m.Touch(r);
    const uint64_t full = m.Full();
    // A missing alpha means an opaque fill. It is kept apart from a given alpha of full scale,
    // because orders 33 and 65 treat the two differently.
    const uint64_t a = alpha32 ? m.Depth(*alpha32) : full;
    // Limited to 1.0 so that white gives exactly full scale. Pure red at one byte gives 0.298912 *
    // 255 + 0.5, cut to 76.
    const auto lum = uint32_t(std::min(1.0, Lum(red, green, blue)) * double(full) + 0.50000001);
    // Channels are stored in the order blue, green, red, the reverse of the parameters.
    const uint32_t colour[3] = {m.Depth(blue), m.Depth(green), m.Depth(red)};
    // Division cuts off the fraction: a = 128 over an old 0 with v = 255 gives 128. The weights
    // add up to full, so even at four bytes the sum stays within full * full and fits 64 bits.
    auto mix = [&](uint32_t old, uint32_t v) { return uint32_t((a * v + (full - a) * old) / full); };
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            uint32_t* p = m.At(x, y);
            if (m.order == 1) {
                // An image of alpha alone takes the fill's alpha as its new value; nothing is
                // blended with the old one.
                p[0] = uint32_t(a);
            } else if (m.order == 65) {
                // Order 65 never takes the colour. An opaque fill sets its alpha, and a fill with
                // alpha leaves the pixels as they were.
                if (!alpha32) p[0] = uint32_t(full);
            } else if (alpha32 && a == 0) {
                continue;
            } else if (m.order == 17) {
                p[1] = alpha32 ? mix(p[1], lum) : lum;
                // A fill with alpha above 0 makes the pixel fully opaque, however small that alpha
                // is.
                p[0] = uint32_t(full);
            } else {
                for (int32_t k = 0; k < 3; ++k) p[1 + k] = alpha32 ? mix(p[1 + k], colour[k]) : colour[k];
                // Only an opaque fill sets the fourth value, to 255 at all depths rather than to
                // Full().
                if (!alpha32) p[4] = 255;
                p[0] = uint32_t(full);
            }
            // Comes last, so one-bit images round the blended result and not the inputs of the
            // blend.
            for (int32_t k = 0; k < m.Count(); ++k) p[k] = m.Quantise(p[k]);
        }
}

void ClearModel(Model& m, SRect r, bool toInitial) {
    if (!r.Intersect(SRect{0, 0, m.width, m.height})) return;
    const uint32_t initAlpha = m.init.DoInitialize ? m.Quantise(m.Depth(m.init.AlphaValue)) : 0;
    // An absent block can stay absent when it already reads as wanted: with its initial alpha, or
    // with 0 where that is the initial alpha. Clearing to 0 under an initial alpha of full scale
    // has to create the block, or it would go on reading as opaque.
    const bool skipAbsent = toInitial || initAlpha == 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            const int32_t block = m.BlockOf(x, y);
            if (skipAbsent && !m.present[size_t(block)]) continue;
            m.Materialise(block);
            uint32_t* p = m.At(x, y);
            p[0] = toInitial ? initAlpha : 0;
            // Both kinds of clearing set the colours to full scale, not to the initial colours.
            for (int32_t k = 1; k < m.Count(); ++k) p[k] = m.Quantise(m.Full());
        }
}

// The copy of the same layout, in the order of the operation: source blocks row by row, and inside each
// the destination blocks it reaches. Source pixels of blocks without data clear existing destination
// pixels and leave absent destination blocks absent.
void CopyModel(Model& d, Model& s, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy) {
    // Cutting one side moves the other by the same amount, and dx is zeroed last because both
    // changes need it: dx = -10, w = 50, sx = 5 become dx = 0, w = 40, sx = 15.
    if (dx < 0) w += dx, sx -= dx, dx = 0;
    if (dy < 0) h += dy, sy -= dy, dy = 0;
    if (sx < 0) dx -= sx, w += sx, sx = 0;
    if (sy < 0) dy -= sy, h += sy, sy = 0;
    // Runs after the negative origins are settled, since the room left depends on the final dx and
    // sx. A size of 0 or less then means that nothing overlaps.
    w = std::min({w, d.width - dx, s.width - sx});
    h = std::min({h, d.height - dy, s.height - sy});
    if (w <= 0 || h <= 0) return;
    const SRect source{sx, sy, sx + w, sy + h};
    const std::vector<uint32_t> initial = s.Initial();
    auto pieces = [](const SRect& r) {
        std::vector<SRect> out;
        // right and bottom are exclusive, hence the - 1: a rectangle ending at 256 stays in block
        // column 0.
        for (int32_t by = r.top >> 8; by <= (r.bottom - 1) >> 8; ++by)
            for (int32_t bx = r.left >> 8; bx <= (r.right - 1) >> 8; ++bx) {
                SRect p{bx * 256, by * 256, bx * 256 + 256, by * 256 + 256};
                if (p.Intersect(r)) out.push_back(p);
            }
        return out;
    };
    for (const SRect& p : pieces(source)) {
        // One look is enough for the piece, as it lies in a single source block. An absent block
        // still counts as having data when the image has an initial colour.
        const bool has = s.present[size_t(s.BlockOf(p.left, p.top))] || s.init.DoInitialize;
        SRect moved = p;
        // Moves the piece to the destination, where it may straddle block edges again; it is
        // therefore cut a second time, into up to four pieces.
        moved.Offset(dx - sx, dy - sy);
        for (const SRect& q : pieces(moved)) {
            const int32_t db = d.BlockOf(q.left, q.top);
            if (!has && !d.present[size_t(db)]) continue;
            d.Materialise(db);
            for (int32_t y = q.top; y < q.bottom; ++y)
                for (int32_t x = q.left; x < q.right; ++x) {
                    uint32_t* to = d.At(x, y);
                    if (!has) {
                        to[0] = 0;
                        // Cleared pixels look as ClearModel leaves them: alpha 0 and colours at
                        // full scale.
                        for (int32_t k = 1; k < d.Count(); ++k) to[k] = d.Quantise(d.Full());
                        continue;
                    }
                    // Goes back from the destination pixel to the source pixel it came from,
                    // undoing the offset applied to moved.
                    const int32_t fx = x - dx + sx, fy = y - dy + sy;
                    const uint32_t* from = s.present[size_t(s.BlockOf(fx, fy))] ? s.At(fx, fy) : initial.data();
                    std::copy(from, from + s.Count(), to);
                }
        }
    }
}

} // namespace

TEST_F(ImageTest, FillMatchesThePixelModelForEveryLayout) {
    std::mt19937 random(11);
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(::testing::Message() << "order " << layout.order << " bytes " << layout.bytes);
        Model m(layout, kWidth, kHeight);
        auto image = MakeImage(m);
        Randomise(*image, m, random);
        for (int32_t round = 0; round < 4; ++round) {
            const SRect r = RandomRect(random, kWidth, kHeight);
            // The byte is repeated so that the value is the same fraction of full scale at each
            // depth: 0x9A9A9A9A gives 0x9A at one byte and 0x9A9A at two.
            const uint32_t red = (random() & 0xFF) * 0x01010101u, green = (random() & 0xFF) * 0x01010101u;
            const uint32_t blue = (random() & 0xFF) * 0x01010101u;
            // Rounds 0 and 3 fill without alpha, round 1 with a random one and round 2 with 0.
            const uint32_t alphaValue = round % 3 == 2 ? 0 : uint32_t(random());
            const uint32_t* alpha = round % 3 == 0 ? nullptr : &alphaValue;
            ASSERT_EQ(ZTVOffscreen::FillRect(image.get(), r, SVColorValue{red, green, blue}, alpha), 1);
            FillModel(m, r, red, green, blue, alpha);
            // Checked after each fill, because the rounds work on top of one another and a later
            // fill could cover an earlier mistake.
            ASSERT_TRUE(Matches(*image, m)) << "fill " << round;
        }
    }
}

// Opaque fills store a row's pixels by different means for short and long runs and for colours whose bytes
// are all equal: rows from one pixel to whole blocks, on odd and even starts, each checked on its own.
TEST_F(ImageTest, OpaqueFillsOfEveryRowLengthMatchThePixelModel) {
    const SRect rects[] = {
        {0, 0, 256, 256},      // a whole block
        {256, 3, 512, 4},      // one full-width row
        {256, 5, 512, 7},      // two full-width rows, back to back
        {1, 7, 256, 9},        // rows one pixel short of the block's width
        {3, 9, 4, 14},         // one pixel wide
        {5, 260, 8, 270},      // three pixels wide
        {300, 258, 519, 262},  // an odd width ending at the image's edge
        {10, 20, 510, 290},    // across four blocks
    };
    // Each value's bytes repeated, as the model's gray takes values at full scale.
    const SVColorValue colors[] = {{0x12121212u, 0x9A9A9A9Au, 0x0F0F0F0Fu},
                                   {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
                                   {0x80808080u, 0x80808080u, 0x80808080u},
                                   {0, 0, 0}};
    std::mt19937 random(5);
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(::testing::Message() << "order " << layout.order << " bytes " << layout.bytes);
        // Three by two blocks, where the last column is only 519 - 512 = 7 pixels wide and the
        // last row 44 high.
        Model m(layout, 519, 300);
        auto image = MakeImage(m);
        Randomise(*image, m, random);
        for (size_t i = 0; i < std::size(rects); ++i) {
            // Eight rectangles share four colours in turn, so the list order decides which shape
            // meets which colour. The first colour alone has channels that differ.
            const SVColorValue& c = colors[i % std::size(colors)];
            ASSERT_EQ(ZTVOffscreen::FillRect(image.get(), rects[i], c, nullptr), 1);
            FillModel(m, rects[i], c.red, c.green, c.blue, nullptr);
            ASSERT_TRUE(Matches(*image, m)) << "rect " << i;
        }
    }
}

TEST_F(ImageTest, ClearMatchesThePixelModelWithAndWithoutInitialColour) {
    std::mt19937 random(5);
    for (const Layout& layout : kLayouts) {
        // The two initial alphas reach both answers of skipAbsent in ClearModel: with 0, absent
        // blocks stay absent; with full scale, clearing to 0 has to create them.
        for (uint32_t initAlpha : {0u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(::testing::Message() << "order " << layout.order << " bytes " << layout.bytes << " init "
                                              << initAlpha);
            Model m(layout, kWidth, kHeight);
            m.init.DoInitialize = 1;
            m.init.AlphaValue = initAlpha;
            m.init.ImageValues.assign(size_t(m.Count() - 1), 0x80808080u);
            auto image = MakeImage(m);
            Randomise(*image, m, random);
            for (int32_t round = 0; round < 3; ++round) {
                const SRect r = RandomRect(random, kWidth, kHeight);
                // Rounds 0 and 2 clear to alpha 0, round 1 back to the initial alpha.
                const bool toInitial = round % 2 == 1;
                ASSERT_EQ(ZTVOffscreen::ResetRect(image.get(), r, toInitial), 1);
                ClearModel(m, r, toInitial);
                ASSERT_TRUE(Matches(*image, m)) << "clear " << round;
            }
        }
    }
}

TEST_F(ImageTest, CopyMatchesThePixelModelForEveryLayout) {
    std::mt19937 random(3);
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(::testing::Message() << "order " << layout.order << " bytes " << layout.bytes);
        // The source is wider but lower than the destination, so either image can be the one that
        // limits a copy.
        Model sm(layout, 700, 520), dm(layout, kWidth, kHeight);
        // Order 17 gets a source with an initial colour: its absent blocks are copied as values,
        // while in the other orders absent source blocks clear.
        if (layout.order == 17) {
            sm.init.DoInitialize = 1;
            sm.init.AlphaValue = 0x40404040;
            sm.init.ImageValues = {0xC0C0C0C0};
        }
        auto src = MakeImage(sm);
        auto dst = MakeImage(dm);
        Randomise(*src, sm, random);
        Randomise(*dst, dm, random);
        for (int32_t round = 0; round < 6; ++round) {
            const SRect r = RandomRect(random, kWidth, kHeight);
            // Every other copy keeps the block positions, so that whole blocks and runs are copied.
            const int32_t sx = round % 2 ? int32_t(random() % 700) - 50 : r.left;
            const int32_t sy = round % 2 ? int32_t(random() % 520) - 50 : r.top;
            // Round 4 copies 512 by 512 pixels from corner to corner, which is four whole blocks
            // in the same places. Its random rectangle is drawn but not used.
            const int32_t w = round == 4 ? 512 : r.right - r.left, h = round == 4 ? 512 : r.bottom - r.top;
            const int32_t dx = round == 4 ? 0 : r.left, dy = round == 4 ? 0 : r.top;
            ASSERT_EQ(ZTVOffscreen::CopyRect(dst.get(), dx, dy, w, h, src.get(), round == 4 ? 0 : sx,
                                             round == 4 ? 0 : sy, 0),
                      1);
            CopyModel(dm, sm, dx, dy, w, h, round == 4 ? 0 : sx, round == 4 ? 0 : sy);
            ASSERT_TRUE(Matches(*dst, dm)) << "copy " << round;
        }
    }
}

TEST_F(ImageTest, CopyConvertsBetweenLayouts) {
    struct Case {
        int32_t fromOrder, fromBytes, toOrder, toBytes, ink;
        std::vector<uint32_t> from, expected;
    };
    const Case cases[] = {
        {17, 1, 33, 1, 0, {200, 90}, {200, 90, 90, 90, 0}},         // gray repeated, fourth value untouched
        {33, 1, 17, 1, 0, {255, 0, 0, 255, 7}, {255, 76}},          // luminance of red
        {17, 1, 17, 2, 0, {0x12, 0xAB}, {0x1212, 0xABAB}},          // bits repeated
        {17, 2, 1, 1, 0, {0x8081, 0x1234}, {0x80}},                 // top bits
        {1, 1, 33, 1, 1, {255}, {255, 0, 0, 0, 0}},                 // opaque ink is black
        {1, 1, 33, 1, 1, {0}, {0, 255, 255, 255, 0}},               // no ink is white
        {1, 1, 17, 1, 0, {200}, {200, 0}},                          // without ink mask: black
        {17, 1, 1, 1, 1, {255, 0}, {255}},                          // black opaque gray: full ink
        {17, 1, 1, 1, 1, {255, 255}, {0}},                          // white: none
        {17, 1, 1, 1, 1, {128, 0}, {128}},                          // black half covered
        {17, 1, 1, 1, 0, {128, 0}, {128}},                          // alpha copied as it is
        {33, 1, 1, 1, 1, {255, 255, 255, 255, 0}, {0}},             // white colour: none
        {65, 1, 33, 1, 0, {255, 1, 2, 3, 4}, {9, 9, 9, 9, 9}},      // four inks are never converted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fromOrder << "/" << c.fromBytes << " to " << c.toOrder << "/" << c.toBytes);
        auto src = imagetest::Make(c.fromOrder, c.fromBytes, 10, 10);
        auto dst = imagetest::Make(c.toOrder, c.toBytes, 10, 10);
        imagetest::WritePixel(*src, 3, 4, c.from);
        // Filled with 9 beforehand, so that a value the copy leaves alone can be told from one it
        // sets to 0.
        imagetest::WritePixel(*dst, 5, 5, std::vector<uint32_t>(c.expected.size(), 9));
        // The call reports 1 also for four inks, where the destination is left as it was.
        ASSERT_EQ(ZTVOffscreen::CopyRect(dst.get(), 5, 5, 1, 1, src.get(), 3, 4, c.ink), 1);
        EXPECT_EQ(imagetest::ReadPixel(*dst, 5, 5),
                  c.fromOrder == 65 ? c.expected
                                    : [&] {
                                          auto e = c.expected;
                                          // Conversions into order 33 do not write the fourth
                                          // value, so the 9 written before the copy is expected
                                          // there, whatever the table holds.
                                          if (e.size() == 5 && c.toOrder == 33) e[4] = 9;
                                          return e;
                                      }());
    }
}

TEST_F(ImageTest, FillAndCopyAnswerForNullOutsideAndRefusedImages) {
    auto image = imagetest::Make(33, 1, 300, 300);
    EXPECT_EQ(ZTVOffscreen::FillRect(nullptr, {0, 0, 1, 1}, SVColorValue{}, nullptr), 0);
    // Nothing to paint counts as success and creates no block; 0 is kept for missing images and
    // refused openings.
    EXPECT_EQ(ZTVOffscreen::FillRect(image.get(), {400, 0, 500, 10}, SVColorValue{}, nullptr), 1);
    EXPECT_FALSE(image->IsBlockAllocated(0));
    EXPECT_EQ(ZTVOffscreen::CopyRect(image.get(), 0, 0, 1, 1, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(ZTVOffscreen::ClearRect(image.get(), {-5, -5, 0, 0}), 1);
    // Two threads are needed, because a writer does not exclude its own thread. The inner one is
    // joined while writer is still open: block 0 is refused, and block 1, from column 256, is
    // free.
    std::thread([&] {
        ZTVOffscreenAccessor writer(image.get());
        ASSERT_TRUE(writer.Lock(1, {0, 0, 10, 10}));
        std::thread([&] {
            EXPECT_EQ(ZTVOffscreen::FillRect(image.get(), {0, 0, 5, 5}, SVColorValue{}, nullptr), 0);
            EXPECT_EQ(ZTVOffscreen::FillRect(image.get(), {260, 0, 270, 5}, SVColorValue{}, nullptr), 1);
        }).join();
    }).join();
}

TEST_F(ImageTest, SharedBlocksAreWholeAndPartialPiecesAreCopied) {
    auto src = imagetest::Make(17, 1, 768, 300);
    auto dst = imagetest::Make(17, 1, 768, 300);
    // Black source and white destination tell later which image a pixel came from.
    ZTVOffscreen::FillRect(src.get(), {0, 0, 768, 300}, SVColorValue{0, 0, 0}, nullptr);
    ZTVOffscreen::FillRect(dst.get(), {0, 0, 768, 300}, SVColorValue{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, nullptr);
    EXPECT_EQ(ZTVOffscreen::ShareBlocks(dst.get(), 10, 0, 50, 50, src.get(), 11, 0), 0);  // offsets differ in the block
    // 600 columns cover blocks 0 and 1 completely and block 2 only from 512 to 599. The first two
    // share memory with the source, and the third keeps its own and receives a copy of that part.
    ASSERT_EQ(ZTVOffscreen::ShareBlocks(dst.get(), 0, 0, 600, 256, src.get(), 0, 0), 1);
    EXPECT_EQ(dst->BlockAt(0).GetMemory(), src->BlockAt(0).GetMemory());
    EXPECT_EQ(dst->BlockAt(1).GetMemory(), src->BlockAt(1).GetMemory());
    EXPECT_NE(dst->BlockAt(2).GetMemory(), src->BlockAt(2).GetMemory());
    EXPECT_EQ(imagetest::ReadPixel(*dst, 599, 0), (std::vector<uint32_t>{255, 0}));
    EXPECT_EQ(imagetest::ReadPixel(*dst, 600, 0), (std::vector<uint32_t>{255, 255}));  // outside: kept
    EXPECT_EQ(imagetest::ReadPixel(*dst, 0, 256), (std::vector<uint32_t>{255, 255}));
    // Writing the destination does not reach the source.
    imagetest::WritePixel(*dst, 1, 1, {7, 7});
    EXPECT_EQ(imagetest::ReadPixel(*src, 1, 1), (std::vector<uint32_t>{255, 0}));
    // A block at the image's edge, covered to the edge, is shared too.
    auto edge = imagetest::Make(17, 1, 768, 300);
    // Block 5 is the third in the second row. Only 300 - 256 = 44 of its rows lie in the image,
    // and covering those counts as covering the block.
    ASSERT_EQ(ZTVOffscreen::ShareBlocks(edge.get(), 512, 256, 256, 44, src.get(), 512, 256), 1);
    EXPECT_EQ(edge->BlockAt(5).GetMemory(), src->BlockAt(5).GetMemory());
}

TEST_F(ImageTest, UniformBlocksAreDroppedAndImagesReframed) {
    auto alpha = imagetest::Make(1, 1, 300, 300);
    ZTVInitColorData init;
    init.DoInitialize = 1;
    init.AlphaValue = 0xFFFFFFFF;
    alpha->SetInitColor(init);
    imagetest::WritePixel(*alpha, 1, 1, {255});  // block 0 holds only the initial alpha
    imagetest::WritePixel(*alpha, 299, 299, {3});
    // Block 0 equals the initial alpha throughout and goes; block 3 holds a 3 and stays.
    ASSERT_EQ(ZTVOffscreen::DiscardUniformBlocks(alpha.get()), 1);
    EXPECT_FALSE(alpha->IsBlockAllocated(0));
    EXPECT_TRUE(alpha->IsBlockAllocated(3));
    imagetest::WritePixel(*alpha, 299, 299, {255});  // the edge piece is uniform inside the image
    EXPECT_EQ(ZTVOffscreen::DiscardBlockIfUniform(alpha.get(), 3), 1);
    EXPECT_FALSE(alpha->IsBlockAllocated(3));
    // The block is already gone, so there is nothing left to drop.
    EXPECT_EQ(ZTVOffscreen::DiscardBlockIfUniform(alpha.get(), 3), 0);

    auto colour = imagetest::Make(33, 1, 300, 300);
    init.ImageValues = {0, 0, 0, 0};
    colour->SetInitColor(init);
    imagetest::WritePixel(*colour, 1, 1, {255, 1, 2, 3, 4});
    ASSERT_EQ(ZTVOffscreen::DiscardUniformBlocks(colour.get()), 1);
    // One pixel that differs from the initial colour keeps the whole block.
    EXPECT_TRUE(colour->IsBlockAllocated(0));

    SRect snapped;
    SnapToGrid256({-10, -10, 100, 100}, snapped, {0, 0, 0, 0});
    // The sides of 110 round up to one step of 256, counted from the rectangle's own corner: -10 +
    // 256 = 246.
    EXPECT_EQ(snapped, (SRect{-10, -10, 246, 246}));
    auto small = imagetest::Make(17, 1, 100, 100);
    imagetest::WritePixel(*small, 50, 60, {255, 9});
    // changed and origin start with values that no check expects, so a call that leaves them unset
    // is noticed.
    int32_t changed = -1;
    SPoint origin{1, 1};
    ASSERT_EQ(ZTVOffscreen::ExtendToCover(small.get(), {-10, -10, 100, 100}, &changed, &origin), 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(origin, (SPoint{-10, -10}));
    EXPECT_EQ(small->GetWidth(), 256);
    // The image now begins at (-10, -10), so the pixel from (50, 60) is found at (60, 70).
    EXPECT_EQ(imagetest::ReadPixel(*small, 60, 70), (std::vector<uint32_t>{255, 9}));
    ASSERT_EQ(ZTVOffscreen::ExtendToCover(small.get(), {0, 0, 256, 256}, &changed, &origin), 1);
    EXPECT_EQ(changed, 0);
    ZTVOffscreenAccessor open(small.get());
    ASSERT_TRUE(open.Lock(0, {0, 0, 1, 1}));
    // An open accessor, even a reader of the same thread, prevents the image from being reframed.
    EXPECT_EQ(ZTVOffscreen::ExtendToCover(small.get(), {-10, 0, 10, 10}, &changed, &origin), 0);
}

TEST_F(ImageTest, ExtendToRectTakesTheExactUnionAndKeepsPixelsInPlace) {
    auto image = imagetest::Make(17, 1, 100, 100);
    imagetest::WritePixel(*image, 50, 60, {255, 9});
    int32_t changed = -1;
    SPoint shift{1, 1};
    // The area reaches left and up; the content stays inside it.
    ASSERT_EQ(ZTVOffscreen::ExtendToRect(image.get(), {-10, -5, 40, 40}, &changed, &shift), 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(shift, (SPoint{-10, -5}));
    // The union is taken with the content, the single pixel (50, 60), and not with the old bounds
    // of 100 by 100: from -10 to 51 makes 61 columns, from -5 to 61 makes 66 rows.
    EXPECT_EQ(image->GetBounds(), (SRect{0, 0, 61, 66}));  // up to the content's far edge, not a whole block
    EXPECT_EQ(imagetest::ReadPixel(*image, 60, 65), (std::vector<uint32_t>{255, 9}));
    // Already the union: nothing moves.
    ASSERT_EQ(ZTVOffscreen::ExtendToRect(image.get(), {0, 0, 61, 66}, &changed, &shift), 1);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(shift, (SPoint{0, 0}));
    // A smaller area shrinks to the content.
    ASSERT_EQ(ZTVOffscreen::ExtendToRect(image.get(), {60, 65, 61, 66}, &changed, &shift), 1);
    EXPECT_EQ(changed, 1);
    // The area is exactly the pixel that holds the content, so the image shrinks to it and the
    // pixel moves to (0, 0).
    EXPECT_EQ(image->GetBounds(), (SRect{0, 0, 1, 1}));
    EXPECT_EQ(imagetest::ReadPixel(*image, 0, 0), (std::vector<uint32_t>{255, 9}));
    ZTVOffscreenAccessor open(image.get());
    ASSERT_TRUE(open.Lock(0, {0, 0, 1, 1}));
    EXPECT_EQ(ZTVOffscreen::ExtendToRect(image.get(), {-10, 0, 10, 10}, &changed, &shift), 0);
}
