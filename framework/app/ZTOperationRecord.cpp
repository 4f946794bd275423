#include "framework/app/ZTOperationRecord.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "win32compat/kernel/LockFiles.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor {

namespace {

// One page: a write of it is never cut part way by a kill, and a power cut leaves a block whole.
constexpr size_t kBlockSize = 4096;
constexpr std::string_view kMark = "Quilvane operation record ";
// The first block of a record whose state stands in an area behind it: this, the area and the state's length.
constexpr std::string_view kSpillMark = "\x1fspilled ";
constexpr int kSpillAreas = 2;
constexpr size_t kSpillAreaBytes = ZTOperationRecord::kStateLimit;
constexpr size_t kLongestRecordBytes = kBlockSize + kSpillAreas * kSpillAreaBytes;

off_t SpillAreaOffset(int area) { return off_t(kBlockSize + size_t(area) * kSpillAreaBytes); }

// The state a readable first block names, read from its area when it stands in one; false when the block names
// no whole state.
bool ReadSpilledState(int fd, std::string_view named, std::string& state, int& area) {
    area = -1;
    if (named.substr(0, kSpillMark.size()) != kSpillMark) {
        state = std::string(named);
        return true;
    }
    const std::string_view rest = named.substr(kSpillMark.size());
    int slot = -1;
    size_t length = 0;
    const char* end = rest.data() + rest.size();
    auto parsed = std::from_chars(rest.data(), end, slot);
    if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != ' ' || slot < 0 || slot >= kSpillAreas)
        return false;
    parsed = std::from_chars(parsed.ptr + 1, end, length);
    if (parsed.ec != std::errc() || parsed.ptr + 1 != end || *parsed.ptr != '\n' || length > kSpillAreaBytes)
        return false;
    state.assign(length, '\0');
    if (pread(fd, state.data(), length, SpillAreaOffset(slot)) != ssize_t(length)) return false;
    if (state.find('\0') != std::string::npos || (length > 0 && state.back() != '\n')) return false;
    area = slot;
    return true;
}

std::atomic<void (*)(std::string_view)> g_stepHook{nullptr};
std::atomic<bool> g_noNamelessFiles{false};

void StepPoint(std::string_view kind) {
    if (auto hook = g_stepHook.load()) hook(kind);
}

std::string HostPath(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), true); }

std::string Heading(std::string_view kind) {
    std::string out(kMark);
    out += kind;
    out += '\n';
    return out;
}

} // namespace

ZTOperationRecord::ZTOperationRecord(const ZTString& path, int fd, std::string kind, std::string state, int spillArea)
    : m_path(path), m_fd(fd), m_kind(std::move(kind)), m_state(std::move(state)), m_spillArea(spillArea) {}

ZTOperationRecord::ZTOperationRecord(const ZTString& path, std::string_view kind, std::string_view state)
    : m_path(path), m_kind(kind) {
    const std::string host = HostPath(path);
    if (host.empty()) throw ZTFileException(103, __FILE__, __LINE__, "no place for the operation's record", path);
    // Made whole as a file without a name and only then linked in place (exclusively), so that an empty file
    // at a record's place is never one of ours but a user's.
    if (MadeWhole(host, state)) return;
    m_fd = MakeInPlace(host);
    // A record of this operation killed before its first state was written names nothing: it goes.
    if (m_fd < 0 && errno == EEXIST && IsUnwrittenLeft(path, kind)) m_fd = MakeInPlace(host);
    if (m_fd < 0) throw ZTFileException(103, __FILE__, __LINE__, "the operation's record cannot be made", path);
    // Until its first state is in, only this mark tells the record from a user's file of its name. Marked before
    // it is locked, so that a sweeper of another process that takes it first removes it as one killed before its
    // first state, rather than leaving an empty file in the operation's way.
    (void)w32c::MarkOwnFile(m_fd);
    StepPoint(m_kind);
    struct stat held, named;
    if (flock(m_fd, LOCK_EX | LOCK_NB) != 0 || fstat(m_fd, &held) != 0 || held.st_nlink == 0 ||
        lstat(host.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
        close(m_fd);
        m_fd = -1;
        throw ZTFileException(103, __FILE__, __LINE__, "the operation's record was taken", path);
    }
    try {
        Write(state);
    } catch (const ZTFileException&) {
        unlink(host.c_str());
        close(m_fd);
        m_fd = -1;
        throw;
    }
}

int ZTOperationRecord::MakeInPlace(const std::string& host) {
    return open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
}

bool ZTOperationRecord::IsUnwrittenLeft(const ZTString& path, std::string_view kind) {
    std::unique_ptr<ZTOperationRecord> left;
    return TakeLeft(left, path, kind) == Left::kNone;
}

bool ZTOperationRecord::MadeWhole(const std::string& host, std::string_view state) {
    const size_t slash = host.rfind('/');
    if (slash == std::string::npos) return false;
    const std::string folder = slash == 0 ? std::string("/") : host.substr(0, slash);
    const int fd = g_noNamelessFiles.load() ? -1 : open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // A file system without nameless files: the record is made at its place.
    if (fd < 0) return false;
    m_fd = fd;
    try {
        if (flock(m_fd, LOCK_EX | LOCK_NB) != 0)
            throw ZTFileException(103, __FILE__, __LINE__, "the operation's record cannot be locked", m_path);
        Write(state);
    } catch (const ZTFileException&) {
        close(m_fd);
        m_fd = -1;
        throw;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, host.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST && IsUnwrittenLeft(m_path, m_kind) &&
        linkat(AT_FDCWD, self.c_str(), AT_FDCWD, host.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    const int error = errno;
    close(m_fd);
    m_fd = -1;
    if (error == EEXIST) throw ZTFileException(103, __FILE__, __LINE__, "the operation's record cannot be made", m_path);
    // No /proc to link through: made at its place instead.
    return false;
}

ZTOperationRecord::~ZTOperationRecord() {
    if (m_fd >= 0) close(m_fd);
}

ZTOperationRecord::Left ZTOperationRecord::TakeLeft(std::unique_ptr<ZTOperationRecord>& out, const ZTString& path,
                                                    std::string_view kind) {
    out.reset();
    const std::string host = HostPath(path);
    struct stat seen;
    if (host.empty() || lstat(host.c_str(), &seen) != 0) return Left::kNone;
    if (!S_ISREG(seen.st_mode)) return Left::kForeign;
    const int fd = open(host.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? Left::kNone : Left::kForeign;
    struct stat held;
    if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != geteuid() ||
        held.st_size > off_t(kLongestRecordBytes)) {
        close(fd);
        return Left::kForeign;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return Left::kHeld;
    }
    // The owner let go meanwhile: what was locked must still be the file at the record's place.
    struct stat now;
    if (fstat(fd, &held) != 0 || held.st_nlink == 0 || lstat(host.c_str(), &now) != 0 || now.st_ino != held.st_ino ||
        now.st_dev != held.st_dev) {
        close(fd);
        return Left::kNone;
    }
    std::string block(kBlockSize, '\0');
    const ssize_t got = pread(fd, block.data(), block.size(), 0);
    if (got < 0) {
        close(fd);
        return Left::kForeign;
    }
    block.resize(size_t(got));
    block.resize(std::strlen(block.c_str()));
    const std::string heading = Heading(kind);
    // Every write is one whole block of lines: a file cut short, or a state whose last line was cut, is no
    // record to act on.
    const bool readable = got == ssize_t(kBlockSize) && block.compare(0, heading.size(), heading) == 0 &&
                          (block.size() == heading.size() || block.back() == '\n');
    // Every first state fills a whole block under some kind's heading: short of that, ours was made at its place
    // and killed before its first state was in, and names nothing done.
    const bool unwritten = got < ssize_t(kBlockSize) || block.compare(0, kMark.size(), kMark) != 0;
    if (unwritten && w32c::BearsOwnMark(fd)) {
        const bool removed = unlink(host.c_str()) == 0 || errno == ENOENT;
        close(fd);
        return removed ? Left::kNone : Left::kForeign;
    }
    std::string state;
    int spillArea = -1;
    // An empty file of no mark is left for the caller, which takes it for a user's.
    const std::string_view named = std::string_view(block).substr(std::min(heading.size(), block.size()));
    if (got > 0 && (!readable || !ReadSpilledState(fd, named, state, spillArea))) {
        close(fd);
        return Left::kForeign;
    }
    out.reset(new ZTOperationRecord(path, fd, std::string(kind), std::move(state), spillArea));
    return Left::kTaken;
}

void ZTOperationRecord::Write(std::string_view state) {
    if (m_fd < 0) throw ZTFileException(104, __FILE__, __LINE__, "the operation's record was removed", m_path);
    if (state.size() > kStateLimit || state.find('\0') != std::string_view::npos ||
        state.substr(0, kSpillMark.size()) == kSpillMark)
        throw ZTFileException(104, __FILE__, __LINE__, "the operation's state does not fit its record", m_path);
    std::string block = Heading(m_kind);
    StepPoint(m_kind);
    int spillArea = -1;
    if (block.size() + state.size() <= kBlockSize) {
        block += state;
    } else {
        // Never over the area the first block names now: a kill while the state goes there leaves that one.
        spillArea = m_spillArea == 0 ? 1 : 0;
        if (pwrite(m_fd, state.data(), state.size(), SpillAreaOffset(spillArea)) != ssize_t(state.size()) ||
            fdatasync(m_fd) != 0)
            throw ZTFileException(104, __FILE__, __LINE__, "the operation's record cannot be written", m_path);
        block += kSpillMark;
        block += std::to_string(spillArea) + " " + std::to_string(state.size()) + "\n";
    }
    block.resize(kBlockSize, '\0');
    if (pwrite(m_fd, block.data(), block.size(), 0) != ssize_t(block.size()) || fdatasync(m_fd) != 0)
        throw ZTFileException(104, __FILE__, __LINE__, "the operation's record cannot be written", m_path);
    m_state = std::string(state);
    m_spillArea = spillArea;
    StepPoint(m_kind);
}

std::string ZTOperationRecord::GetValue(std::string_view key) const {
    const std::string wanted = std::string(key) + "=";
    for (size_t at = 0; at < m_state.size();) {
        size_t end = m_state.find('\n', at);
        if (end == std::string::npos) end = m_state.size();
        if (m_state.compare(at, wanted.size(), wanted) == 0) return m_state.substr(at + wanted.size(), end - at - wanted.size());
        at = end + 1;
    }
    return std::string();
}

void ZTOperationRecord::Remove() {
    if (m_fd < 0) return;
    const std::string host = HostPath(m_path);
    if (host.empty() || (unlink(host.c_str()) != 0 && errno != ENOENT))
        throw ZTFileException(104, __FILE__, __LINE__, "the operation's record cannot be removed", m_path);
    close(m_fd);
    m_fd = -1;
}

void ZTOperationRecord::SetStepHookForTests(void (*hook)(std::string_view kind)) { g_stepHook.store(hook); }

void ZTOperationRecord::SetNoNamelessFilesForTests(bool on) { g_noNamelessFiles.store(on); }

std::string ZTOperationRecord::Line(std::string_view key, std::string_view value) {
    std::string out(key);
    out += '=';
    out += value;
    out += '\n';
    return out;
}

std::string ZTOperationRecord::PathText(const ZTString& path) {
    ZTData utf8;
    StringToUTF8(utf8, path);
    return std::string(reinterpret_cast<const char*>(utf8.GetBytes()), size_t(utf8.GetSize()));
}

ZTString ZTOperationRecord::PathFromText(std::string_view text) {
    ZTString out;
    UTF8ToString(out, text.data(), int32_t(text.size()));
    return out;
}

} // namespace Zantor
