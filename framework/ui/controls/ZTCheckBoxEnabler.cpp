/*
 * Enables or disables a set of views according to the state of one check box in the same owner
 * view. Attaching and loading both run Bind, which turns identifiers into weak pointers and
 * connects to the box, and then Update, which applies the current state at once. From then on the
 * box's state and enabled events reach HandleCheckBoxEvent, which runs Update again. The weak
 * pointers leave the lifetime of the box and the targets to others.
 */
#include "framework/ui/controls/ZTCheckBoxEnabler.h"

#include <boost/bind/bind.hpp>

#include "framework/app/ZTEventSender.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/view/ZTViewIdIndex.h"

namespace Zantor {

ZTCheckBoxEnabler::ZTCheckBoxEnabler() = default;

ZTCheckBoxEnabler::~ZTCheckBoxEnabler() = default;

std::shared_ptr<ZTCheckBoxEnabler> ZTCheckBoxEnabler::Create(const std::shared_ptr<ZTView>& view) {
    auto enabler = std::make_shared<ZTCheckBoxEnabler>();
    Attach(enabler, view);
    return enabler;
}

void ZTCheckBoxEnabler::OnAttached() {
    Bind();
    Update();
}

// Earlier results are dropped first: Bind keeps a check box that is still alive and appends to the
// target list, so old entries would otherwise survive a second load. In the option word only bit 0
// counts: 3 turns following on, 2 turns it off.
void ZTCheckBoxEnabler::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    m_checkBoxId = 0;
    m_targetIds.clear();
    m_targets.clear();
    m_checkBox.reset();
    if (record.IsSection(ZTString(ClassName()))) {
        {
            ZTImportResourceStream base(record, 1);
            ZTViewAttachment::LoadFromResource(base, package);
        }
        {
            ZTImportResourceStream own(record, 2);
            m_checkBoxId = own.ReadUInt32(1);
            // An option word of 0 keeps the setting of an earlier load.
            if (const uint32_t options = own.ReadUInt32(2)) m_followEnabled = int32_t(options & 1);
        }
        ReadIdentifierList(m_targetIds, record, 3);
    } else {
        ZTViewAttachment::LoadFromResource(record, package);
    }
    Bind();
    Update();
}

// The handler is bound to the raw this pointer, which does not keep the enabler alive, so the
// connection must end before the enabler does.
boost::signals2::connection ZTCheckBoxEnabler::ConnectNotification(const std::shared_ptr<ZTView>& view,
                                                                   uint32_t (ZTCheckBoxEnabler::*handler)(ZTEvent&),
                                                                   uint32_t senderId) {
    return view->ConnectSenderHandler(boost::bind(handler, this, boost::placeholders::_1), senderId);
}

boost::signals2::connection ZTCheckBoxEnabler::ConnectEventKind(const std::shared_ptr<ZTView>& view,
                                                                uint32_t (ZTCheckBoxEnabler::*handler)(ZTEvent&),
                                                                uint32_t kind) {
    return view->GetEventSender().ConnectKind(boost::bind(handler, this, boost::placeholders::_1), kind);
}

void ZTCheckBoxEnabler::Bind() {
    // Old connections go first, since binding twice would otherwise run the handler twice for one
    // event.
    m_connections.DisconnectAll();
    if (const auto view = GetOwner()) {
        if (!m_checkBox.lock()) m_checkBox = view->FindViewById(m_checkBoxId);
        if (const auto box = m_checkBox.lock()) {
            m_connections.Add(
                ConnectNotification(box, &ZTCheckBoxEnabler::HandleCheckBoxEvent, kNotifyCheckBoxStateChanged));
            m_connections.Add(ConnectEventKind(box, &ZTCheckBoxEnabler::HandleCheckBoxEvent, EnabledChangedEvent));
            // Targets are searched only once the box is found. An identifier without a view is
            // skipped.
            const ZTViewIdIndex views(*view);
            for (uint32_t id : m_targetIds)
                if (auto target = views.Find(id)) m_targets.push_back(target);
        }
    }
    // Identifiers are looked up once.
    m_checkBoxId = 0;
    // With the list emptied, a later Bind does not append the same targets again.
    m_targetIds.clear();
}

// Without an owner or a living box the targets keep their present condition. A mixed box counts as
// not checked and disables them, and so does a found view that is not a check box. Targets that no
// longer exist are passed over.
void ZTCheckBoxEnabler::Update() {
    const auto box = m_checkBox.lock();
    if (!GetOwner() || !box) return;
    bool on = IsCheckBoxChecked(box);
    // The box's own flag: a disabled ancestor leaves the targets alone.
    if (m_followEnabled == 1 && !box->IsEnabled()) on = false;
    for (const auto& weak : m_targets)
        if (auto target = weak.lock()) target->SetEnabled(on);
}

uint32_t ZTCheckBoxEnabler::HandleCheckBoxEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    // A control notification can carry other identifiers, such as that of a click, so the sender
    // is compared too; the enabled event needs no such test.
    if ((kind == ControlNotificationEvent && GetSenderId(event) == uint32_t(kNotifyCheckBoxStateChanged)) ||
        kind == EnabledChangedEvent)
        Update();
    return 0;
}

} // namespace Zantor
