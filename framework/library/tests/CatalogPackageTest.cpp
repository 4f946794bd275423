/*
 * Exercises ZTCatalogData and the free functions around it on small catalogs whose package folder
 * lies on disk. The fixtures build the same chain: an element holds reference ids of a given kind,
 * the files table maps an id to a relative path, and the path is looked up in the package folder
 * or in the document folder. AddFile fills the table and AddRefs the elements, so an id put in
 * only one of the two gives a broken link on purpose. The document folder is kept as
 * documentFolder.txt in the package, so writing or deleting that file changes how later calls in
 * the same test resolve paths.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/foundation/ZTUuid.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/tests/PackageTestKit.h"

using namespace Zantor;
using namespace packagetest;

namespace {

// ---- Creating catalogs, groups and items ----

class CatalogCreationTest : public PackageTest {};

// The type code picks the catalog's type text, and an unknown code such as 7 still creates a
// catalog, with an empty type. Only code 1 puts an entry for the catalog itself into the info
// list, under the catalog's own uuid.
TEST_F(CatalogCreationTest, CreateCatalogByTypeCode) {
    // These settings are shared by the whole process and are copied into the tool fields of a
    // catalog when it is created, so they have to be set before CreateCatalog.
    SetCatalogToolName(ZTString("Hub"));
    SetCatalogToolCompany(ZTString("Maker"));
    SetCatalogToolVersion(ZTString("1.2.3"));
    const struct {
        int32_t code;
        const char* type;
        size_t infos;
    } cases[] = {{0, "material", 0}, {1, "catalog", 1}, {2, "document", 0}, {7, "", 0}};
    for (const auto& c : cases) {
        ZTCatalogData made;
        ZTUuid uuid;
        ZTString text;
        uuid.ToString(text);
        ASSERT_TRUE(made.CreateCatalog(data.packageFolder, uuid, c.code, ZTString("Name"), ZTString("2.0.2")));
        EXPECT_EQ(made.bound, 1);
        // The archive takes the version passed in, while the info list checked below carries 2.0.0
        // regardless of it.
        EXPECT_EQ(U8(made.documents.GetArchive()->version), "2.0.2");
        const Q4TCatalog* catalog = made.GetCatalogElement();
        ASSERT_NE(catalog, nullptr);
        EXPECT_EQ(U8(catalog->type), c.type);
        EXPECT_EQ(U8(catalog->uuid), U8(text));
        EXPECT_EQ(U8(catalog->tool.name) + U8(catalog->tool.company) + U8(catalog->tool.version), "HubMaker1.2.3");
        EXPECT_EQ(catalog->readonly, 0);
        EXPECT_EQ(catalog->uploadable, 1);
        const Q4TCatalogInfoList* infos = made.documents.GetInfoList();
        EXPECT_EQ(U8(infos->version), "2.0.0");
        ASSERT_EQ(infos->children.size(), c.infos);
        if (c.infos) {
            EXPECT_EQ(U8(dynamic_cast<Q4TCatalogInfo*>(infos->children[0])->uuid), U8(text));
        }
    }
    // Put back to empty so that catalogs created by later tests in the same process do not carry
    // these names.
    SetCatalogToolName(ZTString());
    SetCatalogToolCompany(ZTString());
    SetCatalogToolVersion(ZTString());
}

// A null parent puts a group directly under the catalog, at the end of its children. An item has
// no such default: it needs a group as parent, and both a null parent and another item are refused
// with a null result.
TEST_F(CatalogCreationTest, GroupsAndItemsAreAppendedWithFreshUuids) {
    NewCatalog();
    Q4TCatalog* catalog = data.GetCatalogElement();
    // NewCatalog may leave children in the catalog, so the positions below are counted from here
    // instead of from zero.
    const size_t before = catalog->children.size();
    Q4TCatalogGroup* a = data.AddGroup(nullptr, ZTString("A"), ZTString("group"), true);
    Q4TCatalogGroup* b = data.AddGroup(nullptr, ZTString("B"), ZTString("material"), false);
    ASSERT_TRUE(a && b);
    EXPECT_NE(U8(a->uuid), U8(b->uuid));
    // 36 characters is the plain uuid text, 32 hex digits and 4 hyphens, without the braces.
    EXPECT_EQ(U8(a->uuid).size(), 36u);
    ASSERT_EQ(catalog->children.size(), before + 2);
    EXPECT_EQ(catalog->children[before], a);
    EXPECT_EQ(catalog->children[before + 1], b);
    EXPECT_EQ(a->parent, catalog);
    ASSERT_EQ(data.documents.GetInfoList()->children.size(), 1u);
    Q4TCatalogItem* item = data.AddItem(a, ZTString("I"), ZTString("brush"), true);
    ASSERT_NE(item, nullptr);
    // The last argument true gives the new item an entry in the info list, which grows from 1 to
    // 2.
    EXPECT_EQ(data.documents.GetInfoList()->children.size(), 2u);
    EXPECT_EQ(data.AddItem(item, ZTString("no"), ZTString("brush"), true), nullptr);
    EXPECT_EQ(item->children.size(), 0u);
    EXPECT_EQ(data.AddItem(nullptr, ZTString("no"), ZTString("brush"), false), nullptr);
    // The roots are raw pointers, so the slot has to be cleared right after the delete or it would
    // point at freed memory. Without an info list, adding an item still works and does not create
    // a new list.
    delete data.documents.roots[Q4TCatalogFile::kInfoList];
    data.documents.roots[Q4TCatalogFile::kInfoList] = nullptr;
    EXPECT_NE(data.AddItem(a, ZTString("J"), ZTString("brush"), true), nullptr);
    EXPECT_EQ(data.documents.GetInfoList(), nullptr);
}

// The first uuid names the destination and the second an element of the model. Given the brush
// item, the call moves the whole character_v4 group that holds it, not the item alone.
TEST_F(CatalogCreationTest, MoveModelUnderMovesTheModelGroupAndRefusesCycles) {
    NewCatalog(1);
    auto* destination = data.AddGroup(nullptr, ZTString("D"), ZTString("group"), false);
    auto* model = data.AddGroup(nullptr, ZTString("M"), ZTString("character_v4"), false);
    auto* brush = data.AddItem(model, ZTString("brush"), ZTString("brush"), false);
    auto* hair = data.AddItem(model, ZTString("hair"), ZTString("hair"), false);
    auto* inner = data.AddGroup(model, ZTString("inner"), ZTString("group"), false);
    // The hair item sits in the same model as the brush, but its uuid does not move the model.
    EXPECT_FALSE(data.MoveModelUnder(destination->uuid, hair->uuid));
    EXPECT_FALSE(data.MoveModelUnder(inner->uuid, brush->uuid));  // into itself
    EXPECT_FALSE(data.MoveModelUnder(model->uuid, model->uuid));
    EXPECT_FALSE(data.MoveModelUnder(brush->uuid, model->uuid));  // the destination must be a group
    // None of the refusals above may have changed the tree; the model still hangs directly under
    // the catalog.
    EXPECT_EQ(model->parent, data.GetCatalogElement());
    EXPECT_TRUE(data.MoveModelUnder(destination->uuid, brush->uuid));
    EXPECT_EQ(model->parent, destination);
    ASSERT_EQ(destination->children.size(), 1u);
    EXPECT_EQ(destination->children[0], model);
}

// Clearing starts at the given element and goes down through subgroups to items. The catalog above
// keeps its date, which the marker "c" shows, and a null element is accepted.
TEST_F(CatalogCreationTest, ClearElementDatesWalksGroupsAndItemsBelow) {
    NewCatalog();
    Q4TCatalog* catalog = data.GetCatalogElement();
    catalog->createdDate = ZTString("c");
    auto* g = data.AddGroup(nullptr, ZTString("G"), ZTString("group"), false);
    auto* sub = data.AddGroup(g, ZTString("S"), ZTString("group"), false);
    auto* i = data.AddItem(sub, ZTString("I"), ZTString("brush"), false);
    // The element type is spelled out because g and sub are group pointers and i is an item
    // pointer; a bare braced list of mixed pointer types would not compile.
    for (Q4TCatalogEntry* e : std::initializer_list<Q4TCatalogEntry*>{g, sub, i}) {
        e->createdDate = ZTString("2020/01/01 00:00:00");
        e->modifiedDate = ZTString("2020/01/02 00:00:00");
    }
    ClearElementDates(g);
    for (Q4TCatalogEntry* e : std::initializer_list<Q4TCatalogEntry*>{g, sub, i})
        EXPECT_EQ(U8(e->createdDate) + U8(e->modifiedDate), "");
    EXPECT_EQ(U8(catalog->createdDate), "c");
    ClearElementDates(nullptr);
}

// ---- File references ----

class FileRefsTest : public PackageTest {
protected:
    // The kind numbers follow the folders of the paths: 0 data, 1 thumbnail, 2 desc, 3 meta, 4
    // zeldata. The id "gone" is referenced but has no entry in the files table. The item has no
    // thumbnail and the other one has no kinds 2 to 4, so a wrong element or kind shows up in the
    // collected lists.
    void SetUp() override {
        PackageTest::SetUp();
        NewCatalog();
        group = data.AddGroup(nullptr, ZTString("G"), ZTString("group"), false);
        item = data.AddItem(group, ZTString("I"), ZTString("brush"), false);
        other = data.AddItem(group, ZTString("O"), ZTString("brush"), false);
        AddFile("d1", ".\\data\\one.bin");
        AddFile("t1", ".\\thumbnail\\t.png");
        AddFile("s1", ".\\desc\\s.txt");
        AddFile("m1", ".\\meta\\m.xml");
        AddFile("z1", ".\\zeldata\\z.dat");
        AddFile("o1", ".\\data\\other.bin");
        AddRefs(item, 0, {"d1", "gone"});
        AddRefs(item, 2, {"s1"});
        AddRefs(item, 3, {"m1"});
        AddRefs(item, 4, {"z1"});
        AddRefs(other, 0, {"o1"});
        AddRefs(other, 1, {"t1"});
    }
    Q4TCatalogGroup* group = nullptr;
    Q4TCatalogItem* item = nullptr;
    Q4TCatalogItem* other = nullptr;
};

// Kind 5 collects all five kinds, in the order of their numbers. Finding nothing still counts as
// success, so a caller has to look at the list and not at the return value.
TEST_F(FileRefsTest, CollectByKind) {
    auto out = List();
    EXPECT_EQ(data.CollectFileRefs(out, item, 1), 1);
    EXPECT_EQ(Joined(out), "");
    EXPECT_EQ(data.CollectFileRefs(out, item, 5), 1);
    // "gone" is passed over without failing the call, since it has no entry in the files table.
    EXPECT_EQ(Joined(out), ".\\data\\one.bin|.\\desc\\s.txt|.\\meta\\m.xml|.\\zeldata\\z.dat");
    // Results are appended, so what the caller already had in the list stays in front.
    auto ids = List({"earlier"});
    EXPECT_EQ(data.CollectFileRefIds(ids, item, 0), 1);
    EXPECT_EQ(Joined(ids), "earlier|d1");
    // An unknown kind is not an error either.
    EXPECT_EQ(data.CollectFileRefs(out, item, 9), 1);
    auto tree = List();
    // A null start element means the whole catalog.
    EXPECT_EQ(data.CollectFileRefIdsInTree(tree, nullptr, 0), 1);
    EXPECT_EQ(Joined(tree), "d1|o1");
    auto except = List();
    // The excluded element is left out together with everything below it: leaving out the item
    // keeps o1 and t1 of the other one, and leaving out the group below keeps nothing, as both
    // items are in it.
    EXPECT_EQ(data.CollectFileRefIdsInTreeExcept(except, nullptr, item, 5), 1);
    EXPECT_EQ(Joined(except), "o1|t1");
    auto none = List();
    EXPECT_EQ(data.CollectFileRefIdsInTreeExcept(none, nullptr, group, 5), 1);
    EXPECT_EQ(Joined(none), "");
    auto paths = List();
    EXPECT_EQ(data.CollectFileRefsInTree(paths, group, 1), 1);
    EXPECT_EQ(Joined(paths), ".\\thumbnail\\t.png");
}

// An id without an entry is skipped, but an entry without a path fails the call. The paths
// gathered before that point stay in the list, so a caller must not read a filled list as success.
TEST_F(FileRefsTest, FailuresOfTheFilesTable) {
    AddFile("nopath", nullptr);
    AddRefs(other, 2, {"nopath"});
    auto out = List();
    EXPECT_EQ(data.CollectFileRefsInTree(out, nullptr, 5), 0);
    EXPECT_EQ(Joined(out), ".\\data\\one.bin|.\\desc\\s.txt|.\\meta\\m.xml|.\\zeldata\\z.dat|.\\data\\other.bin|"
                           ".\\thumbnail\\t.png");
    Files()->RemoveFile(ZTString("nopath"));
    // Removing an id that is not in the table does nothing.
    Files()->RemoveFile(ZTString("absent"));
    EXPECT_EQ(Files()->entries.count(ZTString("nopath")), 0u);
    // With the whole files table gone, an element that has references fails, while the group,
    // which has none of its own, still succeeds.
    data.documents.GetArchive()->DeleteChild(Files());
    auto again = List();
    EXPECT_EQ(data.CollectFileRefs(again, group, 5), 1);  // no data children
    EXPECT_EQ(data.CollectFileRefs(again, item, 5), 0);
}

TEST_F(FileRefsTest, PackageRelativePathsAndFolderListings) {
    auto out = List();
    data.AddPackageRelativePath(out, ZTString("catalog.zip"));
    EXPECT_EQ(Joined(out), ".\\catalog.zip");
    Write(package + "/a/b/c.txt", "");
    Write(package + "/a/d.txt", "");
    Write(package + "/e.txt", "");
    // The link leads to the folder that contains the package, so following it would come back to
    // the package again and again. The listing neither enters it nor reports it.
    fs::create_directory_symlink(root, package + "/a/loop");
    auto listed = List();
    EXPECT_EQ(ListFilesRecursively(listed, data.packageFolder, data.packageFolder), 1);
    EXPECT_EQ(Joined(listed), ".\\a\\b\\c.txt|.\\a\\d.txt|.\\e.txt");
    EXPECT_EQ(ListFilesRecursively(listed, Win(root + "/missing"), data.packageFolder), 0);
}

// The copy goes into a subfolder named like the package, here pkg, and its path is handed back.
// Files of kinds 0 and 3 stay behind; thumbnails, descriptions, zeldata and the catalog documents
// go along.
TEST_F(FileRefsTest, DataFreeCopyLeavesDataAndMetadataBehind) {
    // Each file holds its own relative path as content, so reading a copy also proves that it came
    // from the right source. There is no info.zip in the package, and its absence does not fail
    // the copy.
    for (const char* f : {"data/one.bin", "thumbnail/t.png", "desc/s.txt", "meta/m.xml", "zeldata/z.dat", "catalog.zip",
                          "catalog.xml", "info.xml"})
        Write(package + "/" + f, f);
    fs::create_directories(root + "/copies/pkg");
    ZTString destination;
    EXPECT_EQ(data.CopyPackageWithoutData(destination, Win(root + "/copies")), 1);
    EXPECT_EQ(U8(destination), U8(Win(root + "/copies/pkg")));
    for (const char* f : {"thumbnail/t.png", "desc/s.txt", "zeldata/z.dat", "catalog.zip", "catalog.xml", "info.xml"})
        EXPECT_EQ(Read(root + "/copies/pkg/" + f), f);
    for (const char* f : {"data/one.bin", "meta/m.xml", "info.zip"}) EXPECT_FALSE(Exists(root + "/copies/pkg/" + f)) << f;
    LeaveCatalogNotWhole("its catalog documents are stand-in bytes to copy");
}

// One reference that leads out of the package refuses the whole copy before the thumbnail folder
// is made in the destination.
TEST_F(FileRefsTest, HostileReferencesNeverReachOutsideThePackage) {
    Write(root + "/victim.txt", "victim");
    Write(root + "/copies/victim.txt", "victim");
    Write(package + "/thumbnail/t.png", "t");
    // The forms differ on purpose. The second looks relative to the package, but goes down one
    // level and up two; the third has a drive, the fourth starts at the root of a drive, and the
    // last one lands in the very folder that receives the copy.
    for (const char* hostile : {"..\\victim.txt", ".\\a\\..\\..\\victim.txt", "C:\\victim.txt", "\\victim.txt",
                                "..\\copies\\victim.txt"}) {
        AddFile("t1", hostile);
        ZTString destination;
        EXPECT_EQ(data.CopyPackageWithoutData(destination, Win(root + "/copies")), 0) << hostile;
        EXPECT_FALSE(Exists(root + "/copies/pkg/thumbnail"));
        EXPECT_EQ(Read(root + "/victim.txt"), "victim");
        EXPECT_EQ(Read(root + "/copies/victim.txt"), "victim");
    }
}

// ---- Paths of a package catalog ----

class FilePathsTest : public FileRefsTest {};

// Without a document folder a path comes back as it was given, and the package folder is not used
// in its place. The old content of the output string is replaced in either case.
TEST_F(FilePathsTest, ResolvePathGoesThroughTheDocumentFolderOnly) {
    ZTString out("stale");
    data.ResolvePath(out, ZTString(".\\x\\y.cmc"));
    EXPECT_EQ(U8(out), ".\\x\\y.cmc");
    data.ResolvePath(out, ZTString("not relative"));
    EXPECT_EQ(U8(out), "not relative");
    EXPECT_FALSE(data.ReadDocumentFolder(out));
    data.WriteDocumentFolder(Win(root + "/docs/work"));
    EXPECT_TRUE(data.ReadDocumentFolder(out));
    EXPECT_EQ(U8(out), U8(Win(root + "/docs/work")));
    // The path is joined and then reduced: docs/work with ..\x\y.cmc gives docs/x/y.cmc, so the
    // result may lie outside the document folder itself.
    data.ResolvePath(out, ZTString("..\\x\\y.cmc"));
    EXPECT_EQ(U8(out), U8(Win(root + "/docs/x/y.cmc")));
}

// A file found in the source's package goes to the target's package, and one found through the
// source's document folder goes to the target's document folder. The tdocs folder does not exist
// beforehand and is made by the copy.
TEST_F(FilePathsTest, CopyReferencedFilesFromPackageOrDocumentFolder) {
    ZTCatalogData target;
    target.packageFolder = Win(root + "/target");
    // The folder must exist before WriteDocumentFolder is called on the target, which stores its
    // file there.
    fs::create_directories(root + "/target");
    Write(package + "/data/one.bin", "one");
    Write(root + "/docs/data/other.bin", "other");  // through the document folder
    data.WriteDocumentFolder(Win(root + "/docs"));
    target.WriteDocumentFolder(Win(root + "/tdocs"));
    EXPECT_TRUE(CopyReferencedFiles(target, data));  // the entries of no file are skipped
    EXPECT_EQ(Read(root + "/target/data/one.bin"), "one");
    EXPECT_EQ(Read(root + "/tdocs/data/other.bin"), "other");
    // An entry without a path fails the copy, unlike an entry whose file does not exist.
    AddFile("a0", nullptr);
    EXPECT_FALSE(CopyReferencedFiles(target, data));
    // Taken out again so that the next failure can come only from the path that leads outside.
    Files()->RemoveFile(ZTString("a0"));
    Write(root + "/victim.txt", "victim");
    AddFile("b0", "..\\victim.txt");
    EXPECT_FALSE(CopyReferencedFiles(target, data));
    EXPECT_EQ(Read(root + "/victim.txt"), "victim");
}

// Each visible file below the folder has to match a listed path; the first one that does not makes
// the answer true. The match ignores case, as b.txt is listed in capitals, and a null entry in the
// list is passed over.
TEST_F(FilePathsTest, UnlistedFilesIgnoreHiddenOnes) {
    // Listed paths are resolved through the document folder.
    const std::string docs = root + "/docs";
    data.WriteDocumentFolder(Win(docs));
    Write(docs + "/sub/a.txt", "");
    Write(docs + "/b.txt", "");
    const auto listed = List({".\\sub\\a.txt", nullptr, ".\\B.TXT"});
    EXPECT_FALSE(data.HasUnlistedFile(Win(docs), listed));
    Write(docs + "/sub/hidden.txt", "");
    SetFileHidden(Win(docs + "/sub/hidden.txt"), true);
    EXPECT_FALSE(data.HasUnlistedFile(Win(docs), listed));
    Write(docs + "/sub/deeper/c.txt", "");
    EXPECT_TRUE(data.HasUnlistedFile(Win(docs), listed));
    // Given a file in place of a folder there is nothing to list, so the answer is false even
    // though c.txt is still unlisted.
    EXPECT_FALSE(data.HasUnlistedFile(Win(docs + "/b.txt"), listed));
    // A name the listings cannot show is in no list: the folder is not the document's alone.
    fs::remove_all(docs + "/sub/deeper");
    ASSERT_FALSE(data.HasUnlistedFile(Win(docs), listed));
    // A colon cannot be part of a Windows file name, yet the file exists on disk and must count as
    // unlisted.
    Write(docs + "/sub/12:30.png", "");
    EXPECT_TRUE(data.HasUnlistedFile(Win(docs), listed));
    fs::remove(docs + "/sub/12:30.png");
    // Without the document folder the list entry stays .\a.txt and no longer equals the full path
    // of a.txt, so the file counts as unlisted although it is named.
    fs::remove(package + "/documentFolder.txt");
    EXPECT_TRUE(data.HasUnlistedFile(Win(docs + "/sub"), List({".\\a.txt"})));  // compared as given
}

// Files are packed in place, one after the other, and nothing is rolled back. After a failure the
// earlier files are already containers and the later ones are still plain.
TEST_F(FilePathsTest, PackListedFilesStopsAtTheFirstFailure) {
    // An empty list succeeds without touching the disk, so the folder is not created.
    EXPECT_TRUE(PackListedFiles(List(), Win(root + "/fresh")));
    EXPECT_FALSE(Exists(root + "/fresh"));
    // Containers encipher at least 8 bytes.
    Write(package + "/a.txt", "aaaaaaaaaa");
    Write(package + "/c.txt", "cccccccccc");
    Write(root + "/victim.txt", "victim");
    EXPECT_FALSE(PackListedFiles(List({".\\a.txt", "..\\victim.txt", ".\\c.txt"}), data.packageFolder));
    EXPECT_NE(Read(package + "/a.txt"), "aaaaaaaaaa");
    EXPECT_EQ(Read(root + "/victim.txt"), "victim");
    EXPECT_EQ(Read(package + "/c.txt"), "cccccccccc");
    EXPECT_FALSE(PackListedFiles(List({".\\missing.txt"}), data.packageFolder));
    EXPECT_TRUE(PackListedFiles(List({".\\c.txt"}), data.packageFolder));
    // Unpacking gives back the ten original bytes, which shows that the packed file is a complete
    // container and not just changed content.
    ASSERT_TRUE(UnpackCatalogContainer(Win(package + "/c.txt"), Win(package + "/c.out")));
    EXPECT_EQ(Read(package + "/c.out"), "cccccccccc");
}

// ---- Checks on the main data ----

class DataChecksTest : public PackageTest {
protected:
    void SetUp() override {
        PackageTest::SetUp();
        NewCatalog(2);
        group = data.AddGroup(nullptr, ZTString("G"), ZTString("group"), false);
        item = data.AddItem(group, ZTString("I"), ZTString("document"), false);
    }
    // The first item's data files are exactly these names.
    void DataFiles(std::initializer_list<const char*> names) {
        // The old reference list has to go first, because AddRefs would otherwise leave the names
        // of the previous case in place. With no names the item ends up without a data list at
        // all.
        if (auto* list = item->FindChildByTag(ZTString("data"))) item->DeleteChild(list);
        int n = 0;
        for (const char* name : names) {
            // The ids start at f0 again on each call, so {"fine.png", "aux.png"} becomes f0 with
            // .\fine.png and f1 with .\aux.png.
            const std::string id = "f" + std::to_string(n++);
            AddFile(id.c_str(), (std::string(".\\") + name).c_str());
            AddRefs(item, 0, {id.c_str()});
        }
    }
    Q4TCatalogGroup* group = nullptr;
    Q4TCatalogItem* item = nullptr;
};

TEST_F(DataChecksTest, FileNamesBySystemRules) {
    const struct {
        const char* name;
        bool refused;
    } cases[] = {
        {"report;final.png", true}, {"aux.png", false}, {"AUX.png", true}, {"CLOCK$", true}, {"a.b?c", false},
        {"a?b.c", true}, {"NUL.tar.gz", false}, {"COM10", false}, {"LPT9.x", true}, {"COM0", true}, {"x|y", true},
        {".hidden", false}, {"plain.cmc", false},
    };
    for (const auto& c : cases) {
        // The name under test comes second, so a check that looked at the first file alone would
        // miss it.
        DataFiles({"fine.png", c.name});
        EXPECT_EQ(data.CheckFileNames(), c.refused) << c.name;
    }
    DataFiles({});
    EXPECT_FALSE(data.CheckFileNames());
}

// False comes out for a single file with the .cmc extension, here in capitals. A second file
// beside it, a different kind of file, or no file at all gives true.
TEST_F(DataChecksTest, DocumentDataKinds) {
    const struct {
        std::initializer_list<const char*> names;
        bool result;
    } cases[] = {
        {{"page.quil", "work.cmc"}, true}, {{"work.CMC"}, false}, {{"work.cmc", "b.qvl"}, true},
        {{"a.png"}, true}, {{}, true},
    };
    for (const auto& c : cases) {
        DataFiles(c.names);
        EXPECT_EQ(data.CheckDocumentDataKinds(), c.result);
    }
}

// HasEmptyItem looks for groups without children at any depth. The item has no files at all and
// does not count; the nested group counts until K is added, and so does a new group directly under
// the catalog.
TEST_F(DataChecksTest, GroupsAndEmptyGroupsAreToldApart) {
    EXPECT_TRUE(data.IsGroup(group->uuid));
    EXPECT_FALSE(data.IsGroup(item->uuid));
    EXPECT_FALSE(data.IsGroup(ZTString()));
    EXPECT_FALSE(data.IsGroup(ZTString("{00000000-0000-0000-0000-000000000000}")));
    EXPECT_FALSE(data.HasEmptyItem());
    auto* nested = data.AddGroup(group, ZTString("N"), ZTString("group"), false);
    EXPECT_TRUE(data.IsGroup(nested->uuid));
    EXPECT_TRUE(data.HasEmptyItem());
    data.AddItem(nested, ZTString("K"), ZTString("document"), false);
    EXPECT_FALSE(data.HasEmptyItem());
    data.AddGroup(nullptr, ZTString("E"), ZTString("group"), false);
    EXPECT_TRUE(data.HasEmptyItem());
}

// The answer comes from references of kind 0 at or below the element, and the disk is not
// consulted: one.cmc is never written. Without a uuid the whole catalog is searched, and an
// unknown uuid gives false.
TEST_F(DataChecksTest, DataFilesAreFoundBelowTheNamedElement) {
    auto* other = data.AddGroup(nullptr, ZTString("O"), ZTString("group"), false);
    data.AddItem(other, ZTString("P"), ZTString("document"), false);
    EXPECT_FALSE(data.HasDataFile(ZTString()));
    AddFile("m", ".\\meta.xml");
    AddRefs(item, 3, {"m"});
    EXPECT_FALSE(data.HasDataFile(ZTString()));  // metadata is not data
    DataFiles({"one.cmc"});
    EXPECT_TRUE(data.HasDataFile(ZTString()));
    EXPECT_TRUE(data.HasDataFile(group->uuid));
    EXPECT_TRUE(data.HasDataFile(item->uuid));
    EXPECT_FALSE(data.HasDataFile(other->uuid));
    EXPECT_FALSE(data.HasDataFile(ZTString("{00000000-0000-0000-0000-000000000000}")));
}

// Unlike HasDataFile, this check looks at the disk. Data references decide if there are any below
// the element, and one existing file is enough; metadata is asked only when there are none.
TEST_F(DataChecksTest, DataAbsenceFallsBackToMetadataOnlyWithoutData) {
    auto* second = data.AddItem(group, ZTString("J"), ZTString("document"), false);
    AddFile("m", ".\\meta.xml");
    AddRefs(item, 3, {"m"});
    EXPECT_TRUE(data.IsDataAbsent(item->uuid));
    Write(package + "/meta.xml", "");
    EXPECT_FALSE(data.IsDataAbsent(item->uuid));
    fs::remove(package + "/meta.xml");
    EXPECT_TRUE(data.IsDataAbsent(second->uuid));  // neither data nor metadata
    AddFile("d1", ".\\one.cmc");
    AddFile("d2", ".\\two.cmc");
    AddRefs(item, 0, {"d1"});
    AddRefs(second, 0, {"d2"});
    Write(package + "/two.cmc", "");
    // The group covers both items, and two.cmc exists, so its data is not absent although one.cmc
    // is missing.
    EXPECT_FALSE(data.IsDataAbsent(group->uuid));
    EXPECT_TRUE(data.IsDataAbsent(item->uuid));
    EXPECT_FALSE(data.IsDataAbsent(ZTString()));
    // The failed check answers false, the same as for data that is there, so false alone does not
    // prove that a file exists.
    AddFile("d1", "..\\elsewhere.cmc");  // a reference that leaves the package fails the check
    EXPECT_FALSE(data.IsDataAbsent(item->uuid));
}

// The path is the first data reference of the first item found, passed through ResolvePath:
// relative as stored without a document folder, and a full path with one. A catalog without data
// or without items gives an empty text.
TEST_F(DataChecksTest, MainDataPathOfTheFirstItem) {
    ZTString out;
    data.GetMainDataPath(out);
    EXPECT_EQ(U8(out), "");
    DataFiles({"page.cmc", "second.cmc"});
    data.GetMainDataPath(out);
    EXPECT_EQ(U8(out), ".\\page.cmc");
    data.WriteDocumentFolder(Win(root + "/docs"));
    data.GetMainDataPath(out);
    EXPECT_EQ(U8(out), U8(Win(root + "/docs/page.cmc")));
    // Nested groups without an item make the search run through the tree and end with nothing.
    ZTCatalogData onlyGroups;
    onlyGroups.CreateCatalog(data.packageFolder, ZTString("u"), 2, ZTString("n"), ZTString("2.0.2"));
    auto* g = onlyGroups.AddGroup(nullptr, ZTString("G"), ZTString("group"), false);
    onlyGroups.AddGroup(g, ZTString("S"), ZTString("group"), false);
    ZTString none;
    onlyGroups.GetMainDataPath(none);
    EXPECT_EQ(U8(none), "");
}

} // namespace
