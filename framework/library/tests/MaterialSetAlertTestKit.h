#pragma once
// The material set tests whose operations ask the user: the platform application, the window registry and
// modal modes for alert boxes, the configuration store, and boxes answered by pressing their buttons.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTModalMode.h"
#include "framework/library/tests/MaterialSetTestKit.h"
#include "framework/library/tests/PanelTestKit.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/tests/AlertTestKit.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "testkit/ScriptedModal.h"
#include "win32compat/testing/TestInput.h"

namespace materialset {

using paneltest::CollectTexts;

class MaterialSetAlertTest : public MaterialSetTest {
protected:
    void SetUp() override {
        MaterialSetTest::SetUp();
        w32c::testinput::SetDesktop("1600x1000@96");
        app.applicationId = ZTString(u"{3E1F5B27-6C84-4D0A-9B13-72E5A8C4F690}");
        Legacy::SetPlatformApplication(&app);
        ZTIdentifierRegistry::Create();
        InstallPlatformServices();
        CreateModalModeManager();
        ZTWindowRegistry::Create();
        alerttest::SetUpAlertServices();
        UsePreferences();
    }
    void TearDown() override {
        // A step that throws must not skip the rest: a job thread or window left behind would hold up the
        // next test of the program.
        try {
            EndJobThread();
            alerttest::TearDownAlertServices();
            if (ZTWindowRegistry* registry = ZTWindowRegistry::Get()) {
                const auto windows = registry->GetAllWindows();
                for (auto it = windows.rbegin(); it != windows.rend(); ++it)
                    if ((*it)->GetPlatformWindow()) Legacy::DestroyPlatformWindow((*it)->GetPlatformWindow(), false);
            }
            ZTWindowRegistry::Destroy();
            SetCurrentModalMode(nullptr);
            DestroyModalModeManager();
            ReleaseControllers();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "tearing the windows and controllers down threw: " << e.what();
        }
        MaterialSetTest::TearDown();
        Legacy::SetPlatformApplication(nullptr);
        w32c::testinput::Reset();
    }
    // Controllers the derived fixture holds go before the set test's own teardown.
    virtual void ReleaseControllers() {}
    // The next box: its texts are kept, then the button of the command is pressed.
    void Answer(uint32_t command) { paneltest::AnswerNextBox(script, messages, command); }

    Legacy::SPlatformApplication app;
    testkit::ScriptedModal script;
    std::vector<std::string> messages;
};

} // namespace materialset
