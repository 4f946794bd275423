// The scroll edit box: an edit box in a scroll view kept in step by the attachment. Sizes and steps come
// from the box, the bar and the text scroll each other once (the echo is ignored), gestures are claimed,
// and a pan in a real window scrolls both.
#include <gtest/gtest.h>

#include "framework/app/ZTGestureEventParameter.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTScrollBar.h"
#include "framework/ui/controls/ZTScrollEditBoxAttachment.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "framework/ui/tests/WindowDrawTestKit.h"
#include "framework/ui/view/ZTVault.h"
#include "win32compat/testing/TestGesture.h"

using namespace Zantor;

namespace {

// Checks that the scroll view, its vertical bar and the edit box inside it agree on one scroll
// offset, whichever of them moves first. The fixture builds the control, digs out the box, the
// attachment and the bar, and counts the scroll notifications of the box and of the bar. Tests
// fill the box with numbered lines, zero the counters, cause one movement and then compare
// Position, BoxOffset and the bar's value. The window test sends the same kind of pan as native
// gesture frames instead of a dispatched event.
ZTString Lines(int count) {
    std::u16string text;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) text += u"\r\n";
        text += u"line " + std::u16string(1, char16_t(u'0' + i % 10));
    }
    return ZTString(text);
}

// Walks the attachments in the view's vault and returns the first of the wanted type. The result
// is null both when the vault has no attachment list and when no entry matches, so callers have to
// check it.
std::shared_ptr<ZTScrollEditBoxAttachment> FindAttachment(const std::shared_ptr<ZTView>& scroll) {
    auto list = ZTAttachment::GetAttachments(scroll->GetVault());
    if (!list) return nullptr;
    for (const auto& attachment : *list)
        if (auto found = std::dynamic_pointer_cast<ZTScrollEditBoxAttachment>(attachment)) return found;
    return nullptr;
}

// Holds strong references to the parts of one scroll edit box. A test that wants the box to go
// away has to drop the fixture's reference as well as the scroll view's.
class ScrollEditBoxTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        scroll = Place(CreateScrollEditBox(), SRect{10, 10, 160, 80});
        box = std::dynamic_pointer_cast<ZTEditBox>(ZTScrollView::GetContentView(scroll));
        // A failed ASSERT in SetUp makes gtest skip the test body but still run TearDown, which
        // copes with an empty connection list.
        ASSERT_TRUE(box);
        const ZTFont font = texttest::TestFont();
        box->SetFont(&font);
        attachment = FindAttachment(scroll);
        ASSERT_TRUE(attachment);
        bar = std::static_pointer_cast<ZTScrollView>(scroll)->GetVerticalBar();
        // The list has one id, so boxScrolled counts that notification alone.
        for (ZTIdentifier* id : {&ZTTextInput::ScrolledId})
            connections.push_back(box->ConnectSenderHandler(
                [this](ZTEvent&) -> uint32_t {
                    ++boxScrolled;
                    return 0;
                },
                *id));
        connections.push_back(scroll->ConnectSenderHandler(
            [this](ZTEvent&) -> uint32_t {
                ++barMoved;
                return 0;
            },
            kNotifyScrollBarValueChanged));
    }
    void TearDown() override {
        // The handlers capture this, so they are cut off before the base class tears down what
        // they listen to. Disconnecting a signal that is already gone does nothing in Boost, which
        // covers the test that drops the box.
        for (auto& c : connections) c.disconnect();
        ControlTest::TearDown();
    }
    void FillMultiLine(int lines) {
        // The text holds CR LF pairs, so single-line mode is switched off before it arrives.
        SetScrollEditBoxSingleLine(scroll, 0);
        SetScrollEditBoxText(scroll, Lines(lines));
    }
    SPoint BoxOffset() {
        SPoint p;
        GetEditBoxScrollOffset(box, p);
        return p;
    }
    SPoint Position() {
        SPoint p;
        ZTScrollView::GetScrollPosition(scroll, p);
        return p;
    }
    // Builds a gesture event and returns what the scroll view answers, 1 when it claims the
    // gesture. A pan moves by location minus second: 40 and 30 in y give +10.
    uint32_t Gesture(uint32_t kind, SPoint location, SPoint second) {
        ZTGestureEventParameter g(kind);
        g.SetViewLocation(SPointD{double(location.x), double(location.y)});
        g.SetPreviousViewLocation(SPointD{double(second.x), double(second.y)});
        ZTEvent event;
        g.WriteTo(event);
        return scroll->DispatchEvent(event);
    }
    std::shared_ptr<ZTView> scroll;
    std::shared_ptr<ZTEditBox> box;
    std::shared_ptr<ZTScrollEditBoxAttachment> attachment;
    std::shared_ptr<ZTScrollBar> bar;
    std::vector<boost::signals2::connection> connections;
    int boxScrolled = 0;
    int barMoved = 0;
};

TEST_F(ScrollEditBoxTest, TheCreatorBuildsTheTrioAndTheVisibleSizeComesFromTheBox) {
    ZTString name;
    scroll->GetClassName(name);
    // The control has no view class of its own: the object reports the scroll view's class name,
    // while the creator's name is a separate string.
    EXPECT_EQ(testkit::Units(name), "ZTScrollView");
    EXPECT_EQ(std::string(GetScrollEditBoxClassName()), "ZTScrollEditBox");
    EXPECT_FALSE(attachment->IsBusy());
    SSize visible, inner;
    ZTScrollView::GetVisibleSize(scroll, visible);
    GetEditBoxVisibleSize(box, inner);
    EXPECT_EQ(visible.width, inner.width);
    EXPECT_EQ(visible.height, inner.height);
    EXPECT_EQ(ZTScrollView::GetVerticalStep(scroll), box->GetTextInput().GetLinePitch());
    // Resizing the scroll view affects the visible size only via the edit box's frame.
    scroll->SetFrame(SRect{10, 10, 210, 130});
    GetEditBoxVisibleSize(box, inner);
    ZTScrollView::GetVisibleSize(scroll, visible);
    EXPECT_EQ(visible.height, inner.height);
    EXPECT_GT(inner.height, 50);
    SetScrollEditBoxInputKind(scroll, 3);
    EXPECT_EQ(box->GetInputKind(), 3);
}

TEST_F(ScrollEditBoxTest, ATallTextMakesTheVerticalBarScrollable) {
    // Checked while the box is still empty, so the later result is known to come from the text.
    EXPECT_FALSE(ZTScrollView::IsVerticallyScrollable(scroll));
    FillMultiLine(12);
    EXPECT_TRUE(ZTScrollView::IsVerticallyScrollable(scroll));
    SSize content, text;
    ZTScrollView::GetContentSize(scroll, content);
    GetEditBoxContentSize(box, text);
    EXPECT_EQ(content.height, text.height);
}

TEST_F(ScrollEditBoxTest, DraggingTheBarScrollsTheTextOnceWithoutAnEcho) {
    FillMultiLine(20);
    // Filling the box can itself send notifications, so the counters start again from zero here.
    boxScrolled = barMoved = 0;
    bar->ScrollBy(25);
    EXPECT_EQ(barMoved, 1);
    // The bar, the scroll view and the box must all show 25. A second bar notification would mean
    // that the box's report had travelled back.
    EXPECT_EQ(Position().y, 25);
    EXPECT_EQ(BoxOffset().y, 25);
    EXPECT_LE(boxScrolled, 1) << "the box's own notification of that scroll is ignored";
    EXPECT_EQ(ZTScrollBar::GetValue(bar), 25);
    // The busy state has to be over after the scroll, or later changes would still be taken for
    // echoes.
    EXPECT_FALSE(attachment->IsBusy());
}

TEST_F(ScrollEditBoxTest, ACaretMovedOutOfSightMovesTheBar) {
    FillMultiLine(20);
    boxScrolled = barMoved = 0;
    const int32_t end = box->GetTextRef().GetLength();
    // An empty range at the end of the text is just a caret. With 20 lines it stands at 158: 20
    // lines of 6 units and 19 breaks of 2.
    box->SelectAndReveal(SRange{end, 0});
    // Fatal on purpose: with an offset of 0 the equalities below would hold even if nothing were
    // kept in step.
    ASSERT_GT(BoxOffset().y, 0);
    EXPECT_GE(boxScrolled, 1);
    EXPECT_EQ(Position().y, BoxOffset().y);
    EXPECT_EQ(ZTScrollBar::GetValue(bar), BoxOffset().y);
    EXPECT_EQ(barMoved, 0) << "a bar set by code sends nothing back";
}

TEST_F(ScrollEditBoxTest, PansScrollBothAndOtherGesturesAreClaimedWithoutEffect) {
    FillMultiLine(20);
    // A move before any start pans from (0, 0).
    EXPECT_EQ(Gesture(PanChangedEvent, SPoint{5, 40}, SPoint{5, 30}), 1u);
    EXPECT_EQ(Position().y, 10);
    EXPECT_EQ(BoxOffset().y, 10);
    EXPECT_EQ(Gesture(PanBeganEvent, SPoint{5, 40}, SPoint{5, 40}), 1u);
    EXPECT_EQ(attachment->GetPanStart().y, 10);
    // The distance of 20 is added to the start stored by the began event: 10 + 20 = 30.
    Gesture(PanChangedEvent, SPoint{5, 40}, SPoint{5, 20});
    EXPECT_EQ(Position().y, 30);
    EXPECT_EQ(BoxOffset().y, 30);
    // Past the end: the scroll view's clamp reaches the box through the synchronisation.
    Gesture(PanChangedEvent, SPoint{5, 4000}, SPoint{5, 0});
    EXPECT_EQ(BoxOffset().y, Position().y);
    EXPECT_LT(Position().y, 4000);
    Gesture(PanEndedEvent, SPoint{5, 0}, SPoint{5, 0});
    // The end of a pan resets the start to the origin, so a later move without a began event
    // counts from 0 again.
    EXPECT_EQ(attachment->GetPanStart().y, 0);
    const SPoint before = Position();
    EXPECT_EQ(Gesture(ZoomBeganEvent, SPoint{5, 5}, SPoint{9, 9}), 1u);
    EXPECT_EQ(Gesture(ZoomChangedEvent, SPoint{5, 5}, SPoint{90, 90}), 1u);
    EXPECT_EQ(Position().y, before.y);
}

TEST_F(ScrollEditBoxTest, AGoneEditBoxLeavesZeroSizesAndSteps) {
    FillMultiLine(20);
    scroll->SetFrame(SRect{10, 10, 160, 80});
    // Both references go, the scroll view's here and the fixture's in the next step; Synchronize
    // then runs with no box to ask. Sizes fall to 0, but the steps fall to 1.
    ZTScrollView::SetContentView(scroll, nullptr);
    box.reset();
    attachment->Synchronize();
    SSize content, visible;
    ZTScrollView::GetContentSize(scroll, content);
    ZTScrollView::GetVisibleSize(scroll, visible);
    EXPECT_EQ(content.width, 0);
    EXPECT_EQ(content.height, 0);
    EXPECT_EQ(visible.height, 0);
    EXPECT_EQ(ZTScrollView::GetVerticalStep(scroll), 1);
    EXPECT_EQ(ZTScrollView::GetHorizontalStep(scroll), 1);
}

// ---- In a real window ----

class ScrollEditBoxWindow : public drawtest::WindowDrawing {};

TEST_F(ScrollEditBoxWindow, APanGestureScrollsTextAndBarTogether) {
    texttest::EnsureTestFace();
    auto window = Open();
    auto scroll = CreateScrollEditBox();
    scroll->SetFrame(SRect{10, 10, 200, 90});
    window->AddSubview(scroll);
    auto box = std::dynamic_pointer_cast<ZTEditBox>(ZTScrollView::GetContentView(scroll));
    const ZTFont font = texttest::TestFont();
    box->SetFont(&font);
    SetScrollEditBoxSingleLine(scroll, 0);
    SetScrollEditBoxText(scroll, Lines(30));
    SetForegroundWindow(Handle(window));
    SetFocus(Handle(window));
    Settle();
    // Without a scrollable range the pan could not move anything and the checks at the end would
    // say nothing.
    ASSERT_TRUE(ZTScrollView::IsVerticallyScrollable(scroll));
    w32c::testgesture::Enable(true);
    SPoint client, screen;
    scroll->ConvertPointToWindow(client, SPoint{40, 20});
    window->ClientToScreen(screen, client);
    const POINT at{screen.x, screen.y};
    // Frames follow the order in which Windows reports a gesture: the notification, the begin, the
    // pan with its own begin and end flags, then the end.
    w32c::testgesture::Notify(Handle(window), at);
    w32c::testgesture::Frame(Handle(window), GID_BEGIN, 0, at, 0);
    w32c::testgesture::Frame(Handle(window), GID_PAN, GF_BEGIN, at, 0);
    w32c::testgesture::Frame(Handle(window), GID_PAN, 0, POINT{at.x, at.y + 20}, 20);
    w32c::testgesture::Frame(Handle(window), GID_PAN, GF_END, POINT{at.x, at.y + 30}, 30);
    w32c::testgesture::Frame(Handle(window), GID_END, 0, POINT{at.x, at.y + 30}, 0);
    w32c::testgesture::Enable(false);
    Settle();
    SPoint offset, position;
    GetEditBoxScrollOffset(box, offset);
    ZTScrollView::GetScrollPosition(scroll, position);
    // A nonzero offset is needed first, since three zeros would also agree with each other.
    EXPECT_GT(offset.y, 0) << "the pan scrolled the text";
    EXPECT_EQ(offset.y, position.y);
    EXPECT_EQ(ZTScrollBar::GetValue(std::static_pointer_cast<ZTScrollView>(scroll)->GetVerticalBar()), position.y);
}

} // namespace
