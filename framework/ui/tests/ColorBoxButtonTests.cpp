// The colour box control (box rectangles at two scales, its pixels against a numpy model, presses, double
// clicks and touch taps) and the colour button with scripted picker answers.
#include <gtest/gtest.h>

#include "framework/app/ZTApplicationColor.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/ui/color/ZTColorBoxCtrl.h"
#include "framework/ui/color/ZTColorButton.h"
#include "framework/ui/color/ZTColorPickerEntry.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "framework/ui/tests/SashTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace controltest;

namespace colorboxtest {

// Writes a rectangle as "left top right bottom". The expected strings in the layout test and the
// box fields parsed by kBoxModel both depend on this order and on the single spaces.
std::string R(const SRect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

// Fixture for the box control and, through ColorButtonTest, for the button too. Application
// colours exist from after the base set-up until just before the base teardown.
class ColorBoxTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        CreateApplicationColors();
    }
    // The picker goes first: ColorButtonTest installs a lambda that captures its own fixture and
    // has no TearDown of its own, so this call is what keeps that lambda from outliving the test.
    void TearDown() override {
        InstallColorPicker(nullptr);
        DestroyApplicationColors();
        ControlTest::TearDown();
    }
    std::shared_ptr<ZTColorBoxCtrl> Box(int32_t width, int32_t height) {
        return Place(ZTColorBoxCtrl::Create(), SRect{0, 0, width, height});
    }
    // The control drawn alone onto a white image, as hex RGB rows.
    static std::string Render(ZTView& view) {
        // Right and bottom are used as the image's width and height, which holds only while the
        // bounds begin at 0, 0.
        const SRect b = view.GetBounds();
        auto image = ZTVOffscreen::Create();
        image->InitColor(b.right, b.bottom, 1);
        ZTVOffscreenGraphicContext gc;
        gc.SetTarget(image);
        gc.SetClipRect(b);
        // Rows and columns outside the boxes, such as the one-row gap between y 40 and 41 at width
        // 40, are expected to keep this white. It has to equal the 255 that kBoxModel fills its
        // image with.
        gc.FillRect(0, 0, b.right, b.bottom, ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)), ZTChannel(uint8_t(255)));
        ZTDrawEventParameter p(DrawEvent);
        // The context lives on this stack frame, so the shared pointer gets a deleter that does
        // nothing. An ordinary shared pointer would try to delete a local variable when its last
        // copy goes.
        p.SetGraphicContext(std::shared_ptr<ZTGraphicContext>(&gc, [](ZTGraphicContext*) {}));
        p.SetUpdateRect(b);
        ZTEvent event;
        p.WriteTo(event);
        view.DispatchEvent(event);
        std::vector<uint8_t> bytes;
        ZTVOffscreenAccessor a(image.get());
        EXPECT_TRUE(a.Lock(0, b));
        for (int32_t y = 0; y < b.bottom; ++y)
            for (int32_t x = 0; x < b.right; ++x) {
                EXPECT_TRUE(a.PixelAddress(x, y));
                const uint8_t* px = a.ColorAddress();
                // The bytes of a pixel are taken in reverse so that red comes first, as in the
                // model's output. Each pixel becomes six hex digits, which the mismatch report in
                // PixelsMatchTheModel counts on.
                bytes.insert(bytes.end(), {px[2], px[1], px[0]});
            }
        return testkit::Hex(bytes.data(), bytes.size());
    }
    std::vector<std::string> log;
    std::vector<boost::signals2::connection> connections;
    // Adds the name to the shared log whenever the view sends the notice, then returns the given
    // answer to the sender. Connections are kept in the order made, so a test can drop the newest
    // one with connections.back().
    void Listen(const std::shared_ptr<ZTView>& view, uint32_t id, const std::string& name, uint32_t answer = 0) {
        connections.push_back(view->ConnectSenderHandler(
            [this, name, answer](ZTEvent&) -> uint32_t {
                log.push_back(name);
                return answer;
            },
            id));
    }
};

TEST_F(ColorBoxTest, BoxRectanglesAtScalesOneAndTwo) {
    // Widths 69 and 70 at scale 1 stand on either side of the change from overlapping boxes to
    // three in a row, while at scale 2 even 90 still overlaps. In the row layout the gaps are 3
    // wide: for 70, 21 + 3 + 22 + 3 + 21, with the odd pixel in the middle box.
    const struct {
        double scale;
        int32_t width;
        const char* boxes;
    } rows[] = {
        {1, 40, "0 0 26 26|14 14 40 40|0 41 40 100"}, {1, 60, "0 0 36 36|24 24 60 60|0 61 60 100"},
        {1, 90, "0 0 28 100|31 0 59 100|62 0 90 100"}, {1, 69, "0 0 39 39|30 30 69 69|0 70 69 100"},
        {1, 70, "0 0 21 100|24 0 46 100|49 0 70 100"}, {2, 40, "0 0 26 26|14 14 40 40|0 41 40 100"},
        {2, 60, "0 0 40 40|20 20 60 60|0 61 60 100"}, {2, 90, "0 0 60 60|30 30 90 90|0 91 90 100"},
    };
    for (const auto& row : rows) {
        UseScreenScale(row.scale);
        auto box = Box(row.width, 100);
        EXPECT_EQ(R(box->GetBoxRect(0)) + "|" + R(box->GetBoxRect(1)) + "|" + R(box->GetBoxRect(2)), row.boxes)
            << row.scale << " " << row.width;
        // An index past the last box answers an empty rectangle.
        EXPECT_EQ(R(box->GetBoxRect(3)), "0 0 0 0");
        box->RemoveFromParent();
    }
}

// The boxes as drawn: box 1, then 0, then 2; each a checkerboard of 5-pixel cells inside its 1-pixel margin,
// its colour over it, and its frame.
const char* const kBoxModel = R"PY(
import sys
import numpy as np
for line in sys.stdin:
    f = line.split(';')
    w, h, selected = map(int, f[0].split())
    c15 = list(map(int, f[1].split())); c9 = list(map(int, f[2].split()))
    boxes = [list(map(int, f[3 + i].split())) for i in range(3)]
    img = np.full((h, w, 3), 255, dtype=np.int64)
    def fill(l, t, r, b, c):
        l, t, r, b = max(l, 0), max(t, 0), min(r, w), min(b, h)
        if l < r and t < b: img[t:b, l:r] = c
    def frame(l, t, r, b, k, c):
        if r - l <= 0 or b - t <= 0: return
        fill(l, t, r, t + k, c); fill(l, b - k, r, b, c); fill(l, t, l + k, b, c); fill(r - k, t, r, b, c)
    for i in (1, 0, 2):
        l, t, r, b, cr, cg, cb, a = boxes[i]
        il, it, ir, ib = l + 1, t + 1, r - 1, b - 1
        for y in range(max(it, 0), min(ib, h)):
            for x in range(max(il, 0), min(ir, w)):
                img[y, x] = 255 if ((x - il) // 5 + (y - it) // 5) % 2 == 0 else 127
        if a == 255: fill(il, it, ir, ib, [cr, cg, cb])
        if i == selected:
            frame(l, t, r, b, 2, c15); frame(l + 2, t + 2, r - 2, b - 2, 1, [0, 0, 0])
            frame(l + 3, t + 3, r - 3, b - 3, 1, [255, 255, 255])
        else:
            frame(l, t, r, b, 1, c9)
    print(bytes(img.astype(np.uint8).reshape(-1)).hex())
)PY";

TEST_F(ColorBoxTest, PixelsMatchTheModel) {
    std::vector<std::string> lines, ours;
    const std::string c15 = Color(ZTApplicationColor::GetColor(15)), c9 = Color(ZTApplicationColor::GetColor(9));
    // Fill colours of boxes 0, 1 and 2 as red, green, blue and alpha. The test sets none, so these
    // are what a new control shows. Alpha 0 makes the model skip the fill and leave the
    // checkerboard visible.
    const char* const colours[3] = {"0 0 0 255", "255 255 255 255", "0 0 0 0"};
    for (double scale : {1.0, 2.0})
        for (int32_t width : {40, 60, 90})
            for (int32_t selected : {0, 1, 2}) {
                UseScreenScale(scale);
                auto box = Box(width, 99);
                // Select by pressing the middle of the box.
                const SRect target = box->GetBoxRect(selected);
                // Box 1 is pressed 4 pixels beyond its middle to stay clear of box 0, which wins
                // where they overlap. At scale 2 and width 90 box 1 spans 30 to 90, so its middle
                // is 60, right on the edge of box 0; 64 is well inside box 1.
                Mouse(*box, LeftButtonDownEvent, (target.left + target.right) / 2 + (selected == 1 ? 4 : 0),
                      (target.top + target.bottom) / 2 + (selected == 1 ? 4 : 0));
                // Stops here on a wrong selection, since the model line below would describe a
                // different picture from the one drawn.
                ASSERT_EQ(box->GetSelected(), selected);
                // One model line reads "width height selected;colour 15;colour 9;box 0;box 1;box
                // 2", each box being its rectangle followed by its four colour numbers. kBoxModel
                // splits it at the semicolons in this order.
                std::string line = std::to_string(width) + " 99 " + std::to_string(selected) + ";" + c15 + ";" + c9;
                for (int32_t i = 0; i < 3; ++i) line += ";" + R(box->GetBoxRect(i)) + " " + colours[i];
                lines.push_back(line);
                ours.push_back(Render(*box));
                box->RemoveFromParent();
            }
    // Python runs once for all 18 cases, and its answers are matched to the drawings by position.
    const auto model = testkit::RunPython(kBoxModel, lines);
    ASSERT_EQ(model.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        // Counts the leading hex digits that agree. Dividing by 6 gives the pixel: a first
        // difference at digit 13 is reported as pixel 2, whose text starts at digit 12.
        size_t at = 0;
        while (at < ours[i].size() && at < model[i].size() && ours[i][at] == model[i][at]) ++at;
        EXPECT_EQ(at, model[i].size()) << lines[i] << ": first differing pixel " << at / 6 << " ours "
                                       << ours[i].substr(at / 6 * 6, 6) << " model " << model[i].substr(at / 6 * 6, 6);
    }
}

TEST_F(ColorBoxTest, PressesSelectAndDoubleClicksAskToEdit) {
    auto box = Box(60, 100);
    Listen(box, kNotifyColorBoxClicked, "clicked");
    Listen(box, kNotifyColorBoxDoubleClicked, "double");
    // At width 60 box 0 ends at 36 and box 1 starts at 24, so 50, 50 lies in box 1 alone, while
    // the next press at 30, 30 lies in both.
    Mouse(*box, LeftButtonDownEvent, 50, 50);
    EXPECT_EQ(box->GetSelected(), 1);
    Mouse(*box, LeftButtonDownEvent, 30, 30);
    EXPECT_EQ(box->GetSelected(), 0) << "the main box wins where the two overlap";
    EXPECT_EQ(sashtest::Join(log), "clicked; clicked");
    log.clear();
    Mouse(*box, LeftButtonDownEvent, 10, 10);
    EXPECT_EQ(sashtest::Join(log), "clicked") << "the selected box again: clicked, nothing more";
    log.clear();
    // A double click on the main box sends both notices, the plain click first, so a listener to
    // clicks sees it as well.
    Mouse(*box, LeftButtonDoubleClickEvent, 10, 10);
    EXPECT_EQ(sashtest::Join(log), "clicked; double");
    log.clear();
    Mouse(*box, LeftButtonDoubleClickEvent, 10, 80);
    EXPECT_EQ(box->GetSelected(), 2);
    EXPECT_EQ(sashtest::Join(log), "clicked") << "the transparent box is never edited";
    // Touch: tapping the already selected box again edits it; tapping a different one just selects it.
    log.clear();
    // Box 2 is still selected from the step before, so the first tap only moves the selection to
    // box 0. The second finds box 0 already selected and adds the request to edit. The last
    // argument, 4 here and 1 further down, is what tells touch from mouse.
    Mouse(*box, LeftButtonDownEvent, 10, 10, 0, 4);
    Mouse(*box, LeftButtonDownEvent, 10, 10, 0, 4);
    EXPECT_EQ(sashtest::Join(log), "clicked; clicked; double");
    log.clear();
    Mouse(*box, LeftButtonDownEvent, 10, 10, 0, 1);
    Mouse(*box, LeftButtonUpEvent, 10, 10);
    EXPECT_EQ(sashtest::Join(log), "clicked") << "a mouse press on the selected box does not edit";
}

TEST_F(ColorBoxTest, TheGapsOfTheWideLayoutSelectNothing) {
    auto box = Box(90, 30);
    Listen(box, kNotifyColorBoxClicked, "clicked");
    // The boxes cover 0 to 28, 31 to 59 and 62 to 90 with the right edge excluded, so these six
    // columns are exactly the ones between them. A press there must neither send a notice nor move
    // the selection from box 0.
    for (int32_t x : {28, 29, 30, 59, 60, 61}) Mouse(*box, LeftButtonDownEvent, x, 10);
    EXPECT_EQ(box->GetSelected(), 0);
    EXPECT_EQ(log.size(), 0u);
    // The corners of the hit areas: 31, 0 is the first pixel of box 1 and 89, 29 the last of box
    // 2. Column 90 is already outside and answers -1.
    EXPECT_EQ(box->HitTestBox(31, 0), 1);
    EXPECT_EQ(box->HitTestBox(89, 29), 2);
    EXPECT_EQ(box->HitTestBox(90, 10), -1);
}

// ---- Colour button ----

class SwatchContext : public ControlContext {
public:
    // Logs position, thickness, colour and alpha in that order, so the swatch test can compare the
    // geometry as a prefix of the text.
    void FrameRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t k, const ZTRGBColor& c, const ZTChannel& a) override {
        Line("Frame", {l, t, r, b, k}, {c}, a);
    }
    void FillRect(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& c, const ZTChannel& a) override {
        Line("Fill", {l, t, r, b}, {c}, a);
    }
};

// Replaces the picker with a function that logs the colour it was opened with and returns the
// member answer. A test sets answer before clicking; left empty, it plays a picker closed without
// a choice.
class ColorButtonTest : public ColorBoxTest {
protected:
    void SetUp() override {
        ColorBoxTest::SetUp();
        button = Place(ZTColorButton::Create(), SRect{10, 10, 60, 34});
        Listen(button, kNotifyColorButtonChanged, "changed");
        InstallColorPicker([this](const ZTRGBColor& start) -> std::optional<ZTRGBColor> {
            log.push_back("picker " + Color(start));
            return answer;
        });
    }
    // The point is in the button's own coordinates and lies inside its 50 by 24 area, for the
    // press as well as the release.
    void Click() {
        Mouse(*button, LeftButtonDownEvent, 5, 5);
        Mouse(*button, LeftButtonUpEvent, 5, 5);
    }
    ZTRGBColor Current() const {
        ZTRGBColor c;
        ZTColorButton::GetColor(button, c);
        return c;
    }
    std::shared_ptr<ZTColorButton> button;
    std::optional<ZTRGBColor> answer;
};

TEST_F(ColorButtonTest, PickerAnswersChangeTheColourOnlyWhenItDiffers) {
    EXPECT_EQ(Color(Current()), "0 0 0") << "without a colour the button shows black";
    const ZTRGBColor red(uint8_t(200), uint8_t(10), uint8_t(20));
    // The rows run in order on one button, so each row starts from the colour the row before left.
    // The second picks the colour already shown and the third picks nothing: in both the picker
    // opens, yet no change is announced.
    const struct {
        std::optional<ZTRGBColor> answer;
        const char* expectedLog;
        const char* colour;
    } rows[] = {
        {red, "picker 0 0 0; changed", "200 10 20"},
        {red, "picker 200 10 20", "200 10 20"},
        {std::nullopt, "picker 200 10 20", "200 10 20"},
        {ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)), "picker 200 10 20; changed", "1 2 3"},
    };
    for (const auto& row : rows) {
        log.clear();
        answer = row.answer;
        Click();
        EXPECT_EQ(sashtest::Join(log), row.expectedLog);
        EXPECT_EQ(Color(Current()), row.colour);
    }
    // A key the click tracking takes as a press clicks the focused button too.
    log.clear();
    answer = red;
    Key(*button, KeyDownEvent, 95);
    Key(*button, KeyUpEvent, 95);
    EXPECT_EQ(sashtest::Join(log), "picker 1 2 3; changed");
}

TEST_F(ColorButtonTest, AHandlerThatTakesTheClickOpensNoPicker) {
    // The answer 1 marks the click as handled. The button then stops before the picker, so the
    // colour stays black although an answer is waiting.
    Listen(button, kNotifyColorButtonClicked, "clicked", 1);
    answer = ZTRGBColor(uint8_t(9), uint8_t(9), uint8_t(9));
    Click();
    EXPECT_EQ(sashtest::Join(log), "clicked");
    EXPECT_EQ(Color(Current()), "0 0 0");
    // Without an installed picker, nothing is asked and nothing changes.
    connections.back().disconnect();
    // The listener just disconnected was the newest, the one that took the click. This click
    // therefore gets as far as asking for a colour and finds no picker.
    InstallColorPicker(nullptr);
    log.clear();
    Click();
    EXPECT_EQ(sashtest::Join(log), "");
    EXPECT_FALSE(PickColor(ZTRGBColor()).has_value());
}

TEST_F(ColorButtonTest, TheSwatchIsFramedAndFilledOnlyWhileEnabled) {
    ZTColorButton::SetColor(button, ZTRGBColor(uint8_t(40), uint8_t(50), uint8_t(60)));
    SwatchContext context;
    const auto enabled = DrawCalls(*button, 1, &context);
    // Protects the next line: with fewer than two calls, size() - 2 would wrap round to a huge
    // index.
    ASSERT_GE(enabled.size(), 2u);
    // The swatch sits 4 pixels inside the 50 by 24 button, giving 4 4 46 20. The 18 characters
    // compared end after the thickness, which leaves the frame colour out of the check.
    EXPECT_EQ(enabled[enabled.size() - 2].substr(0, 18), "Frame 4 4 46 20 1 ");
    // The fill is the frame's rectangle taken in by its 1-pixel thickness, drawn last in the
    // colour that was set, at full alpha.
    EXPECT_EQ(enabled.back(), "Fill 5 5 45 19 40 50 60 255");
    button->SetEnabled(false);
    const auto disabled = DrawCalls(*button, 1, &context);
    EXPECT_EQ(disabled.back().substr(0, 18), "Frame 4 4 46 20 1 ") << "a disabled button shows the frame only";
}

} // namespace colorboxtest
