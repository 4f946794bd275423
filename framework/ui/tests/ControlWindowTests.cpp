// A push button and a check box in a real framework window, worked by injected pointer and key input.
#include <gtest/gtest.h>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/tests/WindowDrawTestKit.h"

using namespace Zantor;
namespace ti = w32c::testinput;

namespace {

constexpr uint32_t kSave = 0x5A11;
constexpr uint32_t kToggle = 0x5A12;

class ControlWindow : public drawtest::WindowDrawing {
protected:
    void SetUp() override {
        WindowDrawing::SetUp();
        window = Open();
        button = ZTPushButton::Create();
        button->SetFrame(SRect{10, 10, 110, 40});
        button->SetCommand(kSave);
        window->AddSubview(button);
        box = ZTCheckBox::Create();
        box->SetFrame(SRect{10, 60, 150, 80});
        SetCheckBoxCommand(box, kToggle);
        window->AddSubview(box);
        connections.push_back(button->ConnectSenderHandler(
            [this](ZTEvent&) -> uint32_t {
                log.push_back("click");
                return 0;
            },
            kNotifyPushButtonClicked));
        connections.push_back(box->ConnectSenderHandler(
            [this](ZTEvent&) -> uint32_t {
                log.push_back("box " + std::to_string(GetCheckBoxState(box)));
                return 0;
            },
            kNotifyCheckBoxClicked));
        // The root view sends the commands to its window, which takes them here.
        connections.push_back(window->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
            if (!IsCommandEventKind(e.GetKind())) return 0;
            ZTCommandEventParameter command(e);
            if (e.GetKind() == CommandExecuteEvent) log.push_back("command " + std::to_string(command.GetCommand()));
            command.SetEnabled(1);
            command.WriteTo(e);
            return 1;
        }));
        SetForegroundWindow(Handle(window));
        SetFocus(Handle(window));
        Settle();
    }
    void TearDown() override {
        for (auto& c : connections) c.disconnect();
        WindowDrawing::TearDown();
    }
    SPoint At(const std::shared_ptr<ZTView>& view, int32_t x, int32_t y) const {
        SPoint client, screen;
        view->ConvertPointToWindow(client, SPoint{x, y});
        window->ClientToScreen(screen, client);
        return screen;
    }
    std::shared_ptr<ZTWindow> window;
    std::shared_ptr<ZTPushButton> button;
    std::shared_ptr<ZTCheckBox> box;
    std::vector<std::string> log;
    std::vector<boost::signals2::connection> connections;
};

TEST_F(ControlWindow, APressDraggedOutAndBackClicksOnlyWhenReleasedInside) {
    const SPoint inside = At(button, 20, 10), outside = At(button, 200, 10);
    ti::MoveTo(inside.x, inside.y);
    ti::ButtonDown();
    ti::MoveTo(outside.x, outside.y);
    ti::ButtonUp();
    Settle();
    EXPECT_EQ(sashtest::Join(log), "") << "released outside";
    ti::MoveTo(inside.x, inside.y);
    ti::ButtonDown();
    ti::MoveTo(outside.x, outside.y);
    ti::MoveTo(inside.x + 5, inside.y);
    ti::ButtonUp();
    Settle();
    EXPECT_EQ(sashtest::Join(log), "click; command " + std::to_string(kSave));
    EXPECT_EQ(window->GetFrameView()->GetMouseCaptureView(), nullptr) << "the release lets go of the capture";
}

TEST_F(ControlWindow, ACaptureLostWhileHeldEndsThePressWithoutAClick) {
    const SPoint inside = At(button, 20, 10);
    ti::MoveTo(inside.x, inside.y);
    ti::ButtonDown();
    Settle();
    ASSERT_EQ(window->GetFrameView()->GetMouseCaptureView(), button);
    ReleaseCapture();
    Settle();
    ti::ButtonUp();
    Settle();
    EXPECT_EQ(sashtest::Join(log), "");
}

TEST_F(ControlWindow, SpaceClicksTheFocusedButton) {
    // SetFocus, not TakeFocus: a button taking the focus by its mnemonic clicks.
    ASSERT_TRUE(button->SetFocus());
    ti::Key(VK_SPACE);
    Settle();
    EXPECT_EQ(sashtest::Join(log), "click; command " + std::to_string(kSave));
}

TEST_F(ControlWindow, TheCheckBoxTogglesByClickAndBySpace) {
    const SPoint inside = At(box, 5, 5);
    ti::Click(inside.x, inside.y);
    Settle();
    EXPECT_EQ(GetCheckBoxState(box), 1);
    ASSERT_TRUE(box->SetFocus());
    ti::Key(VK_SPACE);
    Settle();
    EXPECT_EQ(GetCheckBoxState(box), 0);
    EXPECT_EQ(sashtest::Join(log),
              "box 1; command " + std::to_string(kToggle) + "; box 0; command " + std::to_string(kToggle));
}

} // namespace
