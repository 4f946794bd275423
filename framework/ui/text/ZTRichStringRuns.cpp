// The run-list operations of attributed text.
#include <algorithm>
#include <limits>
#include <cstring>
#include <vector>

#include "framework/foundation/HeldCoordinates.h"
#include "framework/ui/text/RichRunWalk.h"
#include "framework/ui/text/SRichRecords.h"
#include "framework/ui/text/ZTRichString.h"

namespace Zantor {

using namespace rich;

int32_t ZTRichString::RunCount(const ZTData& list) noexcept {
    int32_t n = 0;
    for (RunWalk w(list); w.Valid(); w.Advance()) ++n;
    return n;
}

int32_t ZTRichString::RunOffset(const ZTData& list, int32_t i) noexcept {
    RunWalk w(list);
    for (int32_t k = 0; k < i && w.Valid(); ++k) w.Advance();
    return w.Valid() && i >= 0 ? w.Offset() : WalkEnd(list);
}

bool ZTRichString::RunAt(const ZTData& list, int32_t i, void* dst, int32_t dstSize) noexcept {
    if (i < 0 || !dst) return false;
    RunWalk w(list);
    for (int32_t k = 0; k < i && w.Valid(); ++k) w.Advance();
    if (!w.Valid()) return false;
    const int32_t n = std::min(kHead + w.Run().size, std::max(dstSize, 0));
    std::memcpy(dst, list.GetBytes() + w.Offset(), size_t(n));
    return true;
}

bool ZTRichString::ReplaceRunAt(ZTData& list, int32_t i, int32_t maxSize, const void* src, int32_t srcSize) {
    if (i < 0 || !src) return false;
    RunWalk w(list);
    for (int32_t k = 0; k < i && w.Valid(); ++k) w.Advance();
    if (!w.Valid() || std::min(kHead + w.Run().size, maxSize) != srcSize) return false;
    // The head written must describe the bytes that stay: its payload size may not change.
    const int32_t offset = w.Offset();
    if (srcSize >= kHead && Get32(static_cast<const uint8_t*>(src) + 12) != w.Run().size) return false;
    std::memcpy(list.GetWritableBytes() + offset, src, size_t(srcSize));
    return true;
}

int32_t ZTRichString::LocateRun(const ZTData& list, int32_t index, bool endCounts) noexcept {
    int32_t previous = 0;
    RunWalk w(list);
    for (; w.Valid(); w.Advance()) {
        const Head& h = w.Run();
        const int64_t x = (endCounts || h.length == 0) ? 1 : 0;
        if (h.start <= index && index < h.End() + x) return w.Offset();
        if (h.start > index) return previous;
        previous = w.Offset();
    }
    return w.Offset();
}


bool ZTRichString::FindRun(const ZTData& list, int32_t index, void* dst, int32_t dstSize, bool matchEmpty) noexcept {
    SRange range;
    const int32_t o = FindRunOffset(list, index, matchEmpty, range);
    if (o >= 0) {
        if (dst && dstSize > 0) {
            Head h;
            RunAtOffset(list, o, h);
            std::memcpy(dst, list.GetBytes() + o, size_t(std::min(kHead + h.size, dstSize)));
        }
        return true;
    }
    if (dst && dstSize >= kHead) {
        auto* p = static_cast<uint8_t*>(dst);
        WriteRange(p, range.start, range.length);
        Put32(p + 8, 1);
        Put32(p + 12, 0);
    }
    return false;
}

bool ZTRichString::CollectRuns(const ZTData& list, SRange range, ZTData& out) {
    const int64_t rs = range.start, re = int64_t(range.start) + range.length;
    ZTData collected;
    for (RunWalk w(list); w.Valid(); w.Advance()) {
        const Head& h = w.Run();
        const int64_t s = h.start, e = h.End();
        if (s > re) break;
        const bool take = (s <= rs && rs < e) || (s < re && re <= e) || (rs < s && e <= re) ||
                          (range.length == 0 && h.length == 0 && s == rs);
        if (take) collected.Append(list.GetBytes() + w.Offset(), kHead + h.size);
    }
    out = collected;
    return collected.GetSize() > 0;
}

void ZTRichString::ShiftRuns(ZTData& list, int32_t delta, int32_t endLimit, int32_t fromOffset, int32_t maxCount) {
    RunWalk probe(list, fromOffset);
    if (!probe.Valid()) return;
    uint8_t* bytes = list.GetWritableBytes();
    int32_t done = 0;
    for (RunWalk w(list, fromOffset); w.Valid() && (maxCount <= 0 || done < maxCount); w.Advance(), ++done) {
        int64_t s = int64_t(w.Run().start) + delta, l = w.Run().length;
        if (s < 0) {
            l += s;
            s = 0;
        }
        if (endLimit > 0 && s + l > endLimit) l = endLimit - s;
        WriteRange(bytes + w.Offset(), s, l);
    }
}

namespace {

bool SamePayload(const uint8_t* bytes, int32_t a, const Head& ha, int32_t b, const Head& hb) {
    return ha.size == hb.size && std::memcmp(bytes + a + kHead, bytes + b + kHead, size_t(ha.size)) == 0;
}

// Whether the pair joins: equal touching payloads, or the next run starting inside the current one.
bool Joins(const uint8_t* bytes, int32_t c, const Head& hc, int32_t n, const Head& hn, bool strict) {
    if (strict && !(hc.joinable && hn.joinable)) return false;
    if (hc.End() == hn.start && SamePayload(bytes, c, hc, n, hn)) return true;
    return hn.start < hc.End();
}

} // namespace

void ZTRichString::JoinRuns(ZTData& list, bool strict) {
    // Find the first pair that joins before writing, so that a shared list is cloned only when it changes.
    {
        RunWalk w(list);
        bool any = false;
        while (w.Valid() && !any) {
            RunWalk next(list, w.NextOffset());
            if (!next.Valid()) break;
            any = Joins(list.GetBytes(), w.Offset(), w.Run(), next.Offset(), next.Run(), strict);
            w.Advance();
        }
        if (!any) return;
    }
    // Compact in place: runs that stay are moved down over the ones joined away.
    const int32_t size = list.GetSize();
    uint8_t* bytes = list.GetWritableBytes();
    Head c;
    if (!ReadRun(bytes, size, 0, c)) return;
    int32_t cAt = 0, write = kHead + c.size, read = write;
    Head n;
    while (ReadRun(bytes, size, read, n)) {
        const int32_t total = kHead + n.size;
        if (Joins(bytes, cAt, c, read, n, strict)) {
            const int64_t end = std::max(c.End(), n.End());
            c.length = HeldCoordinate(end - c.start);
            c.joinable = 1;
            WriteRange(bytes + cAt, c.start, c.length);
            Put32(bytes + cAt + 8, 1);
        } else {
            if (write != read) std::memmove(bytes + write, bytes + read, size_t(total));
            cAt = write;
            c = n;
            write += total;
        }
        read += total;
    }
    if (read != write) {
        std::memmove(bytes + write, bytes + read, size_t(size - read));
        list.SetSize(size - (read - write));
    }
}

void ZTRichString::InsertRun(ZTData& list, SRange range, const void* run, int32_t runSize) {
    if (!run || runSize <= kHead) return;
    RemoveRunRange(list, range, false, false);
    int32_t o = LocateRun(list, range.start, false);
    Head h;
    if (RunAtOffset(list, o, h) && h.End() <= range.start) o += kHead + h.size;
    list.Insert(o, run, runSize);
    uint8_t* p = list.GetWritableBytes() + o;
    WriteRange(p, range.start, range.length);
    Put32(p + 12, runSize - kHead);
}

void ZTRichString::RemoveRunRange(ZTData& list, SRange range, bool collapse, bool keepEmpty) {
    const int64_t rs = range.start, rl = range.length, re = rs + rl;
    const int32_t o = LocateRun(list, range.start, false);
    Head r;
    if (!RunAtOffset(list, o, r)) return;
    const int64_t s = r.start, e = r.End();
    int32_t work;
    if (s < rs && e <= rs) {
        work = o + kHead + r.size;
    } else if (s < rs && rs < e && re >= e) {
        WriteRange(list.GetWritableBytes() + o, s, rs - s);
        work = o + kHead + r.size;
    } else if (s < rs && re < e) {
        work = o + kHead + r.size;
        if (collapse) {
            WriteRange(list.GetWritableBytes() + o, s, int64_t(r.length) - rl);
            ShiftRuns(list, HeldCoordinate(-rl), 0, work, 0);
        } else {
            std::vector<uint8_t> copy(list.GetBytes() + o, list.GetBytes() + work);
            WriteRange(list.GetWritableBytes() + o, s, rs - s);
            WriteRange(copy.data(), re, e - re);
            list.Insert(work, copy.data(), int32_t(copy.size()));
        }
        return;
    } else if (s == rs && r.length == rl && collapse && keepEmpty) {
        WriteRange(list.GetWritableBytes() + o, s, 0);
        work = o + kHead + r.size;
    } else {
        work = o;
    }
    // The end of the range.
    const int32_t o2 = LocateRun(list, HeldCoordinate(re), false);
    int32_t keep = o2;
    Head r2;
    if (RunAtOffset(list, o2, r2)) {
        const int64_t s2 = r2.start, e2 = r2.End();
        if (s2 < re && re < e2)
            WriteRange(list.GetWritableBytes() + o2, re, e2 - re);
        else if (e2 <= re)
            keep = o2 + kHead + r2.size;
    }
    if (keep > work) list.Erase(SRange{work, keep - work});
    if (collapse) ShiftRuns(list, HeldCoordinate(-rl), 0, work, 0);
}

void ZTRichString::DropEmptyRuns(ZTData& list) {
    bool any = false;
    for (RunWalk w(list); w.Valid() && !any; w.Advance()) any = w.Run().length == 0;
    if (!any) return;
    ZTData kept;
    RunWalk w(list);
    for (; w.Valid(); w.Advance())
        if (w.Run().length != 0) kept.Append(list.GetBytes() + w.Offset(), kHead + w.Run().size);
    kept.Append(list.GetBytes() + w.Offset(), list.GetSize() - w.Offset());
    list = kept;
}

void ZTRichString::ExtractRuns(ZTData& out, const ZTData& source, SRange range) {
    ZTData collected;
    CollectRuns(source, range, collected);
    ShiftRuns(collected, HeldCoordinate(-int64_t(range.start)), range.length, 0, 0);
    out = collected;
}

namespace {

// Where a source of non-empty, ascending, disjoint runs inside [0, length) goes whole: inserting its runs one
// by one would put each right after the one before, touching nothing else. -1 when the list has a run in
// the way (or an empty one at the end), which the run-by-run insertion handles.
int32_t SpliceOffset(const ZTData& list, SRange range, const ZTData& from) {
    int64_t first = -1, end = 0;
    for (RunWalk w(from); w.Valid(); w.Advance()) {
        const Head& h = w.Run();
        if (h.length <= 0 || h.start < end || h.End() > range.length) return -1;
        if (first < 0) first = h.start;
        end = h.End();
    }
    if (first < 0) return -1;
    const int64_t s0 = range.start + first, last = range.start + end;
    if (s0 > std::numeric_limits<int32_t>::max() || last > std::numeric_limits<int32_t>::max()) return -1;
    // Nothing of the list may lie over [s0, last], empty runs included, nor begin before and reach past s0.
    for (RunWalk w(list); w.Valid(); w.Advance()) {
        const Head& h = w.Run();
        if (h.start > last) break;
        if (h.start >= range.start && (h.start < last || h.length == 0)) return -1;
        if (h.start < range.start && h.End() > s0) return -1;
    }
    int32_t o = ZTRichString::LocateRun(list, int32_t(s0), false);
    Head h;
    if (RunAtOffset(list, o, h) && h.End() <= s0) o += kHead + h.size;
    return o;
}

} // namespace

void ZTRichString::InsertRunsFrom(ZTData& list, SRange range, const ZTData& source) {
    const ZTData from(source);  // the source may be the list itself
    if (range.length > 0) RemoveRunRange(list, range, false, false);
    if (const int32_t o = SpliceOffset(list, range, from); o >= 0) {
        ZTData moved;
        for (RunWalk w(from); w.Valid(); w.Advance()) {
            const int32_t at = moved.GetSize();
            moved.Append(from.GetBytes() + w.Offset(), kHead + w.Run().size);
            WriteRange(moved.GetWritableBytes() + at, int64_t(w.Run().start) + range.start, w.Run().length);
        }
        list.Insert(o, moved.GetBytes(), moved.GetSize());
        return;
    }
    std::vector<uint8_t> run;
    for (RunWalk w(from); w.Valid(); w.Advance()) {
        const Head& h = w.Run();
        const int64_t start = int64_t(h.start) + range.start;
        run.assign(from.GetBytes() + w.Offset(), from.GetBytes() + w.NextOffset());
        InsertRun(list, SRange{HeldCoordinate(start), h.length}, run.data(), int32_t(run.size()));
    }
}

void ZTRichString::GrowRunsForInsertion(ZTData& list, SRange inserted, bool growAtEnd) {
    const int32_t p = inserted.start, n = inserted.length;
    const int32_t a = LocateRun(list, p, true), b = LocateRun(list, p, false);
    Head hb, c;
    int32_t at = a;
    if (b != a && RunAtOffset(list, b, hb) && !hb.joinable) at = b;
    if (!RunAtOffset(list, at, c)) return;
    const int64_t s = c.start, e = c.End();
    const int32_t after = at + kHead + c.size;
    if (s < p) {
        if (p < e || (p == e && (growAtEnd || c.length == 0)))
            WriteRange(list.GetWritableBytes() + at, s, int64_t(c.length) + n);
        ShiftRuns(list, n, 0, after, 0);
    } else if (s == p && c.length == 0) {
        WriteRange(list.GetWritableBytes() + at, s, n);
        ShiftRuns(list, n, 0, after, 0);
    } else {
        ShiftRuns(list, n, 0, at, 0);
    }
}

void ZTRichString::WidenParagraphRun(ZTData& list, SRange edited, const ZTRichString& text, bool alsoEdited) {
    // Only an edit on units of the text (or at its end) has a paragraph to widen over.
    if (!LimitToTextUnits(edited, text.GetLength())) return;
    const int64_t rs = edited.start, rl = edited.length;
    const int32_t length = text.GetLength();
    int32_t found = -1;
    Head r;
    for (int64_t q = rs + rl; q >= rs; q -= (rl > 0 ? rl : 1)) {
        const int32_t index = HeldCoordinate(q);
        bool endCounted = q < length;
        int32_t o = LocateRun(list, index, endCounted);
        if (!RunAtOffset(list, o, r) && q >= length) {
            o = LocateRun(list, index, true);
            endCounted = true;
        }
        if (RunAtOffset(list, o, r)) {
            const int64_t x = (endCounted || r.length == 0) ? 1 : 0;
            if (r.start <= q && q < r.End() + x) {
                found = o;
                break;
            }
        }
    }
    if (found < 0) return;
    const SRange p = text.GetParagraphRange(SRange{r.start, r.length});
    int64_t start = std::min<int64_t>(r.start, p.start);
    int64_t end = std::max(r.End(), int64_t(p.start) + p.length);
    if (alsoEdited && rl > 0) {
        const SRange q = text.GetParagraphRange(edited);
        start = std::min<int64_t>(start, q.start);
        end = std::max(end, int64_t(q.start) + q.length);
    }
    if (start != r.start || end != r.End()) WriteRange(list.GetWritableBytes() + found, start, end - start);
    const int32_t nextAt = found + kHead + r.size;
    Head n;
    if (RunAtOffset(list, nextAt, n) && n.start < end && n.End() > end)
        WriteRange(list.GetWritableBytes() + nextAt, end, n.End() - end);
}

ZTRichString::RunListCheck::RunListCheck(int32_t kind, int32_t textLength) noexcept
    : m_kindKnown(kind >= 1 && kind <= kKindCount), m_limit(m_kindKnown ? PayloadLimit(kind) : 0),
      // A ruby's head holds the lengths its text is read by: a run without one cannot be read.
      m_least(kind == kRichRuby ? SRichRubyRecord::kHeadSize : 0), m_textLength(textLength) {}

bool ZTRichString::RunListCheck::Offer(int32_t start, int32_t length, int32_t payloadSize) {
    if (!m_kindKnown) return false;
    if (m_limit > 0 && payloadSize > m_limit) return false;
    if (payloadSize < m_least) return false;
    if (start < 0 || length < 0 || int64_t(start) + length > m_textLength) return false;
    m_offered.push_back(SRange{start, length});
    return true;
}

namespace {
constexpr size_t kNoRun = SIZE_MAX;

// The best chain found so far that ends at a place: the most runs, then the fewest units covered (a damaged
// run mostly reaches over others), then the one that ends at an earlier run (a run stored first holds its
// place). `last` is the run's position among the places offered.
struct ChainEnd {
    int64_t count = 0, covered = 0;
    size_t last = kNoRun;
    bool IsBetterThan(const ChainEnd& other) const {
        if (count != other.count) return count > other.count;
        if (covered != other.covered) return covered < other.covered;
        return last < other.last;
    }
};

// The places of the best chain in `places` (ascending) where each run starts at or after the end of the one
// before. The best chain ending at or before each end is kept in a tree of prefix maxima over the ends. Its
// work and memory follow the places only: the check calls it once for each gap between the runs it keeps.
std::vector<size_t> LongestApartChain(const std::vector<SRange>& runs, const std::vector<size_t>& places) {
    std::vector<int64_t> ends;
    for (size_t i : places) ends.push_back(int64_t(runs[i].start) + runs[i].length);
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    std::vector<ChainEnd> tree(ends.size() + 1);
    std::vector<size_t> before(places.size(), kNoRun);
    ChainEnd best;
    for (size_t p = 0; p < places.size(); ++p) {
        const size_t i = places[p];
        const int64_t start = runs[i].start, end = start + runs[i].length;
        ChainEnd prefix;
        for (size_t k = size_t(std::upper_bound(ends.begin(), ends.end(), start) - ends.begin()); k > 0; k &= k - 1)
            if (tree[k].IsBetterThan(prefix)) prefix = tree[k];
        const ChainEnd mine{prefix.count + 1, prefix.covered + runs[i].length, p};
        before[p] = prefix.last;
        for (size_t k = size_t(std::lower_bound(ends.begin(), ends.end(), end) - ends.begin()) + 1; k < tree.size();
             k += k & (~k + 1))
            if (mine.IsBetterThan(tree[k])) tree[k] = mine;
        if (mine.IsBetterThan(best)) best = mine;
    }
    std::vector<size_t> chain;
    for (size_t at = best.last; at != kNoRun; at = before[at]) chain.push_back(places[at]);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// Past this many pairs of a text run and an offered run, the empty runs take no part in choosing the text
// runs kept: the choice stays n log n for a list of any length.
constexpr size_t kExactPairs = size_t(1) << 22;

// The text runs kept when empty runs are offered too: of the chains with the most text runs, the one that
// leaves room for the most empty runs between them (an empty run starts within the starts of the text runs
// either side), then the fewest units covered, then the earliest runs. Each text run is tried after each
// earlier one, the empty runs between counted as the longest chain of ascending starts.
std::vector<size_t> SkeletonWithEmpties(const std::vector<SRange>& runs, const std::vector<size_t>& filled) {
    struct Best {
        int64_t filled = -1, total = 0, covered = 0;
        size_t before = kNoRun;
        bool IsBetterThan(const Best& other) const {
            if (filled != other.filled) return filled > other.filled;
            if (total != other.total) return total > other.total;
            return covered < other.covered;
        }
    };
    const size_t n = runs.size();
    // Places n and n + 1 stand for the start of the list and its end.
    std::vector<Best> best(n + 2);
    best[n] = Best{0, 0, 0, kNoRun};
    std::vector<size_t> from{n};
    from.insert(from.end(), filled.begin(), filled.end());
    std::vector<int64_t> tails;
    for (size_t p : from) {
        const Best& at = best[p];
        const bool head = p == n;
        const int64_t low = head ? 0 : runs[p].start, end = head ? 0 : int64_t(runs[p].start) + runs[p].length;
        tails.clear();
        for (size_t j = head ? 0 : p + 1; j <= n; ++j) {
            const bool last = j == n;
            if (!last && runs[j].length == 0) {
                if (runs[j].start < low) continue;
                const auto place = std::upper_bound(tails.begin(), tails.end(), int64_t(runs[j].start));
                if (place == tails.end()) tails.push_back(runs[j].start);
                else *place = runs[j].start;
                continue;
            }
            if (!last && runs[j].start < end) continue;
            const int64_t high = last ? std::numeric_limits<int64_t>::max() : runs[j].start;
            const int64_t empties = std::upper_bound(tails.begin(), tails.end(), high) - tails.begin();
            const Best mine = last ? Best{at.filled, at.total + empties, at.covered, p}
                                   : Best{at.filled + 1, at.total + empties + 1, at.covered + runs[j].length, p};
            Best& target = best[last ? n + 1 : j];
            if (mine.IsBetterThan(target)) target = mine;
        }
    }
    std::vector<size_t> chain;
    for (size_t at = best[n + 1].before; at != n; at = best[at].before) chain.push_back(at);
    std::reverse(chain.begin(), chain.end());
    return chain;
}
} // namespace

std::vector<size_t> ZTRichString::RunListCheck::Kept() const {
    // Runs that hold text first: the most that lie apart. Then, between each two of them, the most empty
    // runs whose starts ascend within the starts of those two (an empty run may sit inside the run before).
    std::vector<size_t> filled, kept;
    // A list that stands in order whole keeps every run: the common case is told in one pass.
    int64_t lastStart = 0, lastEnd = 0;
    bool whole = true;
    for (const SRange& r : m_offered) {
        if (r.start < lastStart || (r.length > 0 && r.start < lastEnd)) {
            whole = false;
            break;
        }
        if (r.length > 0) lastEnd = int64_t(r.start) + r.length;
        lastStart = r.start;
    }
    if (whole) {
        for (size_t i = 0; i < m_offered.size(); ++i) kept.push_back(i);
        return kept;
    }
    for (size_t i = 0; i < m_offered.size(); ++i)
        if (m_offered[i].length > 0) filled.push_back(i);
    const bool empties = filled.size() < m_offered.size();
    const std::vector<size_t> skeleton = empties && (filled.size() + 1) * m_offered.size() <= kExactPairs
                                             ? SkeletonWithEmpties(m_offered, filled)
                                             : LongestApartChain(m_offered, filled);
    size_t from = 0;
    int64_t low = 0;
    for (size_t k = 0; k <= skeleton.size(); ++k) {
        const size_t to = k < skeleton.size() ? skeleton[k] : m_offered.size();
        const int64_t high = k < skeleton.size() ? m_offered[to].start : std::numeric_limits<int64_t>::max();
        // An empty run is a chain of its own start only: as a run of no length, it is apart from the next
        // one of the same start.
        std::vector<size_t> empties;
        for (size_t i = from; i < to; ++i)
            if (m_offered[i].length == 0 && m_offered[i].start >= low && m_offered[i].start <= high) empties.push_back(i);
        for (size_t i : LongestApartChain(m_offered, empties)) kept.push_back(i);
        if (k < skeleton.size()) {
            kept.push_back(to);
            low = m_offered[to].start;
            from = to + 1;
        }
    }
    return kept;
}

bool ZTRichString::CheckRunList(const ZTData& list, int32_t kind, int32_t textLength) noexcept {
    if (kind < 1 || kind > kKindCount) return false;
    try {
        RunListCheck check(kind, textLength);
        size_t count = 0;
        RunWalk w(list);
        for (; w.Valid(); w.Advance(), ++count) {
            const Head& h = w.Run();
            if (!check.Offer(h.start, h.length, h.size)) return false;
        }
        return w.Offset() == list.GetSize() && check.Kept().size() == count;
    } catch (const std::bad_alloc&) {
        // A list too long to hold the check of is no list this text can adopt.
        return false;
    }
}

} // namespace Zantor
