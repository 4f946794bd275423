// The radial input device through the scriptable bridge of the program folder: availability, loading,
// the wrappers and the order of the exports they call, and the process's dial menu driving the
// application's slot 15.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/platform/RadialControllerWin.h"
#include "framework/platform/RadialMenuWin.h"
#include "framework/platform/tests/LibraryTestKit.h"
#include "framework/platform/tests/WindowProcTestKit.h"
#include "win32compat/testing/TestSettings.h"

using namespace Zantor;
using namespace Zantor::Legacy;

namespace {

// The test's own reference to the bridge, for its scripting entry points.
class BridgeScript {
public:
    // This reference keeps the library loaded after the code under test has freed its own, so the
    // record can still be read after termination. The script starts with an empty record and a
    // bridge that accepts initialisation.
    BridgeScript() : module_(LoadLibraryW(pt::ProgramFolderFile(u"pelorinwinrt.dll").c_str())) {
        EXPECT_NE(module_, nullptr);
        Clear();
        Get<void (*)(int32_t, int32_t, int32_t)>("qvbridge_set_results")(1, 1, 0);
    }
    ~BridgeScript() {
        if (module_) FreeLibrary(module_);
    }
    template <class F>
    F Get(const char* name) {
        // F must match the signature of the export, because the lookup goes by name alone and
        // nothing compares the two.
        F f = w32c::ProcAs<F>(GetProcAddress(module_, name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    std::string Record() { return pt::ReadRecord(Get<int32_t (*)(char*, int32_t)>("qvbridge_record")); }
    void Clear() { Get<void (*)()>("qvbridge_clear_record")(); }
    int32_t Live(int32_t kind) { return Get<int32_t (*)(int32_t)>("qvbridge_live")(kind); }
    // Finishes one pending icon load and gives 1, or 0 when none is left, which SetItems uses to
    // end its loop. A status other than 0 makes the load fail.
    int32_t CompleteFile(int32_t status = 0) { return Get<int32_t (*)(int32_t)>("qvbridge_complete_file")(status); }
    void* ControllerOf(HWND window) { return Get<void* (*)(void*)>("qvbridge_controller_of")(window); }
    // Gives the titles joined by bars, then the selected one after an angle bracket.
    // Brush|Size>Brush would be two items with the first selected, and a lone bracket is an empty
    // menu.
    std::string MenuOf(void* controller) {
        char text[512] = {};
        if (Get<int32_t (*)(void*, char*, int32_t)>("qvbridge_menu_of")(controller, text, 512) < 0) return "<gone>";
        return text;
    }
    // Raises an event by its slot: 0 clicked, 1 acquired, 2 control lost, 3 rotation, 4 contact
    // continued, 5 contact ended, 6 contact started. The contact goes in as a corner with width
    // and height, then a position. The answer is 1, or 0 once the controller has been released.
    int32_t Fire(void* controller, int32_t event, double rotation = 0, bool contact = false, double x = 0, double y = 0,
                 double w = 0, double h = 0, double px = 0, double py = 0) {
        return Get<int32_t (*)(void*, int32_t, double, int32_t, double, double, double, double, double, double)>(
            "qvbridge_fire")(controller, event, rotation, contact, x, y, w, h, px, py);
    }
    int32_t Invoke(void* controller, const char16_t* title) {
        return Get<int32_t (*)(void*, const char16_t*)>("qvbridge_invoke")(controller, title);
    }

private:
    HMODULE module_;
};

// Counts matches that don't overlap, moving past each one. Callers include the line end, so a
// longer line with the same beginning isn't counted.
size_t Count(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(line, at)) != std::string::npos; at += line.size()) ++n;
    return n;
}

// The loaded bridge and the remembered availability belong to the process, so both are cleared
// between tests. Termination is simply refused when a test left nothing loaded.
class RadialBridge : public ::testing::Test {
protected:
    void SetUp() override { ResetRadialControllerAvailabilityForTesting(); }
    void TearDown() override {
        TerminateWindowsRuntimeBridge();
        ResetRadialControllerAvailabilityForTesting();
    }
};

} // namespace

TEST_F(RadialBridge, AvailableFromWindowsTenBuild14393WithTheBridgeInTheProgramFolder) {
    struct Case {
        const char* version;
        bool available;
    } cases[] = {
        {"10.0.14392", false}, {"10.0.14393", true}, {"10.0.19045", true}, {"10.1.0", true},
        {"11.0.0", true},      {"6.3.9600", false},  {"9.9.99999", false},
    };
    // The parts compare as numbers from the left: 10.1.0 passes although its build is 0, because
    // the minor version decides first, and 9.9.99999 fails on the major one.
    for (const Case& c : cases) {
        w32c::testsettings::ScopedSetting version("QUILVANE_WINVER", c.version);
        // Without this the first row's answer would be kept and given for the other rows too.
        ResetRadialControllerAvailabilityForTesting();
        EXPECT_EQ(IsRadialControllerAvailable(), c.available) << c.version;
    }
    // The answer is kept for the run.
    {
        w32c::testsettings::ScopedSetting version("QUILVANE_WINVER", "10.0.14393");
        ResetRadialControllerAvailabilityForTesting();
        ASSERT_TRUE(IsRadialControllerAvailable());
    }
    w32c::testsettings::ScopedSetting old("QUILVANE_WINVER", "6.1.7601");
    // The version is now too old, yet the answer stays true because nothing has reset it since.
    EXPECT_TRUE(IsRadialControllerAvailable());
}

TEST_F(RadialBridge, AMissingBridgeLoadsNothingAndMakesNoController) {
    ResetRadialControllerAvailabilityForTesting(u"pelorinwinrt-missing.dll");
    EXPECT_FALSE(IsRadialControllerAvailable());
    EXPECT_FALSE(InitializeWindowsRuntimeBridge());
    EXPECT_FALSE(IsWindowsRuntimeBridgeLoaded());
    EXPECT_FALSE(InitializeDial());
    HWND window = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // If no window could be made, a made-up handle is used, so the null result can't come from a
    // null window.
    EXPECT_EQ(CreateDialController(window ? window : reinterpret_cast<HWND>(1)), nullptr);
    EXPECT_FALSE(CreateDialFile(ZTString("C:\\icon.png"), nullptr));
    if (window) DestroyWindow(window);
    // This test makes no BridgeScript, since that would load the real library and spoil this
    // check.
    EXPECT_EQ(GetModuleHandleW(pt::ProgramFolderFile(u"pelorinwinrt.dll").c_str()), nullptr);
}

TEST_F(RadialBridge, LoadingTerminationAndTheWrappersExportOrder) {
    BridgeScript bridge;
    // An initialisation the bridge refuses drops the library.
    bridge.Get<void (*)(int32_t, int32_t, int32_t)>("qvbridge_set_results")(0, 1, 0);
    EXPECT_FALSE(InitializeWindowsRuntimeBridge());
    EXPECT_FALSE(IsWindowsRuntimeBridgeLoaded());
    // The whole number isn't zero, but its low byte is, so the answer counts as a refusal.
    bridge.Get<void (*)(int32_t, int32_t, int32_t)>("qvbridge_set_results")(0x100, 1, 0);  // only the low byte counts
    EXPECT_FALSE(InitializeWindowsRuntimeBridge());
    bridge.Get<void (*)(int32_t, int32_t, int32_t)>("qvbridge_set_results")(1, 1, 0);
    ASSERT_TRUE(InitializeWindowsRuntimeBridge());
    ASSERT_TRUE(InitializeDial());
    // Two refusals and one success make three initialisations. The refused ones show no
    // winrt_terminate, and the dial starts only after the bridge is up.
    EXPECT_EQ(bridge.Record(), "winrt_initialize 0\nwinrt_initialize 0\nwinrt_initialize 0\ndial_initialize\n");
    bridge.Clear();

    std::shared_ptr<ZTLegacyDialFileWin> icon;
    ASSERT_TRUE(CreateDialFile(ZTString("C:\\icons\\brush.png"), [&](const auto& file) { icon = file; }));
    // The call only starts the load; the handler runs when the script completes it.
    EXPECT_EQ(icon, nullptr);  // it arrives later
    ASSERT_EQ(bridge.CompleteFile(), 1);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetPath().GetView(), u"C:\\icons\\brush.png");
    EXPECT_NE(icon->GetHandle(), nullptr);
    // A failed load never reaches the handler, and its object is freed at once.
    int32_t before = GetLiveDialObjectCount();
    bool called = false;
    ASSERT_TRUE(CreateDialFile(ZTString("C:\\icons\\bad.png"), [&](const auto&) { called = true; }));
    // The wrapper has to exist while its load is under way, which is why the count goes up before
    // the outcome is known.
    EXPECT_EQ(GetLiveDialObjectCount(), before + 1);
    ASSERT_EQ(bridge.CompleteFile(5), 1);
    EXPECT_FALSE(called);
    EXPECT_EQ(GetLiveDialObjectCount(), before);

    auto item = CreateDialMenuItem(ZTString("Brush"), icon.get());
    ASSERT_NE(item, nullptr);
    // No real window is needed: the number is only passed through, and ControllerOf finds the
    // controller by it.
    HWND window = reinterpret_cast<HWND>(0x1234);
    auto controller = CreateDialController(window);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(bridge.ControllerOf(window), controller->GetHandle());
    EXPECT_EQ(CreateDialController(nullptr), nullptr);

    // Termination is refused while a wrapper lives.
    EXPECT_FALSE(TerminateWindowsRuntimeBridge());
    EXPECT_TRUE(IsWindowsRuntimeBridgeLoaded());

    // The two calls cover both forms in the record: an empty list goes over as null with 0 items,
    // a filled one as an array with its count.
    controller->SetMenuItems({});
    controller->SetMenuItems({item});
    EXPECT_EQ(bridge.MenuOf(controller->GetHandle()), "Brush>Brush");
    // The answer is the same wrapper that was put in, found again from the bridge's selection.
    EXPECT_EQ(controller->GetSelectedMenuItem(), item.get());
    controller->ResetMenuItems();
    EXPECT_TRUE(controller->GetMenuItems().empty());
    EXPECT_EQ(controller->GetSelectedMenuItem(), nullptr);
    // The order fixes the end of the expected record: the controller goes before the item it
    // shows, and the item before its icon.
    controller.reset();
    item.reset();
    icon.reset();
    EXPECT_EQ(GetLiveDialObjectCount(), 0);
    EXPECT_EQ(bridge.Live(0) + bridge.Live(1) + bridge.Live(2), 0);

    // The record is compared as one text, so an export missing, repeated or out of place fails.
    // The seven handlers are removed in the order they were added, before the controller is
    // released. The failed bad.png has a create line but no release line.
    const char* expected =
        "dial_file_create C:\\icons\\brush.png\n"
        "dial_file_create C:\\icons\\bad.png\n"
        "dial_menu_item_create_with_icon Brush\n"
        "dial_menu_item_add_invoked\n"
        "dial_controller_create\n"
        "dial_controller_add_clicked\n"
        "dial_controller_add_acquired\n"
        "dial_controller_add_control_lost\n"
        "dial_controller_add_rotation_changed\n"
        "dial_controller_add_contact_continue\n"
        "dial_controller_add_contact_ended\n"
        "dial_controller_add_contact_started\n"
        "dial_controller_menu_set_items null 0\n"
        "dial_controller_configuration_set_default_menu_items null 0\n"
        "dial_controller_menu_set_items array 1\n"
        "dial_controller_configuration_set_default_menu_items null 0\n"
        "dial_controller_configuration_reset_to_default_menu_items\n"
        "dial_controller_remove_clicked\n"
        "dial_controller_remove_acquired\n"
        "dial_controller_remove_control_lost\n"
        "dial_controller_remove_rotation_changed\n"
        "dial_controller_remove_contact_continue\n"
        "dial_controller_remove_contact_ended\n"
        "dial_controller_remove_contact_started\n"
        "dial_controller_release\n"
        "dial_menu_item_remove_invoked\n"
        "dial_menu_item_release\n"
        "dial_file_release C:\\icons\\brush.png\n";
    EXPECT_EQ(bridge.Record(), expected);

    bridge.Clear();
    // The dial is shut down before the bridge it depends on, and the record must show that order.
    EXPECT_TRUE(UninitializeDial());
    EXPECT_TRUE(TerminateWindowsRuntimeBridge());
    EXPECT_FALSE(IsWindowsRuntimeBridgeLoaded());
    EXPECT_EQ(bridge.Record(), "dial_uninitialize\nwinrt_terminate\n");
    // With nothing loaded there is nothing to end, so a second call answers false.
    EXPECT_FALSE(TerminateWindowsRuntimeBridge());
}

TEST_F(RadialBridge, ControllerEventsReachTheirHandlersWithTheContact) {
    BridgeScript bridge;
    ASSERT_TRUE(InitializeWindowsRuntimeBridge());
    auto controller = CreateDialController(reinterpret_cast<HWND>(0x99));
    ASSERT_NE(controller, nullptr);
    std::vector<std::string> heard;
    SDialContact last;
    double rotation = 0;
    // Builds a handler that notes its name and contact. The name is captured by value because it
    // is a parameter of this outer function and is gone by the time the event comes; the other
    // captures refer to locals that outlive the controller.
    auto contact = [&](const char* name) {
        return [&, name](ZTLegacyDialControllerWin* c, const SDialContact& k) {
            EXPECT_EQ(c, controller.get());
            heard.push_back(name);
            last = k;
        };
    };
    controller->SetClickedHandler(contact("clicked"));
    controller->SetAcquiredHandler(contact("acquired"));
    controller->SetContactContinueHandler(contact("continue"));
    controller->SetContactStartedHandler(contact("started"));
    controller->SetRotationChangedHandler([&](ZTLegacyDialControllerWin*, const SDialContact& k, double r) {
        heard.push_back("rotation");
        last = k;
        rotation = r;
    });
    // The end of a contact brings no contact data, so this handler has a shorter signature than
    // the others.
    controller->SetContactEndedHandler([&](ZTLegacyDialControllerWin*) { heard.push_back("ended"); });
    void* h = controller->GetHandle();
    // The size becomes a far corner: 10.5 + 30 gives 40.5 on the right and 20 + 40 gives 60 at the
    // bottom.
    EXPECT_EQ(bridge.Fire(h, 0, 0, true, 10.5, 20, 30, 40, 25, 35), 1);
    EXPECT_EQ(last.present, 1);
    EXPECT_EQ(last.bounds[0], 10.5);
    EXPECT_EQ(last.bounds[1], 20);
    EXPECT_EQ(last.bounds[2], 40.5);
    EXPECT_EQ(last.bounds[3], 60);
    EXPECT_EQ(last.position[0], 25);
    EXPECT_EQ(last.position[1], 35);
    double bounds[4];
    GetDialContactBounds(last, bounds);
    EXPECT_EQ(bounds[2], 40.5);
    // An event without a contact must clear the earlier one, so its 40.5 may not linger in the
    // bounds.
    EXPECT_EQ(bridge.Fire(h, 3, -7.25, false), 1);
    EXPECT_EQ(rotation, -7.25);
    EXPECT_EQ(last.present, 0);
    EXPECT_EQ(last.bounds[2], 0);
    bridge.Fire(h, 1);
    bridge.Fire(h, 4, 0, true, 1, 2, 3, 4, 5, 6);
    bridge.Fire(h, 5);
    bridge.Fire(h, 6);
    // The controller registers for this event with the bridge in any case, so firing it must also
    // work when no handler is set.
    bridge.Fire(h, 2);  // control lost: no handler
    EXPECT_EQ(heard, (std::vector<std::string>{"clicked", "rotation", "acquired", "continue", "ended", "started"}));
    controller.reset();
    // The handle is used only as a number here; the bridge no longer knows it and answers 0.
    EXPECT_EQ(bridge.Fire(h, 0), 0);
}

namespace {

// Windows from the window test kit with the scripted bridge beneath them. Calls to the
// application's radial menu slot are recorded, and the tests read them back with wpt::Of(115).
class RadialMenu : public wpt::WindowProcTest {
protected:
    void SetUp() override {
        ResetRadialControllerAvailabilityForTesting();
        WindowProcTest::SetUp();
        app_.callbacks.radialMenu = wpt::RecordApp<15>;
        bridge_ = std::make_unique<BridgeScript>();
    }
    void TearDown() override {
        // The menu and its items go while the windows and the bridge are still there. The script's
        // own reference to the library is given up after the windows' teardown.
        SetDialItems({});
        ReleaseDialMenuItems();
        WindowProcTest::TearDown();
        bridge_.reset();
        ResetRadialControllerAvailabilityForTesting();
    }
    // The last two numbers are the rotation step and the feedback flag, which reach the controller
    // when the dial is acquired. The first two items share an icon on purpose.
    static SDialItemList Items() {
        return {{1, ZTString("Brush"), ZTString("C:\\icons\\a.png"), 10, 1},
                {2, ZTString("Size"), ZTString("C:\\icons\\a.png"), 5, 0},
                {3, ZTString("Zoom"), ZTString("C:\\icons\\b.png"), 1, 1}};
    }
    // Sets the items and completes their icon loads.
    void SetItems() {
        SetDialItems(Items());
        while (bridge_->CompleteFile()) {
        }
    }
    std::unique_ptr<BridgeScript> bridge_;
};

} // namespace

TEST_F(RadialMenu, TwoItemsSharingAnIconLoadItOnceAndTheMenuReachesEveryDialWindow) {
    SPlatformWindow* main = Make(2);
    SPlatformWindow* tool = Make(3, 1);
    EXPECT_TRUE(IsWindowsRuntimeBridgeLoaded());
    bridge_->Clear();
    SetDialItems(Items());
    std::string record = bridge_->Record();
    // Three items name two different icons, so only two loads start.
    EXPECT_EQ(Count(record, "dial_file_create C:\\icons\\a.png\n"), 1u) << record;
    EXPECT_EQ(Count(record, "dial_file_create C:\\icons\\b.png\n"), 1u) << record;
    EXPECT_EQ(bridge_->Live(3), 2);
    // Until every icon has come, nothing is made.
    ASSERT_EQ(bridge_->CompleteFile(), 1);
    // One icon is still missing, and a menu isn't built from part of the list.
    EXPECT_EQ(bridge_->Live(1), 0);
    EXPECT_EQ(main->dialController, nullptr);
    ASSERT_EQ(bridge_->CompleteFile(), 1);
    EXPECT_EQ(bridge_->Live(1), 3);
    ASSERT_NE(main->dialController, nullptr);
    EXPECT_EQ(bridge_->MenuOf(bridge_->ControllerOf(main->handle)), "Brush|Size|Zoom>Brush");
    // The first item of a new list becomes the current one.
    EXPECT_EQ(GetCurrentDialItemId(), 1);
    // A window of kind 3 never gets one; a dial window made now gets one at once.
    EXPECT_EQ(tool->dialController, nullptr);
    EXPECT_EQ(bridge_->ControllerOf(tool->handle), nullptr);
    // The items are already complete, so this controller is made without another icon load.
    SPlatformWindow* titled = Make(7, 1);
    ASSERT_NE(titled->dialController, nullptr);
    EXPECT_EQ(bridge_->MenuOf(bridge_->ControllerOf(titled->handle)), "Brush|Size|Zoom>Brush");

    SDialItemList copy;
    CopyRadialMenuList(copy);
    ASSERT_EQ(copy.size(), 3u);
    SDialItem found;
    EXPECT_TRUE(FindRadialMenuEntry(copy, 3, found));
    EXPECT_EQ(found.name.GetView(), u"Zoom");
    EXPECT_FALSE(FindRadialMenuEntry(copy, 4, found));

    // An empty list gives every controller the default menu back.
    bridge_->Clear();
    SetDialItems({});
    record = bridge_->Record();
    // Two of the three windows have a controller, main and titled, hence two resets.
    EXPECT_EQ(Count(record, "dial_controller_configuration_reset_to_default_menu_items\n"), 2u) << record;
    EXPECT_EQ(bridge_->MenuOf(bridge_->ControllerOf(main->handle)), ">");
    EXPECT_EQ(GetCurrentDialItemId(), 0);
}

TEST_F(RadialMenu, DialEventsDriveApplicationSlotFifteen) {
    SPlatformWindow* main = Shown(2, {100, 100, 500, 400});
    SetItems();
    void* controller = bridge_->ControllerOf(main->handle);
    ASSERT_NE(controller, nullptr);
    wpt::Calls().clear();

    // Pairs the slot the bridge raises with the kind the application is told. The numbers differ,
    // and contact started comes before contact continued in the kinds but after it in the slots.
    struct Case {
        int32_t event;  // the bridge's event slot
        double rotation;
        bool contact;
        int32_t kind;  // reported kind, 0 for none
    } cases[] = {
        {0, 0, true, 2},      // clicked
        {3, 12.5, true, 3},   // rotation
        {6, 0, true, 4},      // contact started
        {4, 0, true, 5},      // contact continued
        {5, 0, false, 6},     // contact ended
        {2, 0, false, 0},     // control lost: nothing
    };
    for (const Case& c : cases) {
        wpt::Calls().clear();
        // Fractions are cut off, not rounded: 10.7 arrives as 10, 10.7 + 30 as 40, 20.2 + 40 as 60
        // and 15.9 as 15.
        bridge_->Fire(controller, c.event, c.rotation, c.contact, 10.7, 20.2, 30, 40, 15.9, 25);
        auto calls = wpt::Of(115);
        if (!c.kind) {
            EXPECT_TRUE(calls.empty()) << c.event;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u) << c.event;
        const SPlatformNotification& n = calls[0];
        EXPECT_EQ(n.words[0], c.kind);
        // The bridge's event names no item; the current one is added, which is still the first.
        EXPECT_EQ(n.words[kDialEventItem], 1);
        EXPECT_EQ(n.Real(kDialEventValue), c.rotation);
        EXPECT_EQ(n.words[kDialEventContactPresent], c.contact ? 1 : 0);
        EXPECT_EQ(n.words[kDialEventBounds], c.contact ? 10 : 0);
        EXPECT_EQ(n.words[kDialEventBounds + 2], c.contact ? 40 : 0);
        EXPECT_EQ(n.words[kDialEventBounds + 3], c.contact ? 60 : 0);
        EXPECT_EQ(n.words[kDialEventPosition], c.contact ? 15 : 0);
        EXPECT_EQ(n.words[kDialEventPosition + 1], c.contact ? 25 : 0);
    }

    // Invoking another item reports it and makes it current; invoking it again reports nothing.
    wpt::Calls().clear();
    ASSERT_EQ(bridge_->Invoke(controller, u"Size"), 1);
    ASSERT_EQ(wpt::Of(115).size(), 1u);
    // Kind 1 is the report that the current item has changed.
    EXPECT_EQ(wpt::Of(115)[0].words[0], 1);
    EXPECT_EQ(wpt::Of(115)[0].words[kDialEventItem], 2);
    bridge_->Invoke(controller, u"Size");
    EXPECT_EQ(wpt::Of(115).size(), 1u);
    bridge_->Fire(controller, 0, 0, false);
    // The plain click now carries item 2, so the choice made through the menu lasts.
    EXPECT_EQ(wpt::Of(115).back().words[kDialEventItem], 2);

    // Acquiring the dial sets it up from the current item.
    bridge_->Clear();
    bridge_->Fire(controller, 1);
    // Both values come from the Size entry, whose step is 5 and whose feedback flag is 0.
    EXPECT_EQ(bridge_->Record(), "dial_controller_set_rotation 5.000000\ndial_controller_set_feedback 0\n");
    // The two calls are the invoke and the click; acquiring only sets up the device and tells the
    // application nothing.
    EXPECT_EQ(wpt::Of(115).size(), 2u);

    // Focus attaches the controller again, which gives it the current menu.
    bridge_->Clear();
    SPlatformWindow* other = Shown(6, {600, 100, 800, 300}, 1);
    SetFocus(main->handle);
    Drain();
    std::string record = bridge_->Record();
    EXPECT_NE(record.find("dial_controller_menu_set_items array 3\n"), std::string::npos) << record;
    ASSERT_NE(other->dialController, nullptr);

    // Without a current item nothing is reported.
    SetDialItems({});
    wpt::Calls().clear();
    // The controller outlives the emptied list, so the event does arrive and is dropped for want
    // of a current item.
    bridge_->Fire(controller, 0, 0, true);
    EXPECT_TRUE(wpt::Of(115).empty());
}

TEST_F(RadialMenu, ShutDownReleasesTheMenuAndTerminatesTheBridge) {
    Make(2);
    SetItems();
    EXPECT_GT(GetLiveDialObjectCount(), 0);
    bridge_->Clear();
    pt::TakeDownFramework(made_);
    // The framework has let go of the library by now; the script's reference is what keeps the
    // record readable.
    std::string record = bridge_->Record();
    EXPECT_NE(record.find("dial_controller_release\n"), std::string::npos) << record;
    // Compares the tail of the record, so nothing may be called after these two. The controllers
    // and items must therefore be released before them.
    EXPECT_EQ(record.substr(record.size() - std::string("dial_uninitialize\nwinrt_terminate\n").size()),
              "dial_uninitialize\nwinrt_terminate\n")
        << record;
    // Termination is refused while a wrapper lives, so a count above 0 here would go with a bridge
    // that is still loaded.
    EXPECT_EQ(GetLiveDialObjectCount(), 0);
    EXPECT_FALSE(IsWindowsRuntimeBridgeLoaded());
    EXPECT_EQ(bridge_->Live(0) + bridge_->Live(1) + bridge_->Live(2), 0);
}
