#pragma once
// The payload of touch gestures: positions of this and the previous message, the argument, distances,
// angles, modifiers and the window's blocked states.
#include <cstdint>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

extern ZTIdentifier GestureSequenceBeganEvent;
extern ZTIdentifier GestureSequenceEndedEvent;
extern ZTIdentifier PanBeganEvent;
extern ZTIdentifier PanChangedEvent;
extern ZTIdentifier PanEndedEvent;
extern ZTIdentifier ZoomBeganEvent;
extern ZTIdentifier ZoomChangedEvent;
extern ZTIdentifier ZoomEndedEvent;
extern ZTIdentifier RotateBeganEvent;
extern ZTIdentifier RotateChangedEvent;
extern ZTIdentifier RotateEndedEvent;
extern ZTIdentifier TwoFingerTapBeganEvent;
extern ZTIdentifier TwoFingerTapChangedEvent;
extern ZTIdentifier TwoFingerTapEndedEvent;
extern ZTIdentifier PressAndTapBeganEvent;
extern ZTIdentifier PressAndTapChangedEvent;
extern ZTIdentifier PressAndTapEndedEvent;
extern ZTIdentifier GestureEventKey;

struct SGestureEventParameter {
    SPointD windowLocation{0, 0};
    SPointD previousWindowLocation{0, 0};
    SPointD viewLocation{0, 0};
    SPointD previousViewLocation{0, 0};
    int32_t hasArgument = 0;
    int32_t argument = 0;
    double spare1 = 0;
    double spare2 = 0;
    double spare3 = 0;
    double distance = 1.0;
    double previousDistance = 1.0;
    double angle = 0;
    double previousAngle = 0;
    int32_t modifiers = 0;
    int32_t blockedByModalDialog = 0;
    int32_t openMenuWindow = 0;
    int32_t blockedByPopup = 0;
};

class ZTGestureEventParameter : public ZTEventParameter<ZTGestureEventParameter, SGestureEventParameter> {
public:
    using SGestureEventParameter = Zantor::SGestureEventParameter;

    ZTGestureEventParameter();
    explicit ZTGestureEventParameter(uint32_t kind);
    explicit ZTGestureEventParameter(const ZTEvent& event);
    ~ZTGestureEventParameter() override;

    static uint32_t GetKey();
    static bool IsGestureEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsGestureEventKind(kind); }
    // The five began kinds, not the sequence kinds.
    static bool IsGestureBegan(uint32_t kind);
    // Degrees from the platform's rotate argument, with the platform's truncated constants.
    static double RotationAngleFromArgument(uint64_t argument) noexcept;

    void WriteTo(ZTEvent& event) const { WriteGatedTo(event); }
    void SetKind(uint32_t) = delete;  // given only at construction
    void Clear();
    // 1 pan, 2 zoom, 3 rotate, 4 two-finger tap, 5 press-and-tap, 0 otherwise.
    int32_t GetGestureGroup() const;
    int32_t GetBlockingState() const noexcept;
    // Sets the argument and marks it given.
    void SetArgument(int32_t value) noexcept;
    // The view location and the previous view location as integer points.
    SPoint GetLocation() const noexcept;
    SPoint GetSecondLocation() const noexcept;

    const SPointD& GetWindowLocation() const noexcept { return m_record.windowLocation; }
    void SetWindowLocation(const SPointD& v) noexcept { m_record.windowLocation = v; }
    const SPointD& GetPreviousWindowLocation() const noexcept { return m_record.previousWindowLocation; }
    void SetPreviousWindowLocation(const SPointD& v) noexcept { m_record.previousWindowLocation = v; }
    const SPointD& GetViewLocation() const noexcept { return m_record.viewLocation; }
    void SetViewLocation(const SPointD& v) noexcept { m_record.viewLocation = v; }
    const SPointD& GetPreviousViewLocation() const noexcept { return m_record.previousViewLocation; }
    void SetPreviousViewLocation(const SPointD& v) noexcept { m_record.previousViewLocation = v; }
    int32_t GetHasArgument() const noexcept { return m_record.hasArgument; }
    int32_t GetArgument() const noexcept { return m_record.argument; }
    double GetSpare1() const noexcept { return m_record.spare1; }
    void SetSpare1(double v) noexcept { m_record.spare1 = v; }
    double GetSpare2() const noexcept { return m_record.spare2; }
    void SetSpare2(double v) noexcept { m_record.spare2 = v; }
    double GetSpare3() const noexcept { return m_record.spare3; }
    void SetSpare3(double v) noexcept { m_record.spare3 = v; }
    double GetDistance() const noexcept { return m_record.distance; }
    void SetDistance(double v) noexcept { m_record.distance = v; }
    double GetPreviousDistance() const noexcept { return m_record.previousDistance; }
    void SetPreviousDistance(double v) noexcept { m_record.previousDistance = v; }
    double GetAngle() const noexcept { return m_record.angle; }
    void SetAngle(double v) noexcept { m_record.angle = v; }
    double GetPreviousAngle() const noexcept { return m_record.previousAngle; }
    void SetPreviousAngle(double v) noexcept { m_record.previousAngle = v; }
    int32_t GetModifiers() const noexcept { return m_record.modifiers; }
    void SetModifiers(int32_t v) noexcept { m_record.modifiers = v; }
    int32_t GetBlockedByModalDialog() const noexcept { return m_record.blockedByModalDialog; }
    void SetBlockedByModalDialog(int32_t v) noexcept { m_record.blockedByModalDialog = v; }
    int32_t GetOpenMenuWindow() const noexcept { return m_record.openMenuWindow; }
    void SetOpenMenuWindow(int32_t v) noexcept { m_record.openMenuWindow = v; }
    int32_t GetBlockedByPopup() const noexcept { return m_record.blockedByPopup; }
    void SetBlockedByPopup(int32_t v) noexcept { m_record.blockedByPopup = v; }
};

} // namespace Zantor
