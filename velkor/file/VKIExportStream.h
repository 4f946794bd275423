#pragma once
// The typed writes and reads of a 3D data file: little-endian integers, floats and doubles; a string as
// an int32 byte count and its UTF-8 bytes; data as a byte count and the bytes; an identifier as its 16
// bytes in stored order; vectors, matrices and quaternions as their components in order. A read past the
// end of the data throws ZTException code 1, and so does a count that the bytes left cannot hold.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathQuat.h>
#include <Imath/ImathVec.h>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "velkor/core/VKDUuid.h"
#include "velkor/file/VKUHugePages.h"

namespace Velkor {

class VKIExportStream {
public:
    virtual ~VKIExportStream() = default;
    virtual void WriteBytes(const void* bytes, size_t count) = 0;
    virtual uint64_t GetPosition() const = 0;
    // A hint that count more bytes are about to be written.
    virtual void Reserve(uint64_t count) { (void)count; }

    void WriteInt32(int32_t v) { WriteUInt32(uint32_t(v)); }
    void WriteUInt32(uint32_t v);
    void WriteFloat(float v);
    void WriteDouble(double v);
    void WriteString(const Zantor::ZTString& text);
    void WriteData(const std::vector<uint8_t>& data);
    void WriteData(const Zantor::ZTData& data);
    void WriteUuid(const VKDUuid& uuid) { Put(uuid.GetData(), 16); }
    void WriteVector2f(const Imath::V2f& v);
    void WriteVector3f(const Imath::V3f& v);
    void WriteVector3d(const Imath::V3d& v);
    void WriteMatrix44d(const Imath::M44d& m);
    void WriteQuatd(const Imath::Quatd& q);

protected:
    // The free room of the stream's own buffer: writes that fit are copied there, others go through
    // WriteBytes.
    uint8_t* m_cursor = nullptr;
    uint8_t* m_end = nullptr;

private:
    void Put(const void* bytes, size_t count) {
        if (count <= size_t(m_end - m_cursor)) {
            if (count) std::memcpy(m_cursor, bytes, count);
            m_cursor += count;
            return;
        }
        WriteBytes(bytes, count);
    }
};

class VKIImportStream {
public:
    virtual ~VKIImportStream() = default;
    virtual void ReadBytes(void* bytes, size_t count) = 0;
    virtual void Skip(uint64_t count) = 0;
    virtual uint64_t GetRemaining() const = 0;

    // Throws code 1 unless count values of elementBytes each fit in the bytes left (64-bit product).
    void RequireCount(uint64_t count, uint64_t elementBytes) const;

    int32_t ReadInt32() { return int32_t(ReadUInt32()); }
    uint32_t ReadUInt32();
    float ReadFloat();
    double ReadDouble();
    Zantor::ZTString ReadString();
    // The last string read through it: its stored bytes and its text.
    struct StringMemo {
        std::string bytes;
        Zantor::ZTString text;
    };
    // As ReadString; stored bytes equal to the memo's give the memo's text without decoding them again.
    Zantor::ZTString ReadString(StringMemo& memo);
    std::vector<uint8_t> ReadData();
    // The same into a framework buffer, taken once from where the bytes lie when the stream holds them.
    void ReadData(Zantor::ZTData& data);
    VKDUuid ReadUuid();
    Imath::V2f ReadVector2f();
    Imath::V3f ReadVector3f();
    Imath::V3d ReadVector3d();
    Imath::M44d ReadMatrix44d();
    Imath::Quatd ReadQuatd();

    // The next count bytes where they lie, when the stream holds them all in memory; else nullptr and
    // nothing is read. Throws code 1 when they are not all there.
    virtual const uint8_t* TakeInPlace(uint64_t count) { (void)count; return nullptr; }

protected:
    // The bytes a stream holds in memory ready to be read; reads that go past them go through ReadBytes.
    const uint8_t* m_next = nullptr;
    const uint8_t* m_limit = nullptr;

private:
    void Get(void* bytes, size_t count) {
        if (m_next && count <= size_t(m_limit - m_next)) {
            std::memcpy(bytes, m_next, count);
            m_next += count;
            return;
        }
        GetSlow(bytes, count);
    }
    void GetSlow(void* bytes, size_t count);
};

// Writes into a growing byte buffer.
class VKCBinaryExportStream final : public VKIExportStream {
public:
    VKCBinaryExportStream() = default;
    VKCBinaryExportStream(const VKCBinaryExportStream&) = delete;
    VKCBinaryExportStream& operator=(const VKCBinaryExportStream&) = delete;
    void WriteBytes(const void* bytes, size_t count) override;
    uint64_t GetPosition() const override { return m_cursor ? uint64_t(m_cursor - m_bytes.data()) : 0; }
    void Reserve(uint64_t count) override;
    // The bytes written so far.
    const std::vector<uint8_t>& GetBytes();
    std::vector<uint8_t> TakeBytes();

private:
    // Sized to at least total bytes, advised into huge pages before they are first written.
    void Grow(size_t total);

    // Sized to its capacity; the part before m_cursor is written.
    std::vector<uint8_t> m_bytes;
};

// Writes into blocks that are never moved: a large table grows without being copied. A small first
// block, then blocks of whole huge pages, so that a small table holds little and a large one faults
// seldom.
class VKCBlockExportStream final : public VKIExportStream {
public:
    VKCBlockExportStream() = default;
    VKCBlockExportStream(const VKCBlockExportStream&) = delete;
    VKCBlockExportStream& operator=(const VKCBlockExportStream&) = delete;
    void WriteBytes(const void* bytes, size_t count) override;
    uint64_t GetPosition() const override;
    // Writes every byte written so far into another stream.
    void CopyTo(VKIExportStream& stream) const;

private:
    static constexpr size_t kFirstBlock = size_t(1) << 16;
    struct Block {
        VKUHugeBlock bytes;
        size_t size;
    };
    std::vector<Block> m_blocks;
    uint64_t m_full = 0;  // bytes in the blocks before the last
};

// Reads from bytes the caller keeps alive, or from its own copy.
class VKCBinaryImportStream final : public VKIImportStream {
public:
    VKCBinaryImportStream(const uint8_t* bytes, size_t size) : m_bytes(bytes) {
        m_next = bytes;
        m_limit = bytes + size;
    }
    explicit VKCBinaryImportStream(std::vector<uint8_t> owned) : m_owned(std::move(owned)), m_bytes(m_owned.data()) {
        m_next = m_bytes;
        m_limit = m_bytes + m_owned.size();
    }
    VKCBinaryImportStream(const VKCBinaryImportStream&) = delete;
    VKCBinaryImportStream& operator=(const VKCBinaryImportStream&) = delete;

    void ReadBytes(void* bytes, size_t count) override;
    void Skip(uint64_t count) override;
    uint64_t GetRemaining() const override { return uint64_t(m_limit - m_next); }
    const uint8_t* TakeInPlace(uint64_t count) override { return Take(count); }
    uint64_t GetPosition() const noexcept { return uint64_t(m_next - m_bytes); }
    // The next count bytes without copying them; throws code 1 when they are not all there.
    const uint8_t* Take(uint64_t count);

private:
    std::vector<uint8_t> m_owned;
    const uint8_t* m_bytes;
};

} // namespace Velkor
