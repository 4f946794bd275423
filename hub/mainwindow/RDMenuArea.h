#pragma once
// The menu pane at the left of the main window: the launch rows of the sibling applications, the menu list
// in its scroll view and, with the module switch on, the search field's place; the area's background and
// the menu list's scroll bar.
#include <cstdint>
#include <memory>

#include "framework/ui/view/ZTController.h"
#include "framework/ui/view/ZTSignalConnectionList.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {
class ZTPiece;
class ZTScrollView;
class ZTVOffscreen;
}

namespace Zantor::Rhodane {

class RDMenuAreaModel : public ZTModel {};

class RDMenuAreaController : public ZTControllerT<RDMenuAreaModel, ZTController> {
public:
    std::shared_ptr<ZTView> CreateView() override;
    void OnViewCreated(const std::shared_ptr<ZTView>& view) override;
    // Builds the area on the view.
    void Attach(const std::shared_ptr<ZTView>& view);
    const std::shared_ptr<ZTScrollView>& GetMenuView() const noexcept { return m_menuView; }
    const std::shared_ptr<ZTView>& GetLaunchView() const noexcept { return m_launchView; }
    const std::shared_ptr<ZTView>& GetSearchField() const noexcept { return m_searchField; }
    const ZTString& GetSearchText() const noexcept { return m_searchText; }
    // The siblings found installed: Velmora, Brisel, Ostrane.
    bool IsSiblingInstalled(int32_t index) const noexcept { return index >= 0 && index < 3 && m_installed[index]; }
    // Marks the entry of kind 1 to 5 or 8 to 11 for pages 13 to 21, none otherwise.
    void MarkPage(int32_t page);
    int32_t GetMarkedKind() const noexcept { return m_markedKind; }
    // The fill of the area's draw: black at this opacity over the update rectangle, then a frame.
    static constexpr uint8_t kShadeAlpha = 100;

private:
    uint32_t HandleAreaEvent(ZTEvent& event);
    void UpdateScrollBar();
    // Presses and drawing of the search field.
    uint32_t HandleSearchFieldEvent(ZTEvent& event);

    std::shared_ptr<ZTView> m_launchView;
    std::shared_ptr<ZTScrollView> m_menuView;
    std::shared_ptr<ZTView> m_searchField;
    ZTString m_searchText;
    std::shared_ptr<ZTPiece> m_searchIcon;
    std::shared_ptr<ZTVOffscreen> m_searchBackground;
    bool m_installed[3] = {false, false, false};
    ZTSignalConnectionList m_connections;
    int32_t m_markedKind = 1000;
};

std::shared_ptr<RDMenuAreaModel> CreateMenuAreaModel();
std::shared_ptr<RDMenuAreaController> CreateMenuAreaController();
std::shared_ptr<ZTView> GetMenuAreaMenuView(const std::shared_ptr<ZTController>& controller);
void MarkMenuAreaPage(const std::shared_ptr<ZTController>& controller, int32_t page);
// The service's search page for the text (URL-encoded into hub string 0x220029) opened with the shell;
// nothing for an empty text.
void SearchServiceSite(const ZTString& text);
// The fixed text every sibling started from the menu area receives as its one argument.
constexpr const char* kSiblingLaunchToken = "--launched-by=quilvane";
// Starts the sibling's program with the launch token after its software-risk check, then shows the launch
// notice and sends one usage hit; false when nothing was started. Every matching risk with a warning is
// shown in the software-risk dialog first; closing one without "ok" stops the launch.
bool LaunchSibling(const ZTString& appId, const ZTString& programPath, int32_t launchKind, const ZTString& usageText1,
                   const ZTString& usageText2);
// Page numbers of menu entry kinds and back: kinds 1-5 are pages 13-17, 8-11 pages 18-21; else -1 (1000).
int32_t PageOfMenuKind(uint32_t kind);
uint32_t MenuKindOfPage(int32_t page);

} // namespace Zantor::Rhodane
