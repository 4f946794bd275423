// The progress bar: bar lengths (negative totals, saturation at the limits), which changes redraw, the
// indeterminate stripes and the determinate split rendered on an offscreen context against a numpy model,
// and the calls of the determinate drawing.
#include <gtest/gtest.h>

#include <limits>

#include "framework/app/ZTTimerEventParameter.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/ui/controls/ZTProgressBar.h"
#include "framework/ui/controls/ZTStaticIcon.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace controltest;

namespace {

// The two ends of the 64-bit range. BarLengths passes them as totals and values, where a plain
// product such as 200 * kMax would overflow.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();

// Bars are placed under the root of ControlTest, whose invalidated list records the redraws asked
// for. Time comes from Tick and pixels from Render, so a test decides itself how far the animation
// has moved and needs neither a real timer nor a window.
class ProgressBarTest : public ControlTest {
protected:
    // The frame starts at 0, 0, so the right and bottom of the bar's bounds can serve as width and
    // height in Render.
    std::shared_ptr<ZTProgressBar> Bar(int32_t width, int32_t height) {
        return Place(ZTProgressBar::Create(), SRect{0, 0, width, height});
    }
    // Sends timer events straight to the view, one per count, without waiting for a clock. The
    // phase moves even while no stripes are shown: two events bring a new bar to phase 6.
    static void Tick(ZTView& view, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            ZTTimerEventParameter p(TimerEvent);
            ZTEvent event;
            p.WriteTo(event);
            view.DispatchEvent(event);
        }
    }
    // The bar drawn alone onto a white offscreen image, as hex RGB rows.
    std::string Render(ZTProgressBar& bar) {
        const SRect b = bar.GetBounds();
        auto image = ZTVOffscreen::Create();
        image->InitColor(b.right, b.bottom, 1);
        ZTVOffscreenGraphicContext gc;
        gc.SetTarget(image);
        gc.SetClipRect(b);
        // The white ground shows wherever the bar paints nothing. The model starts from the same
        // white, which matters for a bar 15 wide: 15 / 16 gives stripe width 0 and the image stays
        // white.
        gc.FillRect(0, 0, b.right, b.bottom, ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)), ZTChannel(uint8_t(255)));
        ZTDrawEventParameter p(DrawEvent);
        // The deleter does nothing because the context lives on the stack. The pointer is lent for
        // this one dispatch and must not be used after Render returns.
        p.SetGraphicContext(std::shared_ptr<ZTGraphicContext>(&gc, [](ZTGraphicContext*) {}));
        p.SetUpdateRect(b);
        auto colors = std::make_shared<std::vector<ZTRGBColor>>();
        // Twenty entries reach past index 15, the fill colour; the model is given entries 5 and 15
        // of the same table.
        for (int32_t i = 0; i < 20; ++i) colors->push_back(Entry(i));
        p.SetColorTable(colors);
        ZTEvent event;
        p.WriteTo(event);
        bar.DispatchEvent(event);
        std::vector<uint8_t> bytes;
        ZTVOffscreenAccessor a(image.get());
        // The whole bar is locked once, before the loop asks for pixel addresses inside it.
        EXPECT_TRUE(a.Lock(0, b));
        for (int32_t y = 0; y < b.bottom; ++y)
            for (int32_t x = 0; x < b.right; ++x) {
                EXPECT_TRUE(a.PixelAddress(x, y));
                const uint8_t* px = a.ColorAddress();
                // The pixel bytes lie in memory as blue, green, red. They are turned round here
                // because the model writes red first, and rows follow one another without padding.
                bytes.insert(bytes.end(), {px[2], px[1], px[0]});
            }
        return testkit::Hex(bytes.data(), bytes.size());
    }
};

TEST_F(ProgressBarTest, BarLengths) {
    auto bar = Bar(200, 50);
    const struct {
        int32_t orientation;
        int64_t total, value;
        int32_t length;
    } cases[] = {
        {1, 100, 25, 50},   {1, 100, 150, 200}, {1, 100, -5, 0},  {1, -200, -50, 50}, {1, 0, 5, 0},
        {2, 10, 3, 15},     {3, 10, 3, 0},      {0, 10, 10, 0},   {1, kMax, kMax / 2, 99},
        {1, kMax, kMax, 200}, {1, kMin, kMin, 200}, {1, kMin, kMin / 2, 100}, {1, kMin, 1, 0},
    };
    // Orientation 1 scales to the width and 2 to the height: 200 * 25 / 100 = 50, but 50 * 3 / 10
    // = 15. Other orientations give 0, as does a total of 0. Two negative numbers cancel out, so
    // -50 of -200 is 50, while mixed signs give 0. kMax is odd, so kMax / 2 lies just under one
    // half and truncates to 99; kMin / 2 is exactly half and gives 100.
    for (const auto& c : cases) {
        SetProgressBarOrientation(bar, c.orientation);
        EXPECT_EQ(bar->ComputeBarLength(c.total, c.value), c.length)
            << c.orientation << " " << c.total << " " << c.value;
    }
}

TEST_F(ProgressBarTest, OnlyVisibleChangesRedraw) {
    auto bar = Bar(100, 10);
    EXPECT_EQ(bar->GetIndeterminate(), 1) << "a new bar is indeterminate";
    // Creating and placing the bar may already have asked for redraws, so the count starts here.
    root->invalidated.clear();
    EXPECT_TRUE(SetProgressBarTotal(bar, 1000));
    EXPECT_EQ(bar->GetIndeterminate(), 0) << "a total ends the stripes";
    EXPECT_EQ(root->invalidated.size(), 1u);
    // With a total of 1000 on 100 pixels, values 10 and 11 both truncate to length 1, and 20 gives
    // length 2. A redraw depends on the length, not on the value.
    SetProgressBarValue(bar, 10);
    root->invalidated.clear();
    SetProgressBarValue(bar, 11);
    EXPECT_TRUE(root->invalidated.empty()) << "the length stays 1";
    SetProgressBarValue(bar, 20);
    EXPECT_EQ(root->invalidated.size(), 1u);
    root->invalidated.clear();
    // The total has already ended the stripes, so setting 0 again is no change. The ticks that
    // follow still advance the phase, but ask for no redraw.
    SetProgressBarIndeterminate(bar, 0);
    Tick(*bar, 2);
    EXPECT_TRUE(root->invalidated.empty()) << "ticks redraw only the stripes";
    EXPECT_EQ(bar->GetPhase(), 6);
    // The values 5 and 1 both mean indeterminate, so the two calls together account for one redraw
    // and the tick for the second.
    SetProgressBarIndeterminate(bar, 5);
    SetProgressBarIndeterminate(bar, 1);
    Tick(*bar, 1);
    EXPECT_EQ(root->invalidated.size(), 2u);
    auto icon = ZTStaticIcon::Create();
    EXPECT_FALSE(SetProgressBarTotal(icon, 5));
    EXPECT_EQ(GetProgressBarTotal(icon), 0);
    EXPECT_EQ(GetProgressBarTotal(bar), 1000);
    // The old text shows that GetClassName replaces what the string held and does not append to
    // it.
    ZTString name("old");
    bar->GetClassName(name);
    EXPECT_EQ(name.GetView(), u"ZTProgressBar");
    EXPECT_TRUE(bar->HasTimer(1)) << "the animation timer starts with the bar";
}

// Both gradients are given the full bar rectangle and the clip alone separates them, so the
// shading does not shift where the colours meet. At 25 of 100 the split is at x = 50: first the
// empty part in entry 5, then the filled part in entry 15, then the caller's clip again.
TEST_F(ProgressBarTest, DeterminateDrawingSplitsTheBarByClipping) {
    auto bar = Bar(200, 12);
    SetProgressBarTotal(bar, 100);
    SetProgressBarValue(bar, 25);
    ControlContext context;
    context.SetClipRect(SRect{0, 0, 200, 12});
    DrawCalls(*bar, 1, &context);
    const std::string e = Color(Entry(5)), f = Color(Entry(15));
    std::vector<std::string> own;
    for (const auto& c : context.calls)
        if (c.rfind("SetClipRect", 0) == 0 || c.rfind("Gradient", 0) == 0) own.push_back(c);
    // Stops the test before begin() + 5 could run past the end of a shorter list.
    ASSERT_GE(own.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(own.begin(), own.begin() + 5),
              (std::vector<std::string>{"SetClipRect 50 0 200 12", "Gradient 0 0 200 12 0 1 1 " + e + " 255",
                                        "SetClipRect 0 0 50 12", "Gradient 0 0 200 12 0 1 1 " + f + " 255",
                                        "SetClipRect 0 0 200 12"}));
    // A vertical bar fills from the bottom: 50 * 3 / 10 = 15 pixels, so the split lies at y = 50 -
    // 15 = 35.
    SetProgressBarOrientation(bar, 2);
    bar->SetFrame(SRect{0, 0, 12, 50});
    SetProgressBarTotal(bar, 10);
    SetProgressBarValue(bar, 3);
    context.SetClipRect(SRect{0, 0, 12, 50});
    DrawCalls(*bar, 1, &context);
    own.clear();
    for (const auto& c : context.calls)
        if (c.rfind("SetClipRect", 0) == 0 || c.rfind("Gradient", 0) == 0) own.push_back(c);
    EXPECT_EQ(std::vector<std::string>(own.begin(), own.begin() + 4),
              (std::vector<std::string>{"SetClipRect 0 0 12 35", "Gradient 0 0 12 50 0 1 0 " + e + " 255",
                                        "SetClipRect 0 35 12 50", "Gradient 0 0 12 50 0 1 0 " + f + " 255"}))
        << "vertical bars fill the bottom 15 pixels with a gradient across";
}

// The model: the stripes band by band as written (each band from left + d + j to past the right edge), and
// the determinate split as the fully filled bar left of the length and the empty bar right of it.
const char* const kStripeModel = R"(
import sys
import numpy as np
def mix(w, a, b):
    return (w * a + (255 - w) * b) // 255
def shades_light(e):
    luma = (int(e[0]) * 19595 + int(e[1]) * 38470 + int(e[2]) * 7471) >> 16
    white = np.array([160, 160, 160] if luma > 224 else [255, 255, 255], dtype=np.int64)
    return mix(224, e, white)
out = []
for line in sys.stdin:
    f = line.split()
    if f[0] == 'stripes':
        w, h, phase = int(f[1]), int(f[2]), int(f[3])
        e = np.array([int(v) for v in f[4:7]], dtype=np.int64)
        hi = np.array([int(v) for v in f[7:10]], dtype=np.int64)
        img = np.full((h, w, 3), 255, dtype=np.int64)
        n = w // 16
        if n > 0:
            H = shades_light(e)
            A = mix(128, H, hi)
            d = (phase % n) - n
            for j in range(18 * n):
                i = j % n
                c = mix((255 * (i + 1)) // n, A, H)
                x0 = max(0, d + j)
                if x0 < w:
                    img[:, x0:, :] = c
        out.append(bytes(img.astype(np.uint8).reshape(-1)).hex())
    else:
        w, h, length = int(f[1]), int(f[2]), int(f[3])
        full = np.frombuffer(bytes.fromhex(f[4]), dtype=np.uint8).reshape(h, w, 3)
        empty = np.frombuffer(bytes.fromhex(f[5]), dtype=np.uint8).reshape(h, w, 3)
        img = empty.copy()
        img[:, :length, :] = full[:, :length, :]
        out.append(bytes(img.reshape(-1)).hex())
print('\n'.join(out))
)";

TEST_F(ProgressBarTest, RenderedStripesAndSplitsMatchTheModel) {
    std::vector<std::string> lines, ours;
    // Six numbers in the order the model reads them: the empty colour first, then the highlight.
    const std::string colors = Color(Entry(5)) + " " + Color(Entry(15));
    for (int32_t width : {15, 16, 100, 161, 333}) {
        auto bar = Bar(width, 7);
        for (int32_t ticks : {0, 1, 2, 5, 11}) {
            // The ticks add up on the same bar, to 0, 1, 3, 8 and 19 events. The model reduces the
            // phase by the stripe width: at width 100 that is 100 / 16 = 6, so phase 8 would start
            // the bands at 8 % 6 - 6 = -4.
            Tick(*bar, ticks);
            lines.push_back("stripes " + std::to_string(width) + " 7 " + std::to_string(bar->GetPhase()) + " " + colors);
            ours.push_back(Render(*bar));
        }
        bar->RemoveFromParent();
    }
    for (int32_t value : {0, 1, 37, 99, 100}) {
        auto bar = Bar(150, 9);
        SetProgressBarTotal(bar, 100);
        // The split model needs the same bar once full and once empty, and cuts the expected
        // picture from these two. The total set before has ended the stripes.
        SetProgressBarValue(bar, 100);
        const std::string full = Render(*bar);
        SetProgressBarValue(bar, 0);
        const std::string empty = Render(*bar);
        SetProgressBarValue(bar, value);
        // The length comes from the bar itself, so this checks that the drawing agrees with
        // ComputeBarLength; BarLengths checks the numbers. Value 37 of 100 on 150 pixels is 55.5
        // and truncates to 55.
        lines.push_back("split 150 9 " + std::to_string(bar->ComputeBarLength(100, value)) + " " + full + " " + empty);
        ours.push_back(Render(*bar));
        bar->RemoveFromParent();
    }
    // All cases go through one Python run, which answers line by line in the same order. The sizes
    // must match before ours and model are compared by index.
    const auto model = testkit::RunPython(kStripeModel, lines);
    ASSERT_EQ(model.size(), lines.size());
    // The message is cut to 40 characters because a split line carries two whole images in hex.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(ours[i], model[i]) << lines[i].substr(0, 40);
}

} // namespace
