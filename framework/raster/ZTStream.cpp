/*
 * Gives a byte buffer a read and write position and puts big-endian integer access on top of an
 * abstract stream. The typed reader and writer hold no position of their own but share the stream
 * they were given, so two of them over one stream move the same position. Typed values go through
 * ReadBytes and WriteBytes, which repeat partial transfers until the full count has moved, or
 * throw ZTException 1.
 */
#include "framework/raster/ZTStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "framework/foundation/ZTException.h"

namespace Zantor {
namespace {

[[noreturn]] void ThrowPastEnd() { throw ZTException(1, "", 0, ""); }

} // namespace

ZTStream::~ZTStream() = default;

ZTDataStream::ZTDataStream() = default;
ZTDataStream::ZTDataStream(const ZTData& data) : m_data(data) {}
ZTDataStream::~ZTDataStream() = default;

int32_t ZTDataStream::Write(const void* bytes, int32_t count) {
    if (count <= 0) return 0;
    const int64_t end = m_position + count;
    // Checked before the buffer grows, so a refused write leaves data and position as they were.
    if (end > INT32_MAX) throw ZTException(2, "", 0, "");
    if (end > m_data.GetSize()) {
        const int32_t old = m_data.GetSize();
        uint8_t* grown = m_data.SetSize(int32_t(end));
        // A Seek may have left a gap after the old end, and it has to read as zeros. With 10 bytes
        // held, position 16 and count 4, the buffer grows to 20, bytes 10 to 15 are cleared and 16
        // to 19 written.
        if (m_position > old) std::memset(grown + old, 0, size_t(m_position - old));
    }
    std::memcpy(m_data.GetWritableBytes() + m_position, bytes, size_t(count));
    m_position = end;
    return count;
}

int32_t ZTDataStream::Read(void* bytes, int32_t count) {
    // The position may lie past the end after Seek or a shrinking SetSize; that counts as the end
    // of the data, not as an error.
    if (count <= 0 || m_position >= m_data.GetSize()) return 0;
    const int32_t n = int32_t(std::min<int64_t>(count, m_data.GetSize() - m_position));
    std::memcpy(bytes, m_data.GetBytes() + m_position, size_t(n));
    m_position += n;
    return n;
}

void ZTDataStream::Seek(int64_t position) {
    if (position < 0 || position > INT32_MAX) throw ZTException(2, "", 0, "");
    m_position = position;
}

void ZTDataStream::SetSize(int64_t size) {
    if (size < 0 || size > INT32_MAX) throw ZTException(2, "", 0, "");
    const int32_t old = m_data.GetSize();
    uint8_t* bytes = m_data.SetSize(int32_t(size));
    if (size > old) std::memset(bytes + old, 0, size_t(size - old));
}

ZTImportStream::ZTImportStream(std::shared_ptr<ZTStream> stream) : m_stream(std::move(stream)) {
    if (!m_stream) throw ZTException(2, "", 0, "");
}
ZTImportStream::~ZTImportStream() = default;

int64_t ZTImportStream::GetPosition() const { return m_stream->GetPosition(); }
void ZTImportStream::Seek(int64_t position) { m_stream->Seek(position); }
int64_t ZTImportStream::GetStreamSize() const { return m_stream->GetSize(); }

void ZTImportStream::ReadBytes(void* to, int64_t count) {
    auto* bytes = static_cast<uint8_t*>(to);
    while (count > 0) {
        const int32_t piece = int32_t(std::min<int64_t>(count, INT32_MAX));
        const int32_t n = m_stream->Read(bytes, piece);
        // A short read is no error, as the loop asks for the rest. The throw leaves the bytes read
        // so far in the target and the position advanced.
        if (n <= 0) ThrowPastEnd();
        bytes += n;
        count -= n;
    }
}

uint8_t ZTImportStream::ReadUInt8() {
    uint8_t b;
    ReadBytes(&b, 1);
    return b;
}

uint16_t ZTImportStream::ReadUInt16BE() {
    uint8_t b[2];
    ReadBytes(b, 2);
    return uint16_t(b[0] << 8 | b[1]);
}

uint32_t ZTImportStream::ReadUInt32BE() {
    uint8_t b[4];
    ReadBytes(b, 4);
    // Widened before the shift, since a first byte of 0x80 or more would run into the sign bit of
    // an int.
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

ZTExportStream::ZTExportStream(std::shared_ptr<ZTStream> stream) : m_stream(std::move(stream)) {
    if (!m_stream) throw ZTException(2, "", 0, "");
}
ZTExportStream::~ZTExportStream() = default;

int64_t ZTExportStream::GetPosition() const { return m_stream->GetPosition(); }
void ZTExportStream::Seek(int64_t position) { m_stream->Seek(position); }

void ZTExportStream::WriteBytes(const void* bytes, int64_t count) {
    const auto* from = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        const int32_t piece = int32_t(std::min<int64_t>(count, INT32_MAX));
        const int32_t n = m_stream->Write(from, piece);
        if (n <= 0) throw ZTException(1, "", 0, "");
        from += n;
        count -= n;
    }
}

void ZTExportStream::WriteUInt8(uint8_t value) { WriteBytes(&value, 1); }

void ZTExportStream::WriteUInt16BE(uint16_t value) {
    const uint8_t b[2] = {uint8_t(value >> 8), uint8_t(value)};
    WriteBytes(b, 2);
}

void ZTExportStream::WriteUInt32BE(uint32_t value) {
    const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    WriteBytes(b, 4);
}

} // namespace Zantor
