/*
 * Exercises two catalog operations against real folders on disk: adding a package to a collection,
 * and turning a document's absolute data paths into relative ones. The add tests build a
 * collection in the package folder and a source package beside it, run AddPackageToCatalog, then
 * compare three places that must agree: the element tree in memory, the information list, and the
 * files under the member's folder. Refused or failed adds are checked by dumping the archive
 * before and after. The rebase tests build a one-item document catalog and look at its references
 * and at which files the call wrote.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/tests/PackageTestKit.h"

using namespace Zantor;
using namespace packagetest;

namespace {

// MakeTarget has to run before a package is added, because it fills the data object that the tests
// call. Each source is a separate folder under root, named by MakeSource's first argument, so
// several can exist at once.
class AddPackageTest : public PackageTest {
protected:
    // The collection in the package folder: a catalog of catalogs at version, with a first group unless
    // bare.
    void MakeTarget(const char* version, bool bare = false) {
        // An ASSERT that fails here leaves only MakeTarget; the calling test goes on with whatever
        // state data is in, so the first failure reported is the one to look at.
        ASSERT_TRUE(data.CreateCatalog(data.packageFolder, U16("coll"), 1, U16("Coll"), U16(version)));
        if (!bare) Named(data.AddGroup(nullptr, U16("First"), U16("material"), false), "first");
        ASSERT_TRUE(data.Save());
    }

    // A material package: its first group holds the item member ("mat-1") with data and a thumbnail; or a
    // single model group "model-1" holding an item with a file of its own.
    std::string MakeSource(const char* name, int32_t typeCode, bool model, const char* version = "2.0.5",
                           const char* member = "mat-1") {
        // This helper returns a value, and gtest's ASSERT macros need a void function, so its
        // checks are EXPECTs and a failed step does not stop the ones after it.
        const std::string dir = root + "/" + name;
        fs::create_directories(dir);
        ZTCatalogData source;
        EXPECT_TRUE(source.CreateCatalog(Win(dir), U16("src-" + std::string(name)), typeCode, U16("Src"), U16(version)));
        Q4TCatalogGroup* group = source.AddGroup(nullptr, U16("G"), U16(model ? "character_v4" : "material"), true);
        if (model) {
            // The group itself carries the member name here, and the test adds no information
            // entry for it. Both server ids are set so that a copy with empty ones proves they
            // were cleared.
            Named(group, "model-1");
            group->ServerId() = U16("77");
            Q4TCatalogItem* part = source.AddItem(group, U16("Hair"), U16("hair"), false);
            Named(part, "part-1");
            part->ServerId() = U16("78");
            // References are stored with a leading dot and backslashes, while the file is written
            // with forward slashes below dir. The two spellings must name the same file, or the
            // add would have nothing to copy.
            EXPECT_EQ(source.AddFileRefs(part, 0, List({".\\model-1\\hair.dat"}), 0), 1);
            Write(dir + "/model-1/hair.dat", "hair");
        } else {
            Q4TCatalogItem* item = source.AddItem(group, U16("Mat"), U16("material"), true);
            Named(item, member);
            // These four values are filled only so that the copy can be checked for losing them;
            // left empty, that check would pass without proving anything.
            item->ServerId() = U16("55");
            item->userId = U16("9");
            item->registeredAt = U16("2015");
            item->ver = U16("3");
            // The second argument is the kind of reference: 0 for the data files, 1 for the
            // thumbnails. Paths uses the same numbers when it reads them back.
            EXPECT_EQ(source.AddFileRefs(item, 0, List({".\\data\\x.dat"}), 0), 1);
            EXPECT_EQ(source.AddFileRefs(item, 1, List({".\\thumbnail\\t.png"}), 0), 1);
            Write(dir + "/data/x.dat", "data");
            Write(dir + "/thumbnail/t.png", "png");
            auto* entry = new Q4TCatalogInfo;
            entry->uuid = U16(member);
            // The entry goes to the front, so it is the package's first information. Inserting
            // into the children directly sets no parent, hence the assignment that follows.
            source.documents.GetInfoList()->children.insert(source.documents.GetInfoList()->children.begin(), entry);
            entry->parent = source.documents.GetInfoList();
        }
        // AddPackageToCatalog is handed only the folder, so whatever is not saved by this point
        // would be absent from the package it opens.
        EXPECT_TRUE(source.Save());
        return dir;
    }

    // Three members added to the collection made by MakeTarget(bare).
    void ExpectMembersCountOnce(bool bare) {
        // Whether the collection starts with a group or bare, the checks below expect the same
        // state, so one set of numbers serves both tests.
        MakeTarget("2.0.0", bare);
        for (const char* member : {"mat-1", "mat-2", "mat-3"})
            ASSERT_EQ(data.AddPackageToCatalog(Win(MakeSource(member, 0, false, "2.0.5", member))), 1) << member;
        // With bare set, this group exists only because the first add made it. The counts below
        // depend on its being a material group that itself holds material groups.
        ASSERT_EQ(U8(data.GetGroupAt(nullptr, 0)->type), "material");
        // Each item can be reached from the first group and from its own group inside it. Counting
        // the items under both would give 6 instead of 3.
        EXPECT_EQ(data.CountMaterials(), 3);
        ZTString label;
        data.AddCountLabel(label, U16("Coll"));
        EXPECT_EQ(U8(label), "Coll(3)");
        auto folders = List();
        EXPECT_TRUE(data.ListItemFolders(folders, 0));
        EXPECT_EQ(Joined(folders), "mat-1|mat-2|mat-3");
    }

    // The collecting call is expected to answer 1 even when the element has no reference of that
    // kind; the result is then an empty string, which the link test relies on.
    std::string Paths(Q4TCatalogElement* e, int kind) {
        auto paths = List();
        EXPECT_EQ(data.CollectFileRefs(paths, e, kind), 1);
        return Joined(paths);
    }
};

TEST_F(AddPackageTest, AMaterialJoinsInAGroupOfItsOwnWithItsFilesCopied) {
    MakeTarget("2.0.0");
    const std::string source = MakeSource("plain", 0, false);
    ASSERT_EQ(data.AddPackageToCatalog(Win(source)), 1);
    Q4TCatalogElement* first = data.GetGroupAt(nullptr, 0);
    // The one child is the group made for the member, not the item: the item hangs one level
    // deeper, as the parent check below confirms.
    ASSERT_EQ(first->children.size(), 1u);
    auto* holder = dynamic_cast<Q4TCatalogGroup*>(first->children[0]);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(U8(holder->type) + "|" + U8(holder->name), "material|");
    auto* copy = dynamic_cast<Q4TCatalogItem*>(data.FindElement(nullptr, U16("mat-1")));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent, holder);
    // The four strings are joined, so the comparison holds only when every one of them is empty.
    EXPECT_EQ(U8(copy->itemId) + U8(copy->userId) + U8(copy->registeredAt) + U8(copy->ver), "");
    // The member's name is put in front of the source path as a folder: .\data\x.dat becomes
    // .\mat-1\data\x.dat. Members with equal file names therefore do not collide.
    EXPECT_EQ(Paths(copy, 0), ".\\mat-1\\data\\x.dat");
    EXPECT_EQ(Paths(copy, 1), ".\\mat-1\\thumbnail\\t.png");
    EXPECT_EQ(Read(package + "/mat-1/data/x.dat"), "data");
    EXPECT_EQ(Read(package + "/mat-1/thumbnail/t.png"), "png");
    auto ids = List();
    // The collected ids are keys into the files table, which is where the encrypt mark of a copied
    // file is kept.
    ASSERT_EQ(data.CollectFileRefIds(ids, copy, 0), 1);
    EXPECT_EQ(U8(Files()->entries.at(*(*ids)[0]).encrypt), "true");
    EXPECT_NE(data.documents.GetInfoList()->FindInfo(U16("mat-1")), nullptr);
    // The collection was made at 2.0.0 and the member at 2.0.5, so the version rises to the
    // member's. The model test has the numbers the other way round and expects 2.0.5 to stay.
    EXPECT_EQ(U8(data.documents.GetArchive()->version), "2.0.5");
    // Saved: a fresh opening sees the member.
    const auto reopened = OpenCatalogData(data.packageFolder, 1, ZTString());
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(reopened->FindElement(nullptr, U16("mat-1")), nullptr);
}

TEST_F(AddPackageTest, ASingleModelIsCopiedWholeWithoutServerIdentity) {
    // The bare collection makes the add create the first group as well, which is why its type and
    // empty name are checked below.
    MakeTarget("2.0.5", true);
    const std::string source = MakeSource("model", 0, true, "2.0.0");
    ASSERT_EQ(data.AddPackageToCatalog(Win(source)), 1);
    Q4TCatalogGroup* first = data.GetGroupAt(nullptr, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(U8(first->type) + "|" + U8(first->name), "material|");
    auto* model = AsCatalogEntry(data.FindElement(nullptr, U16("model-1")));
    ASSERT_NE(model, nullptr);
    // Unlike a single item, a model gets no extra group around it: it is already a group and sits
    // directly in the first one.
    EXPECT_EQ(model->parent, first);
    EXPECT_EQ(U8(model->ServerId()), "");
    Q4TCatalogEntry* part = AsCatalogEntry(data.FindElement(nullptr, U16("part-1")));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(U8(part->ServerId()), "");
    // The first model-1 is the member folder the add puts in front; the second comes from the
    // source's own path, .\model-1\hair.dat.
    EXPECT_EQ(Paths(part, 0), ".\\model-1\\model-1\\hair.dat");
    EXPECT_EQ(Read(package + "/model-1/model-1/hair.dat"), "hair");
    EXPECT_EQ(U8(data.documents.GetArchive()->version), "2.0.5");
    // The package's first information stands in for its model, under the model's name.
    EXPECT_NE(data.documents.GetInfoList()->FindInfo(U16("model-1")), nullptr);
}

// The member named joins with its own files and information; a name of no item of the package, or of a
// group where an item joins, changes nothing.
TEST_F(AddPackageTest, TheNamedMemberJoinsAndNoOther) {
    MakeTarget("2.0.0");
    const std::string source = MakeSource("two", 0, false);
    {
        // The inner scope ends this catalog object before the package is added, so the add works
        // from what Save wrote to disk.
        ZTCatalogData d;
        ZTString folder = Win(source);
        ASSERT_EQ(d.Open(&folder, 1, ZTString()), 1);
        Q4TCatalogItem* second = d.AddItem(d.GetGroupAt(nullptr, 0), U16("Second"), U16("material"), true);
        Named(second, "mat-2");
        ASSERT_EQ(d.AddFileRefs(second, 0, List({".\\data\\y.dat"}), 0), 1);
        Write(source + "/data/y.dat", "second");
        auto* info = new Q4TCatalogInfo;
        info->uuid = U16("mat-2");
        d.documents.GetInfoList()->AddChild(info);
        ASSERT_TRUE(d.Save());
    }
    const std::string before = catalogtest::Dump(data.documents.GetArchive());
    // The first name occurs nowhere in the package. The second is the one MakeSource gave to
    // CreateCatalog for the package as a whole, so it names no item.
    for (const char* refused : {"none-such", "src-two"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(data.AddPackageToCatalog(Win(source), U16(refused)), 0);
        EXPECT_EQ(catalogtest::Dump(data.documents.GetArchive()), before);
    }
    ASSERT_EQ(data.AddPackageToCatalog(Win(source), U16("mat-2")), 1);
    EXPECT_EQ(data.FindElement(nullptr, U16("mat-1")), nullptr);
    auto* copy = data.FindElement(nullptr, U16("mat-2"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Paths(copy, 0), ".\\mat-2\\data\\y.dat");
    EXPECT_EQ(Read(package + "/mat-2/data/y.dat"), "second");
    EXPECT_FALSE(Exists(package + "/mat-1"));
    EXPECT_NE(data.documents.GetInfoList()->FindInfo(U16("mat-2")), nullptr);
    EXPECT_EQ(data.documents.GetInfoList()->FindInfo(U16("mat-1")), nullptr) << "the first item's information stays out";
}

// A file of the source reached through a link, or a member folder that is a link, is not carried over:
// nothing outside the packages is read or written.
TEST_F(AddPackageTest, LinksInEitherPackageAreNotFollowed) {
    const std::string outside = root + "/outside";
    Write(outside + "/secret.dat", "not the package's");
    for (const bool sourceLink : {true, false}) {
        SCOPED_TRACE(sourceLink ? "a link in the source" : "the member folder a link");
        MakeTarget("2.0.0");
        // The two rounds use different source names because the first leaves a link at data/x.dat;
        // building the second source in that folder would write onto the link.
        const std::string source = MakeSource(sourceLink ? "linked" : "plain", 0, false);
        if (sourceLink) {
            fs::remove(source + "/data/x.dat");
            fs::create_symlink(outside + "/secret.dat", source + "/data/x.dat");
        } else {
            fs::create_directories(outside + "/member");
            fs::create_symlink(outside + "/member", package + "/mat-1");
        }
        // A link does not make the add fail: the member still joins and the answer is 1, only
        // without the reference whose file could not be carried over.
        ASSERT_EQ(data.AddPackageToCatalog(Win(source)), 1);
        auto* copy = data.FindElement(nullptr, U16("mat-1"));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Paths(copy, 0), "") << "the data reference is not carried over";
        if (sourceLink) {
            EXPECT_FALSE(Exists(package + "/mat-1/data/x.dat"));
            EXPECT_EQ(Paths(copy, 1), ".\\mat-1\\thumbnail\\t.png") << "the rest is";
        } else {
            EXPECT_TRUE(fs::is_empty(outside + "/member")) << "nothing written through the link";
        }
        // remove_all deletes a link itself and not what it points to, so the outside folder
        // survives. The package folder is then made anew, empty, for the next round's MakeTarget.
        fs::remove_all(package);
        fs::create_directories(package);
    }
}

TEST_F(AddPackageTest, RefusedPackagesChangeNothing) {
    MakeTarget("2.0.0");
    // Type code 1 makes the source a collection like the target, and a collection is not accepted
    // as a member. The second refusal below is a folder that does not exist.
    const std::string collection = MakeSource("coll", 1, false);
    const std::string before = catalogtest::Dump(data.documents.GetArchive());
    EXPECT_EQ(data.AddPackageToCatalog(Win(collection)), 0);
    EXPECT_EQ(data.AddPackageToCatalog(Win(root + "/missing")), 0);
    EXPECT_EQ(catalogtest::Dump(data.documents.GetArchive()), before);
    EXPECT_FALSE(Exists(package + "/mat-1"));
}

TEST_F(AddPackageTest, AFailedSaveLeavesNoCopiedFile) {
    MakeTarget("2.0.0");
    const std::string source = MakeSource("plain", 0, false);
    // A file that stood in the member folder before is no copy of ours.
    Write(package + "/mat-1/thumbnail/t.png", "mine");
    // A folder standing where info.xml should be written makes the save fail after the files were
    // copied. The file has to go first, since a folder cannot be created over it.
    fs::remove(package + "/info.xml");
    fs::create_directories(package + "/info.xml");
    EXPECT_EQ(data.AddPackageToCatalog(Win(source)), 0);
    EXPECT_FALSE(Exists(package + "/mat-1/data/x.dat"));
    EXPECT_EQ(Read(package + "/mat-1/thumbnail/t.png"), "png");
    EXPECT_EQ(data.FindElement(nullptr, U16("mat-1")), nullptr);
    // The group made for the member must be gone too, not just the item, so the first group is
    // back to no children.
    EXPECT_EQ(data.GetGroupAt(nullptr, 0)->children.size(), 0u);
    LeaveCatalogNotWhole("its info.xml is a folder, the failure the test makes");
}

// The undo of a failed save takes back the files-table records and the info entry too: a later save
// lists nothing of the member whose files were removed.
TEST_F(AddPackageTest, AFailedSaveLeavesNoRecordForALaterSave) {
    MakeTarget("2.0.0");
    const std::string source = MakeSource("plain", 0, false);
    const std::string before = catalogtest::Dump(data.documents.GetArchive());
    // The information list is counted separately from the archive dump, so that an entry left
    // behind under another name would show as well.
    const size_t infos = data.documents.GetInfoList()->children.size();
    fs::remove(package + "/info.xml");
    fs::create_directories(package + "/info.xml");
    EXPECT_EQ(data.AddPackageToCatalog(Win(source)), 0);
    EXPECT_EQ(catalogtest::Dump(data.documents.GetArchive()), before);
    EXPECT_EQ(data.documents.GetInfoList()->children.size(), infos);
    EXPECT_EQ(data.documents.GetInfoList()->FindInfo(U16("mat-1")), nullptr);
    // With the obstacle gone the next save can succeed, and it writes whatever the failed add
    // might have left in memory.
    fs::remove(package + "/info.xml");
    ASSERT_TRUE(data.Save());
    const auto reopened = OpenCatalogData(data.packageFolder, 1, ZTString());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->FindElement(nullptr, U16("mat-1")), nullptr);
    EXPECT_EQ(reopened->documents.GetInfoList()->FindInfo(U16("mat-1")), nullptr);
    // Searching the raw text also finds a leftover files-table record, which looking up elements
    // would miss because no element refers to it any more.
    EXPECT_EQ(Read(package + "/catalog.xml").find("mat-1"), std::string::npos);
    EXPECT_EQ(Read(package + "/catalog.xml").find("x.dat"), std::string::npos);
}

// A collection with a material group first, or without a group, takes each member in a material group of
// its own inside that first group: each member counts once, in the count, the label and the member folders.
TEST_F(AddPackageTest, MembersInsideAMaterialFirstGroupCountOnce) { ExpectMembersCountOnce(false); }

// Here the first add creates the first group and the next two must join it rather than create
// groups beside it.
TEST_F(AddPackageTest, MembersOfACollectionWithoutAGroupCountOnce) { ExpectMembersCountOnce(true); }

// A model is one member, whatever group holds it and however many items it has: its items are not members.
void ExpectModelsCountOnce(ZTCatalogData& data, const char* firstType, const char* members) {
    Q4TCatalogGroup* first = data.AddGroup(nullptr, U16("First"), U16(firstType), false);
    for (const char* model : {"cup", "jug"}) {
        Q4TCatalogGroup* group = data.AddGroup(first, U16(model), U16("smallobject_v4"), false);
        group->uuid = U16(model);
        // Parts are named cup-0 to cup-2 and jug-0 to jug-2, so a part wrongly taken for a member
        // would show by name in the folder list.
        for (int part = 0; part < 3; ++part)
            data.AddItem(group, U16("Part"), U16("smallobjectparts"), false)->uuid =
                U16((std::string(model) + "-" + std::to_string(part)).c_str());
    }
    Q4TCatalogGroup* tone = data.AddGroup(first, U16("Tone"), U16("material"), false);
    data.AddItem(tone, U16("Grey"), U16("tone"), false)->uuid = U16("grey");
    // The tree holds seven items, two models of three parts and one tone, but only three members:
    // cup, jug and grey.
    EXPECT_EQ(data.CountMaterials(), 3) << firstType;
    auto folders = List();
    EXPECT_TRUE(data.ListItemFolders(folders, 0));
    EXPECT_EQ(Joined(folders), members) << firstType;
}

// Under a material first group the loose item is listed before the models, although it was added
// last.
TEST_F(AddPackageTest, AModelInAMaterialFirstGroupCountsOnceWithoutItsItems) {
    NewCatalog(1);
    ExpectModelsCountOnce(data, "material", "grey|cup|jug");
}

// Under a plain first group the members come in the order in which their groups were added, so
// grey is last.
TEST_F(AddPackageTest, AModelInAPlainFirstGroupCountsOnceWithoutItsItems) {
    NewCatalog(1);
    ExpectModelsCountOnce(data, "group", "cup|jug|grey");
}

// A rearrangement that leaves out a member of such a collection names it once among the dropped members,
// though its own material group and the first group both lead to it.
TEST_F(AddPackageTest, ARearrangementDropsALeftOutMemberOnce) {
    ExpectMembersCountOnce(false);
    // Each arrangement line gives a group's name, its id and the members to keep. The first leaves
    // out mat-1 and the second mat-2; the third only reverses the order, so nothing is dropped.
    for (const auto& [arrangement, expected] : std::vector<std::pair<const char*, const char*>>{
             {"First,first,[\"mat-2\",\"mat-3\"]\n", "mat-1"},
             {"First,first,[\"mat-1\",\"mat-3\"]\n", "mat-2"},
             {"First,first,[\"mat-3\",\"mat-2\",\"mat-1\"]\n", ""}}) {
        // The outcome arrives in a catalog of its own, and all three rounds start from the same
        // data without any setup in between.
        std::shared_ptr<ZTCatalogData> result;
        auto dropped = List();
        data.Rearrange(result, dropped, U16(arrangement), 0);
        ASSERT_TRUE(result) << arrangement;
        EXPECT_EQ(Joined(dropped), expected) << arrangement;
    }
}

class RebaseTest : public PackageTest {
protected:
    Q4TCatalogItem* MakeDocument(std::initializer_list<const char*> data0) {
        NewCatalog(2);
        Q4TCatalogGroup* group = data.AddGroup(nullptr, U16("G"), U16("document"), false);
        Q4TCatalogItem* item = data.AddItem(group, U16("Doc"), U16("document"), false);
        Named(item, "doc-1");
        // With an empty list no reference call is made at all, which gives the document without
        // data that the last test needs.
        if (data0.size()) {
            EXPECT_EQ(data.AddFileRefs(item, 0, List(data0), 0), 1);
        }
        return item;
    }
};

TEST_F(RebaseTest, AbsoluteDataPathsBecomeRelativeToTheDocumentFolder) {
    const std::string docs = root + "/docs/book";
    Q4TCatalogItem* item = MakeDocument({});
    auto paths = List();
    // Neither file is created on disk, so the rebasing has only the text of the paths to go by.
    // Both lie under docs/book, which is the part expected to be cut off.
    paths->push_back(std::make_shared<ZTString>(Win(docs + "/a.cmc")));
    paths->push_back(std::make_shared<ZTString>(Win(docs + "/pages/1.dat")));
    ASSERT_EQ(data.AddFileRefs(item, 0, paths, 0), 1);
    data.RebaseDataReferences();
    auto rebased = List();
    ASSERT_EQ(data.CollectFileRefs(rebased, item, 0), 1);
    EXPECT_EQ(Joined(rebased), ".\\a.cmc|.\\pages\\1.dat");
    ZTString folder;
    // The folder that was cut off must be readable again, since .\a.cmc alone no longer tells
    // where the file is.
    ASSERT_TRUE(data.ReadDocumentFolder(folder));
    EXPECT_EQ(U8(folder), U8(Win(docs)));
    // MakeDocument does not save, as the two tests below show by finding no catalog.xml, so its
    // presence here means the rebasing saved the catalog.
    EXPECT_TRUE(Exists(package + "/catalog.xml"));
}

// With nothing to rebase, the call must not write either: no folder record and no saved catalog
// appear, besides the unchanged archive.
TEST_F(RebaseTest, RelativeReferencesAreLeftAlone) {
    MakeDocument({".\\a.cmc"});
    const std::string before = catalogtest::Dump(data.documents.GetArchive());
    data.RebaseDataReferences();
    EXPECT_EQ(catalogtest::Dump(data.documents.GetArchive()), before);
    EXPECT_FALSE(Exists(package + "/documentFolder.txt"));
    EXPECT_FALSE(Exists(package + "/catalog.xml"));
}

// Without any reference there is no path to take a folder from, so this case has to end as quietly
// as the relative one.
TEST_F(RebaseTest, ADocumentWithoutDataIsLeftAlone) {
    MakeDocument({});
    const std::string before = catalogtest::Dump(data.documents.GetArchive());
    data.RebaseDataReferences();
    EXPECT_EQ(catalogtest::Dump(data.documents.GetArchive()), before);
    EXPECT_FALSE(Exists(package + "/documentFolder.txt"));
    EXPECT_FALSE(Exists(package + "/catalog.xml"));
}

} // namespace
