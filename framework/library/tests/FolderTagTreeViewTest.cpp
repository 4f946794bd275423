// The folder-tag tree view: rows built from items, their geometry worked out by hand from the measured
// text at two screen scales, the layout in tree and list mode, and the row queries.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "framework/foundation/ZTUuid.h"
#include "framework/library/tags/FolderTagTree.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/library/tests/TagViewTestKit.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

namespace {

using namespace Zantor;

using tagviewtest::Text;

// Builds folder-tag items and checks what the tree view makes of them: the rows and their
// rectangles, the drawing calls, the hit codes and the notices sent to the parent. Items go in
// through FolderTagTreeSetItems, which builds rows with sizes, and FolderTagTreeRelayout then
// gives those rows their positions and order, so tests call the two in that sequence. Rectangles
// inside a row are relative to the row's corner, and the tests add that corner before they compare
// with drawing or pointer coordinates. Rows hold their items weakly, so a test that needs an item
// later keeps its own pointer.
std::shared_ptr<SFolderTagTreeItem> Item(const char* title, const char* alternate, ZTFolderTagTrees children = {},
                                         int32_t expanded = 1) {
    auto item = std::make_shared<SFolderTagTreeItem>();
    item->title = std::make_shared<ZTString>(title);
    item->alternateTitle = std::make_shared<ZTString>(alternate);
    item->children = std::move(children);
    item->expanded = expanded;
    return item;
}

class FolderTagTreeViewTest : public tagviewtest::TagViewTest {
protected:
    void SetUp() override {
        TagViewTest::SetUp();
        // With 0 the rows show the alternate title instead of the title. The setting is static and
        // shared by all trees, so TearDown puts it back to 1 for the tests that follow.
        ZTFolderTagTree::SetUseStoredTitles(0);
    }
    void TearDown() override {
        ZTFolderTagTree::SetUseStoredTitles(1);
        TagViewTest::TearDown();
    }
    std::shared_ptr<ZTView> MakeTree(const SRect& frame) {
        auto scroll = CreateFolderTagTreeView();
        Place(scroll, frame);
        return scroll;
    }
    // Goes through the scroll view, since the tree is its content and not the view that
    // CreateFolderTagTreeView returns. The scroll view must hold a folder-tag tree.
    static ZTFolderTagTree& Tree(const std::shared_ptr<ZTView>& scroll) {
        return *AsFolderTagTree(ZTScrollView::GetContentView(scroll));
    }
    static int32_t Width(const char* text) { return Measure(ZTString(text)).first; }
    static int32_t Height(const char* text) { return Measure(ZTString(text)).second; }
};

TEST_F(FolderTagTreeViewTest, RowGeometryFollowsTheTextAndIconAtBothScales) {
    for (double scale : {1.0, 1.5}) {
        UseScreenScale(scale);
        auto X = [](int32_t n) { return ScaleX(n); };
        auto Y = [](int32_t n) { return ScaleY(n); };
        auto scroll = MakeTree(SRect{0, 0, 300, 400});
        // Plain is not expanded and Wide icon is, yet neither has children, so both expect
        // expander state 0. Only Closed, which hides a child, gets state 2.
        auto plain = Item("t", "Plain", {}, 0);
        auto wide = Item("t", "Wide icon");
        auto picture = std::make_shared<ZTPiece>(controltest::MakePicture(30, 12));
        wide->icon = picture;
        auto collapsed = Item("t", "Closed", {Item("t", "Hidden")}, 0);
        FolderTagTreeSetItems(scroll, {plain, wide, collapsed});
        const auto& rows = Tree(scroll).GetRows();
        ASSERT_EQ(rows.size(), 3u) << "the collapsed item's child is no row";
        EXPECT_EQ(Text(rows[0]->rowRect).substr(0, 4), "0,0,") << "no position before the relayout";

        const int32_t h = Y(24);
        struct Case {
            const char* text;
            int32_t iconWidth, iconHeight, expander;
        } cases[] = {{"Plain", 0, 0, 0}, {"Wide icon", 30, 12, 0}, {"Closed", 0, 0, 2}};
        for (size_t i = 0; i < 3; ++i) {
            const Case& c = cases[i];
            const int32_t tw = Width(c.text), th = Height(c.text);
            // Each part is scaled on its own and then added, because scaling the sum could round
            // differently. At scale 1 the text starts at 4 + 10 + 20 = 34: a margin, the expander
            // and the folder picture.
            const int32_t l = X(4) + X(10) + X(20);
            // The width is raised to the next multiple of 17, and an exact multiple still gains
            // one more step. At scale 1 a text 30 wide without an icon gives (60 / 17 + 1) * 17 =
            // 68, and the margin of 4 makes the right edge 72.
            const int32_t r = ((X(10) + X(20) + tw + c.iconWidth) / X(17) + 1) * X(17) - c.iconWidth + X(4);
            const int32_t top = (h - th) / 2;
            // The icon is centred on the text's middle line. A text from 4 to 20 has its middle at
            // 12, so an icon 12 high starts at 6. The icon's own size is not scaled.
            const int32_t iconTop = (top + top + th) / 2 - c.iconHeight / 2;
            // An icon takes the place of the folder picture, whose rectangle becomes empty. At
            // scale 1 an icon 30 wide puts the folder edge at 34 - 30 = 4 and the expander from -6
            // to 4, while a row without an icon has its folder at 14 and its expander from 4 to
            // 14.
            const int32_t folderLeft = c.iconWidth ? l - c.iconWidth : l - X(20);
            const auto& row = rows[i];
            EXPECT_EQ(Text(row->rowRect), Text(SRect{0, 0, r, h})) << c.text << " at " << scale;
            EXPECT_EQ(Text(row->textRect), Text(SRect{l, top, r, top + th})) << c.text;
            EXPECT_EQ(Text(row->iconRect), Text(SRect{l - c.iconWidth, iconTop, l, iconTop + c.iconHeight})) << c.text;
            EXPECT_EQ(Text(row->folderRect), Text(SRect{folderLeft, 0, l - c.iconWidth, h})) << c.text;
            EXPECT_EQ(Text(row->expanderRect), Text(SRect{folderLeft - X(10), 0, folderLeft, h})) << c.text;
            EXPECT_EQ(row->expanderState, c.expander) << c.text;
            EXPECT_EQ(testkit::Units(*row->displayText), c.text) << "the alternate title outside Japanese";
        }
        if (scale == 1.0) {
            EXPECT_EQ(Text(rows[0]->folderRect), "14,0,34,24") << "folder picture 14 to 34";
        }

        FolderTagTreeRelayout(scroll);
        // Rows are stacked from a top margin of 2 with a gap of 2 between them. At scale 1 the
        // first row spans 2 to 26 and the second starts at 28.
        int32_t y = Y(2);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(rows[i]->rowRect.left, X(3)) << i;
            EXPECT_EQ(rows[i]->rowRect.top, y) << i;
            y = rows[i]->rowRect.bottom + Y(2);
        }
        // The next scale makes a tree of its own, so this one is taken out of the window first.
        scroll->RemoveFromParent();
    }
}

TEST_F(FolderTagTreeViewTest, LayoutIndentsLevelsAndMovesOrderKeysToTheFront) {
    auto scroll = MakeTree(SRect{0, 0, 300, 400});
    auto a = Item("a", "A", {Item("a1", "A1", {Item("a11", "A11")})});
    auto b = Item("b", "B");
    auto c = Item("c", "C");
    // Two items carry the order key so that the result also shows they keep their own order: B, C
    // and then A, with A's descendants still behind it.
    b->orderKey = true;
    c->orderKey = true;
    FolderTagTreeSetItems(scroll, {a, b, c});
    FolderTagTreeRelayout(scroll);
    const auto& rows = Tree(scroll).GetRows();
    ASSERT_EQ(rows.size(), 5u);
    std::vector<std::string> order;
    for (const auto& r : rows) order.push_back(testkit::Units(*r->displayText) + "@" + std::to_string(r->rowRect.left));
    // The number after each title is the row's left edge: 3 for the top level and 10 more for each
    // level below it.
    EXPECT_EQ(order, (std::vector<std::string>{"B@3", "C@3", "A@3", "A1@13", "A11@23"}));
    EXPECT_EQ(FolderTagTreeFindRowOfItem(scroll, a), 2);
    EXPECT_EQ(FolderTagTreeGetRowItem(scroll, 0).lock(), b);
    // A row number past the end gives an empty weak pointer, and the parent of a top-level row is
    // -1, so callers can pass on either result and test it afterwards.
    EXPECT_FALSE(FolderTagTreeGetRowItem(scroll, 9).lock());
    EXPECT_EQ(FolderTagTreeGetParentRow(scroll, 4), 3);
    EXPECT_EQ(FolderTagTreeGetParentRow(scroll, 2), -1);
    std::vector<int32_t> top;
    FolderTagTreeGetTopLevelRows(scroll, top);
    EXPECT_EQ(top, (std::vector<int32_t>{0, 1, 2}));
    std::vector<int32_t> siblings;
    FolderTagTreeGetSiblingRows(scroll, 1, siblings);
    EXPECT_EQ(siblings, (std::vector<int32_t>{0, 1, 2})) << "a top-level row's siblings include itself";
    SSize size{0, 0};
    ASSERT_TRUE(ZTScrollView::GetContentSize(scroll, size));
    int32_t right = 0;
    for (const auto& r : rows) right = std::max(right, r->rowRect.right);
    // The content reaches from the margin before the first row to an equal margin after the
    // furthest edge, 3 on the sides and 2 above and below. A last row ending at 130 gives a height
    // of 130 - 2 + 4 = 132.
    EXPECT_EQ(size.width, right - 3 + 2 * 3);
    EXPECT_EQ(size.height, rows.back()->rowRect.bottom - 2 + 2 * 2);

    FolderTagTreeSetItems(scroll, {});
    FolderTagTreeRelayout(scroll);
    ASSERT_TRUE(ZTScrollView::GetContentSize(scroll, size));
    EXPECT_EQ(size.width + size.height, 0) << "no rows, no content";
}

TEST_F(FolderTagTreeViewTest, ListModeShowsFullPathsToOneRightEdge) {
    auto scroll = MakeTree(SRect{0, 0, 200, 400});
    FolderTagTreeSetFlags(scroll, ZTFolderTagTree::ListMode);
    EXPECT_EQ(FolderTagTreeGetFlags(scroll), uint32_t(ZTFolderTagTree::ListMode));
    // Both parents are collapsed, which would hide Mid and Low in tree mode; list mode makes rows
    // of them all the same.
    auto top = Item("top", "Top", {Item("mid", "Mid", {Item("low", "Low")}, 0)}, 0);
    top->IsRoot = 1;
    FolderTagTreeSetItems(scroll, {top, Item("other", "Other")});
    FolderTagTreeRelayout(scroll);
    const auto& rows = Tree(scroll).GetRows();
    ASSERT_EQ(rows.size(), 4u) << "every descendant, expanded or not";
    // The shown path keeps the root title, although top is marked as root. The path sent with
    // selection notices leaves the root out.
    EXPECT_EQ(testkit::Units(*rows[2]->displayText), "Top-Mid-Low");
    EXPECT_EQ(testkit::Units(*rows[2]->title), "top-mid-low");
    EXPECT_EQ(rows[2]->textRect.right, rows[2]->textRect.left + Width("Top-Mid-Low"));
    EXPECT_EQ(testkit::Units(*rows[1]->displayText), "Top-Mid");
    const int32_t chevron = 16;
    // The text rectangle counts from the row's left edge, so this is the width the longest row
    // needs: its text, the 16 wide chevron and 4 of space.
    const int32_t widest = rows[2]->textRect.right + chevron + 4;
    for (const auto& r : rows) {
        EXPECT_EQ(r->rowRect.left, 8);
        // All rows end at one edge, the larger of the view's inner edge and the longest row's end.
        // With bounds ending at 200 and a longest text ending at 150, the candidates are 192 and
        // 150 + 20 + 8 = 178, so 192 wins; a text ending at 200 would give 228.
        EXPECT_EQ(r->rowRect.right, std::max(Tree(scroll).GetBounds().right - 8, widest + 8));
        EXPECT_TRUE(r->expanderRect.IsEmpty() && r->folderRect.IsEmpty());
    }
    EXPECT_EQ(rows[1]->rowRect.top, rows[0]->rowRect.bottom + 7);
}

TEST_F(FolderTagTreeViewTest, JapaneseShowsTheTitlesAndOtherContentIsLeftAlone) {
    ZTFolderTagTree::SetUseStoredTitles(1);
    auto scroll = MakeTree(SRect{0, 0, 300, 400});
    FolderTagTreeSetItems(scroll, {Item("title", "Alternate")});
    EXPECT_EQ(testkit::Units(*Tree(scroll).GetRows()[0]->displayText), "title");
    // A scroll view whose content is not a folder-tag tree: setting items must do nothing, and the
    // queries answer -1 and 0 instead of failing.
    auto other = ZTScrollView::Create();
    FolderTagTreeSetItems(other, {Item("x", "y")});
    EXPECT_EQ(FolderTagTreeGetParentRow(other, 0), -1);
    EXPECT_EQ(FolderTagTreeGetFlags(other), 0u);
}

} // namespace

namespace {

using namespace Zantor;

// Also records the shapes the tree fills, with their colours.
using TreeContext = tagviewtest::TagContext;

TEST_F(FolderTagTreeViewTest, RowsDrawTheirHighlightTriangleFolderIconAndText) {
    auto scroll = MakeTree(SRect{0, 0, 300, 400});
    auto open = Item("o", "Open", {Item("c", "Child")});
    open->selected = 1;
    auto closed = Item("s", "Shut", {Item("h", "Hidden")}, 0);
    // Selected but disabled, so this row gets the opaque grey highlight rather than the
    // translucent palette colour of the enabled one.
    closed->selected = 1;
    closed->enabled = 0;
    auto iconic = Item("i", "Iconic");
    iconic->icon = std::make_shared<ZTPiece>(controltest::MakePicture(24, 16));
    FolderTagTreeSetItems(scroll, {open, closed, iconic});
    FolderTagTreeRelayout(scroll);
    auto& tree = Tree(scroll);
    const auto& rows = tree.GetRows();
    ASSERT_EQ(rows.size(), 4u);
    TreeContext context;
    const auto calls = DrawCalls(tree, 1, &context);
    const SRect bounds = tree.GetBounds();
    const std::string c6 = " " + controltest::Color(controltest::Entry(6)) + " 255";
    // Moves a rectangle relative to its row to where it is drawn in the tree.
    auto at = [](const SRect& row, SRect rel) {
        rel.Offset(row.left, row.top);
        return rel;
    };
    // The order of the entries is part of the check: highlight, folder picture, triangle, icon and
    // then text, so that later parts lie on top of the highlight.
    std::vector<std::string> expected;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& row = *rows[i];
        const SRect r = row.rowRect;
        if (i == 0) {
            expected.push_back("RoundFill " + std::to_string(bounds.left + 2) + " " + std::to_string(r.top) + " " +
                               std::to_string(std::max(bounds.right - 2, r.right)) + " " + std::to_string(r.bottom) +
                               " 1 " + controltest::Color(controltest::Entry(15)) + " 96");
        }
        if (i == 2) {
            expected.push_back("RoundFill 2 " + std::to_string(r.top) + " " + std::to_string(bounds.right - 2) + " " +
                               std::to_string(r.bottom) + " 1 192 192 192 255");
        }
        const SRect e = at(r, row.expanderRect), f = at(r, row.folderRect);
        // The triangle sits in a square centred in the expander, with the shorter side as its
        // size: an expander 10 wide and 24 high gives a square of 10. The open triangle fills the
        // lower half of that square and the closed one the right half, hence the 5 added to the
        // top or to the left.
        const int32_t side = std::min(e.right - e.left, e.bottom - e.top);
        const int32_t sl = (e.left + e.right) / 2 - side / 2, st = (e.top + e.bottom) / 2 - side / 2;
        // A row with an icon of its own has an empty folder rectangle and draws no folder picture.
        if (f.right > f.left)
            expected.push_back("Picture " + std::to_string(f.left) + " " + std::to_string(f.top) + " 0 0 20 20 0 0 255 255 255 255");
        if (row.expanderState == 1)
            expected.push_back("Down " + std::to_string(sl) + " " + std::to_string(st + 5) + " " +
                               std::to_string(sl + side) + " " + std::to_string(st + side) + c6);
        if (row.expanderState == 2)
            expected.push_back("Right " + std::to_string(sl + 5) + " " + std::to_string(st) + " " +
                               std::to_string(sl + side) + " " + std::to_string(st + side) + c6);
        if (row.icon) {
            const SRect ic = at(r, row.iconRect);
            expected.push_back("Picture " + std::to_string(ic.left) + " " + std::to_string(ic.top) +
                               " 0 0 24 16 0 0 255 255 255 255");
        }
        const SRect t = at(r, row.textRect);
        expected.push_back("Text '" + testkit::Units(*row.displayText) + "' " + std::to_string(t.left) + " " +
                           std::to_string(t.top) + " " + std::to_string(t.right) + " " + std::to_string(t.bottom) +
                           " 9 1" + c6);
    }
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(rows[1]->expanderState, 0) << "the child of the open row has no triangle";

    // Only rows that meet the update rectangle are drawn.
    ZTDrawEventParameter p(DrawEvent);
    TreeContext only;
    // The context lives on the stack, so the shared pointer gets a deleter that does nothing; the
    // default one would delete a local object.
    p.SetGraphicContext(std::shared_ptr<ZTGraphicContext>(&only, [](ZTGraphicContext*) {}));
    // The rectangle covers exactly the third row's height. Its neighbours lie beyond the gaps of
    // 2, so one text call is expected. It has to be set before WriteTo carries the parameters into
    // the event.
    p.SetUpdateRect(SRect{0, rows[2]->rowRect.top, 300, rows[2]->rowRect.bottom});
    ZTEvent event;
    p.WriteTo(event);
    tree.DispatchEvent(event);
    int texts = 0;
    for (const auto& call : only.calls) texts += call.rfind("Text '", 0) == 0;
    EXPECT_EQ(texts, 1);
}

} // namespace

namespace {

using namespace Zantor;

TEST_F(FolderTagTreeViewTest, ThePointerHitsRowPartsAcrossTheWidthAndHoverHighlights) {
    auto scroll = MakeTree(SRect{0, 0, 300, 400});
    auto open = Item("o", "Open", {Item("c", "Child")});
    open->selected = 1;
    FolderTagTreeSetItems(scroll, {open});
    FolderTagTreeRelayout(scroll);
    auto& tree = Tree(scroll);
    const auto& rows = tree.GetRows();
    ASSERT_EQ(rows.size(), 2u);
    const SRect r = rows[0]->rowRect;
    const int32_t right = tree.GetBounds().right;
    // One pixel in from the part's corner, so that the point does not lie on an edge shared with
    // the neighbouring part.
    auto inside = [&](const SRect& rel) { return SPoint{r.left + rel.left + 1, r.top + rel.top + 1}; };
    struct Case {
        SPoint point;
        bool middle;
        // The expected codes are 0 for no row, 1 for a row outside its parts, 2 for the text, 3
        // for the expander, 4 for the folder picture and 5 for a hit near the middle height when
        // that is asked for. The x range of a row is the whole tree: x = 1 lies left of the child
        // row and still hits it, while the right bound itself is already outside.
        int32_t row, code;
    } cases[] = {
        {inside(rows[0]->textRect), false, 0, 2},
        {inside(rows[0]->expanderRect), false, 0, 3},
        {inside(rows[0]->folderRect), false, 0, 4},
        {SPoint{290, r.top + 1}, false, 0, 1},
        {SPoint{290, r.top + 10}, true, 0, 5},
        {SPoint{1, rows[1]->rowRect.top}, false, 1, 1},
        {SPoint{50, r.top - 1}, false, -1, 0},
        {SPoint{right, r.top + 1}, false, -1, 0},
    };
    for (const Case& c : cases) {
        // Starts at a row that does not exist, so a miss is seen to write -1 and not merely to
        // leave the variable alone.
        int32_t row = 7;
        EXPECT_EQ(tree.HitTestRow(row, c.point, c.middle), c.code) << c.point.x << "," << c.point.y;
        EXPECT_EQ(row, c.row) << c.point.x << "," << c.point.y;
    }
    Mouse(tree, MouseMovedEvent, 200, r.top + 3);
    EXPECT_EQ(tree.GetHoverRow(), 0);
    EXPECT_EQ(tree.GetHoverPart(), 1);
    TreeContext context;
    const auto calls = DrawCalls(tree, 1, &context);
    ASSERT_FALSE(calls.empty());
    // The row is selected as well, which alone would draw the same colour with alpha 96; the alpha
    // of 70 shows that the hover highlight replaced it.
    EXPECT_EQ(calls[0], "RoundFill 2 " + std::to_string(r.top) + " " + std::to_string(right - 2) + " " +
                            std::to_string(r.bottom) + " 1 " +
                            controltest::Color(controltest::Entry(15)) + " 70")
        << "hover wins over selection";
    // The point still lies over the row, so it is the kind of event that clears the hover, not the
    // position.
    FolderTagTreeUpdateHover(scroll, MouseExitedEvent, SPoint{200, r.top + 3});
    EXPECT_EQ(tree.GetHoverRow(), -1);
    EXPECT_EQ(tree.GetHoverPart(), 0);
}


// Records each background image drawn with the colour at its centre.
class ListContext : public tagviewtest::TagContext {
public:
    void FillRect(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& c, const ZTChannel& a) override {
        Line("Fill", {l, t, r, b}, {c}, a);
    }
    void DrawOffscreen(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy, int32_t w, int32_t h,
                       const ZTChannel& a, int32_t mode) override {
        const auto px = imagetest::ReadPixel(source, source.GetWidth() / 2, source.GetHeight() / 2);
        // The bytes at 3, 2 and 1 are taken as red, green and blue. A pixel read that returns
        // fewer bytes gives 0 for those missing.
        const ZTRGBColor centre(uint8_t(px.size() > 3 ? px[3] : 0), uint8_t(px.size() > 2 ? px[2] : 0),
                                uint8_t(px.size() > 1 ? px[1] : 0));
        Line("Image", {x, y, sx, sy, w, h, mode}, {centre}, a);
        // Collects the addresses of the images and is not emptied between draws, so its size grows
        // as soon as a later draw uses an image not seen before.
        images.insert(&source);
    }
    std::set<const ZTVOffscreen*> images;
};

TEST_F(FolderTagTreeViewTest, ListRowsDrawOneSharedBackgroundPerStateWithTheChevron) {
    auto scroll = MakeTree(SRect{0, 0, 300, 400});
    FolderTagTreeSetFlags(scroll, ZTFolderTagTree::ListMode);
    auto selected = Item("s", "Chosen");
    selected->selected = 1;
    auto off = Item("d", "Off");
    off->selected = 1;
    off->enabled = 0;
    // The items stay in a local vector because the rows hold them only weakly and are drawn
    // several times below.
    ZTFolderTagTrees items{Item("p", "Plain", {Item("c", "Child")}), selected, off};
    FolderTagTreeSetItems(scroll, items);
    FolderTagTreeRelayout(scroll);
    auto& tree = Tree(scroll);
    const auto& rows = tree.GetRows();
    ASSERT_EQ(rows.size(), 4u);
    const SRect& hover = rows[1]->rowRect;
    tree.UpdateHover(MouseMovedEvent, SPoint{hover.left + 1, hover.top + 1});
    ListContext context;
    const auto calls = DrawCalls(tree, 1, &context);
    const SRect bounds = tree.GetBounds();
    auto rect = [](const SRect& r) {
        return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
               std::to_string(r.bottom);
    };
    const ZTRGBColor c5 = controltest::Entry(5), c15 = controltest::Entry(15);
    // Lays the hover colour over the normal one with alpha 70, leaving 185 of 255 for the colour
    // beneath. The two divisions round down separately: 200 under 100 gives 145 + 27 = 172. The
    // 32-bit parameters keep the products from overflowing.
    auto mix = [](uint32_t a, uint32_t b) { return uint8_t(a * 185 / 255 + b * 70 / 255); };
    const std::string normal = controltest::Color(c5);
    const std::string lit = controltest::Color(ZTRGBColor(mix(c5.GetRed8(), c15.GetRed8()),
                                                         mix(c5.GetGreen8(), c15.GetGreen8()),
                                                         mix(c5.GetBlue8(), c15.GetBlue8())));
    // One entry for each row in order: Plain is normal, Child is under the pointer, Chosen is
    // selected and Off is selected but disabled. Plain and Off share a background, so four rows
    // need three images.
    const std::string backgrounds[] = {normal, lit, "68 166 242", normal};
    std::vector<std::string> expected{"Fill " + rect(bounds) + " " + controltest::Color(controltest::Entry(18)) + " 255"};
    for (size_t i = 0; i < rows.size(); ++i) {
        const SRect& r = rows[i]->rowRect;
        const int32_t w = r.right - r.left, h = r.bottom - r.top;
        expected.push_back("Image " + std::to_string(r.left) + " " + std::to_string(r.top) + " 0 0 " +
                           std::to_string(w) + " " + std::to_string(h) + " 2 " + backgrounds[i] + " 255");
        // The chevron's right edge stays 4 inside the row, and it is centred in height: in a row
        // 30 high it starts 7 below the top.
        expected.push_back("Picture " + std::to_string(r.right - 4 - 16) + " " + std::to_string(r.top + (h - 16) / 2) +
                           " 0 0 16 16 1 0 255 255 255 255");
        SRect t = rows[i]->textRect;
        t.Offset(r.left, r.top);
        expected.push_back("Text '" + testkit::Units(*rows[i]->displayText) + "' " + rect(t) + " 9 1 " +
                           controltest::Color(controltest::Entry(6)) + " 255");
    }
    EXPECT_EQ(calls, expected) << "the disabled row takes the normal background though selected";
    EXPECT_EQ(context.images.size(), 3u) << "one image per state for rows of one size";
    const auto again = DrawCalls(tree, 1, &context);
    EXPECT_EQ(again, expected);
    EXPECT_EQ(context.images.size(), 3u) << "kept while the row size stays";
    const int32_t before = rows[0]->rowRect.right - rows[0]->rowRect.left;
    // Changing the frame alone has to give the rows their new width; no relayout is called here.
    scroll->SetFrame(SRect{0, 0, 340, 400});
    const int32_t after = rows[0]->rowRect.right - rows[0]->rowRect.left;
    ASSERT_NE(after, before);
    const auto wider = DrawCalls(tree, 1, &context);
    ASSERT_GT(wider.size(), 1u);
    // Entry 0 is the fill behind the list, so entry 1 is the first row's image, and it must be as
    // wide as the new row.
    EXPECT_NE(wider[1].find(" 0 0 " + std::to_string(after) + " "), std::string::npos)
        << wider[1] << ": made again for the new row width";

    // An empty list shows only its background.
    FolderTagTreeSetItems(scroll, {});
    FolderTagTreeRelayout(scroll);
    const auto empty = DrawCalls(tree, 1, &context);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].rfind("Fill ", 0), 0u);
}
} // namespace

namespace {

using namespace Zantor;

// Listens at the root view for the notices the tree sends and keeps each as a short text, so a
// test can compare both what was sent and in which order. Click and On turn a row and a part into
// pointer events, and Take hands over the notices gathered since the last call.
class FolderTagTreeMouseTest : public FolderTagTreeViewTest {
protected:
    void SetUp() override {
        FolderTagTreeViewTest::SetUp();
        scroll = MakeTree(SRect{0, 0, 300, 400});
        root->GetEventSender().ConnectKind(
            [this](ZTEvent& e) -> uint32_t {
                const uint64_t id = GetSenderId(e);
                std::shared_ptr<SReceiveFolderTagTreeItem> row;
                e.GetParameters().GetValue(FolderTagTreeReceiveItemKey.Get(), row);
                std::weak_ptr<SFolderTagTreeItem> item;
                e.GetParameters().GetValue(FolderTagTreeItemKey.Get(), item);
                std::string name = id == FolderTagTreeSelectionChanged.Get()   ? "select"
                                   : id == FolderTagTreeRowReclicked.Get()     ? "reclick"
                                   : id == FolderTagTreeExpandRequest.Get()    ? "expand"
                                   : id == FolderTagTreeCollapseRequest.Get()  ? "collapse"
                                   : id == FolderTagTreeContextMenuRequest.Get() ? "menu"
                                                                                 : "other";
                // A notice that carries a row shows its title path and its new selected state, as
                // in "select mid:low=1". One that carries only an item shows the title, as in
                // "expand other", and a point is added when there is one, as in "menu 100,390".
                if (row)
                    name += " " + testkit::Units(*row->titlePath) + "=" + std::to_string(row->selected);
                else if (auto locked = item.lock())
                    name += " " + testkit::Units(*locked->title);
                SPoint point{0, 0};
                if (e.GetParameters().GetPointValue(FolderTagTreePointKey.Get(), point))
                    name += " " + std::to_string(point.x) + "," + std::to_string(point.y);
                notices.push_back(name);
                return 0;
            },
            ControlNotificationEvent);
    }
    // The rows hold their items weakly: the test keeps them.
    void Set(const ZTFolderTagTrees& items) {
        kept = items;
        FolderTagTreeSetItems(scroll, items);
        FolderTagTreeRelayout(scroll);
    }
    // Part 3 aims at the expander and any other number at the text. The position is read from the
    // rows at the time of the call, so the items must have been laid out.
    SPoint On(int32_t row, int32_t part) {
        const auto& info = *Tree(scroll).GetRows()[size_t(row)];
        const SRect& rel = part == 3 ? info.expanderRect : info.textRect;
        return SPoint{info.rowRect.left + rel.left + 1, info.rowRect.top + rel.top + 1};
    }
    // The kind replaces only the press; the release that follows is a left button release in every
    // case.
    void Click(int32_t row, int32_t part, uint32_t kind = LeftButtonDownEvent, int32_t modifiers = 0) {
        const SPoint p = On(row, part);
        Mouse(Tree(scroll), kind, p.x, p.y, modifiers);
        Mouse(Tree(scroll), LeftButtonUpEvent, p.x, p.y, modifiers);
    }
    // Empties the list as it returns it. Tests also call it just to drop the notices of a
    // preparing step.
    std::vector<std::string> Take() {
        auto out = notices;
        notices.clear();
        return out;
    }
    std::vector<int32_t> Selected() {
        std::vector<int32_t> out;
        Tree(scroll).GetSelectedRows(out);
        return out;
    }
    std::shared_ptr<ZTView> scroll;
    ZTFolderTagTrees kept;
    std::vector<std::string> notices;
};

TEST_F(FolderTagTreeMouseTest, CollapsingMovesTheSelectionUpAndTheExpanderSelectsNothing) {
    auto top = Item("top", "Top", {Item("mid", "Mid", {Item("low", "Low")})});
    top->IsRoot = 1;
    Set({top, Item("other", "Other")});
    Click(2, 2);
    EXPECT_EQ(Take(), (std::vector<std::string>{"select mid:low=1"})) << "the root is left out of the path";
    Click(1, 3);
    // The selected row would vanish under the collapsed parent, so it is deselected and the parent
    // selected before the collapse is asked for.
    EXPECT_EQ(Take(), (std::vector<std::string>{"select mid:low=0", "select mid=1", "collapse mid"}));
    EXPECT_EQ(Selected(), (std::vector<int32_t>{1}));
    // Row 3 is still the second top-level item: the tree only asks for a collapse, and the rows
    // stay until new items are set.
    Click(3, 3);
    EXPECT_EQ(Take(), (std::vector<std::string>{"expand other"})) << "a row without children asks too";
    Click(3, 2);
    Click(3, 2, LeftButtonDoubleClickEvent);
    // The newly selected row is reported before the one that lost the selection. The double click
    // adds a single expand request and no further selection notice.
    EXPECT_EQ(Take(), (std::vector<std::string>{"select other=1", "select mid=0", "expand other"}))
        << "the press before a double click selects; the double click asks once";
}

TEST_F(FolderTagTreeMouseTest, ModifiersAncestorsReclicksAndTheContextClick) {
    Set({Item("a", "A", {Item("b", "B", {Item("c", "C")})}), Item("d", "D")});
    Tree(scroll).SetTreeFlags(ZTFolderTagTree::HighlightAncestors);
    Click(2, 2);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{0, 1, 2})) << "parent and grandparent marked";
    Take();
    Click(3, 2);
    // The new row comes first, and the rows that lose their mark follow from top to bottom,
    // ancestors included.
    EXPECT_EQ(Take(), (std::vector<std::string>{"select d=1", "select a=0", "select a:b=0", "select a:b:c=0"}));
    Tree(scroll).SetTreeFlags(0);
    // The modifier value 4 stands for Control. The selection of D has outlived the change of
    // flags, so the result holds both rows.
    Click(0, 2, LeftButtonDownEvent, 4);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{0, 3})) << "Control adds";
    Click(0, 2, LeftButtonDownEvent, 4);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{0, 3})) << "and never removes";
    Tree(scroll).SetTreeFlags(ZTFolderTagTree::SingleSelection | ZTFolderTagTree::NotifyReclick);
    Take();
    Click(2, 2, LeftButtonDownEvent, 4);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{2})) << "Control means nothing under SingleSelection";
    Take();
    Click(2, 2);
    // The row was already selected, so under NotifyReclick the press sends this notice and no
    // selection notice.
    EXPECT_EQ(Take(), (std::vector<std::string>{"reclick a:b:c=1"}));
    // A context click over empty space asks for the menu and leaves the selection.
    Mouse(Tree(scroll), ContextMenuPressEvent, 100, 390);
    // Press and release fall at the same point below the last row. The notice therefore carries
    // the point but no row.
    Mouse(Tree(scroll), ContextMenuReleaseEvent, 100, 390);
    EXPECT_EQ(Take(), (std::vector<std::string>{"menu 100,390"}));
    EXPECT_EQ(Selected(), (std::vector<int32_t>{2}));
}

TEST_F(FolderTagTreeMouseTest, SelectionByIdentifierAndEditableSubtrees) {
    auto a = Item("a", "A", {Item("b", "B")});
    a->uuid = std::make_shared<ZTUuid>();
    a->IsEditable = 1;
    a->children[0]->IsEditable = 1;
    // The item looked for is placed second, so selecting row 1 shows that the identifier was
    // matched and not that the first row was taken.
    Set({Item("z", "Z"), a});
    ZTString text;
    a->uuid->ToString(text);
    std::string upper = testkit::Units(text);
    // The upper-case text must still find the item, so identifiers are compared without regard to
    // case. The cast is needed because toupper is undefined for negative char values.
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    Tree(scroll).SelectItemByUuid(ZTString(upper.c_str()), true);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{1}));
    EXPECT_EQ(Take(), (std::vector<std::string>{"select a=1", "other"}));
    EXPECT_TRUE(IsFolderTagSubtreeEditable(a));
    // The parent stays editable, so the answer turns false because of the child alone. An item
    // that no longer exists also counts as not editable.
    a->children[0]->IsEditable = 0;
    EXPECT_FALSE(IsFolderTagSubtreeEditable(a));
    EXPECT_FALSE(IsFolderTagSubtreeEditable(std::weak_ptr<SFolderTagTreeItem>()));
}

// The tree's folder pictures come from the framework package in place: after the package set changes
// (here to a folder without packages) they are read again, not kept from the earlier package.
TEST_F(FolderTagTreeViewTest, ItsPicturesAreReadAgainFromAnotherPackageSet) {
    // A first tree is made while the package is there, so that pictures kept from it would make
    // the later creation succeed and the test fail.
    ASSERT_NO_THROW(MakeTree(SRect{0, 0, 200, 100})) << "the program's framework package has the pictures";
    DestroyResourceManager();
    const std::string empty = testkit::CurrentPrefix() + "/no-packages";
    std::filesystem::create_directories(empty);
    ZTResourceManager::Create(ZTString(std::u16string_view(w32c::ToWindowsPath(empty))));
    EXPECT_ANY_THROW(CreateFolderTagTreeView()) << "no package, no pictures";
    DestroyResourceManager();
    // Puts the program's own package set back for the TearDown and the tests that follow, and the
    // last creation shows that the pictures can be read once more.
    ZTResourceManager::Create();
    EXPECT_NO_THROW(MakeTree(SRect{0, 0, 200, 100}));
}

} // namespace
