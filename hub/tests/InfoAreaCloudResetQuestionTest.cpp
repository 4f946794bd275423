// The question before the cloud reset: it names what goes and counts the items kept only in the cloud
// (placeholders of both libraries), No is its default button, and only Yes lets the reset go on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/library/material/MaterialFolders.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/InfoAreaPackageKit.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/ScriptedModal.h"

namespace {

using namespace infoareatest;

class InfoAreaCloudResetQuestion : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        InstallStrings(true, {{0x1600C8, "reset-question %d"}, {0x100DB, "a-unreachable"}});
    }
    // A package; a placeholder carries the marker of an item kept only in the cloud.
    static void Package(const std::string& dir, const std::string& uuid, int32_t typeCode, bool placeholder) {
        SPackageSpec spec;
        spec.uuid = uuid;
        spec.typeCode = typeCode;
        MakePackage(dir, spec);
        if (placeholder) std::ofstream(dir + "/cloud_husk.dat") << "";
    }
    // Records the box's text and the caption of its default button, then presses the command.
    testkit::ModalAction Press(uint32_t command) {
        return [this, command](Legacy::SPlatformWindow* record) {
            text_ = hubwebviewtest::AlertBoxes::Text(record);
            std::function<void(const std::shared_ptr<ZTView>&)> walk = [&](const std::shared_ptr<ZTView>& view) {
                if (!view) return;
                if (auto button = std::dynamic_pointer_cast<ZTPushButton>(view))
                    if (button->GetRole() == 2) defaultCommand_ = button->GetCommand();
                ZTViewList children;
                view->GetSubviews(children);
                for (const auto& child : children) walk(child);
            };
            walk(ZTWindow::FromPlatformWindow(record)->GetContentView());
            Legacy::EndModalLoop(record, intptr_t(command));
        };
    }
    std::string text_;
    uint32_t defaultCommand_ = 0;
};

TEST_F(InfoAreaCloudResetQuestion, TheQuestionCountsWhatIsLostAndOnlyYesGoesOn) {
    auto c = ControllerWithModel();
    SignedIn();
    const std::string materials = ConfiguredDataRoot::Folder(MaterialFolder);
    const std::string documents = ConfiguredDataRoot::Folder(DocumentFolder);
    Package(materials + "/d/husk", "m-husk", 0, true);
    Package(materials + "/d/local", "m-local", 0, false);
    Package(documents + "/husk", "d-husk", 2, true);
    Package(documents + "/local", "d-local", 2, false);
    const struct {
        uint32_t pressed;
        int32_t answer;
    } cases[] = {{NoCommand.Get(), 0}, {YesCommand.Get(), 1}};
    for (const auto& k : cases) {
        testkit::ScriptedModal script;
        script.Then(Press(k.pressed));
        EXPECT_EQ(c->ConfirmCloudReset(), k.answer);
        EXPECT_NE(text_.find("reset-question 2"), std::string::npos) << "two items kept only in the cloud: " << text_;
        EXPECT_EQ(defaultCommand_, NoCommand.Get()) << "No is the default button";
    }
}

// The reset needs the service and a signed-in user: without them it says why, or leaves it to the
// sign-in, before any question.
TEST_F(InfoAreaCloudResetQuestion, WithoutTheServiceOrASignInNothingIsAsked) {
    auto c = ControllerWithModel();
    {
        SetOffline(1);
        testkit::ScriptedModal script;
        script.Then(Press(OkCommand.Get()));
        EXPECT_EQ(c->ConfirmCloudReset(), 0);
        SetOffline(0);
        EXPECT_EQ(text_, "a-unreachable") << "offline";
    }
    {
        // No session and the sign-in dialog closed: no question follows.
        testkit::ScriptedModal script;
        text_.clear();
        int dialogs = 0;
        SetLoginDialogRunnerForTesting([&](ZTString&, ZTString&, int32_t& accepted, uint32_t&, uint32_t) {
            ++dialogs;
            accepted = 0;
            return 2;
        });
        EXPECT_EQ(c->ConfirmCloudReset(), 0);
        SetLoginDialogRunnerForTesting({});
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(text_, "") << "not signed in";
    }
}

} // namespace
