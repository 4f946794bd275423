#pragma once
// Raised windows that close when the user clicks elsewhere, the earliest raised first.
#include <cstdint>
#include <list>
#include <memory>

namespace Zantor {

class ZTWindow;

class ZTRiseModeManager {
public:
    ZTRiseModeManager();
    ZTRiseModeManager(const ZTRiseModeManager&) = delete;
    ZTRiseModeManager& operator=(const ZTRiseModeManager&) = delete;
    // Releases the list without closing any window.
    virtual ~ZTRiseModeManager();

    std::list<std::shared_ptr<ZTWindow>>& GetWindows() noexcept { return m_windows; }

private:
    std::list<std::shared_ptr<ZTWindow>> m_windows;
};

// What the rise list needs of a window, installed by the window layer: the close request (which takes
// the window out of the list) and the window's kind.
struct SRiseWindowOperations {
    void (*close)(const std::shared_ptr<ZTWindow>& window) = nullptr;
    uint32_t (*kind)(const std::shared_ptr<ZTWindow>& window) = nullptr;
};
void SetRiseWindowOperations(const SRiseWindowOperations& operations);

// Each throws ZTException code 1 without the manager.
bool HasRiseWindows();
bool IsRiseWindow(const std::shared_ptr<ZTWindow>& window);
int32_t CloseRiseWindows();
// When the mouse goes down in a window: closes the listed windows above it (all of them for a window
// outside the list unless it is a popup or modal dialog); true when it closed any.
bool CloseRiseWindowsAbove(const std::shared_ptr<ZTWindow>& window);

void CreateRiseModeManager();
// Also without manager; a second call does nothing.
void DestroyRiseModeManager();

} // namespace Zantor
