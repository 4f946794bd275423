#pragma once
// Buffered binary records over a framework file: 32-bit integers and 64-bit doubles big-endian unless the
// stream is told the file has the machine's byte order, and texts in four kinds.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTFileHandle;
}

namespace Hevrin {

// Text kinds of the records.
constexpr int32_t kCrTextCounted = 0;    // length byte, then at most 255 bytes; 256 in all
constexpr int32_t kCrTextTerminated = 1; // at most 255 bytes, zero-terminated; 256 in all
constexpr int32_t kCrTextRest = 2;       // everything to the end
constexpr int32_t kCrTextWide = 3;       // UTF-16 units after their size in bytes (32-bit)

constexpr int32_t kCrBufferSize = 12000;
constexpr int32_t kCrTextField = 256;

// Without a file the writer only counts, so that a record can report its size without being written.
class CrBufWriter {
public:
    explicit CrBufWriter(Zantor::ZTFileHandle* file);
    // Unflushed bytes are dropped: call Flush, which reports a failure.
    ~CrBufWriter();
    CrBufWriter(const CrBufWriter&) = delete;
    CrBufWriter& operator=(const CrBufWriter&) = delete;

    void SetNativeOrder(bool native) noexcept { m_native = native; }

    // These throw CFileException when the file takes fewer bytes than given.
    void PutBytes(const void* bytes, int32_t count);
    void PutLong(int32_t value);
    void PutShort(uint16_t value);
    void PutDouble(double value);
    // 8-bit kinds go through the system code page and are cut to fit their field.
    void PutText(const Zantor::ZTString& text, int32_t kind);
    void Flush();

    // Bytes put so far, buffered or not.
    int64_t GetCount() const noexcept { return m_count; }

private:
    Zantor::ZTFileHandle* m_file;
    std::unique_ptr<uint8_t[]> m_buffer;
    int32_t m_used = 0;
    int64_t m_count = 0;
    bool m_native = false;
};

class CrBufReader {
public:
    explicit CrBufReader(Zantor::ZTFileHandle& file);
    CrBufReader(const CrBufReader&) = delete;
    CrBufReader& operator=(const CrBufReader&) = delete;

    void SetNativeOrder(bool native) noexcept { m_native = native; }

    // False when the data runs out; what could not be read is zero.
    bool GetBytes(void* out, int32_t count);
    bool GetLong(int32_t& value);
    bool GetShort(uint16_t& value);
    bool GetDouble(double& value);
    bool GetText(Zantor::ZTString& text, int32_t kind);

    // Bytes still to be read.
    int64_t GetRemaining() const;
    // The file being read, for paths relative to it.
    const Zantor::ZTString& GetPath() const;

private:
    bool Fill();

    Zantor::ZTFileHandle& m_file;
    std::unique_ptr<uint8_t[]> m_buffer;
    int32_t m_size = 0;
    int32_t m_next = 0;
    bool m_native = false;
};

} // namespace Hevrin
