#include "framework/platform/RadialMenuWin.h"

#include <map>
#include <memory>

#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/platform/RadialControllerWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/SPlatformNotification.h"

namespace Zantor::Legacy {

namespace {

struct MenuState {
    SDialItemList items;
    std::vector<std::pair<ZTString, std::shared_ptr<ZTLegacyDialFileWin>>> icons;
    std::vector<std::shared_ptr<ZTLegacyDialMenuItemWin>> created;
    std::map<ZTLegacyDialMenuItemWin*, int32_t> ids;
    ZTLegacyDialMenuItemWin* current = nullptr;
};

MenuState& Menu() {
    static MenuState s;
    return s;
}

bool TakesDialInput(const SPlatformWindow* record) {
    return record && (record->kind == 2 || record->kind == 6 || record->kind == 7);
}

ZTLegacyDialControllerWin* ControllerOf(SPlatformWindow* record) {
    return static_cast<ZTLegacyDialControllerWin*>(record->dialController.get());
}

void Report(int32_t kind, double value, const SDialContact* contact) {
    auto& s = Menu();
    if (!s.current) return;
    SPlatformApplication* app = GetPlatformApplication();
    if (!app || !app->callbacks.radialMenu) return;
    SPlatformNotification n;
    n.words[0] = kind;
    n.words[kDialEventItem] = s.ids[s.current];
    n.SetReal(kDialEventValue, value);
    if (contact) {
        n.words[kDialEventContactPresent] = contact->present;
        for (int i = 0; i < 4; ++i) n.words[kDialEventBounds + i] = static_cast<int32_t>(contact->bounds[i]);
        n.words[kDialEventPosition] = static_cast<int32_t>(contact->position[0]);
        n.words[kDialEventPosition + 1] = static_cast<int32_t>(contact->position[1]);
    }
    app->callbacks.radialMenu(app, &n);
}

// Exceptions stop at the bridge's callbacks.
template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

void OnInvoked(ZTLegacyDialMenuItemWin* item) {
    Guarded([&] {
        auto& s = Menu();
        if (!s.current || item == s.current || !s.ids.count(item)) return;
        s.current = item;
        Report(1, 0, nullptr);
    });
}

void OnAcquired(ZTLegacyDialControllerWin* controller, const SDialContact&) {
    Guarded([&] {
        auto& s = Menu();
        if (!s.current) return;
        SDialItem item;
        if (!FindRadialMenuEntry(s.items, s.ids[s.current], item)) return;
        controller->SetRotation(item.rotationResolution);
        controller->SetFeedback(item.hapticFeedback);
    });
}

void ConnectHandlers(ZTLegacyDialControllerWin& c) {
    c.SetClickedHandler([](ZTLegacyDialControllerWin*, const SDialContact& k) { Guarded([&] { Report(2, 0, &k); }); });
    c.SetRotationChangedHandler([](ZTLegacyDialControllerWin*, const SDialContact& k, double rotation) {
        Guarded([&] { Report(3, rotation, &k); });
    });
    c.SetContactStartedHandler(
        [](ZTLegacyDialControllerWin*, const SDialContact& k) { Guarded([&] { Report(4, 0, &k); }); });
    c.SetContactContinueHandler(
        [](ZTLegacyDialControllerWin*, const SDialContact& k) { Guarded([&] { Report(5, 0, &k); }); });
    c.SetContactEndedHandler([](ZTLegacyDialControllerWin*) { Guarded([&] { Report(6, 0, nullptr); }); });
    c.SetAcquiredHandler(OnAcquired);
}

const std::shared_ptr<ZTLegacyDialFileWin>* CachedIcon(const ZTString& path) {
    for (auto& [p, file] : Menu().icons)
        if (ZTString::IsEqual(p, path)) return &file;
    return nullptr;
}

void IconLoaded(const ZTString& path, const std::shared_ptr<ZTLegacyDialFileWin>& file) {
    auto& s = Menu();
    std::erase_if(s.icons, [&](const auto& entry) { return ZTString::IsEqual(entry.first, path); });
    s.icons.emplace_back(path, file);
    for (const SDialItem& item : s.items)
        if (!CachedIcon(item.iconPath)) return;
    s.current = nullptr;
    s.created.clear();
    s.ids.clear();
    for (const SDialItem& item : s.items) {
        auto menuItem = CreateDialMenuItem(item.name, CachedIcon(item.iconPath)->get());
        if (!menuItem) continue;
        menuItem->SetInvokedHandler(OnInvoked);
        s.created.push_back(menuItem);
        s.ids[menuItem.get()] = item.id;
        if (!s.current) s.current = menuItem.get();
    }
    ForEachFrameworkWindow([](SPlatformWindow* record) {
        AttachDialController(record);
        SyncSelectedDialItem(record);
    });
}

} // namespace

bool FindRadialMenuEntry(const SDialItemList& list, int32_t id, SDialItem& entry) {
    for (const SDialItem& item : list) {
        if (item.id == id) {
            entry = item;
            return true;
        }
    }
    return false;
}

void CopyRadialMenuList(SDialItemList& out) { out = Menu().items; }

bool HasDialItems() noexcept { return !Menu().items.empty(); }

int32_t GetCurrentDialItemId() noexcept {
    auto& s = Menu();
    if (!s.current) return 0;
    auto it = s.ids.find(s.current);
    return it == s.ids.end() ? 0 : it->second;
}

void SetDialItems(const SDialItemList& items) {
    auto& s = Menu();
    s.items = items;
    s.created.clear();
    s.ids.clear();
    s.current = nullptr;
    s.icons.clear();
    if (!IsRadialControllerAvailable()) return;
    if (items.empty()) {
        ForEachFrameworkWindow(AttachDialController);
        return;
    }
    std::vector<ZTString> asked;
    for (const SDialItem& item : items) {
        bool seen = false;
        for (const ZTString& p : asked) seen = seen || ZTString::IsEqual(p, item.iconPath);
        if (seen) continue;
        asked.push_back(item.iconPath);
        ZTString path = item.iconPath;
        CreateDialFile(path, [path](const std::shared_ptr<ZTLegacyDialFileWin>& file) { IconLoaded(path, file); });
    }
}

void AttachDialController(SPlatformWindow* record) {
    if (!TakesDialInput(record) || !record->handle) return;
    auto& s = Menu();
    if (!record->dialController) {
        if (s.created.empty()) return;
        std::shared_ptr<ZTLegacyDialControllerWin> controller = CreateDialController(record->handle);
        if (!controller) return;
        ConnectHandlers(*controller);
        record->dialController = controller;
    }
    ZTLegacyDialControllerWin* controller = ControllerOf(record);
    if (!s.created.empty()) controller->SetMenuItems(s.created);
    else controller->ResetMenuItems();
}

void SyncSelectedDialItem(SPlatformWindow* record) {
    if (!record || !record->dialController) return;
    auto& s = Menu();
    ZTLegacyDialControllerWin* controller = ControllerOf(record);
    if (s.current && controller->GetSelectedMenuItem() != s.current) controller->SetSelectedMenuItem(s.current);
}

void ForEachFrameworkWindow(HWND window, const std::function<void(SPlatformWindow*)>& function) {
    if (IsFrameworkWindow(window))
        if (SPlatformWindow* record = RecordOfWindow(window)) function(record);
    for (HWND child = FindWindowExW(window, nullptr, nullptr, nullptr); child;
         child = FindWindowExW(window, child, nullptr, nullptr))
        ForEachFrameworkWindow(child, function);
}

void ForEachFrameworkWindow(const std::function<void(SPlatformWindow*)>& function) {
    DWORD self = GetCurrentProcessId();
    for (HWND top = FindWindowExW(nullptr, nullptr, nullptr, nullptr); top;
         top = FindWindowExW(nullptr, top, nullptr, nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(top, &process);
        // This process's windows come first; the rest belong to other processes.
        if (process != self) break;
        ForEachFrameworkWindow(top, function);
    }
}

void ReleaseDialMenuItems() {
    auto& s = Menu();
    s.created.clear();
    s.ids.clear();
    s.current = nullptr;
    s.icons.clear();
}

} // namespace Zantor::Legacy
