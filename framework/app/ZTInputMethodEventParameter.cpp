#include "framework/app/ZTInputMethodEventParameter.h"

namespace Zantor {

ZTIdentifier InsertTextEvent;
ZTIdentifier SetMarkedTextEvent;
ZTIdentifier UnmarkTextEvent;
ZTIdentifier DiscardMarkedTextEvent;
ZTIdentifier AcceptsTextInputEvent;
ZTIdentifier HasMarkedTextEvent;
ZTIdentifier MarkedRangeEvent;
ZTIdentifier CompositionFontEvent;
ZTIdentifier FirstRectForRangeEvent;
ZTIdentifier CharacterIndexForPointEvent;
ZTIdentifier SecondPointQuestionEvent;
ZTIdentifier TextForRangeEvent;
ZTIdentifier RangeWithoutInputEvent;
ZTIdentifier SelectedRangeEvent;
ZTIdentifier RangeTestEvent;
ZTIdentifier PlainInputMethodQuestionEvent;
ZTIdentifier InputMethodEventKey;

namespace {

const ZTIdentifier* const kKinds[ZTInputMethodEventParameter::kPlatformCodeCount] = {
    &InsertTextEvent,         &SetMarkedTextEvent,       &UnmarkTextEvent,
    &DiscardMarkedTextEvent,  &AcceptsTextInputEvent,    &HasMarkedTextEvent,
    &MarkedRangeEvent,        &CompositionFontEvent,     &FirstRectForRangeEvent,
    &CharacterIndexForPointEvent, &SecondPointQuestionEvent, &TextForRangeEvent,
    &RangeWithoutInputEvent,  &SelectedRangeEvent,       &RangeTestEvent,
    &PlainInputMethodQuestionEvent,
};

} // namespace

ZTInputMethodEventParameter::ZTInputMethodEventParameter() = default;
ZTInputMethodEventParameter::ZTInputMethodEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTInputMethodEventParameter::ZTInputMethodEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTInputMethodEventParameter::~ZTInputMethodEventParameter() = default;

uint32_t ZTInputMethodEventParameter::GetKey() { return InputMethodEventKey; }

bool ZTInputMethodEventParameter::IsInputMethodEventKind(uint32_t kind) { return PlatformCodeOfKind(kind) != 0; }

uint32_t ZTInputMethodEventParameter::KindOfPlatformCode(int32_t code) {
    if (code < 1 || code > kPlatformCodeCount) return 0;
    return kKinds[code - 1]->Get();
}

int32_t ZTInputMethodEventParameter::PlatformCodeOfKind(uint32_t kind) {
    if (kind == 0) return 0;
    for (int32_t i = 0; i < kPlatformCodeCount; ++i)
        if (*kKinds[i] == kind) return i + 1;
    return 0;
}

void ZTInputMethodEventParameter::ReadFrom(const ZTEvent& event) {
    SInputMethodEventParameter fresh;
    fresh.text = std::move(m_record.text);
    fresh.attributeText = std::move(m_record.attributeText);
    fresh.font = std::move(m_record.font);
    m_record = std::move(fresh);
    m_kind = 0;
    if (!IsInputMethodEventKind(event.GetKind())) return;
    m_kind = event.GetKind();
    if (const auto* stored = event.GetParameters().FindAs<SInputMethodEventParameter>(GetKey())) m_record = *stored;
}

} // namespace Zantor
