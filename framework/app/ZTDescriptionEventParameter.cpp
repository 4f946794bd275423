#include "framework/app/ZTDescriptionEventParameter.h"

namespace Zantor {

ZTIdentifier DescriptionResetEvent;
ZTIdentifier DescriptionApplyEvent;
ZTIdentifier DescriptionCollectEvent;
ZTIdentifier DescriptionParameterKey;

ZTDescriptionEventParameter::ZTDescriptionEventParameter(uint32_t kind) : ZTEventParameter(kind) {}

ZTDescriptionEventParameter::ZTDescriptionEventParameter(const ZTEvent& event) { ReadFrom(event); }

ZTDescriptionEventParameter::~ZTDescriptionEventParameter() = default;

uint32_t ZTDescriptionEventParameter::GetKey() { return DescriptionParameterKey; }

bool ZTDescriptionEventParameter::IsDescriptionEventKind(uint32_t kind) {
    return kind != 0 &&
           (kind == DescriptionResetEvent.Get() || kind == DescriptionApplyEvent.Get() ||
            kind == DescriptionCollectEvent.Get());
}

void ZTDescriptionEventParameter::ReadFrom(const ZTEvent& event) {
    m_record.dictionary.Clear();
    m_kind = 0;
    if (!IsDescriptionEventKind(event.GetKind())) return;
    m_kind = event.GetKind();
    if (const auto* stored = event.GetParameters().FindAs<SDescriptionEventParameter>(GetKey()))
        m_record.dictionary = stored->dictionary;
}

} // namespace Zantor
