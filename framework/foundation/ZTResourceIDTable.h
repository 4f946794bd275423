#pragma once
// The index tables of resource packages: a count, then {id, offset, size} triples of 32-bit big-endian
// values. Offsets are absolute file positions.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace Zantor {

class ZTImportStream;

struct SResourceLocation {
    int32_t offset;  // sign-extended before use
    int32_t size;
};

struct SResourceEntry {
    uint32_t id;
    int32_t offset;
    int32_t size;
};

using ZTResourceEntryList = std::vector<SResourceEntry>;

class ZTResourceIDTable {
public:
    // Reads the table at the stream's position; the first entry of an id wins.
    explicit ZTResourceIDTable(ZTImportStream& stream);
    virtual ~ZTResourceIDTable();

    // An id that is not in the table throws ZTException code 2.
    const SResourceLocation& Lookup(uint32_t id) const;
    bool Contains(uint32_t id) const { return m_entries.count(id) != 0; }
    size_t GetCount() const { return m_entries.size(); }

private:
    std::map<uint32_t, SResourceLocation> m_entries;
};

// The table at the stream's position in file order, duplicates included. A count that the rest of the
// stream cannot hold throws ZTException code 1 before any entry is read.
void ReadResourceEntryList(ZTResourceEntryList& list, ZTImportStream& stream);

// Seeks to a package position given as a stored 32-bit offset plus a base; a position before the start
// or beyond the end of the stream is malformed data (ZTException code 1).
void SeekResourcePosition(ZTImportStream& stream, int64_t position);

} // namespace Zantor
