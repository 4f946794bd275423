#pragma once
// The payload of a lazy form-data request: the requested format and the handler's answer.
#include <cstdint>
#include <memory>

#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

class ZTFreeFormData;

extern ZTIdentifier FormDataRequestEvent;
extern ZTIdentifier FormDataEventKey;

struct SFormDataEventParameter {
    uint32_t format = 0;
    std::shared_ptr<ZTFreeFormData> answer;
};

class ZTFormDataEventParameter : public ZTEventParameter<ZTFormDataEventParameter, SFormDataEventParameter> {
public:
    using SFormDataEventParameter = Zantor::SFormDataEventParameter;

    ZTFormDataEventParameter();
    explicit ZTFormDataEventParameter(uint32_t kind);
    explicit ZTFormDataEventParameter(const ZTEvent& event);
    ~ZTFormDataEventParameter() override;

    static uint32_t GetKey();
    static bool IsFormDataEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsFormDataEventKind(kind); }

    // Kind and format go to 0; the answer stays unless the event carries a record.
    void ReadFrom(const ZTEvent& event);

    uint32_t GetFormat() const noexcept { return m_record.format; }
    void SetFormat(uint32_t format) noexcept { m_record.format = format; }
    const std::shared_ptr<ZTFreeFormData>& GetAnswer() const noexcept { return m_record.answer; }
    void SetAnswer(const std::shared_ptr<ZTFreeFormData>& answer) { m_record.answer = answer; }
};

} // namespace Zantor
