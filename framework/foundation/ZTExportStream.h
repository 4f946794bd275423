#pragma once
// Buffered typed writing over a shared stream. It adds no framing: record layouts belong to the callers.
// Floats and doubles are written as their IEEE bits through the 32- and 64-bit writes. The target sees
// the bytes only after Flush (or the destructor).
#include <cstdint>
#include <cstring>
#include <memory>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTStream.h"

namespace Zantor {

class ZTString;

class ZTExportStream {
public:
    // A null or unwritable stream throws ZTException code 2. The stream itself is not touched here.
    explicit ZTExportStream(std::shared_ptr<ZTStream> stream);
    // Flushes, swallowing any failure.
    virtual ~ZTExportStream();
    ZTExportStream(const ZTExportStream&) = delete;
    ZTExportStream& operator=(const ZTExportStream&) = delete;

    int64_t GetPosition() const noexcept { return m_offset > m_bufferSize ? m_pending : m_bufferStart + m_offset; }
    // Inside the bytes still buffered, later writes overwrite them there; elsewhere the seek waits for
    // the next write.
    void Seek(int64_t position) noexcept;
    // After a failure the buffered bytes stay, so a later Flush tries them again.
    void Flush();
    int64_t FlushAndGetStreamSize();
    // Acts on the target at once, without flushing.
    void SetStreamSize(int64_t size) { m_stream->SetSize(size); }

    void WriteUInt8(uint8_t value) { Put(&value, 1); }
    void WriteUInt16BE(uint16_t value) {
        const uint8_t b[2] = {uint8_t(value >> 8), uint8_t(value)};
        Put(b, 2);
    }
    void WriteUInt16LE(uint16_t value) {
        const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
        Put(b, 2);
    }
    void WriteUInt32BE(uint32_t value) {
        const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
        Put(b, 4);
    }
    void WriteUInt32LE(uint32_t value) {
        const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        Put(b, 4);
    }
    void WriteInt32BE(int32_t value) { WriteUInt32BE(static_cast<uint32_t>(value)); }
    void WriteInt32LE(int32_t value) { WriteUInt32LE(static_cast<uint32_t>(value)); }
    void WriteUInt64BE(uint64_t value) {
        const uint8_t b[8] = {uint8_t(value >> 56), uint8_t(value >> 48), uint8_t(value >> 40), uint8_t(value >> 32),
                              uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),  uint8_t(value)};
        Put(b, 8);
    }
    void WriteUInt64LE(uint64_t value) {
        const uint8_t b[8] = {uint8_t(value),       uint8_t(value >> 8),  uint8_t(value >> 16), uint8_t(value >> 24),
                              uint8_t(value >> 32), uint8_t(value >> 40), uint8_t(value >> 48), uint8_t(value >> 56)};
        Put(b, 8);
    }
    void WriteInt64BE(int64_t value) { WriteUInt64BE(static_cast<uint64_t>(value)); }
    void WriteInt64LE(int64_t value) { WriteUInt64LE(static_cast<uint64_t>(value)); }

    // Blocks larger than the buffer go straight to the target.
    void WriteBytes(const void* bytes, int32_t count);

private:
    void Put(const uint8_t* bytes, int32_t count) {
        if (m_bytes && m_offset <= m_bufferSize - count) {
            std::memcpy(m_bytes + m_offset, bytes, size_t(count));
            m_offset += count;
            if (m_highWater < m_offset) m_highWater = m_offset;
            return;
        }
        PutSlow(bytes, count);
    }
    void PutSlow(const uint8_t* bytes, int32_t count);

    std::shared_ptr<ZTStream> m_stream;
    ZTData m_buffer;
    uint8_t* m_bytes = nullptr; // the buffer's bytes once sized; it never grows or moves after that
    int32_t m_bufferSize;
    int64_t m_pending = 0;
    int64_t m_bufferStart = 0;
    int32_t m_offset = 0;
    int32_t m_highWater = 0;
};

// The string record: WriteInt32BE of the length, then WriteUInt16BE of each unit.
void WriteString(ZTExportStream& stream, const ZTString& string);

} // namespace Zantor
