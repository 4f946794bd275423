// The folder-tag tree and the tag cloud in a window shown on a private Xvfb: the X11 server shows what the
// presenter holds, and the views drew something there.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/library/tags/FolderTagTree.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/library/tags/ZTTagCloudList.h"
#include "framework/library/tests/TagWindowTestKit.h"
// Last: the X11 headers define names the stand-in's headers use.
#include "framework/ui/tests/XvfbScreenKit.h"

namespace {

using namespace Zantor;

// Shows a folder-tag tree and a tag cloud side by side in one window and checks them on a real X11
// server. The fixture starts the screen before the window set-up and skips the test where Xvfb is
// not installed. The test fills both views, lets the window settle and redraw, compares the screen
// with the presented content, and then counts colours per half so that two matching blank pictures
// cannot pass.
std::shared_ptr<SFolderTagTreeItem> Folder(const char* title, ZTFolderTagTrees children = {}) {
    auto item = std::make_shared<SFolderTagTreeItem>();
    item->title = std::make_shared<ZTString>(title);
    item->alternateTitle = std::make_shared<ZTString>(title);
    item->children = std::move(children);
    item->expanded = 1;
    item->enabled = 1;
    return item;
}

class TagViewsOnXvfb : public tagwindowtest::TagWindowTest {
protected:
    void SetUp() override {
        std::string reason;
        // GTEST_SKIP and FAIL both return from SetUp here, so the base set-up has not run and
        // started stays false.
        if (!screen.Start(reason)) {
            if (reason == "Xvfb is not installed") GTEST_SKIP() << reason;
            FAIL() << reason;
        }
        TagWindowTest::SetUp();
        w32c::testinput::SetDesktop("1024x768@96");
        started = true;
    }
    void TearDown() override {
        // googletest calls TearDown even after a skipped or failed SetUp, so the base is torn down
        // only if it was set up. The screen stops last, after the window parts that used it.
        if (started) {
            w32c::testinput::SetDesktop(nullptr);
            TagWindowTest::TearDown();
        }
        screen.Stop();
    }
    xvfbscreen::Screen screen;
    bool started = false;
};

TEST_F(TagViewsOnXvfb, ATreeAndATagCloudAreShownAsPresented) {
    auto window = Open();
    auto tree = CreateFolderTagTreeView();
    tree->SetFrame(SRect{0, 0, 150, 200});
    window->GetContentView()->AddSubview(tree);
    ZTFolderTagTrees folders{Folder("Inbox", {Folder("Sketches"), Folder("Colour")}), Folder("Archive")};
    FolderTagTreeSetItems(tree, folders);
    FolderTagTreeRelayout(tree);
    FolderTagTreeSelectRow(tree, 1, 0, false, true);

    auto cloud = CreateTagCloudList();
    cloud->SetFrame(SRect{150, 0, 300, 200});
    window->GetContentView()->AddSubview(cloud);
    STagCloudListItems tags;
    for (const char* name : {"ink", "paper", "tone"}) {
        auto tag = std::make_shared<STagCloudListItem>();
        tag->name = std::make_shared<ZTString>(name);
        tags.push_back(tag);
    }
    tags[1]->selected = 1;
    SetTagCloudListItems(cloud, tags);
    Settle();
    Redraw(window);
    EXPECT_EQ(screen.Compare(window, [this] { Settle(); }), 0);

    // Rows, pills and text: more than a plain fill in each half.
    const auto capture = w32c::testsurface::CaptureClient(Handle(window));
    std::set<uint32_t> left, right;
    // Column 150 is where the tree's frame ends and the cloud's begins, so each pixel falls to one
    // view. The mask drops the top byte, leaving 24 bits of colour, and each half needs at least
    // five different values.
    for (int y = 0; y < std::min(capture.height, 150); ++y)
        for (int x = 0; x < std::min(capture.width, 300); ++x)
            (x < 150 ? left : right).insert(capture.At(x, y) & 0xFFFFFF);
    EXPECT_GT(left.size(), 4u);
    EXPECT_GT(right.size(), 4u);
    tree->RemoveFromParent();
    cloud->RemoveFromParent();
}

} // namespace
