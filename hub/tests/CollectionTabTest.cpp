// The collection tab strip: the layout of its two tabs from the measured labels (shortened when the strip
// is too narrow), what it draws for the selected, hovered and changed states, and the presses it reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/app/ZTEventSender.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "hub/materials/RDMaterialCollectionTab.h"
#include "hub/tests/BrowserTestKit.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace collectiontabtest {

// Places a real strip, 400 by 20, in the controls test window and works out the expected layout
// from label widths measured in SetUp. The listener collects the reported tab kinds in sent, which
// the tests compare in order.
class CollectionTab : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        auto strings = browsertest::TestHubStrings();
        strings[0xd0009] = "My collections";
        strings[0xd000a] = "Others";
        // The two labels must be in the packages before the strip is created and measured.
        browsertest::InstallPackages({}, strings);
        SetFont(FontIdSmallMessage, texttest::TestFont());
        // Measured with the same font the strip is given, so the expected rectangles hold for
        // whatever widths that font yields.
        GetFont(FontIdSmallMessage)->MeasureText(ZTString("My collections"), 1, w0, h);
        GetFont(FontIdSmallMessage)->MeasureText(ZTString("Others"), 1, w1, h);
        strip = Place(RDMaterialCollectionTab::Create(), SRect{0, 0, 400, 20});
        strip->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            // Returning 0 leaves other events and other notifications unhandled, and keeps them
            // out of sent.
            if (e.GetKind() != ControlNotificationEvent || GetSenderId(e) != NotifyCollectionTabSelected.Get()) return 0;
            RDMaterialCollectionTab::TabKind kind{};
            // A notification without the kind parameter is recorded as -9, which matches neither
            // tab (0 and 1) and so fails the comparison.
            sent.push_back(e.GetParameters().GetValue(ParamCollectionTabKind, kind) ? int(kind) : -9);
            return 1;
        });
    }
    void TearDown() override {
        // The strip is released while the resource manager still exists.
        strip.reset();
        DestroyResourceManager();
        ControlTest::TearDown();
    }
    std::string Rect(const SRect& r) const {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    // Draws the strip and keeps its fills and texts in drawing order; other drawing calls are
    // dropped, so they do not affect the comparisons.
    std::vector<std::string> Fills() {
        std::vector<std::string> fills;
        for (const auto& call : DrawCalls(*strip))
            if (call.rfind("F ", 0) == 0 || call.rfind("Text", 0) == 0) fills.push_back(call);
        return fills;
    }

    int32_t w0 = 0, w1 = 0, h = 0;
    std::shared_ptr<RDMaterialCollectionTab> strip;
    std::vector<int> sent;
};

TEST_F(CollectionTab, TabsFollowTheLabelsAndANarrowStripShortensBothTheFirstByTheSmallerHalf) {
    ASSERT_GT(w0, w1);
    // A tab is its label's width plus 2, with 2 before each tab. With labels of 80 and 40 the
    // first spans 2 to 84 and the second 86 to 128, which is w0 + w1 + 8.
    EXPECT_EQ(Rect(strip->GetTabRect(RDMaterialCollectionTab::kOwnCollections)), Rect(SRect{2, 2, 2 + w0 + 2, 20}));
    EXPECT_EQ(Rect(strip->GetTabRect(RDMaterialCollectionTab::kOtherCollections)),
              Rect(SRect{2 + w0 + 2 + 2, 2, 2 + w0 + 2 + 2 + w1 + 2, 20}));
    // Too narrow by 19: the first gives up 9, the second 10; the second tab ends at the strip's right edge.
    const int32_t width = w0 + w1 + 8 - 19;
    // Continuing with 80 and 40, the strip is now 109 wide. The shortage of 19 splits into 9 and
    // 10, so the first tab spans 2 to 75 and the second 77 to 109.
    strip->SetFrame(SRect{0, 0, width, 20});
    const SRect first = strip->GetTabRect(RDMaterialCollectionTab::kOwnCollections);
    const SRect second = strip->GetTabRect(RDMaterialCollectionTab::kOtherCollections);
    EXPECT_EQ(Rect(first), Rect(SRect{2, 2, 2 + (w0 - 9) + 2, 20}));
    EXPECT_EQ(Rect(second), Rect(SRect{first.right + 2, 2, first.right + 2 + (w1 - 10) + 2, 20}));
    EXPECT_EQ(second.right, width);
}

TEST_F(CollectionTab, PressesReportOnlyTheOtherTabAndChoosingTheSecondClearsItsChanges) {
    const SRect first = strip->GetTabRect(RDMaterialCollectionTab::kOwnCollections);
    const SRect second = strip->GetTabRect(RDMaterialCollectionTab::kOtherCollections);
    Mouse(*strip, LeftButtonDownEvent, first.left + 1, 5);
    EXPECT_TRUE(sent.empty()) << "the selected tab sends nothing";
    strip->IncrementChangeCount();
    strip->IncrementChangeCount();
    strip->SetSelectedKind(RDMaterialCollectionTab::kOtherCollections);
    EXPECT_EQ(strip->GetChangeCount(), 2) << "choosing without a press keeps the changes";
    // Back to the first tab, so that the press below is on an unselected one. The change count is
    // still 2 at this point.
    strip->SetSelectedKind(RDMaterialCollectionTab::kOwnCollections);
    // The last point inside the tab: its right edge and its bottom edge, 20, are excluded.
    Mouse(*strip, LeftButtonDownEvent, second.right - 1, 19);
    EXPECT_EQ(sent, std::vector<int>{1});
    EXPECT_EQ(strip->GetChangeCount(), 0);
    // One step too far to the right, then one step above the tabs' top edge at 2. Neither adds to
    // sent.
    Mouse(*strip, LeftButtonDownEvent, second.right, 5);
    Mouse(*strip, LeftButtonDownEvent, first.left + 1, 1);
    EXPECT_EQ(sent, std::vector<int>{1}) << "outside both tabs (right and top edges excluded)";
    // The left and top edges belong to the tab. This press is reported because the earlier press
    // had itself moved the selection to the second tab.
    Mouse(*strip, LeftButtonDownEvent, first.left, 2);
    EXPECT_EQ(sent, (std::vector<int>{1, 0}));
    EXPECT_EQ(strip->GetSelectedKind(), RDMaterialCollectionTab::kOwnCollections);
}

TEST_F(CollectionTab, TheSelectedTabDrawsOpaqueTheHoveredHalfAndTheOtherFaint) {
    const SRect first = strip->GetTabRect(RDMaterialCollectionTab::kOwnCollections);
    const SRect second = strip->GetTabRect(RDMaterialCollectionTab::kOtherCollections);
    // Builds the four expected calls, fill then label for each tab. The label starts 1 in from the
    // tab's left and top, and shares the alpha of its fill.
    auto expected = [&](int a0, int a1) {
        const std::string c5 = controltest::Color(controltest::Entry(5));
        const std::string c6 = controltest::Color(controltest::Entry(6));
        auto fill = [&](const SRect& r, int a) {
            return "F " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
                   " " + std::to_string(r.bottom) + " " + c5 + " " + std::to_string(a);
        };
        auto text = [&](const char* label, const SRect& r, int a) {
            return std::string("Text '") + label + "' " + std::to_string(r.left + 1) + " " + std::to_string(r.top + 1) +
                   " " + std::to_string(r.right) + " " + std::to_string(r.bottom) + " 9 1 " + c6 + " " +
                   std::to_string(a);
        };
        return std::vector<std::string>{fill(first, a0), text("My collections", first, a0), fill(second, a1),
                                        text("Others", second, a1)};
    };
    auto tabs = [&] {
        auto fills = Fills();
        EXPECT_FALSE(fills.empty());
        // EXPECT_FALSE does not stop the test, and front() on an empty vector is undefined, so the
        // guard is needed as well.
        if (!fills.empty()) {
            EXPECT_EQ(fills.front(), "F 0 0 400 20 0 0 0 100") << "the strip's own background";
            fills.erase(fills.begin());
        }
        return fills;
    };
    // The alphas are 255 for the selected tab, 210 for a hovered unselected one and 128 otherwise.
    EXPECT_EQ(tabs(), expected(255, 128));
    Mouse(*strip, MouseMovedEvent, second.left, 10);
    EXPECT_EQ(strip->GetHoverTab(), 1);
    EXPECT_EQ(tabs(), expected(255, 210));
    Mouse(*strip, MouseMovedEvent, first.left, 10);
    EXPECT_EQ(tabs(), expected(255, 128)) << "hovering the selected tab keeps it opaque";
    // The pointer was over the first tab. Without leaving it, that tab would count as hovered once
    // unselected and draw at 210 instead of 128.
    Mouse(*strip, MouseExitedEvent, 500, 10);
    EXPECT_EQ(strip->GetHoverTab(), -1);
    strip->SetSelectedKind(RDMaterialCollectionTab::kOtherCollections);
    EXPECT_EQ(tabs(), expected(128, 255));
}

TEST_F(CollectionTab, MovesBetweenTabsRedrawEachTimeAndLeavingBothRedrawsOnce) {
    const SRect first = strip->GetTabRect(RDMaterialCollectionTab::kOwnCollections);
    const SRect second = strip->GetTabRect(RDMaterialCollectionTab::kOtherCollections);
    // Clears the recorded invalidations first, so the result counts what this one event caused.
    // The calls below depend on each other, as each starts from the hover state the last one left.
    auto redraws = [&](uint32_t kind, int32_t x) {
        root->Clear();
        Mouse(*strip, kind, x, 10);
        return root->invalidated.size();
    };
    EXPECT_EQ(redraws(MouseMovedEvent, first.left), 1u);
    EXPECT_EQ(redraws(MouseMovedEvent, second.left), 1u);
    EXPECT_EQ(redraws(MouseMovedEvent, first.left), 1u);
    // The hovered tab turns into none, which is a change to draw; the next move goes from none to
    // none.
    EXPECT_EQ(redraws(MouseMovedEvent, second.right + 5), 1u) << "leaving both tabs";
    EXPECT_EQ(redraws(MouseMovedEvent, second.right + 6), 0u) << "still outside: nothing";
    // A press on the selected tab does not redraw; one on the other does.
    EXPECT_EQ(redraws(LeftButtonDownEvent, first.left), 0u);
    EXPECT_EQ(redraws(LeftButtonDownEvent, second.left), 1u);
}

} // namespace collectiontabtest
