// The application object in process: its keyed timers on the test clock, the power resume, the quit
// request, the replay of notification markers on activation, and the launch notice's three seconds.
#include <gtest/gtest.h>

#include "framework/app/ZTApplicationQuitEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTApplicationStateEventParameter.h"
#include "framework/app/ZTPowerEventParameter.h"
#include "framework/app/ZTTimer.h"
#include "framework/document/items/ZTFilePlugInManager.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/gl/ZT3DCOpenGLRenderingManager.h"
#include "framework/gl/ZTOpenGLSharedResource.h"
#include "framework/library/material/ZTMaterialParameterFactory.h"
#include "framework/settings/ZTNotificationMarkers.h"
#include "framework/ui/tests/WindowTestKit.h"
#include "hub/app/RDApplication.h"
#include "hub/services/RDAppLaunch.h"
#include "hub/tests/HubTestKit.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace {

// Each test gets a fresh application whose timers run on the test clock: Advance moves the time
// and Tick then delivers what has come due, so nothing here waits in real time. TearDown takes
// things down in the reverse order of SetUp, the application before the timer list it was created
// after.
class ApplicationObject : public hubtest::HubServices {
protected:
    void SetUp() override {
        HubServices::SetUp();
        w32c::clock::EnableTestClock();
        CreateTimerList();
        application = new RDApplication(nullptr);
    }
    void TearDown() override {
        // May be null here: a test that ends the application itself sets the pointer to null, and
        // deleting null does nothing.
        delete application;
        DestroyTimerList();
        w32c::clock::DisableTestClock();
        HubServices::TearDown();
    }
    // Calls the timer handler directly with an empty event, so that a test decides at which clock
    // value due entries are looked at.
    static void Tick() {
        ZTEvent unused;
        OnTimerTick(unused);
    }
    uint32_t Send(uint32_t kind) {
        ZTEvent event(kind);
        return application->GetEventSender().Send(event);
    }

    RDApplication* application = nullptr;
};

TEST_F(ApplicationObject, KeyedTimersRestartAndTheQuitRequestStopsThem) {
    application->StartUpdateCheckTimer(3600);
    application->StartRiskCheckTimer(3600);
    application->StartConfigRefreshTimer();
    application->StartNotificationTimer(300);
    application->StartUpdateCheckTimer(60);  // restarted with the new interval: still one entry
    EXPECT_EQ(application->GetTimerKeys(), std::vector<uintptr_t>({1002, 1003, 1004, 1005}));

    // The power resume starts 1001, which stops itself when it fires after ten seconds.
    ZTPowerEventParameter resume(PowerChangeEvent);
    ZTEvent power;
    resume.WriteTo(power);
    EXPECT_EQ(application->GetEventSender().Send(power), 1u);
    // Keys are listed in the order they were added, not by number: 1001 is the smallest, yet it
    // stands last.
    EXPECT_EQ(application->GetTimerKeys().back(), 1001u);
    // The two steps pin the limit to the millisecond: at 9999 all five entries are still there, at
    // 10000 the resume's own entry is gone and the other four stay.
    w32c::clock::Advance(9999);
    Tick();
    EXPECT_EQ(application->GetTimerKeys().size(), 5u);
    w32c::clock::Advance(1);
    Tick();
    EXPECT_EQ(application->GetTimerKeys(), std::vector<uintptr_t>({1002, 1003, 1004, 1005}));

    // An accepted quit request stops 1002 to 1005 and lets the rendering manager go; it is not refused
    // without areas that object.
    ASSERT_EQ(InstallRenderingManager(ZT3DCOpenGLRenderingManager::Create()), 1);
    // Question and answer travel in the same event: the permission is written as 1, whoever
    // objects changes it there, and the sender reads it back from the event after Send has
    // returned.
    ZTApplicationQuitEventParameter ask(QuitRequestEvent);
    ask.SetPermission(1);
    ZTEvent quit;
    ask.WriteTo(quit);
    application->GetEventSender().Send(quit);
    EXPECT_EQ(ZTApplicationQuitEventParameter(quit).GetPermission(), 1);
    EXPECT_TRUE(application->GetTimerKeys().empty());
    EXPECT_EQ(ShowStartPageFlag, 0);
    EXPECT_FALSE(GetRenderingManager());
}

TEST_F(ApplicationObject, ItsEndRemovesTheDrawingResourcesStartUpMade) {
    ZTOpenGLSharedResource::Create();
    ASSERT_EQ(InstallRenderingManager(ZT3DCOpenGLRenderingManager::Create()), 1);
    ZTProjectParameterManager::CreateGlobal();
    RegisterCommonParameterFactory(0);
    ZTTemporaryVector::CreateGlobal();
    CreateImageProjectParameterManager();
    // A folder that does not exist: the manager scans what it is given.
    CreateFilePlugInManager(ZTString("Z:\\no-plug-in-folder"), ZTString());
    CreateMaterialParameterManager();
    // Deleted here and not in TearDown, because the checks below need the state right after the
    // destructor. The pointer must become null at once, or TearDown would delete the object a
    // second time.
    delete application;
    application = nullptr;
    EXPECT_FALSE(GetRenderingManager());
    EXPECT_FALSE(ZTProjectParameterManager::GetGlobal());
    EXPECT_FALSE(ZTTemporaryVector::Exists());
    EXPECT_FALSE(GetImageProjectParameterManager());
    EXPECT_FALSE(GetFilePlugInManager());
    EXPECT_FALSE(HasMaterialParameterManager());
    // The getter throws when the shared resource is gone, so its absence shows as an exception and
    // not as a null result like the managers above.
    EXPECT_THROW(ZTOpenGLSharedResource::GetSharedGraphicContext(), ZTException);
}

TEST_F(ApplicationObject, ActivationConsumesTheMarkersOnce) {
    ZTString temp;
    GetSpecialFolderPath(temp, kSpecialFolderTemporary);
    CreateFolderTree(temp);
    // The material message comes twice: the repeat is taken like the first and returns 1, and a
    // single activation still clears everything.
    for (const char* message : {"RefreshMaterialMessage", "RefreshFolderTagMessage", "RefreshMaterialMessage"})
        EXPECT_EQ(OnNotificationMessage(ZTString(message)), 1u);
    ZTString marker = temp;
    // A marker's file name is the prefix "RD" followed by the message without its "Message"
    // ending, so "RefreshMaterialMessage" leaves "RDRefreshMaterial".
    AppendPath(marker, ZTString("RDRefreshMaterial"));
    EXPECT_TRUE(PathExists(marker));
    ZTApplicationStateEventParameter state(ApplicationStateEvent);
    state.SetActive(0);
    ZTEvent inactive;
    state.WriteTo(inactive);
    application->GetEventSender().Send(inactive);
    EXPECT_TRUE(PathExists(marker));  // only becoming active replays
    state.SetActive(1);
    ZTEvent active;
    state.WriteTo(active);
    application->GetEventSender().Send(active);
    EXPECT_FALSE(PathExists(marker));
    // Zero means that no marker with this prefix is left, which also covers the folder tag marker
    // that has no file check of its own.
    EXPECT_EQ(ConsumeNotificationMarkers(ZTString("RD")), 0u);
}

// The notice needs a window, resources and the timer list but no application object, so this
// fixture stands on WindowTest. The notice is destroyed first in TearDown, while the timer list
// and the resource manager still exist.
class LaunchNotice : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        SetResourceLanguage(&hubtest::EnglishTexts);
        InstallResourceServices();
        ZTResourceManager::Create();
        CreateTimerList();
    }
    void TearDown() override {
        // Also runs after the test has destroyed the notice itself, so it has to accept that there
        // is none.
        DestroyLaunchNotice();
        DestroyTimerList();
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
        WindowTest::TearDown();
    }
    static void Tick() {
        ZTEvent unused;
        OnTimerTick(unused);
    }
};

TEST_F(LaunchNotice, ShowsForThreeSecondsFromTheFirstLaunch) {
    ShowLaunchNotice();  // before it exists: nothing
    CreateLaunchNotice();
    RDAppLaunch* notice = GetLaunchNotice();
    ASSERT_NE(notice, nullptr);
    notice->Show();
    Pump();
    ASSERT_TRUE(notice->IsShown());
    auto window = notice->GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsVisible());
    w32c::clock::Advance(1000);
    Tick();
    ShowLaunchNotice();  // a second launch a second later changes nothing
    EXPECT_EQ(notice->GetWindow(), window);
    // Counted from the first showing this is 1000 + 1999 = 2999 ms, and the next single
    // millisecond closes the notice. Had the second launch restarted the time, it would stay until
    // 4000 ms.
    w32c::clock::Advance(1999);
    Tick();
    EXPECT_TRUE(notice->IsShown());
    w32c::clock::Advance(1);
    Tick();
    Pump();
    EXPECT_FALSE(notice->IsShown());
    EXPECT_EQ(notice->GetWindow(), nullptr);
    // Right after, a launch shows it again for a full three seconds.
    ShowLaunchNotice();
    EXPECT_TRUE(notice->IsShown());
    w32c::clock::Advance(2999);
    Tick();
    EXPECT_TRUE(notice->IsShown());
    w32c::clock::Advance(1);
    // No Pump is needed before the check: the notice stops counting as shown within the tick
    // itself.
    Tick();
    EXPECT_FALSE(notice->IsShown());
    DestroyLaunchNotice();
    ShowLaunchNotice();  // after it is gone: nothing
    EXPECT_EQ(GetLaunchNotice(), nullptr);
}

} // namespace
