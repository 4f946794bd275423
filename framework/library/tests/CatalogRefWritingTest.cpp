/*
 * Checks how file references of a catalog are added, replaced and removed, and when the files they
 * name leave the disk. A reference is an id in an element's list, and the id leads to a record
 * with a path in the archive's "files" table. The calls on data change lists and records in
 * memory, while files on disk are deleted only by a later Save. The tests therefore look at the
 * lists and the table right after an edit, and at the package folder both before and after a save.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/tests/PackageTestKit.h"

using namespace Zantor;
using namespace packagetest;

namespace {

class RefWritingTest : public PackageTest {
protected:
    // The catalog must exist before groups and items can be added to it, so the order here
    // matters.
    void SetUp() override {
        PackageTest::SetUp();
        NewCatalog(0);
        group = data.AddGroup(nullptr, U16("G"), U16("material"), false);
        // The uuid "it" is what finds this item again after the catalog has been reopened.
        item = Named(data.AddItem(group, U16("I"), U16("tone"), false), "it");
        other = Named(data.AddItem(group, U16("J"), U16("tone"), false), "other");
    }

    // Returns the ids in list order joined by "|", so one string comparison checks content and
    // order together.
    std::string Ids(Q4TCatalogElement* e, int kind) {
        auto ids = List();
        EXPECT_EQ(data.CollectFileRefIds(ids, e, kind), 1);
        return Joined(ids);
    }
    // Goes from the ids on to the records, so an expected path also proves that the id has a
    // record.
    std::string Paths(Q4TCatalogElement* e, int kind) {
        auto paths = List();
        EXPECT_EQ(data.CollectFileRefs(paths, e, kind), 1);
        return Joined(paths);
    }
    // Uses at() so that an unknown id throws and fails the test, where operator[] would quietly
    // insert an empty record and change the table's size.
    const SCatalogFileEntry& Record(const std::string& id) { return Files()->entries.at(U16(id)); }

    Q4TCatalogGroup* group = nullptr;
    Q4TCatalogEntry *item = nullptr, *other = nullptr;
};

TEST_F(RefWritingTest, NewPathsGetRecordsByKind) {
    ASSERT_EQ(data.AddFileRefs(item, 0, List({".\\it\\a.JPEG", ".\\it\\noext"}), 0), 1);
    // Differs from the call above in both the kind and the last argument; the expected encrypt and
    // document flags are both the reverse of the first call's.
    ASSERT_EQ(data.AddFileRefs(item, 1, List({".\\it\\t.png"}), 1), 1);
    auto ids = List();
    ASSERT_EQ(data.CollectFileRefIds(ids, item, 0), 1);
    ASSERT_EQ(ids->size(), 2u);
    const std::string first = U8(*(*ids)[0]), second = U8(*(*ids)[1]);
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(first[10], '-');
    // The type follows the extension whatever its case: "a.JPEG" gives image/jpeg.
    EXPECT_EQ(U8(Record(first).mime) + "," + U8(Record(first).encrypt) + "," + U8(Record(first).document),
              "image/jpeg,true,false");
    // Without an extension the type falls back to the general binary one.
    EXPECT_EQ(U8(Record(second).mime), "application/octet-stream");
    const std::string thumb = Ids(item, 1);
    EXPECT_EQ(U8(Record(thumb).mime) + "," + U8(Record(thumb).encrypt) + "," + U8(Record(thumb).document),
              "image/png,false,true");
    EXPECT_EQ(Paths(item, 0), ".\\it\\a.JPEG|.\\it\\noext");
}

TEST_F(RefWritingTest, AKnownPathSharesItsRecordAndListsAreAppendedTo) {
    AddFile("known", ".\\shared\\Thumb.png");
    AddRefs(item, 1, {"known"});
    // Paths are matched without regard to case, so this finds the record "known": the other item
    // gets that id, and the table still holds one record.
    ASSERT_EQ(data.AddFileRefs(other, 1, List({".\\SHARED\\thumb.PNG"}), 0), 1);
    EXPECT_EQ(Ids(other, 1), "known");
    EXPECT_EQ(Files()->entries.size(), 1u);
    // A path with no record yet adds a second one, and its id goes behind "known" in the item's
    // list.
    ASSERT_EQ(data.AddFileRefs(item, 1, List({".\\it\\second.png"}), 0), 1);
    const std::string ids = Ids(item, 1);
    EXPECT_EQ(ids.substr(0, 6), "known|");
    EXPECT_EQ(Files()->entries.size(), 2u);
    EXPECT_EQ(data.AddFileRefs(nullptr, 7, List({"x"}), 0), 1);  // kind 7 is hub data, on the catalog
    // A null element stands for the catalog itself. The reference added under kind 7 is read back
    // under kind 4.
    EXPECT_EQ(Paths(nullptr, 4), "x");
}

TEST_F(RefWritingTest, AddFileEntriesNeedsAnIdForEveryNewPath) {
    delete data.documents.roots[Q4TCatalogFile::kArchive];
    // The root is cleared after the delete so that the calls below meet a missing archive, not a
    // dangling pointer.
    data.documents.roots[Q4TCatalogFile::kArchive] = nullptr;
    // One path and one id would be enough, so the failure comes from the missing archive alone.
    EXPECT_EQ(data.AddFileEntries(List({"a"}), {ZTUuid()}, 0, 0), 0);
    EXPECT_EQ(data.AddFileRefs(nullptr, 0, List({"a"}), 0), 0);
    data.documents.EnsureArchive();
    // "a" takes the only id and gets its record, then "b" finds none left and the call fails.
    // Nothing is rolled back.
    EXPECT_EQ(data.AddFileEntries(List({"a", "b"}), {ZTUuid()}, 0, 0), 0);
    EXPECT_EQ(Files()->entries.size(), 1u);  // the first stays
}

TEST_F(RefWritingTest, ReplaceDropsOldRecordsAndFilesButKeepsShared) {
    AddFile("old", ".\\it\\old.dat");
    AddFile("shared", ".\\common.dat");
    AddRefs(item, 0, {"old", "shared"});
    // The second reference, from another item and under another kind, is what keeps "shared" alive
    // when the first item drops it.
    AddRefs(other, 2, {"shared"});
    Write(package + "/it/old.dat", "o");
    Write(package + "/common.dat", "c");
    Write(root + "/outside.dat", "keep");
    AddFile("escape", "..\\outside.dat");
    AddRefs(item, 0, {"escape"});

    auto before = catalogtest::Dump(data.documents.GetArchive());
    // An empty list counts as success but changes nothing, so this call cannot be used to clear a
    // list.
    EXPECT_EQ(data.ReplaceFileRefs(item, 0, List(), 1, 0), 1);
    EXPECT_EQ(catalogtest::Dump(data.documents.GetArchive()), before);
    EXPECT_EQ(data.ReplaceFileRefs(item, 3, List({"x"}), 1, 0), 0);  // no metadata list to replace

    Write(package + "/it/new.dat", "n");
    ASSERT_EQ(data.ReplaceFileRefs(item, 0, List({".\\it\\new.dat"}), 1, 0), 1);
    EXPECT_EQ(Paths(item, 0), ".\\it\\new.dat");
    // The files go with the save that drops their records.
    ASSERT_TRUE(data.Save());
    EXPECT_FALSE(Exists(package + "/it/old.dat"));
    EXPECT_EQ(Files()->entries.count(U16("old")), 0u);
    // Still named by the other item: record and file stay.
    EXPECT_TRUE(Exists(package + "/common.dat"));
    EXPECT_EQ(Paths(other, 2), ".\\common.dat");
    // A record leading out of the package goes; the file it names is no package file and stays.
    EXPECT_EQ(Files()->entries.count(U16("escape")), 0u);
    EXPECT_EQ(Read(root + "/outside.dat"), "keep");
}

// The files of dropped records go with the save that lands the drop: a refused save leaves every file the
// catalog on disk names, a record made again at the same path keeps its file, and a record without a path
// among the ids changes nothing.
TEST_F(RefWritingTest, TheFilesOfDroppedRecordsGoOnlyWithTheSave) {
    AddFile("old", ".\\it\\old.dat");
    AddRefs(item, 0, {"old"});
    AddFile("kept", ".\\it\\kept.dat");
    AddRefs(other, 0, {"kept"});
    Write(package + "/it/old.dat", "o");
    Write(package + "/it/new.dat", "n");
    Write(package + "/it/kept.dat", "k");
    ASSERT_TRUE(data.Save());

    // Drops the record of old.dat in memory only; the catalog on disk goes on naming the file.
    ASSERT_EQ(data.ReplaceFileRefs(item, 0, List({".\\it\\new.dat"}), 1, 0), 1);
    EXPECT_TRUE(Exists(package + "/it/old.dat")) << "deleted before any save";
    {
        // Another program holds the catalog, shared with nobody: the save is refused.
        ZTFileHandle held(Win(package + "/catalog.xml"), ZTFileHandle::kOpenExisting, ZTFileHandle::kWrite, 0u);
        ASSERT_FALSE(data.Save());
    }
    EXPECT_TRUE(Exists(package + "/it/old.dat")) << "the catalog on disk still names it";

    // The list goes old, new, old again. At the save old.dat has been dropped twice but is named
    // once more, so it stays, while new.dat was dropped last and goes.
    ASSERT_EQ(data.ReplaceFileRefs(item, 0, List({".\\it\\old.dat"}), 1, 0), 1);
    ASSERT_EQ(data.ReplaceFileRefs(item, 0, List({".\\it\\new.dat"}), 1, 0), 1);
    ASSERT_EQ(data.ReplaceFileRefs(item, 0, List({".\\it\\old.dat"}), 1, 0), 1);
    ASSERT_TRUE(data.Save());
    EXPECT_EQ(Read(package + "/it/old.dat"), "o") << "named again before the save";
    EXPECT_FALSE(Exists(package + "/it/new.dat"));

    AddFile("nopath", nullptr);
    // "kept" stands before the record without a path, so removing ids one by one would already
    // have taken it when the call fails. A refusal must leave the whole table as it was.
    EXPECT_FALSE(data.RemoveFileEntries(List({"kept", "nopath"}), 1));
    EXPECT_EQ(Files()->entries.count(U16("kept")), 1u) << "a refused removal took a record";
    // With 0 as the second argument a record without a path can be removed; with 1 it makes the
    // call fail.
    ASSERT_TRUE(data.RemoveFileEntries(List({"nopath"}), 0));
    ASSERT_TRUE(data.Save());
    EXPECT_TRUE(Exists(package + "/it/kept.dat"));
}

// A refused save leaves the edit in memory, and with it the files it drops: the next save that lands
// deletes them. An opening that reads the catalog from disk again forgets them, as it forgets the edit.
TEST_F(RefWritingTest, TheFilesOfARefusedSavesEditGoWithTheNextSaveThatLands) {
    AddFile("old", ".\\it\\old.dat");
    AddRefs(item, 0, {"old"});
    Write(package + "/it/old.dat", "o");
    Write(package + "/it/new.dat", "n");
    ASSERT_TRUE(data.Save());
    // A failed ASSERT leaves only this lambda, not the test. The handle is released on return, so
    // the caller can save again at once.
    const auto refusedEdit = [&] {
        ASSERT_EQ(data.ReplaceFileRefs(item, 0, List({".\\it\\new.dat"}), 1, 0), 1);
        // Another program holds the catalog, shared with nobody: the save is refused.
        ZTFileHandle held(Win(package + "/catalog.xml"), ZTFileHandle::kOpenExisting, ZTFileHandle::kWrite, 0u);
        ASSERT_FALSE(data.Save());
    };
    refusedEdit();
    ASSERT_TRUE(Exists(package + "/it/old.dat")) << "the catalog on disk still names it";
    // No new edit is made here: the save lands the refused one and deletes the file that was still
    // waiting.
    ASSERT_TRUE(data.Save());
    EXPECT_FALSE(Exists(package + "/it/old.dat")) << "a file the saved catalog names nowhere stays";
    EXPECT_EQ(NamedFilesAbsent(data), "");

    Write(package + "/it/old.dat", "o");
    ASSERT_EQ(data.ReplaceFileRefs(item, 0, List({".\\it\\old.dat"}), 1, 0), 1);
    ASSERT_TRUE(data.Save());
    // The save above dropped the record of new.dat and took its file, so the file is written again
    // for the second refused edit.
    Write(package + "/it/new.dat", "n");
    refusedEdit();
    const ZTString folder = Win(package);
    // Replaces the edited catalog with the one on disk, which names old.dat. The save that follows
    // must not act on deletions noted before.
    ASSERT_EQ(data.Open(&folder, 1, ZTString()), 1);
    ASSERT_TRUE(data.Save());
    EXPECT_TRUE(Exists(package + "/it/old.dat")) << "the catalog read again names it";
    // So also for a removal's files.
    ASSERT_TRUE(data.RemoveElement(U16("it"), 0));
    {
        ZTFileHandle held(Win(package + "/catalog.xml"), ZTFileHandle::kOpenExisting, ZTFileHandle::kWrite, 0u);
        ASSERT_FALSE(data.Save());
    }
    ASSERT_EQ(data.Open(&folder, 1, ZTString()), 1);
    ASSERT_TRUE(data.Save());
    EXPECT_TRUE(Exists(package + "/it/old.dat")) << "the removal read away still took its file";
    EXPECT_EQ(NamedFilesAbsent(data), "");
}

// A dropped record's file that another record still names when the save lands, under any spelling of
// its place, stays.
TEST_F(RefWritingTest, ADroppedRecordsFileAnotherRecordStillNamesStays) {
    AddFile("mine", ".\\it\\shared.dat");
    AddRefs(item, 0, {"mine"});
    // AddFile puts in a second record for the same place: without the "." step and the case, both
    // paths are .\it\shared.dat. Comparing ids or raw path text would miss that.
    AddFile("theirs", ".\\IT\\.\\Shared.DAT");
    AddRefs(other, 0, {"theirs"});
    Write(package + "/it/shared.dat", "s");
    Write(package + "/it/new.dat", "n");
    ASSERT_TRUE(data.Save());
    ASSERT_EQ(data.ReplaceFileRefs(item, 0, List({".\\it\\new.dat"}), 1, 0), 1);
    EXPECT_EQ(Files()->entries.count(U16("mine")), 0u);
    ASSERT_TRUE(data.Save());
    EXPECT_EQ(Paths(other, 0), ".\\IT\\.\\Shared.DAT");
    EXPECT_EQ(Read(package + "/it/shared.dat"), "s") << "deleted while a record names it";
}

TEST_F(RefWritingTest, RemovedEntriesDeleteNoFileBehindALink) {
    fs::create_directories(root + "/elsewhere");
    Write(root + "/elsewhere/victim.dat", "keep");
    // The path .\link\victim.txt style of reference looks inside the package, yet the link leads
    // out of it.
    fs::create_directory_symlink(root + "/elsewhere", package + "/link");
    Write(package + "/own.dat", "o");
    AddFile("linked", ".\\link\\victim.dat");
    // An ordinary file beside the linked one shows that the save does delete files here.
    AddFile("own", ".\\own.dat");
    EXPECT_TRUE(data.RemoveFileEntries(List({"linked", "own"}), 1));
    ASSERT_TRUE(data.Save());
    EXPECT_EQ(Read(root + "/elsewhere/victim.dat"), "keep");
    EXPECT_FALSE(Exists(package + "/own.dat"));
    // The link protects only the file behind it; both records go.
    EXPECT_EQ(Files()->entries.size(), 0u);
}

TEST_F(RefWritingTest, ReplacingInACatalogWithoutFilesTable) {
    // Puts only an id into the item's list, with no record behind it and no table. Replacing must
    // cope with that id and create the table for the new path.
    AddRefs(item, 0, {"copied-id"});
    ASSERT_EQ(data.documents.GetArchive()->FindChildByTag(U16("files")), nullptr);
    ASSERT_EQ(data.ReplaceFileRefs(item, 0, List({".\\it\\a.dat"}), 1, 0), 1);
    EXPECT_EQ(Paths(item, 0), ".\\it\\a.dat");
}

TEST_F(RefWritingTest, RemoveFileEntries) {
    AddFile("a", ".\\a.dat");
    AddFile("nopath", nullptr);
    Write(package + "/a.dat", "a");
    // An id without a record is passed over and does not make the call fail.
    EXPECT_TRUE(data.RemoveFileEntries(List({"unknown", "a"}), 0));
    EXPECT_TRUE(Exists(package + "/a.dat"));
    EXPECT_EQ(Files()->entries.count(U16("a")), 0u);
    EXPECT_FALSE(data.RemoveFileEntries(List({"nopath"}), 1));
    Q4TCatalogArchive* archive = data.documents.GetArchive();
    archive->DeleteChild(archive->FindChildByTag(U16("files")));
    // Without a table the call fails, even with 0, whereas an unknown id in an existing table does
    // not.
    EXPECT_FALSE(data.RemoveFileEntries(List({"a"}), 0));
}

} // namespace
