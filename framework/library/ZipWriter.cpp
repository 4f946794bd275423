/*
 * Packs files and folders into one zip archive in two passes: the first walks the sources and
 * notes an entry with its size for what it finds, the second writes headers and data, then the
 * central directory. Output goes through a small buffer that can also go back to fill in a file's
 * CRC and compressed size once its data is out. Progress and cancel requests share one reporting
 * function, and a false return from it ends the run early. The target is committed only after the
 * last record is flushed and the file is closed.
 */
#include "framework/library/ZipWriter.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"

namespace Zantor {

ZTZipProgressSink::~ZTZipProgressSink() = default;

// Feeds zlib at most 1 GiB at a time, since its length argument is a uInt, which can be narrower
// than size_t; 3 GiB take three rounds. A count of 0 returns crc unchanged.
uint32_t ZipCrc32(uint32_t crc, const void* bytes, size_t count) {
    const auto* p = static_cast<const Bytef*>(bytes);
    uLong value = crc;
    while (count > 0) {
        const uInt chunk = uInt(count > 0x40000000 ? 0x40000000 : count);
        value = crc32(value, p, chunk);
        p += chunk;
        count -= chunk;
    }
    return uint32_t(value);
}

bool ReportZipProgress(SZipParameter& parameter, ZTZipProgressSink& sink, int32_t result, int32_t state,
                       int64_t total, int64_t current, int64_t& lastPostTime, bool checkCancel) {
    const int32_t previousState = parameter.state;
    parameter.state = state;
    parameter.total = total == 0 ? 1 : total;
    parameter.current = current;
    // Stored before the time check, so the record stays current even when the report is not
    // posted.
    sink.StoreProgress(parameter, result);
    const int64_t now = GetMonotonicMilliseconds();
    // After a post at 0 ms, a running report of the same state at 40 ms returns here and one at
    // 110 ms goes through. A cancel is looked for only past this line, so a held-back report does
    // not notice it. Final results and changes of state are not held back.
    if (result == kZipResultRunning && state == previousState && now - lastPostTime < 100) return true;
    lastPostTime = now;
    if (checkCancel && sink.IsCancelRequested()) return false;
    sink.PostProgress(parameter);
    return true;
}

namespace {

// The size of both the read buffer and the deflate output buffer. It exceeds ArchiveOut's own
// buffer, so a full chunk goes straight to the file.
constexpr uint32_t kChunk = 0x100000;
constexpr uint16_t kVersion = 20;
constexpr uint16_t kUtf8Flag = 0x0800;
constexpr int64_t kMaxFileSize = int64_t(1) << 31;
constexpr int64_t kMaxOffset = 0xFFFFFFFFLL;

[[noreturn]] void Fail() { throw ZTException(1, "", 0, ""); }

// Collect fills path, isFolder and size; Run and the write methods set the rest when the entry's
// turn comes. The central directory repeats these values, so the entries are kept to the end.
struct SZipEntry {
    std::shared_ptr<ZTString> path;
    int32_t isFolder = 0;
    int32_t size = 0;
    std::shared_ptr<ZTData> name;
    uint16_t versionNeeded = kVersion;
    uint16_t flags = kUtf8Flag;
    uint16_t method = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t localHeaderOffset = 0;
    uint32_t centralRecordOffset = 0;
};

// Little-endian records into the archive file, buffered, with patches of bytes already written.
class ArchiveOut {
public:
    // The file is borrowed and must outlive this object. Destruction does not flush: bytes still
    // buffered are dropped, as happens on a cancelled run.
    explicit ArchiveOut(ZTFileStream& file) : m_file(file) { m_buffer.reserve(kBufferSize); }

    void Bytes(const void* bytes, size_t count) {
        // Blocks above 64 KiB bypass the buffer; flushing first keeps the bytes in order.
        if (count > kBufferSize) {
            Flush();
            m_file.Write(bytes, int32_t(count));
            m_start += int64_t(count);
            return;
        }
        if (m_buffer.size() + count > kBufferSize) Flush();
        const auto* p = static_cast<const uint8_t*>(bytes);
        m_buffer.insert(m_buffer.end(), p, p + count);
    }
    void U16(uint16_t v) {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        Bytes(b, 2);
    }
    void U32(uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        Bytes(b, 4);
    }
    int64_t Position() const { return m_start + int64_t(m_buffer.size()); }
    uint32_t Offset() const {
        // Throws rather than let an offset wrap in the format's 32-bit field.
        if (Position() > kMaxOffset) Fail();
        return uint32_t(Position());
    }
    void Patch(int64_t position, uint32_t crc, uint32_t compressedSize) {
        const uint8_t b[8] = {uint8_t(crc),          uint8_t(crc >> 8),           uint8_t(crc >> 16),
                              uint8_t(crc >> 24),    uint8_t(compressedSize),     uint8_t(compressedSize >> 8),
                              uint8_t(compressedSize >> 16), uint8_t(compressedSize >> 24)};
        // The 8 bytes must already have gone through Bytes. If they start at or after m_start they
        // are still wholly in the buffer and are changed there. Otherwise the buffer is flushed
        // first, which also covers a field split between file and buffer.
        if (position >= m_start) {
            std::memcpy(m_buffer.data() + (position - m_start), b, 8);
            return;
        }
        Flush();
        m_file.Seek(position);
        m_file.Write(b, 8);
        // Flush writes at the file's current place without seeking, so the place must return to
        // the end.
        m_file.Seek(m_start);
    }
    void Flush() {
        if (m_buffer.empty()) return;
        m_file.Write(m_buffer.data(), int32_t(m_buffer.size()));
        m_start += int64_t(m_buffer.size());
        m_buffer.clear();
    }

private:
    static constexpr size_t kBufferSize = 0x10000;
    ZTFileStream& m_file;
    std::vector<uint8_t> m_buffer;
    int64_t m_start = 0;
};

// Creation time in local time as DOS time and date; years before 1980 give 1980-01-01 00:00.
void GetDosCreationTime(const ZTString& path, uint16_t& time, uint16_t& date) {
    SDateTime created, accessed, written;
    GetFileTimes(created, accessed, written, path);
    if (created.year < 1980) {
        time = 0;
        date = (1 << 5) | 1;
        return;
    }
    // The year has seven bits, and 2107 - 1980 = 127 fills them; a later year would overflow the
    // 16-bit date.
    const int32_t year = created.year > 2107 ? 2107 : created.year;
    // Seconds are held in steps of two: 13:45:30 gives 26624 + 1440 + 15 = 28079.
    time = uint16_t(created.hour * 2048 + created.minute * 32 + created.second / 2);
    // 15 March 2024 gives 44 * 512 + 3 * 32 + 15 = 22639.
    date = uint16_t((year - 1980) * 512 + created.month * 32 + created.day);
}

struct DeflateStream {
    z_stream z{};
    bool live = false;
    DeflateStream() {
        // Negative window bits give raw deflate without the zlib header and trailer, as zip
        // entries need.
        if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) Fail();
        live = true;
    }
    ~DeflateStream() { End(); }
    void End() {
        // The live flag lets End run twice: Run calls it after the data, and the destructor calls
        // it again or frees the state when an exception leaves the block.
        if (live) deflateEnd(&z);
        live = false;
    }
};

class ZipArchiveWriter {
public:
    ZipArchiveWriter(SZipParameter& parameter, ZTZipProgressSink* sink) : m_parameter(parameter), m_sink(sink) {}

    void Run();

private:
    bool Report(int32_t result, int32_t state, int64_t total, int64_t current, bool checkCancel) {
        if (!m_sink) return true;
        return ReportZipProgress(m_parameter, *m_sink, result, state, total, current, m_lastPost, checkCancel);
    }
    bool Collect(const ZTString& path);
    ZTData EntryName(const SZipEntry& entry) const;
    void WriteLocalHeader(ArchiveOut& out, const SZipEntry& entry);
    void WriteCentralHeader(ArchiveOut& out, const SZipEntry& entry);
    bool WriteStored(ArchiveOut& out, SZipEntry& entry);
    bool WriteDeflated(ArchiveOut& out, SZipEntry& entry, DeflateStream& deflater);

    SZipParameter& m_parameter;
    ZTZipProgressSink* m_sink;
    int64_t m_lastPost = 0;
    std::vector<SZipEntry> m_entries;
    // Counts one unit per data byte, per folder and per central record. A folder with one 10-byte
    // file gives 2 + 11 = 13, and m_current gets there as 1 + 10 + 2.
    int64_t m_total = 0;
    int64_t m_current = 0;
    ZTString m_baseFolder;
    std::vector<uint8_t> m_in;
    std::vector<uint8_t> m_out;
};

bool ZipArchiveWriter::Collect(const ZTString& path) {
    // A source that does not exist is skipped, not reported as a failure.
    if (!PathExists(path)) return true;
    SZipEntry entry;
    entry.path = std::make_shared<ZTString>(path);
    entry.isFolder = IsFolder(path) ? 1 : 0;
    if (entry.isFolder) {
        m_total += 1;
    } else {
        const uint64_t size = GetFileSizeOfPath(path);
        if (size >= uint64_t(kMaxFileSize)) Fail();
        entry.size = int32_t(size);
        m_total += size;
    }
    m_total += 1;
    // The list gets a copy. The code below uses the local entry, because the recursion may grow
    // m_entries and move its elements.
    m_entries.push_back(entry);
    if (!Report(kZipResultRunning, 2, m_total, 0, true)) return false;
    if (entry.isFolder) {
        ZTFilePathEnumerator children(path);
        for (ZTString child; children.Next(child);) {
            // A link may lead back up the tree: the walk would never end.
            if (children.IsEntryLink()) continue;
            if (!Collect(child)) return false;
        }
    }
    return true;
}

// Turns the path relative to m_baseFolder into forward slashes and drops everything up to the
// first one. A relative path of .\docs\a.txt becomes ./docs/a.txt and then docs/a.txt; a name
// without a slash stays whole.
ZTData ZipArchiveWriter::EntryName(const SZipEntry& entry) const {
    ZTString relative;
    MakeRelativePath(relative, *entry.path, m_baseFolder);
    std::u16string name(relative.GetView());
    for (char16_t& c : name) {
        if (c == u'\\') c = u'/';
    }
    const size_t slash = name.find(u'/');
    if (slash != std::u16string::npos) name.erase(0, slash + 1);
    ZTData bytes;
    StringToUTF8(bytes, ZTString(std::u16string_view(name)));
    // The slash marks the entry as a folder, since the central header writes its attributes as 0.
    // It counts toward the 16-bit name length.
    if (entry.isFolder) bytes.Append("/", 1);
    if (bytes.GetSize() > 0xFFFF) Fail();
    return bytes;
}

void ZipArchiveWriter::WriteLocalHeader(ArchiveOut& out, const SZipEntry& entry) {
    out.U32(0x04034b50);
    out.U16(entry.versionNeeded);
    out.U16(entry.flags);
    out.U16(entry.method);
    out.U16(entry.time);
    out.U16(entry.date);
    // CRC and compressed size are not known yet. Run patches both for files once the data is
    // written; for folders 0 is already the final value.
    out.U32(0);
    out.U32(0);
    out.U32(uint32_t(entry.size));
    out.U16(uint16_t(entry.name->GetSize()));
    out.U16(0);
    out.Bytes(entry.name->GetBytes(), size_t(entry.name->GetSize()));
}

void ZipArchiveWriter::WriteCentralHeader(ArchiveOut& out, const SZipEntry& entry) {
    out.U32(0x02014b50);
    out.U16(kVersion);
    out.U16(entry.versionNeeded);
    out.U16(entry.flags);
    out.U16(entry.method);
    out.U16(entry.time);
    out.U16(entry.date);
    out.U32(entry.crc);
    out.U32(entry.compressedSize);
    out.U32(uint32_t(entry.size));
    out.U16(uint16_t(entry.name->GetSize()));
    out.U16(0);
    out.U16(0);
    out.U16(0);
    out.U16(0);
    out.U32(0);
    out.U32(entry.localHeaderOffset);
    out.Bytes(entry.name->GetBytes(), size_t(entry.name->GetSize()));
}

bool ZipArchiveWriter::WriteStored(ArchiveOut& out, SZipEntry& entry) {
    ZTFileStream in(*entry.path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
    int64_t done = 0;
    // Reads no more than the size Collect found, which the local header already states, so a file
    // that has grown since is cut there. An empty file skips the loop.
    while (done < entry.size) {
        const uint32_t n = uint32_t(std::min<int64_t>(entry.size - done, kChunk));
        in.Read(m_in.data(), int32_t(n));
        entry.crc = ZipCrc32(entry.crc, m_in.data(), n);
        out.Bytes(m_in.data(), n);
        entry.compressedSize += n;
        done += n;
        if (!Report(kZipResultRunning, 3, m_total, m_current + done, true)) return false;
    }
    return true;
}

bool ZipArchiveWriter::WriteDeflated(ArchiveOut& out, SZipEntry& entry, DeflateStream& deflater) {
    ZTFileStream in(*entry.path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
    z_stream& z = deflater.z;
    // One stream serves all deflated files and starts afresh for each. Empty files do not come
    // here, as Run gives them method 0; the loop below would never finish a stream for them.
    if (deflateReset(&z) != Z_OK) Fail();
    z.next_out = m_out.data();
    z.avail_out = kChunk;
    int64_t done = 0;
    while (done < entry.size) {
        const uint32_t n = uint32_t(std::min<int64_t>(entry.size - done, kChunk));
        // Only the last chunk finishes the stream: a 2.5 MiB file is fed as two plain chunks and a
        // finishing one.
        const int flush = done + n == entry.size ? Z_FINISH : Z_NO_FLUSH;
        in.Read(m_in.data(), int32_t(n));
        entry.crc = ZipCrc32(entry.crc, m_in.data(), n);
        z.next_in = m_in.data();
        z.avail_in = n;
        for (;;) {
            // The output buffer is emptied only when full, so compressed bytes carry over from one
            // input chunk to the next.
            if (z.avail_out == 0) {
                out.Bytes(m_out.data(), kChunk);
                entry.compressedSize += kChunk;
                z.next_out = m_out.data();
                z.avail_out = kChunk;
            }
            const int result = deflate(&z, flush);
            if (result == Z_STREAM_END) {
                const uint32_t used = kChunk - z.avail_out;
                out.Bytes(m_out.data(), used);
                entry.compressedSize += used;
                break;
            }
            if (result != Z_OK) Fail();
            // The input is used up, so the next chunk is read. With Z_FINISH the loop goes on
            // without input until zlib has handed over all it still holds.
            if (z.avail_in == 0 && flush != Z_FINISH) break;
        }
        done += n;
        if (!Report(kZipResultRunning, 3, m_total, m_current + done, true)) return false;
    }
    return true;
}

void ZipArchiveWriter::Run() {
    const bool progress = m_parameter.progress != 0;
    if (progress) Report(kZipResultRunning, 1, 0, 0, false);

    ZTString basePath;
    bool cancelled = false;
    if (m_parameter.sourcePath && !IsEmpty(*m_parameter.sourcePath)) {
        basePath = *m_parameter.sourcePath;
        cancelled = !Collect(basePath);
    } else if (m_parameter.sourcePaths) {
        for (const auto& path : *m_parameter.sourcePaths) {
            if (!path) continue;
            // The last path taken stays in basePath, and its parent becomes the folder that names
            // are made relative to.
            basePath = *path;
            if (!Collect(basePath)) {
                cancelled = true;
                break;
            }
        }
    }
    if (cancelled) {
        if (progress) Report(kZipResultCancelled, 5, m_total, 0, false);
        return;
    }
    // The 16-bit entry counts and 32-bit offsets of the format hold no more.
    if (m_entries.size() > 0xFFFF) Fail();
    if (progress) Report(kZipResultRunning, 3, m_total, 0, false);

    const uint16_t fileMethod = m_parameter.storeOnly ? 0 : 8;
    const ZTString archivePath = m_parameter.archivePath ? *m_parameter.archivePath : ZTString();
    ZTTemporaryFilePath target(archivePath);
    if (!m_entries.empty()) GetParentPath(m_baseFolder, basePath);
    {
        ZTFileStream file(target.GetWritePath(), ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0);
        file.SetSize(0);
        ArchiveOut out(file);
        m_in.resize(kChunk);
        m_out.resize(kChunk);
        DeflateStream deflater;

        for (SZipEntry& entry : m_entries) {
            entry.name = std::make_shared<ZTData>(EntryName(entry));
            entry.method = entry.size == 0 ? 0 : fileMethod;
            GetDosCreationTime(*entry.path, entry.time, entry.date);
            entry.crc = 0;
            entry.compressedSize = 0;
            entry.localHeaderOffset = out.Offset();
            // The CRC follows the 4-byte signature and five 16-bit fields, 4 + 10 = 14 bytes in.
            // The position is taken before the header is written and moves it on.
            const int64_t crcPosition = out.Position() + 14;
            WriteLocalHeader(out, entry);
            if (entry.isFolder) {
                m_current += 1;
                if (!Report(kZipResultRunning, 3, m_total, m_current, true)) {
                    cancelled = true;
                    break;
                }
                continue;
            }
            const bool going = entry.method == 0 ? WriteStored(out, entry) : WriteDeflated(out, entry, deflater);
            out.Patch(crcPosition, entry.crc, entry.compressedSize);
            m_current += entry.size;
            if (!going) {
                cancelled = true;
                break;
            }
        }
        deflater.End();

        if (!cancelled) {
            const uint32_t directoryStart = out.Offset();
            for (SZipEntry& entry : m_entries) {
                entry.centralRecordOffset = out.Offset();
                WriteCentralHeader(out, entry);
                m_current += 1;
                if (!Report(kZipResultRunning, 3, m_total, m_current, true)) {
                    cancelled = true;
                    break;
                }
            }
            if (!cancelled) {
                const uint32_t directoryEnd = out.Offset();
                // Without entries this 22-byte end record is the whole archive.
                out.U32(0x06054b50);
                out.U16(0);
                out.U16(0);
                out.U16(uint16_t(m_entries.size()));
                out.U16(uint16_t(m_entries.size()));
                out.U32(directoryEnd - directoryStart);
                out.U32(directoryStart);
                out.U16(0);
                out.Flush();
            }
        }
    }
    // The file is closed by the end of the block above, before it is moved into place.
    if (!cancelled) target.Commit();
    if (progress) Report(cancelled ? kZipResultCancelled : kZipResultFinished, 5, m_total, m_current, false);
}

} // namespace

void WriteZipArchive(SZipParameter& parameter, ZTZipProgressSink* sink) {
    if (parameter.progress == 0) {
        ZipArchiveWriter(parameter, nullptr).Run();
        return;
    }
    if (!sink) Fail();
    int64_t lastPost = 0;
    try {
        ZipArchiveWriter(parameter, sink).Run();
    } catch (...) {
        // A failed result is not held back by the time limit, so a fresh lastPost is enough. The
        // exception ends here, and the owner learns of it only through the sink.
        ReportZipProgress(parameter, *sink, kZipResultFailed, 5, parameter.total, parameter.current, lastPost, false);
    }
}

void ZipPath(const ZTString& archivePath, const ZTString& sourcePath) {
    SZipParameter parameter;
    parameter.archivePath = std::make_shared<ZTString>(archivePath);
    parameter.sourcePath = std::make_shared<ZTString>(sourcePath);
    WriteZipArchive(parameter, nullptr);
}

void ZipPaths(const ZTString& archivePath, const ZTStringList& paths) {
    SZipParameter parameter;
    parameter.archivePath = std::make_shared<ZTString>(archivePath);
    parameter.sourcePaths = std::make_shared<ZTStringList>(paths);
    WriteZipArchive(parameter, nullptr);
}

} // namespace Zantor
