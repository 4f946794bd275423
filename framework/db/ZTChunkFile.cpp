/*
 * Keeps a SQLite database and large external values together in one container file. Opening copies
 * the database chunk into a temporary working file for SQLite to use, while new values go straight
 * to a separate output whose offsets are recorded in the ExternalChunk table. Values still wanted
 * from the old container are carried over by CopyRetained, and Finish then appends the database
 * and puts the output in place of the target. MarkCommitted and Abort move the output's end along
 * with the caller's transactions. The cache functions in the middle are independent of this and
 * manage a folder whose list file runs from the least to the most recently used name.
 */
#include "framework/db/ZTChunkFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/app/ZTTextLineFile.h"
#include "framework/db/ZTDBSQLText.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTImportStream.h"

namespace Zantor {

namespace {

// Each tag is exactly eight characters. They are written and compared as 8 bytes without the
// terminator, so a tag of another length would break the layout.
constexpr char kSignature[] = "QVFCHUNK";
constexpr char kHeadTag[] = "CHNKHead";
constexpr char kExtaTag[] = "CHNKExta";
constexpr char kDatabaseTag[] = "CHNKSQLi";
constexpr char kFootTag[] = "CHNKFoot";

ZTString Text(const char* ascii) {
    ZTString s;
    AppendSQLText(s, ascii);
    return s;
}

// Moves the position 8 bytes on whether or not the tag matches. Callers rely on this to read the
// length field next, and must seek if they want to go back.
bool ReadTag(ZTImportStream& in, const char* tag) { return std::memcmp(in.Fetch(8), tag, 8) == 0; }

void WriteTag(ZTExportStream& out, const char* tag) { out.WriteBytes(tag, 8); }

// The id as the index keeps it: one character per byte.
ZTDBVariant IdText(const uint8_t* id, std::shared_ptr<ZTString>& keep) {
    // Each byte becomes one UTF-16 unit of the same value, so 0xE4 is kept as U+00E4 and no id can
    // fail to convert. The caller holds the string through keep until the statement has run.
    char16_t units[40];
    for (int32_t i = 0; i < 40; ++i) units[i] = char16_t(id[i]);
    keep = std::make_shared<ZTString>(units, 40);
    return ZTDBVariant(keep);
}

// Built with an explicit length, so that zero bytes inside the id count as part of the key.
std::string IdKey(const uint8_t* id) { return std::string(reinterpret_cast<const char*>(id), 40); }

std::shared_ptr<ZTImportStream> OpenReader(const ZTString& path) {
    auto file = std::make_shared<ZTFileStream>(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
    return std::make_shared<ZTImportStream>(file);
}

} // namespace

// An error while looking counts as "no such file", so callers need no handler of their own. An
// empty path and a folder give false too.
bool IsExistingFilePath(const ZTString& path) {
    try {
        return path.GetLength() > 0 && PathExists(path) && !IsFolder(path);
    } catch (...) {
        return false;
    }
}

// Expects the signature at 0, the total length at 8 and the offset of the head chunk at 16. The
// head holds its tag and length, then the version, the database offset, the id length and the
// 16-byte id. A file that ends too early throws inside and comes back as false, in which case out
// may be partly filled.
bool ReadChunkContainerHeader(ZTImportStream& in, SChunkContainerHeader& out) {
    try {
        if (in.GetStreamSize() < 32) return false;
        in.Seek(0);
        if (!ReadTag(in, kSignature)) return false;
        in.ReadInt64BE();  // the total length is written, never read
        const int64_t first = in.ReadInt64BE();
        if (first < 0 || first > in.GetStreamSize()) return false;
        in.Seek(first);
        if (!ReadTag(in, kHeadTag)) return false;
        if (in.ReadInt64BE() < kChunkHeadPayload) return false;
        out.version = in.ReadInt64BE();
        // Only the second-lowest byte of the version decides: 0x1FF is accepted and 0x200 is
        // refused.
        if ((out.version & 0xFF00) > 0x100) return false;
        out.databaseChunkOffset = in.ReadInt64BE();
        if (in.ReadInt64BE() != 16) return false;
        in.ReadBytes(out.fileId, 16);
        return true;
    } catch (const ZTException&) {
        return false;
    }
}

// Gives false when the offset leads to some other tag. An offset still at 0, as CreateOutput first
// writes it, finds the file's signature there and so counts as no database. The length is passed
// on as read, and the caller has to check it against the file size.
bool FindDatabaseChunk(ZTImportStream& in, const SChunkContainerHeader& header, int64_t& start, int64_t& length) {
    start = length = 0;
    const int64_t size = in.GetStreamSize();
    // Outside the file is a read past its end, not a missing chunk.
    if (header.databaseChunkOffset < 0 || header.databaseChunkOffset > size - 16) throw ZTException(1, "", 0, "");
    in.Seek(header.databaseChunkOffset);
    if (!ReadTag(in, kDatabaseTag)) return false;
    length = in.ReadInt64BE();
    start = in.GetPosition();
    return true;
}

bool IsChunkContainerFile(const ZTString& path) {
    uint8_t head[8];
    // The count must be 8 as well, otherwise a shorter file would be judged by bytes of head that
    // were never filled.
    return ReadDatabaseFileHeader(path, head, 8) == 8 && std::memcmp(head, kSignature, 8) == 0;
}

// ---- Cache folder -------------------------------------------------------------------------------------

namespace {

// Guards g_cacheFolder only. The cache functions take one copy of the folder at their start and
// work without the lock, so a change of folder in between cannot mix two folders in one call.
std::mutex g_cacheLock;
ZTString g_cacheFolder;

ZTString CacheListPath(const ZTString& folder) {
    ZTString path(folder);
    AppendPath(path, ZTString("dbcache.txt"));
    return path;
}

// Names come from "dbcache.txt" too: only a plain name inside the folder is ever joined to it.
bool IsPlainName(const ZTString& name) {
    // The two dot names would lead to the folder itself or to its parent. Below, separators and
    // the colon go because they could lead elsewhere, so "a.db" passes while "..\a.db" does not.
    if (name.GetLength() == 0 || name.GetView() == u"." || name.GetView() == u"..") return false;
    for (char16_t c : name.GetView())
        if (c == u'\\' || c == u'/' || c == u':' || c < 0x20) return false;
    return true;
}

ZTString Joined(const ZTString& folder, const ZTString& name) {
    ZTString path(folder);
    AppendPath(path, name);
    return path;
}

} // namespace

// An empty folder turns the cache off: the path functions then return an empty string and the
// others 0. A path that is too long leaves the earlier setting in force.
bool SetChunkCacheFolder(const ZTString& folder) {
    if (folder.GetLength() > 1024) return false;
    std::lock_guard<std::mutex> guard(g_cacheLock);
    g_cacheFolder = folder;
    return true;
}

ZTString GetChunkCacheFolder() {
    std::lock_guard<std::mutex> guard(g_cacheLock);
    return g_cacheFolder;
}

// The path comes back whether or not the file exists; only an empty result means that there is no
// cache or that the name was refused.
ZTString CachePathForRead(const ZTString& name, bool touch) {
    const ZTString folder = GetChunkCacheFolder();
    if (folder.GetLength() == 0 || !IsPlainName(name)) return ZTString();
    ZTString path = Joined(folder, name);
    // Appending a name already in the list moves it to the end, which makes it the last one
    // TrimCache would drop. If the list cannot be written, the path is still returned.
    if (touch && IsExistingFilePath(path)) AppendTextLine(CacheListPath(folder), name);
    return path;
}

ZTString NewCachePath(const ZTString& name) {
    const ZTString folder = GetChunkCacheFolder();
    if (folder.GetLength() == 0 || !IsPlainName(name)) return ZTString();
    try {
        CreateFolderTree(folder);
    } catch (...) {
        return ZTString();
    }
    // The name is listed before the caller creates the file. If that never happens, the list has a
    // name without a file, which TrimCache simply takes out.
    AppendTextLine(CacheListPath(folder), name);
    return Joined(folder, name);
}

// Gives 1 only when the file was really deleted. If there is no such file, the list is not
// touched.
int32_t RemoveCachedFile(const ZTString& name) {
    const ZTString folder = GetChunkCacheFolder();
    if (folder.GetLength() == 0 || !IsPlainName(name)) return 0;
    const ZTString path = Joined(folder, name);
    if (!IsExistingFilePath(path)) return 0;
    RemoveTextLine(CacheListPath(folder), name);
    try {
        return DeleteFile(path) == kPathRemoved ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t TrimCache() {
    const ZTString folder = GetChunkCacheFolder();
    if (folder.GetLength() == 0) return 0;
    const ZTString list = CacheListPath(folder);
    std::vector<ZTString> names;
    if (!ReadTextLines(names, list) || names.size() <= 40) return 0;
    // The oldest names stand first, so 45 names mean that the first 5 go and the newest 40 stay.
    const size_t drop = names.size() - 40;
    for (size_t i = 0; i < drop; ++i) {
        // The name leaves the list even if it is not a plain one or its file is gone, otherwise it
        // would hold one of the 40 places for good.
        RemoveTextLine(list, names[i]);
        if (!IsPlainName(names[i])) continue;
        const ZTString path = Joined(folder, names[i]);
        if (!IsExistingFilePath(path)) continue;
        try {
            DeleteFile(path);
        } catch (...) {
        }
    }
    return 1;
}

// ---- One store -----------------------------------------------------------------------------------------

ZTChunkFile::ZTChunkFile() = default;

// Ends the store without saving: an open transaction on an owned connection is rolled back by the
// close, and the output is dropped without the Commit that Finish makes.
ZTChunkFile::~ZTChunkFile() { Release(); }

bool ZTChunkFile::HasOutputPath() const { return m_output && m_output->GetWritePath().GetLength() > 0; }

bool ZTChunkFile::Run(const char* ascii) { return ExecuteSQLiteStatement(m_connection, Text(ascii)); }

// Closes the connection only if OpenFiles opened it. One that was handed to Attach belongs to the
// caller and is merely forgotten.
void ZTChunkFile::DetachOwned() {
    if (m_ownsConnection && m_connection) sqlite3_close_v2(m_connection);
    m_connection = nullptr;
    m_ownsConnection = false;
    m_ownTransaction = false;
}

// The connection is closed before the folder with its working file is let go, and the writer goes
// before the file it writes to. The id and the read-only flag are kept, so GetId still answers
// afterwards.
void ZTChunkFile::Release() noexcept {
    try {
        DetachOwned();
        m_reader.reset();
        m_writer.reset();
        m_outputFile.reset();
        m_output.reset();
        m_folder.reset();
    } catch (...) {
    }
    m_workingPath = ZTString();
    m_sourcePath = ZTString();
    m_sourceIndex.clear();
    m_opened = false;
    m_samePath = false;
    m_committedLength = 0;
    m_databaseFieldPosition = 0;
}

// A store that is already open refuses and stays as it was. If OpenFiles stops halfway, Release
// takes back whatever it had set up, so Open can be called again.
int32_t ZTChunkFile::Open(const ZTString& source, const ZTString& target, int32_t ownDatabase, int32_t readOnly) {
    if (m_opened) return 0;
    if (OpenFiles(source, target, ownDatabase, readOnly)) return 1;
    Release();
    return 0;
}

int32_t ZTChunkFile::OpenFiles(const ZTString& source, const ZTString& target, int32_t ownDatabase,
                               int32_t readOnly) {
    m_readOnly = readOnly != 0;
    try {
        m_folder = std::make_shared<ZTBriefFolder>();
        const auto serial = m_folder->AddNumberedFile();
        if (!serial) return 0;
        m_workingPath = *m_folder->GetFilePath(*serial);
        ZTString name;
        GetFileName(name, m_workingPath);
        // SQLite names its side files after the database file, so they are registered with the
        // folder along with it.
        for (const char* side : {"-journal", "-wal", "-shm"}) {
            ZTString sideName(name);
            sideName.Append(ZTString(side));
            m_folder->AddFile(sideName);
        }
        // A source that does not exist is no error: the store starts with an empty database and
        // m_sourcePath stays empty, which tells the later methods that there are no old values.
        if (IsExistingFilePath(source)) {
            auto reader = OpenReader(source);
            SChunkContainerHeader header;
            if (!ReadChunkContainerHeader(*reader, header)) return 0;
            m_id.Assign(header.fileId, 16);
            int64_t start = 0, length = 0;
            const bool found = FindDatabaseChunk(*reader, header, start, length);
            // Opened for writing without the database the header names, the next save would replace the
            // document by an empty one.
            if (!found && !m_readOnly) return 0;
            if (found) {
                // The start lies within the file by now, so the subtraction cannot go negative,
                // and a length running past the end is caught before anything is copied.
                if (length < 0 || length > reader->GetStreamSize() - start) return 0;
                auto working = std::make_shared<ZTFileStream>(m_workingPath, ZTFileHandle::kOpenAlways,
                                                              ZTFileHandle::kReadWrite, 0);
                working->SetSize(0);
                ZTExportStream out(working);
                std::vector<uint8_t> buffer(size_t(std::min<int64_t>(length, kChunkCopyBuffer)));
                reader->Seek(start);
                for (int64_t done = 0; done < length;) {
                    const auto n = int32_t(std::min<int64_t>(kChunkCopyBuffer, length - done));
                    reader->ReadBytes(buffer.data(), n);
                    out.WriteBytes(buffer.data(), n);
                    done += n;
                }
                out.Flush();
            }
            // Set only after the header and the database have been accepted, because LoadExternal
            // and CopyRetained read old values from this path.
            m_sourcePath = source;
            m_samePath = ResolvesToSamePath(source, target);
        }
        if (!m_readOnly) m_output = std::make_unique<ZTTemporaryFilePath>(target);
        // A read-only store without a database chunk has nothing to open.
        if (ownDatabase && !(m_readOnly && !IsExistingFilePath(m_workingPath))) {
            const std::string host = DatabaseHostPath(m_workingPath, !m_readOnly);
            sqlite3* db = nullptr;
            const int flags = m_readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            if (host.empty() || sqlite3_open_v2(host.c_str(), &db, flags, nullptr) != SQLITE_OK) {
                // SQLite usually hands out a connection even when opening fails, and it has to be
                // closed all the same.
                if (db) sqlite3_close_v2(db);
                return 0;
            }
            HardenSQLiteConnection(db);
            // The working file is a throwaway copy, so waiting for the disk here gains nothing.
            // What must last is the output, which is flushed when Finish closes it.
            if (!m_readOnly) ExecuteSQLiteStatement(db, Text("PRAGMA synchronous = OFF;"));
            if (!Attach(db)) {
                sqlite3_close_v2(db);
                return 0;
            }
            m_ownsConnection = true;
            // The transaction starts after Attach, so emptying the index table is already done and
            // not part of it. Finish commits it, and DetachOwned without a commit drops it.
            Run("begin;");
            m_ownTransaction = true;
        }
    } catch (const ZTException&) {
        return 0;
    }
    m_opened = true;
    return 1;
}

// Splits the index in two. The stored rows move to m_sourceIndex, with offsets into the source,
// and the emptied table then takes only offsets into the output. A read-only store keeps its table
// as it is, so there the rows still point into the source.
int32_t ZTChunkFile::Attach(sqlite3* connection) {
    if (!connection || m_connection) return 0;
    m_connection = connection;
    if (m_readOnly) return 1;
    // The old rows locate values in the source container; new rows will locate them in the output.
    m_sourceIndex.clear();
    // A new database has no such table yet. The query's result is not checked, so the map just
    // stays empty. The callback returns 1 to go on to the next row.
    RunSQLiteStatement(connection, Text("SELECT ExternalID, Offset FROM ExternalChunk;"), {}, [&](sqlite3_stmt* s) {
        const void* t = sqlite3_column_text16(s, 0);
        const int units = sqlite3_column_bytes16(s, 0) / 2;
        if (!t || units != 40) return 1;
        uint8_t id[40];
        // Undoes IdText by taking the low byte of each unit.
        for (int i = 0; i < 40; ++i) id[i] = uint8_t(static_cast<const char16_t*>(t)[i]);
        m_sourceIndex.emplace(IdKey(id), sqlite3_column_int64(s, 1));
        return 1;
    });
    if (!Run("CREATE TABLE IF NOT EXISTS ExternalChunk(ExternalID BLOB, Offset INTEGER);") ||
        !Run("DELETE FROM ExternalChunk;")) {
        // Forgetting the connection lets Attach be called again, since it refuses while one is
        // set.
        m_connection = nullptr;
        m_sourceIndex.clear();
        return 0;
    }
    return 1;
}

// Has to come before the output is created, because CreateOutput writes the id into the head and
// nothing rewrites it later.
int32_t ZTChunkFile::SetId(const ZTData& id) {
    if (id.GetSize() != 16) return 0;
    m_id = id;
    return 1;
}

int32_t ZTChunkFile::GetId(ZTData& id) const {
    if (m_id.GetSize() != 16) return 0;
    id = m_id;
    return 1;
}

// Writes the start of the container with two numbers left at 0: the total length at byte 8 and the
// database offset in the head. Neither is known until the end, when Finish goes back and fills
// them in.
int32_t ZTChunkFile::CreateOutput() {
    if (m_writer || !HasOutputPath()) return 0;
    m_outputFile = std::make_shared<ZTFileStream>(m_output->GetWritePath(), ZTFileHandle::kOpenAlways,
                                                  ZTFileHandle::kReadWrite,
                                                  ZTFileHandle::kHidden | ZTFileHandle::kFlushOnClose);
    m_writer = std::make_shared<ZTExportStream>(m_outputFile);
    m_writer->Seek(0);
    WriteTag(*m_writer, kSignature);
    m_writer->WriteInt64BE(0);
    // The first chunk follows directly after three 8-byte fields: signature, total length and this
    // offset.
    m_writer->WriteInt64BE(24);
    WriteTag(*m_writer, kHeadTag);
    m_writer->WriteInt64BE(kChunkHeadPayload);
    m_writer->WriteInt64BE(kChunkVersion);
    // With the fields above this is byte 48: 24 for the file start, 16 for the chunk's tag and
    // length, and 8 for the version.
    m_databaseFieldPosition = m_writer->GetPosition();
    m_writer->WriteInt64BE(0);
    if (m_id.GetSize() != 16) return 0;
    m_writer->WriteInt64BE(16);
    m_writer->WriteBytes(m_id.GetBytes(), 16);
    return 1;
}

bool ZTChunkFile::InsertIndexRow(const uint8_t* id, int64_t offset) {
    std::shared_ptr<ZTString> keep;
    return ExecuteSQLiteStatement(m_connection, Text("INSERT INTO ExternalChunk VALUES(?,?);"),
                                  {IdText(id, keep), ZTDBVariant(offset)});
}

// Appends the value as a chunk of its own and records where it begins. In front of the value stand
// 72 bytes, namely tag, length, id length, the 40-byte id and value length, so a 100-byte value
// takes 172 bytes. The first value stored also creates the output.
int32_t ZTChunkFile::StoreExternal(const void* id, int32_t idLength, const void* bytes, int32_t size) {
    if (!m_connection || idLength != 40 || size < 0) return 0;
    if (!m_writer && !CreateOutput()) return 0;
    int64_t position = 0;
    try {
        // Taken before the tag is written, because ReadValueAt expects an offset to lead to the
        // tag.
        position = m_writer->GetPosition();
        WriteTag(*m_writer, kExtaTag);
        m_writer->WriteInt64BE(int64_t(size) + kChunkExtaOverhead);
        m_writer->WriteInt64BE(40);
        m_writer->WriteBytes(id, 40);
        m_writer->WriteInt64BE(size);
        m_writer->WriteBytes(bytes, size);
    } catch (const ZTException&) {
        return 0;
    }
    return InsertIndexRow(static_cast<const uint8_t*>(id), position) ? 1 : 0;
}

bool ZTChunkFile::ReadValueAt(ZTImportStream& in, int64_t offset, const void* id, ZTData& data) {
    try {
        const int64_t size = in.GetStreamSize();
        // The 72 bytes are everything that stands before the value. In a file shorter than that
        // the limit is negative, so every offset is refused.
        if (offset < 0 || offset > size - 72) return false;
        in.Seek(offset);
        if (!ReadTag(in, kExtaTag)) return false;
        const int64_t payload = in.ReadInt64BE();
        if (in.ReadInt64BE() != 40) return false;
        // The chunk repeats its id, so an offset that leads to another value's chunk is noticed
        // instead of returning the wrong bytes.
        if (std::memcmp(in.Fetch(40), id, 40) != 0) return false;
        const int64_t n = in.ReadInt64BE();
        // The length comes from the file: it must fit the chunk and the file before anything is allocated.
        if (n < 0 || n > 0x7FFFFFFF || payload < kChunkExtaOverhead || n > payload - kChunkExtaOverhead ||
            n > size - in.GetPosition())
            return false;
        // Read into a local first and swapped at the end, so data keeps its old content if the
        // read fails.
        ZTData value;
        uint8_t* p = value.SetSize(int32_t(n));
        in.ReadBytes(p, int32_t(n));
        data.Swap(value);
        return true;
    } catch (const ZTException&) {
        return false;
    }
}

// Where the value lies depends on the mode. In a writable store a row in the table means the
// output, and without a row m_sourceIndex gives the place in the source. In a read-only store only
// the table is asked, and its offsets point into the source.
int32_t ZTChunkFile::LoadExternal(ZTData& data, const void* id, int32_t idLength) {
    if (!m_connection || idLength != 40 || !id) return 0;
    std::shared_ptr<ZTString> keep;
    bool found = false;
    int64_t offset = -1;
    RunSQLiteStatement(m_connection, Text("SELECT Offset FROM ExternalChunk WHERE ExternalID=?;"),
                       {IdText(static_cast<const uint8_t*>(id), keep)}, [&](sqlite3_stmt* s) {
                           found = true;
                           offset = sqlite3_column_int64(s, 0);
                           return 0;
                       });
    try {
        if (found && !m_readOnly) {
            // Stored during this open: the chunk is in the output.
            if (offset < 0 || !m_writer) return 0;
            // The reader goes to the file itself and not through the writer, so bytes still
            // waiting in the writer have to be put out first.
            m_writer->Flush();
            ZTImportStream in(m_outputFile);
            return ReadValueAt(in, offset, id, data) ? 1 : 0;
        }
        if (!found && !m_readOnly) {
            const auto it = m_sourceIndex.find(IdKey(static_cast<const uint8_t*>(id)));
            if (it == m_sourceIndex.end()) return 0;
            offset = it->second;
        }
        if (offset < 0 || m_sourcePath.GetLength() == 0) return 0;
        // Opened at the first old value and kept for the following ones. Finish drops it before
        // the target is replaced.
        if (!m_reader) m_reader = OpenReader(m_sourcePath);
        return ReadValueAt(*m_reader, offset, id, data) ? 1 : 0;
    } catch (const ZTException&) {
        return 0;
    }
}

void ZTChunkFile::CopyBytes(ZTImportStream& in, int64_t count, std::vector<uint8_t>& buffer) {
    // The buffer belongs to the caller and gets its size at the first copy, so a walk over many
    // chunks allocates it once.
    if (buffer.empty()) buffer.resize(kChunkCopyBuffer);
    for (int64_t done = 0; done < count;) {
        const auto n = int32_t(std::min<int64_t>(kChunkCopyBuffer, count - done));
        in.ReadBytes(buffer.data(), n);
        m_writer->WriteBytes(buffer.data(), n);
        done += n;
    }
}

// Walks the source chunk by chunk and carries its values over to the output, except those whose id
// is in pending. An id found there is taken off the list, so what remains in pending was not met
// in the source. A read-only store or one without a source has nothing to carry over and succeeds
// at once.
int32_t ZTChunkFile::CopyRetained(std::vector<SDBSQLiteExternalID>& pending) {
    if (m_readOnly || !IsExistingFilePath(m_sourcePath)) return 1;
    if (!m_connection) return 0;
    if (!m_writer && !CreateOutput()) return 0;
    bool began = false;
    // Putting all the index rows in one transaction lets a failure take them back together. If the
    // caller already has a transaction open, SQLite refuses this one, began stays false and the
    // outcome is left to the caller.
    if (!m_ownTransaction) began = Run("begin;");
    const auto finish = [&](bool ok) {
        if (began) Run(ok ? "commit;" : "rollback;");
        return ok ? 1 : 0;
    };
    try {
        auto in = OpenReader(m_sourcePath);
        const int64_t size = in->GetStreamSize();
        in->Seek(16);
        int64_t position = in->ReadInt64BE();
        std::vector<uint8_t> buffer;
        for (;;) {
            // Each step needs room for a tag and a length. A file without a foot chunk therefore
            // ends up here and fails, instead of passing for a complete one.
            if (position < 0 || position > size - 16) return finish(false);
            in->Seek(position);
            uint8_t tag[8];
            std::memcpy(tag, in->Fetch(8), 8);
            const int64_t length = in->ReadInt64BE();
            if (length < 0 || length > size - position - 16) return finish(false);
            // Worked out before the payload is read, so it does not matter how much of it the
            // branches below use. A chunk at 24 with length 40 leads to 80, and as each step is at
            // least 16 bytes, the walk must come to an end.
            const int64_t next = position + 16 + length;
            if (std::memcmp(tag, kFootTag, 8) == 0) break;
            // Chunks with any other tag are passed over. That includes the old head and the old
            // database, which the output gets anew from CreateOutput and Finish.
            const bool value = std::memcmp(tag, kExtaTag, 8) == 0;
            if (value && (length < kChunkExtaOverhead || in->ReadInt64BE() != 40)) {
                // An id of another length has no row in the index, but the value is still the document's.
                in->Seek(position);
                // The 16 extra bytes are the tag and the length, which is why the position was set
                // back to the start of the chunk.
                CopyBytes(*in, 16 + length, buffer);
            } else if (value) {
                uint8_t id[40];
                in->ReadBytes(id, 40);
                const auto gone = std::find_if(pending.begin(), pending.end(), [&](const SDBSQLiteExternalID& p) {
                    return std::memcmp(p.bytes, id, 40) == 0;
                });
                if (gone != pending.end()) {
                    pending.erase(gone);
                } else {
                    const int64_t n = in->ReadInt64BE();
                    if (n < 0 || n > length - kChunkExtaOverhead) return finish(false);
                    // The value gets a new offset, since chunks left out before it shift
                    // everything that follows. The new length is computed from n, so spare bytes
                    // after the value are not carried over.
                    const int64_t at = m_writer->GetPosition();
                    WriteTag(*m_writer, kExtaTag);
                    m_writer->WriteInt64BE(n + kChunkExtaOverhead);
                    m_writer->WriteInt64BE(40);
                    m_writer->WriteBytes(id, 40);
                    m_writer->WriteInt64BE(n);
                    CopyBytes(*in, n, buffer);
                    if (!InsertIndexRow(id, at)) return finish(false);
                }
            }
            position = next;
        }
    } catch (const ZTException&) {
        return finish(false);
    }
    return finish(true);
}

// Remembers how much of the output belongs to committed work. If the flush fails, the earlier mark
// stays valid.
void ZTChunkFile::MarkCommitted() {
    if (!m_writer) return;
    try {
        m_writer->Flush();
        m_committedLength = m_writer->GetPosition();
    } catch (const ZTException&) {
    }
}

int32_t ZTChunkFile::Finish() {
    int32_t answer = 1;
    const bool hadOwnTransaction = m_ownTransaction;
    // Committing and closing come first, so that the working file holds the whole database when it
    // is copied below.
    if (m_connection && m_ownTransaction) Run("commit;");
    DetachOwned();
    m_connection = nullptr;
    if (!m_readOnly) {
        try {
            // With a caller's connection an output is made even if no value was stored, since the
            // database itself has to be saved. An owned store without a writer publishes nothing
            // and leaves the target alone.
            if (!m_writer && !hadOwnTransaction && !CreateOutput()) answer = 0;
            if (m_writer && answer == 1) {
                if (!IsExistingFilePath(m_workingPath)) {
                    answer = 0;
                } else {
                    auto working = OpenReader(m_workingPath);
                    const int64_t length = working->GetStreamSize();
                    const int64_t start = m_writer->GetPosition();
                    WriteTag(*m_writer, kDatabaseTag);
                    m_writer->WriteInt64BE(length);
                    std::vector<uint8_t> buffer;
                    working->Seek(0);
                    CopyBytes(*working, length, buffer);
                    WriteTag(*m_writer, kFootTag);
                    m_writer->WriteInt64BE(0);
                    const int64_t end = m_writer->GetPosition();
                    // Both placeholders are filled only after every chunk is written. The database
                    // offset is what FindDatabaseChunk will follow at the next open.
                    m_writer->Seek(m_databaseFieldPosition);
                    m_writer->WriteInt64BE(start);
                    m_writer->Seek(8);
                    m_writer->WriteInt64BE(end);
                    m_writer->Flush();
                    // The position is now just past byte 16, so the end has to be given
                    // explicitly; anything the file may hold beyond the foot chunk is cut off.
                    m_writer->SetStreamSize(end);
                }
            }
            // Noted now because the writer is gone by the time the rename is decided.
            const bool wrote = m_writer != nullptr;
            // Closing the file flushes it to the disk: the rename below never publishes an empty file, nor
            // one the disk refused at the last moment.
            m_writer.reset();
            if (m_outputFile && answer == 1) m_outputFile->Close();
            m_outputFile.reset();
            // An open reader of the old container would keep it from being replaced.
            m_reader.reset();
            if (answer == 1 && wrote && HasOutputPath()) {
                const ZTString& written = m_output->GetWritePath();
                bool hidden = false;
                if (!hadOwnTransaction && m_samePath && IsExistingFilePath(m_sourcePath)) {
                    try {
                        SDateTime creation, access, write, ownCreation;
                        GetFileTimes(creation, access, write, m_sourcePath);
                        hidden = IsFileHidden(m_sourcePath);
                        // Overwrites access and write with the new file's own times, so that only
                        // the creation time is taken from the old document. If any of this fails,
                        // the save still goes on.
                        GetFileTimes(ownCreation, access, write, written);
                        SetFileTimes(written, creation, access, write);
                    } catch (const ZTException&) {
                    }
                }
                // The output was created hidden, so this call is needed even for a normal
                // document, which would otherwise stay invisible.
                SetFileHidden(written, hidden);
                m_output->Commit();
            }
        } catch (const ZTException&) {
            answer = 0;
        }
    }
    // The store is closed after a failure too, so Finish cannot simply be called again.
    Release();
    return answer;
}

// Takes the output back to the last mark. With a mark of 5000 and 1200 bytes written since, the
// file is cut to 5000 and a new writer goes on from there. Without a mark the output is dropped
// altogether, and the next StoreExternal begins it afresh with a new header.
int32_t ZTChunkFile::Abort() {
    if (!m_writer) return 1;
    try {
        m_writer.reset();
        m_outputFile->SetSize(m_committedLength);
        if (m_committedLength > 0) {
            m_writer = std::make_shared<ZTExportStream>(m_outputFile);
            m_writer->Seek(m_committedLength);
        } else {
            m_outputFile.reset();
        }
    } catch (const ZTException&) {
        // After a failed cut the length of the file is unknown, so neither the writer nor the mark
        // may be used any more.
        m_writer.reset();
        m_outputFile.reset();
        m_committedLength = 0;
        return 0;
    }
    return 1;
}

} // namespace Zantor
