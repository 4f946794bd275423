// Deleting materials on real packages: which confirmation is asked (the cloud and access-right questions
// as a table, the names against the count text), the don't-show-again box, a package a download works on
// left in place, the folders kept on disk and the rows gone or marked removed (read with the sqlite3 tool),
// and the upload job that carries a synchronised deletion to the cloud.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>

#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementModel.h"
#include "framework/library/lists/ZTMaterialSetModel.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/settings/ZTPreference.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/app/ZTProgressWindow.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "hub/materials/RDMaterialCollectionListController.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SqliteTool.h"

namespace {

using namespace infoareatest;

// Fixture that drives deletions through a real controller and material manager. Package puts
// material on disk, in the manager and in set_; DeleteOne and DeleteList send the commands; Press
// answers the boxes and stores their text in texts_; Rows and Jobs read back what was left in the
// database and the job list.
class InfoAreaMaterialDeletion : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        auto strings = InfoAreaHubStrings(true, "https://127.0.0.1:1");
        // Each question gets a short token in place of its real text, so a test can tell from the
        // box which question was chosen. The %d tokens take the count: a question about two
        // materials reads "q-permit-many 2".
        browsertest::InstallPackages({{kTokenAddressId, server_->Url(testkit::LoopbackServer::kHttps, "/token")},
                                      {0x1C0015, "q-sync-one %d"},
                                      {0x1C0016, "q-sync-many %d"},
                                      {0x1C0017, "q-permit-one %d"},
                                      {0x1C0018, "q-permit-many %d"},
                                      {0x1B0084, "q-names"},
                                      {0x1B0085, "q-count %d"},
                                      {0x1C0012, "deleting"},
                                      {0x1C0019, "not-removed"}},
                                     strings);
        // The don't-show-again flags go to a preference file set here and cleared in TearDown, so
        // a ticked box in one test cannot silence the question in the next.
        SetAppPreferenceLocation(PreferenceFolder.Get(), ZTString("dontshowmessage.sqlite"), ZTString("Message"));
        c_ = ControllerWithModel();
        // Manager, set and controllers must belong together: the set is built on the controller's
        // own manager, and the controller reaches it through material_, then feature_. With
        // another manager, the indexes sent by DeleteList would name materials this controller
        // does not hold.
        manager_ = c_->GetMaterialManageModel()->GetManager();
        material_ = RDMaterialController::Create();
        feature_ = RDMaterialFeatureController::Create();
        material_->SetFeatureController(feature_);
        set_ = ZTMaterialSetModel::Create(manager_, ZTMaterialSetAttribute());
        feature_->SetSetModel(set_);
        c_->materialController = material_;
    }
    // The objects holding models and the manager are released while the preference location and
    // the base fixture's environment still exist; the base TearDown therefore runs last.
    void TearDown() override {
        set_.reset();
        c_.reset();
        feature_.reset();
        material_.reset();
        manager_.reset();
        ClearAppPreferenceLocation();
        InfoAreaServiceTest::TearDown();
    }
    std::string Materials() const { return ConfiguredDataRoot::Folder(MaterialFolder); }
    static ZTString Win(const std::string& p) { return browsertest::WinPath(p); }
    // Both switches are written together. With them off, a deletion asks the plain names question
    // even for a material that has a cloud id and access rights.
    void Sync(uint32_t on) {
        StoreConfig([on](SAppConfig& c) {
            c.useCloudSync = on;
            c.useCloudSyncMaterial = on;
        });
    }
    // A registered material, in the set; its cloud record names the content id and access rights given.
    std::string Package(const std::string& name, const std::string& cloudId = "", const std::string& acl = "",
                        int32_t typeCode = 0) {
        // All identifiers derive from the name, so tests can refer to them without reading them
        // back: Package("busy") has the uuid "cat-busy", and Rows("busy") finds its path by the
        // ending.
        const std::string dir = Materials() + "/d/" + name;
        SPackageSpec spec;
        spec.typeCode = typeCode;
        spec.uuid = "cat-" + name;
        spec.name = name;
        spec.groupUuid = "g-" + name;
        spec.itemUuid = "i-" + name;
        MakePackage(dir, spec);
        ZTCatalogData d;
        ZTString folder = Win(dir);
        EXPECT_EQ(d.Open(&folder, 1, ZTString()), 1);
        d.GetCatalogElement()->uploadable = 1;
        // Either argument alone is enough to write a cloud record. The catalog element gets "7"
        // when an id is given and "0" when only rights are, while the cloud record holds the id
        // itself, so Package("s1", "61", "") ends with "7" in the element and "61" in the record.
        if (!cloudId.empty() || !acl.empty()) {
            d.GetCatalogElement()->contentId = Z(cloudId.empty() ? "0" : "7");
            SCatalogCloudInfo cloud;
            cloud.contentId = Z(cloudId);
            cloud.acl = Z(acl);
            EXPECT_EQ(d.WriteCloudInfo(cloud), 1);
        }
        // The catalog is saved before the manager is handed the folder, so the model is registered
        // for a package that is complete on disk.
        EXPECT_TRUE(d.Save());
        const auto model = manager_->FindOrCreateModel(folder, ZTString(), 1, 0);
        EXPECT_TRUE(model);
        // Entries are appended, so the order of the Package calls gives the rows DeleteList uses:
        // after emptying the set, the first package is row 0 and the second row 1.
        if (model) set_->AddEntry(model);
        return dir;
    }
    // Gives the modifier that the one-material commands expect as their parameter, or null when
    // the manager yields no model for the folder.
    std::shared_ptr<ZTMaterialModifier> Record(const std::string& dir) {
        const auto model = manager_->FindOrCreateModel(Win(dir), ZTString(), 1, 0);
        return model ? model->GetModifier() : nullptr;
    }
    // One material's deletion, as the material pages send it.
    int32_t DeleteOne(const std::string& dir, uint32_t* deleted = nullptr) {
        ZTEvent event;
        event.GetParameters().SetValue(MaterialParameterKey.Get(), Record(dir));
        // The command answers 1 for a cancelled deletion as well as for a completed one. Whether
        // the material went is told by the separate result parameter, which is copied out when the
        // caller passes a pointer.
        const int32_t answer = c_->DeleteMaterials(event, DeleteMaterialCommand.Get());
        uint32_t flag = 0;
        event.GetParameters().GetUIntValue(MaterialDeletedResult.Get(), flag);
        if (deleted) *deleted = flag;
        return answer;
    }
    int32_t DeleteList(std::vector<int32_t> indexes) {
        ZTEvent event;
        // The key is the same as for one material, but the value is a vector of rows in the set
        // and not a modifier. The command identifier decides how the value is read, so the two
        // must be changed together.
        event.GetParameters().SetValue(MaterialParameterKey.Get(), std::make_shared<std::vector<int32_t>>(indexes));
        return c_->DeleteMaterials(event, DeleteMaterialsCommand.Get());
    }
    testkit::ModalAction Press(intptr_t command, bool tick) {
        // The step reads the text and ticks the box before it ends the modal loop, while the
        // window is still there. It captures command and tick by value because it runs after Press
        // has returned, and it uses the fixture's texts_, so the script must not outlive the
        // fixture.
        return [this, command, tick](Legacy::SPlatformWindow* record) {
            texts_.push_back(hubwebviewtest::AlertBoxes::Text(record));
            if (tick) SetCheckBoxState(ZTWindow::FromPlatformWindow(record)->FindViewById(kAlertCheckBoxId), 1);
            Legacy::EndModalLoop(record, command);
        };
    }
    static intptr_t Ok() { return intptr_t(OkCommand.Get()); }
    static intptr_t Cancel() { return intptr_t(CancelCommand.Get()); }
    std::string CatalogPath() const {
        ZTString path;
        manager_->GetCatalogPath(path);
        // The manager gives a Windows path; the sqlite3 tool needs the Unix one.
        return w32c::ToUnixPath(path.GetView(), true);
    }
    int Rows(const std::string& name) const {
        // The match is on the end of the path, so within one test no package name may end with
        // another: a package "xcoll" would also be counted by Rows("coll"). A row that is marked
        // removed but still present counts too.
        return std::stoi(testkit::Sqlite3(CatalogPath(), "SELECT count(*) FROM MaterialModifier WHERE Path LIKE '%" + name + "';\n"));
    }
    std::string Jobs() const {
        std::string out;
        const auto model = c_->GetJobManagementController()->GetTypedModel();
        // Lists the kinds of the queued jobs in order, joined by commas: two jobs of kind 4 give
        // "4,4", and an empty list or a missing model gives "".
        for (int32_t i = 0; model && i < model->GetCount(); ++i)
            out += (out.empty() ? "" : ",") + std::to_string(model->GetJobAt(i)->GetKind());
        return out;
    }

    std::shared_ptr<ProbeController> c_;
    std::shared_ptr<ZTMaterialManager> manager_;
    std::shared_ptr<RDMaterialController> material_;
    std::shared_ptr<RDMaterialFeatureController> feature_;
    std::shared_ptr<ZTMaterialSetModel> set_;
    // Box texts in the order shown, gathered over every script of a test. Tests that check a size
    // per case clear it between cases.
    std::vector<std::string> texts_;
};

// Which question each deletion asks; cancelled, nothing is deleted.
TEST_F(InfoAreaMaterialDeletion, TheConfirmationFollowsTheCloudStateAndAccessRights) {
    const struct {
        const char* name;
        uint32_t sync;
        std::vector<std::pair<std::string, std::string>> packages;  // cloud id, access rights
        bool list;
        // The text the box must contain: the token of the expected question, then the count or the
        // names. Package names carry case and position, so the last case, number 5, shows p5-0 and
        // p5-1.
        const char* asked;
    } cases[] = {
        {"sync off: plain", 0, {{"55", "rw"}}, false, "q-names\r\n\r\np0-0"},
        {"one with rights and an id: sync", 1, {{"55", "rw"}}, false, "q-sync-one 1"},
        {"one with rights only: permit", 1, {{"", "rw"}}, false, "q-permit-one 1"},
        {"one with an id only: sync", 1, {{"56", ""}}, false, "q-sync-one 1"},
        {"a list whose first has both: permit", 1, {{"57", "rw"}, {"58", ""}}, true, "q-permit-many 2"},
        {"nothing synchronised: names", 1, {{"", ""}, {"", ""}}, true, "q-names\r\n\r\np5-0\r\np5-1"},
    };
    // The case number keeps names unique. Cancelled deletions leave their rows in the catalog, so
    // reusing a name would mix one case's packages with an earlier one's.
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Sync(k.sync);
        // Emptying the set makes rows 0 and 1 mean this case's packages; the earlier ones stay in
        // the catalog but leave the list.
        set_->RemoveAllEntries();
        std::vector<std::string> dirs;
        int i = 0;
        for (const auto& [id, acl] : k.packages)
            dirs.push_back(Package("p" + std::to_string(n) + "-" + std::to_string(i++), id, acl));
        ++n;
        testkit::ScriptedModal script;
        script.Then(Press(Cancel(), false));
        uint32_t deleted = 0;
        // The list form passes no pointer, so deleted keeps its starting 0 there; the refresh flag
        // is read back for the one-material form.
        EXPECT_EQ(k.list ? DeleteList({0, 1}) : DeleteOne(dirs[0], &deleted), 1);
        // Stops the test here if no box was shown, since the next line indexes the first text.
        ASSERT_EQ(texts_.size(), 1u);
        EXPECT_NE(texts_[0].find(k.asked), std::string::npos) << texts_[0];
        texts_.clear();
        EXPECT_EQ(deleted, 0u) << "cancelled: the page need not refresh";
        for (const auto& d : dirs) EXPECT_EQ(Rows(std::filesystem::path(d).filename().string()), 1);
    }
}

// Ten materials are named; eleven are counted.
TEST_F(InfoAreaMaterialDeletion, TenAreNamedElevenCounted) {
    Sync(0);
    // One set of eleven serves both counts, because each question is cancelled and nothing leaves
    // the list.
    for (int i = 0; i < 11; ++i) Package("n" + std::to_string(i));
    for (const auto& [count, expected] : std::vector<std::pair<int, std::string>>{{10, "q-names\r\n\r\nn0\r\nn1"}, {11, "q-count 11"}}) {
        testkit::ScriptedModal script;
        script.Then(Press(Cancel(), false));
        std::vector<int32_t> indexes;
        for (int i = 0; i < count; ++i) indexes.push_back(i);
        EXPECT_EQ(DeleteList(indexes), 1);
        ASSERT_EQ(texts_.size(), 1u);
        EXPECT_NE(texts_[0].find(expected), std::string::npos) << texts_[0];
        // The expected text covers the first two names; finding n9, the tenth, shows that the list
        // of names runs to its end.
        if (count == 10) {
            EXPECT_NE(texts_[0].find("n9"), std::string::npos);
        }
        texts_.clear();
    }
}

// A list in any order, even naming one twice, takes exactly the materials it names out of the catalog.
TEST_F(InfoAreaMaterialDeletion, AnUnsortedListRemovesTheMaterialsItNames) {
    Sync(0);
    std::vector<std::string> dirs;
    for (int i = 0; i < 7; ++i) dirs.push_back(Package("u" + std::to_string(i)));
    testkit::ScriptedModal script;
    script.Then(Press(Ok(), false));
    // Row 5 is named twice and before row 2. Deleting by position one after another could hit a
    // neighbour, because each removal moves the rows behind it; seven entries less u2 and u5 must
    // leave five.
    EXPECT_EQ(DeleteList({5, 2, 5}), 1);
    ASSERT_EQ(texts_.size(), 1u);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const bool named = i == 2 || i == 5;
        EXPECT_EQ(Rows("u" + std::to_string(i)), named ? 0 : 1);
        EXPECT_TRUE(std::filesystem::exists(dirs[size_t(i)] + "/catalog.xml")) << "the folders stay";
    }
    EXPECT_EQ(set_->GetEntryCount(), 5);
}

// The catalog's events reach the list while the question is open and move its rows: the material the user
// chose goes, and only it.
TEST_F(InfoAreaMaterialDeletion, TheChosenMaterialGoesWhateverTheListDidDuringTheQuestion) {
    Sync(0);
    const struct {
        const char* name;
        // What happens while the question is open, given the three packages' models.
        std::function<void(const std::vector<std::shared_ptr<ZTMaterialModel>>&)> meanwhile;
        // Which of the two unchosen packages keep their row. In the first case the other window
        // takes r0, so just r2 stays. It also moves r1 from row 1 to row 0, and a deletion that
        // still used row 1 after the question would take r2.
        std::vector<int> stay;  // of r0, r1, r2 besides the chosen r1: rows left in the catalog
    } cases[] = {
        {"another window removes the row before it",
         [this](const auto& models) {
             std::vector<std::shared_ptr<ZTMaterialModel>> one{models[0]};
             manager_->RemoveMaterials(one, 1, 1, 1);
         },
         {2}},
        {"the models are let go (a reload begins)", [this](const auto&) { manager_->ClearModels(); }, {0, 2}},
        {"the reload's search finds them in another order",
         [this](const auto& models) {
             manager_->ClearModels();
             for (auto it = models.rbegin(); it != models.rend(); ++it) set_->AddEntry(*it);
         },
         {0, 2}},
    };
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        set_->RemoveAllEntries();
        std::vector<std::string> names;
        // These references keep the models alive after ClearModels, so the third case can put the
        // same objects back in reverse order.
        std::vector<std::shared_ptr<ZTMaterialModel>> models;
        for (int i = 0; i < 3; ++i) {
            names.push_back("r" + std::to_string(n) + "-" + std::to_string(i));
            Package(names.back());
            models.push_back(set_->GetEntry(i));
        }
        ++n;
        testkit::ScriptedModal script;
        // Written out instead of using Press because the list has to change between the box
        // opening and its OK: meanwhile runs inside the modal loop, before the loop is ended.
        script.Then([&](Legacy::SPlatformWindow* record) {
            texts_.push_back(hubwebviewtest::AlertBoxes::Text(record));
            k.meanwhile(models);
            Legacy::EndModalLoop(record, Ok());
        });
        EXPECT_EQ(DeleteList({1}), 1);
        ASSERT_EQ(texts_.size(), 1u) << "no refusal";
        EXPECT_NE(texts_[0].find(names[1]), std::string::npos) << texts_[0];
        texts_.clear();
        EXPECT_EQ(Rows(names[1]), 0) << "the material named in the question";
        for (int i : {0, 2})
            EXPECT_EQ(Rows(names[size_t(i)]), std::count(k.stay.begin(), k.stay.end(), i) ? 1 : 0) << names[size_t(i)];
    }
}

// Another writer holds the catalog: the entries, rows and folders stay, no upload is queued, the user is told
// and the one-material form does not answer deleted.
TEST_F(InfoAreaMaterialDeletion, ARefusedRemovalKeepsTheEntriesAndSaysSo) {
    Sync(1);
    std::vector<std::string> dirs;
    for (int i = 0; i < 3; ++i) dirs.push_back(Package("h" + std::to_string(i), "7" + std::to_string(i), ""));
    for (const auto& d : dirs) std::ofstream(d + "/cloudSyncAlready") << "1";
    // Taken before the lock is held. The one-material deletion below builds its event from this
    // record, as DeleteOne would look the model up again while the writer holds the lock.
    const auto record = Record(dirs[1]);
    ASSERT_TRUE(record);
    ZTInterProcessLock writer{ZTString("ReadDBProcessLock")};
    // A wait of zero: the lock must be free at this moment, otherwise the test stops instead of
    // checking a removal that nothing blocks.
    ASSERT_TRUE(writer.TimedLock(false, ZTTimeSecond(0.0)));
    // The removal waits out the lock on the test clock, long enough for the progress window to open.
    ZTProgressWindow::Create();
    {
        testkit::ScriptedModal script;
        script.Then(Press(Ok(), false));
        script.Then(Press(Ok(), false));
        // Rows 0 and 2 go through the list form and h1 through the one-material form below, so
        // each of the three packages has one refused attempt.
        EXPECT_EQ(DeleteList({0, 2}), 1);
    }
    ASSERT_EQ(texts_.size(), 2u) << "the question, then the refusal";
    EXPECT_EQ(texts_[1], "not-removed");
    {
        testkit::ScriptedModal script;
        script.Then(Press(Ok(), false));
        script.Then(Press(Ok(), false));
        ZTEvent event;
        event.GetParameters().SetValue(MaterialParameterKey.Get(), record);
        EXPECT_EQ(c_->DeleteMaterials(event, DeleteMaterialCommand.Get()), 1);
        uint32_t deleted = 0;
        event.GetParameters().GetUIntValue(MaterialDeletedResult.Get(), deleted);
        EXPECT_EQ(deleted, 0u) << "not deleted";
    }
    // Released before the rows are counted, so the results are read with no writer in the way.
    writer.Unlock(false);
    ZTProgressWindow::Destroy();
    // Two deletions with two boxes each, so the last text is the refusal of the one-material form.
    ASSERT_EQ(texts_.size(), 4u);
    EXPECT_EQ(texts_[3], "not-removed");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Rows("h" + std::to_string(i)), 1) << i;
    EXPECT_EQ(set_->GetEntryCount(), 3);
    EXPECT_EQ(Jobs(), "") << "no upload for a removal that did not happen";
    for (const auto& d : dirs) {
        std::ifstream in(d + "/cloudSyncAlready");
        std::string count;
        in >> count;
        EXPECT_EQ(count, "1") << d << ": a package that stays keeps its synchronised state";
    }
}

// A ticked box writes 0 and the next deletion of a synchronised material asks nothing; the folders stay,
// the synchronised row is kept marked removed and its deletion is queued for the cloud.
TEST_F(InfoAreaMaterialDeletion, ATickedBoxStopsTheQuestionAndTheFoldersStay) {
    Sync(1);
    const std::string first = Package("s1", "61", ""), second = Package("s2", "62", "");
    {
        testkit::ScriptedModal script;
        script.Then(Press(Ok(), true));
        uint32_t deleted = 0;
        EXPECT_EQ(DeleteOne(first, &deleted), 1);
        EXPECT_EQ(deleted, 1u);
    }
    // 0 means the question is switched off; the ticked box wrote it when OK was pressed.
    EXPECT_EQ(ReadAppPreferenceUInt(ZTString("materialdeletesyncconfirmation")), 0u);
    EXPECT_EQ(texts_.size(), 1u);
    // No script is alive here, so this deletion has to finish without a box.
    EXPECT_EQ(DeleteOne(second), 1) << "asked nothing (an unused script would fail the test)";
    EXPECT_EQ(texts_.size(), 1u);
    for (const auto& d : {first, second}) EXPECT_TRUE(std::filesystem::exists(d + "/catalog.xml")) << d;
    EXPECT_EQ(Jobs(), "4,4");
    // The underscore in LIKE stands for one character, so the pattern takes both s1 and s2. The
    // join finds their metadata rows, and 200 in MaterialAlias is the removed mark the upload
    // still needs.
    EXPECT_EQ(testkit::Sqlite3(CatalogPath(), "SELECT count(*) FROM MaterialModifier m JOIN CatalogMetaData c ON "
                                              "c.ModifierID = m._ZT_ID WHERE m.Path LIKE '%s_' AND c.MaterialAlias = 200;\n"),
              "2\n")
        << "kept and marked removed until the upload has run";
}

// Deleting a synchronised collection takes it from the cloud too: the question names it and asks every
// time, even after the box of the material question was ticked.
TEST_F(InfoAreaMaterialDeletion, TheQuestionForASynchronisedCollectionNamesItAndStaysOn) {
    Sync(1);
    // The material question is switched off beforehand, as if its box had been ticked, so a
    // collection deletion that obeyed this flag would show no box and fail the size check.
    WriteAppPreferenceInt(ZTString("materialdeletesyncconfirmation"), 0);
    const std::string dir = Package("coll", "71", "", 1);
    // Cancel comes first because both rounds use the same package, and the agreed round removes
    // it.
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree);
        // Starts as true, so the check for a missing box also fails if the step never ran.
        bool box = true;
        testkit::ScriptedModal script;
        script.Then([&](Legacy::SPlatformWindow* record) {
            texts_.push_back(hubwebviewtest::AlertBoxes::Text(record));
            box = ZTWindow::FromPlatformWindow(record)->FindViewById(kAlertCheckBoxId) != nullptr;
            Legacy::EndModalLoop(record, agree ? Ok() : Cancel());
        });
        ZTEvent event;
        event.GetParameters().SetValue(ParamCollectionEntry.Get(), Record(dir));
        EXPECT_EQ(c_->DeleteMaterialCollection(event, NotifyCollectionDelete.Get()), 1);
        ASSERT_EQ(texts_.size(), 1u);
        EXPECT_NE(texts_[0].find("q-sync-one 1"), std::string::npos) << texts_[0];
        EXPECT_NE(texts_[0].find("coll"), std::string::npos) << texts_[0];
        EXPECT_FALSE(box) << "the question cannot be switched off";
        texts_.clear();
        uint32_t deleted = 0;
        event.GetParameters().GetUIntValue(ParamCollectionDeleteResult.Get(), deleted);
        EXPECT_EQ(deleted, agree ? 1u : 0u);
    }
    EXPECT_EQ(ReadAppPreferenceUInt(ZTString("materialdeletesyncconfirmation")), 0u);
}

// Without cloud synchronisation the rows go; a package a download works on stays.
TEST_F(InfoAreaMaterialDeletion, APackageADownloadWorksOnStays) {
    Sync(0);
    const std::string busy = Package("busy"), free = Package("free");
    const auto jobs = c_->GetJobManagementController();
    // The job carries the uuid Package gave to "busy". No download runs in this test, so the
    // folder it works in is set by hand on the next line; that folder is what ties the job to the
    // package.
    ASSERT_TRUE(jobs->AddCloudDownloadJob(Z("cat-busy"), ZTString(), ZTString(), 0, 0, 0));
    jobs->GetTypedModel()->GetJobAt(0)->download->currentFolder = Win(busy);
    testkit::ScriptedModal script;
    script.Then(Press(Ok(), false));
    EXPECT_EQ(DeleteList({0, 1}), 1);
    EXPECT_EQ(Rows("busy"), 1);
    EXPECT_EQ(Rows("free"), 0);
    EXPECT_TRUE(std::filesystem::exists(free + "/catalog.xml"));
    EXPECT_EQ(set_->GetEntryCount(), 1);
}

// A package that cannot be opened (its folder gone, or its catalog files damaged) among the chosen, at every
// place, cloud sync on and off: every sound one goes, and the box that ends the deletion says that the
// broken one stayed.
TEST_F(InfoAreaMaterialDeletion, APackageThatCannotBeOpenedNeitherStopsTheDeletionNorGoesUntold) {
    root_->LeaveLibraryNotWhole("packages are broken or taken away by hand");
    for (const bool removeFolder : {true, false})
        for (const uint32_t sync : {1u, 0u})
            for (int place = 0; place < 3; ++place) {
                // Twelve combinations share one catalog, so the tag keeps their rows apart: "r10_"
                // is a removed folder, sync on, broken package in place 0.
                const std::string tag = std::string(removeFolder ? "r" : "d") + std::to_string(sync) +
                                        std::to_string(place) + "_";
                SCOPED_TRACE(tag);
                Sync(sync);
                set_->RemoveAllEntries();
                std::vector<std::string> dirs;
                for (int i = 0; i < 3; ++i) dirs.push_back(Package(tag + std::to_string(i)));
                const std::string& broken = dirs[size_t(place)];
                if (removeFolder) {
                    std::filesystem::remove_all(broken);
                } else {
                    // Every file with the stem "catalog", whatever its extension, is overwritten.
                    // The folder stays but can no longer be opened as a package.
                    for (const auto& file : std::filesystem::directory_iterator(broken))
                        if (file.path().stem() == "catalog") std::ofstream(file.path(), std::ios::trunc) << "not a catalog";
                }
                texts_.clear();
                {
                    testkit::ScriptedModal script;
                    script.Then(Press(Ok(), false));
                    script.Then(Press(Ok(), false));
                    EXPECT_EQ(DeleteList({0, 1, 2}), 1);
                }
                for (int i = 0; i < 3; ++i) {
                    if (i != place) {
                        // The rows are gone even with sync on, because these packages were made
                        // without a cloud id or rights. A synchronised one would keep its row,
                        // marked removed.
                        EXPECT_EQ(Rows(tag + std::to_string(i)), 0) << "the sound " << i << " goes";
                    }
                }
                EXPECT_EQ(Rows(tag + std::to_string(place)), 1) << "the broken one is refused";
                ASSERT_EQ(texts_.size(), 2u) << "the question, then the box that says some stayed";
                EXPECT_EQ(texts_[1], "not-removed");
                // The two sound packages have left the list and the broken one is still shown,
                // matching its row in the catalog.
                EXPECT_EQ(set_->GetEntryCount(), 1);
            }
}

} // namespace
