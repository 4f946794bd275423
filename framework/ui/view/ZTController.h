#pragma once
// Controllers and models of the screens. A controller creates and owns its view on first use, observes
// one model weakly and receives events through its own sender; a model holds its observing controllers,
// asks them whether it may close and closes them. Both are created in two phases and route every event
// through SendEvent: connected handlers first (with the object recorded in the event as its sender),
// then their own HandleEvent. UI thread only.
#include <any>
#include <cstdint>
#include <list>
#include <memory>

#include <boost/signals2/trackable.hpp>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTAllocator.h"

namespace Zantor {

class ZTEvent;
class ZTEventSender;
class ZTModel;
class ZTVault;
class ZTView;

// Sent by a controller whenever its model reference changed.
extern ZTIdentifier ModelChangedEvent;
// Sent by a model whose observer list became empty.
extern ZTIdentifier ObserversEmptyEvent;

class ZTController : public boost::signals2::trackable {
public:
    ZTController();
    ZTController(const ZTController&) = delete;
    ZTController& operator=(const ZTController&) = delete;

    // ZTException code 1 for an empty pointer or a controller completed before.
    static void CompleteCreation(const std::shared_ptr<ZTController>& controller);

    virtual ~ZTController();
    virtual void DetachModel();
    virtual void OnCreated();
    virtual std::shared_ptr<ZTView> CreateView();
    virtual void OnViewCreated(const std::shared_ptr<ZTView>& view);
    virtual void OnModelChanged();
    virtual uint32_t HandleEvent(ZTEvent& event);
    virtual void SetPropertyValue(uint32_t id, std::any& value);
    virtual const std::any& GetPropertyValue(uint32_t id);
    virtual void ErasePropertyValue(uint32_t id);

    // Created on first use; an empty CreateView result is not remembered.
    std::shared_ptr<ZTView> GetView();
    void SetModel(const std::shared_ptr<ZTModel>& model);
    std::shared_ptr<ZTModel> GetModel() const { return m_model.lock(); }
    std::shared_ptr<ZTController> GetSelf() const { return m_self.lock(); }
    uint32_t SendEvent(ZTEvent& event);
    // Has a copy of the event sent later on the UI thread.
    void PostEvent(const ZTEvent& event);

    ZTEventSender& GetEventSender() const { return *m_eventSender; }
    ZTVault& GetVault() const { return *m_vault; }

private:
    std::weak_ptr<ZTController> m_self;
    std::weak_ptr<ZTModel> m_model;
    std::shared_ptr<ZTView> m_view;
    std::shared_ptr<ZTEventSender> m_eventSender;
    std::shared_ptr<ZTVault> m_vault;
};

// A controller that also keeps its model under the model's own type.
template <class Model, class Base = ZTController>
class ZTControllerT : public Base {
public:
    void DetachModel() override {
        m_typedModel.reset();
        Base::DetachModel();
    }
    // The typed reference is current before OnModelChanged runs.
    void SetModel(const std::shared_ptr<Model>& model) {
        m_typedModel = model;
        Base::SetModel(model);
    }
    std::shared_ptr<Model> GetTypedModel() const { return m_typedModel.lock(); }

private:
    std::weak_ptr<Model> m_typedModel;
};

class ZTModel : public boost::signals2::trackable {
public:
    using ObserverList = std::list<std::shared_ptr<ZTController>, ZTSTLHeapAllocator<std::shared_ptr<ZTController>>>;

    ZTModel();
    ZTModel(const ZTModel&) = delete;
    ZTModel& operator=(const ZTModel&) = delete;

    static void CompleteCreation(const std::shared_ptr<ZTModel>& model);

    virtual ~ZTModel();
    // 1 may close, 0 refused by a handler.
    virtual int QueryClose();
    virtual void Close();
    virtual void OnCreated();
    virtual uint32_t HandleEvent(ZTEvent& event);
    virtual void SetPropertyValue(uint32_t id, std::any& value);
    virtual const std::any& GetPropertyValue(uint32_t id);
    virtual void ErasePropertyValue(uint32_t id);

    void AddObserver(const std::shared_ptr<ZTController>& controller);
    void RemoveObserver(const std::shared_ptr<ZTController>& controller);
    const ObserverList& GetObservers() const noexcept { return m_observers; }
    std::shared_ptr<ZTModel> GetSelf() const { return m_self.lock(); }
    uint32_t SendEvent(ZTEvent& event);

    ZTEventSender& GetEventSender() const { return *m_eventSender; }
    ZTVault& GetVault() const { return *m_vault; }

private:
    ObserverList m_observers;
    std::weak_ptr<ZTModel> m_self;
    std::shared_ptr<ZTEventSender> m_eventSender;
    std::shared_ptr<ZTVault> m_vault;
};

} // namespace Zantor
