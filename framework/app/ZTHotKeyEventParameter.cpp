#include "framework/app/ZTHotKeyEventParameter.h"

namespace Zantor {

ZTIdentifier CollectKeyViewsEvent;
ZTIdentifier FindKeyViewsEvent;
ZTIdentifier FocusArrivedByKeyboardEvent;
ZTIdentifier AccessKeyQueryEvent;
ZTIdentifier HotKeyEventKey;

ZTHotKeyEventParameter::ZTHotKeyEventParameter() = default;
ZTHotKeyEventParameter::ZTHotKeyEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTHotKeyEventParameter::ZTHotKeyEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTHotKeyEventParameter::~ZTHotKeyEventParameter() = default;

uint32_t ZTHotKeyEventParameter::GetKey() { return HotKeyEventKey; }

bool ZTHotKeyEventParameter::IsHotKeyEvent(uint32_t kind) {
    return kind != 0 && (kind == CollectKeyViewsEvent || kind == FindKeyViewsEvent ||
                         kind == FocusArrivedByKeyboardEvent || kind == AccessKeyQueryEvent);
}

void ZTHotKeyEventParameter::ReadFrom(const ZTEvent& event) {
    m_kind = 0;
    if (!IsHotKeyEventKind(event.GetKind())) return;
    m_kind = event.GetKind();
    if (const auto* stored = event.GetParameters().FindAs<SHotKeyEventParameter>(GetKey())) m_record = *stored;
}

void ZTHotKeyEventParameter::GetViews(ZTViewList& out) const {
    out.clear();
    if (m_record.views) out.insert(out.end(), m_record.views->begin(), m_record.views->end());
}

void ZTHotKeyEventParameter::SetViews(const ZTViewList& views) { m_record.views = std::make_shared<ZTViewList>(views); }

} // namespace Zantor
