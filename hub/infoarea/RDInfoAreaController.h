#pragma once
// The information area's controller. First-run form: it shows its view, accepts every page, lets the
// application quit, and has no job controller.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTController.h"
#include "hub/infoarea/RDInfoAreaModel.h"

namespace Zantor::Rhodane {

// Events the controller raises for the main window's controller.
extern ZTIdentifier SelectPageEvent;
extern ZTIdentifier MarkPageEvent;
extern ZTIdentifier PageNumberKey;
extern ZTIdentifier SignedInEvent;
extern ZTIdentifier SignInRenewedEvent;
extern ZTIdentifier CloudSyncSignInEvent;
extern ZTIdentifier SignedOutEvent;
extern ZTIdentifier LoginStateChangedEvent;
extern ZTIdentifier ResetCloudDownloadCountEvent;

class RDInfoAreaController : public ZTControllerT<RDInfoAreaModel, ZTController> {
public:
    RDInfoAreaController() = default;
    ~RDInfoAreaController() override = default;

    std::shared_ptr<ZTView> CreateView() override;

    // False, showing nothing, when the area refuses to leave its page now.
    bool ShowPage(int32_t page);
    void OpenAddress(const ZTString& address);
    bool ConfirmQuitCloudSettings() { return true; }
    bool ConfirmQuitCloudSync() { return true; }
    bool CleanUpBeforeQuit() { return true; }
    void SetPageModal(int32_t flag) { m_modal = flag; }
    // Least forms until the sign-in flow lands: they record what was asked.
    void SignInAndReload(int32_t page) { m_signInPage = page; ++m_signIns; }
    void SignOut() { ++m_signOuts; }
    void OpenModalPageWindow() { ++m_modalPageWindows; }
    int32_t GetSignInCount() const noexcept { return m_signIns; }
    int32_t GetSignInPage() const noexcept { return m_signInPage; }
    int32_t GetSignOutCount() const noexcept { return m_signOuts; }
    int32_t GetModalPageWindowCount() const noexcept { return m_modalPageWindows; }
    // Null: no job controller yet.
    std::shared_ptr<ZTController> GetJobManagementController() const { return nullptr; }

    int32_t GetShownPage() const noexcept { return m_page; }
    const ZTString& GetOpenedAddress() const noexcept { return m_address; }
    int32_t IsPageModal() const noexcept { return m_modal; }

private:
    int32_t m_page = 0;
    int32_t m_modal = 0;
    int32_t m_signIns = 0, m_signInPage = 0, m_signOuts = 0, m_modalPageWindows = 0;
    ZTString m_address;
};

std::shared_ptr<RDInfoAreaController> CreateInfoAreaController();

} // namespace Zantor::Rhodane
