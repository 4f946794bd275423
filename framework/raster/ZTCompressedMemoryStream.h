#pragma once
// A fixed-capacity byte buffer that carries a compressed form and the size it expands to.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTImportStream;

class ZTCompressedMemoryStream {
public:
    // Allocation failure throws ZTAllocException.
    static std::shared_ptr<ZTCompressedMemoryStream> Create(int32_t capacity);
    explicit ZTCompressedMemoryStream(int32_t capacity);
    virtual ~ZTCompressedMemoryStream();
    ZTCompressedMemoryStream(const ZTCompressedMemoryStream&) = delete;
    ZTCompressedMemoryStream& operator=(const ZTCompressedMemoryStream&) = delete;

    // The length becomes n when the capacity holds it; answers n either way.
    int32_t SetLength(int32_t n);
    // Nothing for a null source; a length above the capacity throws ZTAllocException 400.
    void Assign(const void* source, int32_t length, int32_t uncompressedSize);
    // Reads exactly length bytes; a length above the capacity throws ZTAllocException 400.
    void ReadFrom(ZTImportStream& stream, int32_t length, int32_t uncompressedSize);

    uint8_t* GetData() const { return m_data; }
    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetLength() const { return m_length; }
    int32_t GetUncompressedSize() const { return m_uncompressedSize; }
    void SetUncompressedSize(int32_t size) { m_uncompressedSize = size; }

private:
    uint8_t* m_data = nullptr;
    int32_t m_capacity = 0;
    int32_t m_length = 0;
    int32_t m_uncompressedSize = 0;
};

// The capacity of a stream meant to receive the compressed form of n bytes: three times n, and never less
// than the most zlib can produce for n bytes plus the length prefix.
int32_t CompressedCapacity(int32_t n);

} // namespace Zantor
