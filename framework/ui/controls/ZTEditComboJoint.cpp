#include "framework/ui/controls/ZTEditComboJoint.h"

#include <algorithm>

#include <boost/bind/bind.hpp>

#include "framework/app/ZTEventSender.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTPopupButton.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/view/ZTViewProperties.h"

namespace Zantor {

ZTIdentifier kPropertyEditComboItems;

ZTEditComboJoint::ZTEditComboJoint() = default;

ZTEditComboJoint::~ZTEditComboJoint() = default;

std::shared_ptr<ZTEditComboJoint> ZTEditComboJoint::Create(const std::shared_ptr<ZTView>& view) {
    auto joint = std::make_shared<ZTEditComboJoint>();
    Attach(joint, view);
    return joint;
}

void ZTEditComboJoint::OnAttached() { Bind(); }

void ZTEditComboJoint::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    m_editId = m_buttonId = 0;
    m_editBox.reset();
    m_button.reset();
    if (record.IsSection(ZTString(ClassName()))) {
        {
            ZTImportResourceStream base(record, 1);
            ZTViewAttachment::LoadFromResource(base, package);
        }
        {
            ZTImportResourceStream ids(record, 2);
            m_editId = ids.ReadUInt32(1);
            m_buttonId = ids.ReadUInt32(2);
        }
        const int32_t count = record.ReadInt32(3);
        if (count > 0) {
            ZTImportResourceStream list(record, 4);
            const int32_t n = std::min(count, list.GetFieldCount());
            m_items = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
            for (int32_t i = 1; i <= n; ++i) {
                ZTImportResourceStream entry(list, i);
                auto text = std::make_shared<ZTString>();
                ReadStringEntry(*text, entry, 1, package);
                m_items->push_back(text);
            }
        }
    } else {
        ZTViewAttachment::LoadFromResource(record, package);
    }
    Bind();
}

void ZTEditComboJoint::Bind() {
    m_connections.DisconnectAll();
    if (const auto view = GetOwner()) {
        if (!m_editBox.lock()) m_editBox = view->FindViewById(m_editId);
        if (!m_button.lock()) m_button = view->FindViewById(m_buttonId);
        const auto edit = m_editBox.lock();
        const auto button = m_button.lock();
        if (m_items && button) SetViewStringList(button, kPropertyEditComboItems, m_items);
        if (edit && button) {
            const auto handler = boost::bind(&ZTEditComboJoint::HandleEvent, this, boost::placeholders::_1);
            m_connections.Add(button->ConnectSenderHandler(handler, kNotifyPopupButtonSelected));
            m_connections.Add(edit->GetEventSender().ConnectKind(handler, EnabledChangedEvent));
        }
    }
    // The identifiers and texts are used once.
    m_editId = m_buttonId = 0;
    m_items.reset();
}

uint32_t ZTEditComboJoint::HandleEvent(ZTEvent& event) {
    const auto edit = m_editBox.lock();
    const auto button = m_button.lock();
    if (!edit || !button) return 0;
    if (event.GetKind() == EnabledChangedEvent) {
        button->SetEnabled(edit->IsEnabled());
    } else if (event.GetKind() == ControlNotificationEvent &&
               GetSenderId(event) == uint32_t(kNotifyPopupButtonSelected)) {
        ZTStringListPtr texts;
        const int32_t i = ZTPopupButton::GetSelectedIndex(button);
        if (GetViewStringList(button, kPropertyEditComboItems, texts) && texts && i >= 0 &&
            size_t(i) < texts->size() && (*texts)[size_t(i)])
            SetEditBoxText(edit, *(*texts)[size_t(i)]);
        edit->SetFocus();
    }
    return 0;
}

} // namespace Zantor
