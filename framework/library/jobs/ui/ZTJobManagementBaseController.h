#pragma once
// The job panel: a header with the button that removes finished jobs above the scrolling job list. Its
// controller creates the job list and the job management controller of the process, and relays what
// that controller sends to the panel's own listeners (the hub), on the UI thread.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/library/jobs/ZTJobManagementModel.h"
#include "framework/ui/view/ZTController.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTDocumentManageModel;
class ZTJobManagementController;
class ZTMaterialManageModel;
class ZTPushButton;

// The header button's command.
extern ZTIdentifier JobListRemoveFinishedCommand;

// How the panel relays a kind the job controller sends: a new event with copies of the parameters, the
// same event object (so that the listeners' answers reach the sender), or a copy sent later on the UI
// thread.
enum : int32_t { kJobRelayCopy = 1, kJobRelaySame = 2, kJobRelayPosted = 3 };
// The job kinds fill this at start-up, before a panel is made; the list, end and progress events and the
// sign-in request are there from the start.
void SetJobPanelRelay(uint32_t kind, int32_t how);

class ZTJobManagementBaseView : public ZTView {
public:
    ~ZTJobManagementBaseView() override;
    std::shared_ptr<void> spare;
};

class ZTJobManagementBaseController : public ZTControllerT<ZTJobManagementBaseModel, ZTController> {
public:
    static std::shared_ptr<ZTJobManagementBaseController> Create();
    ~ZTJobManagementBaseController() override;

    std::shared_ptr<ZTView> CreateView() override;
    void OnViewCreated(const std::shared_ptr<ZTView>& view) override;

    void SetMaterialManageModel(const std::shared_ptr<ZTMaterialManageModel>& model) { m_materialModel = model; }
    void SetDocumentManageModel(const std::shared_ptr<ZTDocumentManageModel>& model) { m_documentModel = model; }

    // Builds the panel inside the view.
    void Attach(const std::shared_ptr<ZTView>& view);
    uint32_t Relay(ZTEvent& event);

    const std::shared_ptr<ZTView>& GetHeaderView() const { return m_header; }
    const std::shared_ptr<ZTPushButton>& GetHeaderButton() const { return m_headerButton; }
    const std::shared_ptr<ZTJobManagementModel>& GetJobModel() const { return m_jobModel; }
    const std::shared_ptr<ZTJobManagementController>& GetJobController() const { return m_jobController; }
    const std::shared_ptr<ZTView>& GetListScrollView() const { return m_listView; }

private:
    ZTJobManagementBaseController();

    std::shared_ptr<ZTMaterialManageModel> m_materialModel;
    std::shared_ptr<ZTDocumentManageModel> m_documentModel;
    std::shared_ptr<ZTView> m_header;
    std::shared_ptr<ZTPushButton> m_headerButton;
    std::shared_ptr<ZTJobManagementModel> m_jobModel;
    std::shared_ptr<ZTJobManagementController> m_jobController;
    std::shared_ptr<ZTView> m_listView;
};

} // namespace Zantor
