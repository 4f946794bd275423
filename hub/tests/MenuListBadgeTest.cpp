// The unread-notice badge of the menu list's entry 1, drawn from the program's own packages, and its reset
// by a click injected at the platform layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "hub/mainwindow/RDMenuList.h"
#include "hub/services/RDActivityCounters.h"
#include "hub/tests/LoginAreaTestKit.h"
#include "win32compat/testing/TestInput.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace {

namespace ti = w32c::testinput;

// The font manager, the resource manager and the unread count are not owned by the fixture's
// objects but reached through free functions, so SetUp builds them and TearDown takes them down
// around each test. The tests then drive one menu list, either by drawing it into a recording
// context or by clicking it in a window.
class MenuListBadge : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
        texttest::EnsureTestFace();
        CreateFontManager();
        SetFont(FontIdInterface, texttest::TestFont());
        SetFont(FontIdCaption, texttest::TestFont());
        // The count is set without naming a menu, so a value left by another test would show up
        // here; it is zeroed at both ends.
        SetMaterialUpdateCount(0);
        menu_ = CreateMenuList();
        list_ = GetMenuList(menu_);
        ASSERT_TRUE(list_);
        menu_->SetFrame(SRect{0, 0, 300, 500});
        menu_->SetVisible(true);
    }
    void TearDown() override {
        SetMaterialUpdateCount(0);
        // The views are released while the font and resource managers they were created under
        // still exist.
        list_.reset();
        menu_.reset();
        DeleteFontManager();
        DestroyResourceManager();
        WindowTest::TearDown();
    }
    // The pictures drawn for entry 1, as "x y w h" relative to the badge's place.
    std::vector<std::string> EntryOnePictures() {
        // FindByNumber must find entry 1: a negative result cast to size_t would index far past
        // the end.
        const auto& entry = *list_->GetEntries()[size_t(list_->FindByNumber(1))];
        // text.right counts from the entry's own left edge, so both are added to reach the end of
        // the title in list coordinates. The top centres a badge of height ScaleY(16) in the
        // entry's rows.
        const int32_t left = entry.entry.left + entry.text.right;
        const int32_t top = entry.entry.top + (entry.entry.bottom - entry.entry.top) / 2 - ScaleY(16) / 2;
        logintest::PictureContext context;
        logintest::DrawView(*list_, context);
        std::vector<std::string> out;
        for (const auto& call : context.calls) {
            int x = 0, y = 0, w = 0, h = 0;
            if (std::sscanf(call.c_str(), "picture %d %d %d %d", &x, &y, &w, &h) != 4) continue;
            // Pictures of other entries, and those that start left of the title's end, are
            // dropped.
            if (y < entry.entry.top || y >= entry.entry.bottom || x < left) continue;
            out.push_back(std::to_string(x - left) + " " + std::to_string(y - top) + " " + std::to_string(w) + " " +
                          std::to_string(h));
        }
        return out;
    }

    std::shared_ptr<ZTView> menu_;
    std::shared_ptr<RDMenuList> list_;
};

TEST_F(MenuListBadge, EntryOneShowsUpToTwoDigitsOfTheUnreadCount) {
    ASSERT_GE(list_->FindByNumber(1), 0);
    EXPECT_TRUE(EntryOnePictures().empty()) << "no badge without unread notices";
    AddUnreadNotices(menu_, 3);
    AddUnreadNotices(menu_, 4);
    // 3 + 4 = 7: a second call adds to the count and does not replace it.
    EXPECT_EQ(GetMaterialUpdateCount(), 7);
    // The background comes first, then one digit. A digit 10 high placed at 3 leaves 3 below it in
    // the 16 rows.
    EXPECT_EQ(EntryOnePictures(), (std::vector<std::string>{"0 0 23 16", "5 3 7 10"}));
    SetMaterialUpdateCount(150);
    // 150 has three digits but draws two, at 4 and 12: a step of 8 for pictures 7 wide.
    EXPECT_EQ(EntryOnePictures(), (std::vector<std::string>{"0 0 23 16", "4 3 7 10", "12 3 7 10"})) << "99 at most";
}

TEST_F(MenuListBadge, ClickingEntryOneClearsTheCountEvenWhenItCannotBeChosen) {
    auto window = Shown(1, 0x16, 1, 0, SRect{0, 0, 300, 500});
    // The list must sit in a shown window for its points to convert to the screen and for the
    // injected click to reach it.
    window->GetContentView()->AddSubview(menu_);
    Pump();
    SetMaterialUpdateCount(5);
    const SRect r = list_->GetEntries()[size_t(list_->FindByNumber(1))]->entry;
    SPoint at{0, 0};
    ASSERT_TRUE(list_->ConvertPointToScreen(at, SPoint{r.left + 20, (r.top + r.bottom) / 2}));
    ti::MoveTo(at.x, at.y);
    Pump();
    ti::Click(at.x, at.y);
    Pump();
    EXPECT_EQ(GetMaterialUpdateCount(), 0);
}

} // namespace
