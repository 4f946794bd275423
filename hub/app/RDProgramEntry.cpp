#include "hub/app/RDProgramEntry.h"

#include <atomic>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/db/ZTDBSourceRegistration.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/settings/ZTAppRegistry.h"
#include "hub/app/RDApplication.h"
#include "hub/materials/RDSharedMaterialFolder.h"
#include "win32compat/shell/DialogService.h"

namespace Zantor::Rhodane {

namespace {
std::atomic<int32_t> g_closeRequested{0};
// A close from outside whose quit questions are still to be answered; a second one while they are up
// ends the hub without them, as a session end does.
std::atomic<bool> g_outsideClosePending{false};
std::atomic<bool> g_closeForced{false};
std::atomic<HWND> g_mainWindow{nullptr};
// The thread that runs the hub's loops, known once the program entry began.
std::atomic<DWORD> g_uiThread{0};
} // namespace

int32_t InitializeApplication() { return InitializeIdentifiers(); }

void FinishApplication() {
    ReleaseDatabaseRegistries();
    ZTIdentifierRegistry::Destroy();
}

int32_t RunApplication() {
    // A hub that is up takes this start's command at once; only one still starting is waited for, as
    // long as a start without arguments waits for an ending one.
    constexpr DWORD kStartingHubLimitMs = 14000;
    if (Legacy::HandOverToStartedInstance(ApplicationIdentity(), kStartingHubLimitMs) != 0) return 2;
    if (!InitializeApplication()) return 0;
    // The screen scale follows the menu font of the system's metrics.
    SetSystemFontKind(6);
    auto* application = new RDApplication(&FinishApplication);
    return application->Run();
}

void RequestCloseFromOutside(bool noOneToAsk) {
    g_closeRequested.store(1);
    if (g_outsideClosePending.exchange(true) || noOneToAsk) g_closeForced.store(true);
    // A start still waiting for another instance stops waiting.
    Legacy::SetInstanceWaitCancelled(true);
    if (g_mainWindow.load()) {
        // A file chooser up at the time ends as cancelled before the close below reaches the window.
        w32c::dialogs::EndOpenDialogs();
        // The outer loop carries the close out, through the quit's questions: a question or notice up at the
        // time ends first, and an operation running on the UI thread is told to stop and returns to it.
        // Posted to the window, the close would be taken by that operation's own pump, in its midst.
        Legacy::CloseMainWindowAtOuterLoop(g_uiThread.load());
        return;
    }
    // The start may wait on a question or notice no one may answer (a hub without a display): its modal
    // loops end, and the close is carried out once the main window is there.
    Legacy::SetModalLoopsEnding(true, g_uiThread.load());
}

bool WasCloseRequested() { return g_closeRequested.load() != 0; }

bool TakeForcedClose() { return g_closeForced.exchange(false); }

void EndCloseFromOutside() { g_outsideClosePending.store(false); }

void PublishMainWindow(HWND window) {
    g_mainWindow.store(window);
    // A request made before the window existed is carried out now, through the quit's own questions.
    if (window && g_closeRequested.load()) Legacy::CloseMainWindowAtOuterLoop(g_uiThread.load());
}

} // namespace Zantor::Rhodane

namespace {
constexpr int kApplicationIconId = 108;
} // namespace

int wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    using namespace Zantor;
    Rhodane::g_uiThread.store(GetCurrentThreadId());
    SetInstanceHandle(instance);
    // The program's own module: the entry may be handed no instance.
    SetApplicationIcon(LoadIconW(instance ? instance : GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kApplicationIconId)));
    const ZTString registryFolder(".:VANDREL:Quilvane:InstallPath");
    // Without an installer's record the program's own shared folder, with its sample materials, is the
    // family's common folder.
    Rhodane::RecordProgramSharedFolder(registryFolder);
    CreateAppRegistry(registryFolder);
    ZTString language;
    try {
        if (GetAppLanguage(language, QuilvaneAppId()) && language.GetLength() != 0)
            SetDefaultLanguage(LanguageCodeFromName(language));
    } catch (...) {
    }
    DestroyAppRegistry();
    const int32_t ran = Rhodane::RunApplication();
    // Handing the arguments to the running hub, or a close asked while waiting for it, is a start
    // that did what it was asked.
    if (ran != 1) return Legacy::WasHandedOverToRunningInstance() || Rhodane::WasCloseRequested() ? 0 : -1;
    if (const int32_t failure = Rhodane::GetStartFailureCode()) return failure;
    return GetExitCode();
}
