// Text edits of attributed text: the runs follow the units they cover.
#include <algorithm>

#include "framework/ui/text/RichRunWalk.h"
#include "framework/ui/text/ZTRichString.h"

namespace Zantor {

using namespace rich;

namespace {

// Kinds whose runs grow when text is inserted at their end.
bool GrowsAtEnd(int32_t kind) noexcept {
    switch (kind) {
    case 1: case 2: case 6: case 11: case 12: case 13: case 14: case 16: case 17: return true;
    default: return false;
    }
}

constexpr int32_t kParagraphKinds[] = {3, 8, 15};

SRange LimitToText(SRange range, int32_t length) noexcept {
    range.Intersect(SRange{0, length});
    return range;
}

} // namespace

// After deletion, insertion of runs or of a rich string, and Normalize: kinds 10 and 18 join joinable runs
// only, kind 5 never.
void ZTRichString::JoinByTable(int32_t kind) {
    if (kind == kInlineObject) return;
    JoinRuns(EditRunList(kind), kind == kRichRuby || kind == kTateChuYoko);
}

void ZTRichString::Insertion(int32_t at, int32_t count) {
    for (int32_t kind = 1; kind <= kKindCount; ++kind)
        GrowRunsForInsertion(EditRunList(kind), SRange{at, count}, GrowsAtEnd(kind));
    for (int32_t kind : kParagraphKinds) WidenParagraphRun(EditRunList(kind), SRange{at, count}, *this, true);
}

void ZTRichString::Deletion(SRange range, bool keepEmpty) {
    for (int32_t kind = 1; kind <= kKindCount; ++kind)
        RemoveRunRange(EditRunList(kind), range, true, keepEmpty && kind != kRichRuby && kind != kTateChuYoko);
    for (int32_t kind : kParagraphKinds) WidenParagraphRun(EditRunList(kind), SRange{range.start, 0}, *this, false);
    for (int32_t kind = 1; kind <= kKindCount; ++kind) JoinByTable(kind);
}

void ZTRichString::SetText(const ZTString& text) {
    ClearRuns();
    m_text = text;
}

void ZTRichString::AppendText(const char16_t* units, int32_t count) {
    InsertText(m_text.GetLength(), units, count);
}

void ZTRichString::InsertText(int32_t index, const char16_t* units, int32_t count) {
    if (count <= 0 || index < 0 || !units) return;
    const ZTString inserted(units, count);  // the units may lie in this text
    index = std::min(index, m_text.GetLength());
    m_text.Insert(index, inserted);
    Insertion(index, count);
}

void ZTRichString::InsertText(int32_t index, const ZTString& text) {
    const ZTString copy(text);
    InsertText(index, copy.GetBuffer(), copy.GetLength());
}

void ZTRichString::ReplaceText(SRange range, const char16_t* units, int32_t count) {
    if (count < 0 || (count > 0 && !units)) return;
    const SRange limited = LimitToText(range, m_text.GetLength());
    if (limited.length <= 0) return;
    const int32_t end = limited.start + limited.length;
    if (count > 0) {
        const ZTString inserted(units, count);
        m_text.Insert(end, inserted);
        Insertion(end, count);
    }
    m_text.Erase(limited);
    Deletion(limited, false);
}

void ZTRichString::ReplaceText(SRange range, const ZTString& text) {
    const ZTString copy(text);
    ReplaceText(range, copy.GetBuffer(), copy.GetLength());
}

void ZTRichString::DeleteText(SRange range) {
    const SRange limited = LimitToText(range, m_text.GetLength());
    if (limited.length <= 0) return;
    m_text.Erase(limited);
    Deletion(limited, true);
}

void ZTRichString::InsertRichString(int32_t index, const ZTRichString& other) {
    if (index < 0) return;
    const ZTRichString source(other);  // the other may be this string
    const int32_t p = std::min(index, m_text.GetLength());
    const int32_t m = source.GetLength();
    // Zero-length runs of an empty source would be copied in again at every paste.
    if (m == 0) return;
    m_text.Insert(p, source.m_text);
    const SRange inserted{p, m};
    for (int32_t kind = 1; kind <= kKindCount; ++kind) {
        ZTData& list = EditRunList(kind);
        GrowRunsForInsertion(list, inserted, false);
        InsertRunsFrom(list, inserted, source.GetRunList(kind));
    }
    for (int32_t kind : kParagraphKinds) {
        WidenParagraphRun(EditRunList(kind), inserted, *this, false);
        // A break pasted into a paragraph run leaves the run's first piece short of the paragraph it now
        // ends; widened too, it covers that paragraph whole.
        WidenParagraphRun(EditRunList(kind), SRange{p, 0}, *this, false);
    }
    // As after a deletion: equal groups side by side (a word and its reading pasted after itself) stay the
    // user's separate groups.
    for (int32_t kind = 1; kind <= kKindCount; ++kind) JoinByTable(kind);
}

void ZTRichString::ReplaceWithRichString(SRange range, const ZTRichString& other) {
    const ZTRichString source(other);
    if (range.length > 0) {
        const SRange limited = LimitToText(range, m_text.GetLength());
        if (limited.length <= 0) return;
        DeleteText(limited);
        InsertRichString(limited.start, source);
        return;
    }
    InsertRichString(range.start, source);
}

void ZTRichString::AppendRichString(const ZTRichString& other) { InsertRichString(m_text.GetLength(), other); }

void ZTRichString::SetSubString(const ZTRichString& source, SRange range) {
    const ZTRichString from(source);
    const SRange limited = LimitToText(range, from.GetLength());
    if (limited.length <= 0) {
        Clear();
        return;
    }
    m_text.AssignSubstring(from.m_text, limited);
    for (int32_t kind = 1; kind <= kKindCount; ++kind)
        ExtractRuns(EditRunList(kind), from.GetRunList(kind), limited);
}

namespace {

// Kinds that travel together in undo records. A face applied to characters also rewrites or clears their
// mixed-font runs, so those come back with the character attributes.
int32_t PartnerKind(int32_t kind) noexcept {
    switch (kind) {
    case 1: return 13;
    case 13: return 1;
    case 3: return 8;
    case 8: return 3;
    case 4: return 7;
    case 7: return 4;
    default: return 0;
    }
}

} // namespace

namespace {

// The runs of a list placed at range's start, cut to the part of the range on the text (on): an empty run
// where it falls inside, the others to their units in it; relative to on's start.
ZTData RunsCutTo(const ZTData& runs, SRange range, SRange on) {
    ZTData out;
    const int64_t a = on.start, b = int64_t(on.start) + on.length;
    for (RunWalk w(runs); w.Valid(); w.Advance()) {
        const Head& h = w.Run();
        const int64_t s = int64_t(range.start) + h.start, e = s + h.length;
        const int64_t from = h.length == 0 ? s : std::max(s, a), to = h.length == 0 ? s : std::min(e, b);
        if (h.length == 0 ? s < a || s > b : from >= to) continue;
        const int32_t at = out.GetSize();
        out.Append(runs.GetBytes() + w.Offset(), kHead + h.size);
        WriteRange(out.GetWritableBytes() + at, from - a, to - from);
    }
    return out;
}

} // namespace

void ZTRichString::CopyKindRuns(int32_t kind, const ZTRichString& source, SRange range) {
    if (kind < 1 || kind > kKindCount) return;
    const ZTRichString from(source);
    const int32_t partner = PartnerKind(kind);
    // Only units of the source are copied, kept relative to the range's start where they are put back.
    SRange on = range;
    const bool any = LimitToTextUnits(on, from.GetLength());
    for (const int32_t k : {kind, partner}) {
        if (k == 0) continue;
        ZTData& list = EditRunList(k);
        if (!any) {
            list = ZTData();
            continue;
        }
        list = RunsCutTo(from.GetRunList(k), SRange{0, 0}, on);
        ShiftRuns(list, HeldCoordinate(int64_t(on.start) - range.start), 0, 0, 0);
    }
}

void ZTRichString::PutRunsBack(int32_t kind, SRange range, SRange on, const ZTRichString& from) {
    InsertRunsFrom(EditRunList(kind), on, RunsCutTo(from.GetRunList(kind), range, on));
}

void ZTRichString::RestoreKindRuns(int32_t kind, SRange range, const ZTRichString& source) {
    if (kind < 1 || kind > kKindCount) return;
    SRange on = range;
    if (!LimitToTextUnits(on, m_text.GetLength())) return;
    PutRunsBack(kind, range, on, ZTRichString(source));
    JoinByTable(kind);
}

void ZTRichString::InsertKindRuns(int32_t kind, SRange range, const ZTRichString& source) {
    if (kind < 1 || kind > kKindCount) return;
    SRange on = range;
    if (!LimitToTextUnits(on, m_text.GetLength())) return;
    const ZTRichString from(source);
    const int32_t partner = PartnerKind(kind);
    PutRunsBack(kind, range, on, from);
    if (partner) PutRunsBack(partner, range, on, from);
    if (kind == 3 || kind == 8) {
        WidenParagraphRun(EditRunList(3), SRange{on.start, 0}, *this, false);
        WidenParagraphRun(EditRunList(8), SRange{on.start, 0}, *this, false);
    }
    JoinByTable(kind);
    if (partner) JoinByTable(partner);
}

void ZTRichString::InsertAllRuns(SRange range, const ZTRichString& source) {
    SRange on = range;
    if (!LimitToTextUnits(on, m_text.GetLength())) return;
    const ZTRichString from(source);
    for (int32_t kind = 1; kind <= kKindCount; ++kind)
        InsertRunsFrom(EditRunList(kind), on, RunsCutTo(from.GetRunList(kind), range, on));
    for (int32_t kind : kParagraphKinds) WidenParagraphRun(EditRunList(kind), SRange{on.start, 0}, *this, false);
    for (int32_t kind = 1; kind <= kKindCount; ++kind) JoinByTable(kind);
}

void ZTRichString::Normalize() {
    for (int32_t kind = 1; kind <= kKindCount; ++kind)
        if (kind != kInlineObject) DropEmptyRuns(EditRunList(kind));
    for (int32_t kind = 1; kind <= kKindCount; ++kind) JoinByTable(kind);
}

} // namespace Zantor
