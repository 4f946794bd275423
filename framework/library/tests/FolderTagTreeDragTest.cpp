// Dragging rows of the folder-tag tree in a real window of the stand-in: the press and the moves are
// injected at the platform layer, the platform's drag loop runs, and the drop asks the owner to move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/library/tags/FolderTagTree.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/library/tests/TagWindowTestKit.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/ui/window/ZTGhostWindow.h"
#include "testkit/FullRecordingContext.h"
#include "win32compat/ole/Ole.h"

namespace {

using namespace Zantor;
namespace ti = w32c::testinput;

std::shared_ptr<SFolderTagTreeItem> Folder(const char* title, ZTFolderTagTrees children = {}) {
    auto item = std::make_shared<SFolderTagTreeItem>();
    item->title = std::make_shared<ZTString>(title);
    item->alternateTitle = std::make_shared<ZTString>(title);
    item->children = std::move(children);
    item->expanded = 1;
    item->IsEditable = 1;
    item->enabled = 1;
    return item;
}

std::string Title(const std::weak_ptr<SFolderTagTreeItem>& item) {
    const auto locked = item.lock();
    return locked && locked->title ? testkit::Units(*locked->title) : "-";
}

// What one move request named: moved item, new parent, next sibling ("-" for none, "" when absent).
struct SMove {
    std::string moved, parent, next;
};

class FolderTagTreeDrag : public tagwindowtest::TagWindowTest {
protected:
    void SetUp() override {
        TagWindowTest::SetUp();
        CreateFormDataFormatTable();
        OleInitialize(nullptr);
        CreateModalLoopNotifier();
        window = Open();
        scroll = CreateFolderTagTreeView();
        scroll->SetFrame(SRect{0, 0, 250, 300});
        window->GetContentView()->AddSubview(scroll);
        watched.push_back(AsFolderTagTree(ZTScrollView::GetContentView(scroll)));
        listening = scroll->GetEventSender().ConnectKind(
            [this](ZTEvent& e) -> uint32_t {
                if (GetSenderId(e) != FolderTagTreeMoveRequest.Get()) return 0;
                const auto& p = e.GetParameters();
                const auto text = [&](uint32_t key) {
                    std::weak_ptr<SFolderTagTreeItem> item;
                    return p.GetValue(key, item) ? Title(item) : std::string();
                };
                moves.push_back(SMove{text(FolderTagTreeMovedItemKey.Get()), text(FolderTagTreeNewParentKey.Get()),
                                      text(FolderTagTreeNextSiblingKey.Get())});
                // The drop comes while the drag still runs: its image stands under the pointer.
                const auto& image = Tree().GetDragImageWindow();
                imageShown = image && image->IsVisible();
                if (image) imageAt = SPoint{image->GetFrame().left, image->GetFrame().top};
                // And the indicator still stands: what a redraw now draws over the rows.
                auto context = std::make_shared<testkit::FullRecordingContext>();
                ZTDrawEventParameter draw(DrawEvent);
                draw.SetGraphicContext(context);
                draw.SetUpdateRect(Tree().GetBounds());
                ZTEvent paint;
                draw.WriteTo(paint);
                Tree().Draw(paint);
                indicators.clear();
                for (const std::string& call : context->calls)
                    if (call.rfind("FrameRect", 0) == 0) indicators.push_back(call);
                return 1;
            },
            ControlNotificationEvent);
        loops = ConnectModalLoopEvent(
            [this](ZTEvent&) -> uint32_t {
                // A tree's drag loop is the one that begins with its drag image standing.
                for (const auto& tree : watched)
                    if (tree->GetDragImageWindow()) ++dragsRun;
                return 0;
            },
            ModalLoopBeganEvent);
    }
    void TearDown() override {
        loops.disconnect();
        listening.disconnect();
        scroll->RemoveFromParent();
        scroll.reset();
        window.reset();
        DestroyModalLoopNotifier();
        OleUninitialize();
        DestroyFormDataFormatTable();
        TagWindowTest::TearDown();
    }
    void Set(const ZTFolderTagTrees& items, uint32_t flags) {
        kept = items;
        FolderTagTreeSetFlags(scroll, flags);
        FolderTagTreeSetItems(scroll, items);
        FolderTagTreeRelayout(scroll);
        Settle();
    }
    ZTFolderTagTree& Tree() { return *AsFolderTagTree(ZTScrollView::GetContentView(scroll)); }
    // A point of a row, dy pixels below its top, over its text.
    SPoint RowPoint(int32_t row, int32_t dy) {
        const auto& r = *Tree().GetRows()[size_t(row)];
        return Screen(ZTScrollView::GetContentView(scroll),
                      SPoint{r.rowRect.left + r.textRect.left + 2, r.rowRect.top + dy});
    }
    // Presses on a row's text, moves by (mx, my), then to each point, and releases there. The drag loop
    // runs inside the first move; pointer moves queued one after another arrive as one, so a key of no
    // meaning to the drag (Shift) stands between them.
    void Drag(int32_t row, int32_t mx, int32_t my, const std::vector<SPoint>& points) {
        Press(RowPoint(row, 12));
        Release(mx, my, points);
    }
    void Press(const SPoint& start) {
        w32c::clock::Advance(1000);
        ti::MoveTo(start.x, start.y);
        Settle();
        ti::ButtonDown();
        Settle();
        pressed = start;
    }
    void Release(int32_t mx, int32_t my, const std::vector<SPoint>& points) {
        ti::MoveTo(pressed.x + mx, pressed.y + my);
        for (const SPoint& p : points) {
            ti::Key(VK_SHIFT);
            ti::MoveTo(p.x, p.y);
        }
        ti::Key(VK_SHIFT);
        ti::ButtonUp();
        Settle();
    }
    SPoint pressed{0, 0};
    std::shared_ptr<ZTWindow> window;
    std::shared_ptr<ZTView> scroll;
    ZTFolderTagTrees kept;
    std::vector<SMove> moves;
    bool imageShown = false;
    std::vector<std::string> indicators;
    SPoint imageAt{0, 0};
    int dragsRun = 0;
    std::vector<std::shared_ptr<ZTFolderTagTree>> watched;
    boost::signals2::connection listening, loops;
};

constexpr uint32_t kDrag = ZTFolderTagTree::SingleSelection | ZTFolderTagTree::AllowDrag;

TEST_F(FolderTagTreeDrag, ADragStartsAtFifteenPixelsAndItsDropAsksForTheMove) {
    // Rows: 0 A, 1 A1, 2 A2, 3 B, 4 C.
    Set({Folder("A", {Folder("A1"), Folder("A2")}), Folder("B"), Folder("C")}, kDrag);
    ASSERT_EQ(Tree().GetRows().size(), 5u);
    const int32_t h = Tree().GetRows()[0]->rowRect.bottom - Tree().GetRows()[0]->rowRect.top;
    ASSERT_GT(h, 12);

    // 14 pixels along each axis start nothing: the release is an ordinary click.
    Press(RowPoint(4, 12));
    ti::MoveTo(pressed.x + 14, pressed.y - 14);
    Settle();
    EXPECT_EQ(Tree().GetDraggedRow(), 4) << "armed";
    EXPECT_FALSE(Tree().GetDragImageWindow());
    ti::ButtonUp();
    Settle();
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(Tree().GetDraggedRow(), -1) << "the release disarms";

    EXPECT_EQ(dragsRun, 0);
    // 15 along one axis start the drag; the line above A1 puts C into A, before A1.
    const auto& c = *Tree().GetRows()[4];
    Drag(4, 0, -15, {RowPoint(1, 2), RowPoint(1, 1)});
    EXPECT_EQ(dragsRun, 1);
    ASSERT_EQ(moves.size(), 1u);
    // Held where the row was taken: at the press's distance from the row's left, at half its height.
    const SPoint drop = RowPoint(1, 1);
    EXPECT_TRUE(imageShown);
    EXPECT_EQ(imageAt.x, drop.x - (c.textRect.left + 2));
    EXPECT_EQ(imageAt.y, drop.y - h / 2);
    // The insert line is a bar across the view, at the top of the row when moving up.
    const SRect bounds = Tree().GetBounds();
    const int32_t y = Tree().GetRows()[1]->rowRect.top;
    EXPECT_EQ(indicators, std::vector<std::string>{"FrameRect " + std::to_string(bounds.left) + " " +
                                                   std::to_string(y - 1) + " " + std::to_string(bounds.right) + " " +
                                                   std::to_string(y + 2) + " 2"});
    EXPECT_EQ(moves[0].moved, "C");
    EXPECT_EQ(moves[0].parent, "A");
    EXPECT_EQ(moves[0].next, "A1");
    EXPECT_EQ(Tree().GetDraggedRow(), -1);
    EXPECT_EQ(Tree().GetInsertLineRow(), -1);
    EXPECT_FALSE(Tree().GetDragImageWindow()) << "the drag image goes with the drag";
}

TEST_F(FolderTagTreeDrag, IndicatorsFollowTheRulesOfTheTree) {
    // Rows: 0 A, 1 A1, 2 A1a, 3 A2, 4 B, 5 C (C refuses drops into).
    auto c = Folder("C");
    c->noDrop = 1;
    Set({Folder("A", {Folder("A1", {Folder("A1a")}), Folder("A2")}), Folder("B"), c}, kDrag);
    ASSERT_EQ(Tree().GetRows().size(), 6u);
    const int32_t h = Tree().GetRows()[0]->rowRect.bottom - Tree().GetRows()[0]->rowRect.top;
    const int32_t middle = h / 2, edge = 2;
    struct Case {
        const char* name;
        int32_t dragged, over, dy;
        bool sent;
        SMove move;
    } cases[] = {
        {"into another row", 4, 1, middle, true, {"B", "A1", ""}},
        {"into its own parent", 1, 0, middle, false, {}},
        {"into its own descendant", 1, 2, middle, false, {}},
        {"onto a line at its own descendant", 1, 2, edge, false, {}},
        {"onto a line at the first row", 4, 0, edge, false, {}},
        {"into a row refusing drops", 4, 5, middle, false, {}},
        {"down onto a line at a nested row", 1, 3, edge, true, {"A1", "-", "B"}},
        {"down onto a line at a row of its own subtree", 0, 3, edge, false, {}},
        {"down onto the line below the last row", 1, 5, edge, true, {"A1", "-", "-"}},
        {"up onto a line at a nested row", 4, 3, edge, true, {"B", "A", "A2"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        moves.clear();
        const SPoint target = RowPoint(k.over, k.dy);
        Drag(k.dragged, 0, k.dragged < k.over ? 20 : -20, {SPoint{target.x, target.y + 1}, target});
        if (!k.sent) {
            EXPECT_TRUE(moves.empty());
            continue;
        }
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0].moved, k.move.moved);
        EXPECT_EQ(moves[0].parent, k.move.parent);
        EXPECT_EQ(moves[0].next, k.move.next);
        ASSERT_EQ(indicators.size(), 1u);
        if (k.dy == middle) {
            const SRect& r = Tree().GetRows()[size_t(k.over)]->rowRect;
            EXPECT_EQ(indicators[0], "FrameRect " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                                         std::to_string(r.right) + " " + std::to_string(r.bottom) + " 2");
        }
    }
}

TEST_F(FolderTagTreeDrag, AListShowsOnlyLinesAndItsLastLineNamesNoParent) {
    Set({Folder("A"), Folder("B"), Folder("C")}, kDrag | ZTFolderTagTree::ListMode);
    const int32_t h = Tree().GetRows()[0]->rowRect.bottom - Tree().GetRows()[0]->rowRect.top;
    // The middle of a list row is a line, never a frame.
    Drag(0, 0, 20, {RowPoint(2, h / 2 + 1), RowPoint(2, h / 2)});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].moved, "A");
    EXPECT_EQ(moves[0].parent, "-");
    EXPECT_EQ(moves[0].next, "-");
}

TEST_F(FolderTagTreeDrag, RowsAreDraggedOnlyWithBothFlagsAndNeverSystemItems) {
    auto system = Folder("System");
    system->IsSystem = 1;
    for (uint32_t flags : {uint32_t(ZTFolderTagTree::AllowDrag), uint32_t(ZTFolderTagTree::SingleSelection)}) {
        Set({Folder("A"), Folder("B"), Folder("C")}, flags);
        Drag(2, 0, -20, {RowPoint(1, 3), RowPoint(1, 2)});
        EXPECT_TRUE(moves.empty()) << flags;
    }
    Set({Folder("A"), Folder("B"), system}, kDrag);
    Drag(2, 0, -20, {RowPoint(1, 3), RowPoint(1, 2)});
    EXPECT_TRUE(moves.empty());
}

TEST_F(FolderTagTreeDrag, ADragOfAnotherTreeIsDeclined) {
    scroll->SetFrame(SRect{0, 0, 250, 140});
    Set({Folder("A"), Folder("B"), Folder("C")}, kDrag);
    auto otherScroll = CreateFolderTagTreeView();
    otherScroll->SetFrame(SRect{0, 150, 250, 300});
    window->GetContentView()->AddSubview(otherScroll);
    ZTFolderTagTrees others{Folder("X"), Folder("Y")};
    FolderTagTreeSetFlags(otherScroll, kDrag);
    FolderTagTreeSetItems(otherScroll, others);
    FolderTagTreeRelayout(otherScroll);
    Settle();
    std::vector<std::string> requested;
    auto connection = otherScroll->GetEventSender().ConnectKind(
        [&](ZTEvent& e) -> uint32_t {
            if (GetSenderId(e) == FolderTagTreeMoveRequest.Get()) requested.push_back("other");
            return 0;
        },
        ControlNotificationEvent);
    const auto other = AsFolderTagTree(ZTScrollView::GetContentView(otherScroll));
    watched.push_back(other);
    const auto& r = *other->GetRows()[1];
    Press(Screen(other, SPoint{r.rowRect.left + r.textRect.left + 2, r.rowRect.top + 12}));
    ASSERT_EQ(other->GetDraggedRow(), 1);
    const SPoint over = RowPoint(1, 2);
    Release(0, -20, {SPoint{over.x, over.y + 1}, over});
    connection.disconnect();
    EXPECT_EQ(dragsRun, 1) << "the second tree's drag ran";
    EXPECT_TRUE(moves.empty()) << "the first tree took a row of the second";
    EXPECT_TRUE(requested.empty());
    EXPECT_EQ(Tree().GetInsertLineRow(), -1);
    watched.pop_back();
    otherScroll->RemoveFromParent();
}

} // namespace
