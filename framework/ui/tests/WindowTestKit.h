/*
 * Sets up the framework's global state before a test and takes it down afterwards, so that a test
 * starts with fresh input, a test clock and its own registry. Windows come from Make, which stores
 * a shared reference in kept_; the Shown helpers build on it, then set a frame, show the window
 * and pump the messages. The framework holds app_ by address between SetUp and TearDown. CodeOf
 * stands apart and turns a thrown framework exception into a number a test can compare.
 */
#pragma once
// Framework windows on the stand-in's headless desktop: a platform application record, the test clock,
// the event pool and the window registry, and a teardown that destroys every platform window made.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/app/ZTCursorTable.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTModalMode.h"
#include "framework/foundation/ZTException.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/platform/tests/FrameworkTeardown.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/Windows.h"

namespace wintest {

inline constexpr const char16_t* kAppId = u"{5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b}";

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        w32c::testinput::SetDesktop(nullptr);
        w32c::testinput::Reset();
        w32c::clock::EnableTestClock();
        // The length is passed by hand: 36 characters of the identifier plus two braces make 38,
        // so it must follow a change of kAppId.
        app_.applicationId = Zantor::ZTString(kAppId, 38);
        Zantor::Legacy::SetPlatformApplication(&app_);
        Zantor::ZTIdentifierRegistry::Create();
        Zantor::InstallPlatformServices();
        // Without the framework's package the cursors stay unmade and the texts empty; windows do without.
        try {
            Zantor::CreateCursorTable();
        } catch (const Zantor::ZTException&) {
        }
        // A separate try block, so that a failed cursor table doesn't keep the texts from being
        // created.
        try {
            Zantor::CreateFrameworkTexts();
        } catch (const Zantor::ZTException&) {
        }
        // Outside the try block, so the application name is set whether or not the texts could be
        // created.
        Zantor::SetFrameworkText(Zantor::ApplicationNameTextId, Zantor::ZTString("Quilvane"));
        Zantor::CreateEventPool();
        Zantor::CreateModalModeManager();
        Zantor::ZTWindowRegistry::Create();
    }

    void TearDown() override {
        using namespace Zantor;
        // Platform windows go first, while the registry, event pool and modal mode manager still
        // exist. The list is walked backwards, and each handle is looked up again at its turn, so
        // a window that lost its platform window in an earlier step is skipped.
        if (ZTWindowRegistry* registry = ZTWindowRegistry::Get()) {
            const auto windows = registry->GetAllWindows();
            for (auto it = windows.rbegin(); it != windows.rend(); ++it)
                if ((*it)->GetPlatformWindow()) Legacy::DestroyPlatformWindow((*it)->GetPlatformWindow(), false);
        }
        // The fixture's references are dropped before the registry and the services below are
        // destroyed.
        kept_.clear();
        std::vector<Legacy::SPlatformWindow*> none;
        pt::TakeDownFramework(none);
        ZTWindowRegistry::Destroy();
        Zantor::SetCurrentModalMode(nullptr);
        Zantor::DestroyModalModeManager();
        Zantor::DestroyEventPool();
        Zantor::DestroyFrameworkTexts();
        Zantor::DestroyCursorTable();
        // Unregisters app_, which dies with the fixture.
        Legacy::SetPlatformApplication(nullptr);
        w32c::testinput::Reset();
        w32c::clock::DisableTestClock();
    }

    // A window kept alive by the test.
    std::shared_ptr<Zantor::ZTWindow> Make(int32_t level, uint32_t style, int32_t kind, uint32_t options) {
        auto window = Zantor::ZTWindow::Create(Zantor::SWindowDescription{level, style, kind, options});
        kept_.push_back(window);
        return window;
    }

    std::shared_ptr<Zantor::ZTWindow> Shown(int32_t level, uint32_t style, int32_t kind, uint32_t options,
                                            Zantor::SRect frame = Zantor::SRect{100, 100, 400, 300}) {
        auto window = Make(level, style, kind, options);
        window->SetFrame(frame);
        window->Show(true);
        Pump();
        return window;
    }

    void Pump() { Zantor::Legacy::DrainPendingMessages(&app_); }

    // A modal dialog out of the way, which blocks the other windows of its level.
    std::shared_ptr<Zantor::ZTWindow> ShownModalDialog() {
        auto dialog = Make(1, 0, Zantor::kWindowKindModalDialog, 0);
        dialog->SetFrame(Zantor::SRect{700, 500, 800, 560});
        dialog->Show(true);
        Pump();
        return dialog;
    }

    // Drops a quit the main window's destruction posted.
    static void DropQuit() {
        MSG m;
        // Both filter bounds are WM_QUIT, so other queued messages stay for the next Pump.
        while (PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }

    Zantor::Legacy::SPlatformApplication app_;
    std::vector<std::shared_ptr<Zantor::ZTWindow>> kept_;
};

// Gives the code of a ZTException thrown by f, or 0 when f returns normally. Exceptions of other
// types pass through to the test.
template <class F>
int CodeOf(F&& f) {
    try {
        f();
    } catch (const Zantor::ZTException& e) {
        return e.GetCode();
    }
    return 0;
}

} // namespace wintest
