#pragma once
// The framework's property bag: values of any copyable type under identifier ids. A typed read answers
// 1 only when the id holds exactly that type; a mismatch reads as absent, never as an error.
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTDocumentModel;
class ZTMaterialModel;
class ZTMaterialModifier;

class ZTEncyclopedia {
public:
    ZTEncyclopedia();
    ZTEncyclopedia(const ZTEncyclopedia& other);
    ZTEncyclopedia& operator=(const ZTEncyclopedia& other);
    virtual ~ZTEncyclopedia();

    void Assign(const ZTEncyclopedia& other);
    // Replaces (and destroys) a value already stored under the id.
    void Insert(uint32_t id, std::any value);
    // The stored value, or an empty value when the id is absent.
    const std::any& Find(uint32_t id) const;
    void Erase(uint32_t id);
    bool Contains(uint32_t id) const { return m_values.count(id) != 0; }
    size_t GetCount() const noexcept { return m_values.size(); }

    // The stored value when it has exactly the type T, else null.
    template <class T>
    const T* FindAs(uint32_t id) const {
        return std::any_cast<T>(&Find(id));
    }

    template <class T>
    void SetValue(uint32_t id, const T& value) {
        Insert(id, std::any(value));
    }
    // 1 with out set when the id holds a T; otherwise 0 and out unchanged.
    template <class T>
    int GetValue(uint32_t id, T& out) const {
        const T* stored = FindAs<T>(id);
        if (!stored) return 0;
        out = *stored;
        return 1;
    }

    void SetUnsignedValue(uint32_t id, uint32_t value) { SetValue(id, value); }
    int GetUIntValue(uint32_t id, uint32_t& out) const { return GetValue(id, out); }
    int GetDoubleValue(uint32_t id, double& out) const { return GetValue(id, out); }
    void SetHeapIntVectorValue(uint32_t id, const std::shared_ptr<std::vector<int32_t>>& value) { SetValue(id, value); }
    int GetHeapIntVectorValue(uint32_t id, std::shared_ptr<std::vector<int32_t>>& out) const {
        return GetValue(id, out);
    }
    void SetIntValue(uint32_t id, int32_t value) { SetValue(id, value); }
    int GetIntValue(uint32_t id, int32_t& out) const { return GetValue(id, out); }
    void SetInt64Value(uint32_t id, int64_t value) { SetValue(id, value); }
    int GetInt64Value(uint32_t id, int64_t& out) const { return GetValue(id, out); }
    void SetStringValue(uint32_t id, const ZTString& value) { SetValue(id, value); }
    int GetStringValue(uint32_t id, ZTString& out) const { return GetValue(id, out); }
    // The shared pointer itself is stored: the reader shares the stored model.
    void SetDocumentModelValue(uint32_t id, const std::shared_ptr<ZTDocumentModel>& value) { SetValue(id, value); }
    int GetDocumentModelValue(uint32_t id, std::shared_ptr<ZTDocumentModel>& out) const { return GetValue(id, out); }
    void SetPointValue(uint32_t id, const SPoint& value) { SetValue(id, value); }
    int GetPointValue(uint32_t id, SPoint& out) const { return GetValue(id, out); }
    int GetMaterialModelValue(uint32_t id, std::shared_ptr<ZTMaterialModel>& out) const { return GetValue(id, out); }
    int GetMaterialModifierValue(uint32_t id, std::shared_ptr<ZTMaterialModifier>& out) const {
        return GetValue(id, out);
    }
    int GetStringListValue(uint32_t id, std::shared_ptr<ZTStringList>& out) const { return GetValue(id, out); }
    // A list the sender owns, stored as its plain pointer.
    int GetStringListPointerValue(uint32_t id, ZTStringList*& out) const { return GetValue(id, out); }

private:
    std::map<uint32_t, std::any> m_values;
    std::any m_empty;
};

} // namespace Zantor
