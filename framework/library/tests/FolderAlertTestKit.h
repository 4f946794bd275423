#pragma once
// A test of the data folders whose code asks or tells the user through the real alert box: the alert's
// services, the folders' state reset around the test, and the box answered by its buttons.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/library/material/MaterialFolders.h"
#include "framework/library/tests/MaterialTestKit.h"
#include "framework/settings/tests/SettingsTestKit.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/tests/AlertTestKit.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "testkit/ScriptedModal.h"

namespace foldertest {

class FolderAlertTest : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        alerttest::SetUpAlertServices();
        settingstest::NeedNamedStrings();
        Zantor::ResetUserFolderStateForTests();
    }
    void TearDown() override {
        Zantor::ResetUserFolderStateForTests();
        alerttest::TearDownAlertServices();
        WindowTest::TearDown();
    }

    // The alert of the modal loop answered by its button of command; its texts, joined, into text.
    static testkit::ModalAction Answer(uint32_t command, std::string* text = nullptr) {
        using namespace Zantor;
        return [command, text](Legacy::SPlatformWindow* record) {
            for (const auto& window : ZTWindowRegistry::Get()->GetAllWindows()) {
                if (window->GetPlatformWindow() != record) continue;
                std::function<void(const std::shared_ptr<ZTView>&)> read = [&](const std::shared_ptr<ZTView>& view) {
                    if (!view) return;
                    if (auto label = std::dynamic_pointer_cast<ZTStaticText>(view))
                        *text += materialtest::Utf8(label->GetText());
                    ZTViewList children;
                    view->GetSubviews(children);
                    for (const auto& child : children) read(child);
                };
                if (text) read(window->GetContentView());
                auto button = FindPushButtonByCommand(window->GetContentView(), command, false);
                ASSERT_TRUE(button);
                button->SendCommand(command, 0);
                return;
            }
            ADD_FAILURE() << "no alert window for the modal loop";
        };
    }
};

} // namespace foldertest
