// The two background tasks of start-up in process: the sign-in refresh, then the configuration task on
// a worker, then the end of start-up on this thread, which starts the periodic checks.
#include <gtest/gtest.h>

#include <chrono>

#include "framework/app/ZTBackgroundTaskService.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTThread.h"
#include "framework/app/ZTTimer.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/net/SignInState.h"
#include "hub/app/RDApplication.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDUserFolders.h"
#include "hub/tests/HubTestKit.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace {

LRESULT CALLBACK CompletionWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ZTAPPLICATIONEVENT) {
        if (std::shared_ptr<ZTEvent> event = TakeEvent(static_cast<uint32_t>(wParam))) InvokePostedHandler(*event);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class StartupTasks : public hubtest::HubServices {
protected:
    void SetUp() override {
        HubServices::SetUp();
        w32c::clock::EnableTestClock();
        CreateTimerList();
        CreateEventPool();
        WNDCLASSW wc{};
        wc.lpfnWndProc = CompletionWindowProc;
        wc.lpszClassName = u"StartupTasksWindow";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, u"StartupTasksWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        SetApplicationMessageWindow(window);
        CreateBackgroundTaskService();
        // No request may leave: every one of the tasks gives up at once.
        SetOffline(1);
        ZTString folder;
        GetSpecialFolderPath(folder, kSpecialFolderTemporary);
        CreateFolderTree(folder);
        SetNamedString(WebWhiteListFolderId, folder);
        ClearPrefetchedLoginState();
        application = new RDApplication(nullptr);
    }
    void TearDown() override {
        delete application;
        DestroyBackgroundTaskService();
        SetApplicationMessageWindow(nullptr);
        DestroyWindow(window);
        UnregisterClassW(u"StartupTasksWindow", nullptr);
        DestroyEventPool();
        SetOffline(0);
        DestroyTimerList();
        w32c::clock::DisableTestClock();
        HubServices::TearDown();
    }
    // Delivers the completions on this thread until done() holds; false after the limit.
    template <class Done>
    bool PumpUntil(Done done, int limitMs = 30000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            MSG msg;
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            else MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return true;
    }

    HWND window = nullptr;
    RDApplication* application = nullptr;
};

TEST_F(StartupTasks, OfflineTheChainStillEndsStartUpAndStartsThePeriodicChecks) {
    EXPECT_TRUE(application->GetTimerKeys().empty());
    application->StartBackgroundTasks();
    ASSERT_TRUE(PumpUntil([&] { return application->IsStartupFinished() == 1; })) << "start-up did not end";
    // The sign-in refresh published its summary first: signed out, nothing fetched.
    SPrefetchedLoginState login;
    ASSERT_TRUE(GetPrefetchedLoginState(login));
    EXPECT_EQ(login.signedIn, 0);
    EXPECT_EQ(login.handle.GetLength(), 0);
    // The configuration refresh first, then the risk, update and notification checks.
    EXPECT_EQ(application->GetTimerKeys(), std::vector<uintptr_t>({1004, 1003, 1002, 1005}));
    // The white list was not replaced: its version stays as start-up read it.
    EXPECT_EQ(application->GetWhiteListVersion().GetLength(), 0);
}

TEST_F(StartupTasks, ThePrefetchedSummaryIsKeptWholeUntilCleared) {
    SPrefetchedLoginState state;
    state.signedIn = 1;
    state.firstPoints = ZTString("120");
    state.secondPoints = ZTString("30");
    state.handle = ZTString("reader");
    state.capacity = ZTString("2048");
    state.use = ZTString("512");
    SetPrefetchedLoginState(state);
    SPrefetchedLoginState out;
    ASSERT_TRUE(GetPrefetchedLoginState(out));
    EXPECT_EQ(out.signedIn, 1);
    for (const auto& [got, want] : {std::pair{&out.firstPoints, "120"}, std::pair{&out.secondPoints, "30"},
                                    std::pair{&out.handle, "reader"}, std::pair{&out.capacity, "2048"},
                                    std::pair{&out.use, "512"}})
        EXPECT_TRUE(ZTString::IsEqual(*got, ZTString(want))) << want;
    ClearPrefetchedLoginState();
    EXPECT_FALSE(GetPrefetchedLoginState(out));
}

} // namespace
