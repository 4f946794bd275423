// The flat page drawer and the flat book view: fitting sizes, zooming about a point, fitting a spread into
// a rectangle, the spread drawn into a tiled-image graphic context against numpy, and the margins that
// turn spreads.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bookview/ZTBookViewerBook.h"
#include "bookview/ZTBookViewerBookView.h"
#include "bookview/ZTBookViewerPageDrawer.h"
#include "bookview/tests/BookFixture.h"
#include "bookview/tests/BookWindowFixture.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using booktest::PageFile;

namespace {

TEST(BookFitSize, ShrinksToTheAspectOnlyWhereTheThingDoesNotFit) {
    struct Case {
        int w, h, sw, sh;
        bool changed;
        int wantW, wantH;
    };
    const Case cases[] = {
        {300, 200, 128, 64, false, 300, 200},  // fits
        {128, 64, 128, 64, false, 128, 64},    // exactly
        {0, 200, 128, 64, false, 0, 200},      // a zero size changes nothing
        {300, 200, 0, 64, false, 300, 200},
        {64, 200, 128, 64, true, 64, 32},      // only too narrow
        {300, 40, 128, 64, true, 80, 40},      // only too low
        {100, 40, 128, 64, true, 80, 40},      // both, the box wider than the thing
        {50, 60, 128, 64, true, 50, 25},       // both, narrower
        {99, 33, 100, 34, true, 97, 33},       // truncated
    };
    for (const Case& c : cases) {
        int32_t w = c.w, h = c.h;
        EXPECT_EQ(FitSizeKeepingAspect(w, h, c.sw, c.sh), c.changed) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h;
    }
}

TEST(BookPageDrawer, ZoomingAtAPointKeepsThatPointOfTheSpreadUnderIt) {
    struct Case {
        double zoom, ox, oy, z, x, y;
    };
    const Case cases[] = {{1, 0, 0, 2, 50, 40}, {1, 30, -20, 0.5, 10, 10}, {0.8, -100.5, 7, 1.7, 333, 12},
                          {2, 5, 5, 2.1, 5, 5}};
    for (const Case& c : cases) {
        ZTBookViewerPageDrawer d;
        d.zoom = c.zoom;
        d.offsetX = c.ox;
        d.offsetY = c.oy;
        const double sx = (c.x - c.ox) / c.zoom, sy = (c.y - c.oy) / c.zoom;
        d.ZoomAt(c.z, c.x, c.y);
        EXPECT_EQ(d.zoom, c.z);
        EXPECT_NEAR((c.x - d.offsetX) / d.zoom, sx, 1e-9);
        EXPECT_NEAR((c.y - d.offsetY) / d.zoom, sy, 1e-9);
    }
    // Zooming out to nothing stops short: no zoom of 0 to divide by later.
    ZTBookViewerPageDrawer d;
    for (int i = 0; i < 15; ++i) d.ZoomAt(d.zoom - 0.1, 10, 10);
    EXPECT_GT(d.zoom, 0.05);
    EXPECT_LT(d.zoom, 0.11);
    d.ZoomAt(0, 10, 10);
    d.ZoomAt(-1, 10, 10);
    EXPECT_GT(d.zoom, 0.05);
}

// On the headless desktop at 96 dots an inch: the margins are 100 pixels.
class BookFlatView : public booktest::BookWindowTest {
protected:
    // A spread of the book whose pages are not loaded.
    static int UnloadedSpread(const ZTBookViewerBook& book) {
        for (int s = 1; s < book.GetPageCount(); s += 2)
            if (book.GetSpreadPixelSize(s) == SSize{0, 0}) return s;
        return -1;
    }
    // A book of 64 x 64 gradient pages (count pages), both pages of spread 1 loaded.
    std::shared_ptr<ZTBookViewerBook> Book(int count, int bind, const std::string& name) {
        std::vector<std::string> lines;
        std::vector<PageFile> pages;
        for (int i = 0; i < count; ++i) {
            lines.push_back(name + std::to_string(i) + ".png 64 64 " + (i % 2 ? "gradient" : "noise"));
            pages.push_back({name + std::to_string(i) + ".png", ""});
        }
        booktest::BookTest::MakeImages(lines);
        auto book = std::make_shared<ZTBookViewerBook>();
        book->Load(booktest::BookTest::Binding("<Bind>" + std::to_string(bind) + "</Bind>", pages, name + ".xml"));
        return book;
    }
    static void LoadSpread(ZTBookViewerBook& book, int spread) {
        std::shared_ptr<ZTVOffscreen> image;
        book.GetPageImage(image, book.GetLeftPageIndex(spread));
        book.GetPageImage(image, book.GetRightPageIndex(spread));
    }
    // The drawer's drawing of the clip into a w x h image filled with (1, 2, 3) first.
    static std::shared_ptr<ZTVOffscreen> DrawInto(ZTBookViewerPageDrawer& d, int w, int h, const SRect& clip) {
        return booktest::DrawnByDrawer(d, w, h, clip);
    }
    static std::string Hex(const std::vector<uint8_t>& rgba) {
        static const char* digits = "0123456789abcdef";
        std::string s;
        for (size_t i = 0; i < rgba.size(); i += 4)
            for (size_t k = 0; k < 3; ++k) {
                s += digits[rgba[i + k] >> 4];
                s += digits[rgba[i + k] & 15];
            }
        return s;
    }
};

TEST_F(BookFlatView, FittingCentresAndShrinksButNeverEnlarges) {
    auto book = Book(20, 1, "fit");
    LoadSpread(*book, 1);
    ZTBookViewerPageDrawer d;
    d.SetBook(book);
    d.spread = 1;
    ASSERT_EQ(book->GetSpreadPixelSize(1), (SSize{128, 64}));
    struct Case {
        SRect r;
        double zoom, ox, oy;
    };
    const Case cases[] = {{{0, 0, 301, 201}, 1, 86, 68},   // smaller: zoom 1, integer halving
                          {{0, 0, 64, 64}, 0.5, 0, 16},    // too narrow
                          {{10, 10, 74, 42}, 0.5, 10, 10}, // both too small, same aspect
                          {{0, 0, 0, 0}, 1, -64, -32}};    // a view of no size: centred by the spread
    for (const Case& c : cases) {
        d.FitToRect(c.r.left, c.r.top, c.r.right, c.r.bottom);
        EXPECT_EQ(d.zoom, c.zoom) << c.r.right;
        EXPECT_EQ(d.offsetX, c.ox) << c.r.right;
        EXPECT_EQ(d.offsetY, c.oy) << c.r.right;
    }
    // A spread whose pages are not loaded has no size.
    d.spread = UnloadedSpread(*book);
    ASSERT_GT(d.spread, 0);
    d.FitToRect(0, 0, 100, 100);
    EXPECT_EQ(d.zoom, 1);
    EXPECT_EQ(d.offsetX, 50);
}

TEST_F(BookFlatView, DrawsTheVisiblePartOfTheSpreadOverGreyAsNumpyPlacesIt) {
    constexpr int kW = 160, kH = 100;
    auto book = Book(20, 1, "draw");
    const int unloaded = UnloadedSpread(*book);
    ASSERT_GT(unloaded, 1);
    LoadSpread(*book, 1);
    std::shared_ptr<ZTVOffscreen> left, right;
    book->GetLoadedPageImage(left, book->GetLeftPageIndex(1));
    book->GetLoadedPageImage(right, book->GetRightPageIndex(1));
    ASSERT_TRUE(left && right);
    struct Case {
        double zoom, ox, oy;
        SRect clip;
        int spread;
    };
    const Case cases[] = {{1, 10, 12, {0, 0, kW, kH}, 1},   {1, -20, -7, {0, 0, kW, kH}, 1},
                          {1, 50, 40, {0, 0, kW, kH}, 1},   {2, -40, -10, {0, 0, kW, kH}, 1},
                          {2, 6, 4, {30, 20, 120, 90}, 1},  {1, 10, 12, {70, 0, kW, kH}, 1},
                          {1, 10, 12, {0, 0, kW, kH}, unloaded}};  // not loaded: grey only
    std::vector<std::string> lines;
    const std::string leftHex = Hex(booktest::BookTest::Pixels(left)), rightHex = Hex(booktest::BookTest::Pixels(right));
    for (const Case& c : cases) {
        ZTBookViewerPageDrawer d;
        d.SetBook(book);
        d.zoom = c.zoom;
        d.offsetX = c.ox;
        d.offsetY = c.oy;
        d.spread = c.spread;
        const auto target = DrawInto(d, kW, kH, c.clip);
        std::ostringstream line;
        line << c.zoom << " " << c.ox << " " << c.oy << " " << c.clip.left << " " << c.clip.top << " " << c.clip.right
             << " " << c.clip.bottom << " " << (c.spread == 1 ? 1 : 0) << " " << left->GetWidth() << " "
             << left->GetHeight() << " " << leftHex << " " << right->GetWidth() << " " << right->GetHeight() << " "
             << rightHex << " " << Hex(booktest::BookTest::Pixels(target));
        lines.push_back(line.str());
    }
    const auto answers = testkit::RunPython(R"PY(
import sys, numpy as np
W, H = 160, 100
def img(w, h, hexs):
    return np.frombuffer(bytes.fromhex(hexs), np.uint8).reshape(int(h), int(w), 3).astype(int)
for line in sys.stdin:
    f = line.split()
    zoom, ox, oy = float(f[0]), int(float(f[1])), int(float(f[2]))
    cl, ct, cr, cb, loaded = [int(v) for v in f[3:8]]
    L, R = img(f[8], f[9], f[10]), img(f[11], f[12], f[13])
    got = img(W, H, f[14])
    want = np.zeros((H, W, 3), int) + np.array([1, 2, 3])
    want[ct:cb, cl:cr] = 192
    if loaded:
        z = int(zoom)
        spread = np.zeros((max(L.shape[0], R.shape[0]) * z, (L.shape[1] + R.shape[1]) * z, 3), int) - 1
        Lz, Rz = L.repeat(z, 0).repeat(z, 1), R.repeat(z, 0).repeat(z, 1)
        spread[:Lz.shape[0], :Lz.shape[1]] = Lz
        spread[:Rz.shape[0], Lz.shape[1]:] = Rz
        for y in range(max(ct, oy), min(cb, oy + spread.shape[0])):
            for x in range(max(cl, ox), min(cr, ox + spread.shape[1])):
                p = spread[y - oy, x - ox]
                if p[0] >= 0:
                    want[y, x] = p
    bad = np.argwhere((want != got).any(axis=2))
    print('ok' if not len(bad) else '%d wrong, first at %s: %s, model %s' % (len(bad), bad[0][::-1], got[tuple(bad[0])], want[tuple(bad[0])]))
)PY",
                                            lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], "ok") << "case " << i;
}

// Pages of any size keep their proportions in the flat view, although their textures are resampled to
// powers of two: an A4 page of 1240 x 1754 scaled down tenfold, and a wide one.
TEST_F(BookFlatView, ASpreadHasThePagesOwnSizesAndIsDrawnInThem) {
    const struct {
        int w, h;
        const char* colour;
    } pages[] = {{124, 175, "200,10,10"}, {300, 90, "10,200,10"}};
    int n = 0;
    for (const auto& page : pages) {
        SCOPED_TRACE(page.w);
        const std::string name = "own" + std::to_string(n++);
        std::vector<PageFile> files;
        std::vector<std::string> lines;
        for (int i = 0; i < 4; ++i) {
            lines.push_back(name + std::to_string(i) + ".png " + std::to_string(page.w) + " " + std::to_string(page.h) +
                            " " + page.colour);
            files.push_back({name + std::to_string(i) + ".png", ""});
        }
        booktest::BookTest::MakeImages(lines);
        auto book = std::make_shared<ZTBookViewerBook>();
        book->Load(booktest::BookTest::Binding("<Bind>1</Bind>", files, name + ".xml"));
        LoadSpread(*book, 1);
        ASSERT_EQ(book->GetSpreadPixelSize(1), (SSize{2 * page.w, page.h}));
        ZTBookViewerPageDrawer d;
        d.SetBook(book);
        d.spread = 1;
        const int kW = 2 * page.w + 40, kH = page.h + 30;
        d.FitToRect(0, 0, kW, kH);
        ASSERT_EQ(d.zoom, 1);
        // The drawn pixels, not the grey around them, span exactly the pages' own sizes.
        const auto rgba = booktest::BookTest::Pixels(DrawInto(d, kW, kH, SRect{0, 0, kW, kH}));
        int left = kW, right = -1, top = kH, bottom = -1;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint8_t* p = &rgba[size_t(4 * (y * kW + x))];
                if (p[0] == p[1] && p[1] == p[2]) continue;
                left = std::min(left, x), right = std::max(right, x + 1);
                top = std::min(top, y), bottom = std::max(bottom, y + 1);
            }
        EXPECT_EQ(right - left, 2 * page.w);
        EXPECT_EQ(bottom - top, page.h);
    }
}

// A mouse event as the root view hands it to the view.
void Send(ZTView& view, const ZTIdentifier& kind, int x, int y, int wheel = 0) {
    ZTMouseEventParameter mouse(kind.Get());
    mouse.SetWindowLocation(SPointD{double(x), double(y)});
    mouse.SetViewLocation(SPointD{double(x), double(y)});
    mouse.SetWheelSteps(wheel);
    ZTEvent event;
    mouse.WriteTo(event);
    view.HandleMouse(event);
}

TEST_F(BookFlatView, MarginsTurnTowardsThePagesAdvanceAndOverlapLeftFirst) {
    for (int bind : {1, 0}) {
        SCOPED_TRACE("bind " + std::to_string(bind));
        auto book = Book(8, bind, "margin" + std::to_string(bind));
        auto view = ZTBookViewerBookView::Create();
        view->SetFrame(SRect{0, 0, 500, 300});
        view->SetBook(book);
        const int m = ScaleX(100);
        const int forward = bind == 1 ? 2 : 1, backward = 3 - forward;
        struct Hit {
            int x, side;
        };
        const Hit hits[] = {{-1, 0}, {0, forward}, {m, forward}, {m + 1, 0}, {499 - m, 0},
                            {500 - m, backward}, {500, backward}, {501, 0}};
        for (const Hit& h : hits) EXPECT_EQ(view->HitSide(h.x, 7), h.side) << h.x;
        // Narrower than both margins: the left one answers where they overlap.
        view->SetFrame(SRect{0, 0, 150, 300});
        EXPECT_EQ(view->HitSide(75, 0), forward);
        EXPECT_EQ(view->HitSide(140, 0), backward);
        view->SetFrame(SRect{0, 0, 500, 300});

        // A click in the forward margin turns forward; the pan of the press and release is kept.
        const int fx = bind == 1 ? 10 : 490, bx = 500 - fx;
        auto& d = view->GetDrawer();
        ASSERT_EQ(d.spread, 0);
        Send(*view, LeftButtonDownEvent, fx, 50);
        Send(*view, LeftButtonUpEvent, fx, 50);
        EXPECT_EQ(d.spread, 1);
        Send(*view, LeftButtonDownEvent, bx, 50);
        Send(*view, LeftButtonUpEvent, bx, 50);
        EXPECT_EQ(d.spread, 0);
        // A press in one margin released in the other turns nothing but pans.
        d.offsetX = d.offsetY = 0;
        Send(*view, LeftButtonDownEvent, 10, 50);
        Send(*view, MouseMovedEvent, 490, 60);
        Send(*view, LeftButtonUpEvent, 490, 60);
        EXPECT_EQ(d.spread, 0);
        EXPECT_EQ(d.offsetX, 480);
        EXPECT_EQ(d.offsetY, 10);
        // The middle only pans.
        Send(*view, LeftButtonDownEvent, 250, 50);
        Send(*view, MouseMovedEvent, 240, 45);
        Send(*view, LeftButtonUpEvent, 240, 45);
        EXPECT_EQ(d.spread, 0);
        EXPECT_EQ(d.offsetX, 470);
        // After the last spread a forward click changes nothing and does not re-fit.
        d.spread = book->GetPageCount() - 1;
        d.zoom = 3;
        Send(*view, LeftButtonDownEvent, fx, 50);
        Send(*view, LeftButtonUpEvent, fx, 50);
        EXPECT_EQ(d.spread, book->GetPageCount() - 1);
        EXPECT_EQ(d.zoom, 3);
        // The wheel zooms by a tenth a step at the pointer.
        d.zoom = 1;
        d.offsetX = d.offsetY = 0;
        Send(*view, MouseWheelEvent, 100, 100, 2);
        EXPECT_DOUBLE_EQ(d.zoom, 1.2);
        EXPECT_DOUBLE_EQ(d.offsetX, 100 - 100 * 1.2);
        Send(*view, MouseWheelEvent, 100, 100, 0);
        EXPECT_DOUBLE_EQ(d.zoom, 1.2);
    }
}

} // namespace
