// Links and command files handed to the hub: what each is understood as, what runs at once, what waits
// for the end of start-up, and what is refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "framework/app/ZTApplicationQuitEventParameter.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTModalMode.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTTimer.h"
#include "framework/net/SignInState.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTQUILInterProcessDocumentCommandParameter.h"
#include "hub/app/RDApplication.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/tests/BrowserTestKit.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/RecordingOpener.h"
#include "testkit/ScriptedModal.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
using browsertest::U;
using browsertest::Z;

namespace {

class ExternalRequests : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        InstallPlatformServices();
        SetResourceLanguage(+[]() -> int32_t { return 3; });
        auto strings = browsertest::TestHubStrings();
        strings[0x220031] = "https://www.quilvane.invalid/print/guide";
        browsertest::InstallPackages({}, strings);
        CreateNamedStrings();
        CreateApplicationGrayout();
        CreateTimerList();
        CreateEventPool();
        SetOffline(1);
        SetCommandFolder(ZTString("QuilvaneCommand"), ZTString("VANDREL"));
        GetNamedString(CommandFolderIdentifier.Get(), folder_);
        CreateFolderTree(folder_);
        application_ = std::make_unique<RDApplication>(nullptr);
        controller_ = CreateMainViewController();
        application_->SetMainViewController(controller_);
        ShowStartPageFlag = 1;
    }
    void TearDown() override {
        application_.reset();
        controller_.reset();
        ShowStartPageFlag = 1;
        DestroyApplicationGrayout();
        SetOffline(0);
        DestroyEventPool();
        DestroyTimerList();
        DestroyAppRegistry();
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
    }
    // A command file of the family in the command folder (or at the given path).
    ZTString Command(const std::string& commandText, const std::string& syncText = "", const std::string& name = "c.qvlcommand") {
        ZTString path = folder_;
        AppendPath(path, Z(name));
        ZTQUILInterProcessDocumentCommandParameter command;
        if (!commandText.empty()) command.SetCommandText(Z(commandText));
        if (!syncText.empty()) command.SetSyncText(Z(syncText));
        EXPECT_TRUE(command.WriteFile(path));
        return path;
    }
    std::vector<std::string> Requests() const {
        std::vector<std::string> out;
        for (const auto& r : controller_->GetHandedRequests()) out.push_back(U(r));
        return out;
    }
    std::string Pending(int i) const { return U(application_->GetPendingRequest(i)); }
    // Start-up ended, on the test clock, with a fresh controller.
    void StartedOnTheTestClock() {
        w32c::clock::EnableTestClock();
        ZTEvent done;
        application_->FinishStartup(done);
        controller_ = CreateMainViewController();
        application_->SetMainViewController(controller_);
    }
    // One turn of the timers, on the test clock.
    static void Tick() {
        ZTEvent unused;
        OnTimerTick(unused);
    }

    ZTString folder_;
    std::unique_ptr<RDApplication> application_;
    std::shared_ptr<RDMainViewController> controller_;
};

TEST_F(ExternalRequests, LinksAreReadByTheirPathPart) {
    // The addresses for the system's browser reach a recording opener, not this desktop's.
    hubtest::RecordingOpener opener;
    const struct {
        const char* link;
        int32_t result;
        const char* kind;
        const char* jump;
        std::vector<std::string> requests;
    } cases[] = {
        {"quilvanes://host.invalid/assets/page.html", 1, "jumpurl", "https://host.invalid/page.html", {}},
        {"quilvane://host.invalid/quil_zel/x", 1, "jumpurl", "https://host.invalid/quil_zel/x", {}},
        {"quilvane://h/materialdownload/12,0b7c2e90-5d41-4f3a-9c68-21e4a7b5d013/34,0B7C2E90-5D41-4F3A-9C68-21E4A7B5D014", 1,
         "materialdownload", "",
         {"StartMaterialDownload(12,0b7c2e90-5d41-4f3a-9c68-21e4a7b5d013)",
          "StartMaterialDownload(34,0B7C2E90-5D41-4F3A-9C68-21E4A7B5D014)"}},
        {"quilvane://h/materialdownload/12,0b7c2e90-5d41-4f3a-9c68-21e4a7b5d013/b", 0, "materialdownload", "",
         {"StartMaterialDownload(12,0b7c2e90-5d41-4f3a-9c68-21e4a7b5d013)"}},
        {"quilvane://h/materialdownload/x1,0b7c2e90-5d41-4f3a-9c68-21e4a7b5d013", 0, "materialdownload", "", {}},
        {"quilvane://h/materialdownload/1,../../etc", 0, "materialdownload", "", {}},
        {"quilvane://h/materialuploadlist/", 1, "materialuploadlist", "", {"ShowMaterialUploadList()"}},
        {"quilvane://h/other", 1, "", "", {}},
    };
    for (const auto& c : cases) {
        // At start a jump or the upload list waits for the end of start-up: the pending request holds it.
        const std::string kind = c.kind;
        const bool waits = kind == "jumpurl" || kind == "materialuploadlist";
        controller_ = CreateMainViewController();
        application_->SetMainViewController(controller_);
        EXPECT_EQ(application_->OpenUrlOrCommandFile(Z(c.link), 1), c.result) << c.link;
        if (waits || kind.empty()) {
            EXPECT_EQ(Pending(0), "quilvane:") << c.link;
            EXPECT_EQ(Pending(1), c.kind) << c.link;
            EXPECT_EQ(Pending(5), c.jump) << c.link;
        }
        // Later it is carried out at once and no longer pending.
        controller_ = CreateMainViewController();
        application_->SetMainViewController(controller_);
        EXPECT_EQ(application_->OpenUrlOrCommandFile(Z(c.link), 0), c.result) << c.link;
        EXPECT_EQ(Pending(0), kind.empty() ? "quilvane:" : "") << c.link;
        EXPECT_EQ(Requests(), c.requests) << c.link;
    }
    EXPECT_EQ(opener.Wait(2), (std::vector<std::string>{"https://host.invalid/page.html", "https://host.invalid/quil_zel/x"}))
        << "each jump to a host the area does not show goes to the browser, once it is carried out";
    // A link may carry only a few parts: one of many is no request of ours and asks for nothing.
    std::string many = "quilvane://h/materialdownload";
    for (int i = 0; i < 17; ++i) many += "/" + std::to_string(10 + i) + ",0b7c2e90-5d41-4f3a-9c68-21e4a7b5d0" + std::to_string(10 + i);
    std::string sixteen = many.substr(0, many.rfind('/'));
    for (const auto& [link, result, parts] : {std::tuple{sixteen, 1, size_t(16)}, std::tuple{many, 0, size_t(0)}}) {
        controller_ = CreateMainViewController();
        application_->SetMainViewController(controller_);
        EXPECT_EQ(application_->OpenUrlOrCommandFile(Z(link), 0), result) << link;
        EXPECT_EQ(Requests().size(), parts) << link;
    }
    // The scheme must start the text: anything else is a command file, which this is not.
    EXPECT_EQ(application_->OpenUrlOrCommandFile(Z("see quilvane://h/materialuploadlist/"), 0), 0);
}

TEST_F(ExternalRequests, JumpAddressesOpenInsideOnlyForAdmittedHttpsHosts) {
    hubtest::RecordingOpener opener;
    // The built-in token list admits this host; another https host and an http one go to the browser.
    EXPECT_EQ(application_->OpenUrlOrCommandFile(Z("quilvanes://ask.quilvane.invalid/assets/a.html"), 0), 1);
    EXPECT_EQ(Requests(), std::vector<std::string>{}) << "the information area gets it, not the list";
    EXPECT_EQ(application_->OpenUrlOrCommandFile(Z("quilvanes://other.invalid/quil_zel/b"), 0), 1);
    EXPECT_EQ(opener.Wait(1), std::vector<std::string>{"https://other.invalid/quil_zel/b"});
    EXPECT_EQ(ShowStartPageFlag, 0);
}

TEST_F(ExternalRequests, CommandFilesRunAtOnceOrAtTheEndOfStartUp) {
    const struct {
        std::string command, sync;
        int32_t result;
        std::string name;
        std::vector<std::string> now;
    } cases[] = {
        {"KindlePreviewTool", "", 1, "KindlePreviewTool", {"ShowKindlePreviewerSettings()"}},
        {"QUILMaterialOpen", "", 1, "QUILMaterialOpen", {"OpenMaterialStorePage()"}},
        {"PlugInStoreOpen", "", 1, "PlugInStoreOpen", {"OpenPlugInStore()"}},
        {"KindleOpen,doc1", "", 1, "KindleOpen", {"OpenKindleProject(doc1)"}},
        {"FanzineOpen,d", "", 1, "FanzineOpen", {"OpenFanzineProject(d)"}},
        {"EPUBOpen,d", "", 1, "EPUBOpen", {"OpenEpubProject(d)"}},
        {"PrintOpen,d", "", 1, "PrintOpen", {"OpenPrintProject(d)"}},
        {"PlugInNotFound,p", "", 1, "PlugInNotFound", {"ShowPlugInNotFound(p)"}},
        {"QUILMaterialDetailOpen,m7", "", 1, "QUILMaterialDetailOpen", {"OpenMaterialStorePage(m7)"}},
        {"PlugInError,p,e,d", "", 1, "PlugInError", {"ShowPlugInError(p,e,d)"}},
        {"KindleOpen", "", 0, "KindleOpen", {}},
        {"Unknown,x", "", 1, "Unknown", {}},
        {"", "CloudSyncUpload,t", 1, "CloudSyncUpload", {"StartCloudSyncUpload(t)"}},
        {"", "CloudSyncDownload,t,1", 1, "CloudSyncDownload", {"StartCloudSyncDownload(t,1)"}},
        {"", "CloudSyncDownload,t,1,z", 1, "CloudSyncDownload", {"StartCloudSyncDownload(t,0)"}},
        {"", "CloudSyncDownload", 0, "", {}},
    };
    for (const auto& c : cases) {
        controller_ = CreateMainViewController();
        application_->SetMainViewController(controller_);
        EXPECT_EQ(application_->OpenUrlOrCommandFile(Command(c.command, c.sync), 0), c.result) << c.command << c.sync;
        // Carried out at once, a request is no longer pending; one not carried out stays.
        if (!c.name.empty()) {
            EXPECT_EQ(Pending(0), c.now.empty() ? c.name : "") << c.command << c.sync;
        }
        EXPECT_EQ(Requests(), c.now) << c.command << c.sync;
    }
    // "PlugInError" with three fields has no third argument: the one before was carried out and forgotten.
    ASSERT_EQ(application_->OpenUrlOrCommandFile(Command("PlugInError,q,f"), 0), 1);
    EXPECT_EQ(Requests().back(), "ShowPlugInError(q,f,)");

    // While the hub shows a wait, a deferred command is kept but dropped; an upload still starts.
    controller_ = CreateMainViewController();
    application_->SetMainViewController(controller_);
    IncrementWaitCount();
    EXPECT_EQ(application_->OpenUrlOrCommandFile(Command("EPUBOpen,w"), 0), 1);
    EXPECT_EQ(application_->OpenUrlOrCommandFile(Command("", "CloudSyncUpload,u"), 0), 1);
    DecrementWaitCount();
    EXPECT_EQ(Requests(), std::vector<std::string>{"StartCloudSyncUpload(u)"});

    // At start only what runs at once runs; the rest waits for the end of start-up.
    controller_ = CreateMainViewController();
    application_->SetMainViewController(controller_);
    ASSERT_EQ(application_->OpenUrlOrCommandFile(Command("KindleOpen,doc2"), 1), 1);
    EXPECT_TRUE(Requests().empty());
    ZTEvent done;
    application_->FinishStartup(done);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"StartCloudSync()", "OpenKindleProject(doc2)"}));
    ZTString read = folder_;
    AppendPath(read, ZTString("c.qvlcommand"));
    EXPECT_FALSE(PathExists(read)) << "the read command file is gone";
}

// Links and command files handed over before start-up ends, also while its notice is up, each wait for its
// end, which carries them all out in the order they came; after it, each is carried out at once.
TEST_F(ExternalRequests, EveryRequestHandedOverBeforeTheEndOfStartUpIsCarriedOutInOrder) {
    EXPECT_EQ(application_->TakeExternalRequest(Command("KindleOpen,a")), 1);
    // The start's notice goes up.
    IncrementWaitCount();
    EXPECT_EQ(application_->TakeExternalRequest(Z("quilvane://h/materialuploadlist/")), 1);
    EXPECT_EQ(application_->TakeExternalRequest(Command("FanzineOpen,b")), 1);
    EXPECT_EQ(application_->TakeExternalRequest(Command("", "CloudSyncDownload,t,1")), 1);
    EXPECT_EQ(application_->TakeExternalRequest(Command("EPUBOpen,c")), 1);
    DecrementWaitCount();
    EXPECT_TRUE(Requests().empty());
    ZTEvent done;
    application_->FinishStartup(done);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"StartCloudSyncDownload(t,1)", "StartCloudSync()", "OpenKindleProject(a)",
                                                    "ShowMaterialUploadList()", "OpenFanzineProject(b)", "OpenEpubProject(c)"}));
    EXPECT_EQ(application_->TakeExternalRequest(Command("PrintOpen,d")), 1);
    EXPECT_EQ(Requests().back(), "OpenPrintProject(d)") << "after start-up at once";
}

// A download handed over while the end of start-up carries out a kept request (here the alert of a jump
// no opener took, whose loop serves the hand-over) is started too, after the one before it.
TEST_F(ExternalRequests, ADownloadHandedOverWhileTheKeptRequestsRunIsStarted) {
    // An opener that is not there: the jump's alert comes up.
    setenv("QUILVANE_OPENER", (testkit::CurrentPrefix() + "/no-such-opener").c_str(), 1);
    auto strings = browsertest::TestHubStrings();
    strings[0x100DA] = "no opener";
    // The box's own texts (its title, its buttons) and the alert's.
    std::map<uint32_t, std::string> framework{{0x100DA, "no opener"}};
    for (uint32_t id = 0x60001; id <= 0x6000C; ++id) framework[id] = "t";
    browsertest::InstallPackages(framework, strings);
    CreateFrameworkTexts();
    Legacy::SPlatformApplication app;
    app.applicationId = ZTString(u"{5A3C1E27-6C84-4D0A-9B13-72E5A8C4F691}");
    Legacy::SetPlatformApplication(&app);
    CreateModalModeManager();
    ZTWindowRegistry::Create();
    hubwebviewtest::AlertBoxes boxes;
    testkit::ScriptedModal modal;
    EXPECT_EQ(application_->TakeExternalRequest(Command("URLOpen,https://other.invalid/x", "", "a.qvlcommand")), 1);
    modal.Then([&](Legacy::SPlatformWindow* record) {
        EXPECT_EQ(application_->TakeExternalRequest(Command("", "CloudSyncDownload,late,0", "b.qvlcommand")), 1);
        Legacy::EndModalLoop(record, intptr_t(OkCommand.Get()));
    });
    ZTEvent done;
    application_->FinishStartup(done);
    unsetenv("QUILVANE_OPENER");
    DestroyFrameworkTexts();
    ZTWindowRegistry::Destroy();
    SetCurrentModalMode(nullptr);
    DestroyModalModeManager();
    Legacy::SetPlatformApplication(nullptr);
    const auto seen = Requests();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "StartCloudSyncDownload(late,0)"), 1) << ::testing::PrintToString(seen);
}

// A hand-over that arrives while the hub is still starting is carried out at once, and only once: the end
// of start-up finds nothing pending.
TEST_F(ExternalRequests, AHandOverDuringStartUpRunsOnce) {
    // The addresses for the system's browser reach a recording opener, not this desktop's.
    hubtest::RecordingOpener opener;
    const struct {
        std::string command, sync;
        std::vector<std::string> once;
    } cases[] = {
        {"KindleOpen,doc3", "", {"OpenKindleProject(doc3)"}},
        {"QUILMaterialOpen", "", {"OpenMaterialStorePage()"}},
        {"URLOpen,https://www.quilvane.invalid/x", "", {}},
        {"", "CloudSyncDownload,t,1", {"StartCloudSyncDownload(t,1)"}},
        {"", "CloudSyncUpload,u", {"StartCloudSyncUpload(u)"}},
    };
    for (const auto& c : cases) {
        controller_ = CreateMainViewController();
        application_->SetMainViewController(controller_);
        ASSERT_EQ(application_->OpenUrlOrCommandFile(Command(c.command, c.sync), 0), 1) << c.command << c.sync;
        EXPECT_EQ(Requests(), c.once) << c.command << c.sync;
        EXPECT_EQ(Pending(0), "") << "carried out, so no longer pending: " << c.command << c.sync;
        ZTEvent done;
        application_->FinishStartup(done);
        std::vector<std::string> expected = c.once;
        expected.push_back("StartCloudSync()");
        std::vector<std::string> seen = Requests();
        std::sort(seen.begin(), seen.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected) << "one effect: " << c.command << c.sync;
    }
    EXPECT_EQ(opener.Wait(1), std::vector<std::string>{"https://www.quilvane.invalid/x"});
    // A link handed over as the hub starts.
    controller_ = CreateMainViewController();
    application_->SetMainViewController(controller_);
    ASSERT_EQ(application_->OpenUrlOrCommandFile(Z("quilvane://h/materialuploadlist/"), 0), 1);
    ZTEvent done;
    application_->FinishStartup(done);
    const auto seen = Requests();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "ShowMaterialUploadList()"), 1) << "the list opened once";
}

// While a long operation on the library serves the queue, what other programs hand over (a download link
// among it) waits, in the order it came, and is carried out through the queue once the last operation ended;
// what comes before then waits behind it. A hub that ends first never carries it out.
TEST_F(ExternalRequests, RequestsHandedOverDuringALibraryOperationWaitForItsEnd) {
    w32c::clock::EnableTestClock();
    const auto tick = Tick;
    ZTEvent done;
    application_->FinishStartup(done);
    const std::string download = "quilvane://h/materialdownload/12,0b7c2e90-5d41-4f3a-9c68-21e4a7b5d013";
    for (const bool ends : {false, true}) {
        controller_ = CreateMainViewController();
        application_->SetMainViewController(controller_);
        {
            const LibraryOperation restore;
            EXPECT_EQ(application_->TakeExternalRequest(Command("KindleOpen,a")), 1);
            EXPECT_EQ(application_->TakeExternalRequest(Z(download)), 1);
            {
                // The rebuild that follows a restore's swap runs inside it.
                const LibraryOperation rebuild;
            }
            EXPECT_EQ(application_->TakeExternalRequest(Command("", "CloudSyncUpload,u")), 1);
            EXPECT_EQ(application_->TakeExternalRequest(Z("quilvane://h/materialuploadlist/")), 1);
            tick();
            EXPECT_EQ(Requests(), std::vector<std::string>{}) << "carried out while the operation ran";
            // A close while the operation serves the queue quits there; the operation then stops.
            if (ends) {
                ZTEvent quit(QuitRequestEvent);
                application_->GetEventSender().Send(quit);
            }
        }
        EXPECT_EQ(Requests(), std::vector<std::string>{}) << "carried out inside the operation's end";
        EXPECT_EQ(application_->TakeExternalRequest(Command("FanzineOpen,b")), 1);
        tick();
        const std::vector<std::string> inOrder{"OpenKindleProject(a)",
                                               "StartMaterialDownload(12,0b7c2e90-5d41-4f3a-9c68-21e4a7b5d013)",
                                               "StartCloudSyncUpload(u)", "ShowMaterialUploadList()",
                                               "OpenFanzineProject(b)"};
        EXPECT_EQ(Requests(), ends ? std::vector<std::string>{} : inOrder) << (ends ? "the hub ended" : "");
    }
    w32c::clock::DisableTestClock();
}

// A kept request that fails as it is carried out does not hold back those behind it: they run on the
// queue's next turn, each once, in the order they came.
TEST_F(ExternalRequests, AKeptRequestThatFailsLeavesTheRestToTheQueuesNextTurn) {
    StartedOnTheTestClock();
    SetKeptRequestHookForTesting([](const ZTString& name) {
        if (name.GetView() == u"FanzineOpen") throw ZTException(1, __FILE__, __LINE__, "the request failed");
    });
    {
        const LibraryOperation restore;
        EXPECT_EQ(application_->TakeExternalRequest(Command("KindleOpen,a")), 1);
        EXPECT_EQ(application_->TakeExternalRequest(Command("FanzineOpen,b")), 1);
        EXPECT_EQ(application_->TakeExternalRequest(Command("EPUBOpen,c")), 1);
        EXPECT_EQ(application_->TakeExternalRequest(Command("PrintOpen,d")), 1);
    }
    EXPECT_THROW(Tick(), ZTException) << "the failure reaches the queue";
    EXPECT_EQ(Requests(), std::vector<std::string>{"OpenKindleProject(a)"});
    Tick();
    EXPECT_EQ(Requests(), (std::vector<std::string>{"OpenKindleProject(a)", "OpenEpubProject(c)", "OpenPrintProject(d)"}))
        << "the rest waited for something else to start them";
    Tick();
    EXPECT_EQ(Requests().size(), 3u) << "each once";
    SetKeptRequestHookForTesting(nullptr);
    w32c::clock::DisableTestClock();
}

// Requests kept while the hub started that fail as start-up ends carries them out (an early download, a
// request of the queue) still let start-up end: the rest run, those of the queue on its next turn, and a
// request handed over after them is carried out at once.
TEST_F(ExternalRequests, KeptRequestsThatFailAtTheEndOfStartUpLetStartUpEnd) {
    w32c::clock::EnableTestClock();
    controller_ = CreateMainViewController();
    application_->SetMainViewController(controller_);
    int downloads = 0;
    SetKeptRequestHookForTesting([&downloads](const ZTString& name) {
        if ((name.GetView() == u"CloudSyncDownload" && downloads++ == 0) || name.GetView() == u"FanzineOpen")
            throw ZTException(1, __FILE__, __LINE__, "the request failed");
    });
    EXPECT_EQ(application_->TakeExternalRequest(Command("", "CloudSyncDownload,t,1")), 1);
    EXPECT_EQ(application_->TakeExternalRequest(Command("", "CloudSyncDownload,v,0")), 1);
    EXPECT_EQ(application_->TakeExternalRequest(Command("FanzineOpen,b")), 1);
    EXPECT_EQ(application_->TakeExternalRequest(Command("EPUBOpen,c")), 1);
    ZTEvent done;
    EXPECT_THROW(application_->FinishStartup(done), ZTException) << "the failure reaches the start-up's caller";
    EXPECT_EQ(application_->IsStartupFinished(), 1);
    Tick();
    EXPECT_EQ(application_->TakeExternalRequest(Command("PrintOpen,d")), 1);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"StartCloudSync()", "StartCloudSyncDownload(v,0)", "OpenEpubProject(c)",
                                                    "OpenPrintProject(d)"}));
    SetKeptRequestHookForTesting(nullptr);
    w32c::clock::DisableTestClock();
}

// Once the operation has ended, what comes before the kept requests have run (a download or an upload among
// it) still waits behind them: none starts ahead of those handed over earlier.
TEST_F(ExternalRequests, RequestsAfterALibraryOperationsEndStayBehindTheKeptOnes) {
    StartedOnTheTestClock();
    {
        const LibraryOperation backup;
        EXPECT_EQ(application_->TakeExternalRequest(Command("KindleOpen,a")), 1);
    }
    EXPECT_EQ(application_->TakeExternalRequest(Z("quilvane://h/materialdownload/12,0b7c2e90-5d41-4f3a-9c68-21e4a7b5d013")), 1);
    EXPECT_EQ(application_->TakeExternalRequest(Command("", "CloudSyncUpload,u")), 1);
    EXPECT_EQ(Requests(), std::vector<std::string>{}) << "started ahead of the kept request";
    Tick();
    const std::vector<std::string> inOrder{"OpenKindleProject(a)",
                                           "StartMaterialDownload(12,0b7c2e90-5d41-4f3a-9c68-21e4a7b5d013)",
                                           "StartCloudSyncUpload(u)"};
    EXPECT_EQ(Requests(), inOrder);
    w32c::clock::DisableTestClock();
}

// The record of handed requests keeps the newest ones only: a hub that runs for weeks does not grow it.
TEST_F(ExternalRequests, TheRecordOfHandedRequestsStaysSmall) {
    for (int i = 0; i < 5000; ++i) controller_->ShowPlugInNotFound(Z(std::to_string(i)));
    const auto seen = Requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_LE(seen.size(), 64u);
    EXPECT_EQ(seen.back(), "ShowPlugInNotFound(4999)") << "the newest is kept";
}

TEST_F(ExternalRequests, OnlyRegularFilesOfTheCommandFolderAreRead) {
    EXPECT_EQ(application_->OpenUrlOrCommandFile(Command("KindleOpen,d", "", "upper.QVLCOMMAND"), 0), 1)
        << "the extension in any case";
    EXPECT_EQ(application_->OpenUrlOrCommandFile(Command("KindleOpen,d", "", "c.txt"), 0), 0);
    // A file outside the folder, and a link inside it to such a file, are refused and left alone.
    const std::string outside = testkit::CurrentPrefix() + "/outside.qvlcommand";
    {
        ZTQUILInterProcessDocumentCommandParameter command;
        command.SetCommandText(Z("KindleOpen,evil"));
        ASSERT_TRUE(command.WriteFile(browsertest::WinPath(outside)));
    }
    EXPECT_EQ(application_->OpenUrlOrCommandFile(browsertest::WinPath(outside), 0), 0);
    const std::string link = w32c::ToUnixPath(folder_.GetView(), false) + "/link.qvlcommand";
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    ZTString linkPath = folder_;
    AppendPath(linkPath, ZTString("link.qvlcommand"));
    EXPECT_EQ(application_->OpenUrlOrCommandFile(linkPath, 0), 0);
    struct stat info {};
    EXPECT_EQ(stat(outside.c_str(), &info), 0) << "the target was not deleted";
    for (const auto& r : Requests()) EXPECT_EQ(r.find("evil"), std::string::npos);
}

TEST_F(ExternalRequests, ThePrintGuideCommandOpensItsAddressInTheBrowser) {
    hubtest::RecordingOpener opener;
    ASSERT_EQ(application_->OpenUrlOrCommandFile(Command("QUILPrintGuideURL"), 1), 1) << "at start too";
    EXPECT_EQ(opener.Wait(1), std::vector<std::string>{"https://www.quilvane.invalid/print/guide"});
}

} // namespace
