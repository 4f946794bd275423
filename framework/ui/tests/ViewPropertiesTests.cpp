// Typed properties of views reached by shared pointer: reads of the exact type only, compare-then-store,
// redraws only on a store, truth-value flags, and the string, unsigned and list members.
#include <gtest/gtest.h>

#include "framework/ui/tests/ViewTestKit.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTViewProperties.h"

using namespace Zantor;
using namespace viewtest;

namespace {

constexpr uint32_t kKey = 0x7101;

// The view under test sits below a root that records invalidations, so a redraw asked for by the
// child can be counted at the root.
class ViewPropertiesTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        root = TestRootView::Create(1);
        root->SetFrame(SRect{0, 0, 100, 100});
        view = MakeView(2, SRect{0, 0, 10, 10});
        root->AddSubview(view);
        // Placing and adding the view may already have invalidated something. Clearing the record
        // makes the first count cover only what the test itself does.
        root->invalidated.clear();
    }
    // Reading also clears, so each call counts the redraws since the previous one. Calling it
    // twice in a row gives 0 the second time.
    size_t Redraws() {
        const size_t n = root->invalidated.size();
        root->invalidated.clear();
        return n;
    }
    std::shared_ptr<TestRootView> root;
    std::shared_ptr<ZTView> view;
};

TEST_F(ViewPropertiesTest, SetStoresAndRedrawsOnlyAChange) {
    EXPECT_TRUE(SetViewInt64(view, kKey, int64_t(1) << 40));
    EXPECT_EQ(Redraws(), 1u);
    EXPECT_FALSE(SetViewInt64(view, kKey, int64_t(1) << 40));
    EXPECT_EQ(Redraws(), 0u);
    // This value differs from the stored one only in its low 32 bits, while 1 << 40 lies wholly in
    // the high ones, so a comparison of just one half would miss one of the two changes.
    EXPECT_TRUE(SetViewInt64(view, kKey, (int64_t(1) << 40) + 1)) << "both halves compare";
    EXPECT_TRUE(UpdateViewInt64(view, kKey, 7));
    // The single redraw belongs to the Set before it; the Update that stored 7 added none.
    EXPECT_EQ(Redraws(), 1u) << "Update never redraws";
    int64_t value = 0;
    EXPECT_TRUE(GetViewInt64(view, kKey, value));
    EXPECT_EQ(value, 7);

    const ZTRGBColor red(uint8_t(255), uint8_t(0), uint8_t(0));
    EXPECT_TRUE(SetViewRGBColor(view, kKey, red)) << "another type under the key is replaced";
    EXPECT_FALSE(SetViewRGBColor(view, kKey, red));
    EXPECT_TRUE(SetViewRGBColor(view, kKey, ZTRGBColor(uint32_t(0xFFFFFFFF), 0u, 1u))) << "32-bit channels compare";
    EXPECT_TRUE(SetViewCMYKColor(view, kKey, ZTCMYKColor(1, 2, 3, 4)));
    EXPECT_FALSE(UpdateViewCMYKColor(view, kKey, ZTCMYKColor(1, 2, 3, 4)));
    EXPECT_TRUE(UpdateViewCMYKColor(view, kKey, ZTCMYKColor(1, 2, 3, 5)));
    EXPECT_TRUE(SetViewRect(view, kKey, SRect{1, 2, 3, 4}));
    EXPECT_FALSE(UpdateViewRect(view, kKey, SRect{1, 2, 3, 4}));
    EXPECT_TRUE(SetViewStringAndRedraw(view, kKey, ZTString("a")));
    // Update compares with what Set stored, so the two share one value under the key and differ
    // only in the redraw.
    EXPECT_FALSE(UpdateViewString(view, kKey, ZTString("a")));
    EXPECT_TRUE(UpdateViewString(view, kKey, ZTString("A"))) << "units compare exactly";
}

TEST_F(ViewPropertiesTest, ReadsOfAnotherTypeCountAsAbsent) {
    SetViewInt64(view, kKey, 5);
    SRect rect{1, 2, 3, 4};
    EXPECT_FALSE(GetViewRect(view, kKey, rect));
    // The plain Get functions write the output only on success, so a caller can preset a default.
    // The OrZero, OrBlack and OrEmpty forms overwrite it on failure.
    EXPECT_EQ(Rect(rect), "(1,2,3,4)") << "Get leaves the output";
    EXPECT_FALSE(GetViewRectOrZero(view, kKey, rect));
    EXPECT_EQ(Rect(rect), "(0,0,0,0)");
    ZTRGBColor color(uint8_t(9), uint8_t(9), uint8_t(9));
    EXPECT_FALSE(GetViewRGBColorOrBlack(view, kKey, color));
    EXPECT_EQ(color.GetRed8() + color.GetGreen8() + color.GetBlue8(), 0u);
    ZTString text("x");
    EXPECT_FALSE(GetViewStringOrEmpty(view, kKey, text));
    EXPECT_EQ(text.GetLength(), 0);
    double d = 2.5;
    EXPECT_FALSE(GetViewDouble(view, kKey, d));
    EXPECT_EQ(d, 2.5);
    // Written straight into the vault, over the integer under the same key, and then read back
    // through the typed function.
    view->GetVault().SetDoubleValue(kKey, 0.25);
    EXPECT_TRUE(GetViewDouble(view, kKey, d));
    EXPECT_EQ(d, 0.25);
    ZTHSVColor hsv;
    EXPECT_FALSE(GetViewHSVColor(view, kKey, hsv));
    // Storing a default color still counts as a change, because the key holds a double at this
    // point and not a color.
    EXPECT_TRUE(SetViewHSVColor(view, kKey, ZTHSVColor()));
    EXPECT_TRUE(GetViewHSVColorOrZero(view, kKey, hsv));
}

TEST_F(ViewPropertiesTest, AnEmptyPointerDoesNothing) {
    const std::shared_ptr<ZTView> none;
    int64_t value = 3;
    EXPECT_FALSE(GetViewInt64OrZero(none, kKey, value));
    // With no view, even the OrZero form returns before touching the output, so the 3 survives.
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(SetViewInt64(none, kKey, 1));
    EXPECT_FALSE(SetViewString(none, kKey, ZTString("a")));
    EXPECT_FALSE(SetViewUInt(none, kKey, 1));
    EXPECT_FALSE(SetViewFlag(none, kKey, 1, true));
    EXPECT_EQ(GetViewFlag(none, kKey), 0u);
    ZTStringListPtr list;
    EXPECT_FALSE(GetViewStringList(none, kKey, list));
}

TEST_F(ViewPropertiesTest, FlagsStoreOnlyAChangeOfTruth) {
    const struct {
        uint32_t value;
        bool redraw;
        bool stored;
        uint32_t after;
        size_t redraws;
    } steps[] = {
        {1, true, true, 1, 1}, {5, true, false, 1, 0}, {0, false, true, 0, 0}, {0, true, false, 0, 0}, {7, true, true, 7, 1},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(SetViewFlag(view, kKey, s.value, s.redraw), s.stored) << s.value;
        EXPECT_EQ(GetViewFlag(view, kKey), s.after) << s.value;
        EXPECT_EQ(Redraws(), s.redraws) << s.value;
    }
    SetViewInt64(view, kKey, 4);
    EXPECT_EQ(GetViewFlag(view, kKey), 0u) << "another type reads as absent";
}

TEST_F(ViewPropertiesTest, StringsUnsignedValuesAndListsAreStoredWithoutRedraw) {
    EXPECT_TRUE(SetViewString(view, kKey, ZTString("name")));
    // Unlike UpdateViewString, this setter reports true for an equal string as well, so its result
    // doesn't tell whether anything changed.
    EXPECT_TRUE(SetViewString(view, kKey, ZTString("name")));
    ZTString text;
    EXPECT_TRUE(GetViewString(view, kKey, text));
    EXPECT_EQ(text.GetView(), u"name");
    EXPECT_TRUE(SetViewUInt(view, kKey + 1, 0xFFFFFFFFu));
    uint32_t u = 0;
    EXPECT_TRUE(GetViewUInt(view, kKey + 1, u));
    EXPECT_EQ(u, 0xFFFFFFFFu);
    EXPECT_FALSE(GetViewUInt(view, kKey, u)) << "a string is not an unsigned value";
    auto list = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    list->push_back(std::make_shared<ZTString>("a"));
    EXPECT_TRUE(SetViewStringList(view, kKey + 2, list));
    ZTStringListPtr out;
    EXPECT_TRUE(GetViewStringList(view, kKey + 2, out));
    // The pointers are equal: the view holds the caller's list and not a copy, so later changes to
    // the list show through both.
    EXPECT_EQ(out, list);
    // Nothing was counted earlier in this test, so the 0 covers all the setters above.
    EXPECT_EQ(Redraws(), 0u);
}

} // namespace
