// Undo records and the undo cycle of the plain text engine, and its input-method composition: the stacks
// after the worked sequences, and random edits, moves and compositions against the snapshots the merging
// rules predict.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "framework/app/ZTInputMethodEventParameter.h"
#include "framework/ui/tests/RichInputTestKit.h"
#include "framework/ui/tests/TextInputTestKit.h"

namespace {

using namespace Zantor;
using texttest::EngineFixture;
using texttest::Range;
using texttest::U;
using texttest::Utf8;

// Writes one stack as text, index 0 first, which is the oldest record on the undo side. An entry
// reads kind{start,length}'text': the range holds the units the step would take out, the text what
// it would put back. So 2{2,0}'cde' takes nothing out and inserts cde at 2, while 1{1,3}'' removes
// three units at 1. Kinds 1 to 4 are open runs of typing, backspacing, deleting forward and
// composing; 0 is a closed record that nothing merges into.
std::string Stack(const ZTTextInput& input, bool redo) {
    std::string out;
    const int32_t depth = redo ? input.GetRedoDepth() : input.GetUndoDepth();
    for (int32_t i = 0; i < depth; ++i) {
        const ZTTextUndo* r = redo ? input.GetRedoAt(i) : input.GetUndoAt(i);
        SRange range;
        r->GetRange(range);
        ZTString text;
        r->GetText(text);
        out += (out.empty() ? "" : " ") + std::to_string(r->GetKind()) + Range(range) + "'" + Utf8(text) + "'";
    }
    return out;
}

// A record counts as empty when its range has length 0 and it holds no text, since undoing it
// would change nothing.
TEST(TextUndoRecords, EmptinessOfBothClasses) {
    ZTTextUndo plain(SRange{4, 0});
    EXPECT_TRUE(plain.IsEmpty());
    ZTString t;
    // The plain class drops the text it is given, so its emptiness depends on the range alone.
    plain.SetText(U(u"ignored"));
    plain.GetText(t);
    EXPECT_EQ(t.GetLength(), 0);
    ZTTextUndoString s(SRange{4, 0});
    EXPECT_TRUE(s.IsEmpty());
    // The string class has two ways of not being empty. A length of 2 with no text is enough here,
    // and below a text with length 0 is enough as well.
    s.SetRange(SRange{4, 2});
    EXPECT_FALSE(s.IsEmpty());
    s.SetRange(SRange{4, 0});
    s.SetText(U(u"x"));
    EXPECT_FALSE(s.IsEmpty());
    EXPECT_EQ(s.GetTextPointer()->GetView(), u"x");
}

class TextInputUndo : public EngineFixture {};

// The rows run on one engine without a reset, so a row starts from the text, selection and stacks
// the row before left. Changing or reordering one row changes what the later ones must expect.
TEST_F(TextInputUndo, TheStacksAfterThePartsSequences) {
    struct Step {
        std::function<void(ZTTextInput&)> run;
        std::string text, undo, redo;
    };
    Set(u"abcde");
    input->SetSelection(SRange{5, 0});
    // In the first row the backspaces take e, d and c; the merged record puts each unit in front
    // and moves its start down to 2, giving 'cde'. In the fourth row the second DeleteForward
    // finds nothing after the caret and adds no record. In the last row typing q closes the record
    // of 'a', and the backspace after it opens another instead of shortening the typed one.
    const Step steps[] = {
        {[](ZTTextInput& i) { i.Backspace(); i.Backspace(); i.Backspace(); }, "ab", "2{2,0}'cde'", ""},
        {[](ZTTextInput& i) { i.Undo(); }, "abcde", "", "0{2,3}''"},
        {[](ZTTextInput& i) { i.Redo(); }, "ab", "0{2,0}'cde'", ""},
        {[](ZTTextInput& i) { i.SetSelection(SRange{1, 0}); i.DeleteForward(); i.DeleteForward(); },
         "a", "0{2,0}'cde' 3{1,0}'b'", ""},
        {[](ZTTextInput& i) { i.TypeText(U(u"x")); i.TypeText(U(u"y")); i.TypeText(U(u"z")); },
         "axyz", "0{2,0}'cde' 0{1,0}'b' 1{1,3}''", ""},
        {[](ZTTextInput& i) { i.Undo(); }, "a", "0{2,0}'cde' 0{1,0}'b'", "0{1,0}'xyz'"},
        {[](ZTTextInput& i) { i.Backspace(); i.MoveForward(0); i.SetSelection(SRange{0, 0}); i.TypeText(U(u"q")); i.Backspace(); },
         "", "0{2,0}'cde' 0{1,0}'b' 0{0,0}'a' 0{0,1}'' 2{0,0}'q'", ""},
    };
    for (const Step& step : steps) {
        step.run(*input);
        EXPECT_EQ(Text(), step.text);
        EXPECT_EQ(Stack(*input, false), step.undo);
        // An undone step moves to the redo stack in its inverse form: 2{2,0}'cde' becomes
        // 0{2,3}''. Coming back through Redo it has kind 0, so a later deletion cannot merge into
        // it.
        EXPECT_EQ(Stack(*input, true), step.redo);
    }
}

// Typing and backspacing are different kinds, so the deletions do not cancel against the typed
// record. The stack ends with one record for "ab" typed and one for "ab" deleted.
TEST_F(TextInputUndo, TwoTypedThenTwoDeletedAreTwoSteps) {
    Set(u"");
    input->HandleCharacter(u'a', 0);
    input->HandleCharacter(u'b', 0);
    input->Backspace();
    input->Backspace();
    EXPECT_EQ(input->GetUndoDepth(), 2);
    input->Undo();
    EXPECT_EQ(Text(), "ab");
    // Undoing a deletion leaves the restored units selected.
    EXPECT_EQ(Selection(), (SRange{0, 2}));
    input->Undo();
    EXPECT_EQ(Text(), "");
}

TEST_F(TextInputUndo, ModifiedFollowsTheSavedState) {
    Set(u"");
    // Makes the current state the unmodified one, which undoing the next change must reach again.
    input->ResetUndo();
    EXPECT_FALSE(input->IsModified());
    input->TypeText(U(u"a"));
    EXPECT_TRUE(input->IsModified());
    input->Undo();
    EXPECT_FALSE(input->IsModified());
    // Saved, undone, then a different change: the saved text is out of reach.
    input->TypeText(U(u"x"));
    // The saved state is one step deep and holds "x". After the undo, typing "y" is again one step
    // deep, so comparing depths alone would wrongly report the text as unmodified.
    input->MarkUnmodified();
    input->Undo();
    input->TypeText(U(u"y"));
    EXPECT_EQ(Text(), "y");
    EXPECT_TRUE(input->IsModified());
    // Typing on after a save is its own step.
    input->MarkUnmodified();
    // If "z" merged into the record of "y", a single undo would go past the saved "y" to the empty
    // text.
    input->TypeText(U(u"z"));
    input->Undo();
    EXPECT_EQ(Text(), "y");
    EXPECT_FALSE(input->IsModified());
}

// SetText leaves the undo records in place. The record of "gh" covers {6,2}, which lies beyond the
// new two-unit text, so Undo has to clip it: it still answers true but takes nothing from "ab".
TEST_F(TextInputUndo, RecordsOutlivingSetTextStayInsideTheText) {
    Set(u"abcdef");
    input->SetSelection(SRange{6, 0});
    input->TypeText(U(u"gh"));
    input->SetText(U(u"ab"));
    EXPECT_TRUE(input->Undo());
    EXPECT_EQ(Text(), "ab");
    EXPECT_TRUE(input->Redo());
}

// ---- Composition ----

class TextInputComposition : public EngineFixture {
protected:
    // Sends one request; answers the event's payload after it.
    ZTInputMethodEventParameter Request(int32_t code, const ZTString& text = ZTString(), SRange range = SRange{0, 0},
                                        const ZTString& clauses = ZTString(), SPoint point = SPoint{0, 0}) {
        // The parameter travels inside a ZTEvent. The handler writes its answer into that same
        // event, so the payload is read from it again after the call.
        ZTInputMethodEventParameter p(ZTInputMethodEventParameter::KindOfPlatformCode(code));
        p.SetText(text);
        p.SetAttributeText(clauses);
        p.SetRange(range);
        p.SetPoint(point);
        ZTEvent e;
        p.WriteTo(e);
        input->HandleInputMethod(e);
        return ZTInputMethodEventParameter(e);
    }
    // A clause is a pair of units, its length and then its attribute: {1,1,2,2} is one unit with
    // attribute 1 followed by two units with attribute 2.
    static ZTString Clauses(std::initializer_list<char16_t> pairs) { return ZTString(std::data(pairs), int32_t(pairs.size())); }
};

// Cancelling takes out only the composed units, which leaves "ad". The replaced "bc" stays in the
// record and comes back with Undo.
TEST_F(TextInputComposition, UpdateReplacesTheSelectionAndCancelRestoresIt) {
    Set(u"abcd");
    input->SetSelection(SRange{1, 2});
    Request(2, U(u"\u304B\u3093"), SRange{2, 0}, Clauses({2, 3}));
    EXPECT_EQ(Text(), "a<304B><3093>d");
    EXPECT_TRUE(input->IsComposing());
    EXPECT_EQ(Request(7).GetRange(), (SRange{1, 2}));
    // The cursor of an update counts from the start of the composition: 1 + 2 = 3.
    EXPECT_EQ(Selection(), (SRange{3, 0}));
    // The open record covers the two composed units and keeps the two they replaced, so both are
    // swapped by one undo.
    EXPECT_EQ(Stack(*input, false), "4{1,2}'bc'");
    Request(4);
    EXPECT_EQ(Text(), "ad");
    EXPECT_EQ(Selection(), (SRange{1, 0}));
    EXPECT_FALSE(input->IsComposing());
    input->Undo();
    EXPECT_EQ(Text(), "abcd");
}

// Composed over a caret, the cancelled record would cover nothing and hold nothing. It is dropped,
// as otherwise Undo would have a step without effect.
TEST_F(TextInputComposition, ACancelledCompositionWithoutSelectionLeavesNoRecord) {
    Set(u"ab");
    input->SetSelection(SRange{1, 0});
    Request(2, U(u"x"), SRange{1, 0});
    Request(2, U(u"xy"), SRange{2, 0});
    Request(4);
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(input->GetUndoDepth(), 0);
}

TEST_F(TextInputComposition, TheSameTextChangesOnlyClausesAndCursor) {
    Set(u"");
    Request(2, U(u"\u304B\u3093"), SRange{2, 0}, Clauses({1, 1, 1, 2}));
    // Clears the entries of the first update, so that the count below sees only the second.
    log.clear();
    Request(2, U(u"\u304B\u3093"), SRange{1, 1}, Clauses({1, 2, 1, 1}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "TextChanged"), 0);
    EXPECT_EQ(Selection(), (SRange{1, 1}));
    EXPECT_EQ(input->GetClauseString().GetLength(), 4);
}

// Later updates and the result rewrite the units of one record. It ends closed as 0{2,1}'',
// covering the single unit of the result and none of the intermediate readings.
TEST_F(TextInputComposition, ResultsCommitAsOneRecord) {
    Set(u"ab");
    input->SetSelection(SRange{2, 0});
    Request(2, U(u"k"), SRange{1, 0});
    Request(2, U(u"\u304B"), SRange{1, 0});
    Request(1, U(u"\u4E00"), SRange{0, 0});
    EXPECT_EQ(Text(), "ab<4E00>");
    EXPECT_EQ(Stack(*input, false), "0{2,1}''");
    input->Undo();
    EXPECT_EQ(Text(), "ab");
}

// The hiragana unit is converted as soon as it is composed. The long vowel mark U+30FC at the end
// shows while composing, but fixing the composition drops it.
TEST_F(TextInputComposition, KatakanaKindComposesAndCommitsKatakana) {
    Set(u"");
    input->SetInputKind(ZTTextInput::kKatakana);
    Request(2, U(u"\u3042\u30FC"), SRange{2, 0});
    EXPECT_EQ(Text(), "<30A2><30FC>");
    Request(3);
    EXPECT_EQ(Text(), "<30A2>");
}

TEST_F(TextInputComposition, TheConversionTargetAndTheQueries) {
    Set(u"ab");
    input->SetSelection(SRange{2, 0});
    Request(2, U(u"xyz"), SRange{3, 0}, Clauses({1, 1, 2, 2}));
    // With a bare caret the target is the clause with attribute 2: it starts after the two units
    // of "ab" and the one-unit first clause, at 3, and is 2 long.
    EXPECT_EQ(Request(14).GetRange(), (SRange{3, 2}));
    Request(2, U(u"xyz"), SRange{0, 1}, Clauses({1, 1, 2, 2}));
    // A selected part within the composition takes precedence over the clauses: offset 0, length 1
    // gives {2,1}.
    EXPECT_EQ(Request(14).GetRange(), (SRange{2, 1}));
    EXPECT_EQ(Request(5).GetResult(), 1);
    EXPECT_EQ(Request(6).GetResult(), 1);
    // The range covers the whole text with the composed units included: 2 + 3 = 5.
    EXPECT_EQ(Request(13).GetRange(), (SRange{0, 5}));
    // A range that runs past the end is cut to it, so {1,10} yields the four units from 1. One
    // that starts beyond the end, as {9,1} below, answers 0.
    auto text = Request(12, ZTString(), SRange{1, 10});
    EXPECT_EQ(Utf8(text.GetText()), "bxyz");
    EXPECT_EQ(text.GetResult(), 1);
    EXPECT_EQ(Request(12, ZTString(), SRange{9, 1}).GetResult(), 0);
    EXPECT_EQ(Request(16).GetResult(), 0);
    // The point's x acts as a signed distance from the start of the range: 1 + 2 = 3, while 1 - 9
    // is held at 0.
    EXPECT_EQ(Request(11, ZTString(), SRange{1, 0}, ZTString(), SPoint{2, 0}).GetRange(), (SRange{3, 0}));
    EXPECT_EQ(Request(11, ZTString(), SRange{1, 0}, ZTString(), SPoint{-9, 0}).GetRange(), (SRange{0, 0}));
    const auto font = Request(8).GetFont();
    EXPECT_EQ(Utf8(font.faceName), "QvTextFace");
    // The composition window below the start of the range, in window coordinates.
    EXPECT_EQ(Request(9, ZTString(), SRange{2, 3}).GetRect(), (SRect{10 + 3 + 20, 20 + 3 + 3, 10 + 3 + 50, 20 + 6 + 23}));
    input->SetInputKind(ZTTextInput::kReadOnly);
    EXPECT_EQ(Request(5).GetResult(), 0);
}

// A result with no composition before it is cut as well: three units of five are taken, so of
// "wxyz" only "wx" goes in.
TEST_F(TextInputComposition, AResultLongerThanTheRoomKeepsWhatFits) {
    Set(u"abc");
    input->SetMaxLength(5);
    input->SetSelection(SRange{3, 0});
    Request(1, U(u"wxyz"), SRange{3, 0});
    EXPECT_EQ(Text(), "abcwx");
}

// A composition is never held to the room left, so a commit cuts what is over the limit from its end.
TEST_F(TextInputComposition, ACommitKeepsTheMaximumLength) {
    struct Case {
        const char* what;
        std::u16string_view composed;
        int32_t at;
        const char* kept;
    };
    // Each composition is four UTF-16 units long and there is room for two. Inside the text the
    // cut falls on the composition's own end and not on "bc". In the third case the limit would
    // split the surrogate pair, so the pair goes entirely and one unit of room stays unused.
    const Case cases[] = {
        {"at the end", u"\u304B\u306A\u304B\u306A", 3, "abc<304B><306A>"},
        {"inside the text", u"\u304B\u306A\u304B\u306A", 1, "a<304B><306A>bc"},
        {"a pair on the limit stays whole", u"\u304B\U00020000\u306A", 3, "abc<304B>"},
        {"a pair before the limit", u"\U00020000\u304B\u306A", 3, "abc<D840><DC00>"},
    };
    for (const Case& c : cases) {
        // Both ways of committing must cut alike, so each case runs once through request 3 and
        // once through CommitComposition.
        for (const bool byFocus : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (byFocus ? ", focus lost" : ", fixed"));
            Set(u"abc");
            input->SetMaxLength(5);
            input->SetSelection(SRange{c.at, 0});
            Request(2, U(c.composed), SRange{int32_t(c.composed.size()), 0});
            if (byFocus) input->CommitComposition();
            else Request(3);
            EXPECT_FALSE(input->IsComposing());
            EXPECT_EQ(Text(), c.kept);
            // The cursor was set behind all four units, at 7 when composing at 3. It has to come
            // back with the cut or it would point past the text.
            const SRange s = Selection();
            EXPECT_LE(s.start + s.length, 5);
            // The step undone takes the kept units away whole.
            EXPECT_TRUE(input->Undo());
            EXPECT_EQ(Text(), "abc");
        }
    }
}

// Undo, Redo and a new text first commit an open composition, as losing the focus does.
TEST_F(TextInputComposition, UndoAndRedoFirstCommitTheComposition) {
    Set(u"");
    input->TypeText(U(u"ab"));
    Request(2, U(u"\u304B"), SRange{1, 0});
    ASSERT_EQ(Text(), "ab<304B>");
    EXPECT_TRUE(input->Undo());
    EXPECT_FALSE(input->IsComposing());
    EXPECT_EQ(Text(), "ab") << "the committed composition is the step undone";
    EXPECT_TRUE(input->Redo());
    EXPECT_EQ(Text(), "ab<304B>");
    // The first undo takes the composition away again and the second the typed "ab". Only one of
    // the two is redone, which leaves a redo step for the next composition to discard.
    EXPECT_TRUE(input->Undo());
    EXPECT_TRUE(input->Undo());
    EXPECT_EQ(Text(), "");
    EXPECT_TRUE(input->Redo());
    EXPECT_EQ(Text(), "ab");
    // Redo while composing: the composition is committed, and being a new change it ends the redo.
    input->SetSelection(SRange{2, 0});
    Request(2, U(u"\u3093"), SRange{1, 0});
    // Redo answers false because the new composition cleared the redo stack, yet the call still
    // commits what was being composed.
    EXPECT_FALSE(input->Redo());
    EXPECT_FALSE(input->IsComposing());
    EXPECT_EQ(Text(), "ab<3093>");
    EXPECT_TRUE(input->Undo());
    EXPECT_EQ(Text(), "ab");
}

// The input method empties its preedit (a deleted reading) and then ends, cancels or fixes, or goes on
// composing: the composition's record closes as it stands, so that undo puts back exactly the selection
// the composition replaced and no unit after it.
TEST_F(TextInputComposition, AnEmptiedCompositionUndoesToTheSelectionItReplaced) {
    // One way to go on after the preedit was emptied: text is expected after the step, undone
    // after a single undo.
    struct Row {
        const char* then;
        std::function<void()> step;
        const char* text;
        const char* undone;
    };
    // The first four rows add no change, so one undo restores "defg". The last adds a second
    // record, so one undo only gets back to "abchij" and the loop further down has to reach the
    // start.
    const Row rows[] = {
        {"nothing", [] {}, "abchij", "abcdefghij"},
        {"cancel", [this] { Request(4); }, "abchij", "abcdefghij"},
        {"fix", [this] { Request(3); }, "abchij", "abcdefghij"},
        {"commit", [this] { input->CommitComposition(); }, "abchij", "abcdefghij"},
        {"a new composition, fixed",
         [this] {
             Request(2, U(u"\u3055"), SRange{1, 0});
             Request(3);
         },
         "abc<3055>hij", "abchij"},
    };
    for (const Row& row : rows) {
        Set(u"abcdefghij");
        input->ResetUndo();
        input->SetSelection(SRange{3, 4});
        Request(2, U(u"\u304B"), SRange{1, 0}, Clauses({1, 3}));
        // An update without text ends the composing state by itself. The record must shrink to
        // length 0 with it: if it still covered one unit at 3, undo would take out the "h" that
        // has moved there.
        Request(2, ZTString(), SRange{0, 0});
        EXPECT_FALSE(input->IsComposing()) << row.then;
        row.step();
        EXPECT_EQ(Text(), row.text) << row.then;
        ASSERT_TRUE(input->Undo()) << row.then;
        EXPECT_EQ(Text(), row.undone) << row.then;
        while (input->Undo()) {
        }
        EXPECT_EQ(Text(), "abcdefghij") << row.then << ": undone to the start";
        while (input->Redo()) {
        }
        EXPECT_EQ(Text(), row.text) << row.then << ": redone to the end";
    }
}

// A box that refuses the composed units takes none of the result: the composition's record closes over
// nothing, so that undo puts back the selection it replaced and no unit after it; over a caret no step
// is left.
TEST_F(TextInputComposition, AResultFilteredToNothingUndoesToTheSelectionItReplaced) {
    // The password kind refuses the kana and the katakana kind the Latin letter, so nothing of the
    // result is left in either.
    for (const int32_t kind : {int32_t(ZTTextInput::kPassword), int32_t(ZTTextInput::kKatakana)}) {
        for (const int32_t selected : {2, 0}) {
            Set(u"abcdefghij");
            input->SetInputKind(kind);
            // Follows the text and kind changes, so CanUndo below can only speak of the
            // composition.
            input->ResetUndo();
            input->SetSelection(SRange{3, selected});
            const ZTString composed = kind == ZTTextInput::kPassword ? U(u"\u304B") : U(u"x");
            Request(2, composed, SRange{1, 0});
            Request(1, composed);
            EXPECT_FALSE(input->IsComposing());
            const std::string label = "kind " + std::to_string(kind) + ", selected " + std::to_string(selected);
            // A selection is still lost to the refused composition: "de" goes and its record
            // remains. Over a caret the text is unchanged and the record must be gone.
            EXPECT_EQ(Text(), selected ? "abcfghij" : "abcdefghij") << label;
            EXPECT_EQ(input->CanUndo(), selected > 0) << label;
            while (input->Undo()) {
            }
            EXPECT_EQ(Text(), "abcdefghij") << label;
            while (input->Redo()) {
            }
            EXPECT_EQ(Text(), selected ? "abcfghij" : "abcdefghij") << label;
            // Puts the kind back so that the next round sets its text under the free kind.
            input->SetInputKind(ZTTextInput::kFreeText);
        }
    }
}

// The old composition range must not survive SetText: it began at 6, past the end of "xy", and the
// next update would replace units there.
TEST_F(TextInputComposition, ANewTextLeavesNoCompositionBehind) {
    Set(u"abcdef");
    input->SetSelection(SRange{6, 0});
    Request(2, U(u"\u304B\u3093"), SRange{2, 0});
    input->SetText(U(u"xy"));
    EXPECT_FALSE(input->IsComposing());
    SRange composition;
    input->GetCompositionRange(composition);
    EXPECT_EQ(composition, (SRange{0, 0}));
    EXPECT_EQ(Text(), "xy");
    // The input method's next update starts a new composition at the caret.
    Request(2, U(u"k"), SRange{1, 0});
    // The caret is at 0 after SetText, so the new composition goes in front of "xy".
    EXPECT_EQ(Text(), "kxy");
    Request(3);
    EXPECT_EQ(Text(), "kxy");
    EXPECT_TRUE(input->Undo());
    EXPECT_EQ(Text(), "xy");
}

// Every row of the text-edit table that plain text has: undo gives back the start, redo the end.
TEST_F(TextInputComposition, EveryTextEditUndoesToTheStartAndRedoesToTheEnd) {
    for (const testkit::TextEditPlace& place : testkit::TextEditPlaces()) {
        for (const testkit::TextEditKind& kind : testkit::TextEdits()) {
            if (kind.attributedOnly) continue;
            Set(testkit::kTextEditStart);
            input->ResetUndo();
            input->SetSelection(SRange{place.start, place.length});
            richinput::ApplyTextEdit(*input, kind.edit);
            // Taken before any undo, as this is the text the redo loop must arrive at.
            const std::string after = Text();
            while (input->Undo()) {
            }
            EXPECT_EQ(Text(), Utf8(U(testkit::kTextEditStart))) << place.what << ", " << kind.what;
            while (input->Redo()) {
            }
            EXPECT_EQ(Text(), after) << place.what << ", redoing " << kind.what;
        }
    }
}

// ---- Random edits against the snapshots the merging rules predict ----

struct Model {
    // Whole texts, newest last: undo holds the text before each step, redo the text an undo left
    // behind.
    std::vector<std::string> undo, redo;
    // The kind of run that the next change may still join, numbered like the engine's record
    // kinds; 0 means the next change needs a new record.
    int open = 0;
    // Remembers whether the open composition replaced a selection, which decides if its record
    // survives a cancel.
    bool replacedSelection = false;
};

// Runs the engine beside a model that knows only whole texts and the rule for when a step begins.
// Equal depths after each step show that the records merged as the rule says, and equal texts on
// undo and redo that they hold the right content.
TEST_F(TextInputUndo, RandomEditsUndoToTheSnapshotsTheMergingRulesPredict) {
    input->SetFrame(SRect{0, 0, 120, 100});
    // The fixed seed makes every run draw the same steps, so the round and step in a failure
    // message lead back to the same state. Adding or removing a draw changes all that follow.
    std::mt19937 random(105);
    const std::vector<std::u16string> words = {u"a", u"bc", u"\u3042", u"d e", u"\u4E00\u4E8C", u"xyz"};
    auto word = [&] { return U(words[random() % words.size()]); };
    // Starts run from -2 to 11 and lengths from -2 to 5, so ranges that are negative or reach past
    // the text are sent too. The braces fix the order of the two draws.
    auto anyRange = [&] { return SRange{int32_t(random() % 14) - 2, int32_t(random() % 8) - 2}; };
    for (int round = 0; round < 12; ++round) {
        Set(u"start");
        input->ResetUndo();
        Model m;
        for (int step = 0; step < 120; ++step) {
            // Text, selection and composing state are read before the operation, because the model
            // is updated after it and needs the old values.
            const std::string before = Text();
            const SRange selection = Selection();
            const bool composing = input->IsComposing();
            const int op = int(random() % 12);
            std::string what;
            auto push = [&] {
                // A new record also empties the redo side. A change that merges into the open
                // record skips this, since redo was already cleared when that record began.
                m.undo.push_back(before);
                m.redo.clear();
            };
            // While composing only requests are sent, so undo, redo and the editing calls in the
            // branches below always start without an open composition.
            if (composing || op >= 9) {
                const int32_t code = 1 + int32_t(random() % 16);
                what = "request " + std::to_string(code);
                if (code == 2 && !composing) m.replacedSelection = selection.length > 0;
                ZTString clauses;
                for (int k = int(random() % 3); k > 0; --k) {
                    // Lengths from 0 to 3 are drawn without regard to the word, so the clauses may
                    // cover less or more than the composed units.
                    const char16_t pair[2] = {char16_t(random() % 4), char16_t(1 + random() % 3)};
                    clauses.Append(pair, 2);
                }
                ZTInputMethodEventParameter p(ZTInputMethodEventParameter::KindOfPlatformCode(code));
                p.SetText(word());
                p.SetAttributeText(clauses);
                p.SetRange(anyRange());
                p.SetPoint(SPoint{int32_t(random() % 200) - 20, int32_t(random() % 60) - 10});
                ZTEvent e;
                p.WriteTo(e);
                const bool wasOpen4 = m.open == 4;
                input->HandleInputMethod(e);
                // Only the update that starts a composition makes a record; later updates rewrite
                // it.
                if (code == 2 && !composing) {
                    push();
                    m.open = 4;
                } else if (code == 1) {
                    // A result takes over the record of the open composition, and needs one of its
                    // own only when nothing was being composed.
                    if (!wasOpen4) push();
                    m.open = 0;
                } else if (code == 3 && composing) {
                    m.open = 0;
                } else if (code == 4 && composing) {
                    // A cancel over a caret removes the record, but the redo steps cleared when
                    // the composition began do not come back.
                    if (!m.replacedSelection) m.undo.pop_back();
                    m.open = 0;
                } else if (code == 15 && m.open != 4) {
                    // Outside a composition code 15 ends an open run of typing or deleting. The
                    // codes without a branch here leave the run open.
                    m.open = 0;
                }
            } else if (op < 3) {
                what = "type";
                input->TypeText(word());
                // Typing "a" and then "bc" is one step, whose snapshot is the text before the "a".
                if (m.open != 1) push();
                m.open = 1;
            } else if (op == 3 || op == 4) {
                const bool back = op == 3;
                what = back ? "backspace" : "del";
                const bool changed = back ? input->Backspace() : input->DeleteForward();
                // At the edge of the text nothing is deleted: no record is made and the open run
                // stays as it was.
                if (changed) {
                    if (m.open != (back ? 2 : 3)) push();
                    m.open = back ? 2 : 3;
                }
            } else if (op == 5) {
                what = "insert";
                input->InsertText(word());
                // An insertion is always a step of its own: it joins no typing before it, and
                // typing after it starts afresh.
                push();
                m.open = 0;
            } else if (op == 6) {
                what = "move";
                const int32_t modifiers = (random() % 2) ? ZTTextInput::kShift : 0;
                switch (random() % 4) {
                case 0: input->MoveBackward(modifiers); break;
                case 1: input->MoveForward(modifiers); break;
                case 2: input->MoveLineUp(modifiers); break;
                default: input->MoveLineDown(modifiers); break;
                }
                // Only a move that changes the selection ends the run. Moving forward at the end
                // of the text does not, so the next word typed still merges.
                if (!(Selection() == selection) && m.open != 4) m.open = 0;
            } else if (op == 7) {
                what = "undo";
                const bool done = input->Undo();
                EXPECT_EQ(done, !m.undo.empty());
                if (done) {
                    EXPECT_EQ(Text(), m.undo.back()) << "round " << round << " step " << step;
                    m.redo.push_back(before);
                    m.undo.pop_back();
                    // After an undo the next change starts a new record, even when it is of the
                    // same kind as the last one.
                    m.open = 0;
                }
            } else {
                what = "redo";
                const bool done = input->Redo();
                EXPECT_EQ(done, !m.redo.empty());
                if (done) {
                    EXPECT_EQ(Text(), m.redo.back()) << "round " << round << " step " << step;
                    // Added directly and not through push, which would throw away the redo steps
                    // still to come.
                    m.undo.push_back(before);
                    m.redo.pop_back();
                    m.open = 0;
                }
            }
            // The invariants, after every step.
            const SRange s = Selection();
            const int32_t n = int32_t(Text().size());
            // The bounds are checked in the engine's own units. Text() cannot supply the length,
            // as it spells one kana as <304B>, six characters.
            ZTString text;
            input->GetText(text);
            const int32_t length = text.GetLength();
            ASSERT_TRUE(s.start >= 0 && s.length >= 0 && s.start + s.length <= length) << what << Range(s);
            ASSERT_GE(input->GetLineCount(), 1);
            ASSERT_EQ(input->GetLineStart(1), 0);
            // Lines count from 1 and must start at strictly rising positions. The last may start
            // exactly at the length, as an empty line does.
            for (int32_t line = 2; line <= input->GetLineCount(); ++line) {
                ASSERT_LT(input->GetLineStart(line - 1), input->GetLineStart(line)) << what;
                ASSERT_LE(input->GetLineStart(line), length) << what;
            }
            SRange c;
            input->GetCompositionRange(c);
            if (c.length > 0) {
                ASSERT_LE(c.start + c.length, length) << what;
            }
            // Stops the test at the first difference in depth, since after it the model and the
            // engine would no longer describe the same steps.
            ASSERT_EQ(input->GetUndoDepth(), int32_t(m.undo.size())) << what << " round " << round << " step " << step;
            ASSERT_EQ(input->GetRedoDepth(), int32_t(m.redo.size())) << what;
            (void)n;
        }
    }
}

} // namespace
