// The material pages' buttons through the area's dispatcher, each reaching its operation with the alerts
// of its table: the operations answer by script, the alerts are real boxes answered by script, and the
// controller's page kinds and work context are read back after every row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/settings/ZTPreference.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/browser/RDSignIn.h"
#include "hub/services/RDServiceState.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/ScriptedModal.h"

namespace {

using namespace infoareatest;

// Every operation the branches call answers from the script and leaves a line in the log.
class ScriptedPagesController : public ProbeController {
public:
    // Scripted results by operation name, such as {"commit", 4}. An operation that is not named
    // answers its fallback, so a test lists just the results that differ from success.
    std::map<std::string, int32_t> answers;
    // One line per operation with its arguments, in call order. Tests compare the joined lines, so
    // both a missing step and an extra one show up.
    std::vector<std::string> log;
    // The catalog OpenLocalCopy makes current. A test that scripts a successful local copy must
    // set it first, or the work catalog becomes null.
    std::shared_ptr<ZTCatalogData> localCopy;

    // The fallback 1 is the success answer of most operations here. The login's jump value is the
    // exception and falls back to 0.
    int32_t Answer(const std::string& name, int32_t fallback = 1) const {
        const auto found = answers.find(name);
        return found == answers.end() ? fallback : found->second;
    }
    void Log(const std::string& line) { log.push_back(line); }

    int32_t CheckUploadForm() override {
        Log("check");
        return Answer("check");
    }
    int32_t MergeServerTags() override {
        Log("tags");
        return Answer("tags");
    }
    int32_t CommitMaterialEdit(int32_t remove, const ZTString& list, int32_t sync) override {
        // The three arguments tell the savers apart in the log: saving the material gives
        // "commit(1,L,1)", going to the upload setting "commit(0,L,0)", and going to the growth
        // page "commit(1,,0)" with no list.
        Log("commit(" + std::to_string(remove) + "," + U(list) + "," + std::to_string(sync) + ")");
        return Answer("commit");
    }
    int32_t OpenMaterialDetailPage(int32_t mode) override {
        Log("detail(" + std::to_string(mode) + ")");
        return Answer("detail");
    }
    int32_t OpenMaterialIndexPage(int32_t kind) override {
        Log("index(" + std::to_string(kind) + ")");
        return Answer("index");
    }
    int32_t OpenGrowthDetailPage(const ZTString& member) override {
        Log("growth(" + U(member) + ")");
        return Answer("growth");
    }
    int32_t OpenMaterialUploadSettingPage() override {
        Log("upload-setting");
        return Answer("upload-setting");
    }
    int32_t UpdateWorkPackageFromCloud(const ZTString& reservation, int32_t mode, bool reopen,
                                       uint32_t flag) override {
        Log("update(" + U(reservation) + "," + std::to_string(mode) + "," + std::to_string(reopen) + "," +
            std::to_string(flag) + ")");
        return Answer("update");
    }
    int32_t EnsureMaterialDownloaded(const ZTString&, int32_t choice) override {
        // Just the choice is logged. In the table it is 0 for the detail button and for editing a
        // plain package, and 1 for editing a placeholder of the collection.
        Log("local(" + std::to_string(choice) + ")");
        return Answer("local");
    }
    int32_t EnsureLoggedIn(ZTString& token, ZTString&, int32_t& jump) override {
        Log("login");
        // The token is filled in even when the scripted login fails, so a command has to stop on
        // the returned answer and not on an empty token.
        token = Z("tok");
        jump = Answer("jump", 0);
        return Answer("login");
    }
    void GoBackFromMaterialPage() override { Log("back"); }
    void OpenInGulvane(const ZTString& folder, const ZTString& uuid, const ZTString& origin, bool saveFirst,
                       bool quiet) override {
        // Just the last part of the folder is logged, so the expected text "gulvane(pkg,...)" does
        // not depend on where the test's data root lies. The last two values are saveFirst and
        // quiet as 1 or 0.
        Log("gulvane(" + Leaf(folder) + "," + U(uuid) + "," + U(origin) + "," + std::to_string(saveFirst) + "," +
            std::to_string(quiet) + ")");
    }
    void OpenInOstrane(const ZTString& folder, const ZTString& uuid, const ZTString& origin, bool saveFirst,
                       bool quiet) override {
        Log("ostrane(" + Leaf(folder) + "," + U(uuid) + "," + U(origin) + "," + std::to_string(saveFirst) + "," +
            std::to_string(quiet) + ")");
    }
    int32_t PublishMaterial(const ZTString& member) override {
        Log("publish(" + U(member) + ")");
        return Answer("publish");
    }
    int32_t AddCloudContentMaterial(const ZTString& contentId, const ZTString& ptype, const ZTString& uuid,
                                    const ZTString& items, int32_t character, int32_t own) override {
        // The item list is written as it is, with its own commas and quotes: in
        // download(5,p,u,"g-cc","it-cc",0,0) the items are the two quoted uuids, and the final two
        // numbers are character and own.
        Log("download(" + U(contentId) + "," + U(ptype) + "," + U(uuid) + "," + U(items) + "," +
            std::to_string(character) + "," + std::to_string(own) + ")");
        return Answer("download");
    }
    int32_t OpenLocalCopy(const ZTString& catalogUuid, const ZTString& materialUuid,
                          const ZTString& contentId) override {
        Log("local-copy(" + U(catalogUuid) + "," + U(materialUuid) + "," + U(contentId) + ")");
        // A scripted 0 leaves the work context untouched. Success makes the copy current as a side
        // effect, which lets a test check that the calling command clears it again.
        if (!Answer("local-copy")) return 0;
        workCatalog = localCopy;
        workUuid = materialUuid;
        return 1;
    }
    int32_t OpenMaterialEditByIds(const ZTString& uuid, const ZTString& contentId, const ZTString& origin) override {
        Log("edit(" + U(uuid) + "," + U(contentId) + "," + U(origin) + ")");
        return Answer("edit");
    }
    void OpenMaterialUploadList() override { Log("can-upload"); }

    static std::string Leaf(const ZTString& path) {
        const std::string text = U(path);
        // Splits at either kind of slash, since the folders arrive as Windows paths; a text
        // without a slash is returned whole.
        const size_t at = text.find_last_of("\\/");
        return at == std::string::npos ? text : text.substr(at + 1);
    }
};

// The module strings of the alerts: the id's hexadecimal digits as the text.
std::map<uint32_t, std::string> AlertStrings() {
    std::map<uint32_t, std::string> out;
    // The ids whose alerts the tests can recognise. A new row that expects another alert needs its
    // id here, or the box will not show an "a..." text to compare.
    for (uint32_t id : {0x160001u, 0x160002u, 0x160003u, 0x160004u, 0x160005u, 0x160006u, 0x160007u, 0x160008u,
                        0x16000du, 0x160011u, 0x160012u, 0x160013u, 0x160015u, 0x160016u, 0x160018u, 0x160019u,
                        0x16001bu, 0x160020u, 0x160021u, 0x160022u, 0x160024u, 0x160029u, 0x16002au, 0x16003cu,
                        0x16003du, 0x16003eu, 0x16004fu, 0x160043u}) {
        char text[16];
        std::snprintf(text, sizeof text, "a%x", id);
        out[id] = text;
    }
    return out;
}

// Fixture with the scripted controller in a real window and two packages on disk, one plain and
// one collection with members. Send delivers a command as a page would, Alerts answers the boxes,
// and Log returns the operations that were reached.
class InfoAreaMaterialPageCommands : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        auto strings = AlertStrings();
        // Addresses the commands open after their work. Tests compare them with the recorded
        // jumps, so they only have to differ from one another.
        strings[0x220004] = "https://svc.test/home";
        strings[0x220006] = "https://svc.test/uploaded";
        strings[0x220007] = "https://svc.test/material";
        InstallStrings(true, strings);
        SetAppPreferenceLocation(PreferenceFolder.Get(), ZTString("dontshowmessage.sqlite"), ZTString("Message"));
        model_ = CreateInfoAreaModel();
        // The controller is made directly, so its creation has to be completed by hand before it
        // gets its model and its view is asked for. c_ and controller_ are the same object; c_
        // keeps the scripted type.
        c_ = std::make_shared<ScriptedPagesController>();
        controller_ = c_;
        ZTController::CompleteCreation(controller_);
        controller_->SetModel(model_);
        auto view = controller_->GetView();
        view->SetFrame(SRect{0, 0, 700, 500});
        window_->AddSubview(view);
        Pump();
        const std::string dir = ConfiguredDataRoot::Folder(MaterialFolder) + "/pkg";
        SPackageSpec spec;
        MakePackage(dir, spec);
        plain_ = dir;
        SPackageSpec members;
        members.uuid = "cc-uuid";
        // The collection differs by its type code and holds a group g-cc and an item it-cc, the
        // two elements the tests look up by uuid to learn their row serials.
        members.typeCode = 1;
        members.groupUuid = "g-cc";
        members.itemUuid = "it-cc";
        MakePackage(ConfiguredDataRoot::Folder(MaterialFolder) + "/cc", members);
        collection_ = ConfiguredDataRoot::Folder(MaterialFolder) + "/cc";
    }
    void TearDown() override {
        // Drops this fixture's reference first, so the base TearDown is not left with a controller
        // still held from here.
        c_.reset();
        ClearAppPreferenceLocation();
        InfoAreaServiceTest::TearDown();
    }

    // The command as its page sends it, with the sending view and text parameters.
    uint32_t Send(const ZTIdentifier& id, const std::map<const ZTIdentifier*, std::string>& parameters = {},
                  const std::shared_ptr<ZTView>& sender = nullptr) {
        // Builds the notification a page control would send. Parameters are keyed by identifier
        // address and passed as text; a command that needs a number must build its own event.
        // Without a sender no view is set, and some commands act differently then.
        ZTEvent event(ControlNotificationEvent);
        SetSenderId(event, id.Get());
        if (sender) SetSenderView(event, sender);
        for (const auto& [key, value] : parameters) event.GetParameters().SetStringValue(key->Get(), Z(value));
        return c_->HandleCommand(event);
    }

    // The alerts of one command answered in turn; their texts, joined.
    std::string Alerts(const std::vector<intptr_t>& answers, const std::function<void()>& run) {
        // Runs the action with one scripted answer per expected box and returns the box texts
        // joined by commas, "" when there was none. The script lives in an inner block, so it is
        // finished before the texts are joined.
        std::vector<std::string> texts;
        {
            testkit::ScriptedModal script;
            for (intptr_t answer : answers)
                script.Then([&texts, answer](Legacy::SPlatformWindow* record) {
                    texts.push_back(hubwebviewtest::AlertBoxes::Text(record));
                    Legacy::EndModalLoop(record, answer);
                });
            run();
        }
        std::string out;
        for (const auto& t : texts) out += (out.empty() ? "" : ",") + t;
        return out;
    }

    std::string Log() {
        std::string out;
        for (const auto& l : c_->log) out += (out.empty() ? "" : ";") + l;
        // Reading the log empties it, so each check covers what happened since the previous one,
        // and a second call right after gives "".
        c_->log.clear();
        return out;
    }

    // The package's catalog names the cloud content.
    static void SetContentId(const std::string& dir, const std::string& id) {
        ZTCatalogData d;
        ZTString path = browsertest::WinPath(dir);
        // The id is written to the package on disk, so this has to run before WorkOn opens the
        // package. A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(d.Open(&path, 1, ZTString()), 1);
        d.GetCatalogElement()->contentId = Z(id);
        ASSERT_TRUE(d.Save());
    }

    std::shared_ptr<ScriptedPagesController> c_;
    std::string plain_, collection_;
};

// Box answers as the numbers that end the modal loop.
intptr_t Ok() { return intptr_t(OkCommand.Get()); }
intptr_t Cancel() { return intptr_t(CancelCommand.Get()); }
intptr_t Yes() { return intptr_t(YesCommand.Get()); }
intptr_t No() { return intptr_t(NoCommand.Get()); }

// One row per button and answer: the state before, the script, and what the dispatcher did.
struct SButtonRow {
    const char* name;
    const ZTIdentifier* id;
    const char* package;  // "plain", "members" or "" (no work context)
    const char* uuid;
    int32_t pageMode;
    int32_t subMode;
    // Operation results for this row; anything left out answers 1.
    std::map<std::string, int32_t> answers;
    // One answer per box the row expects; an empty list means the command has to run without
    // asking.
    std::vector<intptr_t> alertAnswers;
    // What the dispatcher returns. It does not mean success or failure by itself: a finished
    // update gives 0 and a failed one 1, while a saved material also gives 1.
    uint32_t result;
    const char* calls;
    const char* alerts;
    // The page kind afterwards. Steps that leave the page set it to 0, and refused ones mostly
    // keep or restore the kind they started from.
    int32_t pageModeAfter;
    // Whether a work catalog is still held afterwards. The page kind and the work context change
    // separately: the refused upload setting goes to kind 0 and keeps its catalog, while the edit
    // page in use keeps kind 1 and loses it.
    bool workKept;
};

TEST_F(InfoAreaMaterialPageCommands, EachButtonReachesItsOperationWithTheAlertsOfItsTable) {
    // The same number means different things from different operations, so read each row with its
    // operation: 4 from detail is a job and shows a160005, 4 from commit is a refusal and shows
    // a160003, and 4 from growth is no longer offered and shows a16002a. The calls column also
    // shows where a chain stops: a failed login ends the growth step after
    // "check;commit(1,,0);login".
    const std::vector<SButtonRow> rows = {
        // Sibling applications: the detail page's buttons save first, the others do not.
        {"gulvane from the detail page", &kCmdMaterialDetailGoGulvaneBtn, "plain", "it-pkg", 1, 0, {}, {}, 0,
         "gulvane(pkg,it-pkg,material_list,1,0)", "", 1, true},
        {"gulvane from the growth page", &kCmdGrowthGoGulvaneBtn, "plain", "it-pkg", 1, 0, {}, {}, 0,
         "gulvane(pkg,it-pkg,material_list,0,0)", "", 1, true},
        {"gulvane from the index page", &kCmdMaterialIndexGoGulvaneBtn, "plain", "it-pkg", 2, 0, {}, {}, 0,
         "gulvane(pkg,it-pkg,material_list,0,0)", "", 2, true},
        {"ostrane from the detail page", &kCmdMaterialDetailGoOstraneBtn, "plain", "it-pkg", 1, 0, {}, {}, 0,
         "ostrane(pkg,it-pkg,material_list,1,0)", "", 1, true},
        {"ostrane without an item uuid", &kCmdMaterialIndexGoOstraneBtn, "plain", "", 2, 0, {}, {}, 0, "", "", 2,
         true},
        // Tags and updates.
        {"tag list merged", &kCmdUpdateTagList, "plain", "", 1, 0, {{"tags", 1}}, {}, 0, "tags", "", 1, true},
        {"tag list refused", &kCmdUpdateTagList, "plain", "", 1, 0, {{"tags", 0}}, {Ok()}, 0, "tags", "a16003d", 1,
         true},
        {"update cancelled", &kCmdGetUpdate, "plain", "", 1, 0, {}, {Cancel()}, 0, "", "a160011", 1, true},
        {"update done", &kCmdGetUpdate, "plain", "", 1, 0, {{"update", 1}}, {Ok()}, 0, "update(,0,1,0)", "a160011",
         1, true},
        {"update failed", &kCmdGetUpdate, "plain", "", 1, 0, {{"update", 0}}, {Ok(), Ok()}, 1, "update(,0,1,0)",
         "a160011,a160012", 1, true},
        {"update with a job", &kCmdGetUpdate, "plain", "", 1, 0, {{"update", 3}}, {Ok(), Ok()}, 1,
         "update(,0,1,0)", "a160011,a160005", 1, true},
        {"update without a catalog", &kCmdGetUpdate, "", "", 1, 0, {}, {}, 0, "", "", 1, false},
        // Leaving the detail page forward.
        {"growth: bad input", &kCmdGoDetailGrowth, "plain", "", 1, 0, {{"check", 0}}, {}, 1, "check", "", 1, true},
        {"growth: save failed", &kCmdGoDetailGrowth, "plain", "", 1, 0, {{"commit", 0}}, {Ok()}, 1,
         "check;commit(1,,0)", "a160008", 1, true},
        {"growth: job", &kCmdGoDetailGrowth, "plain", "", 1, 0, {{"commit", 2}}, {Ok()}, 1, "check;commit(1,,0)",
         "a160005", 1, true},
        {"growth: not signed in", &kCmdGoDetailGrowth, "plain", "", 1, 0, {{"login", 0}}, {}, 1,
         "check;commit(1,,0);login", "", 1, true},
        {"growth shown", &kCmdGoDetailGrowth, "plain", "", 1, 0, {{"growth", 1}}, {}, 1,
         "check;commit(1,,0);login;growth()", "", 0, true},
        {"growth sending: previous kind back", &kCmdGoDetailGrowth, "plain", "", 1, 0, {{"growth", 3}}, {}, 1,
         "check;commit(1,,0);login;growth()", "", 1, true},
        {"growth no longer offered", &kCmdGoDetailGrowth, "plain", "", 3, 0, {{"growth", 4}}, {Ok()}, 1,
         "check;commit(1,,0);login;growth()", "a16002a", 3, true},
        {"growth failed", &kCmdGoDetailGrowth, "plain", "", 1, 0, {{"growth", 0}}, {Ok()}, 1,
         "check;commit(1,,0);login;growth()", "a160029", 1, true},
        {"edit page shown", &kCmdMaterialDetailGoEdit, "plain", "", 1, 0, {{"detail", 1}}, {}, 1,
         "check;commit(1,,0);detail(1)", "", 1, true},
        {"edit page in use", &kCmdMaterialDetailGoEdit, "plain", "", 1, 0, {{"detail", 2}}, {Ok()}, 1,
         "check;commit(1,,0);detail(1)", "a160002", 1, false},
        {"edit page, update files missing", &kCmdMaterialDetailGoEdit, "plain", "", 1, 0, {{"detail", 3}}, {}, 1,
         "check;commit(1,,0);detail(1)", "", 1, false},
        {"judge without a sending page", &kCmdConfirmEditNonSave, "plain", "", 3, 0, {{"commit", 3}}, {}, 0,
         "check;commit(0,,0)", "", 3, true},
        {"judge: a failed save stops it", &kCmdConfirmEditNonSave, "plain", "", 3, 0, {{"commit", 0}}, {Ok()}, 1,
         "check;commit(0,,0)", "a160008", 3, true},
        // Index and detail pages.
        {"back", &kCmdBackMaterial, "plain", "", 1, 0, {}, {}, 1, "back", "", 1, true},
        {"detail of a placeholder", &kCmdGoMaterialDetail, "plain", "", 2, 0, {{"local", 0}}, {}, 0, "local(0)", "",
         2, true},
        {"edit of a placeholder shows the index again", &kCmdMaterialIndexGoEdit, "members", "", 2, 0,
         {{"local", 0}}, {}, 0, "local(1);index(2)", "", 2, true},
        {"detail with a job", &kCmdGoMaterialDetail, "plain", "", 2, 0, {{"detail", 4}}, {Ok()}, 1,
         "local(0);detail(0)", "a160005", 2, true},
        {"edit refused shows the index again", &kCmdMaterialIndexGoEdit, "plain", "", 2, 0, {{"detail", 5}}, {Ok()},
         1, "local(0);detail(1);index(2)", "a160003", 2, true},
        {"save: bad input", &kCmdSaveMaterial, "plain", "", 3, 0, {{"check", 0}}, {}, 1, "check", "", 3, true},
        {"save refused", &kCmdSaveMaterial, "plain", "", 3, 0, {{"commit", 4}}, {Ok()}, 1, "check;commit(1,L,1)",
         "a160003", 3, true},
        {"saved", &kCmdSaveMaterial, "plain", "", 3, 0, {}, {}, 1, "check;commit(1,L,1)", "", 0, false},
        {"upload setting, not signed in", &kCmdUploadSettingMaterial, "plain", "", 3, 0, {{"login", 0}}, {}, 1,
         "check;commit(0,L,0);login", "", 3, true},
        {"upload setting refused", &kCmdUploadSettingMaterial, "plain", "", 3, 0, {{"upload-setting", 0}}, {Ok()}, 1,
         "check;commit(0,L,0);login;upload-setting", "a160007", 0, true},
        // Upload-setting and growth pages.
        {"upload refused: too large", &kCmdUploadMaterial, "plain", "", 4, 0, {{"publish", 7}}, {Ok()}, 1,
         "publish()", "a16000d", 4, true},
        {"upload: collision", &kCmdUploadMaterial, "plain", "", 4, 0, {{"publish", 14}}, {Ok()}, 1, "publish()",
         "a160022", 4, true},
        {"upload: no alert for 2", &kCmdUpdateMaterial, "plain", "", 4, 0, {{"publish", 2}}, {}, 1, "publish()", "",
         4, true},
        {"growth upload: collision is silent", &kCmdUploadGrowth, "plain", "it-pkg", 1, 0, {{"publish", 14}}, {}, 0,
         "publish(it-pkg)", "", 1, true},
        {"growth upload: lost is silent", &kCmdUploadGrowth, "plain", "it-pkg", 1, 0, {{"publish", 15}}, {}, 0,
         "publish(it-pkg)", "", 1, true},
        {"growth upload: being judged", &kCmdUploadGrowth, "plain", "it-pkg", 1, 0, {{"publish", 13}}, {Ok()}, 0,
         "publish(it-pkg)", "a160020", 1, true},
        {"upload-setting back shown", &kCmdUploadSettingBack, "plain", "", 4, 0, {{"detail", 1}}, {}, 0, "detail(1)",
         "", 0, true},
        {"upload-setting back refused", &kCmdUploadSettingBack, "plain", "", 4, 0, {{"detail", 4}}, {Ok()}, 1,
         "detail(1)", "a160005", 0, false},
        {"growth back to the detail page", &kCmdGrowthDetailMaterial, "plain", "", 0, 1, {{"detail", 2}}, {Ok()}, 1,
         "detail(0)", "a160002", 0, true},
        {"growth back from the window, no window", &kCmdGrowthDetailMaterial, "plain", "", 5, 0, {}, {}, 0, "", "",
         5, true},
    };
    for (const SButtonRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the previous row left, so a row without a package really starts with no work
        // context.
        c_->ResetWorkContext();
        // The first letter picks the package: 'p' is the plain one and any other text the
        // collection. An empty text opens nothing.
        if (*row.package) WorkOn(*c_, std::string(*row.package == 'p' ? plain_ : collection_), row.uuid);
        c_->pageMode = row.pageMode;
        c_->pageSubMode = row.subMode;
        // The whole map is replaced, so no scripted result carries over from the row before.
        c_->answers = row.answers;
        c_->log.clear();
        // No row expects 99, so a result that was never assigned cannot pass.
        uint32_t result = 99;
        const std::string alerts = Alerts(row.alertAnswers, [&] {
            // Each command is sent with the list "L", whether it uses it or not. It shows up in
            // the commits of the save and upload-setting buttons and is missing in those of the
            // growth and edit buttons.
            result = Send(*row.id, {{&ParamCatalogList, "L"}});
        });
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(Log(), row.calls);
        EXPECT_EQ(alerts, row.alerts);
        EXPECT_EQ(c_->pageMode, row.pageModeAfter);
        // A row with no package cannot keep one, so the expected value is false there whatever
        // workKept says.
        EXPECT_EQ(c_->workCatalog != nullptr, row.workKept && *row.package);
    }
}

TEST_F(InfoAreaMaterialPageCommands, AnUpdatedMaterialOpensItsServicePageWithTheContentId) {
    WorkOn(*c_, plain_, "");
    c_->pageMode = 4;
    // The id of the edited content ends up in the address: 123 gives "?contentid=123" behind the
    // material page's address. The plain upload further down opens the uploaded page without an
    // id.
    c_->editContentId = 123;
    EXPECT_EQ(Send(kCmdUpdateMaterial), 1u);
    EXPECT_EQ(Log(), "publish()");
    EXPECT_EQ(Jumps(), std::vector<std::string>{"https://svc.test/material?contentid=123"});
    EXPECT_EQ(c_->pageMode, 0);
    EXPECT_FALSE(c_->workCatalog) << "the current item is forgotten";
    // The first publishing dropped the work context, so the package is opened again. The bridge's
    // record is cleared as well, so the second check sees just the second jump.
    WorkOn(*c_, plain_, "");
    bridge_.ClearRecord();
    EXPECT_EQ(Send(kCmdUploadMaterial), 1u);
    EXPECT_EQ(Jumps(), std::vector<std::string>{"https://svc.test/uploaded"});
}

TEST_F(InfoAreaMaterialPageCommands, TheJudgeStepLeavesThePageWhateverTheSaveRefused) {
    // With a sending view the step goes on whatever code from 1 to 4 the save gives, shows no box
    // and answers 0. A save that answers 0 stops it with an alert, and without a sending view the
    // page stays; the button table has both rows.
    for (int32_t refused : {1, 2, 3, 4}) {
        WorkOn(*c_, plain_, "");
        c_->pageMode = 3;
        c_->answers = {{"commit", refused}};
        EXPECT_EQ(Alerts({}, [&] { EXPECT_EQ(Send(kCmdConfirmEditNonSave, {}, c_->GetView()), 0u); }), "");
        EXPECT_EQ(Log(), "check;commit(0,,0)");
        EXPECT_EQ(c_->pageMode, 0);
    }
}

TEST_F(InfoAreaMaterialPageCommands, TheGrowthPageAnsweringThreeRestoresThePreviousPageKind) {
    WorkOn(*c_, plain_, "");
    // Kinds 1 and 3 are both tried, so the page kind must come from the page that was left and not
    // from a fixed value.
    for (int32_t kind : {1, 3}) {
        c_->pageMode = kind;
        // The sub mode starts at 0, so finding the kind there afterwards shows that the command
        // stored it.
        c_->pageSubMode = 0;
        c_->answers = {{"growth", 3}};
        EXPECT_EQ(Alerts({}, [&] { EXPECT_EQ(Send(kCmdGoDetailGrowth), 1u); }), "");
        EXPECT_EQ(c_->pageMode, kind);
        EXPECT_EQ(c_->pageSubMode, kind) << "the page the growth page was opened from";
    }
}

TEST_F(InfoAreaMaterialPageCommands, LeavingTheDetailPageAsksOnlyOnItsKindsAndCloseAndDetailAreOne) {
    struct SLeave {
        const char* name;
        const ZTIdentifier* id;
        int32_t pageMode;
        // The stored flag of the leave question: 1 asks and 0 leaves without asking. No row ticks
        // the box, so the value afterwards has to be the same.
        uint32_t preference;
        std::vector<intptr_t> answers;
        uint32_t result;
        const char* alerts;
        // An empty log means the page was not left: answering No stops before the back operation.
        const char* calls;
        uint32_t preferenceAfter;
    } cases[] = {
        {"kind 1 asks, yes", &kCmdMaterialDetailDetailMaterial, 1, 1, {Yes()}, 1, "a16004f", "back", 1},
        {"kind 3 asks, no", &kCmdMaterialDetailDetailMaterial, 3, 1, {No()}, 0, "a16004f", "", 1},
        {"kind 2 never asks", &kCmdMaterialDetailDetailMaterial, 2, 1, {}, 1, "", "back", 1},
        {"switched off", &kCmdMaterialDetailDetailMaterial, 1, 0, {}, 1, "", "back", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        WorkOn(*c_, plain_, "");
        c_->pageMode = k.pageMode;
        WriteAppPreferenceInt(ZTString("savecatalogconfirmation"), k.preference);
        uint32_t result = 99;
        EXPECT_EQ(Alerts(k.answers, [&] { result = Send(*k.id); }), k.alerts);
        EXPECT_EQ(result, k.result);
        EXPECT_EQ(Log(), k.calls);
        EXPECT_EQ(ReadAppPreferenceUInt(ZTString("savecatalogconfirmation")), k.preferenceAfter);
    }

    // Opened from a service page: back to the service's page, the flag cleared.
    WriteAppPreferenceInt(ZTString("savecatalogconfirmation"), 0);
    WorkOn(*c_, plain_, "");
    c_->pageMode = 1;
    // With this flag set, leaving goes to the service's home address instead of the back
    // operation, and the flag is used up: it has to be 0 afterwards.
    c_->detailEntryFlag = 1;
    bridge_.ClearRecord();
    EXPECT_EQ(Send(kCmdMaterialDetailDetailMaterial), 1u);
    EXPECT_EQ(Jumps(), std::vector<std::string>{"https://svc.test/home"});
    EXPECT_EQ(c_->detailEntryFlag, 0);
    EXPECT_EQ(c_->pageMode, 0);
    EXPECT_FALSE(c_->workCatalog);
    // A member of a catalog of catalogs returns to the material window.
    WorkOn(*c_, collection_, "it-cc");
    c_->pageMode = 1;
    EXPECT_EQ(Send(kCmdMaterialDetailDetailMaterial), 1u);
    // No "back" line: for a member of a collection the command shows the material window itself
    // and drops the work context.
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(c_->GetShownPage(), kPageMaterials);
    EXPECT_FALSE(c_->workCatalog);
}

TEST_F(InfoAreaMaterialPageCommands, ACatalogElementIsShownByItsRowAndAnEmptyOneIsRefused) {
    WorkOn(*c_, collection_, "");
    // The elements are numbered first, because the page names them by row serial and those serials
    // are read just below.
    ASSERT_TRUE(c_->workCatalog->NumberElements());
    ZTString groupSerial, itemSerial;
    c_->workCatalog->FindElement(nullptr, Z("g-cc"));
    for (const auto& [uuid, serial] : {std::pair{"g-cc", &groupSerial}, {"it-cc", &itemSerial}})
        *serial = c_->workCatalog->FindElement(nullptr, Z(uuid))->serial;
    // Sends the four parameters the command needs. The selection is a flat list of row and value,
    // so item serial and "1" set that item's override value to 1, which is checked below.
    auto view = [&](const std::string& row, const std::string& templ) {
        return Send(kCmdViewCatalogItem, {{&ParamCatalogItemUuid, row},
                                          {&ParamSelectUuids, "\"" + U(itemSerial) + "\",\"1\""},
                                          {&ParamTemplate, templ},
                                          {&ParamCatalogList, "L"}});
    };
    c_->answers = {{"detail", 1}};
    // The page is opened by the template: "index" leads to detail(1), the edit form, and any other
    // name tried here to detail(0).
    EXPECT_EQ(view(U(itemSerial), "index"), 0u);
    EXPECT_EQ(Log(), "check;commit(1,L,0);detail(1)") << "template \"index\" opens for editing";
    EXPECT_EQ(U(c_->workUuid), "it-cc");
    EXPECT_EQ(c_->workCatalog->FindElement(nullptr, Z("it-cc"))->overrideValue, 1) << "the selections applied";
    // Cleared before the second view; otherwise the uuid would still be the one set by the first.
    c_->workUuid.Clear();
    EXPECT_EQ(view(U(itemSerial), "other"), 0u);
    EXPECT_EQ(Log(), "check;commit(1,L,0);detail(0)");
    // A row no element has: the uuid kept, alert, nothing opened.
    c_->workUuid = Z("kept");
    EXPECT_EQ(Alerts({Ok()}, [&] { EXPECT_EQ(view("9999", "index"), 1u); }), "a16003c");
    // The form is saved before the row is looked up, so even an unknown row leaves the check and
    // commit lines, but no detail page is opened.
    EXPECT_EQ(Log(), "check;commit(1,L,0)");
    EXPECT_EQ(U(c_->workUuid), "kept");
    // The page failing: the uuid kept, alert 0x160001.
    c_->answers = {{"detail", 0}};
    EXPECT_EQ(Alerts({Ok()}, [&] { EXPECT_EQ(view(U(itemSerial), "index"), 1u); }), "a160001");
    EXPECT_EQ(Log(), "check;commit(1,L,0);detail(1)");
    EXPECT_EQ(U(c_->workUuid), "kept");
    // Without a parameter nothing happens.
    EXPECT_EQ(Send(kCmdViewCatalogItem, {{&ParamCatalogItemUuid, "1"}}), 1u);
    EXPECT_EQ(Log(), "");
}

TEST_F(InfoAreaMaterialPageCommands, LeavingTheCatalogPagesSavesOnlyWhenAskedAndShowsTheMaterialWindow) {
    for (const char* save : {"true", "false"}) {
        SCOPED_TRACE(save);
        WorkOn(*c_, collection_, "it-cc");
        c_->pageMode = 3;
        EXPECT_EQ(Send(kCmdViewCatalog, {{&ParamSelectUuids, ""}, {&ParamTemplate, "x"}, {&ParamSave, save}}),
                  0u);
        // The save parameter is text. "true" checks and commits, with an empty list because no
        // list was sent, and "false" leaves without either; the page is left in both cases.
        EXPECT_EQ(Log(), std::string(save) == std::string("true") ? "check;commit(1,,0)" : "");
        EXPECT_EQ(c_->pageMode, 0);
        EXPECT_EQ(c_->GetShownPage(), kPageMaterials);
        EXPECT_FALSE(c_->workCatalog);
    }
    WorkOn(*c_, collection_, "");
    // The answer is 0 here as well, so the catalog still being held is what shows that nothing was
    // done.
    EXPECT_EQ(Send(kCmdViewCatalog, {{&ParamSelectUuids, ""}}), 0u) << "a parameter missing";
    EXPECT_TRUE(c_->workCatalog);
}

TEST_F(InfoAreaMaterialPageCommands, TheDownloadButtonsCheckTheirParametersAndAnswerTheCodeTable) {
    struct SDownload {
        const char* name;
        const ZTIdentifier* id;
        std::map<const ZTIdentifier*, std::string> parameters;
        // The code the scripted download answers. Rows whose parameters are refused never get that
        // far, so their 1 is not used.
        int32_t code;
        const char* calls;
        // How the codes map: 0 shows a160018, 3 a160015, 4 a160016, 6 a160002 and 7 a160003, while
        // 1, 2 and 5 are silent. Missing or malformed parameters share the alert of code 0.
        const char* alerts;
    } cases[] = {
        {"no content id", &kCmdDownloadMaterial, {{&ParamPType, "p"}, {&ParamUuid, "u"}}, 1, "", "a160018"},
        {"no ptype", &kCmdDownloadMaterial, {{&ParamContentId, "5"}, {&ParamUuid, "u"}}, 1, "", "a160018"},
        {"no uuid", &kCmdDownloadCharacter, {{&ParamContentId, "5"}, {&ParamPType, "p"}}, 1, "", "a160018"},
        {"a content id that is no number", &kCmdDownloadMaterial,
         {{&ParamContentId, "5&x=1"}, {&ParamPType, "p"}, {&ParamUuid, "u"}}, 1, "", "a160018"},
        {"material", &kCmdDownloadMaterial, {{&ParamContentId, "5"}, {&ParamPType, "p"}, {&ParamUuid, "u"}}, 1,
         "download(5,p,u,,0,0)", ""},
        {"my download sends an empty type", &kCmdMyDownload,
         {{&ParamContentId, "5"}, {&ParamPType, "p"}, {&ParamUuid, "u"}}, 1, "download(5,,u,,0,1)", ""},
        {"character", &kCmdDownloadCharacter, {{&ParamContentId, "5"}, {&ParamPType, "p"}, {&ParamUuid, "u"}}, 1,
         "download(5,p,u,,1,0)", ""},
        {"not prepared", &kCmdDownloadMaterial, {{&ParamContentId, "5"}, {&ParamPType, "p"}, {&ParamUuid, "u"}}, 0,
         "download(5,p,u,,0,0)", "a160018"},
        {"declined", &kCmdDownloadMaterial, {{&ParamContentId, "5"}, {&ParamPType, "p"}, {&ParamUuid, "u"}}, 2,
         "download(5,p,u,,0,0)", ""},
        {"a job", &kCmdDownloadMaterial, {{&ParamContentId, "5"}, {&ParamPType, "p"}, {&ParamUuid, "u"}}, 3,
         "download(5,p,u,,0,0)", "a160015"},
        {"not offered", &kCmdDownloadMaterial, {{&ParamContentId, "5"}, {&ParamPType, "p"}, {&ParamUuid, "u"}}, 4,
         "download(5,p,u,,0,0)", "a160016"},
        {"5 shows nothing", &kCmdDownloadMaterial, {{&ParamContentId, "5"}, {&ParamPType, "p"}, {&ParamUuid, "u"}},
         5, "download(5,p,u,,0,0)", ""},
        {"in use", &kCmdDownloadMaterial, {{&ParamContentId, "5"}, {&ParamPType, "p"}, {&ParamUuid, "u"}}, 6,
         "download(5,p,u,,0,0)", "a160002"},
        {"being edited", &kCmdDownloadMaterial, {{&ParamContentId, "5"}, {&ParamPType, "p"}, {&ParamUuid, "u"}}, 7,
         "download(5,p,u,,0,0)", "a160003"},
        {"catalog items without a list", &kCmdDownloadCatalogItem,
         {{&ParamContentId, "5"}, {&ParamPType, "p"}, {&ParamUuid, "u"}}, 1, "", "a160018"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c_->answers = {{"download", k.code}};
        // One OK is scripted when the row expects an alert and none otherwise.
        const std::vector<intptr_t> answers = *k.alerts ? std::vector<intptr_t>{Ok()} : std::vector<intptr_t>{};
        // The command answers 1 in every row, refused or started, so the log and the alert tell
        // the cases apart.
        EXPECT_EQ(Alerts(answers, [&] { EXPECT_EQ(Send(*k.id, k.parameters), 1u); }), k.alerts);
        EXPECT_EQ(Log(), k.calls);
    }
    // A started download leaves a page for the material window; on the window nothing changes.
    WorkOn(*c_, plain_, "");
    c_->pageMode = 3;
    // A started download leaves the page: kind 3 becomes 0, the material window is shown and the
    // work context is dropped.
    c_->answers = {{"download", 1}};
    EXPECT_EQ(Send(kCmdDownloadMaterial, {{&ParamContentId, "5"}, {&ParamPType, "p"}, {&ParamUuid, "u"}}), 1u);
    EXPECT_EQ(c_->pageMode, 0);
    EXPECT_EQ(c_->GetShownPage(), kPageMaterials);
    EXPECT_FALSE(c_->workCatalog);
    // The page kind is still 0 from the step before, so this download starts on the material
    // window and the work context stays.
    WorkOn(*c_, plain_, "");
    EXPECT_EQ(Send(kCmdDownloadMaterial, {{&ParamContentId, "5"}, {&ParamPType, "p"}, {&ParamUuid, "u"}}), 1u);
    EXPECT_TRUE(c_->workCatalog) << "already on the window";
}

TEST_F(InfoAreaMaterialPageCommands, CatalogItemsAreMappedOnTheCatalogOrFetchedWithTheToken) {
    // The collection gets content id 5, the same as in the command below; the held catalog
    // translates rows just for its own content.
    SetContentId(collection_, "5");
    WorkOn(*c_, collection_, "");
    ASSERT_TRUE(c_->workCatalog->NumberElements());
    // Serials are read from the catalog and not written as constants, so the test does not depend
    // on how elements are numbered.
    const std::string group = U(c_->workCatalog->FindElement(nullptr, Z("g-cc"))->serial);
    const std::string item = U(c_->workCatalog->FindElement(nullptr, Z("it-cc"))->serial);
    c_->answers = {{"download", 1}};
    auto send = [&](const std::string& list) {
        return Send(kCmdDownloadCatalogItem,
                    {{&ParamContentId, "5"}, {&ParamPType, "p"}, {&ParamUuid, "u"}, {&ParamUuidList, list}});
    };
    // Rows of the catalog become its uuids; a short or unknown row is left out.
    EXPECT_EQ(send("\"" + group + "\",\"x\",\"" + item + "\",\"9999\",\"\""), 1u);
    EXPECT_EQ(Log(), "download(5,p,u,\"g-cc\",\"it-cc\",0,0)");
    // An empty list stays empty.
    WorkOn(*c_, collection_, "");
    EXPECT_EQ(send(""), 1u);
    EXPECT_EQ(Log(), "download(5,p,u,,0,0)");
    // Nothing maps: refused, nothing requested.
    WorkOn(*c_, collection_, "");
    // A list that names rows but maps to none is refused with an alert, unlike the empty list
    // above, which is passed on as it is.
    EXPECT_EQ(Alerts({Ok()}, [&] { EXPECT_EQ(send("\"9999\""), 1u); }), "a160018");
    EXPECT_EQ(Log(), "");

    // Without a catalog the service names the items, asked with the token.
    c_->ResetWorkContext();
    auto strings = AlertStrings();
    strings[0x220009] = server_->Url(testkit::LoopbackServer::kHttps, "/svc/items.xml");
    InstallStrings(true, strings);
    SetAuthToken(Z("tok-7"));
    // Two responses in turn: the first request gets the item list and the second a server error.
    server_->SetRoutes(R"({"/svc/items.xml": {"responses": [
        {"xml": "<?xml version=\"1.0\"?><r errno=\"0\"><contentId>5</contentId><uuids>\"a\",\"b\"</uuids></r>"},
        {"status": 500, "body": "no"}]}})");
    c_->log.clear();
    const uint32_t first = send("\"z\"");
    EXPECT_EQ(first, 1u);
    // The log is taken now and checked at the end, because reading empties it and the failing
    // request below has to start from an empty log.
    const std::string fetched = Log();
    EXPECT_EQ(Alerts({Ok()}, [&] { EXPECT_EQ(send("\"z\""), 1u); }), "a160019");
    EXPECT_EQ(Log(), "") << "a failed item request starts nothing";
    // Looks for the token in any header of the item requests, so the check does not depend on the
    // header's name.
    bool tokenSent = false;
    for (const auto& capture : server_->Captures())
        if (capture.path == "/svc/items.xml")
            for (const auto& [name, value] : capture.headers)
                tokenSent = tokenSent || value.find("tok-7") != std::string::npos;
    EXPECT_TRUE(tokenSent) << "the items are asked with the session token";
    // The uuids come from the service's reply; the "z" the page sent is not used.
    EXPECT_EQ(fetched, "download(5,p,u,\"a\",\"b\",0,0)");
}

// A detail page's link to a service page ends the page's work, whichever way the link goes: the leave
// question first, then no page kind and no work context, so that the service page's catalog download asks
// the service for its own items and its sign-in opens the address it names. Staying keeps the page.
TEST_F(InfoAreaMaterialPageCommands, AServicePageReachedFromADetailPageActsOnTheContentItNames) {
    auto strings = AlertStrings();
    // The two upload addresses share their beginning. The sign-in jumps below name the first one
    // with a query behind it.
    strings[0x220005] = "https://ask.quilvane.invalid/upload";
    strings[0x220006] = "https://ask.quilvane.invalid/upload/second";
    strings[0x220009] = server_->Url(testkit::LoopbackServer::kHttps, "/svc/items.xml");
    InstallStrings(true, strings);
    SetAuthToken(Z("tok-7"));
    // The material on the page is content 17 and the service page is about content 5, so items or
    // forms of the wrong one can be told apart.
    SetContentId(collection_, "17");
    const std::string service = "https://ask.quilvane.invalid/catalog/5";
    const struct {
        const char* name;
        const ZTIdentifier* id;
        // Each command carries its address under a different parameter, so the key is part of the
        // row.
        const ZTIdentifier* key;
    } links[] = {{"openUrl in the page view", &kCmdOpenUrl, &ParamPageUrl},
                 {"jumpToUrl", &kCmdJumpToUrl, &ParamJumpUrl},
                 {"goCloudEnv", &kCmdGoCloudEnv, &ParamOpenUrl},
                 {"the cloud-setting sign-in's address", &kCmdCloudSettingLogin, &ParamLoginUrl}};
    // Puts the controller back on a detail page with the collection open and an empty log, so each
    // attempt starts from the same state.
    const auto detailPage = [&] {
        WorkOn(*c_, collection_, "");
        c_->pageMode = 1;
        c_->log.clear();
    };
    const auto follow = [&](const ZTIdentifier& id, const ZTIdentifier& key) {
        // A separate event, because Send takes text parameters and the page-view flag is a number.
        ZTEvent event(ControlNotificationEvent);
        SetSenderId(event, id.Get());
        event.GetParameters().SetStringValue(key.Get(), Z(service));
        event.GetParameters().SetIntValue(ParamInPageView, 1);
        c_->HandleCommand(event);
    };
    for (const auto& k : links) {
        SCOPED_TRACE(k.name);
        // Staying on the page keeps it and its work.
        detailPage();
        // One question per link. After No, both the page kind and the catalog have to be as
        // before.
        EXPECT_EQ(Alerts({No()}, [&] { follow(*k.id, *k.key); }),
                  "a16004f");
        EXPECT_EQ(c_->pageMode, 1);
        EXPECT_TRUE(c_->workCatalog);

        detailPage();
        EXPECT_EQ(Alerts({Yes()}, [&] { follow(*k.id, *k.key); }),
                  "a16004f");
        EXPECT_EQ(c_->pageMode, 0);
        // Catalog, item and path are checked one by one, since a single leftover could let the
        // service page act on the material that was left.
        EXPECT_FALSE(c_->workCatalog);
        EXPECT_FALSE(c_->workItem);
        EXPECT_TRUE(IsEmpty(c_->workPath));

        // The service page's rows 1 and 2 are its own content's, asked of the service.
        server_->SetRoutes(R"({"/svc/items.xml": {"responses": [
            {"xml": "<?xml version=\"1.0\"?><r errno=\"0\"><contentId>5</contentId><uuids>\"a\",\"b\"</uuids></r>"}]}})");
        // Code 2 is the silent one: it shows no box and does not leave for the material window, so
        // this round looks just at which items were asked for.
        c_->answers = {{"download", 2}};
        EXPECT_EQ(Send(kCmdDownloadCatalogItem,
                       {{&ParamContentId, "5"}, {&ParamPType, "p"}, {&ParamUuid, "u"}, {&ParamUuidList, "\"1\",\"2\""}}),
                  1u);
        EXPECT_EQ(Log(), "download(5,p,u,\"a\",\"b\",0,0)");
        // Its sign-in to the upload page opens that page, not the left material's upload setting.
        EXPECT_EQ(Send(kCmdJumpToUrl, {{&ParamJumpUrl, "https://ask.quilvane.invalid/upload?c=5"}}), 0u);
        EXPECT_EQ(Log(), "");
    }
    // On the page itself, the sign-in to the upload page still opens the material's upload setting; from any
    // other view it goes where it names.
    c_->ReplacePageView(c_->GetView());
    // First no sender at all, then a view unrelated to the page; both have to be treated as coming
    // from elsewhere.
    for (const auto& sender : {std::shared_ptr<ZTView>(), ZTView::Create()}) {
        detailPage();
        // Shown as any service page: the leave question, and staying keeps the page.
        EXPECT_EQ(Alerts({No()}, [&] { Send(kCmdJumpToUrl, {{&ParamJumpUrl, "https://ask.quilvane.invalid/upload?c=17"}}, sender); }),
                  "a16004f");
        EXPECT_EQ(Log(), "") << (sender ? "another view sent it" : "no view sent it");
        EXPECT_TRUE(c_->workCatalog);
    }
    detailPage();
    // Sent by the page itself, the same address opens the upload setting. It runs outside Alerts
    // because no leave question is expected.
    EXPECT_EQ(Send(kCmdJumpToUrl, {{&ParamJumpUrl, "https://ask.quilvane.invalid/upload?c=17"}}, c_->GetPageView()), 0u);
    EXPECT_EQ(Log(), "upload-setting");
    // A document's or a project's own page holds its work too, but is no material's page: its sign-in goes
    // where it names, as a service page shown, and ends that work.
    for (const int32_t mode : {6, 7, 8, 11, 16}) {
        SCOPED_TRACE("page kind " + std::to_string(mode));
        detailPage();
        c_->pageMode = mode;
        // The view is remembered before the command, since the check afterwards needs to see that
        // another one took its place.
        const auto page = c_->GetPageView();
        // Of these kinds, just 6 asks the leave question, so it alone gets an answer; the others
        // have to go without a box.
        Alerts(mode == 6 ? std::vector<intptr_t>{Yes()} : std::vector<intptr_t>{}, [&] {
            Send(kCmdJumpToUrl, {{&ParamJumpUrl, "https://ask.quilvane.invalid/upload?c=17"}}, page);
        });
        EXPECT_EQ(Log(), "");
        EXPECT_TRUE(c_->GetPageView() != page) << "the address is shown";
        EXPECT_FALSE(c_->workCatalog);
    }
}

// Every way the area shows a service page ends the work of the material page it replaces: the plug-in
// store, a plug-in's page, a plug-in's error, a sign-in's next page as the sign-in sends it, a local page,
// an address the main window opens, a page its menu selects, the service list, the start page a local page
// names; the leave question first, staying keeps the page and its work, and the service page's sign-in to
// the upload page then opens that page.
TEST_F(InfoAreaMaterialPageCommands, EveryServicePageShownEndsTheMaterialPagesWork) {
    auto strings = AlertStrings();
    strings[0x220005] = "https://ask.quilvane.invalid/upload";
    strings[0x220006] = "https://ask.quilvane.invalid/upload/second";
    strings[0x220018] = "https://ask.quilvane.invalid/plugin-store";
    strings[0x220019] = "https://ask.quilvane.invalid/plugin/";
    strings[0x22001B] = "https://ask.quilvane.invalid/services";
    InstallStrings(true, strings);
    SetContentId(collection_, "17");
    // A folder with a real page in it, named as the local-page folder below, so the local page
    // command finds a file to show.
    const std::string pages = ConfiguredDataRoot::Folder(MaterialFolder) + "/../local-pages";
    std::filesystem::create_directories(pages);
    std::ofstream(pages + "/local_page.html") << "<html></html>";
    SetNamedString(InstallHtmlFolderId, browsertest::WinPath(pages));
    // The page that asked for the sign-in is another than the material's own.
    const auto otherPage = ZTView::Create();
    const struct {
        const char* name;
        // The action that shows the page. Some go through the dispatcher and others call the
        // controller directly, because the rule has to hold for every entry and not just for page
        // buttons.
        std::function<void()> show;
    } ways[] = {{"the plug-in store", [&] { c_->OpenPlugInStore(); }},
                {"a plug-in's page", [&] { c_->ShowPlugInPage(Z("p.q")); }},
                {"a plug-in's error", [&] { c_->HandlePlugInError(Z("-101"), Z("p.q"), ZTString()); }},
                {"a sign-in's next page",
                 [&] {
                     // The event a sign-in produces is turned into a control notification and
                     // given another sender, so it reaches the dispatcher as the sign-in's
                     // follow-up and not as a command of the material page.
                     ZTEvent event = MakeJumpAfterLoginEvent(Z("https://ask.quilvane.invalid/next"));
                     event.SetKind(ControlNotificationEvent);
                     SetSenderId(event, kCmdJumpToUrl.Get());
                     SetSenderView(event, otherPage);
                     c_->HandleCommand(event);
                 }},
                {"a local page", [&] { Send(kCmdGoLocalHtml, {{&ParamLocalHtml, "local_page.html"}}); }},
                {"an address the main window opens", [&] { c_->OpenAddress(Z("https://ask.quilvane.invalid/news")); }},
                {"a service page the main window's menu selects", [&] { c_->ShowPage(kPageServiceList); }},
                {"the service list the hub asks for", [&] { c_->OnShowServicePage15(); }},
                {"the start page a local page names",
                 [&] { Send(kCmdGoLocalHtml, {{&ParamLocalHtml, "start_index.html"}}); }}};
    const auto detailPage = [&] {
        WorkOn(*c_, collection_, "");
        c_->pageMode = 1;
        c_->log.clear();
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        detailPage();
        // The page view is kept for comparison: staying must not replace it, not even with another
        // view of the same kind.
        const auto kept = c_->GetPageView();
        EXPECT_EQ(Alerts({No()}, way.show), "a16004f");
        EXPECT_EQ(c_->pageMode, 1);
        EXPECT_TRUE(c_->workCatalog);
        EXPECT_EQ(c_->GetPageView(), kept) << "no page shown";

        detailPage();
        EXPECT_EQ(Alerts({Yes()}, way.show), "a16004f");
        EXPECT_EQ(c_->pageMode, 0);
        EXPECT_FALSE(c_->workCatalog);
        EXPECT_FALSE(c_->workItem);
        EXPECT_TRUE(IsEmpty(c_->workPath));
        // The sign-in below is sent from the new page view, so there has to be one.
        ASSERT_TRUE(c_->GetPageView());
        // This is the command that opens the upload setting when a material page sends it. Coming
        // from the service page that replaced it, it must leave the log empty.
        EXPECT_EQ(Send(kCmdJumpToUrl, {{&ParamJumpUrl, "https://ask.quilvane.invalid/upload?c=5"}}, c_->GetPageView()),
                  0u);
        EXPECT_EQ(Log(), "") << "the left material's upload form";
    }
    // The material page's own steps to a service page end its work themselves: publishing it (the page shown
    // is the service's page of the published material) and leaving a detail page a service page opened.
    const struct {
        const char* name;
        int32_t mode;
        // Publishing asks nothing, while leaving the detail page still asks the leave question;
        // the answers differ accordingly.
        std::vector<intptr_t> answers;
        const char* alerts;
        std::function<void()> step;
    } ownSteps[] = {
        {"publishing", 4, {}, "", [&] { Send(kCmdUploadMaterial); }},
        {"publishing an update", 4, {}, "", [&] { Send(kCmdUpdateMaterial); }},
        {"leaving a detail page a service page opened", 1, {Yes()}, "a16004f",
         [&] {
             // The flag marks the detail page as opened by a service page, so leaving it goes to
             // the service's page and not through the back operation.
             c_->detailEntryFlag = 1;
             Send(kCmdMaterialDetailDetailMaterial);
         }},
    };
    for (const auto& own : ownSteps) {
        SCOPED_TRACE(own.name);
        WorkOn(*c_, collection_, "");
        c_->pageMode = own.mode;
        EXPECT_EQ(Alerts(own.answers, own.step), own.alerts);
        EXPECT_EQ(c_->pageMode, 0);
        EXPECT_FALSE(c_->workCatalog);
        EXPECT_TRUE(IsEmpty(c_->workPath));
        ASSERT_TRUE(c_->GetPageView());
        // The step's own line, such as "publish()", is removed so that the check below sees just
        // the sign-in.
        c_->log.clear();
        EXPECT_EQ(Send(kCmdJumpToUrl, {{&ParamJumpUrl, "https://ask.quilvane.invalid/upload?c=5"}}, c_->GetPageView()),
                  0u);
        EXPECT_EQ(Log(), "") << "the left material's upload form";
    }
    // A material page that gave way to the material window keeps its work for the growth's upload; a
    // service page shown then is none of the material's, and its sign-in goes where it names.
    WorkOn(*c_, collection_, "");
    // Kind 0 with the work context still held: no material page is shown any more, so showing the
    // service list asks no question and needs no script.
    c_->pageMode = 0;
    c_->log.clear();
    ASSERT_TRUE(c_->ShowPage(kPageServiceList));
    ASSERT_TRUE(c_->GetPageView());
    EXPECT_EQ(Send(kCmdJumpToUrl, {{&ParamJumpUrl, "https://ask.quilvane.invalid/upload?c=5"}}, c_->GetPageView()), 0u);
    EXPECT_EQ(Log(), "") << "the left material's upload form";
}

// The held catalog maps a catalog download's rows only for its own content; for another content the
// service names the items.
TEST_F(InfoAreaMaterialPageCommands, AHeldCatalogMapsRowsOnlyForItsOwnContent) {
    auto strings = AlertStrings();
    strings[0x220009] = server_->Url(testkit::LoopbackServer::kHttps, "/svc/items.xml");
    InstallStrings(true, strings);
    SetAuthToken(Z("tok-7"));
    // The held catalog is content 17. The same row is sent for content 5 and for content 17, and
    // the two must be resolved from different places.
    SetContentId(collection_, "17");
    WorkOn(*c_, collection_, "");
    const std::string group = U(c_->workCatalog->FindElement(nullptr, Z("g-cc"))->serial);
    server_->SetRoutes(R"({"/svc/items.xml": {"responses": [
        {"xml": "<?xml version=\"1.0\"?><r errno=\"0\"><contentId>5</contentId><uuids>\"a\"</uuids></r>"}]}})");
    // A declined download leaves the page and the catalog alone, so the second request still finds
    // the catalog held.
    c_->answers = {{"download", 2}};
    const auto send = [&](const char* content) {
        return Send(kCmdDownloadCatalogItem, {{&ParamContentId, content}, {&ParamPType, "p"}, {&ParamUuid, "u"},
                                              {&ParamUuidList, "\"" + group + "\""}});
    };
    // For content 5 the uuid "a" comes from the service. For content 17 the same row gives "g-cc"
    // from the held catalog, and just the first of the two needs the server's response.
    EXPECT_EQ(send("5"), 1u);
    EXPECT_EQ(Log(), "download(5,p,u,\"a\",0,0)");
    EXPECT_EQ(send("17"), 1u);
    EXPECT_EQ(Log(), "download(17,p,u,\"g-cc\",0,0)");
}

TEST_F(InfoAreaMaterialPageCommands, ThePageQueriesAnswerThroughTheReplyAreaAndLeaveNoCurrentItem) {
    // Face presets of a group element named by its row.
    WorkOn(*c_, plain_, "");
    ASSERT_TRUE(c_->workCatalog->NumberElements());
    // Text left in the reply area beforehand: an empty answer afterwards shows that the query
    // cleared it, not just that nothing was written.
    SetPageAnswerText(Z("stale"));
    EXPECT_EQ(Send(kCmdInitializeFaceDetail, {{&ParamFaceMaterialUuid, "m"}, {&ParamFaceUuid, "9999"}}), 1u);
    ZTString answer;
    GetPageAnswerText(answer);
    EXPECT_EQ(U(answer), "") << "an unknown face leaves the reply empty";
    EXPECT_TRUE(GetFaceGroupFirstValues().empty());
    EXPECT_EQ(Send(kCmdInitializeFaceDetail, {{&ParamFaceUuid, "1"}}), 1u) << "the material uuid is required";

    // Local items: the part list of a local copy, the copy never left current.
    c_->localCopy = c_->workCatalog;
    c_->ResetWorkContext();
    c_->answers = {{"local-copy", 1}};
    // The material uuid is sent empty but present, and the query accepts it. Success answers 0
    // here and a content that is not installed answers 1.
    EXPECT_EQ(Send(kCmdGetLocalItem, {{&ParamContentId, "5"}, {&ParamUuid, "pkg-uuid"}, {&ParamMaterialUuid, ""}}),
              0u);
    EXPECT_EQ(Log(), "local-copy(pkg-uuid,,5)");
    GetPageAnswerText(answer);
    EXPECT_NE(U(answer), "");
    EXPECT_FALSE(c_->workCatalog) << "no current item afterwards";
    c_->answers = {{"local-copy", 0}};
    EXPECT_EQ(Send(kCmdGetLocalItem, {{&ParamContentId, "6"}, {&ParamUuid, "x"}, {&ParamMaterialUuid, ""}}), 1u);
    GetPageAnswerText(answer);
    EXPECT_EQ(U(answer), "") << "a content not installed answers nothing";
    EXPECT_EQ(Log(), "local-copy(x,,6)");
    EXPECT_FALSE(c_->workCatalog);

    // Editing from a service page: an empty "call" still edits, and the flag is set whatever it answers.
    for (int32_t edited : {1, 0}) {
        // Reset before each round, so the 1 found afterwards was set by this command, even in the
        // round where the edit answers 0.
        c_->detailEntryFlag = 0;
        c_->answers = {{"edit", edited}};
        EXPECT_EQ(Send(kCmdEditMaterial, {{&ParamContentId, "5"}, {&ParamUuid, "u"}, {&ParamCall, ""}}),
                  uint32_t(edited));
        EXPECT_EQ(Log(), "edit(u,5,)");
        EXPECT_EQ(c_->detailEntryFlag, 1);
    }
    // A missing "call" parameter is refused with 1 and no edit, unlike the empty one above; the
    // log tells this 1 from the 1 of a successful edit.
    EXPECT_EQ(Send(kCmdEditMaterial, {{&ParamContentId, "5"}, {&ParamUuid, "u"}}), 1u);
    EXPECT_EQ(Log(), "") << "a parameter missing";
    EXPECT_EQ(Send(kCmdGoCanUploadMaterial), 1u);
    EXPECT_EQ(Log(), "can-upload");
}

} // namespace
