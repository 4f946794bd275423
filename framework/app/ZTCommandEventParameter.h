#pragma once
// The command payload, carried by command query and command execute events. A query's answers (enabled,
// checked, text, numbers) each come with a flag telling that a handler gave them.
#include <cstdint>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

extern ZTIdentifier CommandQueryEvent;
extern ZTIdentifier CommandExecuteEvent;
extern ZTIdentifier CommandEventKey;

bool IsCommandEventKind(uint32_t kind);

// Field order is the stored record's: note the enabled pair keeps its flag first, the checked pair last.
struct SCommandEventParameter {
    uint32_t command = 0;
    int32_t argument = 0;
    int32_t enabledGiven = 0;
    int32_t enabled = 0;
    int32_t checked = 0;
    int32_t checkedGiven = 0;
    ZTString text;
    int32_t textGiven = 0;
    uint16_t number16 = 0;
    int32_t number16Given = 0;
    int32_t number = 0;
    int32_t numberGiven = 0;
};

class ZTCommandEventParameter : public ZTEventParameter<ZTCommandEventParameter, SCommandEventParameter> {
public:
    using SCommandEventParameter = Zantor::SCommandEventParameter;

    // Keeps the kind only when it is the query or the execute kind.
    explicit ZTCommandEventParameter(uint32_t kind = 0);
    explicit ZTCommandEventParameter(const ZTEvent& event);
    ~ZTCommandEventParameter() override;

    static uint32_t GetKey();
    static bool ServesKind(uint32_t kind) { return IsCommandEventKind(kind); }

    uint32_t GetCommand() const noexcept { return m_record.command; }
    void SetCommand(uint32_t command) noexcept { m_record.command = command; }
    int32_t GetArgument() const noexcept { return m_record.argument; }
    void SetArgument(int32_t argument) noexcept { m_record.argument = argument; }

    int32_t GetEnabled() const noexcept { return m_record.enabled; }
    int32_t GetEnabledGiven() const noexcept { return m_record.enabledGiven; }
    void SetEnabled(int32_t enabled) noexcept;
    int32_t GetChecked() const noexcept { return m_record.checked; }
    int32_t GetCheckedGiven() const noexcept { return m_record.checkedGiven; }
    void SetChecked(int32_t checked) noexcept;
    const ZTString& GetText() const noexcept { return m_record.text; }
    int32_t GetTextGiven() const noexcept { return m_record.textGiven; }
    void SetText(const ZTString& text);
    uint16_t GetNumber16() const noexcept { return m_record.number16; }
    int32_t GetNumber16Given() const noexcept { return m_record.number16Given; }
    void SetNumber16(uint16_t number) noexcept;
    int32_t GetNumber() const noexcept { return m_record.number; }
    int32_t GetNumberGiven() const noexcept { return m_record.numberGiven; }
    void SetNumber(int32_t number) noexcept;
};

} // namespace Zantor
