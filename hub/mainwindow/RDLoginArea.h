#pragma once
// The login bar across the top of the main window: two rows of controls, one for the signed-out and one
// for the signed-in state, of which one is visible. Only Refresh changes the state; sign-in and sign-out
// are requests to the main window's controller.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTController.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {
class ZTMenuButton;
class ZTPushButton;
} // namespace Zantor

namespace Zantor::Rhodane {

class RDCloudBarView;
class RDInfoMenuButton;
class RDInfoPushButton;

extern ZTIdentifier SignInCommand;
extern ZTIdentifier UserMenuCommand;
extern ZTIdentifier OpenModalPageCommand;
extern ZTIdentifier GildoPointsCommand;
extern ZTIdentifier GoldPointsCommand;
extern ZTIdentifier SoftwareRiskCommand;
extern ZTIdentifier SignInRequestedEvent;
extern ZTIdentifier SignOutRequestedEvent;
extern ZTIdentifier OpenModalPageWindowEvent;
extern ZTIdentifier OpenServicePageEvent;
extern ZTIdentifier OpenPageLinkEvent;
extern ZTIdentifier SoftwareRiskAnswerEvent;
extern ZTIdentifier PageUrlKey;
extern ZTIdentifier PageLinkKey;
extern ZTIdentifier SelectedTabProperty;

class RDLoginAreaModel : public ZTModel {
public:
    int32_t signedIn = 0;
};

class RDLoginAreaView : public ZTView {
public:
    static std::shared_ptr<RDLoginAreaView> Create();
    void SetModel(const std::shared_ptr<RDLoginAreaModel>& model) { m_model = model; }
    // The bounds in colour 5, then the children.
    uint32_t Draw(ZTEvent& event) override;
    void GetClassName(ZTString& out) const override { out = ZTString("RDLoginAreaView"); }

private:
    std::shared_ptr<RDLoginAreaModel> m_model;
};

// The controls of one row; those a row or the module switch lacks stay empty.
struct SLoginAreaRow {
    std::shared_ptr<ZTView> row;
    std::shared_ptr<ZTMenuButton> menuButton1;
    std::shared_ptr<ZTMenuButton> menuButton2;
    std::shared_ptr<RDInfoMenuButton> infoMenuButton;
    std::shared_ptr<RDInfoPushButton> jobListButton;
    std::shared_ptr<ZTPushButton> gildoButton;
    std::shared_ptr<ZTPushButton> goldButton;
    std::shared_ptr<RDCloudBarView> cloudBar;
    // The sign-in button of the signed-out row, the user button of the signed-in row.
    std::shared_ptr<ZTPushButton> accountButton;
    std::shared_ptr<ZTPushButton> riskButton;
    std::shared_ptr<ZTPushButton> homeButton;
    std::shared_ptr<ZTPushButton> documentTab;
    std::shared_ptr<ZTPushButton> contentTab;
};

class RDLoginAreaController : public ZTControllerT<RDLoginAreaModel, ZTController> {
public:
    RDLoginAreaController();
    ~RDLoginAreaController() override;

    std::shared_ptr<ZTView> CreateView() override;
    void OnViewCreated(const std::shared_ptr<ZTView>& view) override { Attach(view); }
    void Attach(const std::shared_ptr<ZTView>& view);

    void Refresh(int32_t useStartupValues);
    void UpdateCloudUsage(const ZTString& token);
    void ShowStartupCloudUsage();
    void SetCloudSyncShown(int32_t flag);
    void SetJobCount(int32_t count);
    void AddNewItemCounts(int32_t first, int32_t second);
    void ShowBadges();
    void ShowNotificationMarks();
    void MarkPage(int32_t page);
    void ShowSoftwareRiskNotice(const ZTString& text);
    void LayOut();
    uint32_t HandleEvent(ZTEvent& event) override;
    uint32_t DrawAreaButton(ZTEvent& event, ZTPushButton& button);

    const SLoginAreaRow& GetSignedOutRow() const noexcept { return m_out; }
    const SLoginAreaRow& GetSignedInRow() const noexcept { return m_in; }
    int32_t GetJobCount() const noexcept { return m_jobCount; }
    const ZTString& GetRiskInformation() const noexcept { return m_riskInformation; }

private:
    void BuildRow(SLoginAreaRow& row, bool signedIn, const std::shared_ptr<ZTView>& area);
    void BuildLeftControls(SLoginAreaRow& row);
    void ShowRow(bool signedIn);
    void FitRow(const SLoginAreaRow& row, bool signedIn);
    void RunUserMenu();
    void RunSoftwareRiskCheck();
    // The time-out notice, and the service's notice page when the user asks for it.
    void OfferServiceNotice();
    std::function<uint32_t(ZTEvent&)> WeakHandler();

    SLoginAreaRow m_out;
    SLoginAreaRow m_in;
    int32_t m_jobCount = 0;
    ZTString m_riskInformation;
    int32_t m_userWidth = 0, m_userTextHeight = 0;
    int32_t m_goldWidth = 0, m_goldTextHeight = 0;
    int32_t m_gildoWidth = 0, m_gildoTextHeight = 0;
    ZTString m_storedCapacity, m_storedUse;
};

std::shared_ptr<RDLoginAreaModel> CreateLoginAreaModel();
std::shared_ptr<RDLoginAreaView> CreateLoginAreaView();
std::shared_ptr<RDLoginAreaController> CreateLoginAreaController();

} // namespace Zantor::Rhodane
