// The sign-in dialog in a real window of the stand-in, typed into and clicked at the platform layer: its
// boxes filled from the caller, OK with an incomplete form alerting once per press and staying open,
// 256 characters the most a box takes, the close box and the two account buttons.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/foundation/ZTResource.h"
#include "framework/net/SignInState.h"
#include "framework/platform/PlacementHooksWin.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/ViewFactoriesTestKit.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/browser/RDLoginDialog.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDHubModule.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "testkit/ScriptedModal.h"
#include "win32compat/testing/TestInput.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
namespace ti = w32c::testinput;

namespace {

std::string Utf8(const ZTString& s) { return texttest::Utf8(s); }

class LoginDialog : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ti::SetDesktop("1600x1000@96");
        factories.emplace();
        InstallResourceImageServices();
        texttest::EnsureTestFace();
        SetFont(FontIdInterface, texttest::TestFont());
        Legacy::InstallPlacementHooks([](const ZTString&) { return false; }, [](const ZTString&) {},
                                      [](const ZTString&, const SRect&) { return 1; },
                                      [](const ZTString&, SRect&) { return false; },
                                      [](const ZTString&, int32_t) { return 1; },
                                      [](const ZTString&, int32_t&) { return false; });
        CreateApplicationGrayout();
        alerts_.emplace();
    }
    void TearDown() override {
        alerts_.reset();
        DestroyApplicationGrayout();
        Legacy::RemovePlacementHooks();
        WindowTest::TearDown();
        factories.reset();
    }

    static void ClickOn(Legacy::SPlatformWindow* record, uint32_t id) {
        auto window = ZTWindow::FromPlatformWindow(record);
        ASSERT_TRUE(window);
        auto view = window->FindViewById(id);
        ASSERT_TRUE(view) << std::hex << id;
        ASSERT_TRUE(view->IsEffectivelyVisible()) << std::hex << id;
        const SRect b = view->GetBounds();
        SPoint at{0, 0};
        view->ConvertPointToScreen(at, SPoint{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
        ti::Click(at.x, at.y);
    }
    static std::string BoxText(Legacy::SPlatformWindow* record, uint32_t id) {
        ZTString text;
        GetEditBoxText(ZTWindow::FromPlatformWindow(record)->FindViewById(id), text);
        return Utf8(text);
    }

    std::optional<factorytest::ViewFactories> factories;
    std::optional<hubwebviewtest::AlertBoxes> alerts_;
};

TEST_F(LoginDialog, AnIncompleteFormAlertsOncePerPressAndAFullOneEndsWithWhatWasTyped) {
    testkit::ScriptedModal script;
    std::vector<std::string> alerts;
    // Each alert is answered, and the next step is typed for the dialog once the alert has gone.
    auto alertThen = [&alerts](std::function<void(Legacy::SPlatformWindow*)> next, Legacy::SPlatformWindow** dialog) {
        return [&alerts, next, dialog](Legacy::SPlatformWindow* record) {
            alerts.push_back("alert");
            Legacy::EndModalLoop(record, 1);
            next(*dialog);
        };
    };
    Legacy::SPlatformWindow* dialogRecord = nullptr;
    std::string title, shownId, optionalShown;
    int32_t waitCount = 0;
    script.Then([&](Legacy::SPlatformWindow* record) {
        dialogRecord = record;
        auto dialog = ZTWindow::FromPlatformWindow(record);
        title = Utf8(dialog->GetTitle());
        shownId = BoxText(record, kLoginIdBoxId);
        optionalShown = dialog->FindViewById(kLoginOptionalId)->IsVisible() ? "shown" : "hidden";
        waitCount = IsWaiting();
        // The proposed login ID is selected: deleting it leaves the box empty.
        ti::Key(VK_DELETE);
        ClickOn(record, 0x1A0013);
    });
    // Empty login ID: one alert per press.
    script.Then(alertThen([](Legacy::SPlatformWindow* record) { ClickOn(record, 0x1A0013); }, &dialogRecord));
    script.Then(alertThen(
        [](Legacy::SPlatformWindow* record) {
            ClickOn(record, kLoginIdBoxId);
            ti::Type(std::u16string(300, u'k'));
            ClickOn(record, 0x1A0013);
        },
        &dialogRecord));
    // The password is still empty.
    script.Then(alertThen(
        [](Legacy::SPlatformWindow* record) {
            ClickOn(record, kPasswordBoxId);
            ti::Type(std::u16string(300, u'p'));
            ClickOn(record, kSaveLoginBoxId);
            ClickOn(record, 0x1A0013);
        },
        &dialogRecord));
    ZTString loginId("old@example.invalid"), password;
    int32_t accepted = 0;
    uint32_t keep = 1;
    EXPECT_EQ(RunLoginDialog(loginId, password, accepted, keep, 1), 1);
    EXPECT_EQ(title, "Sign In to Quilvane");
    EXPECT_EQ(shownId, "old@example.invalid");
    EXPECT_EQ(optionalShown, "shown");
    EXPECT_NE(waitCount, 0) << "a wait scope while the dialog runs";
    EXPECT_EQ(IsWaiting(), 0);
    EXPECT_EQ(alerts.size(), 3u) << "one alert per press of OK with an incomplete form";
    EXPECT_EQ(Utf8(loginId), std::string(256, 'k'));
    EXPECT_EQ(Utf8(password), std::string(256, 'p'));
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(keep, 0u) << "the box was ticked off";
}

TEST_F(LoginDialog, ClosingCancelsAndTheAccountButtonsEndWithoutReadingTheBoxes) {
    testkit::ScriptedModal script;
    std::string passwordKind, optionalShown;
    script.Then([&](Legacy::SPlatformWindow* record) {
        auto dialog = ZTWindow::FromPlatformWindow(record);
        passwordKind = std::to_string(GetEditBoxInputKind(dialog->FindViewById(kPasswordBoxId)));
        optionalShown = dialog->FindViewById(kLoginOptionalId)->IsVisible() ? "shown" : "hidden";
        ti::Type(u"typed");
        dialog->GetFrameView()->SendCommand(WindowCloseCommand, 0);
    });
    script.Then([](Legacy::SPlatformWindow* record) {
        ti::Type(u"x");
        ClickOn(record, kLoginRegisterButtonId);
    });
    script.Then([](Legacy::SPlatformWindow* record) { ClickOn(record, kLoginRemindButtonId); });
    ZTString loginId("kept"), password("secret");
    int32_t accepted = 0;
    uint32_t keep = 1;
    EXPECT_EQ(RunLoginDialog(loginId, password, accepted, keep, 0), 2);
    EXPECT_EQ(passwordKind, "7");
    EXPECT_EQ(optionalShown, "hidden");
    EXPECT_EQ(RunLoginDialog(loginId, password, accepted, keep, 0), 3);
    EXPECT_EQ(RunLoginDialog(loginId, password, accepted, keep, 0), 4);
    EXPECT_EQ(Utf8(loginId), "kept");
    EXPECT_EQ(Utf8(password), "secret");
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(keep, 1u);
    EXPECT_EQ(IsWaiting(), 0);
}

TEST_F(LoginDialog, TheQueryOfOkAnswersEnabledWithoutAnAlertAndTheExecuteChecks) {
    std::shared_ptr<ZTView> content;
    CreateResourceView(content, kLoginDialogLayoutId, GetHubModule());
    ASSERT_TRUE(content);
    auto window = CreateLoginDialogWindow(content, kLoginDialogTitleId);
    ASSERT_TRUE(window);
    testkit::ScriptedModal script;
    auto send = [&](uint32_t kind, uint32_t command) {
        ZTCommandEventParameter p(kind);
        p.SetCommand(command);
        ZTEvent event(kind);
        p.WriteTo(event);
        const uint32_t handled = HandleLoginDialogCommand(event, window);
        return std::make_pair(handled, ZTCommandEventParameter(event).GetEnabled());
    };
    // A redraw or a menu update asks often: never an alert for it, and OK stays enabled.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(send(CommandQueryEvent, OkCommand.Get()), std::make_pair(1u, 1));
    EXPECT_EQ(send(CommandQueryEvent, LoginRegisterCommand.Get()), std::make_pair(1u, 1));
    EXPECT_EQ(send(CommandQueryEvent, CopyCommand.Get()).first, 0u);
    int alerts = 0;
    script.Then([&alerts](Legacy::SPlatformWindow* record) {
        ++alerts;
        Legacy::EndModalLoop(record, 1);
    });
    EXPECT_EQ(send(CommandExecuteEvent, OkCommand.Get()).first, 1u);
    EXPECT_EQ(alerts, 1);
    // A missing box fails the check silently.
    window->FindViewById(kPasswordBoxId)->SetVisible(false);
    EXPECT_FALSE(CheckLoginForm(window));
    EXPECT_EQ(alerts, 1);
    std::weak_ptr<ZTWindow> gone;
    ZTEvent late(CommandQueryEvent);
    EXPECT_EQ(HandleLoginDialogCommand(late, gone), 0u);
    window->Close();
}

} // namespace
