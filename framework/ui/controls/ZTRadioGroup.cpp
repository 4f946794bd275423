/*
 * Keeps a set of check boxes exclusive by listening to events instead of owning the boxes. Loading
 * resolves member identifiers against the owner's view tree into weak references, and Bind then
 * subscribes one handler to the owner and another to each living member. Member events drive
 * checking and unchecking, while owner events answer which members the keyboard may reach. Both
 * handlers share one busy flag, so Bind and the flag have to stay in step with any new way of
 * changing members or collecting views.
 */
#include "framework/ui/controls/ZTRadioGroup.h"

#include <algorithm>

#include <boost/bind/bind.hpp>

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTHotKeyEventParameter.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/view/ZTViewIdIndex.h"

namespace Zantor {

ZTRadioGroup::ZTRadioGroup() = default;

ZTRadioGroup::~ZTRadioGroup() = default;

std::shared_ptr<ZTRadioGroup> ZTRadioGroup::Create(const std::shared_ptr<ZTView>& view) {
    auto group = std::make_shared<ZTRadioGroup>();
    Attach(group, view);
    return group;
}

void ZTRadioGroup::OnAttached() { Bind(); }

void ZTRadioGroup::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    m_members.clear();
    // Part 1 of the section holds the base record and part 3 the member identifiers. A record that
    // is not such a section goes whole to the base class and leaves the group without members.
    if (record.IsSection(ZTString(ClassName()))) {
        {
            ZTImportResourceStream base(record, 1);
            ZTViewAttachment::LoadFromResource(base, package);
        }
        std::vector<uint32_t> ids;
        ReadIdentifierList(ids, record, 3);
        if (const auto view = GetOwner()) {
            const ZTViewIdIndex views(*view);
            // Identifiers that match no view are dropped silently; the rest keep their listed
            // order.
            for (uint32_t id : ids)
                if (auto member = views.Find(id)) m_members.push_back(member);
        }
    } else {
        ZTViewAttachment::LoadFromResource(record, package);
    }
    // The list has just been replaced, so connections made by an earlier Bind would still point at
    // the old members.
    Bind();
}

boost::signals2::connection ZTRadioGroup::ConnectHandler(const std::shared_ptr<ZTView>& view,
                                                         uint32_t (ZTRadioGroup::*handler)(ZTEvent&)) {
    // The raw this pointer does not keep the group alive, so the connection must be cut before the
    // group goes; Bind hands it to m_connections for that.
    return view->GetEventSender().Connect(boost::bind(handler, this, boost::placeholders::_1));
}

void ZTRadioGroup::Bind() {
    // Dropping the old connections first lets Bind run repeatedly without delivering an event
    // twice.
    m_connections.DisconnectAll();
    const auto view = GetOwner();
    if (!view) return;
    m_connections.Add(ConnectHandler(view, &ZTRadioGroup::HandleViewEvent));
    for (const auto& member : GetMembers()) m_connections.Add(ConnectHandler(member, &ZTRadioGroup::HandleMemberEvent));
}

std::vector<std::shared_ptr<ZTView>> ZTRadioGroup::GetMembers() const {
    // The strong references returned here also keep the members alive while a handler walks them.
    std::vector<std::shared_ptr<ZTView>> alive;
    for (const auto& weak : m_members)
        if (auto member = weak.lock()) alive.push_back(member);
    return alive;
}

uint32_t ZTRadioGroup::HandleMemberEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == ControlNotificationEvent) {
        const uint64_t sender = GetSenderId(event);
        const std::shared_ptr<ZTView> view = GetSenderView(event);
        if (sender == uint32_t(kNotifyCheckBoxStateChanged)) {
            // Only a box that became checked acts. Unchecking one leaves the others alone, so the
            // group may have nothing checked.
            if (m_busy || !GetOwner() || !view || !IsCheckBoxChecked(view)) return 0;
            m_busy = 1;
            for (const auto& member : GetMembers())
                if (member != view) SetCheckBoxChecked(member, false);
            m_busy = 0;
        } else if (sender == uint32_t(kNotifyCheckBoxClicked)) {
            // A manual box does not toggle itself: the group checks it.
            if (view && (GetCheckBoxManual(view) & 1) && !IsCheckBoxChecked(view)) SetCheckBoxChecked(view, true);
        }
    } else if (kind == FocusArrivedByKeyboardEvent) {
        const auto view = GetOwner();
        if (!view) return 0;
        const std::shared_ptr<ZTView> focus = view->GetFocusView();
        if (focus && !IsCheckBoxChecked(focus)) {
            SetCheckBoxChecked(focus, true);
            // The command is the fallback for a click notification that returned 0.
            if (focus->Notify(kNotifyCheckBoxClicked) == 0) focus->SendSimpleCommand(GetCheckBoxCommand(focus));
        }
    }
    return 0;
}

uint32_t ZTRadioGroup::HandleViewEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind != CollectKeyViewsEvent && kind != FindKeyViewsEvent) return 0;
    const auto view = GetOwner();
    if (!view) return 0;
    const std::vector<std::shared_ptr<ZTView>> members = GetMembers();
    ZTViewList list;
    if (kind == CollectKeyViewsEvent) {
        // A collection request that arrives while this one is gathering candidates is declined,
        // which keeps the handler from re-entering itself.
        if (m_busy) return 0;
        m_busy = 1;
        view->CollectFocusCandidates(list);
        m_busy = 0;
        // One stop for the group: the member with the focus, else the checked ones.
        const bool focusInside =
            std::any_of(members.begin(), members.end(), [](const auto& m) { return m->IsFocusView(); });
        for (const auto& member : members) {
            // With B of A, B and C checked and the focus elsewhere, A and C are erased and B
            // stays; views outside the group are untouched.
            const bool keep = focusInside ? member->IsFocusView() : IsCheckBoxChecked(member);
            if (keep) continue;
            const auto at = std::find(list.begin(), list.end(), member);
            if (at != list.end()) list.erase(at);
        }
    } else {
        const std::shared_ptr<ZTView> focus = view->GetFocusView();
        // With the focus outside the group the event is left unanswered.
        if (!focus || std::find(members.begin(), members.end(), focus) == members.end()) return 0;
        for (const auto& member : members)
            if (CanTakeFocus(member, 7)) list.push_back(member);
        if (list.empty()) return 0;
    }
    ZTHotKeyEventParameter payload(event);
    payload.SetViews(list);
    payload.WriteTo(event);
    return 1;
}

} // namespace Zantor
