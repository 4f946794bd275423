// The periodic refresh of the interval configuration against the loopback service: the checks whose
// interval changed are restarted with it, the update check after one more fetch.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/app/ZTTimer.h"
#include "framework/net/tests/ServiceTest.h"
#include "hub/app/RDApplication.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"
#include "hub/tests/HubTestKit.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace {

std::string Xml(const std::string& body) { return nettest::Json("<?xml version=\"1.0\"?>" + body); }

class IntervalRefresh : public ServiceTest {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        SetResourceLanguage(&hubtest::EnglishTexts);
        InstallResourceServices();
        ServiceTest::SetUp();
        // The hub's own package beside the framework strings the service test made, its risk list on the
        // loopback service too.
        ASSERT_TRUE(hubtest::PackHubWithRiskAddress(Url("/svc/%s/risks.xml"), testkit::CurrentPrefix() + "/resource"));
        CreateTimerList();
        application = new RDApplication(nullptr);
    }
    void TearDown() override {
        delete application;
        DestroyTimerList();
        ServiceTest::TearDown();
        SetResourceLanguage(nullptr);
    }
    static void Tick() {
        ZTEvent unused;
        OnTimerTick(unused);
    }
    RDApplication* application = nullptr;
};

TEST_F(IntervalRefresh, ChangedIntervalsRestartTheirChecksAndTheRefreshKeepsRunning) {
    const std::string base = Url("/svc");
    const std::string changed = Xml("<r errno=\"0\"><getRisk><interval>900</interval></getRisk>"
                                    "<getUpdates><interval>1800</interval></getUpdates></r>");
    server_->SetRoutes("{\"/base/ja.xml\": {\"responses\": [{\"xml\": " + Xml("<base><url>" + base + "</url></base>") +
                       "}]}, \"/svc/ja/risks.xml\": {\"responses\": [{\"xml\": " + Xml("<r errno=\"0\"/>") +
                       "}]}, \"/svc/ja/getInterval.xml\": {\"responses\": [{\"xml\": " + changed + "}, {\"xml\": " +
                       changed + "}, {\"xml\": " + changed + "}]}}");
    ASSERT_TRUE(IsModuleSwitchOn());
    application->StartConfigRefreshTimer();
    application->StartRiskCheckTimer(3600);
    application->StartUpdateCheckTimer(3600);
    application->StartNotificationTimer(300);
    EXPECT_EQ(application->GetTimerKeys(), std::vector<uintptr_t>({1004, 1003, 1002, 1005}));

    w32c::clock::Advance(600000);
    Tick();
    // The risk check, then the update check restarted; the notification interval is fixed.
    EXPECT_EQ(application->GetTimerKeys(), std::vector<uintptr_t>({1004, 1005, 1003, 1002}));
    EXPECT_EQ(CapturesOf("/svc/ja/getInterval.xml").size(), 2u);

    // Nothing changes at the next refresh: one fetch, the same timers.
    w32c::clock::Advance(600000);
    Tick();
    EXPECT_EQ(application->GetTimerKeys(), std::vector<uintptr_t>({1004, 1005, 1003, 1002}));
    EXPECT_EQ(CapturesOf("/svc/ja/getInterval.xml").size(), 3u);
}

} // namespace
