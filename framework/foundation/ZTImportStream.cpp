/*
 * Serves typed reads from a window of source bytes: the inline Fetch hands them out until they run
 * short, go stale or are left by a seek, and Refill then takes a new window. For a plain
 * ZTDataStream the window points into the stream's own memory; otherwise it is a copy in a private
 * buffer. Window start and offset give the logical position, except that an offset one past the
 * filled count means the position is in m_pending. A failed read leaves that position unchanged.
 */
#include "framework/foundation/ZTImportStream.h"

#include <algorithm>
#include <typeinfo>

#include "framework/foundation/ZTDataStream.h"

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

namespace {
[[noreturn]] void Throw(int16_t code) { throw ZTException(code, "", 0, ""); }
// Gives copied windows a counter to point at, so Fetch can compare counts without testing for
// null.
constexpr uint64_t kNeverChanges = 0;
} // namespace

ZTImportStream::ZTImportStream(std::shared_ptr<ZTStream> stream)
    : m_stream(std::move(stream)), m_sourceChanges(&kNeverChanges) {
    if (!m_stream || !m_stream->IsReadable()) Throw(2);
    // At least 16, so the eight-byte reads fit whatever size the stream prefers.
    m_bufferSize = std::max<int32_t>(16, m_stream->GetPreferredBufferSize());
    // Only the plain class: a derived one may read otherwise.
    const ZTStream& source = *m_stream;
    if (typeid(source) == typeid(ZTDataStream)) {
        m_memory = static_cast<const ZTDataStream*>(m_stream.get());
        m_sourceChanges = m_memory->GetChangeCounter();
        m_windowChanges = *m_sourceChanges;
    }
}

ZTImportStream::~ZTImportStream() = default;

void ZTImportStream::SeekElsewhere(int64_t position) noexcept {
    m_pending = position;
    const int64_t d = position - m_bufferStart;
    // With 50 bytes buffered from 100, position 150 gives offset 50, but 400 gives the marker 51,
    // which fails Fetch's test even for a count of 0.
    m_offset = (d >= 0 && d <= m_filled) ? static_cast<int32_t>(d) : m_filled + 1;
}

void ZTImportStream::ReadSource(int64_t position, void* into, int32_t count) {
    if (count <= 0) return;
    // The source is shared, so its own position is set before each read rather than relied on.
    m_stream->Seek(position);
    m_stream->Read(into, count);
}

// A window at a sought position. When the window starts a little before the buffered bytes and reaches
// into them, only the missing front part is read.
void ZTImportStream::LoadWindow(int64_t position) {
    const int64_t size = m_stream->GetSize();
    const int32_t m = static_cast<int32_t>(std::clamp<int64_t>(size - position, 0, m_bufferSize));
    const int64_t shift = m_bufferStart - position;
    // With 4096 bytes buffered from 5000, a full window at 4000 has shift 1000: 3096 bytes move up
    // and 1000 are read. The move comes first because the read overwrites the front.
    if (shift >= 0 && shift < m && m - shift <= m_filled) {
        const auto front = static_cast<int32_t>(shift);
        std::memmove(m_copy + front, m_copy, size_t(m - front));
        ReadSource(position, m_copy, front);
    } else {
        ReadSource(position, m_copy, m);
    }
    m_bufferStart = position;
    m_filled = m;
    m_offset = 0;
}

// The window of a stream in memory is its own bytes from the position on, as many as a buffer would
// hold, taken again whenever the stream has changed.
const uint8_t* ZTImportStream::RefillInPlace(int32_t count) {
    const int64_t logical = GetPosition();
    const int64_t size = m_memory->ZTDataStream::GetSize();
    const auto m = static_cast<int32_t>(std::clamp<int64_t>(size - logical, 0, m_bufferSize));
    m_bytes = m_memory->GetBytes() + (m > 0 ? logical : 0);
    m_windowChanges = *m_sourceChanges;
    m_bufferStart = logical;
    m_pending = logical;
    m_filled = m;
    m_offset = 0;
    // The window already stands at the logical position with offset 0, so throwing here moves
    // nothing.
    if (m < count) Throw(1);
    m_offset = count;
    return m_bytes;
}

const uint8_t* ZTImportStream::Refill(int32_t count) {
    if (count < 0) Throw(2);
    if (m_memory) return RefillInPlace(count);
    if (!m_copy) m_bytes = m_copy = m_buffer.SetSize(m_bufferSize);
    // Taken before the window fields change, since the catch block restores the position from it.
    const int64_t logical = GetPosition();
    try {
        if (m_offset > m_filled) {
            LoadWindow(m_pending);
        } else {
            const int32_t unread = m_filled - m_offset;
            // Unread bytes slide to the front and the rest is topped up, so a value straddling the
            // window's end comes out contiguous.
            std::memmove(m_copy, m_copy + m_offset, size_t(unread));
            m_bufferStart += m_offset;
            m_filled = unread;
            m_offset = 0;
            const int64_t end = m_bufferStart + m_filled;
            const auto k = static_cast<int32_t>(
                std::clamp<int64_t>(m_stream->GetSize() - end, 0, m_bufferSize - m_filled));
            ReadSource(end, m_copy + m_filled, k);
            m_filled += k;
        }
    } catch (...) {
        // The buffer's contents are unknown now: start over at the logical position.
        m_filled = 0;
        m_bufferStart = logical;
        m_pending = logical;
        m_offset = 0;
        throw;
    }
    if (m_filled - m_offset < count) Throw(1);
    const uint8_t* p = m_bytes + m_offset;
    m_offset += count;
    return p;
}

void ZTImportStream::ReadBytes(void* destination, int32_t count) {
    if (count < 0) Throw(2);
    if (count <= m_bufferSize) {
        if (count > 0) std::memcpy(destination, Fetch(count), size_t(count));
        return;
    }
    const int64_t p = GetPosition();
    const int64_t e = p + count;
    if (e > m_stream->GetSize()) Throw(1);
    auto* out = static_cast<uint8_t*>(destination);
    const int64_t bufferEnd = m_bufferStart + m_filled;
    if (m_filled == 0 || e <= m_bufferStart || p >= bufferEnd || *m_sourceChanges != m_windowChanges) {
        ReadSource(p, out, count);
    } else {
        // Reading 5000 bytes at 100 with 4096 buffered from 200 takes 100 from the source, 4096
        // from the window and 804 from the source.
        if (p < m_bufferStart) ReadSource(p, out, static_cast<int32_t>(m_bufferStart - p));
        const int64_t from = std::max<int64_t>(p - m_bufferStart, 0);
        const int64_t to = std::min<int64_t>(m_filled, e - m_bufferStart);
        std::memcpy(out + (m_bufferStart + from - p), m_bytes + from, size_t(to - from));
        if (e > bufferEnd) ReadSource(bufferEnd, out + (bufferEnd - p), static_cast<int32_t>(e - bufferEnd));
    }
    // Moves only after every piece has arrived.
    Seek(e);
}

bool ReadStringEquals(ZTImportStream& stream, const ZTString& string) {
    const uint32_t count = stream.ReadUInt32BE();
    if (count != static_cast<uint32_t>(string.GetLength())) return false;
    const char16_t* units = string.GetBuffer();
    // Compares while decoding, without building a string; a stream ending before a difference is
    // found throws code 1 instead of answering false.
    for (uint32_t i = 0; i < count; ++i)
        if (stream.ReadUInt16BE() != units[i]) return false;
    return true;
}

} // namespace Zantor
