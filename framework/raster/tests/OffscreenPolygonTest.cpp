/*
 * Compares polygon fills, polygon clears and pen erasers with slow models that work out each row
 * or pen position on its own. A random polygon goes to the image and, through SpansOf and
 * ApplyToModel, to the model, and then the two are compared. Rows run from the highest point up to
 * but not including the lowest, a span includes both its ends, and horizontal edges are added as
 * spans of their own. Further tests fix small shapes by number, check refusals, and use
 * coordinates near the ends of the 32-bit range.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/ZTVOffscreenPolygon.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "framework/raster/tests/PixelModel.h"

using namespace Zantor;
using namespace pixelmodel;
using imagetest::ImageTest;

namespace {

// One run of pixels in a row, with both ends included.
struct ModelSpan {
    int32_t left, right;
};

// The spans of each row, computed from the exact crossing of every edge with the row (no running sums):
// rows between pairs of crossings rounded half away from zero, then the horizontal edges, each limited
// the way the operations draw them.
struct PolygonSpans {
    // A row with an empty list differs from a missing one: clearing outside wipes the former
    // across the limit.
    std::map<int32_t, std::vector<ModelSpan>> rows;
    // Edges that are not horizontal cover the rows from first up to but not including last. The
    // starting values form an empty range, first > last, which the first such edge replaces.
    int32_t first = INT_MAX, last = INT_MIN;
};

// The extra 0.00000001 lets a crossing that a double holds just under a half still round outward:
// 2.5 gives 3 and -2.5 gives -3.
int32_t Round(double x) { return int32_t(x >= 0 ? x + 0.50000001 : x - 0.50000001); }

PolygonSpans SpansOf(const std::vector<SPoint>& pts, const SRect& limit, int32_t width, int32_t height,
                     int32_t excludeRight) {
    PolygonSpans out;
    const size_t n = pts.size();
    // The last point joins back to the first; a single point makes one horizontal edge to itself.
    for (size_t i = 0; i < n; ++i) {
        const SPoint a = pts[i], b = pts[(i + 1) % n];
        if (a.y != b.y) {
            out.first = std::min({out.first, a.y, b.y});
            out.last = std::max({out.last, a.y, b.y});
        }
    }
    // Cuts a span to the limit first and then drops its last pixel if asked, so a cut span loses
    // one too: an end at 150 under a right limit of 100 becomes 99, then 98. The row is entered
    // even when nothing of the span is left.
    const auto add = [&](int32_t y, int32_t l, int32_t r) {
        l = std::max(l, limit.left);
        r = std::min(r, limit.right - 1) - (excludeRight == 1 ? 1 : 0);
        auto& row = out.rows[y];
        if (r >= l) row.push_back({l, r});
    };
    // If all edges are horizontal, first still exceeds last and no row is visited.
    for (int32_t y = std::max(out.first, limit.top); y < std::min(out.last, limit.bottom); ++y) {
        std::vector<double> xs;
        for (size_t i = 0; i < n; ++i) {
            const SPoint a = pts[i], b = pts[(i + 1) % n];
            const SPoint& u = a.y < b.y ? a : b;
            const SPoint& l = a.y < b.y ? b : a;
            // An edge owns its upper row but not its lower one. A corner where one edge ends and
            // the next goes on downwards is thus counted once, and each row gets an even number of
            // crossings.
            if (a.y == b.y || y < u.y || y >= l.y) continue;
            // For the edge from 10, 0 to 0, 10 at row 5 this is 10 + 5 * -10 / 10 = 5.
            xs.push_back(u.x + double(y - u.y) * double(l.x - u.x) / double(l.y - u.y));
        }
        std::sort(xs.begin(), xs.end());
        out.rows[y];
        // Sorted crossings are taken in pairs, which is the even-odd rule: four crossings make two
        // spans with a gap between them.
        for (size_t i = 0; i + 1 < xs.size(); i += 2) add(y, Round(xs[i]), Round(xs[i + 1]));
    }
    for (size_t i = 0; i < n; ++i) {
        const SPoint a = pts[i], b = pts[(i + 1) % n];
        if (a.y != b.y || a.y < 0 || a.y >= height || a.y < limit.top || a.y >= limit.bottom) continue;
        // The ends come in either order and are held to the image's columns first. An edge wholly
        // to one side of the image then has its left end above its right one and adds no pixels.
        add(a.y, std::max(0, std::min(a.x, b.x)), std::min(width - 1, std::max(a.x, b.x)));
    }
    // If all edges are horizontal, the points share one row, which then counts as the polygon's
    // only row.
    if (out.first > out.last)
        for (const SPoint& p : pts) {
            out.first = std::min(out.first, p.y);
            out.last = std::max(out.last, p.y + 1);
        }
    return out;
}

bool InImage(int32_t x, int32_t y, int32_t w, int32_t h) { return x >= 0 && y >= 0 && x < w && y < h; }
bool InRect(const SRect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The order gives the numbers 0 to 2 that the random test draws and the messages print.
enum class Op { Fill, ClearInside, ClearOutside };

void ApplyToModel(PixelModel& m, Op op, const PolygonSpans& spans, const SRect& limit, int32_t width,
                  int32_t height, const SVPaint& paint) {
    for (const auto& [y, row] : spans.rows) {
        if (op == Op::ClearOutside) {
            for (int32_t x = 0; x < width; ++x) {
                const bool kept = std::any_of(row.begin(), row.end(), [&](const ModelSpan& s) { return x >= s.left && x <= s.right; });
                // Beside the spans only the alpha is zeroed, and only within the limit; the colour
                // values stay.
                if (!kept && InRect(limit, x, y) && InImage(x, y, width, height)) m.At(x, y)[0] = 0;
            }
            continue;
        }
        // A pixel that lies in two spans of a row, such as the row's fill and a horizontal edge on
        // it, is painted twice. With a blended paint this shows in the result.
        for (const ModelSpan& s : row)
            for (int32_t x = s.left; x <= s.right; ++x) {
                if (!InRect(limit, x, y) || !InImage(x, y, width, height)) continue;
                uint32_t* p = m.At(x, y);
                if (op == Op::ClearInside) {
                    p[0] = 0;
                } else if (m.values == 4) {
                    // With an alpha the paint is blended; without one it replaces the pixel and
                    // makes it opaque.
                    if (paint.alpha)
                        m.Blend(p, m.Depth(*paint.alpha), m.Depth(paint.color.blue), m.Depth(paint.color.green),
                                m.Depth(paint.color.red));
                    else
                        m.SetPixel(p, m.full, m.Depth(paint.color.blue), m.Depth(paint.color.green),
                                   m.Depth(paint.color.red));
                } else {
                    // Layouts without four colour values take only the alpha; a gray value stays
                    // as it was.
                    p[0] = paint.alpha ? m.Depth(*paint.alpha) : m.full;
                }
            }
    }
    if (op == Op::ClearOutside)
        for (int32_t y = 0; y < height; ++y) {
            // Rows above and below the polygon are cleared over the full image width; the limit
            // plays no part in this step.
            if (y >= spans.first && y < spans.last) continue;
            // Transparent white, as a cleared rectangle is.
            for (int32_t x = 0; x < width; ++x)
                for (int32_t k = 0; k <= m.values; ++k) m.At(x, y)[k] = k == 0 ? 0 : m.full;
        }
    m.PackAll();
}

// Gives one to seven points, so single points and two-point lines come up as well as real areas.
std::vector<SPoint> RandomPolygon(std::mt19937& rng, int32_t width, int32_t height) {
    std::vector<SPoint> pts;
    const int32_t count = 1 + int32_t(rng() % 7);
    // Around a block corner most of the time, so that spans cross block edges.
    const int32_t cx = 256 * int32_t(rng() % 3), cy = 256 * int32_t(rng() % 2);
    for (int32_t i = 0; i < count; ++i) {
        // Points lie up to 200 columns and 150 rows from the chosen corner, which may put them
        // outside the image.
        SPoint p{cx + int32_t(rng() % 400) - 200, cy + int32_t(rng() % 300) - 150};
        if (!pts.empty() && rng() % 4 == 0) p.y = pts.back().y;  // horizontal edges
        // One point in ten is placed anywhere, up to 40 columns or 30 rows beyond the image, which
        // overrides a row shared with the point before.
        if (rng() % 10 == 0) p = {int32_t(rng() % (width + 80)) - 40, int32_t(rng() % (height + 60)) - 30};
        pts.push_back(p);
    }
    return pts;
}

} // namespace

TEST_F(ImageTest, PolygonsMatchAReferenceModelOfSpans) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(Name(c));
        SeededImage seeded(c, 1000);
        auto& [rng, image, model] = seeded;
        const int32_t width = SeededImage::kWidth, height = SeededImage::kHeight;
        for (int n = 0; n < 8; ++n) {
            const auto pts = RandomPolygon(rng, width, height);
            SRect limitRect{int32_t(rng() % 300) - 20, int32_t(rng() % 150) - 10, 0, 0};
            limitRect.right = limitRect.left + 50 + int32_t(rng() % 500);
            limitRect.bottom = limitRect.top + 30 + int32_t(rng() % 250);
            const bool limited = rng() % 2;
            // Without a limit the operations get a null pointer and the model gets the image's
            // bounds; the two must mean the same.
            const SRect limit = limited ? limitRect : image->GetBounds();
            const int32_t excludeRight = int32_t(rng() % 2);
            const uint32_t alpha = rng() % 2 ? 0x80808080u : uint32_t(rng());
            // The paint holds only a pointer to alpha, which lives as long as this round.
            const SVPaint paint{{uint32_t(rng()), uint32_t(rng()), uint32_t(rng())}, rng() % 2 ? &alpha : nullptr};
            const Op op = Op(rng() % 3);
            const SRect* given = limited ? &limitRect : nullptr;
            int32_t answer = 0;
            if (op == Op::Fill)
                answer = FillPolygon(image.get(), pts, paint, given, excludeRight);
            else
                answer = ClearPolygon(image.get(), pts, given, excludeRight, op == Op::ClearInside ? 1 : 0);
            // The answer is 1 even when the polygon and the limit do not meet.
            EXPECT_EQ(answer, 1);
            ApplyToModel(model, op, SpansOf(pts, limit, width, height, excludeRight), limit, width, height, paint);
            ExpectImageMatches(*image, model, "polygon " + std::to_string(n) + " op " + std::to_string(int(op)));
            // Later polygons are drawn over this one, so one difference would show up again in the
            // comparisons that follow.
            if (HasFailure()) return;
        }
    }
}

// Erases along random lines with random pens and, in the model, clears the pen's rectangle at each
// point of the line, one pixel at a time.
TEST_F(ImageTest, PenEraserMatchesAReferenceModel) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(Name(c));
        SeededImage seeded(c, 7);
        auto& [rng, image, model] = seeded;
        const int32_t width = SeededImage::kWidth, height = SeededImage::kHeight;
        for (int n = 0; n < 6; ++n) {
            const int32_t x0 = int32_t(rng() % 640) - 20, y0 = int32_t(rng() % 340) - 20;
            const int32_t x1 = int32_t(rng() % 640) - 20, y1 = int32_t(rng() % 340) - 20;
            // The pen reaches 0 to 5 pixels to each side, so it covers pl + 1 + pr columns and pt
            // + 1 + pb rows.
            const int32_t pl = int32_t(rng() % 6), pt = int32_t(rng() % 6), pr = int32_t(rng() % 6), pb = int32_t(rng() % 6);
            const SRect limit{int32_t(rng() % 200), int32_t(rng() % 100), 300 + int32_t(rng() % 300), 150 + int32_t(rng() % 150)};
            {
                // The inner scope ends the write lock before the image is compared.
                ZTVOffscreenAccessor accessor(image.get());
                ASSERT_EQ(accessor.Lock(1, limit), 1);
                ErasePenLine(accessor, x0, y0, x1, y1, limit, pl, pt, pr, pb);
            }
            // Every pen position along the same Bresenham walk.
            const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
            const int32_t steps = std::max(dx, dy);
            // Both ends are included: a line of 10 steps has 11 pens, and a line without length
            // has one.
            for (int32_t i = 0; i <= steps; ++i) {
                // The Bresenham point i: the minor axis steps once the running error reaches zero.
                int32_t x = x0, y = y0;
                if (steps > 0) {
                    const int32_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
                    if (dx >= dy) {
                        x = x0 + sx * i;
                        // This is i * dy / dx rounded to the nearest whole number, halves up: with
                        // dx 10 and dy 5, point 1 gives (10 + 10) / 20 = 1. The sign is applied
                        // afterwards, so lines running up or left round like their mirror images.
                        y = y0 + sy * int32_t((int64_t(2) * i * dy + dx) / (2 * int64_t(dx)));
                    } else {
                        y = y0 + sy * i;
                        x = x0 + sx * int32_t((int64_t(2) * i * dx + dy) / (2 * int64_t(dy)));
                    }
                }
                for (int32_t py = y - pt; py <= y + pb; ++py)
                    for (int32_t px = x - pl; px <= x + pr; ++px)
                        if (InRect(limit, px, py) && InImage(px, py, width, height)) model.At(px, py)[0] = 0;
            }
            model.PackAll();
            ExpectImageMatches(*image, model, "pen line " + std::to_string(n));
            if (HasFailure()) return;
        }
    }
}

TEST_F(ImageTest, TriangleRowsAndExcludedRightEnds) {
    for (int32_t exclude : {0, 1}) {
        auto image = imagetest::Make(1, 1, 20, 20);
        const std::vector<SPoint> triangle{{0, 0}, {10, 0}, {0, 10}};
        ASSERT_EQ(FillPolygon(image.get(), triangle, SVPaint{}, nullptr, exclude), 1);
        const auto covered = [&](int32_t y) {
            std::vector<int32_t> xs;
            for (int32_t x = 0; x < 20; ++x) {
                const auto p = imagetest::ReadPixel(*image, x, y);
                // A pixel in an absent block reads back as an empty list, so its size is checked
                // first.
                if (!p.empty() && p[0] == 255) xs.push_back(x);
            }
            return xs;
        };
        const auto range = [](int32_t a, int32_t b) {
            std::vector<int32_t> v;
            for (int32_t x = a; x <= b; ++x) v.push_back(x);
            return v;
        };
        // Row 0 covers columns 0 to 10, eleven pixels, as both ends count; excluding the right end
        // leaves ten.
        EXPECT_EQ(covered(0), range(0, 10 - exclude));
        EXPECT_EQ(covered(5), range(0, 5 - exclude));
        // The lowest point lies on row 10, which is no longer part of the fill.
        EXPECT_TRUE(covered(10).empty());
    }
}

TEST_F(ImageTest, PolygonOutsideTheLimitDrawsNothing) {
    auto image = imagetest::Make(33, 1, 300, 300);
    const SRect limit{200, 200, 300, 300};
    ASSERT_EQ(FillPolygon(image.get(), {{0, 0}, {50, 0}, {50, 50}, {0, 50}}, SVPaint{}, &limit, 0), 1);
    // A fill that draws nothing must not bring blocks into being either.
    for (int32_t i = 0; i < image->GetBlockCount(); ++i) EXPECT_FALSE(image->IsBlockAllocated(i));
    // A polygon without points and a null image are refused with 0, unlike the miss above, which
    // answers 1.
    EXPECT_EQ(FillPolygon(image.get(), {}, SVPaint{}, nullptr, 0), 0);
    EXPECT_EQ(ClearPolygon(image.get(), {}, nullptr, 0, 1), 0);
    EXPECT_EQ(FillPolygon(nullptr, {{1, 1}}, SVPaint{}, nullptr, 0), 0);
}

TEST_F(ImageTest, ClearingOutsideARectangleKeepsOnlyItsInside) {
    auto image = imagetest::Make(17, 1, 10, 10);
    ASSERT_EQ(FillPolygon(image.get(), {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, SVPaint{}, nullptr, 0), 1);
    // Columns 2 to 8 stay, both ends included, but only rows 2 to 7: the lower horizontal edge
    // lies on row 8, and that row is cleared with the rest below the polygon.
    ASSERT_EQ(ClearPolygon(image.get(), {{2, 2}, {8, 2}, {8, 8}, {2, 8}}, nullptr, 0, 0), 1);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(imagetest::ReadPixel(*image, x, y)[0], (x >= 2 && x <= 8 && y >= 2 && y < 8) ? 255u : 0u)
                << x << "," << y;
}

TEST_F(ImageTest, ClearingOutsideKeepsEverySpanOfARow) {
    // A "U": rows 0 to 5 cross it twice; the pixels between the arms lie outside and are cleared, both
    // arms stay.
    auto image = imagetest::Make(1, 1, 20, 10);
    ASSERT_EQ(FillPolygon(image.get(), {{0, 0}, {20, 0}, {20, 10}, {0, 10}}, SVPaint{}, nullptr, 0), 1);
    // Row 3 is crossed at 2, 6, 12 and 16, row 7 only at 2 and 16.
    const std::vector<SPoint> u{{2, 0}, {6, 0}, {6, 6}, {12, 6}, {12, 0}, {16, 0}, {16, 9}, {2, 9}};
    ASSERT_EQ(ClearPolygon(image.get(), u, nullptr, 0, 0), 1);
    for (int32_t x = 0; x < 20; ++x) {
        const bool arm = (x >= 2 && x <= 6) || (x >= 12 && x <= 16);
        EXPECT_EQ(imagetest::ReadPixel(*image, x, 3)[0], arm ? 255u : 0u) << x;
        EXPECT_EQ(imagetest::ReadPixel(*image, x, 7)[0], x >= 2 && x <= 16 ? 255u : 0u) << x;
    }
}

TEST_F(ImageTest, PolygonRefusedWhileAnotherThreadWrites) {
    auto image = imagetest::Make(1, 1, 300, 300);
    ZTVOffscreenAccessor writer(image.get());
    ASSERT_EQ(writer.Lock(1, image->GetBounds()), 1);
    // Neither call is expected to answer -1, so that value would show that the thread's result
    // never arrived.
    int32_t fill = -1, clear = -1;
    // The writer's lock outlasts the join, so both calls have to refuse at once; waiting for the
    // lock would hang the test.
    std::thread([&] {
        fill = FillPolygon(image.get(), {{0, 0}, {5, 0}, {5, 5}}, SVPaint{}, nullptr, 0);
        clear = ClearPolygon(image.get(), {{0, 0}, {5, 0}, {5, 5}}, nullptr, 0, 0);
    }).join();
    EXPECT_EQ(fill, 0);
    EXPECT_EQ(clear, 0);
}

TEST_F(ImageTest, PolygonTakesTheFrameworkColourTypes) {
    // Anything with full-scale GetRed/GetGreen/GetBlue and Get32, as the framework's colour and channel.
    struct Color {
        uint32_t GetRed() const { return 0x0A0A0A0Au; }
        uint32_t GetGreen() const { return 0x14141414u; }
        uint32_t GetBlue() const { return 0x1E1E1E1Eu; }
    };
    struct Channel {
        uint32_t Get32() const { return 0xFFFFFFFFu; }
    };
    auto image = imagetest::Make(33, 1, 4, 4);
    const Channel opaque;
    ASSERT_EQ(FillPolygon(image.get(), {{0, 0}, {3, 0}, {3, 3}, {0, 3}}, Color{}, &opaque, nullptr, 0), 1);
    // Blended at full weight: the three colour values and the alpha; the fourth value stays.
    EXPECT_EQ(imagetest::ReadPixel(*image, 1, 1), (std::vector<uint32_t>{255, 30, 20, 10, 0}));
    // A bare nullptr has no type to tell the channel by, hence the cast. Without an alpha the
    // fourth value is written as well and reads 255 instead of 0.
    ASSERT_EQ(FillPolygon(image.get(), {{0, 0}, {3, 0}, {3, 3}, {0, 3}}, Color{}, static_cast<const Channel*>(nullptr),
                          nullptr, 0),
              1);
    EXPECT_EQ(imagetest::ReadPixel(*image, 2, 2), (std::vector<uint32_t>{255, 30, 20, 10, 255}));
}

// The first rectangle is taken out of the second, which leaves up to four bands that do not
// overlap: above, left, right and below. The upper and lower bands take the full width, the side
// bands only the rows of the inner rectangle.
TEST(SubtractRect, BandsAroundTheInnerRectangle) {
    EXPECT_EQ(SubtractRect({2, 2, 8, 8}, {0, 0, 10, 10}),
              (std::vector<SRect>{{0, 0, 10, 2}, {0, 2, 2, 8}, {8, 2, 10, 8}, {0, 8, 10, 10}}));
    EXPECT_TRUE(SubtractRect({0, 0, 10, 10}, {0, 0, 10, 10}).empty());
    // Bands without area are left out, so only the right one remains.
    EXPECT_EQ(SubtractRect({0, 0, 5, 10}, {0, 0, 10, 10}), (std::vector<SRect>{{5, 0, 10, 10}}));
    // A first rectangle that sticks out of the second yields no bands at all.
    EXPECT_TRUE(SubtractRect({-1, 0, 5, 5}, {0, 0, 10, 10}).empty());
}

// A polygon reaching far above the image draws what the same polygon from just above it draws: every
// operation, the far corners at the ends of the 32-bit range.
TEST(FarPolygon, DrawsAsTheSamePolygonFromNearBy) {
    const int32_t W = 300, H = 300;
    // From farAbove down to row 60 is 2147483706 rows, more than a 32-bit int can hold.
    const int32_t farAbove = INT32_MIN + 2, farRight = INT32_MAX - 2;
    // The sides at 10 and right are vertical, so moving the top changes no crossing in the visible
    // rows, and right lies past the image in both shapes.
    auto shape = [](int32_t top, int32_t right) {
        return std::vector<SPoint>{{10, top}, {right, top}, {right, 60}, {250, 60}, {150, 200}, {10, 120}};
    };
    const SRect limits[] = {SRect{0, 0, W, H}, SRect{20, 30, 280, 170}};
    for (const SRect& limit : limits) {
        for (const Op op : {Op::Fill, Op::ClearInside, Op::ClearOutside}) {
            SCOPED_TRACE("op " + std::to_string(int(op)) + " limit " + std::to_string(limit.top));
            std::shared_ptr<ZTVOffscreen> images[2];
            const std::vector<SPoint> shapes[2] = {shape(farAbove, farRight), shape(-10, W + 10)};
            for (int k = 0; k < 2; ++k) {
                images[k] = imagetest::Make(33, 1, W, H);
                const SVPaint paint{{0x10000000u, 0x80000000u, 0xF0000000u}, nullptr};
                // The clears need a filled background, or the two images would agree without
                // anything having been cleared.
                ASSERT_EQ(FillPolygon(images[k].get(), {{0, 0}, {W, 0}, {W, H}, {0, H}}, paint, nullptr, 0), 1);
                const SVPaint red{{0xFFFFFFFFu, 0, 0}, nullptr};
                const int32_t answer = op == Op::Fill ? FillPolygon(images[k].get(), shapes[k], red, &limit, 0)
                                                      : ClearPolygon(images[k].get(), shapes[k], &limit, 0,
                                                                     op == Op::ClearInside ? 1 : 0);
                ASSERT_EQ(answer, 1);
            }
            int32_t differing = 0;
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x)
                    differing += imagetest::ReadPixel(*images[0], x, y) != imagetest::ReadPixel(*images[1], x, y);
            EXPECT_EQ(differing, 0);
        }
    }
}

// Lines of pixels and pen erasers from far away draw what their near part draws: Bresenham's steps repeat
// with the line, so the far end is taken whole copies of the near segment behind its first pixel.
TEST(FarPolygon, LinesFromFarAwayDrawAsTheirNearPart) {
    const int32_t W = 300, H = 300;
    // Each line starts just outside the image and ends inside it.
    const struct {
        SPoint a, b;
    } lines[] = {{{-5, 20}, {120, 70}}, {{40, -7}, {90, 250}}, {{310, 31}, {13, 200}}, {{-1, 301}, {200, 100}}};
    for (const int32_t copies : {1000, 10000000}) {
        for (const auto& l : lines) {
            const int32_t dx = l.b.x - l.a.x, dy = l.b.y - l.a.y;
            // Keeps the far end within 32 bits. With 10000000 copies asked for, the first line has
            // dx 125 and takes them all, while the second has dy 257 and stops at 8355963.
            const int32_t n = int32_t(std::min<int64_t>(copies, (int64_t(INT32_MAX) - 1000) / std::max(std::abs(dx), std::abs(dy))));
            // Goes n whole copies back from the near start, with the products formed in 64 bits.
            // For 10000000 copies of the first line this gives -1250000005, -499999980.
            const SPoint far{int32_t(l.a.x - int64_t(n) * dx), int32_t(l.a.y - int64_t(n) * dy)};
            SCOPED_TRACE(std::to_string(far.x) + "," + std::to_string(far.y) + " to " + std::to_string(l.b.x) + "," +
                         std::to_string(l.b.y));
            std::shared_ptr<ZTVOffscreen> images[2];
            const SPoint starts[2] = {far, l.a};
            for (int k = 0; k < 2; ++k) {
                images[k] = imagetest::Make(1, 1, W, H);
                const SRect all{0, 0, W, H};
                ZTVOffscreenAccessor accessor(images[k].get());
                ASSERT_EQ(accessor.Lock(1, all), 1);
                // The accessor lets go while the fill works on the image and is locked again for
                // the eraser and the line.
                accessor.Unlock();
                ASSERT_EQ(FillPolygon(images[k].get(), {{0, 0}, {W, 0}, {W, H}, {0, H}}, SVPaint{}, nullptr, 0), 1);
                ASSERT_EQ(accessor.Lock(1, all), 1);
                // The eraser clears a pen around the line (its pens beyond the near end fall outside the
                // image), then the line is drawn on it.
                ErasePenLine(accessor, starts[k].x, starts[k].y, l.b.x, l.b.y, SRect{10, 10, 290, 290}, 2, 1, 3, 2);
                // The line puts opaque pixels back into the erased band, so the image shows the
                // work of both calls.
                DrawPixelLine(accessor, starts[k].x, starts[k].y, l.b.x, l.b.y, SVPaint{}, all);
            }
            int32_t differing = 0, cleared = 0;
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x) {
                    const auto near = imagetest::ReadPixel(*images[1], x, y);
                    differing += imagetest::ReadPixel(*images[0], x, y) != near;
                    cleared += !near.empty() && near[0] == 0;
                }
            EXPECT_EQ(differing, 0);
            // Guards against two images that agree only because nothing was erased.
            EXPECT_GT(cleared, 300);
        }
    }
}
