// Undo of the attributed-text engine: attribute snapshots, whole-text settings and the owner's frame
// moves, captured and applied through the plain engine's undo cycle.
#include <algorithm>
#include <memory>

#include "framework/app/ZTEvent.h"
#include "framework/ui/text/ZTRichTextInput.h"
#include "framework/ui/text/ZTTextUndoRich.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

namespace {

// A range held to a text of the given length (records outlive SetText, which keeps the stacks).
SRange Clamped(SRange r, int32_t length) {
    // The start is held first because the room left for the length depends on it. In a text of 10
    // units {8, 5} becomes {8, 2}, and {12, 3} becomes the caret {10, 0}. A negative start or
    // length becomes 0.
    r.start = std::clamp(r.start, 0, length);
    r.length = std::clamp(r.length, 0, length - r.start);
    return r;
}

} // namespace

// ---- Making records ------------------------------------------------------------------------------------------

ZTTextUndo* ZTRichTextInput::CreateAttributeUndo(SRange range, int32_t kind) {
    // Kinds 20 to 23 get a full record even at a caret, since kinds 20 and 21 also save the font
    // or colour of the whole text. With another kind an empty range covers no attributes, so a
    // bare record holding just the position is enough.
    const bool wholeTextKind = kind >= 20 && kind <= 23;
    if (range.length <= 0 && !wholeTextKind) return new ZTTextUndo(range);
    ZTTextUndo* record = MakeAttributeRecord(range, kind);
    // A range that cuts a ruby or upright group would give back its pieces as groups of their own.
    if (auto* snapshot = dynamic_cast<ZTTextUndoRichString*>(record))
        snapshot->Surroundings().Capture(m_rich, Clamped(range, m_rich.GetLength()));
    // The caller owns the record until it hands it to AddUndo or AddRedo.
    return record;
}

// Builds the snapshot that matches the kind, reading runs from the clamped range while the record
// keeps the range it was given. Other than 0, 20 and 21, kinds are stored with 5 added: kind 22
// becomes record kind 27. ApplyRecord and CreateRecordOfKind take the 5 away again, so the offset
// has to stay the same in all three places.
ZTTextUndo* ZTRichTextInput::MakeAttributeRecord(SRange range, int32_t kind) {
    const SRange within = Clamped(range, m_rich.GetLength());
    if (kind == 0) {
        auto* record = new ZTTextUndoRichString(range);
        record->SetKind(richundo::kAllAttributes);
        // The substring brings its characters along, but for an attribute kind ApplyRecord puts
        // back the runs alone.
        record->Rich().SetSubString(m_rich, within);
        return record;
    }
    // This change touches the text's own font as well as the character runs, so both go into one
    // record and come back in one step.
    if (kind == 20) {
        auto* record = new ZTTextUndoRichStringWithFont(range);
        record->SetKind(richundo::kFontAndCharacters);
        record->Rich().CopyKindRuns(ZTRichString::kCharacterAttributes, m_rich, within);
        record->font.Assign(m_font);
        return record;
    }
    // Same pairing as for the font, here with the text colour.
    if (kind == 21) {
        auto* record = new ZTTextUndoRichStringWithColor(range);
        record->SetKind(richundo::kColorAndCharacters);
        record->Rich().CopyKindRuns(ZTRichString::kCharacterAttributes, m_rich, within);
        record->color = m_textColor;
        return record;
    }
    auto* record = new ZTTextUndoRichString(range);
    record->SetKind(kind + 5);
    record->Rich().CopyKindRuns(kind, m_rich, within);
    return record;
}

ZTTextUndo* ZTRichTextInput::MakeAttributeUndo(SRange range, int32_t kind) { return CreateAttributeUndo(range, kind); }

// Must run before the change, while the selection still holds the text about to be replaced. The
// record starts with length 0, and AddUndo later stretches it over whatever the change put in.
// Replacing {3, 2} with four characters leaves the caret at 7, so the record holds the two old
// characters and its range becomes {3, 4}.
ZTTextUndo* ZTRichTextInput::CreateUndoRecord() {
    const SRange s = m_selection;
    // Even a caret's record holds the surroundings: the text typed or pasted there may widen paragraph runs
    // that taking it away again does not narrow.
    auto* record = new ZTTextUndoRichString(SRange{s.start, 0});
    if (s.length > 0) record->Rich().SetSubString(m_rich, s);
    record->Surroundings().Capture(m_rich, s);
    return record;
}

// Undo and Redo use this to build the inverse of the record they are about to apply. They first
// select that record's range, so reading m_selection here captures just the part the record will
// overwrite. The inverse is of the same sort as the original, which lets a change go back and
// forth any number of times.
ZTTextUndo* ZTRichTextInput::CreateRecordOfKind(int32_t kind) {
    if (richundo::IsAttributeKind(kind)) return CreateAttributeUndo(m_selection, kind - 5);
    if (kind == richundo::kMove || kind == richundo::kResize) return CaptureFrameUndo(kind);
    if (kind >= 38 && kind <= richundo::kLastRich) return CaptureWholeTextUndo(kind);
    return CreateUndoRecord();
}

// Reads the present setting, so it has to be called before the setter runs. Returns null for a
// kind without a case here; AddUndo and AddRedo ignore null. RestoreWholeText needs a matching
// case for every kind captured here, or the record would be applied without effect.
ZTTextUndo* ZTRichTextInput::CaptureWholeTextUndo(int32_t kind) {
    const SRange s = m_selection;
    switch (kind) {
    case richundo::kTextFont: {
        auto* r = new ZTTextUndoTextFont(s);
        r->font.Assign(m_font);
        r->SetKind(kind);
        return r;
    }
    case richundo::kLineSpace: {
        auto* r = new ZTTextUndoLineSpace(s);
        r->lineSpace = m_lineSpace;
        r->SetKind(kind);
        return r;
    }
    case richundo::kRubyScale: {
        auto* r = new ZTTextUndoRubyScale(s);
        r->scale = m_rubyScale;
        r->SetKind(kind);
        return r;
    }
    case richundo::kTateChuYoko: return IntSettingRecord<ZTTextUndoTateChuYoko>(m_tateChuYoko);
    case richundo::kAntiAlias: return IntSettingRecord<ZTTextUndoAntiAlias>(m_antiAlias);
    case richundo::kFrameType: return IntSettingRecord<ZTTextUndoFrameType>(m_frameType);
    case richundo::kAlternateHalfMetrics:
        return IntSettingRecord<ZTTextUndoAlternateHalfMetrics>(m_alternateHalfMetrics);
    case richundo::kTextAlignment: return IntSettingRecord<ZTTextUndoTextAlignment>(m_textAlignment);
    // Mode, colour and opacity share one kind, so all three are saved whichever of them is about
    // to change.
    case richundo::kBackground: {
        auto* r = new ZTTextUndoBackgroundColor(s);
        r->mode = m_backgroundMode;
        r->color = m_backgroundColor;
        r->opacity = m_backgroundOpacity;
        r->SetKind(kind);
        return r;
    }
    case richundo::kTextEdge: {
        auto* r = new ZTTextUndoTextEdge(s);
        r->edge = m_textEdge;
        r->size = m_textEdgeSize;
        r->color = m_textEdgeColor;
        r->SetKind(kind);
        return r;
    }
    default: return nullptr;
    }
}

// Record needs a constructor taking a range, a value field and a kKind constant. Taking the kind
// from the class keeps the two in agreement, which RestoreWholeText requires before it applies a
// record.
template <class Record>
ZTTextUndo* ZTRichTextInput::IntSettingRecord(int32_t value) {
    auto* r = new Record(m_selection);
    r->value = value;
    r->SetKind(Record::kKind);
    return r;
}

// The frame belongs to the owner, so its position is asked for by event. Without an answer, or
// with an answer lacking a position, there is nothing to go back to and no record is made. The
// frame value is less strict: it starts at 0 and its lookup is not checked.
ZTTextUndo* ZTRichTextInput::CaptureFrameUndo(int32_t kind) {
    ZTEvent event;
    if (!AskOwner(RichTextFrameQuery, event)) return nullptr;
    SPoint position;
    if (!event.GetParameters().GetPointValue(RichTextParamFramePosition, position)) return nullptr;
    int64_t value = 0;
    event.GetParameters().GetInt64Value(RichTextParamFrameValue, value);
    auto* r = new ZTTextUndoMoveOrResize(m_selection);
    r->SetKind(kind);
    r->position = position;
    // Keeps the low 32 bits, so an owner may send -1 either sign-extended or as 4294967295 and
    // both are stored as -1.
    r->frameValue = int32_t(uint32_t(uint64_t(value)));
    // A move leaves font size and line space alone, so only a resize saves them, and
    // RestoreFrameUndo reads them back for that kind only.
    if (kind == richundo::kResize) {
        r->fontSize = m_font.GetSize();
        r->lineSpace = GetLineSpace();
    }
    return r;
}

// Puts back the engine's own settings first and then passes position and frame value to the owner,
// which does the actual moving. The inverse must have been captured before this call, because
// afterwards the old values are gone.
void ZTRichTextInput::RestoreFrameUndo(ZTTextUndo* record) {
    auto* r = dynamic_cast<ZTTextUndoMoveOrResize*>(record);
    if (!r) return;
    if (r->GetKind() == richundo::kResize) {
        if (r->lineSpace != GetLineSpace()) SetLineSpace(r->lineSpace);
        // Only the size comes from the record; face and style are those of the present font. A
        // recorded size below 1.0 leaves the font as it is.
        if (r->fontSize >= 1.0) SetFont(ZTFont(m_font.GetFaceName(), r->fontSize, m_font.GetStyle()));
    }
    ZTEvent event;
    event.GetParameters().SetPointValue(RichTextParamFramePosition, r->position);
    event.GetParameters().SetIntValue(RichTextParamFrameValue, r->frameValue);
    AskOwner(RichTextFrameRestore, event);
}

// The counterpart of CaptureWholeTextUndo, going through the ordinary setters and not the ones
// with undo, so that applying a record does not push another one.
void ZTRichTextInput::RestoreWholeText(ZTTextUndo* record) {
    const int32_t kind = record->GetKind();
    // Records whose class disagrees with their kind are skipped.
    switch (kind) {
    case richundo::kTextFont:
        if (auto* r = dynamic_cast<ZTTextUndoTextFont*>(record)) SetFont(r->font);
        break;
    case richundo::kLineSpace:
        if (auto* r = dynamic_cast<ZTTextUndoLineSpace*>(record)) {
            SetLineSpace(r->lineSpace);
            // The line pitch is renewed along with the line space, as in SetLineSpaceWithUndo. The
            // new layout comes later, from FinishReplay.
            UpdateLinePitch();
        }
        break;
    case richundo::kTateChuYoko:
        if (auto* r = dynamic_cast<ZTTextUndoTateChuYoko*>(record)) SetTateChuYoko(r->value);
        break;
    case richundo::kRubyScale:
        if (auto* r = dynamic_cast<ZTTextUndoRubyScale*>(record)) SetRubyScale(r->scale);
        break;
    case richundo::kAntiAlias:
        if (auto* r = dynamic_cast<ZTTextUndoAntiAlias*>(record)) SetAntiAlias(r->value);
        break;
    case richundo::kFrameType:
        if (auto* r = dynamic_cast<ZTTextUndoFrameType*>(record)) SetFrameType(r->value);
        break;
    case richundo::kAlternateHalfMetrics:
        if (auto* r = dynamic_cast<ZTTextUndoAlternateHalfMetrics*>(record)) SetAlternateHalfMetrics(r->value);
        break;
    case richundo::kTextAlignment:
        if (auto* r = dynamic_cast<ZTTextUndoTextAlignment*>(record)) SetTextAlignment(r->value);
        break;
    case richundo::kBackground:
        if (auto* r = dynamic_cast<ZTTextUndoBackgroundColor*>(record)) {
            SetBackgroundMode(r->mode);
            SetBackgroundColor(r->color);
            SetBackgroundOpacity(r->opacity);
        }
        break;
    case richundo::kTextEdge:
        if (auto* r = dynamic_cast<ZTTextUndoTextEdge*>(record)) {
            SetTextEdge(r->edge);
            SetTextEdgeSize(r->size);
            SetTextEdgeColor(r->color);
        }
        break;
    default: break;
    }
}

// ---- Applying records ------------------------------------------------------------------------------------------

void ZTRichTextInput::ApplyRecord(ZTTextUndo* record) {
    // Records are sorted by class first: one that carries rich text is handled completely in the
    // first branch. Frame and whole-text records are then told apart by kind, and what remains is
    // a plain text record.
    if (!record) return;
    const int32_t kind = record->GetKind();
    if (auto* rich = dynamic_cast<ZTTextUndoRichString*>(record)) {
        SRange r;
        record->GetRange(r);
        r = Clamped(r, m_rich.GetLength());
        const ZTRichString& held = rich->Rich();
        // Attribute records leave the characters alone and lay the saved runs over the same range,
        // which then stays selected.
        if (richundo::IsAttributeKind(kind)) {
            if (kind == richundo::kAllAttributes) {
                m_rich.InsertAllRuns(r, held);
            } else if (kind == richundo::kFontAndCharacters) {
                m_rich.InsertKindRuns(ZTRichString::kCharacterAttributes, r, held);
                if (auto* withFont = dynamic_cast<ZTTextUndoRichStringWithFont*>(record)) SetFont(withFont->font);
            } else if (kind == richundo::kColorAndCharacters) {
                m_rich.InsertKindRuns(ZTRichString::kCharacterAttributes, r, held);
                if (auto* withColor = dynamic_cast<ZTTextUndoRichStringWithColor*>(record))
                    SetTextColor(withColor->color);
            } else {
                // Takes away the 5 that MakeAttributeRecord added, giving the run kind again.
                m_rich.InsertKindRuns(kind - 5, r, held);
            }
            // Comes after the runs are in place, because inserting them is what can split the
            // groups at the edges of the range.
            rich->Surroundings().Restore(m_rich);
            m_selection = r;
            return;
        }
        // What the change put in goes first, then the held text returns at the same start. With
        // range {3, 4} and two characters held, four are erased, two are inserted and {3, 2} is
        // selected. AddRedo relies on that selection to set the range of the inverse.
        EraseForUndo(r);
        if (held.GetLength() > 0) {
            // The text comes back with exactly the runs it had, joined as after an attribute undo.
            m_rich.InsertText(r.start, held.GetText());
            m_rich.InsertAllRuns(SRange{r.start, held.GetLength()}, held);
        }
        rich->Surroundings().Restore(m_rich);
        m_selection = SRange{r.start, held.GetLength()};
        return;
    }
    if (kind == richundo::kMove || kind == richundo::kResize) {
        RestoreFrameUndo(record);
        return;
    }
    if (kind >= 38 && kind <= richundo::kLastRich) {
        RestoreWholeText(record);
        return;
    }
    ZTString t;
    record->GetText(t);
    // A plain record that holds text is replayed by the plain engine. One without text only takes
    // characters away, and that goes through EraseForUndo so that no empty runs remain.
    if (t.GetLength() > 0) {
        ZTTextInput::ApplyRecord(record);
        return;
    }
    SRange r;
    record->GetRange(r);
    r = Clamped(r, m_rich.GetLength());
    EraseForUndo(r);
    m_selection = SRange{r.start, 0};
}

// Text an undo step takes away leaves no empty runs behind: they would hand its attributes to the next
// typing at the caret, which the state before the change did not do.
void ZTRichTextInput::EraseForUndo(SRange range) {
    if (range.length > 0) m_rich.ReplaceText(range, ZTString());
}

// ---- Whole-text setters with undo -------------------------------------------------------------------------------

void ZTRichTextInput::PushWholeTextUndo(ZTTextUndo* record) {
    // The setting has already changed by now, while the record holds the old value. Ownership
    // passes to the undo stack.
    AddUndo(record);
    InvalidateAll();
}

void ZTRichTextInput::SetVerticalWithUndo(bool vertical) {
    // An unchanged direction leaves no record behind, so Undo never has a step here that does
    // nothing.
    if (IsVertical() == vertical) return;
    ZTTextUndo* record = CaptureWholeTextUndo(richundo::kTextFont);
    ZTFont font(m_font);
    // Only the vertical bit changes. The record saved the whole font beforehand, so undoing
    // restores the old style through SetFont.
    font.SetStyle(vertical ? (font.GetStyle() | ZTFont::kStyleVertical) : (font.GetStyle() & ~ZTFont::kStyleVertical));
    SetFont(font);
    ScrollToCaret();
    NotifyTextChanged();
    PushWholeTextUndo(record);
}

void ZTRichTextInput::SetLineSpaceWithUndo(double space) {
    ZTTextUndo* record = CaptureWholeTextUndo(richundo::kLineSpace);
    SetLineSpace(space);
    // The pitch follows the new line space before Relayout runs, so the lines are laid out with
    // the new value.
    UpdateLinePitch();
    Relayout();
    // The owner hears of this change with MarkedFlagKey set, where the other setters here send the
    // plain notification.
    NotifyTextChangedMarked();
    ScrollToCaret();
    PushWholeTextUndo(record);
}

void ZTRichTextInput::SetTateChuYokoWithUndo(int32_t length) {
    ZTTextUndo* record = CaptureWholeTextUndo(richundo::kTateChuYoko);
    SetTateChuYoko(length);
    Relayout();
    NotifyTextChanged();
    ScrollToCaret();
    PushWholeTextUndo(record);
}

void ZTRichTextInput::SetRubyScaleWithUndo(double scale) {
    ZTTextUndo* record = CaptureWholeTextUndo(richundo::kRubyScale);
    SetRubyScale(scale);
    Relayout();
    NotifyTextChanged();
    ScrollToCaret();
    PushWholeTextUndo(record);
}

// Shared by the settings below that do not call Relayout themselves. The capture has to come
// before apply, or the record would hold the new value and undoing would change nothing. The owner
// is told before the record is pushed, so during that notification the top of the stack is still
// the older record.
template <class Apply>
void ZTRichTextInput::SettingWithUndo(int32_t kind, Apply apply) {
    ZTTextUndo* record = CaptureWholeTextUndo(kind);
    apply();
    NotifyTextChanged();
    PushWholeTextUndo(record);
}

// Capturing by reference works here and below because SettingWithUndo runs the lambda before it
// returns and does not keep it.
void ZTRichTextInput::SetAntiAliasWithUndo(int32_t mode) {
    SettingWithUndo(richundo::kAntiAlias, [&] { SetAntiAlias(mode); });
}
void ZTRichTextInput::SetFrameTypeWithUndo(int32_t type) {
    SettingWithUndo(richundo::kFrameType, [&] { SetFrameType(type); });
}
void ZTRichTextInput::SetTextAlignmentWithUndo(int32_t alignment) {
    SettingWithUndo(richundo::kTextAlignment, [&] { SetTextAlignment(alignment); });
}
void ZTRichTextInput::SetAlternateHalfMetricsWithUndo(int32_t on) {
    SettingWithUndo(richundo::kAlternateHalfMetrics, [&] { SetAlternateHalfMetrics(on); });
}
// The three edge setters share one record kind that saves mode, size and colour together. After a
// size change and then a colour change, the first undo brings back the old colour with the new
// size, and the second brings back the old size too.
void ZTRichTextInput::SetTextEdgeWithUndo(int32_t mode) {
    SettingWithUndo(richundo::kTextEdge, [&] { SetTextEdge(mode); });
}
void ZTRichTextInput::SetTextEdgeSizeWithUndo(const std::pair<double, double>& size) {
    SettingWithUndo(richundo::kTextEdge, [&] { SetTextEdgeSize(size); });
}
void ZTRichTextInput::SetTextEdgeColorWithUndo(const ZTRGBColor& color) {
    SettingWithUndo(richundo::kTextEdge, [&] { SetTextEdgeColor(color); });
}
void ZTRichTextInput::SetBackgroundModeWithUndo(int32_t mode) {
    SettingWithUndo(richundo::kBackground, [&] { SetBackgroundMode(mode); });
}
void ZTRichTextInput::SetBackgroundColorWithUndo(const ZTRGBColor& color) {
    SettingWithUndo(richundo::kBackground, [&] { SetBackgroundColor(color); });
}
void ZTRichTextInput::SetBackgroundOpacityWithUndo(const ZTChannel& opacity) {
    SettingWithUndo(richundo::kBackground, [&] { SetBackgroundOpacity(opacity); });
}

// ---- The owner's frame changes -------------------------------------------------------------------------------------

void ZTRichTextInput::RecordMoveUndo(SPoint position, int32_t frameValue) {
    auto* r = new ZTTextUndoMoveOrResize(m_selection);
    r->SetKind(richundo::kMove);
    r->position = position;
    r->frameValue = frameValue;
    AddUndo(r);
}

// As for a move, all values are the ones to return to, here with the font size and line space that
// RestoreFrameUndo applies as well.
void ZTRichTextInput::RecordResizeUndo(SPoint position, int32_t frameValue, double fontSize, double lineSpace) {
    auto* r = new ZTTextUndoMoveOrResize(m_selection);
    r->SetKind(richundo::kResize);
    r->position = position;
    r->frameValue = frameValue;
    r->fontSize = fontSize;
    r->lineSpace = lineSpace;
    AddUndo(r);
}

// Joins a run of like changes into one undo step by dropping the newest record, since the older
// one already holds the state before both. If the line space goes from 1.0 to 1.2 to 1.5, the
// records hold 1.0 and 1.2; dropping the second makes one undo return to 1.0. Only kind and range
// are compared, not the saved values, so it suits callers that know the two changes belong
// together.
void ZTRichTextInput::DropRepeatedUndo() {
    if (m_undo.size() < 2) return;
    const ZTTextUndo* newest = m_undo[m_undo.size() - 1].get();
    const ZTTextUndo* before = m_undo[m_undo.size() - 2].get();
    if (!newest || !before || newest->GetKind() != before->GetKind()) return;
    SRange a, b;
    newest->GetRange(a);
    before->GetRange(b);
    if (a == b) PopUndo();
}

} // namespace Zantor
