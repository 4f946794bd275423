/*
 * Reads the index tables of a package, either into a map for lookup by id or into a list in file
 * order. Both readers start at the stream's current position, so callers seek first, and both
 * check the entry count before storing anything.
 */
#include "framework/foundation/ZTResourceIDTable.h"

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportStream.h"

namespace Zantor {

namespace {

[[noreturn]] void Throw(int16_t code) { throw ZTException(code, "", 0, ""); }

// The entry count, refused before anything is allocated when the stream cannot hold that many entries.
uint32_t ReadEntryCount(ZTImportStream& stream) {
    const uint32_t count = stream.ReadUInt32BE();
    if (count & 0x80000000u) Throw(1);
    const int64_t room = stream.GetStreamSize() - stream.GetPosition();
    // Each entry takes 12 bytes, so 100 entries need 1200 left in the stream. The product is
    // formed in 64 bits and cannot overflow.
    if (int64_t(count) * 12 > room) Throw(1);
    return count;
}

} // namespace

void SeekResourcePosition(ZTImportStream& stream, int64_t position) {
    // The end itself is accepted; a read there finds no bytes left.
    if (position < 0 || position > stream.GetStreamSize()) Throw(1);
    stream.Seek(position);
}

ZTResourceIDTable::ZTResourceIDTable(ZTImportStream& stream) {
    const uint32_t count = ReadEntryCount(stream);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = stream.ReadUInt32BE();
        // A stored 0xFFFFFFFF becomes -1, which SeekResourcePosition refuses.
        const auto offset = static_cast<int32_t>(stream.ReadUInt32BE());
        const auto size = static_cast<int32_t>(stream.ReadUInt32BE());
        // emplace leaves an existing id untouched.
        m_entries.emplace(id, SResourceLocation{offset, size});
    }
}

ZTResourceIDTable::~ZTResourceIDTable() = default;

const SResourceLocation& ZTResourceIDTable::Lookup(uint32_t id) const {
    auto it = m_entries.find(id);
    if (it == m_entries.end()) Throw(2);
    return it->second;
}

void ReadResourceEntryList(ZTResourceEntryList& list, ZTImportStream& stream) {
    list.clear();
    const uint32_t count = ReadEntryCount(stream);
    list.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        SResourceEntry e;
        e.id = stream.ReadUInt32BE();
        e.offset = static_cast<int32_t>(stream.ReadUInt32BE());
        e.size = static_cast<int32_t>(stream.ReadUInt32BE());
        list.push_back(e);
    }
}

} // namespace Zantor
