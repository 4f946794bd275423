#pragma once
// Whole-buffer zlib compression into a length-prefixed stream and back: four bytes holding the length N of
// the zlib stream that follows (big- or little-endian as the caller asks), then N bytes of zlib format.
// The uncompressed length is not stored; the reader must know it.
#include <cstdint>

namespace Zantor {

class ZTZLib {
public:
    static constexpr uint32_t kDefaultChunk = 262144;

    ZTZLib();  // level -1 (zlib's default); the compression stream is made at once
    virtual ~ZTZLib();
    ZTZLib(const ZTZLib&) = delete;
    ZTZLib& operator=(const ZTZLib&) = delete;

    // A different level drops the stream; the next compression makes one at the new level.
    void SetLevel(int32_t level);
    int32_t GetLevel() const { return m_level; }

    // A new buffer of the framework allocator's virtual kind holding the prefixed stream; outSize gets N + 4.
    uint8_t* Compress(const void* source, uint32_t sourceLength, uint32_t* outSize, bool bigEndian);
    // As Compress into the caller's buffer when it is big enough, else into a new one (the caller's, which
    // must come from the virtual kind, is then freed). capacity: in the buffer's size, out the size of the
    // buffer returned. work (at least chunk bytes) may be null; chunk 0 means kDefaultChunk.
    uint8_t* CompressInto(const void* source, uint32_t sourceLength, uint32_t* outSize, bool bigEndian,
                          uint8_t* output, uint32_t* capacity, uint8_t* work, uint32_t chunk);

    // Inflates the one prefixed stream at source (sourceLength bytes in all) into exactly destinationLength
    // bytes. A stream that is damaged, longer than the source, not ending where its prefix says, or that
    // does not expand to exactly destinationLength bytes throws ZTException 400.
    static void InflateWithLength(const void* source, uint32_t sourceLength, void* destination,
                                  uint32_t destinationLength, bool bigEndian, uint8_t* work, uint32_t chunk);

    // Bytes a buffer needs to hold the prefixed stream of any sourceLength bytes.
    static uint32_t GetCompressBound(uint32_t sourceLength);

private:
    struct Stream;
    void MakeStream();
    void DropStream();

    int32_t m_level = -1;
    Stream* m_stream = nullptr;
};

// Adler-32 of the bytes (RFC 1950); 1 for a null buffer.
uint32_t ComputeAdler32(const void* buffer, uint32_t length);

} // namespace Zantor
