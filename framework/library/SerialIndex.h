#pragma once
// The positions of a list's entries by the serial of their model, kept beside the list: finding an entry
// is one look-up, and a removal of many entries renumbers the rest in one pass. The list stays a plain
// vector in its owner's order; every change of it goes through the index.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Zantor {

template <class Entry>
class SerialIndex {
public:
    using SerialOf = int32_t (*)(const Entry&);
    static constexpr int32_t kNoSerial = -1;

    explicit SerialIndex(SerialOf serialOf) : m_serialOf(serialOf) {}

    // The position of the first entry with the serial; -1 when there is none.
    int32_t Find(int32_t serial) const {
        const auto found = m_positions.find(serial);
        return found == m_positions.end() ? -1 : int32_t(found->second);
    }

    void Append(std::vector<Entry>& entries, Entry entry) {
        const int32_t serial = m_serialOf(entry);
        entries.push_back(std::move(entry));
        if (serial != kNoSerial) m_positions.emplace(serial, entries.size() - 1);
    }

    void EraseAt(std::vector<Entry>& entries, size_t index) {
        m_positions.erase(m_serialOf(entries[index]));
        entries.erase(entries.begin() + std::ptrdiff_t(index));
        Renumber(entries, index);
    }

    // Removes every entry the test picks, keeping the others in order; answers how many went. The test is
    // asked with each entry and the position it had before the call.
    template <class Pick>
    size_t EraseIf(std::vector<Entry>& entries, Pick pick) {
        size_t kept = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (pick(static_cast<const Entry&>(entries[i]), i)) continue;
            if (kept != i) entries[kept] = std::move(entries[i]);
            ++kept;
        }
        const size_t removed = entries.size() - kept;
        if (removed == 0) return 0;
        entries.erase(entries.begin() + std::ptrdiff_t(kept), entries.end());
        m_positions.clear();
        Renumber(entries, 0);
        return removed;
    }

    void Clear(std::vector<Entry>& entries) {
        entries.clear();
        m_positions.clear();
    }

private:
    // The owners add a model once, so each serial names one entry.
    void Renumber(const std::vector<Entry>& entries, size_t first) {
        for (size_t i = first; i < entries.size(); ++i) {
            const int32_t serial = m_serialOf(entries[i]);
            if (serial != kNoSerial) m_positions[serial] = i;
        }
    }

    SerialOf m_serialOf;
    std::unordered_map<int32_t, size_t> m_positions;
};

} // namespace Zantor
