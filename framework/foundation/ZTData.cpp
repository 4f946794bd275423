/*
 * Keeps bytes either in the eight-byte inline buffer or in a counted heap array that copies share
 * until one of them changes. While the inline buffer is in use, m_bytes and m_share are both null,
 * and GetBytes chooses by that. Assign, Append, Insert, Erase and Replace work in place only on an
 * unshared array with enough room; otherwise they fill a new array, install it with Attach and
 * then set the size. Copying must finish before Attach, which gives up the old array.
 */
#include "framework/foundation/ZTData.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include "framework/foundation/SharedArrayCount.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {
[[noreturn]] void ThrowBadArgument() { throw ZTException(2, "", 0, ""); }

// Sizes are 32-bit; a buffer that would need more than that cannot be had.
int32_t Grown(int64_t needed, int64_t wanted) {
    // Only needed can fail; wanted is merely clipped. With 1,500,000,000 bytes needed and
    // 3,000,000,000 wanted, the result is 2,147,483,647.
    if (needed > std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
    return static_cast<int32_t>(std::min<int64_t>(wanted, std::numeric_limits<int32_t>::max()));
}

void CopyBytes(uint8_t* to, const void* from, int64_t count) {
    // The C library asks for valid pointers even when the length is zero, so a null source with
    // count 0 must not reach memcpy.
    if (count > 0) std::memcpy(to, from, static_cast<size_t>(count));
}

void MoveBytes(uint8_t* to, const void* from, int64_t count) {
    if (count > 0) std::memmove(to, from, static_cast<size_t>(count));
}
} // namespace

ZTData::ZTData() noexcept : m_bytes(nullptr), m_share(nullptr), m_size(0), m_capacity(8), m_inline{} {}

// Delegating to the default constructor completes the object first, so the destructor runs if
// Assign throws.
ZTData::ZTData(const void* bytes, int32_t count) : ZTData() { Assign(bytes, count); }

ZTData::ZTData(const ZTData& other, SRange range) : ZTData() { AssignRange(other, range); }

ZTData::ZTData(const ZTData& other) noexcept
    : m_bytes(other.m_bytes), m_share(other.m_share), m_size(other.m_size), m_capacity(other.m_capacity) {
    if (m_share) detail::AddUse(m_share);
    std::memcpy(m_inline, other.m_inline, sizeof m_inline);
}

ZTData::ZTData(ZTData&& other) noexcept
    : m_bytes(other.m_bytes), m_share(other.m_share), m_size(other.m_size), m_capacity(other.m_capacity) {
    std::memcpy(m_inline, other.m_inline, sizeof m_inline);
    // The counted use moves over with the pointers, so no AddUse is needed, but other must forget
    // the array or its destructor would drop the same use again. Capacity 8 matches the inline
    // buffer it falls back to.
    other.m_bytes = nullptr;
    other.m_share = nullptr;
    other.m_size = 0;
    other.m_capacity = 8;
}

ZTData::~ZTData() { Release(); }

ZTData& ZTData::operator=(const ZTData& other) noexcept {
    if (this != &other) {
        if (other.m_share) detail::AddUse(other.m_share);
        Release();
        m_bytes = other.m_bytes;
        m_share = other.m_share;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        std::memcpy(m_inline, other.m_inline, sizeof m_inline);
    }
    return *this;
}

ZTData& ZTData::operator=(ZTData&& other) noexcept {
    if (this != &other) {
        Release();
        m_bytes = other.m_bytes;
        m_share = other.m_share;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        std::memcpy(m_inline, other.m_inline, sizeof m_inline);
        other.m_bytes = nullptr;
        other.m_share = nullptr;
        other.m_size = 0;
        other.m_capacity = 8;
    }
    return *this;
}

bool ZTData::IsUnsharedHeap() const noexcept { return m_share && detail::IsUnique(m_share); }

bool ZTData::LiesInside(const void* bytes) const noexcept {
    // Addresses are compared as integers because the order of pointers into different arrays is
    // unspecified. The test spans the whole capacity, not just the bytes in use.
    const auto p = reinterpret_cast<uintptr_t>(bytes);
    const auto b = reinterpret_cast<uintptr_t>(GetBytes());
    return p >= b && p < b + static_cast<uintptr_t>(m_capacity);
}

uint8_t* ZTData::NewArray(int32_t capacity, detail::SharedArrayCount*& count) {
    return static_cast<uint8_t*>(detail::NewSharedArray(static_cast<size_t>(capacity), count));
}

void ZTData::Attach(uint8_t* bytes, detail::SharedArrayCount* count, int32_t capacity) noexcept {
    Release();
    m_bytes = bytes;
    m_share = count;
    m_capacity = capacity;
}

void ZTData::Release() noexcept {
    // Size and capacity keep their old values here, so the caller must set a capacity that fits
    // the buffer it installs next, as Attach and Clear do.
    if (m_share) detail::DropUse(m_share);
    m_bytes = nullptr;
    m_share = nullptr;
}

void ZTData::Assign(const void* bytes, int32_t count) {
    if (count < 0) ThrowBadArgument();
    if (IsUnsharedHeap() && m_capacity >= count) {
        // The source may lie in this same array, as when AssignRange takes a part of its own
        // buffer, so the copy must allow overlap.
        MoveBytes(m_bytes, bytes, count);
        m_size = count;
        return;
    }
    // An inline or shared buffer gets a new heap array even when the bytes would fit, and capacity
    // does not shrink: assigning 3 bytes to an empty buffer makes an array of 8.
    const int32_t capacity = std::max(m_capacity, count);
    detail::SharedArrayCount* share;
    uint8_t* p = NewArray(capacity, share);
    CopyBytes(p, bytes, count);
    Attach(p, share, capacity);
    m_size = count;
}

void ZTData::AssignRange(const ZTData& other, SRange range) {
    if (!range.Intersect(SRange{0, other.m_size})) {
        Clear();
        return;
    }
    Assign(other.GetBytes() + range.start, range.length);
}

uint8_t* ZTData::GetWritableBytes() {
    if (!m_share) return m_inline;
    if (detail::IsUnique(m_share)) return m_bytes;
    detail::SharedArrayCount* share;
    uint8_t* p = NewArray(m_capacity, share);
    CopyBytes(p, m_bytes, m_size);
    Attach(p, share, m_capacity);
    return p;
}

uint8_t ZTData::GetAt(int32_t offset) const {
    if (offset < 0 || offset >= m_size) ThrowBadArgument();
    return GetBytes()[offset];
}

void ZTData::Reserve(int32_t count) {
    if (m_capacity >= count) return;
    detail::SharedArrayCount* share;
    uint8_t* p = NewArray(count, share);
    CopyBytes(p, GetBytes(), m_size);
    Attach(p, share, count);
}

uint8_t* ZTData::SetSize(int32_t count) {
    if (count < 0) ThrowBadArgument();
    // Reserve must run before the size changes, because it copies m_size bytes out of the old
    // array and a larger size would read past its end. It leaves a shared array alone when the
    // capacity suffices, so GetWritableBytes still has to clone.
    Reserve(count);
    m_size = count;
    return GetWritableBytes();
}

void ZTData::Clear() noexcept {
    // An unshared array is kept with its capacity, ready to be refilled without allocating;
    // otherwise the buffer goes back to the inline one.
    if (!IsUnsharedHeap()) {
        Release();
        m_capacity = 8;
    }
    m_size = 0;
}

void ZTData::Append(const void* bytes, int32_t count) {
    if (count < 0) ThrowBadArgument();
    const int64_t needed = int64_t(m_size) + count;
    if (IsUnsharedHeap() && m_capacity >= needed) {
        MoveBytes(m_bytes + m_size, bytes, count);
        m_size = static_cast<int32_t>(needed);
        return;
    }
    // Doubling what is needed keeps repeated appends from copying each time. Appending 10 bytes to
    // 3 inline ones needs 13, more than 8, so the array gets 26; appending 2 needs only 5 and
    // keeps capacity 8.
    const int32_t capacity = Grown(needed, m_capacity < needed ? 2 * needed : m_capacity);
    detail::SharedArrayCount* share;
    uint8_t* p = NewArray(capacity, share);
    CopyBytes(p, GetBytes(), m_size);
    CopyBytes(p + m_size, bytes, count);
    Attach(p, share, capacity);
    m_size = static_cast<int32_t>(needed);
}

void ZTData::Append(const ZTData& other) { Append(other.GetBytes(), other.m_size); }

void ZTData::AppendRange(const ZTData& other, SRange range) {
    if (!range.Intersect(SRange{0, other.m_size})) return;
    Append(other.GetBytes() + range.start, range.length);
}

void ZTData::Insert(int32_t offset, const void* bytes, int32_t count) {
    if (offset < 0 || offset > m_size || count < 0) ThrowBadArgument();
    if (offset == m_size) {
        Append(bytes, count);
        return;
    }
    const int64_t needed = int64_t(m_size) + count;
    // Shifting the tail would move or overwrite source bytes taken from this buffer, so such a
    // source goes through a new array while the old one stays intact.
    if (IsUnsharedHeap() && m_capacity >= needed && !LiesInside(bytes)) {
        // The tail moves before the gap is filled. With size 6, offset 2 and count 3, bytes 2 to 5
        // go to 5 to 8, the new bytes land at 2 to 4, and the size becomes 9.
        MoveBytes(m_bytes + offset + count, m_bytes + offset, m_size - offset);
        CopyBytes(m_bytes + offset, bytes, count);
        m_size = static_cast<int32_t>(needed);
        return;
    }
    const int32_t capacity = Grown(needed, m_capacity < needed ? 2 * needed : m_capacity);
    detail::SharedArrayCount* share;
    uint8_t* p = NewArray(capacity, share);
    const uint8_t* old = GetBytes();
    CopyBytes(p, old, offset);
    CopyBytes(p + offset, bytes, count);
    CopyBytes(p + offset + count, old + offset, m_size - offset);
    Attach(p, share, capacity);
    m_size = static_cast<int32_t>(needed);
}

int32_t ZTData::Erase(SRange range) {
    if (!range.Intersect(SRange{0, m_size})) return 0;
    // For size 10 and range {2, 3} the tail is 5 bytes: those at 5 to 9 move down to 2, leaving 7.
    const int32_t tail = m_size - range.start - range.length;
    if (IsUnsharedHeap()) {
        MoveBytes(m_bytes + range.start, m_bytes + range.start + range.length, tail);
    } else {
        detail::SharedArrayCount* share;
        uint8_t* p = NewArray(m_capacity, share);
        const uint8_t* old = GetBytes();
        CopyBytes(p, old, range.start);
        CopyBytes(p + range.start, old + range.start + range.length, tail);
        Attach(p, share, m_capacity);
    }
    m_size -= range.length;
    return range.length;
}

void ZTData::Replace(SRange range, const void* bytes, int32_t count) {
    if (count < 0) ThrowBadArgument();
    if (!range.Intersect(SRange{0, m_size})) return;
    if (count == 0) {
        Erase(range);
        return;
    }
    const int32_t tail = m_size - range.start - range.length;
    // Replacing {2, 3} in 10 bytes with 5 bytes needs 12, and the 5-byte tail moves from 5 to 7.
    const int64_t needed = int64_t(m_size) - range.length + count;
    if (IsUnsharedHeap() && m_capacity >= needed && !LiesInside(bytes)) {
        MoveBytes(m_bytes + range.start + count, m_bytes + range.start + range.length, tail);
        CopyBytes(m_bytes + range.start, bytes, count);
        m_size = static_cast<int32_t>(needed);
        return;
    }
    const int32_t capacity = Grown(needed, m_capacity < needed ? 2 * needed : m_capacity);
    detail::SharedArrayCount* share;
    uint8_t* p = NewArray(capacity, share);
    const uint8_t* old = GetBytes();
    CopyBytes(p, old, range.start);
    CopyBytes(p + range.start, bytes, count);
    CopyBytes(p + range.start + count, old + range.start + range.length, tail);
    Attach(p, share, capacity);
    m_size = static_cast<int32_t>(needed);
}

void ZTData::Swap(ZTData& other) noexcept {
    std::swap(m_bytes, other.m_bytes);
    std::swap(m_share, other.m_share);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
    // The inline bytes must change places too, as they are the content when m_bytes is null. No
    // pointer needs adjusting, since m_bytes never points at m_inline.
    std::swap(m_inline, other.m_inline);
}

} // namespace Zantor
