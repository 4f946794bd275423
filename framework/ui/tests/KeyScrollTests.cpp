// Hold-a-key panning of a scroll view: the content refuses hits while the key is held, a drag on the
// viewport pans, and a list that fits shows no pan cursor.
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/ui/controls/ZTListBox.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/controls/ZTScrollViewKeyScrollAttachment.h"
#include "framework/ui/tests/ScrollTestKit.h"

namespace {

using namespace Zantor;
using namespace scrolltest;

// The test root answers every key but 42 as up.
constexpr uint32_t kHeldKey = 42;
constexpr uint32_t kUpKey = 95;

class KeyScrollTest : public ScrollTest {
protected:
    void SetUp() override {
        InstallPlatformServices();
        ScrollTest::SetUp();
        // The pan cursor comes from the framework's package.
        SetResourceLanguage([]() -> int32_t { return 3; });
        // The language and the services are in place before the manager is created, and the cursor
        // table comes last. TearDown undoes these steps in the reverse order, after dropping the
        // attachment that shows the cursor.
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
        CreateCursorTable();
    }
    void TearDown() override {
        attachment.reset();
        DestroyCursorTable();
        DestroyResourceManager();
        SetResourceImageServices(SResourceImageServices{});
        SetResourceLanguage(nullptr);
        ScrollTest::TearDown();
    }
    // The list is 102 high, so the row count decides whether there is anything to scroll. The
    // attachment is kept in the fixture because a local pointer would release it on return; a
    // second call replaces it.
    std::shared_ptr<ZTView> MakeList(int rows, uint32_t key) {
        auto scroll = ZTListBox::Create();
        Place(scroll, SRect{0, 0, 200, 102});
        ZTScrollView::SetScrollBarPlacement(scroll, 4);
        ZTListBoxItems items(static_cast<size_t>(rows));
        for (auto& item : items) item.SetText(ZTString("row"));
        SetScrolledListBoxItems(scroll, items);
        attachment = ZTScrollViewKeyScrollAttachment::Create(scroll, {key});
        return scroll;
    }
    // Sends straight to the given view's handlers without a hit test, so the caller picks the
    // target, and the location is in that view's coordinates. The tests read a result of 1 as
    // consumed and 0 as left for others.
    static uint32_t Send(ZTView& view, uint32_t kind, int32_t x, int32_t y) {
        ZTMouseEventParameter p(kind);
        p.SetViewLocation(SPointD{double(x), double(y)});
        ZTEvent event;
        p.WriteTo(event);
        return view.GetEventSender().SendToHandlers(event);
    }
    std::shared_ptr<ZTScrollViewKeyScrollAttachment> attachment;
};

TEST_F(KeyScrollTest, AHeldKeyLetsADragPanTheContent) {
    auto scroll = MakeList(40, kHeldKey);
    EXPECT_TRUE(IsAnyPanKeyDown(scroll));
    auto viewport = ZTScrollView::GetViewport(scroll);
    EXPECT_EQ(scroll->FindViewAt(SPoint{50, 50}), viewport) << "the content refuses the point";
    // Starting at 100 leaves room to pan both ways, so the positions checked below are not cut off
    // at the top of the range.
    ZTScrollView::SetScrollPosition(scroll, 0, 100);
    EXPECT_EQ(Send(*viewport, MouseMovedEvent, 50, 50), 1u);
    EXPECT_TRUE(attachment->IsPanCursorShown());
    EXPECT_EQ(viewport->GetOwnCursor(), GetFrameworkCursor(CursorKey7));
    EXPECT_EQ(Send(*viewport, LeftButtonDownEvent, 50, 50), 1u);
    EXPECT_TRUE(attachment->IsDragging());
    // The pointer goes from y 50 to 40, and the content follows it: the position grows by 10, from
    // 100 to 110.
    Send(*viewport, MouseMovedEvent, 60, 40);
    SPoint p;
    ZTScrollView::GetScrollPosition(scroll, p);
    EXPECT_EQ(p, (SPoint{0, 110})) << "only a vertical range: the horizontal motion is ignored";
    // Moving back down by 5 lowers the position from 110 to 105, which is also 100 plus the 5
    // still left from the press at y 50.
    Send(*viewport, MouseMovedEvent, 60, 45);
    ZTScrollView::GetScrollPosition(scroll, p);
    EXPECT_EQ(p, (SPoint{0, 105}));
    EXPECT_EQ(Send(*viewport, LeftButtonUpEvent, 60, 45), 1u);
    EXPECT_FALSE(attachment->IsDragging());
}

TEST_F(KeyScrollTest, AListThatFitsShowsNoPanCursor) {
    auto scroll = MakeList(2, kHeldKey);
    auto viewport = ZTScrollView::GetViewport(scroll);
    EXPECT_EQ(Send(*viewport, MouseMovedEvent, 50, 20), 1u);
    EXPECT_FALSE(attachment->IsPanCursorShown());
    // Nothing can be panned, yet the press must not reach a row while the key is down.
    EXPECT_EQ(Send(*viewport, LeftButtonDownEvent, 50, 20), 1u) << "still consumed while the key is held";
}

TEST_F(KeyScrollTest, WithoutTheKeyPressesGoToTheList) {
    auto scroll = MakeList(40, kUpKey);
    auto viewport = ZTScrollView::GetViewport(scroll);
    // With the key up the attachment declines the press, and the hit test finds the content again
    // instead of the viewport.
    EXPECT_EQ(Send(*viewport, LeftButtonDownEvent, 50, 20), 0u);
    EXPECT_FALSE(attachment->IsDragging());
    EXPECT_EQ(scroll->FindViewAt(SPoint{50, 20}), ZTScrollView::GetContentView(scroll));
}

} // namespace
