#pragma once
// The menu pane at the left of the main window. First-run form: the area's background and an empty
// scroll view where the menu list goes.
#include <cstdint>
#include <memory>

#include "framework/ui/view/ZTController.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {
class ZTScrollView;
}

namespace Zantor::Rhodane {

class RDMenuAreaModel : public ZTModel {};

class RDMenuAreaController : public ZTControllerT<RDMenuAreaModel, ZTController> {
public:
    std::shared_ptr<ZTView> CreateView() override;
    const std::shared_ptr<ZTScrollView>& GetMenuView() const noexcept { return m_menuView; }
    // Marks the entry of kind 1 to 5 or 8 to 11 for pages 13 to 21, none otherwise.
    void MarkPage(int32_t page);
    int32_t GetMarkedKind() const noexcept { return m_markedKind; }
    // The fill of the area's draw: black at this opacity over the update rectangle, then a frame.
    static constexpr uint8_t kShadeAlpha = 100;

private:
    uint32_t HandleAreaEvent(ZTEvent& event);

    std::shared_ptr<ZTScrollView> m_menuView;
    int32_t m_markedKind = 1000;
};

std::shared_ptr<RDMenuAreaModel> CreateMenuAreaModel();
std::shared_ptr<RDMenuAreaController> CreateMenuAreaController();
std::shared_ptr<ZTView> GetMenuAreaMenuView(const std::shared_ptr<ZTController>& controller);
void MarkMenuAreaPage(const std::shared_ptr<ZTController>& controller, int32_t page);
// Page numbers of menu entry kinds and back: kinds 1-5 are pages 13-17, 8-11 pages 18-21; else -1 (1000).
int32_t PageOfMenuKind(uint32_t kind);
uint32_t MenuKindOfPage(int32_t page);

} // namespace Zantor::Rhodane
