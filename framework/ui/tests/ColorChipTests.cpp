// The dialog's before-and-after patch: the upper half keeps the opening colour, the lower half shows the
// chosen one, and a press on the upper half takes the opening colour back with a notice.
#include <gtest/gtest.h>

#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/color/ZTColorChipCtrl.h"
#include "framework/ui/color/ZTColorPickerCtrl.h"
#include "framework/ui/tests/ControlsTestKit.h"

using namespace Zantor;

namespace {

int32_t English() { return 3; }

// Frames with their colour, so the frame entry of the scheme shows.
class ChipContext : public controltest::ControlContext {
public:
    // Puts the colour into the logged line, so the first test can check that the frame uses
    // application colour 9.
    void FrameRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t k, const ZTRGBColor& c,
                   const ZTChannel& a) override {
        Line("Frame", {l, t, r, b, k}, {c}, a);
    }
};

ZTColorSaver Rgb(uint8_t r, uint8_t g, uint8_t b) {
    ZTColorSaver c;
    c.SetRGB(ZTRGBColor(r, g, b));
    return c;
}

std::string Hex(const ZTRGBColor& c) { return controltest::Color(c); }

class ColorChipTest : public controltest::ControlTest {
protected:
    // Sets things up from the bottom: platform and resource services, then the resource manager,
    // then the cursor table. TearDown takes them away from the top and resets the language and
    // image services, so no later test meets this fixture's settings.
    void SetUp() override {
        ControlTest::SetUp();
        InstallPlatformServices();
        UseScreenScale(1);
        SetResourceLanguage(&English);
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
        CreateCursorTable();
    }
    void TearDown() override {
        DestroyCursorTable();
        DestroyResourceManager();
        SetResourceImageServices(SResourceImageServices{});
        SetResourceLanguage(nullptr);
        ControlTest::TearDown();
    }
    // The colour given here becomes the chip's opening colour. The scoped connection holds one
    // chip at a time, so making another chip stops the counting for the one before, while notices
    // itself runs on.
    std::shared_ptr<ZTView> Chip(const ZTColorSaver& color, const SRect& frame) {
        auto chip = ZTColorChipCtrl::Create(color);
        chip->SetFrame(frame);
        root->AddSubview(chip);
        connection = chip->ConnectSenderHandler(
            [this](ZTEvent&) {
                ++notices;
                return 0u;
            },
            ZTColorChipCtrl::ColorChangedId);
        return chip;
    }
    std::vector<std::string> Drawn(ZTView& chip) {
        ChipContext context;
        return DrawCalls(chip, 1, &context);
    }
    int notices = 0;
    boost::signals2::scoped_connection connection;
};

} // namespace

TEST_F(ColorChipTest, DrawsAFrameAndTwoHalvesSplitOnTheInnerRectangle) {
    const ZTRGBColor red(uint8_t(255), uint8_t(0), uint8_t(0)), blue(uint8_t(0), uint8_t(0), uint8_t(255));
    // The frame runs round the full bounds in a thickness of 1, and %H is replaced by each case's
    // height.
    const std::string frame = "Frame 0 0 40 %H 1 " + Hex(controltest::Entry(9)) + " 255";
    // The split is the truncated middle of the inner rectangle: for height 31, (1 + 30) / 2 = 15,
    // so a spare row goes to the lower half. At height 3 it is (1 + 2) / 2 = 1. The upper fill is
    // then empty but still issued, which is why three calls are expected at every height.
    struct Case {
        int32_t height;
        int32_t mid;    // where the lower half begins
    } cases[] = {
        {30, 15},    // inner 1..29: mid 15, halves 14 and 14
        {31, 15},    // inner 1..30 (odd height 29): upper 14, lower 15
        {4, 2},
        {3, 1},      // inner 1..2: upper none, lower one row
    };
    for (const Case& c : cases) {
        auto chip = Chip(Rgb(255, 0, 0), SRect{0, 0, 40, c.height});
        // Only the chosen colour changes. The upper half must stay red, which shows that the
        // opening colour is stored separately.
        SetColorChipColor(chip, Rgb(0, 0, 255));
        const auto calls = Drawn(*chip);
        ASSERT_EQ(calls.size(), 3u) << c.height;
        std::string f = frame;
        f.replace(f.find("%H"), 2, std::to_string(c.height));
        EXPECT_EQ(calls[0], f);
        EXPECT_EQ(calls[1], "F 1 1 39 " + std::to_string(c.mid) + " " + Hex(red) + " 255") << c.height;
        EXPECT_EQ(calls[2], "F 1 " + std::to_string(c.mid) + " 39 " + std::to_string(c.height - 1) + " " + Hex(blue) +
                                " 255")
            << c.height;
        chip->RemoveFromParent();
    }
}

TEST_F(ColorChipTest, APressOnTheUpperHalfRestoresTheOpeningColourAndNotifies) {
    auto chip = Chip(Rgb(10, 20, 30), SRect{0, 0, 40, 31});
    // The hit split is of the undeflated bounds: (0 + 31) / 2 = 15.
    Mouse(*chip, LeftButtonDownEvent, 5, 14);
    EXPECT_EQ(notices, 1) << "a press on the upper half notifies even when nothing visible changes";
    SetColorChipColor(chip, Rgb(200, 100, 50));
    EXPECT_EQ(notices, 2) << "a programmatic change notifies too";
    ZTColorSaver now = GetColorChipColor(chip);
    ZTRGBColor rgb;
    now.GetRGB(rgb);
    EXPECT_EQ(rgb, ZTRGBColor(uint8_t(200), uint8_t(100), uint8_t(50)));
    // Row 15 is the first of the lower half. The release and the double click that follow are
    // placed in the upper half, so it is the kind of event that makes them do nothing, not the
    // position.
    Mouse(*chip, LeftButtonDownEvent, 5, 15);
    Mouse(*chip, LeftButtonUpEvent, 5, 3);
    Mouse(*chip, LeftButtonDoubleClickEvent, 5, 3);
    EXPECT_EQ(notices, 2) << "the lower half, a release and a double click do nothing";
    now = GetColorChipColor(chip);
    now.GetRGB(rgb);
    EXPECT_EQ(rgb, ZTRGBColor(uint8_t(200), uint8_t(100), uint8_t(50)));
    // Clears what the earlier colour changes recorded, so an entry afterwards proves that this
    // press asked for a repaint.
    root->invalidated.clear();
    Mouse(*chip, LeftButtonDownEvent, 5, 0);
    EXPECT_EQ(notices, 3);
    EXPECT_FALSE(root->invalidated.empty());
    now = GetColorChipColor(chip);
    now.GetRGB(rgb);
    EXPECT_EQ(rgb, ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)));
    const auto calls = Drawn(*chip);
    ASSERT_EQ(calls.size(), 3u);
    // After the press the lower half, rows 15 to 30 of the 31-high chip, is drawn in the opening
    // colour.
    EXPECT_EQ(calls[2], "F 1 15 39 30 " + Hex(ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30))) + " 255");
}

TEST_F(ColorChipTest, CursorByHalfAndNeutralAnswersForOtherViews) {
    auto chip = Chip(Rgb(1, 2, 3), SRect{0, 0, 40, 30});
    // The chip chooses its cursor while handling a mouse move, so each check needs a move first.
    // With height 30 the split is at 15: row 14 is still the upper half and row 15 already the
    // lower.
    Mouse(*chip, MouseMovedEvent, 5, 14);
    EXPECT_EQ(chip->GetOwnCursor(), ZTColorPickerCtrl::GetAreaCursor());
    Mouse(*chip, MouseMovedEvent, 5, 15);
    EXPECT_EQ(chip->GetOwnCursor(), GetFrameworkCursor(CursorKey1));

    auto plain = ZTView::Create();
    EXPECT_EQ(CastToColorChip(plain), nullptr);
    EXPECT_EQ(CastToColorChip(nullptr), nullptr);
    // A view that is no chip is answered with black in RGB form, so a caller gets a usable colour
    // without checking the view first.
    ZTColorSaver black = GetColorChipColor(plain);
    EXPECT_EQ(black.GetPrimaryForm(), ColorFormRGB);
    // Starts from a colour other than black, so the black found below must have been written by
    // GetRGB.
    ZTRGBColor rgb(uint8_t(9), uint8_t(9), uint8_t(9));
    black.GetRGB(rgb);
    EXPECT_EQ(rgb, ZTRGBColor());
    SetColorChipColor(plain, Rgb(4, 5, 6));    // no chip: nothing, no crash
    SetColorChipColor(nullptr, Rgb(4, 5, 6));

    // A CMYK colour without colour management draws black.
    ZTColorSaver cmyk;
    cmyk.SetCMYK(ZTCMYKColor(0u, 0xFFFFFFFFu, 0u, 0u));
    SetColorChipColor(chip, cmyk);
    const auto calls = Drawn(*chip);
    ASSERT_EQ(calls.size(), 3u);
    // The chip is 30 high, so its lower half spans rows 15 to 29. The CMYK colour was accepted,
    // but its RGB reading is black and that is what gets painted.
    EXPECT_EQ(calls[2], "F 1 15 39 29 " + Hex(ZTRGBColor()) + " 255");
}
