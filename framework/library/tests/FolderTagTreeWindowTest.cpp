// The folder-tag tree in a real window of the stand-in: renaming through the entry in place, run in a real
// nested loop whose keys are injected, the row under a screen point and scrolling children into view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/library/tags/FolderTagTree.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/library/tests/TagWindowTestKit.h"

namespace {

using namespace Zantor;

std::shared_ptr<SFolderTagTreeItem> Folder(const char* title, ZTFolderTagTrees children = {}, int32_t editable = 1) {
    auto item = std::make_shared<SFolderTagTreeItem>();
    item->title = std::make_shared<ZTString>(title);
    item->alternateTitle = std::make_shared<ZTString>(title);
    item->children = std::move(children);
    item->expanded = 1;
    item->IsEditable = editable;
    item->enabled = 1;
    return item;
}

class FolderTagTreeWindow : public tagwindowtest::TagWindowTest {
protected:
    void SetUp() override {
        TagWindowTest::SetUp();
        window = Open();
        scroll = CreateFolderTagTreeView();
        scroll->SetFrame(SRect{0, 0, 250, 150});
        window->GetContentView()->AddSubview(scroll);
    }
    void TearDown() override {
        scroll->RemoveFromParent();
        scroll.reset();
        window.reset();
        TagWindowTest::TearDown();
    }
    void Set(const ZTFolderTagTrees& items) {
        kept = items;
        FolderTagTreeSetItems(scroll, items);
        FolderTagTreeRelayout(scroll);
        Settle();
    }
    ZTFolderTagTree& Tree() { return *AsFolderTagTree(ZTScrollView::GetContentView(scroll)); }
    std::shared_ptr<ZTWindow> window;
    std::shared_ptr<ZTView> scroll;
    ZTFolderTagTrees kept;
};

TEST_F(FolderTagTreeWindow, RenamingAnswersItsCodesThroughTheEntryInPlace) {
    auto fixed = Folder("Fixed", {}, 0);
    auto gone = Folder("Gone");
    Set({Folder("Top", {Folder("Sub")}), fixed, gone});
    struct Case {
        std::u16string keys;
        bool confirm, clear;
        int32_t code;
        const char* result;
    } cases[] = {
        {u"New", true, false, 0, "New"},
        // The entry refuses ":", which would add a level to every path.
        {u"a:b", true, false, 0, "ab"},
        {u"typed", false, false, 1, ""},
        {u"", true, true, 2, ""},
        {u"SUB", true, false, 3, "SUB"},
    };
    for (const Case& c : cases) {
        Script(c.keys, c.confirm, c.clear);
        ZTString result;
        EXPECT_EQ(FolderTagTreeRenameRow(scroll, result, 1), c.code) << testkit::Units(ZTString(c.keys.c_str()));
        EXPECT_EQ(testkit::Units(result), c.result);
    }
    EXPECT_EQ(testkit::Units(*Tree().GetRows()[1]->displayText), "Sub") << "the tree renames nothing itself";
    ZTString result;
    EXPECT_EQ(FolderTagTreeRenameRow(scroll, result, 9), 4);
    EXPECT_EQ(FolderTagTreeRenameRow(scroll, result, -1), 4);
    EXPECT_EQ(FolderTagTreeRenameRow(scroll, result, 2), 5) << "not editable";
    kept.pop_back();
    gone.reset();
    EXPECT_EQ(FolderTagTreeRenameRow(scroll, result, 3), 5) << "the item is gone";
    auto other = ZTScrollView::Create();
    ZTScrollView::SetContentView(other, ZTView::Create());
    EXPECT_EQ(FolderTagTreeRenameRow(other, result, 0), -1);
}

TEST_F(FolderTagTreeWindow, TheRowUnderAScreenPointAndChildrenScrolledIntoView) {
    auto top = Folder("Top", {Folder("Sub", {Folder("Leaf")})});
    top->IsRoot = 1;
    ZTFolderTagTrees items{top};
    for (int i = 0; i < 6; ++i) items.push_back(Folder(("F" + std::to_string(i)).c_str()));
    auto last = Folder("Last", {Folder("C1"), Folder("C2"), Folder("C3")});
    items.push_back(last);
    Set(items);
    auto& tree = Tree();
    const auto& rows = tree.GetRows();
    ASSERT_EQ(rows.size(), 13u);

    auto screen = [&](int32_t row) {
        SPoint out{0, 0};
        const SRect& r = rows[size_t(row)]->rowRect;
        EXPECT_TRUE(tree.ConvertPointToScreen(out, SPoint{r.left + 1, r.top + 1}));
        return out;
    };
    std::shared_ptr<SReceiveFolderTagTreeItem> at;
    SPoint p = screen(2);
    FolderTagTreeGetReceiveItemAt(scroll, at, p.x, p.y, false);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->row, 2);
    EXPECT_EQ(testkit::Units(*at->titlePath), "Sub:Leaf") << "without the root";
    FolderTagTreeGetReceiveItemAt(scroll, at, p.x, p.y, true);
    ASSERT_TRUE(at);
    EXPECT_EQ(testkit::Units(*at->titlePath), "Top:Sub:Leaf");
    SPoint below{0, 0};
    ASSERT_TRUE(tree.ConvertPointToScreen(below, SPoint{5, rows.back()->rowRect.bottom + 1}));
    FolderTagTreeGetReceiveItemAt(scroll, at, below.x, below.y, true);
    EXPECT_FALSE(at) << "no row there";

    // The children of the last folder lie below the view: the scroll brings the lowest into view.
    const SRect bounds = tree.GetBounds();
    const int32_t height = bounds.bottom - bounds.top;
    ASSERT_GT(rows.back()->rowRect.bottom, height);
    FolderTagTreeRevealChildren(scroll, last);
    SPoint scrolled{0, 0};
    ASSERT_TRUE(ZTScrollView::GetScrollPosition(scroll, scrolled));
    EXPECT_EQ(scrolled.y, std::min(rows.back()->rowRect.bottom - height, rows[9]->rowRect.top));
    EXPECT_EQ(scrolled.x, 0);
    // Already in view: nothing moves; a folder without children or a missing item moves nothing either.
    FolderTagTreeRevealChildren(scroll, last);
    FolderTagTreeRevealChildren(scroll, kept[3]);
    FolderTagTreeRevealChildren(scroll, std::weak_ptr<SFolderTagTreeItem>());
    ASSERT_TRUE(ZTScrollView::GetScrollPosition(scroll, p));
    EXPECT_EQ(p.y, scrolled.y);
    // Revealing a tall subtree keeps its own row in view.
    ZTScrollView::SetScrollPosition(scroll, 0, 0);
    ZTFolderTagTrees many;
    for (int i = 0; i < 12; ++i) many.push_back(Folder(("K" + std::to_string(i)).c_str()));
    auto tall = Folder("Tall", many);
    Set({Folder("A"), Folder("B"), tall});
    FolderTagTreeRevealChildren(scroll, tall);
    ASSERT_TRUE(ZTScrollView::GetScrollPosition(scroll, p));
    EXPECT_EQ(p.y, Tree().GetRows()[2]->rowRect.top);
}

} // namespace
