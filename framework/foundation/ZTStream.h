#pragma once
// The abstract byte stream under every binary record. Whether Read and Write move the position is up to
// the implementation, so the buffered readers and writers seek before every transfer.
#include <cstdint>

namespace Zantor {

class ZTStream {
public:
    ZTStream(int32_t preferredBufferSize, bool writable, bool readable) noexcept;
    virtual ~ZTStream();
    ZTStream(const ZTStream&) = delete;
    ZTStream& operator=(const ZTStream&) = delete;

    // All count bytes at the current position, or a throw.
    virtual void Write(const void* bytes, int32_t count) = 0;
    // Exactly count bytes from the current position, or a throw.
    virtual void Read(void* buffer, int32_t count) = 0;
    virtual void Seek(int64_t position) = 0;
    virtual int64_t GetPosition() const = 0;
    virtual void SetSize(int64_t size) = 0;
    virtual int64_t GetSize() const = 0;

    int32_t GetPreferredBufferSize() const noexcept { return m_preferredBufferSize; }
    bool IsWritable() const noexcept { return m_writable != 0; }
    bool IsReadable() const noexcept { return m_readable != 0; }

private:
    int32_t m_preferredBufferSize;
    int32_t m_writable;
    int32_t m_readable;
};

} // namespace Zantor
