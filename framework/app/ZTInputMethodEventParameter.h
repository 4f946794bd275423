#pragma once
// The payload of input-method events: the questions and reports of a composition, with the handler's
// answers (result, range, text, font, rectangle).
#include <cstdint>

#include "framework/app/SFontDescription.h"
#include "framework/app/ZTEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRange.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

// In the order of their platform codes 1 to 16.
extern ZTIdentifier InsertTextEvent;
extern ZTIdentifier SetMarkedTextEvent;
extern ZTIdentifier UnmarkTextEvent;
extern ZTIdentifier DiscardMarkedTextEvent;
extern ZTIdentifier AcceptsTextInputEvent;
extern ZTIdentifier HasMarkedTextEvent;
extern ZTIdentifier MarkedRangeEvent;
extern ZTIdentifier CompositionFontEvent;
extern ZTIdentifier FirstRectForRangeEvent;
extern ZTIdentifier CharacterIndexForPointEvent;
extern ZTIdentifier SecondPointQuestionEvent;
extern ZTIdentifier TextForRangeEvent;
extern ZTIdentifier RangeWithoutInputEvent;
extern ZTIdentifier SelectedRangeEvent;
extern ZTIdentifier RangeTestEvent;
extern ZTIdentifier PlainInputMethodQuestionEvent;
extern ZTIdentifier InputMethodEventKey;

struct SInputMethodEventParameter {
    int32_t result = 0;
    ZTString text;
    ZTString attributeText;
    SRange range{0, 0};
    // The composition font's answer; ZTFont's values (the graphics library sits above this one).
    SFontDescription font;
    SRect rect{0, 0, 0, 0};
    SPoint point{0, 0};
};

class ZTInputMethodEventParameter
    : public ZTEventParameter<ZTInputMethodEventParameter, SInputMethodEventParameter> {
public:
    using SInputMethodEventParameter = Zantor::SInputMethodEventParameter;

    static constexpr int32_t kPlatformCodeCount = 16;

    ZTInputMethodEventParameter();
    explicit ZTInputMethodEventParameter(uint32_t kind);
    explicit ZTInputMethodEventParameter(const ZTEvent& event);
    ~ZTInputMethodEventParameter() override;

    static uint32_t GetKey();
    static bool IsInputMethodEventKind(uint32_t kind);
    static bool ServesKind(uint32_t kind) { return IsInputMethodEventKind(kind); }
    // The kind of platform code 1 to 16, 0 for any other code; and back, 0 for a foreign kind.
    static uint32_t KindOfPlatformCode(int32_t code);
    static int32_t PlatformCodeOfKind(uint32_t kind);

    void WriteTo(ZTEvent& event) const { WriteGatedTo(event); }
    // Stores any value, served or not.
    void SetKind(uint32_t kind) noexcept { m_kind = kind; }
    // Resets result, range, rectangle, point and kind; the texts and the font stay unless the event
    // carries a record.
    void ReadFrom(const ZTEvent& event);

    int32_t GetResult() const noexcept { return m_record.result; }
    void SetResult(int32_t v) noexcept { m_record.result = v; }
    const ZTString& GetText() const noexcept { return m_record.text; }
    void SetText(const ZTString& v) { m_record.text = v; }
    const ZTString& GetAttributeText() const noexcept { return m_record.attributeText; }
    void SetAttributeText(const ZTString& v) { m_record.attributeText = v; }
    const SRange& GetRange() const noexcept { return m_record.range; }
    void SetRange(const SRange& v) noexcept { m_record.range = v; }
    const SFontDescription& GetFont() const noexcept { return m_record.font; }
    void SetFont(const SFontDescription& v) { m_record.font = v; }
    const SRect& GetRect() const noexcept { return m_record.rect; }
    void SetRect(const SRect& v) noexcept { m_record.rect = v; }
    const SPoint& GetPoint() const noexcept { return m_record.point; }
    void SetPoint(const SPoint& v) noexcept { m_record.point = v; }
};

} // namespace Zantor
