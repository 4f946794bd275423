#include "framework/ui/view/ZTVault.h"

#include "framework/graphics/ZTPiece.h"

namespace Zantor {

ZTVault::ZTVault() = default;

ZTVault::~ZTVault() = default;

void ZTVault::SetHooks(SetHook set, GetHook get, EraseHook erase) {
    m_set = std::move(set);
    m_get = std::move(get);
    m_erase = std::move(erase);
}

void ZTVault::Set(uint32_t id, std::any& value) {
    if (m_set) {
        m_set(id, value);
        return;
    }
    SetDirect(id, value);
}

const std::any& ZTVault::Get(uint32_t id) {
    if (m_get) return m_get(id);
    return GetDirect(id);
}

void ZTVault::Erase(uint32_t id) {
    if (m_erase) {
        m_erase(id);
        return;
    }
    EraseDirect(id);
}

void ZTVault::SetDirect(uint32_t id, std::any& value) {
    std::any previous = m_dictionary.Find(id);
    m_dictionary.Insert(id, std::move(value));
    value = std::move(previous);
}

const std::any& ZTVault::GetDirect(uint32_t id) const { return m_dictionary.Find(id); }

void ZTVault::EraseDirect(uint32_t id) { m_dictionary.Erase(id); }

void ZTVault::SetPieceValue(uint32_t id, const ZTPiece& value) { SetTyped(id, value); }

int ZTVault::GetPieceValue(uint32_t id, ZTPiece& out) { return GetTyped(id, out); }

int ZTVault::GetUIntOrZero(uint32_t id, uint32_t& out) {
    if (GetUIntValue(id, out)) return 1;
    out = 0;
    return 0;
}

int ZTVault::SetFlagIfChanged(uint32_t id, uint32_t value) {
    uint32_t stored = 0;
    if (GetUIntValue(id, stored) && (stored != 0) == (value != 0)) return 0;
    SetUIntValue(id, value);
    return 1;
}

} // namespace Zantor
