// The login bar's sign-in state against the loopback web service: the first refresh of a run asks
// nothing, later ones refresh the token, fetch the points and the storage use and store it in
// "Config.sqlite"; a failed point request shows the signed-out row; with the module switch off nothing
// is fetched; the prefetched summary is shown without a request. The point request itself: its header,
// its cache and its failures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <map>
#include <string>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/db/ZTDBSourceRegistration.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "hub/services/RDHubPictures.h"
#include "framework/net/tests/ServiceTest.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "hub/mainwindow/RDCloudBarView.h"
#include "framework/app/ZTEventSender.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/mainwindow/RDBadgeButtons.h"
#include "hub/mainwindow/RDLoginArea.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "hub/services/RDContentRequests.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDLoginState.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDUserFolders.h"
#include "testkit/SqliteTool.h"
#include "win32compat/kernel/Clock.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
using nettest::Json;
using nettest::U;
using nettest::Z;

namespace {

int32_t English() { return 3; }

const char* const kTokenReply = R"({"auth_token": "tok-2", "expires_in": 3600, "account_info":
    {"quil_user_id": 42, "orn_user_id": 7, "quil_user_handle": "hana"}})";

class LoginAreaService : public ServiceTest {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        InstallPlatformServices();
        ServiceTest::SetUp();
        SetResourceLanguage(&English);
        InstallResourceServices();
        InstallHubStrings(1);
        CreateNamedStrings();
        RegisterDatabaseSources();
        CreatePreferenceManager();
        preferences_ = testkit::CurrentPrefix() + "/prefs";
        mkdir(preferences_.c_str(), 0700);
        SetNamedString(PreferenceFolderId, nettest::WinPath(preferences_));
        ResetLoginStateForTesting();
        ResetPointBalanceCache();
    }
    void TearDown() override {
        area_.reset();
        if (controller_) controller_->SetModel(nullptr);
        controller_.reset();
        model_.reset();
        ResetLoginStateForTesting();
        ResetPointBalanceCache();
        DestroyPreferenceManager();
        ReleaseDatabaseRegistries();
        SetResourceLanguage(nullptr);
        ServiceTest::TearDown();
    }

    // The framework's addresses on the server and a hub package with the switch and the point address.
    void InstallHubStrings(int32_t moduleSwitch) {
        InstallAddresses(testkit::LoopbackServer::kHttps);
        const std::string target = testkit::CurrentPrefix() + "/resource",
                          source = testkit::CurrentPrefix() + "/hub-src";
        mkdir(source.c_str(), 0700);
        mkdir((source + "/common").c_str(), 0700);
        mkdir((source + "/other").c_str(), 0700);
        nettest::WriteFile(source + "/package.txt", std::string("module ") + "5E2A9C47-1B83-4D6F-9A20-C7E4B38F15D2\n");
        nettest::WriteFile(source + "/common/strings.txt", "0x200001 = " + std::to_string(moduleSwitch) +
                                                               "\n0x220015 = %s/%s/getPoint.xml\n"
                                                               "0x190003 = Sign in\n0x210008 = 96\n");
        nettest::WriteFile(source + "/other/strings.txt", "\n");
        const char* bin = std::getenv("QV_TEST_BIN_DIR");
        ASSERT_TRUE(bin);
        ASSERT_TRUE(testkit::RunProgram({std::string(bin) + "/respack", source, target}));
        DestroyResourceManager();
        ZTResourceManager::Create(nettest::WinPath(target));
    }

    // Routes of a signed-in user: token, service base, points and storage.
    void SignedInRoutes(const std::string& pointsReply = "{\"xml\": " +
                                                         Json("<?xml version=\"1.0\"?><r errno=\"0\"><gold>120</gold>"
                                                              "<gp>3400</gp></r>") +
                                                         "}") {
        server_->SetRoutes(
            "{\"/token\": {\"responses\": [{\"json\": " + Json(kTokenReply) + "}]}, \"/base/ja.xml\": {\"responses\": "
            "[{\"xml\": " + Json("<?xml version=\"1.0\"?><base><url>" + Url("/svc") + "</url></base>") +
            "}]}, \"/svc/ja/getPoint.xml\": {\"responses\": [" + pointsReply + "]}, \"/api/storage\": "
            "{\"responses\": [{\"xml\": " +
            Json("<?xml version=\"1.0\"?><r errno=\"0\"><maxCapacity>2147483648</maxCapacity>"
                 "<useCapacity>42949673</useCapacity></r>") + "}]}}");
        SetAuthToken(Z("tok-1"));
        ResetAuthTokenTime();
    }

    void MakeArea() {
        model_ = CreateLoginAreaModel();
        controller_ = CreateLoginAreaController();
        controller_->SetModel(model_);
        area_ = controller_->GetView();
        area_->SetFrame(SRect{0, 0, 1200, 36});
    }

    // What the store wrote back: the managed copies are saved when their manager ends.
    std::string Stored(const char* key) {
        DestroyPreferenceManager();
        CreatePreferenceManager();
        return testkit::Sqlite3(preferences_ + "/Config.sqlite",
                                std::string("SELECT \"") + key + "\" FROM \"Cloud\";\n");
    }

    bool SignedInShown() const {
        return controller_->GetSignedInRow().row->IsVisible() && !controller_->GetSignedOutRow().row->IsVisible();
    }
    std::string Title(const std::shared_ptr<ZTPushButton>& b) const { return b ? U(b->GetTitle()) : "none"; }

    std::string preferences_;
    std::shared_ptr<RDLoginAreaModel> model_;
    std::shared_ptr<RDLoginAreaController> controller_;
    std::shared_ptr<ZTView> area_;
};

TEST_F(LoginAreaService, TheFirstRefreshAsksNothingAndTheNextSignsInWithPointsAndStorage) {
    SignedInRoutes();
    MakeArea();
    EXPECT_EQ(model_->signedIn, 0);
    EXPECT_FALSE(SignedInShown());
    EXPECT_TRUE(server_->Captures().empty()) << "the first refresh of the run makes no request";

    controller_->Refresh(0);
    EXPECT_EQ(model_->signedIn, 1);
    EXPECT_TRUE(SignedInShown());
    const SLoginAreaRow& in = controller_->GetSignedInRow();
    EXPECT_EQ(Title(in.goldButton), "120");
    EXPECT_EQ(Title(in.gildoButton), "3400");
    EXPECT_EQ(Title(in.accountButton), "hana");
    ZTString tip;
    in.gildoButton->GetToolTipText(tip);
    EXPECT_EQ(U(tip), "GILDO [3400]");
    in.accountButton->GetToolTipText(tip);
    EXPECT_EQ(U(tip), "Sign in [hana]");
    EXPECT_DOUBLE_EQ(in.cloudBar->GetCapacity(), 2.0);
    EXPECT_DOUBLE_EQ(controller_->GetSignedOutRow().cloudBar->GetUsed(), 42949673.0 / 1073741824.0);
    EXPECT_EQ(Stored("MaxCapacity"), "2147483648\n");
    EXPECT_EQ(Stored("UseCapacity"), "42949673\n");
    // The point request: a POST with the refreshed token.
    const auto points = CapturesOf("/svc/ja/getPoint.xml");
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].method, "POST");
    EXPECT_EQ(points[0].Header("X-QUIL-AUTH-TOKEN"), "tok-2");
}

TEST_F(LoginAreaService, AFailedPointRequestShowsTheSignedOutRowThoughTheTokenIsValid) {
    SignedInRoutes("{\"status\": 500}");
    MakeArea();
    controller_->Refresh(0);
    EXPECT_EQ(CapturesOf("/token").size(), 1u);
    EXPECT_EQ(CapturesOf("/svc/ja/getPoint.xml").size(), 1u);
    EXPECT_EQ(model_->signedIn, 0);
    EXPECT_FALSE(SignedInShown());
    EXPECT_TRUE(CapturesOf("/api/storage").empty());
}

TEST_F(LoginAreaService, WithTheModuleSwitchOffNothingIsFetchedAndTheStoredValuesAreEmptied) {
    InstallHubStrings(0);
    SignedInRoutes();
    MakeArea();
    const SLoginAreaRow& in = controller_->GetSignedInRow();
    EXPECT_EQ(in.goldButton, nullptr);
    EXPECT_EQ(in.gildoButton, nullptr);
    EXPECT_EQ(in.cloudBar, nullptr);
    EXPECT_EQ(in.documentTab, nullptr);
    // The content tab stands 14 after the home button.
    EXPECT_EQ(in.contentTab->GetFrame().left, in.homeButton->GetFrame().right + ScaleX(14));
    controller_->Refresh(0);
    EXPECT_EQ(model_->signedIn, 1);
    EXPECT_TRUE(SignedInShown());
    EXPECT_TRUE(CapturesOf("/svc/ja/getPoint.xml").empty());
    EXPECT_TRUE(CapturesOf("/api/storage").empty());
    EXPECT_EQ(Stored("MaxCapacity"), "\n");
    EXPECT_EQ(Stored("UseCapacity"), "\n");
}

TEST_F(LoginAreaService, ThePrefetchedSummaryIsShownWithoutARequest) {
    server_->SetRoutes("{}");
    MakeArea();
    SetPrefetchedLoginState(SPrefetchedLoginState{1, Z("5"), Z("77"), Z("kei"), Z("10737418240"), Z("1073741824")});
    controller_->Refresh(1);
    EXPECT_TRUE(SignedInShown());
    const SLoginAreaRow& in = controller_->GetSignedInRow();
    EXPECT_EQ(Title(in.gildoButton), "77");
    EXPECT_EQ(Title(in.goldButton), "5");
    EXPECT_EQ(Title(in.accountButton), "kei");
    EXPECT_DOUBLE_EQ(in.cloudBar->GetCapacity(), 10.0);
    EXPECT_EQ(Stored("MaxCapacity"), "10737418240\n");
    EXPECT_TRUE(server_->Captures().empty());
    // A summary that says signed out shows the signed-out row.
    SetPrefetchedLoginState(SPrefetchedLoginState{0, Z(""), Z(""), Z(""), Z(""), Z("")});
    controller_->Refresh(1);
    EXPECT_FALSE(SignedInShown());
}

TEST_F(LoginAreaService, TheUserPictureIsTheThumbnailScaledIntoASquareOrThePlainPicture) {
    server_->SetRoutes("{}");
    const std::string cache = testkit::CurrentPrefix() + "/cache";
    mkdir(cache.c_str(), 0700);
    SetNamedString(CacheFolderId, nettest::WinPath(cache));
    ZTString path;
    GetUserThumbnailPath(path);
    ASSERT_EQ(U(path).substr(U(path).size() - 18), "\\quilUserThumb.jpg");
    // A wide red picture.
    auto picture = ZTVOffscreen::Create();
    picture->InitColor(40, 20, 1);
    {
        ZTVOffscreenGraphicContext gc;
        gc.SetTarget(picture);
        gc.SetClipRect(SRect{0, 0, 40, 20});
        gc.FillRect(0, 0, 40, 20, ZTRGBColor(uint8_t(220), uint8_t(20), uint8_t(20)), ZTChannel(uint8_t(255)));
    }
    ASSERT_TRUE(WriteImageFile(path, picture, 33, 1, 72.0, false));
    MakeArea();
    auto refresh = [&] {
        SetPrefetchedLoginState(SPrefetchedLoginState{1, Z("5"), Z("77"), Z("kei"), Z(""), Z("")});
        controller_->Refresh(1);
        EXPECT_TRUE(SignedInShown());
        return controller_->GetSignedInRow().accountButton->GetPicture();
    };
    const int32_t side = ScaleY(30) - ScaleY(8);
    const ZTPiece shown = refresh();
    ASSERT_EQ(shown.GetWidth(), side);
    ASSERT_EQ(shown.GetHeight(), side);
    const auto centre = imagetest::ReadPixel(*shown.GetImage(), side / 2, side / 2);
    // Alpha, then the colour channels; the red one of them well above the other two.
    ASSERT_GE(centre.size(), 4u);
    std::vector<uint32_t> colour(centre.begin() + 1, centre.end());
    std::sort(colour.begin(), colour.end());
    EXPECT_GT(colour.back(), 180u) << "red, as written (through the JPEG codec)";
    EXPECT_LT(colour[colour.size() - 2], 70u);
    // Not a picture, or no file: the package's plain user picture.
    ZTPiece plain;
    GetHubPicture(plain, 0xB000B);
    nettest::WriteFile((cache + "/quilUserThumb.jpg"), "not a picture");
    EXPECT_EQ(refresh().GetImage(), plain.GetImage());
    std::remove((cache + "/quilUserThumb.jpg").c_str());
    EXPECT_EQ(refresh().GetImage(), plain.GetImage());
}

TEST_F(LoginAreaService, JobEventsReachTheBarAndACloudJobsEndFetchesTheStorageAgain) {
    SignedInRoutes();
    auto main = CreateMainViewController();
    auto view = main->GetView();
    view->SetFrame(SRect{0, 0, 1200, 700});
    const auto login = main->GetLoginAreaController();
    ASSERT_TRUE(login && main->GetInfoAreaController());
    // The job management controller's progress carries the job count to both job list buttons (here
    // without catalogs the information area has no job controller: the event goes to the handler).
    ZTEvent progress(JobProgressEvent);
    progress.GetParameters().SetIntValue(JobCountKey, 250);
    EXPECT_EQ(main->HandleAreaEvent(progress), 0u);
    EXPECT_EQ(login->GetJobCount(), 250);
    EXPECT_EQ(login->GetSignedOutRow().jobListButton->GetCount(), 99);
    EXPECT_EQ(login->GetSignedInRow().jobListButton->GetCount(), 99);
    // The job list's events are relayed with their four values; states 4 and 5 ask for the storage again.
    std::vector<std::string> relayed;
    auto listen = main->GetEventSender().ConnectKind(
        [&](ZTEvent& e) -> uint32_t {
            ZTString text;
            int32_t a = -1, b = -1, state = -1;
            e.GetParameters().GetStringValue(JobTextKey, text);
            e.GetParameters().GetIntValue(JobValue1Key, a);
            e.GetParameters().GetIntValue(JobValue2Key, b);
            e.GetParameters().GetIntValue(JobStateKey, state);
            relayed.push_back(U(text) + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(state));
            return 0;
        },
        JobListEvent);
    auto send = [&](int32_t state) {
        ZTEvent list(JobListEvent);
        list.GetParameters().SetStringValue(JobTextKey, Z("upload"));
        list.GetParameters().SetIntValue(JobValue1Key, 7);
        list.GetParameters().SetIntValue(JobValue2Key, 8);
        list.GetParameters().SetIntValue(JobStateKey, state);
        main->GetInfoAreaController()->GetEventSender().Send(list);
    };
    send(3);
    EXPECT_TRUE(CapturesOf("/api/storage").empty()) << "state 3 leaves the storage alone";
    send(4);
    EXPECT_EQ(CapturesOf("/api/storage").size(), 1u);
    send(5);
    EXPECT_EQ(CapturesOf("/api/storage").size(), 2u);
    EXPECT_DOUBLE_EQ(login->GetSignedOutRow().cloudBar->GetCapacity(), 2.0);
    EXPECT_EQ(relayed, (std::vector<std::string>{"upload 7 8 3", "upload 7 8 4", "upload 7 8 5"}));
    listen.disconnect();
    view.reset();
    main.reset();
}

TEST_F(LoginAreaService, PointBalancesAreKeptTenSecondsAndAFailureForgetsThem) {
    SignedInRoutes();
    ZTString gold, gildo;
    ASSERT_EQ(RequestPointBalances(gold, gildo, Z("tok-9")), 1);
    EXPECT_EQ(U(gold), "120");
    EXPECT_EQ(U(gildo), "3400");
    w32c::clock::Advance(9999);
    ASSERT_EQ(RequestPointBalances(gold, gildo, Z("tok-9")), 1);
    EXPECT_EQ(CapturesOf("/svc/ja/getPoint.xml").size(), 1u) << "kept";
    w32c::clock::Advance(1);
    server_->SetRoutes("{\"/base/ja.xml\": {\"responses\": [{\"status\": 404}]}, \"/svc/ja/getPoint.xml\": "
                       "{\"responses\": [{\"status\": 503}]}}");
    EXPECT_EQ(RequestPointBalances(gold, gildo, Z("tok-9")), 0);
    EXPECT_EQ(U(gold), "0");
    EXPECT_EQ(U(gildo), "0");
    // Offline: nothing is sent.
    const size_t before = server_->Captures().size();
    SetOffline(1);
    EXPECT_EQ(RequestPointBalances(gold, gildo, Z("tok-9")), 0);
    SetOffline(0);
    EXPECT_EQ(server_->Captures().size(), before);
    // Without a token the header says "none".
    SignedInRoutes();
    ResetPointBalanceCache();
    ASSERT_EQ(RequestPointBalances(gold, gildo, ZTString()), 1);
    EXPECT_EQ(CapturesOf("/svc/ja/getPoint.xml").back().Header("X-QUIL-AUTH-TOKEN"), "none");
}

} // namespace
