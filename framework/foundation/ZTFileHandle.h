#pragma once
// The framework's one way to open a file: an open system file with unbuffered reads, writes, seeks and
// size changes at 64-bit positions. Transfers report failure by their results and never throw.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTFileHandle {
public:
    // Creation modes.
    static constexpr int32_t kCreateNew = 1;     // an existing file fails
    static constexpr int32_t kOpenExisting = 2;  // a missing file fails
    static constexpr int32_t kOpenAlways = 3;    // any other value: open or create
    // Access modes; any other value opens for attributes only.
    static constexpr int32_t kRead = 1;          // others may read
    static constexpr int32_t kWrite = 2;         // shared with nobody
    static constexpr int32_t kReadWrite = 3;     // shared with nobody
    static constexpr int32_t kReadShared = 4;    // as kRead
    static constexpr int32_t kReadWriteReplaceable = 5;  // as kReadWrite, but the file may be renamed over
    // Attribute flags.
    static constexpr uint32_t kHidden = 0x01;
    static constexpr uint32_t kReadOnly = 0x02;
    static constexpr uint32_t kRandomAccess = 0x04;
    static constexpr uint32_t kDeleteOnClose = 0x08;
    // Flush before closing; only with write access and without kDeleteOnClose.
    static constexpr uint32_t kFlushOnClose = 0x10;

    // An existing file is opened at position 0 with its content in place. A refusal throws
    // ZTFileException 103 with the path.
    ZTFileHandle(const ZTString& path, int32_t creationMode, int32_t accessMode, uint32_t attributeFlags);
    virtual ~ZTFileHandle();
    ZTFileHandle(const ZTFileHandle&) = delete;
    ZTFileHandle& operator=(const ZTFileHandle&) = delete;

    // Bytes moved; 0 for a count that is not positive, at the end of the file, or on failure.
    int32_t Write(const void* bytes, int32_t count);
    int32_t Read(void* buffer, int32_t count);
    // Origin 0 from the start, 2 from the end, any other from the current position.
    bool Seek(int64_t offset, int32_t origin);
    // 0 when it cannot be read.
    uint64_t GetPosition() const;
    // Moves the end of the file; the position stays, even past the new end.
    bool SetSize(int64_t size);
    uint64_t GetSize() const;
    // Flushes (with kFlushOnClose) and closes now, where a writer can still learn that the content did
    // not reach the disk; false then. Transfers fail from here on; the destructor closes quietly.
    bool Close();

    const ZTString& GetPath() const noexcept { return m_path; }

private:
    struct SPlatformFile;
    bool IsOpen() const noexcept;

    std::unique_ptr<SPlatformFile> m_file;
    ZTString m_path;
    // Kept as the file was opened with; nothing reads them back yet.
    [[maybe_unused]] int32_t m_creationMode;
    [[maybe_unused]] int32_t m_accessMode;
    [[maybe_unused]] uint32_t m_attributeFlags;
};

class ZTData;

// The whole content of an open file, read from its start; the position ends after it. A file larger than
// limit bytes (at most 2^31 - 1, what one ZTData holds), or one that gives fewer bytes than its size:
// ZTFileException 100 with the path.
void ReadFileContent(ZTData& out, ZTFileHandle& file, int64_t limit = INT32_MAX);
// The same for a path, opened for reading beside other readers; a refused open: ZTFileException 103.
void ReadFileContent(ZTData& out, const ZTString& path, int64_t limit = INT32_MAX);

// The product version string of an executable's version resource; false (out unchanged) when it has no
// version resource, no translation table or no product version.
bool GetFileProductVersion(ZTString& out, const ZTString& path);

} // namespace Zantor
