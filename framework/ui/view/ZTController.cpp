/*
 * Implements the link between controllers and models and the event route both share. SetModel and
 * DetachModel change the controller's weak model reference together with the model's strong
 * observer list, then call OnModelChanged. Closing takes two separate calls, QueryClose for the
 * permission and Close for the detaching. CompleteCreation has to come first: without a self
 * reference a controller is not entered as an observer, and a model is closed without anyone being
 * asked.
 */
#include "framework/ui/view/ZTController.h"

#include "framework/app/ZTCloseEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSourceScope.h"
#include "framework/foundation/ZTException.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

ZTIdentifier ModelChangedEvent;
ZTIdentifier ObserversEmptyEvent;

namespace {

template <class Object>
void CompleteObject(const std::shared_ptr<Object>& object, std::weak_ptr<Object> Object::*self) {
    if (!object || !((*object).*self).expired()) throw ZTException(1, "", 0, "");
    (*object).*self = object;
}

// Handlers first, with the object recorded as the event's sender; then the object's own handling.
template <class Object>
uint32_t SendThrough(Object& object, ZTEventSender& sender, ZTEvent& event) {
    if (sender.HasHandlers()) {
        uint32_t handled = 0;
        {
            ZTEventSourceScope scope(event);
            event.GetParameters().SetValue(ZTEvent::SourceObjectKey, object.GetSelf());
            handled = sender.SendToHandlers(event);
        }
        // A nonzero result from the handlers keeps the event from HandleEvent; the value itself is
        // reduced to 1.
        if (handled) return 1;
    }
    return object.HandleEvent(event);
}

} // namespace

// ---- Controller ----

ZTController::ZTController()
    : m_eventSender(std::make_shared<ZTEventSender>(this, &ZTController::SendEvent)),
      m_vault(std::make_shared<ZTVault>(this, &ZTController::SetPropertyValue, &ZTController::GetPropertyValue,
                                        &ZTController::ErasePropertyValue)) {}

ZTController::~ZTController() {
    // Both are handed out and may outlive the controller.
    m_vault->ClearHooks();
    m_eventSender->SetHook(nullptr);
}

void ZTController::CompleteCreation(const std::shared_ptr<ZTController>& controller) {
    CompleteObject(controller, &ZTController::m_self);
    controller->OnCreated();
}

void ZTController::OnCreated() {}
std::shared_ptr<ZTView> ZTController::CreateView() { return nullptr; }
void ZTController::OnViewCreated(const std::shared_ptr<ZTView>&) {}
uint32_t ZTController::HandleEvent(ZTEvent&) { return 0; }
// These three are the vault's hooks, so an override can step in; the base versions pass the access
// on to the vault's direct calls.
void ZTController::SetPropertyValue(uint32_t id, std::any& value) { m_vault->SetDirect(id, value); }
const std::any& ZTController::GetPropertyValue(uint32_t id) { return m_vault->GetDirect(id); }
void ZTController::ErasePropertyValue(uint32_t id) { m_vault->EraseDirect(id); }

std::shared_ptr<ZTView> ZTController::GetView() {
    if (m_view) return m_view;
    m_view = CreateView();
    // m_view is set by now, so a GetView call from inside OnViewCreated returns this view instead
    // of creating another.
    if (m_view) OnViewCreated(m_view);
    return m_view;
}

void ZTController::SetModel(const std::shared_ptr<ZTModel>& model) {
    const std::shared_ptr<ZTModel> current = m_model.lock();
    // An old model that has died counts as null here, so setting null afterwards sends no event.
    if (current == model) return;
    if (auto self = m_self.lock()) {
        if (current) current->RemoveObserver(self);
        if (model) model->AddObserver(self);
    }
    m_model = model;
    OnModelChanged();
}

void ZTController::DetachModel() {
    const std::shared_ptr<ZTModel> current = m_model.lock();
    if (!current) return;
    // Cleared before RemoveObserver, whose ObserversEmptyEvent may reach handlers; they then find
    // no model here. In SetModel the old model is still set at that moment.
    m_model.reset();
    if (auto self = m_self.lock()) current->RemoveObserver(self);
    OnModelChanged();
}

void ZTController::OnModelChanged() {
    ZTEvent event(ModelChangedEvent);
    SendEvent(event);
}

uint32_t ZTController::SendEvent(ZTEvent& event) { return SendThrough(*this, *m_eventSender, event); }

void ZTController::PostEvent(const ZTEvent& event) { m_eventSender->PostEvent(event); }

// ---- Model ----

ZTModel::ZTModel()
    : m_eventSender(std::make_shared<ZTEventSender>(this, &ZTModel::SendEvent)),
      m_vault(std::make_shared<ZTVault>(this, &ZTModel::SetPropertyValue, &ZTModel::GetPropertyValue,
                                        &ZTModel::ErasePropertyValue)) {}

ZTModel::~ZTModel() {
    m_vault->ClearHooks();
    m_eventSender->SetHook(nullptr);
    m_vault.reset();
    m_eventSender.reset();
    m_observers.clear();
}

void ZTModel::CompleteCreation(const std::shared_ptr<ZTModel>& model) {
    CompleteObject(model, &ZTModel::m_self);
    model->OnCreated();
}

void ZTModel::OnCreated() {}
uint32_t ZTModel::HandleEvent(ZTEvent&) { return 0; }
void ZTModel::SetPropertyValue(uint32_t id, std::any& value) { m_vault->SetDirect(id, value); }
const std::any& ZTModel::GetPropertyValue(uint32_t id) { return m_vault->GetDirect(id); }
void ZTModel::ErasePropertyValue(uint32_t id) { m_vault->EraseDirect(id); }

void ZTModel::AddObserver(const std::shared_ptr<ZTController>& controller) {
    // Duplicates are not checked: a controller added twice needs two RemoveObserver calls, each
    // taking out one entry.
    if (controller) m_observers.push_back(controller);
}

void ZTModel::RemoveObserver(const std::shared_ptr<ZTController>& controller) {
    if (controller) {
        for (auto it = m_observers.begin(); it != m_observers.end(); ++it) {
            if (*it == controller) {
                m_observers.erase(it);
                break;
            }
        }
    }
    // Tested whether or not an entry was erased, so a null or unlisted controller also triggers
    // the event on a model without observers.
    if (m_observers.empty()) {
        ZTEvent event(ObserversEmptyEvent);
        SendEvent(event);
    }
}

uint32_t ZTModel::SendEvent(ZTEvent& event) { return SendThrough(*this, *m_eventSender, event); }

int ZTModel::QueryClose() {
    const std::shared_ptr<ZTModel> self = m_self.lock();
    if (!self) return 1;
    ZTCloseEventParameter query(CloseRequestEvent);
    query.SetModel(self);
    ZTEvent event;
    query.WriteTo(event);
    // A refusal needs both a handled event and permission 0. A handler that sets the permission to
    // 0 but returns 0 does not refuse unless something else handles the event.
    if (SendEvent(event) && ZTCloseEventParameter(event).GetPermission() == 0) return 0;
    return 1;
}

void ZTModel::Close() {
    // DetachModel erases from m_observers through RemoveObserver, which would invalidate the
    // iterator of a loop over the list itself. The copy also keeps the controllers alive until the
    // loop is over.
    const ObserverList copy = m_observers;
    for (const auto& controller : copy) {
        if (controller) controller->DetachModel();
    }
    // Drops what DetachModel left behind, such as a controller added by AddObserver while it
    // refers to another model.
    m_observers.clear();
    if (const std::shared_ptr<ZTModel> self = m_self.lock()) {
        ZTCloseEventParameter closed(ClosedEvent);
        closed.SetModel(self);
        ZTEvent event;
        closed.WriteTo(event);
        SendEvent(event);
    }
}

} // namespace Zantor
