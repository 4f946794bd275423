#pragma once
// The chunk container: a database file kept as one chunk of a container file, beside one chunk per large
// column value. All integers are signed 64-bit big-endian; a chunk is an 8-byte tag, its payload length
// and the payload.
//   0 "QVFCHUNK", 8 total length, 16 offset of the first chunk (24)
//   "CHNKHead" 40: version 256, offset of the "CHNKSQLi" chunk, id length 16, the 16-byte file id
//   "CHNKExta" 56 + n: id length 40, the external id, n, the n bytes of the value      (zero or more)
//   "CHNKSQLi" size: the database file's bytes
//   "CHNKFoot" 0
// ZTChunkFile is one store of such a container: SQLite works on a copy of the database chunk in a scratch
// folder, new values are appended to a new container, and Finish writes the rest of it and puts it in
// the target's place.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/db/ZTDBSource.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

struct sqlite3;

namespace Zantor {

class ZTBriefFolder;
class ZTExportStream;
class ZTFileStream;
class ZTImportStream;
class ZTTemporaryFilePath;

constexpr int64_t kChunkTagSize = 8;
constexpr int64_t kChunkHeadPayload = 40;
constexpr int64_t kChunkVersion = 256;
constexpr int64_t kChunkExtaOverhead = 56;
constexpr int32_t kChunkCopyBuffer = 0x100000;

// The container header as a reader accepts it.
struct SChunkContainerHeader {
    int64_t version = 0;
    int64_t databaseChunkOffset = 0;
    uint8_t fileId[16] = {};
};

// Reads signature, first-chunk offset and "CHNKHead" from the start of the stream; false on any rule
// broken or any read past the end.
bool ReadChunkContainerHeader(ZTImportStream& in, SChunkContainerHeader& out);
// Where the database chunk's payload starts and how long it is; false (both 0) when the recorded offset
// holds another tag. An offset outside the file, like any read error, throws.
bool FindDatabaseChunk(ZTImportStream& in, const SChunkContainerHeader& header, int64_t& start, int64_t& length);
// A file (not a folder) stands at the path; false on any failure.
bool IsExistingFilePath(const ZTString& path);
// The kind detector of chunk containers: an existing file of at least 8 bytes starting with the signature.
bool IsChunkContainerFile(const ZTString& path);

class ZTChunkFile {
public:
    ZTChunkFile();
    ~ZTChunkFile();
    ZTChunkFile(const ZTChunkFile&) = delete;
    ZTChunkFile& operator=(const ZTChunkFile&) = delete;

    int32_t Open(const ZTString& sourcePath, const ZTString& targetPath, int32_t ownDatabase, int32_t readOnly);
    int32_t Attach(sqlite3* connection);
    int32_t SetId(const ZTData& id);
    int32_t GetId(ZTData& id) const;
    int32_t CreateOutput();
    int32_t StoreExternal(const void* id, int32_t idLength, const void* bytes, int32_t size);
    int32_t LoadExternal(ZTData& data, const void* id, int32_t idLength);
    int32_t CopyRetained(std::vector<SDBSQLiteExternalID>& pending);
    int32_t Finish();
    int32_t Abort();
    // A unit of work committed: a later Abort keeps the chunks written so far.
    void MarkCommitted();
    // Drops the working files and an uncommitted output; the store can be opened again.
    void Release() noexcept;

    bool IsOpened() const { return m_opened; }
    bool HasOutputPath() const;
    const ZTString& GetWorkingPath() const { return m_workingPath; }

private:
    int32_t OpenFiles(const ZTString& sourcePath, const ZTString& targetPath, int32_t ownDatabase, int32_t readOnly);
    bool Run(const char* ascii);
    bool InsertIndexRow(const uint8_t* id, int64_t offset);
    bool ReadValueAt(ZTImportStream& in, int64_t offset, const void* id, ZTData& data);
    void CopyBytes(ZTImportStream& in, int64_t count, std::vector<uint8_t>& buffer);
    void DetachOwned();

    std::shared_ptr<ZTBriefFolder> m_folder;
    ZTString m_workingPath;
    ZTString m_sourcePath;
    std::unique_ptr<ZTTemporaryFilePath> m_output;
    std::shared_ptr<ZTImportStream> m_reader;
    std::shared_ptr<ZTFileStream> m_outputFile;
    std::shared_ptr<ZTExportStream> m_writer;
    bool m_opened = false;
    bool m_readOnly = false;
    bool m_ownTransaction = false;
    bool m_ownsConnection = false;
    bool m_samePath = false;
    int64_t m_databaseFieldPosition = 0;
    int64_t m_committedLength = 0;
    sqlite3* m_connection = nullptr;
    ZTData m_id;
    // A writable open empties "ExternalChunk"; the source container's index is kept here so that its
    // values still read back.
    std::unordered_map<std::string, int64_t> m_sourceIndex;
};

// The cache folder of the secondary stores (at most 1,024 units; false, unchanged, for a longer path).
// Empty by default: then nothing is cached and cache-only values go to the document itself.
bool SetChunkCacheFolder(const ZTString& folder);
ZTString GetChunkCacheFolder();
ZTString CachePathForRead(const ZTString& name, bool touch);
ZTString NewCachePath(const ZTString& name);
int32_t RemoveCachedFile(const ZTString& name);
int32_t TrimCache();

} // namespace Zantor
