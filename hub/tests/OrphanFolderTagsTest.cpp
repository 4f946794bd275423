// The purge of the material catalog's folder tags that no folder of the tree stands for, driven from the
// main view controller on a real catalog (read with the sqlite3 tool): case is ignored against titles
// and alternate paths, a material left without a folder goes to the fallback folder, one with a live
// folder keeps it, and a catalog without orphans, or a manager without a tree, is not written.
#include "framework/foundation/ZTException.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/library/tags/SFolderTagTreeItem.h"
#include "hub/materials/RDMaterialManagerModel.h"
#include "hub/materials/RDOrphanFolderTags.h"
#include "hub/tests/CatalogMaintenanceKit.h"
#include "testkit/SiblingStates.h"

namespace {

using namespace infoareatest;

class OrphanFolderTags : public CatalogMaintenanceTest {
protected:
    // A package filed under the folder tags, registered by a rebuild later.
    static void Filed(const std::string& name, std::initializer_list<const char*> tags) {
        Material("f/" + name, name);
        ZTCatalogData d;
        ZTString folder = browsertest::WinPath(MaterialRoot() + "/f/" + name);
        ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
        SCatalogInfo info;
        ASSERT_TRUE(InitCatalogInfo(info));
        ASSERT_TRUE(d.ReadCatalogInfo(info, ZTString()));
        info.folderTags = std::make_shared<ZTStringList>(Texts(tags));
        ASSERT_TRUE(d.WriteCatalogInfo(info, ZTString()));
        ASSERT_TRUE(d.Save());
    }
    // The loaded default tree with a root folder "ABC" whose alternate title is "Alternate".
    void Tree() {
        ASSERT_EQ(LoadMaterialFolderTags(Materials()) >= 0, true);
        auto roots = Materials()->GetFolderTagTree();
        ASSERT_FALSE(roots.empty()) << "the default tree";
        auto item = std::make_shared<SFolderTagTreeItem>();
        item->title = std::make_shared<ZTString>(Z("ABC"));
        item->alternateTitle = std::make_shared<ZTString>(Z("Alternate"));
        roots.push_back(item);
        Materials()->SetFolderTagTree(roots);
    }
    void Rebuild() {
        Answer({&OkCommand, &OkCommand});
        main_->RebuildMaterialDatabase();
    }
    // path|folder tag, one line per mapping.
    std::string Filing() {
        return MaterialSql("SELECT m.Path, f.Title FROM MaterialModifier m JOIN TableFolderTagElementMap e ON "
                           "e.ElementId = m._ZT_ID JOIN FolderTag f ON f._ZT_ID = e.TagId ORDER BY m.Path, f.Title;");
    }
    static std::string Fallback() {
        return U(GetFrameworkModuleText(0x180059)) + ":" + U(GetFrameworkModuleText(0x180062));
    }
};

TEST_F(OrphanFolderTags, OrphansGoAndMaterialsLeftWithoutAFolderGoToTheFallback) {
    Filed("live-title", {"abc"});
    Filed("live-path", {"ALTERNATE"});
    Filed("orphan-only", {"Gone"});
    Filed("orphan-and-live", {"Gone", "abc"});
    Filed("second-orphan", {"Gone Too"});
    Area();
    Rebuild();
    Tree();
    ASSERT_EQ(Filing(), ".:f:live-path|ALTERNATE\n.:f:live-title|abc\n.:f:orphan-and-live|Gone\n"
                        ".:f:orphan-and-live|abc\n.:f:orphan-only|Gone\n.:f:second-orphan|Gone Too\n");
    const ZTStringList orphans = FindOrphanMaterialFolderTags(Materials());
    ASSERT_EQ(orphans.size(), 2u);
    EXPECT_EQ(U(*orphans[0]), "Gone");
    EXPECT_EQ(U(*orphans[1]), "Gone Too");

    main_->PurgeOrphanMaterialFolderTags();
    EXPECT_EQ(Filing(), ".:f:live-path|ALTERNATE\n.:f:live-title|abc\n.:f:orphan-and-live|abc\n.:f:orphan-only|" +
                            Fallback() + "\n.:f:second-orphan|" + Fallback() + "\n");
    EXPECT_EQ(MaterialSql("SELECT count(*) FROM FolderTag WHERE Title IN ('Gone', 'Gone Too');"), "0\n");
    EXPECT_EQ(U(main_->GetHandedRequests().back()), "PurgeOrphanMaterialFolderTags()");
}

// A material whose unit the catalog does not take (another program holds the catalog while it opens) still
// maps the orphan: the orphan stays for the next purge instead of going under the material.
TEST_F(OrphanFolderTags, AnOrphanAMaterialStillMapsStaysForTheNextPurge) {
    Filed("orphan-only", {"Gone"});
    Area();
    Rebuild();
    Tree();
    const std::string before = Filing();
    ZTInterProcessLock other{ZTString("ReadDBProcessLock")};
    int begins = 0;
    bool held = false;
    {
        boost::signals2::scoped_connection hold = Materials()->ConnectEvent(CatalogWriteBeginEvent.Get(), [&](ZTEvent&) {
            // The material's open waits out the hold; any later open finds the catalog free.
            if (++begins == 1) {
                held = other.TimedLock(true, ZTTimeSecond(0.0));
            } else if (held) {
                other.Unlock(true);
                held = false;
            }
            return 0u;
        });
        main_->PurgeOrphanMaterialFolderTags();
    }
    if (held) other.Unlock(true);
    ASSERT_GE(begins, 1);
    EXPECT_EQ(Filing(), before);
    EXPECT_EQ(MaterialSql("SELECT count(*) FROM FolderTag WHERE Title = 'Gone';"), "1\n");
    main_->PurgeOrphanMaterialFolderTags();
    EXPECT_EQ(Filing(), ".:f:orphan-only|" + Fallback() + "\n");
    EXPECT_EQ(MaterialSql("SELECT count(*) FROM FolderTag WHERE Title = 'Gone';"), "0\n");
}

// A material whose package cannot be written keeps the orphan in its package, its model and its rows: the
// orphan stays for the next purge instead of going from under it; once the package can be written it goes.
TEST_F(OrphanFolderTags, AnOrphanAMaterialsUnwritablePackageStillNamesStaysForTheNextPurge) {
    Filed("orphan-only", {"Gone"});
    Area();
    Rebuild();
    Tree();
    const std::string before = Filing();
    SetCatalogSaveStepHook([](const char*) { throw ZTException(1, __FILE__, __LINE__, "the package cannot be written"); });
    main_->PurgeOrphanMaterialFolderTags();
    SetCatalogSaveStepHook(nullptr);
    EXPECT_EQ(Filing(), before);
    EXPECT_EQ(MaterialSql("SELECT count(*) FROM FolderTag WHERE Title = 'Gone';"), "1\n");
    main_->PurgeOrphanMaterialFolderTags();
    EXPECT_EQ(Filing(), ".:f:orphan-only|" + Fallback() + "\n");
    EXPECT_EQ(MaterialSql("SELECT count(*) FROM FolderTag WHERE Title = 'Gone';"), "0\n");
}

// Under every state of the catalog a purge leaves no material mapped to a folder tag it deleted: a tag
// goes only with the materials that carried it moved to the fallback, and what it could not see waits.
TEST_F(OrphanFolderTags, AnOrphanGoesOnlyWithTheMaterialsThatMapItMoved) {
    Filed("orphan-only", {"Gone"});
    Area();
    Rebuild();
    Tree();
    const std::string before = Filing(), moved = ".:f:orphan-only|" + Fallback() + "\n";
    // The free catalog last: its purge moves the material.
    for (const auto& row : testkit::kCatalogStates) {
        if (row.state == testkit::CatalogState::kFree) continue;
        {
            testkit::CatalogStateHold state(row, testkit::MaterialCatalogPlace("VANDREL", MaterialCatalog()));
            main_->PurgeOrphanMaterialFolderTags();
        }
        const std::string filing = Filing(), left = MaterialSql("SELECT count(*) FROM FolderTag WHERE Title = 'Gone';");
        EXPECT_TRUE((filing == before && left == "1\n") || (filing == moved && left == "0\n"))
            << row.name << ": " << filing << left;
        if (filing == moved) break;
    }
    // The free catalog.
    main_->PurgeOrphanMaterialFolderTags();
    EXPECT_EQ(Filing(), moved);
}

TEST_F(OrphanFolderTags, TwoRowsOfOneOrphanedTitleAreBothDeleted) {
    Filed("orphan", {"Gone"});
    Area();
    Rebuild();
    Tree();
    MaterialSql("INSERT INTO FolderTag(Title) VALUES ('Gone');");
    ASSERT_EQ(MaterialSql("SELECT count(*) FROM FolderTag WHERE Title = 'Gone';"), "2\n");
    EXPECT_EQ(FindOrphanMaterialFolderTags(Materials()).size(), 2u) << "duplicates are kept";
    main_->PurgeOrphanMaterialFolderTags();
    EXPECT_EQ(MaterialSql("SELECT count(*) FROM FolderTag WHERE Title = 'Gone';"), "0\n");
}

TEST_F(OrphanFolderTags, NoOrphansOrNoTreeWritesNothing) {
    Filed("live", {"abc"});
    Filed("other", {"Gone"});
    Area();
    Rebuild();
    int writes = 0;
    boost::signals2::scoped_connection counted = Materials()->ConnectEvent(CatalogWriteBeginEvent.Get(), [&](ZTEvent&) {
        ++writes;
        return 0u;
    });
    // Without a tree every stored title would look orphaned: nothing is purged.
    Materials()->SetFolderTagTree({});
    const std::string before = Filing();
    main_->PurgeOrphanMaterialFolderTags();
    EXPECT_EQ(Filing(), before);
    EXPECT_EQ(writes, 0);

    Tree();
    auto roots = Materials()->GetFolderTagTree();
    auto gone = std::make_shared<SFolderTagTreeItem>();
    gone->title = std::make_shared<ZTString>(Z("gone"));
    gone->alternateTitle = gone->title;
    roots.push_back(gone);
    Materials()->SetFolderTagTree(roots);
    main_->PurgeOrphanMaterialFolderTags();
    EXPECT_EQ(Filing(), before);
    EXPECT_EQ(writes, 0) << "only read";
}

} // namespace
