/*
 * Collects small writes in one buffer, allocated on the first of them, and hands them to the
 * shared stream on a flush. The buffer stands for the target positions from m_bufferStart on;
 * m_offset is the next write in it and m_highWater the end of its valid bytes. An m_offset of
 * m_bufferSize + 1 marks a seek outside those bytes, whose position waits in m_pending.
 */
#include "framework/foundation/ZTExportStream.h"

#include <algorithm>
#include <cstring>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

ZTExportStream::ZTExportStream(std::shared_ptr<ZTStream> stream) : m_stream(std::move(stream)) {
    if (!m_stream || !m_stream->IsWritable()) throw ZTException(2, "", 0, "");
    // At least 16, so the widest typed write (8 bytes) fits an empty buffer.
    m_bufferSize = std::max<int32_t>(16, m_stream->GetPreferredBufferSize());
}

ZTExportStream::~ZTExportStream() {
    try {
        Flush();
    } catch (...) {
    }
}

void ZTExportStream::Seek(int64_t position) noexcept {
    if (position == GetPosition()) return;
    m_pending = position;
    const int64_t d = position - m_bufferStart;
    // With m_bufferStart 100 and m_highWater 40, position 120 gives offset 20, while 141 would
    // leave a gap and waits.
    m_offset = (d >= 0 && d <= m_highWater) ? static_cast<int32_t>(d) : m_bufferSize + 1;
}

void ZTExportStream::Flush() {
    if (m_highWater > 0) {
        m_stream->Seek(m_bufferStart);
        m_stream->Write(m_bytes, m_highWater);
    }
    if (m_offset > m_bufferSize) m_bufferStart = m_pending;
    else m_bufferStart += m_offset;
    m_offset = 0;
    m_highWater = 0;
}

int64_t ZTExportStream::FlushAndGetStreamSize() {
    Flush();
    return m_stream->GetSize();
}

void ZTExportStream::PutSlow(const uint8_t* bytes, int32_t count) {
    // A waiting seek makes the difference -1, so it flushes too.
    if (m_bufferSize - m_offset < count) Flush();
    if (!m_bytes) m_bytes = m_buffer.SetSize(m_bufferSize);
    std::memcpy(m_bytes + m_offset, bytes, size_t(count));
    m_offset += count;
    m_highWater = std::max(m_highWater, m_offset);
}

void ZTExportStream::WriteBytes(const void* bytes, int32_t count) {
    if (count < 0) throw ZTException(2, "", 0, "");
    if (count == 0) return;
    if (count > m_bufferSize) {
        Flush();
        // A flush of an empty buffer does not move the stream, so it is positioned here.
        m_stream->Seek(m_bufferStart);
        m_stream->Write(bytes, count);
        m_bufferStart += count;
        return;
    }
    Put(static_cast<const uint8_t*>(bytes), count);
}

void WriteString(ZTExportStream& stream, const ZTString& string) {
    const int32_t length = string.GetLength();
    stream.WriteInt32BE(length);
    const char16_t* units = string.GetBuffer();
    for (int32_t i = 0; i < length; ++i) stream.WriteUInt16BE(units[i]);
}

} // namespace Zantor
