#pragma once
// The typed parameters of a layer or canvas: an ordered map from id to a value of any type, and the ids
// removed since the last load. A value of another type than asked counts as absent.
#include <any>
#include <cstdint>
#include <map>
#include <set>

namespace Zantor {

class ZTParameterMap {
public:
    bool Has(uint32_t id) const { return m_values.count(id) != 0; }
    bool IsRemoved(uint32_t id) const { return m_removed.count(id) != 0; }
    // False, out untouched, when absent or of another type.
    template <class T>
    bool Get(uint32_t id, T& out) const {
        auto it = m_values.find(id);
        if (it == m_values.end()) return false;
        const T* value = std::any_cast<T>(&it->second);
        if (!value) return false;
        out = *value;
        return true;
    }
    template <class T>
    void Set(uint32_t id, const T& value) {
        m_values[id] = value;
        m_removed.erase(id);
    }
    // An absent id changes nothing.
    void Remove(uint32_t id) {
        if (m_values.erase(id)) m_removed.insert(id);
    }
    void Clear() { m_values.clear(); }
    void ClearRemoved() { m_removed.clear(); }
    const std::map<uint32_t, std::any>& GetValues() const { return m_values; }
    void SetAny(uint32_t id, const std::any& value) {
        m_values[id] = value;
        m_removed.erase(id);
    }

private:
    std::map<uint32_t, std::any> m_values;
    std::set<uint32_t> m_removed;
};

} // namespace Zantor
