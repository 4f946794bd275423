// Editing overrides of the attributed-text engine: frames announced after edits, commands that end a
// composition first, clicks that drop waiting empty runs, merged typing records that keep attributes, and
// the owner-managed layout.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/tests/RichInputTestKit.h"
#include "framework/ui/text/ZTTextUndoRich.h"

namespace {

using namespace Zantor;
using namespace richinput;

// The fixture puts a root view over the owner, so tests can read the redraws and capture calls
// that reach it. Entries in frameLog read "{first,count}" with the first frame counted from zero:
// "{2,3}" means frames 3 to 5.
class RichEditing : public RichFixture {
protected:
    void SetUp() override {
        RichFixture::SetUp();
        root = RootOver(owner);
    }
    // Five frames, one paragraph each (form feeds).
    void FiveFrames() {
        SRichTextFrame frame;
        frame.width = 200;
        frame.height = 100;
        input->SetTextFrame(1, frame);
        // Each of the first four frames holds three units, two letters and a form feed, so the
        // frames start at positions 0, 3, 6, 9 and 12. The positions used in the tests below rely
        // on this.
        Set(u"aa\fbb\fcc\fdd\fee");
        ASSERT_EQ(input->GetFrameCount(), 5);
        // Laying out the text announces the changed frame count by itself; without the clear those
        // entries would mix with the ones a test expects.
        frameLog.clear();
    }
    SRange Selection() {
        SRange s;
        input->GetSelection(s);
        return s;
    }
    std::shared_ptr<viewtest::TestRootView> root;
};

TEST_F(RichEditing, TypingWaitsForTheScrollThenAnnouncesFromItsFrame) {
    FiveFrames();
    // Position 7 lies in "cc" (units 6 to 8), the frame of index 2. An edit can shift everything
    // after it, so the announcement runs from there to the last of the five frames.
    input->SetSelection(SRange{7, 0});
    input->TypeText(ZTString(u"x"));
    input->TypeText(ZTString(u"y"));
    EXPECT_TRUE(frameLog.empty());
    input->NotifyScrolled();
    EXPECT_EQ(frameLog, std::vector<std::string>{"{2,3}"}) << "frames 3 to 5";
    input->NotifyScrolled();
    EXPECT_EQ(frameLog.size(), 1u) << "announced once";
}

TEST_F(RichEditing, AnEditAtTheFirstUnitIsAnnounced) {
    FiveFrames();
    // Position 0 is the edge case: a pending edit that starts at zero must still count as pending.
    input->SetSelection(SRange{0, 0});
    input->TypeText(ZTString(u"x"));
    input->NotifyScrolled();
    EXPECT_EQ(frameLog, std::vector<std::string>{"{0,5}"});
}

TEST_F(RichEditing, ClosingTheTypingStepAnnouncesAtOnce) {
    FiveFrames();
    // Position 10 lies in the frame of index 3, which leaves two frames to announce.
    input->SetSelection(SRange{10, 0});
    input->TypeText(ZTString(u"x"));
    input->EndTyping();
    EXPECT_EQ(frameLog, std::vector<std::string>{"{3,2}"});
    input->NotifyScrolled();
    EXPECT_EQ(frameLog.size(), 1u) << "the closing announcement took the pending edit";
}

TEST_F(RichEditing, AnAttributeChangeAnnouncesAtOnce) {
    FiveFrames();
    // Units 4 to 7 touch only the frames of index 1 and 2, yet the announcement covers all four
    // frames from the first one touched.
    input->SetSelection(SRange{4, 4});
    input->SetCharacterSpacing(2.0);
    EXPECT_EQ(frameLog, std::vector<std::string>{"{1,4}"});
    frameLog.clear();
    ASSERT_TRUE(input->Undo());
    EXPECT_EQ(frameLog, std::vector<std::string>{"{1,4}"}) << "the redo record is announced";
}

TEST_F(RichEditing, WithoutFramesNothingIsAnnounced) {
    Set(u"abc");
    input->SetSelection(SRange{1, 1});
    input->SetCharacterSpacing(2.0);
    input->TypeText(ZTString(u"x"));
    input->NotifyScrolled();
    EXPECT_TRUE(frameLog.empty());
}

TEST_F(RichEditing, UndoDuringACompositionCommitsItFirst) {
    Set(u"abc");
    input->SetSelection(SRange{3, 0});
    input->UpdateComposition(ZTString(u"\u304b\u306a"), ZTString(u"\x02\x01"), SRange{2, 0});
    ASSERT_TRUE(input->IsComposing());
    // Undo first commits the two kana as an edit and then takes that edit back. Had the
    // composition merely been dropped, the redo below could not bring the kana back.
    ASSERT_TRUE(input->Undo());
    EXPECT_FALSE(input->IsComposing());
    EXPECT_EQ(texttest::Utf8(input->GetRichString()->GetText()), "abc");
    ASSERT_TRUE(input->Redo());
    EXPECT_EQ(texttest::Utf8(input->GetRichString()->GetText()), "abc<304B><306A>");
}

TEST_F(RichEditing, AClickElsewhereDropsTheEmptyRunBoldLeftAtTheCaret) {
    Set(u"abcdef");
    input->SetSelection(SRange{2, 0});
    // With nothing selected, the record is kept as a run of no length at position 2, which still
    // counts as a run.
    input->SetCharacterAttributes(SizeRecord(0, 1));
    ASSERT_EQ(input->GetRichString()->CountCharacterAttributesRuns(), 1);
    // A drag continuation does not tidy.
    SPoint p = Point(5);
    input->SelectAtPoint(p.x, p.y + 5, false, 0);
    EXPECT_EQ(input->GetRichString()->CountCharacterAttributesRuns(), 1);
    // The same point as before, now as a new click: the caret moves to 5 and the waiting run goes.
    input->SelectAtPoint(p.x, p.y + 5, true, 0);
    EXPECT_EQ(texttest::Range(Selection()), "{5,0}");
    EXPECT_EQ(input->GetRichString()->CountCharacterAttributesRuns(), 0);
    input->TypeText(ZTString(u"x"));
    SRichCharacterAttributes r;
    EXPECT_FALSE(input->GetCharacterAttributes(5, r));
}

TEST_F(RichEditing, MergedBackspacesKeepEachUnitsAttributes) {
    Set(u"abcdef");
    input->SetUnderlineRun(SRange{3, 1}, 2, 1);
    input->SetCharacterSpacingRun(SRange{4, 1}, 2, 2.0);
    input->SetSelection(SRange{6, 0});
    // The units go in the order f, e, d, so the merged record grows at its front: "f", "ef",
    // "def". Runs already recorded must move right by one each time.
    input->Backspace();
    input->Backspace();
    input->Backspace();
    ASSERT_EQ(input->GetUndoDepth(), 1);
    const auto* record = dynamic_cast<const ZTTextUndoRichString*>(input->GetUndoAt(0));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(texttest::Utf8(record->Rich().GetText()), "def");
    int underline = 0;
    SRange run;
    ASSERT_GT(record->Rich().GetUnderlineRun(0, underline, &run), 0);
    // Runs in the record count from its own start: the underline of d, at 3 in the text, is at 0
    // here, and the spacing of e, at 4, is at 1.
    EXPECT_EQ(texttest::Range(run), "{0,1}");
    double spacing = 0;
    ASSERT_GT(record->Rich().GetCharacterSpacingRun(1, spacing, &run), 0);
    EXPECT_EQ(texttest::Range(run), "{1,1}");
    ASSERT_TRUE(input->Undo());
    EXPECT_EQ(texttest::Utf8(input->GetRichString()->GetText()), "abcdef");
    ASSERT_GT(input->GetRichString()->GetUnderlineRun(3, underline, &run), 0);
    // Undo adds the insertion position back: 0 in the record becomes 3 in the text.
    EXPECT_EQ(texttest::Range(run), "{3,1}");
}

TEST_F(RichEditing, AnOwnerManagedLayoutRedrawsAllCapturesNothingAndMeasuresItsFrame) {
    Set(u"abc");
    input->SetLineHeightMode(2);
    input->SetFrame(SRect{30, 40, 130, 90});
    root->Clear();
    input->InvalidateRect(SRect{0, 0, 3, 3});
    ASSERT_EQ(root->invalidated.size(), 1u);
    // The request for 3 by 3 pixels grows to 400 by 300, more than the input's own frame of 100 by
    // 50.
    EXPECT_EQ(viewtest::Rect(root->invalidated[0]), "(0,0,400,300)");
    input->SetMouseCapture(true);
    input->SetMouseCapture(false);
    EXPECT_TRUE(root->calls.empty());
    SRect bounds;
    input->GetOwnerBounds(bounds);
    EXPECT_EQ(viewtest::Rect(bounds), "(0,0,100,50)");
    // The same calls in mode 0 pass through unchanged, which shows that the mode alone held them
    // back.
    input->SetLineHeightMode(0);
    root->Clear();
    input->InvalidateRect(SRect{0, 0, 3, 3});
    ASSERT_EQ(root->invalidated.size(), 1u);
    EXPECT_EQ(viewtest::Rect(root->invalidated[0]), "(0,0,3,3)");
    input->SetMouseCapture(true);
    EXPECT_EQ(root->calls, std::vector<std::string>{"SetCapture 2"});
}

TEST_F(RichEditing, RedrawsAroundTheCaretGrowByHalfTheCaret) {
    Set(u"abc");
    SRect caret;
    input->GetCaretRect(caret);
    SRect r{10, 10, 20, 20};
    input->BeforeInvalidateRect(r);
    // The growth is worked out from the caret's measured size, halved in whole numbers, so the
    // test holds for any caret size.
    EXPECT_EQ(r.left, 10 - (caret.right - caret.left) / 2);
    EXPECT_EQ(r.bottom, 20 + (caret.bottom - caret.top) / 2);
    input->SetSingleLine(1);
    SRect s{10, 10, 20, 20};
    input->BeforeInvalidateRect(s);
    EXPECT_EQ(viewtest::Rect(s), "(10,10,20,20)");
}

TEST_F(RichEditing, ReadOnlyTextCannotBeCleared) {
    Set(u"abc");
    input->SetSelection(SRange{0, 2});
    EXPECT_TRUE(input->CanClear());
    // The selection stays as it was, so the changed answer comes from the input kind alone.
    input->SetInputKind(ZTTextInput::kReadOnly);
    EXPECT_FALSE(input->CanClear());
}

} // namespace
