// Input-method composition of the plain text engine: the requests of the platform's input method and the
// composition state behind them.
#include <algorithm>
#include <memory>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTInputMethodEventParameter.h"
#include "framework/platform/FontDescriptionWin.h"
#include "framework/ui/text/ZTTextInput.h"
#include "framework/ui/text/ZTTextUndo.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

// The parameter object is read out of the event, filled with the answer and written back by
// WriteTo. The return value 1 means that the event was one of the requests 1 to 15; the yes or no
// of the request itself travels in SetResult. Any other kind returns 0 before the parameter object
// is built.
uint32_t ZTTextInput::HandleInputMethod(ZTEvent& event) {
    const int32_t request = ZTInputMethodEventParameter::PlatformCodeOfKind(event.GetKind());
    if (request < 1 || request > 15) return 0;
    ZTInputMethodEventParameter im(event);
    int32_t handled = 1;
    const int32_t n = Text().GetLength();
    switch (request) {
    case 1: InsertResultString(im.GetText(), im.GetRange()); break;
    case 2: UpdateComposition(im.GetText(), im.GetAttributeText(), im.GetRange()); break;
    case 3: FixComposition(); break;
    case 4: CancelComposition(); break;
    case 5: handled = AcceptsInputMethod() ? 1 : 0; break;
    case 6: handled = IsComposing() ? 1 : 0; break;
    case 7: {
        SRange r;
        GetCompositionRange(r);
        im.SetRange(r);
        break;
    }
    case 8: {
        ZTFont font;
        GetInputMethodFont(font);
        im.SetFont(Legacy::DescribeFont(font));
        break;
    }
    case 9: im.SetRect(GetCompositionWindowRect(im.GetRange())); break;
    // A position is answered as a range of length 0 that starts there.
    case 10: im.SetRange(SRange{PositionFromViewPoint(im.GetPoint().x, im.GetPoint().y), 0}); break;
    // The point carries no coordinates here: x is a count of characters and y a count of lines,
    // both signed.
    case 11: im.SetRange(SRange{MovePosition(im.GetRange().start, im.GetPoint().x, im.GetPoint().y), 0}); break;
    case 12: {
        const SRange asked = im.GetRange();
        // A start at or past the end, a negative start or an empty length is refused with an empty
        // text and result 0. A range that begins inside the text but runs past its end is
        // shortened: with 10 units, a request for 5 units from 8 gives the 2 that are there.
        if (asked.start < 0 || asked.start >= n || asked.length <= 0) {
            im.SetText(ZTString());
            handled = 0;
            break;
        }
        im.SetText(ZTString(Text(), SRange{asked.start, std::min(asked.length, n - asked.start)}));
        break;
    }
    case 13: im.SetRange(SRange{0, n}); break;
    case 14: {
        SRange r;
        GetConversionTarget(r);
        im.SetRange(r);
        break;
    }
    case 15: SelectRange(im.GetRange()); break;
    default: break;
    }
    im.SetResult(handled);
    im.WriteTo(event);
    return 1;
}

bool ZTTextInput::AcceptsInputMethod() const { return !IsReadOnly(); }
bool ZTTextInput::IsComposing() const { return m_composition.length > 0; }

void ZTTextInput::CommitComposition() {
    if (!IsComposing()) return;
    // The platform's input method commits first, so that it does not bring the composition back later.
    if (auto owner = m_owner.lock())
        if (auto root = owner->GetRootView()) root->CompleteInputMethodComposition();
    // The root view's call can already have ended the composition through HandleInputMethod, so
    // the state is asked again. Without a live owner or a root view this is the step that ends it.
    if (IsComposing()) FixComposition();
}

// Editing methods call this before they measure or change anything, because a commit can alter
// both the selection and the text length. Range and caret are noted first, since the commit
// overwrites them.
void ZTTextInput::CommitCompositionBeforeEdit() {
    if (!IsComposing()) return;
    const SRange composed = m_composition;
    const SRange caret = CaretAfterSelection();
    CommitComposition();
    // A fix leaves the composed units selected, which the edit would replace: the caret goes back.
    if (IsComposing() || !(m_selection.start == composed.start)) return;
    // The fix can shorten the units to the maximum length, so the caret may not lie behind what is
    // left. With a composition of 4 units at 5 and the caret at 9, a fix that keeps 2 units
    // selects 5 to 7, and the caret becomes 7.
    m_selection = SRange{std::min(caret.start, m_selection.start + m_selection.length), 0};
    m_anchor = m_selection.start;
}

SRange ZTTextInput::CaretAfterSelection() const { return SRange{m_selection.start + m_selection.length, 0}; }

// Compares the text in the composition's range with the copy kept by the last update, which also
// detects edits that left the length as it was. The bounds are tested first, so no string is built
// from a range outside the text.
bool ZTTextInput::CompositionHoldsComposedUnits() const {
    const SRange c = m_composition;
    if (c.start < 0 || c.length != m_composedUnits.GetLength() || c.start > Text().GetLength() - c.length) return false;
    return ZTString::IsEqual(ZTString(Text(), c), m_composedUnits);
}

// Ends the composition without touching text or selection. The range is clamped because the text
// may have shrunk below it: a composition of 5 units at 8 in a text of 10 units counts as 2 units
// at 8.
void ZTTextInput::CloseCompositionAsItStands() {
    const int32_t n = Text().GetLength();
    const int32_t start = std::clamp(m_composition.start, 0, n);
    const SRange kept{start, std::clamp(m_composition.length, 0, n - start)};
    m_composition = SRange{0, 0};
    m_clauses.Clear();
    m_composedUnits.Clear();
    CloseCompositionRecord(kept);
}

// Closes the top undo record so that a later composition starts a record of its own; a top record
// of another kind is left alone. The new length runs from the record's own start to the end of the
// kept units: a record at 5 with 2 units kept at 5 gets length 2, with none kept 0.
void ZTTextInput::CloseCompositionRecord(SRange kept) {
    if (GetTopUndoKind() != ZTTextUndo::kComposition) return;
    UpdateTopUndo(ZTTextUndo::kClosed, nullptr);
    // The record covers the units the composition left, none when it left none (its first update stretched
    // it over the selection it replaced).
    ZTTextUndo* top = TopUndo();
    SRange r;
    top->GetRange(r);
    r.length = std::max(kept.start + kept.length - r.start, 0);
    top->SetRange(r);
    if (top->IsEmpty()) PopUndo();
}

// A preedit may exceed the maximum length, since UpdateComposition does not test it, so the excess
// is cut when the units are committed. Only composed units are erased, from their end: with a
// maximum of 10, a text of 12 and 5 units composed at 4, 3 stay and the 2 units from 7 go. The
// caller's range is shortened to match, while m_composition is left for the caller to set.
void ZTTextInput::FitCommittedComposition(SRange& composed) {
    const int32_t excess = Text().GetLength() - m_maxLength;
    if (m_maxLength <= 0 || excess <= 0) return;
    int32_t keep = std::max(composed.length - excess, 0);
    // A cut right after a high surrogate would leave half a pair, so the half goes too.
    if (keep > 0 && IsHighSurrogate(Text().GetAt(composed.start + keep - 1))) --keep;
    BeginTextChange();
    EraseRaw(SRange{composed.start + keep, composed.length - keep});
    composed.length = keep;
    Relayout();
    NotifyTextChanged();
    EndTextChange();
}

void ZTTextInput::GetCompositionRange(SRange& out) const { out = m_composition; }

// The clause string holds pairs of units, a length and an attribute. The walk adds up lengths
// until it meets attribute 2: with the pairs 3,1 and 2,2 and a composition at 5, the answer is 2
// units at 8. The selection is the answer when no such clause exists or when the composition does
// not end where the selection starts.
void ZTTextInput::GetConversionTarget(SRange& out) const {
    out = m_selection;
    if (!IsComposing() || m_composition.start + m_composition.length != m_selection.start) return;
    int32_t at = m_composition.start;
    const char16_t* pairs = m_clauses.GetBuffer();
    for (int32_t i = 0; i + 1 < m_clauses.GetLength(); i += 2) {
        if (pairs[i + 1] == 2) {
            out = SRange{at, int32_t(pairs[i])};
            return;
        }
        at += pairs[i];
    }
}

// The range's advance gives the extent along the line and the line height the extent across it, so
// the two change places in vertical text. The result is in window coordinates while the owner
// lives, otherwise in view coordinates.
SRect ZTTextInput::GetCompositionWindowRect(const SRange& range) {
    const int32_t h = GetLineHeight(GetLineOfPosition(range.start));
    const int32_t w = GetRangeAdvance(range);
    SPoint point;
    GetPositionPoint(point, range.start);
    SPoint p;
    TextToView(p, point.x, point.y);
    SRect r;
    if (IsVertical()) {
        p.x -= 2 * m_margins.width + h + 1;
        r = SRect{p.x, p.y, p.x + h, p.y + w};
    } else {
        r = SRect{p.x, p.y + m_margins.height, p.x + w, p.y + m_margins.height + h};
    }
    if (auto owner = m_owner.lock()) {
        SPoint corner;
        owner->ConvertPointToWindow(corner, SPoint{r.left, r.top});
        // Shifting by the difference between the converted and the original corner moves the
        // rectangle and keeps its size.
        r.Offset(corner.x - r.left, corner.y - r.top);
    }
    return r;
}

int32_t ZTTextInput::PositionFromViewPoint(int32_t x, int32_t y) {
    SPoint text;
    ViewToText(text, x, y);
    return HitTest(text.x, text.y);
}

bool ZTTextInput::GetInputMethodFont(ZTFont& out) const {
    out.Assign(m_font);
    return true;
}

// With lines at 0 the move goes by characters, a surrogate pair counting as one, and stops at
// either end of the text. With any other value the characters are ignored and the move goes by
// lines.
int32_t ZTTextInput::MovePosition(int32_t start, int32_t characters, int32_t lines) {
    const int32_t n = Text().GetLength();
    start = std::clamp(start, 0, n);
    const char16_t* u = Text().GetBuffer();
    if (lines == 0) {
        int32_t p = start;
        for (; characters > 0 && p < n; --characters)
            p += (p + 1 < n && IsHighSurrogate(u[p]) && IsLowSurrogate(u[p + 1])) ? 2 : 1;
        for (; characters < 0 && p > 0; ++characters)
            p -= (p >= 2 && IsLowSurrogate(u[p - 1]) && IsHighSurrogate(u[p - 2])) ? 2 : 1;
        return p;
    }
    SPoint point;
    GetPositionPoint(point, start);
    const int32_t line = std::clamp(GetLineOfPosition(start) + lines, 1, m_lineCount);
    if (IsVertical()) point.x = -(line - 1) * m_linePitch;
    else point.y = (line - 1) * m_linePitch + GetLineHeight(line) / 2;
    return HitTest(point.x, point.y);
}

// The new preedit replaces the previous one, or the selection when a composition begins. All
// updates of one composition share a single undo record, which is created before the text changes,
// while the selection still covers the units to be replaced.
void ZTTextInput::UpdateComposition(const ZTString& text, const ZTString& clauses, const SRange& cursor) {
    BeginSelectionChange();
    BeginTextChange();
    const SPoint scroll = m_scroll;
    const int32_t lines = m_lineCount;
    // Units an edit moved into the composition's range are the user's: the update goes to the caret.
    if (IsComposing() && !CompositionHoldsComposedUnits()) {
        CloseCompositionAsItStands();
        m_selection = CaretAfterSelection();
    }
    if (!IsComposing() || GetTopUndoKind() != ZTTextUndo::kComposition) {
        // A composition whose record another change closed goes on in a new record, of its composed units.
        if (IsComposing()) m_selection = m_composition;
        ZTTextUndo* record = CreateUndoRecord();
        record->SetKind(ZTTextUndo::kComposition);
        AddUndo(record);
        ClearRedo();
    }
    ZTString out;
    // The filter runs in its lenient, non-final form here. Its result refers to either text or
    // out, so both have to live as long as converted is used.
    const ZTString& converted = FilterText(text, out, false);
    const SRange target = IsComposing() ? m_composition : m_selection;
    // An update that only moves the cursor or the clauses leaves the text alone and sends no text
    // notification.
    const bool same = IsComposing() && ZTString::IsEqual(ZTString(Text(), m_composition), converted);
    if (!same) {
        if (target.length > 0) ReplaceRaw(target, converted);
        else InsertRaw(target.start, converted);
        Relayout();
        NotifyTextChanged();
    }
    m_clauses = clauses;
    m_composition = SRange{target.start, converted.GetLength()};
    m_composedUnits = converted;
    // An emptied preedit ends the composition here: no cancel, fix or commit would reach its record.
    if (!IsComposing()) CloseCompositionAsItStands();
    // The cursor counts from the composition's start: cursor 2 in a composition at 5 puts the
    // caret at 7.
    CloseTextChange(SRange{target.start + cursor.start, cursor.length});
    if (cursor.length == 0) SetCaretVisible(1);
    if (lines == m_lineCount && scroll == m_scroll) InvalidateRange(m_composition);
    else InvalidateAll();
}

// Puts in the final text, over the open composition if there is one and otherwise over the given
// range. The result is filtered in final form and cut to the room left, unlike InsertText, which
// refuses a text that does not fit.
void ZTTextInput::InsertResultString(const ZTString& text, const SRange& range) {
    if (IsReadOnly()) return;
    const SPoint scroll = m_scroll;
    const int32_t lines = m_lineCount;
    SRange r = range;
    if (IsComposing() && !CompositionHoldsComposedUnits()) {
        CloseCompositionAsItStands();
        r = CaretAfterSelection();
    }
    if (IsComposing()) {
        r = m_composition;
        // Cleared before the text changes, so that code run by the notifications below finds no
        // open composition.
        m_composition = SRange{0, 0};
        m_composedUnits.Clear();
    }
    const int32_t n = Text().GetLength();
    r.start = std::clamp(r.start, 0, n);
    r.length = std::clamp(r.length, 0, n - r.start);
    BeginSelectionChange();
    BeginTextChange();
    const bool started = GetTopUndoKind() == ZTTextUndo::kComposition;
    std::unique_ptr<ZTTextUndo> record;
    if (!started) {
        // The selection is set first so that the new record is created over the units about to be
        // replaced.
        SetSelection(r);
        record.reset(CreateUndoRecord());
    }
    ZTString out;
    const ZTString* filtered = &FilterText(text, out, true);
    // A result longer than the room left keeps the part that fits.
    ZTString fitted;
    if (!FitsMaxLength(r, *filtered)) {
        // With a maximum of 10, a text of 9 and a range of 2, the room is 10 - (9 - 2) = 3 units.
        const int32_t room = std::max(m_maxLength - (n - r.length), 0);
        int32_t keep = std::min(room, filtered->GetLength());
        if (keep > 0 && keep < filtered->GetLength() && IsHighSurrogate(filtered->GetAt(keep - 1))) --keep;
        fitted = ZTString(filtered->GetBuffer(), keep);
        filtered = &fitted;
    }
    if (r.length > 0) ReplaceRaw(r, *filtered);
    else InsertRaw(r.start, *filtered);
    EnforceMaxLength();
    Relayout();
    NotifyTextChanged();
    CloseTextChange(SRange{r.start + filtered->GetLength(), 0});
    EndTyping();
    if (started) {
        // The result may be shorter than the selection the composition replaced, or filtered to nothing.
        CloseCompositionRecord(SRange{m_selection.start, 0});
    } else if (!record->IsEmpty() || filtered->GetLength() > 0) {
        // An empty result where nothing was replaced (the input method ending an emptied preedit) changed
        // nothing: no step to undo.
        AddUndo(record.release());
        ClearRedo();
    }
    m_clauses.Clear();
    if (lines == m_lineCount && scroll == m_scroll) InvalidateRange(SRange{r.start, filtered->GetLength()});
    else InvalidateAll();
}

// Ends the composition with its units kept and selected; CommitCompositionBeforeEdit relies on
// that selection.
void ZTTextInput::FixComposition() {
    if (!IsComposing()) return;
    if (!CompositionHoldsComposedUnits()) {
        CloseCompositionAsItStands();
        InvalidateAll();
        return;
    }
    // The preedit passed only the non-final filter, so Katakana goes through InsertResultString to
    // get the final one.
    if (m_kind == kKatakana) {
        InsertResultString(ZTString(Text(), m_composition), m_composition);
        return;
    }
    SRange composed = m_composition;
    FitCommittedComposition(composed);
    m_selection = composed;
    m_anchor = composed.start;
    // The trimmed range is stored before closing, so that the undo record ends where the kept
    // units end.
    m_composition = composed;
    CloseCompositionAsItStands();
    InvalidateAll();
}

void ZTTextInput::CancelComposition() {
    if (!IsComposing()) return;
    // Units an edit moved into the composition's range are the user's: they stay.
    if (!CompositionHoldsComposedUnits()) {
        CloseCompositionAsItStands();
        InvalidateAll();
        return;
    }
    BeginSelectionChange();
    BeginTextChange();
    const SRange composed = m_composition;
    // A composition whose record another change closed needs a record of the composed units it erases.
    std::unique_ptr<ZTTextUndo> record;
    if (GetTopUndoKind() != ZTTextUndo::kComposition) {
        m_selection = composed;
        record.reset(CreateUndoRecord());
    }
    EraseRaw(composed);
    m_composition = SRange{0, 0};
    m_clauses.Clear();
    m_composedUnits.Clear();
    Relayout();
    NotifyTextChanged();
    CloseTextChange(SRange{composed.start, 0});
    EndTyping();
    // The composed units are gone: the record puts back what the composition replaced.
    if (record) {
        AddUndo(record.release());
        ClearRedo();
    } else {
        CloseCompositionRecord(SRange{composed.start, 0});
    }
    InvalidateAll();
}

} // namespace Zantor
