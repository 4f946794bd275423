#pragma once
// A table of command shortcuts: a framework key code with modifier bits (1 Alt, 2 Shift, 4 Ctrl) names
// a command, read from the shortcut records of resource packages.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/graphics/ZTResourceKey.h"

namespace Zantor {

class ZTImportResourceStream;
class ZTResource;

class ZTCommandShortcut {
public:
    struct SEntry {
        ZTResourceKey command;
        uint32_t key = 0;
        uint32_t modifiers = 0;
        int32_t firstPressOnly = 0;  // acts only on a press that is not an automatic repeat
    };

    ZTCommandShortcut();
    virtual ~ZTCommandShortcut();

    // Reads a record of section "ZTCommandShortcut"; any other section reads nothing.
    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package);
    void Append(const SEntry& entry) { m_entries.push_back(entry); }
    const std::vector<SEntry>& GetEntries() const noexcept { return m_entries; }

    // The first entry with exactly the key and modifiers; true when there is one and its command is not 0.
    bool FindCommand(uint32_t& command, int32_t& firstPressOnly, uint32_t key, uint32_t modifiers);
    // The first entry whose command resolves to the id.
    bool FindKey(uint32_t& key, uint32_t& modifiers, int32_t& firstPressOnly, uint32_t command);

private:
    std::vector<SEntry> m_entries;
};

} // namespace Zantor
