#include "framework/app/ZTKeyboardEventParameter.h"

#include "framework/app/ZTKeyNames.h"

namespace Zantor {

ZTIdentifier KeyDownEvent;
ZTIdentifier KeyUpEvent;
ZTIdentifier KeyCharacterEvent;
ZTIdentifier KeyboardFocusGainedEvent;
ZTIdentifier KeyboardFocusLostEvent;
ZTIdentifier KeyboardEventKey;

ZTKeyboardEventParameter::ZTKeyboardEventParameter() = default;
ZTKeyboardEventParameter::ZTKeyboardEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTKeyboardEventParameter::ZTKeyboardEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTKeyboardEventParameter::~ZTKeyboardEventParameter() = default;

uint32_t ZTKeyboardEventParameter::GetKey() { return KeyboardEventKey; }

bool ZTKeyboardEventParameter::IsKeyboardEventKind(uint32_t kind) {
    return kind != 0 && (kind == KeyDownEvent || kind == KeyUpEvent || kind == KeyCharacterEvent ||
                         kind == KeyboardFocusGainedEvent || kind == KeyboardFocusLostEvent);
}

int32_t ZTKeyboardEventParameter::GetKeyCategory() const {
    if (m_kind != 0 && (m_kind == KeyboardFocusGainedEvent || m_kind == KeyboardFocusLostEvent)) return 7;
    const auto code = static_cast<uint32_t>(m_record.keyCode);
    if (IsEnterKey(code)) return 1;
    if (IsEscapeKey(code)) return 2;
    if (code == kKeyTab) return 3;
    if (code == kKeySpace) return 4;
    if (code >= kKeyLeft && code <= kKeyDown) return 5;
    return 6;
}

} // namespace Zantor
