#pragma once
// The payload of the radial input controller's notifications: the value words, the rotation and the
// contact's bounds and position.
#include <cstdint>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

// By the platform's dial codes 1 to 6 (code 3 the rotation).
extern ZTIdentifier DialMenu1Event;
extern ZTIdentifier DialMenu2Event;
extern ZTIdentifier DialMenuRotationEvent;
extern ZTIdentifier DialMenu4Event;
extern ZTIdentifier DialMenu5Event;
extern ZTIdentifier DialMenu6Event;
extern ZTIdentifier DialMenuEventKey;

struct SDialMenuEventParameter {
    int32_t value = 0;
    double rotation = 0;
    int32_t secondValue = 0;
    int32_t contactX = 0;
    int32_t contactY = 0;
    int32_t contactWidth = 0;
    int32_t contactHeight = 0;
    int32_t positionX = 0;
    int32_t positionY = 0;
};

class ZTDialMenuEventParameter : public ZTEventParameter<ZTDialMenuEventParameter, SDialMenuEventParameter> {
public:
    using SDialMenuEventParameter = Zantor::SDialMenuEventParameter;

    ZTDialMenuEventParameter();
    explicit ZTDialMenuEventParameter(const ZTEvent& event);
    ~ZTDialMenuEventParameter() override;

    static uint32_t GetKey();
    static bool IsDialMenuEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsDialMenuEventKind(kind); }
    // The kind of a platform dial code 1 to 6; 0 for any other code.
    static uint32_t KindOfDialCode(int32_t code);

    int32_t GetValue() const noexcept { return m_record.value; }
    void SetValue(int32_t v) noexcept { m_record.value = v; }
    double GetRotation() const noexcept { return m_record.rotation; }
    void SetRotation(double v) noexcept { m_record.rotation = v; }
    int32_t GetSecondValue() const noexcept { return m_record.secondValue; }
    void SetSecondValue(int32_t v) noexcept { m_record.secondValue = v; }
    void SetContactBounds(int32_t x, int32_t y, int32_t width, int32_t height) noexcept {
        m_record.contactX = x;
        m_record.contactY = y;
        m_record.contactWidth = width;
        m_record.contactHeight = height;
    }
    void SetContactPosition(int32_t x, int32_t y) noexcept {
        m_record.positionX = x;
        m_record.positionY = y;
    }
};

} // namespace Zantor
