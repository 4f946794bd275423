// A close from outside while a catalog maintenance command of the application menu runs behind its
// progress window: the command stops at its next safe point, the user's catalogs and folder tags stay as
// they were (read back with the sqlite3 tool), nothing is announced as changed and no failure is told, as
// the hub is closing; the page is shown again as after any run.
#include <string>
#include <vector>

#include "hub/tests/CatalogMaintenanceKit.h"

namespace {

using namespace infoareatest;

class InfoAreaOperationStop : public CatalogMaintenanceTest {
protected:
    // The rows of both catalogs and the document folder-tag store.
    std::string Library() {
        ZTString common, catalog, tags;
        GetDocumentCatalogPaths(common, catalog, tags);
        return MaterialSql("SELECT Path FROM MaterialModifier ORDER BY 1;") + "|" +
               DocumentSql("SELECT DocumentName FROM DocumentModifier ORDER BY 1;") + "|" +
               testkit::Sqlite3(w32c::ToUnixPath(tags.GetView(), true), "SELECT _ZT_ID, Title, hex(Uuid) FROM TagCloudList ORDER BY 1;\n");
    }
};

TEST_F(InfoAreaOperationStop, ACloseFromOutsideStopsTheCommandAndLeavesTheLibraryAsItWas) {
    SDrainAnswers drain;
    for (const char* name : {"one", "two", "three"}) Material(std::string("p/") + name, name);
    RDInfoAreaController& area = Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    ASSERT_EQ(Shown().back(), "material-rebuilt");
    // What a finished run would change: a package not registered yet, documents whose rows are gone.
    Material("p/four", "four");
    for (const char* name : {"d1", "d2", "d3"})
        AddDocumentPackage(Documents(), DocumentRoot() + "/" + name, name,
                           browsertest::WinPath(DocumentRoot() + "/" + name));
    DocumentSql("DELETE FROM DocumentModifier;");

    // As on the material side, time passes while a write to the document catalog begins.
    boost::signals2::scoped_connection documentWrites =
        Documents()->ConnectEvent(ZTDocumentManager::BeginWriteEvent.Get(), [](ZTEvent&) {
            w32c::clock::Advance(4000);
            return 0u;
        });
    std::vector<std::string> announced;
    const auto count = [&announced](const char* what) {
        return [&announced, what](ZTEvent&) {
            announced.push_back(what);
            return 0u;
        };
    };
    boost::signals2::scoped_connection reloads =
        Materials()->ConnectEvent(MaterialsReloadEvent.Get(), count("materials reloaded"));
    boost::signals2::scoped_connection materialTree =
        Materials()->ConnectEvent(FolderTagsRebuiltEvent.Get(), count("material folders rebuilt"));
    boost::signals2::scoped_connection documents =
        Documents()->ConnectEvent(ZTDocumentManager::CatalogChangedEvent.Get(), count("documents changed"));
    boost::signals2::scoped_connection documentTree =
        Documents()->ConnectEvent(ZTDocumentManager::FolderTagsChangedEvent.Get(), count("document folders changed"));

    const struct {
        const char* name;
        void (RDMainViewController::*command)();
        const char* question;
        int32_t page;
    } cases[] = {
        {"material rebuild", &RDMainViewController::RebuildMaterialDatabase, "q-material-rebuild", kPageMaterials},
        {"document rebuild", &RDMainViewController::RebuildDocumentDatabase, "q-document-rebuild", kPageDocuments},
        {"document folders", &RDMainViewController::RemakeDocumentFolders, "q-document-folders", kPageDocuments},
        {"material folders", &RDMainViewController::RemakeMaterialFolders, "q-material-folders", kPageMaterials},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        shown_.clear();
        announced.clear();
        area.ShowPage(kPageStart);
        const std::string before = Library();
        SDrainAnswers::answer = SDrainAnswers::kCloseWaits;
        SDrainAnswers::turns = 0;
        Answer({&OkCommand});
        ((*main_).*t.command)();
        SDrainAnswers::answer = SDrainAnswers::kQueueEmpty;
        EXPECT_GT(SDrainAnswers::turns, 0) << "the command's window never turned the loop";
        EXPECT_EQ(Shown(), std::vector<std::string>{t.question}) << "no outcome told";
        EXPECT_EQ(Library(), before);
        EXPECT_EQ(announced, std::vector<std::string>{});
        EXPECT_EQ(area.GetShownPage(), t.page);
    }
    // Without the close the same commands run to their end.
    shown_.clear();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildDocumentDatabase();
    EXPECT_EQ(Shown().back(), "document-rebuilt");
    EXPECT_EQ(DocumentSql("SELECT DocumentName FROM DocumentModifier ORDER BY 1;"), "d1\nd2\nd3\n");
}

} // namespace
