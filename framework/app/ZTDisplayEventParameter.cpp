/*
 * Defines the ids of display changes and the two hooks, key and kind test, through which the
 * shared payload base reads and writes events.
 */
#include "framework/app/ZTDisplayEventParameter.h"

namespace Zantor {

ZTIdentifier DisplaySettingsChangedEvent;
ZTIdentifier WorkAreaChangedEvent;
ZTIdentifier DisplayEventKey;

ZTDisplayEventParameter::ZTDisplayEventParameter() = default;
ZTDisplayEventParameter::ZTDisplayEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTDisplayEventParameter::ZTDisplayEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTDisplayEventParameter::~ZTDisplayEventParameter() = default;

uint32_t ZTDisplayEventParameter::GetKey() { return DisplayEventKey; }

// Kind 0 stands for no event, so it is refused even while an identifier converts to 0.
bool ZTDisplayEventParameter::IsDisplayEventKind(uint32_t kind) { return kind != 0 && (kind == DisplaySettingsChangedEvent || kind == WorkAreaChangedEvent); }

} // namespace Zantor
