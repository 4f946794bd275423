// The cloud reset of the two libraries against the loopback service and a real data root: the delete of
// every content of the library's kinds, then the catalogs (read back with the sqlite3 tool) and the
// packages' marker files; a delete the service refuses stops before anything local changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/net/ServerConfiguration.h"
#include "hub/tests/InfoAreaPackageKit.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/ScriptedModal.h"
#include "testkit/ServiceReplies.h"
#include "testkit/SqliteTool.h"
#include "testkit/TempPrefix.h"

namespace {

using namespace infoareatest;
namespace fs = std::filesystem;

// Runs the cloud reset of documents and materials and checks both sides of it: the delete requests
// the loopback server captured, and the catalog rows and package files left on disk. Service sets
// the server's replies and a token, Synchronised gives an existing package the state of a
// synchronised one, and the controller's reset is then called. Deleted, Sql, Read and
// CloudRecordName read the results back without going through the controller. The order under test
// is deletes first, then the catalog, then the package's own files, so a failure at one stage must
// leave the later ones as they were.
class InfoAreaCloudReset : public InfoAreaServiceTest {
protected:
    // The strings for the outcome are added to the common set before it is installed, and the
    // token and API addresses are pointed at the loopback server, so the deletes arrive where
    // Captures can see them.
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        const char* https = testkit::LoopbackServer::kHttps;
        auto strings = InfoAreaHubStrings(true, "https://127.0.0.1:1");
        strings[0x160074] = "Resetting";
        strings[0x1600C9] = "reset-done";
        strings[0x1600CA] = "reset-failed";
        browsertest::InstallPackages({{kTokenAddressId, server_->Url(https, "/token")},
                                      {kWebAPIBaseAddressId, server_->Url(https, "/api/")}},
                                     strings);
    }
    // The service renews the token; each delete answers from replies in turn (the last repeats).
    void Service(const std::vector<std::string>& replies) {
        std::string list;
        // Each reply is pasted into a JSON string without escaping, which is why the tests write
        // their XML attributes in single quotes; a double quote would end the string early. Two
        // replies become two objects with a comma between them.
        for (const auto& reply : replies) list += (list.empty() ? "" : ", ") + std::string("{\"xml\": \"") + reply + "\"}";
        server_->SetRoutes(R"({"/token": {"responses": [{"json":
            "{\"auth_token\": \"tok-2\", \"expires_in\": 3600, \"account_info\": {}}"}]},
            "/api/content": {"responses": [)" + list + "]}}");
        // Set after the routes, so each call of Service leaves a signed-in state along with the
        // new replies.
        SetAuthToken(Z("tok-1"));
    }
    // The kinds of the delete requests, in order.
    std::vector<std::string> Deleted() const {
        std::vector<std::string> out;
        for (const auto& c : server_->Captures()) {
            if (c.path != "/api/content") continue;
            // The form's "content_type" part.
            const std::string body = c.Body();
            // The value lies between the blank line after the part's header and the next line
            // break. With the blank line at 100, the value starts at 104; a line break at 107
            // gives a length of 107 - 100 - 4 = 3, as for tdv. A request without the part adds an
            // empty entry, so it still shows up in the comparison.
            const size_t name = body.find("name=\"content_type\"");
            const size_t at = name == std::string::npos ? name : body.find("\r\n\r\n", name);
            out.push_back(at == std::string::npos ? "" : body.substr(at + 4, body.find("\r\n", at + 4) - at - 4));
        }
        return out;
    }
    // Gives null when the controller has no document model.
    std::shared_ptr<ZTDocumentManager> Documents() {
        auto model = controller_->GetDocumentManageModel();
        return model ? model->GetManager() : nullptr;
    }
    // Runs the statements on the document catalog with the sqlite3 tool, outside the program's own
    // connection. The tool ends each result row with a line break, so a count of one comes back as
    // "1\n".
    std::string Sql(const std::string& sql) {
        ZTString catalog, documents, tags;
        GetDocumentCatalogPaths(documents, catalog, tags);
        return testkit::Sqlite3(w32c::ToUnixPath(catalog.GetView(), true), sql + "\n");
    }
    // A missing file reads as an empty string, so a comparison with a counter such as "3" also
    // fails when the file is gone.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static ZTString W(const std::string& path) { return browsertest::WinPath(path); }
    // A synchronised document: its cloud record with a content id and a file, its counter at 3.
    void Synchronised(const std::string& dir) {
        // The package must already exist at dir, since its catalog is opened here. A failed ASSERT
        // leaves only this helper, not the test that called it.
        ZTCatalogData data;
        ZTString folder = W(dir);
        ASSERT_EQ(data.Open(&folder, 1, ZTString()), 1);
        SCatalogCloudInfo record;
        record.contentId = Z("77");
        // Name, id and the single file are what CloudRecordName gives back as "On the
        // service/77/1" while the record is untouched.
        record.name = Z("On the service");
        SCatalogCloudFile file;
        file.path = Z("page.qvd");
        record.files.push_back(file);
        ASSERT_EQ(data.WriteCloudInfoWithFiles(record), 1);
        std::ofstream(dir + "/cloudSyncAlready") << "3";
    }
    // Sums the record up as name/content id/number of files. An emptied record with its file list
    // kept reads "//1", which differs from "(none)", where no record could be read.
    std::string CloudRecordName(const std::string& dir) {
        ZTCatalogData data;
        ZTString folder = W(dir);
        EXPECT_EQ(data.Open(&folder, 1, ZTString()), 1);
        SCatalogCloudInfo record;
        if (data.ReadCloudInfoWithFiles(record) != 1) return "(none)";
        return U(record.name) + "/" + U(record.contentId) + "/" + std::to_string(record.files.size());
    }

    std::string texts_;
};

TEST_F(InfoAreaCloudReset, DocumentsBecomeLocalAndPlaceholdersAndAliasRowsAreHandled) {
    Service({"<response errno='0'/>"});
    auto c = ControllerWithModel();
    const std::string root = ConfiguredDataRoot::Folder(DocumentFolder);
    const std::string synced = root + "/synced", husk = root + "/husk", gone = root + "/gone";
    AddDocumentPackage(Documents(), synced, "synced", W(root + "/data1"));
    Synchronised(synced);
    // Added after synced on purpose: the statement below marks the row with the highest rowid as
    // the alias, and that has to be this one.
    AddDocumentPackage(Documents(), gone, "gone", W(root + "/data3"));
    ASSERT_EQ(Sql("UPDATE CatalogMetaData SET Alias = 201 WHERE rowid IN (SELECT rowid FROM CatalogMetaData "
                  "ORDER BY rowid DESC LIMIT 1); SELECT COUNT(*) FROM CatalogMetaData WHERE Alias = 201;"),
              "1\n");
    // The alias row stays in the catalog while its folder is gone, so the reset has to deal with
    // it from the row alone.
    fs::remove_all(gone);
    SPackageSpec spec;
    spec.uuid = "husk";
    spec.typeCode = 2;
    // The placeholder is only a folder with a marker; unlike the other two it is not added to the
    // catalog here.
    MakePackage(husk, spec);
    std::ofstream(husk + "/cloud_husk.dat") << "";
    // Counted before the reset, when synced and gone are the two rows. Afterwards it is two again
    // for another reason: 2 - 1 for the alias + 1 for the placeholder.
    const std::string before = Sql("SELECT COUNT(*) FROM DocumentModifier;");

    EXPECT_EQ(c->ResetCloudDocuments(), 1);
    EXPECT_EQ(Deleted(), (std::vector<std::string>{"content", "tamvoro", "tdv"}));
    // The counter goes from 3 to 2; the file is kept, not removed.
    EXPECT_EQ(Read(synced + "/cloudSyncAlready"), "2");
    EXPECT_EQ(CloudRecordName(synced), "//1") << "the record is emptied, its file list kept";
    EXPECT_EQ(Read(synced + "/cloudUpdate.txt").size(), 16u);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM CatalogMetaData WHERE Alias = 201;"), "0\n");
    EXPECT_EQ(before, "2\n");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM DocumentModifier;"), "2\n") << "the alias row gone, the placeholder handed back";
}

// A document whose cleared flags the catalog refuses keeps its cloud record and counter: no package
// becomes local while its catalog row still says it is synchronised, and the reset is not said done.
TEST_F(InfoAreaCloudReset, ADocumentWhoseFlagsTheCatalogRefusesKeepsItsCloudState) {
    Service({"<response errno='0'/>"});
    auto c = ControllerWithModel();
    const std::string root = ConfiguredDataRoot::Folder(DocumentFolder), synced = root + "/refused";
    AddDocumentPackage(Documents(), synced, "refused", W(root + "/data1"));
    Synchronised(synced);
    // The trigger aborts any update that names the CloudSync column, while other statements still
    // work. The deletes at the service have succeeded by then, so the failure comes from the local
    // step alone.
    Sql("CREATE TRIGGER refuse BEFORE UPDATE OF CloudSync ON CatalogMetaData BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_EQ(c->ResetCloudDocuments(), RDInfoAreaController::kCloudResetFailed);
    Sql("DROP TRIGGER refuse;");
    EXPECT_EQ(CloudRecordName(synced), "On the service/77/1");
    EXPECT_EQ(Read(synced + "/cloudSyncAlready"), "3");
}

// The same for a material whose cleared flag the catalog refuses.
TEST_F(InfoAreaCloudReset, AMaterialWhoseFlagTheCatalogRefusesKeepsItsCloudState) {
    Service({"<response errno='0'/>"});
    auto c = ControllerWithModel();
    const std::string root = ConfiguredDataRoot::Folder(MaterialFolder), synced = root + "/refused";
    const auto manager = c->GetMaterialManageModel()->GetManager();
    SPackageSpec spec;
    spec.uuid = "refused";
    MakePackage(synced, spec);
    Synchronised(synced);
    // The manager has to know the package before the reset, so a missing model ends the test here.
    ASSERT_TRUE(manager->FindOrCreateModel(W(synced), ZTString(), 1, 0));
    ZTString catalog;
    manager->GetCatalogPath(catalog);
    const std::string file = w32c::ToUnixPath(catalog.GetView(), true);
    // For materials the watched column is CloudSyncError, not CloudSync as in the document test.
    testkit::Sqlite3(file, "CREATE TRIGGER refuse BEFORE UPDATE OF CloudSyncError ON CatalogMetaData BEGIN "
                           "SELECT RAISE(ABORT, 'refused'); END;\n");
    EXPECT_EQ(c->ResetCloudMaterials(), RDInfoAreaController::kCloudResetFailed);
    testkit::Sqlite3(file, "DROP TRIGGER refuse;\n");
    EXPECT_EQ(CloudRecordName(synced), "On the service/77/1");
    EXPECT_EQ(Read(synced + "/cloudSyncAlready"), "3");
}

// A package whose emptied cloud record cannot be written keeps its stamp and counter, and the step is not
// said done; for either library.
TEST_F(InfoAreaCloudReset, APackageWhoseClearedRecordIsNotWrittenKeepsItsStateAndFailsTheStep) {
    Service({"<response errno='0'/>"});
    auto c = ControllerWithModel();
    const auto materials = c->GetMaterialManageModel()->GetManager();
    // One controller and one set of replies serve both rounds, as the last reply repeats for every
    // later delete.
    for (const bool documents : {false, true}) {
        SCOPED_TRACE(documents ? "documents" : "materials");
        const std::string root = ConfiguredDataRoot::Folder(documents ? DocumentFolder : MaterialFolder);
        const std::string stuck = root + "/stuck";
        // Documents enter the catalog through the helper, materials through the manager; from here
        // on both rounds run the same steps.
        if (documents) {
            AddDocumentPackage(Documents(), stuck, "stuck", W(root + "/data"));
        } else {
            SPackageSpec spec;
            spec.uuid = "stuck";
            MakePackage(stuck, spec);
            ASSERT_TRUE(materials->FindOrCreateModel(W(stuck), ZTString(), 1, 0));
        }
        Synchronised(stuck);
        // The emptied record's write fails once it is complete beside its file, as on a full disk.
        bool failed = false;
        // The hook throws at the first write of cloud.xml and lets every later step pass. The flag
        // also proves that the write was reached, without which the unchanged files would say
        // nothing.
        SetCatalogSaveStepHook([&](const char* step) {
            if (failed || std::string(step) != "cloud.xml written") return;
            failed = true;
            throw std::runtime_error("no space left");
        });
        const int32_t answer = documents ? c->ResetCloudDocuments() : c->ResetCloudMaterials();
        // The hook holds a reference to failed, which ends with this round, so it has to be
        // removed before then.
        SetCatalogSaveStepHook(nullptr);
        EXPECT_TRUE(failed) << "the record's write was never tried";
        EXPECT_EQ(answer, RDInfoAreaController::kCloudResetFailed);
        EXPECT_EQ(Read(stuck + "/cloudSyncAlready"), "3");
        // The stamp would be written for a package that was reset, as the document test above
        // shows with its 16 bytes; here there must be none.
        EXPECT_FALSE(fs::exists(stuck + "/cloudUpdate.txt"));
    }
}

TEST_F(InfoAreaCloudReset, ARefusedDeleteStopsBeforeAnythingLocalChanges) {
    // The first kind is deleted and the second refused, so the reset stops halfway through the
    // list and the third kind, tdv, is not asked for.
    Service({"<response errno='0'/>", "<response errno='5'><message>refused by the service</message></response>"});
    auto c = ControllerWithModel();
    const std::string root = ConfiguredDataRoot::Folder(DocumentFolder);
    AddDocumentPackage(Documents(), root + "/synced", "synced", W(root + "/data1"));
    Synchronised(root + "/synced");
    testkit::ScriptedModal script;
    script.Then([this](Legacy::SPlatformWindow* record) {
        texts_ = hubwebviewtest::AlertBoxes::Text(record);
        Legacy::EndModalLoop(record, 1);
    });
    EXPECT_EQ(c->ResetCloudDocuments(), RDInfoAreaController::kCloudResetRefused);
    EXPECT_EQ(Deleted(), (std::vector<std::string>{"content", "tamvoro"})) << "no further kind is asked";
    // The box shows the service's own message, not the general text for a failed reset.
    EXPECT_EQ(texts_, "refused by the service");
    EXPECT_EQ(Read(root + "/synced/cloudSyncAlready"), "3");
    EXPECT_EQ(CloudRecordName(root + "/synced"), "On the service/77/1");
}

// Every hostile answer of the test kit to the first delete: the reset is refused with a reason shown, and
// nothing local changes; the healthy service then resets.
TEST_F(InfoAreaCloudReset, EveryHostileAnswerToADeleteStopsBeforeAnythingLocalChanges) {
    auto c = ControllerWithModel();
    const std::string root = ConfiguredDataRoot::Folder(DocumentFolder);
    AddDocumentPackage(Documents(), root + "/synced", "synced", W(root + "/data1"));
    Synchronised(root + "/synced");
    // One document serves all replies. As each round must leave it untouched, the next starts from
    // the same state.
    for (const auto& reply : testkit::HostileServiceReplies()) {
        SCOPED_TRACE(reply.name);
        // The routes are written out here because these replies are complete response objects,
        // while Service would wrap each one as XML.
        server_->SetRoutes(R"({"/token": {"responses": [{"json":
            "{\"auth_token\": \"tok-2\", \"expires_in\": 3600, \"account_info\": {}}"}]},
            "/api/content": {"responses": [)" + reply.response + "]}}");
        SetAuthToken(Z("tok-1"));
        testkit::ScriptedModal script;
        // Each round scripts one box, for the reason that has to be shown; its text is not
        // compared.
        script.Then([](Legacy::SPlatformWindow* record) { Legacy::EndModalLoop(record, 1); });
        EXPECT_EQ(c->ResetCloudDocuments(), RDInfoAreaController::kCloudResetRefused);
        EXPECT_EQ(Read(root + "/synced/cloudSyncAlready"), "3");
        EXPECT_EQ(CloudRecordName(root + "/synced"), "On the service/77/1");
    }
    // The same document is reset at last, which shows that the refusals before it left nothing
    // behind that blocks a later reset.
    Service({"<response errno='0'/>"});
    EXPECT_EQ(c->ResetCloudDocuments(), RDInfoAreaController::kCloudResetDone);
    EXPECT_EQ(CloudRecordName(root + "/synced"), "//1");
}

TEST_F(InfoAreaCloudReset, AnEmptyMaterialLibraryStillDeletesTheCloudMaterials) {
    Service({"<response errno='0'/>"});
    auto c = ControllerWithModel();
    // No package is made, so the delete at the service must not depend on finding something local.
    // Materials have a single kind, where documents have three.
    EXPECT_EQ(c->ResetCloudMaterials(), 1);
    EXPECT_EQ(Deleted(), std::vector<std::string>{"material"});
}

TEST_F(InfoAreaCloudReset, ASynchronisedMaterialBecomesLocalAndAnAliasFolderIsNeverTouched) {
    Service({"<response errno='0'/>"});
    auto c = ControllerWithModel();
    const std::string root = ConfiguredDataRoot::Folder(MaterialFolder);
    const auto manager = c->GetMaterialManageModel() ? c->GetMaterialManageModel()->GetManager() : nullptr;
    ASSERT_TRUE(manager);
    // Four packages in the same synchronised state, differing only in where they lie. The uuid is
    // the last part of the path, so Alias/aliased gets aliased.
    for (const std::string& name : {std::string("synced"), std::string("Alias/aliased"), std::string("dalias"),
                                    std::string("MyAlias/kept")}) {
        SPackageSpec spec;
        spec.uuid = fs::path(name).filename().string();
        MakePackage(root + "/" + name, spec);
        Synchronised(root + "/" + name);
    }
    ZTCatalogData data;
    ZTString folder = W(root + "/synced");
    ASSERT_EQ(data.Open(&folder, 1, ZTString()), 1);
    SCatalogInfo info;
    ASSERT_TRUE(InitCatalogInfo(info));
    ASSERT_TRUE(data.ReadCatalogInfo(info, ZTString()));
    // Only synced is entered through AddMaterial. The others are left as folders on disk, and two
    // of them are expected to be reset all the same.
    ASSERT_TRUE(manager->AddMaterial(folder, info, 1, 0, 0, 1, 1, 0, 0));
    EXPECT_EQ(c->ResetCloudMaterials(), 1);
    EXPECT_EQ(Deleted(), std::vector<std::string>{"material"});
    EXPECT_EQ(Read(root + "/synced/cloudSyncAlready"), "2");
    EXPECT_EQ(CloudRecordName(root + "/synced"), "//1");
    // The word in a package's own or its folder's name does not make an alias copy.
    for (const char* name : {"/dalias", "/MyAlias/kept"}) {
        EXPECT_EQ(Read(root + name + "/cloudSyncAlready"), "2") << name;
        EXPECT_EQ(CloudRecordName(root + name), "//1") << name;
    }
    // Here a folder on the path is named exactly Alias, so the package keeps its counter at 3 and
    // its full record, although the delete at the service went through.
    EXPECT_EQ(Read(root + "/Alias/aliased/cloudSyncAlready"), "3");
    EXPECT_EQ(CloudRecordName(root + "/Alias/aliased"), "On the service/77/1");
}

// Nothing was reset: no step claims it was.
TEST_F(InfoAreaCloudReset, NobodySignedInChangesNothing) {
    auto c = ControllerWithModel();
    // Takes the sign-in away after the controller is made. The result is Failed and not Refused,
    // and no delete is sent, so the check comes before the first request.
    ResetSignInState();
    EXPECT_EQ(c->ResetCloudMaterials(), RDInfoAreaController::kCloudResetFailed);
    EXPECT_EQ(c->ResetCloudDocuments(), RDInfoAreaController::kCloudResetFailed);
    EXPECT_TRUE(Deleted().empty());
}

// A refusal without a message of the service's still says that the cloud was not reset.
TEST_F(InfoAreaCloudReset, ARefusalWithoutAMessageIsSaid) {
    Service({"<response errno='5'/>"});
    auto c = ControllerWithModel();
    std::vector<std::string> told;
    testkit::ScriptedModal script;
    script.Then([&](Legacy::SPlatformWindow* record) {
        told.push_back(hubwebviewtest::AlertBoxes::Text(record));
        Legacy::EndModalLoop(record, 1);
    });
    // The step shows the general text itself and still returns Refused, which tells the caller
    // that the user already knows.
    EXPECT_EQ(c->ResetCloudMaterials(), RDInfoAreaController::kCloudResetRefused);
    EXPECT_EQ(told, std::vector<std::string>{"reset-failed"});
}

// The reset's outcome once its steps ran: done is confirmed, a failure said, a refusal (told by the step)
// not told twice.
TEST_F(InfoAreaCloudReset, TheOutcomeOfTheStepsIsSaidOnce) {
    using C = RDInfoAreaController;
    // A failure is told only if neither step has spoken already. Refused with Failed gives no box,
    // since the refusal was told by its step, and ToldInUse silences the other result in the same
    // way. Done is confirmed only when both steps are done.
    const struct {
        int32_t materials, documents;
        std::vector<std::string> told;
    } cases[] = {
        {C::kCloudResetDone, C::kCloudResetDone, {"reset-done"}},
        {C::kCloudResetDone, C::kCloudResetFailed, {"reset-failed"}},
        {C::kCloudResetDone, C::kCloudResetRefused, {}},
        {C::kCloudResetFailed, C::kCloudResetFailed, {"reset-failed"}},
        {C::kCloudResetRefused, C::kCloudResetFailed, {}},
        {C::kCloudResetToldInUse, C::kCloudResetFailed, {}},
        {C::kCloudResetDone, C::kCloudResetToldInUse, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.materials) + "/" + std::to_string(k.documents));
        std::vector<std::string> told;
        testkit::ScriptedModal script;
        // Scripts exactly as many boxes as the case expects, none for a silent outcome.
        for (size_t i = 0; i < k.told.size(); ++i)
            script.Then([&](Legacy::SPlatformWindow* record) {
                told.push_back(hubwebviewtest::AlertBoxes::Text(record));
                Legacy::EndModalLoop(record, 1);
            });
        // Called on the class, without a controller: the text depends only on the two results.
        C::TellCloudResetOutcome(k.materials, k.documents);
        EXPECT_EQ(told, k.told);
    }
}

} // namespace
