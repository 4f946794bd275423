#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iterator>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <utime.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/tests/PackageTestKit.h"
#include "framework/foundation/ZTFileHandle.h"
#include "testkit/ChildProcess.h"
#include "testkit/FileSizeLimit.h"
#include "testkit/Q4TOracle.h"
#include "win32compat/kernel/LockFiles.h"

using namespace Zantor;
using namespace packagetest;

namespace {

// The member an edit gives an info entry beside a rename, so that the info document changes with the catalog.
constexpr char16_t kNoteUuid[] = u"m2";

// Adds that entry to the catalog's info list, its one value of the given length.
void AddInfoNote(ZTCatalogData& catalog, size_t length) {
    auto* note = new Q4TCatalogInfo;
    note->uuid = ZTString(kNoteUuid);
    ZTCatalogData::SetInfoString(note, ZTString("note"), ZTString(std::u16string(length, u'n')));
    catalog.documents.roots[Q4TCatalogFile::kInfoList]->AddChild(note);
}

} // namespace

// Opens the package at args[0], renames its catalog to args[1] and saves it (packed when args[2] is
// "packed"). With args[3] empty it reports every step of the save ("step <name>"), else it dies at the
// step of that name as a killed program would; args[4] "linkless" makes no hard links. "saved 1" or "saved 0"
// when it lives to the end.
// A save killed once its side file is written.
QV_CHILD_MAIN(killed_side_writer) {
    ZTTemporaryFilePath save(ziptest::Win(args.at(0)));
    ziptest::WriteFile(w32c::ToUnixPath(save.GetWritePath().GetView(), true), "stale");
    raise(SIGKILL);
    return 1;
}

QV_CHILD_MAIN(catalog_saver) {
    xercesc::XMLPlatformUtils::Initialize("en_US");
    SetUpTemporaryRoot(ZTString("{6C1F3A90-2B4D-4E8F-9A71-05D3C2B8E4F6}"));
    ZTIdentifierRegistry::Create();
    CreateNamedStrings();
    const ZTString folder = ziptest::Win(args.at(0));
    ZTCatalogData data;
    if (data.Open(&folder, 1, ZTString()) != 1) return 2;
    data.GetCatalogElement()->name = packagetest::U16(args.at(1));
    AddInfoNote(data, 16);
    const std::string dieAt = args.size() > 3 ? args[3] : std::string();
    if (args.size() > 4 && args[4] == "linkless") w32c::SetNoHardLinksForTests(true);
    SetCatalogSaveStepHook([dieAt](const char* step) {
        if (dieAt.empty()) testkit::ChildSend(std::string("step ") + step);
        else if (dieAt == step) raise(SIGKILL);
    });
    const bool saved = args.at(2) == "packed" ? data.SavePacked() : data.Save();
    testkit::ChildSend(saved ? "saved 1" : "saved 0");
    return 0;
}

namespace {

class CatalogSavingTest : public PackageTest {
protected:
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(package))
            files[e.path().string()] = e.is_regular_file() ? Read(e.path().string()) : "<folder>";
        return files;
    }

    // The names in a packed zip and whether its document carries text, read by the oracles.
    static std::string OpenPacked(const std::string& path, const std::string& member, const std::string& text) {
        const std::vector<std::string> out = testkit::RunPython(
            q4ttest::kOracleScript, {"R " + q4ttest::HexOrDash(GetCatalogContainerKey()) + " " +
                                     q4ttest::HexOrDash(Read(path))});
        if (out.size() != 1 || out[0] == "FAIL") return "no container";
        Write(path + ".unpacked", q4ttest::FromHexOrDash(out[0]));
        std::string listing;
        ziptest::Python("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nprint(z.namelist(), "
                        "sys.argv[3].encode() in z.read(sys.argv[2]))\n",
                        {path + ".unpacked", member, text}, listing);
        return listing;
    }

    // A collection catalog with two members, of which only "m1" has a folder, and caches everywhere.
    void MakeCollection() {
        NewCatalog(1);
        Q4TCatalogGroup* top = data.AddGroup(nullptr, U16("Top"), U16("group"), false);
        Named(data.AddGroup(top, U16("A"), U16("room_v4"), false), "m1");
        Named(data.AddGroup(top, U16("B"), U16("smallobject"), false), "m2");
        for (const char* cache : {"catalog.cac", "catalogMaterial.cac", "m1/catalogMaterial.cac"})
            Write(package + "/" + cache, "cache");
    }
};

TEST_F(CatalogSavingTest, SaveWritesPlainDocumentsAndDeletesCaches) {
    MakeCollection();
    ASSERT_TRUE(data.Save());
    EXPECT_TRUE(Exists(package + "/catalog.xml"));
    EXPECT_TRUE(Exists(package + "/info.xml"));
    EXPECT_FALSE(Exists(package + "/catalog.cac"));
    EXPECT_FALSE(Exists(package + "/m1/catalogMaterial.cac"));
    // Not the member cache of the folder itself: a catalog of catalogs has none there.
    EXPECT_TRUE(Exists(package + "/catalogMaterial.cac"));
    EXPECT_FALSE(Exists(package + "/catalog.zip"));
}

TEST_F(CatalogSavingTest, SavePackedLeavesBothFormsReadableElsewhere) {
    MakeCollection();
    ASSERT_TRUE(data.SavePacked());
    for (const char* name : {"catalog.zip", "catalog.xml", "info.zip", "info.xml"})
        EXPECT_TRUE(Exists(package + "/" + name)) << name;
    EXPECT_EQ(OpenPacked(package + "/catalog.zip", "catalog.xml", "room_v4"), "['catalog.xml'] True\n");
    EXPECT_EQ(OpenPacked(package + "/info.zip", "info.xml", "infolist"), "['info.xml'] True\n");
    EXPECT_FALSE(Exists(package + "/catalog.cac"));
}

TEST_F(CatalogSavingTest, RefusalsWriteNothing) {
    MakeCollection();
    ASSERT_TRUE(data.Save());
    Write(package + "/catalog.cac", "cache");
    // Member mode: neither save touches a byte.
    data.memberMode = 1;
    auto before = Snapshot();
    EXPECT_FALSE(data.Save());
    EXPECT_FALSE(data.SavePacked());
    EXPECT_EQ(Snapshot(), before);
    data.memberMode = 0;
    // No catalog element.
    Q4TCatalogArchive* archive = data.documents.GetArchive();
    Q4TCatalogElement* catalog = archive->FindChildByTag(U16("catalog"));
    archive->DetachChild(catalog);
    EXPECT_FALSE(data.Save());
    EXPECT_FALSE(data.SavePacked());
    EXPECT_EQ(Snapshot(), before);
    archive->AddChild(catalog);
    // No info list: the save fails after its catalog document, which it puts back; the caches went before.
    delete data.documents.roots[Q4TCatalogFile::kInfoList];
    data.documents.roots[Q4TCatalogFile::kInfoList] = nullptr;
    data.GetCatalogElement()->name = U16("Renamed");
    EXPECT_FALSE(data.Save());
    EXPECT_EQ(Read(package + "/catalog.xml").find("Renamed"), std::string::npos) << "the refused save's catalog";
    EXPECT_FALSE(Exists(package + "/catalog.cac"));
}

// A save with no hub edit pending refused at a document after its first: whatever stood in the way, every
// document stays as it was, and the edit is still the catalog in memory, which the next save writes.
TEST_F(CatalogSavingTest, ASaveRefusedAfterItsFirstDocumentChangesNoFile) {
    // Far past the catalog document, which the save writes first, and its packed form.
    constexpr size_t kNoteLength = 256 * 1024;
    constexpr uint64_t kRoomForTheCatalog = 64 * 1024;
    enum class Obstacle { Folder, Held, FullDisk };
    struct Row {
        const char* name;
        Obstacle obstacle;
        bool packed;
        const char* blocked;
    };
    const Row rows[] = {
        {"a folder at info.xml", Obstacle::Folder, false, "info.xml"},
        {"a folder at info.xml, packed", Obstacle::Folder, true, "info.xml"},
        {"a folder at info.zip, packed", Obstacle::Folder, true, "info.zip"},
        {"info.xml held by another program", Obstacle::Held, false, "info.xml"},
        {"info.zip held by another program, packed", Obstacle::Held, true, "info.zip"},
        {"a full disk at info.xml", Obstacle::FullDisk, false, "info.xml"},
        {"a full disk at info.xml, packed", Obstacle::FullDisk, true, "info.xml"},
    };
    MakeCollection();
    data.GetCatalogElement()->name = U16("Before");
    ASSERT_TRUE(data.SavePacked());
    const std::string pristine = root + "/pristine";
    fs::copy(package, pristine, fs::copy_options::recursive);
    const ZTString folder = Win(package);
    // The caches an opening writes go with any save, refused or not: they stand for no document.
    const auto documents = [&] {
        auto files = Snapshot();
        std::erase_if(files, [](const auto& file) { return file.first.ends_with(".cac"); });
        return files;
    };
    // Each row with hard links and, as on a file system that gives a file one name alone, without.
    struct LinksBack {
        ~LinksBack() { w32c::SetNoHardLinksForTests(false); }
    } linksBack;
    for (size_t n = 0; n < 2 * std::size(rows); ++n) {
        const Row& row = rows[n % std::size(rows)];
        const bool linkless = n >= std::size(rows);
        w32c::SetNoHardLinksForTests(linkless);
        SCOPED_TRACE(std::string(row.name) + (linkless ? ", no hard links" : ""));
        fs::remove_all(package);
        fs::copy(pristine, package, fs::copy_options::recursive);
        ASSERT_EQ(data.Open(&folder, 1, ZTString()), 1);
        const std::string blocked = package + "/" + row.blocked;
        const std::string aside = root + "/aside";
        fs::copy_file(blocked, aside, fs::copy_options::overwrite_existing);
        if (row.obstacle == Obstacle::Folder) {
            fs::remove(blocked);
            fs::create_directory(blocked);
        }
        const auto before = documents();
        data.GetCatalogElement()->name = U16("After");
        AddInfoNote(data, kNoteLength);
        bool saved = true;
        if (row.obstacle == Obstacle::FullDisk) {
            const int answer = testkit::RunWithFileSizeLimit(kRoomForTheCatalog, [&] {
                return (row.packed ? data.SavePacked() : data.Save()) ? 1 : 0;
            });
            ASSERT_TRUE(answer == 0 || answer == 1) << answer;
            saved = answer == 1;
        } else if (row.obstacle == Obstacle::Held) {
            ZTFileHandle held(Win(blocked), ZTFileHandle::kOpenExisting, ZTFileHandle::kWrite, 0u);
            saved = row.packed ? data.SavePacked() : data.Save();
        } else {
            saved = row.packed ? data.SavePacked() : data.Save();
        }
        EXPECT_FALSE(saved);
        const auto after = documents();
        for (const auto& [path, bytes] : before) {
            const auto found = after.find(path);
            EXPECT_TRUE(found != after.end() && found->second == bytes) << "changed: " << path;
        }
        // A side file a refused move left stands with its record, known for ours, for the next save to sweep.
        for (const auto& [path, bytes] : after)
            EXPECT_TRUE(before.count(path) || IsRecordedSideFile(Win(path))) << "left: " << path;
        if (row.obstacle == Obstacle::Folder) {
            fs::remove(blocked);
            fs::copy_file(aside, blocked);
        }
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckPackageCatalog(Win(package)), "\n  "), "");
        ASSERT_TRUE(row.packed ? data.SavePacked() : data.Save());
        ZTCatalogData reread;
        ASSERT_EQ(reread.Open(&folder, 1, ZTString()), 1);
        EXPECT_EQ(U8(reread.GetCatalogElement()->name), "After");
    }
}

// On a file system that gives a file one name alone, every save still lands, keeps each old document in a copy
// under its record, and a refused one puts them all back.
TEST_F(CatalogSavingTest, ASaveWhereNoFileTakesASecondNameLandsOrPutsEveryDocumentBack) {
    struct LinksOff {
        LinksOff() { w32c::SetNoHardLinksForTests(true); }
        ~LinksOff() { w32c::SetNoHardLinksForTests(false); }
    } linksOff;
    const ZTString folder = Win(package);
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "plain");
        MakeCollection();
        data.GetCatalogElement()->name = U16("Before");
        ASSERT_TRUE(packed ? data.SavePacked() : data.Save());
        ASSERT_EQ(data.Open(&folder, 1, ZTString()), 1);
        data.GetCatalogElement()->name = U16("After");
        ASSERT_TRUE(packed ? data.SavePacked() : data.Save());
        ZTCatalogData reread;
        ASSERT_EQ(reread.Open(&folder, 1, ZTString()), 1);
        EXPECT_EQ(U8(reread.GetCatalogElement()->name), "After");
        const auto before = Snapshot();
        const auto written = fs::last_write_time(package + "/catalog.xml");
        data.GetCatalogElement()->name = U16("Refused");
        AddInfoNote(data, 16);
        {
            // Another program holds the last document, shared with nobody.
            ZTFileHandle held(Win(package + (packed ? "/info.zip" : "/info.xml")), ZTFileHandle::kOpenExisting,
                              ZTFileHandle::kWrite, 0u);
            EXPECT_FALSE(packed ? data.SavePacked() : data.Save());
        }
        const auto after = Snapshot();
        for (const auto& [path, bytes] : before) {
            if (path.ends_with(".cac")) continue;
            const auto found = after.find(path);
            EXPECT_TRUE(found != after.end() && found->second == bytes) << "changed: " << path;
        }
        for (const auto& [path, bytes] : after)
            EXPECT_TRUE(before.count(path) || IsRecordedSideFile(Win(path))) << "left: " << path;
        EXPECT_TRUE(fs::last_write_time(package + "/catalog.xml") == written) << "the catalog put back, as it was";
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckPackageCatalog(folder), "\n  "), "");
        // The caches the refused save dropped are made again from the document put back, and read so.
        for (const int fromCache : {0, 1}) {
            ZTCatalogData again;
            ASSERT_EQ(again.Open(&folder, 1, ZTString()), 1);
            EXPECT_EQ(again.openedFromCache, fromCache);
            EXPECT_EQ(U8(again.GetCatalogElement()->name), "After");
        }
    }
}

namespace {

// Marks the file immutable (on) or not, as a file system refusing every change to it; false where it cannot.
bool SetImmutable(const std::string& path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

} // namespace

// A refused save whose put-back of a document fails leaves its record, so that the next opening puts that
// document back once it can, and opens to the old catalog whole, never the refused save's beside the old info.
TEST_F(CatalogSavingTest, APutBackThatFailsIsLeftToTheNextOpening) {
    MakeCollection();
    data.GetCatalogElement()->name = U16("Before");
    ASSERT_TRUE(data.Save());
    const std::string catalogFile = package + "/catalog.xml";
    if (!SetImmutable(catalogFile, true) || !SetImmutable(catalogFile, false))
        GTEST_SKIP() << "no file here can be made immutable";
    const ZTString folder = Win(package);
    ASSERT_EQ(data.Open(&folder, 1, ZTString()), 1);
    data.GetCatalogElement()->name = U16("After");
    AddInfoNote(data, 16);
    struct HookBack {
        ~HookBack() { SetCatalogSaveStepHook(nullptr); }
    } hookBack;
    // Once the catalog document stands, nothing may replace it for a while.
    SetCatalogSaveStepHook([&](const char* step) {
        if (std::string(step) == "write info.xml") SetImmutable(catalogFile, true);
    });
    {
        ZTFileHandle held(Win(package + "/info.xml"), ZTFileHandle::kOpenExisting, ZTFileHandle::kWrite, 0u);
        EXPECT_FALSE(data.Save());
    }
    SetCatalogSaveStepHook(nullptr);
    ASSERT_TRUE(SetImmutable(catalogFile, false));
    ZTCatalogData reread;
    ASSERT_EQ(reread.Open(&folder, 1, ZTString()), 1);
    EXPECT_EQ(U8(reread.GetCatalogElement()->name), "Before") << "the refused save's catalog";
    const auto* infoList = reread.documents.GetInfoList();
    ASSERT_NE(infoList, nullptr);
    EXPECT_EQ(infoList->FindInfo(ZTString(kNoteUuid)), nullptr) << "the refused save's info";
    for (const auto& e : fs::directory_iterator(package))
        EXPECT_EQ(e.path().filename().string().find(".saving"), std::string::npos) << e.path();
    EXPECT_EQ(testkit::JoinedFindings(testkit::CheckPackageCatalog(folder), "\n  "), "");
}

// A user's files at the names of a save's record and of its kept documents are none of the save's: a save
// lands beside them and a refused one puts its documents back, each time leaving them as they were.
TEST_F(CatalogSavingTest, UsersFilesAtTheRecordsNamesStayAsTheyAre) {
    MakeCollection();
    data.GetCatalogElement()->name = U16("Before");
    ASSERT_TRUE(data.Save());
    const std::vector<std::string> users = {package + "/" + SideRecordName(SideFileStem("hub-edit"), 0),
                                            package + "/" + SideFileName(SideFileStem("catalog.xml.kept"), 0),
                                            package + "/" + SideFileName(SideFileStem("info.xml.kept"), 0)};
    for (const std::string& user : users) Write(user, "the user's");
    const ZTString folder = Win(package);
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "landed");
        ASSERT_EQ(data.Open(&folder, 1, ZTString()), 1);
        data.GetCatalogElement()->name = U16(refused ? "Refused" : "After");
        {
            std::unique_ptr<ZTFileHandle> held;
            if (refused)
                held = std::make_unique<ZTFileHandle>(Win(package + "/info.xml"), ZTFileHandle::kOpenExisting,
                                                      ZTFileHandle::kWrite, 0u);
            EXPECT_EQ(data.Save(), !refused);
        }
        for (const std::string& user : users) EXPECT_EQ(Read(user), "the user's") << user;
        ZTCatalogData reread;
        ASSERT_EQ(reread.Open(&folder, 1, ZTString()), 1);
        EXPECT_EQ(U8(reread.GetCatalogElement()->name), "After");
        for (const std::string& user : users) EXPECT_EQ(Read(user), "the user's") << user;
    }
    for (const std::string& user : users) fs::remove(user);
}

TEST_F(CatalogSavingTest, DeleteCachesOfAPlainPackageAndAFolderInTheWay) {
    NewCatalog(0);
    Write(package + "/catalogMaterial.cac", "cache");
    fs::create_directories(package + "/catalog.cac");
    data.DeleteCaches();
    EXPECT_FALSE(Exists(package + "/catalogMaterial.cac"));
    EXPECT_TRUE(fs::is_directory(package + "/catalog.cac"));
    data.packageFolder = Win(root + "/gone");
    data.DeleteCaches();
}

// A member folder that is a link leads the caches' delete to no file outside the package.
TEST_F(CatalogSavingTest, AMemberFolderLinkedOutsideKeepsTheCacheItLeadsTo) {
    MakeCollection();
    fs::remove_all(package + "/m1");
    fs::create_directories(root + "/elsewhere");
    Write(root + "/elsewhere/catalogMaterial.cac", "not the package's");
    fs::create_directory_symlink(root + "/elsewhere", package + "/m1");
    data.DeleteCaches();
    EXPECT_EQ(Read(root + "/elsewhere/catalogMaterial.cac"), "not the package's");
    EXPECT_FALSE(Exists(package + "/catalog.cac"));
    ASSERT_TRUE(data.Save());
    EXPECT_EQ(Read(root + "/elsewhere/catalogMaterial.cac"), "not the package's");
}

TEST_F(CatalogSavingTest, ACollectionOpenedFromItsCacheKeepsRegionTagsAndDependents) {
    MakeCollection();
    Q4TCatalog* catalog = data.GetCatalogElement();
    auto* tags = new Q4TCatalogTags;
    tags->tags = {U16("t1"), U16("t2")};
    catalog->AddChild(tags);
    auto* region = new Q4TCatalogRegion;
    region->services.push_back({3, U16("svc"), {{4, U16("tool")}}});
    catalog->AddChild(region);
    auto* dependents = new Q4TCatalogDependents;
    dependents->firstDependents = {U16("d1")};
    data.FindElement(nullptr, U16("m1"))->AddChild(dependents);
    for (const char* cache : {"catalog.cac", "catalogMaterial.cac", "m1/catalogMaterial.cac"})
        fs::remove(package + "/" + cache);
    ASSERT_TRUE(data.Save());

    // The first opening reads the XML and writes the cache, the next read the cache.
    const ZTString folder = Win(package);
    ZTCatalogData first;
    ASSERT_EQ(first.Open(&folder, 1, ZTString()), 1);
    const std::string saved = catalogtest::Dump(first.documents.GetArchive());
    ASSERT_NE(saved.find("tags"), std::string::npos);
    ASSERT_TRUE(Exists(package + "/catalog.cac"));
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed);
        ZTCatalogData cached;
        ASSERT_EQ(cached.Open(&folder, 1, ZTString()), 1);
        ASSERT_EQ(cached.openedFromCache, 1);
        EXPECT_EQ(cached.GetCatalogElement()->FindChildByTag(U16("tags")), nullptr);
        ASSERT_TRUE(packed ? cached.SavePacked() : cached.Save());
        ZTCatalogData reread;
        ASSERT_EQ(reread.Open(&folder, 1, ZTString()), 1);
        EXPECT_EQ(reread.openedFromCache, 0);
        EXPECT_EQ(catalogtest::Difference(catalogtest::Dump(reread.documents.GetArchive()), saved), "");
    }
}

} // namespace

namespace {

// The name of the catalog in a document file, read without any cache.
std::string StoredName(const std::string& path, bool zipped) {
    Q4TCatalogFile file;
    if (!file.Load(Q4TCatalogFile::kArchive, ziptest::Win(path), ZTString(), zipped)) return "unreadable";
    const Q4TCatalogArchive* archive = file.GetArchive();
    const auto* catalog = archive ? dynamic_cast<const Q4TCatalog*>(archive->FindChildByTag(U16("catalog"))) : nullptr;
    return catalog ? U8(catalog->name) : "no catalog";
}

} // namespace

// A save killed at any of its steps: the opening afterwards shows the catalog before it or after it in
// every document, what the catalog document then holds (never an older cache), and the plain catalog is
// never missing. A cache made in the same second as the documents counts as current, so the one the
// killed program left is given their time.
TEST_F(CatalogSavingTest, ASaveKilledAtAnyStepNeverOpensToAnOlderState) {
    MakeCollection();
    data.GetCatalogElement()->name = U16("Before");
    ASSERT_TRUE(data.SavePacked());
    const std::string pristine = root + "/pristine";
    fs::copy(package, pristine, fs::copy_options::recursive);
    auto restore = [&] {
        fs::remove_all(package);
        fs::copy(pristine, package, fs::copy_options::recursive);
    };
    // Each with hard links and, as on a file system that gives a file one name alone, without.
    for (const std::string row : {"plain", "packed", "plain linkless", "packed linkless"}) {
        SCOPED_TRACE(row);
        const std::string mode = row.substr(0, row.find(' '));
        const std::string links = row.find("linkless") != std::string::npos ? "linkless" : "";
        std::vector<std::string> steps;
        {
            restore();
            testkit::ChildProcess child("catalog_saver", {package, "After", mode, "", links});
            for (;;) {
                std::string line = child.Expect();
                if (line.rfind("step ", 0) == 0) {
                    steps.push_back(line.substr(5));
                    continue;
                }
                EXPECT_EQ(line, "saved 1");
                break;
            }
            EXPECT_EQ(child.Wait(), 0);
            ZTCatalogData opened;
            const ZTString folder = Win(package);
            ASSERT_EQ(opened.Open(&folder, 1, ZTString()), 1);
            EXPECT_EQ(U8(opened.GetCatalogElement()->name), "After");
        }
        ASSERT_GE(steps.size(), 2u);
        for (const std::string& step : steps) {
            SCOPED_TRACE(step);
            restore();
            {
                testkit::ChildProcess child("catalog_saver", {package, "After", mode, step, links});
                std::string line;
                EXPECT_FALSE(child.Receive(line, 30000)) << "lived on: " << line;
                EXPECT_EQ(child.Wait(), 128 + SIGKILL);
            }
            ASSERT_TRUE(Exists(package + "/catalog.xml")) << "no plain catalog";
            const std::string onDisk = StoredName(package + "/catalog.xml", false);
            ASSERT_TRUE(onDisk == "Before" || onDisk == "After") << onDisk;
            if (Exists(package + "/catalog.cac")) {
                struct stat st;
                ASSERT_EQ(stat((package + "/catalog.xml").c_str(), &st), 0);
                const utimbuf times{st.st_atime, st.st_mtime};
                ASSERT_EQ(utime((package + "/catalog.cac").c_str(), &times), 0);
            }
            // What a killed save left beside the documents is known for a side file, and goes at the next open.
            for (const auto& e : fs::directory_iterator(package)) {
                const std::string name = e.path().filename().string();
                if (name.find(".saving") == std::string::npos) continue;
                EXPECT_TRUE(IsSideFileName(U16(name))) << name;
            }
            ZTCatalogData opened;
            const ZTString folder = Win(package);
            ASSERT_EQ(opened.Open(&folder, 1, ZTString()), 1);
            // A save killed before its last document stood is put back by the opening, from its record.
            const std::string seen = U8(opened.GetCatalogElement()->name);
            EXPECT_EQ(seen, StoredName(package + "/catalog.xml", false)) << "not the catalog document";
            // Every document, plain and packed, is of the same save as the catalog one.
            const auto* infoList = opened.documents.GetInfoList();
            ASSERT_NE(infoList, nullptr);
            EXPECT_EQ(infoList->FindInfo(ZTString(kNoteUuid)) != nullptr, seen == "After") << "a mix of two saves";
            if (mode == "packed") {
                EXPECT_EQ(StoredName(package + "/catalog.zip", true), seen) << "the packed catalog";
            }
            for (const auto& e : fs::directory_iterator(package))
                EXPECT_EQ(e.path().filename().string().find(".saving"), std::string::npos) << e.path();
        }
    }
}

TEST_F(CatalogSavingTest, SideFilesOfKilledSavesAreSweptAndLivingOnesKept) {
    MakeCollection();
    ASSERT_TRUE(data.Save());
    // A save still running holds its side file; one of a killed save is held by nobody.
    ZTTemporaryFilePath running(Win(package + "/catalog.xml"));
    ASSERT_EQ(U8(running.GetWritePath()), U8(Win(package + "/catalog.xml.0.saving")));
    Write(package + "/catalog.xml.0.saving", "fresh");
    {
        testkit::ChildProcess killed("killed_side_writer", {package + "/catalog.xml"});
        killed.Wait();
    }
    ASSERT_EQ(Read(package + "/catalog.xml.1.saving"), "stale");
    Write(package + "/notes.saving.txt", "mine");
    ZTCatalogData opened;
    const ZTString folder = Win(package);
    ASSERT_EQ(opened.Open(&folder, 1, ZTString()), 1);
    EXPECT_TRUE(Exists(package + "/catalog.xml.0.saving"));
    EXPECT_FALSE(Exists(package + "/catalog.xml.1.saving"));
    EXPECT_TRUE(Exists(package + "/notes.saving.txt"));
    // The fresh one is not taken for a file of the package.
    fs::remove(package + "/notes.saving.txt");
    auto listed = List();
    for (const char* name : {"catalog.xml", "info.xml", "catalog.cac", "catalogMaterial.cac"})
        listed->push_back(std::make_shared<ZTString>(Win(package + "/" + name)));
    fs::remove_all(package + "/m1");
    EXPECT_FALSE(opened.HasUnlistedFile(Win(package), listed));
    Write(package + "/stray", "x");
    EXPECT_TRUE(opened.HasUnlistedFile(Win(package), listed));
}

namespace {

// The document a cache stood for is replaced by another program after the opening read the cache:
// reading the catalog whole then takes nothing from the other document, and answers that it could not.
TEST_F(CatalogSavingTest, ACacheReadCatalogIsNotMadeWholeFromAnotherDocument) {
    MakeCollection();
    auto* dependents = new Q4TCatalogDependents;
    dependents->firstDependents = {U16("dep-one")};
    data.FindElement(nullptr, U16("m1"))->AddChild(dependents);
    for (const char* cache : {"catalog.cac", "catalogMaterial.cac", "m1/catalogMaterial.cac"})
        fs::remove(package + "/" + cache);
    ASSERT_TRUE(data.Save());
    const ZTString folder = Win(package);
    ASSERT_TRUE(OpenCatalogData(folder, 1, ZTString()));
    ZTCatalogData cached, member;
    ASSERT_EQ(cached.Open(&folder, 1, ZTString()), 1);
    ASSERT_EQ(cached.openedFromCache, 1);
    ASSERT_TRUE(OpenCatalogData(folder, 1, U16("m1")));
    ASSERT_EQ(member.Open(&folder, 1, U16("m1")), 1);
    ASSERT_EQ(member.openedFromCache, 1);

    const std::string xml = Read(package + "/catalog.xml");
    const size_t at = xml.find("dep-one");
    ASSERT_NE(at, std::string::npos);
    std::string replaced = xml;
    replaced.replace(at, 7, "dep-two");
    const auto later = fs::last_write_time(package + "/catalog.xml") + std::chrono::seconds(5);
    Write(package + "/catalog.xml", replaced);
    fs::last_write_time(package + "/catalog.xml", later);

    EXPECT_FALSE(member.RestoreUncachedParts()) << "a member made whole from another document";
    EXPECT_FALSE(cached.RestoreUncachedParts()) << "made whole from a document it was not read from";
    EXPECT_EQ(cached.openedFromCache, 1);
    EXPECT_FALSE(cached.Save());
    EXPECT_EQ(Read(package + "/catalog.xml"), replaced);
}

} // namespace
