/*
 * Implements a copy-on-write string of 16-bit units, held either in a small inline buffer or in a
 * heap array whose use count is shared between copies. Copying a string only adds a use. An edit
 * writes in place when the string is the sole user of an array with enough room; otherwise it
 * builds a new array, fills it and hands it to Attach, which lets go of the old one. Capacity
 * counts the terminating zero, so it must exceed the length by at least one. Searches clip their
 * range to the text first and then compare units, optionally case-folded.
 */
#include "framework/foundation/ZTString.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "framework/foundation/SharedArrayCount.h"
#include "framework/foundation/ZTCaseFold.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {
[[noreturn]] void ThrowBadArgument() { throw ZTException(2, "", 0, ""); }

constexpr int64_t kMaxUnits = std::numeric_limits<int32_t>::max();

// Lengths and capacities are 32-bit; text that would need more cannot be had.
int32_t Grown(int64_t needed, int64_t wanted) {
    if (needed > kMaxUnits) throw std::bad_alloc();
    return static_cast<int32_t>(std::min(wanted, kMaxUnits));
}

void CopyUnits(char16_t* to, const char16_t* from, int64_t count) {
    // The test keeps a null pointer with a zero count away from memcpy, which does not accept null
    // even for no bytes.
    if (count > 0) std::memcpy(to, from, static_cast<size_t>(count) * sizeof(char16_t));
}

// For source and target that may overlap, as when a tail shifts within its own array.
void MoveUnits(char16_t* to, const char16_t* from, int64_t count) {
    if (count > 0) std::memmove(to, from, static_cast<size_t>(count) * sizeof(char16_t));
}

bool MatchesAt(const char16_t* text, const char16_t* pattern, int32_t n, bool fold) noexcept {
    // memcmp serves for equality only; its sign would follow byte order, not unit order, on a
    // little-endian machine.
    if (!fold) return std::memcmp(text, pattern, static_cast<size_t>(n) * sizeof(char16_t)) == 0;
    for (int32_t k = 0; k < n; ++k)
        if (FoldCaseChar(text[k]) != FoldCaseChar(pattern[k])) return false;
    return true;
}

// Lanes whose unit lies in [low, low + count), as all-ones.
__m128i InRange(__m128i units, char16_t low, int count) noexcept {
    // SSE2 has only signed 16-bit compares, so flipping the top bit maps unsigned order onto
    // signed order. Units below low wrap to large offsets and drop out. With low 'A' and count 26,
    // 'C' has offset 2, becomes 0x8002 and is less than 0x801A; '@' has offset 0xFFFF, becomes
    // 0x7FFF and is not.
    const __m128i offset = _mm_xor_si128(_mm_sub_epi16(units, _mm_set1_epi16(short(low))), _mm_set1_epi16(short(0x8000)));
    return _mm_cmplt_epi16(offset, _mm_set1_epi16(short(0x8000 + count)));
}

// FoldCaseChar on eight units.
__m128i FoldEight(__m128i units) noexcept {
    const __m128i letters = _mm_or_si128(InRange(units, u'A', 26), InRange(units, char16_t(0xFF21), 26));
    return _mm_add_epi16(units, _mm_and_si128(letters, _mm_set1_epi16(32)));
}

// The first match of the pattern in the text: eight places at a time are screened by the pattern's first
// and last unit, and only those that pass are compared whole.
int32_t FirstMatch(const char16_t* t, int32_t length, const char16_t* p, int32_t n, bool fold) noexcept {
    const char16_t firstUnit = fold ? FoldCaseChar(p[0]) : p[0];
    const char16_t lastUnit = fold ? FoldCaseChar(p[n - 1]) : p[n - 1];
    const __m128i first = _mm_set1_epi16(short(firstUnit)), last = _mm_set1_epi16(short(lastUnit));
    const int32_t places = length - n + 1;
    int32_t i = 0;
    // The second load ends at unit i + n + 6. Since i + 8 <= length - n + 1, that is at most
    // length - 1, so neither load reads past the text.
    for (; i + 8 <= places; i += 8) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + n - 1));
        if (fold) {
            a = FoldEight(a);
            b = FoldEight(b);
        }
        // Two mask bits a lane; only the even ones are looked at.
        unsigned bits = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, last)))) &
                        0x5555u;
        while (bits) {
            // The lowest set bit is the earliest candidate: bits of 0x40 have six trailing zeros,
            // which is lane 3. Taking candidates in rising order makes the first full match the
            // leftmost one.
            const int32_t at = i + __builtin_ctz(bits) / 2;
            if (MatchesAt(t + at, p, n, fold)) return at;
            bits &= bits - 1;
        }
    }
    // The last places, fewer than eight, are compared one by one; a short text is handled entirely
    // here.
    for (; i < places; ++i)
        if (MatchesAt(t + i, p, n, fold)) return i;
    return -1;
}
} // namespace

// ---- storage ----

ZTString::ZTString() noexcept : m_units(nullptr), m_share(nullptr), m_length(0), m_capacity(8), m_inline{} {}

// Shares the heap array by adding a use and copies the inline buffer as well, so either form of
// storage carries over. Nothing is allocated, which is why it can be noexcept.
ZTString::ZTString(const ZTString& other) noexcept
    : m_units(other.m_units), m_share(other.m_share), m_length(other.m_length), m_capacity(other.m_capacity) {
    if (m_share) detail::AddUse(m_share);
    std::memcpy(m_inline, other.m_inline, sizeof m_inline);
}

ZTString::ZTString(ZTString&& other) noexcept
    : m_units(other.m_units), m_share(other.m_share), m_length(other.m_length), m_capacity(other.m_capacity) {
    std::memcpy(m_inline, other.m_inline, sizeof m_inline);
    // The source goes back to the state of a new empty string and stays usable; clearing m_share
    // also keeps its destructor from dropping the use that moved here.
    other.m_units = nullptr;
    other.m_share = nullptr;
    other.m_length = 0;
    other.m_capacity = 8;
    other.m_inline[0] = 0;
}

ZTString::ZTString(const char* text) : ZTString() { Assign(text); }

ZTString::ZTString(const char16_t* units, int32_t count) : ZTString() { Assign(units, count); }

ZTString::ZTString(const ZTString& other, SRange range) : ZTString() { AssignSubstring(other, range); }

ZTString::ZTString(std::u16string_view text) : ZTString() {
    // Grown checks that the size fits 32 bits before it is narrowed to the int32_t that Assign
    // takes.
    Assign(text.data(), Grown(static_cast<int64_t>(text.size()), static_cast<int64_t>(text.size())));
}

ZTString::~ZTString() { Release(); }

ZTString& ZTString::operator=(const ZTString& other) noexcept {
    if (this != &other) {
        if (other.m_share) detail::AddUse(other.m_share);
        Release();
        m_units = other.m_units;
        m_share = other.m_share;
        m_length = other.m_length;
        m_capacity = other.m_capacity;
        std::memcpy(m_inline, other.m_inline, sizeof m_inline);
    }
    return *this;
}

ZTString& ZTString::operator=(ZTString&& other) noexcept {
    // Without this test a self-move would release its own array and then clear the fields.
    if (this != &other) {
        Release();
        m_units = other.m_units;
        m_share = other.m_share;
        m_length = other.m_length;
        m_capacity = other.m_capacity;
        std::memcpy(m_inline, other.m_inline, sizeof m_inline);
        other.m_units = nullptr;
        other.m_share = nullptr;
        other.m_length = 0;
        other.m_capacity = 8;
        other.m_inline[0] = 0;
    }
    return *this;
}

// The condition for writing into m_units directly. Inline text gives false too, so the editing
// methods that ask this move inline text to the heap.
bool ZTString::IsUnsharedHeap() const noexcept { return m_share && detail::IsUnique(m_share); }

bool ZTString::LiesInside(const char16_t* units) const noexcept {
    // Compared as integers because ordering pointers into unrelated arrays is unspecified. The
    // whole capacity counts, not just the text in use.
    const auto p = reinterpret_cast<uintptr_t>(units);
    const auto b = reinterpret_cast<uintptr_t>(GetBuffer());
    return p >= b && p < b + static_cast<uintptr_t>(m_capacity) * sizeof(char16_t);
}

char16_t* ZTString::NewArray(int64_t capacity, detail::SharedArrayCount*& count) {
    if (capacity > kMaxUnits) throw std::bad_alloc();
    return static_cast<char16_t*>(detail::NewSharedArray(static_cast<size_t>(capacity) * sizeof(char16_t), count));
}

// Takes over the use that came with the new array. Call it after the last read from the old
// storage, since Release may free it, and set m_length separately if the length changes.
void ZTString::Attach(char16_t* units, detail::SharedArrayCount* count, int32_t capacity) noexcept {
    Release();
    m_units = units;
    m_share = count;
    m_capacity = capacity;
}

// Leaves m_length and m_capacity as they were; every caller that goes on using the string must set
// them to match its new storage.
void ZTString::Release() noexcept {
    if (m_share) detail::DropUse(m_share);
    m_units = nullptr;
    m_share = nullptr;
}

// ---- construction and access ----

void ZTString::Assign(const char* text) {
    // A null text counts as empty.
    const size_t count = text ? std::strlen(text) : 0;
    const int32_t capacity = Grown(static_cast<int64_t>(count) + 1, static_cast<int64_t>(count) + 1);
    // On a new string, seven characters plus the terminator fit the inline capacity of 8, so
    // nothing is allocated; an eighth character goes to the heap.
    Reserve(capacity);
    char16_t* p = GetWritableBuffer();
    // Each byte becomes one unit of the same value, with no UTF-8 decoding: byte 0xE9 becomes
    // U+00E9. The unsigned cast prevents sign extension to 0xFFE9.
    for (size_t i = 0; i < count; ++i) p[i] = static_cast<unsigned char>(text[i]);
    p[count] = 0;
    m_length = static_cast<int32_t>(count);
}

void ZTString::Assign(const char16_t* units, int32_t count) {
    if (count < 0) ThrowBadArgument();
    if (IsUnsharedHeap() && m_capacity >= int64_t(count) + 1) {
        // A move rather than a copy, because units may point into this very array, as when a
        // string is assigned a part of itself.
        MoveUnits(m_units, units, count);
        m_units[count] = 0;
        m_length = count;
        return;
    }
    const int32_t capacity = Grown(int64_t(count) + 1, std::max<int64_t>(m_capacity, int64_t(count) + 1));
    detail::SharedArrayCount* share;
    char16_t* p = NewArray(capacity, share);
    // Copied before Attach, since units may lie in the old array, which Attach can free.
    CopyUnits(p, units, count);
    p[count] = 0;
    Attach(p, share, capacity);
    m_length = count;
}

void ZTString::AssignZeroTerminated(const char16_t* units, int32_t maxCount) {
    if (maxCount <= 0 || !units) ThrowBadArgument();
    // Looks at no more than maxCount units and requires the zero among them; text without one is
    // refused rather than cut off.
    const char16_t* end = std::char_traits<char16_t>::find(units, static_cast<size_t>(maxCount), u'\0');
    if (!end) ThrowBadArgument();
    Assign(units, static_cast<int32_t>(end - units));
}

void ZTString::AssignSubstring(const ZTString& other, SRange range) {
    // A range outside the other string yields empty text, not an error.
    if (!range.Intersect(SRange{0, other.m_length})) {
        Clear();
        return;
    }
    Assign(other.GetBuffer() + range.start, range.length);
}

char16_t ZTString::GetAt(int32_t index) const {
    if (index < 0 || index >= m_length) ThrowBadArgument();
    return GetBuffer()[index];
}

// Makes the storage exclusive before handing it out: inline text already is, while a shared array
// is copied at the same capacity, so other strings keep their text. A later edit may replace the
// array and leave the returned pointer dangling.
char16_t* ZTString::GetWritableBuffer() {
    if (!m_share) return m_inline;
    if (detail::IsUnique(m_share)) return m_units;
    detail::SharedArrayCount* share;
    char16_t* p = NewArray(m_capacity, share);
    CopyUnits(p, m_units, int64_t(m_length) + 1);
    Attach(p, share, m_capacity);
    return p;
}

// count includes the terminator. When the capacity already suffices nothing happens, so a shared
// array stays shared; callers that write must still go through GetWritableBuffer.
void ZTString::Reserve(int32_t count) {
    if (m_capacity >= count) return;
    detail::SharedArrayCount* share;
    char16_t* p = NewArray(count, share);
    CopyUnits(p, GetBuffer(), int64_t(m_length) + 1);
    Attach(p, share, count);
}

// Sets the length and the terminator and returns the buffer for filling. When the string grows,
// units between the old and the new length are not set here, so the caller has to write them.
char16_t* ZTString::Resize(int32_t count) {
    if (count < 0) ThrowBadArgument();
    Reserve(Grown(int64_t(count) + 1, int64_t(count) + 1));
    char16_t* p = GetWritableBuffer();
    m_length = count;
    p[count] = 0;
    return p;
}

void ZTString::Clear() noexcept {
    // A sole user keeps its array and capacity for reuse. Otherwise the string drops its use and
    // returns to the inline buffer, which needs no allocation.
    if (IsUnsharedHeap()) {
        m_units[0] = 0;
    } else {
        Release();
        m_capacity = 8;
        m_inline[0] = 0;
    }
    m_length = 0;
}

// ---- editing ----

void ZTString::AppendUnits(const char16_t* units, int32_t count) {
    const int64_t needed = int64_t(m_length) + count;
    if (IsUnsharedHeap() && m_capacity >= needed + 1) {
        char16_t* to = m_units + m_length;
        // Short pieces, the usual appends, are copied unit by unit rather than through a library call.
        if (count <= 8 && (units + count <= to || units >= to + count)) {
            for (int32_t i = 0; i < count; ++i) to[i] = units[i];
        } else {
            MoveUnits(to, units, count);
        }
        m_units[needed] = 0;
        m_length = static_cast<int32_t>(needed);
        return;
    }
    // Growing to about twice the need keeps repeated appends cheap: length 5 plus 3 units needs 8,
    // so a capacity of 8 is replaced by 17.
    const int32_t capacity = Grown(needed + 1, std::max<int64_t>(m_capacity, 2 * needed + 1));
    detail::SharedArrayCount* share;
    char16_t* p = NewArray(capacity, share);
    CopyUnits(p, GetBuffer(), m_length);
    // units may be part of this string, so the old array has to live until this copy is done.
    CopyUnits(p + m_length, units, count);
    p[needed] = 0;
    Attach(p, share, capacity);
    m_length = static_cast<int32_t>(needed);
}

void ZTString::AppendSlow(const char16_t* units, int32_t count) {
    if (count < 0) ThrowBadArgument();
    AppendUnits(units, count);
}

void ZTString::Append(const ZTString& other) { AppendUnits(other.GetBuffer(), other.m_length); }

void ZTString::AppendSubstring(const ZTString& other, SRange range) {
    if (!range.Intersect(SRange{0, other.m_length})) return;
    AppendUnits(other.GetBuffer() + range.start, range.length);
}

void ZTString::Insert(int32_t index, const char16_t* units, int32_t count) {
    if (index < 0 || index > m_length || count < 0) ThrowBadArgument();
    if (index == m_length) {
        AppendUnits(units, count);
        return;
    }
    const int64_t needed = int64_t(m_length) + count;
    // Units from inside this array rule out the in-place path: shifting the tail could overwrite
    // them before they are copied. The new-array path below reads them from the untouched old
    // storage.
    if (IsUnsharedHeap() && m_capacity >= needed + 1 && !LiesInside(units)) {
        // The extra unit carries the terminator along, so it need not be written again.
        MoveUnits(m_units + index + count, m_units + index, int64_t(m_length) - index + 1);
        CopyUnits(m_units + index, units, count);
        m_length = static_cast<int32_t>(needed);
        return;
    }
    const int32_t capacity = Grown(needed + 1, std::max<int64_t>(m_capacity, 2 * needed + 1));
    detail::SharedArrayCount* share;
    char16_t* p = NewArray(capacity, share);
    const char16_t* old = GetBuffer();
    CopyUnits(p, old, index);
    CopyUnits(p + index, units, count);
    CopyUnits(p + index + count, old + index, m_length - index);
    p[needed] = 0;
    Attach(p, share, capacity);
    m_length = static_cast<int32_t>(needed);
}

void ZTString::Insert(int32_t index, const ZTString& other) { Insert(index, other.GetBuffer(), other.m_length); }

void ZTString::Erase(SRange range) {
    if (!range.Intersect(SRange{0, m_length})) return;
    // For "abcdef" and the range {1, 2} the tail is 3; four units, terminator included, move from
    // index 3 to index 1 and leave "adef".
    const int32_t tail = m_length - range.start - range.length;
    if (IsUnsharedHeap()) {
        MoveUnits(m_units + range.start, m_units + range.start + range.length, int64_t(tail) + 1);
    } else {
        // Shared or inline text is rebuilt in a new array without the erased part, so other users
        // of a shared array see no change.
        detail::SharedArrayCount* share;
        char16_t* p = NewArray(m_capacity, share);
        const char16_t* old = GetBuffer();
        CopyUnits(p, old, range.start);
        CopyUnits(p + range.start, old + range.start + range.length, tail);
        p[range.start + tail] = 0;
        Attach(p, share, m_capacity);
    }
    m_length -= range.length;
}

void ZTString::Replace(SRange range, const char16_t* units, int32_t count) {
    if (count < 0) ThrowBadArgument();
    // A range that misses the text changes nothing; the new units are not inserted anywhere.
    if (!range.Intersect(SRange{0, m_length})) return;
    if (count == 0) {
        Erase(range);
        return;
    }
    const int32_t tail = m_length - range.start - range.length;
    // Length 10 with 3 units replaced by 5 has needed 12. The tail moves first, because a longer
    // replacement would otherwise overwrite its start.
    const int64_t needed = int64_t(m_length) - range.length + count;
    if (IsUnsharedHeap() && m_capacity >= needed + 1 && !LiesInside(units)) {
        MoveUnits(m_units + range.start + count, m_units + range.start + range.length, int64_t(tail) + 1);
        CopyUnits(m_units + range.start, units, count);
        m_length = static_cast<int32_t>(needed);
        return;
    }
    const int32_t capacity = Grown(needed + 1, std::max<int64_t>(m_capacity, 2 * needed + 1));
    detail::SharedArrayCount* share;
    char16_t* p = NewArray(capacity, share);
    const char16_t* old = GetBuffer();
    CopyUnits(p, old, range.start);
    CopyUnits(p + range.start, units, count);
    CopyUnits(p + range.start + count, old + range.start + range.length, tail);
    p[needed] = 0;
    Attach(p, share, capacity);
    m_length = static_cast<int32_t>(needed);
}

void ZTString::Replace(SRange range, const ZTString& other) { Replace(range, other.GetBuffer(), other.m_length); }

void ZTString::ReplaceAll(ZTString& string, const ZTString& pattern, const ZTString& replacement) {
    // Own copies: pattern or replacement may be the string itself.
    const ZTString what(pattern);
    const ZTString with(replacement);
    SRange hit;
    // An empty pattern is never found, so it leaves the string unchanged and cannot loop without
    // end.
    if (!Find(hit, string, SRange{0, string.m_length}, what, 0)) return;
    // Built once, piece by piece: moving the tail at every hit would cost the length for each hit.
    ZTString result;
    int32_t copied = 0;
    do {
        result.AppendUnits(string.GetBuffer() + copied, hit.start - copied);
        result.Append(with);
        // The search resumes after the hit in the original text, so hits do not overlap and
        // inserted text is not searched. Replacing "aa" by "b" in "aaaaa" hits at 0 and 2, then
        // adds the remaining "a": "bba".
        copied = hit.start + hit.length;
    } while (Find(hit, string, SRange{copied, string.m_length - copied}, what, 0));
    result.AppendUnits(string.GetBuffer() + copied, string.m_length - copied);
    string = std::move(result);
}

// ---- comparison and search ----

int ZTString::Compare(const ZTString& a, const ZTString& b, uint32_t flags) {
    const bool fold = (flags & kStringFoldCase) != 0;
    const char16_t* pa = a.GetBuffer();
    const char16_t* pb = b.GetBuffer();
    const int32_t m = std::min(a.m_length, b.m_length);
    for (int32_t i = 0; i < m; ++i) {
        const char16_t ua = fold ? FoldCaseChar(pa[i]) : pa[i];
        const char16_t ub = fold ? FoldCaseChar(pb[i]) : pb[i];
        if (ua != ub) return ua < ub ? -1 : 1;
    }
    return a.m_length < b.m_length ? -1 : (a.m_length > b.m_length ? 1 : 0);
}

bool ZTString::IsEqual(const ZTString& a, const ZTString& b, uint32_t flags) {
    // Folding maps unit to unit, so texts of different length cannot be equal and the comparison
    // is skipped.
    return a.m_length == b.m_length && Compare(a, b, flags) == 0;
}

// Case is not folded: strings equal only under kStringFoldCase can hash differently.
uint32_t ZTString::Hash(const ZTString& string) {
    // h = h * 137 + unit over every unit, taken four units a step: the products of a step do not wait
    // on each other, and arithmetic modulo 2^32 gives the same value.
    constexpr uint32_t k1 = 137u, k2 = k1 * k1, k3 = k2 * k1, k4 = k3 * k1;
    uint32_t h = 0;
    const char16_t* p = string.GetBuffer();
    const int32_t n = string.m_length;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) h = h * k4 + p[i] * k3 + p[i + 1] * k2 + p[i + 2] * k1 + p[i + 3];
    for (; i < n; ++i) h = h * k1 + p[i];
    // The remainder always fits a non-negative int32_t. "ab" gives 97 * 137 + 98 = 13387.
    return h % 2147483629u;
}

bool ZTString::Find(SRange& hit, const ZTString& text, SRange range, const ZTString& pattern, uint32_t flags) {
    const int32_t n = pattern.m_length;
    if (n <= 0) return false;
    if (!range.Intersect(SRange{0, text.m_length}) || n > range.length) return false;
    const int32_t at = FirstMatch(text.GetBuffer() + range.start, range.length, pattern.GetBuffer(), n,
                                  (flags & kStringFoldCase) != 0);
    if (at < 0) return false;
    // FirstMatch counts from the start of the clipped range, so that start is added back: a match
    // at 2 in a range starting at 4 is reported at 6. On failure hit keeps its old value.
    hit = SRange{range.start + at, n};
    return true;
}

bool ZTString::FindLast(SRange& hit, const ZTString& text, SRange range, const ZTString& pattern, uint32_t flags) {
    const int32_t n = pattern.m_length;
    if (n <= 0) return false;
    if (!range.Intersect(SRange{0, text.m_length}) || n > range.length) return false;
    const char16_t* t = text.GetBuffer() + range.start;
    const char16_t* p = pattern.GetBuffer();
    const bool fold = (flags & kStringFoldCase) != 0;
    // Starts at the last place where the whole pattern still fits the range and walks back, so the
    // first match met is the last in the text: "ab" in "abab" starts at 2 and hits there.
    for (int32_t i = range.length - n; i >= 0; --i) {
        if (MatchesAt(t + i, p, n, fold)) {
            hit = SRange{range.start + i, n};
            return true;
        }
    }
    return false;
}

bool ZTString::FindInWhole(SRange& hit, const ZTString& text, const ZTString& pattern, uint32_t flags) {
    return Find(hit, text, SRange{0, text.m_length}, pattern, flags);
}

bool ZTString::FindLastInWhole(SRange& hit, const ZTString& text, const ZTString& pattern, uint32_t flags) {
    return FindLast(hit, text, SRange{0, text.m_length}, pattern, flags);
}

bool IsEmpty(const ZTString& string) noexcept { return string.GetLength() < 1; }

// Case-sensitive, and false for an empty pattern because Find rejects it.
bool Contains(const ZTString& text, const ZTString& pattern) {
    SRange hit;
    return ZTString::FindInWhole(hit, text, pattern, 0);
}

} // namespace Zantor
