#include "framework/app/ZTGestureEventParameter.h"

#include "framework/app/ZTMouseEventParameter.h"

namespace Zantor {

ZTIdentifier GestureSequenceBeganEvent;
ZTIdentifier GestureSequenceEndedEvent;
ZTIdentifier PanBeganEvent;
ZTIdentifier PanChangedEvent;
ZTIdentifier PanEndedEvent;
ZTIdentifier ZoomBeganEvent;
ZTIdentifier ZoomChangedEvent;
ZTIdentifier ZoomEndedEvent;
ZTIdentifier RotateBeganEvent;
ZTIdentifier RotateChangedEvent;
ZTIdentifier RotateEndedEvent;
ZTIdentifier TwoFingerTapBeganEvent;
ZTIdentifier TwoFingerTapChangedEvent;
ZTIdentifier TwoFingerTapEndedEvent;
ZTIdentifier PressAndTapBeganEvent;
ZTIdentifier PressAndTapChangedEvent;
ZTIdentifier PressAndTapEndedEvent;
ZTIdentifier GestureEventKey;

namespace {

// Began, changed and ended of each group, in group order.
const ZTIdentifier* const kGroups[5][3] = {
    {&PanBeganEvent, &PanChangedEvent, &PanEndedEvent},
    {&ZoomBeganEvent, &ZoomChangedEvent, &ZoomEndedEvent},
    {&RotateBeganEvent, &RotateChangedEvent, &RotateEndedEvent},
    {&TwoFingerTapBeganEvent, &TwoFingerTapChangedEvent, &TwoFingerTapEndedEvent},
    {&PressAndTapBeganEvent, &PressAndTapChangedEvent, &PressAndTapEndedEvent},
};

int32_t GroupOf(uint32_t kind) {
    if (kind == 0) return 0;
    for (int32_t g = 0; g < 5; ++g)
        for (const ZTIdentifier* k : kGroups[g])
            if (k->Get() == kind) return g + 1;
    return 0;
}

} // namespace

ZTGestureEventParameter::ZTGestureEventParameter() = default;
ZTGestureEventParameter::ZTGestureEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTGestureEventParameter::ZTGestureEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTGestureEventParameter::~ZTGestureEventParameter() = default;

uint32_t ZTGestureEventParameter::GetKey() { return GestureEventKey; }

bool ZTGestureEventParameter::IsGestureEventKind(uint32_t kind) {
    return kind != 0 && (GroupOf(kind) != 0 || kind == GestureSequenceBeganEvent || kind == GestureSequenceEndedEvent);
}

bool ZTGestureEventParameter::IsGestureBegan(uint32_t kind) {
    if (kind == 0) return false;
    for (const auto& group : kGroups)
        if (group[0]->Get() == kind) return true;
    return false;
}

double ZTGestureEventParameter::RotationAngleFromArgument(uint64_t argument) noexcept {
    return ((static_cast<double>(argument) / 65535.0) * 4.0 * 3.14159265 - 6.2831853) * 57.29577951308232;
}

void ZTGestureEventParameter::Clear() {
    m_record = SGestureEventParameter();
    m_kind = 0;
}

int32_t ZTGestureEventParameter::GetGestureGroup() const { return GroupOf(m_kind); }

int32_t ZTGestureEventParameter::GetBlockingState() const noexcept {
    return BlockingStateOf(m_record.blockedByModalDialog, m_record.openMenuWindow, m_record.blockedByPopup);
}

void ZTGestureEventParameter::SetArgument(int32_t value) noexcept {
    m_record.argument = value;
    m_record.hasArgument = 1;
}

SPoint ZTGestureEventParameter::GetLocation() const noexcept { return TruncatePoint(m_record.viewLocation); }

SPoint ZTGestureEventParameter::GetSecondLocation() const noexcept { return TruncatePoint(m_record.previousViewLocation); }

} // namespace Zantor
