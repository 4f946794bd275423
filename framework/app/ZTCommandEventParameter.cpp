#include "framework/app/ZTCommandEventParameter.h"

namespace Zantor {

ZTIdentifier CommandQueryEvent;
ZTIdentifier CommandExecuteEvent;
ZTIdentifier CommandEventKey;

bool IsCommandEventKind(uint32_t kind) { return kind != 0 && (kind == CommandQueryEvent || kind == CommandExecuteEvent); }

ZTCommandEventParameter::ZTCommandEventParameter(uint32_t kind) : ZTEventParameter(kind) {}

ZTCommandEventParameter::ZTCommandEventParameter(const ZTEvent& event) { ReadFrom(event); }

ZTCommandEventParameter::~ZTCommandEventParameter() = default;

uint32_t ZTCommandEventParameter::GetKey() { return CommandEventKey; }

void ZTCommandEventParameter::SetEnabled(int32_t enabled) noexcept {
    m_record.enabled = enabled;
    m_record.enabledGiven = 1;
}

void ZTCommandEventParameter::SetChecked(int32_t checked) noexcept {
    m_record.checked = checked;
    m_record.checkedGiven = 1;
}

void ZTCommandEventParameter::SetText(const ZTString& text) {
    m_record.text = text;
    m_record.textGiven = 1;
}

void ZTCommandEventParameter::SetNumber16(uint16_t number) noexcept {
    m_record.number16 = number;
    m_record.number16Given = 1;
}

void ZTCommandEventParameter::SetNumber(int32_t number) noexcept {
    m_record.number = number;
    m_record.numberGiven = 1;
}

} // namespace Zantor
