#pragma once
// The layout payload of views: a dictionary that a view fills (collect), takes its layout from (apply),
// or that is missing because the view returns to its default layout (reset).
#include <cstdint>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTDictionary.h"

namespace Zantor {

extern ZTIdentifier DescriptionResetEvent;
extern ZTIdentifier DescriptionApplyEvent;
extern ZTIdentifier DescriptionCollectEvent;
extern ZTIdentifier DescriptionParameterKey;

struct SDescriptionEventParameter {
    ZTDictionary dictionary;
};

class ZTDescriptionEventParameter
    : public ZTEventParameter<ZTDescriptionEventParameter, SDescriptionEventParameter> {
public:
    using SDescriptionEventParameter = Zantor::SDescriptionEventParameter;

    // Keeps the kind only when it is one of the description kinds, else 0.
    explicit ZTDescriptionEventParameter(uint32_t kind);
    explicit ZTDescriptionEventParameter(const ZTEvent& event);
    ~ZTDescriptionEventParameter() override;

    static uint32_t GetKey();
    static bool IsDescriptionEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsDescriptionEventKind(kind); }

    // Drops the entries (the type name stays unless a payload replaces the dictionary) and the kind;
    // takes both from an event of a description kind.
    void ReadFrom(const ZTEvent& event);

    void GetDictionary(ZTDictionary& out) const { out = m_record.dictionary; }
    void SetDictionary(const ZTDictionary& dictionary) { m_record.dictionary = dictionary; }
};

} // namespace Zantor
