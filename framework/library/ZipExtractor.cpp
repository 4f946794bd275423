#include "framework/library/ZipExtractor.h"

#include <minizip/unzip.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZipServices.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/library/ZipWriter.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor {

namespace {

std::mutex& LimitsLock() {
    static std::mutex lock;
    return lock;
}
SZipExtractLimits& Limits() {
    static SZipExtractLimits limits;
    return limits;
}

[[noreturn]] void Fail() { throw ZTException(1, "", 0, ""); }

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

// UTF-8 first, else the decoder for text of unknown encoding; false when neither applies or the text
// would leave its folder.
bool DecodeSegment(ZTString& out, const std::string& bytes) {
    bool decoded = false;
    try {
        UTF8ToString(out, bytes.data(), int32_t(bytes.size()));
        decoded = true;
    } catch (const ZTException&) {
        out.Clear();
    }
    if (!decoded && !DecodeTextBytes(out, bytes.data(), int32_t(bytes.size()))) return false;
    const std::u16string_view text = out.GetView();
    // Only dots and spaces: the path resolver trims such a last name away, leaving the folder itself.
    if (text.find_first_not_of(u". ") == std::u16string_view::npos) return false;
    for (char16_t c : text) {
        if (c == u'\\' || c == u':' || c == u'/' || c == 0) return false;
    }
    return true;
}

// What one extraction made, undone in reverse order when it fails.
struct MadePaths {
    std::vector<ZTString> files;
    std::vector<ZTString> folders;

    void Undo() noexcept {
        for (auto f = files.rbegin(); f != files.rend(); ++f) {
            try {
                DeleteFile(*f);
            } catch (...) {
            }
        }
        for (auto f = folders.rbegin(); f != folders.rend(); ++f) {
            try {
                RemoveFolder(*f);
            } catch (...) {
            }
        }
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

// What the target file system holds: a name of at most this many bytes, a path of fewer than this many;
// and entries deeper than this many folders, which no package needs, are left out.
constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMaxPathBytes = 4096;
constexpr size_t kMaxEntryDepth = 128;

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
        return ExtractInto(destinationFolder, archivePath, paths, made, step);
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

int ExtractInto(const ZTString& destinationFolder, const ZTString& archivePath, ZTStringList* paths, MadePaths& made,
                const ZipEntryStep& step) {
    ZTData archiveName;
    StringToUTF8(archiveName, archivePath);
    archiveName.Append("", 1);

    if (paths) {
        paths->clear();
        if (!PathExists(destinationFolder)) paths->push_back(std::make_shared<ZTString>(destinationFolder));
    }

    zlib_filefunc_def functions{};
    functions.zopen_file = ZipFileOpen;
    functions.zread_file = ZipFileRead;
    functions.zwrite_file = ZipFileWrite;
    functions.ztell_file = ZipFileTell;
    functions.zseek_file = ZipFileSeek;
    functions.zclose_file = ZipFileClose;
    functions.zerror_file = ZipFileTestError;
    functions.opaque = nullptr;

    ArchiveHandle archive;
    archive.file = unzOpen2(reinterpret_cast<const char*>(archiveName.GetBytes()), &functions);
    if (!archive.file) return 0;

    const SZipExtractLimits limits = GetZipExtractLimits();
    unz_global_info global{};
    if (unzGetGlobalInfo(archive.file, &global) != UNZ_OK) Fail();
    if (global.number_entry > limits.maxEntries) Fail();

    std::vector<uint8_t> buffer(8192);
    int64_t totalWritten = 0;
    // What all entries write together is held to the ratio against the archive's own size.
    const int64_t archiveSize = std::max<int64_t>(int64_t(GetFileSizeOfPath(archivePath)), 1);
    // The compressed bytes each entry read so far, by start: no two entries may share bytes.
    std::map<uint64_t, uint64_t> dataRanges;
    uint64_t walked = 0;
    const ZipEntryStep& goOn = step;
    for (int step = unzGoToFirstFile(archive.file); step != UNZ_END_OF_LIST_OF_FILE;
         step = unzGoToNextFile(archive.file)) {
        if (step != UNZ_OK) Fail();
        if (++walked > limits.maxEntries) Fail();
        if (goOn && !goOn(walked - 1, uint64_t(global.number_entry))) throw SStopped{};

        unz_file_info info{};
        if (unzGetCurrentFileInfo(archive.file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) Fail();
        std::string name(info.size_filename, '\0');
        if (!name.empty() &&
            unzGetCurrentFileInfo(archive.file, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) !=
                UNZ_OK) {
            Fail();
        }
        if (name.compare(0, 9, "__MACOSX/") == 0) continue;
        if ((info.version >> 8) == kUnixHost && ((info.external_fa >> 16) & kUnixTypeMask) == kUnixLink) continue;

        ZTString path(destinationFolder);
        int32_t isFolder = 0;
        if (!MakeEntryPath(path, name, &isFolder, &made)) continue;
        if (paths) paths->push_back(std::make_shared<ZTString>(path));
        if (isFolder) continue;

        const int64_t declared = int64_t(info.uncompressed_size);
        const int64_t packed = int64_t(info.compressed_size);
        if (declared > limits.maxEntrySize || totalWritten + declared > limits.maxTotalSize) Fail();
        if (declared > limits.ratioFloor && declared / (packed > 0 ? packed : 1) > limits.maxRatio) Fail();

        EntryReader entry(archive.file);
        if (!entry.Open()) Fail();
        {
            const uint64_t start = uint64_t(unzGetCurrentFileZStreamPos64(archive.file));
            const uint64_t end = start + uint64_t(packed > 0 ? packed : 0);
            // The first range starting after this one's start, and the one before it.
            auto next = dataRanges.upper_bound(start);
            if (next != dataRanges.end() && next->first < std::max(end, start + 1)) Fail();
            if (next != dataRanges.begin() && std::prev(next)->second > start) Fail();
            if (packed > 0) dataRanges[start] = end;
        }
        if (IsLink(UnixPathOf(path))) Fail();
        if (PathExists(path) && IsFolder(path)) Fail();
        // Written beside and put in place whole: a file in the way stays until then, and the move replaces
        // a link that appeared after the check instead of following it.
        ZTTemporaryFilePath target(path);
        const bool fresh = !PathExists(path);
        bool complete = false;
        {
            ZTFileStream out(target.GetWritePath(), ZTFileHandle::kOpenExisting, ZTFileHandle::kWrite, 0);
            try {
                int64_t written = 0;
                for (;;) {
                    const int count = unzReadCurrentFile(archive.file, buffer.data(), unsigned(buffer.size()));
                    if (count == 0) break;
                    if (count < 0) Fail();
                    written += count;
                    totalWritten += count;
                    if (written > declared || totalWritten > limits.maxTotalSize) Fail();
                    if (totalWritten > limits.ratioFloor && totalWritten / archiveSize > limits.maxRatio) Fail();
                    out.Write(buffer.data(), int32_t(count));
                }
                complete = entry.Close() == UNZ_OK;
            } catch (...) {
                complete = false;
            }
        }
        if (!complete) Fail();
        try {
            target.Commit();
        } catch (const ZTException&) {
            Fail();
        }
        // Only a file this extraction made goes again when a later entry fails; one it replaced keeps its
        // whole new content.
        if (fresh) made.files.push_back(path);
    }
    return 1;
}

struct ServicesInstaller {
    ServicesInstaller() { InstallZipServices(); }
};
const ServicesInstaller g_installer;

} // namespace

SZipExtractLimits GetZipExtractLimits() {
    std::lock_guard<std::mutex> hold(LimitsLock());
    return Limits();
}

void SetZipExtractLimits(const SZipExtractLimits& limits) {
    std::lock_guard<std::mutex> hold(LimitsLock());
    Limits() = limits;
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

int MakeEntryPath(ZTString& path, std::string_view name, int32_t* isFolder, MadePaths* made) {
    EnsureFolderNoted(path, made);
    // Absolute and share names are refused, not re-rooted; so is anything that hides a separator.
    if (name.empty() || name.front() == '/' || name.front() == '\\') return 0;
    if (name.find('\0') != std::string_view::npos) return 0;

    // The whole name is checked before the first folder is made.
    std::vector<ZTString> segments;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string segment(name.substr(start, end - start));
        if (segment.size() > kMaxNameBytes) return 0;
        if (!segment.empty() && segment != ".") {
            ZTString decoded;
            if (!DecodeSegment(decoded, segment)) return 0;
            segments.push_back(decoded);
        }
        start = end + 1;
    }
    if (segments.empty() || segments.size() > kMaxEntryDepth) return 0;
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

void* ZipFileOpen(void*, const char* name, int mode) {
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
        auto file = std::make_unique<ZTFileStream>(path, creation, access, 0);
        // The table's 32-bit positions reach no further.
        if ((mode & 3) == 1 && file->GetSize() > 0xFFFFFFFFLL) return nullptr;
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
    if (!stream) return -1;
    try {
        auto* file = static_cast<ZTFileStream*>(stream);
        // Relative moves are signed; an absolute position uses the whole 32 bits.
        const int64_t delta = int32_t(uint32_t(offset));
        if (origin == 1) file->Seek(file->GetPosition() + delta);
        else if (origin == 2) file->Seek(file->GetSize() + delta);
        else file->Seek(int64_t(uint32_t(offset)));
        return 0;
    } catch (...) {
        return -1;
    }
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
