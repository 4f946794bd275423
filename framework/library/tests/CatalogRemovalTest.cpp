// Taking packages and elements away, regrouping a collection catalog, and the cloud file list brought in
// line with a package: tables of trees, lists and folders before and after.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/tests/PackageTestKit.h"
#include "testkit/SideNames.h"
#include "win32compat/kernel/DataRoot.h"

using namespace Zantor;
using namespace packagetest;

namespace {

// Names that reached the recycle bin ("name/" for a folder), sorted.
std::string Recycled() {
    std::set<std::string> names;
    const std::string bin = w32c::DataRoot() + "/recycle";
    if (fs::exists(bin))
        for (const auto& slot : fs::directory_iterator(bin))
            for (const auto& e : fs::directory_iterator(slot.path()))
                names.insert(e.path().filename().string() + (e.is_directory() ? "/" : ""));
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

// uuid(children...) of the groups and items below e.
std::string UuidTree(const Q4TCatalogElement* e) {
    std::string out;
    for (const Q4TCatalogElement* c : e->children) {
        const auto* entry = dynamic_cast<const Q4TCatalogEntry*>(c);
        if (!entry) continue;
        out += (out.empty() ? "" : " ") + U8(entry->uuid);
        const std::string inner = UuidTree(c);
        if (!inner.empty()) out += "(" + inner + ")";
    }
    return out;
}

class RemovalTest : public PackageTest {
protected:
    void SetUp() override {
        PackageTest::SetUp();
        SetNamedString(MaterialFolder.Get(), Win(root + "/Material"));
        SetNamedString(DocumentFolder.Get(), Win(root + "/Document"));
    }
    // A package folder under parent, named name, holding a catalog "cat-uuid" of typeCode.
    void MakePackage(const std::string& parent, const std::string& name, int32_t typeCode = 0) {
        package = parent + "/" + name;
        fs::create_directories(package);
        data.packageFolder = Win(package);
        NewCatalog(typeCode);
    }
    // A material package whose one item references the package's "a.dat".
    void MakeMaterial() {
        MakePackage(root + "/Material", "cat-uuid");
        item = Named(data.AddItem(data.AddGroup(nullptr, U16("G"), U16("material"), false), U16("I"), U16("tone"),
                                  false), "it");
        AddFile("a", ".\\a.dat");
        AddRefs(item, 0, {"a"});
        Write(package + "/a.dat", "a");
    }
    // A document package whose data lies in docs/work: a management file and a page.
    void MakeDocument() {
        MakePackage(root + "/Document", "cat-uuid");
        data.WriteDocumentFolder(Win(root + "/docs"));
        Q4TCatalogGroup* group = data.AddGroup(nullptr, U16("Doc"), U16("document"), false);
        item = Named(data.AddItem(group, U16("Doc"), U16("document"), false), "doc");
        AddFile("cmc", ".\\work\\doc.cmc");
        AddFile("page", ".\\work\\page1.qvl");
        AddRefs(item, 0, {"cmc", "page"});
        Write(root + "/docs/work/doc.cmc", "m");
        Write(root + "/docs/work/page1.qvl", "p");
        Write(package + "/catalog.xml", "x");
    }

    Q4TCatalogEntry* item = nullptr;
};

TEST_F(RemovalTest, PackagesOutsideTheUserFoldersOrNotNamedByTheirUuidStay) {
    struct Case {
        const char* parent;
        const char* name;
    };
    for (const Case& c : {Case{"/elsewhere", "cat-uuid"}, Case{"/Material", "other-name"},
                          Case{"/Material", "CAT-UUID"}, Case{"", "Material"}}) {
        MakePackage(root + c.parent, c.name);
        Write(package + "/keep.txt", "k");
        EXPECT_FALSE(data.RemovePackageFromDisk(0)) << c.parent << "/" << c.name;
        EXPECT_TRUE(Exists(package + "/keep.txt"));
    }
    MakePackage(root + "/Document", "cat-uuid");
    fs::remove_all(package);
    EXPECT_FALSE(data.RemovePackageFromDisk(0));
    EXPECT_EQ(Recycled(), "");
}

TEST_F(RemovalTest, AMaterialPackageFolderIsDeleted) {
    MakeMaterial();
    ASSERT_TRUE(data.RemovePackageFromDisk(0));
    EXPECT_FALSE(Exists(package));
    // Without a document folder its references name files of the package only, which went with it.
    EXPECT_EQ(Recycled(), "");
}

// A folder file that came with a material package is not the program's: removal sends nothing of that
// folder to the recycle bin.
TEST_F(RemovalTest, AFolderFileInAMaterialPackageIsIgnored) {
    MakeMaterial();
    Write(root + "/mine/a.dat", "the user's");
    data.WriteDocumentFolder(Win(root + "/mine"));
    ASSERT_TRUE(data.RemovePackageFromDisk(0));
    EXPECT_FALSE(Exists(package));
    EXPECT_EQ(Read(root + "/mine/a.dat"), "the user's");
    EXPECT_EQ(Recycled(), "");
}

TEST_F(RemovalTest, ADocumentFolderHoldingOnlyItsDataGoesWhole) {
    MakeDocument();
    ASSERT_TRUE(data.RemovePackageFromDisk(0));
    EXPECT_EQ(Recycled(), "work/");
    EXPECT_FALSE(Exists(package));
    EXPECT_TRUE(Exists(root + "/docs"));
}

TEST_F(RemovalTest, AnUnrelatedFileKeepsTheDocumentFolder) {
    MakeDocument();
    Write(root + "/docs/work/notes.txt", "mine");
    ASSERT_TRUE(data.RemovePackageFromDisk(0));
    EXPECT_EQ(Recycled(), "doc.cmc page1.qvl");
    EXPECT_EQ(Read(root + "/docs/work/notes.txt"), "mine");
    EXPECT_FALSE(Exists(package));
}

// A file is the program's side file by the record beside it, never by its name: a user's file of every
// side name form keeps the document folder; a killed save's side file and record do not.
TEST_F(RemovalTest, AUsersFileNamedLikeASideFileKeepsTheDocumentFolder) {
    const std::string bin = w32c::DataRoot() + "/recycle";
    for (const auto& form : testkit::SideNameForms()) {
        SCOPED_TRACE(form.what);
        fs::remove_all(bin);
        fs::remove_all(root + "/docs");
        MakeDocument();
        const std::string mine = root + "/docs/work/" + form.form("page1.qvl");
        Write(mine, "mine");
        ASSERT_TRUE(data.RemovePackageFromDisk(0));
        EXPECT_EQ(Recycled(), "doc.cmc page1.qvl");
        EXPECT_EQ(Read(mine), "mine");
    }
    fs::remove_all(bin);
    fs::remove_all(root + "/docs");
    MakeDocument();
    {
        const int at = open((root + "/docs/work").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(at, 0);
        ZTSideRecord record;
        ASSERT_TRUE(record.Create(at, "page1.qvl.r0.saving"));
        Write(root + "/docs/work/page1.qvl.0.saving", "half a save");
        struct stat side {};
        ASSERT_EQ(stat((root + "/docs/work/page1.qvl.0.saving").c_str(), &side), 0);
        ASSERT_TRUE(record.NoteSide(side, "page1.qvl.0.saving"));
        close(at);
    }  // the save killed: its record stays
    ASSERT_TRUE(data.RemovePackageFromDisk(0));
    EXPECT_EQ(Recycled(), "work/") << "a killed save's side file is no user's file";
}

TEST_F(RemovalTest, KeepingContentDeletesOnlyThePackageFolder) {
    MakeDocument();
    ASSERT_TRUE(data.RemovePackageFromDisk(1));
    EXPECT_EQ(Recycled(), "");
    EXPECT_TRUE(Exists(root + "/docs/work/doc.cmc"));
    EXPECT_FALSE(Exists(package));
}

TEST_F(RemovalTest, DocumentReferencesNeverReachOutsideTheDocumentFolder) {
    MakeDocument();
    // A management file that leads out, and one in the document folder itself.
    Write(root + "/outside.cmc", "o");
    Write(root + "/docs/top.cmc", "t");
    Write(root + "/docs/other.txt", "other");
    AddFile("out", "..\\outside.cmc");
    AddFile("top", ".\\top.cmc");
    AddRefs(item, 1, {"out"});
    // Without its own record the document's "cmc" is not met first; the one found lies in the document
    // folder itself, which never goes whole.
    Files()->entries.erase(U16("cmc"));
    AddRefs(item, 4, {"top"});
    ASSERT_TRUE(data.RemovePackageFromDisk(0));
    EXPECT_EQ(Read(root + "/outside.cmc"), "o");
    EXPECT_EQ(Read(root + "/docs/other.txt"), "other");
    EXPECT_TRUE(Exists(root + "/docs"));
    EXPECT_EQ(Recycled(), "page1.qvl");
}

class RemoveElementTest : public PackageTest {
protected:
    // A collection: a material group with a sent and an unsent item sharing a thumbnail.
    void SetUp() override {
        PackageTest::SetUp();
        NewCatalog(1);
        Q4TCatalogGroup* group = data.AddGroup(nullptr, U16("Tones"), U16("material"), false);
        Named(group, "tones");
        sent = Named(data.AddItem(group, U16("Sent"), U16("tone"), false), "sent");
        sent->ServerId() = U16("9");
        sent->reserveId = 4;
        unsent = Named(data.AddItem(group, U16("New"), U16("tone"), false), "unsent");
        AddFile("sd", ".\\sent\\a.dat");
        AddFile("ud", ".\\unsent\\b.dat");
        AddFile("th", ".\\thumb.png");
        AddRefs(sent, 0, {"sd"});
        AddRefs(sent, 1, {"th"});
        AddRefs(unsent, 0, {"ud"});
        AddRefs(unsent, 1, {"th"});
        for (const char* f : {"sent/a.dat", "unsent/b.dat", "thumb.png", "unsent/catalog.xml", "unsent/catalog.cac",
                              "unsent/catalogMaterial.cac"})
            Write(package + "/" + f, "x");
        for (const char* uuid : {"sent", "unsent"}) {
            auto* info = new Q4TCatalogInfo;
            info->uuid = U16(uuid);
            data.documents.GetInfoList()->AddChild(info);
        }
    }
    std::string Records() {
        std::string out;
        for (const auto& [id, entry] : Files()->entries) out += (out.empty() ? "" : " ") + U8(id);
        return out;
    }

    // The fixture's group holds two members, which a collection's never does: taking the unsent one takes the
    // group, and the other's info entry stays.
    void LeaveTheSentItemsInfo() { LeaveCatalogNotWhole("the group of two members went with its unsent one"); }

    Q4TCatalogEntry *sent = nullptr, *unsent = nullptr;
};

TEST_F(RemoveElementTest, ASentItemStaysWithoutReservationsOrLocalFiles) {
    EXPECT_TRUE(data.RemoveElement(U16("sent"), 0));
    ASSERT_TRUE(data.Save()) << "the files go with the save";
    EXPECT_EQ(UuidTree(data.GetCatalogElement()), "tones(sent unsent)");
    EXPECT_EQ(sent->reserveId, 0);
    EXPECT_EQ(Records(), "sd th ud");
    EXPECT_FALSE(Exists(package + "/sent/a.dat"));
    EXPECT_FALSE(Exists(package + "/thumb.png"));
    EXPECT_NE(data.documents.GetInfoList()->FindInfo(U16("sent")), nullptr) << "the entry stays";
}

TEST_F(RemoveElementTest, AnUnsentItemTakesItsGroupInfoFilesAndMemberDocuments) {
    LeaveTheSentItemsInfo();
    EXPECT_TRUE(data.RemoveElement(U16("unsent"), 1));
    ASSERT_TRUE(data.Save()) << "the files go with the save";
    // The group goes with the item in a collection.
    EXPECT_EQ(UuidTree(data.GetCatalogElement()), "");
    EXPECT_EQ(data.documents.GetInfoList()->FindInfo(U16("unsent")), nullptr);
    EXPECT_EQ(Records(), "sd th");
    EXPECT_FALSE(Exists(package + "/unsent/b.dat"));
    EXPECT_TRUE(Exists(package + "/thumb.png")) << "still named by the other item";
    for (const char* f : {"catalog.xml", "catalog.cac", "catalogMaterial.cac"})
        EXPECT_FALSE(Exists(package + "/unsent/" + f)) << f;
}

TEST_F(RemoveElementTest, KeepingSharedFilesASentItemsLocalFilesGoButNotTheSharedThumbnail) {
    EXPECT_TRUE(data.RemoveElement(U16("sent"), 1));
    ASSERT_TRUE(data.Save()) << "the files go with the save";
    EXPECT_EQ(UuidTree(data.GetCatalogElement()), "tones(sent unsent)");
    EXPECT_EQ(Records(), "sd th ud");
    EXPECT_FALSE(Exists(package + "/sent/a.dat"));
    EXPECT_TRUE(Exists(package + "/thumb.png")) << "still named by the other item";
}

TEST_F(RemoveElementTest, WithoutKeepingSharedFilesTheSharedThumbnailGoesToo) {
    LeaveTheSentItemsInfo();
    EXPECT_TRUE(data.RemoveElement(U16("unsent"), 0));
    ASSERT_TRUE(data.Save()) << "the files go with the save";
    EXPECT_EQ(Records(), "sd");
    EXPECT_FALSE(Exists(package + "/thumb.png"));
}

// Keeping shared files, a place another record names under another spelling keeps its file.
TEST_F(RemoveElementTest, KeepingSharedFilesAPlaceNamedUnderAnotherSpellingKeepsItsFile) {
    LeaveTheSentItemsInfo();
    AddFile("twin", ".\\UNSENT\\.\\B.dat");
    AddRefs(sent, 0, {"twin"});
    EXPECT_TRUE(data.RemoveElement(U16("unsent"), 1));
    ASSERT_TRUE(data.Save());
    EXPECT_EQ(Records(), "sd th twin");
    EXPECT_TRUE(Exists(package + "/unsent/b.dat")) << "the twin record names it";
}

TEST_F(RemoveElementTest, OtherElementsAndHostilePathsChangeNothingOutside) {
    LeaveTheSentItemsInfo();
    EXPECT_FALSE(data.RemoveElement(U16(""), 0)) << "the catalog itself is no element to take";
    EXPECT_TRUE(data.RemoveElement(U16("nobody"), 0));
    EXPECT_EQ(UuidTree(data.GetCatalogElement()), "tones(sent unsent)");
    Write(root + "/outside.dat", "o");
    Files()->entries[U16("ud")].paths.front() = U16("..\\outside.dat");
    EXPECT_TRUE(data.RemoveElement(U16("unsent"), 0));
    ASSERT_TRUE(data.Save()) << "the files go with the save";
    EXPECT_EQ(Read(root + "/outside.dat"), "o");
    EXPECT_EQ(Records(), "sd");
}

TEST_F(RemoveElementTest, ALinkInThePackageLeadsToNoFileOutside) {
    LeaveTheSentItemsInfo();
    // A link to an outside folder, named by a file reference and standing for a member's folder.
    fs::create_directories(root + "/elsewhere/member");
    for (const char* f : {"elsewhere/victim.txt", "elsewhere/member/catalog.xml", "elsewhere/member/catalog.cac"})
        Write(root + "/" + f, "o");
    fs::create_directory_symlink(root + "/elsewhere", package + "/link");
    fs::remove_all(package + "/unsent");
    fs::create_directory_symlink(root + "/elsewhere/member", package + "/unsent");
    Files()->entries[U16("ud")].paths.front() = U16(".\\link\\victim.txt");
    EXPECT_TRUE(data.RemoveElement(U16("unsent"), 0));
    ASSERT_TRUE(data.Save()) << "the files go with the save";
    EXPECT_EQ(Records(), "sd");
    for (const char* f : {"elsewhere/victim.txt", "elsewhere/member/catalog.xml", "elsewhere/member/catalog.cac"})
        EXPECT_EQ(Read(root + "/" + f), "o") << f;
    EXPECT_FALSE(Exists(package + "/thumb.png")) << "a file of the package itself still goes";
}

// A uuid that names the package folder itself gives no member folder: the package's own catalog stays.
TEST_F(RemoveElementTest, AnItemWhoseUuidNamesThePackageItselfLeavesThePackagesOwnCatalog) {
    for (const char* uuid : {".", ".\\", "./", ".\\.", "./."}) {
        Q4TCatalogGroup* group = data.AddGroup(nullptr, U16("Odd"), U16("material"), false);
        Named(data.AddItem(group, U16("Odd"), U16("tone"), false), uuid);
        ASSERT_TRUE(data.RemoveElement(U16(uuid), 0)) << uuid;
        ASSERT_TRUE(data.Save()) << uuid;
        EXPECT_TRUE(Exists(package + "/catalog.xml")) << uuid;
        const std::shared_ptr<ZTCatalogData> reopened = OpenCatalogData(data.packageFolder, 1, ZTString());
        ASSERT_TRUE(reopened) << uuid;
        EXPECT_NE(reopened->FindElement(nullptr, U16("unsent")), nullptr) << uuid;
    }
}

// The files go with the save that drops their element: a refused save leaves the catalog on disk naming
// only files that are there.
TEST_F(RemoveElementTest, ARefusedSaveAfterARemovalLeavesEveryNamedFileThere) {
    LeaveTheSentItemsInfo();
    ASSERT_TRUE(data.Save());
    ASSERT_TRUE(data.RemoveElement(U16("unsent"), 1));
    {
        // Another program holds the catalog, shared with nobody: the save is refused.
        ZTFileHandle held(Win(package + "/catalog.xml"), ZTFileHandle::kOpenExisting, ZTFileHandle::kWrite, 0u);
        ASSERT_FALSE(data.Save());
    }
    {
        const std::shared_ptr<ZTCatalogData> reopened = OpenCatalogData(data.packageFolder, 1, ZTString());
        ASSERT_TRUE(reopened);
        ASSERT_NE(reopened->FindElement(nullptr, U16("unsent")), nullptr);
        EXPECT_EQ(NamedFilesAbsent(*reopened), "");
        EXPECT_TRUE(Exists(package + "/unsent/catalog.xml"));
    }
    ASSERT_TRUE(data.Save());
    const std::shared_ptr<ZTCatalogData> reopened = OpenCatalogData(data.packageFolder, 1, ZTString());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->FindElement(nullptr, U16("unsent")), nullptr);
    EXPECT_EQ(NamedFilesAbsent(*reopened), "");
}

// Under each reference shape, with a record of no path elsewhere in the table too: the unsent item goes whole
// through a save and a reopening, and every file the rest of the catalog names is still there.
class RemoveShapeTest : public PackageTest, public ::testing::WithParamInterface<testkit::SReferenceShape> {
protected:
    // A collection of two members, each a group of one item with a data file; "unsent" is not sent yet.
    void SetUp() override {
        PackageTest::SetUp();
        NewCatalog(1);
        sent = Named(data.AddItem(Named(data.AddGroup(nullptr, U16("S"), U16("material"), false), "sg"), U16("Sent"),
                                  U16("tone"), false),
                     "sent");
        sent->ServerId() = U16("9");
        unsent = Named(data.AddItem(Named(data.AddGroup(nullptr, U16("U"), U16("material"), false), "ug"),
                                    U16("New"), U16("tone"), false),
                       "unsent");
        AddFile("sd", ".\\sent\\a.dat");
        AddFile("ud", ".\\unsent\\b.dat");
        AddRefs(sent, 0, {"sd"});
        AddRefs(unsent, 0, {"ud"});
        for (const char* f : {"sent/a.dat", "unsent/b.dat"}) Write(package + "/" + f, "x");
    }
    Q4TCatalogEntry *sent = nullptr, *unsent = nullptr;
};

TEST_P(RemoveShapeTest, TheItemGoesWholeAndWhatTheRestNamesStays) {
    AddShapedRef(unsent, GetParam().shape, sent, "sd");
    AddFile("pathless", nullptr);
    LeaveCatalogNotWhole("a record without a path, which no element names, stays as the test made it");
    ASSERT_EQ(NamedFilesAbsent(data), "");
    const bool removed = data.RemoveElement(U16("unsent"), 1);
    ASSERT_TRUE(removed);
    EXPECT_EQ(data.FindElement(nullptr, U16("unsent")), nullptr);
    ASSERT_TRUE(data.Save());
    const std::shared_ptr<ZTCatalogData> reopened = OpenCatalogData(data.packageFolder, 1, ZTString());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->FindElement(nullptr, U16("unsent")), nullptr) << "the item stays";
    EXPECT_EQ(UuidTree(reopened->GetCatalogElement()), "sg(sent)");
    EXPECT_EQ(NamedFilesAbsent(*reopened), "");
    EXPECT_FALSE(Exists(package + "/unsent/b.dat"));
    if (GetParam().shape == testkit::EReferenceShape::OutOfPackage) {
        EXPECT_EQ(Read(root + "/outside.dat"), "o");
    }
}


// A sent item's local files go while its records stay: one whose record names the place another element's
// record names keeps that file when shared files are kept.
TEST_P(RemoveShapeTest, ASentItemKeepsWhatTheRestNames) {
    AddShapedRef(sent, GetParam().shape, unsent, "ud");
    LeaveCatalogNotWhole("a sent item stays with the reference of the shape the test gave it");
    ASSERT_EQ(NamedFilesAbsent(data), "");
    ASSERT_TRUE(data.RemoveElement(U16("sent"), 1));
    ASSERT_TRUE(data.Save());
    EXPECT_FALSE(Exists(package + "/sent/a.dat"));
    const std::shared_ptr<ZTCatalogData> reopened = OpenCatalogData(data.packageFolder, 1, ZTString());
    ASSERT_TRUE(reopened);
    const Q4TCatalogElement* other = reopened->FindElement(nullptr, U16("unsent"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(reopened->FilePresence(other), EFilePresence::AllPresent) << "a file the unsent item names went";
    if (GetParam().shape == testkit::EReferenceShape::OutOfPackage) {
        EXPECT_EQ(Read(root + "/outside.dat"), "o");
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, RemoveShapeTest, ::testing::ValuesIn(testkit::ReferenceShapes()));

class RearrangeTest : public PackageTest {
protected:
    // Two top-level groups: "t1" with a model and a material group, "t2" with a room; one file each.
    void SetUp() override {
        PackageTest::SetUp();
        NewCatalog(1);
        auto* info = new Q4TCatalogInfo;
        info->uuid = U16("cat-uuid");
        data.documents.GetInfoList()->AddChild(info);
        Q4TCatalogEntry* t1 = Named(data.AddGroup(nullptr, U16("One"), U16("group"), false), "t1");
        Q4TCatalogEntry* m1 = Named(data.AddGroup(t1, U16("M1"), U16("character_v4"), false), "m1");
        Q4TCatalogEntry* mat = Named(data.AddGroup(t1, U16("Mat"), U16("material"), false), "mat");
        Named(data.AddItem(mat, U16("Tone"), U16("tone"), false), "mi");
        Q4TCatalogEntry* t2 = Named(data.AddGroup(nullptr, U16("Two"), U16("group"), false), "t2");
        Q4TCatalogEntry* m2 = Named(data.AddGroup(t2, U16("M2"), U16("room_v4"), false), "m2");
        AddFile("f1", ".\\m1\\a.dat");
        AddFile("f2", ".\\m2\\b.dat");
        AddRefs(m1, 0, {"f1"});
        AddRefs(m2, 0, {"f2"});
        for (const char* uuid : {"m1", "mi", "m2"}) {
            auto* i = new Q4TCatalogInfo;
            i->uuid = U16(uuid);
            data.documents.GetInfoList()->AddChild(i);
        }
        ASSERT_TRUE(data.NumberElements());
    }
    std::string Rearranged(const std::string& text, int32_t serial = 0) {
        dropped = List();
        data.Rearrange(result, dropped, U16(text), serial);
        if (!result) return "failed";
        std::string infos;
        for (const Q4TCatalogElement* i : result->documents.GetInfoList()->children)
            infos += " " + U8(dynamic_cast<const Q4TCatalogInfo*>(i)->uuid);
        std::string files;
        for (const auto& [id, e] : dynamic_cast<const Q4TCatalogFiles*>(
                 result->documents.GetArchive()->FindChildByTag(U16("files")))->entries)
            files += " " + U8(id);
        return UuidTree(result->GetCatalogElement()) + " |" + infos + " |" + files + " | " + Joined(dropped);
    }

    std::shared_ptr<ZTCatalogData> result;
    ZTSharedStringList dropped;
};

TEST_F(RearrangeTest, ArrangementsByTable) {
    struct Case {
        const char* text;
        int32_t serial;
        const char* expected;
    };
    const Case cases[] = {
        // Everything where it was: equal to the current tree.
        {"One,t1,[\"m1\",\"mi\"]\nTwo,t2,[\"m2\"]\n", 0, "t1(m1 mat(mi)) t2(m2) | cat-uuid m1 mi m2 | f1 f2 | "},
        // A member left out is dropped with its file's record; an empty line and a one-field line are ignored.
        {"\nOne,t1,[\"m1\",\"mi\"]\nlonely\n", 0, "t1(m1 mat(mi)) | cat-uuid m1 mi | f1 | m2"},
        // Two fields make an empty group; an item brings its whole material group.
        {"One,t1\nTwo,t2,[\"mi\"]", 0, "t1 t2(mat(mi)) | cat-uuid mi | | m1|m2"},
        // Serials (groups first: t1 1, m1 2, mat 3, t2 4, m2 5, then mi 6); an id that is no serial is a uuid.
        {"One,1,[\"2\",\"6\"]\nTwo,4,[\"m2\"]", 1, "t1(m1 mat(mi)) t2(m2) | cat-uuid m1 mi m2 | f1 f2 | "},
        // Unknown ids fail.
        {"One,t9,[\"m1\"]", 0, "failed"},
        {"One,t1,[\"nobody\"]", 0, "failed"},
    };
    for (const Case& c : cases) EXPECT_EQ(Rearranged(c.text, c.serial), c.expected) << c.text;
    EXPECT_EQ(UuidTree(data.GetCatalogElement()), "t1(m1 mat(mi)) t2(m2)") << "the current catalog stays";
}

// An arrangement that would put one element in two places, or a group inside itself, fails as an unknown id
// does: the catalog it would save would hold two elements of one uuid.
TEST_F(RearrangeTest, AnElementPlacedTwiceOrAGroupInsideItselfFails) {
    auto* mat = dynamic_cast<Q4TCatalogGroup*>(data.FindElement(nullptr, U16("mat")));
    ASSERT_TRUE(mat);
    Named(data.AddItem(mat, U16("Tone 2"), U16("tone"), false), "mj");
    ASSERT_TRUE(data.NumberElements());
    const char* const cases[] = {
        "One,t1,[\"m1\",\"m1\"]",                       // a member twice
        "One,t1,[\"mi\",\"mj\"]",                       // two items of one material group
        "One,t1,[\"m1\"]\nTwo,t2,[\"m1\"]",              // one member in two lines
        "One,t1,[\"t1\"]",                               // a group as its own member
        "One,t1,[\"m1\"]\nTwo,t2,[\"t1\"]",              // a top-level group under another
        "Two,t2,[\"t1\"]\nOne,t1,[\"m1\"]",              // the same, the other way round
    };
    for (const char* text : cases) EXPECT_EQ(Rearranged(text), "failed") << text;
    EXPECT_EQ(Rearranged("One,t1,[\"m1\",\"mi\"]\nTwo,t2,[\"m2\"]"),
              "t1(m1 mat(mi mj)) t2(m2) | cat-uuid m1 mi m2 | f1 f2 | ")
        << "the same catalog arranged once is still taken";
}

TEST_F(RearrangeTest, NamesAndNewGroups) {
    ASSERT_NE(Rearranged("Uno,t1,[\"m1\"]\nTwo,t2,[\"m2\"]\nFresh,,[\"mi\"]"), "failed");
    const Q4TCatalogElement* catalog = result->GetCatalogElement();
    const auto* renamed = dynamic_cast<const Q4TCatalogEntry*>(result->FindElement(nullptr, U16("t1")));
    const auto* same = dynamic_cast<const Q4TCatalogEntry*>(result->FindElement(nullptr, U16("t2")));
    EXPECT_EQ(U8(renamed->name) + std::to_string(renamed->modifyName), "Uno1");
    EXPECT_EQ(U8(same->name) + std::to_string(same->modifyName), "Two0");
    const auto* fresh = dynamic_cast<const Q4TCatalogEntry*>(catalog->children.back());
    EXPECT_EQ(U8(fresh->name) + "," + U8(fresh->type), "Fresh,group");
    EXPECT_EQ(fresh->uuid.GetLength(), 36);
    EXPECT_EQ(result->bound, 1);
    EXPECT_TRUE(ResolvesToSamePath(result->packageFolder, data.packageFolder));
    ASSERT_TRUE(result->Save());
}

class CloudSyncTest : public PackageTest {
protected:
    void SetUp() override {
        PackageTest::SetUp();
        NewCatalog(0);
        AddFile("b", ".\\data\\b.dat");
        AddFile("a", ".\\data\\a.dat");
        AddFile("c", ".\\cloud.xml");
    }
    static SCatalogCloudFile Entry(const char* path, const char* hash) {
        SCatalogCloudFile e;
        e.path = U16(path);
        e.hash = U16(hash);
        e.size = 5;
        return e;
    }
    static std::string Show(const std::vector<SCatalogCloudFile>& list) {
        std::string out;
        for (const auto& e : list) out += (out.empty() ? "" : " ") + U8(e.path) + (IsEmpty(e.hash) ? "" : "=" + U8(e.hash));
        return out;
    }
};

TEST_F(CloudSyncTest, ListsBroughtInLineByTable) {
    Write(package + "/output/x.pdf", "x");
    Write(package + "/output/sub/y.png", "y");
    struct Case {
        std::vector<SCatalogCloudFile> list;
        bool changed;
        const char* expected;
    };
    const Case cases[] = {
        {{}, true,
         ".\\data\\a.dat .\\data\\b.dat .\\catalog.zip .\\info.zip .\\externalLink .\\output\\sub\\y.png "
         ".\\output\\x.pdf"},
        // Known entries keep their data; the three own names always count as left over.
        {{Entry(".\\DATA\\B.DAT", "hb"), Entry(".\\catalog.zip", "hc"), Entry(".\\data\\a.dat", "ha"),
          Entry(".\\Info.zip", "hi"), Entry(".\\externalLink", "he"), Entry(".\\gone.dat", "hg"),
          Entry(".\\output\\SUB\\y.png", "hy")},
         true,
         ".\\data\\a.dat=ha .\\DATA\\B.DAT=hb .\\catalog.zip=hc .\\Info.zip=hi .\\externalLink=he "
         ".\\output\\SUB\\y.png=hy .\\output\\x.pdf"},
        // Two entries of one file: a record and a render take the first in list order, the other is left over.
        {{Entry(".\\data\\a.dat", "first"), Entry(".\\OUTPUT\\X.PDF", "x1"), Entry(".\\Data\\A.dat", "second"),
          Entry(".\\output\\x.pdf", "x2")},
         true,
         ".\\data\\a.dat=first .\\data\\b.dat .\\catalog.zip .\\info.zip .\\externalLink .\\output\\sub\\y.png "
         ".\\OUTPUT\\X.PDF=x1"},
    };
    for (const Case& c : cases) {
        std::vector<SCatalogCloudFile> list = c.list;
        EXPECT_EQ(data.SyncCloudFileList(list), c.changed);
        EXPECT_EQ(Show(list), c.expected);
    }
    // Nothing left over and nothing new: no change.
    fs::remove_all(package + "/output");
    Files()->entries.erase(U16("c"));
    std::vector<SCatalogCloudFile> exact = {Entry(".\\data\\a.dat", "ha"), Entry(".\\data\\b.dat", "hb")};
    EXPECT_FALSE(data.SyncCloudFileList(exact)) << "adding the three own names is no change";
    EXPECT_EQ(Show(exact), ".\\data\\a.dat=ha .\\data\\b.dat=hb .\\catalog.zip .\\info.zip .\\externalLink");
    std::vector<SCatalogCloudFile> none;
    Files()->entries.clear();
    EXPECT_FALSE(data.SyncCloudFileList(none));
    EXPECT_EQ(Show(none), ".\\catalog.zip .\\info.zip .\\externalLink");
}

TEST_F(CloudSyncTest, AFailureLeavesTheListAsItWas) {
    AddFile("z", nullptr);  // a record without a path, met after "a" and "b"
    std::vector<SCatalogCloudFile> list = {Entry(".\\data\\a.dat", "ha"), Entry(".\\other", "ho")};
    data.SyncCloudFileList(list);
    EXPECT_EQ(Show(list), ".\\data\\a.dat=ha .\\other=ho");
    Q4TCatalogArchive* archive = data.documents.GetArchive();
    archive->DeleteChild(archive->FindChildByTag(U16("files")));
    EXPECT_FALSE(data.SyncCloudFileList(list));
    EXPECT_EQ(Show(list), ".\\data\\a.dat=ha .\\other=ho");
}

} // namespace

// An entry a download passed over (the service's date, no local stamp) stands for no file spelt otherwise:
// the file takes the entry of its own spelling, or a new one; spelt the same, the entry stays the file's.
TEST_F(CloudSyncTest, APassedOverEntryStandsOnlyForAFileSpeltAsIt) {
    Write(package + "/output/x.pdf", "x");
    const auto entry = [](const char* path, const char* hash, bool passedOver) {
        SCatalogCloudFile e = Entry(path, hash);
        e.serverDate = U16("2030/01/01 00:00:00");
        if (!passedOver) e.localDate = U16("1");
        return e;
    };
    std::vector<SCatalogCloudFile> list = {entry(".\\DATA\\A.DAT", "theirs", true), entry(".\\OUTPUT\\X.PDF", "xt", true),
                                           entry(".\\data\\a.dat", "mine", false), entry(".\\output\\x.pdf", "xm", false)};
    data.SyncCloudFileList(list);
    EXPECT_EQ(Show(list), ".\\data\\a.dat=mine .\\data\\b.dat .\\catalog.zip .\\info.zip .\\externalLink .\\output\\x.pdf=xm");
    list = {entry(".\\DATA\\A.DAT", "theirs", true), entry(".\\OUTPUT\\X.PDF", "xt", true)};
    data.SyncCloudFileList(list);
    EXPECT_EQ(Show(list), ".\\data\\a.dat .\\data\\b.dat .\\catalog.zip .\\info.zip .\\externalLink .\\output\\x.pdf");
    list = {entry(".\\data\\a.dat", "theirs", true), entry(".\\output\\x.pdf", "xt", true)};
    data.SyncCloudFileList(list);
    EXPECT_EQ(Show(list), ".\\data\\a.dat=theirs .\\data\\b.dat .\\catalog.zip .\\info.zip .\\externalLink .\\output\\x.pdf=xt");
}
