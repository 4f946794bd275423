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
    // Null: no job controller yet.
    std::shared_ptr<ZTController> GetJobManagementController() const { return nullptr; }

    int32_t GetShownPage() const noexcept { return m_page; }
    const ZTString& GetOpenedAddress() const noexcept { return m_address; }
    int32_t IsPageModal() const noexcept { return m_modal; }

private:
    int32_t m_page = 0;
    int32_t m_modal = 0;
    ZTString m_address;
};

std::shared_ptr<RDInfoAreaController> CreateInfoAreaController();

} // namespace Zantor::Rhodane
