#pragma once
// The set-up of the tag views' window tests: a real window of the stand-in shown headless, the framework's
// package (pictures), and entries in place answered by keys injected as their nested loop starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/WindowDrawTestKit.h"
#include "framework/ui/window/ZTWindow.h"
#include "testkit/FullRecordingContext.h"
#include "win32compat/kernel/Clock.h"
#include "testkit/ScriptedModal.h"

namespace tagwindowtest {

using namespace Zantor;
namespace ti = w32c::testinput;

constexpr intptr_t kNotEnded = 4242;

// A real window of the stand-in with the framework's package, and scripted entries in place.
class TagWindowTest : public drawtest::WindowDrawing {
protected:
    void SetUp() override {
        WindowDrawing::SetUp();
        texttest::EnsureTestFace();
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
    }
    void TearDown() override {
        DestroyResourceManager();
        SetResourceImageServices(SResourceImageServices{});
        WindowDrawing::TearDown();
    }
    // The next loop: focus the entry, play the keys, let them arrive; a loop the keys did not end is ended
    // with a marker so that a fault fails instead of hanging.
    // With clear, the text selected on focus is deleted first.
    void Script(std::u16string keys, bool confirm, bool clear = false) {
        script.Then([this, keys, confirm, clear](Legacy::SPlatformWindow* record) {
            SetForegroundWindow(record->handle);
            SetFocus(record->handle);
            Settle();
            ended = false;
            auto popup = ZTWindow::FromPlatformWindow(record);
            auto connection = popup->GetEventSender().Connect([this](ZTEvent& e) -> uint32_t {
                if (e.GetKind() == CommandExecuteEvent) ended = true;
                return 0;
            });
            if (clear) ti::Key(VK_BACK);
            if (!keys.empty()) ti::Type(keys);
            ti::Key(confirm ? VK_RETURN : VK_ESCAPE);
            for (int i = 0; i < 20 && ti::Pump() > 0; ++i) {
            }
            connection.disconnect();
            if (!ended) {
                ADD_FAILURE() << "the entry did not end";
                Legacy::EndModalLoop(record, kNotEnded);
            }
        });
    }
    SPoint Screen(const std::shared_ptr<ZTView>& view, const SPoint& p) {
        SPoint out{0, 0};
        EXPECT_TRUE(view->ConvertPointToScreen(out, p));
        return out;
    }
    // Clicks apart in time, so that none is taken for a double click.
    void ClickAt(const SPoint& p) {
        w32c::clock::Advance(1000);
        ti::MoveTo(p.x, p.y);
        Settle();
        ti::ButtonDown();
        Settle();
        ti::ButtonUp();
        Settle();
    }
    testkit::ScriptedModal script;
    bool ended = false;
};

} // namespace tagwindowtest
