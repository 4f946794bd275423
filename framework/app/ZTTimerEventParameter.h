#pragma once
// The timer payload: which target fired, when, since when and how often.
#include <cstdint>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTTimeSecond.h"

namespace Zantor {

extern ZTIdentifier TimerEvent;
extern ZTIdentifier TimerEventKey;

struct STimerEventParameter {
    uintptr_t target = 0;
    ZTTimeSecond currentTime;
    ZTTimeSecond startTime;
    ZTTimeSecond interval;
};

class ZTTimerEventParameter : public ZTEventParameter<ZTTimerEventParameter, STimerEventParameter> {
public:
    using STimerEventParameter = Zantor::STimerEventParameter;

    ZTTimerEventParameter();
    // Keeps the kind only when it is the timer kind.
    explicit ZTTimerEventParameter(uint32_t kind);
    explicit ZTTimerEventParameter(const ZTEvent& event);
    ~ZTTimerEventParameter() override;

    static uint32_t GetKey();
    static bool IsTimerEvent(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsTimerEvent(kind); }

    // Unlike other payloads the record is not reset: read from an event of another kind, or from one
    // without a timer record, only the kind changes (to 0).
    void ReadFrom(const ZTEvent& event);

    uintptr_t GetTarget() const noexcept { return m_record.target; }
    void SetTarget(uintptr_t target) noexcept { m_record.target = target; }
    const ZTTimeSecond& GetCurrentTime() const noexcept { return m_record.currentTime; }
    void SetCurrentTime(const ZTTimeSecond& time) noexcept { m_record.currentTime = time; }
    const ZTTimeSecond& GetStartTime() const noexcept { return m_record.startTime; }
    void SetStartTime(const ZTTimeSecond& time) noexcept { m_record.startTime = time; }
    const ZTTimeSecond& GetInterval() const noexcept { return m_record.interval; }
    void SetInterval(const ZTTimeSecond& interval) noexcept { m_record.interval = interval; }
};

} // namespace Zantor
