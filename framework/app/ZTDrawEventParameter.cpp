/*
 * Carries a paint request's data and looks colours up in a table that may be absent. The table is
 * held by shared pointer, so a colour set through one payload shows in the others holding that
 * table.
 */
#include "framework/app/ZTDrawEventParameter.h"

namespace Zantor {

ZTIdentifier DrawEvent;
ZTIdentifier DrawEventKey;

ZTDrawEventParameter::ZTDrawEventParameter() = default;
ZTDrawEventParameter::ZTDrawEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTDrawEventParameter::ZTDrawEventParameter(const ZTEvent& event) { ReadFrom(event); }
// Only the base is copied; m_fallback starts default-constructed.
ZTDrawEventParameter::ZTDrawEventParameter(const ZTDrawEventParameter& other) : ZTEventParameter(other) {}

ZTDrawEventParameter& ZTDrawEventParameter::operator=(const ZTDrawEventParameter& other) {
    ZTEventParameter::operator=(other);
    return *this;
}

ZTDrawEventParameter::~ZTDrawEventParameter() = default;

uint32_t ZTDrawEventParameter::GetKey() { return DrawEventKey; }

bool ZTDrawEventParameter::IsDrawEventKind(uint32_t kind) { return kind != 0 && kind == DrawEvent; }

// With four colours, 0 to 3 read the table, while -1 and 4 give m_fallback. The reference lasts
// only as long as the table's storage or this object.
const ZTRGBColor& ZTDrawEventParameter::GetColor(int32_t index) const {
    const auto& table = m_record.colors;
    if (!table || index < 0 || static_cast<size_t>(index) >= table->size()) return m_fallback;
    return (*table)[static_cast<size_t>(index)];
}

void ZTDrawEventParameter::SetColor(int32_t index, const ZTRGBColor& color) {
    auto& table = m_record.colors;
    if (!table || index < 0 || static_cast<size_t>(index) >= table->size()) return;
    (*table)[static_cast<size_t>(index)] = color;
}

} // namespace Zantor
