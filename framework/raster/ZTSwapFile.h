#pragma once
// Swap files: run-time scratch storage into which collectors of block memory are written and from which
// they are read back. One swap file is one or more segment files "SWP_<hex>" in a per-user swap folder;
// nothing in a segment describes itself, so segments are worthless once their process ends.
//
// A live segment is held open with an exclusive open-file-description lock for its whole life; the
// start-up clean-up deletes only segments whose lock it can take, so it never removes a running
// process's file. Another program can still cut the file through its path: a segment whose file is
// shorter than the size it gave it is damaged for good, its reads fail and its collectors move to a new
// segment at their next write.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTSwapMemoryBlockCollector;

// Base folders (Windows paths), in the order they are tried.
using ZTSwapFolderList = std::shared_ptr<std::vector<ZTString>>;

// The open file of a segment. Transfers are positioned, so they need no shared file position.
class ZTSwapMemoryMappedFileHandle {
public:
    // Takes over an open descriptor.
    explicit ZTSwapMemoryMappedFileHandle(int fd);
    virtual ~ZTSwapMemoryMappedFileHandle();
    ZTSwapMemoryMappedFileHandle(const ZTSwapMemoryMappedFileHandle&) = delete;
    ZTSwapMemoryMappedFileHandle& operator=(const ZTSwapMemoryMappedFileHandle&) = delete;

    // True only when exactly length bytes moved at position.
    bool ReadAt(void* buffer, int64_t position, int64_t length);
    bool WriteAt(const void* buffer, int64_t position, int64_t length);
    // Space is allocated at once, so that a full volume fails here and not at a later write.
    bool SetSize(int64_t size);
    int64_t GetSize() const;
    int GetDescriptor() const { return m_fd; }

private:
    int m_fd;
};

class ZTSwapFileSegment {
public:
    struct SRange {
        int64_t offset = 0;
        int64_t length = 0;
        bool operator<(const SRange& other) const { return offset < other.offset; }
    };

    // Creates the file at path (a Unix path; it must not exist), 0600, without following links, and
    // locks it. Failure throws ZTFileException 103.
    explicit ZTSwapFileSegment(const std::string& path);
    // Truncates and deletes the file (only when the path still names it).
    virtual ~ZTSwapFileSegment();
    ZTSwapFileSegment(const ZTSwapFileSegment&) = delete;
    ZTSwapFileSegment& operator=(const ZTSwapFileSegment&) = delete;

    void Open();
    // Lengthens the file by count pieces, each becoming a free range; false when the file is gone, cut or
    // the volume refuses the size.
    bool Grow(int64_t piece, int32_t count);
    // Whether the file still has the size the segment gave it; a shorter one marks the segment damaged.
    bool CheckSize();
    bool IsDamaged() const { return m_damaged; }
    void AddFreeRange(int64_t offset, int64_t length);
    // False for a damaged segment, which takes no new ranges.
    bool HasFreeRange(int64_t length) const;
    // First fit in address order; nothing when no range is long enough.
    void Place(ZTSwapMemoryBlockCollector& collector, int64_t size);

    const std::string& GetPath() const { return m_path; }
    int64_t GetSize() const { return m_size; }
    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    const std::set<SRange>& GetFreeRanges() const { return m_free; }
    const std::shared_ptr<ZTSwapMemoryMappedFileHandle>& GetHandle() const { return m_handle; }

private:
    bool FileIsOurs() const;

    std::string m_path;
    int64_t m_size = 0;
    std::set<SRange> m_free;
    int32_t m_id = 0;
    std::shared_ptr<ZTSwapMemoryMappedFileHandle> m_handle;
    uint64_t m_device = 0;
    uint64_t m_inode = 0;
    bool m_damaged = false;
};

class ZTSwapFile {
public:
    static constexpr int64_t kSpareVolumeBytes = 67108864;  // free space a volume must keep

    // Empty when not even the first segment could be made.
    static std::shared_ptr<ZTSwapFile> Create(const ZTSwapFolderList& baseFolders, int32_t unit, int64_t initialSize,
                                              int64_t maximumSize, const ZTString& applicationGuid);
    ZTSwapFile(const ZTSwapFolderList& baseFolders, int32_t unit, int64_t initialSize, int64_t maximumSize,
               const ZTString& applicationGuid);
    virtual ~ZTSwapFile();
    ZTSwapFile(const ZTSwapFile&) = delete;
    ZTSwapFile& operator=(const ZTSwapFile&) = delete;

    // A segment that can hold a range of size bytes, or empty.
    std::shared_ptr<ZTSwapFileSegment> AcquireSegment(int64_t size);
    // Gives the collector a range; no room throws ZTAllocException 500.
    void Reserve(ZTSwapMemoryBlockCollector& collector);
    // Gives the collector's range back when none of its blocks is locked.
    void Release(ZTSwapMemoryBlockCollector& collector);
    // A short write throws ZTAllocException 101, a short read, a damaged segment or a slot that does not
    // read back as written 100 (with the collector's byte size). A collector of a damaged segment is
    // written whole into a new range.
    void Write(ZTSwapMemoryBlockCollector& collector);
    void Read(ZTSwapMemoryBlockCollector& collector);

    int32_t GetUnit() const { return m_unit; }
    int64_t GetInitialSize() const { return m_initialSize; }
    int64_t GetMaximumSize() const { return m_maximumSize; }
    // Copies of the segment map, for inspection.
    std::map<int32_t, std::shared_ptr<ZTSwapFileSegment>> GetSegments();

private:
    ZTCriticalSection m_lock;
    ZTSwapFolderList m_baseFolders;
    int32_t m_unit;
    int64_t m_initialSize;
    int64_t m_maximumSize;
    int32_t m_lastSegmentId = 0;
    std::map<int32_t, std::shared_ptr<ZTSwapFileSegment>> m_segments;
    ZTString m_applicationGuid;
};

// value rounded up to a multiple of unit (unit <= 0 leaves it).
int64_t RoundUpToMultiple(int64_t value, int32_t unit);

// base + "\" + the framework's swap folder name + "\" + name, created when missing, as a Unix path. The
// two folders are private (0700, ours, no links). A base that is not a usable folder throws
// ZTFileException 303; a file or a foreign or linked entry in the way throws 200.
std::string GetSwapFolderPath(const ZTString& baseFolder, const ZTString& name);
// The default base folders: the root of the Windows drive.
ZTSwapFolderList GetDefaultSwapFolders();
// Deletes the segment files that no running process holds, in every base folder's swap folder.
void RemoveStaleSwapFiles(const ZTSwapFolderList& baseFolders, const ZTString& applicationGuid);

} // namespace Zantor
