// The tag cloud list: tag geometry from the measured text at two screen scales, the flow into rows, hit
// testing, toggling and deleting through the pointer, the records it hands out and the drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/library/tags/ZTTagCloudList.h"
#include "framework/library/tests/TagViewTestKit.h"
#include "framework/ui/controls/ZTScrollView.h"

namespace {

using namespace Zantor;

using tagviewtest::Text;

// Makes an enabled item. A null name leaves the item without a name object, which the list treats
// differently from a name that is set. The caller has to keep the result alive, since the list
// does not.
std::shared_ptr<STagCloudListItem> Tag(const char* name, uint8_t key = 0, int32_t value = 0) {
    auto item = std::make_shared<STagCloudListItem>();
    if (name) item->name = std::make_shared<ZTString>(name);
    item->sortKey = key;
    item->value = value;
    item->enabled = 1;
    return item;
}

// Puts tag lists under a root view and turns the notifications that arrive there into short lines
// such as "select one@0=1": what happened, the tag's name, its index and its selected flag.
// Expected sizes are computed from the real pictures and the measured text, so the tests don't
// depend on one font.
class TagCloudListTest : public tagviewtest::TagViewTest {
protected:
    void SetUp() override {
        TagViewTest::SetUp();
        root->GetEventSender().ConnectKind(
            [this](ZTEvent& e) -> uint32_t {
                const uint64_t id = GetSenderId(e);
                std::shared_ptr<SReceiveTagCloudListItem> tag;
                // The tag stays null when the event carries no record, and the line then consists
                // of the first word alone. A record without a name is written as "-".
                e.GetParameters().GetValue(TagCloudListItemParameter.Get(), tag);
                std::string line = id == TagCloudListSelectionChanged.Get() ? "select"
                                   : id == TagCloudListTagAdded.Get()       ? "add"
                                   : id == TagCloudListTagRemoved.Get()     ? "remove"
                                                                            : "other";
                if (tag)
                    line += " " + (tag->name ? testkit::Units(*tag->name) : std::string("-")) + "@" +
                            std::to_string(tag->index) + "=" + std::to_string(tag->selected);
                notices.push_back(line);
                return 0;
            },
            ControlNotificationEvent);
    }
    std::shared_ptr<ZTView> Make(const SRect& frame, uint32_t style = 0) {
        auto scroll = CreateTagCloudList();
        SetTagCloudListStyle(scroll, style);
        Place(scroll, frame);
        return scroll;
    }
    // The list holds its items weakly: the test keeps them.
    void Set(const std::shared_ptr<ZTView>& scroll, const STagCloudListItems& items) {
        // The items are stored before they are handed over, and this replaces the previous ones. A
        // test that wants an item to die therefore has to clear kept as well as its own pointer.
        kept = items;
        EXPECT_TRUE(SetTagCloudListItems(scroll, items));
        EXPECT_TRUE(LayoutTagCloudList(scroll));
    }
    // The functions of the tag cloud take the scroll view, but the geometry and the pointer
    // handling belong to its content view, which is fetched here. The scroll view must come from
    // Make, as the result is dereferenced unchecked.
    static ZTTagCloudList& List(const std::shared_ptr<ZTView>& scroll) {
        return *AsTagCloudList(ZTScrollView::GetContentView(scroll));
    }
    static ZTPiece Piece(uint32_t id) {
        ZTPiece piece;
        GetResourcePiece(piece, id, GetFrameworkResource());
        return piece;
    }
    static int32_t Width(const char* text) { return Measure(ZTString(text)).first; }
    static int32_t Height(const char* text) { return Measure(ZTString(text)).second; }
    // Empties the record as it returns it, so that each check sees just the notices sent since the
    // previous one.
    std::vector<std::string> Take() {
        auto out = notices;
        notices.clear();
        return out;
    }
    static std::string Names(const SReceiveTagCloudListItems& items) {
        std::string out;
        for (const auto& i : items) out += (out.empty() ? "" : " ") + (i->name ? testkit::Units(*i->name) : "-");
        return out;
    }
    STagCloudListItems kept;
    std::vector<std::string> notices;
};

TEST_F(TagCloudListTest, TagsTakeTheNextWholeStepAboveTextAndIconAtBothScales) {
    for (double scale : {1.0, 1.5}) {
        UseScreenScale(scale);
        auto X = [](int32_t n) { return ScaleX(n); };
        auto Y = [](int32_t n) { return ScaleY(n); };
        // The step is 17 at scale 1 and is scaled like the margins. The rounding goes to the next
        // step even from an exact multiple: a width of 30 gives (30 / 17 + 1) * 17 = 34, and a
        // width of 34 gives 51.
        const int32_t q = X(17);
        const int32_t tw = Width("Tone"), th = Height("Tone");
        // The next multiple of the step above the text alone.
        const int32_t whole = (tw / q + 1) * q;
        struct Case {
            int32_t iconWidth, iconHeight;
            uint32_t style;
            // The expected width of text and icon together, after rounding. The caps are not part
            // of the rounding and are added later.
            int32_t textAndIcon;
        } cases[] = {
            // Text and icon exactly two steps wide still grow by a whole step.
            {whole - tw, 10, 0, whole + q},
            {0, 0, 0, whole},
            {q - 1, 30, ZTTagCloudList::DeleteMarkStyle, ((tw + q - 1) / q + 1) * q},
        };
        for (const Case& c : cases) {
            auto scroll = Make(SRect{0, 0, 400, 200}, c.style);
            auto item = Tag("Tone");
            if (c.iconWidth) item->icon = std::make_shared<ZTPiece>(controltest::MakePicture(c.iconWidth, c.iconHeight));
            Set(scroll, {item});
            const auto& tag = *List(scroll).GetTags()[0];
            // The icon keeps its own width, so the text's rectangle takes up whatever the rounding
            // added.
            const int32_t text = c.textAndIcon - c.iconWidth;
            // The caps give the tag its height and its ends: the icon after the left cap, the mark on the
            // wider right cap.
            const int32_t L = Piece(0x23000D).GetWidth(), H = Piece(0x23000D).GetHeight();
            const int32_t R = Piece(c.style ? 0x230010 : 0x23000F).GetWidth();
            ASSERT_GT(L, 0);
            ASSERT_GT(Piece(0x230010).GetWidth(), Piece(0x23000F).GetWidth()) << "the mark widens the right cap";
            const std::string where = " at " + std::to_string(scale) + " icon " + std::to_string(c.iconWidth);
            const int32_t width = L + R + text + c.iconWidth;
            EXPECT_EQ(Text(tag.tagRect), Text(SRect{X(3), Y(5), X(3) + width, Y(5) + H})) << where;
            // Both heights are halved before the subtraction, which matters for odd values. The
            // result is negative when the text is higher than the cap: heights of 16 and 21 give 8
            // - 10 = -2.
            const int32_t top = H / 2 - th / 2;
            // The text, icon and delete rectangles are relative to the tag's corner, while tagRect
            // is in the list's coordinates. That is why no left or top margin appears here.
            EXPECT_EQ(Text(tag.textRect), Text(SRect{L + c.iconWidth, top, L + c.iconWidth + text, top + th})) << where;
            // The icon is centred on the middle of the text line and not on the cap, so the two
            // halvings can't drift apart.
            const int32_t iconTop = (2 * top + th) / 2 - c.iconHeight / 2;
            EXPECT_EQ(Text(tag.iconRect), Text(SRect{L, iconTop, L + c.iconWidth, iconTop + c.iconHeight})) << where;
            if (c.style) {
                // The mark is a square of 16, scaled, centred in the cap's height and ending 3,
                // scaled, before the tag's right edge.
                const int32_t x = width - X(3), y = (H - Y(16)) / 2;
                EXPECT_EQ(Text(tag.deleteRect), Text(SRect{x - X(16), y, x, y + Y(16)})) << where;
            } else {
                EXPECT_EQ(Text(tag.deleteRect), "0,0,0,0") << where;
            }
            scroll->RemoveFromParent();
        }
    }
    UseScreenScale(1);
}

TEST_F(TagCloudListTest, TheFlowWrapsStrictlySortsStablyAndSizesTheContent) {
    auto scroll = Make(SRect{0, 0, 200, 300});
    auto& list = List(scroll);
    // The tag's width at scale 1: the caps and the text's next whole step.
    const int32_t caps = Piece(0x23000D).GetWidth() + Piece(0x23000F).GetWidth();
    auto wide = [&](const char* name) { return (Width(name) / 17 + 1) * 17 + caps; };
    const int32_t w = wide("ab");
    // The scroll view's border takes its share of the frame.
    const int32_t border = 200 - list.GetBounds().right;
    ASSERT_EQ(list.GetBounds().left, 0);
    // Tags per row: the last one whose right edge lands exactly on the limit stays.
    const int32_t limit = 200 - border - 3;
    // A row starts 3 from the left with gaps of 3, so the right edge of tag n is n * (w + 3). With
    // w = 37 and a limit of 195, 195 / 40 = 4 tags fit: the fourth ends at 160, and a fifth would
    // end at 200.
    const int32_t fit = limit / (w + 3);
    ASSERT_GE(fit, 2);
    STagCloudListItems items;
    for (int32_t i = 0; i < fit + 1; ++i) items.push_back(Tag("ab", 0, i));
    Set(scroll, items);
    // This refers to the list's own vector, so the checks further down see the new rectangles and
    // the new tags after each resize or Set.
    const auto& tags = list.GetTags();
    for (int32_t i = 0; i < fit; ++i) EXPECT_EQ(tags[size_t(i)]->tagRect.top, 5) << i;
    EXPECT_GT(tags[size_t(fit)]->tagRect.top, 5);
    EXPECT_EQ(tags[size_t(fit)]->tagRect.left, 3);

    // A frame whose right limit meets the last tag's right edge exactly keeps it on the row; one less wraps.
    const int32_t exact = 3 + fit * w + (fit - 1) * 3 + 3;
    scroll->SetFrame(SRect{0, 0, exact + border, 300});
    EXPECT_EQ(tags[size_t(fit - 1)]->tagRect.top, 5);
    EXPECT_EQ(tags[size_t(fit - 1)]->tagRect.right, exact - 3);
    scroll->SetFrame(SRect{0, 0, exact + border - 1, 300});
    EXPECT_GT(tags[size_t(fit - 1)]->tagRect.top, 5) << "the wrap test is strictly greater";

    // A first tag wider than the view stays on the first row and overhangs; the next starts a row.
    scroll->SetFrame(SRect{0, 0, 60, 300});
    Set(scroll, {Tag("a very long tag name indeed"), Tag("x")});
    EXPECT_EQ(tags[0]->tagRect.top, 5);
    EXPECT_GT(tags[0]->tagRect.right, 60 - border);
    EXPECT_EQ(tags[1]->tagRect.top, tags[0]->tagRect.bottom + 5);
    SSize size{0, 0};
    ASSERT_TRUE(ZTScrollView::GetContentSize(scroll, size));
    // The content reaches past the outermost tag by the same margins that separate tags, 3 across
    // and 5 down. The width follows the overhanging tag and not the frame, so the view can scroll
    // to its end.
    EXPECT_EQ(size.width, tags[0]->tagRect.right + 3);
    EXPECT_EQ(size.height, tags[1]->tagRect.bottom + 5);
    EXPECT_EQ(Text(list.GetAddEntryRect()),
              Text(SRect{3, tags[1]->tagRect.bottom + 5, 60 - border - 3 - 18, tags[1]->tagRect.bottom + 5 + 16}))
        << "the entry row sits below the last row, short of the add button";

    // Higher keys first; equal keys keep the order they were set in.
    scroll->SetFrame(SRect{0, 0, 400, 300});
    Set(scroll, {Tag("a", 1), Tag("b", 3), Tag("c", 1), Tag("d", 3), Tag("e", 0)});
    SReceiveTagCloudListItems out;
    EXPECT_TRUE(GetTagCloudListItems(scroll, out));
    EXPECT_EQ(Names(out), "b d a c e");
    // The index is the place after sorting: "a" was set first but comes third, behind the two tags
    // with key 3.
    EXPECT_EQ(out[2]->index, 2);

    // An empty list has no content size at all, not even the margins.
    Set(scroll, {});
    ASSERT_TRUE(ZTScrollView::GetContentSize(scroll, size));
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
}

TEST_F(TagCloudListTest, RecordsFollowTheSourceNameWhileItLivesAndCaptionsAreShown) {
    auto scroll = Make(SRect{0, 0, 300, 200});
    auto named = Tag("name");
    named->caption = std::make_shared<ZTString>("Caption");
    named->selected = 1;
    auto nameless = Tag(nullptr, 0, 7);
    nameless->caption = std::make_shared<ZTString>("ignored");
    Set(scroll, {named, nameless, Tag("plain")});
    const auto& tags = List(scroll).GetTags();
    EXPECT_EQ(testkit::Units(*tags[0]->shownText), "Caption");
    EXPECT_EQ(tags[1]->shownText, nullptr) << "no name, no text, even with a caption";
    EXPECT_EQ(tags[1]->name, nullptr);
    *named->name = ZTString("renamed");
    SReceiveTagCloudListItems out;
    GetTagCloudListItems(scroll, out);
    EXPECT_EQ(Names(out), "renamed - plain") << "the source item's current name";
    EXPECT_EQ(out[1]->value, 7);
    // The fixture and the test each hold the named item, so both references have to go before it
    // dies. The nameless one is still held by its local variable.
    kept.clear();
    named.reset();
    GetTagCloudListItems(scroll, out);
    // The copy dates from the moment the items were set, so the later "renamed" is lost together
    // with the source item.
    EXPECT_EQ(Names(out), "name - plain") << "the list's own copy once the item is gone";
    GetSelectedTagCloudListItems(scroll, out);
    EXPECT_EQ(Names(out), "name");
    // Index 2 is the third tag. Being disabled does not take a tag out of the selection, so it is
    // returned next to the first one.
    EXPECT_TRUE(SetTagCloudListItemSelected(scroll, 2, 1));
    EXPECT_TRUE(SetTagCloudListItemEnabled(scroll, 2, 0));
    GetSelectedTagCloudListItems(scroll, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1]->index, 2);
    EXPECT_EQ(out[1]->enabled, 0);
    EXPECT_TRUE(Take().empty()) << "setters tell nobody";

    // The functions do nothing on a scroll view showing something else.
    auto other = ZTScrollView::Create();
    ZTScrollView::SetContentView(other, ZTView::Create());
    EXPECT_FALSE(SetTagCloudListItems(other, {}));
    EXPECT_FALSE(GetTagCloudListItems(other, out));
    EXPECT_FALSE(GetSelectedTagCloudListItems(other, out));
    EXPECT_FALSE(LayoutTagCloudList(other));
    EXPECT_FALSE(SetTagCloudListItemSelected(other, 0, 1));
    EXPECT_FALSE(SetTagCloudListItemEnabled(other, 0, 1));
    EXPECT_FALSE(SetTagCloudListStyle(other, 1));
}

TEST_F(TagCloudListTest, HitTestingAndTheButtonsOfThePointer) {
    auto scroll = Make(SRect{0, 0, 300, 200}, ZTTagCloudList::AddButtonStyle | ZTTagCloudList::DeleteMarkStyle);
    auto disabled = Tag("off");
    disabled->enabled = 0;
    Set(scroll, {Tag("one"), disabled, Tag("three")});
    auto& list = List(scroll);
    const auto& tags = list.GetTags();
    const SRect add = list.GetAddButtonRect();
    const SRect bounds = list.GetBounds();
    EXPECT_EQ(Text(add), Text(SRect{bounds.right - 18, bounds.bottom - 18, bounds.right, bounds.bottom}))
        << "the add picture is 16 wide and high";
    // Turns a corner of a tag-relative rectangle into a point of the list, which is what HitTest
    // and the mouse events take; dx and dy move it inside.
    auto at = [&](size_t i, const SRect& rel, int dx = 0, int dy = 0) {
        return SPoint{tags[i]->tagRect.left + rel.left + dx, tags[i]->tagRect.top + rel.top + dy};
    };
    auto mid = [](const SRect& r) { return (r.bottom - r.top) / 2; };
    const SRect& r0 = tags[0]->tagRect;
    struct Case {
        SPoint point;
        // The parts are 0 for nothing, 1 for the add button, 2 for the tag's body, 3 for its text
        // and 4 for its delete mark. The index is -1 when no tag is hit. Right and bottom edges
        // lie outside, so the points at r0.right and r0.bottom hit nothing.
        int32_t part, index;
    } cases[] = {
        {SPoint{add.left, add.top}, 1, -1},
        {SPoint{add.left - 1, add.top}, 0, -1},
        // The text's middle: its line may stand out of a pill lower than the font's line.
        {at(0, tags[0]->textRect, 0, mid(tags[0]->textRect)), 3, 0},
        {at(0, tags[0]->deleteRect), 4, 0},
        {SPoint{r0.left, r0.top}, 2, 0},
        {SPoint{r0.right, r0.top}, 0, -1},
        {SPoint{r0.left, r0.bottom}, 0, -1},
        {at(1, tags[1]->textRect, 0, mid(tags[1]->textRect)), 3, 1},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a HitTest that left the index unwritten would
        // be noticed.
        int32_t index = 5;
        EXPECT_EQ(list.HitTest(c.point, index), c.part) << c.point.x << "," << c.point.y;
        EXPECT_EQ(index, c.index) << c.point.x << "," << c.point.y;
    }

    // A click toggles, a disabled tag too, and tells the owner.
    SPoint p = at(1, tags[1]->textRect, 1, 1);
    Mouse(list, LeftButtonDownEvent, p.x, p.y);
    Mouse(list, LeftButtonUpEvent, p.x, p.y);
    p = at(0, tags[0]->textRect, 1, 1);
    Mouse(list, LeftButtonDownEvent, p.x, p.y);
    // A second press without a release in between toggles again, which shows that the selection
    // changes on the press.
    Mouse(list, LeftButtonDownEvent, p.x, p.y);
    EXPECT_EQ(Take(), (std::vector<std::string>{"select off@1=1", "select one@0=1", "select one@0=0"}));

    // A delete mark released over another part or tag removes nothing; released on itself it removes.
    const SPoint mark = at(2, tags[2]->deleteRect, 1, 1);
    // The first release is over the text of the same tag, the second over the mark of another tag,
    // so both the part and the tag have to match those of the press.
    for (const SPoint release : {at(2, tags[2]->textRect, 1, 1), at(1, tags[1]->deleteRect, 1, 1)}) {
        Mouse(list, LeftButtonDownEvent, mark.x, mark.y);
        Mouse(list, LeftButtonUpEvent, release.x, release.y);
    }
    EXPECT_EQ(tags.size(), 3u);
    EXPECT_TRUE(Take().empty());
    Mouse(list, LeftButtonDownEvent, mark.x, mark.y);
    Mouse(list, LeftButtonUpEvent, mark.x, mark.y);
    // The notice still carries the index the tag had before it was taken out.
    EXPECT_EQ(Take(), (std::vector<std::string>{"remove three@2=0"}));
    SReceiveTagCloudListItems out;
    GetTagCloudListItems(scroll, out);
    EXPECT_EQ(Names(out), "one off");

    // Hover follows the pointer and a leave clears it.
    p = at(1, tags[1]->deleteRect, 1, 1);
    Mouse(list, MouseMovedEvent, p.x, p.y);
    EXPECT_EQ(list.GetHoverIndex(), 1);
    EXPECT_EQ(list.GetHoverPart(), 4);
    Mouse(list, MouseMovedEvent, add.left + 1, add.top + 1);
    EXPECT_EQ(list.GetHoverIndex(), -1);
    EXPECT_EQ(list.GetHoverPart(), 1);
    // The exit event comes with a point that lies over a tag's mark, and the hover must still be
    // cleared rather than tested again.
    Mouse(list, MouseExitedEvent, p.x, p.y);
    EXPECT_EQ(list.GetHoverPart(), 0);
}

// Adds plain rectangle fills to the recorded calls, as "Fill" with the four edges, the colour and
// the alpha.
class CloudContext : public tagviewtest::TagContext {
public:
    void FillRect(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& c, const ZTChannel& a) override {
        Line("Fill", {l, t, r, b}, {c}, a);
    }
};

TEST_F(TagCloudListTest, EachStateDrawsItsFillTextAndMark) {
    auto scroll = Make(SRect{0, 0, 300, 200}, ZTTagCloudList::AddButtonStyle | ZTTagCloudList::DeleteMarkStyle);
    auto selected = Tag("sel");
    selected->selected = 1;
    auto disabled = Tag("off");
    disabled->enabled = 0;
    // Both flags are set to show which one wins: this tag is expected in the disabled pictures and
    // colour, not in the selected ones.
    disabled->selected = 1;
    Set(scroll, {Tag("plain"), selected, disabled, Tag("hover")});
    auto& list = List(scroll);
    const auto& tags = list.GetTags();
    const SPoint over{tags[3]->tagRect.left + 1, tags[3]->tagRect.top + 1};
    Mouse(list, MouseMovedEvent, over.x, over.y);
    CloudContext context;
    const auto calls = DrawCalls(list, 1, &context);
    auto rect = [](const SRect& r) {
        return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
               std::to_string(r.bottom);
    };
    const std::string c10 = " " + controltest::Color(controltest::Entry(10)) + " 255";
    // One fill for each tag in the order they were set: plain, selected, disabled and hovered. The
    // last number is the alpha.
    const std::string fills[] = {controltest::Color(controltest::Entry(5)) + " 255",
                                 controltest::Color(controltest::Entry(15)) + " 96", "192 192 192 255",
                                 controltest::Color(controltest::Entry(15)) + " 144"};
    // Each tag from the pictures of its state (normal 0x23000D, disabled 0x230011, selected 0x230015: left cap,
    // middle, right cap, right cap with the mark), tinted by its fill colour; the hovered one shows the mark.
    const uint32_t firsts[] = {0x23000D, 0x230015, 0x230011, 0x23000D};
    std::vector<std::string> expected;
    for (size_t i = 0; i < tags.size(); ++i) {
        const SRect& r = tags[i]->tagRect;
        const std::string fill = fills[i];
        // The pictures take the colour of the fill but not its alpha: the last number is cut off
        // and replaced by 255, so "192 192 192 255" and a colour with alpha 96 are both drawn
        // opaque.
        const std::string tint = " 1 0 " + fill.substr(0, fill.rfind(' ')) + " 255";
        const ZTPiece left = Piece(firsts[i]), middle = Piece(firsts[i] + 1);
        // The four pictures of a state are consecutive: +2 is the right cap and +3 the one with
        // the mark. The style allows marks, but just the hovered tag, the last one, shows it.
        const ZTPiece right = Piece(firsts[i] + (i == 3 ? 3 : 2));
        auto picture = [&](int32_t x, int32_t w, int32_t h) {
            expected.push_back("Picture " + std::to_string(x) + " " + std::to_string(r.top) + " 0 0 " +
                               std::to_string(w) + " " + std::to_string(h) + tint);
        };
        picture(r.left, left.GetWidth(), left.GetHeight());
        const int32_t rightX = r.right - right.GetWidth();
        // The middle picture is repeated with an overlap of one pixel, beginning under the left
        // cap's last column, and the last piece is cut where the right cap starts. With a left cap
        // of 10 at x = 3, a middle of 20 and rightX = 60, the pieces start at 12, 31 and 50, and
        // the last is 10 wide.
        for (int32_t x = r.left + left.GetWidth() - 1; x < rightX; x += middle.GetWidth() - 1)
            picture(x, std::min(middle.GetWidth(), rightX - x), middle.GetHeight());
        picture(rightX, right.GetWidth(), right.GetHeight());
        SRect text = tags[i]->textRect;
        // The rectangle is relative to the tag, but the text is drawn in the list's coordinates.
        text.Offset(r.left, r.top);
        expected.push_back("Text '" + testkit::Units(*tags[i]->shownText) + "' " + rect(text) + " 10 1" + c10);
    }
    const SRect add = list.GetAddButtonRect();
    expected.push_back("Picture " + std::to_string(add.left + 1) + " " + std::to_string(add.top + 1) + " 0 0 16 16 1 0 " +
                       controltest::Color(controltest::Entry(5)) + " 255");
    // The whole sequence is compared, so the order counts too: each tag's caps and middle before
    // its text, tag by tag, and the add button after them.
    EXPECT_EQ(calls, expected);

    // With nothing in the list only the add button is drawn, lit while the pointer is over it.
    Set(scroll, {});
    // The button's rectangle from before is still valid, because it depends on the list's bounds
    // and the frame has not changed.
    Mouse(list, MouseMovedEvent, add.left + 1, add.top + 1);
    const auto empty = DrawCalls(list, 1, &context);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0], "RoundFill " + rect(add) + " 1 " + fills[0]);
    EXPECT_EQ(empty[1].rfind("Picture", 0), 0u);
}

// The alternative pictures are drawn as they are, over colour 18, in the colours of their state.
TEST_F(TagCloudListTest, AlternativePicturesAreDrawnUntinted) {
    auto scroll = Make(SRect{0, 0, 300, 200}, ZTTagCloudList::AlternativePicturesStyle);
    auto selected = Tag("sel");
    selected->selected = 1;
    Set(scroll, {Tag("plain"), selected});
    auto& list = List(scroll);
    const auto& tags = list.GetTags();
    // The tag's height comes from the alternative left cap, so the layout and not just the drawing
    // follows the style.
    ASSERT_EQ(tags[0]->tagRect.bottom - tags[0]->tagRect.top, Piece(0x230019).GetHeight());
    CloudContext context;
    const auto calls = DrawCalls(list, 1, &context);
    ASSERT_FALSE(calls.empty());
    // The background has to be the first call, as a later fill would cover the tags.
    EXPECT_EQ(calls[0].rfind("Fill ", 0), 0u);
    EXPECT_NE(calls[0].find(controltest::Color(controltest::Entry(18))), std::string::npos) << calls[0];
    std::vector<std::string> lefts;
    for (const std::string& call : calls)
        if (call.rfind("Picture ", 0) == 0 && call.find(" 0 0 255 255 255 255") != std::string::npos) lefts.push_back(call);
    // Each tag's three parts at least, untinted (mode 0, white).
    EXPECT_GE(lefts.size(), 6u) << testing::PrintToString(calls);
}

} // namespace
