/*
 * Declares a string-list payload extended by two numbers. The extended record is handed to the
 * base template as its second argument, so strings and numbers sit together in the base's
 * m_record, where the accessors below reach the numbers.
 */
#pragma once
// The payload of the application start: the command-line arguments, the modifier keys held at start and
// the start mode (1 ordinary, 2 and 3 the two restarts).
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTStringListEventParameter.h"

namespace Zantor {

extern ZTIdentifier ApplicationStartEvent;
extern ZTIdentifier ApplicationStartEventKey;

struct SApplicationStartEventParameter {
    // Null until a list is put in, so test it before use. Copying the record copies the pointer
    // only: both copies then share one vector, and a change to it shows in both.
    std::shared_ptr<std::vector<std::shared_ptr<ZTString>>> strings;
    int32_t modifiers = 0;
    // A record left untouched describes an ordinary start, with modifiers 0.
    int32_t startMode = 1;
};

class ZTApplicationStartEventParameter
    : public ZTStringListEventParameter<ZTApplicationStartEventParameter, SApplicationStartEventParameter> {
public:
    using SApplicationStartEventParameter = Zantor::SApplicationStartEventParameter;

    ZTApplicationStartEventParameter();
    explicit ZTApplicationStartEventParameter(uint32_t kind);
    explicit ZTApplicationStartEventParameter(const ZTEvent& event);
    ~ZTApplicationStartEventParameter() override;

    static uint32_t GetKey();
    static bool IsApplicationStartEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsApplicationStartEventKind(kind); }

    int32_t GetModifiers() const noexcept { return m_record.modifiers; }
    void SetModifiers(int32_t v) noexcept { m_record.modifiers = v; }
    int32_t GetStartMode() const noexcept { return m_record.startMode; }
    // Takes any number; keeping to the modes 1 to 3 is up to the caller.
    void SetStartMode(int32_t v) noexcept { m_record.startMode = v; }
};

} // namespace Zantor
