// The tag cloud in a real window of the stand-in: the injected pointer toggles a tag, and the add button
// runs the entry in place through a real nested loop whose keys are injected as the loop starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/library/tags/ZTTagCloudList.h"
#include "framework/library/tests/TagWindowTestKit.h"

namespace {

using namespace Zantor;

class TagCloudListWindow : public tagwindowtest::TagWindowTest {};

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
