// The one-time fold of alias packages into the installed packages they copy, from the main view's start-up
// call on real packages and catalogs (read with the sqlite3 tool): the alias's thumbnail, description and
// lead in the installed package, its row gone, the repaired downloaded and created flags, the standard
// folder tag moved to its sub-tag, and the marker written only after a full run.
#include "framework/library/jobs/JobFunctions.h"
#include "hub/tests/CatalogMaintenanceKit.h"

namespace {

using namespace infoareatest;

class InfoAreaAliasMigration : public CatalogMaintenanceTest {
protected:
    static ZTString W(const std::string& path) { return browsertest::WinPath(path); }
    static SCatalogInfo Record(ZTCatalogData& d, const std::string& dir) {
        ZTString folder = W(dir);
        SCatalogInfo info;
        EXPECT_EQ(d.Open(&folder, 1, ZTString()), 1);
        EXPECT_TRUE(InitCatalogInfo(info));
        EXPECT_TRUE(d.ReadCatalogInfo(info, ZTString()));
        return info;
    }
    // A package of the catalog uuid; the change is applied to its record before it is saved.
    static void Package(const std::string& dir, const std::string& uuid, const std::string& description,
                        const std::function<void(ZTCatalogData&, SCatalogInfo&)>& change = nullptr) {
        SPackageSpec spec;
        spec.uuid = uuid;
        spec.name = uuid;
        spec.groupUuid = "g-" + uuid;
        spec.itemUuid = "i-" + uuid;
        spec.description = description;
        MakePackage(dir, spec);
        if (!change) return;
        ZTCatalogData d;
        SCatalogInfo info = Record(d, dir);
        change(d, info);
        ASSERT_TRUE(d.WriteCatalogInfo(info, ZTString()));
        ASSERT_TRUE(d.Save());
    }
    static void FromTheCloud(ZTCatalogData& d) {
        for (int32_t i = 0; Q4TCatalogElement* group = d.GetGroupAt(nullptr, i); ++i) {
            if (auto* entry = AsCatalogEntry(group)) entry->ServerId() = Z("77");
            for (int32_t j = 0; Q4TCatalogElement* item = d.GetItemAt(nullptr, i, j); ++j)
                if (auto* entry = AsCatalogEntry(item)) entry->ServerId() = Z("77");
        }
    }
    // The alias package registered as the catalog holds it (the rebuild never registers alias paths).
    void RegisterAlias(const std::string& dir) {
        ZTCatalogData d;
        const SCatalogInfo info = Record(d, dir);
        ASSERT_TRUE(Materials()->AddMaterial(W(dir), info, 1, 0, 0, 0, 0, 0, 0));
    }
    std::string Rows() {
        return MaterialSql("SELECT m.Path, c.Uploaded, c.Downloaded, c.Created FROM MaterialModifier m JOIN "
                           "CatalogMetaData c ON c.ModifierID = m._ZT_ID ORDER BY m.Path;");
    }
    static std::string Marker() { return MaterialDB() + "/runCopyFileUserAlias.dat"; }
};

TEST_F(InfoAreaAliasMigration, AliasesFoldIntoTheirPackagesAndThePackagesAreRepaired) {
    const std::string installed = MaterialRoot() + "/Install/set", alias = MaterialRoot() + "/Alias/set";
    Package(installed, "shared", "");
    Package(alias, "shared", "<p>alias page</p>", [](ZTCatalogData&, SCatalogInfo& info) {
        info.lead = std::make_shared<ZTString>(Z("the alias's lead"));
    });
    browsertest::WriteText(alias + "/thumb.png", "the alias's thumbnail");
    browsertest::WriteText(alias + "/uploaded.dat", "");
    const std::string standard = U(GetFrameworkModuleText(0x180085)), sub = U(GetFrameworkModuleText(0x18008c));
    Package(MaterialRoot() + "/cloud", "cloud", "", [&](ZTCatalogData& d, SCatalogInfo& info) {
        FromTheCloud(d);
        info.elementId = 77;
        d.GetCatalogElement()->contentId = Z("5");
        info.folderTags = std::make_shared<ZTStringList>(Texts({standard.c_str(), "Second"}));
    });
    Package(MaterialRoot() + "/filed", "filed", "", [&](ZTCatalogData& d, SCatalogInfo& info) {
        FromTheCloud(d);
        info.elementId = 77;
        d.GetCatalogElement()->contentId = Z("6");
        info.folderTags = std::make_shared<ZTStringList>(Texts({"Mine", standard.c_str()}));
    });
    Package(MaterialRoot() + "/made", "made", "");
    Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    RegisterAlias(alias);
    // The rebuild set the flags from the markers; these are the states the migration repairs.
    MaterialSql("UPDATE CatalogMetaData SET Created = 0, Downloaded = 0;");
    for (const char* dir : {"/made", "/cloud", "/filed", "/Install/set"}) fs::remove(MaterialRoot() + dir + "/created.dat");
    ASSERT_EQ(Rows(), ".:Alias:set|0|0|0\n.:Install:set|0|0|0\n.:cloud|0|0|0\n.:filed|0|0|0\n.:made|0|0|0\n");

    main_->MigrateMaterialMarkers();
    EXPECT_EQ(Read(installed + "/thumb.png"), "the alias's thumbnail");
    EXPECT_TRUE(fs::exists(installed + "/description.tar"));
    ZTCatalogData d;
    const SCatalogInfo record = Record(d, installed);
    EXPECT_EQ(U(*record.lead), "the alias's lead");
    ZTStringList thumbnails, descriptions;
    ASSERT_EQ(RDInfoAreaController::CollectItemFileRefs(thumbnails, descriptions, d, *record.uuid), 1);
    ASSERT_EQ(descriptions.size(), 1u);
    EXPECT_EQ(U(*descriptions[0]), ".\\description.tar");
    EXPECT_EQ(Rows(), ".:Install:set|1|0|0\n.:cloud|0|1|0\n.:filed|0|1|0\n.:made|0|0|1\n")
        << "the alias row is gone, the installed package uploaded, the cloud packages downloaded";
    ZTCatalogData cloud, filed;
    EXPECT_EQ(U(*Record(cloud, MaterialRoot() + "/cloud").folderTags->front()), standard + ":" + sub);
    EXPECT_EQ(Record(cloud, MaterialRoot() + "/cloud").folderTags->size(), 1u);
    EXPECT_EQ(U(*Record(filed, MaterialRoot() + "/filed").folderTags->front()), "Mine");
    EXPECT_TRUE(fs::exists(Marker()));

    // With the marker nothing is opened again.
    int writes = 0;
    boost::signals2::scoped_connection counted = Materials()->ConnectEvent(CatalogWriteBeginEvent.Get(), [&](ZTEvent&) {
        ++writes;
        return 0u;
    });
    main_->MigrateMaterialMarkers();
    EXPECT_EQ(writes, 0);
}

// A repaired flag the catalog refuses fails the run: no marker, the flag as it was, and the next start
// repairs it.
TEST_F(InfoAreaAliasMigration, ARefusedFlagEndsTheRunWithoutTheMarker) {
    Package(MaterialRoot() + "/cloud", "cloud", "", [](ZTCatalogData& d, SCatalogInfo& info) {
        FromTheCloud(d);
        info.elementId = 77;
        d.GetCatalogElement()->contentId = Z("5");
    });
    Package(MaterialRoot() + "/made", "made", "");
    Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    MaterialSql("UPDATE CatalogMetaData SET Created = 0, Downloaded = 0;");
    for (const char* dir : {"/made", "/cloud"}) fs::remove(MaterialRoot() + dir + "/created.dat");
    for (const char* column : {"Downloaded", "Created"}) {
        SCOPED_TRACE(column);
        MaterialSql(std::string("CREATE TRIGGER refuse BEFORE UPDATE OF ") + column +
                    " ON CatalogMetaData BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        main_->MigrateMaterialMarkers();
        MaterialSql("DROP TRIGGER refuse;");
        EXPECT_FALSE(fs::exists(Marker()));
        EXPECT_EQ(MaterialSql(std::string("SELECT max(") + column + ") FROM CatalogMetaData;"), "0\n");
    }
    main_->MigrateMaterialMarkers();
    EXPECT_TRUE(fs::exists(Marker()));
    EXPECT_EQ(Rows(), ".:cloud|0|1|0\n.:made|0|0|1\n");
}

// A removal of the alias's row that the catalog refuses fails the run: no marker, the row stays, and the
// next start folds it again.
TEST_F(InfoAreaAliasMigration, ARefusedRemovalOfTheAliasEndsTheRunWithoutTheMarker) {
    const std::string installed = MaterialRoot() + "/Install/set", alias = MaterialRoot() + "/Alias/set";
    Package(installed, "shared", "");
    Package(alias, "shared", "<p>alias page</p>");
    Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    RegisterAlias(alias);
    MaterialSql("CREATE TRIGGER refuse BEFORE DELETE ON MaterialModifier BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    main_->MigrateMaterialMarkers();
    EXPECT_FALSE(fs::exists(Marker()));
    EXPECT_NE(Rows().find(".:Alias:set|"), std::string::npos) << Rows();
    MaterialSql("DROP TRIGGER refuse;");
    main_->MigrateMaterialMarkers();
    EXPECT_TRUE(fs::exists(Marker()));
    EXPECT_EQ(Rows().find(".:Alias:set|"), std::string::npos) << Rows();
}

// A sibling holding the catalog while the alias's installed package is looked for: the alias is not taken
// for one without a package, the run ends without the marker, and the next start folds it.
TEST_F(InfoAreaAliasMigration, ABusyCatalogAtTheLookupEndsTheRunWithoutTheMarker) {
    const std::string installed = MaterialRoot() + "/Install/set", alias = MaterialRoot() + "/Alias/set";
    Package(installed, "shared", "");
    Package(alias, "shared", "<p>alias page</p>");
    browsertest::WriteText(alias + "/thumb.png", "the alias's thumbnail");
    Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    RegisterAlias(alias);
    {
        // Taken once the run's opening probe closed, let go when the run opens the catalog again.
        ZTInterProcessLock other{ZTString("ReadDBProcessLock")};
        bool held = false;
        int ends = 0;
        boost::signals2::scoped_connection take = Materials()->ConnectEvent(CatalogWriteEndEvent.Get(), [&](ZTEvent&) {
            if (++ends == 1) held = other.TimedLock(false, ZTTimeSecond(0.0));
            return 0u;
        });
        boost::signals2::scoped_connection free = Materials()->ConnectEvent(CatalogWriteBeginEvent.Get(), [&](ZTEvent&) {
            if (held) other.Unlock(false);
            held = false;
            return 0u;
        });
        main_->MigrateMaterialMarkers();
        if (held) other.Unlock(false);
        EXPECT_GE(ends, 1);
    }
    EXPECT_FALSE(fs::exists(Marker()));
    EXPECT_NE(Rows().find(".:Alias:set|"), std::string::npos) << Rows();
    main_->MigrateMaterialMarkers();
    EXPECT_TRUE(fs::exists(Marker()));
    EXPECT_EQ(Read(installed + "/thumb.png"), "the alias's thumbnail");
    EXPECT_EQ(Rows().find(".:Alias:set|"), std::string::npos) << Rows();
}

TEST_F(InfoAreaAliasMigration, AnUnreadableAliasEndsTheRunWithoutTheMarker) {
    Package(MaterialRoot() + "/Install/set", "shared", "");
    Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    Broken(MaterialRoot() + "/Alias/broken");
    main_->MigrateMaterialMarkers();
    EXPECT_FALSE(fs::exists(Marker()));
    // An alias whose installed package is unknown is left alone, and the run completes.
    fs::remove_all(MaterialRoot() + "/Alias/broken");
    Package(MaterialRoot() + "/Alias/lonely", "lonely", "");
    main_->MigrateMaterialMarkers();
    EXPECT_TRUE(fs::exists(Marker()));
    EXPECT_TRUE(fs::exists(MaterialRoot() + "/Alias/lonely/thumb.png"));
}

// The repair leaves out the Alias folder only: packages whose names merely hold the word are repaired.
TEST_F(InfoAreaAliasMigration, PackagesNamedLikeAnAliasAreRepaired) {
    Area();
    for (const char* dir : {"/dalias", "/Aliases/made", "/shelf/MyAlias"}) {
        Package(MaterialRoot() + dir, fs::path(dir).filename().string(), "");
        fs::remove(MaterialRoot() + dir + "/created.dat");
        RegisterAlias(MaterialRoot() + dir);
    }
    ASSERT_EQ(Rows(), ".:Aliases:made|0|0|0\n.:dalias|0|0|0\n.:shelf:MyAlias|0|0|0\n");
    main_->MigrateMaterialMarkers();
    EXPECT_EQ(Rows(), ".:Aliases:made|0|0|1\n.:dalias|0|0|1\n.:shelf:MyAlias|0|0|1\n");
}

// A reference of the alias that leads out of either package folder is neither read nor written.
TEST_F(InfoAreaAliasMigration, ReferencesLeadingOutOfAPackageAreSkipped) {
    const std::string installed = MaterialRoot() + "/Install/deep/set", alias = MaterialRoot() + "/Alias/set";
    Package(installed, "shared", "");
    Package(alias, "shared", "", [](ZTCatalogData& d, SCatalogInfo&) {
        auto list = std::make_shared<ZTStringList>(Texts({".\\thumb.png", "..\\..\\..\\outside.txt"}));
        Q4TCatalogElement* item = d.GetItemAt(nullptr, 0, 0);
        ASSERT_TRUE(item);
        ASSERT_EQ(d.ReplaceFileRefs(item, 1, list, 0, 0), 1);
    });
    const std::string outside = fs::path(MaterialRoot()).parent_path().string() + "/outside.txt";
    browsertest::WriteText(outside, "not the package's");
    browsertest::WriteText(alias + "/thumb.png", "the alias's thumbnail");
    Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    RegisterAlias(alias);
    main_->MigrateMaterialMarkers();
    EXPECT_EQ(Read(installed + "/thumb.png"), "the alias's thumbnail");
    EXPECT_FALSE(fs::exists(MaterialRoot() + "/outside.txt")) << "nothing written outside the installed package";
    EXPECT_TRUE(fs::exists(Marker()));
}

// The marker is a file of its own name; one that earlier builds left under a constant's name counts as a
// finished run and takes the proper name.
TEST_F(InfoAreaAliasMigration, TheMarkerOfAnEarlierBuildCountsAndIsRenamed) {
    Package(MaterialRoot() + "/Install/set", "shared", "");
    Area();
    Answer({&OkCommand, &OkCommand});
    main_->RebuildMaterialDatabase();
    main_->MigrateMaterialMarkers();
    EXPECT_TRUE(fs::exists(Marker()));
    const std::string earlier = MaterialDB() + "/kRunCopyFileUserAlias";
    EXPECT_FALSE(fs::exists(earlier)) << "a file named after an identifier";
    fs::rename(Marker(), earlier);
    int writes = 0;
    boost::signals2::scoped_connection counted = Materials()->ConnectEvent(CatalogWriteBeginEvent.Get(), [&](ZTEvent&) {
        ++writes;
        return 0u;
    });
    main_->MigrateMaterialMarkers();
    EXPECT_EQ(writes, 0) << "the earlier marker counts as a finished run";
    EXPECT_TRUE(fs::exists(Marker()));
    EXPECT_FALSE(fs::exists(earlier));
}

} // namespace
