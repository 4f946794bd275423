// The category picture table both ways, the rounded rectangle's sampling and outline against a model of
// the same polygon, its image, the icon-and-title face, and the flat button's drawing and clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "hub/services/RDFlatButton.h"
#include "hub/services/RDHubPictures.h"
#include "hub/services/RDImageRoutines.h"
#include "hub/tests/LoginAreaTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
using logintest::LoginAreaTest;
using logintest::PictureContext;

namespace {

TEST(CategoryPictures, TheTableIsReadBothWaysByExactNames) {
    // The result comes in two parts: the return value says whether the name has a row, the
    // reference receives its picture. They must be kept apart, since a picture of 0 is a valid
    // find.
    uint32_t picture = 7;
    ASSERT_TRUE(FindCategoryPicture(picture, ZTString("Balloon")));
    EXPECT_EQ(picture, 0x1B002Du);
    EXPECT_FALSE(FindCategoryPicture(picture, ZTString("balloon")));
    ASSERT_TRUE(FindCategoryPicture(picture, ZTString("Tone")));
    EXPECT_EQ(picture, 0u) << "found, but without a picture of its own";
    ASSERT_TRUE(FindCategoryPicture(picture, ZTString("CharacterTextureFace")));
    EXPECT_EQ(picture, 0x1B0029u);
    ZTString name;
    ASSERT_TRUE(FindCategoryName(name, 0x1B0007));
    EXPECT_EQ(name.GetView(), u"TrashBox");
    // Reading the table backwards is not an exact inverse for 0, which several rows share: "Tone"
    // gives 0, but 0 gives "Tessard". Moving rows without a picture can therefore change this
    // answer.
    ASSERT_TRUE(FindCategoryName(name, 0));
    EXPECT_EQ(name.GetView(), u"Tessard") << "the first row without a picture";
    EXPECT_FALSE(FindCategoryName(name, 0x1B0099));
}

TEST(RoundedRect, SamplingFollowsTheClampedRadiusAndTheOutlineTheModel) {
    struct Sampling {
        int32_t radius, factor, step;
    };
    // The radii sit on both sides of each limit: 65 and 64, 33 and 32, 17 and 16, 9 and 8. The
    // factor enlarges the polygon's coordinates, and the step is the angle in degrees between two
    // points, so large corners get more of them.
    for (const Sampling& s : {Sampling{70, 3, 1}, {65, 3, 1}, {64, 3, 3}, {33, 3, 3}, {32, 3, 5}, {17, 3, 5},
                              {16, 2, 15}, {9, 2, 15}, {8, 2, 30}, {5, 2, 30}, {0, 2, 30}}) {
        int32_t f = 0, step = 0;
        GetRoundedRectSampling(s.radius, f, step);
        EXPECT_EQ(f, s.factor) << s.radius;
        EXPECT_EQ(step, s.step) << s.radius;
    }
    struct Case {
        int32_t width, height, radius;
    };
    // The first case asks for a radius of 50 in a height of 10 and is clamped to 5, the third for
    // 5 in a height of 8 and is clamped to 4. In the last, 15 is exactly half of both sides, so
    // the four corners meet and no straight edge is left.
    const Case cases[] = {{20, 10, 50}, {200, 200, 70}, {40, 8, 5}, {64, 40, 12}, {30, 30, 15}};
    std::vector<std::string> got, input;
    for (const Case& c : cases) {
        std::string line;
        // Points are written as "x,y " with a space after the last one too, exactly as the model
        // prints them, because the lines are compared as text.
        for (const SPoint& p : MakeRoundedRectOutline(c.width, c.height, c.radius))
            line += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
        got.push_back(line);
        input.push_back(std::to_string(c.width) + " " + std::to_string(c.height) + " " + std::to_string(c.radius));
    }
    // The model takes one case per input line and prints one outline per line, so both lists stay
    // in the same order. Angles run from the right-hand side through the bottom, as y grows
    // downwards. The points at 90, 180 and 270 degrees are output for two corners each, and 0 and
    // 360 both lie on the right edge.
    const auto expected = testkit::RunPython(R"PY(
import math, sys
def sampling(r):
    if r > 64: return 3, 1
    if r >= 33: return 3, 3
    if r >= 17: return 3, 5
    if r >= 9: return 2, 15
    return 2, 30
def down(v):
    return math.floor(v + 1e-8)
for line in sys.stdin.read().split("\n"):
    if not line.strip():
        continue
    w, h, r = map(int, line.split())
    r = max(0, min(r, min(w, h) // 2))
    f, s = sampling(r)
    R, W, H = f * r, f * w, f * h
    out = []
    for k in range(0, 361, s):
        dx, dy = down(R * math.cos(math.radians(k))), down(R * math.sin(math.radians(k)))
        if k <= 90: out.append((W - R + dx, H - R + dy))
        if 90 <= k <= 180: out.append((R + dx, H - R + dy))
        if 180 <= k <= 270: out.append((R + dx, R + dy))
        if k >= 270: out.append((W - R + dx, R + dy))
    print("".join("%d,%d " % p for p in out))
)PY",
                                             input);
    // For the first case the enlarged radius is 10 in a 40 x 20 box. At 30 degrees the offsets are
    // 8.66 and 5, giving 30 + 8 = 38 and 10 + 5 = 15. The sine of 30 degrees comes out a hair
    // under 0.5 in floating point, so plain flooring would give 4 and the point 38,14; the
    // tolerance prevents that.
    EXPECT_EQ(got, expected);
    // 20 x 10 at radius 50: radius 5, factor 2, every 30 degrees; the straight edges come from both
    // corners' points at 90, 180 and 270.
    EXPECT_EQ(got[0].substr(0, 24), "40,10 38,15 35,18 30,20 ");
}

TEST(RoundedRect, TheImageIsOpaqueInsideAndClearAtTheCorners) {
    ZTIdentifierRegistry::Create();
    const ZTRGBColor color(uint8_t(200), uint8_t(100), uint8_t(50));
    // The radius of 50 is far more than this size allows; the corners still have to come out
    // round, not missing or overlapping.
    auto image = MakeRoundedRectImage(SSize{20, 10}, 50, color, ZTChannel(uint8_t(255)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 20);
    EXPECT_EQ(image->GetHeight(), 10);
    const auto centre = imagetest::ReadPixel(*image, 10, 5);
    ASSERT_GE(centre.size(), 4u);
    EXPECT_EQ(centre[0], 255u);
    // The first value of a pixel is its opacity and the rest are the colour. They are sorted and
    // searched for the three wanted values, so the check does not depend on the channel order of
    // the image's format.
    std::vector<uint32_t> colour(centre.begin() + 1, centre.end());
    std::sort(colour.begin(), colour.end());
    const std::vector<uint32_t> wanted{50, 100, 200};
    EXPECT_TRUE(std::includes(colour.begin(), colour.end(), wanted.begin(), wanted.end()))
        << centre[1] << " " << centre[2] << " " << centre[3];
    for (const SPoint& corner : {SPoint{0, 0}, SPoint{19, 0}, SPoint{0, 9}, SPoint{19, 9}}) {
        const auto p = imagetest::ReadPixel(*image, corner.x, corner.y);
        // A corner pixel may be partly covered by the smoothed edge, so less than half opacity is
        // enough, and a pixel that reads as empty counts as clear.
        EXPECT_TRUE(p.empty() || p[0] < 128) << corner.x << "," << corner.y;
    }
    // The middle of an edge is covered.
    const auto edge = imagetest::ReadPixel(*image, 10, 0);
    ASSERT_FALSE(edge.empty());
    EXPECT_GT(edge[0], 128u);
    // An empty size gives no image at all, so callers have to expect null.
    EXPECT_EQ(MakeRoundedRectImage(SSize{0, 10}, 4, color, ZTChannel(uint8_t(255))), nullptr);
}

// ---- drawing ----

using FlatButtonDrawing = LoginAreaTest;

TEST_F(FlatButtonDrawing, TheStateChoosesTheImageAndTheTitleAndTriangleTheirPlaces) {
    auto button = CreateFlatButton();
    button->SetFrame(SRect{0, 0, 100, 24});
    PictureContext context;
    SetFlatButtonTitle(button, ZTString("Tool"));
    auto calls = Draw(*button, context);
    ASSERT_FALSE(context.images.empty());
    // The images are told apart by address. That works because the button keeps the set it made
    // for its size and draws from it again, which the build count of 1 confirms here and after the
    // last state.
    const ZTVOffscreen* normal = context.images.front();
    EXPECT_EQ(button->GetImageBuilds(), 1);
    // Title at 4 from each edge, left-aligned and centred vertically, colour 6.
    char title[120];
    std::snprintf(title, sizeof title, "DrawTextInRect 4 0 96 24 15 9 0 %s 255",
                  logintest::Rgb(logintest::Entry(6)).c_str());
    // The title is the last call because it is drawn over the state's image.
    EXPECT_EQ(calls.back(), title);
    // Hovered, pressed (and over), selected: three other images; pressed outside draws as normal.
    SetButtonHover(button, true);
    Draw(*button, context);
    const ZTVOffscreen* hover = context.images.front();
    SetButtonPressed(button, true);
    Draw(*button, context);
    const ZTVOffscreen* pressed = context.images.front();
    // The button is still held down here. Only pressed and hovered together choose the pressed
    // image, which gives the user visible feedback that a release now would not click.
    SetButtonHover(button, false);
    Draw(*button, context);
    EXPECT_EQ(context.images.front(), normal) << "pressed outside";
    SetButtonPressed(button, false);
    SetFlatButtonSelected(button, 1);
    Draw(*button, context);
    EXPECT_EQ(context.images.front(), pressed) << "selected draws as pressed";
    EXPECT_NE(hover, normal);
    EXPECT_NE(pressed, normal);
    EXPECT_NE(pressed, hover);
    // Disabled wins over selected, with the dimmed title.
    button->SetEnabled(false);
    calls = Draw(*button, context);
    const ZTVOffscreen* disabled = context.images.front();
    EXPECT_NE(disabled, pressed);
    EXPECT_NE(disabled, normal);
    EXPECT_EQ(button->GetImageBuilds(), 1) << "made once for this size";
    // A drop-down style with an icon: the title between 4 + icon and 4 + 20 from the edges, the triangle of
    // half-width 4 and half-height 3 around (92, 12).
    button->SetEnabled(true);
    SetFlatButtonSelected(button, 0);
    ZTPiece icon;
    GetDigitPicture(icon, 3);
    SetFlatButtonIcon(button, icon);
    SetFlatButtonStyle(button, 1);
    // The digit picture is 7 wide and 10 high. The title starts at 4 + 7 = 11 and ends at 100 - 4
    // - 20 = 76. The icon itself is centred over the whole button, at (100 - 7) / 2 = 46 and (24 -
    // 10) / 2 = 7.
    calls = Draw(*button, context);
    std::snprintf(title, sizeof title, "DrawTextInRect 11 0 76 24 15 9 0 %s 255",
                  logintest::Rgb(logintest::Entry(6)).c_str());
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), title) != calls.end()) << title;
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "FillPolygon 88 9 92 15 0 0 100 24 0") != calls.end());
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "picture 46 7 7 10") != calls.end()) << "the icon centred";
    // A new size makes the images again, once.
    button->SetFrame(SRect{0, 0, 40, 8});
    Draw(*button, context);
    // The second draw at the same size must reuse the images, so the count rises by one and not by
    // two.
    Draw(*button, context);
    EXPECT_EQ(button->GetImageBuilds(), 2);
    // The free functions take any view and check its type themselves: a view that is no flat
    // button gives 0 and is left alone.
    EXPECT_EQ(SetFlatButtonTitle(ZTView::Create(), ZTString("x")), 0);
    EXPECT_EQ(GetFlatButtonCommand(ZTView::Create()), 0u);
}

// The event goes straight to the view without a hit test, and the position is in the view's own
// coordinates. That lets a test send a move or release that lies outside, as a view following a
// drag would receive.
void Mouse(ZTView& view, uint32_t kind, int32_t x, int32_t y) {
    ZTMouseEventParameter p(kind);
    p.SetViewLocation(SPointD{double(x), double(y)});
    ZTEvent event;
    p.WriteTo(event);
    view.DispatchEvent(event);
}

TEST_F(FlatButtonDrawing, AClickInsideSendsTheCommandAndOneEndingOutsideNothing) {
    auto parent = ZTView::Create();
    parent->SetFrame(SRect{0, 0, 200, 100});
    auto button = CreateFlatButton();
    button->SetFrame(SRect{10, 10, 110, 34});
    parent->AddSubview(button);
    static ZTIdentifier command;
    SetFlatButtonCommand(button, command);
    int32_t commands = 0;
    // The handler sits on the parent, so the command has to travel up from the button. It answers
    // two kinds of event for the same command: a query, which it marks as enabled and writes back
    // into the event, and the execution. Only the execution is counted, as the comparison adds 0
    // for a query.
    auto counting = parent->ConnectCommandHandler(
        [&](ZTEvent& e) -> uint32_t {
            if (e.GetKind() == CommandQueryEvent) {
                ZTCommandEventParameter query(e);
                query.SetEnabled(1);
                query.WriteTo(e);
            }
            commands += e.GetKind() == CommandExecuteEvent;
            return 1;
        },
        command);
    Mouse(*button, MouseMovedEvent, 5, 5);
    Mouse(*button, LeftButtonDownEvent, 5, 5);
    // The button is 100 wide, so x = 150 is outside it. The move is sent before the release
    // because it is what ends the hover.
    Mouse(*button, MouseMovedEvent, 150, 5);
    Mouse(*button, LeftButtonUpEvent, 150, 5);
    EXPECT_EQ(commands, 0) << "released outside";
    // The pointer leaves and returns while the mouse button stays down. Leaving must suspend the
    // click, not cancel it.
    Mouse(*button, MouseMovedEvent, 5, 5);
    Mouse(*button, LeftButtonDownEvent, 5, 5);
    Mouse(*button, MouseMovedEvent, 150, 5);
    Mouse(*button, MouseMovedEvent, 6, 6);
    Mouse(*button, LeftButtonUpEvent, 6, 6);
    EXPECT_EQ(commands, 1) << "back inside before the release";
    // A handler of the notification takes the click: no command.
    auto taking = button->ConnectSenderHandler([](ZTEvent&) -> uint32_t { return 1; }, kNotifyPushButtonClicked);
    Mouse(*button, LeftButtonDownEvent, 5, 5);
    Mouse(*button, LeftButtonUpEvent, 5, 5);
    EXPECT_EQ(commands, 1);
    // The enabled state follows the command's.
    EXPECT_EQ(UpdateFlatButtonEnabled(button), 1u);
    EXPECT_TRUE(button->IsEnabled());
    // With the parent's handler gone nobody answers the query, and an unanswered command counts as
    // disabled.
    counting.disconnect();
    EXPECT_EQ(UpdateFlatButtonEnabled(button), 0u);
    EXPECT_FALSE(button->IsEnabled());
    EXPECT_EQ(UpdateFlatButtonEnabled(std::weak_ptr<ZTView>()), 0u);
}

using IconTextButton = LoginAreaTest;

TEST_F(IconTextButton, TheIconAndTitleAreCentredTogetherAndATitleAloneOverTheWidth) {
    auto button = ZTPushButton::Create();
    button->SetFrame(SRect{0, 0, 120, 30});
    button->SetTitle(ZTString("Open"));
    PictureContext context;
    // Each call clears the record, draws once and returns only the picture and title calls as one
    // string, so the button's background does not matter to the comparisons. The full record stays
    // in the context for checks made after the call.
    auto draw = [&] {
        context.calls.clear();
        context.images.clear();
        ZTDrawEventParameter p(DrawEvent);
        // The context lives on the stack, so the shared pointer gets a deleter that does nothing;
        // the default one would try to free it.
        p.SetGraphicContext(std::shared_ptr<ZTGraphicContext>(&context, [](ZTGraphicContext*) {}));
        p.SetUpdateRect(button->GetBounds());
        p.SetDrawFlags(1);
        auto colors = std::make_shared<std::vector<ZTRGBColor>>();
        for (int32_t i = 0; i < 20; ++i) colors->push_back(logintest::Entry(i));
        p.SetColorTable(colors);
        DrawIconTextButton(button, p);
        std::string text;
        for (const auto& c : context.calls)
            if (c.rfind("DrawTextInRect", 0) == 0 || c.rfind("picture", 0) == 0) text += c + ";";
        return text;
    };
    const std::string six = logintest::Rgb(logintest::Entry(6));
    // Without an icon the title gets the width less 2, from 0 to 118, and its alignment value is
    // 10 where the one beside an icon has 9.
    EXPECT_EQ(draw(), "DrawTextInRect 0 0 118 30 15 10 0 " + six + " 255;");
    ZTPiece icon;
    GetDigitPicture(icon, 1);
    button->SetPicture(icon);
    // The icon's width, a gap of 2 and the title are centred as one block. With a title 31 wide,
    // the block would be 40 and start at (120 - 40) / 2 = 40, and the title at 40 + 9 = 49. The
    // icon's top is (30 - 10) / 2 = 10.
    const int32_t content = 7 + 2 + TextWidth("Open"), x = (120 - content) / 2;
    EXPECT_EQ(draw(), "picture " + std::to_string(x) + " 10 7 10;DrawTextInRect " + std::to_string(x + 9) +
                          " 0 118 30 15 9 0 " + six + " 255;");
    // Never closer than 2 to the left edge.
    button->SetFrame(SRect{0, 0, 20, 30});
    // The block is wider than the 20 pixels allow, so centring alone would put the icon too far
    // left; the start is held at 2. Only the picture's position is compared.
    EXPECT_EQ(draw().substr(0, 12), "picture 2 10");
    button->SetEnabled(false);
    draw();
    EXPECT_NE(context.calls.back().find(" 80"), std::string::npos) << "dimmed content: " << context.calls.back();
    // The button is a weak reference and may be gone by the time of drawing. The call then has to
    // return without touching the event's context, which is not set here.
    DrawIconTextButton(std::weak_ptr<ZTView>(), ZTDrawEventParameter(DrawEvent));
}

} // namespace
