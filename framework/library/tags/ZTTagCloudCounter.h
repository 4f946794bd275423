#pragma once
// How many results carry each tag: entries in the order their tags were first met, each counted at
// least once, found through an index by name (with case folded for system tags), so that counting a
// large result list stays linear.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

template <class Item>
class ZTTagCloudCounter {
public:
    struct SEntry {
        std::shared_ptr<Item> item;
        int32_t count = 0;
    };

    explicit ZTTagCloudCounter(bool foldCase) : m_foldCase(foldCase) {}

    // A copy of the tag is kept with count 1 when it is new.
    void Add(const Item& tag) {
        const std::u16string key = Key(tag.GetName());
        const auto found = m_index.find(key);
        if (found != m_index.end()) {
            ++m_entries[found->second].count;
            return;
        }
        m_index.emplace(key, m_entries.size());
        m_entries.push_back(SEntry{std::make_shared<Item>(tag), 1});
    }
    // The entry goes when its count reaches 0; a tag without an entry is skipped.
    void Remove(const Item& tag) {
        const auto found = m_index.find(Key(tag.GetName()));
        if (found == m_index.end()) return;
        const size_t at = found->second;
        if (--m_entries[at].count > 0) return;
        m_entries.erase(m_entries.begin() + std::ptrdiff_t(at));
        m_index.erase(found);
        for (auto& [name, place] : m_index)
            if (place > at) --place;
    }
    void Clear() {
        m_entries.clear();
        m_index.clear();
    }
    const std::vector<SEntry>& GetEntries() const noexcept { return m_entries; }

private:
    std::u16string Key(const ZTString& name) const {
        std::u16string key(name.GetView());
        if (!m_foldCase) return key;
        // The folding of ZTString's case-folded comparisons.
        for (char16_t& unit : key)
            if ((unit >= u'A' && unit <= u'Z') || (unit >= 0xFF21 && unit <= 0xFF3A)) unit = char16_t(unit + 0x20);
        return key;
    }

    bool m_foldCase;
    std::vector<SEntry> m_entries;
    std::unordered_map<std::u16string, size_t> m_index;
};

} // namespace Zantor
