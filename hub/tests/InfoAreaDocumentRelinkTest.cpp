// A document's data file found again through the open-file dialog on a real data root: the package's
// data references, its document folder, its catalog row (read back with the sqlite3 tool) and its
// "externalLink" marker after the relink; a new file name asked first (declining leaves all as it was);
// the file another document uses refused; a drawing work's project files all referenced.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/ui/window/ZTWindow.h"
#include "hub/tests/InfoAreaPackageKit.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/ScriptedModal.h"
#include "testkit/SiblingStates.h"
#include "testkit/SqliteTool.h"
#include "testkit/TempPrefix.h"
#include "win32compat/testing/TestDialogs.h"

namespace {

using namespace infoareatest;
namespace fs = std::filesystem;

// Drives RelinkDocumentFile end to end with scripted dialogs in place of a user. A test registers
// a package with AddDocument, queues the file dialog's choice and any message box answers, then
// calls the relink with a model and a package catalog opened for that call. Results are read back
// from disk through References, Rows and ReadDocumentFolderFile, not from the objects handed in.
// Dialog choices and box answers must be queued before the call, because the relink runs its
// dialogs while it is being called. The box texts gather in texts_, which the loops clear between
// passes.
class InfoAreaDocumentRelink : public InfoAreaServiceTest {
protected:
    // The base fixture is set up first. The message ids the relink can show are then mapped to
    // short marks, so a test can compare texts_ exactly and tell a question from a refusal.
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        InstallStrings(true, {{0x1600B0, "a-in-use"}, {0x1600AF, "q-other-name"}, {0x1600D0, "a-catalog-in-use"}});
        // Choices and recorded requests are shared by the whole process, so they are dropped here
        // and again in TearDown. A leftover request would break the first test's count of exactly
        // one.
        w32c::testdialogs::Reset();
        data_ = testkit::CurrentPrefix() + "/drive_c/Data";
    }
    void TearDown() override {
        w32c::testdialogs::Reset();
        InfoAreaServiceTest::TearDown();
    }
    static ZTString W(const std::string& path) { return browsertest::WinPath(path); }
    static void Write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that is missing reads as an empty string, so comparing with "0" also fails when the
    // marker was not written.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Null when the controller has no document model. The tests call ControllerWithModel before
    // they add a document.
    std::shared_ptr<ZTDocumentManager> Documents() {
        auto model = controller_->GetDocumentManageModel();
        return model ? model->GetManager() : nullptr;
    }
    std::string DocumentsRoot() const { return ConfiguredDataRoot::Folder(DocumentFolder); }
    // A registered document package whose data file page.qvd lies in dataFolder; kind sets its content kind.
    std::string AddDocument(const std::string& name, const std::string& dataFolder, const std::string& kind = "") {
        // The folder's last part is the document's name. Model takes it back out of the path to
        // find the registration, so the two must stay the same.
        const std::string dir = DocumentsRoot() + "/" + name;
        Write(dataFolder + "/page.qvd", "pages of " + name);
        AddDocumentPackage(Documents(), dir, name, W(dataFolder), kind);
        return dir;
    }
    // The registered document's model, from its catalog row.
    std::shared_ptr<ZTDocumentModel> Model(const std::string& dir) {
        return RegisteredDocument(Documents(), fs::path(dir).filename().string());
    }
    // Opens the package anew from its folder on each call, so a caller sees what was saved and not
    // what another object still holds. Open has to report the one folder it was given.
    static std::shared_ptr<ZTCatalogData> Catalog(const std::string& dir) {
        auto data = std::make_shared<ZTCatalogData>();
        ZTString folder = W(dir);
        EXPECT_EQ(data->Open(&folder, 1, ZTString()), 1);
        return data;
    }
    // File references of the package's first item, in stored order, which the tests compare too. A
    // package without an item gives an empty list, and a null entry is kept as "" so that the
    // count still shows it.
    static std::vector<std::string> References(const std::string& dir) {
        auto data = Catalog(dir);
        std::vector<std::string> out;
        Q4TCatalogItem* item = data->GetItemAt(nullptr, 0, 0);
        if (!item) return out;
        auto list = std::make_shared<ZTStringList>();
        data->CollectFileRefs(list, item, 0);
        for (const auto& path : *list) out.push_back(path ? U(*path) : "");
        return out;
    }
    // The rows are read by a separate tool, past the code under test. Sorting makes the result
    // independent of insertion order, and each row ends in a newline, so one expected path plus
    // "\n" also proves there is no second row.
    std::string Rows() {
        ZTString catalog, documents, tags;
        GetDocumentCatalogPaths(documents, catalog, tags);
        return testkit::Sqlite3(w32c::ToUnixPath(catalog.GetView(), true),
                                "SELECT DocumentPath FROM DocumentModifier ORDER BY DocumentPath;\n");
    }
    // The catalog's form of a data path: ":" for each separator.
    static std::string Kept(const std::string& unixPath) {
        // The drive's own colon stays, so X:\one\page.qvd becomes X::one:page.qvd.
        std::string path = U(W(unixPath));
        for (char& ch : path)
            if (ch == '\\') ch = ':';
        return path;
    }
    // The box's first button (1) or its cancel button (2).
    void Answer(testkit::ScriptedModal& script, uint32_t button) {
        script.Then([this, button](Legacy::SPlatformWindow* record) {
            texts_ += (texts_.empty() ? "" : ",") + hubwebviewtest::AlertBoxes::Text(record);
            Legacy::EndModalLoop(record, intptr_t(button == 1 ? OkCommand.Get() : CancelCommand.Get()));
        });
    }

    std::string data_, texts_;
};

TEST_F(InfoAreaDocumentRelink, TheMovedFileBecomesTheDocumentsDataFile) {
    auto c = ControllerWithModel();
    const std::string dir = AddDocument("comic", data_ + "/old");
    fs::create_directories(data_ + "/new");
    // Only the file moves. The old folder stays, and the dialog is expected to start there; the
    // unchanged file name means no question is asked.
    fs::rename(data_ + "/old/page.qvd", data_ + "/new/page.qvd");
    w32c::testdialogs::Choose({W(data_ + "/new/page.qvd").GetView().data()});
    ASSERT_EQ(c->RelinkDocumentFile(Model(dir), Catalog(dir)), 1);
    ASSERT_EQ(w32c::testdialogs::Requests().size(), 1u);
    const auto& asked = w32c::testdialogs::Requests().front();
    EXPECT_EQ(U(ZTString(asked.initialFolder.c_str())), U(W(data_ + "/old")));
    ASSERT_EQ(asked.filters.size(), 1u);
    EXPECT_EQ(U(ZTString(asked.filters[0].first.c_str())) + "|" + U(ZTString(asked.filters[0].second.c_str())),
              "qvd|*.qvd");
    // References are relative to the document folder, so this one reads the same before and after.
    // The move itself shows in the folder file and in the row.
    EXPECT_EQ(References(dir), std::vector<std::string>{".\\page.qvd"});
    ZTString folder;
    ASSERT_TRUE(ReadDocumentFolderFile(W(dir), folder));
    EXPECT_EQ(U(folder), U(W(data_ + "/new")));
    EXPECT_EQ(Rows(), Kept(data_ + "/new/page.qvd") + "\n") << "the row is rewritten, not added";
    EXPECT_EQ(Read(dir + "/externalLink"), "0");
    EXPECT_TRUE(texts_.empty());
}

TEST_F(InfoAreaDocumentRelink, ANewNameIsAskedAndDecliningChangesNothing) {
    auto c = ControllerWithModel();
    const std::string dir = AddDocument("comic", data_ + "/old");
    Write(data_ + "/new/renamed.qvd", "pages");
    const std::string rows = Rows();
    testkit::ScriptedModal script;
    // Declining comes first, so the untouched state can be checked and the same document then
    // relinked by accepting. The script lives across both passes and gets one answer in each.
    for (const uint32_t button : {2u, 1u}) {
        SCOPED_TRACE(button);
        texts_.clear();
        w32c::testdialogs::Choose({W(data_ + "/new/renamed.qvd").GetView().data()});
        Answer(script, button);
        EXPECT_EQ(c->RelinkDocumentFile(Model(dir), Catalog(dir)), button == 1 ? 1 : 0);
        EXPECT_EQ(texts_, "q-other-name");
        if (button == 2) {
            EXPECT_EQ(Rows(), rows);
            EXPECT_EQ(References(dir), std::vector<std::string>{".\\page.qvd"});
            // The marker is written by a relink that went through; registering the document does
            // not create it.
            EXPECT_FALSE(fs::exists(dir + "/externalLink"));
        }
    }
    EXPECT_EQ(References(dir), std::vector<std::string>{".\\renamed.qvd"});
    EXPECT_EQ(Rows(), Kept(data_ + "/new/renamed.qvd") + "\n");

    // A cancelled dialog: nothing asked, nothing changed.
    w32c::testdialogs::Cancel();
    EXPECT_EQ(c->RelinkDocumentFile(Model(dir), Catalog(dir)), 0);
    // The row still holds the path from the accepted pass.
    EXPECT_EQ(Rows(), Kept(data_ + "/new/renamed.qvd") + "\n");
}

TEST_F(InfoAreaDocumentRelink, TheFileOfAnotherDocumentIsRefused) {
    auto c = ControllerWithModel();
    const std::string dir = AddDocument("comic", data_ + "/one");
    AddDocument("other", data_ + "/two");
    const std::string rows = Rows();
    testkit::ScriptedModal script;
    // Both data files are called page.qvd, so no name question comes up and this single answer
    // closes the refusal. The reference would look alike for either file; it is the rows that show
    // nothing was taken.
    Answer(script, 1);
    w32c::testdialogs::Choose({W(data_ + "/two/page.qvd").GetView().data()});
    EXPECT_EQ(c->RelinkDocumentFile(Model(dir), Catalog(dir)), 0);
    EXPECT_EQ(texts_, "a-in-use");
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(References(dir), std::vector<std::string>{".\\page.qvd"});
}

// Under every state of the catalog the file of another document is never taken: a catalog that could not
// be read is said to be in use, and the package and the rows stay as they were.
TEST_F(InfoAreaDocumentRelink, TheFileOfAnotherDocumentIsNeverTakenUnseen) {
    auto c = ControllerWithModel();
    const std::string dir = AddDocument("comic", data_ + "/one");
    AddDocument("other", data_ + "/two");
    const std::string rows = Rows();
    ZTString catalog, documents, tags;
    GetDocumentCatalogPaths(documents, catalog, tags);
    const auto place = testkit::DocumentCatalogPlace("VANDREL", w32c::ToUnixPath(catalog.GetView(), true));
    for (const auto& row : testkit::kCatalogStates) {
        SCOPED_TRACE(row.name);
        texts_.clear();
        testkit::ScriptedModal script;
        Answer(script, 1);
        w32c::testdialogs::Choose({W(data_ + "/two/page.qvd").GetView().data()});
        // The model and the package are loaded before the catalog is put into its state, so that
        // the state meets the relink alone and not the test's own reading.
        const auto model = Model(dir);
        ASSERT_TRUE(model);
        const auto package = Catalog(dir);
        {
            // The hold ends with this block, before Rows reads the catalog again.
            testkit::CatalogStateHold state(row, place);
            EXPECT_EQ(c->RelinkDocumentFile(model, package), 0);
        }
        // Only a catalog held by a writer gives the catalog message. In the other states the
        // relink still finds the other document and names the file as in use.
        EXPECT_EQ(texts_, row.state == testkit::CatalogState::kHeldByWrite ? "a-catalog-in-use" : "a-in-use");
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(References(dir), std::vector<std::string>{".\\page.qvd"});
        ZTString folder;
        ASSERT_TRUE(ReadDocumentFolderFile(W(dir), folder));
        // The folder is checked as well, because ".\page.qvd" would read the same had the other
        // document's folder been taken.
        EXPECT_EQ(U(folder), U(W(data_ + "/one")));
    }
}

// A catalog another program takes while the new name is asked: the package and its row change together
// or not at all, under every state of the catalog.
TEST_F(InfoAreaDocumentRelink, APackageAndItsRowNeverPartWhileTheNameIsAsked) {
    auto c = ControllerWithModel();
    ZTString catalog, documents, tags;
    GetDocumentCatalogPaths(documents, catalog, tags);
    const auto place = testkit::DocumentCatalogPlace("VANDREL", w32c::ToUnixPath(catalog.GetView(), true));
    for (const auto& row : testkit::kCatalogStates) {
        SCOPED_TRACE(row.name);
        // The index comes from the row's address within the table, so row must stay a reference; a
        // copy would give a meaningless number. The names run comic0, comic1 and so on, one
        // document per state, since a successful relink changes its document.
        const std::string name = "comic" + std::to_string(&row - testkit::kCatalogStates);
        const std::string old = data_ + "/" + name + "/old", fresh = data_ + "/" + name + "/new";
        const std::string dir = AddDocument(name, old);
        Write(fresh + "/renamed.qvd", "pages");
        const auto model = Model(dir);
        ASSERT_TRUE(model);
        const auto package = Catalog(dir);
        // Taken after this pass's document is added, and it includes the rows of earlier passes.
        // That is why the success branch searches for its path instead of comparing the whole
        // text.
        const std::string before = Rows();
        texts_.clear();
        std::unique_ptr<testkit::CatalogStateHold> state;
        testkit::ScriptedModal script;
        // The state begins inside the open question, after the dialog's choice and before the
        // answer, so the relink meets it when it goes on to save. Answer cannot do this, hence the
        // step of its own.
        script.Then([&](Legacy::SPlatformWindow* record) {
            texts_ += hubwebviewtest::AlertBoxes::Text(record);
            state = std::make_unique<testkit::CatalogStateHold>(row, place);
            Legacy::EndModalLoop(record, intptr_t(OkCommand.Get()));
        });
        const bool held = row.state == testkit::CatalogState::kHeldByWrite;
        // A held catalog brings a second box after the question, which needs its own answer.
        if (held) Answer(script, 1);
        w32c::testdialogs::Choose({W(fresh + "/renamed.qvd").GetView().data()});
        const int32_t relinked = c->RelinkDocumentFile(model, package);
        // Released before the checks, which read the catalog themselves.
        state.reset();
        ZTString folder;
        ASSERT_TRUE(ReadDocumentFolderFile(W(dir), folder));
        const std::string rows = Rows();
        // Whatever the result, references, folder and row must agree: all new on 1, all old
        // otherwise. Which result a state should give is checked separately below.
        if (relinked == 1) {
            EXPECT_EQ(References(dir), std::vector<std::string>{".\\renamed.qvd"});
            EXPECT_EQ(U(folder), U(W(fresh)));
            EXPECT_NE(rows.find(Kept(fresh + "/renamed.qvd")), std::string::npos) << rows;
        } else {
            EXPECT_EQ(References(dir), std::vector<std::string>{".\\page.qvd"});
            EXPECT_EQ(U(folder), U(W(old)));
            EXPECT_EQ(rows, before);
        }
        EXPECT_EQ(relinked, held ? 0 : 1);
        EXPECT_EQ(texts_, held ? "q-other-name,a-catalog-in-use" : "q-other-name");
    }
}

// A package that could not be saved (a full disk) keeps its folder, and its row stays as it was.
TEST_F(InfoAreaDocumentRelink, APackageThatWasNotSavedKeepsItsRowAndFolder) {
    auto c = ControllerWithModel();
    const std::string dir = AddDocument("comic", data_ + "/old");
    Write(data_ + "/new/page.qvd", "pages");
    const std::string rows = Rows();
    bool failed = false;
    // Fails just the step that writes catalog.xml and lets the others pass. The flag proves that
    // step was reached, since a result of 0 could also come from an earlier refusal.
    SetCatalogSaveStepHook([&](const char* step) {
        if (std::string(step) != "write catalog.xml") return;
        failed = true;
        throw std::runtime_error("no space left");
    });
    w32c::testdialogs::Choose({W(data_ + "/new/page.qvd").GetView().data()});
    const int32_t relinked = c->RelinkDocumentFile(Model(dir), Catalog(dir));
    // The hook refers to a local variable and would also fail later saves, so it is removed before
    // anything else is checked.
    SetCatalogSaveStepHook(nullptr);
    EXPECT_TRUE(failed) << "the package's save was never tried";
    EXPECT_EQ(relinked, 0);
    EXPECT_EQ(Rows(), rows);
    ZTString folder;
    ASSERT_TRUE(ReadDocumentFolderFile(W(dir), folder));
    EXPECT_EQ(U(folder), U(W(data_ + "/old")));
}

TEST_F(InfoAreaDocumentRelink, ADrawingWorkReferencesEveryProjectFileOfItsFolder) {
    auto c = ControllerWithModel();
    const std::string dir = AddDocument("work", data_ + "/old", "velmorawork");
    // Covers an extension in upper case, a second project extension and a text file that must be
    // left out. b is written before a, yet a is expected first.
    for (const char* name : {"b.quil", "a.QUIL", "c.qvl", "d.txt"}) Write(data_ + "/new/" + name, "x");
    Write(data_ + "/new/page.qvd", "pages");
    w32c::testdialogs::Choose({W(data_ + "/new/page.qvd").GetView().data()});
    ASSERT_EQ(c->RelinkDocumentFile(Model(dir), Catalog(dir)), 1);
    // The chosen file leads and the project files follow in name order.
    EXPECT_EQ(References(dir), (std::vector<std::string>{".\\page.qvd", ".\\a.QUIL", ".\\b.quil", ".\\c.qvl"}));
    EXPECT_EQ(Read(dir + "/externalLink"), "0") << "a project that cannot be read holds no outside items";
}

// A link beside the project files is no data file of the work, and the chosen project is listed once.
TEST_F(InfoAreaDocumentRelink, ADrawingWorkTakesNeitherLinksNorTheChosenFileTwice) {
    auto c = ControllerWithModel();
    const std::string dir = AddDocument("work", data_ + "/old", "velmorawork");
    Write(data_ + "/new/page.quil", "x");
    Write(data_ + "/elsewhere/far.qvl", "x");
    // One link points to the chosen file in the same folder, the other to a project outside it.
    // Both carry a project extension, so the extension alone would let them in.
    fs::create_symlink(data_ + "/new/page.quil", data_ + "/new/alias.quil");
    fs::create_symlink(data_ + "/elsewhere/far.qvl", data_ + "/new/far.qvl");
    testkit::ScriptedModal script;
    // page.quil differs from page.qvd in its extension alone, and that already counts as a new
    // name to be asked about.
    Answer(script, 1);
    w32c::testdialogs::Choose({W(data_ + "/new/page.quil").GetView().data()});
    ASSERT_EQ(c->RelinkDocumentFile(Model(dir), Catalog(dir)), 1);
    EXPECT_EQ(texts_, "q-other-name");
    // The chosen file is itself a project file of the folder, so gathering the folder's projects
    // meets it again; it must still appear once.
    EXPECT_EQ(References(dir), std::vector<std::string>{".\\page.quil"});
}

} // namespace
