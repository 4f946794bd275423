#pragma once
// The framework's one message type: a kind (identifier id, 0 for none) and named parameters. Events are
// values; a copy deep-copies every parameter (a shared pointer parameter shares its pointee).
#include <cstdint>

#include "framework/app/ZTEncyclopedia.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTIdentifier;

class ZTEvent {
public:
    // Under this key an event carries (as a shared pointer) the object that is sending it.
    static ZTIdentifier SourceObjectKey;

    ZTEvent() noexcept = default;
    explicit ZTEvent(uint32_t kind) noexcept : m_kind(kind) {}
    ZTEvent(const ZTEvent& other) = default;
    ZTEvent& operator=(const ZTEvent& other) = default;
    virtual ~ZTEvent();

    uint32_t GetKind() const noexcept { return m_kind; }
    void SetKind(uint32_t kind) noexcept { m_kind = kind; }

    ZTEncyclopedia& GetParameters() noexcept { return m_parameters; }
    const ZTEncyclopedia& GetParameters() const noexcept { return m_parameters; }

    void EraseParameter(uint32_t id) { m_parameters.Erase(id); }
    // Copies the source's value for the id; an absent one is stored as an empty value (reads as absent).
    void CopyParameter(const ZTEvent& source, uint32_t id) { m_parameters.Insert(id, source.m_parameters.Find(id)); }

    void SetUnsignedParameter(uint32_t id, uint32_t value) { m_parameters.SetUnsignedValue(id, value); }
    // Replaces any value under the id.
    void SetIntParameter(uint32_t id, int32_t value) { m_parameters.SetIntValue(id, value); }
    // The low 32 bits of a 64-bit integer stored under the id: 1, or 0 with out set to 0.
    int GetInt64ParameterAsUInt(uint32_t id, uint32_t& out) const {
        int64_t value = 0;
        if (m_parameters.GetInt64Value(id, value)) {
            out = uint32_t(uint64_t(value));
            return 1;
        }
        out = 0;
        return 0;
    }
    // 1 with the value, or 0 with out set to 0.
    int FindUnsignedParameter(uint32_t id, uint32_t& out) const {
        if (m_parameters.GetUIntValue(id, out)) return 1;
        out = 0;
        return 0;
    }

    // A list owned by the sender, which the listener appends to inside a synchronous send: the event keeps
    // the pointer, never a copy. Null when the id holds none.
    void SetPathListPointer(uint32_t id, ZTStringList* list) { m_parameters.SetValue(id, list); }
    ZTStringList* GetPathListPointer(uint32_t id) const {
        ZTStringList* const* stored = m_parameters.FindAs<ZTStringList*>(id);
        return stored ? *stored : nullptr;
    }

private:
    uint32_t m_kind = 0;
    ZTEncyclopedia m_parameters;
};

} // namespace Zantor
