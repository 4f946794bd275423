/*
 * Defines the identifiers of the backing-property events and the test that decides which event
 * kinds carry this payload.
 */
#include "framework/ui/view/ZTBackingPropertyEventParameter.h"

namespace Zantor {

ZTIdentifier BackingPropertyChangedEvent;
ZTIdentifier BackingPropertyUpdateEvent;
ZTIdentifier BackingPropertyEventKey;

ZTBackingPropertyEventParameter::ZTBackingPropertyEventParameter(uint32_t kind) : ZTEventParameter(kind) {}

ZTBackingPropertyEventParameter::ZTBackingPropertyEventParameter(const ZTEvent& event) { ReadFrom(event); }

ZTBackingPropertyEventParameter::~ZTBackingPropertyEventParameter() = default;

uint32_t ZTBackingPropertyEventParameter::GetKey() { return BackingPropertyEventKey; }

bool ZTBackingPropertyEventParameter::IsBackingPropertyEventKind(uint32_t kind) {
    // Kind 0, which a parameter read from a foreign event has, is turned away before the
    // comparison and so matches neither identifier.
    return kind != 0 && (kind == BackingPropertyChangedEvent || kind == BackingPropertyUpdateEvent);
}

} // namespace Zantor
