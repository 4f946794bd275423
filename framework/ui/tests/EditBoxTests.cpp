// The edit box under a recording root view: focus words, vertical centring, the property hooks, the
// geometry queries, the number readings and formats, the input method chosen on focus, the command link
// and the drawing of its frame.
#include <gtest/gtest.h>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "framework/ui/view/ZTVault.h"

using namespace Zantor;

namespace {

// Places a 200 by 30 edit box under the recording root, with a fixed test font so that line
// measures do not depend on a default font.
class EditBoxTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        box = Place(ZTEditBox::Create(), SRect{10, 10, 210, 40});
        const ZTFont font = texttest::TestFont();
        box->SetFont(&font);
    }
    // Gaining focus first makes the box the root's focus and then delivers the event. Losing it
    // delivers the event alone, so tests that need the root to forget the box also set root->focus
    // to null.
    void Focus(bool gained) {
        if (gained) box->SetFocus();
        ZTEvent event(gained ? KeyboardFocusGainedEvent : KeyboardFocusLostEvent);
        box->DispatchEvent(event);
    }
    static ZTEvent KeyDown(int32_t code, int32_t modifiers) {
        ZTKeyboardEventParameter p(KeyDownEvent);
        p.SetKeyCode(code);
        p.SetModifiers(modifiers);
        ZTEvent event;
        p.WriteTo(event);
        return event;
    }
    // The code is stored as a 64-bit integer because the box leaves a query with a narrower code
    // unanswered.
    static ZTEvent QueryEvent(int64_t code) {
        ZTEvent event(kEventEditBoxQuery);
        event.GetParameters().SetInt64Value(kParamEditBoxQueryCode, code);
        return event;
    }
    std::shared_ptr<ZTEditBox> box;
};

std::string Str(const ZTString& s) { return texttest::Utf8(s); }

// Puts the separator between entries, so an empty list gives an empty string and one entry stands
// alone.
std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += (out.empty() ? "" : "; ") + line;
    return out;
}

TEST_F(EditBoxTest, AFreshBoxIsASingleLineFieldThatTakesFocusKindsFourToSix) {
    ZTString name;
    box->GetClassName(name);
    EXPECT_EQ(Str(name), "ZTEditBox");
    EXPECT_EQ(box->GetMouseAcceptance(), 3u);
    // Kind n is bit n - 1 of the mask: 56 is 8 + 16 + 32, which is kinds 4, 5 and 6. The
    // multi-line value 57 adds bit 0 for kind 1.
    EXPECT_EQ(box->GetFocusAcceptance(), 56u);
    EXPECT_EQ(box->IsSingleLine(), 1u);
    EXPECT_EQ(box->GetInputKind(), 0);
    EXPECT_EQ(box->GetLineSpacing(), 3);
    // Starts at 7 so that the zeros below cannot be left over from the variable.
    ZTRational bound(7);
    EXPECT_EQ(box->GetMinimum(bound), ZTRational(0));
    EXPECT_EQ(box->GetMaximum(bound), ZTRational(0));
    EXPECT_FALSE(box->IsDispatcherLinked());
    box->SetSingleLine(0);
    EXPECT_EQ(box->GetFocusAcceptance(), 57u) << "a multi-line box also takes focus kind 1";
    box->SetSingleLine(1);
    EXPECT_EQ(box->GetFocusAcceptance(), 56u);
    // The text area equals the bounds minus the 2-pixel frame; text starts 5 pixels in.
    SRect area;
    box->GetTextInput().GetFrame(area);
    EXPECT_EQ(viewtest::Rect(area), viewtest::Rect(SRect{2, 2, 198, 28}));
}

TEST_F(EditBoxTest, ASingleLineIsCentredInTheAreaLessTheMargins) {
    // Height 30: the inner area is 30 - 2 * 2 - 2 * 3 = 20 high.
    ZTTextInput& input = box->GetTextInput();
    // The pitch is the letter height plus the line spacing. Taking the letter height out lets the
    // loop force an exact pitch whatever the font measures, with a negative spacing where needed.
    const int32_t letter = input.GetLinePitch() - input.GetLineSpacing();
    struct Row {
        int32_t pitch;
        int32_t y;
    };
    // The offset is half the free height, rounded down and not below 0. In the area of 20, a pitch
    // of 15 gives 5 / 2 = 2, 17 gives 1 and 6 gives 7, while 25 would give a negative offset and
    // is held at 0.
    for (const Row& row : {Row{15, 2}, Row{17, 1}, Row{20, 0}, Row{25, 0}, Row{6, 7}}) {
        input.SetLineSpacing(row.pitch - letter);
        input.UpdateLinePitch();
        ASSERT_EQ(input.GetLinePitch(), row.pitch);
        box->SetFrame(SRect{10, 10, 210, 40});
        // The frame set above has the same size as before, so the offset is recomputed by an
        // explicit call.
        box->UpdateTextOffset();
        SPoint offset;
        input.GetTextOffset(offset);
        EXPECT_EQ(offset.x, 0);
        EXPECT_EQ(offset.y, row.y) << "pitch " << row.pitch;
    }
    // The last row left an offset of 7, so the 0 read below shows that the switch to several lines
    // reset it by itself.
    box->SetSingleLine(0);
    SPoint offset;
    input.GetTextOffset(offset);
    EXPECT_EQ(offset.y, 0) << "a multi-line text starts at the top";
}

TEST_F(EditBoxTest, AnotherFontCentresTheLineAgain) {
    ZTTextInput& input = box->GetTextInput();
    for (int32_t points : {6, 15, 30}) {
        const ZTFont font(ZTString("QvTextFace"), points, 0);
        // No UpdateTextOffset follows, so setting the font alone has to measure the line again and
        // centre it.
        box->SetFont(&font);
        SSize inner;
        input.GetTextAreaSize(inner);
        SPoint offset;
        input.GetTextOffset(offset);
        // Computed from the measured pitch and area, since both depend on the font; the maximum
        // with 0 covers a line taller than the area.
        EXPECT_EQ(offset.y, std::max((inner.height - input.GetLinePitch()) / 2, 0)) << points << " points";
    }
}

TEST_F(EditBoxTest, AResizeMovesTheTextAreaAndLaysOutAgainOnlyWhenItsSizeChanged) {
    // A single line would not wrap, so the line count could not show that the text was laid out
    // again.
    box->SetSingleLine(0);
    SetEditBoxText(box, texttest::U(u"one two three four five six seven eight nine ten"));
    // Read before the resize from 200 to 100 pixels wide, as the baseline for the wrapped count.
    const int32_t lines = box->GetTextInput().GetLineCount();
    box->SetFrame(SRect{0, 0, 100, 80});
    SRect area;
    box->GetTextInput().GetFrame(area);
    EXPECT_EQ(viewtest::Rect(area), viewtest::Rect(SRect{2, 2, 98, 78}));
    EXPECT_GT(box->GetTextInput().GetLineCount(), lines) << "a narrower area wraps into more lines";
}

// Properties are set through the accessor functions and directly in the vault, and then read from
// the engine, so both ways must reach the same ZTTextInput.
TEST_F(EditBoxTest, ThePropertyHooksReachTheEngine) {
    // The text goes in first so that the range selected below lies inside "abc".
    SetEditBoxText(box, texttest::U(u"abc"));
    SetEditBoxAlignment(box, 2);
    SetEditBoxInputKind(box, 6);
    SetEditBoxMaxLength(box, 12);
    SetEditBoxSelection(box, SRange{1, 1});
    SetEditBoxInputMethodMode(box, 3);
    ZTTextInput& input = box->GetTextInput();
    EXPECT_EQ(Str(*input.GetTextRef()), "abc");
    EXPECT_EQ(input.GetAlignment(), 2);
    EXPECT_EQ(input.GetInputKind(), 6);
    EXPECT_EQ(input.GetMaxLength(), 12);
    SRange selection;
    input.GetSelection(selection);
    EXPECT_EQ(texttest::Range(selection), "{1,1}");
    EXPECT_EQ(GetEditBoxInputKind(box), 6);
    EXPECT_EQ(GetEditBoxInputMethodMode(box), 3u);
    ZTVault& vault = box->GetVault();
    // Read back in the property's own type; a wrong type reads as absent.
    int32_t alignment = 0;
    EXPECT_EQ(vault.GetIntValue(kPropertyEditBoxAlignment, alignment), 1);
    EXPECT_EQ(alignment, 2);
    uint32_t wrongType = 9;
    // The alignment is stored as a signed integer, so an unsigned read finds nothing and answers
    // 0.
    EXPECT_EQ(vault.GetUIntValue(kPropertyEditBoxAlignment, wrongType), 0);
    SRange range;
    EXPECT_TRUE(GetViewRange(box, kPropertyEditBoxSelection, range));
    EXPECT_EQ(texttest::Range(range), "{1,1}");
    ZTRGBColor color(uint8_t(1), uint8_t(2), uint8_t(3));
    vault.SetRGBColorValue(kPropertyEditBoxTextColor, color);
    ZTRGBColor stored;
    input.GetTextColor(stored);
    EXPECT_EQ(controltest::Color(stored), "1 2 3");
    // The bounds are exact fractions, so 9/2 must come back as 9/2 and not as a rounded number.
    vault.SetTyped(kPropertyEditBoxMinimum, ZTRational(-4));
    vault.SetTyped(kPropertyEditBoxMaximum, ZTRational(9, 2));
    ZTRational minimum, maximum;
    EXPECT_TRUE(GetEditBoxMinimum(box, minimum));
    EXPECT_TRUE(GetEditBoxMaximum(box, maximum));
    EXPECT_EQ(minimum, ZTRational(-4));
    EXPECT_EQ(maximum, ZTRational(9, 2));
    // A value whose type differs from the property's is ignored; an unknown identifier stays in the vault.
    vault.SetUIntValue(kPropertyEditBoxAlignment, 1);
    // Still the 2 set at the start: the unsigned 1 did not reach the engine.
    EXPECT_EQ(input.GetAlignment(), 2);
    // An identifier that is none of the box's properties, to show that the hooks let foreign
    // values through to the store.
    ZTIdentifier other;
    vault.SetUIntValue(other, 77);
    uint32_t value = 0;
    EXPECT_EQ(vault.GetUIntValue(other, value), 1);
    EXPECT_EQ(value, 77u);
    SetEditBoxSingleLine(box, 0);
    EXPECT_EQ(IsEditBoxSingleLine(box), 0u);
    EXPECT_EQ(box->GetFocusAcceptance() & 1u, 1u);
}

// The output variables start with values that differ from the defaults, so each check shows that
// the accessor overwrote them even when it answers false.
TEST_F(EditBoxTest, AccessorsOnAnotherViewUseItsOwnStoreOrAnswerTheDefaults) {
    auto text = Place(ZTStaticText::Create(), SRect{0, 0, 50, 20}, 3);
    ZTRational out(5);
    EXPECT_FALSE(GetEditBoxMinimum(text, out));
    EXPECT_EQ(out, ZTRational(0));
    EXPECT_FALSE(SetEditBoxMaximum(text, ZTRational(3)));
    EXPECT_EQ(GetEditBoxLineHeight(text), 0);
    SSize size{4, 4};
    EXPECT_FALSE(GetEditBoxContentSize(text, size));
    EXPECT_EQ(size.width, 0);
    // A marker address that is not dereferenced; the accessor has to replace it with null for a
    // view that is no edit box.
    ZTTextInput* input = reinterpret_cast<ZTTextInput*>(1);
    EXPECT_FALSE(GetEditBoxTextInput(text, input));
    EXPECT_EQ(input, nullptr);
    EXPECT_EQ(GetEditBoxInputMethodMode(text), 1u);
    SetEditBoxInputKind(text, 4);
    EXPECT_EQ(GetEditBoxInputKind(text), 4) << "stored in the static text's own store";
    ZTString s = texttest::U(u"x");
    // A null view is answered with false, and the string passed in comes back empty.
    EXPECT_FALSE(GetEditBoxText(nullptr, s));
    EXPECT_EQ(s.GetLength(), 0);
    int64_t integer = 9;
    // Unlike the accessors above, the integer reading succeeds on a foreign view and gives 0.
    EXPECT_TRUE(GetEditBoxInteger(text, integer));
    EXPECT_EQ(integer, 0);
    EXPECT_TRUE(GetEditBoxTextInput(box, input));
    EXPECT_EQ(input, &box->GetTextInput());
}

TEST_F(EditBoxTest, QueryCodesOneToSixAreAnsweredAndOthersPassOn) {
    box->SetSingleLine(0);
    box->SetFrame(SRect{10, 10, 110, 50});
    SetEditBoxText(box, texttest::U(u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8"));
    ZTTextInput& input = box->GetTextInput();
    EXPECT_EQ(GetEditBoxLineHeight(box), input.GetLinePitch());
    SSize content, inner, expected;
    EXPECT_TRUE(GetEditBoxContentSize(box, content));
    input.GetContentSize(expected);
    EXPECT_EQ(content.height, expected.height);
    EXPECT_GT(content.height, 40);
    EXPECT_TRUE(GetEditBoxVisibleSize(box, inner));
    // The frame takes 2 pixels and the margin 3 on either side, so 100 by 40 leaves 90 by 30.
    EXPECT_EQ(inner.width, 100 - 4 - 6);
    EXPECT_EQ(inner.height, 40 - 4 - 6);
    // Cleared here so that an entry found below can come from the scroll alone.
    root->invalidated.clear();
    SetEditBoxScrollOffset(box, SPoint{0, 30});
    SPoint offset;
    EXPECT_TRUE(GetEditBoxScrollOffset(box, offset));
    EXPECT_EQ(offset.y, 30);
    EXPECT_FALSE(root->invalidated.empty()) << "code 5 redraws";
    ZTEvent composing = QueryEvent(6);
    EXPECT_EQ(box->DispatchEvent(composing), 1u);
    // Starts at 9 so that the 0 read next must have been written by the box.
    uint32_t flag = 9;
    EXPECT_EQ(composing.GetParameters().GetUIntValue(kParamEditBoxQueryValue, flag), 1);
    EXPECT_EQ(flag, 0u);
    // Only the code's lower 32 bits count.
    ZTEvent high = QueryEvent((int64_t(1) << 32) | 1);
    EXPECT_EQ(box->DispatchEvent(high), 1u);
    ZTEvent seven = QueryEvent(7);
    // An unknown code returns 0 and leaves the event without a value, so another handler can still
    // take it.
    EXPECT_EQ(box->DispatchEvent(seven), 0u);
    EXPECT_FALSE(seven.GetParameters().Contains(kParamEditBoxQueryValue));
    ZTEvent narrow(kEventEditBoxQuery);
    narrow.GetParameters().SetUnsignedValue(kParamEditBoxQueryCode, 1);
    EXPECT_EQ(box->DispatchEvent(narrow), 0u) << "a code that is not 64-bit is not answered";
}

TEST_F(EditBoxTest, IntegerReadingsTruncateAndClampMaximumFirst) {
    struct Row {
        const char16_t* text;
        int64_t minimum, maximum;
        int64_t expected;
    };
    // Fractions are cut toward zero, so -3.7 reads as -3, and a text that is no number, "1,000"
    // included, counts as 0. With the bounds crossed, "12.9" between 5 and 1 goes from 12 down to
    // 1 and then up to 5: the minimum is applied last and wins.
    const Row rows[] = {
        {u"12.9", -10, 100, 12}, {u"-3.7", -10, 100, -3}, {u"abc", -10, 100, 0}, {u"250", -10, 100, 100},
        {u"12.9", 5, 1, 5},      {u"77", 0, 0, 0},        {u"1,000", -5, 5, 0}, {u"-12.5", -5, 5, -5},
        {u"3.75", -5, 5, 3},     {u"5", 10, 2, 10},
    };
    for (const Row& row : rows) {
        SetEditBoxText(box, texttest::U(row.text));
        SetEditBoxMinimum(box, ZTRational(row.minimum));
        SetEditBoxMaximum(box, ZTRational(row.maximum));
        // No row expects -1, so a reading that was not written would show.
        int64_t viaAccessor = -1;
        EXPECT_TRUE(GetEditBoxInteger(box, viaAccessor));
        EXPECT_EQ(viaAccessor, row.expected) << Str(texttest::U(row.text));
        EXPECT_EQ(box->GetIntegerValue(), row.expected) << Str(texttest::U(row.text));
    }
}

TEST_F(EditBoxTest, ValueReadingsAreExactAndClampMinimumFirst) {
    struct Row {
        const char16_t* text;
        int64_t minimum, maximum;
        bool parses;
        ZTRational expected;
    };
    // Here the maximum is applied last: "5" between 10 and 2 first rises to 10 and then falls to
    // 2, where the integer reading gives 10. Fullwidth digits, the minus sign U+2212 and blanks at
    // the ends are accepted, a blank between digits is not, and a lone point reads as 0.
    const Row rows[] = {
        {u"-12.5", -5, 5, true, ZTRational(-5)},
        {u"3.75", -5, 5, true, ZTRational(15, 4)},
        {u"1,000", -5, 5, false, ZTRational(99)},
        {u"\uFF11\uFF12\uFF0E\uFF15", 0, 100, true, ZTRational(25, 2)},
        {u"1 2", 0, 100, false, ZTRational(99)},
        {u"5", 10, 2, true, ZTRational(2)},
        {u" \u221212.50\u3000", -100, 100, true, ZTRational(-25, 2)},
        {u".", -1, 1, true, ZTRational(0)},
        {u"", -1, 1, false, ZTRational(99)},
    };
    for (const Row& row : rows) {
        SetEditBoxText(box, texttest::U(row.text));
        SetEditBoxMinimum(box, ZTRational(row.minimum));
        SetEditBoxMaximum(box, ZTRational(row.maximum));
        // A text that does not parse leaves the output alone, so 99 is what the failing rows
        // expect.
        ZTRational value(99);
        EXPECT_EQ(GetEditBoxValue(box, value), row.parses) << Str(texttest::U(row.text));
        EXPECT_EQ(value, row.expected) << Str(texttest::U(row.text));
    }
}

TEST_F(EditBoxTest, NumbersAreWrittenForTheInputKind) {
    // The range holds all the values below, so none of the texts is the result of clamping.
    SetEditBoxMinimum(box, ZTRational(-10));
    SetEditBoxMaximum(box, ZTRational(10));
    struct Row {
        int32_t kind;
        ZTRational value;
        const char* text;
    };
    // Kinds 3 and 4 write two decimals and kinds 0 and 1 cut toward zero, so 19/2 becomes 9 and
    // -5/2 becomes -2. The tie 1/8 = 0.125 goes to the even digit, 0.12.
    const Row rows[] = {{3, ZTRational(7, 3), "2.33"}, {3, ZTRational(5, 2), "2.50"}, {4, ZTRational(1, 8), "0.12"},
                        {1, ZTRational(5, 2), "2"},    {1, ZTRational(-5, 2), "-2"}, {0, ZTRational(19, 2), "9"}};
    for (const Row& row : rows) {
        SetEditBoxInputKind(box, row.kind);
        SetEditBoxValue(box, row.value);
        EXPECT_EQ(Str(box->GetTextRef()), row.text) << "kind " << row.kind;
    }
}

TEST_F(EditBoxTest, IntegersAreWrittenAndReadInFullSixtyFourBits) {
    // The low 32 bits of five billion are 705032704: the whole value is written and read back.
    auto field = Place(ZTEditBox::Create(), SRect{0, 50, 100, 70}, 5);
    SetEditBoxInputKind(field, 1);
    // The bounds are opened to the full 64-bit range because a fresh box has 0 for both, which
    // would clamp the readings to 0.
    SetEditBoxMinimum(field, ZTRational(INT64_MIN));
    SetEditBoxMaximum(field, ZTRational(INT64_MAX));
    for (int64_t value : {int64_t(5000000000), int64_t(-5000000000), INT64_MAX, INT64_MIN + 1}) {
        SetEditBoxInteger(field, value);
        EXPECT_EQ(Str(field->GetTextRef()), std::to_string(value));
        int64_t read = 0;
        GetEditBoxInteger(field, read);
        EXPECT_EQ(read, value);
        EXPECT_EQ(field->GetIntegerValue(), value);
    }
    // Replacing is a separate path from setting, so the wide value is checked there as well.
    ReplaceEditBoxInteger(field, int64_t(-5000000000));
    EXPECT_EQ(Str(field->GetTextRef()), "-5000000000");
    ZTRational exact;
    EXPECT_TRUE(GetEditBoxValue(field, exact));
    EXPECT_EQ(exact, ZTRational(int64_t(-5000000000)));
}

TEST_F(EditBoxTest, ReplacingIsOneUndoableEditAndRefusedWhenReadOnly) {
    SetEditBoxText(box, texttest::U(u"old"));
    SetEditBoxInputKind(box, 1);
    ReplaceEditBoxText(box, texttest::U(u"new text"));
    EXPECT_EQ(Str(box->GetTextRef()), "new text") << "the kind's character filter is not applied";
    EXPECT_TRUE(box->CanUndo());
    // One undo must bring back the whole old text, which shows that removing "old" and inserting
    // the new text were recorded together.
    EXPECT_TRUE(box->Undo());
    EXPECT_EQ(Str(box->GetTextRef()), "old");
    // Kind 10 refuses edits. The replacement below leaves "12" in place, yet the selection it made
    // over both characters remains.
    SetEditBoxInputKind(box, 10);
    SetEditBoxText(box, texttest::U(u"12"));
    ReplaceEditBoxValue(box, ZTRational(3));
    EXPECT_EQ(Str(box->GetTextRef()), "12");
    SRange selection;
    EXPECT_EQ(texttest::Range(box->GetSelection(selection)), "{0,2}") << "the whole text ends up selected";
    // The box still has its initial bounds of 0 and 0, and they do not clamp the written 3.
    SetEditBoxValue(box, ZTRational(3));
    EXPECT_EQ(Str(box->GetTextRef()), "3") << "setting by code is not refused";
}

TEST_F(EditBoxTest, FocusChoosesTheInputMethodByModeAndKind) {
    struct Row {
        uint32_t mode;  // 0: none stored
        int32_t kind;
        const char* call;  // "" leaves the input method alone
    };
    // Mode 1 decides by kind: 0 and 6 open the input method, 1, 3, 4, 7 and 8 close it, and 5, 9
    // and 10 leave it alone. With no mode stored, kind 0 opens it. Mode 2 opens it even for the
    // numeric kind 2, mode 3 closes it and mode 4 does nothing.
    const Row rows[] = {
        {0, 0, "SetInputMethodOpen 1"}, {1, 6, "SetInputMethodOpen 1"}, {1, 1, "SetInputMethodOpen 0"},
        {1, 3, "SetInputMethodOpen 0"}, {1, 4, "SetInputMethodOpen 0"}, {1, 7, "SetInputMethodOpen 0"},
        {1, 8, "SetInputMethodOpen 0"}, {1, 9, ""},                     {1, 5, ""},
        {1, 10, ""},                    {2, 2, "SetInputMethodOpen 1"}, {3, 0, "SetInputMethodOpen 0"},
        {4, 0, ""},
    };
    for (const Row& row : rows) {
        // A new field for each row, because a stored mode would otherwise carry over into rows
        // meant to test another one.
        auto field = Place(ZTEditBox::Create(), SRect{0, 50, 100, 70}, 5);
        if (row.mode) SetEditBoxInputMethodMode(field, row.mode);
        SetEditBoxInputKind(field, row.kind);
        // Cleared after the field is configured, so that the calls found below come from gaining
        // focus.
        root->calls.clear();
        field->SetFocus();
        ZTEvent gained(KeyboardFocusGainedEvent);
        field->DispatchEvent(gained);
        // Stays empty when no such call was recorded, which is how rows with "" pass.
        std::string call;
        for (const auto& line : root->calls)
            if (line.rfind("SetInputMethodOpen", 0) == 0) call = line;
        EXPECT_EQ(call, row.call) << "mode " << row.mode << " kind " << row.kind;
        ZTEvent lost(KeyboardFocusLostEvent);
        field->DispatchEvent(lost);
        // Taken out of the root so that the next row's field does not share the tree with this
        // one.
        field->RemoveFromParent();
    }
}

TEST_F(EditBoxTest, TheDispatcherLeadsTheChainOnlyWhileFocusedInAnActiveWindow) {
    Focus(true);
    EXPECT_TRUE(box->IsDispatcherLinked());
    root->windowActive = false;
    // The flag alone changes nothing; the box reconsiders its link when it is notified.
    root->NotifyActivationChanged();
    EXPECT_FALSE(box->IsDispatcherLinked()) << "a deactivated window unlinks it";
    root->windowActive = true;
    root->NotifyActivationChanged();
    EXPECT_TRUE(box->IsDispatcherLinked());
    Focus(false);
    root->focus = nullptr;
    // The window is active again at this point, so it is the missing focus that must keep the
    // dispatcher unlinked.
    root->NotifyActivationChanged();
    EXPECT_FALSE(box->IsDispatcherLinked());
}

TEST_F(EditBoxTest, CommandsThroughTheChainAreAnsweredAndRunByTheFocusedBox) {
    SetEditBoxText(box, texttest::U(u"hello"));
    Focus(true);
    ASSERT_TRUE(box->IsDispatcherLinked());
    auto query = [](uint32_t command) {
        ZTCommandEventParameter p;
        p.SetCommand(command);
        ZTEvent event;
        p.WriteTo(event);
        // The kind is set after WriteTo, which fills the event from a payload built without a
        // kind.
        event.SetKind(CommandQueryEvent);
        DispatchCommandEvent(event);
        return ZTCommandEventParameter(event).GetEnabled();
    };
    EXPECT_EQ(query(SelectAllCommand), 1);
    // Setting the text by code is not an undoable edit, so there is nothing to undo until the
    // clear command has run.
    EXPECT_EQ(query(UndoCommand), 0);
    EXPECT_EQ(ExecuteCommand(ClearCommand, 0), 1) << "the whole text was selected on focus";
    EXPECT_EQ(Str(box->GetTextRef()), "");
    EXPECT_EQ(query(UndoCommand), 1);
    ExecuteCommand(UndoCommand, 0);
    EXPECT_EQ(Str(box->GetTextRef()), "hello");
    Focus(false);
    root->focus = nullptr;
    root->NotifyActivationChanged();
    // The chain no longer leads to this box, so the text restored by the undo must survive the
    // command.
    ExecuteCommand(ClearCommand, 0);
    EXPECT_EQ(Str(box->GetTextRef()), "hello") << "an unfocused box takes no command";
}

TEST_F(EditBoxTest, ShortcutKeysStayWithTheBoxWhenItWouldTypeThem) {
    struct Row {
        int32_t kind;
        int32_t code;
        int32_t modifiers;
        bool allows;
    };
    // False means the box keeps the key. Kind 1 lets letters go but keeps digits and "-", kinds 3
    // and 4 keep ".", and kind 2 lets "-" go. Codes 37, 93, 96 and 119 have no character in the
    // layout below, so their answers rest on the key code itself.
    const Row rows[] = {
        {0, 1, 0, false},   {0, 1, 2, false},  {0, 1, 4, true},   {0, 1, 1, true},   {0, 93, 0, false},
        {0, 119, 2, false}, {0, 119, 4, true}, {0, 37, 0, true},  {1, 1, 0, true},   {1, 27, 0, false},
        {1, 80, 0, false},  {3, 89, 0, false}, {4, 89, 0, false}, {2, 80, 0, true},
        {2, 96, 0, false},
    };
    // The keyboard layout: letters, digits, "-" and ".".
    const SPlatformServices saved = GetPlatformServices();
    // A copy with one function replaced, so the other platform services go on working during the
    // test.
    SPlatformServices keys = saved;
    keys.mapKeyToCharacter = [](uint32_t code) -> uint32_t {
        // Codes 1 to 26 give A to Z and 27 to 36 give 0 to 9, so 27 is "0". A result of 0 means
        // the key types no character.
        if (code >= 1 && code <= 26) return u'A' + code - 1;
        if (code >= 27 && code <= 36) return u'0' + code - 27;
        return code == 80 ? u'-' : code == 89 ? u'.' : 0;
    };
    SetPlatformServices(keys);
    for (const Row& row : rows) {
        SetEditBoxInputKind(box, row.kind);
        ZTEvent key = KeyDown(row.code, row.modifiers);
        EXPECT_EQ(box->AllowsFocusNavigation(key), row.allows)
            << "kind " << row.kind << " key " << row.code << " modifiers " << row.modifiers;
    }
    ZTEvent up(KeyUpEvent);
    EXPECT_TRUE(box->AllowsFocusNavigation(up)) << "anything but a key-down";
    // The services are shared beyond this test. The checks above are EXPECTs, which do not leave
    // the function on a failure, so the restore is still reached.
    SetPlatformServices(saved);
}

TEST_F(EditBoxTest, TheFrameIsDrawnOverTheEditOrTheDisabledBackground) {
    CreateApplicationColors();
    // A colour chosen to stand out, so that "7 8 9" in the output can be traced to entry 14. The
    // table has to be created before an entry can be set.
    ZTApplicationColor::SetColor(14, ZTRGBColor(uint8_t(7), uint8_t(8), uint8_t(9)));
    box->SetFrame(SRect{10, 10, 110, 30});
    auto frameCalls = [&](int32_t flags) {
        std::vector<std::string> out;
        // Keeps the fills that start at the box's corner and the bevels, and drops other drawing
        // such as text. The order of calls is kept, so the expected strings also check that the
        // bevel comes after the background.
        for (const auto& call : DrawCalls(*box, flags))
            if (call.rfind("F 0 0", 0) == 0 || call.rfind("Bevel", 0) == 0) out.push_back(call);
        return Join(out);
    };
    // The expected colours are read from the table instead of being written out, so the test
    // checks which entry is used and not its value.
    const std::string entry11 = controltest::Color(controltest::Entry(11));
    const std::string entry5 = controltest::Color(controltest::Entry(5));
    const std::string entry16 = controltest::Color(controltest::Entry(16));
    EXPECT_EQ(frameCalls(1), "F 0 0 100 20 " + entry11 + " 255; Bevel 0 0 100 20 1 0 " + entry5 + " 255");
    EXPECT_EQ(frameCalls(1 | ZTTextInput::kDrawFocused),
              "F 0 0 100 20 " + entry11 + " 255; Bevel 0 0 100 20 1 0 " + entry16 + " 255");
    box->SetEnabled(false);
    EXPECT_EQ(frameCalls(1), "F 0 0 100 20 7 8 9 255; Bevel 0 0 100 20 1 0 " + entry5 + " 255");
    box->SetEnabled(true);
    // Kind 10 draws the disabled background although the box is enabled again, which the 7 8 9
    // below confirms.
    SetEditBoxInputKind(box, 10);
    EXPECT_EQ(frameCalls(1), "F 0 0 100 20 7 8 9 255; Bevel 0 0 100 20 1 0 " + entry5 + " 255");
    DestroyApplicationColors();
    // With no graphic context, nothing gets drawn and nothing fails.
    ZTEvent bare(DrawEvent);
    EXPECT_NO_THROW(box->DrawFrame(bare));
}

} // namespace
