// The plain text engine's data model, life cycle and editing: settings, the change sequence in order,
// deletions by character, caret movement, keys, commands with the clipboard and the input-kind filters.
#include <gtest/gtest.h>

#include "framework/app/ZTClipboard.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/ui/tests/TextInputTestKit.h"

namespace {

using namespace Zantor;
using texttest::EngineFixture;
using texttest::Range;
using texttest::U;

// ---- Data model and life cycle ----

TEST(TextInputModel, ANewEngineHasOneEmptyLineAndNoOwner) {
    // Outside the fixture a test makes the identifier registry itself, before it builds an engine.
    ZTIdentifierRegistry::Create();
    ZTTextInput input;
    EXPECT_EQ(input.GetLineCount(), 1);
    SRange s;
    input.GetSelection(s);
    EXPECT_EQ(s, (SRange{0, 0}));
    EXPECT_EQ(input.IsSingleLine(), 1);
    EXPECT_FALSE(input.GetOwnerView());
    // Owner services without an owner do nothing and give empty rectangles.
    input.InvalidateAll();
    input.NotifyTextChanged();
    SRect caret;
    input.GetCaretRect(caret);
    EXPECT_EQ(caret, (SRect{0, 0, 0, 0}));
    ZTFont measuring;
    EXPECT_EQ(input.GetMeasuringFont(measuring), 1.0);
    // Editing does not depend on an owner: there is nobody to notify, yet the text still goes in.
    EXPECT_TRUE(input.TypeText(U(u"ab")));
}

TEST(TextInputModel, SelectionIsClampedToTheText) {
    ZTIdentifierRegistry::Create();
    ZTTextInput input;
    input.SetText(U(u"abcdefgh"));
    // The start is brought into 0 to 8 and the length is then cut to what is left, so {5, 10}
    // keeps 8 - 5 = 3 units. For {-3, 2} the start moves to 0 and the length stays 2, which moves
    // the end as well. A negative length becomes 0.
    const std::pair<SRange, SRange> cases[] = {
        {{5, 10}, {5, 3}}, {{12, 0}, {8, 0}}, {{-3, 2}, {0, 2}}, {{2, -1}, {2, 0}}, {{0, 8}, {0, 8}}};
    for (const auto& [given, stored] : cases) {
        input.SetSelection(given);
        SRange s;
        input.GetSelection(s);
        EXPECT_EQ(s, stored) << Range(given);
    }
}

TEST(TextInputModel, CharacterCountAndDisplayUnits) {
    ZTIdentifierRegistry::Create();
    ZTTextInput input;
    const char16_t units[] = {u'a', 0x0D, 0x0A, u'b', 0xD840, 0xDC00};
    input.SetText(ZTString(units, 6));
    // Six units give three characters: a, b and the surrogate pair as one, while the CR LF adds
    // nothing.
    EXPECT_EQ(input.GetCharacterCount(), 3);
    input.SetText(U(u"abc"));
    input.SetInputKind(ZTTextInput::kPassword);
    // GetDisplayUnits gives a bare pointer, so the test supplies the length. The mask belongs to
    // the display alone: the letters are back as soon as the kind changes.
    EXPECT_EQ(std::u16string_view(input.GetDisplayUnits(), 3), u"***");
    input.SetInputKind(ZTTextInput::kFreeText);
    EXPECT_EQ(std::u16string_view(input.GetDisplayUnits(), 3), u"abc");
}

TEST(TextInputModel, SetTextReplacesReadOnlyTextAndKeepsTheStacks) {
    ZTIdentifierRegistry::Create();
    ZTTextInput input;
    input.TypeText(U(u"xy"));
    input.SetInputKind(ZTTextInput::kReadOnly);
    input.SetText(U(u"fixed"));
    ZTString t;
    input.GetText(t);
    EXPECT_EQ(t.GetView(), u"fixed");
    // The one record comes from typing "xy"; SetText neither adds a record nor drops the old one.
    EXPECT_EQ(input.GetUndoDepth(), 1);
    EXPECT_FALSE(input.TypeText(U(u"z")));
    // The record is still on the stack, but a read-only input does not offer it, since undoing
    // would change the text.
    EXPECT_FALSE(input.CanUndo());
}

// Counts the records a stack deletes.
class CountedRecord : public ZTTextUndo {
public:
    // The empty range only satisfies the base class; these records are pushed and deleted but not
    // applied.
    CountedRecord(int& deleted) : ZTTextUndo(SRange{0, 0}), deleted_(deleted) {}
    ~CountedRecord() override { ++deleted_; }

private:
    int& deleted_;
};

TEST(TextInputModel, DestroyingTheEngineDeletesEveryRecordOnce) {
    ZTIdentifierRegistry::Create();
    // The counter is declared outside the inner block because the records raise it while the
    // engine is being destroyed.
    int deleted = 0;
    {
        ZTTextInput input;
        // The stacks take over these raw pointers. Nothing in the test deletes them, so a total
        // below 3 would mean that a record leaked.
        input.PushUndo(new CountedRecord(deleted));
        input.PushUndo(new CountedRecord(deleted));
        input.PushRedo(new CountedRecord(deleted));
    }
    EXPECT_EQ(deleted, 3);
}

// ---- The change sequence, in order ----

class TextInputSequence : public EngineFixture {};

TEST_F(TextInputSequence, TypingInsertingAndDeletingTellTheOwnerInOrder) {
    Set(u"abc");
    // SetSelection sends no notifications, so the list below holds what the typing alone caused.
    // SelectRange, used further down, does send them.
    input->SetSelection(SRange{3, 0});
    input->TypeText(U(u"d"));
    // The selection scope opens first and also closes first, and the redraw follows once both are
    // closed. Its rectangle is the one text line: the owner's corner (10, 20) plus an inset of 3
    // gives (13, 23), and the line is 23 pixels high.
    const std::vector<std::string> typed = {"BeginSelection", "BeginText", "TextChanged", "SelectionChanged",
                                            "EndSelection", "EndText", "Redraw (13,23,207,46)"};
    EXPECT_EQ(log, typed);

    log.clear();
    input->Backspace();
    // A deletion differs in two places: TextChanged carries the deleted flag, and a separate
    // Deleted notification comes before the scopes close.
    const std::vector<std::string> deleted = {"BeginSelection", "BeginText", "TextChanged(deleted)", "SelectionChanged",
                                              "Deleted", "EndSelection", "EndText", "Redraw (13,23,207,46)"};
    EXPECT_EQ(log, deleted);

    log.clear();
    input->SelectRange(SRange{1, 1});
    // A pure selection change opens no text scope, and it redraws the owner's full frame instead
    // of one line.
    const std::vector<std::string> selected = {"BeginSelection", "SelectionChanged", "EndSelection",
                                               "Redraw (10,20,210,120)"};
    EXPECT_EQ(log, selected);

    log.clear();
    input->SetText(U(u"new"));
    // SetText reports a new layout and nothing else, so an owner that listens for TextChanged does
    // not hear of texts it sets through this call.
    EXPECT_EQ(log, std::vector<std::string>{"LayoutChanged"});
}

TEST_F(TextInputSequence, ALineCountChangeRedrawsTheWholeOwner) {
    Set(u"abc");
    input->SetSelection(SRange{3, 0});
    const char16_t crlf[] = {0x0D, 0x0A};
    // CR LF goes in as a single line break, which takes the count from 1 to 2 and not to 3.
    input->InsertText(ZTString(crlf, 2));
    EXPECT_EQ(input->GetLineCount(), 2);
    EXPECT_EQ(log.back(), "Redraw (10,20,210,120)");
}

TEST_F(TextInputSequence, TooLongTextsAreRefusedWholeAndReadOnlyRefusesEdits) {
    Set(u"abcd");
    input->SetMaxLength(5);
    input->SetSelection(SRange{4, 0});
    // Four units plus two would make 6 against a maximum of 5. The x would fit alone, but the
    // insertion is not shortened.
    EXPECT_FALSE(input->InsertText(U(u"xy")));
    EXPECT_FALSE(input->TypeText(U(u"xy")));
    // A refused edit returns before any scope is opened, so the owner sees no begin without a
    // change.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(input->TypeText(U(u"x")));
    input->SetInputKind(ZTTextInput::kReadOnly);
    // The caret stands at 5 with an x before it, so Backspace has something to take and is refused
    // because of the kind.
    EXPECT_FALSE(input->Backspace());
    EXPECT_FALSE(input->DeleteForward());
    EXPECT_FALSE(input->Clear());
    EXPECT_EQ(Text(), "abcdx");
}

// The text with a surrogate pair between two parts.
std::u16string Pair(std::u16string_view before, std::u16string_view after) {
    // D840 and DC00 together encode U+20000. Each half is one unit, so a pair after "a" fills
    // units 1 and 2 and the caret behind it is at 3.
    return std::u16string(before) + char16_t(0xD840) + char16_t(0xDC00) + std::u16string(after);
}

TEST_F(TextInputSequence, BackspaceAndDelTakeWholeCharacters) {
    struct Case {
        std::u16string text;
        int32_t caret;
        bool forward;
        std::string left;
    };
    // Caret 4 in the first text is just behind the LF, and Backspace takes the CR with it; caret 2
    // is before the CR, and the forward deletion takes the LF too. At either end of the text there
    // is nothing to take and it stays. A lone CR goes as a single character.
    const Case cases[] = {
        {u"ab\r\ncd", 4, false, "abcd"},     {u"ab\r\ncd", 2, true, "abcd"},
        {Pair(u"a", u"z"), 3, false, "az"}, {Pair(u"a", u"z"), 1, true, "az"},
        {u"abc", 0, false, "abc"},           {u"abc", 3, true, "abc"},
        {u"a\rb", 2, false, "ab"},           {Pair(u"", u""), 2, false, ""},
    };
    for (const Case& c : cases) {
        Set(c.text, 0);
        // The caret is set after the text because SetSelection clamps to the text that is present
        // at that moment.
        input->SetSelection(SRange{c.caret, 0});
        if (c.forward) input->DeleteForward();
        else input->Backspace();
        EXPECT_EQ(Text(), c.left) << texttest::Utf8(U(c.text)) << " at " << c.caret;
    }
}

TEST_F(TextInputSequence, ShiftExtendsFromTheAnchorAndPlainMovesCollapse) {
    Set(u"abcdef");
    input->SetSelection(SRange{2, 0});
    input->MoveForward(ZTTextInput::kShift);
    input->MoveForward(ZTTextInput::kShift);
    // The anchor is 2 and the moving end has gone to 4.
    EXPECT_EQ(Selection(), (SRange{2, 2}));
    input->MoveBackward(ZTTextInput::kShift);
    input->MoveBackward(ZTTextInput::kShift);
    input->MoveBackward(ZTTextInput::kShift);
    // Three steps back take the moving end from 4 to 1, past the anchor. The range is stored with
    // its lower end first, so it reads {1, 1} although the anchor is still 2.
    EXPECT_EQ(Selection(), (SRange{1, 1}));
    input->MoveForward(0);
    // A plain move with a selection goes to the selection's end, here 2, and not one character
    // further.
    EXPECT_EQ(Selection(), (SRange{2, 0}));
    input->MoveToTextEnd(ZTTextInput::kShift);
    EXPECT_EQ(Selection(), (SRange{2, 4}));
    input->MoveBackward(0);
    // Backward collapses to the selection's start in the same way: {2, 4} becomes a caret at 2.
    EXPECT_EQ(Selection(), (SRange{2, 0}));
    input->MoveToTextStart(0);
    root->Clear();
    // The log is emptied after the jump to the start, so it shows just the last move. That move
    // has nowhere to go and sends no selection notifications, but it still redraws.
    log.clear();
    input->MoveBackward(0);
    EXPECT_EQ(log, std::vector<std::string>{"Redraw (10,20,210,120)"});
}

TEST_F(TextInputSequence, CaretMovesRedrawOnlyTheTwoCaretPlaces) {
    Set(u"abcdef");
    input->SetSelection(SRange{2, 0});
    input->MoveForward(0);
    // Old caret at x 20, new at 30 (the text area from (13, 23) in the window), both carets' union.
    EXPECT_EQ(log.back(), "Redraw (33,23,45,46)");
}

TEST_F(TextInputSequence, EndOnAWrappedLineStaysOnThatLine) {
    Set(u"aaaa bbbb cccc dddd eeee");
    // 194 pixels hold 19 units; the space that overflows stays: "aaaa bbbb cccc dddd " and "eeee".
    ASSERT_EQ(input->GetLineCount(), 2);
    input->SetSelection(SRange{1, 0});
    input->MoveToLineEnd(0);
    // The first line holds units 0 to 19, the last being the overflowing space. The end is
    // therefore 19, before that space, because position 20 already belongs to the second line.
    EXPECT_EQ(Selection(), (SRange{19, 0}));
    // Lines are counted from 1 here.
    EXPECT_EQ(input->GetLineOfPosition(19), 1);
    input->MoveToLineStart(0);
    EXPECT_EQ(Selection(), (SRange{0, 0}));
    input->MoveLineDown(0);
    EXPECT_EQ(Selection(), (SRange{20, 0}));
    input->MoveLineDown(0);
    // On the last line there is no line below, and the move goes to the end of the text, 24.
    EXPECT_EQ(Selection(), (SRange{24, 0}));
    input->MoveLineUp(0);
    input->MoveLineUp(0);
    EXPECT_EQ(Selection(), (SRange{0, 0}));
}

TEST_F(TextInputSequence, KeysOfHorizontalAndVerticalText) {
    // Sends one key press through HandleKey and returns its answer: 1 when the engine took the
    // key, 0 when it left it to others.
    auto key = [&](int32_t code, int32_t modifiers) {
        ZTKeyboardEventParameter p(KeyDownEvent);
        p.SetKeyCode(code);
        p.SetModifiers(modifiers);
        ZTEvent e;
        p.WriteTo(e);
        return input->HandleKey(e);
    };
    Set(u"abc\r\ndef");
    input->SetSelection(SRange{1, 0});
    EXPECT_EQ(key(120, 0), 1u);
    EXPECT_EQ(Selection(), (SRange{2, 0}));
    EXPECT_EQ(key(122, 0), 1u);
    // Code 122 goes to the next line in horizontal text. After the change to the vertical font
    // below, the same code goes one character forward and 121 goes one back.
    EXPECT_EQ(input->GetLineOfPosition(Selection().start), 2);
    EXPECT_EQ(key(93, 0), 1u);
    // In a multi-line input code 93 breaks the line, so two lines become three; the single-line
    // case at the end types nothing with it.
    EXPECT_EQ(input->GetLineCount(), 3);
    EXPECT_EQ(key(1, 0), 0u);
    EXPECT_EQ(input->IsCaretVisible(), 1);
    input->SetFont(texttest::TestFont(true));
    Set(u"abcdef");
    input->SetSelection(SRange{1, 0});
    key(122, 0);
    EXPECT_EQ(Selection(), (SRange{2, 0}));
    key(121, 0);
    EXPECT_EQ(Selection(), (SRange{1, 0}));
    // Return on a single-line input types nothing.
    Set(u"abc", 1);
    key(93, 0);
    EXPECT_EQ(Text(), "abc");
}

TEST_F(TextInputSequence, SelectAtPointByPressShiftAndWords) {
    Set(u"alpha beta gamma");
    // The x counts from the left edge of the text area, and the nearest boundary between two
    // 10-pixel characters wins: 14 is closer to 10 than to 20, which gives unit 1. The third
    // argument is true for a press and false for a drag that goes on.
    auto press = [&](int32_t x, int32_t modifiers) { input->SelectAtPoint(x, 5, true, modifiers); };
    press(14, 0);  // past the middle of "l"
    EXPECT_EQ(Selection(), (SRange{1, 0}));
    press(76, ZTTextInput::kShift);  // "bet|a"
    // 76 is closest to the boundary at 80, which is unit 8; from the anchor at 1 that makes a
    // length of 7.
    EXPECT_EQ(Selection(), (SRange{1, 7}));
    // Before the selection: its end becomes the anchor.
    press(4, ZTTextInput::kShift);
    EXPECT_EQ(Selection(), (SRange{0, 8}));
    // A double click selects a word and the drag grows by words.
    ZTMouseEventParameter m(LeftButtonDoubleClickEvent);
    // View locations count from the owner's corner, so the inset of 3 is added on both axes. 72
    // then falls inside "beta", which covers 60 to 100.
    m.SetViewLocation(SPointD{3 + 72, 3 + 5});
    ZTEvent dbl;
    m.WriteTo(dbl);
    input->HandleMouseButton(dbl);
    EXPECT_EQ(Selection(), (SRange{6, 4}));
    input->SelectAtPoint(125, 5, false, 0);
    // 125 is inside "gamma", and the selection runs from the start of "beta" at 6 to the end of
    // "gamma" at 16.
    EXPECT_EQ(Selection(), (SRange{6, 10}));
    input->SelectAtPoint(15, 5, false, 0);
    // Dragging back over "alpha" keeps the first word whole: the range goes from 0 to the end of
    // "beta" at 10.
    EXPECT_EQ(Selection(), (SRange{0, 10}));
}

TEST_F(TextInputSequence, APressOutsideTheOwnerStartsNoTracking) {
    Set(u"abc");
    ZTMouseEventParameter m(LeftButtonDownEvent);
    // The owner is 200 pixels wide, so x 250 lies outside it. The engine answers 0 and leaves the
    // press to others.
    m.SetViewLocation(SPointD{250, 5});
    ZTEvent e;
    m.WriteTo(e);
    EXPECT_EQ(input->HandleMouseButton(e), 0u);
    EXPECT_FALSE(input->IsTracking());
    m.SetViewLocation(SPointD{5, 5});
    m.WriteTo(e);
    EXPECT_EQ(input->HandleMouseButton(e), 1u);
    EXPECT_TRUE(input->IsTracking());
    // The release carries no location, and it ends the tracking all the same.
    ZTMouseEventParameter up(LeftButtonUpEvent);
    ZTEvent upEvent;
    up.WriteTo(upEvent);
    input->HandleMouseButton(upEvent);
    EXPECT_FALSE(input->IsTracking());
    EXPECT_TRUE(input->IsBlinking());
}

TEST_F(TextInputSequence, FocusSelectsAllAndItsLossCollapses) {
    Set(u"hello");
    ZTKeyboardEventParameter gained(KeyboardFocusGainedEvent);
    ZTEvent e;
    gained.WriteTo(e);
    input->HandleFocus(e);
    EXPECT_EQ(Selection(), (SRange{0, 5}));
    EXPECT_TRUE(input->IsBlinking());
    // FocusGained is the last entry, so a handler of it already finds the whole text selected.
    EXPECT_EQ(log.back(), "FocusGained");
    ZTKeyboardEventParameter lost(KeyboardFocusLostEvent);
    ZTEvent l;
    lost.WriteTo(l);
    input->HandleFocus(l);
    // The selection collapses to its start at 0, not to its end at 5.
    EXPECT_EQ(Selection(), (SRange{0, 0}));
    EXPECT_FALSE(input->IsBlinking());
    EXPECT_EQ(log.back(), "FocusLost");
}

TEST_F(TextInputSequence, FindSelectsAndReplaceCountsAndIsUndoneOneByOne) {
    Set(u"one Two one two");
    // With flags 0 the case of letters does not matter, so "two" finds "Two" at 4. Flag 2 makes
    // case count and finds 12. The top bit searches backward: from 12 it reaches the "one" at 8.
    EXPECT_TRUE(input->FindAndSelect(U(u"two"), 0, false));
    EXPECT_EQ(Selection(), (SRange{4, 3}));
    EXPECT_TRUE(input->FindAndSelect(U(u"two"), 2, false));
    EXPECT_EQ(Selection(), (SRange{12, 3}));
    EXPECT_TRUE(input->FindAndSelect(U(u"one"), 0x80000000u, false));
    EXPECT_EQ(Selection(), (SRange{8, 3}));
    EXPECT_FALSE(input->FindAndSelect(U(u""), 0, false));
    // The caret goes back to the start so that the replacement meets both matches, at 0 and at 8.
    input->SetSelection(SRange{0, 0});
    EXPECT_EQ(input->ReplaceFound(U(u"one"), U(u"1"), 1, 0), 2);
    EXPECT_EQ(Text(), "1 Two 1 two");
    // Each replacement leaves its own record. One Undo therefore brings back the last one only,
    // and the first "1" stays.
    EXPECT_EQ(input->GetUndoDepth(), 2);
    input->Undo();
    EXPECT_EQ(Text(), "1 Two one two");
}

TEST_F(TextInputSequence, ShortcutKeysThatTheEngineWouldTakeAreRefused) {
    auto allows = [&](int32_t code, int32_t modifiers) {
        ZTKeyboardEventParameter p(KeyDownEvent);
        p.SetKeyCode(code);
        p.SetModifiers(modifiers);
        ZTEvent e;
        p.WriteTo(e);
        return input->AllowsShortcutKey(e);
    };
    // The keyboard layout: letters and digits.
    const SPlatformServices saved = GetPlatformServices();
    SPlatformServices keys = saved;
    // Code 1 gives A, 26 gives Z, 27 gives 0 and 36 gives 9; other codes give 0, meaning no
    // character.
    keys.mapKeyToCharacter = [](uint32_t code) -> uint32_t {
        if (code >= 1 && code <= 26) return u'A' + code - 1;
        if (code >= 27 && code <= 36) return u'0' + code - 27;
        return 0;
    };
    SetPlatformServices(keys);
    Set(u"12");
    // Each row holds kind, key code, modifiers and whether a shortcut may have the key. Letter A
    // is refused in free text, where it would be typed, but allowed with Control. A number input
    // does not type A, so it allows it, yet it refuses code 28, the digit 1. Codes 96 and 37 both
    // map to no character and still differ, so the map alone does not decide.
    const std::tuple<int32_t, int32_t, int32_t, bool> cases[] = {
        {ZTTextInput::kFreeText, 1, 0, false},       {ZTTextInput::kFreeText, 1, ZTTextInput::kControl, true},
        {ZTTextInput::kFreeText, 96, 0, false},      {ZTTextInput::kFreeText, 96, ZTTextInput::kAlt, true},
        {ZTTextInput::kFreeText, 37, 0, true},       {ZTTextInput::kSignedInteger, 1, 0, true},
        {ZTTextInput::kSignedInteger, 28, 0, false}, {ZTTextInput::kReadOnly, 1, ZTTextInput::kShift, false},
    };
    for (const auto& [kind, code, modifiers, allowed] : cases) {
        input->SetInputKind(kind);
        EXPECT_EQ(allows(code, modifiers), allowed) << kind << " " << code << " " << modifiers;
    }
    ZTKeyboardEventParameter up(KeyUpEvent);
    ZTEvent e;
    up.WriteTo(e);
    EXPECT_TRUE(input->AllowsShortcutKey(e));
    SetPlatformServices(saved);
}

TEST_F(TextInputSequence, TimersBlinkAndScrollWhileDragging) {
    // In a single line the 53 characters need 530 pixels, far more than the area shows, which
    // leaves room to scroll.
    Set(u"abcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvwxyz", 1);
    input->SetSelection(SRange{0, 0});
    // The ticks are fed in by hand with a plain event, so the test does not wait for a real clock.
    ZTEvent tick;
    input->StartCaretBlink();
    EXPECT_TRUE(input->IsBlinking());
    input->HandleTimer(tick);
    // The first tick leaves the caret shown and the second hides it.
    EXPECT_EQ(input->IsCaretVisible(), 1);
    input->HandleTimer(tick);
    EXPECT_EQ(input->IsCaretVisible(), 0);
    // A drag past the right edge keeps extending while the timer runs.
    ZTMouseEventParameter press(LeftButtonDownEvent);
    press.SetViewLocation(SPointD{5, 5});
    ZTEvent p;
    press.WriteTo(p);
    input->HandleMouseButton(p);
    ZTMouseEventParameter move(MouseMovedEvent);
    move.SetViewLocation(SPointD{260, 5});
    ZTEvent m;
    move.WriteTo(m);
    input->HandleMouseMove(m);
    EXPECT_TRUE(input->IsAutoScrolling());
    // The move itself already extends the selection, so its length is noted here to tell what the
    // ticks add.
    const SRange first = Selection();
    input->HandleTimer(tick);
    input->HandleTimer(tick);
    EXPECT_GT(Selection().length, first.length);
    ZTMouseEventParameter wheel(MouseWheelEvent);
    // A wheel event of zero steps moves nothing and is left unhandled, even though the text is
    // wider than its area.
    wheel.SetWheelSteps(0);
    ZTEvent w;
    wheel.WriteTo(w);
    EXPECT_EQ(input->HandleMouseWheel(w), 0u);
}

// ---- Commands and the clipboard ----

ZTString g_clipboard;
bool g_clipboardHasText = false;

// Runs the engine against a clipboard kept in two globals, so a test can see exactly what a
// command put there and can offer text of its own.
class TextInputCommands : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Begins with default services, not with a copy of the current ones, and fills in just the
        // clipboard entries.
        SPlatformServices s;
        s.putClipboardText = [](const ZTString& t) {
            g_clipboard = t;
            g_clipboardHasText = true;
        };
        s.clearClipboard = [] { g_clipboardHasText = false; };
        s.claimClipboard = [] {};
        s.getClipboardFormats = [](std::vector<uint32_t>& out) {
            out.clear();
            if (g_clipboardHasText) out.push_back(kFixedFormatText);
        };
        s.getClipboardText = [](ZTString& out) { out = g_clipboardHasText ? g_clipboard : ZTString(); };
        saved_ = GetPlatformServices();
        // The services go in before CreateClipboard, so the new clipboard finds the replacements
        // from the start.
        SetPlatformServices(s);
        // The globals outlive a test, so the flag is reset or a cut in one test would enable Paste
        // in the next.
        g_clipboardHasText = false;
        CreateClipboard();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the clipboard goes while the replaced services are still in
        // place, and the saved ones return after it.
        DestroyClipboard();
        SetPlatformServices(saved_);
        EngineFixture::TearDown();
    }
    void PutOnClipboard(std::u16string_view text) {
        DestroyClipboard();
        CreateClipboard();
        g_clipboard = U(text);
        // The flag is raised last, so whatever remaking the clipboard did to it no longer matters.
        g_clipboardHasText = true;
    }
    // The query's enabled answer, or -1 when the engine did not answer.
    int Query(ZTIdentifier& command) {
        ZTCommandEventParameter p(CommandQueryEvent);
        p.SetCommand(command);
        ZTEvent e;
        p.WriteTo(e);
        if (!input->HandleCommand(e)) return -1;
        // The engine writes its answer into the event, so a new parameter object is built from e;
        // p still holds the question.
        return ZTCommandEventParameter(e).GetEnabled();
    }
    // Returns what HandleCommand answers: 1 when the command was carried out, 0 when it was
    // refused.
    uint32_t Execute(ZTIdentifier& command) {
        ZTCommandEventParameter p(CommandExecuteEvent);
        p.SetCommand(command);
        ZTEvent e;
        p.WriteTo(e);
        return input->HandleCommand(e);
    }
    SPlatformServices saved_;
};

TEST_F(TextInputCommands, QueriesFollowTheSelectionKindAndStacks) {
    Set(u"hello");
    EXPECT_EQ(Query(CopyCommand), 0);
    EXPECT_EQ(Query(CutCommand), 0);
    EXPECT_EQ(Query(SelectAllCommand), 1);
    EXPECT_EQ(Query(UndoCommand), 0);
    // This command does not belong to the engine. No answer at all is different from a disabled 0,
    // as it leaves the command to others.
    EXPECT_EQ(Query(OkCommand), -1);
    input->SetSelection(SRange{1, 2});
    EXPECT_EQ(Query(CopyCommand), 1);
    EXPECT_EQ(Query(CutCommand), 1);
    EXPECT_EQ(Query(ClearCommand), 1);
    // Paste depends on the clipboard and not on the selection: it is still empty here.
    EXPECT_EQ(Query(PasteCommand), 0);
    input->SetInputKind(ZTTextInput::kReadOnly);
    EXPECT_EQ(Query(CopyCommand), 1);
    // Copying leaves the text alone and stays enabled in a read-only input; Cut and Clear would
    // change it.
    EXPECT_EQ(Query(CutCommand), 0);
    EXPECT_EQ(Query(ClearCommand), 0);
}

TEST_F(TextInputCommands, CutCopyAndPasteGoThroughTheClipboard) {
    Set(u"hello");
    input->SetSelection(SRange{1, 3});
    EXPECT_EQ(Execute(CutCommand), 1u);
    EXPECT_EQ(Text(), "ho");
    EXPECT_EQ(texttest::Utf8(g_clipboard), "ell");
    EXPECT_EQ(Query(PasteCommand), 1);
    // The cut text goes back in at the end of "ho", so the result "hoell" also shows that the
    // paste followed the caret.
    input->SetSelection(SRange{2, 0});
    EXPECT_EQ(Execute(PasteCommand), 1u);
    EXPECT_EQ(Text(), "hoell");
    // Undo takes back the paste alone; the cut before it has its own record and stays in effect.
    EXPECT_EQ(Execute(UndoCommand), 1u);
    EXPECT_EQ(Text(), "ho");
    EXPECT_EQ(Execute(RedoCommand), 1u);
    EXPECT_EQ(Text(), "hoell");
}

TEST_F(TextInputCommands, PasswordsNeverReachTheClipboard) {
    Set(u"secret");
    input->SetInputKind(ZTTextInput::kPassword);
    input->SetSelection(SRange{0, 6});
    EXPECT_EQ(Query(CopyCommand), 0);
    EXPECT_EQ(Query(CutCommand), 0);
    // Execution is tried as well as the query, because a sender may execute a command without
    // asking first.
    EXPECT_EQ(Execute(CopyCommand), 0u);
    EXPECT_EQ(Execute(CutCommand), 0u);
    EXPECT_FALSE(g_clipboardHasText);
    EXPECT_EQ(Text(), "secret");
    // Clear remains enabled, since it removes the text without copying it anywhere.
    EXPECT_EQ(Query(ClearCommand), 1);
}

TEST_F(TextInputCommands, PasteIsFilteredByTheInputKind) {
    struct Case {
        int32_t kind;
        int32_t singleLine;
        std::u16string pasted;
        // Written in the form of Utf8, where a unit beyond ASCII appears as its hex number in
        // angle brackets.
        std::string inserted;
    };
    // Paste converts what it can and drops the rest. Hiragana becomes katakana, 3042 to 30A2, and
    // the half-width FF76 with its voiced mark FF9E becomes the single 30AC. In the signed integer
    // the leading minus stays, the full-width 1 becomes a plain one, and the second minus and the
    // letter go. The real number keeps its first point only, and a file name loses its leading
    // point.
    const Case cases[] = {
        {ZTTextInput::kFreeText, 1, u"a\nb", "ab"},
        {ZTTextInput::kFreeText, 0, u"a\nb", "a\nb"},
        {ZTTextInput::kKatakana, 1, u"\u3042\u304B", "<30A2><30AB>"},
        {ZTTextInput::kKatakana, 1, u"\uFF76\uFF9E", "<30AC>"},
        {ZTTextInput::kKatakana, 1, u"\u30FC\u30A2x", "<30A2>"},
        {ZTTextInput::kSignedInteger, 1, u"-\uFF11-2a3", "-123"},
        {ZTTextInput::kUnsignedReal, 1, u"1.2.3-", "1.23"},
        {ZTTextInput::kName, 1, u"a*b/c\u0001d", "abcd"},
        {ZTTextInput::kFileName, 1, u".a:b", "ab"},
        {ZTTextInput::kPassword, 1, u"p\u00E9w", "pw"},
        {ZTTextInput::kDigitsAndPlus, 1, u"x+1", "x+1"},
    };
    for (const Case& c : cases) {
        Set(u"", c.singleLine);
        input->SetInputKind(c.kind);
        PutOnClipboard(c.pasted);
        input->Paste();
        EXPECT_EQ(Text(), c.inserted) << "kind " << c.kind;
    }
}

// A pair arrives as two characters: it goes in whole where it fits, else not at all, and the maximum
// length never cuts one in half.
TEST_F(TextInputSequence, SurrogatePairsAreTypedAndCutWhole) {
    Set(u"abcd");
    input->SetMaxLength(5);
    input->SetSelection(SRange{4, 0});
    // The first half is taken and held back, so the answer is 1 although the text does not change.
    // With the second half, 4 + 2 = 6 units exceed 5 and both are dropped.
    EXPECT_EQ(input->HandleCharacter(0xD840, 0), 1u);
    EXPECT_EQ(input->HandleCharacter(0xDC00, 0), 1u);
    EXPECT_EQ(Text(), "abcd") << "no room for the pair";
    input->SetMaxLength(6);
    input->HandleCharacter(0xD840, 0);
    EXPECT_EQ(Text(), "abcd") << "the first half waits for the second";
    input->HandleCharacter(0xDC00, 0);
    EXPECT_EQ(Text(), "abcd<D840><DC00>");
    EXPECT_EQ(Selection(), (SRange{6, 0}));
    // Lone halves: a second half without a first, and a first half followed by a plain character.
    Set(u"");
    // A maximum of 0 stands for no limit, as the x typed below shows.
    input->SetMaxLength(0);
    input->HandleCharacter(0xDC00, 0);
    input->HandleCharacter(0xD840, 0);
    // The held first half is given up when a plain character follows, and the x goes in alone.
    input->HandleCharacter(u'x', 0);
    EXPECT_EQ(Text(), "x");
    // A text cut to the maximum length loses the whole pair that would straddle it.
    input->SetMaxLength(4);
    // The pair fills units 3 and 4, and a cut at 4 would fall between its halves. The text ends
    // before it with 3 units, and the d does not move up into the free place.
    input->SetText(U(Pair(u"abc", u"d")));
    EXPECT_EQ(Text(), "abc");
}

TEST_F(TextInputSequence, TypedCharactersAreFilteredByTheInputKind) {
    struct Case {
        int32_t kind;
        std::u16string before;
        int32_t caret;
        char16_t typed;
        bool accepted;
    };
    // A minus is accepted only at the front of a signed number that has none yet, and a point only
    // once. Typing is stricter than pasting for hiragana: 3042 is refused here, while Paste turns
    // it into katakana. The mark 3001 needs a character before it, and a point may not open a file
    // name.
    const Case cases[] = {
        {ZTTextInput::kSignedInteger, u"12", 0, u'-', true},   {ZTTextInput::kSignedInteger, u"12", 1, u'-', false},
        {ZTTextInput::kSignedInteger, u"-12", 0, u'-', false}, {ZTTextInput::kUnsignedInteger, u"", 0, u'-', false},
        {ZTTextInput::kSignedReal, u"1.5", 3, u'.', false},    {ZTTextInput::kUnsignedReal, u"15", 1, u'.', true},
        {ZTTextInput::kName, u"", 0, u'?', false},             {ZTTextInput::kFileName, u"", 0, u'.', false},
        {ZTTextInput::kFileName, u"a", 1, u'.', true},         {ZTTextInput::kFileName, u"a", 1, u':', false},
        {ZTTextInput::kKatakana, u"", 0, 0x3042, false},       {ZTTextInput::kKatakana, u"", 0, 0x30FC, true},
        {ZTTextInput::kKatakana, u"", 0, 0x3001, false},       {ZTTextInput::kKatakana, u"\u30A2", 1, 0x3001, true},
        {ZTTextInput::kFreeText, u"", 0, 0xF701, false},       {ZTTextInput::kDigitsAndPlus, u"", 0, u'+', true},
        {ZTTextInput::kPassword, u"", 0, 0x00E9, false},
    };
    for (const Case& c : cases) {
        Set(c.before);
        input->SetInputKind(c.kind);
        input->SetSelection(SRange{c.caret, 0});
        // The unit is printed as a number, so a failing case with an unprintable character can
        // still be told from the others.
        EXPECT_EQ(input->HandleCharacter(c.typed, 0) != 0, c.accepted) << "kind " << c.kind << " unit " << int(c.typed);
    }
}

} // namespace
