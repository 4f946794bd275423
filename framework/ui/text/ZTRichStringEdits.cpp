// Text edits of attributed text: the runs follow the units they cover.
#include <algorithm>

#include "framework/ui/text/ZTRichString.h"

namespace Zantor {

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

// After deletion, kind insertion and Normalize: kinds 10 and 18 join joinable runs only, kind 5 never.
void ZTRichString::JoinByTable(int32_t kind) {
    if (kind == kInlineObject) return;
    JoinRuns(GetRunList(kind), kind == kRichRuby || kind == kTateChuYoko);
}

void ZTRichString::Insertion(int32_t at, int32_t count) {
    for (int32_t kind = 1; kind <= kKindCount; ++kind)
        GrowRunsForInsertion(GetRunList(kind), SRange{at, count}, GrowsAtEnd(kind));
    for (int32_t kind : kParagraphKinds) WidenParagraphRun(GetRunList(kind), SRange{at, count}, *this, true);
}

void ZTRichString::Deletion(SRange range, bool keepEmpty) {
    for (int32_t kind = 1; kind <= kKindCount; ++kind)
        RemoveRunRange(GetRunList(kind), range, true, keepEmpty && kind != kRichRuby && kind != kTateChuYoko);
    for (int32_t kind : kParagraphKinds) WidenParagraphRun(GetRunList(kind), SRange{range.start, 0}, *this, false);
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
        ZTData& list = GetRunList(kind);
        GrowRunsForInsertion(list, inserted, false);
        InsertRunsFrom(list, inserted, source.GetRunList(kind));
    }
    for (int32_t kind : kParagraphKinds) WidenParagraphRun(GetRunList(kind), inserted, *this, false);
    for (int32_t kind = 1; kind <= kKindCount; ++kind)
        if (kind != kInlineObject) JoinRuns(GetRunList(kind), false);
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
        ExtractRuns(GetRunList(kind), from.GetRunList(kind), limited);
}

namespace {

// Kinds that travel together in undo records.
int32_t PartnerKind(int32_t kind) noexcept {
    switch (kind) {
    case 3: return 8;
    case 8: return 3;
    case 4: return 7;
    case 7: return 4;
    default: return 0;
    }
}

} // namespace

void ZTRichString::CopyKindRuns(int32_t kind, const ZTRichString& source, SRange range) {
    if (kind < 1 || kind > kKindCount) return;
    const ZTRichString from(source);
    ExtractRuns(GetRunList(kind), from.GetRunList(kind), range);
    if (const int32_t partner = PartnerKind(kind)) ExtractRuns(GetRunList(partner), from.GetRunList(partner), range);
}

void ZTRichString::InsertKindRuns(int32_t kind, SRange range, const ZTRichString& source) {
    if (kind < 1 || kind > kKindCount) return;
    const ZTRichString from(source);
    const int32_t partner = PartnerKind(kind);
    InsertRunsFrom(GetRunList(kind), range, from.GetRunList(kind));
    if (partner) InsertRunsFrom(GetRunList(partner), range, from.GetRunList(partner));
    if (kind == 3 || kind == 8) {
        WidenParagraphRun(GetRunList(3), SRange{range.start, 0}, *this, false);
        WidenParagraphRun(GetRunList(8), SRange{range.start, 0}, *this, false);
    }
    JoinByTable(kind);
    if (partner) JoinByTable(partner);
}

void ZTRichString::InsertAllRuns(SRange range, const ZTRichString& source) {
    const ZTRichString from(source);
    for (int32_t kind = 1; kind <= kKindCount; ++kind) InsertRunsFrom(GetRunList(kind), range, from.GetRunList(kind));
    for (int32_t kind : kParagraphKinds) WidenParagraphRun(GetRunList(kind), SRange{range.start, 0}, *this, false);
    for (int32_t kind = 1; kind <= kKindCount; ++kind) JoinByTable(kind);
}

void ZTRichString::Normalize() {
    for (int32_t kind = 1; kind <= kKindCount; ++kind)
        if (kind != kInlineObject) DropEmptyRuns(GetRunList(kind));
    for (int32_t kind = 1; kind <= kKindCount; ++kind) JoinByTable(kind);
}

} // namespace Zantor
