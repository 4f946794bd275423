/*
 * Keeps the state of an editable text field: text, font, selection, colours, line table and the
 * two undo stacks. The view that shows it is held weakly and supplies timers, focus, mouse capture
 * and scale, and it receives the notifications; with no view those requests do nothing. A change
 * captures a record beforehand and hands it to AddUndo afterwards, when the selection shows where
 * the change ended. Undo and Redo select the record's range, build an inverse from it, apply the
 * record and put the inverse on the other stack. Derived engines join this cycle with their own
 * ways of creating and applying records.
 */
#include "framework/ui/text/ZTTextInput.h"

#include <algorithm>

#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTException.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/text/ZTFontWork.h"
#include "framework/ui/text/ZTTextUndo.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

namespace {
constexpr const char* kEditCommandSpace = "V79A2DE5-ZO3Z-4838-9U87-V49E629V84I5";
constexpr int32_t kDefaultGuiFont = 5;
} // namespace

// The nine commands share their space and number and differ by name alone, so each name has to
// stay unique.
ZTIdentifier UndoCommand(kEditCommandSpace, "undo", 1);
ZTIdentifier RedoCommand(kEditCommandSpace, "redo", 1);
ZTIdentifier CutCommand(kEditCommandSpace, "cut", 1);
ZTIdentifier CopyCommand(kEditCommandSpace, "copy", 1);
ZTIdentifier PasteCommand(kEditCommandSpace, "paste", 1);
ZTIdentifier ClearCommand(kEditCommandSpace, "clear", 1);
ZTIdentifier SelectAllCommand(kEditCommandSpace, "selectall", 1);
ZTIdentifier OkCommand(kEditCommandSpace, "ok", 1);
ZTIdentifier CancelCommand(kEditCommandSpace, "cancel", 1);

ZTIdentifier ZTTextInput::FocusGainedId;
ZTIdentifier ZTTextInput::FocusLostId;
ZTIdentifier ZTTextInput::TextChangedId;
ZTIdentifier ZTTextInput::DeletedId;
ZTIdentifier ZTTextInput::SelectionChangedId;
ZTIdentifier ZTTextInput::ScrolledId;
ZTIdentifier ZTTextInput::LayoutChangedId;
ZTIdentifier ZTTextInput::DeletedFlagKey;
ZTIdentifier ZTTextInput::MarkedFlagKey;
ZTIdentifier ZTTextInput::TimerId;
ZTIdentifier ZTTextInput::VerticalTextCursorKey;

ZTTextInput::ZTTextInput()
    : m_selectionColor(uint8_t(160), uint8_t(200), uint8_t(255)),
      m_inactiveSelectionColor(uint8_t(200), uint8_t(200), uint8_t(200)),
      m_caretColor(uint8_t(0), uint8_t(0), uint8_t(0)) {
    m_opacity.Set8(255);
    try {
        ZTString face;
        double size = 0;
        int style = 0;
        // If this throws, the Assign below is skipped and m_font keeps the value it was
        // constructed with.
        GetSystemFontDescription(face, size, style, kDefaultGuiFont);
        m_font.Assign(ZTFont(face, size, style));
    } catch (const ZTException&) {
        // No system font query: the font stays the framework's default.
    }
    // Runs whether or not a system font was found, since the pitch has to match the font the field
    // ends up with.
    UpdateLinePitch();
}

// The timer is stopped first, so the owner does not go on firing it for an engine that is gone.
// The line table is freed only when its capacity is above 0; otherwise it is the inline array
// inside this object.
ZTTextInput::~ZTTextInput() {
    StopTimer();
    if (m_lineCapacity > 0) ZTAllocator::Free(m_lineStarts);
    DeleteMeasuringCache();
    while (!m_undo.empty()) m_undo.pop_back();
    while (!m_redo.empty()) m_redo.pop_back();
}

// ---- Text, font, colours and settings ---------------------------------------------------------------

void ZTTextInput::SetText(const ZTString& text) {
    // An open composition would point into text that is gone.
    CommitComposition();
    // The raw text goes in first, and then the length and number limits are applied to it.
    // Selection, anchor and scroll are reset only afterwards, because their old values belong to
    // the former text.
    SetTextRaw(text);
    EnforceMaxLength();
    ClampNumber();
    m_selection = SRange{0, 0};
    m_anchor = 0;
    // The stacks are kept: records are clamped to the text when they are applied.
    ResetScroll();
    Relayout();
    NotifyLayoutChanged();
}

void ZTTextInput::GetText(ZTString& out) const { out = Text(); }

// Drops everything derived from the old font. GetMeasuringFont compares only the scale, so without
// the reset it would go on handing out the old font, and the measuring cache was likewise built
// from it. The layout is then made again from the top.
void ZTTextInput::SetFont(const ZTFont& font) {
    m_font.Assign(font);
    m_measuringFont.reset();
    UpdateLinePitch();
    DeleteMeasuringCache();
    m_scroll = SPoint{0, 0};
    Relayout();
    NotifyLayoutChanged();
}

void ZTTextInput::GetFont(ZTFont& out) const { out.Assign(m_font); }
void ZTTextInput::SetTextColor(const ZTRGBColor& color) { m_textColor = color; }
void ZTTextInput::GetTextColor(ZTRGBColor& out) const { out = m_textColor; }

void ZTTextInput::SetAlignment(int32_t alignment) {
    m_alignment = alignment;
    Relayout();
}

int32_t ZTTextInput::GetAlignment() const { return m_alignment; }
void ZTTextInput::SetInputKind(int32_t kind) { m_kind = kind; }
int32_t ZTTextInput::GetInputKind() const { return m_kind; }
// A range test, so the numeric kinds must stay next to each other in the enumeration, from
// kSignedInteger to kUnsignedReal.
bool ZTTextInput::IsNumeric() const { return m_kind >= kSignedInteger && m_kind <= kUnsignedReal; }
bool ZTTextInput::IsReadOnly() const { return m_kind == kReadOnly; }
void ZTTextInput::SetMaxLength(int32_t length) { m_maxLength = length; }
int32_t ZTTextInput::GetMaxLength() const { return m_maxLength; }
bool ZTTextInput::CanInsert(const ZTString& text) const { return FitsMaxLength(m_selection, text); }
void ZTTextInput::SetMinimum(const ZTRational& value) { m_minimum = value; }
void ZTTextInput::GetMinimum(ZTRational& out) const { out = m_minimum; }
void ZTTextInput::SetMaximum(const ZTRational& value) { m_maximum = value; }
void ZTTextInput::GetMaximum(ZTRational& out) const { out = m_maximum; }

// Holds the range to the text: with 10 units, {7, 9} becomes {7, 3}, and a negative length becomes
// a caret. Undo and Redo depend on this for records made for a longer text. The anchor is left
// alone and no notification is sent.
void ZTTextInput::SetSelection(const SRange& range) {
    const int32_t length = Text().GetLength();
    const int32_t start = std::clamp(range.start, 0, length);
    const int32_t count = std::clamp(range.length, 0, length - start);
    m_selection = SRange{start, count};
}

void ZTTextInput::GetSelection(SRange& out) const { out = m_selection; }
void ZTTextInput::SetSingleLine(int32_t on) { m_singleLine = on; }
int32_t ZTTextInput::IsSingleLine() const { return m_singleLine; }

void ZTTextInput::MarkUnmodified() {
    // Typing after a save starts a record of its own, so that undoing it returns to the saved text.
    EndTyping();
    // The saved state is remembered as a depth of the undo stack, not as a copy of the text.
    m_savedUndoDepth = int32_t(m_undo.size());
    m_savedStateLost = false;
}

// Saved at depth 3, one more change gives 4 and counts as modified, and undoing it returns to 3
// and unmodified. Depth alone can mislead: undoing to 2 and then making a different change also
// gives 3. For that case AddUndo sets m_savedStateLost.
bool ZTTextInput::IsModified() const { return m_savedStateLost || m_savedUndoDepth != int32_t(m_undo.size()); }

// Counts code points and leaves out carriage returns, line feeds and form feeds. The letter a, a
// carriage return, a line feed and one surrogate pair are five units but count as 2. A surrogate
// without its partner counts as one character.
int32_t ZTTextInput::GetCharacterCount() const {
    const char16_t* u = Text().GetBuffer();
    const int32_t n = Text().GetLength();
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (u[i] == 0x0D || u[i] == 0x0A || u[i] == 0x0C) continue;
        if (IsHighSurrogate(u[i]) && i + 1 < n && IsLowSurrogate(u[i + 1])) ++i;
        ++count;
    }
    return count;
}

bool ZTTextInput::IsVertical() const { return (m_font.GetStyle() & ZTFont::kStyleVertical) != 0; }
const ZTString* ZTTextInput::GetTextRef() const { return &Text(); }

// A password is shown as one star per UTF-16 unit, so positions in the mask match positions in the
// text. The mask is filled again only when the length differs, since its content depends on
// nothing else. The pointer belongs to the text or the mask and must not be kept across a change.
const char16_t* ZTTextInput::GetDisplayUnits() {
    if (m_kind != kPassword) return Text().GetBuffer();
    const int32_t n = Text().GetLength();
    if (m_mask.GetLength() != n) {
        char16_t* units = m_mask.Resize(n);
        std::fill(units, units + n, u'*');
    }
    return m_mask.GetBuffer();
}

ZTFont* ZTTextInput::GetFontRef() { return &m_font; }
ZTRGBColor* ZTTextInput::GetTextColorRef() { return &m_textColor; }

uint32_t ZTTextInput::EventHookA(ZTEvent&) { return 0; }
uint32_t ZTTextInput::EventHookB(ZTEvent&) { return 0; }
uint32_t ZTTextInput::EventHookC(ZTEvent&) { return 0; }

// ---- Owner, frame and state ---------------------------------------------------------------------------

void ZTTextInput::SetOwnerView(const std::weak_ptr<ZTView>& owner) { m_owner = owner; }
// Gives an empty pointer once the view is gone, so the result has to be tested before use.
std::shared_ptr<ZTView> ZTTextInput::GetOwnerView() const { return m_owner.lock(); }
void ZTTextInput::SetFrame(const SRect& frame) { m_frame = frame; }
void ZTTextInput::GetFrame(SRect& out) const { out = m_frame; }
void ZTTextInput::GetContentSize(SSize& out) const { out = m_contentSize; }
void ZTTextInput::SetTextOffset(const SPoint& offset) { m_textOffset = offset; }
void ZTTextInput::GetTextOffset(SPoint& out) const { out = m_textOffset; }
void ZTTextInput::SetActive(int32_t on) { m_active = on; }
int32_t ZTTextInput::IsActive() const { return m_active; }
void ZTTextInput::SetCaretVisible(int32_t on) { m_caretVisible = on; }
int32_t ZTTextInput::IsCaretVisible() const { return m_caretVisible; }
int32_t ZTTextInput::GetLineCount() const { return m_lineCount; }
void ZTTextInput::ResetScroll() { m_scroll = SPoint{0, 0}; }
int32_t ZTTextInput::GetLinePitch() const { return m_linePitch; }

char16_t ZTTextInput::GetUnitAt(int32_t index) const { return Text().GetAt(index); }

void ZTTextInput::SetSelectionColor(const ZTRGBColor& c) { m_selectionColor = c; }
void ZTTextInput::GetSelectionColor(ZTRGBColor& out) const { out = m_selectionColor; }
void ZTTextInput::SetInactiveSelectionColor(const ZTRGBColor& c) { m_inactiveSelectionColor = c; }
void ZTTextInput::GetInactiveSelectionColor(ZTRGBColor& out) const { out = m_inactiveSelectionColor; }
void ZTTextInput::SetCaretColor(const ZTRGBColor& c) { m_caretColor = c; }
void ZTTextInput::GetCaretColor(ZTRGBColor& out) const { out = m_caretColor; }
void ZTTextInput::SetOpacity(const ZTChannel& opacity) { m_opacity = opacity; }
void ZTTextInput::GetOpacity(ZTChannel& out) const { out = m_opacity; }
void ZTTextInput::SetMargins(const SSize& margins) { m_margins = margins; }
void ZTTextInput::GetMargins(SSize& out) const { out = m_margins; }
void ZTTextInput::SetScrollLead(int32_t lead) { m_scrollLead = lead; }
int32_t ZTTextInput::GetScrollLead() const { return m_scrollLead; }
void ZTTextInput::SetLineSpacing(int32_t spacing) { m_lineSpacing = spacing; }
int32_t ZTTextInput::GetLineSpacing() const { return m_lineSpacing; }
ZTChannel* ZTTextInput::GetOpacityRef() { return &m_opacity; }

// These conversions leave their argument unchanged, so here scaled and unscaled measures are the
// same.
void ZTTextInput::ScaleLength(int32_t&) {}
void ZTTextInput::ScaleRect(SRect&) {}
void ZTTextInput::ScalePoint(SPoint&) {}
void ZTTextInput::ScaleSize(SSize&) {}
void ZTTextInput::UnscaleLength(int32_t&) {}
void ZTTextInput::UnscaleRect(SRect&) {}
void ZTTextInput::UnscalePoint(SPoint&) {}
void ZTTextInput::UnscaleSize(SSize&) {}

// ---- Timer and owner services ---------------------------------------------------------------------------

void ZTTextInput::StartCaretBlink() {
    // Blinking and auto-scrolling share one timer id, so starting either replaces the other, and
    // the two flags tell which one the timer now serves. A caret that already blinks is left
    // alone, so repeated calls do not restart its rhythm.
    if (m_blinking) return;
    auto owner = m_owner.lock();
    if (owner) {
        owner->KillTimer(TimerId);
        owner->SetTimer(TimerId, ZTTimeSecond(int64_t(550)));
    }
    m_blinking = 1;
    m_autoScrolling = 0;
}

void ZTTextInput::StartAutoScroll(int32_t x, int32_t y) {
    // Unlike the caret blink this has no early return: each call restarts the timer and takes over
    // the new point.
    auto owner = m_owner.lock();
    if (owner) {
        owner->KillTimer(TimerId);
        owner->SetTimer(TimerId, ZTTimeSecond(int64_t(100)));
    }
    m_autoScrollPoint = SPoint{x, y};
    m_blinking = 0;
    m_autoScrolling = 1;
}

// Clearing m_blinking matters as much as killing the timer, because StartCaretBlink returns at
// once while the flag is set.
void ZTTextInput::StopTimer() {
    if (auto owner = m_owner.lock()) owner->KillTimer(TimerId);
    m_blinking = 0;
    m_autoScrolling = 0;
}

void ZTTextInput::Notify(uint32_t senderId) {
    // Locking keeps the view alive until the call returns, even if a listener lets go of it
    // meanwhile.
    if (auto owner = m_owner.lock()) owner->Notify(senderId);
}

void ZTTextInput::NotifyFocusGained() { Notify(FocusGainedId); }
void ZTTextInput::NotifyFocusLost() { Notify(FocusLostId); }
void ZTTextInput::NotifyTextChanged() { Notify(TextChangedId); }

// Sent under TextChangedId with a flag, so a listener for text changes hears of it too and can
// tell a deletion apart. NotifyDeleted uses an id of its own.
void ZTTextInput::NotifyTextDeleted() {
    auto owner = m_owner.lock();
    if (!owner) return;
    ZTEvent event;
    event.SetUnsignedParameter(DeletedFlagKey, 1);
    owner->NotifyWith(TextChangedId, event);
}

void ZTTextInput::NotifyTextChangedMarked() {
    auto owner = m_owner.lock();
    if (!owner) return;
    ZTEvent event;
    event.SetUnsignedParameter(MarkedFlagKey, 1);
    owner->NotifyWith(TextChangedId, event);
}

void ZTTextInput::NotifyDeleted() { Notify(DeletedId); }
void ZTTextInput::NotifySelectionChanged() { Notify(SelectionChangedId); }
void ZTTextInput::NotifyScrolled() { Notify(ScrolledId); }
void ZTTextInput::NotifyLayoutChanged() { Notify(LayoutChangedId); }

// The platform's text services take no change codes or input scopes here: the window ignores them, as the
// Windows window does. Derived engines and tests may listen.
void ZTTextInput::BeginSelectionChange() {}
void ZTTextInput::EndSelectionChange() {}
void ZTTextInput::BeginTextChange() {}
void ZTTextInput::EndTextChange() {}
void ZTTextInput::AnnounceInputScope(uint32_t) {}

void ZTTextInput::SetMouseCapture(bool on) {
    auto owner = m_owner.lock();
    if (!owner) return;
    if (on) owner->SetMouseCapture();
    else owner->ReleaseMouseCapture();
}

void ZTTextInput::TakeFocus() {
    if (auto owner = m_owner.lock()) owner->SetFocus();
}

void ZTTextInput::GetOwnerBounds(SRect& out) const {
    auto owner = m_owner.lock();
    out = owner ? owner->GetBounds() : SRect{0, 0, 0, 0};
}

// Makes the font at the owner's scale, so 12 at scale 1.5 is measured at 18, and returns the scale
// so that the caller can relate measurements to it. The result is kept until the scale changes or
// SetFont resets it. Without an owner the scale is 1.
double ZTTextInput::GetMeasuringFont(ZTFont& out) const {
    double scale = 1.0;
    if (auto owner = m_owner.lock()) scale = owner->GetScaleFactor();
    if (!m_measuringFont || m_measuringScale != scale) {
        m_measuringFont = std::make_unique<ZTFont>(m_font);
        // Scales within about a hundred-millionth of 1 count as 1, so rounding noise does not
        // alter the size.
        if (scale < 0.99999999 || scale > 1.00000001) m_measuringFont->SetSize(m_font.GetSize() * scale);
        m_measuringScale = scale;
    }
    // Copies share the platform font, which is made once per font and scale.
    out.Assign(*m_measuringFont);
    return scale;
}

// ---- Undo stacks ------------------------------------------------------------------------------------------

void ZTTextInput::ClearUndo() {
    while (!m_undo.empty()) m_undo.pop_back();
}

void ZTTextInput::ClearRedo() {
    while (!m_redo.empty()) m_redo.pop_back();
}

// Takes ownership and does nothing else. Merging, closing the record below and tracking the saved
// state happen in AddUndo, which is the entry point for real changes.
void ZTTextInput::PushUndo(ZTTextUndo* record) { m_undo.emplace_back(record); }
void ZTTextInput::PushRedo(ZTTextUndo* record) { m_redo.emplace_back(record); }

void ZTTextInput::PopUndo() {
    if (!m_undo.empty()) m_undo.pop_back();
}

void ZTTextInput::PopRedo() {
    if (!m_redo.empty()) m_redo.pop_back();
}

// The stack keeps ownership, so the pointer is good only until that record is popped.
ZTTextUndo* ZTTextInput::TopUndo() const { return m_undo.empty() ? nullptr : m_undo.back().get(); }
ZTTextUndo* ZTTextInput::TopRedo() const { return m_redo.empty() ? nullptr : m_redo.back().get(); }

// Plain text has one way to record a change, so the kind is not used here. The rich engine chooses
// its record class by it.
ZTTextUndo* ZTTextInput::CreateRecordOfKind(int32_t) { return CreateUndoRecord(); }

// Captures the selected text before it is replaced. The range is only the start position, because
// the length of the new text is not known until AddUndo runs. With a caret nothing is lost, so a
// record without text is enough.
ZTTextUndo* ZTTextInput::CreateUndoRecord() {
    const SRange s = m_selection;
    if (s.length <= 0) return new ZTTextUndo(SRange{s.start, 0});
    auto* record = new ZTTextUndoString(SRange{s.start, 0});
    record->SetText(ZTString(Text(), s));
    return record;
}

ZTTextUndo* ZTTextInput::CreateRedoRecord(int32_t kind) { return CreateRecordOfKind(kind); }

namespace {

// The record's range extended to the end of the selection that the change left.
void ExtendToSelection(ZTTextUndo* record, const SRange& selection) {
    SRange r;
    record->GetRange(r);
    // Replacing three characters at 5 with five new ones leaves the caret at 10, so {5, 0} becomes
    // {5, 5}, the part an undo has to take out. After a plain deletion the caret sits at the
    // start, and the range stays empty.
    const int32_t end = selection.start + selection.length;
    if (r.start < end) {
        r.length = end - r.start;
        record->SetRange(r);
    }
}

} // namespace

// Called after the change, with the selection already where the change left it. The record is
// owned from here on, and a null record is ignored.
void ZTTextInput::AddUndo(ZTTextUndo* record) {
    if (!record) return;
    std::unique_ptr<ZTTextUndo> owned(record);
    const int32_t kind = record->GetKind();
    // Another change while composing (an attribute set, say) goes above the composition's record, which
    // then holds the composition as it stands; later updates of the composition make a record of their own.
    if (kind != ZTTextUndo::kComposition && IsComposing()) CloseCompositionRecord(m_composition);
    ZTTextUndo* newest = TopUndo();
    // Repeated backspaces or deletes form one step: the new record takes in the text of the one
    // before, which is then dropped. Equal kinds are enough to decide this, because EndTyping
    // turns a finished run into kClosed.
    if ((kind == ZTTextUndo::kBackspace || kind == ZTTextUndo::kDelete) && newest && newest->GetKind() == kind) {
        MergeUndoText(record, newest, kind == ZTTextUndo::kBackspace);
        PopUndo();
    }
    // Closes the record below the new one. The new record is pushed with its own kind unchanged,
    // so a backspace or delete remains open to the next merge.
    EndTyping();
    ExtendToSelection(record, m_selection);
    // A new change while the saved state lies among the redo records: that state can no longer be reached.
    if (!m_redo.empty() && m_savedUndoDepth > int32_t(m_undo.size()) && !m_replaying) m_savedStateLost = true;
    PushUndo(owned.release());
}

void ZTTextInput::AddRedo(ZTTextUndo* record) {
    if (!record) return;
    ExtendToSelection(record, m_selection);
    PushRedo(record);
}

void ZTTextInput::ApplyRecord(ZTTextUndo* record) {
    if (!record) return;
    ZTString t;
    record->GetText(t);
    SRange r;
    record->GetRange(r);
    // Records outlive SetText, which keeps the stacks: their range is held to the present text.
    const int32_t length = Text().GetLength();
    r.start = std::clamp(r.start, 0, length);
    r.length = std::clamp(r.length, 0, length - r.start);
    // The range covers what the change put in and the text is what it took out. No text means
    // undoing typing, so the range is erased; an empty range means undoing a deletion, so the text
    // is inserted; with both, one replaces the other.
    if (t.GetLength() == 0) EraseRaw(r);
    else if (r.length > 0) ReplaceRaw(r, t);
    else InsertRaw(r.start, t);
    // Selecting the returned text is more than display: AddRedo and AddUndo read this selection to
    // set the range of the inverse.
    m_selection = SRange{r.start, t.GetLength()};
}

int32_t ZTTextInput::GetTopUndoKind() const {
    const ZTTextUndo* top = TopUndo();
    return top ? top->GetKind() : 0;
}

// Only the end of the given range is used, since the record keeps its start. A record starting at
// 4 with a given range {6, 1} ends at 7 and becomes {4, 3}. An end at or before the start leaves
// the range alone, and a null range changes only the kind.
void ZTTextInput::UpdateTopUndo(int32_t kind, const SRange* range) {
    ZTTextUndo* top = TopUndo();
    if (!top) return;
    top->SetKind(kind);
    if (!range) return;
    SRange r;
    top->GetRange(r);
    const int32_t end = range->start + range->length;
    if (end > r.start) {
        r.length = end - r.start;
        top->SetRange(r);
    }
}

// Ends a run of typing, backspaces or deletes, so the next keystroke begins a new undo step. Other
// kinds are left as they are.
void ZTTextInput::EndTyping() {
    const int32_t kind = GetTopUndoKind();
    if (kind == ZTTextUndo::kTyping || kind == ZTTextUndo::kBackspace || kind == ZTTextUndo::kDelete)
        UpdateTopUndo(ZTTextUndo::kClosed, nullptr);
}

void ZTTextInput::MergeUndoText(ZTTextUndo* record, ZTTextUndo* previous, bool append) {
    ZTString mine, theirs;
    record->GetText(mine);
    previous->GetText(theirs);
    // Backspace walks backwards, so the newer text belongs in front: after c and then b are
    // removed, b is put before c to give bc. Delete walks forwards, so there the newer text goes
    // behind. The result goes into the new record.
    if (append) {
        mine.Append(theirs);
        record->SetText(mine);
    } else {
        theirs.Append(mine);
        record->SetText(theirs);
    }
}

void ZTTextInput::ResetUndo() {
    ClearUndo();
    ClearRedo();
    // Comes last, so that the saved depth is taken from the emptied stack and is 0.
    MarkUnmodified();
}

bool ZTTextInput::CanUndo() const { return !IsReadOnly() && !m_undo.empty(); }
bool ZTTextInput::CanRedo() const { return !IsReadOnly() && !m_redo.empty(); }

void ZTTextInput::FinishReplay() {
    // The layout is renewed first, because scrolling to the caret needs the new line positions.
    // The replayed record has already been popped by now, so listeners see the final stack depth.
    Relayout();
    NotifyTextChanged();
    ScrollToCaret();
    NotifySelectionChanged();
    EndSelectionChange();
    EndTextChange();
    InvalidateAll();
}

bool ZTTextInput::Undo() {
    if (IsReadOnly()) return false;
    // An open composition is settled before the stack is looked at, so the record chosen is the
    // one on top afterwards.
    CommitComposition();
    if (m_undo.empty()) return false;
    BeginSelectionChange();
    BeginTextChange();
    ZTTextUndo* r = TopUndo();
    SRange range;
    r->GetRange(range);
    // The inverse reads the selection, so it has to cover what the record will overwrite. If {5,
    // 5} is to become three old characters, the inverse holds the five present ones.
    SetSelection(range);
    ZTTextUndo* inverse = CreateRedoRecord(r->GetKind());
    // Sits between building the inverse and storing it: the inverse needs the text as it was,
    // while AddRedo needs the selection that applying leaves. In the same case that selection is
    // {5, 3}, so the inverse gets range {5, 3}.
    ApplyRecord(r);
    AddRedo(inverse);
    // Frees the record r points to, so it must not be used below.
    PopUndo();
    FinishReplay();
    return true;
}

// Mirrors Undo with the stacks exchanged. The inverse goes through AddUndo, which also closes the
// record below it.
bool ZTTextInput::Redo() {
    if (IsReadOnly()) return false;
    CommitComposition();
    if (m_redo.empty()) return false;
    BeginSelectionChange();
    BeginTextChange();
    ZTTextUndo* r = TopRedo();
    SRange range;
    r->GetRange(range);
    SetSelection(range);
    ZTTextUndo* inverse = CreateRecordOfKind(r->GetKind());
    ApplyRecord(r);
    // The record being replayed is still on the redo stack while AddUndo runs. Without this flag,
    // redoing towards a saved state would look like a new change and mark that state as lost.
    m_replaying = true;
    AddUndo(inverse);
    m_replaying = false;
    PopRedo();
    FinishReplay();
    return true;
}

// ---- Line table and measuring cache -------------------------------------------------------------------------

void ZTTextInput::EnsureLineCapacity(int32_t count) {
    // A capacity of 0 stands for the inline array, which has room for 4 line starts.
    const int32_t capacity = m_lineCapacity > 0 ? m_lineCapacity : 4;
    if (capacity >= count) return;
    // Rounds up to the next multiple of 20 above the count: 5 gives 20, 20 gives 40 and 45 gives
    // 60. The table therefore does not have to grow for every added line.
    const int32_t grown = count / 20 * 20 + 20;
    auto* starts = static_cast<int32_t*>(ZTAllocator::AllocateHeap(ZTAllocator::GetDefault(), size_t(grown) * sizeof(int32_t)));
    std::copy(m_lineStarts, m_lineStarts + capacity, starts);
    // Only a table from the heap is freed, and only after its entries have been copied to the new
    // one.
    if (m_lineCapacity > 0) ZTAllocator::Free(m_lineStarts);
    m_lineStarts = starts;
    m_lineCapacity = grown;
}

// Returns to the inline array and marks the first line as starting at 0, so the table describes
// one line even for an empty text. A heap table is released before its pointer is overwritten.
void ZTTextInput::ResetLineTable() {
    if (m_lineCapacity > 0) ZTAllocator::Free(m_lineStarts);
    m_lineStarts = m_inlineStarts;
    m_lineCapacity = 0;
    m_lineStarts[0] = 0;
}

// Built on first use from the present font. SetFont deletes it, so the cache does not outlast the
// font it was made for.
void ZTTextInput::EnsureMeasuringCache() {
    if (!m_measuringCache) m_measuringCache = new ZTFontWork(m_font);
}

void ZTTextInput::DeleteMeasuringCache() {
    delete m_measuringCache;
    // Without the null, EnsureMeasuringCache would take the deleted cache for a live one, and a
    // second call here would delete it again.
    m_measuringCache = nullptr;
}

} // namespace Zantor
