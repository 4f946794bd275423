#pragma once
// Pieces shared by the file calls' implementation files; not for use outside the stand-in's file code.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/Paths.h"

namespace w32c {

class FileObject : public KernelObject {
public:
    ~FileObject() override;
    int fd = -1;
    std::string path;  // the Unix path it was opened by (delete-on-close removes it)
    dev_t dev = 0;
    ino_t ino = 0;
    bool isFolder = false;
    bool canRead = false;
    bool canWrite = false;
    bool canWriteAttributes = false;
    bool deleteOnClose = false;
};

// The file object of a handle; null with ERROR_INVALID_HANDLE when h is none.
std::shared_ptr<FileObject> FileOf(HANDLE h);

// Opens as CreateFileW does (last error set on failure); existed tells whether the file was there before.
std::shared_ptr<FileObject> OpenFile(std::u16string_view path, DWORD access, DWORD share, DWORD disposition,
                                     DWORD flagsAndAttributes, bool& existed);

// Share marks: byte-range read locks far beyond any data, one byte per access held and per share denied.
// Taking them fails with ERROR_SHARING_VIOLATION when another open conflicts.
bool TakeShareMarks(int fd, bool read, bool write, bool del, DWORD share);
// True when some open of the file (in any process) was made without FILE_SHARE_DELETE.
bool DeleteDeniedByOthers(const std::string& unixPath);

constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The attribute word and creation time kept for a file, by path or (fd >= 0) by open descriptor.
struct StoredInfo {
    bool hasAttributes = false;
    DWORD attributes = 0;
    bool hasCreation = false;
    uint64_t creation = 0;
};
StoredInfo ReadStoredInfo(const std::string& path, int fd, bool wantCreation);
bool WriteStoredAttributes(const std::string& path, int fd, DWORD attributes);
bool WriteStoredCreation(const std::string& path, int fd, uint64_t creation);
// Drops the side record entry of a file just deleted, by its status taken before (extended attributes
// go with the file).
void ForgetStoredInfo(const struct stat& st);

// Attributes as GetFileAttributesW reports them for a file with the given status.
DWORD AttributesOf(const std::string& path, int fd, const struct stat& st, bool isLink);
// The coarse clock the file system stamps with; read before a status that goes to StoredInfoOf.
struct timespec StatusClock();
// ReadStoredInfo for path by name, remembered for st's inode while its change time stands; before is the
// StatusClock taken before st was read.
StoredInfo StoredInfoOf(const std::string& path, const struct stat& st, const struct timespec& before, bool wantCreation);
// What StoredInfoOf remembers for st, without reading anything; false when nothing holds.
bool RememberedStoredInfo(const struct stat& st, bool wantCreation, StoredInfo& out);
// Drops everything StoredInfoOf remembers.
void ForgetRememberedStoredInfo();
DWORD AttributesFrom(const StoredInfo& stored, const struct stat& st, bool isLink);
// The creation time: as stored, else the birth time, else the older of the change and write times.
uint64_t CreationTimeOf(const std::string& path, int fd, const struct stat& st);
uint64_t CreationFrom(const StoredInfo& stored, const struct stat& st, bool hasBirth, const struct timespec& birth);
// A status and, where the file system keeps it, the birth time in one call (links not followed).
bool StatWithBirth(const std::string& path, struct stat& st, bool& hasBirth, struct timespec& birth);
// The same for a name in an open folder: no walk of the folder's path.
bool StatWithBirthAt(int folderFd, const char* name, struct stat& st, bool& hasBirth, struct timespec& birth);
inline uint64_t FileTimeOf(const struct timespec& t) {
    return FileTimeFromUnixNs(int64_t(t.tv_sec) * 1000000000 + t.tv_nsec);
}

// The bytes a copy carries between two asks of its turn.
constexpr size_t kCopyBytesPerTurn = size_t(8) << 20;
// Copies an open file's bytes into another; false with the last error set (ERROR_DISK_FULL when full). turn,
// when given, is asked after each kCopyBytesPerTurn bytes: false stops the copy with ERROR_CANCELLED.
bool CopyBytes(int from, int to, const std::function<bool()>& turn = nullptr);
// Syncs the folder holding a path, so that a rename in it is durable.
void SyncParentFolder(const std::string& path);

} // namespace w32c
