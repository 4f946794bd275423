#pragma once
// Walking the runs of one run list: heads are read field by field, and the walk ends at the first run
// whose head or payload would pass the list's end or whose payload size is not positive.
#include <climits>
#include <cstdint>

#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/SRange.h"
#include "framework/foundation/ZTData.h"
#include "framework/ui/text/RichBytes.h"

namespace Zantor::rich {

constexpr int32_t kHead = 16;

struct Head {
    int32_t start = 0;
    int32_t length = 0;
    int32_t joinable = 0;
    int32_t size = 0;
    // Ends in 64 bits: a list from outside may hold any values.
    int64_t End() const noexcept { return int64_t(start) + length; }
};

// The part of a range on a text of length units, in place, as the kind setters take ranges: false for a
// negative length, for an empty range outside the text (its end counts: a caret may stand there) and for a
// range with no unit of the text.
inline bool LimitToTextUnits(SRange& range, int32_t length) noexcept {
    if (range.length < 0) return false;
    if (range.length == 0) return range.start >= 0 && range.start <= length;
    return range.Intersect(SRange{0, length});
}

inline bool ReadRun(const uint8_t* bytes, int32_t listSize, int32_t offset, Head& h) noexcept {
    if (offset < 0 || int64_t(offset) + kHead > listSize) return false;
    const uint8_t* p = bytes + offset;
    h.start = Get32(p);
    h.length = Get32(p + 4);
    h.joinable = Get32(p + 8);
    h.size = Get32(p + 12);
    return h.size > 0 && int64_t(offset) + kHead + h.size <= listSize;
}

inline void WriteRange(uint8_t* run, int64_t start, int64_t length) noexcept {
    Put32(run, HeldCoordinate(start));
    Put32(run + 4, HeldCoordinate(length));
}

class RunWalk {
public:
    explicit RunWalk(const ZTData& list, int32_t from = 0) noexcept
        : m_bytes(list.GetBytes()), m_size(list.GetSize()), m_offset(from) {
        m_valid = ReadRun(m_bytes, m_size, m_offset, m_head);
    }
    bool Valid() const noexcept { return m_valid; }
    int32_t Offset() const noexcept { return m_offset; }
    int32_t NextOffset() const noexcept { return m_offset + kHead + m_head.size; }
    const Head& Run() const noexcept { return m_head; }
    const uint8_t* Payload() const noexcept { return m_bytes + m_offset + kHead; }
    void Advance() noexcept {
        m_offset = NextOffset();
        m_valid = ReadRun(m_bytes, m_size, m_offset, m_head);
    }

private:
    const uint8_t* m_bytes;
    int32_t m_size;
    int32_t m_offset;
    Head m_head;
    bool m_valid;
};

// Where the walk over the whole list ends (the list's size for a well-formed list).
inline int32_t WalkEnd(const ZTData& list) noexcept {
    RunWalk w(list);
    while (w.Valid()) w.Advance();
    return w.Offset();
}

inline bool RunAtOffset(const ZTData& list, int32_t offset, Head& h) noexcept {
    return ReadRun(list.GetBytes(), list.GetSize(), offset, h);
}

// Where a search for the run at an index stopped. A search for a later index passes every run this one
// passed, and so does one for the same index that matches empty runs no more than this one did: such a
// search may start here instead of at the list's start. A new point lets every search start at the start.
struct RunSearchPoint {
    int32_t offset = 0;
    int64_t previousEnd = 0;
    int32_t index = INT32_MIN;
    bool matchEmpty = true;
    bool Serves(int32_t i, bool empty) const noexcept { return i > index || (i == index && (!empty || matchEmpty)); }
};

// The offset of the run that applies at the index (an empty run only with matchEmpty), or -1 with the
// gap around the index: from the end of the last run passed to the start of the next run, or to
// 0x7FFFFFFF when no run follows. The search starts at the point, which must serve the index, and the
// point moves to where the search stopped.
inline int32_t FindRunFrom(const ZTData& list, RunSearchPoint& point, int32_t index, bool matchEmpty,
                           SRange& found) noexcept {
    int64_t previousEnd = point.previousEnd;
    int64_t nextStart = 0x7FFFFFFF;
    RunWalk w(list, point.offset);
    int32_t result = -1;
    for (; w.Valid(); w.Advance()) {
        const Head& h = w.Run();
        const int64_t x = (h.length == 0 && matchEmpty) ? 1 : 0;
        if (h.start <= index && index < h.End() + x) {
            found = SRange{h.start, h.length};
            result = w.Offset();
            break;
        }
        if (h.start > index) {
            nextStart = h.start;
            break;
        }
        previousEnd = h.End();
    }
    point = RunSearchPoint{w.Offset(), previousEnd, index, matchEmpty};
    if (result < 0) found = SRange{HeldCoordinate(previousEnd), HeldCoordinate(nextStart - previousEnd)};
    return result;
}

inline int32_t FindRunOffset(const ZTData& list, int32_t index, bool matchEmpty, SRange& found) noexcept {
    RunSearchPoint start;
    return FindRunFrom(list, start, index, matchEmpty, found);
}

} // namespace Zantor::rich
