#pragma once
// The object a program derives its application from. Run hands control to the platform layer, which
// enforces a single running instance, invokes start-up of the framework, then drives the message loop; after
// that, anything affecting the application as a whole arrives through the platform's callbacks and is sent
// as an event through the application's own sender. Deleting the application tears the framework down.
#include <cstdint>
#include <memory>

#include <boost/signals2/trackable.hpp>

#include "framework/foundation/ZTString.h"

namespace Zantor {

namespace Legacy {
struct SPlatformApplication;
struct SPlatformNotification;
struct SStartArguments;
struct SKeyRecord;
struct SAltKeyNotification;
} // namespace Legacy

class ZTCommandShortcut;
class ZTEvent;
class ZTEventSender;
class ZTMainMenu;
class ZTMenu;
class ZTVault;

class ZTApplication : public boost::signals2::trackable {
public:
    using ExitCallback = void (*)();

    // The identifier text is the application's GUID text; bit 0 of options requests a single instance.
    ZTApplication(const ZTString& identifier, int32_t platformOptions, ExitCallback exitCallback);
    ZTApplication(const ZTApplication&) = delete;
    ZTApplication& operator=(const ZTApplication&) = delete;
    // Runs the framework teardown when this application's start-up ran.
    virtual ~ZTApplication();
    // The default answers: quit query and request may quit (1); every other kind is not handled.
    virtual uint32_t HandleEvent(ZTEvent& event);

    // 1 when the application ran; otherwise the application is deleted, its exit callback has run and
    // the platform's result is returned (another instance, no GUID text, a failed start-up). The
    // application must have been made with new: it is deleted when it ends.
    int Run();
    uint32_t SendEvent(ZTEvent& event);
    void Quit();
    void SetMainMenu(const std::shared_ptr<ZTMenu>& menu);
    void SetCommandShortcuts(const std::shared_ptr<ZTCommandShortcut>& shortcuts);

    const ZTString& GetIdentifier() const noexcept { return m_identifier; }
    ZTEventSender& GetEventSender() const { return *m_eventSender; }
    ZTVault& GetVault() const { return *m_vault; }
    const std::shared_ptr<ZTMainMenu>& GetMainMenu() const noexcept { return m_mainMenu; }
    const std::shared_ptr<ZTCommandShortcut>& GetCommandShortcuts() const noexcept { return m_shortcuts; }
    Legacy::SPlatformApplication* GetPlatformApplication() const noexcept { return m_platform; }
    bool HasJobThreadEnded() const noexcept { return m_jobThreadEnded != 0; }

    // The platform's reports (public so that tests can make them as the platform does).
    void OnStart(Legacy::SStartArguments* arguments);
    void OnQuit(Legacy::SPlatformNotification* notification);
    void OnArguments(Legacy::SPlatformNotification* notification);
    void OnStateChange(Legacy::SPlatformNotification* notification);
    void OnKey(Legacy::SKeyRecord* key);
    void OnMenuKeyMode(Legacy::SAltKeyNotification* notification);
    void OnClipboard(Legacy::SPlatformNotification* notification);
    void OnDisplay(Legacy::SPlatformNotification* notification);
    void OnDevice(Legacy::SPlatformNotification* notification);
    void OnPower(Legacy::SPlatformNotification* notification);
    void OnDialMenu(Legacy::SPlatformNotification* notification);
    void HandlePostedEvent(uint32_t token);

    // Whether the application may quit now: no modal mode, no system dialog, and an active window (when
    // there is one) neither blocked by a modal window nor owned by a menu window.
    static bool IsQuietState();

private:
    friend struct ZTApplicationCallbacks;

    // Looks up the key's command in the shortcut table, provided the key is allowed to act on the application.
    bool FindShortcut(uint32_t& command, const Legacy::SKeyRecord& key);

    ZTString m_identifier;
    int32_t m_platformOptions = 0;
    ExitCallback m_exitCallback = nullptr;
    Legacy::SPlatformApplication* m_platform = nullptr;
    int32_t m_jobThreadEnded = 0;
    int32_t m_frameworkStarted = 0;
    std::shared_ptr<ZTCommandShortcut> m_shortcuts;
    std::shared_ptr<ZTEventSender> m_eventSender;
    std::shared_ptr<ZTMainMenu> m_mainMenu;
    std::shared_ptr<ZTVault> m_vault;
};

// The framework start-up: creates each process-wide service not yet present, in a fixed order;
// answers 1. The teardown destroys them in the matching order (the application's destructor runs it).
int StartFramework();
void StopFramework();

} // namespace Zantor
