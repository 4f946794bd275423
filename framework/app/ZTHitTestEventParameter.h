#pragma once
// The payload of hit tests: the tested point, the hit flag a handler may clear and the part hit.
#include <cstdint>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

extern ZTIdentifier HitTestEvent;
extern ZTIdentifier HitTestEventKey;

struct SHitTestEventParameter {
    int32_t x = 0;
    int32_t y = 0;
    int32_t hit = 0;
    int32_t part = 0;
};

class ZTHitTestEventParameter : public ZTEventParameter<ZTHitTestEventParameter, SHitTestEventParameter> {
public:
    using SHitTestEventParameter = Zantor::SHitTestEventParameter;

    ZTHitTestEventParameter();
    explicit ZTHitTestEventParameter(uint32_t kind);
    explicit ZTHitTestEventParameter(const ZTEvent& event);
    ~ZTHitTestEventParameter() override;

    static uint32_t GetKey();
    static bool IsHitTestEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsHitTestEventKind(kind); }

    void SetPoint(const SPoint& point) noexcept {
        m_record.x = point.x;
        m_record.y = point.y;
    }
    SPoint GetPoint() const noexcept { return SPoint{m_record.x, m_record.y}; }
    int32_t GetX() const noexcept { return m_record.x; }
    void SetX(int32_t v) noexcept { m_record.x = v; }
    int32_t GetY() const noexcept { return m_record.y; }
    void SetY(int32_t v) noexcept { m_record.y = v; }
    int32_t GetHit() const noexcept { return m_record.hit; }
    void SetHit(int32_t v) noexcept { m_record.hit = v; }
    int32_t GetHitPart() const noexcept { return m_record.part; }
    void SetHitPart(int32_t v) noexcept { m_record.part = v; }
};

} // namespace Zantor
