#pragma once
// The shared protocol of event payload classes. A payload class derives as
//   class ZTFooEventParameter : public ZTEventParameter<ZTFooEventParameter, SFooEventParameter>
// and supplies `static uint32_t GetKey()` (its anonymous parameter key) and
// `static bool ServesKind(uint32_t kind)` (its event kinds). The object holds the record, then the kind.
#include <cstdint>

#include "framework/app/ZTEvent.h"

namespace Zantor {

template <class Derived, class Record>
class ZTEventParameter {
public:
    using RecordType = Record;

    virtual ~ZTEventParameter() = default;

    uint32_t GetKind() const noexcept { return m_kind; }
    // Kinds the class does not serve are ignored.
    void SetKind(uint32_t kind) {
        if (Derived::ServesKind(kind)) m_kind = kind;
    }
    const Record& GetRecord() const noexcept { return m_record; }
    Record& GetRecord() noexcept { return m_record; }

    // Sets the event's kind to the stored one and stores a copy of the record under the key.
    void WriteTo(ZTEvent& event) const {
        event.SetKind(m_kind);
        event.GetParameters().SetValue(Derived::GetKey(), m_record);
    }
    // Resets first; takes kind and record only from an event of a served kind holding exactly a Record.
    void ReadFrom(const ZTEvent& event) {
        m_record = Record();
        m_kind = 0;
        if (!Derived::ServesKind(event.GetKind())) return;
        m_kind = event.GetKind();
        if (const Record* stored = event.GetParameters().template FindAs<Record>(Derived::GetKey())) m_record = *stored;
    }

protected:
    // The kind-gated form of WriteTo: the record is stored only while the kind is one of the class's.
    void WriteGatedTo(ZTEvent& event) const {
        event.SetKind(m_kind);
        if (Derived::ServesKind(m_kind)) event.GetParameters().SetValue(Derived::GetKey(), m_record);
    }
    // Stores only the class's own kinds; 1 when it did.
    int StoreKind(uint32_t kind) {
        if (!Derived::ServesKind(kind)) return 0;
        m_kind = kind;
        return 1;
    }

    ZTEventParameter() = default;
    explicit ZTEventParameter(uint32_t kind) : m_kind(Derived::ServesKind(kind) ? kind : 0) {}
    ZTEventParameter(const ZTEventParameter&) = default;
    ZTEventParameter& operator=(const ZTEventParameter&) = default;

    Record m_record{};
    uint32_t m_kind = 0;
};

} // namespace Zantor
