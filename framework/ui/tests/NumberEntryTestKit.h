#pragma once
// Real windows for the number-entry controls: the framework's package (its keypad layout), the view factory
// with the standard classes, the placement hooks over a map, and the screen points of a view.
#include <map>
#include <string>

#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/platform/PlacementHooksWin.h"
#include "framework/platform/WindowProcWin.h"
#include "framework/ui/controls/ZTStandardViewClasses.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/WindowDrawTestKit.h"
#include "framework/ui/view/ZTViewFactory.h"
#include "framework/ui/window/ZTWindowFactory.h"
#include "testkit/FullRecordingContext.h"
#include "testkit/ScriptedModal.h"

namespace numbertest {

using namespace Zantor;

inline int32_t EnglishInterface() { return 3; }

class NumberEntryWindow : public drawtest::WindowDrawing {
protected:
    void SetUp() override {
        WindowDrawing::SetUp();
        // A gesture configuration of an earlier test would make the first press a touch.
        Legacy::ResetInputState();
        w32c::testinput::SetDesktop("1600x1000@96");
        ResetScreenScaleForTesting();
        InitializeScreenResolution();
        texttest::EnsureTestFace();
        SetResourceLanguage(&EnglishInterface);
        InstallResourceServices();
        ZTResourceManager::Create();
        CreateFontManager();
        SetFont(FontIdInterface, texttest::TestFont());
        CreateViewFactory();
        CreateViewAttachmentFactory();
        CreateWindowFactory();
        CreateWindowAttachmentFactory();
        RegisterStandardViewClasses();
        Legacy::InstallPlacementHooks(
            [this](const ZTString& k) { return placements.count(testkit::Units(k)) != 0; },
            [this](const ZTString& k) { placements.erase(testkit::Units(k)); },
            [this](const ZTString& k, const SRect& r) {
                placements[testkit::Units(k)] = r;
                return int32_t(1);
            },
            [this](const ZTString& k, SRect& r) {
                auto found = placements.find(testkit::Units(k));
                if (found == placements.end()) return false;
                r = found->second;
                return true;
            },
            [](const ZTString&, int32_t) { return int32_t(0); }, [](const ZTString&, int32_t&) { return false; });
        owner = Open();
        SetForegroundWindow(Handle(owner));
        SetFocus(Handle(owner));
        Settle();
    }
    void TearDown() override {
        Legacy::ResetInputState();
        Legacy::RemovePlacementHooks();
        DestroyWindowFactory();
        DestroyWindowAttachmentFactory();
        DestroyViewAttachmentFactory();
        DestroyViewFactory();
        DeleteFontManager();
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
        WindowDrawing::TearDown();
        ResetScreenScaleForTesting();
    }
    template <class View>
    std::shared_ptr<View> Add(const std::shared_ptr<View>& view, const SRect& frame, uint32_t id = 2) {
        view->SetIdentifier(id);
        view->SetFrame(frame);
        owner->AddSubview(view);
        return view;
    }
    // The screen point of a point of a view.
    static SPoint Screen(const std::shared_ptr<ZTView>& view, int32_t x, int32_t y) {
        SPoint out{0, 0};
        view->ConvertPointToScreen(out, SPoint{x, y});
        return out;
    }
    // Moves the test clock on in steps of 100 ms, letting the windows run their timers at each.
    void Wait(int ms) {
        for (int t = 0; t < ms; t += 100) {
            w32c::clock::Advance(uint64_t(std::min(100, ms - t)));
            Settle();
        }
    }
    // Input played into a nested loop, then run; the loop is ended with a marker when the input did not end it.
    static constexpr intptr_t kNotEnded = 4242;
    static void PlayInto(Legacy::SPlatformWindow* record, const std::function<void()>& input) {
        SetForegroundWindow(record->handle);
        SetFocus(record->handle);
        for (int i = 0; i < 20 && w32c::testinput::Pump() > 0; ++i) {
        }
        input();
        for (int i = 0; i < 40 && w32c::testinput::Pump() > 0; ++i) {
        }
        // The first end counts: a loop the input ended keeps its answer.
        Legacy::EndModalLoop(record, kNotEnded);
    }

    std::shared_ptr<ZTWindow> owner;
    std::map<std::string, SRect> placements;
    testkit::ScriptedModal script;
};

} // namespace numbertest
