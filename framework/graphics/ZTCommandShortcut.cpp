/*
 * Collects shortcuts from resource records in one list and searches it linearly both ways, from
 * key to command and from command to key. Loading appends, so records add up and the earliest
 * matching entry wins.
 */
#include "framework/graphics/ZTCommandShortcut.h"

#include <algorithm>

#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

ZTCommandShortcut::ZTCommandShortcut() = default;

ZTCommandShortcut::~ZTCommandShortcut() = default;

void ZTCommandShortcut::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    if (!record.IsSection(ZTString("ZTCommandShortcut"))) return;
    const int32_t count = record.ReadInt32(1);
    ZTImportResourceStream list(record, 2);
    // Positions beyond the list read as empty entries; a count beyond them only asks for memory.
    const int32_t n = std::min(count, list.GetFieldCount() - 1);
    // Entries are numbered from 1, which is why the limit above is the field count less one.
    for (int32_t i = 1; i <= n; ++i) {
        ZTImportResourceStream entry(list, i);
        SEntry e;
        e.command.SetPackageEntry(package, static_cast<int32_t>(entry.ReadUInt32(3)));
        e.key = entry.ReadUInt32(4);
        const uint32_t flags = entry.ReadUInt32(5);
        // The low three bits are the modifiers and bit 8 is the press rule: flags 10 means Shift,
        // first press only.
        e.modifiers = flags & 7;
        e.firstPressOnly = (flags & 8) ? 1 : 0;
        m_entries.push_back(e);
    }
}

bool ZTCommandShortcut::FindCommand(uint32_t& command, int32_t& firstPressOnly, uint32_t key, uint32_t modifiers) {
    for (SEntry& e : m_entries) {
        if (e.key != key || e.modifiers != modifiers) continue;
        // A match with id 0 ends the search with false, and both outputs are overwritten.
        command = e.command.GetId();
        firstPressOnly = e.firstPressOnly;
        return command != 0;
    }
    return false;
}

bool ZTCommandShortcut::FindKey(uint32_t& key, uint32_t& modifiers, int32_t& firstPressOnly, uint32_t command) {
    // Otherwise an entry whose id is 0 would match.
    if (command == 0) return false;
    for (SEntry& e : m_entries) {
        if (e.command.GetId() != command) continue;
        key = e.key;
        modifiers = e.modifiers;
        firstPressOnly = e.firstPressOnly;
        return true;
    }
    return false;
}

} // namespace Zantor
