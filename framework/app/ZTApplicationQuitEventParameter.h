/*
 * Declares a payload with a single number, the permission, carried by three event kinds under one
 * key. It builds directly on the general parameter base with its own record type, as it has no
 * strings to carry.
 */
#pragma once
// The payload of the quit query, the quit request and the quit: whether the application may quit.
#include <cstdint>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

extern ZTIdentifier QuitQueryEvent;
extern ZTIdentifier QuitRequestEvent;
extern ZTIdentifier QuitEvent;
extern ZTIdentifier ApplicationQuitEventKey;

struct SApplicationQuitEventParameter {
    // Starts at 1, so a payload whose permission nobody has set reads as 1, not as 0.
    int32_t permission = 1;
};

class ZTApplicationQuitEventParameter : public ZTEventParameter<ZTApplicationQuitEventParameter, SApplicationQuitEventParameter> {
public:
    using SApplicationQuitEventParameter = Zantor::SApplicationQuitEventParameter;

    ZTApplicationQuitEventParameter();
    explicit ZTApplicationQuitEventParameter(uint32_t kind);
    explicit ZTApplicationQuitEventParameter(const ZTEvent& event);
    ~ZTApplicationQuitEventParameter() override;

    static uint32_t GetKey();
    static bool IsQuitEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsQuitEventKind(kind); }

    int32_t GetPermission() const noexcept { return m_record.permission; }
    // Stores the number as given, with no check of its range.
    void SetPermission(int32_t v) noexcept { m_record.permission = v; }
};

} // namespace Zantor
