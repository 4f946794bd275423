/*
 * Stores the bytes of collectors in locked files on disk and manages the byte ranges inside them.
 * Reserve gives a collector a range, Write and Read move its bytes through the segment that range
 * names, and Release returns the range to the segment's free set. AcquireSegment looks for room in
 * a free range, then by growing a segment, then by making a new one in a base folder. These
 * operations share one lock and call each other while holding it, so it must be re-entrant. Each
 * segment's file lock lets RemoveStaleSwapFiles tell leftovers from files in use.
 */
#include "framework/raster/ZTSwapFile.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/raster/ZTSwapMemoryBlockCollector.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

namespace Zantor {
namespace {

// The framework's swap folder name, the same in every process of the family.
constexpr char kFrameworkSwapFolder[] = "e3b7c2a1f0-5d4e-4c8b-9a71-2f6d0b8e4c";
// Must stay in upper case: IsSegmentName raises the letters of a file name before comparing them
// with this.
constexpr char kSegmentTitle[] = "SWP";

[[noreturn]] void ThrowFile(int16_t code, const std::string& path) {
    throw ZTFileException(code, "", 0, "", ZTString(w32c::Utf8ToUtf16(path)));
}

bool IsPlainName(const std::string& name) {
    // Rejecting separators and the dot names keeps the result a direct child of its parent folder.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// Opens (making it when missing) a private folder below an open folder: ours, 0700, not a link.
int OpenPrivateFolder(int parent, const std::string& name, const std::string& path) {
    // An existing folder is accepted here and judged below, after it has been opened.
    if (mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) ThrowFile(200, path);
    const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) ThrowFile(200, path);
    struct stat st;
    // The checks use the open descriptor, so they apply to the very folder that is returned even
    // if the name is changed meanwhile. Mode 0755 leaves 055 after the mask and is tightened to
    // 0700; a folder of another user is refused. The caller closes the returned descriptor.
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        ((st.st_mode & 0077) != 0 && fchmod(fd, 0700) != 0)) {
        close(fd);
        ThrowFile(200, path);
    }
    return fd;
}

// "SWP_" + a hexadecimal number, letters of either case.
bool IsSegmentName(const std::string& name) {
    const std::string prefix = std::string(kSegmentTitle) + "_";
    if (name.size() <= prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != prefix[i]) return false;
    }
    size_t i = prefix.size();
    // A sign may precede the digits but cannot stand alone: "swp_1f" and "SWP_-A" pass, "SWP_" and
    // "SWP_+" do not.
    if (name[i] == '+' || name[i] == '-') ++i;
    if (i == name.size()) return false;
    uint64_t value = 0;
    for (; i < name.size(); ++i) {
        const char c = name[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        // Tested before multiplying, so the value cannot pass INT64_MAX; a longer number makes the
        // name foreign, and the file is left alone.
        if (value > (uint64_t(INT64_MAX) - uint64_t(digit)) / 16) return false;
        value = value * 16 + uint64_t(digit);
    }
    return true;
}

// Tells whether the path still names the open file. Another process may have removed or replaced
// the name between the open and the lock, and unlinking by path would then hit a different file.
bool SameFile(const std::string& path, int fd) {
    struct stat byPath, byFd;
    return lstat(path.c_str(), &byPath) == 0 && fstat(fd, &byFd) == 0 && S_ISREG(byPath.st_mode) &&
           byPath.st_dev == byFd.st_dev && byPath.st_ino == byFd.st_ino;
}

// Start and length stay zero, which covers the whole file however far it grows. The lock belongs
// to the open file description, so a second open of the same file conflicts even within this
// process, and closing that second descriptor does not release the first one's lock. The call
// fails at once instead of waiting.
bool LockWhole(int fd) {
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// The first free segment name in the folder, created; a name taken meanwhile by another process moves on.
std::shared_ptr<ZTSwapFileSegment> MakeUniqueSegment(const std::string& folder) {
    for (uint32_t n = 0, raced = 0; n < 0x1000000u; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "%s_%X", kSegmentTitle, n);
        const std::string path = folder + "/" + name;
        struct stat st;
        // lstat also counts a dangling link as a taken name.
        if (lstat(path.c_str(), &st) == 0) continue;
        try {
            return std::make_shared<ZTSwapFileSegment>(path);
        } catch (const ZTFileException&) {
            // If the name is still absent, the failure was not a lost race and trying further
            // names would not help. If it now exists, another process took it, and the search
            // moves on for up to 64 such losses.
            if (lstat(path.c_str(), &st) != 0 || ++raced > 64) throw;
        }
    }
    ThrowFile(200, folder);
}

// Free bytes available to the user on the volume of a Unix path; 0 when unknown.
int64_t FreeBytesOnVolume(const std::string& path) {
    struct statvfs st;
    // Answering 0 makes AcquireSegment treat a volume it cannot query as a full one.
    if (statvfs(path.c_str(), &st) != 0) return 0;
    return int64_t(st.f_bavail) * int64_t(st.f_frsize);
}

} // namespace

// Gives the smallest multiple of unit not below a non-negative value: 8193 with unit 8192 becomes
// 16384, while 8192 stays. A unit of zero or less leaves the value unchanged.
int64_t RoundUpToMultiple(int64_t value, int32_t unit) {
    if (unit <= 0) return value;
    return (value + unit - 1) / unit * unit;
}

// Answers the application's folder below the base, creating the two lower levels when missing. The
// base itself must exist: code 303 reports trouble with it, code 200 a bad name or an unusable
// lower folder.
std::string GetSwapFolderPath(const ZTString& baseFolder, const ZTString& name) {
    const std::string base = w32c::ToUnixPath(baseFolder.GetView(), false);
    struct stat st;
    if (base.empty() || stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        ThrowFile(303, w32c::Utf16ToUtf8(baseFolder.GetView()));
    const std::string appName = w32c::Utf16ToUtf8(name.GetView());
    const std::string middle = base + "/" + kFrameworkSwapFolder;
    const std::string path = middle + "/" + appName;
    if (!IsPlainName(appName)) ThrowFile(200, path);
    const int baseFd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0) ThrowFile(303, base);
    int middleFd = -1;
    try {
        // Each level is opened relative to the descriptor of the one above, so the application
        // folder is made inside the folder that was just checked.
        middleFd = OpenPrivateFolder(baseFd, kFrameworkSwapFolder, middle);
        close(OpenPrivateFolder(middleFd, appName, path));
    } catch (...) {
        if (middleFd >= 0) close(middleFd);
        close(baseFd);
        throw;
    }
    close(middleFd);
    close(baseFd);
    return path;
}

ZTSwapFolderList GetDefaultSwapFolders() {
    ZTString root;
    GetSpecialFolderPath(root, kSpecialFolderSystemDrive);
    return std::make_shared<std::vector<ZTString>>(std::vector<ZTString>{root});
}

void RemoveStaleSwapFiles(const ZTSwapFolderList& baseFolders, const ZTString& applicationGuid) {
    if (!baseFolders) return;
    for (const ZTString& base : *baseFolders) {
        std::string folder;
        try {
            // This creates the folder when it is missing; a base that cannot be used is passed
            // over so the others still get cleaned.
            folder = GetSwapFolderPath(base, applicationGuid);
        } catch (const ZTException&) {
            continue;
        }
        DIR* dir = opendir(folder.c_str());
        if (!dir) continue;
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || !IsSegmentName(name)) continue;
            const std::string path = folder + "/" + name;
            // Write access is needed for the exclusive lock. The other flags refuse links and keep
            // an odd entry, such as a device, from blocking the open or becoming the controlling
            // terminal.
            const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat st;
            // A segment whose lock cannot be taken belongs to a running process.
            if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && LockWhole(fd) && SameFile(path, fd))
                unlink(path.c_str());
            // Closing also drops the lock taken for the test.
            close(fd);
        }
        closedir(dir);
    }
}

// ---- handle ----

ZTSwapMemoryMappedFileHandle::ZTSwapMemoryMappedFileHandle(int fd) : m_fd(fd) {}

ZTSwapMemoryMappedFileHandle::~ZTSwapMemoryMappedFileHandle() {
    if (m_fd >= 0) close(m_fd);
}

// Fills the whole length or fails. A short transfer continues where it stopped: if 1000000 of
// 1310720 bytes arrive, the next call asks for 310720 at the advanced position. Reaching the end
// of the file early counts as failure, and the buffer may then be partly filled.
bool ZTSwapMemoryMappedFileHandle::ReadAt(void* buffer, int64_t position, int64_t length) {
    if (position < 0 || length < 0) return false;
    auto* to = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        const ssize_t n = pread(m_fd, to, size_t(length), off_t(position));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        to += n;
        position += n;
        length -= n;
    }
    return true;
}

// Like ReadAt, repeats short and interrupted transfers until all is written; on failure, part of
// the range may already be overwritten.
bool ZTSwapMemoryMappedFileHandle::WriteAt(const void* buffer, int64_t position, int64_t length) {
    if (position < 0 || length < 0) return false;
    const auto* from = static_cast<const uint8_t*>(buffer);
    while (length > 0) {
        const ssize_t n = pwrite(m_fd, from, size_t(length), off_t(position));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        from += n;
        position += n;
        length -= n;
    }
    return true;
}

bool ZTSwapMemoryMappedFileHandle::SetSize(int64_t size) {
    if (size < 0) return false;
    const int64_t current = GetSize();
    if (current < 0) return false;
    if (size > current) {
        // Growth allocates real disk blocks, so a full volume shows up here and not in a later
        // write. Only a file system without this operation falls through to ftruncate, which sets
        // the length without that reservation.
        const int rc = fallocate(m_fd, 0, off_t(current), off_t(size - current));
        if (rc == 0) return true;
        if (errno != EOPNOTSUPP && errno != ENOSYS) return false;
    }
    return ftruncate(m_fd, off_t(size)) == 0;
}

int64_t ZTSwapMemoryMappedFileHandle::GetSize() const {
    struct stat st;
    return fstat(m_fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

// ---- segment ----

ZTSwapFileSegment::ZTSwapFileSegment(const std::string& path) : m_path(path) {
    // O_EXCL makes an existing name fail, so a segment never adopts a file it did not create.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) ThrowFile(103, path);
    struct stat st;
    if (!LockWhole(fd) || fstat(fd, &st) != 0) {
        unlink(path.c_str());
        close(fd);
        ThrowFile(103, path);
    }
    // Device and inode identify the file from now on; FileIsOurs compares them with whatever the
    // path names later.
    m_device = uint64_t(st.st_dev);
    m_inode = uint64_t(st.st_ino);
    m_size = int64_t(st.st_size);
    m_handle = std::make_shared<ZTSwapMemoryMappedFileHandle>(fd);
    Open();
}

ZTSwapFileSegment::~ZTSwapFileSegment() {
    // If the name now belongs to another file, neither the truncation nor the unlink is done.
    const bool ours = FileIsOurs();
    if (ours && m_handle) {
        m_handle->SetSize(0);
        m_size = m_handle->GetSize();
    }
    // The lock goes with the descriptor; the name is removed first so that no clean-up can see it unlocked.
    if (ours) unlink(m_path.c_str());
    m_handle.reset();
    m_free.clear();
}

bool ZTSwapFileSegment::FileIsOurs() const {
    struct stat st;
    return lstat(m_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_dev) == m_device &&
           uint64_t(st.st_ino) == m_inode;
}

// The descriptor made at creation stays open for the segment's life, holding the lock; there is nothing
// to reopen.
void ZTSwapFileSegment::Open() {}

// Once the file is found shorter than the recorded size, the segment stays damaged for good, even
// if the file grows again. A failed size query answers -1 and counts as damage too.
bool ZTSwapFileSegment::CheckSize() {
    if (!m_damaged && (!m_handle || m_handle->GetSize() < m_size)) m_damaged = true;
    return !m_damaged;
}

bool ZTSwapFileSegment::Grow(int64_t piece, int32_t count) {
    if (!FileIsOurs() || !CheckSize() || piece < 0 || count < 0) {
        Open();
        return false;
    }
    const int64_t oldSize = m_size;
    if (!m_handle->SetSize(oldSize + piece * count)) {
        Open();
        return false;
    }
    m_size = m_handle->GetSize();
    // The new pieces start at the old end and AddFreeRange joins adjacent ones, so several pieces
    // can become one long range.
    for (int32_t i = 0; i < count; ++i) AddFreeRange(oldSize + i * piece, piece);
    Open();
    return true;
}

// Keeps the free set free of adjacent pairs, relying on its order by offset. With {0, 8192} and
// {16384, 8192} free, adding {8192, 8192} first joins the left one to {0, 16384}, then the right
// one to {0, 24576}. A range already present changes nothing.
void ZTSwapFileSegment::AddFreeRange(int64_t offset, int64_t length) {
    if (length <= 0) return;
    auto [it, inserted] = m_free.insert(SRange{offset, length});
    if (!inserted) return;
    if (it != m_free.begin()) {
        auto before = std::prev(it);
        if (before->offset + before->length == it->offset) {
            SRange merged{before->offset, before->length + it->length};
            m_free.erase(before);
            m_free.erase(it);
            it = m_free.insert(merged).first;
        }
    }
    auto after = std::next(it);
    if (after != m_free.end() && it->offset + it->length == after->offset) {
        SRange merged{it->offset, it->length + after->length};
        m_free.erase(after);
        m_free.erase(it);
        m_free.insert(merged);
    }
}

bool ZTSwapFileSegment::HasFreeRange(int64_t length) const {
    if (m_damaged) return false;
    for (const SRange& range : m_free) {
        if (range.length >= length) return true;
    }
    return false;
}

// First fit: the collector gets the front of the first range long enough, and the rest stays free.
// Taking 1310720 from {0, 335544320} leaves {1310720, 334233600}. When nothing fits, the collector
// is left without a location, which Reserve checks for.
void ZTSwapFileSegment::Place(ZTSwapMemoryBlockCollector& collector, int64_t size) {
    for (auto it = m_free.begin(); it != m_free.end(); ++it) {
        if (it->length < size) continue;
        SSwapFileLocation location;
        location.segmentId = m_id;
        location.offset = it->offset;
        location.length = size;
        collector.SetFileSegment(location);
        // Copied because erasing the element invalidates the iterator.
        const SRange taken = *it;
        m_free.erase(it);
        if (taken.length > size) m_free.insert(SRange{taken.offset + size, taken.length - size});
        return;
    }
}

// ---- swap file ----

std::shared_ptr<ZTSwapFile> ZTSwapFile::Create(const ZTSwapFolderList& baseFolders, int32_t unit, int64_t initialSize,
                                               int64_t maximumSize, const ZTString& applicationGuid) {
    auto file = std::make_shared<ZTSwapFile>(baseFolders, unit, initialSize, maximumSize, applicationGuid);
    // A swap file that gets no first segment is dropped and an empty pointer answered.
    if (!file->AcquireSegment(file->m_initialSize)) return {};
    return file;
}

ZTSwapFile::ZTSwapFile(const ZTSwapFolderList& baseFolders, int32_t unit, int64_t initialSize, int64_t maximumSize,
                       const ZTString& applicationGuid)
    : m_baseFolders(baseFolders), m_applicationGuid(applicationGuid) {
    m_unit = int32_t(RoundUpToMultiple(unit, 8192));
    m_initialSize = RoundUpToMultiple(RoundUpToMultiple(initialSize, 8192), m_unit);
    m_maximumSize = RoundUpToMultiple(RoundUpToMultiple(maximumSize, 8192), m_unit);
    // The maximum must not be exceeded by rounding, so it ends as a multiple of the unit at or
    // below the request. With unit 1310720, a request of 3000000 rounds up to 3932160 and is then
    // cut to 2621440.
    if (maximumSize < m_maximumSize) m_maximumSize -= m_unit;
    m_initialSize = std::min(m_initialSize, m_maximumSize);
}

ZTSwapFile::~ZTSwapFile() = default;

std::map<int32_t, std::shared_ptr<ZTSwapFileSegment>> ZTSwapFile::GetSegments() {
    ZTAutoCriticalSection hold(m_lock);
    // Answers a copy of the map; the segments in it are shared, and the lock no longer covers them
    // once this returns.
    return m_segments;
}

std::shared_ptr<ZTSwapFileSegment> ZTSwapFile::AcquireSegment(int64_t size) {
    ZTAutoCriticalSection hold(m_lock);
    size = RoundUpToMultiple(size, m_unit);
    for (auto& [id, segment] : m_segments) {
        if (segment->CheckSize() && segment->HasFreeRange(size)) return segment;
    }
    // Growing by 256 times the request lets later collectors find free ranges without extending
    // the file each time; a request of 1310720 adds 335544320 bytes.
    const int64_t piece = 256 * size;
    for (auto& [id, segment] : m_segments) {
        if (segment->GetSize() + piece > m_maximumSize) continue;
        if (FreeBytesOnVolume(segment->GetPath()) <= kSpareVolumeBytes) continue;
        if (segment->Grow(piece, 1)) return segment;
    }
    const int64_t want = std::max(m_initialSize, size);
    if (!m_baseFolders) return {};
    for (const ZTString& base : *m_baseFolders) {
        const std::string baseUnix = w32c::ToUnixPath(base.GetView(), false);
        if (baseUnix.empty() || FreeBytesOnVolume(baseUnix) <= want + kSpareVolumeBytes) continue;
        std::string folder;
        try {
            folder = GetSwapFolderPath(base, m_applicationGuid);
        } catch (const ZTException&) {
            continue;
        }
        std::shared_ptr<ZTSwapFileSegment> segment = MakeUniqueSegment(folder);
        if (!segment->Grow(want, 1)) continue;
        // The segment joins the map only after it has grown; one that could not grow is destroyed,
        // which removes its file.
        segment->SetId(++m_lastSegmentId);
        m_segments[segment->GetId()] = segment;
        return segment;
    }
    return {};
}

void ZTSwapFile::Reserve(ZTSwapMemoryBlockCollector& collector) {
    ZTAutoCriticalSection hold(m_lock);
    // A collector keeps the range it has, so repeated calls are harmless.
    if (collector.HasFileSegment()) return;
    const int64_t size = collector.GetByteSize();
    std::shared_ptr<ZTSwapFileSegment> segment = AcquireSegment(size);
    if (segment) segment->Place(collector, size);
    // Without a range the collector's pixels could never be written out.
    if (!collector.HasFileSegment()) throw ZTAllocException(500, "", 0, "", size);
}

void ZTSwapFile::Release(ZTSwapMemoryBlockCollector& collector) {
    ZTAutoCriticalSection hold(m_lock);
    // A locked collector keeps its range; the caller gets no sign that nothing was released.
    if (collector.IsLocked()) return;
    auto it = m_segments.find(collector.GetFileSegment().segmentId);
    if (it == m_segments.end()) return;
    // The location is taken out of the collector before the range becomes free, so no two
    // collectors name the same range.
    const SSwapFileLocation location = collector.TakeFileSegment();
    it->second->AddFreeRange(location.offset, location.length);
}

void ZTSwapFile::Write(ZTSwapMemoryBlockCollector& collector) {
    ZTAutoCriticalSection hold(m_lock);
    if (!collector.HasFileSegment()) return;
    auto it = m_segments.find(collector.GetFileSegment().segmentId);
    if (it == m_segments.end()) return;
    if (!it->second->CheckSize()) {
        // What the cut file held is gone: every slot with content goes to a new range.
        collector.TakeFileSegment();
        // The old location had to be taken away first, since Reserve returns early for a collector
        // that has one. The old range is not returned to the damaged segment, which hands out no
        // more ranges anyway.
        collector.MarkContentDirty();
        try {
            Reserve(collector);
        } catch (const ZTAllocException&) {
            throw ZTAllocException(101, __FILE__, __LINE__, "no range outside a damaged segment", collector.GetByteSize());
        }
        // The new range may lie in another segment, so the lookup is repeated. Reserve throws when
        // it finds no range, so the entry exists here.
        it = m_segments.find(collector.GetFileSegment().segmentId);
    }
    if (!collector.WriteOut(*it->second->GetHandle()))
        throw ZTAllocException(101, "", 0, "", collector.GetByteSize());
}

void ZTSwapFile::Read(ZTSwapMemoryBlockCollector& collector) {
    ZTAutoCriticalSection hold(m_lock);
    if (!collector.HasFileSegment()) return;
    auto it = m_segments.find(collector.GetFileSegment().segmentId);
    if (it == m_segments.end()) return;
    // Unlike Write, which can move content still in memory to a new range, a read has no other
    // source for the lost bytes and must fail.
    if (!it->second->CheckSize())
        throw ZTAllocException(100, __FILE__, __LINE__, "swap segment cut short", collector.GetByteSize());
    if (!collector.ReadIn(*it->second->GetHandle()))
        throw ZTAllocException(100, "", 0, "", collector.GetByteSize());
}

} // namespace Zantor
