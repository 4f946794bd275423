#pragma once
// The payload of keyboard events: the framework key code, a character, modifiers and the repeat count.
#include <cstdint>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

extern ZTIdentifier KeyDownEvent;
extern ZTIdentifier KeyUpEvent;
extern ZTIdentifier KeyCharacterEvent;
extern ZTIdentifier KeyboardFocusGainedEvent;
extern ZTIdentifier KeyboardFocusLostEvent;
extern ZTIdentifier KeyboardEventKey;

struct SKeyboardEventParameter {
    int32_t keyCode = 0;
    int32_t character = 0;
    int32_t modifiers = 0;
    int32_t repeat = 0;
};

class ZTKeyboardEventParameter : public ZTEventParameter<ZTKeyboardEventParameter, SKeyboardEventParameter> {
public:
    using SKeyboardEventParameter = Zantor::SKeyboardEventParameter;

    ZTKeyboardEventParameter();
    explicit ZTKeyboardEventParameter(uint32_t kind);
    explicit ZTKeyboardEventParameter(const ZTEvent& event);
    ~ZTKeyboardEventParameter() override;

    static uint32_t GetKey();
    static bool IsKeyboardEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsKeyboardEventKind(kind); }

    void WriteTo(ZTEvent& event) const { WriteGatedTo(event); }
    int SetKind(uint32_t kind) { return StoreKind(kind); }

    // 7 for the focus kinds; else by key code: 1 Enter, 2 Escape, 3 Tab, 4 Space, 5 arrows, 6 any other.
    int32_t GetKeyCategory() const;

    int32_t GetKeyCode() const noexcept { return m_record.keyCode; }
    void SetKeyCode(int32_t v) noexcept { m_record.keyCode = v; }
    int32_t GetCharacter() const noexcept { return m_record.character; }
    void SetCharacter(int32_t v) noexcept { m_record.character = v; }
    int32_t GetModifiers() const noexcept { return m_record.modifiers; }
    void SetModifiers(int32_t v) noexcept { m_record.modifiers = v; }
    int32_t GetRepeat() const noexcept { return m_record.repeat; }
    void SetRepeat(int32_t v) noexcept { m_record.repeat = v; }
};

} // namespace Zantor
