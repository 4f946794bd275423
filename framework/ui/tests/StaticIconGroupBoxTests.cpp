// The static icon (centred picture, greyed when disabled, never hit) and the group box (frame or line by
// style and height, the title cut into the frame, never hit, not even its children).
#include <gtest/gtest.h>

#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/ui/controls/ZTGroupBox.h"
#include "framework/ui/controls/ZTStaticIcon.h"
#include "framework/ui/tests/ControlsTestKit.h"

using namespace Zantor;
using namespace controltest;

namespace {

using StaticIconTest = ControlTest;

// The icon is placed 21 by 20, one pixel wider than it is high, so that centring a 16 by 16
// picture leaves an odd remainder across and an even one down.
TEST_F(StaticIconTest, ThePictureIsCentredAndGreyedWhenDisabled) {
    auto icon = Place(ZTStaticIcon::Create(), SRect{0, 0, 21, 20});
    EXPECT_TRUE(DrawCalls(*icon).empty()) << "no picture, nothing drawn";
    SetStaticIconPicture(icon, MakePicture(16, 16));
    const std::string face = Color(Entry(5));
    // The offsets are half of what the picture leaves free: (21 - 16) / 2 = 2 across, where the
    // odd pixel falls to the right, and (20 - 16) / 2 = 2 down.
    EXPECT_EQ(DrawCalls(*icon), (std::vector<std::string>{"Picture 2 2 0 0 16 16 1 0 " + face + " 255"}));
    // The icon itself is never disabled here. Its drawing has to ask for the state that includes
    // its parents, or the picture would stay in full colour inside a disabled window.
    root->SetEnabled(false);
    EXPECT_EQ(DrawCalls(*icon), (std::vector<std::string>{"Picture 2 2 0 0 16 16 2 64 " + face + " 255"}))
        << "disabled through its parent";
    root->SetEnabled(true);
    SetStaticIconPicture(icon, MakePicture(30, 24));
    // Halves round toward zero here as well: (21 - 30) / 2 gives -4 and (20 - 24) / 2 gives -2.
    // Rounding down instead would move the picture to -5.
    EXPECT_EQ(DrawCalls(*icon)[0].rfind("Picture -4 -2 ", 0), 0u) << "a larger picture is centred with negative offsets";
    ZTPiece out;
    EXPECT_TRUE(GetStaticIconPicture(icon, out));
    EXPECT_EQ(out.GetWidth(), 30);
    EXPECT_FALSE(GetStaticIconPicture(nullptr, out));
}

TEST_F(StaticIconTest, ClicksGoToTheViewsBehind) {
    auto behind = Place(ZTView::Create(), SRect{0, 0, 50, 50}, 3);
    auto icon = Place(ZTStaticIcon::Create(), SRect{0, 0, 50, 50}, 4);
    EXPECT_EQ(root->FindViewAt(SPoint{10, 10}), behind);
    auto box = Place(ZTGroupBox::Create(), SRect{0, 0, 60, 60}, 5);
    auto inside = ZTView::Create();
    inside->SetFrame(SRect{0, 0, 20, 20});
    // The child covers the tested point too, so the search must skip the box with its whole
    // subtree and go on to the view placed before it.
    box->AddSubview(inside);
    EXPECT_EQ(root->FindViewAt(SPoint{10, 10}), behind) << "neither the group box nor its child is hit";
    EXPECT_FALSE(icon->AcceptsFocus(7));
    EXPECT_FALSE(box->AcceptsFocus(7));
}

using GroupBoxTest = ControlTest;

TEST_F(GroupBoxTest, FrameOrLineByStyleAndHeight) {
    auto box = Place(ZTGroupBox::Create(), SRect{0, 0, 100, 20});
    const std::string bg = Color(Entry(5)), text = Color(Entry(6));
    const auto [tw, th] = Measure(ZTString("Title"));
    ASSERT_GT(th, 10);
    ZTGroupBox::SetTitle(box, ZTString("Title"));
    // The line, or the top edge of the frame, runs through the middle of the title's height.
    const int32_t y = th / 2;
    // The title's background is filled from x 7 with four pixels of padding on both sides of the
    // text, which therefore starts at 11. It comes after the bevels in the call list, and that
    // order is what cuts the gap into them.
    const std::string titleCalls = "F 7 0 " + std::to_string(7 + 4 + tw + 4) + " " + std::to_string(th) + " " + bg + " 255";
    const std::string titleText = "Fitted 'Title' 11 0 " + std::to_string(11 + tw) + " " + std::to_string(th) + " 9 1 " + text + " 255";
    // Style 1 decides by height, with the limit at twice the title height: 2 * th - 1 still gives
    // a line, 2 * th gives a frame. Style 2 keeps the frame below the limit, style 3 keeps the
    // line above it, and the unknown 9 gives a line at the height where style 1 does.
    const struct {
        int64_t style;
        int32_t height;
        bool line;
    } cases[] = {{1, 2 * th - 1, true}, {2, 2 * th - 1, false}, {3, 4 * th, true}, {1, 2 * th, false}, {9, 2 * th - 1, true}};
    for (const auto& c : cases) {
        ZTGroupBox::SetFrameStyle(box, c.style);
        box->SetFrame(SRect{0, 0, 100, c.height});
        std::vector<std::string> expected{"F 0 0 100 " + std::to_string(c.height) + " " + bg + " 255"};
        if (c.line) {
            expected.push_back("Bevel 0 " + std::to_string(y) + " 100 " + std::to_string(y + 1) + " 1 0 " + bg + " 255");
        } else {
            // The frame is two nested bevels, the second one pixel further in on all four sides.
            expected.push_back("Bevel 0 " + std::to_string(y) + " 100 " + std::to_string(c.height) + " 1 0 " + bg + " 255");
            expected.push_back("Bevel 1 " + std::to_string(y + 1) + " 99 " + std::to_string(c.height - 1) + " 1 1 " + bg + " 255");
        }
        expected.push_back(titleCalls);
        expected.push_back(titleText);
        EXPECT_EQ(DrawCalls(*box), expected) << c.style << " " << c.height;
    }
    // Without a title the frame starts at the top; a disabled box mixes its title only.
    ZTGroupBox::SetTitle(box, ZTString());
    ZTGroupBox::SetFrameStyle(box, 3);
    // Call 0 is the background fill, so call 1 is the bevel. With an empty title it moves from th
    // / 2 up to 0.
    EXPECT_EQ(DrawCalls(*box)[1], "Bevel 0 0 100 1 1 0 " + bg + " 255");
    ZTGroupBox::SetTitle(box, ZTString("Title"));
    box->SetEnabled(false);
    ZTRGBColor mixed;
    MixColors96(mixed, Entry(6), Entry(5));
    const auto calls = DrawCalls(*box);
    EXPECT_EQ(calls[1], "Bevel 0 " + std::to_string(y) + " 100 " + std::to_string(y + 1) + " 1 0 " + bg + " 255");
    // The title text is the last call, and it alone takes the mixed colour; the bevel checked
    // before it keeps the plain background colour.
    EXPECT_NE(calls.back().find(Color(mixed) + " 255"), std::string::npos);
    int64_t style = 0;
    // A plain view carries no frame style. The variable starts at 0, so reading 1 shows that the
    // getter writes its default and does not leave the argument untouched.
    ZTGroupBox::GetFrameStyle(ZTView::Create(), style);
    EXPECT_EQ(style, 1) << "absent reads as automatic";
}

} // namespace
