#include "framework/ui/app/ZTApplication.h"

#include <vector>

#include "framework/app/ZTApplicationBootArgumentEventParameter.h"
#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTApplicationOpenFileEventParameter.h"
#include "framework/app/ZTApplicationQuitEventParameter.h"
#include "framework/app/ZTApplicationStartEventParameter.h"
#include "framework/app/ZTApplicationStateEventParameter.h"
#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTClipboard.h"
#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTDeviceEventParameter.h"
#include "framework/app/ZTDialMenuEventParameter.h"
#include "framework/app/ZTDisplayEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSourceScope.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTJob.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTModalMode.h"
#include "framework/app/ZTPowerEventParameter.h"
#include "framework/app/ZTProgressWindow.h"
#include "framework/app/ZTRiseModeManager.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTTimer.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTCommandShortcut.h"
#include "framework/graphics/ZTIconKindTable.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/graphics/text/ZTGdiplus.h"
#include "framework/platform/ApplicationMenusWin.h"
#include "framework/platform/ClipboardServicesWin.h"
#include "framework/platform/KeyCodesWin.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/RadialMenuWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/SPlatformNotification.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/ui/ZTWaitCursor.h"
#include "framework/ui/app/ZTInterfaceColorScheme.h"
#include "framework/ui/app/ZTProgressWindowItems.h"
#include "framework/ui/controls/ZTStandardViewClasses.h"
#include "framework/ui/controls/platform/ZTSystemDialogs.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/color/ZTColorPickerDialogBoxImpl.h"
#include "framework/ui/color/ZTColorPickerEntry.h"
#include "framework/ui/view/ZTViewFactory.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowFactory.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "win32compat/Windows.h"

namespace Zantor {

using Legacy::SAltKeyNotification;
using Legacy::SKeyRecord;
using Legacy::SPlatformApplication;
using Legacy::SPlatformNotification;
using Legacy::SStartArguments;

// The table handed to the platform: each entry finds the application through the platform record.
struct ZTApplicationCallbacks {
    static ZTApplication* Of(SPlatformApplication* record) { return record ? record->owner : nullptr; }

    static int StartFramework(SPlatformApplication* record) {
        ZTApplication* app = Of(record);
        if (!app) return 0;
        app->m_platform = record;
        app->m_frameworkStarted = 1;
        return Zantor::StartFramework();
    }
    static void Teardown(SPlatformApplication* record) {
        ZTApplication* app = Of(record);
        if (!app) return;
        app->m_platform = nullptr;
        record->owner = nullptr;
        delete app;
    }
    static void Start(SPlatformApplication* r, SStartArguments* a) {
        if (auto* app = Of(r)) app->OnStart(a);
    }
    static void Quit(SPlatformApplication* r, SPlatformNotification* n) {
        if (auto* app = Of(r)) app->OnQuit(n);
    }
    static void Arguments(SPlatformApplication* r, SPlatformNotification* n) {
        if (auto* app = Of(r)) app->OnArguments(n);
    }
    static void State(SPlatformApplication* r, SPlatformNotification* n) {
        if (auto* app = Of(r)) app->OnStateChange(n);
    }
    static void Key(SPlatformApplication* r, SKeyRecord* k) {
        if (auto* app = Of(r)) app->OnKey(k);
    }
    static void MenuKey(SPlatformApplication* r, SAltKeyNotification* n) {
        if (auto* app = Of(r)) app->OnMenuKeyMode(n);
    }
    static void Clipboard(SPlatformApplication* r, SPlatformNotification* n) {
        if (auto* app = Of(r)) app->OnClipboard(n);
    }
    static void Display(SPlatformApplication* r, SPlatformNotification* n) {
        if (auto* app = Of(r)) app->OnDisplay(n);
    }
    static void Device(SPlatformApplication* r, SPlatformNotification* n) {
        if (auto* app = Of(r)) app->OnDevice(n);
    }
    static void Power(SPlatformApplication* r, SPlatformNotification* n) {
        if (auto* app = Of(r)) app->OnPower(n);
    }
    static void Posted(SPlatformApplication* r, uint32_t token) {
        if (auto* app = Of(r)) app->HandlePostedEvent(token);
    }
    static void Dial(SPlatformApplication* r, SPlatformNotification* n) {
        if (auto* app = Of(r)) app->OnDialMenu(n);
    }
};

namespace {

// The reports whose failures the platform never sees.
template <class F>
void DroppingFailures(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

std::shared_ptr<ZTView> ApplicationFocusView() {
    if (auto key = ZTWindowRegistry::GetKeyWindow()) {
        bool direct = false;
        return key->GetFocusView(direct);
    }
    return nullptr;
}

// Leaves menu-key mode, here and in the platform.
void LeaveApplicationMenuKeyMode(SPlatformApplication* record) {
    ZTWindowRegistry::SetMenuKeyMode(false, 0);
    Legacy::ClearAltArmed(record);
}

bool IsAltKeyCode(int32_t code) { return code == Legacy::kKeyCodeLeftAlt || code == Legacy::kKeyCodeRightAlt; }

// Which character typing this framework key code gives; 0 if none.
uint16_t MnemonicCharacterOfKey(int32_t code) {
    const UINT virtualKey = VirtualKeyFromKeyCode(uint32_t(code));
    return virtualKey ? uint16_t(MapVirtualKeyW(virtualKey & 0xFF, MAPVK_VK_TO_CHAR)) : 0;
}

} // namespace

ZTApplication::ZTApplication(const ZTString& identifier, int32_t platformOptions, ExitCallback exitCallback)
    : m_identifier(identifier),
      m_platformOptions(platformOptions),
      m_exitCallback(exitCallback),
      m_eventSender(std::make_shared<ZTEventSender>(this, &ZTApplication::SendEvent)),
      m_vault(std::make_shared<ZTVault>()) {}

ZTApplication::~ZTApplication() {
    // Only the start-up of this application made the services it tears down.
    if (m_frameworkStarted) StopFramework();
}

int ZTApplication::Run() {
    if (!m_platform) {
        Legacy::SPlatformApplicationCallbacks table{};
        table.exit = m_exitCallback;
        table.startFramework = &ZTApplicationCallbacks::StartFramework;
        table.deleteApplication = &ZTApplicationCallbacks::Teardown;
        table.start = &ZTApplicationCallbacks::Start;
        table.quit = &ZTApplicationCallbacks::Quit;
        table.openArguments = &ZTApplicationCallbacks::Arguments;
        table.state = &ZTApplicationCallbacks::State;
        table.keyboard = &ZTApplicationCallbacks::Key;
        table.altKey = &ZTApplicationCallbacks::MenuKey;
        table.clipboard = &ZTApplicationCallbacks::Clipboard;
        table.display = &ZTApplicationCallbacks::Display;
        table.device = &ZTApplicationCallbacks::Device;
        table.power = &ZTApplicationCallbacks::Power;
        table.threadEvent = &ZTApplicationCallbacks::Posted;
        table.radialMenu = &ZTApplicationCallbacks::Dial;
        m_platform = Legacy::CreatePlatformApplication(table, m_identifier, uint32_t(m_platformOptions), this);
    }
    const int result = Legacy::StartPlatformApplication(m_platform);
    // On success the platform has deleted the application and called its exit callback.
    if (result == 1) return 1;
    const ExitCallback exitCallback = m_exitCallback;
    delete this;
    if (exitCallback) exitCallback();
    return result;
}

uint32_t ZTApplication::SendEvent(ZTEvent& event) {
    if (m_eventSender->HasHandlers()) {
        ZTEventSourceScope scope(event);
        event.GetParameters().Erase(ZTEvent::SourceObjectKey);
        if (m_eventSender->SendToHandlers(event)) return 1;
    }
    return HandleEvent(event);
}

uint32_t ZTApplication::HandleEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == QuitQueryEvent || kind == QuitRequestEvent) {
        ZTApplicationQuitEventParameter answer(event);
        answer.SetPermission(1);
        answer.WriteTo(event);
        return 1;
    }
    return 0;
}

void ZTApplication::Quit() { Legacy::RequestQuit(); }

void ZTApplication::SetMainMenu(const std::shared_ptr<ZTMenu>& menu) {
    if (menu) {
        m_mainMenu = std::make_shared<ZTMainMenu>();
        m_mainMenu->SetMenu(menu);
    } else {
        m_mainMenu.reset();
    }
    Legacy::SetApplicationMenus(m_platform, m_mainMenu);
}

void ZTApplication::SetCommandShortcuts(const std::shared_ptr<ZTCommandShortcut>& shortcuts) {
    m_shortcuts = shortcuts;
    Legacy::SetApplicationMenus(m_platform, m_mainMenu);
    ZTWindowRegistry::SetApplicationShortcuts(shortcuts);
}

bool ZTApplication::IsQuietState() {
    if (IsModalModeActive() || IsSystemDialogRunning()) return false;
    const auto active = ZTWindowRegistry::GetFocusedWindow();
    if (!active) return true;
    if (active->IsBlockedByModalDialog()) return false;
    for (auto owner = active->GetOwner(); owner; owner = owner->GetOwner())
        if (owner->GetKind() == kWindowKindMenu) return false;
    return true;
}

void ZTApplication::OnStart(SStartArguments* arguments) {
    // The framework's views and controls are made by class name from here on.
    try {
        RegisterStandardViewClasses();
    } catch (const ZTException& e) {
        if (e.GetCode() != 2) throw;
    }
    ZTApplicationStartEventParameter start(ApplicationStartEvent);
    if (arguments) {
        std::vector<ZTString> paths;
        for (const auto& path : arguments->arguments)
            if (path) paths.push_back(*path);
        start.SetStrings(paths);
        start.SetStartMode(arguments->restartMode);
        start.SetModifiers(arguments->modifiers);
    }
    ZTEvent event;
    start.WriteTo(event);
    SendEvent(event);
}

void ZTApplication::OnQuit(SPlatformNotification* n) {
    if (!n) return;
    const int32_t code = n->Word(0);
    if (code == 1 || code == 2) {
        ZTApplicationQuitEventParameter ask(code == 1 ? QuitQueryEvent : QuitRequestEvent);
        ask.SetPermission(1);
        int32_t answer = 0;
        if (IsQuietState()) {
            ZTEvent event;
            ask.WriteTo(event);
            answer = code == 2 ? 1 : n->Word(1);
            if (SendEvent(event)) answer = ZTApplicationQuitEventParameter(event).GetPermission();
        } else if (code == 2 && Legacy::GetMainWindowHandle()) {
            // Refused now, not lost: the modal loops end, an operation pumping its progress is told to stop,
            // and the close is asked again at the outer loop.
            Legacy::CloseMainWindowAtOuterLoop(GetCurrentThreadId());
        }
        n->SetWord(1, answer);
        if (code == 2 && answer) {
            if (ZTJobThread::Exists()) {
                ZTJobThread::RequestQuit();
                Legacy::DrainApplicationEvents(&m_jobThreadEnded);
                ZTJobThread::Destroy();
            }
            ZTWindowRegistry::NotifyQuit();
        }
    } else if (code == 3) {
        ZTApplicationQuitEventParameter quit(QuitEvent);
        ZTEvent event;
        quit.WriteTo(event);
        SendEvent(event);
    }
}

void ZTApplication::OnArguments(SPlatformNotification* n) {
    if (!n) return;
    const int32_t code = n->Word(0);
    std::vector<ZTString> texts;
    uint32_t kind = 0;
    if (code == 1) {
        ZTString path;
        if (!Legacy::GetOpenPath(n, path)) return;
        texts.push_back(path);
        kind = OpenFilesEvent;
    } else if (code == 2) {
        int32_t count = 0;
        if (!Legacy::GetDroppedFileCount(n, count)) return;
        for (int32_t i = 0; i < count; ++i) {
            ZTString path;
            if (Legacy::GetDroppedFile(n, i, path)) texts.push_back(path);
        }
        if (count <= 0) return;
        kind = OpenFilesEvent;
    } else if (code == 4 || code == 5) {
        int32_t count = 0;
        if (!Legacy::GetOpenArgumentCount(n, count) || count <= 0) return;
        for (int32_t i = 0; i < count; ++i) {
            ZTString text;
            Legacy::GetOpenArgument(n, i, text);
            texts.push_back(text);
        }
        kind = code == 4 ? uint32_t(BootArgumentsEvent) : uint32_t(BootArgumentsSecondFormEvent);
    } else {
        return;
    }
    ZTEvent event;
    if (kind == OpenFilesEvent) {
        ZTApplicationOpenFileEventParameter files(kind);
        files.SetStrings(texts);
        files.WriteTo(event);
    } else {
        ZTApplicationBootArgumentEventParameter boot(kind);
        boot.SetStrings(texts);
        boot.WriteTo(event);
    }
    SendEvent(event);
}

void ZTApplication::OnStateChange(SPlatformNotification* n) {
    if (!n || n->Word(0) != 1) return;
    const int32_t active = n->Word(1) != 0 ? 1 : 0;
    ZTWindowRegistry::SetApplicationActive(active != 0);
    ZTApplicationStateEventParameter state(ApplicationStateEvent);
    state.SetActive(active);
    ZTEvent event;
    state.WriteTo(event);
    SendEvent(event);
}

bool ZTApplication::FindShortcut(uint32_t& command, const SKeyRecord& key) {
    int32_t firstPressOnly = 0;
    return m_shortcuts &&
           m_shortcuts->FindCommand(command, firstPressOnly, uint32_t(key.keyCode), uint32_t(key.modifiers)) &&
           (key.repeatCount == 1 || !firstPressOnly);
}

void ZTApplication::OnKey(SKeyRecord* key) {
    if (!key || (key->kind != 1 && key->kind != 2 && key->kind != 4)) return;
    SPlatformApplication* const platform = Legacy::GetPlatformApplication();
    DroppingFailures([&] {
        ZTKeyboardEventParameter payload(key->kind == 2 ? KeyUpEvent : KeyDownEvent);
        payload.SetKeyCode(key->keyCode);
        payload.SetModifiers(key->modifiers);
        payload.SetRepeat(key->repeatCount);
        ZTEvent event;
        payload.WriteTo(event);
        const bool passes = ZTWindowRegistry::KeyWindowHandlesKey(event) != 0;
        uint32_t command = 0;
        const bool found = FindShortcut(command, *key);
        const std::shared_ptr<ZTView> focus = ApplicationFocusView();

        if (key->kind == 4) {
            int32_t result = 0;
            if (found && passes) {
                if (focus) {
                    result = int32_t(focus->IsCommandEnabled(command));
                } else {
                    ZTCommandEventParameter query(CommandQueryEvent);
                    query.SetCommand(command);
                    ZTEvent ask;
                    query.WriteTo(ask);
                    if (DispatchCommandEventFiltered(ask)) result = ZTCommandEventParameter(ask).GetEnabled();
                }
            }
            key->answer = result;
            key->reserved11 = found ? 1 : 0;
            return;
        }
        key->answer = 0;
        if (!passes) {
            LeaveApplicationMenuKeyMode(platform);
            return;
        }
        if (ZTWindowRegistry::KeyWindowMenuTakesKey(event)) return;
        const bool down = key->kind == 1;
        if (down && found) {
            const int32_t ran = focus ? int32_t(focus->SendCommand(command, 0)) : ExecuteCommandFiltered(command, 0);
            if (ran) {
                LeaveApplicationMenuKeyMode(platform);
                key->answer = ran;
            }
            return;
        }
        if (!ZTWindowRegistry::GetMainWindow()) return;
        if (down) {
            if (const uint16_t character = MnemonicCharacterOfKey(key->keyCode); character && !IsAltKeyCode(key->keyCode)) {
                key->answer = int32_t(ZTWindowRegistry::OfferMenuKey(character));
                return;
            }
            LeaveApplicationMenuKeyMode(platform);
        } else if (IsAltKeyCode(key->keyCode)) {
            Legacy::SetAltState(1, platform, 0);
        }
    });
}

void ZTApplication::OnMenuKeyMode(SAltKeyNotification* n) {
    if (!n || (n->kind != 1 && n->kind != 2)) return;
    ZTWindowRegistry::SetMenuKeyMode(n->kind == 1, n->held);
}

void ZTApplication::OnClipboard(SPlatformNotification* n) { Legacy::ClipboardNotificationCallback(m_platform, n); }

void ZTApplication::OnDisplay(SPlatformNotification* n) {
    if (!n || (n->Word(0) != 1 && n->Word(0) != 2)) return;
    DroppingFailures([&] {
        ZTDisplayEventParameter display(n->Word(0) == 1 ? DisplaySettingsChangedEvent : WorkAreaChangedEvent);
        ZTEvent event;
        display.WriteTo(event);
        SendEvent(event);
    });
}

void ZTApplication::OnDevice(SPlatformNotification* n) {
    if (!n || n->Word(0) != 1) return;
    DroppingFailures([&] {
        ZTDeviceEventParameter device(DevicesChangedEvent);
        ZTEvent event;
        device.WriteTo(event);
        SendEvent(event);
    });
}

void ZTApplication::OnPower(SPlatformNotification* n) {
    if (!n || (n->Word(0) != 1 && n->Word(0) != 2)) return;
    DroppingFailures([&] {
        ZTPowerEventParameter power(n->Word(0) == 1 ? SuspendEvent : PowerChangeEvent);
        ZTEvent event;
        power.WriteTo(event);
        SendEvent(event);
    });
}

void ZTApplication::OnDialMenu(SPlatformNotification* n) {
    if (!n) return;
    const uint32_t kind = ZTDialMenuEventParameter::KindOfDialCode(n->Word(0));
    if (!kind) return;
    DroppingFailures([&] {
        ZTDialMenuEventParameter dial;
        dial.SetValue(n->Word(Legacy::kDialEventItem));
        dial.SetSecondValue(n->Word(Legacy::kDialEventItem + 1));
        if (n->Word(Legacy::kDialEventContactPresent)) {
            dial.SetContactBounds(n->Word(Legacy::kDialEventBounds), n->Word(Legacy::kDialEventBounds + 1),
                                  n->Word(Legacy::kDialEventBounds + 2), n->Word(Legacy::kDialEventBounds + 3));
            dial.SetContactPosition(n->Word(Legacy::kDialEventPosition), n->Word(Legacy::kDialEventPosition + 1));
        }
        if (n->Word(0) == 3) dial.SetRotation(n->Real(Legacy::kDialEventValue));
        ZTEvent event(kind);
        dial.WriteTo(event);
        SendEvent(event);
    });
}

void ZTApplication::HandlePostedEvent(uint32_t token) {
    DroppingFailures([&] {
        const std::shared_ptr<ZTEvent> event = TakeEvent(token);
        if (!event) return;
        if (event->GetKind() == JobReportEvent) {
            DeliverJobReport(*event);
        } else if (event->GetKind() == JobThreadEndedEvent) {
            m_jobThreadEnded = 1;
        } else if (!InvokePostedHandler(*event)) {
            SendEvent(*event);
        }
    });
}

namespace {

// The colour views share one colour management; a colour button asks through the dialog.
ZTColorViewManager* g_colorViewManager = nullptr;

void StartColorViews() {
    if (!g_colorViewManager) {
        g_colorViewManager = new ZTColorViewManager;
        g_colorViewManager->colorManagement = std::make_shared<ZTColorManagement>();
        SetColorViewManager(g_colorViewManager);
    }
    InstallColorPicker(&RunColorPickerDialogBox);
}

void StopColorViews() {
    InstallColorPicker({});
    SetColorViewManager(nullptr);
    delete g_colorViewManager;
    g_colorViewManager = nullptr;
}

} // namespace

int StartFramework() {
    InitializeSwapMemory();
    StartGdiplus();
    StartGdiplus();
    CreateModalModeManager();
    CreateRiseModeManager();
    CreateModalLoopNotifier();
    ZTWindowRegistry::Create();
    InitializeScreenResolution();
    CreateClipboard();
    CreateEventPool();
    CreateViewAttachmentFactory();
    CreateViewFactory();
    CreateWindowAttachmentFactory();
    CreateWindowFactory();
    ZTResourceManager::Create();
    CreateFontManager();
    CreateCursorTable();
    CreateIconKindTable();
    CreateApplicationColors();
    CreateInterfaceColorScheme();
    CreateTimerList();
    timeBeginPeriod(1);
    CreateFormDataFormatTable();
    if (!ZTProgressWindow::Exists()) {
        ZTProgressWindow::Create();
        InstallProgressWindowItems();
    }
    InstallProgressHooks();
    CreateFrameworkTexts();
    StartColorViews();
    ZTString identifier;
    Legacy::GetApplicationIdText(Legacy::GetPlatformApplication(), identifier);
    SetUpTemporaryRoot(identifier);
    return 1;
}

void StopFramework() {
    ReleaseTemporaryRoot();
    StopColorViews();
    DestroyFrameworkTexts();
    ZTProgressWindow::Destroy();
    DestroyFormDataFormatTable();
    timeEndPeriod(1);
    DestroyTimerList();
    DestroyClipboard();
    DestroyInterfaceColorScheme();
    DestroyApplicationColors();
    DestroyResourceManager();
    DestroyIconKindTable();
    DestroyCursorTable();
    DeleteFontManager();
    DestroyWindowFactory();
    DestroyWindowAttachmentFactory();
    DestroyViewFactory();
    DestroyViewAttachmentFactory();
    DestroyEventPool();
    ZTWindowRegistry::Destroy();
    DestroyModalLoopNotifier();
    DestroyRiseModeManager();
    DestroyModalModeManager();
    ShutdownGdiplus();
    ShutdownGdiplus();
    TerminateSwapMemory();
}

} // namespace Zantor
