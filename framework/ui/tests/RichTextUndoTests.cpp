// Undo of the attributed-text engine: attribute snapshots, whole-text settings, the owner's frame steps,
// and random sequences of edits whose states come back step by step.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "framework/ui/tests/RichInputTestKit.h"
#include "framework/ui/text/ZTTextUndoRich.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using namespace richinput;

std::string Hex(const ZTData& d) { return testkit::Hex(d.GetBytes(), size_t(d.GetSize())); }

// Everything undo restores: the text, the eighteen run lists byte for byte (normalised), the settings that
// apply to the whole text with its font and colour, and the frame the owner holds.
struct State {
    // The selection is not part of a state, so tests that care where undo leaves it check it
    // apart, through Selection().
    std::string text;
    // Index 0 holds list 1: Capture numbers the lists from 1, and the printer below adds the 1
    // back.
    std::vector<std::string> runs;
    std::string settings;
    // Defaulted, so a member added to the struct joins the comparison by itself; it needs its own
    // place in the printer to show up in a failure message.
    bool operator==(const State&) const = default;
};

// googletest finds this operator by argument-dependent lookup and prints both states when a
// comparison fails. Lists with no bytes are left out to keep the message short.
std::ostream& operator<<(std::ostream& os, const State& s) {
    os << s.text << " | " << s.settings;
    for (size_t k = 0; k < s.runs.size(); ++k)
        if (!s.runs[k].empty()) os << " | " << k + 1 << ":" << s.runs[k];
    return os;
}

// One edit of a table row, at its selection.
struct TextEditRow {
    // Goes into the failure message after the caller's label, to tell which row of a table failed.
    const char* what;
    SRange selection;
    std::function<void(ZTRichTextInput&)> edit;
};

class RichUndo : public RichFixture {
protected:
    // The row's edit on the present state, then undo back to that state (where atStart checks more) and
    // redo to the state after the edit.
    void UndoAndRedoAll(const TextEditRow& row, const std::string& label, const std::function<void()>& atStart = {}) {
        // The records made while building the start are dropped here. Replacing the text does not
        // drop them, as RecordsOutlivingSetTextAreHeldToTheText shows, so without this the undo
        // loop below would run on past the row's own start.
        input->ResetUndo();
        const State before = Capture();
        input->SetSelection(row.selection);
        row.edit(*input);
        const State after = Capture();
        // Runs until nothing is left, so a row may record one step or several without saying how
        // many. A row that changed the state and recorded nothing still fails, because the state
        // then stays at the one after the edit.
        while (input->Undo()) {
        }
        // EXPECT, not ASSERT, so the redo half is still checked when the undo half fails.
        EXPECT_EQ(Capture(), before) << label << ", " << row.what;
        // Has to run between the two loops, while the text is back at its start; the redo loop
        // leaves that state again.
        if (atStart) atStart();
        while (input->Redo()) {
        }
        EXPECT_EQ(Capture(), after) << label << ", redoing " << row.what;
    }

    void SetUp() override {
        RichFixture::SetUp();
        // Plays the owner of the frame: the engine asks for the present position and value, and
        // the fixture answers from its own members. Returning 0 leaves the query unanswered, which
        // one test uses to see that no redo step appears.
        query = owner->ConnectSenderHandler(
            [this](ZTEvent& e) -> uint32_t {
                if (!answerQueries) return 0;
                e.GetParameters().SetPointValue(ZTRichTextInput::RichTextParamFramePosition, framePosition);
                e.GetParameters().SetInt64Value(ZTRichTextInput::RichTextParamFrameValue, frameValue);
                return 1;
            },
            ZTRichTextInput::RichTextFrameQuery.Get());
        // The other half of the owner: undo or redo of a frame step hands back a position and
        // value, which are stored in the same members the query reads. Capture prints these
        // members, so a frame step shows in a state like any other change.
        restore = owner->ConnectSenderHandler(
            [this](ZTEvent& e) -> uint32_t {
                int32_t value = 0;
                e.GetParameters().GetPointValue(ZTRichTextInput::RichTextParamFramePosition, framePosition);
                e.GetParameters().GetIntValue(ZTRichTextInput::RichTextParamFrameValue, value);
                // The value arrives as a 32-bit integer though the member has 64 bits; the values
                // used in these tests are small enough to fit.
                frameValue = value;
                ++restores;
                return 1;
            },
            ZTRichTextInput::RichTextFrameRestore.Get());
    }
    void TearDown() override {
        // Both handlers capture this fixture, so they are cut off before the base class takes down
        // what it set up.
        query.disconnect();
        restore.disconnect();
        RichFixture::TearDown();
    }

    State Capture() {
        State s;
        // Empty runs wait at the caret for the next typing (a deletion leaves them); undo does not promise
        // them back, so the lists are compared with them dropped and equal neighbours joined.
        ZTRichString r(*input->GetRichString());
        // Normalising works on a local copy. Done on the engine's own string it would alter the
        // very runs the test is watching.
        r.Normalize();
        s.text = texttest::Utf8(r.GetText());
        // The lists are numbered 1 to 18, and all are pushed even when empty, so position k - 1
        // means the same list in both states being compared.
        for (int32_t k = 1; k <= 18; ++k) s.runs.push_back(Hex(r.GetRunList(k)));
        ZTFont font;
        input->GetFont(font);
        ZTRGBColor color;
        input->GetTextColor(color);
        const auto edge = input->GetTextEdgeSize();
        char buf[512];
        // Numbers are compared as printed: a difference beyond the second or third decimal does
        // not count. Output past the buffer would be cut by snprintf, still terminated, and then
        // left out of the comparison, so a longer format needs a larger buffer.
        std::snprintf(buf, sizeof buf,
                      "font %s %.3f %d colour %u,%u,%u ls %.3f tcy %d ruby %.3f aa %d ft %d ta %d ahm %d edge %d %.2f "
                      "%.2f %u bg %d %u %u frame %d,%d/%lld",
                      texttest::Utf8(font.GetFaceName()).c_str(), font.GetSize(), font.GetStyle(), color.GetRed16(),
                      color.GetGreen16(), color.GetBlue16(), input->GetLineSpace(), input->GetTateChuYoko(),
                      input->GetRubyScale(), input->GetAntiAlias(), input->GetFrameType(), input->GetTextAlignment(),
                      input->GetAlternateHalfMetrics(), input->GetTextEdge(), edge.first, edge.second,
                      input->GetTextEdgeColor().GetRed16(), input->GetBackgroundMode(),
                      input->GetBackgroundColor().GetGreen16(), input->GetBackgroundOpacity().Get8(), framePosition.x,
                      framePosition.y, static_cast<long long>(frameValue));
        s.settings = buf;
        return s;
    }
    int32_t Length() { return input->GetRichString()->GetLength(); }
    SRange Selection() {
        SRange s;
        input->GetSelection(s);
        return s;
    }

    // Kept as members so that TearDown can disconnect them.
    boost::signals2::connection query, restore;
    bool answerQueries = true;
    // The frame as the owner holds it. Tests change it directly to play a move, and the restore
    // handler writes to it on undo and redo.
    SPoint framePosition{10, 20};
    int64_t frameValue = 7;
    int restores = 0;
};

// ---- Records ------------------------------------------------------------------------------------------------

TEST_F(RichUndo, RecordKindsAndEmptiness) {
    Set(u"abcdef");
    input->SetCharacterSpacingRun(SRange{1, 3}, 2, 2.5);
    // The caller owns the record that comes back, hence the unique_ptr. With an empty range,
    // argument 3 gives the plain base record of kind 0.
    std::unique_ptr<ZTTextUndo> plain(input->CreateAttributeUndo(SRange{2, 0}, 3));
    // typeid demands exactly the base class, where a dynamic_cast would also accept a derived
    // record.
    EXPECT_EQ(typeid(*plain), typeid(ZTTextUndo));
    EXPECT_EQ(plain->GetKind(), 0);
    // An empty range still gives a font record here, unlike argument 3 above. In the cases below
    // the kind is the argument plus 5: 20 gives 25, 21 gives 26, 0 gives 5 and 16 gives 21.
    std::unique_ptr<ZTTextUndo> font(input->CreateAttributeUndo(SRange{2, 0}, 20));
    ASSERT_NE(dynamic_cast<ZTTextUndoRichStringWithFont*>(font.get()), nullptr);
    EXPECT_EQ(font->GetKind(), 25);
    std::unique_ptr<ZTTextUndo> colour(input->CreateAttributeUndo(SRange{0, 6}, 21));
    EXPECT_EQ(colour->GetKind(), 26);
    EXPECT_NE(dynamic_cast<ZTTextUndoRichStringWithColor*>(colour.get()), nullptr);
    // A range is a start and a length, so {1,4} of "abcdef" takes the units 1 to 4, "bcde".
    std::unique_ptr<ZTTextUndo> all(input->CreateAttributeUndo(SRange{1, 4}, 0));
    EXPECT_EQ(all->GetKind(), 5);
    ZTString held;
    all->GetText(held);
    EXPECT_EQ(texttest::Utf8(held), "bcde");
    EXPECT_TRUE(all->IsEmpty()) << "attribute records are empty whatever they hold";
    std::unique_ptr<ZTTextUndo> spacing(input->CreateAttributeUndo(SRange{1, 4}, 16));
    EXPECT_EQ(spacing->GetKind(), 21);
    auto* rich = dynamic_cast<ZTTextUndoRichString*>(spacing.get());
    ASSERT_NE(rich, nullptr);
    // The spacing was set on {1,3}, inside the recorded {1,4}, so the record holds that one run.
    EXPECT_EQ(rich->Rich().CountRuns(16), 1);

    // For kind 0, either held text or a range with a length makes a record count as non-empty:
    // "xy" at {4,0} does, {4,0} alone does not, and {4,2} without text does.
    ZTTextUndoRichString text(SRange{4, 0});
    text.SetText(ZTString(u"xy"));
    EXPECT_FALSE(text.IsEmpty()) << "a kind-0 record holding text";
    ZTTextUndoRichString none(SRange{4, 0});
    EXPECT_TRUE(none.IsEmpty());
    none.SetRange(SRange{4, 2});
    EXPECT_FALSE(none.IsEmpty());
}

TEST_F(RichUndo, AttributeUndoChangesOnlyRunsInsideTheRangeAndSelectsIt) {
    Set(u"abcdefgh");
    // The run covers the whole text, so the 4.0 set on {2,3} cuts into its middle. Undo has to
    // give back 1.5 on units 2 to 4 and leave the rest as it was.
    input->SetCharacterSpacingRun(SRange{0, 8}, 2, 1.5);
    const State before = Capture();
    input->SetSelection(SRange{2, 3});
    input->SetCharacterSpacing(4.0);
    EXPECT_NE(Capture(), before);
    // Moves the selection away, so that the {2,3} expected after undo can have come only from the
    // record.
    input->SetSelection(SRange{0, 0});
    ASSERT_TRUE(input->Undo());
    EXPECT_EQ(Capture(), before);
    EXPECT_EQ(texttest::Range(Selection()), "{2,3}");
    ASSERT_TRUE(input->Redo());
    double spacing = 0;
    // Position 3 lies inside {2,3}, so it reads the redone 4.0 and not the 1.5 around it.
    ASSERT_TRUE(input->GetCharacterSpacingRun(3, spacing));
    EXPECT_EQ(spacing, 4.0);
    EXPECT_EQ(Length(), 8);
}

TEST_F(RichUndo, UndoingAReplacementBringsBackTheAttributedText) {
    Set(u"abcdefgh");
    // The underline on "cde" lies wholly inside the "bcdef" replaced below. Nothing of it survives
    // in the text, so undo must take it from the record.
    input->SetUnderlineRun(SRange{2, 3}, 2, 1);
    const State before = Capture();
    input->SetSelection(SRange{1, 5});
    input->InsertText(ZTString(u"Z"));
    EXPECT_EQ(Capture().text, "aZgh");
    ASSERT_TRUE(input->Undo());
    EXPECT_EQ(Capture(), before);
    EXPECT_EQ(texttest::Range(Selection()), "{1,5}");
}

// An attribute set while composing goes above the composition's record: however the composition then
// ends (emptied, committed, fixed, cancelled, composed on), undo walks back to the start through each step
// and redo forward to the end.
TEST_F(RichUndo, AnAttributeSetWhileComposingUndoesInItsPlace) {
    using End = std::function<void(ZTRichTextInput&)>;
    const std::pair<const char*, End> ends[] = {
        {"emptied", [](ZTRichTextInput& t) { t.UpdateComposition(ZTString(), ZTString(), SRange{0, 0}); t.CommitComposition(); }},
        {"committed as a result", [](ZTRichTextInput& t) { t.InsertResultString(ZTString(u"\u53EF"), SRange{0, 0}); }},
        {"fixed", [](ZTRichTextInput& t) { t.FixComposition(); }},
        {"cancelled", [](ZTRichTextInput& t) { t.CancelComposition(); }},
        {"composed on, then fixed",
         [](ZTRichTextInput& t) {
             // Replaces the one composed character by two before fixing, so the composition
             // changes length after the attribute was set.
             t.UpdateComposition(ZTString(u"\u304b\u306a"), ZTString(), SRange{2, 0});
             t.FixComposition();
         }},
    };
    const std::pair<const char*, std::function<void(ZTRichTextInput&)>> attributes[] = {
        {"an alignment", [](ZTRichTextInput& t) { t.SetParagraphAlignment(2); }},
        {"an underline before the composition",
         [](ZTRichTextInput& t) {
             // The composition replaced "de" at {3,2} by one character, which puts its end at 4.
             // The selection goes to the first two letters for the underline and then back to that
             // end, so the composition can go on from where it was.
             t.SetSelection(SRange{0, 2});
             t.SetUnderline(1);
             t.SetSelection(SRange{4, 0});
         }},
    };
    for (const auto& [attribute, set] : attributes) {
        for (const auto& [how, end] : ends) {
            Set(u"abcdefghij");
            // The order is the point of the row: compose, set the attribute, then end the
            // composition. The end therefore comes when the attribute's record is already in the
            // list.
            const TextEditRow row{how, {3, 2}, [&](ZTRichTextInput& t) {
                                      t.UpdateComposition(ZTString(u"\u304b"), ZTString(), SRange{1, 0});
                                      set(t);
                                      end(t);
                                  }};
            UndoAndRedoAll(row, attribute);
        }
    }
}

// A plain face clears the mixed-font runs it covers: undo brings them back with the character runs, on
// the whole text and on a part, and redo clears them again.
TEST_F(RichUndo, UndoingAFaceBringsBackTheMixedFonts) {
    // The second target cuts through both runs set below: units 1 to 3 share units 2 and 3 with
    // the mixed fonts on {2,4}, and units 1 and 2 with the character run on {0,3}.
    for (const SRange target : {SRange{0, 8}, SRange{1, 3}}) {
        Set(u"abcdefgh");
        input->ResetUndo();
        SRichCharacterAttributes mix;
        mix.SetFaceName(ZTString(u"Mix"));
        input->SetMixedFontRun(SRange{2, 4}, 2, mix);
        input->SetCharacterAttributesRun(SRange{0, 3}, 2, SizeRecord(20, 0x200));
        const State before = Capture();
        input->SetSelection(target);
        input->ApplyFontFace(ZTString(u"Plain"), nullptr);
        const State after = Capture();
        // Without this a face that changed nothing would pass the undo and redo checks.
        ASSERT_NE(after, before);
        ASSERT_TRUE(input->Undo());
        EXPECT_EQ(Capture(), before) << texttest::Range(target);
        ASSERT_TRUE(input->Redo());
        EXPECT_EQ(Capture(), after) << texttest::Range(target);
    }
}

// Text without any runs of its own, so what undo has to bring back comes from the text that was
// there.
ZTRichString Pasted(std::u16string_view text) {
    ZTRichString r;
    r.SetText(ZTString(text));
    return r;
}

const TextEditRow kGroupEdits[] = {
    {"BackSpace inside", {3, 0}, [](ZTRichTextInput& t) { t.Backspace(); }},
    {"two BackSpaces inside", {4, 0}, [](ZTRichTextInput& t) { t.Backspace(); t.Backspace(); }},
    {"Del inside", {3, 0}, [](ZTRichTextInput& t) { t.DeleteForward(); }},
    {"typing inside", {3, 0}, [](ZTRichTextInput& t) { t.TypeText(ZTString(u"xy")); }},
    {"typing over a part", {2, 2}, [](ZTRichTextInput& t) { t.TypeText(ZTString(u"x")); }},
    {"paste inside", {3, 0}, [](ZTRichTextInput& t) { t.InsertRichString(Pasted(u"xy")); }},
    {"paste over a part", {1, 3}, [](ZTRichTextInput& t) { t.InsertRichString(Pasted(u"x")); }},
    {"composition inside, committed", {3, 0},
     [](ZTRichTextInput& t) {
         // One composed character, with the caret behind it, turned into plain text inside the
         // group.
         t.UpdateComposition(ZTString(u"\u304b"), ZTString(), SRange{1, 0});
         t.CommitComposition();
     }},
    {"typing a break inside", {3, 0}, [](ZTRichTextInput& t) { t.TypeText(ZTString(u"\n")); }},
};

// A ruby or upright group edited inside comes back whole: one group that draws its reading once.
TEST_F(RichUndo, EditsInsideAGroupUndoToTheWholeGroup) {
    for (const int32_t kind : {ZTRichString::kRichRuby, ZTRichString::kTateChuYoko}) {
        for (const TextEditRow& row : kGroupEdits) {
            Set(u"abcdefgh");
            // The group covers "abcdef", so the places in the table, from 1 to 4, all fall inside
            // it, and "gh" stays outside.
            input->SetSelection(SRange{0, 6});
            if (kind == ZTRichString::kRichRuby) input->SetRichRubyText(ZTString(u"\u3088\u307f"));
            else input->MarkTateChuYoko(1);
            UndoAndRedoAll(row, "kind " + std::to_string(kind), [&] {
                // Counted on the live string. Capture works on a copy in which equal neighbours
                // are joined, so a group left in two equal halves could look whole there.
                EXPECT_EQ(input->GetRichString()->CountRuns(kind), 1) << "kind " << kind << ", " << row.what;
            });
        }
    }
}

const TextEditRow kParagraphEdits[] = {
    {"BackSpace at the break", {4, 0}, [](ZTRichTextInput& t) { t.Backspace(); }},
    {"Del at the break", {3, 0}, [](ZTRichTextInput& t) { t.DeleteForward(); }},
    {"BackSpaces across the break", {6, 0},
     [](ZTRichTextInput& t) {
         // The breaks stand at 3 and 7. From 6, four BackSpaces take "e", "d", the break and "c",
         // which leaves "abf" as the joined paragraph.
         for (int i = 0; i < 4; ++i) t.Backspace();
     }},
    {"Dels across the break", {2, 0},
     [](ZTRichTextInput& t) {
         // From 2, four Dels take "c", the break, "d" and "e": the same "abf" as above, reached
         // from the other side.
         for (int i = 0; i < 4; ++i) t.DeleteForward();
     }},
    {"typing over the break", {2, 3}, [](ZTRichTextInput& t) { t.TypeText(ZTString(u"x")); }},
    {"paste over the break", {2, 3}, [](ZTRichTextInput& t) { t.InsertRichString(Pasted(u"x")); }},
    {"paste of a break", {1, 0}, [](ZTRichTextInput& t) { t.InsertRichString(Pasted(u"x\ny")); }},
    {"typing at the start of a paragraph", {8, 0}, [](ZTRichTextInput& t) { t.TypeText(ZTString(u"x")); }},
    {"typing a break at a paragraph's end", {3, 0}, [](ZTRichTextInput& t) { t.TypeText(ZTString(u"\n")); }},
};

// A change that crosses a paragraph break gives each paragraph back its own alignment, settings and line
// spacing.
TEST_F(RichUndo, UndoingAJoinOfParagraphsKeepsEachParagraphsAttributes) {
    for (const int32_t kind : {ZTRichString::kParagraphAlignment, ZTRichString::kParagraphSettings,
                               ZTRichString::kParagraphLineSpacing}) {
        // Styling the first or the second paragraph tests both sides of the join, since the joined
        // paragraph can keep one set of attributes at most and undo must give the other back.
        for (const int32_t styled : {0, 1}) {
            for (const TextEditRow& row : kParagraphEdits) {
                Set(u"abc\ndef\nghi");
                // One paragraph of the first two styled, the third paragraph styled apart.
                input->SetSelection(SRange{styled == 0 ? 1 : 5, 0});
                if (kind == ZTRichString::kParagraphAlignment) input->SetParagraphAlignment(2);
                else if (kind == ZTRichString::kParagraphSettings) input->SetParagraphSettings(LineSpaceRecord(9.0));
                else input->SetParagraphLineSpacing(SRichParagraphLineSpacing{1, 4.0, 150.0});
                // Position 9 is in "ghi". Its alignment 1 differs from the 2 used above, so
                // attributes that slip from one paragraph to the next show up.
                input->SetSelection(SRange{9, 0});
                input->SetParagraphAlignment(1);
                UndoAndRedoAll(row, "kind " + std::to_string(kind) + ", paragraph " + std::to_string(styled + 1));
            }
        }
    }
}

// The text-edit table's start in the attributed engine: two equal ruby groups, an upright group, a centred
// paragraph, a paragraph with its own line spacing, character and mixed-font runs.
void SetTextEditStart(ZTRichTextInput& input) {
    // The settings below act on the selection, so each one is preceded by its own SetSelection;
    // the two calls that take a range do not need it. The text has to be set first, because the
    // positions count into it.
    input.SetText(ZTString(testkit::kTextEditStart));
    input.SetSelection(SRange{testkit::kGroupStart, testkit::kGroupLength});
    input.SetRichRubyText(ZTString(u"\u3088\u307f"));
    input.SetSelection(SRange{testkit::kTwinGroupStart, testkit::kTwinGroupLength});
    input.SetRichRubyText(ZTString(u"\u3088\u307f"));
    input.SetSelection(SRange{testkit::kUprightStart, testkit::kUprightLength});
    input.MarkTateChuYoko(1);
    input.SetSelection(SRange{5, 0});
    input.SetParagraphAlignment(2);
    input.SetSelection(SRange{14, 0});
    input.SetParagraphLineSpacing(SRichParagraphLineSpacing{1, 4.0, 150.0});
    SRichCharacterAttributes mix;
    mix.SetFaceName(ZTString(u"Mix"));
    input.SetMixedFontRun(SRange{13, 3}, 2, mix);
    input.SetCharacterAttributesRun(SRange{0, 6}, 2, SizeRecord(20, 0x200));
}

// Every row of the text-edit table: undo gives back the start unit for unit and run for run, redo the end.
TEST_F(RichUndo, EveryTextEditUndoesToTheStartAndRedoesToTheEnd) {
    for (const testkit::TextEditPlace& place : testkit::TextEditPlaces()) {
        for (const testkit::TextEditKind& kind : testkit::TextEdits()) {
            // Built anew for each pair of place and edit, so a failing pair does not spoil the
            // next one.
            SetTextEditStart(*input);
            const TextEditRow row{kind.what, SRange{place.start, place.length},
                                  [&](ZTRichTextInput& t) { ApplyTextEdit(t, kind.edit); }};
            UndoAndRedoAll(row, place.what);
        }
    }
}

TEST_F(RichUndo, WholeTextSettingsWithDropRepeatedUndo) {
    Set(u"abc");
    // The line space starts at 3.0. Two changes of the same kind and range fold into one record,
    // and the older one stays: a single undo goes from 8.0 past 5.0 back to 3.0, and redo returns
    // to 8.0.
    input->SetLineSpaceWithUndo(5.0);
    input->DropRepeatedUndo();
    EXPECT_EQ(input->GetUndoDepth(), 1);
    input->SetLineSpaceWithUndo(8.0);
    input->DropRepeatedUndo();
    EXPECT_EQ(input->GetUndoDepth(), 1);
    ASSERT_TRUE(input->Undo());
    EXPECT_EQ(input->GetLineSpace(), 3.0);
    ASSERT_TRUE(input->Redo());
    EXPECT_EQ(input->GetLineSpace(), 8.0);
    // Records apart by kind or by range stay.
    input->SetAntiAliasWithUndo(1);
    input->DropRepeatedUndo();
    EXPECT_EQ(input->GetUndoDepth(), 2);
    // Same kind as the record before, but the selection is now {1,1}, so it stays as a third step.
    // Below, {1,2} starts at the same place and differs in length alone, which is enough for a
    // fourth.
    input->SetSelection(SRange{1, 1});
    input->SetAntiAliasWithUndo(2);
    input->DropRepeatedUndo();
    EXPECT_EQ(input->GetUndoDepth(), 3);
    input->SetSelection(SRange{1, 2});
    input->SetAntiAliasWithUndo(3);
    input->DropRepeatedUndo();
    EXPECT_EQ(input->GetUndoDepth(), 4);
}

TEST_F(RichUndo, VerticalWithUndoOnlyWhenTheDirectionChanges) {
    Set(u"abc");
    // Sets the direction without recording a step, as the depth of 0 below shows. Asking for the
    // direction the text already has records nothing either.
    Vertical(true);
    input->SetVerticalWithUndo(true);
    EXPECT_EQ(input->GetUndoDepth(), 0);
    Vertical(false);
    input->SetVerticalWithUndo(true);
    ASSERT_EQ(input->GetUndoDepth(), 1);
    EXPECT_EQ(input->GetUndoAt(0)->GetKind(), 39);
    EXPECT_TRUE(input->IsVertical());
    ASSERT_TRUE(input->Undo());
    EXPECT_FALSE(input->IsVertical());
}

TEST_F(RichUndo, FrameMovesGoThroughTheOwner) {
    Set(u"abc");
    // The owner moved the frame from (10, 20) to (50, 60) and asks for the step.
    framePosition = SPoint{50, 60};
    frameValue = 9;
    // The record takes the old place, as the frame has already moved. The new one, (50, 60) with
    // 9, reaches the engine through the query handler, and it has to be asked before the restore
    // overwrites it, or redo could not return there.
    input->RecordMoveUndo(SPoint{10, 20}, 7);
    ASSERT_TRUE(input->Undo());
    EXPECT_EQ(framePosition.x, 10);
    EXPECT_EQ(frameValue, 7);
    ASSERT_EQ(input->GetRedoDepth(), 1);
    ASSERT_TRUE(input->Redo());
    EXPECT_EQ(framePosition.x, 50);
    EXPECT_EQ(frameValue, 9);

    // Undoing a resize restores the line spacing and font size too.
    input->RecordResizeUndo(SPoint{1, 2}, 3, 30.0, 6.0);
    ASSERT_TRUE(input->Undo());
    ZTFont font;
    input->GetFont(font);
    EXPECT_EQ(font.GetSize(), 30.0);
    EXPECT_EQ(input->GetLineSpace(), 6.0);
    EXPECT_EQ(framePosition.y, 2);

    // An owner that does not answer the query gives no redo step.
    answerQueries = false;
    input->RecordMoveUndo(SPoint{4, 4}, 1);
    // Read after recording, so whatever the new record does to the redo list is already counted
    // and the undo alone is measured.
    const int32_t redo = input->GetRedoDepth();
    ASSERT_TRUE(input->Undo());
    EXPECT_EQ(input->GetRedoDepth(), redo);
}

TEST_F(RichUndo, RecordsOutlivingSetTextAreHeldToTheText) {
    Set(u"abcdefgh");
    input->SetSelection(SRange{4, 4});
    input->SetCharacterSpacing(3.0);
    input->SetSelection(SRange{6, 2});
    input->InsertText(ZTString(u"xyz"));
    // The records were made for eight units or more, and now there are two. Their ranges, {4,4}
    // and the one at 6, lie past the end, so undo must fit them to the text.
    Set(u"ab");
    EXPECT_TRUE(input->Undo());
    EXPECT_TRUE(input->Undo());
    // The newer record replaced "gh"; put back behind "ab" it gives 4 units, and the spacing
    // record adds no text.
    EXPECT_LE(Length(), 5);
}

// ---- Random sequences ----------------------------------------------------------------------------------------

class RichUndoSequence : public RichUndo {
protected:
    // Needs a text of at least one unit, as the distribution has no valid range otherwise; Step
    // checks the length before calling. Both ends are drawn inside the text and both count: 5 and
    // 2 give {2,4}, units 2 to 5.
    SRange RandomRange(std::mt19937& rng) {
        const int32_t n = Length();
        std::uniform_int_distribution<int32_t> pick(0, n - 1);
        const int32_t a = pick(rng), b = pick(rng);
        return SRange{std::min(a, b), std::abs(a - b) + 1};
    }
    // One step that records exactly one undo record; false when none fits the present text.
    bool Step(std::mt19937& rng, std::string& what) {
        const int32_t n = Length();
        const int op = std::uniform_int_distribution<int>(0, 25)(rng);
        // These are the cases that draw a range unconditionally. The cases between them set
        // something for the whole text or check the length themselves.
        if (n < 2 && (op < 9 || op > 20)) return false;
        const char16_t letters[] = u"ab\u3042c d\nef";
        auto letter = [&] { return std::u16string(1, letters[std::uniform_int_distribution<int>(0, 9)(rng)]); };
        switch (op) {
        case 0: input->SetSelection(RandomRange(rng)); input->SetCharacterAttributes(SizeRecord(20, 0x200)); what = "attributes"; break;
        case 1: input->SetSelection(RandomRange(rng)); input->SetUnderline(int32_t(rng() % 2)); what = "underline"; break;
        case 2: input->SetSelection(RandomRange(rng)); input->SetCharacterSpacing(double(rng() % 3)); what = "spacing"; break;
        case 3: input->SetSelection(RandomRange(rng)); input->SetShortValue14(int32_t(1 + rng() % 2)); what = "thickening"; break;
        // One draw in three takes the whole text, which a random range over a longer text would
        // seldom hit.
        case 4: input->SetSelection(rng() % 3 ? RandomRange(rng) : SRange{0, n}); input->SetFontSize(12 + rng() % 9, 0x200); what = "size"; break;
        case 5: input->SetSelection(rng() % 3 ? RandomRange(rng) : SRange{0, n}); input->SetCharacterColor(ZTRGBColor(uint8_t(rng()), uint8_t(9), uint8_t(1))); what = "colour"; break;
        case 6: input->SetSelection(rng() % 3 ? RandomRange(rng) : SRange{0, n}); input->SetFontFace(ZTString(u"Other"), 1, 0); what = "face"; break;
        case 7: input->SetSelection(RandomRange(rng)); input->SetCharacterScaleHorizontal(150); what = "scale"; break;
        case 8: input->SetSelection(RandomRange(rng)); input->SetStrikeout(int32_t(rng() % 2)); what = "strikeout"; break;
        case 9: input->SetLineSpaceWithUndo(double(rng() % 10)); what = "line space"; break;
        case 10: input->SetTateChuYokoWithUndo(int32_t(rng() % 5)); what = "upright"; break;
        case 11: input->SetBackgroundColorWithUndo(ZTRGBColor(uint8_t(1), uint8_t(rng()), uint8_t(3))); what = "background"; break;
        case 12: input->SetTextEdgeSizeWithUndo({double(rng() % 4), 1.0}); what = "edge"; break;
        case 13: input->SetRubyScaleWithUndo(0.25 * double(1 + rng() % 3)); what = "ruby scale"; break;
        // Asks for the opposite direction, since asking for the present one would record nothing.
        case 14: input->SetVerticalWithUndo(!input->IsVertical()); what = "direction"; break;
        case 15: {
            // A run of typing is one step.
            input->SetSelection(n > 0 && rng() % 2 ? RandomRange(rng) : SRange{int32_t(rng() % (n + 1)), 0});
            for (int i = 0, k = 1 + int(rng() % 3); i < k; ++i) input->TypeText(ZTString(letter()));
            what = "typing";
            break;
        }
        case 16: {
            if (n < 1) return false;
            // The caret falls between 1 and n, so the first BackSpace has something to delete;
            // later ones may reach the start of the text.
            input->SetSelection(SRange{1 + int32_t(rng() % n), 0});
            for (int i = 0, k = 1 + int(rng() % 3); i < k; ++i) input->Backspace();
            what = "backspace";
            break;
        }
        case 17: {
            if (n < 1) return false;
            // The mirror of the case above: from 0 to n - 1 there is a unit after the caret for
            // the first Del.
            input->SetSelection(SRange{int32_t(rng() % n), 0});
            for (int i = 0, k = 1 + int(rng() % 3); i < k; ++i) input->DeleteForward();
            what = "del";
            break;
        }
        case 18: {
            // A paste of a piece of the text with its runs.
            if (n < 1) return false;
            ZTRichString piece;
            // The piece is copied out before the selection is replaced, so a paste over its own
            // source still inserts the old text and runs.
            piece.SetSubString(*input->GetRichString(), RandomRange(rng));
            input->SetSelection(rng() % 2 ? RandomRange(rng) : SRange{int32_t(rng() % (n + 1)), 0});
            input->InsertRichString(piece);
            what = "paste";
            break;
        }
        case 19: {
            input->SetSelection(n > 0 && rng() % 2 ? RandomRange(rng) : SRange{int32_t(rng() % (n + 1)), 0});
            // Two updates and the commit have to end up as one record, which the caller checks by
            // the depth.
            input->UpdateComposition(ZTString(u"\u304b"), ZTString(u"\x01\x01"), SRange{1, 0});
            input->UpdateComposition(ZTString(u"\u304b\u306a"), ZTString(u"\x02\x01"), SRange{2, 0});
            input->CommitComposition();
            what = "composition";
            break;
        }
        case 21: input->SetSelection(RandomRange(rng)); input->SetParagraphAlignment(int32_t(rng() % 3)); what = "alignment"; break;
        case 22: input->SetSelection(RandomRange(rng)); input->SetParagraphSettings(LineSpaceRecord(double(rng() % 3))); what = "paragraph settings"; break;
        case 23: input->SetSelection(RandomRange(rng)); input->SetParagraphLineSpacing(SRichParagraphLineSpacing{1, double(rng() % 3), 100.0}); what = "paragraph line spacing"; break;
        // Equal groups side by side, so that an edit or a paste between them could join them.
        case 24: input->SetSelection(RandomRange(rng)); input->SetRichRubyText(ZTString(rng() % 4 ? u"\u3088" : u"")); what = "ruby"; break;
        case 25: input->SetSelection(RandomRange(rng)); input->MarkTateChuYoko(int32_t(rng() % 3 ? 1 : 0)); what = "upright"; break;
        // Reached by 20, which has no case of its own. The old place is saved before the frame
        // moves, because the record takes where the frame was.
        default: {
            const SPoint old = framePosition;
            const int64_t oldValue = frameValue;
            framePosition = SPoint{int32_t(rng() % 100), int32_t(rng() % 100)};
            frameValue = int64_t(rng() % 50);
            input->RecordMoveUndo(old, int32_t(oldValue));
            what = "move";
            break;
        }
        }
        // Closes the run of typing. Without it the letters of the next step could join this step's
        // record, and the depth would not grow by one.
        input->EndTyping();
        return true;
    }
};

TEST_F(RichUndoSequence, UndoAndRedoWalkBackAndForthThroughTheStates) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        // A new engine for each seed starts with an empty undo list and without the settings of
        // the last seed, so all that SetUp gave the old one is set again here, the owner included,
        // which must answer the frame queries.
        input.reset(new TestRichInput);
        input->SetOwnerView(owner);
        input->SetSingleLine(0);
        input->SetFrame(SRect{0, 0, 400, 300});
        input->SetFont(texttest::TestFont());
        Set(u"abc defgh\nijk");
        input->SetCharacterSpacingRun(SRange{2, 5}, 2, 1.0);
        // The seed in the failure message repeats the sequence, with the same standard library:
        // the generator's numbers are fixed by the standard, those of the distributions are not.
        std::mt19937 rng(seed);
        // states[k] is the state after k recorded steps, and steps[k - 1] names the step that led
        // to it, so there is one state more than there are steps.
        std::vector<State> states{Capture()};
        std::vector<std::string> steps;
        while (states.size() < 160) {
            const int32_t depth = input->GetUndoDepth();
            std::string what;
            // A refused draw returns before touching the text, so drawing again is enough.
            if (!Step(rng, what)) continue;
            // A step may change nothing, such as setting a value that is already there. It may
            // then leave the depth alone, but the state must be the last one too.
            if (input->GetUndoDepth() == depth) {
                ASSERT_EQ(Capture(), states.back()) << "seed " << seed << ": " << what << " changed without a step";
                continue;
            }
            ASSERT_EQ(input->GetUndoDepth(), depth + 1) << "seed " << seed << ": " << what;
            states.push_back(Capture());
            steps.push_back(what);
        }
        // 160 states make this 159, so the undo list has to hold 159 steps without dropping the
        // oldest.
        const int32_t last = int32_t(states.size()) - 1;
        for (int32_t k = 1; k <= last; ++k) {
            ASSERT_TRUE(input->Undo());
            // The first undo, k = 1, must give states[158] by taking back steps[158]. ASSERT ends
            // the test at the first mismatch, as the states after it would mostly differ as well.
            ASSERT_EQ(Capture(), states[size_t(last - k)]) << "seed " << seed << ", undoing " << steps[size_t(last - k)];
        }
        // After as many undos as recorded steps nothing may be left over.
        EXPECT_FALSE(input->Undo());
        for (int32_t k = 1; k <= last; ++k) {
            ASSERT_TRUE(input->Redo());
            ASSERT_EQ(Capture(), states[size_t(k)]) << "seed " << seed << ", redoing " << steps[size_t(k - 1)];
        }
    }
}

} // namespace
