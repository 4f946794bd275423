// The tag cloud in a real window of the stand-in: the injected pointer toggles a tag, and the add button
// runs the entry in place through a real nested loop whose keys are injected as the loop starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/tags/ZTTagCloudList.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/WindowDrawTestKit.h"
#include "framework/ui/window/ZTWindow.h"
#include "testkit/FullRecordingContext.h"
#include "win32compat/kernel/Clock.h"
#include "testkit/ScriptedModal.h"

namespace {

using namespace Zantor;
namespace ti = w32c::testinput;

constexpr intptr_t kNotEnded = 4242;

class TagCloudListWindow : public drawtest::WindowDrawing {
protected:
    void SetUp() override {
        WindowDrawing::SetUp();
        texttest::EnsureTestFace();
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
    }
    void TearDown() override {
        DestroyResourceManager();
        SetResourceImageServices(SResourceImageServices{});
        WindowDrawing::TearDown();
    }
    // The next loop: focus the entry, play the keys, let them arrive; a loop the keys did not end is ended
    // with a marker so that a fault fails instead of hanging.
    void Script(std::u16string keys, bool confirm) {
        script.Then([this, keys, confirm](Legacy::SPlatformWindow* record) {
            SetForegroundWindow(record->handle);
            SetFocus(record->handle);
            Settle();
            ended = false;
            auto popup = ZTWindow::FromPlatformWindow(record);
            auto connection = popup->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
                if (e.GetKind() == CommandExecuteEvent) ended = true;
                return 0;
            });
            ti::Type(keys);
            ti::Key(confirm ? VK_RETURN : VK_ESCAPE);
            for (int i = 0; i < 20 && ti::Pump() > 0; ++i) {
            }
            connection.disconnect();
            if (!ended) {
                ADD_FAILURE() << "the entry did not end";
                Legacy::EndModalLoop(record, kNotEnded);
            }
        });
    }
    SPoint Screen(const std::shared_ptr<ZTView>& view, const SPoint& p) {
        SPoint out{0, 0};
        EXPECT_TRUE(view->ConvertPointToScreen(out, p));
        return out;
    }
    // Clicks apart in time, so that none is taken for a double click.
    void ClickAt(const SPoint& p) {
        w32c::clock::Advance(1000);
        ti::MoveTo(p.x, p.y);
        Settle();
        ti::ButtonDown();
        Settle();
        ti::ButtonUp();
        Settle();
    }
    testkit::ScriptedModal script;
    bool ended = false;
};

TEST_F(TagCloudListWindow, TheInjectedPointerTogglesAndTheAddButtonAddsTheTypedTag) {
    auto window = Open();
    auto scroll = CreateTagCloudList();
    SetTagCloudListStyle(scroll, ZTTagCloudList::AddButtonStyle);
    scroll->SetFrame(SRect{0, 0, 250, 150});
    window->GetContentView()->AddSubview(scroll);
    STagCloudListItems items;
    for (const char* name : {"one", "two"}) {
        auto item = std::make_shared<STagCloudListItem>();
        item->name = std::make_shared<ZTString>(name);
        items.push_back(item);
    }
    SetTagCloudListItems(scroll, items);
    LayoutTagCloudList(scroll);
    std::vector<std::string> notices;
    std::vector<boost::signals2::connection> connections;
    for (auto [id, name] : {std::pair{TagCloudListSelectionChanged.Get(), "select"},
                            std::pair{TagCloudListTagAdded.Get(), "add"},
                            std::pair{TagCloudListTagRemoved.Get(), "remove"}}) {
        connections.push_back(scroll->ConnectSenderHandler(
            [&notices, name = std::string(name)](ZTEvent& e) -> uint32_t {
                std::shared_ptr<SReceiveTagCloudListItem> tag;
                e.GetParameters().GetValue(TagCloudListItemParameter.Get(), tag);
                notices.push_back(name + (tag && tag->name ? " " + testkit::Units(*tag->name) + "@" +
                                                                 std::to_string(tag->index) + "=" +
                                                                 std::to_string(tag->selected)
                                                           : std::string(" ?")));
                return 1;
            },
            uint32_t(id)));
    }
    Settle();
    auto list = AsTagCloudList(ZTScrollView::GetContentView(scroll));
    ASSERT_TRUE(list);
    const SRect first = list->GetTags()[0]->tagRect;
    ClickAt(Screen(list, SPoint{first.left + 2, first.top + 2}));
    EXPECT_EQ(notices, (std::vector<std::string>{"select one@0=1"}));

    // The entry refuses ":" (a tag is a file name) and Return adds the tag, selected.
    const SRect add = list->GetAddButtonRect();
    ASSERT_FALSE(add.IsEmpty()) << "the add picture comes from the framework's package";
    const SPoint button = Screen(list, SPoint{add.left + 2, add.top + 2});
    notices.clear();
    Script(u"a:b", true);
    ClickAt(button);
    EXPECT_EQ(notices, (std::vector<std::string>{"add ab@2=1"}));
    SReceiveTagCloudListItems out;
    GetTagCloudListItems(scroll, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(testkit::Units(*out[2]->name), "ab");
    EXPECT_EQ(out[2]->selected, 1);
    EXPECT_EQ(out[2]->enabled, 1);

    // Escape adds nothing; the room opened for the entry shrinks back to a small margin.
    notices.clear();
    SSize before{0, 0}, after{0, 0};
    ASSERT_TRUE(ZTScrollView::GetContentSize(scroll, before));
    Script(u"gone", false);
    ClickAt(button);
    EXPECT_TRUE(notices.empty());
    ASSERT_TRUE(ZTScrollView::GetContentSize(scroll, after));
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height + 4);
    GetTagCloudListItems(scroll, out);
    EXPECT_EQ(out.size(), 3u);
    for (auto& c : connections) c.disconnect();
    scroll->RemoveFromParent();
}

} // namespace
