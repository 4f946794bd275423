/*
 * Stores attribute runs beside a text and answers which run of a kind applies at an index. The
 * typed setters and clears turn their values into payload bytes and end in SetKindRun and
 * ClearKindRuns, which widen paragraph kinds to whole paragraphs and edit one byte list. Lookups
 * go through FindKindRun, which resumes from per-thread cursors so that an ascending walk over the
 * text does not rescan the list for each unit. The cursors hold only for one version of the
 * string, so a list must not change without a new version being drawn first. A list handed out for
 * writing escapes that rule and is therefore searched without cursors.
 */
#include "framework/ui/text/ZTRichString.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "framework/foundation/HeldCoordinates.h"
#include "framework/ui/text/RichRunWalk.h"

namespace Zantor {

using namespace rich;

namespace {

// The lists are stored with kind 13 third.
constexpr int32_t kSlotOfKind[ZTRichString::kKindCount + 1] = {0, 0, 1, 3, 4, 5, 6, 7, 8, 9,
                                                               10, 11, 12, 2, 13, 14, 15, 16, 17};

// Indexed by the kind itself, not by its slot. The largest entry, 1024, is also the size of the
// stack buffer in the typed record getters, so raising an entry above it means enlarging that
// buffer too.
constexpr int32_t kGetterCapacity[ZTRichString::kKindCount + 1] = {0,    1024, 16, 2, 1000, 0, 2,  1018, 432, 1016,
                                                                   1012, 2,    2,  1024, 2, 18, 8, 8,    2};

// Keeps the table lookups inside their arrays: 0, 19 or a negative kind reads the entry of kind 1.
int32_t KindOrOne(int32_t kind) noexcept { return kind >= 1 && kind <= ZTRichString::kKindCount ? kind : 1; }

// Setters join equal neighbours afterwards, strictly, except for these kinds (9 decides by its record).
bool SetterJoins(int32_t kind, const uint8_t* payload, int32_t size) noexcept {
    // Equal neighbours of these kinds stay separate runs: two identical inline objects side by
    // side are still two objects.
    if (kind == 4 || kind == 5 || kind == 7) return false;
    // The record's first 16-bit value decides, and only 1 joins; the size test comes first because
    // a one-byte payload has no such value to read.
    if (kind == 9) return size >= 2 && Get16(payload) == 1;
    return true;
}

bool IsBreak(char16_t u) noexcept { return u == 0x0D || u == 0x0A || u == 0x0C; }

// A staging buffer for one run: a head and the largest fixed payload; longer runs get their own.
class RunBuffer {
public:
    // The heap is used only when head and payload pass the fixed array. The size is settled here
    // and never changes, so the pointer from Bytes stays good for the buffer's lifetime.
    explicit RunBuffer(int32_t payloadSize) {
        if (kHead + payloadSize > int32_t(sizeof m_fixed)) m_heap.resize(size_t(kHead + payloadSize));
    }
    uint8_t* Bytes() noexcept { return m_heap.empty() ? m_fixed : m_heap.data(); }

private:
    // 16 bytes of head and 1024 of payload: a payload of 1024 bytes still fits, one of 1025 goes
    // to the heap.
    uint8_t m_fixed[1040];
    std::vector<uint8_t> m_heap;
};

} // namespace

int32_t ZTRichString::GetterCapacity(int32_t kind) noexcept { return kGetterCapacity[KindOrOne(kind)]; }

// Reads the same table as GetterCapacity, so a fixed-limit payload that keeps to its limit is
// never cut by the getter's cap.
int32_t ZTRichString::PayloadLimit(int32_t kind) noexcept { return kGetterCapacity[KindOrOne(kind)]; }

ZTRichString::ZTRichString() = default;

// The version and the handed-out bits are not copied: the new string draws its own version and
// starts with no list handed out.
ZTRichString::ZTRichString(const ZTRichString& other) { Assign(other); }

ZTRichString& ZTRichString::operator=(const ZTRichString& other) {
    Assign(other);
    return *this;
}

ZTRichString::~ZTRichString() = default;

void ZTRichString::Assign(const ZTRichString& other) {
    // Without this test a self-assignment would clear its own runs before copying them.
    if (this == &other) return;
    if (other.m_text.GetLength() > 0)
        m_text = other.m_text;
    else
        m_text.Clear();
    ClearRuns();
    CopyRunsFrom(other);
}

void ZTRichString::Clear() {
    m_text.Clear();
    ClearRuns();
}

void ZTRichString::ClearRuns() {
    Changed();
    for (ZTData& list : m_runs) list.Clear();
}

// Takes the runs only and leaves the text alone. Both strings use the same slot order, so the
// lists are copied slot by slot with no mapping by kind.
void ZTRichString::CopyRunsFrom(const ZTRichString& other) {
    if (this == &other) return;
    Changed();
    for (int32_t i = 0; i < kKindCount; ++i) m_runs[i] = other.m_runs[i];
}

ZTData& ZTRichString::GetRunList(int32_t kind) noexcept {
    const int32_t slot = kSlotOfKind[KindOrOne(kind)];
    // The bit is set even if the caller only reads, and ClearRuns and Assign leave it set, because
    // the reference given out still points at this list afterwards.
    m_handedOut.fetch_or(1u << slot, std::memory_order_relaxed);
    Changed();
    return m_runs[slot];
}

// Draws no version and sets no bit, so reading through a const string keeps the cursors usable.
const ZTData& ZTRichString::GetRunList(int32_t kind) const noexcept { return m_runs[kSlotOfKind[KindOrOne(kind)]]; }

// The new version is drawn before the caller writes. A lookup made between this call and the end
// of the edit would store a cursor under the new version that the rest of the edit makes stale.
ZTData& ZTRichString::EditRunList(int32_t kind) noexcept {
    Changed();
    return m_runs[kSlotOfKind[KindOrOne(kind)]];
}

// The first version is 1, so the 0 in an unused cursor matches no string. Relaxed order is enough,
// since only the uniqueness of the number matters, not its order against other memory.
uint64_t ZTRichString::NewVersion() noexcept {
    static std::atomic<uint64_t> versions{0};
    return versions.fetch_add(1, std::memory_order_relaxed) + 1;
}

void ZTRichString::Changed() noexcept { m_version.store(NewVersion(), std::memory_order_relaxed); }

namespace {

// A thread's cursor in one list of one version of a string: the points where its last two searches
// stopped, so that two interleaved ascending walks (a glyph's attributes and its ruby's base, say) both
// resume. Per thread, because strings are shared between threads.
struct SListCursor {
    const ZTData* list = nullptr;
    uint64_t version = 0;
    // The value of t_uses when this cursor was last taken; the lower of two candidates is the one
    // given up.
    uint64_t used = 0;
    RunSearchPoint points[2];
    // Which of the two points served last; the other one is replaced when neither serves.
    int32_t recent = 0;
};

// Two places per list, found from the string's address and the list's slot: the lists of one string never
// share a place, and two strings read in turn keep their cursors unless both places of a list meet.
constexpr uint64_t kListCursors = 64;
thread_local SListCursor t_cursors[2][kListCursors];
thread_local uint64_t t_uses = 0;

// Finds the list's cursor in one of its two places or takes one over. The shift by 58 leaves the
// top six bits of the product, 0 to 63, and the slot is added to them: 60 with slot 17 gives 77,
// which wraps to place 13. As the slots stay below 64, the lists of one string land apart. The two
// multipliers differ so that strings meeting in one table will mostly not meet in the other.
SListCursor& CursorOf(const ZTRichString* string, const ZTData& list, uint64_t version, int32_t slot) noexcept {
    const uint64_t at = uint64_t(reinterpret_cast<uintptr_t>(string));
    SListCursor& a = t_cursors[0][((at * 0x9E3779B97F4A7C15ull >> 58) + uint64_t(slot)) % kListCursors];
    SListCursor& b = t_cursors[1][((at * 0xC2B2AE3D27D4EB4Full >> 58) + uint64_t(slot)) % kListCursors];
    SListCursor* c = &a;
    // Address and version must both match, because the address stays the same when the list's
    // contents change.
    if (b.list == &list && b.version == version) c = &b;
    else if (!(a.list == &list && a.version == version)) {
        // Versions are never reused, so a cursor of a string since destroyed is never taken for another's.
        c = a.used <= b.used ? &a : &b;
        *c = SListCursor{&list, version, 0, {}, 0};
    }
    // Stamped on a hit as well as on a takeover, so the cursor in steady use outlasts the idle
    // one.
    c->used = ++t_uses;
    return *c;
}

} // namespace

// Returns the byte offset of the run's head in the list, negative when no run applies, and leaves
// the run's range or the gap in found.
int32_t ZTRichString::FindKindRun(int32_t kind, int32_t index, bool matchEmpty, SRange& found) const noexcept {
    const int32_t slot = kSlotOfKind[KindOrOne(kind)];
    const ZTData& list = m_runs[slot];
    // Writes through a handed-out reference draw no version, so a stored point could lie in the
    // middle of a run that has since moved. The search starts from the front instead.
    if (m_handedOut.load(std::memory_order_relaxed) & (1u << slot))
        return FindRunOffset(list, index, matchEmpty, found);
    SListCursor& cursor = CursorOf(this, list, m_version.load(std::memory_order_relaxed), slot);
    int32_t use = -1;
    // Of the points that serve, the one furthest along leaves the fewest runs to walk: with points
    // at 10 and 500, a search for 520 resumes at 500 and one for 20 at 10.
    for (int32_t k = 0; k < 2; ++k)
        if (cursor.points[k].Serves(index, matchEmpty) &&
            (use < 0 || cursor.points[k].index > cursor.points[use].index))
            use = k;
    if (use < 0) {
        // Gives up the point not used last, so that a second walk starting in the same list does
        // not cost the current one its place.
        use = 1 - cursor.recent;
        cursor.points[use] = RunSearchPoint{};
    }
    cursor.recent = use;
    return FindRunFrom(list, cursor.points[use], index, matchEmpty, found);
}

// Being const, this takes the read-only list, so counting neither draws a version nor marks the
// list as handed out.
int32_t ZTRichString::CountRuns(int32_t kind) const noexcept { return RunCount(GetRunList(kind)); }

// These collectors take the read-only list too and hand out raw runs, head and payload, in the
// same layout as a stored list, so the result can be walked with RunWalk.
bool ZTRichString::CollectCharacterAttributesRuns(SRange range, ZTData& out) const {
    return CollectRuns(GetRunList(kCharacterAttributes), range, out);
}
bool ZTRichString::CollectMixedFontRuns(SRange range, ZTData& out) const {
    return CollectRuns(GetRunList(kMixedFont), range, out);
}
bool ZTRichString::CollectCharacterScaleRuns(SRange range, ZTData& out) const {
    return CollectRuns(GetRunList(kCharacterScale), range, out);
}
bool ZTRichString::CollectLineSpaceRuns(SRange range, ZTData& out) const {
    return CollectRuns(GetRunList(kParagraphSettings), range, out);
}
bool ZTRichString::CollectRichRubyRuns(SRange range, ZTData& out) const {
    return CollectRuns(GetRunList(kRichRuby), range, out);
}
bool ZTRichString::CollectParagraphLineSpacingRuns(SRange range, ZTData& out) const {
    return CollectRuns(GetRunList(kParagraphLineSpacing), range, out);
}

// Works in two steps: first the paragraph between line breaks, then its narrowing by block
// objects. Positions are 64-bit so that a start and length near the 32-bit limit can be added
// without overflow.
SRange ZTRichString::GetParagraphRange(SRange range) const {
    const char16_t* t = m_text.GetBuffer();
    const int64_t length = m_text.GetLength();
    int64_t s = std::clamp<int64_t>(range.start, 0, length);
    while (s > 0 && !IsBreak(t[s - 1])) --s;
    // The search for the closing break starts on the last covered unit, not behind it. In "ab",
    // LF, "cd" the range of start 0 and length 3 ends on the LF, so the paragraph is units 0 to 2;
    // starting at 3 would pull in "cd" as well.
    int64_t e = int64_t(range.start) + range.length - (range.length > 0 ? 1 : 0);
    e = std::max<int64_t>(e, 0);
    while (e < length) {
        const char16_t u = t[e++];
        if (IsBreak(u)) {
            // Takes the LF along with its CR, so a pair is never split between two paragraphs.
            if (u == 0x0D && e < length && t[e] == 0x0A) ++e;
            break;
        }
    }
    // A range reaching past the text gives a paragraph that ends with the text.
    e = std::clamp(e, s, length);
    // Block objects: inline objects whose record has a non-zero value at byte 24.
    const int64_t rs = range.start;
    // The last covered unit, or the caret position itself for an empty range.
    const int64_t last = range.length > 0 ? rs + range.length - 1 : rs;
    int64_t start = s, end = e;
    bool startInside = false, endFound = false;
    // The nearest object before the range sets the start and the first one behind it sets the end,
    // which relies on the list being in ascending order. In ten units without breaks, with block
    // objects of one unit at 2 and 7, a range of one unit at 4 gives start 3 and end 7, so a
    // length of 4.
    for (RunWalk w(GetRunList(kInlineObject)); w.Valid(); w.Advance()) {
        const Head& h = w.Run();
        // The size test must come before the read: the value at byte 24 takes four bytes, so a
        // shorter payload does not hold it.
        if (h.length <= 0 || h.size < 28 || Get32(w.Payload() + 24) == 0) continue;
        const int64_t bs = h.start, be = h.End();
        // Half-open test: an object that only touches the paragraph's edge does not bound it.
        if (!(bs < e && be > s)) continue;
        if (!startInside) {
            if (bs <= rs && rs < be) {
                start = bs;
                startInside = true;
            } else if (be <= rs) {
                // Overwritten by each later object that also ends at or before the range, so the
                // last of them counts.
                start = be;
            }
        }
        if (!endFound && (bs > last || (bs <= last && last < be))) {
            end = bs;
            endFound = true;
        }
    }
    // The length is held at 0 when the bounds cross, so callers never receive a negative one.
    return SRange{HeldCoordinate(start), HeldCoordinate(std::max<int64_t>(end - start, 0))};
}

SRange ZTRichString::GetLastParagraphRange() const {
    const int32_t length = m_text.GetLength();
    if (length <= 0) return SRange{0, 0};
    const char16_t* t = m_text.GetBuffer();
    int32_t n = length - 1;
    // Steps over a closing LF or CR LF, so that the break belongs to the paragraph it ends. For
    // "a", CR, LF, "bc", CR, LF the length is 7 and the scan starts at 4, stops on the LF at 2 and
    // gives start 3, length 4.
    if (t[length - 1] == 0x0A && length >= 2) n = (t[length - 2] == 0x0D) ? length - 3 : length - 2;
    // The text is nothing but one CR LF, which is then the whole last paragraph.
    if (n < 0) return SRange{0, length};
    while (n >= 0 && t[n] != 0x0A && t[n] != 0x0D) --n;
    if (n < 0) return SRange{0, length};
    return SRange{n + 1, length - n - 1};
}

// Unites the range with that of each collected ruby run; when nothing is collected, the range
// comes back unchanged.
SRange ZTRichString::ExpandToRichRuby(SRange range) const {
    ZTData runs;
    if (!CollectRuns(GetRunList(kRichRuby), range, runs)) return range;
    SRange result = range;
    for (RunWalk w(runs); w.Valid(); w.Advance()) result.Union(SRange{w.Run().start, w.Run().length});
    return result;
}

// Generic run access by kind.

bool ZTRichString::SetKindRun(int32_t kind, SRange range, int32_t mode, const void* payload, int32_t payloadSize) {
    if (kind < 1 || kind > kKindCount || !payload || payloadSize <= 0) return false;
    // Only units of the text carry runs. An empty range inside the text or at its end stays: it is the
    // caret's attribute, for what is typed there next.
    if (!LimitToTextUnits(range, m_text.GetLength())) return false;
    // Widening comes after the limiting, so even a caret gives its whole paragraph the attribute.
    // The joinable flag below is then decided by the widened length.
    if (IsParagraphKind(kind)) range = GetParagraphRange(range);
    // Any mode other than 0 and 1 is treated as 2.
    const int32_t joinable = mode == 0 ? 0 : mode == 1 ? 1 : (range.length > 0 ? 1 : 0);
    ZTData& list = EditRunList(kind);
    // The run is put together outside the list, so the payload is read in full before InsertRun
    // changes any list bytes.
    RunBuffer buffer(payloadSize);
    uint8_t* run = buffer.Bytes();
    WriteRange(run, range.start, range.length);
    Put32(run + 8, joinable);
    Put32(run + 12, payloadSize);
    std::memcpy(run + kHead, payload, size_t(payloadSize));
    InsertRun(list, range, run, kHead + payloadSize);
    // Joining has to follow the insertion, since only then is the new run next to its neighbours.
    // The payload is read from the staging buffer, not from the list.
    if (SetterJoins(kind, run + kHead, payloadSize)) JoinRuns(list, true);
    return true;
}

// Answers true whether or not anything was removed. A kind outside 1 to 18 is ignored here and
// does not fall back to kind 1.
bool ZTRichString::ClearKindRuns(int32_t kind, SRange range) {
    // A negative length names no units; taken as given it would cut runs into overlapping pieces.
    if (kind < 1 || kind > kKindCount || range.length < 0) return true;
    if (IsParagraphKind(kind)) range = GetParagraphRange(range);
    // Only the attribute goes and the text stays, so collapse is false and later runs keep their
    // places.
    RemoveRunRange(EditRunList(kind), range, false, false);
    return true;
}

int32_t ZTRichString::GetKindRun(int32_t kind, int32_t index, void* out, int32_t capacity, SRange* range,
                                 bool matchEmpty) const {
    // Leaves out and range untouched, unlike a search that finds no run, which still writes the
    // gap to range.
    if (kind < 1 || kind > kKindCount) return 0;
    switch (kind) {
    // For these kinds the caller's matchEmpty is overruled; the remaining ones use it as given.
    case 3: case 8: case 15: matchEmpty = true; break;
    case 4: case 5: case 6: case 7: case 9: case 10: matchEmpty = false; break;
    default: break;
    }
    const ZTData& list = GetRunList(kind);
    SRange found;
    int32_t offset = FindKindRun(kind, index, matchEmpty, found);
    const int32_t length = m_text.GetLength();
    // Behind the last unit there may be no run to find, so these paragraph kinds answer with the
    // last unit's run: in a text of 5 units, index 5 looks again at 4. The second search also
    // replaces the range reported.
    if (offset < 0 && (kind == 3 || kind == 8) && length > 0 && index >= length)
        offset = FindKindRun(kind, length - 1, false, found);
    if (range) *range = found;
    Head h;
    if (offset < 0 || !RunAtOffset(list, offset, h)) return 0;
    // Inline objects have 0 in the table, so the minimum would copy nothing; for them the caller's
    // capacity alone counts.
    const int32_t limit = kind == kInlineObject ? capacity : std::min(capacity, GetterCapacity(kind));
    if (out && limit > 0) std::memcpy(out, list.GetBytes() + offset + kHead, size_t(std::min(h.size, limit)));
    // The stored size, even when fewer bytes were copied, so a caller can tell that its buffer was
    // too small.
    return h.size;
}

// Typed access per kind.

namespace {

template <class Record>
int32_t WriteRecord(const Record& record, std::vector<uint8_t>& bytes) {
    // The buffer takes the record's own size before Write fills it, as Write gets only a pointer
    // and no bound.
    const int32_t n = record.GetPayloadSize();
    bytes.resize(size_t(n));
    record.Write(bytes.data());
    return n;
}

} // namespace

// Defines the setter, clear and getter of a kind whose payload is a record. The getter's buffer is
// not initialised, so Read must go by the count it is given: 0 when no run applies, and never more
// than the bytes GetKindRun can have copied.
#define QV_RECORD_KIND(Set, Clear, Get, Kind, Record, MatchParam, MatchArg)                                      \
    bool ZTRichString::Set(SRange range, int32_t mode, const Record& record) {                                     \
        std::vector<uint8_t> bytes;                                                                                \
        const int32_t n = WriteRecord(record, bytes);                                                              \
        return SetKindRun(Kind, range, mode, bytes.data(), n);                                                     \
    }                                                                                                              \
    bool ZTRichString::Clear(SRange range) { return ClearKindRuns(Kind, range); }                                  \
    int32_t ZTRichString::Get(int32_t index, Record& out, SRange* range MatchParam) const {                       \
        uint8_t bytes[1024];                                                                                       \
        const int32_t size = GetKindRun(Kind, index, bytes, sizeof bytes, range, MatchArg);                       \
        out.Read(bytes, std::min(size, GetterCapacity(Kind)));                                                     \
        return size;                                                                                               \
    }

// A bare comma would split a macro argument in two; under a name it is expanded only after the
// arguments have been separated.
#define QV_COMMA ,
// Where the parameter is left empty, the getter has no matchEmpty, and the constant passed is the
// value GetKindRun imposes on that kind anyway.
QV_RECORD_KIND(SetCharacterAttributesRun, ClearCharacterAttributesRuns, GetCharacterAttributes, 1,
               SRichCharacterAttributes, QV_COMMA bool matchEmpty, matchEmpty)
QV_RECORD_KIND(SetMixedFontRun, ClearMixedFontRuns, GetMixedFontRun, 13, SRichCharacterAttributes,
               QV_COMMA bool matchEmpty, matchEmpty)
QV_RECORD_KIND(SetTextValueRun, ClearTextValueRuns, GetTextValueRun, 4, SRichTextValue, , false)
QV_RECORD_KIND(SetUnitRun, ClearUnitRuns, GetUnitRun, 7, SRichUnitRun, , false)
QV_RECORD_KIND(SetLineSpaceRun, ClearLineSpaceRuns, GetLineSpaceRun, 8, SRichParagraphSettings, , true)
QV_RECORD_KIND(SetRubyRun, ClearRubyRuns, GetRubyRun, 9, SRichRuby, , false)
QV_RECORD_KIND(SetRichRubyRun, ClearRichRubyRuns, GetRichRubyRun, 10, SRichRubyRecord, , false)
#undef QV_RECORD_KIND

#define QV_SHORT_KIND(Set, Clear, Get, Kind, MatchParam, MatchArg)                                                \
    bool ZTRichString::Set(SRange range, int32_t mode, int value) {                                                \
        uint8_t bytes[2];                                                                                          \
        Put16(bytes, uint16_t(value));                                                                             \
        return SetKindRun(Kind, range, mode, bytes, 2);                                                            \
    }                                                                                                              \
    bool ZTRichString::Clear(SRange range) { return ClearKindRuns(Kind, range); }                                  \
    int32_t ZTRichString::Get(int32_t index, int& out, SRange* range MatchParam) const {                          \
        uint8_t bytes[2] = {};                                                                                     \
        const int32_t size = GetKindRun(Kind, index, bytes, 2, range, MatchArg);                                  \
        out = size >= 2 ? Get16(bytes) : 0;                                                                        \
        return size;                                                                                               \
    }

QV_SHORT_KIND(SetParagraphAlignmentRun, ClearParagraphAlignmentRuns, GetParagraphAlignmentRun, 3, , true)
QV_SHORT_KIND(SetShortValue6Run, ClearShortValue6Runs, GetShortValue6Run, 6, , false)
QV_SHORT_KIND(SetUnderlineRun, ClearUnderlineRuns, GetUnderlineRun, 11, QV_COMMA bool matchEmpty, matchEmpty)
QV_SHORT_KIND(SetStrikeoutRun, ClearStrikeoutRuns, GetStrikeoutRun, 12, QV_COMMA bool matchEmpty, matchEmpty)
QV_SHORT_KIND(SetShortValue14Run, ClearShortValue14Runs, GetShortValue14Run, 14, QV_COMMA bool matchEmpty,
              matchEmpty)
QV_SHORT_KIND(SetTateChuYokoRun, ClearTateChuYokoRuns, GetTateChuYokoRun, 18, QV_COMMA bool matchEmpty, matchEmpty)
#undef QV_SHORT_KIND

#define QV_DOUBLE_KIND(Set, Clear, Get, Kind)                                                                      \
    bool ZTRichString::Set(SRange range, int32_t mode, double value) {                                             \
        uint8_t bytes[8];                                                                                          \
        PutDouble(bytes, value);                                                                                   \
        return SetKindRun(Kind, range, mode, bytes, 8);                                                            \
    }                                                                                                              \
    bool ZTRichString::Clear(SRange range) { return ClearKindRuns(Kind, range); }                                  \
    int32_t ZTRichString::Get(int32_t index, double& out, SRange* range, bool matchEmpty) const {                 \
        uint8_t bytes[8] = {};                                                                                     \
        const int32_t size = GetKindRun(Kind, index, bytes, 8, range, matchEmpty);                                \
        out = size >= 8 ? GetDouble(bytes) : 0.0;                                                                  \
        return size;                                                                                               \
    }

QV_DOUBLE_KIND(SetCharacterSpacingRun, ClearCharacterSpacingRuns, GetCharacterSpacingRun, 16)
QV_DOUBLE_KIND(SetPercentValue17Run, ClearPercentValue17Runs, GetPercentValue17Run, 17)
#undef QV_DOUBLE_KIND
#undef QV_COMMA

bool ZTRichString::SetCharacterScaleRun(SRange range, int32_t mode, const std::pair<double, double>& scale) {
    // Two doubles back to back: the first scale at byte 0, the second at byte 8.
    uint8_t bytes[16];
    PutDouble(bytes, scale.first);
    PutDouble(bytes + 8, scale.second);
    return SetKindRun(kCharacterScale, range, mode, bytes, 16);
}

bool ZTRichString::ClearCharacterScaleRuns(SRange range) { return ClearKindRuns(kCharacterScale, range); }

int32_t ZTRichString::GetCharacterScaleRun(int32_t index, std::pair<double, double>& out, SRange* range,
                                           bool matchEmpty) const {
    uint8_t bytes[16] = {};
    const int32_t size = GetKindRun(kCharacterScale, index, bytes, 16, range, matchEmpty);
    // The returned size tells which values were really stored: a payload of 8 bytes yields the
    // first scale and 0 for the second.
    out.first = size >= 8 ? GetDouble(bytes) : 0.0;
    out.second = size >= 16 ? GetDouble(bytes + 8) : 0.0;
    return size;
}

bool ZTRichString::SetParagraphLineSpacingRun(SRange range, int32_t mode, int lineMode, double length,
                                              double percent) {
    SRichParagraphLineSpacing record;
    // Only the low 16 bits of the mode are stored.
    record.mode = uint16_t(lineMode);
    record.length = length;
    record.percent = percent;
    uint8_t bytes[SRichParagraphLineSpacing::kPayloadSize];
    record.Write(bytes);
    return SetKindRun(kParagraphLineSpacing, range, mode, bytes, sizeof bytes);
}

bool ZTRichString::ClearParagraphLineSpacingRuns(SRange range) { return ClearKindRuns(kParagraphLineSpacing, range); }

int32_t ZTRichString::GetParagraphLineSpacingRun(int32_t index, SRichParagraphLineSpacing& out, SRange* range) const {
    uint8_t bytes[SRichParagraphLineSpacing::kPayloadSize] = {};
    const int32_t size = GetKindRun(kParagraphLineSpacing, index, bytes, sizeof bytes, range, true);
    // Reset first, so that without a run the caller sees default values and not what the record
    // held before.
    out = SRichParagraphLineSpacing();
    if (size > 0) out.Read(bytes, std::min<int32_t>(size, sizeof bytes));
    return size;
}

bool ZTRichString::SetInlineObject(SRange range, int32_t mode, const void* record, int32_t recordSize) {
    // Guarantees a whole head, without which the data length below could not be read.
    if (!record || recordSize < SRichInlineObjectHead::kHeadSize) return false;
    const auto* bytes = static_cast<const uint8_t*>(record);
    // The data length is trusted only as far as the caller's record reaches.
    const int32_t data = std::clamp(Get32(bytes + SRichInlineObjectHead::kDataLengthOffset), 0,
                                    recordSize - SRichInlineObjectHead::kHeadSize);
    int32_t size = SRichInlineObjectHead::kHeadSize + data;
    // Rounds an odd size up to the next even one, 101 to 102, and then raises it to the smallest
    // payload allowed.
    size = std::max(size + (size & 1), SRichInlineObjectHead::kMinPayload);
    std::vector<uint8_t> payload(size_t(size), 0);
    // Copies only bytes the caller supplied; padding stays zero from the vector. The length field
    // inside the head is stored as given, which is why GetInlineObject limits it again.
    std::memcpy(payload.data(), bytes, size_t(SRichInlineObjectHead::kHeadSize + data));
    return SetKindRun(kInlineObject, range, mode, payload.data(), size);
}

bool ZTRichString::ClearInlineObjects(SRange range) { return ClearKindRuns(kInlineObject, range); }

// Does its own copying instead of using GetKindRun, because the number of bytes handed back
// depends on the length field inside the record.
int32_t ZTRichString::GetInlineObject(int32_t index, void* out, int32_t capacity, SRange* range) const {
    SRange found;
    const ZTData& list = GetRunList(kInlineObject);
    const int32_t offset = FindKindRun(kInlineObject, index, false, found);
    if (range) *range = found;
    Head h;
    if (offset < 0 || !RunAtOffset(list, offset, h)) return 0;
    const uint8_t* payload = list.GetBytes() + offset + kHead;
    // The record's own length, as far as the stored payload reaches, then the caller's capacity.
    int64_t length = SRichInlineObjectHead::kMinPayload;
    // The length field is read only if the stored payload holds a whole head. The sum is 64-bit
    // because a large stored length plus the head could pass 32 bits, and a negative length falls
    // back to the minimum.
    if (h.size >= SRichInlineObjectHead::kHeadSize)
        length = std::max<int64_t>(length, int64_t(SRichInlineObjectHead::kHeadSize) +
                                               Get32(payload + SRichInlineObjectHead::kDataLengthOffset));
    // A negative capacity counts as 0, so it never reaches memcpy as a huge size.
    length = std::min<int64_t>({length, h.size, std::max(capacity, 0)});
    if (out && length > 0) std::memcpy(out, payload, size_t(length));
    return h.size;
}

} // namespace Zantor
