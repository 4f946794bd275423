// Editing of the plain text engine: typing, inserting, deleting, caret movement, mouse selection, the edit
// commands with the clipboard, the input-kind filters and number entry.
#include <algorithm>
#include <memory>

#include "framework/app/ZTClipboard.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTKeyNames.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/platform/CursorsWin.h"
#include "framework/ui/text/ZTLineBreakRules.h"
#include "framework/ui/text/ZTTextInput.h"
#include "framework/ui/text/ZTTextUndo.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

namespace {


constexpr char16_t kCR = 0x0D;
constexpr char16_t kLF = 0x0A;

bool IsDigit(char16_t u) { return u >= u'0' && u <= u'9'; }
// 0x22 is the double quote and 0x7C the vertical bar.
bool IsNameRefused(char16_t u) {
    return u == 0x22 || u == u'*' || u == u',' || u == u'/' || u == u';' || u == u'<' || u == u'>' || u == u'?' ||
           u == 0x7C;
}
bool IsFileNameRefused(char16_t u) { return IsNameRefused(u) || u == u':' || u == u'\\'; }

// The length of the character ending at position (a surrogate pair or CR LF counts as one).
int32_t CharacterBefore(const ZTString& text, int32_t position) {
    // At the start of the text the length is 0, so callers that subtract it stay where they are.
    if (position <= 0) return 0;
    const char16_t* u = text.GetBuffer();
    if (position >= 2 && ((u[position - 1] == kLF && u[position - 2] == kCR) ||
                          (IsSurrogate(u[position - 1]) && IsSurrogate(u[position - 2]))))
        return 2;
    return 1;
}

// The length of the character starting at position.
int32_t CharacterAt(const ZTString& text, int32_t position) {
    const int32_t n = text.GetLength();
    // At the end of the text the length is 0, so a forward step from there goes nowhere.
    if (position >= n) return 0;
    const char16_t* u = text.GetBuffer();
    if (position + 2 <= n && ((u[position] == kCR && u[position + 1] == kLF) ||
                              (IsSurrogate(u[position]) && IsSurrogate(u[position + 1]))))
        return 2;
    return 1;
}

ZTString Formatted(const char* format, const ZTStringFormatParameter& value) {
    ZTString out;
    ZTString::Format(out, ZTString(format), value);
    return out;
}

double ToDouble(const ZTRational& r) { return double(r.numerator()) / double(r.denominator()); }
// The division cuts toward zero: 7/2 gives 3 and -7/2 gives -3.
int64_t ToInteger(const ZTRational& r) { return r.numerator() / r.denominator(); }

// a + b, false where the sum does not fit the rational's 64-bit terms.
bool AddChecked(const ZTRational& a, const ZTRational& b, ZTRational& out) {
    using Wide = __int128;
    // Products of 64-bit terms and their sum fit in 128 bits, so nothing overflows before the
    // check at the end. For 1/2 + 1/10 this gives 12 over 20.
    Wide num = Wide(a.numerator()) * b.denominator() + Wide(b.numerator()) * a.denominator();
    Wide den = Wide(a.denominator()) * b.denominator();
    // Euclid's algorithm leaves the greatest common divisor in x. For 12/20 it is 4, which reduces
    // the sum to 3/5; for a zero sum it is the denominator, which gives 0/1.
    Wide x = num < 0 ? -num : num, y = den;
    while (y != 0) {
        const Wide r = x % y;
        x = y;
        y = r;
    }
    if (x > 1) {
        num /= x;
        den /= x;
    }
    // Tested after the reduction, so a sum whose unreduced terms are too large still passes if its
    // lowest terms fit.
    if (num < INT64_MIN || num > INT64_MAX || den > INT64_MAX) return false;
    out.assign(int64_t(num), int64_t(den));
    return true;
}

// The single-precision 0.99 the derived lengths of real numbers add.
constexpr double kRealMargin = double(0.99f);

} // namespace

// ---- The change sequence ------------------------------------------------------------------------------

bool ZTTextInput::FitsMaxLength(const SRange& range, const ZTString& text) const {
    // A maximum of 0 or less means no limit. The units in the range count as gone: with a maximum
    // of 10, a text of 9 and a range of 2, a text of 3 units just fits. The sum is taken in 64
    // bits so that it cannot overflow.
    if (m_maxLength <= 0) return true;
    return int64_t(Text().GetLength()) + text.GetLength() - range.length <= m_maxLength;
}

// The four raw methods change the stored string and nothing else. Layout, undo, selection and
// notifications are up to the caller.
void ZTTextInput::SetTextRaw(const ZTString& text) { m_plainText = text; }
void ZTTextInput::InsertRaw(int32_t position, const ZTString& text) { m_plainText.Insert(position, text); }
void ZTTextInput::ReplaceRaw(const SRange& range, const ZTString& text) { m_plainText.Replace(range, text); }
void ZTTextInput::EraseRaw(const SRange& range) { m_plainText.Erase(range); }

// The common end of a text change. The caller must have opened both a selection change and a text
// change, which are closed here, and must have laid the text out again, since scrolling to the
// caret needs the new positions.
void ZTTextInput::CloseTextChange(const SRange& selection) {
    SetSelection(selection);
    m_anchor = m_selection.start;
    ScrollToCaret();
    NotifySelectionChanged();
    EndSelectionChange();
    EndTextChange();
}

// The text goes in whole or not at all. The composition is committed first because the commit can
// change the selection and the length that the fit test measures.
bool ZTTextInput::InsertText(const ZTString& text) {
    if (IsReadOnly()) return false;
    CommitCompositionBeforeEdit();
    if (!FitsMaxLength(m_selection, text)) return false;
    ReplaceSelection(text, CreateUndoRecord(), false);
    return true;
}

bool ZTTextInput::TypeText(const ZTString& text) {
    if (IsReadOnly()) return false;
    CommitCompositionBeforeEdit();
    if (!FitsMaxLength(m_selection, text)) return false;
    // Typing that follows typing joins the open record, so a run of characters is undone in one
    // step. The null record tells ReplaceSelection to extend the top record instead of adding one.
    if (GetTopUndoKind() == ZTTextUndo::kTyping) {
        ReplaceSelection(text, nullptr, true);
        return true;
    }
    ZTTextUndo* record = CreateUndoRecord();
    record->SetKind(ZTTextUndo::kTyping);
    ReplaceSelection(text, record, true);
    return true;
}

// Takes ownership of the record, which has to be created before the call, while the selection
// still covers the units to be replaced. A null record means that the top record is a typing
// record to be extended.
void ZTTextInput::ReplaceSelection(const ZTString& text, ZTTextUndo* record, bool typing) {
    std::unique_ptr<ZTTextUndo> held(record);
    BeginSelectionChange();
    BeginTextChange();
    const int32_t lines = m_lineCount;
    const SPoint scroll = m_scroll;
    // Kept aside because CloseTextChange moves the selection before the repaint needs the old
    // start.
    const int32_t start = m_selection.start;
    if (m_selection.length > 0) ReplaceRaw(m_selection, text);
    else InsertRaw(start, text);
    EnforceMaxLength();
    Relayout();
    NotifyTextChanged();
    CloseTextChange(SRange{start + text.GetLength(), 0});
    // Closes an earlier typing record, so that characters typed after this insertion do not join a
    // step from before it.
    if (!typing) EndTyping();
    if (held) {
        AddUndo(held.release());
        ClearRedo();
    } else {
        const SRange caret{m_selection.start, 0};
        UpdateTopUndo(ZTTextUndo::kTyping, &caret);
    }
    // A partial repaint is enough only while line count and scroll position are unchanged;
    // otherwise other lines have moved too. The same test decides the repaint in the composition
    // methods.
    if (lines == m_lineCount && scroll == m_scroll) InvalidateRange(SRange{start, text.GetLength() + 1});
    else InvalidateAll();
}

// Backspace, forward delete and the delete command all end here and differ in the kind given to
// the undo record. False means that nothing was erased, because the field is read-only or nothing
// is selected.
bool ZTTextInput::DeleteSelection(int32_t undoKind) {
    if (IsReadOnly()) return false;
    CommitCompositionBeforeEdit();
    if (m_selection.length <= 0) {
        InvalidateAll();
        return false;
    }
    BeginSelectionChange();
    BeginTextChange();
    const int32_t lines = m_lineCount;
    const SPoint scroll = m_scroll;
    const SSize content = m_contentSize;
    const SRange erased = m_selection;
    // Taken before the erase, since removing units can change the height of their line, and then a
    // repaint of the range alone would not do.
    const int32_t height = GetLineHeight(GetLineOfPosition(erased.start));
    // Created while the units are still in the text and selected; after the erase there would be
    // nothing left to record.
    std::unique_ptr<ZTTextUndo> record(CreateUndoRecord());
    record->SetKind(undoKind);
    EraseRaw(erased);
    EnforceMaxLength();
    Relayout();
    NotifyTextDeleted();
    SetSelection(SRange{erased.start, 0});
    m_anchor = m_selection.start;
    ScrollToCaret();
    NotifySelectionChanged();
    NotifyDeleted();
    EndSelectionChange();
    EndTextChange();
    AddUndo(record.release());
    ClearRedo();
    if (lines == m_lineCount && scroll == m_scroll && content == m_contentSize &&
        height == GetLineHeight(GetLineOfPosition(erased.start)))
        InvalidateRange(SRange{erased.start, erased.length + 1});
    else
        InvalidateAll();
    return true;
}

bool ZTTextInput::DeleteSelectionCommand() { return !IsReadOnly() && DeleteSelection(ZTTextUndo::kClosed); }

bool ZTTextInput::Backspace() {
    if (IsReadOnly()) return false;
    CommitCompositionBeforeEdit();
    if (m_selection.length <= 0) {
        const int32_t caret = m_selection.start;
        if (caret <= 0) {
            InvalidateAll();
            return false;
        }
        const int32_t n = CharacterBefore(Text(), caret);
        // Without a selection the character before the caret is selected and then erased like any
        // selection. After a CR LF that ends at 5, the selection becomes 2 units at 3, so both go
        // together.
        m_selection = SRange{caret - n, n};
    }
    return DeleteSelection(ZTTextUndo::kBackspace);
}

bool ZTTextInput::DeleteForward() {
    if (IsReadOnly()) return false;
    CommitCompositionBeforeEdit();
    if (m_selection.length <= 0) {
        const int32_t caret = m_selection.start;
        if (caret >= Text().GetLength()) {
            InvalidateAll();
            return false;
        }
        // The same approach as in Backspace, with the character after the caret, so a surrogate
        // pair or a CR LF goes as one.
        m_selection = SRange{caret, CharacterAt(Text(), caret)};
    }
    return DeleteSelection(ZTTextUndo::kDelete);
}

// Bit 31 of the flags searches backward, bit 1 (value 2) compares case exactly, and bit 0 lets the
// search cover the current selection instead of starting beyond it. An empty search string finds
// nothing.
bool ZTTextInput::FindText(SRange& hit, const ZTString& find, uint32_t flags) const {
    if (find.GetLength() == 0) return false;
    const uint32_t compare = (flags & 2) ? 0 : kStringFoldCase;
    const int32_t end = m_selection.start + m_selection.length;
    if (flags & 0x80000000u) {
        // Here p is the last unit searched. With 3 units selected at 4, it is 6 when the selection
        // takes part and 3 when it does not.
        const int32_t p = (flags & 1) ? end - 1 : m_selection.start - 1;
        if (p < 0) return false;
        return ZTString::FindLast(hit, Text(), SRange{0, p + 1}, find, compare);
    }
    const int32_t p = (flags & 1) ? m_selection.start : end;
    return ZTString::Find(hit, Text(), SRange{p, Text().GetLength() - p}, find, compare);
}

// Replaces up to count matches, or all that can be found when count is 0 or less, and returns how
// many were replaced. The loop also stops at the first replacement that would exceed the maximum
// length. Layout and notifications wait until the loop is over, while each replacement gets its
// own undo record.
int32_t ZTTextInput::ReplaceFound(const ZTString& find, const ZTString& replacement, uint32_t flags, int32_t count) {
    if (IsReadOnly()) return 0;
    CommitCompositionBeforeEdit();
    BeginSelectionChange();
    BeginTextChange();
    int32_t replaced = 0;
    while (count <= 0 || replaced < count) {
        SRange hit;
        if (!FindText(hit, find, flags) || !FitsMaxLength(hit, replacement)) break;
        m_selection = hit;
        ZTTextUndo* record = CreateUndoRecord();
        ReplaceRaw(hit, replacement);
        EnforceMaxLength();
        // Selecting the replacement also positions the next search, which runs on from its end, or
        // backward from its start.
        SetSelection(SRange{hit.start, replacement.GetLength()});
        m_anchor = m_selection.start;
        AddUndo(record);
        ++replaced;
        // The replacement must not be searched again: replacing "a" by "aa" would otherwise match
        // its own result.
        flags &= ~1u;
    }
    if (replaced > 0) {
        Relayout();
        NotifyTextChanged();
        ScrollToCaret();
        NotifySelectionChanged();
        InvalidateAll();
        ClearRedo();
    }
    EndSelectionChange();
    EndTextChange();
    return replaced;
}

// The shared route for selection changes without a text change. It ends typing, so characters
// typed after the caret has moved form a new undo step. Repainting is left to the caller.
void ZTTextInput::ChangeSelection(const SRange& selection, int32_t anchor) {
    BeginSelectionChange();
    SetSelection(selection);
    m_anchor = anchor;
    ScrollToCaret();
    NotifySelectionChanged();
    EndSelectionChange();
    EndTyping();
}

bool ZTTextInput::FindAndSelect(const ZTString& find, uint32_t flags, bool testOnly) {
    SRange hit;
    if (!FindText(hit, find, flags)) return false;
    // A test leaves the selection where it was and reports only that there is a match.
    if (testOnly) return true;
    ChangeSelection(hit, hit.start);
    InvalidateAll();
    return true;
}

void ZTTextInput::SelectRange(const SRange& range) {
    ChangeSelection(range, range.start);
    InvalidateAll();
}

bool ZTTextInput::SelectAll() {
    // Nothing is announced or repainted when the whole text is selected already, which includes an
    // empty text.
    if (m_selection.start == 0 && m_selection.length == Text().GetLength()) return true;
    SelectRange(SRange{0, Text().GetLength()});
    return true;
}

// ---- Caret movement ------------------------------------------------------------------------------------

int32_t ZTTextInput::GetMovingEnd() const {
    if (m_selection.length <= 0) return m_selection.start;
    return m_selection.start == m_anchor ? m_selection.start + m_selection.length : m_selection.start;
}

// Returns false when the selection stays the same, so that callers can skip the notifications. The
// anchor is stored in either case.
bool ZTTextInput::MoveTo(int32_t position, int32_t modifiers) {
    SRange next{position, 0};
    int32_t anchor = position;
    if (modifiers & kShift) {
        // With Shift the fixed end stays and the selection is spanned from there to the new
        // position. With 4 units selected at 3 and the anchor at 3, moving to 1 selects 2 units at
        // 1. Without a selection the caret itself becomes the fixed end.
        anchor = m_anchor;
        if (m_selection.length <= 0) anchor = m_selection.start;
        else if (m_selection.start != m_anchor) anchor = m_selection.start + m_selection.length;
        next = SRange{std::min(anchor, position), std::abs(position - anchor)};
    }
    if (next == m_selection) {
        m_anchor = anchor;
        return false;
    }
    ChangeSelection(next, anchor);
    return true;
}

// The caret rectangle and the scroll position are noted before the move, because the old caret has
// to be repainted at the place where it was drawn.
void ZTTextInput::MoveKeepingCaret(int32_t position, int32_t modifiers) {
    SRect caret;
    GetCaretRect(caret);
    const SPoint scroll = m_scroll;
    if (!MoveTo(position, modifiers)) {
        InvalidateAll();
        return;
    }
    InvalidateOldCaret(caret, scroll.x, scroll.y);
}

void ZTTextInput::MoveBackward(int32_t modifiers) {
    // Without Shift a selection collapses to its start, and the caret takes no further step.
    if (!(modifiers & kShift) && m_selection.length > 0) {
        MoveKeepingCaret(m_selection.start, modifiers);
        return;
    }
    const int32_t from = GetMovingEnd();
    MoveKeepingCaret(from - CharacterBefore(Text(), from), modifiers);
}

void ZTTextInput::MoveForward(int32_t modifiers) {
    // The counterpart of MoveBackward: the selection collapses to its end.
    if (!(modifiers & kShift) && m_selection.length > 0) {
        MoveKeepingCaret(m_selection.start + m_selection.length, modifiers);
        return;
    }
    const int32_t from = GetMovingEnd();
    MoveKeepingCaret(from + CharacterAt(Text(), from), modifiers);
}

int32_t ZTTextInput::PositionOnLine(int32_t from, int32_t line) {
    SPoint p;
    GetPositionPoint(p, from);
    if (IsVertical()) p.x = -(line - 1) * m_linePitch;
    else p.y = (line - 1) * m_linePitch + GetLineHeight(line) / 2;
    const int32_t hit = HitTest(p.x, p.y);
    // A hit that belongs to a neighbouring line is replaced by the start of the wanted line, so
    // the result stays on that line.
    return GetLineOfPosition(hit) == line ? hit : GetLineStart(line);
}

void ZTTextInput::MoveLineUp(int32_t modifiers) {
    const int32_t from = (modifiers & kShift) ? GetMovingEnd() : m_selection.start;
    const int32_t line = GetLineOfPosition(from);
    // Up from the first line goes to the start of the text.
    MoveKeepingCaret(line <= 1 ? 0 : PositionOnLine(from, line - 1), modifiers);
}

void ZTTextInput::MoveLineDown(int32_t modifiers) {
    const int32_t n = Text().GetLength();
    const int32_t first = GetLineOfPosition(m_selection.start);
    const int32_t covered =
        m_selection.length > 0 ? GetLineOfPosition(m_selection.start + m_selection.length) - first + 1 : 1;
    const int32_t target = first + covered;
    if (m_selection.length <= 0 && m_selection.start >= n) {
        InvalidateAll();
        return;
    }
    const int32_t from = (modifiers & kShift) ? GetMovingEnd() : m_selection.start;
    // Below the last line there is only the end of the text.
    MoveKeepingCaret(target > m_lineCount ? n : PositionOnLine(from, target), modifiers);
}

void ZTTextInput::MoveToLineStart(int32_t modifiers) {
    MoveTo(GetLineStart(GetLineOfPosition(GetMovingEnd())), modifiers);
    InvalidateAll();
}

void ZTTextInput::MoveToLineEnd(int32_t modifiers) {
    const int32_t line = GetLineOfPosition(GetMovingEnd());
    int32_t p = Text().GetLength();
    if (line < m_lineCount) {
        const int32_t next = GetLineStart(line + 1);
        // The end of a line lies before its line break: if the next line starts at 12 after a CR
        // LF, the caret goes to 10. On a line that wraps without a break it goes before the last
        // character, since the position after that one is already the start of the next line.
        p = next - CharacterBefore(Text(), next);
    }
    MoveTo(p, modifiers);
    InvalidateAll();
}

void ZTTextInput::MoveToTextStart(int32_t modifiers) {
    MoveTo(0, modifiers);
    InvalidateAll();
}

void ZTTextInput::MoveToTextEnd(int32_t modifiers) {
    MoveTo(Text().GetLength(), modifiers);
    InvalidateAll();
}

// The shared way to scroll without moving the caret. A zero distance ends early, with no
// notification and no repaint.
void ZTTextInput::ScrollBy(int32_t dx, int32_t dy) {
    const SPoint before = m_scroll;
    m_scroll.x += dx;
    m_scroll.y += dy;
    if (m_scroll == before) return;
    NotifyScrolled();
    ClampScroll();
    InvalidateAll();
}

// Scrolls by one line less than fits, so one line of the old page stays in view: a height of 100
// with a pitch of 20 moves by 80. Neither caret nor selection changes, and the modifiers are
// ignored.
void ZTTextInput::PageUp(int32_t) {
    SSize area;
    GetTextAreaSize(area);
    const int32_t pitch = m_linePitch;
    // The lines of vertical text run from right to left, so the signs are the reverse of those for
    // horizontal text.
    if (IsVertical()) ScrollBy(pitch * (area.width / pitch - 1), 0);
    else ScrollBy(0, -pitch * (area.height / pitch - 1));
}

void ZTTextInput::PageDown(int32_t) {
    SSize area;
    GetTextAreaSize(area);
    const int32_t pitch = m_linePitch;
    if (IsVertical()) ScrollBy(-pitch * (area.width / pitch - 1), 0);
    else ScrollBy(0, pitch * (area.height / pitch - 1));
}

// A positive count scrolls back toward the start of the text.
void ZTTextInput::ScrollLines(int32_t lines) {
    if (IsVertical()) ScrollBy(lines * m_linePitch, 0);
    else ScrollBy(0, -lines * m_linePitch);
}

// ---- Keys ---------------------------------------------------------------------------------------------------

uint32_t ZTTextInput::HandleKey(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    ZTKeyboardEventParameter key(event);
    if (kind == KeyDownEvent) return HandleKeyDown(key.GetKeyCode(), key.GetModifiers());
    if (kind == KeyCharacterEvent) return HandleCharacter(key.GetCharacter(), key.GetModifiers());
    return 0;
}

// HandleKeyDown reaches its switch only for keys accepted here, so a key added there has to be
// accepted here as well. The range test relies on the codes from kKeyHome to kKeyDown being
// contiguous.
bool ZTTextInput::IsEditingKey(int32_t code, int32_t) const {
    const uint32_t key = uint32_t(code);
    return key == kKeyEnter || key == kKeyBackSpace || key == kKeyDelete || (key >= kKeyHome && key <= kKeyDown);
}

bool ZTTextInput::IsFunctionKey(int32_t key, int32_t) const { return uint32_t(key) >= kKeyF1 && uint32_t(key) <= kKeyF24; }

namespace {

// The edit keys with Ctrl alone, by framework key code (letters A to Z are 1 to 26).
struct EditKey {
    // The key is compared with the code of the key-down event, and the command's identifier is
    // asked for its value only when the key matches.
    uint32_t key;
    ZTIdentifier* command;
};
const EditKey kEditKeys[] = {{1, &SelectAllCommand}, {3, &CopyCommand}, {22, &PasteCommand},
                             {24, &CutCommand},      {25, &RedoCommand}, {26, &UndoCommand}};

} // namespace

// Returns 1 for a key the field has used up, even if it changed nothing, and 0 for one it leaves
// to others. Command keys are tried before editing keys.
uint32_t ZTTextInput::HandleKeyDown(int32_t key, int32_t modifiers) {
    // The application's shortcuts run these first when the field is its key window's focus; a field of
    // a window that is not (an entry popup) takes them itself, so that copying and pasting reach the
    // system clipboard wherever the field is.
    if (modifiers == kControl) {
        for (const EditKey& edit : kEditKeys) {
            if (edit.key != uint32_t(key)) continue;
            ZTCommandEventParameter query(CommandQueryEvent);
            query.SetCommand(edit.command->Get());
            ZTEvent ask;
            query.WriteTo(ask);
            // The command is queried before it is run, by the same route an outside caller takes.
            // A disabled command returns 0, so the key remains unhandled.
            if (!HandleCommand(ask) || !ZTCommandEventParameter(ask).GetEnabled()) return 0;
            ZTCommandEventParameter execute(CommandExecuteEvent);
            execute.SetCommand(edit.command->Get());
            ZTEvent run;
            execute.WriteTo(run);
            return HandleCommand(run);
        }
    }
    if (!IsEditingKey(key, modifiers)) return 0;
    const bool vertical = IsVertical();
    switch (uint32_t(key)) {
    case kKeyEnter:
        // Where nothing can be typed, Enter serves for reading: the caret goes to the line start
        // and then on from there.
        if (IsReadOnly()) {
            MoveToLineStart(0);
            if (vertical) MoveForward(0);
            else MoveLineDown(0);
        } else if (!m_singleLine && m_kind == kFreeText) {
            const char16_t crlf[2] = {kCR, kLF};
            TypeText(ZTString(crlf, 2));
        }
        break;
    case kKeyBackSpace: Backspace(); break;
    case kKeyDelete: DeleteForward(); break;
    case kKeyHome: MoveToLineStart(modifiers); break;
    case kKeyEnd: MoveToLineEnd(modifiers); break;
    case kKeyPageUp: PageUp(modifiers); break;
    case kKeyPageDown: PageDown(modifiers); break;
    // In vertical text Up and Down move along the line while Left and Right change lines, Left
    // leading to the next one. In a number field the arrows that would change lines step the value
    // instead.
    case kKeyLeft:
        if (!vertical) MoveBackward(modifiers);
        else if (IsNumeric()) StepNumber(-1);
        else MoveLineDown(modifiers);
        break;
    case kKeyRight:
        if (!vertical) MoveForward(modifiers);
        else if (IsNumeric()) StepNumber(1);
        else MoveLineUp(modifiers);
        break;
    case kKeyUp:
        if (vertical) MoveBackward(modifiers);
        else if (IsNumeric()) StepNumber(1);
        else MoveLineUp(modifiers);
        break;
    case kKeyDown:
        if (vertical) MoveForward(modifiers);
        else if (IsNumeric()) StepNumber(-1);
        else MoveLineDown(modifiers);
        break;
    default: break;
    }
    SetCaretVisible(1);
    return 1;
}

uint32_t ZTTextInput::HandleCharacter(int32_t character, int32_t modifiers) {
    // Control characters and 0x7F are left out, so keys such as Enter and Backspace do not arrive
    // here a second time as text.
    const bool typeable = (character >= 0x20 && character <= 0x7E) || (character >= 0x80 && character <= 0xFFFF);
    if (!typeable || !AcceptsCharacter(character, modifiers, m_kind)) return 0;
    const char16_t unit = char16_t(character);
    // The waiting half is taken out with every accepted character, so a pair forms only from two
    // halves that directly follow each other.
    const char16_t high = m_pendingHighSurrogate;
    m_pendingHighSurrogate = 0;
    // A pair comes as two characters and goes in whole or not at all; a lone half never goes in.
    if (IsHighSurrogate(unit)) {
        m_pendingHighSurrogate = unit;
        return 1;
    }
    if (IsLowSurrogate(unit)) {
        if (high) {
            const char16_t pair[2] = {high, unit};
            TypeText(ZTString(pair, 2));
        }
        return 1;
    }
    TypeText(ZTString(&unit, 1));
    return 1;
}

// Tests one typed character against the field's kind and the present text. A minus is accepted
// only with the selection starting at 0 and no minus there yet: into "12" at the start it goes,
// into "-12" it does not. A point is accepted only while the text has none.
bool ZTTextInput::AcceptsCharacter(int32_t character, int32_t, int32_t kind) const {
    if (character >= 0xF700 && character <= 0xF77F) return false;
    const char16_t c = char16_t(character);
    const bool atStart = m_selection.start == 0;
    const bool hasMinus = Text().GetLength() > 0 && Text().GetAt(0) == u'-';
    const bool hasPoint = Contains(Text(), ZTString("."));
    switch (kind) {
    case kSignedInteger: return IsDigit(c) || (c == u'-' && !hasMinus && atStart);
    case kUnsignedInteger: return IsDigit(c);
    case kSignedReal: return IsDigit(c) || (c == u'-' && !hasMinus && atStart) || (c == u'.' && !hasPoint);
    case kUnsignedReal: return IsDigit(c) || (c == u'.' && !hasPoint);
    case kName: return !IsNameRefused(c);
    case kFileName: return !IsFileNameRefused(c) && (c != u'.' || !atStart);
    case kPassword: return c >= 0x20 && c <= 0x7E;
    case kDigitsAndPlus: return IsDigit(c) || c == u'+';
    case kKatakana: return (c >= 0x30A1 && c <= 0x30FE) || (c >= 0x3000 && c <= 0x3002 && !atStart);
    default: return true;
    }
}

// True means that the key may act as a shortcut, false that the field claims it for typing. With
// any modifier besides Shift, a key is not claimed.
bool ZTTextInput::AllowsShortcutKey(ZTEvent& event) {
    if (event.GetKind() != KeyDownEvent) return true;
    ZTKeyboardEventParameter key(event);
    const int32_t code = key.GetKeyCode();
    const int32_t modifiers = key.GetModifiers();
    const bool plain = (modifiers & ~kShift) == 0;
    if (plain && IsEditingKey(code, modifiers)) return false;
    if (IsFunctionKey(code, modifiers)) return true;
    const uint32_t c = MapKeyToCharacter(uint32_t(code));
    if (((c >= 0x20 && c <= 0x7E) || (c & 0x80)) && plain) {
        if (AcceptsCharacter(int32_t(c), modifiers, m_kind)) return false;
        // Minus and point belong to a number field even where they are refused at the moment, so a
        // second point typed into "1.5" does not set off a shortcut.
        if (c == u'-' && (m_kind == kSignedInteger || m_kind == kSignedReal)) return false;
        if (c == u'.' && (m_kind == kSignedReal || m_kind == kUnsignedReal)) return false;
    }
    return true;
}

// ---- Mouse, timer and focus -------------------------------------------------------------------------------

uint32_t ZTTextInput::HandleMouseButton(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    ZTMouseEventParameter mouse(event);
    const SPoint point = mouse.GetPoint();
    SRect bounds;
    GetOwnerBounds(bounds);
    const bool inside = bounds.ContainsPoint(point);
    SPoint text;
    ViewToText(text, point.x, point.y);
    if (kind == LeftButtonDownEvent && !m_tracking && inside) {
        m_tracking = 1;
        TakeFocus();
        AnnounceInputScope((IsNumeric() ? 3u : 1u) | (m_kind == kPassword ? 0x20000u : (!m_singleLine ? 0x10000u : 0u)));
        SetMouseCapture(true);
        SelectAtPoint(text.x, text.y, true, mouse.GetModifiers());
        SetCaretVisible(1);
        InvalidateCaret();
        // The timer rests while the button is held, leaving the caret steadily visible and the
        // timer free for auto-scrolling. Blinking starts again on release.
        StopTimer();
        return 1;
    }
    if (kind == LeftButtonDoubleClickEvent && !m_tracking && inside) {
        m_tracking = 1;
        // From here until the release the selection grows by whole words.
        m_wordTracking = 1;
        SetMouseCapture(true);
        SelectAtPoint(text.x, text.y, true, mouse.GetModifiers());
        return 1;
    }
    // The release of a press that did not start in this field is not consumed. The bounds are not
    // tested, since a drag may end outside.
    if (kind == LeftButtonUpEvent && m_tracking) {
        SetMouseCapture(false);
        m_tracking = 0;
        m_wordTracking = 0;
        StartCaretBlink();
        return 1;
    }
    return 0;
}

uint32_t ZTTextInput::HandleMouseMove(ZTEvent& event) {
    ZTMouseEventParameter mouse(event);
    const SPoint point = mouse.GetPoint();
    if (m_tracking) {
        SPoint text;
        ViewToText(text, point.x, point.y);
        SelectAtPoint(text.x, text.y, false, mouse.GetModifiers());
        SRect bounds;
        GetOwnerBounds(bounds);
        const bool inside =
            bounds.ContainsPoint(point);
        // Outside the bounds the timer takes over, so the selection keeps growing while the mouse
        // stands still.
        if (!inside) StartAutoScroll(point.x, point.y);
        else StopTimer();
    }
    if (auto owner = m_owner.lock()) {
        try {
            std::shared_ptr<ZTCursor> cursor;
            if (IsVertical()) {
                // A failed lookup of the vertical cursor is swallowed here, which leaves the
                // pointer empty and lets CursorKey2 take its place.
                try {
                    cursor = GetFrameworkCursor(VerticalTextCursorKey);
                } catch (const ZTException&) {
                }
            }
            if (!cursor) cursor = GetFrameworkCursor(CursorKey2);
            owner->SetCursor(cursor);
        } catch (const ZTException&) {
            // No cursor table: the owner keeps its cursor.
        }
    }
    return 1;
}

uint32_t ZTTextInput::HandleMouseWheel(ZTEvent& event) {
    ZTMouseEventParameter mouse(event);
    const int32_t count = mouse.GetWheelSteps();
    // A wheel event without a full step is left unhandled.
    if (count == 0) return 0;
    ScrollLines(count);
    return 1;
}

uint32_t ZTTextInput::HandleTimer(ZTEvent&) {
    // One timer serves both blinking and auto-scrolling, and the flags tell which of them a tick
    // is for.
    if (m_blinking) {
        BlinkCaret();
        return 1;
    }
    if (m_autoScrolling && m_tracking) {
        SPoint text;
        // The view point is converted anew on each tick: the last selection may have scrolled the
        // text, and then the same point lies over another position.
        ViewToText(text, m_autoScrollPoint.x, m_autoScrollPoint.y);
        SelectAtPoint(text.x, text.y, false, 0);
        return 1;
    }
    return 0;
}

// With press false the selection is dragged from the existing anchor; with press true a new one
// begins or, with Shift, the present one is extended.
void ZTTextInput::SelectAtPoint(int32_t x, int32_t y, bool press, int32_t modifiers) {
    int32_t c = HitTest(x, y);
    SRange next = m_selection;
    int32_t anchor = m_anchor;
    if (!press) {
        if (m_wordTracking) {
            SRange word;
            GetWordRange(word, c);
            // The dragged end snaps to the far edge of the word under the pointer, as seen from
            // the anchor.
            c = c > anchor ? word.start + word.length : word.start;
        }
        next = SRange{std::min(anchor, c), std::abs(c - anchor)};
        // Dragging back past the anchor would lose the word the drag began in. With the anchor at
        // 10 in a word of 4 units and the pointer in a word at 2, the range of 8 units from 2 is
        // widened to 12, up to position 14.
        if (m_wordTracking && c < anchor) {
            SRange word;
            GetWordRange(word, anchor);
            next.Union(word);
        }
    } else if (modifiers & kShift) {
        const int32_t start = m_selection.start, end = m_selection.start + m_selection.length;
        if (c < start) anchor = end;
        else if (c > end) anchor = start;
        else anchor = (c - start >= end - c) ? start : end;
        next = SRange{std::min(anchor, c), std::abs(c - anchor)};
    } else if (m_wordTracking) {
        GetWordRange(next, c);
        anchor = next.start;
    } else {
        next = SRange{c, 0};
        anchor = c;
    }
    if (next == m_selection) {
        m_anchor = anchor;
        return;
    }
    ChangeSelection(next, anchor);
    InvalidateAll();
}

// Gaining focus selects the whole text, so that typing replaces it. Losing focus ends whatever is
// still open: a waiting surrogate half, the composition, the number entry and the timer.
uint32_t ZTTextInput::HandleFocus(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == KeyboardFocusGainedEvent) {
        SelectAll();
        StartCaretBlink();
        NotifyFocusGained();
        return 1;
    }
    if (kind != KeyboardFocusLostEvent) return 0;
    m_pendingHighSurrogate = 0;
    // The commit comes before the number check, which has to see the final text.
    CommitComposition();
    // Without the beep the check also does not take the focus back, which would undo the change of
    // focus in progress.
    ValidateNumber(false);
    SetCaretVisible(0);
    if (m_selection.length <= 0) {
        InvalidateCaret();
    } else {
        m_selection = SRange{0, 0};
        InvalidateAll();
    }
    StopTimer();
    NotifyFocusLost();
    AnnounceInputScope(0);
    return 1;
}

// ---- Commands and the clipboard ----------------------------------------------------------------------------

uint32_t ZTTextInput::HandleCommand(ZTEvent& event) {
    if (!IsCommandEventKind(event.GetKind())) return 0;
    ZTCommandEventParameter command(event);
    const uint32_t id = command.GetCommand();
    // Ties a command to the test that answers its query and the method that runs it, so a new
    // command needs one more row.
    struct Entry {
        ZTIdentifier* id;
        bool (ZTTextInput::*can)() const;
        bool (ZTTextInput::*run)();
    };
    static const Entry kEntries[] = {
        {&UndoCommand, &ZTTextInput::CanUndo, &ZTTextInput::Undo},
        {&RedoCommand, &ZTTextInput::CanRedo, &ZTTextInput::Redo},
        {&CutCommand, &ZTTextInput::CanCut, &ZTTextInput::Cut},
        {&CopyCommand, &ZTTextInput::CanCopy, &ZTTextInput::Copy},
        {&PasteCommand, &ZTTextInput::CanPaste, &ZTTextInput::Paste},
        {&ClearCommand, &ZTTextInput::CanClear, &ZTTextInput::Clear},
        {&SelectAllCommand, &ZTTextInput::CanSelectAll, &ZTTextInput::SelectAll},
    };
    for (const Entry& entry : kEntries) {
        if (id != entry.id->Get()) continue;
        if (event.GetKind() == CommandQueryEvent) {
            command.SetEnabled((this->*entry.can)() ? 1 : 0);
            command.WriteTo(event);
            return 1;
        }
        return (this->*entry.run)() ? 1 : 0;
    }
    return 0;
}

bool ZTTextInput::Copy() {
    // A password never reaches the clipboard, which every other program can read.
    if (m_selection.length <= 0 || m_kind == kPassword) return false;
    SetClipboardText(std::make_shared<ZTString>(Text(), m_selection));
    return true;
}

// The composition is committed first, so that the copy and the deletion work on the same
// selection. If Copy refuses, nothing is erased, which is also why a password cannot be cut.
bool ZTTextInput::Cut() {
    if (IsReadOnly()) return false;
    CommitCompositionBeforeEdit();
    if (!Copy()) return false;
    DeleteSelectionCommand();
    return true;
}

bool ZTTextInput::Paste() {
    if (IsReadOnly()) return false;
    ZTString text;
    GetClipboardText(text);
    if (text.GetLength() == 0) return false;
    // Filtered before the insertion, so that InsertText measures the length of what will really go
    // in.
    PrepareInsertText(text);
    InsertText(text);
    return true;
}

bool ZTTextInput::Clear() {
    if (IsReadOnly()) return false;
    DeleteSelectionCommand();
    return true;
}

bool ZTTextInput::CanCut() const { return !IsReadOnly() && m_kind != kPassword && m_selection.length > 0; }
bool ZTTextInput::CanCopy() const { return m_kind != kPassword && m_selection.length > 0; }
// Asks only whether the clipboard offers text; what the field's filter leaves of it shows when it
// is pasted.
bool ZTTextInput::CanPaste() const { return !IsReadOnly() && HasClipboardFormat(kFixedFormatText); }
bool ZTTextInput::CanClear() const { return !IsReadOnly() && m_selection.length > 0; }
bool ZTTextInput::CanSelectAll() const { return true; }

// ---- Filters -------------------------------------------------------------------------------------------------

const ZTString& ZTTextInput::FilterText(const ZTString& text, ZTString& out, bool final) {
    return FilterTextForKind(text, out, final, true);
}

// Returns a reference to text itself when nothing has to change and to out otherwise. Callers tell
// the two apart by address, so both have to outlive the result. The final form is for text that
// stays, the lenient one for a preedit still being composed.
const ZTString& ZTTextInput::FilterTextForKind(const ZTString& text, ZTString& out, bool final, bool stripNewlines) {
    const char16_t* u = text.GetBuffer();
    const int32_t n = text.GetLength();
    if (m_singleLine && final && stripNewlines) {
        ZTString rest;
        for (int32_t i = 0; i < n; ++i)
            if (u[i] != kCR && u[i] != kLF) rest.Append(u + i, 1);
        if (rest.GetLength() != n) {
            // The second pass works on the text without line breaks and is told not to strip
            // again, which ends the recursion.
            const ZTString& filtered = FilterTextForKind(rest, out, final, false);
            // When the second pass changed nothing, its result refers to the local rest, which is
            // gone on return, so the content is moved to out.
            if (&filtered != &out) out = rest;
            return out;
        }
    }
    ZTString built;
    bool changed = false;
    switch (m_kind) {
    case kSignedInteger:
    case kUnsignedInteger:
    case kSignedReal:
    case kUnsignedReal: {
        const bool minusAllowed = m_kind == kSignedInteger || m_kind == kSignedReal;
        const bool pointAllowed = m_kind == kSignedReal || m_kind == kUnsignedReal;
        bool point = false;
        for (int32_t i = 0; i < n; ++i) {
            char16_t c = u[i];
            // Full-width digits, minus and point become their ASCII forms before they are judged,
            // so 0xFF11 is taken as 1.
            if (c >= 0xFF10 && c <= 0xFF19) c = char16_t(u'0' + (c - 0xFF10));
            else if (c == 0xFF0D) c = u'-';
            else if (c == 0xFF0E) c = u'.';
            if (c != u[i]) changed = true;
            bool keep = IsDigit(c);
            if (c == u'-') keep = minusAllowed && built.GetLength() == 0;
            // The first point is kept and later ones are dropped: a real field turns "1.2.3" into
            // "1.23".
            if (c == u'.') {
                keep = pointAllowed && !point;
                point = point || keep;
            }
            if (keep) built.Append(&c, 1);
            else changed = true;
        }
        break;
    }
    case kKatakana: {
        changed = true;
        for (int32_t i = 0; i < n; ++i) {
            char16_t c = u[i];
            if (c >= 0xFF61 && c <= 0xFF9F) {
                // In the final form a half-width letter is converted together with the sound mark
                // after it, and the mark is skipped: 0xFF76 and 0xFF9E yield one unit. In the
                // lenient form every unit yields exactly one, so cursor and clause positions in
                // the preedit still fit.
                const char16_t next = (final && i + 1 < n) ? u[i + 1] : 0;
                c = HalfWidthKatakanaToFullWidth(c, final ? next : 0);
                if (final && (next == 0xFF9E || next == 0xFF9F)) ++i;
            } else {
                c = HiraganaToKatakana(c);
            }
            // Only the final form drops what is not Katakana, so other letters can stand in a
            // preedit until it is converted.
            if (final && !(c >= 0x30A1 && c <= 0x30F6)) continue;
            built.Append(&c, 1);
        }
        break;
    }
    case kName:
    case kFileName:
    case kPassword: {
        // A preedit for these kinds stays as composed and is filtered once its result comes in.
        if (!final) return text;
        for (int32_t i = 0; i < n; ++i) {
            const char16_t c = u[i];
            bool drop = c < 0x20;
            if (m_kind == kName) drop = drop || IsNameRefused(c);
            if (m_kind == kFileName) drop = drop || IsFileNameRefused(c) || (i == 0 && c == u'.');
            if (m_kind == kPassword) drop = drop || c > 0x7E;
            if (drop) changed = true;
            else built.Append(&c, 1);
        }
        break;
    }
    default: return text;
    }
    if (!changed) return text;
    out = built;
    return out;
}

void ZTTextInput::PrepareInsertText(ZTString& text) {
    if (m_singleLine && !IsNumeric()) {
        ZTString kept;
        const char16_t* u = text.GetBuffer();
        for (int32_t i = 0; i < text.GetLength(); ++i)
            if (i == 0 || (u[i] != kCR && u[i] != kLF)) kept.Append(u + i, 1);
        text = kept;
    }
    ZTString out;
    const ZTString& filtered = FilterText(text, out, true);
    // When the filter changed nothing, the result is text itself and there is nothing to copy.
    if (&filtered == &out) text = out;
}

// ---- Maximum length and numbers --------------------------------------------------------------------------------

bool ZTTextInput::HasLimits() const { return m_minimum.numerator() != 0 || m_maximum.numerator() != 0; }

bool ZTTextInput::IsIntegerKind() const { return m_kind == kSignedInteger || m_kind == kUnsignedInteger; }

void ZTTextInput::FormatNumber(ZTString& out, const ZTRational& value, int32_t decimals) const {
    if (IsIntegerKind()) {
        out = Formatted("%lld", ZTStringFormatParameter(ToInteger(value)));
        return;
    }
    ZTString format;
    // The number of decimals goes into a format string first: 2 decimals give "%.2f". Integer
    // kinds have returned above and ignore the count.
    ZTString::Format(format, ZTString("%%.%df"), ZTStringFormatParameter(decimals));
    ZTString::Format(out, format, ZTStringFormatParameter(ToDouble(value)));
}

// Does two different jobs. For a number field it derives the maximum length from the limits, once
// and only if none is set, and cuts nothing. For other kinds it cuts the text to the maximum
// length.
void ZTTextInput::EnforceMaxLength() {
    if (IsNumeric()) {
        if (!HasLimits() || m_maxLength != 0) return;
        int32_t length = 0;
        if (IsIntegerKind()) {
            // A maximum counts only when positive and a minimum only when negative, and the longer
            // form wins: limits of -50 and 1000 give max(4, 3) = 4.
            if (m_maximum.numerator() > 0) length = Formatted("%lld", ZTStringFormatParameter(ToInteger(m_maximum))).GetLength();
            if (m_minimum.numerator() < 0)
                length = std::max(length, Formatted("%lld", ZTStringFormatParameter(ToInteger(m_minimum))).GetLength());
        } else {
            // The margin leaves room for decimals that carry into another digit. The format pads
            // to 8, so a limit used here gives a length of at least 8: 999.5 becomes 1000.49, 7
            // characters and a space.
            if (m_maximum.numerator() > 0)
                length = Formatted("%8.2f", ZTStringFormatParameter(ToDouble(m_maximum) + kRealMargin)).GetLength();
            if (m_minimum.numerator() < 0)
                length = std::max(length,
                                  Formatted("%8.2f", ZTStringFormatParameter(ToDouble(m_minimum) - kRealMargin)).GetLength());
        }
        m_maxLength = length;
        return;
    }
    if (m_maxLength > 0 && Text().GetLength() > m_maxLength) {
        // Never half a pair.
        int32_t keep = m_maxLength;
        if (IsHighSurrogate(Text().GetAt(keep - 1)) && IsLowSurrogate(Text().GetAt(keep))) --keep;
        EraseRaw(SRange{keep, Text().GetLength() - keep});
    }
}

// Text that is not a number, or lies within the limits, stays as it is. The replacement is raw, so
// layout and notifications are the caller's.
void ZTTextInput::ClampNumber() {
    if (!IsNumeric() || !HasLimits()) return;
    ZTRational value;
    if (!ParseDecimal(value, Text())) return;
    const ZTRational* limit = value > m_maximum ? &m_maximum : (value < m_minimum ? &m_minimum : nullptr);
    if (!limit) return;
    if (IsIntegerKind()) SetTextRaw(Formatted("%lld", ZTStringFormatParameter(ToInteger(*limit))));
    else SetTextRaw(Formatted("%8.2f", ZTStringFormatParameter(ToDouble(*limit))));
}

void ZTTextInput::ReplaceWholeText(const ZTString& text) {
    CommitCompositionBeforeEdit();
    BeginSelectionChange();
    BeginTextChange();
    // The whole text is selected before the record is created, so that one undo step brings all of
    // it back.
    m_selection = SRange{0, Text().GetLength()};
    ZTTextUndo* record = CreateUndoRecord();
    if (Text().GetLength() > 0) ReplaceRaw(m_selection, text);
    else InsertRaw(0, text);
    EnforceMaxLength();
    Relayout();
    NotifyTextChanged();
    // The length is read again here because EnforceMaxLength may have shortened the text.
    CloseTextChange(SRange{0, Text().GetLength()});
    EndTyping();
    AddUndo(record);
    ClearRedo();
    InvalidateAll();
}

// One step is 1 for integers and 0.1 for real numbers. Text that cannot be read as a number is
// left alone, and so is a value that already stands at the bound it is stepped toward, which keeps
// empty steps out of the undo list.
void ZTTextInput::StepNumber(int32_t step) {
    ZTRational value;
    if (!ParseDecimal(value, Text())) return;
    // Past the 64-bit range the text stays as it is.
    ZTRational next;
    if (IsIntegerKind()) {
        int64_t sum = 0;
        if (__builtin_add_overflow(ToInteger(value), int64_t(step), &sum)) return;
        next = ZTRational(sum);
    } else if (!AddChecked(value, ZTRational(step, 10), next)) {
        return;
    }
    // Unsigned kinds stop at 0: 0.05 stepped down becomes 0, and 0 itself stays.
    if ((m_kind == kUnsignedInteger || m_kind == kUnsignedReal) && next.numerator() < 0) {
        if (value.numerator() == 0) return;
        next = ZTRational(0);
    }
    if (HasLimits()) {
        // A step past a limit lands on it: with a maximum of 10, 9.95 goes to 10 and not to 10.05.
        if (next > m_maximum) {
            if (value == m_maximum) return;
            next = m_maximum;
        } else if (next < m_minimum) {
            if (value == m_minimum) return;
            next = m_minimum;
        }
    }
    int32_t decimals = 2;
    SRange point;
    if (ZTString::FindInWhole(point, Text(), ZTString("."))) {
        // The number of decimals in the text is kept: "1.250" has 3 and becomes "1.350". Without a
        // point, or with more than 9 decimals, 2 are used, so "3" becomes "3.10".
        const int32_t after = Text().GetLength() - point.start - 1;
        if (after >= 1 && after <= 9) decimals = after;
    }
    ZTString text;
    FormatNumber(text, next, decimals);
    ReplaceWholeText(text);
}

// Returns true when the text may stay and false when it was replaced.
bool ZTTextInput::ValidateNumber(bool beep) {
    if (!IsNumeric() || !HasLimits()) return true;
    // Empty or unreadable text counts as 0 and passes through the same limits. With limits of 5
    // and 20 it becomes 5; with limits that include 0 it becomes 0.
    ZTRational value(0);
    const bool parsed = Text().GetLength() > 0 && ParseDecimal(value, Text());
    const ZTRational* replacement = nullptr;
    bool above = false;
    if (value > m_maximum) {
        replacement = &m_maximum;
        above = true;
    } else if (value < m_minimum) {
        replacement = &m_minimum;
    } else if (!parsed) {
        replacement = &value;
    }
    if (!replacement) return true;
    ZTString text;
    FormatNumber(text, *replacement, 2);
    if (beep) Legacy::Beep(3);
    SetText(text);
    InvalidateAll();
    // The focus is taken back only for a value above the maximum, and only if the caller asked for
    // the beep.
    if (above && beep) TakeFocus();
    return false;
}

} // namespace Zantor
