#include "framework/ui/controls/ZTEditSliderJoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/bind/bind.hpp>

#include "framework/app/ZTEventSender.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTPopupSliderButton.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

namespace {

constexpr int32_t kRealKinds[] = {3, 4};

bool IsRealKind(int32_t kind) { return std::find(std::begin(kRealKinds), std::end(kRealKinds), kind) != std::end(kRealKinds); }

int64_t Quotient(const ZTRational& r) { return r.numerator() / r.denominator(); }

double ToDouble(const ZTRational& r) { return double(r.numerator()) / double(r.denominator()); }

} // namespace

ZTEditSliderJoint::ZTEditSliderJoint() = default;

ZTEditSliderJoint::~ZTEditSliderJoint() = default;

std::shared_ptr<ZTEditSliderJoint> ZTEditSliderJoint::Create(const std::shared_ptr<ZTView>& view) {
    auto joint = std::make_shared<ZTEditSliderJoint>();
    Attach(joint, view);
    return joint;
}

int32_t ZTEditSliderJoint::Saturate(int64_t value) {
    return HeldCoordinate(value);
}

int32_t ZTEditSliderJoint::ToHundredths(double value) {
    const double scaled = std::trunc(value * 100.0);
    if (std::isnan(scaled)) return 0;
    if (scaled <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (scaled >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(scaled);
}

void ZTEditSliderJoint::OnAttached() { Bind(); }

void ZTEditSliderJoint::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    m_editId = m_buttonId = 0;
    m_editBox.reset();
    m_button.reset();
    if (record.IsSection(ZTString(ClassName()))) {
        {
            ZTImportResourceStream base(record, 1);
            ZTViewAttachment::LoadFromResource(base, package);
        }
        ZTImportResourceStream ids(record, 2);
        m_editId = ids.ReadUInt32(1);
        m_buttonId = ids.ReadUInt32(2);
    } else {
        ZTViewAttachment::LoadFromResource(record, package);
    }
    Bind();
}

void ZTEditSliderJoint::Bind() {
    m_connections.DisconnectAll();
    if (const auto view = GetOwner()) {
        if (!m_editBox.lock()) m_editBox = view->FindViewById(m_editId);
        if (!m_button.lock()) m_button = view->FindViewById(m_buttonId);
        const auto edit = m_editBox.lock();
        const auto button = m_button.lock();
        if (edit && button) {
            const auto handler = boost::bind(&ZTEditSliderJoint::HandleEvent, this, boost::placeholders::_1);
            m_connections.Add(button->ConnectSenderHandler(handler, kNotifyPopupSliderOpening));
            m_connections.Add(button->ConnectSenderHandler(handler, kNotifyPopupSliderValue));
            m_connections.Add(edit->GetEventSender().ConnectKind(handler, EnabledChangedEvent));
            m_connections.Add(button->GetEventSender().ConnectKind(handler, kEventValuePopup));
        }
    }
    // The identifiers are used once.
    m_editId = m_buttonId = 0;
}

void ZTEditSliderJoint::Prepare(const std::shared_ptr<ZTView>& edit, const std::shared_ptr<ZTView>& button) {
    const int32_t kind = GetEditBoxInputKind(edit);
    ZTRational minimum(0), maximum(0);
    if (GetEditBoxMaximum(edit, maximum) && GetEditBoxMinimum(edit, minimum)) {
        if (IsRealKind(kind)) {
            ZTPopupSliderButton::SetMinimum(button, ToHundredths(ToDouble(minimum)));
            ZTPopupSliderButton::SetMaximum(button, ToHundredths(ToDouble(maximum)));
        } else {
            ZTPopupSliderButton::SetMinimum(button, Saturate(Quotient(minimum)));
            ZTPopupSliderButton::SetMaximum(button, Saturate(Quotient(maximum)));
        }
    }
    if (IsRealKind(kind)) {
        ZTRational value(0);
        if (GetEditBoxValue(edit, value)) ZTPopupSliderButton::SetValue(button, ToHundredths(ToDouble(value)));
    } else {
        int64_t value = 0;
        if (GetEditBoxInteger(edit, value)) ZTPopupSliderButton::SetValue(button, Saturate(value));
    }
    edit->SetFocus();
}

uint32_t ZTEditSliderJoint::HandleEvent(ZTEvent& event) {
    const auto edit = m_editBox.lock();
    const auto button = m_button.lock();
    if (!edit) return 0;
    const uint32_t kind = event.GetKind();
    if (kind == ControlNotificationEvent) {
        const uint64_t sender = GetSenderId(event);
        if (sender == uint32_t(kNotifyPopupSliderOpening)) {
            if (button) Prepare(edit, button);
        } else if (sender == uint32_t(kNotifyPopupSliderValue)) {
            int64_t raw = 0;
            event.GetParameters().GetInt64Value(kParamPopupSliderValue, raw);
            const int32_t v = Saturate(raw);
            if (IsRealKind(GetEditBoxInputKind(edit)))
                ReplaceEditBoxValue(edit, ZTRational(v, 100));
            else
                ReplaceEditBoxInteger(edit, v);
        }
    } else if (kind == EnabledChangedEvent) {
        if (button) button->SetEnabled(edit->IsEnabled());
    } else if (kind == kEventValuePopup) {
        const uint64_t sender = GetSenderId(event);
        ZTRational minimum(0), maximum(0);
        const bool hasMinimum = GetEditBoxMinimum(edit, minimum), hasMaximum = GetEditBoxMaximum(edit, maximum);
        if (!hasMinimum) minimum = 0;
        if (!hasMaximum) maximum = 0;
        if (sender == uint32_t(kValuePopupPrepare)) {
            if (!button) return 0;
            ZTRational value(0);
            GetEditBoxValue(edit, value);
            ZTPopupSliderButton::SetRationalMinimum(button, minimum);
            ZTPopupSliderButton::SetRationalMaximum(button, maximum);
            ZTPopupSliderButton::SetRationalValue(button, value);
            ZTPopupSliderButton::SetInputKind(button, GetEditBoxInputKind(edit));
        } else if (sender == uint32_t(kValuePopupValue)) {
            ZTRational v(0);
            GetValuePopupValue(event, v);
            v = std::max(std::min(v, maximum), minimum);
            ReplaceEditBoxValue(edit, v);
        }
    }
    return 0;
}

} // namespace Zantor
