// Editing overrides of the attributed-text engine: commands that end an open composition first, mouse
// selection that drops the empty runs waiting at the caret, typing records that keep their attributes,
// the frames announced to the owner after edits, and the owner-managed layout.
#include <memory>

#include "framework/ui/text/ZTRichTextInput.h"
#include "framework/ui/text/ZTTextUndoRich.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

namespace {

bool IsTextEditKind(int32_t kind) noexcept { return kind >= ZTTextUndo::kTyping && kind <= ZTTextUndo::kComposition; }

int32_t RangeStart(const ZTTextUndo& record) {
    SRange r;
    record.GetRange(r);
    return r.start;
}

} // namespace

// ---- Frame notifications -----------------------------------------------------------------------------------------

void ZTRichTextInput::NotifyFramesFrom(int32_t index, int32_t kind) {
    m_pendingChangeIndex = -1;
    const int32_t f = FrameOfLine(GetLineOfPosition(index));
    NotifyFramesChanged(SRange{f - 1, m_frameCount - f + 1}, kind);
}

void ZTRichTextInput::AddUndo(ZTTextUndo* record) {
    if (!record) return;
    ZTTextInput::AddUndo(record);
    const ZTTextUndo* pushed = TopUndo();
    if (!m_frameMode || !pushed) return;
    if (IsTextEditKind(pushed->GetKind())) m_pendingChangeIndex = RangeStart(*pushed);
    else NotifyFramesFrom(RangeStart(*pushed), pushed->GetKind());
}

void ZTRichTextInput::AddRedo(ZTTextUndo* record) {
    if (!record) return;
    ZTTextInput::AddRedo(record);
    if (const ZTTextUndo* pushed = TopRedo(); m_frameMode && pushed)
        NotifyFramesFrom(RangeStart(*pushed), pushed->GetKind());
}

void ZTRichTextInput::UpdateTopUndo(int32_t kind, const SRange* range) {
    if (const ZTTextUndo* top = TopUndo(); m_frameMode && kind == 0 && top && IsTextEditKind(top->GetKind()))
        NotifyFramesFrom(RangeStart(*top), top->GetKind());
    ZTTextInput::UpdateTopUndo(kind, range);
}

void ZTRichTextInput::NotifyScrolled() {
    ZTTextInput::NotifyScrolled();
    if (m_frameMode && m_pendingChangeIndex >= 0) NotifyFramesFrom(m_pendingChangeIndex, 0);
}

// ---- Typing records keep their attributes ---------------------------------------------------------------------------

void ZTRichTextInput::MergeUndoText(ZTTextUndo* record, ZTTextUndo* previous, bool append) {
    if (!record || !previous) return;
    if (richundo::IsRichKind(record->GetKind()) || richundo::IsRichKind(previous->GetKind())) return;
    auto* mine = dynamic_cast<ZTTextUndoRichString*>(record);
    auto* theirs = dynamic_cast<ZTTextUndoRichString*>(previous);
    if (!mine || !theirs) {
        ZTTextInput::MergeUndoText(record, previous, append);
        return;
    }
    if (append) {
        mine->Rich().AppendRichString(theirs->Rich());
    } else {
        ZTRichString joined(theirs->Rich());
        joined.AppendRichString(mine->Rich());
        mine->Rich().Assign(joined);
    }
    mine->Surroundings().MergeOlder(theirs->Surroundings(), RangeStart(*previous), theirs->Rich().GetLength());
}

// ---- Commands --------------------------------------------------------------------------------------------------------

// An open composition never survives a command.
template <class Command>
bool ZTRichTextInput::AfterComposition(Command command) {
    CommitCompositionBeforeEdit();
    return command();
}

bool ZTRichTextInput::Undo() { return AfterComposition([this] { return ZTTextInput::Undo(); }); }
bool ZTRichTextInput::Redo() { return AfterComposition([this] { return ZTTextInput::Redo(); }); }
bool ZTRichTextInput::Cut() { return AfterComposition([this] { return ZTTextInput::Cut(); }); }
bool ZTRichTextInput::Clear() { return AfterComposition([this] { return ZTTextInput::Clear(); }); }
bool ZTRichTextInput::SelectAll() { return AfterComposition([this] { return ZTTextInput::SelectAll(); }); }

bool ZTRichTextInput::CanClear() const { return !IsReadOnly() && ZTTextInput::CanClear(); }

// ---- Mouse selection and frame ------------------------------------------------------------------------------------

void ZTRichTextInput::SelectAtPoint(int32_t x, int32_t y, bool press, int32_t modifiers) {
    SPoint p{x, y};
    if (IsScaled(m_displayScale)) p = ScalePointBy(p, 1.0 / m_displayScale);
    const SRange before = m_selection;
    ZTTextInput::SelectAtPoint(p.x, p.y, press, modifiers);
    // Attributes chosen while nothing is selected sit at the caret as empty runs; clicking elsewhere discards them.
    if (press && !(before == m_selection)) m_rich.Normalize();
}

void ZTRichTextInput::SetFrame(const SRect& frame) {
    ZTTextInput::SetFrame(frame);
    UpdateFrameExtent();
}

// ---- Owner-managed layout ------------------------------------------------------------------------------------------

void ZTRichTextInput::InvalidateRect(const SRect& rect) {
    if (IsLayoutOwnerManaged()) InvalidateAll();
    else ZTTextInput::InvalidateRect(rect);
}

void ZTRichTextInput::SetMouseCapture(bool on) {
    if (!IsLayoutOwnerManaged()) ZTTextInput::SetMouseCapture(on);
}

void ZTRichTextInput::GetOwnerBounds(SRect& out) const {
    if (!IsLayoutOwnerManaged()) {
        ZTTextInput::GetOwnerBounds(out);
        return;
    }
    SRect frame;
    GetFrame(frame);
    out = SRect{0, 0, frame.right - frame.left, frame.bottom - frame.top};
}

void ZTRichTextInput::BeforeInvalidateRect(SRect& rect) {
    if (IsSingleLine()) return;
    SRect caret;
    GetCaretRect(caret);
    rect.Inflate((caret.right - caret.left) / 2, (caret.bottom - caret.top) / 2);
}

} // namespace Zantor
