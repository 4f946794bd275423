#pragma once
// Buffered typed reading over a shared stream. It adds no framing: record layouts belong to the callers.
// Reading past the end of the source throws ZTException code 1 and leaves the position where it was.
// A ZTDataStream is read where its bytes lie, without a copy; bytes written to it meanwhile through
// another path are seen by the next read.
#include <cstdint>
#include <cstring>
#include <memory>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTStream.h"

namespace Zantor {

class ZTString;
class ZTDataStream;

class ZTImportStream {
public:
    // A null or unreadable stream throws ZTException code 2. The stream itself is not touched here.
    explicit ZTImportStream(std::shared_ptr<ZTStream> stream);
    virtual ~ZTImportStream();
    ZTImportStream(const ZTImportStream&) = delete;
    ZTImportStream& operator=(const ZTImportStream&) = delete;

    int64_t GetPosition() const noexcept { return m_offset > m_filled ? m_pending : m_bufferStart + m_offset; }
    // Costs nothing inside the buffered bytes; otherwise the next read loads a window there.
    void Seek(int64_t position) noexcept {
        if (position != GetPosition()) SeekElsewhere(position);
    }
    int64_t GetStreamSize() const { return m_stream->GetSize(); }
    // The most Fetch hands out at once.
    int32_t GetBufferSize() const noexcept { return m_bufferSize; }

    uint8_t ReadUInt8() { return *Fetch(1); }
    uint16_t ReadUInt16BE() {
        const uint8_t* p = Fetch(2);
        return static_cast<uint16_t>((p[0] << 8) | p[1]);
    }
    uint16_t ReadUInt16LE() {
        const uint8_t* p = Fetch(2);
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    uint32_t ReadUInt32BE() { return Big32(Fetch(4)); }
    uint32_t ReadUInt32LE() { return Little32(Fetch(4)); }
    // The first four bytes are the high half.
    uint64_t ReadUInt64BE() {
        const uint8_t* p = Fetch(8);
        return (uint64_t(Big32(p)) << 32) | Big32(p + 4);
    }
    uint64_t ReadUInt64LE() {
        const uint8_t* p = Fetch(8);
        return uint64_t(Little32(p)) | (uint64_t(Little32(p + 4)) << 32);
    }
    int64_t ReadInt64BE() { return static_cast<int64_t>(ReadUInt64BE()); }
    int64_t ReadInt64LE() { return static_cast<int64_t>(ReadUInt64LE()); }
    float ReadFloatBE() { return BitsToFloat(ReadUInt32BE()); }
    float ReadFloatLE() { return BitsToFloat(ReadUInt32LE()); }
    double ReadDoubleBE() { return BitsToDouble(ReadUInt64BE()); }
    double ReadDoubleLE() { return BitsToDouble(ReadUInt64LE()); }

    // Blocks larger than the buffer go straight from the source, using what the buffer already holds.
    void ReadBytes(void* destination, int32_t count);

    // The next count bytes inside the buffer, valid until the next call; more than the buffer size
    // always throws code 1.
    const uint8_t* Fetch(int32_t count) {
        if (count >= 0 && m_offset <= m_filled - count && *m_sourceChanges == m_windowChanges) {
            const uint8_t* p = m_bytes + m_offset;
            m_offset += count;
            return p;
        }
        return Refill(count);
    }

    // The decodings of four bytes anywhere in memory (no alignment needed).
    static uint32_t Big32(const uint8_t* p) noexcept {
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    static uint32_t Little32(const uint8_t* p) noexcept {
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }

private:
    static float BitsToFloat(uint32_t bits) noexcept {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    static double BitsToDouble(uint64_t bits) noexcept {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    void SeekElsewhere(int64_t position) noexcept;
    const uint8_t* Refill(int32_t count);
    const uint8_t* RefillInPlace(int32_t count);
    void LoadWindow(int64_t position);
    void ReadSource(int64_t position, void* into, int32_t count);

    std::shared_ptr<ZTStream> m_stream;
    const ZTDataStream* m_memory = nullptr; // the source when its bytes are read in place
    // The source's change count, and its value when the window was taken (both stay 0 for a copied
    // window, which cannot go stale).
    const uint64_t* m_sourceChanges;
    uint64_t m_windowChanges = 0;
    ZTData m_buffer;
    // The window: the buffer's bytes once sized (it never grows or moves after that), or the source's.
    const uint8_t* m_bytes = nullptr;
    uint8_t* m_copy = nullptr;
    int32_t m_bufferSize;
    int64_t m_pending = 0;
    int64_t m_bufferStart = 0;
    int32_t m_offset = 0;
    int32_t m_filled = 0;
};

// The string record: a 32-bit big-endian unit count and the units, each 16-bit big-endian. True when the
// stream holds exactly this string; on a different count nothing after the count is read, on a different
// unit the stream stands just after it.
bool ReadStringEquals(ZTImportStream& stream, const ZTString& string);

} // namespace Zantor
