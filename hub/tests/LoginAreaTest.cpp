// The login bar's rows and their fitting at three widths, the drawing of its tabs, risk buttons and badge
// buttons, and the cloud usage bar's text and fill against a model of its arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/ui/controls/ZTMenuButton.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/view/ZTVault.h"
#include "hub/mainwindow/RDBadgeButtons.h"
#include "hub/mainwindow/RDCloudBarView.h"
#include "hub/services/RDHubPictures.h"
#include "hub/tests/LoginAreaTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
using logintest::LoginAreaTest;
using logintest::PictureContext;

namespace {

std::string Span(const std::shared_ptr<ZTView>& v) {
    if (!v) return "none";
    const SRect f = v->GetFrame();
    return std::to_string(f.left) + "-" + std::to_string(f.right);
}

// From the right edge leftwards, then the left-anchored ones.
std::vector<std::string> Spans(const SLoginAreaRow& r) {
    return {Span(r.menuButton1), Span(r.menuButton2), Span(r.infoMenuButton), Span(r.jobListButton),
            Span(r.gildoButton), Span(r.goldButton),  Span(r.cloudBar),       Span(r.accountButton),
            Span(r.homeButton),  Span(r.documentTab), Span(r.contentTab)};
}

using LoginAreaRows = LoginAreaTest;

TEST_F(LoginAreaRows, TheSignedOutRowFitsWideShrinksFromTheRightAndStopsAtTheMinimums) {
    struct Case {
        int32_t width;
        std::vector<std::string> spans;
    };
    const Case cases[] = {
        // Room for everything: the widths as built.
        {1200,
         {"1150-1198", "1100-1148", "1050-1098", "1000-1048", "none", "none", "826-986", "712-824", "2-140", "154-234",
          "236-316"}},
        // 106 too few: the four rightmost buttons give 18 each, the cloud bar the remaining 34.
        {700,
         {"668-698", "636-666", "604-634", "572-602", "none", "none", "432-558", "318-430", "2-140", "154-234",
          "236-316"}},
        // Below every minimum: each control at its minimum width.
        {300,
         {"268-298", "236-266", "204-234", "172-202", "none", "none", "110-158", "78-108", "2-42", "56-104",
          "106-154"}},
    };
    for (const Case& c : cases) {
        auto area = MakeArea(c.width);
        const SLoginAreaRow& out = area.controller->GetSignedOutRow();
        EXPECT_EQ(Spans(out), c.spans) << c.width;
        EXPECT_TRUE(out.row->IsVisible());
        EXPECT_FALSE(area.controller->GetSignedInRow().row->IsVisible());
        EXPECT_FALSE(out.riskButton->IsVisible());
        // Every control 30 rows tall, centred in the bar.
        EXPECT_EQ(out.accountButton->GetFrame().top, 3);
        EXPECT_EQ(out.accountButton->GetFrame().bottom, 33);
        Release(area);
    }
}

TEST_F(LoginAreaRows, TheSignedInRowPlacesThePointsBetweenTheJobsAndTheCloudBar) {
    auto area = MakeArea(1200);
    const SLoginAreaRow& in = area.controller->GetSignedInRow();
    // Before the first signed-in refresh: the sample texts' widths plus 8 x 2 plus the 16-wide picture.
    const int32_t gildo = TextWidth("100GP") + 16 + 16, gold = TextWidth("100G") + 16 + 16,
                  user = TextWidth("TEST") + 16 + 16;
    int32_t x = 1000 - 14;
    const std::string gildoSpan = std::to_string(x - gildo) + "-" + std::to_string(x);
    x -= gildo + 2;
    const std::string goldSpan = std::to_string(x - gold) + "-" + std::to_string(x);
    x -= gold + 2;
    const std::string cloudSpan = std::to_string(x - 160) + "-" + std::to_string(x);
    x -= 160 + 2;
    const std::string userSpan = std::to_string(x - user) + "-" + std::to_string(x);
    EXPECT_EQ(Spans(in), (std::vector<std::string>{"1150-1198", "1100-1148", "1050-1098", "1000-1048", gildoSpan,
                                                   goldSpan, cloudSpan, userSpan, "2-140", "154-234", "236-316"}));
    // A shown risk button takes the module integer's width (96), left of the user button by the user
    // button's gap.
    area.controller->ShowSoftwareRiskNotice(ZTString());
    EXPECT_TRUE(in.riskButton->IsVisible());
    const int32_t riskRight = (x - user) - 2;
    EXPECT_EQ(Span(in.riskButton), std::to_string(riskRight - 96) + "-" + std::to_string(riskRight));
    Release(area);
}

// ---- drawing ----

using LoginAreaDrawing = LoginAreaTest;

std::string Fill(const SRect& b, const ZTRGBColor& c, int alpha) {
    return "F " + std::to_string(b.left) + " " + std::to_string(b.top) + " " + std::to_string(b.right) + " " +
           std::to_string(b.bottom) + " " + logintest::Rgb(c) + " " + std::to_string(alpha);
}

bool Has(const std::vector<std::string>& calls, const std::string& call) {
    for (const auto& c : calls)
        if (c == call) return true;
    return false;
}

TEST_F(LoginAreaDrawing, TabsOfPagesFourAndFiveCarryTheirOverlayAndHoverLightensIt) {
    auto area = MakeArea(1200);
    PictureContext context;
    const SLoginAreaRow& out = area.controller->GetSignedOutRow();
    area.controller->MarkPage(4);
    uint32_t on = 9;
    for (const SLoginAreaRow* r : {&out, &area.controller->GetSignedInRow()}) {
        ASSERT_TRUE(r->documentTab->GetVault().GetUIntValue(SelectedTabProperty, on));
        EXPECT_EQ(on, 1u);
        ASSERT_TRUE(r->contentTab->GetVault().GetUIntValue(SelectedTabProperty, on));
        EXPECT_EQ(on, 0u);
    }
    const SRect tab = out.documentTab->GetBounds();
    const ZTRGBColor overlay = logintest::Entry(15);
    EXPECT_TRUE(Has(Draw(*out.documentTab, context), Fill(tab, overlay, 0x60)));
    EXPECT_TRUE(Has(Draw(*out.contentTab, context), Fill(tab, overlay, 0)));
    // Hovered: 0x46 whether selected or not.
    SetButtonHover(out.documentTab, true);
    SetButtonHover(out.contentTab, true);
    EXPECT_TRUE(Has(Draw(*out.documentTab, context), Fill(tab, overlay, 0x46)));
    EXPECT_TRUE(Has(Draw(*out.contentTab, context), Fill(tab, overlay, 0x46)));
    area.controller->MarkPage(5);
    SetButtonHover(out.documentTab, false);
    SetButtonHover(out.contentTab, false);
    EXPECT_TRUE(Has(Draw(*out.documentTab, context), Fill(tab, overlay, 0)));
    EXPECT_TRUE(Has(Draw(*out.contentTab, context), Fill(tab, overlay, 0x60)));
    area.controller->MarkPage(7);
    for (const SLoginAreaRow* r : {&out, &area.controller->GetSignedInRow()})
        for (const auto& t : {r->documentTab, r->contentTab}) {
            ASSERT_TRUE(t->GetVault().GetUIntValue(SelectedTabProperty, on));
            EXPECT_EQ(on, 0u);
        }
    // The home button has no tab property: no overlay at all.
    for (const auto& call : Draw(*out.homeButton, context)) EXPECT_NE(call.rfind("F ", 0), 0u) << call;
    Release(area);
}

// The title's text call: its rectangle, alignment and colour.
std::string TitleCall(const std::vector<std::string>& calls) {
    for (const auto& c : calls)
        if (c.rfind("DrawTextInRect", 0) == 0) return c;
    return "";
}

TEST_F(LoginAreaDrawing, RiskButtonsTakeTheirOwnColoursAndTitlesFollowTheirPictures) {
    auto area = MakeArea(1200);
    PictureContext context;
    const SLoginAreaRow& out = area.controller->GetSignedOutRow();
    area.controller->ShowSoftwareRiskNotice(ZTString());
    // Risk: light title on its own red; 96 wide, picture 16 and "Warning" centred together.
    const std::string risk = TitleCall(Draw(*out.riskButton, context));
    const int32_t riskContent = 16 + 6 + TextWidth("Warning");
    const int32_t riskPicture = (96 - riskContent) / 2;
    char expected[160];
    std::snprintf(expected, sizeof expected, "DrawTextInRect %d 0 96 30 15 9 0 248 255 255 255", riskPicture + 22);
    EXPECT_EQ(risk, expected);
    ASSERT_FALSE(context.images.empty());
    EXPECT_EQ(context.calls.back().rfind("DrawTextInRect", 0), 0u) << "the title comes after the picture";
    // Others: colour 6. The home button's picture at 10 from the row's edge (8 into the button, which
    // starts at 2) and its title after 16 + 15.
    const std::string home = TitleCall(Draw(*out.homeButton, context));
    std::snprintf(expected, sizeof expected, "DrawTextInRect %d 0 138 30 15 9 0 %s 255", 16 + 15 - 2,
                  logintest::Rgb(logintest::Entry(6)).c_str());
    EXPECT_EQ(home, expected);
    EXPECT_TRUE(Has(context.calls, "picture 8 7 16 16"));
    // A tab without a picture: its title over the whole bounds, centred.
    std::snprintf(expected, sizeof expected, "DrawTextInRect 0 0 80 30 15 10 0 %s 255",
                  logintest::Rgb(logintest::Entry(6)).c_str());
    EXPECT_EQ(TitleCall(Draw(*out.contentTab, context)), expected);
    // A title wider than the button: only its picture, centred.
    out.accountButton->SetFrame(SRect{0, 3, 40, 33});
    EXPECT_EQ(TitleCall(Draw(*out.accountButton, context)), "");
    EXPECT_TRUE(Has(context.calls, "picture 12 7 16 16"));
    Release(area);
}

TEST_F(LoginAreaDrawing, TheInformationButtonShowsTheRedDotForMarkOneOnly) {
    PictureContext context;
    auto button = CreateInfoMenuButton();
    button->SetFrame(SRect{0, 0, 48, 30});
    for (int32_t mark : {0, 1, 2}) {
        SetInfoMenuButtonMark(button, mark);
        const auto calls = Draw(*button, context);
        EXPECT_EQ(Has(calls, "FillCircle 38 8 8"), mark == 1) << mark;
    }
    EXPECT_FALSE(SetInfoMenuButtonMark(ZTView::Create(), 1));
    EXPECT_FALSE(SetInfoPushButtonCount(button, 3));
}

TEST_F(LoginAreaDrawing, BadgesShowOneOrTwoDigitsAndNinetyNineAtMost) {
    PictureContext context;
    auto button = CreateInfoPushButton();
    button->SetFrame(SRect{0, 0, 48, 30});
    struct Case {
        int32_t count, style;
        uint32_t badge;
        std::vector<std::string> pictures;
        std::vector<uint32_t> digits;
    };
    const Case cases[] = {
        {9, 1, 0x60002, {"picture 30 2 16 16", "picture 35 5 7 10"}, {0x60013}},
        {10, 1, 0x60003, {"picture 23 2 23 16", "picture 27 5 7 10", "picture 35 5 7 10"}, {0x6000B, 0x6000A}},
        {250, 1, 0x60003, {"picture 23 2 23 16", "picture 27 5 7 10", "picture 35 5 7 10"}, {0x60013, 0x60013}},
        {9, 2, 0x60004, {"picture 30 2 16 16", "picture 35 5 7 10"}, {0x60013}},
        {42, 2, 0x60005, {"picture 23 2 23 16", "picture 27 5 7 10", "picture 35 5 7 10"}, {0x6000E, 0x6000C}},
    };
    for (const Case& c : cases) {
        SetInfoPushButtonBadgeStyle(button, c.style);
        SetInfoPushButtonCount(button, c.count);
        std::vector<std::string> pictures;
        for (const auto& call : Draw(*button, context))
            if (call.rfind("picture", 0) == 0) pictures.push_back(call);
        EXPECT_EQ(pictures, c.pictures) << c.count;
        // Each picture from the image of its id.
        std::vector<uint32_t> ids{c.badge};
        ids.insert(ids.end(), c.digits.begin(), c.digits.end());
        ASSERT_EQ(context.images.size(), ids.size()) << c.count;
        for (size_t i = 0; i < ids.size(); ++i) {
            ZTPiece expected;
            GetHubPicture(expected, ids[i]);
            EXPECT_EQ(context.images[i], expected.GetImage().get()) << c.count << " picture " << i;
        }
    }
    EXPECT_EQ(button->GetCount(), 42);
    SetInfoPushButtonCount(button, 250);
    EXPECT_EQ(button->GetCount(), 99);
    for (int32_t none : {0, -3}) {
        SetInfoPushButtonCount(button, none);
        for (const auto& call : Draw(*button, context)) EXPECT_NE(call.rfind("picture", 0), 0u) << none;
    }
    // Digits beyond 0 to 9 leave the piece as it was.
    ZTPiece piece;
    GetDigitPicture(piece, 10);
    EXPECT_EQ(piece.GetImage(), nullptr);
    GetDigitPicture(piece, 4);
    EXPECT_EQ(piece.GetWidth(), 7);
}

// ---- the cloud bar ----

using CloudBar = LoginAreaTest;

TEST_F(CloudBar, TextAndFillFollowTheModelOfTheUsageArithmetic) {
    struct Case {
        const char* capacity;
        const char* used;
        int32_t width;
    };
    const Case cases[] = {
        {"0", "0", 160},                       // no capacity
        {"", "12345", 160},                    // never set
        {"2147483648", "42949673", 160},       // 0.04 of 2 GiB
        {"2684354560", "3178275717", 160},     // 2.96 of 2.5 GiB
        {"2147483648x", "1073741824", 160},    // a capacity that is no number
        {"10737418240", "1610612736", 60},     // a narrow view: the icon only
        {"10737418240", "1610612736", 110},    // narrow, with room for the icon's gap and the text
        {"10737418240", "5368709120", 300},
    };
    // Drawn first: the text, the grey bar's run and the green run of each case.
    std::vector<std::string> input, got;
    for (const Case& c : cases) {
        auto bar = CreateCloudBarView();
        bar->SetFrame(SRect{0, 0, c.width, 30});
        SetCloudBarUsage(bar, ZTString(c.capacity), ZTString(c.used));
        PictureContext context;
        ZTString text;
        double ratio = 0;
        FormatCloudUsage(text, ratio, bar->GetCapacity(), bar->GetUsed());
        int grey = -1, green = 0;
        for (const auto& call : Draw(*bar, context)) {
            int l, t, r, b, red, gr, bl, a;
            if (std::sscanf(call.c_str(), "F %d %d %d %d %d %d %d %d", &l, &t, &r, &b, &red, &gr, &bl, &a) != 8) continue;
            if (red == 191 && gr == 191 && bl == 191) grey = r - l;
            if (red == 141 && gr == 255 && bl == 113) green = r - l;
        }
        got.push_back(testkit::Units(text) + " " + std::to_string(green));
        input.push_back(std::string(c.capacity) + " " + c.used + " " + std::to_string(grey));
        ZTString tip;
        bar->GetToolTipText(tip);
        EXPECT_EQ(testkit::Units(tip), "Cloud storage [" + testkit::Units(text) + "]");
    }
    const auto expected = testkit::RunPython(R"PY(
import math, sys
def number(t):
    return int(t) / 2**30 if t.isdigit() else 0.0
for line in sys.stdin.read().split("\n"):
    if not line.strip():
        continue
    parts = line.split(" ")
    capacity, used, run = number(parts[0]), number(parts[1]), int(parts[2])
    if capacity > 0:
        u = math.trunc(used * 10 + 0.5) / 10
        if u < 0.1 and used > 0:
            u = 0.1
        c = math.trunc(capacity)
        u = min(u, c)
        ratio = min(used / capacity, 1.0)
    else:
        u, c, ratio = 0.0, 0.0, 0.0
    # A bar too narrow for its content shows only the icon: no run to fill.
    fill = max(1, math.trunc(ratio * run)) if ratio > 0 and run >= 0 else 0
    print("%.1fGB / %.0fGB %d" % (u, c, fill))
)PY",
                                             input);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got[0], "0.0GB / 0GB 0");
    EXPECT_EQ(got[2].substr(0, 12), "0.1GB / 2GB ");
    EXPECT_EQ(got[3].substr(0, 12), "2.0GB / 2GB ");
}

TEST_F(CloudBar, WithoutAnIconTheTextAndBarAreCentredBetweenTheGaps) {
    auto bar = CreateCloudBarView();
    bar->SetFrame(SRect{0, 0, 200, 30});
    SetCloudBarUsage(bar, ZTString("2147483648"), ZTString("1073741824"));
    // Without the packages at the first draw the bar has no icons.
    DestroyResourceManager();
    PictureContext context;
    const auto calls = Draw(*bar, context);
    ZTResourceManager::Create();
    // The smaller font (15 x 0.9) for the text, between s and r - 12, its bottom 4 below the middle.
    int32_t w = 0, h = 0;
    ZTFont small(*GetFont(FontIdInterface));
    small.SetSize(small.GetSize() * 0.9);
    small.MeasureText(ZTString("1.0GB / 2GB"), 0, w, h);
    const int32_t s = (200 - (w + 24)) / 2;
    char text[120];
    std::snprintf(text, sizeof text, "DrawTextInRect %d 0 188 19 13.5 14 0 %s 255", s,
                  logintest::Rgb(logintest::Entry(6)).c_str());
    EXPECT_TRUE(Has(calls, text)) << text;
    EXPECT_TRUE(Has(calls, "F " + std::to_string(s) + " 19 188 24 191 191 191 255"));
    EXPECT_TRUE(Has(calls, "F " + std::to_string(s) + " 19 " + std::to_string(s + (188 - s) / 2) +
                               " 24 141 255 113 255"));
    EXPECT_TRUE(context.images.empty()) << "no icon";
    // The cast checks.
    EXPECT_EQ(SetCloudBarUsage(ZTView::Create(), ZTString("1"), ZTString("1")), 0);
    EXPECT_EQ(SetCloudBarIconKind(bar, 1), 1);
    EXPECT_EQ(GetCloudBarIconKind(bar), 1);
}

TEST_F(CloudBar, TheIconLeadsTheCentredContentAndANarrowBarShowsOnlyTheIcon) {
    ZTPiece off, on;
    GetResourcePiece(off, 0x11001D, GetFrameworkResource());
    GetResourcePiece(on, 0x11001E, GetFrameworkResource());
    ASSERT_EQ(off.GetWidth(), 20) << "the framework's cloud icons";
    ASSERT_EQ(on.GetHeight(), 20);
    ASSERT_NE(off.GetImage(), on.GetImage());
    int32_t w = 0, h = 0;
    ZTFont small(*GetFont(FontIdInterface));
    small.SetSize(small.GetSize() * 0.9);
    small.MeasureText(ZTString("1.0GB / 2GB"), 0, w, h);
    const int32_t content = 6 + 20 + w + 24;
    struct Case {
        int32_t width, kind;
        bool iconOnly;
    };
    for (const Case& c : {Case{200, 0, false}, Case{200, 1, false}, Case{content, 0, false}, Case{content - 1, 1, true},
                          Case{12, 0, true}}) {
        auto bar = CreateCloudBarView();
        bar->SetFrame(SRect{0, 0, c.width, 30});
        SetCloudBarUsage(bar, ZTString("2147483648"), ZTString("1073741824"));
        SetCloudBarIconKind(bar, c.kind);
        PictureContext context;
        const auto calls = Draw(*bar, context);
        ASSERT_EQ(context.images.size(), 1u) << c.width;
        EXPECT_EQ(context.images[0], (c.kind == 0 ? off : on).GetImage().get()) << "icon kind " << c.kind;
        const int32_t iconX = std::max(0, (c.width - (c.iconOnly ? 20 : content)) / 2);
        EXPECT_TRUE(Has(calls, "picture " + std::to_string(iconX) + " 5 20 20")) << c.width;
        int bars = 0, texts = 0;
        for (const auto& call : calls) {
            bars += call.rfind("F ", 0) == 0;
            texts += call.rfind("DrawTextInRect ", 0) == 0;
        }
        if (c.iconOnly) {
            EXPECT_EQ(bars + texts, 0) << "only the icon at width " << c.width;
            continue;
        }
        // Text and bar start one gap after the icon.
        const int32_t s = iconX + 20 + 12;
        EXPECT_EQ(texts, 1);
        EXPECT_TRUE(Has(calls, "F " + std::to_string(s) + " 19 " + std::to_string(c.width - 12) + " 24 191 191 191 255"))
            << c.width;
    }
}

} // namespace
