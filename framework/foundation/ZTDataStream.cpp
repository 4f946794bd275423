/*
 * Reads and writes memory at a position that Seek sets independently of the data's size. Positions
 * and sizes stay below 2^31 because both are held in 32 bits, and sums are formed in 64 bits so
 * that they cannot wrap before the check.
 */
#include "framework/foundation/ZTDataStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {
[[noreturn]] void Throw(int16_t code) { throw ZTException(code, "", 0, ""); }
constexpr int64_t kLimit = int64_t(1) << 31;
} // namespace

ZTDataStream::ZTDataStream() noexcept : ZTStream(kPreferredBufferSize, true, true) {}

ZTDataStream::~ZTDataStream() = default;

void ZTDataStream::Write(const void* bytes, int32_t count) {
    if (count < 0) Throw(2);
    if (count == 0) return;
    const int64_t end = int64_t(m_position) + count;
    if (end >= kLimit) Throw(2);
    ++m_changes;
    const int32_t size = m_data.GetSize();
    if (size < end) {
        const int64_t capacity = m_data.GetCapacity();
        // Growth keeps 1024 spare bytes: a first write of 100 bytes reserves 1124, and one ending
        // at 1100 then reserves 2248.
        if (capacity < end + 1024) {
            // At least doubling, so that a stream written block by block is not copied once per block.
            const int64_t wanted = std::max<int64_t>(end + 1024, 2 * capacity);
            m_data.Reserve(static_cast<int32_t>(std::min<int64_t>(wanted, std::numeric_limits<int32_t>::max())));
        }
        uint8_t* p = m_data.SetSize(static_cast<int32_t>(end));
        // With size 10 and position 20, bytes 10 to 19 are zeroed, since ZTData leaves them
        // undefined.
        if (m_position > size) std::memset(p + size, 0, size_t(m_position - size));
    }
    std::memmove(m_data.GetWritableBytes() + m_position, bytes, size_t(count));
}

void ZTDataStream::Read(void* buffer, int32_t count) {
    if (count < 0 || int64_t(m_position) + count > m_data.GetSize()) Throw(2);
    if (count > 0) std::memcpy(buffer, m_data.GetBytes() + m_position, size_t(count));
}

void ZTDataStream::Seek(int64_t position) {
    if (position < 0 || position >= kLimit) Throw(2);
    m_position = static_cast<int32_t>(position);
}

void ZTDataStream::SetSize(int64_t size) {
    if (size < 0 || size >= kLimit) Throw(2);
    ++m_changes;
    // The position stays put, even beyond a smaller size, where Read throws.
    m_data.SetSize(static_cast<int32_t>(size));
}

} // namespace Zantor
