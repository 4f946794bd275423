#include "framework/ui/text/ZTTextUndoRich.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "framework/ui/text/RichRunWalk.h"

namespace Zantor {

bool ZTTextUndoRichString::IsEmpty() const {
    if (richundo::IsAttributeKind(GetKind())) return true;
    SRange r;
    GetRange(r);
    return m_rich.GetLength() == 0 && r.length <= 0;
}

namespace {

// The extent grown by whole paragraphs and by whole runs of the kinds that overlap it, until neither adds
// units.
SRange Closed(const ZTRichString& text, std::initializer_list<int32_t> kinds, int64_t a, int64_t b) {
    for (;;) {
        const SRange p = text.GetParagraphRange(SRange{int32_t(a), int32_t(b - a)});
        int64_t na = std::min<int64_t>(a, p.start), nb = std::max<int64_t>(b, int64_t(p.start) + p.length);
        for (const int32_t kind : kinds) {
            for (rich::RunWalk w(text.GetRunList(kind)); w.Valid(); w.Advance()) {
                const rich::Head& h = w.Run();
                if (h.start >= nb) break;
                if (h.End() <= na || h.length <= 0) continue;
                na = std::min<int64_t>(na, std::max(h.start, 0));
                nb = std::max<int64_t>(nb, std::min<int64_t>(h.End(), text.GetLength()));
            }
        }
        if (na == a && nb == b) return SRange{int32_t(a), int32_t(b - a)};
        a = na;
        b = nb;
    }
}

} // namespace

void ZTEditSurroundings::Capture(const ZTRichString& text, SRange changed) {
    const int64_t n = text.GetLength();
    const int64_t a = std::clamp<int64_t>(changed.start, 0, n);
    const int64_t b = std::clamp<int64_t>(int64_t(changed.start) + std::max(changed.length, 0), a, n);
    // The units on either side count: deleting the break before the unit after joins its paragraph to the
    // one above, and the paragraph run ending at the change's start is the one an edit there widens.
    const int64_t before = std::max<int64_t>(a - 1, 0);
    const SRange first = text.GetParagraphRange(SRange{int32_t(before), int32_t(std::min(b + 1, n) - before)});
    const SRange touched = Closed(text, {ZTRichString::kRichRuby, ZTRichString::kTateChuYoko},
                                  std::min<int64_t>(a, first.start),
                                  std::max<int64_t>(b, int64_t(first.start) + first.length));
    m_runs.Clear();
    for (size_t i = 0; i < std::size(kKinds); ++i) {
        // A paragraph run is widened whole: all of each one that reaches the touched paragraphs is held.
        const int32_t kind = kKinds[i];
        m_extents[i] = Closed(text, {kind}, touched.start, int64_t(touched.start) + touched.length);
        ZTRichString::ExtractRuns(m_runs.GetRunList(kind), std::as_const(text).GetRunList(kind), m_extents[i]);
    }
    m_held = true;
}

void ZTEditSurroundings::Restore(ZTRichString& text) const {
    if (!m_held) return;
    for (size_t i = 0; i < std::size(kKinds); ++i) text.RestoreKindRuns(kKinds[i], m_extents[i], m_runs);
}

void ZTEditSurroundings::MergeOlder(const ZTEditSurroundings& older, int32_t olderStart, int32_t olderLength) {
    if (!older.m_held || !m_held || olderLength < 0) {
        *this = older;
        return;
    }
    ZTData merged[std::size(kKinds)];
    SRange extents[std::size(kKinds)];
    for (size_t i = 0; i < std::size(kKinds); ++i) {
        const int32_t kind = kKinds[i];
        const SRange mine = m_extents[i], theirs = older.m_extents[i];
        // These runs in the coordinates of the text before the older deletion: its units come back at its
        // start.
        const int64_t at = int64_t(olderStart) - mine.start;
        const int64_t mineEnd = int64_t(mine.start) + mine.length + olderLength;
        const int64_t theirEnd = int64_t(theirs.start) + theirs.length;
        // Both reach the older deletion's units; extents apart would leave units between them unknown.
        if (at < 0 || at > mine.length || mineEnd < theirs.start || theirEnd < mine.start) {
            *this = older;
            return;
        }
        const int64_t start = std::min<int64_t>(mine.start, theirs.start);
        ZTData list(std::as_const(m_runs).GetRunList(kind));
        ZTRichString::GrowRunsForInsertion(list, SRange{int32_t(at), olderLength}, false);
        if (mine.start != start) ZTRichString::ShiftRuns(list, int32_t(mine.start - start), 0, 0, 0);
        // The older ones are the text as it was over their extent.
        ZTRichString::InsertRunsFrom(list, SRange{int32_t(theirs.start - start), theirs.length},
                                     std::as_const(older.m_runs).GetRunList(kind));
        merged[i] = list;
        extents[i] = SRange{int32_t(start), int32_t(std::max(mineEnd, theirEnd) - start)};
    }
    for (size_t i = 0; i < std::size(kKinds); ++i) {
        m_runs.GetRunList(kKinds[i]) = merged[i];
        m_extents[i] = extents[i];
    }
}

} // namespace Zantor
