/*
 * Keeps one shared list of raised windows and closes its entries from the back, the latest raised
 * first. The list is reached through Windows(), which throws until CreateRiseModeManager has run.
 * Each close goes through the installed operations, and CloseListed then makes sure the entry is
 * gone, which lets the closing loops end.
 */
#include "framework/app/ZTRiseModeManager.h"

#include <algorithm>

#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {
ZTRiseModeManager* g_manager = nullptr;
SRiseWindowOperations g_operations;

// Window kinds that a click leaves the rise list alone for.
constexpr uint32_t kModalDialogKind = 3;
constexpr uint32_t kPopupKind = 5;

std::list<std::shared_ptr<ZTWindow>>& Windows() {
    if (!g_manager) throw ZTException(1, "", 0, "");
    return g_manager->GetWindows();
}

// Closing takes the window out of the list; without the window layer it is only dropped.
void CloseListed(std::list<std::shared_ptr<ZTWindow>>& windows, std::list<std::shared_ptr<ZTWindow>>::iterator at) {
    // A copy, not a reference: the close request erases the list node, and the window is still
    // needed for the search below.
    const std::shared_ptr<ZTWindow> window = *at;
    const size_t before = windows.size();
    if (g_operations.close && window) g_operations.close(window);
    // An unchanged size does not prove the window is still listed, as closing it may have raised
    // another; hence the search before erasing.
    if (windows.size() == before) {
        auto still = std::find(windows.begin(), windows.end(), window);
        if (still != windows.end()) windows.erase(still);
    }
}
} // namespace

ZTRiseModeManager::ZTRiseModeManager() = default;

ZTRiseModeManager::~ZTRiseModeManager() = default;

void SetRiseWindowOperations(const SRiseWindowOperations& operations) { g_operations = operations; }

bool HasRiseWindows() { return !Windows().empty(); }

bool IsRiseWindow(const std::shared_ptr<ZTWindow>& window) {
    auto& windows = Windows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

int32_t CloseRiseWindows() {
    auto& windows = Windows();
    while (!windows.empty()) CloseListed(windows, std::prev(windows.end()));
    return 0;
}

bool CloseRiseWindowsAbove(const std::shared_ptr<ZTWindow>& window) {
    auto& windows = Windows();
    if (windows.empty()) return false;
    auto found = std::find(windows.begin(), windows.end(), window);
    if (found != windows.end()) {
        // With A, B, C listed, a click in A closes C, then B; a click in C, the last, closes
        // nothing.
        if (!*found || std::next(found) == windows.end()) return false;
        while (!windows.empty() && windows.back() != window) CloseListed(windows, std::prev(windows.end()));
        return true;
    }
    // A null window, or no kind operation, counts as kind 0, so the whole list closes.
    const uint32_t kind = (g_operations.kind && window) ? g_operations.kind(window) : 0;
    if (kind == kPopupKind || kind == kModalDialogKind) return false;
    CloseRiseWindows();
    return true;
}

void CreateRiseModeManager() {
    if (!g_manager) g_manager = new ZTRiseModeManager;
}

void DestroyRiseModeManager() {
    delete g_manager;
    g_manager = nullptr;
}

} // namespace Zantor
