#pragma once
// The bridge to the radial input device (a dial beside the pen): a run-time library of the program folder
// ("pelorinwinrt.dll") whose plain exports stand for the system's device interface, and the wrapper objects
// around its controller, menu-item and icon-file handles. Everything runs on the UI thread, and the
// bridge calls back on it.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "win32compat/Windows.h"

namespace Zantor {
class ZTModule;
}

namespace Zantor::Legacy {

inline constexpr const char16_t* kRadialBridgeFileName = u"pelorinwinrt.dll";

// A contact of the dial on the screen, as the bridge reports it; all zero without one.
struct SDialContact {
    int32_t present = 0;
    double bounds[4] = {0, 0, 0, 0};  // left, top, right (x + width), bottom (y + height)
    double position[2] = {0, 0};      // x, y
};

// Base of the wrappers: counts the live objects, so that the bridge is not terminated under them.
class ZTLegacyWindowRuntimeCallerWin {
public:
    ZTLegacyWindowRuntimeCallerWin();
    ZTLegacyWindowRuntimeCallerWin(const ZTLegacyWindowRuntimeCallerWin&) = delete;
    ZTLegacyWindowRuntimeCallerWin& operator=(const ZTLegacyWindowRuntimeCallerWin&) = delete;
    virtual ~ZTLegacyWindowRuntimeCallerWin();
};

class ZTLegacyDialMenuItemWin;

class ZTLegacyDialFileWin : public ZTLegacyWindowRuntimeCallerWin {
public:
    using CompletionHandler = std::function<void(const std::shared_ptr<ZTLegacyDialFileWin>&)>;
    ZTLegacyDialFileWin(const ZTString& path, CompletionHandler handler);
    ~ZTLegacyDialFileWin() override;

    void* GetHandle() const noexcept { return m_handle; }
    const ZTString& GetPath() const noexcept { return m_path; }

private:
    friend struct DialCallbacks;
    CompletionHandler m_completion;
    void* m_handle = nullptr;
    ZTString m_path;
};

class ZTLegacyDialMenuItemWin : public ZTLegacyWindowRuntimeCallerWin {
public:
    using InvokedHandler = std::function<void(ZTLegacyDialMenuItemWin*)>;
    ZTLegacyDialMenuItemWin() = default;
    ~ZTLegacyDialMenuItemWin() override;

    void SetInvokedHandler(InvokedHandler handler) { m_invoked = std::move(handler); }
    void* GetHandle() const noexcept { return m_handle; }

private:
    friend struct DialCallbacks;
    friend std::shared_ptr<ZTLegacyDialMenuItemWin> CreateDialMenuItem(const ZTString&, const ZTLegacyDialFileWin*);
    void* m_handle = nullptr;
    InvokedHandler m_invoked;
};

class ZTLegacyDialControllerWin : public ZTLegacyWindowRuntimeCallerWin {
public:
    using ContactHandler = std::function<void(ZTLegacyDialControllerWin*, const SDialContact&)>;
    using RotationHandler = std::function<void(ZTLegacyDialControllerWin*, const SDialContact&, double)>;
    using PlainHandler = std::function<void(ZTLegacyDialControllerWin*)>;

    ZTLegacyDialControllerWin() = default;
    ~ZTLegacyDialControllerWin() override;

    bool SetRotation(double resolution);
    bool SetFeedback(int32_t flag);
    // The item object of the bridge's selected item, or null.
    ZTLegacyDialMenuItemWin* GetSelectedMenuItem();
    void SetSelectedMenuItem(const ZTLegacyDialMenuItemWin* item);
    void SetMenuItems(const std::vector<std::shared_ptr<ZTLegacyDialMenuItemWin>>& items);
    void ResetMenuItems();
    const std::vector<std::shared_ptr<ZTLegacyDialMenuItemWin>>& GetMenuItems() const noexcept { return m_items; }

    void SetClickedHandler(ContactHandler h) { m_clicked = std::move(h); }
    void SetAcquiredHandler(ContactHandler h) { m_acquired = std::move(h); }
    void SetRotationChangedHandler(RotationHandler h) { m_rotationChanged = std::move(h); }
    void SetContactContinueHandler(ContactHandler h) { m_contactContinue = std::move(h); }
    void SetContactEndedHandler(PlainHandler h) { m_contactEnded = std::move(h); }
    void SetContactStartedHandler(ContactHandler h) { m_contactStarted = std::move(h); }
    void* GetHandle() const noexcept { return m_handle; }

private:
    friend struct DialCallbacks;
    friend std::shared_ptr<ZTLegacyDialControllerWin> CreateDialController(HWND);
    void* m_handle = nullptr;
    std::vector<std::shared_ptr<ZTLegacyDialMenuItemWin>> m_items;
    ContactHandler m_clicked;
    ContactHandler m_acquired;
    PlainHandler m_controlLost;  // no setter: stays empty
    RotationHandler m_rotationChanged;
    ContactHandler m_contactContinue;
    PlainHandler m_contactEnded;
    ContactHandler m_contactStarted;
};

// Windows (platform kind 1) 10.0 from build 14,393 on, or later, with the bridge in the program folder.
// Computed once and kept; any failure gives false.
bool IsRadialControllerAvailable();
bool InitializeWindowsRuntimeBridge();
// Only while no wrapper object lives.
bool TerminateWindowsRuntimeBridge();
bool InitializeDial();
bool UninitializeDial();
bool IsWindowsRuntimeBridgeLoaded() noexcept;
int32_t GetLiveDialObjectCount() noexcept;

std::shared_ptr<ZTLegacyDialControllerWin> CreateDialController(HWND window);
std::shared_ptr<ZTLegacyDialMenuItemWin> CreateDialMenuItem(const ZTString& title, const ZTLegacyDialFileWin* icon);
// True when the bridge is loaded; the file arrives later through the handler.
bool CreateDialFile(const ZTString& path, ZTLegacyDialFileWin::CompletionHandler handler);

SDialContact ReadDialContact(void* contact);
void GetDialContactBounds(const SDialContact& contact, double bounds[4]);

// Forgets the cached availability (tests change the system version) and, with a name, looks for the
// bridge under that name in the program folder (null: the bridge's own name).
void ResetRadialControllerAvailabilityForTesting(const char16_t* bridgeFileName = nullptr);

} // namespace Zantor::Legacy
