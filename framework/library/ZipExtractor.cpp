#include "framework/library/ZipExtractor.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZipServices.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/library/ZipWriter.h"
#include "win32compat/kernel/ForkSafeMutex.h"
#include "win32compat/kernel/LeadBytes.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Text.h"
#include "win32compat/kernel/Utf.h"

namespace Zantor {

namespace {

// Made before main, never at a first ask: a fork during that first making would leave its child the
// making half done, waited for there for good.
w32c::ForkSafeMutex gLimitsLock;
w32c::ForkSafeMutex& LimitsLock() { return gLimitsLock; }
SZipExtractLimits& Limits() {
    static SZipExtractLimits limits;
    return limits;
}

[[noreturn]] void Fail() { throw ZTException(1, "", 0, ""); }

std::atomic<void (*)(const char*)> gStepHook{nullptr};
// Before each call that changes the disk.
void DiskStep(const char* step) {
    if (auto hook = gStepHook.load()) hook(step);
}

// The Unix path behind a Windows path ("" when it names nothing here).
std::string UnixPathOf(const ZTString& path) {
    w32c::ResolvedPath resolved;
    if (!w32c::ResolvePath(path.GetView(), resolved)) return {};
    return resolved.unixPath;
}

bool IsLink(const std::string& unixPath) {
    struct stat st;
    return lstat(unixPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The path of a new segment must resolve below the destination and must not be a link.
bool IsSafeStep(const ZTString& path, const std::string& baseUnix) {
    const std::string unix = UnixPathOf(path);
    if (unix.empty() || baseUnix.empty()) return false;
    if (unix.size() <= baseUnix.size() || unix.compare(0, baseUnix.size(), baseUnix) != 0) return false;
    if (baseUnix.back() != '/' && unix[baseUnix.size()] != '/') return false;
    return !IsLink(unix);
}

// One character of the system's code page at bytes[at] and its length in bytes; 0 when the bytes there
// do not decode.
size_t DecodeCodePageCharacter(const std::string& bytes, size_t at, char16_t& out) {
    const BYTE lead = BYTE(bytes[at]);
    const size_t length = IsDBCSLeadByte(lead) && at + 1 < bytes.size() ? 2 : 1;
    char16_t units[2];
    const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data() + at, int(length), units, 2);
    if (n != 1) return 0;
    out = units[0];
    return length;
}

// The system's code page, as archivers without the UTF-8 flag wrote names. A byte that does not decode
// reads as its own character (Latin-1, what a Western archiver most likely meant; the C1 range, which no
// name should hold, in the private use area), so that two names differing there stay two names.
void DecodeCodePageName(ZTString& out, const std::string& bytes) {
    std::u16string text;
    for (size_t at = 0; at < bytes.size();) {
        char16_t unit = 0;
        if (const size_t taken = DecodeCodePageCharacter(bytes, at, unit)) {
            text.push_back(unit);
            at += taken;
            continue;
        }
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        text.push_back(byte >= 0xA0 || byte < 0x80 ? char16_t(byte) : char16_t(0xF700 + byte));
    }
    out = ZTString(std::u16string_view(text));
}

// Well-formed UTF-8, else the system's code page; false when neither applies or the text would leave its
// folder.
bool DecodeSegment(ZTString& out, const std::string& bytes) {
    try {
        if (IsValidUTF8(bytes.data(), int32_t(bytes.size()))) UTF8ToString(out, bytes.data(), int32_t(bytes.size()));
        else DecodeCodePageName(out, bytes);
    } catch (const ZTException&) {
        return false;
    }
    if (out.GetLength() == 0) return false;
    const std::u16string_view text = out.GetView();
    // Only dots and spaces: the path resolver trims such a last name away, leaving the folder itself.
    if (text.find_first_not_of(u". ") == std::u16string_view::npos) return false;
    for (char16_t c : text) {
        if (c == u'\\' || c == u':' || c == u'/' || c == 0) return false;
    }
    return true;
}

// What one extraction made, undone in reverse order when it fails: a file it replaced keeps its old
// content under a side name of the extraction's own beside it until the extraction ends, and is put back
// by the undo. The extraction's side record in the destination folder names every side file, kept old
// content, added file and folder made below the destination, so that what a killed extraction did is
// undone by the next one that reaches the folder.
struct MadePaths {
    std::vector<ZTString> folders;  // the destination and its parents, made before the record can be
    std::unique_ptr<ZTSideRecord> record;
    std::string stem;    // of the extraction's side names: "~" and 16 hexadecimal digits
    uint32_t sides = 0;  // side names given

    // The record, made in the destination folder at the first side file.
    ZTSideRecord& Record(int destination, const ZTString& destinationPath) {
        if (record) return *record;
        constexpr int kAttempts = 16;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            uint64_t random = 0;
            if (getrandom(&random, sizeof random, 0) != ssize_t(sizeof random)) break;
            char text[24];
            std::snprintf(text, sizeof text, "~%016llx", static_cast<unsigned long long>(random));
            auto made = std::make_unique<ZTSideRecord>();
            DiskStep("record");
            if (made->Create(destination, SideRecordName(text, 0))) {
                record = std::move(made);
                stem = text;
                NoteMadeChain(destination);
                return *record;
            }
            if (errno != EEXIST) break;
        }
        throw ZTFileException(103, __FILE__, __LINE__, "no side record", destinationPath);
    }
    std::string NextSideName() { return SideFileName(stem, sides++); }

    // The destination and the parents this extraction made, noted as "." and "..", "../.." upward: they
    // stand outside the record's reach, and the next extraction into the destination takes them for its own.
    void NoteMadeChain(int destination) {
        int at = dup(destination);
        std::string rel = ".";
        for (size_t level = 0; level < folders.size(); ++level) {
            struct stat st;
            DiskStep("note");
            if (at < 0 || fstat(at, &st) != 0 || !record->NoteFolder(rel, rel, &st, at)) {
                if (at >= 0) close(at);
                Fail();
            }
            rel = level == 0 ? std::string("..") : rel + "/..";
            const int up = openat(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(at);
            at = up;
        }
        if (at >= 0) close(at);
    }

    void Undo() noexcept {
        if (record) record->RollBack();
        for (auto f = folders.rbegin(); f != folders.rend(); ++f) {
            try {
                RemoveFolder(*f);
            } catch (const ZTException&) {
                // A folder something else was put in meanwhile stays.
            }
        }
    }
    // The extraction stands: the old contents kept for the undo go.
    void Commit() noexcept {
        DiskStep("commit");
        if (record) record->Finish();
    }
};

// Creates the folder and its missing parents, noting each one made; false when that fails.
bool EnsureFolderNoted(const ZTString& path, MadePaths* made) {
    try {
        std::vector<ZTString> missing;
        for (ZTString at(path); !PathExists(at);) {
            missing.push_back(at);
            ZTString parent;
            GetParentPath(parent, at);
            at = std::move(parent);
        }
        for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
            CreateFolderTree(*folder);
            if (made) made->folders.push_back(*folder);
        }
        return true;
    } catch (...) {
        return false;
    }
}

int MakeEntryPath(ZTString& path, std::string_view name, int32_t* isFolder, MadePaths* made);
// The decoded segments of an entry name; false when the name is refused, *unholdable (when given) true when
// for a reason of the disk (a segment too long, too deep) rather than a name that would leave its folder.
bool SplitEntryName(std::string_view name, std::vector<ZTString>& segments, bool* unholdable = nullptr);

// What the target file system holds: a name of at most this many bytes, a path of fewer than this many;
// and entries deeper than this many folders, which no package needs, fail the extraction as a cap.
constexpr size_t kMaxNameBytes = kLongestFileName;
constexpr size_t kMaxPathBytes = 4096;
constexpr size_t kMaxEntryDepth = 128;
// Side names tried for a second name of a replaced file's old content.
constexpr uint32_t kKeptNames = 64;

constexpr uint32_t kUnixHost = 3;
constexpr uint32_t kUnixTypeMask = 0170000;
constexpr uint32_t kUnixLink = 0120000;

struct ArchiveHandle {
    unzFile file = nullptr;
    ~ArchiveHandle() {
        if (file) unzClose(file);
    }
};

class EntryReader {
public:
    explicit EntryReader(unzFile file) : m_file(file) {}
    ~EntryReader() {
        if (m_open) unzCloseCurrentFile(m_file);
    }
    bool Open() {
        m_open = unzOpenCurrentFile(m_file) == UNZ_OK;
        return m_open;
    }
    int Close() {
        m_open = false;
        return unzCloseCurrentFile(m_file);
    }

private:
    unzFile m_file;
    bool m_open = false;
};

// An entry whose record marks its sizes 0xFFFFFFFF, which the library reads by those marks (past the
// entry's end): exactly as many packed bytes as its 64-bit field gives, read from where the library
// found them, and inflated here.
class PackedEntryReader {
public:
    PackedEntryReader(ZTFileStream& archive, int method, int64_t start, uint64_t packed)
        : m_archive(archive), m_method(method), m_at(start), m_left(packed) {}
    ~PackedEntryReader() {
        if (m_inflating) inflateEnd(&m_stream);
    }
    PackedEntryReader(const PackedEntryReader&) = delete;
    PackedEntryReader& operator=(const PackedEntryReader&) = delete;

    // False for a method the extraction does not read (stored and deflated only).
    bool Start() {
        if (m_method == 0) return true;
        if (m_method != Z_DEFLATED) return false;
        m_inflating = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
        return m_inflating;
    }
    // Up to size bytes of the entry's data: their count, 0 at its end, -1 when the data is damaged or short.
    int Read(uint8_t* out, unsigned size) {
        if (m_method == 0) {
            const unsigned n = unsigned(std::min<uint64_t>(size, m_left));
            return n == 0 ? 0 : Take(out, n) ? int(n) : -1;
        }
        m_stream.next_out = out;
        m_stream.avail_out = size;
        while (!m_ended && m_stream.avail_out == size) {
            if (m_stream.avail_in == 0 && m_left > 0) {
                const unsigned n = unsigned(std::min<uint64_t>(sizeof m_in, m_left));
                if (!Take(m_in, n)) return -1;
                m_stream.next_in = m_in;
                m_stream.avail_in = n;
            }
            const int z = inflate(&m_stream, Z_NO_FLUSH);
            if (z == Z_STREAM_END) m_ended = true;
            else if (z != Z_OK && !(z == Z_BUF_ERROR && m_stream.avail_in == 0 && m_left > 0)) return -1;
        }
        return int(size - m_stream.avail_out);
    }
    // Every packed byte read, and a deflated stream ended with the last of them.
    bool Whole() const { return m_left == 0 && (m_method == 0 || (m_ended && m_stream.avail_in == 0)); }

private:
    bool Take(uint8_t* out, unsigned n) {
        if (m_at < 0 || m_archive.GetSize() - m_at < int64_t(n)) return false;
        m_archive.Seek(m_at);
        m_archive.Read(out, int32_t(n));
        m_at += n;
        m_left -= n;
        return true;
    }

    ZTFileStream& m_archive;
    int m_method;
    int64_t m_at;
    uint64_t m_left;
    z_stream m_stream{};
    bool m_inflating = false;
    bool m_ended = false;
    uint8_t m_in[16384];
};

// The table's seek on a stream: 0, or -1 for no stream or a move that throws.
template <class Stream>
long SeekIn(Stream* stream, unsigned long offset, int origin) {
    if (!stream) return -1;
    try {
        // Relative moves are signed; an absolute position uses the whole 32 bits.
        const int64_t delta = int32_t(uint32_t(offset));
        if (origin == 1) stream->Seek(stream->GetPosition() + delta);
        else if (origin == 2) stream->Seek(stream->GetSize() + delta);
        else stream->Seek(int64_t(uint32_t(offset)));
        return 0;
    } catch (...) {
        return -1;
    }
}

// The archive as the unzip library reads it during an extraction: its size taken once, and two windows of
// its bytes, so that the walk over the central directory and the entry being inflated each read their
// part of the file once, in order, without a seek or a size query per field the library fetches.
class ArchiveReader {
public:
    explicit ArchiveReader(std::unique_ptr<ZTFileStream> file) : m_file(std::move(file)), m_size(m_file->GetSize()) {}

    unsigned long Read(void* buffer, unsigned long size) {
        auto* out = static_cast<uint8_t*>(buffer);
        unsigned long done = 0;
        while (done < size && m_position < m_size) {
            Window& w = WindowAt(m_position);
            if (w.bytes.empty()) break;
            const size_t at = size_t(m_position - w.start);
            const size_t count = std::min<size_t>(size - done, w.bytes.size() - at);
            std::copy_n(w.bytes.data() + at, count, out + done);
            done += count;
            m_position += int64_t(count);
        }
        return done;
    }
    int64_t GetPosition() const { return m_position; }
    int64_t GetSize() const { return m_size; }
    void Seek(int64_t position) {
        if (position < 0) throw ZTFileException(102, "", 0, "", ZTString());
        m_position = position;
    }

private:
    struct Window {
        int64_t start = 0;
        std::vector<uint8_t> bytes;
        uint64_t used = 0;
    };
    static constexpr int64_t kWindowBytes = 64 * 1024;

    // The window holding position, read in when neither does (into the one used longer ago).
    Window& WindowAt(int64_t position) {
        ++m_uses;
        for (Window& w : m_windows)
            if (!w.bytes.empty() && position >= w.start && position < w.start + int64_t(w.bytes.size())) {
                w.used = m_uses;
                return w;
            }
        Window& w = m_windows[0].used <= m_windows[1].used ? m_windows[0] : m_windows[1];
        w.start = position;
        w.bytes.resize(size_t(std::min(kWindowBytes, m_size - position)));
        m_file->Seek(position);
        m_file->Read(w.bytes.data(), int32_t(w.bytes.size()));
        w.used = m_uses;
        return w;
    }

    std::unique_ptr<ZTFileStream> m_file;
    int64_t m_size;
    int64_t m_position = 0;
    Window m_windows[2];
    uint64_t m_uses = 0;
};

std::unique_ptr<ZTFileStream> OpenZipFile(const char* name, int mode);

// The extraction's table is the library's 64-bit one: positions and sizes past 4 GiB.
void* ArchiveOpen(void*, const void* name, int mode) {
    if ((mode & 3) != 1 || !name) return nullptr;
    std::unique_ptr<ZTFileStream> file = OpenZipFile(static_cast<const char*>(name), mode);
    if (!file) return nullptr;
    try {
        return new ArchiveReader(std::move(file));
    } catch (...) {
        return nullptr;
    }
}

unsigned long ArchiveRead(void*, void* stream, void* buffer, unsigned long size) {
    if (!stream) return 0;
    try {
        return static_cast<ArchiveReader*>(stream)->Read(buffer, size);
    } catch (...) {
        return 0;
    }
}

unsigned long ArchiveWrite(void*, void*, const void*, unsigned long) { return 0; }

ZPOS64_T ArchiveTell(void*, void* stream) {
    return stream ? ZPOS64_T(static_cast<ArchiveReader*>(stream)->GetPosition()) : ZPOS64_T(-1);
}

// Relative moves are signed; an absolute position past the signed range is none.
long ArchiveSeek(void*, void* stream, ZPOS64_T offset, int origin) {
    if (!stream) return -1;
    auto* reader = static_cast<ArchiveReader*>(stream);
    try {
        const auto delta = static_cast<int64_t>(offset);
        if (origin == ZLIB_FILEFUNC_SEEK_CUR) reader->Seek(reader->GetPosition() + delta);
        else if (origin == ZLIB_FILEFUNC_SEEK_END) reader->Seek(reader->GetSize() + delta);
        else if (origin == ZLIB_FILEFUNC_SEEK_SET && delta >= 0) reader->Seek(delta);
        else return -1;
        return 0;
    } catch (...) {
        return -1;
    }
}

int ArchiveClose(void*, void* stream) {
    if (!stream) return -1;
    delete static_cast<ArchiveReader*>(stream);
    return 0;
}

int ExtractInto(const ZTString& destinationFolder, const ZTString& archivePath, ZTStringList* paths, MadePaths& made,
                const ZipEntryStep& step);

// A step that asks to stop.
struct SStopped {};

// All or nothing: a failure or a stop removes every file and folder this extraction made before it is
// reported.
int Extract(const ZTString& destinationFolder, const ZTString& archivePath, ZTStringList* paths,
            const ZipEntryStep& step = nullptr) {
    MadePaths made;
    try {
        const int answer = ExtractInto(destinationFolder, archivePath, paths, made, step);
        made.Commit();
        return answer;
    } catch (const SStopped&) {
        made.Undo();
        if (paths) paths->clear();
        return 2;
    } catch (...) {
        made.Undo();
        if (paths) paths->clear();
        throw;
    }
}

// A segment as the folder holds it: what the path resolver refuses is refused, trailing dots and spaces go
// as Windows drops them; empty when the segment cannot be a name there.
std::string HostSegment(const ZTString& segment) {
    std::u16string_view text = segment.GetView();
    for (char16_t c : text) {
        if (c < 32) return {};
        switch (c) {
        case u'<': case u'>': case u'"': case u'|': case u'*': case u'?': return {};
        default: break;
        }
    }
    while (!text.empty() && (text.back() == u'.' || text.back() == u' ')) text.remove_suffix(1);
    return w32c::Utf16ToUtf8(text);
}

class FolderHandle {
public:
    explicit FolderHandle(int fd = -1) : m_fd(fd) {}
    FolderHandle(FolderHandle&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FolderHandle& operator=(FolderHandle&& other) noexcept {
        if (this != &other) {
            if (m_fd >= 0) close(m_fd);
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    ~FolderHandle() {
        if (m_fd >= 0) close(m_fd);
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The open folders of the entry extracted last, from the destination down: the next entry of the same
// folder, as archives list them, is made relative to its handle at once. Every step is one name opened
// below an open folder and never through a link, so no entry reaches outside the destination.
class EntryFolders {
public:
    enum class Step { Open, Link, Blocked };

    EntryFolders(const ZTString& destination, std::string destinationUnix, MadePaths& made)
        : m_made(made) {
        m_chain.push_back({std::string(), std::move(destinationUnix), destination, FolderHandle()});
    }

    // Opens (making what is missing) the folders of segments[0, count); Link when a link stands on the way,
    // Blocked when something else than a folder does.
    // segments are the names as the disk holds them, so that what is made is recorded by its name there.
    Step Reach(const std::vector<std::string>& names, const std::vector<ZTString>& segments, size_t count) {
        if (m_chain.front().fd.Get() < 0) {
            const int fd = open(m_chain.front().unix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) return Step::Blocked;
            m_chain.front().fd = FolderHandle(fd);
            size_t levels = 0;
            SweepOnce(fd, &levels);
            // The folders a killed extraction made for the destination are this one's to undo when it
            // fails, as if it had made them.
            if (m_made.folders.empty()) {
                ZTString path = m_chain.front().path;
                for (size_t level = 0; level < levels; ++level) {
                    m_made.folders.insert(m_made.folders.begin(), path);
                    ZTString parent;
                    GetParentPath(parent, path);
                    path = std::move(parent);
                }
            }
            // Noted at once, so that a kill from here on leaves them to the next extraction.
            if (!m_made.folders.empty()) m_made.Record(fd, m_chain.front().path);
        }
        size_t keep = 1;
        while (keep < m_chain.size() && keep - 1 < count && m_chain[keep].name == names[keep - 1]) ++keep;
        m_chain.resize(keep);
        for (size_t i = keep - 1; i < count; ++i) {
            const Link& parent = m_chain.back();
            ZTString path = parent.path;
            AppendPath(path, segments[i]);
            std::string onDisk = names[i];
            int fd = OpenBelow(parent.fd.Get(), onDisk);
            bool fresh = false;  // made by this extraction: nothing of others' is in it
            if (fd < 0 && errno == ENOENT) {
                std::string found;
                if (w32c::FindOnDiskName(parent.unix, onDisk, found) && found != onDisk) {
                    onDisk = found;
                    fd = OpenBelow(parent.fd.Get(), onDisk);
                } else {
                    fd = MakeFolder(parent.fd.Get(), onDisk, fresh);
                    if (fd < 0 && errno == EEXIST) fd = OpenBelow(parent.fd.Get(), onDisk);  // made meanwhile
                }
            }
            if (fd < 0) return errno == ELOOP ? Step::Link : Step::Blocked;
            if (!fresh) SweepOnce(fd);
            m_chain.push_back({names[i], JoinUnix(parent.unix, onDisk), std::move(path), FolderHandle(fd)});
        }
        return Step::Open;
    }
    int Fd() const { return m_chain.back().fd.Get(); }
    const std::string& Unix() const { return m_chain.back().unix; }
    int DestinationFd() const { return m_chain.front().fd.Get(); }
    const ZTString& DestinationPath() const { return m_chain.front().path; }
    // A name in the entry's folder as the destination's side record names it.
    std::string Relative(const std::string& name) const {
        const std::string& base = m_chain.front().unix;
        const std::string& here = m_chain.back().unix;
        return here.size() > base.size() ? here.substr(base.size() + (base.back() == '/' ? 0 : 1)) + "/" + name : name;
    }

private:
    struct Link {
        std::string name;  // the segment as the entry names it
        std::string unix;  // the folder on disk
        ZTString path;     // the folder as a path under the destination
        FolderHandle fd;
    };

    // A folder made under a side name noted first, noted again once made, then named: a kill at any step
    // leaves the record naming what was made. Its open folder, fresh true when this extraction made it;
    // -1 with errno EEXIST when one of that name appeared meanwhile.
    int MakeFolder(int parent, const std::string& name, bool& fresh) {
        ZTSideRecord& record = m_made.Record(DestinationFd(), DestinationPath());
        const std::string rel = Relative(name);
        for (uint32_t n = 0; n < kSideNames; ++n) {
            const std::string side = m_made.NextSideName();
            DiskStep("note");
            if (!record.NoteFolder(rel, Relative(side))) Fail();
            DiskStep("folder");
            if (mkdirat(parent, side.c_str(), 0777) != 0) {
                if (errno == EEXIST) continue;  // a file of the side name's
                return -1;
            }
            const int fd = OpenBelow(parent, side);
            if (!NoteMade(record, rel, Relative(side), fd)) Fail();
            DiskStep("folder named");
            if (renameat2(parent, side.c_str(), parent, name.c_str(), RENAME_NOREPLACE) == 0) {
                fresh = true;
                return fd;
            }
            const int error = errno;
            close(fd);
            (void)unlinkat(parent, side.c_str(), AT_REMOVEDIR);
            // Without the exclusive rename, the folder is made at its name (only an empty folder can be
            // left by a kill there).
            if (error != EINVAL) {
                errno = error;
                return -1;
            }
            DiskStep("folder");
            if (mkdirat(parent, name.c_str(), 0777) != 0) return -1;
            const int named = OpenBelow(parent, name);
            if (!NoteMade(record, rel, rel, named)) Fail();
            fresh = true;
            return named;
        }
        Fail();  // every side name taken by a user's file
    }

    // The folder just made (fd, closed when false) noted in the record by its place on disk.
    static bool NoteMade(ZTSideRecord& record, const std::string& rel, const std::string& side, int fd) {
        if (fd < 0) return false;
        struct stat made;
        DiskStep("note");
        if (fstat(fd, &made) == 0 && record.NoteFolder(rel, side, &made, fd)) return true;
        close(fd);
        return false;
    }

    static int OpenBelow(int parent, const std::string& name) {
        int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOTDIR) {
            // A link to a folder also answers ENOTDIR under O_NOFOLLOW on some systems: tell the two apart.
            struct stat st;
            if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) errno = ELOOP;
            else errno = ENOTDIR;
        }
        return fd;
    }
    static std::string JoinUnix(const std::string& folder, const std::string& name) {
        return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
    }

    // What killed extractions left in a folder that stood before this one reached it is rolled back
    // before anything of this one goes there; a folder is looked at once.
    void SweepOnce(int fd, size_t* madeLevels = nullptr) {
        struct stat st;
        if (fstat(fd, &st) != 0 || !m_swept.emplace(st.st_dev, st.st_ino).second) return;
        RollBackStaleSideRecords(fd, madeLevels);
    }

    // Side names tried for a folder: others are taken only by files named like them.
    static constexpr uint32_t kSideNames = 64;
    MadePaths& m_made;
    std::vector<Link> m_chain;
    std::set<std::pair<dev_t, ino_t>> m_swept;
};

// A new entry's content, written where no one sees it until it is whole: a file without a name in its
// folder where the file system makes one (nothing is left behind by a kill), else a side file made at
// once and exclusively. A replacement always has a side file, which is renamed over the name.
class FreshEntryFile {
public:
    // A side file takes the next of nextSide's names that is free, and is noted before it is written.
    FreshEntryFile(int folder, bool replacing, const std::function<std::string()>& nextSide,
                   const std::function<bool(const struct stat&, const std::string&, int)>& noteSide)
        : m_folder(folder) {
        if (!replacing) {
            m_fd = OpenNamelessFile(folder, 0666);
            if (m_fd >= 0) return;
        }
        for (uint32_t n = 0; n < kSideFiles; ++n) {
            m_side = nextSide();
            m_fd = CreateReadyFile(folder, m_side, 0666, [&](int fd) {
                struct stat st;
                return flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &st) == 0 && noteSide(st, m_side, fd);
            });
            if (m_fd >= 0 || errno != EEXIST) break;
        }
        m_created = m_fd >= 0;
    }
    ~FreshEntryFile() {
        if (m_fd >= 0) close(m_fd);
        if (m_created && !m_placed) unlinkat(m_folder, m_side.c_str(), 0);
    }
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    const std::string& Side() const { return m_side; }
    // The file being written (its inode is what the new content will be known by).
    bool Stat(struct stat& st) const { return m_fd >= 0 && fstat(m_fd, &st) == 0; }
    bool Write(const uint8_t* bytes, size_t count) {
        while (count > 0) {
            const ssize_t n = write(m_fd, bytes, count);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes += n;
            count -= size_t(n);
        }
        return true;
    }
    void KeepMode(mode_t mode) { fchmod(m_fd, mode & 07777); }
    // The whole file put under its name; false when a file of that name appeared meanwhile.
    bool Place(const std::string& name) {
        if (!m_created) {
            // The nameless file gets its name, never over one that appeared meanwhile.
            m_placed = NameNamelessFile(m_fd, m_folder, name);
            const bool closed = close(m_fd) == 0;
            m_fd = -1;
            return m_placed && closed;
        }
        if (!Close()) return false;
        m_placed = renameat2(m_folder, m_side.c_str(), m_folder, name.c_str(), RENAME_NOREPLACE) == 0;
        if (!m_placed && errno == EINVAL && linkat(m_folder, m_side.c_str(), m_folder, name.c_str(), 0) == 0) {
            // A file system without the exclusive rename: a second name made exclusively, the side one dropped.
            unlinkat(m_folder, m_side.c_str(), 0);
            m_placed = true;
        }
        return m_placed;
    }
    // The side file closed, to be put over a file that stands by the caller; false when it is not whole.
    bool Close() {
        const bool closed = close(m_fd) == 0;
        m_fd = -1;
        return closed;
    }
    // The side file handed over: the caller moved it.
    void Placed() { m_placed = true; }

private:
    // Side names tried: others are taken only by files named like them.
    static constexpr uint32_t kSideFiles = 64;
    int m_folder;
    int m_fd = -1;
    bool m_created = false;
    bool m_placed = false;
    std::string m_side;
};

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint64_t Le64(const uint8_t* p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }

constexpr uint32_t kMarker32 = 0xFFFFFFFFu;

// The sizes and the local header's offset an entry's 64-bit extra field holds for the fields its record
// marks as 0xFFFFFFFF (the unzip library leaves them marked); false when a marked one has no value there.
bool TakeSixtyFourBitFields(const std::string& extra, uint64_t& uncompressed, uint64_t& compressed, uint64_t& offset) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(extra.data());
    for (size_t at = 0; at + 4 <= extra.size();) {
        const uint16_t id = Le16(bytes + at), length = Le16(bytes + at + 2);
        if (at + 4 + length > extra.size()) return false;
        if (id == 0x0001) {
            size_t field = at + 4;
            for (uint64_t* value : {&uncompressed, &compressed, &offset}) {
                if (*value != kMarker32) continue;
                if (field + 8 > at + 4 + length) return false;
                *value = Le64(bytes + field);
                field += 8;
            }
            return true;
        }
        at += 4 + size_t(length);
    }
    return uncompressed != kMarker32 && compressed != kMarker32 && offset != kMarker32;
}

// Where the central directory stands, found from the file's end as the unzip library finds it: its first
// byte, where it ends (its end record, or the 64-bit one), and the bytes before the archive (a
// self-extractor's stub), which its stated offset leaves out.
struct SDirectoryPlace {
    int64_t start = 0;
    int64_t end = 0;
    int64_t bytesBefore = 0;
};

std::optional<SDirectoryPlace> FindDirectory(ZTFileStream& file) {
    constexpr size_t kEndRecord = 22, kMaxComment = 0xFFFF, kLocator = 20, kEnd64Record = 56;
    constexpr uint32_t kEndSignature = 0x06054b50, kLocatorSignature = 0x07064b50, kEnd64Signature = 0x06064b50;
    const int64_t size = file.GetSize();
    const int64_t tailStart = std::max<int64_t>(0, size - int64_t(kEndRecord + kMaxComment));
    std::vector<uint8_t> tail(size_t(size - tailStart));
    file.Seek(tailStart);
    file.Read(tail.data(), int32_t(tail.size()));
    // The last end record whose comment reaches the file's end, as the unzip library finds it.
    int64_t end = -1;
    for (int64_t at = int64_t(tail.size()) - int64_t(kEndRecord); at >= 0; --at)
        if (Le32(&tail[size_t(at)]) == kEndSignature) {
            end = at;
            break;
        }
    if (end < 0) return std::nullopt;
    const uint8_t* record = &tail[size_t(end)];
    uint64_t directorySize = Le32(record + 12), stated = Le32(record + 16);
    int64_t endAt = tailStart + end;
    // A locator just before the end record: the directory's size and place are the 64-bit record's,
    // which stands between the directory and the locator.
    if (endAt >= int64_t(kLocator)) {
        uint8_t locator[kLocator];
        file.Seek(endAt - int64_t(kLocator));
        file.Read(locator, int32_t(kLocator));
        if (Le32(locator) == kLocatorSignature) {
            const uint64_t recordAt = Le64(locator + 8);
            if (recordAt > uint64_t(endAt - int64_t(kLocator)) ||
                uint64_t(endAt - int64_t(kLocator)) - recordAt < kEnd64Record)
                return std::nullopt;
            uint8_t end64[kEnd64Record];
            file.Seek(int64_t(recordAt));
            file.Read(end64, int32_t(kEnd64Record));
            if (Le32(end64) != kEnd64Signature) return std::nullopt;
            directorySize = Le64(end64 + 40);
            stated = Le64(end64 + 48);
            endAt = int64_t(recordAt);
        }
    }
    // The directory ends where its end record starts: the bytes before the archive plus its stated
    // offset, as the unzip library takes it.
    if (directorySize > uint64_t(endAt)) return std::nullopt;
    SDirectoryPlace place;
    place.start = endAt - int64_t(directorySize);
    place.end = endAt;
    place.bytesBefore = uint64_t(place.start) >= stated ? place.start - int64_t(stated) : 0;
    return place;
}

// The archive as the extraction reads parts of it itself: the central directory's place, and the entries
// whose 64-bit fields the unzip library does not take (it keeps the marked sizes and offset of a record
// and so reads past such an entry, or looks for its local header in the wrong place).
class OwnArchiveReads {
public:
    explicit OwnArchiveReads(const ZTString& archivePath)
        : m_file(archivePath, ZTFileHandle::kOpenExisting, ZTFileHandle::kReadShared, 0),
          m_place(FindDirectory(m_file)) {}
    ZTFileStream& File() { return m_file; }
    const std::optional<SDirectoryPlace>& Place() const { return m_place; }
    // The start of the data of the current entry, whose central record is at the library's offset: its
    // local header found by the record's offset (the 64-bit field's where the record marks it), and checked
    // to name the entry. Nothing when the record marks nothing the library would misread.
    std::optional<int64_t> MarkedEntryData(unzFile archive, const std::string& name, const std::string& extra,
                                           uint64_t& uncompressed, uint64_t& compressed) {
        constexpr size_t kRecord = 46, kLocal = 30;
        constexpr uint32_t kRecordSignature = 0x02014b50, kLocalSignature = 0x04034b50;
        if (!m_place) Fail();
        uint8_t record[kRecord];
        Fetch(m_place->bytesBefore + int64_t(unzGetOffset64(archive)), record, kRecord);
        if (Le32(record) != kRecordSignature) Fail();
        uint64_t offset = Le32(record + 42);
        if (uncompressed != kMarker32 && compressed != kMarker32 && offset != kMarker32) return std::nullopt;
        if (!TakeSixtyFourBitFields(extra, uncompressed, compressed, offset) || uncompressed > uint64_t(INT64_MAX) ||
            compressed > uint64_t(INT64_MAX) || offset > uint64_t(INT64_MAX - m_place->bytesBefore))
            Fail();
        const int64_t local = m_place->bytesBefore + int64_t(offset);
        uint8_t header[kLocal];
        Fetch(local, header, kLocal);
        if (Le32(header) != kLocalSignature || Le16(header + 26) != name.size()) Fail();
        std::string named(name.size(), '\0');
        Fetch(local + int64_t(kLocal), named.data(), named.size());
        if (named != name) Fail();
        return local + int64_t(kLocal) + Le16(header + 26) + Le16(header + 28);
    }

private:
    void Fetch(int64_t at, void* out, size_t count) {
        if (at < 0 || m_file.GetSize() - at < int64_t(count)) Fail();
        m_file.Seek(at);
        m_file.Read(out, int32_t(count));
    }

    ZTFileStream m_file;
    std::optional<SDirectoryPlace> m_place;
};

// The central directory holds as many records as the walk saw, filling the size its end record states:
// an end record whose counts were made smaller would otherwise cut the archive short unseen.
bool WholeDirectoryWalked(OwnArchiveReads& own, uint64_t walked) {
    constexpr size_t kRecord = 46;
    constexpr uint32_t kRecordSignature = 0x02014b50;
    try {
        ZTFileStream& file = own.File();
        const std::optional<SDirectoryPlace>& place = own.Place();
        if (!place) return false;
        // Each record's fixed part read in turn, so that a stated size costs no memory of its own.
        uint8_t header[kRecord];
        uint64_t records = 0;
        for (int64_t at = place->start; at < place->end;) {
            if (place->end - at < int64_t(kRecord) || records >= walked) return false;
            file.Seek(at);
            file.Read(header, int32_t(kRecord));
            if (Le32(header) != kRecordSignature) return false;
            at += int64_t(kRecord) + Le16(header + 28) + Le16(header + 30) + Le16(header + 32);
            if (at > place->end) return false;
            ++records;
        }
        return records == walked;
    } catch (const ZTException&) {
        return false;
    }
}

// The extraction's own reads of the archive, opened at the first need; a file that cannot be read fails.
OwnArchiveReads& Own(std::optional<OwnArchiveReads>& own, const ZTString& archivePath) {
    if (!own) {
        try {
            own.emplace(archivePath);
        } catch (const ZTException&) {
            Fail();
        }
    }
    return *own;
}

// The record's extra field holds a 64-bit block.
bool HasSixtyFourBitField(const std::string& extra) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(extra.data());
    for (size_t at = 0; at + 4 <= extra.size(); at += 4 + size_t(Le16(bytes + at + 2)))
        if (Le16(bytes + at) == 0x0001) return true;
    return false;
}

int ExtractInto(const ZTString& destinationFolder, const ZTString& archivePath, ZTStringList* paths, MadePaths& made,
                const ZipEntryStep& step) {
    ZTData archiveName;
    StringToUTF8(archiveName, archivePath);
    archiveName.Append("", 1);

    if (paths) {
        paths->clear();
        if (!PathExists(destinationFolder)) paths->push_back(std::make_shared<ZTString>(destinationFolder));
    }

    zlib_filefunc64_def functions{};
    functions.zopen64_file = ArchiveOpen;
    functions.zread_file = ArchiveRead;
    functions.zwrite_file = ArchiveWrite;
    functions.ztell64_file = ArchiveTell;
    functions.zseek64_file = ArchiveSeek;
    functions.zclose_file = ArchiveClose;
    functions.zerror_file = ZipFileTestError;
    functions.opaque = nullptr;

    ArchiveHandle archive;
    archive.file = unzOpen2_64(archiveName.GetBytes(), &functions);
    if (!archive.file) return 0;

    const SZipExtractLimits limits = GetZipExtractLimits();
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive.file, &global) != UNZ_OK) Fail();
    if (global.number_entry > limits.maxEntries) Fail();

    std::vector<uint8_t> buffer(8192);
    int64_t totalWritten = 0;
    // What all entries write together is held to the ratio against the archive's own size.
    const int64_t archiveSize = std::max<int64_t>(int64_t(GetFileSizeOfPath(archivePath)), 1);
    // The compressed bytes each entry read so far, by start: no two entries may share bytes.
    std::map<uint64_t, uint64_t> dataRanges;
    // The entry name that reached each file, by the file's place on disk.
    std::map<std::string, std::string> landings;
    uint64_t walked = 0;
    const ZipEntryStep& goOn = step;
    std::optional<EntryFolders> folders;
    std::vector<ZTString> segments, hostSegments;
    std::vector<std::string> hostNames;
    // The archive as the extraction reads parts of it itself, opened when first needed.
    std::optional<OwnArchiveReads> own;
    for (int step = unzGoToFirstFile(archive.file); step != UNZ_END_OF_LIST_OF_FILE;
         step = unzGoToNextFile(archive.file)) {
        if (step != UNZ_OK) Fail();
        if (++walked > limits.maxEntries) Fail();
        if (goOn && !goOn(walked - 1, uint64_t(global.number_entry))) throw SStopped{};

        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(archive.file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) Fail();
        std::string name(info.size_filename, '\0');
        if (!name.empty() &&
            unzGetCurrentFileInfo64(archive.file, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) !=
                UNZ_OK) {
            Fail();
        }
        if (name.compare(0, 9, "__MACOSX/") == 0) continue;
        if ((info.version >> 8) == kUnixHost && ((info.external_fa >> 16) & kUnixTypeMask) == kUnixLink) continue;

        if (!folders) {
            EnsureFolderNoted(destinationFolder, &made);
            folders.emplace(destinationFolder, UnixPathOf(destinationFolder), made);
        }
        // The name is checked by its text alone before anything is made for it. A name that would leave
        // the folder is left out; one the folder cannot hold fails the extraction, which then would not be
        // whole.
        bool unholdable = false;
        if (!SplitEntryName(name, segments, &unholdable)) {
            if (unholdable) Fail();
            continue;
        }
        const bool endsAsFolder = name.back() == '/';
        if (folders->Unix().empty()) throw ZTFileException(103, __FILE__, __LINE__, "no folder", destinationFolder);
        if (folders->Unix().size() + name.size() + 1 >= kMaxPathBytes) Fail();
        hostNames.clear();
        hostSegments.clear();
        ZTString path(destinationFolder);
        for (const ZTString& segment : segments) {
            hostNames.push_back(HostSegment(segment));
            // A device name is none a folder of the platform holds (its listing never shows one).
            if (hostNames.back().empty() || hostNames.back().size() > kMaxNameBytes ||
                !w32c::IsHoldableName(hostNames.back())) {
                hostNames.back().clear();
                break;
            }
            hostSegments.push_back(ZTString(std::u16string_view(w32c::Utf8ToUtf16(hostNames.back()))));
            AppendPath(path, hostSegments.back());
        }
        if (hostNames.back().empty()) Fail();
        const auto reached =
            folders->Reach(hostNames, hostSegments, endsAsFolder ? segments.size() : segments.size() - 1);
        if (reached == EntryFolders::Step::Link) continue;
        // The file's name as the folder holds it: the exact one, else one that folds alike; a link there
        // leaves the entry out.
        std::string onDisk = hostNames.back();
        struct stat standing {};
        bool stands = false;
        if (!endsAsFolder && reached == EntryFolders::Step::Open) {
            stands = fstatat(folders->Fd(), onDisk.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0;
            if (!stands && errno == ENOENT) {
                std::string found;
                if (w32c::FindOnDiskName(folders->Unix(), onDisk, found) && found != onDisk) {
                    onDisk = found;
                    stands = fstatat(folders->Fd(), onDisk.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0;
                }
            }
            if (stands && S_ISLNK(standing.st_mode)) continue;
        }
        // A folder entry blocked by a user's file fails as a file entry does: the archive would not stand whole.
        if (reached == EntryFolders::Step::Blocked) throw ZTFileException(103, "", 0, "", path);
        if (paths) paths->push_back(std::make_shared<ZTString>(path));
        if (endsAsFolder) continue;
        // Two different names that land on one file (case, trimmed dots, a code page's reading) would
        // have the later one replace the earlier unseen; the very same name twice keeps that rule.
        const auto [landed, fresh] = landings.emplace(folders->Unix() + "/" + onDisk, name);
        if (!fresh && landed->second != name) Fail();

        uint64_t uncompressed = info.uncompressed_size, compressed = info.compressed_size;
        // A record with a 64-bit field may mark what the library then misreads: such an entry is read here,
        // by the field's values, and its CRC checked here.
        std::optional<int64_t> ownData;
        if (info.size_file_extra > 0) {
            std::string extra(info.size_file_extra, '\0');
            unz_file_info64 again{};
            if (unzGetCurrentFileInfo64(archive.file, &again, nullptr, 0, extra.data(), uLong(extra.size()), nullptr,
                                        0) != UNZ_OK)
                Fail();
            if (HasSixtyFourBitField(extra))
                ownData = Own(own, archivePath).MarkedEntryData(archive.file, name, extra, uncompressed, compressed);
        }
        if (!ownData && (uncompressed == kMarker32 || compressed == kMarker32)) Fail();
        const int64_t declared = int64_t(uncompressed);
        const int64_t packed = int64_t(compressed);
        if (declared > limits.maxEntrySize || totalWritten + declared > limits.maxTotalSize) Fail();
        if (declared > limits.ratioFloor && declared / (packed > 0 ? packed : 1) > limits.maxRatio) Fail();

        EntryReader entry(archive.file);
        std::optional<PackedEntryReader> packedReader;
        int64_t dataStart = 0;
        if (ownData) {
            // An enciphered entry is none the extraction reads.
            if (info.flag & 1) Fail();
            packedReader.emplace(own->File(), int(info.compression_method), *ownData, compressed);
            if (!packedReader->Start()) Fail();
            dataStart = *ownData;
        } else {
            if (!entry.Open()) Fail();
            dataStart = int64_t(unzGetCurrentFileZStreamPos64(archive.file));
        }
        const bool ownRead = packedReader.has_value();
        {
            const uint64_t start = uint64_t(dataStart);
            const uint64_t end = start + uint64_t(packed > 0 ? packed : 0);
            // The first range starting after this one's start, and the one before it.
            auto next = dataRanges.upper_bound(start);
            if (next != dataRanges.end() && next->first < std::max(end, start + 1)) Fail();
            if (next != dataRanges.begin() && std::prev(next)->second > start) Fail();
            if (packed > 0) dataRanges[start] = end;
        }
        // The entry's data into write; false when it did not arrive whole and sound.
        const auto copy = [&](const std::function<void(const uint8_t*, int)>& write) {
            try {
                int64_t written = 0;
                uLong crc = crc32(0L, Z_NULL, 0);
                for (;;) {
                    const unsigned room = unsigned(buffer.size());
                    const int count = packedReader ? packedReader->Read(buffer.data(), room)
                                                   : unzReadCurrentFile(archive.file, buffer.data(), room);
                    if (count == 0) break;
                    if (count < 0) Fail();
                    written += count;
                    totalWritten += count;
                    if (written > declared || totalWritten > limits.maxTotalSize) Fail();
                    if (totalWritten > limits.ratioFloor && totalWritten / archiveSize > limits.maxRatio) Fail();
                    if (ownRead) crc = crc32(crc, buffer.data(), uInt(count));
                    write(buffer.data(), count);
                }
                // Data that ends short of its size leaves the library's CRC check out too.
                if (written != declared || (ownRead && crc != info.crc)) return false;
                return ownRead ? packedReader->Whole() : entry.Close() == UNZ_OK;
            } catch (...) {
                return false;
            }
        };

        // Only a regular file in the way is kept aside and put back; a folder, a pipe or a socket there fails.
        if (stands && !S_ISREG(standing.st_mode)) Fail();
        // Side files are named in the extraction's record before they are written, so that a kill leaves
        // nothing a later extraction cannot tell for its own.
        const auto nextSide = [&] {
            made.Record(folders->DestinationFd(), folders->DestinationPath());
            return made.NextSideName();
        };
        const auto noteSide = [&](const struct stat& st, const std::string& side, int fd) {
            DiskStep("note");
            return made.Record(folders->DestinationFd(), folders->DestinationPath())
                .NoteSide(st, folders->Relative(side), fd);
        };
        if (!stands) {
            // A new file: written beside under a name of its own and put in place whole, never over a file
            // that appeared meanwhile.
            FreshEntryFile out(folders->Fd(), false, nextSide, noteSide);
            if (!out.IsOpen()) throw ZTFileException(103, __FILE__, __LINE__, "entry file not made", path);
            bool whole = true;
            if (!copy([&](const uint8_t* bytes, int count) {
                    if (whole && !out.Write(bytes, size_t(count))) whole = false;
                }) ||
                !whole)
                Fail();
            // Noted before it has its name: only a file this extraction made goes again when it is undone.
            struct stat added {};
            ZTSideRecord& record = made.Record(folders->DestinationFd(), folders->DestinationPath());
            DiskStep("note");
            if (!out.Stat(added) || !record.NoteAdded(added, folders->Relative(onDisk), out.Fd())) Fail();
            DiskStep("placed");
            if (!out.Place(onDisk)) Fail();
            continue;
        }
        // A file in the way: the new content written beside it through the folder's handle, as a new file's,
        // and put in its place in one step (a reader holding it open keeps what it opened). It stays until
        // the new content is whole, and its old content is kept under a side name until the extraction
        // ends; a read-only one is refused.
        if ((standing.st_mode & 0222) == 0) Fail();
        FreshEntryFile out(folders->Fd(), true, nextSide, noteSide);
        if (!out.IsOpen()) throw ZTFileException(103, __FILE__, __LINE__, "entry file not made", path);
        out.KeepMode(standing.st_mode);
        bool whole = true;
        struct stat written {};
        if (!copy([&](const uint8_t* bytes, int count) {
                if (whole && !out.Write(bytes, size_t(count))) whole = false;
            }) ||
            !whole || !out.Stat(written) || !out.Close())
            Fail();
        ZTSideRecord& record = made.Record(folders->DestinationFd(), folders->DestinationPath());
        const std::string target = folders->Relative(onDisk);
        // Exchanged rather than renamed over: a rename over a file makes some file systems write the new
        // data out at once, which costs a disk flush per entry. The side name then holds the old content,
        // as the record says before the exchange.
        DiskStep("note");
        if (!record.NoteKept(standing, folders->Relative(out.Side()), target, written)) Fail();
        DiskStep("exchange");
        if (renameat2(folders->Fd(), out.Side().c_str(), folders->Fd(), onDisk.c_str(), RENAME_EXCHANGE) == 0) {
            out.Placed();
            continue;
        }
        if (errno != EINVAL) Fail();
        // A file system without the exchange: a second name of the old content made first, then the new
        // content renamed over the name.
        std::string kept;
        for (uint32_t n = 0; n < kKeptNames && kept.empty(); ++n) {
            kept = made.NextSideName();
            if (!record.NoteKept(standing, folders->Relative(kept), target, written)) Fail();
            if (linkat(folders->Fd(), onDisk.c_str(), folders->Fd(), kept.c_str(), 0) != 0) {
                if (errno != EEXIST) Fail();
                kept.clear();
            }
        }
        if (kept.empty() || renameat(folders->Fd(), out.Side().c_str(), folders->Fd(), onDisk.c_str()) != 0) {
            if (!kept.empty()) unlinkat(folders->Fd(), kept.c_str(), 0);
            Fail();
        }
        out.Placed();
    }
    if (!WholeDirectoryWalked(Own(own, archivePath), walked)) Fail();
    return 1;
}

struct ServicesInstaller {
    ServicesInstaller() { InstallZipServices(); }
};
const ServicesInstaller g_installer;

} // namespace

SZipExtractLimits GetZipExtractLimits() {
    std::lock_guard hold(LimitsLock());
    return Limits();
}

void SetZipExtractLimits(const SZipExtractLimits& limits) {
    std::lock_guard hold(LimitsLock());
    Limits() = limits;
}

void SetZipExtractStepHookForTests(void (*hook)(const char* step)) { gStepHook.store(hook); }

void HoldZipExtractLimitsForTests(void (*whileHeld)(void* context), void* context) {
    std::lock_guard hold(LimitsLock());
    whileHeld(context);
}

int EnsureFolder(const ZTString& path) {
    try {
        if (!PathExists(path)) CreateFolderTree(path);
        return 1;
    } catch (...) {
        return 0;
    }
}

int MakeZipEntryPath(ZTString& path, std::string_view name, int32_t* isFolder) {
    return MakeEntryPath(path, name, isFolder, nullptr);
}

namespace {

bool SplitEntryName(std::string_view name, std::vector<ZTString>& segments, bool* unholdable) {
    // Absolute and share names are refused, not re-rooted; so is anything that hides a separator.
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.find('\0') != std::string_view::npos) return false;
    segments.clear();
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string segment(name.substr(start, end - start));
        if (segment.size() > kMaxNameBytes) {
            if (unholdable) *unholdable = true;
            return false;
        }
        if (!segment.empty() && segment != ".") {
            ZTString decoded;
            if (!DecodeSegment(decoded, segment)) return false;
            segments.push_back(decoded);
        }
        start = end + 1;
    }
    if (segments.size() > kMaxEntryDepth && unholdable) *unholdable = true;
    return !segments.empty() && segments.size() <= kMaxEntryDepth;
}

int MakeEntryPath(ZTString& path, std::string_view name, int32_t* isFolder, MadePaths* made) {
    EnsureFolderNoted(path, made);
    // The whole name is checked before the first folder is made.
    std::vector<ZTString> segments;
    if (!SplitEntryName(name, segments)) return 0;
    const bool endsAsFolder = name.back() == '/';

    const std::string baseUnix = UnixPathOf(path);
    if (baseUnix.size() + name.size() + 1 >= kMaxPathBytes) return 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        AppendPath(path, segments[i]);
        if (!IsSafeStep(path, baseUnix)) return 0;
        if (i + 1 < segments.size() || endsAsFolder) EnsureFolderNoted(path, made);
    }
    if (isFolder) *isFolder = endsAsFolder ? 1 : 0;
    return 1;
}

} // namespace

int ExtractZip(const ZTString& destinationFolder, const ZTString& archivePath) {
    return Extract(destinationFolder, archivePath, nullptr);
}

int ExtractZipCollect(const ZTString& destinationFolder, const ZTString& archivePath, ZTStringList& paths) {
    return Extract(destinationFolder, archivePath, &paths);
}

int ExtractZipStepwise(const ZTString& destinationFolder, const ZTString& archivePath, const ZipEntryStep& step) {
    return Extract(destinationFolder, archivePath, nullptr, step);
}

namespace {

std::unique_ptr<ZTFileStream> OpenZipFile(const char* name, int mode) {
    try {
        ZTString path;
        UTF8ToString(path, name, int32_t(std::char_traits<char>::length(name)));
        int access = 0;
        switch (mode & 3) {
        case 1: access = 1; break;
        case 2: access = 2; break;
        case 3: access = 3; break;
        default: break;
        }
        const int creation = (mode & 8) ? 1 : (mode & 4) ? 2 : 3;
        return std::make_unique<ZTFileStream>(path, creation, access, 0);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

void* ZipFileOpen(void*, const char* name, int mode) {
    try {
        std::unique_ptr<ZTFileStream> file = OpenZipFile(name, mode);
        // The table's 32-bit positions reach no further.
        if (file && (mode & 3) == 1 && file->GetSize() > 0xFFFFFFFFLL) return nullptr;
        return file.release();
    } catch (...) {
        return nullptr;
    }
}

// Moves at most what is left before the file's end; 0 on any failure.
template <class Move>
unsigned long TransferWithinFile(void* stream, unsigned long size, Move move) {
    if (!stream) return 0;
    try {
        auto* file = static_cast<ZTFileStream*>(stream);
        const int64_t left = file->GetSize() - file->GetPosition();
        if (left <= 0) return 0;
        const unsigned long count = static_cast<unsigned long>(std::min<int64_t>({int64_t(size), left, int64_t(INT32_MAX)}));
        move(*file, count);
        return count;
    } catch (...) {
        return 0;
    }
}

unsigned long ZipFileRead(void*, void* stream, void* buffer, unsigned long size) {
    return TransferWithinFile(stream, size, [&](ZTFileStream& file, unsigned long count) { file.Read(buffer, int32_t(count)); });
}

unsigned long ZipFileWrite(void*, void* stream, const void* buffer, unsigned long size) {
    return TransferWithinFile(stream, size,
                              [&](ZTFileStream& file, unsigned long count) { file.Write(buffer, int32_t(count)); });
}

long ZipFileTell(void*, void* stream) {
    if (!stream) return -1;
    try {
        return long(uint32_t(static_cast<ZTFileStream*>(stream)->GetPosition()));
    } catch (...) {
        return -1;
    }
}

long ZipFileSeek(void*, void* stream, unsigned long offset, int origin) {
    return SeekIn(static_cast<ZTFileStream*>(stream), offset, origin);
}

int ZipFileClose(void*, void* stream) {
    if (!stream) return -1;
    try {
        delete static_cast<ZTFileStream*>(stream);
        return 0;
    } catch (...) {
        return -1;
    }
}

int ZipFileTestError(void*, void*) { return 0; }

void InstallZipServices() {
    SZipServices services;
    services.zipPath = [](const ZTString& archivePath, const ZTString& sourcePath) {
        ZipPath(archivePath, sourcePath);
    };
    services.extractZip = ExtractZip;
    services.extractZipCollect = ExtractZipCollect;
    SetZipServices(services);
}

} // namespace Zantor
