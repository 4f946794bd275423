#pragma once
// The framework's byte buffer: a value with a shared, copy-on-write heap array and an inline buffer of
// eight bytes. No terminator. Byte ranges are used as their intersection with {0, size}.
#include <cstdint>

#include "framework/foundation/SRange.h"

namespace Zantor {

namespace detail {
struct SharedArrayCount;
}

class ZTData {
public:
    ZTData() noexcept;
    // count < 0 throws ZTException code 2.
    ZTData(const void* bytes, int32_t count);
    ZTData(const ZTData& other, SRange range);
    ZTData(const ZTData& other) noexcept;
    // Leaves other empty.
    ZTData(ZTData&& other) noexcept;
    virtual ~ZTData();

    ZTData& operator=(const ZTData& other) noexcept;
    ZTData& operator=(ZTData&& other) noexcept;

    void Assign(const void* bytes, int32_t count);
    void AssignRange(const ZTData& other, SRange range);

    int32_t GetSize() const noexcept { return m_size; }
    const uint8_t* GetBytes() const noexcept { return m_bytes ? m_bytes : m_inline; }
    // Clones a shared array first.
    uint8_t* GetWritableBytes();
    // An offset outside the buffer throws ZTException code 2.
    uint8_t GetAt(int32_t offset) const;

    void Reserve(int32_t count);
    // Bytes between the old and the new size are undefined. count < 0 throws code 2.
    uint8_t* SetSize(int32_t count);
    void Clear() noexcept;

    void Append(const void* bytes, int32_t count);
    void Append(const ZTData& other);
    void AppendRange(const ZTData& other, SRange range);
    // offset == size appends; offset outside [0, size] or count < 0 throws code 2.
    void Insert(int32_t offset, const void* bytes, int32_t count);
    // Answers the number of bytes removed.
    int32_t Erase(SRange range);
    // An empty effective range changes nothing; count 0 erases.
    void Replace(SRange range, const void* bytes, int32_t count);
    void Swap(ZTData& other) noexcept;

    // Bytes the current buffer holds (8 for the inline buffer).
    int32_t GetCapacity() const noexcept { return m_capacity; }

private:
    bool IsUnsharedHeap() const noexcept;
    bool LiesInside(const void* bytes) const noexcept;
    uint8_t* NewArray(int32_t capacity, detail::SharedArrayCount*& count);
    void Attach(uint8_t* bytes, detail::SharedArrayCount* count, int32_t capacity) noexcept;
    void Release() noexcept;

    uint8_t* m_bytes;
    detail::SharedArrayCount* m_share;
    int32_t m_size;
    int32_t m_capacity;
    uint8_t m_inline[8];
};

} // namespace Zantor
