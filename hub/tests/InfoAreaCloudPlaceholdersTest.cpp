// Cloud placeholders before use, the cloud-installed materials' commands and the material download
// links: what is asked (alert texts, scripted answers), what is queued (job kinds with their first text)
// and when the service is asked for a sign-in; the links' one-second throttle on the test clock.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/net/tests/NetTestKit.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/ScriptedModal.h"
#include "win32compat/kernel/Clock.h"

namespace {

using namespace infoareatest;

// Checks what happens when a cloud placeholder is about to be used, and what the install commands
// and download links put in the queue. A test installs short strings in place of the real texts,
// sets the two sync settings, makes folders with or without the marker file, and scripts the
// answers to the boxes it expects. Each scripted box leaves its text in texts_ as it closes; Texts
// and TakeJobs then hand back what has gathered and start afresh. The link tests move the test
// clock by hand, so their steps depend on their order and on exact milliseconds.
class InfoAreaCloudPlaceholders : public InfoAreaServiceTest {
protected:
    // The texts are short tokens, q- for a question and a- for an alert, so an expectation can
    // name the box that came up. The module switch is installed together with them, so changing it
    // means installing the whole set again.
    void Strings(bool moduleSwitch) {
        InstallStrings(moduleSwitch, {{0x16009A, "q-install"},
                                      {0x160099, "q-material"},
                                      {0x16009B, "q-choice"},
                                      {0x16009C, "q-document"},
                                      {0x1600B8, "a-sync-off"},
                                      {0x1600A9, "q-all"},
                                      {0x1600AA, "q-init"},
                                      {0x160018, "a-failed"},
                                      {0x160043, "wait"},
                                      {0x100DB, "a-unreachable"}});
    }
    void Config(uint32_t documents, uint32_t materials) {
        StoreConfig([&](SAppConfig& c) {
            c.useCloudSync = documents;
            c.useCloudSyncMaterial = materials;
        });
    }
    // A package folder, a placeholder when husk is set; its catalog names the content id.
    ZTString Folder(const std::string& dir, bool husk, const char* contentId) {
        SPackageSpec spec;
        // The counter gives each folder of a test its own uuid, pkg-1, pkg-2 and so on, so no two
        // packages share one.
        spec.uuid = "pkg-" + std::to_string(++packages_);
        MakePackage(dir, spec);
        ZTCatalogData d;
        ZTString path = browsertest::WinPath(dir);
        EXPECT_EQ(d.Open(&path, 1, ZTString()), 1);
        // The id is set on the element in memory and is written to the folder by Save, so it has
        // to be set first.
        d.GetCatalogElement()->contentId = Z(contentId);
        EXPECT_TRUE(d.Save());
        if (husk) CreateMarkerFile(path, ZTString("cloud_husk.dat"));
        return path;
    }
    // Queues one action per answer, in order: the first box gets the first answer. The answer is
    // captured by value because the action runs long after this loop has ended.
    void Answer(testkit::ScriptedModal& script, const std::vector<intptr_t>& answers) {
        for (intptr_t answer : answers)
            script.Then([this, answer](Legacy::SPlatformWindow* record) {
                // The text is taken while the box is still open, before the answer ends its loop.
                texts_.push_back(hubwebviewtest::AlertBoxes::Text(record));
                Legacy::EndModalLoop(record, answer);
            });
    }
    // Joins the texts with commas and empties the list, so a second call in the same test reports
    // only the boxes that came after the first.
    std::string Texts() {
        std::string out;
        for (const auto& t : texts_) out += (out.empty() ? "" : ",") + t;
        texts_.clear();
        return out;
    }
    // Hides the base method of the same name and passes it this controller's queue. A job reads as
    // kind:first text, so a job without a text ends in the colon, as in "13:".
    std::string TakeJobs() { return InfoAreaServiceTest::TakeJobs(controller_->GetJobManagementController()); }
    static intptr_t Yes() { return intptr_t(YesCommand.Get()); }
    static intptr_t No() { return intptr_t(NoCommand.Get()); }

    std::vector<std::string> texts_;
    int packages_ = 0;
};

TEST_F(InfoAreaCloudPlaceholders, APlaceholderIsOfferedByItsKindAndTheSettings) {
    ZTString install, install2;
    GetMaterialInstallFolder(install);
    GetMaterialInstall2Folder(install2);
    const std::string materials = ConfiguredDataRoot::Folder(MaterialFolder);
    const std::string in2 = w32c::ToUnixPath(install2.GetView(), true), in1 = w32c::ToUnixPath(install.GetView(), true);
    // A row pairs a folder and its settings with the answers to give and the expected outcome. In
    // Install2 a placeholder is offered even with content id 0, while in Install it takes a real
    // id such as 77; with id 0 there it passes as usable. Elsewhere the module switch decides
    // first, then the material sync setting.
    const struct {
        const char* name;
        std::string dir;
        bool husk;
        const char* contentId;
        bool moduleSwitch;
        uint32_t materialSync;
        std::vector<intptr_t> answers;
        int32_t result;
        const char* texts;
        const char* jobs;
    } cases[] = {
        {"not a placeholder", materials + "/plain", false, "0", true, 0, {}, 1, "", ""},
        {"cloud-installed in Install2, both off", in2 + "/inst2", true, "0", false, 0, {Yes()}, 0, "q-install", "12:inst2"},
        {"cloud-installed in Install, declined", in1 + "/inst1", true, "77", false, 0, {No()}, 0, "q-install", ""},
        {"a placeholder in Install without content", in1 + "/local1", true, "0", false, 0, {}, 1, "", ""},
        {"synchronised, module switch off", materials + "/sync-off", true, "5", false, 1, {}, 1, "", ""},
        {"synchronised, material sync off", materials + "/sync-none", true, "5", true, 0, {1}, 0, "a-sync-off", ""},
        {"synchronised, agreed", materials + "/sync-yes", true, "5", true, 1, {Yes()}, 0, "q-material", "6:sync-yes"},
        {"synchronised, declined", materials + "/sync-no", true, "5", true, 1, {No()}, 0, "q-material", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Strings(k.moduleSwitch);
        auto c = ControllerWithModel();
        // Both settings are written again for each case, so the value of the case before does not
        // carry over.
        Config(0, k.materialSync);
        SignedIn();
        const ZTString folder = Folder(k.dir, k.husk, k.contentId);
        testkit::ScriptedModal script;
        Answer(script, k.answers);
        // The result is 1 where the folder can be used at once and nothing is shown, and 0
        // wherever a box came up, even after Yes: the download is only queued by then, so the
        // caller cannot go on yet.
        EXPECT_EQ(c->EnsureMaterialDownloaded(folder, 0), k.result);
        EXPECT_EQ(Texts(), k.texts);
        EXPECT_EQ(TakeJobs(), k.jobs);
    }
}

TEST_F(InfoAreaCloudPlaceholders, ADocumentPlaceholderNeedsTheModuleSwitchAndCloudSync) {
    Strings(true);
    auto c = ControllerWithModel();
    const std::string docs = testkit::CurrentPrefix() + "/drive_c/docs";
    const ZTString plain = Folder(docs + "/plain", false, "0"), husk = Folder(docs + "/husk", true, "3");
    // A folder without the marker passes before any setting is written or any box is scripted.
    EXPECT_EQ(c->EnsureDocumentDownloaded(plain, ZTString(), ZTString()), 1);
    Config(0, 0);
    testkit::ScriptedModal script;
    // One script serves two calls: the 1 closes the alert of the first, Yes answers the question
    // of the second.
    Answer(script, {1, Yes()});
    EXPECT_EQ(c->EnsureDocumentDownloaded(husk, ZTString(), ZTString()), 0);
    EXPECT_EQ(Texts(), "a-sync-off");
    // Only the document setting is turned on. Material sync stays off, which shows that it has no
    // say over documents.
    Config(1, 0);
    SignedIn();
    // The two further arguments do not show in the job's first text, which is still the folder's
    // name, husk.
    EXPECT_EQ(c->EnsureDocumentDownloaded(husk, Z("then"), Z("arg")), 0);
    EXPECT_EQ(Texts(), "q-document");
    EXPECT_EQ(TakeJobs(), "6:husk");
    EXPECT_EQ(Requests("/token"), 1u) << "the sign-in was made sure of";
    // The controller made under the old switch is kept, so the switch has to be looked up at each
    // call. Cloud sync is still on here, yet the placeholder passes without a question.
    Strings(false);
    EXPECT_EQ(c->EnsureDocumentDownloaded(husk, ZTString(), ZTString()), 1) << "module switch off";
}

TEST_F(InfoAreaCloudPlaceholders, TheInstallCommandsAskAndQueueOneJobForAll) {
    Strings(true);
    auto c = ControllerWithModel();
    testkit::ScriptedModal script;
    // Yes goes to the download of all, No to the first init and Yes to the second. Three questions
    // therefore leave two jobs, both of kind 13 and without a text.
    Answer(script, {Yes(), No(), Yes()});
    c->DownloadAllCloudInstallMaterials();
    c->InitCloudInstallMaterials();
    c->InitCloudInstallMaterials();
    EXPECT_EQ(Texts(), "q-all,q-init,q-init");
    EXPECT_EQ(TakeJobs(), "13:,13:");
}

// Offline the install commands could only end as failed jobs: each says why instead, and asks nothing.
TEST_F(InfoAreaCloudPlaceholders, OfflineTheInstallCommandsSayTheServiceCannotBeReached) {
    Strings(true);
    auto c = ControllerWithModel();
    SetOffline(1);
    testkit::ScriptedModal script;
    // Both boxes are alerts and get OK. Had a question come up instead, its q- token would show in
    // Texts.
    Answer(script, {intptr_t(OkCommand.Get()), intptr_t(OkCommand.Get())});
    c->DownloadAllCloudInstallMaterials();
    c->InitCloudInstallMaterials();
    SetOffline(0);
    EXPECT_EQ(Texts(), "a-unreachable,a-unreachable");
    EXPECT_EQ(TakeJobs(), "");
}

// The throttle is per part: of a link's parts only the first is taken when they come within a second, a
// second link within a second is ignored, one a second later is taken. A refused request shows its alert
// and takes its turn. A link without parts takes no turn; a link of many parts queues one download.
TEST_F(InfoAreaCloudPlaceholders, DownloadLinksAreThrottledPerPart) {
    Strings(true);
    auto c = ControllerWithModel();
    SignedIn();
    // The empty link comes at the same clock time as the next one. Since 500 is still taken, the
    // empty link cannot have used up the turn.
    c->HandleMaterialDownloadLink({});
    c->HandleMaterialDownloadLink({{Z("500"), Z("cat-a")}, {Z("501"), Z("cat-b")}});
    EXPECT_EQ(TakeJobs(), "0:500");
    w32c::clock::Advance(999);
    c->HandleMaterialDownloadLink({{Z("502"), Z("cat-c")}});
    EXPECT_EQ(TakeJobs(), "");
    // This makes 1000 ms since 500 was taken. The link ignored at 999 ms did not start a new
    // second, or the next one would be ignored too.
    w32c::clock::Advance(1);
    {
        testkit::ScriptedModal script;
        Answer(script, {1});
        // The id 12a is not a number and is refused with an alert. It still uses the turn, so the
        // valid 503 behind it is dropped.
        c->HandleMaterialDownloadLink({{Z("12a"), Z("cat-d")}, {Z("503"), Z("cat-e")}});
    }
    EXPECT_EQ(Texts(), "a-failed");
    EXPECT_EQ(TakeJobs(), "") << "the refused part took the turn";
    w32c::clock::Advance(1000);
    std::vector<std::pair<ZTString, ZTString>> many;
    // The ids run from 1000 to 5999, all at one clock time, so only the first can be queued.
    for (int i = 0; i < 5000; ++i) many.emplace_back(Z(std::to_string(1000 + i)), Z("cat-" + std::to_string(i)));
    c->HandleMaterialDownloadLink(many);
    EXPECT_EQ(TakeJobs(), "0:1000") << "one download, not five thousand";
}

// The one-a-second turn is measured on a clock that does not wrap where the 32-bit tick count does.
TEST_F(InfoAreaCloudPlaceholders, TheLinkThrottleHoldsAcrossTheTickCountsWrap) {
    Strings(true);
    auto c = ControllerWithModel();
    SignedIn();
    // The clock starts 500 ms before 2^32. The step of 999 ms crosses it, where a 32-bit count
    // would read 499, and the last step of 1 ms completes the second on the far side.
    w32c::clock::EnableTestClock(uint64_t(0x100000000) - 500);
    c->HandleMaterialDownloadLink({{Z("600"), Z("cat-a")}});
    EXPECT_EQ(TakeJobs(), "0:600");
    w32c::clock::Advance(999);
    c->HandleMaterialDownloadLink({{Z("601"), Z("cat-b")}});
    EXPECT_EQ(TakeJobs(), "") << "within the second";
    w32c::clock::Advance(1);
    c->HandleMaterialDownloadLink({{Z("602"), Z("cat-c")}});
    EXPECT_EQ(TakeJobs(), "0:602") << "a second later, past the wrap";
}

} // namespace
