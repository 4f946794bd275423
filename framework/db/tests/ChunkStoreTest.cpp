/*
 * Checks how the writable chunk source saves: values go into chunks outside the database, the
 * column keeps a 40-byte id, and a Close that commits puts a new container in the target's place.
 * A typical test adds values with AddValue, closes, checks the file on disk with Walk and reopens
 * it to compare the values. Pattern makes bytes from a size and a seed, so an expected value can
 * be built again instead of kept. Other tests make a save fail or roll back and compare the target
 * byte for byte. The cache folder and the busy timeout are global state that some tests change.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "framework/db/ZTChunkStoreSelector.h"
#include "framework/db/tests/ChunkTestKit.h"
#include "framework/foundation/ZTFilePath.h"

using namespace dbtest;

namespace {

constexpr const char* kTable = "Offscreen";
constexpr const char* kColumn = "BlockData";

std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    // Names alone, in a set, so that two listings of a folder can be compared whatever order the
    // directory gives.
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Scratch folders still on disk anywhere in the data root.
int CountBriefFolders() {
    int n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(testkit::CurrentPrefix()))
        if (e.is_directory() && e.path().filename().string().rfind("brief_", 0) == 0) ++n;
    return n;
}

std::string IdsOfColumn(const std::string& databaseHost) {
    // One line per row, such as 1|40|extrnlid: the row id, the length of what the column holds and
    // its first eight characters.
    return testkit::Sqlite3(databaseHost, "SELECT _ZT_ID, length(BlockData), substr(BlockData, 1, 8) FROM Offscreen "
                                          "ORDER BY _ZT_ID;\n");
}

class ChunkStoreTest : public ChunkTest {};

// A saved document with one value.
void MakeDocument(const DBFile& file) {
    ZTDB db;
    db.Open(kDBKindChunk, file.path, 0);
    AddValue(db, kTable, kColumn, Pattern(10, 1));
    ASSERT_TRUE(db.Close());
}

} // namespace

TEST_F(ChunkStoreTest, ANewDocumentIsAWholeContainerAndReadsBack) {
    const DBFile file = FileInRoot("doc.quil");
    // The sizes include an empty value and one of 3,145,735 bytes, which is not a whole number of
    // mebibytes.
    const std::vector<int32_t> sizes{0, 1, 1000, 3 * 1048576 + 7};
    std::vector<int32_t> rows;
    {
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 0);
        for (size_t i = 0; i < sizes.size(); ++i) rows.push_back(AddValue(db, kTable, kColumn, Pattern(sizes[i], uint32_t(i))));
        ASSERT_TRUE(db.Close());
    }
    const Walked w = Walk(file.host);
    ASSERT_EQ(w.verdict, "ok");
    // Four, because the empty value gets a chunk and an id of its own as well.
    EXPECT_EQ(w.count, 4);
    EXPECT_EQ(testkit::Sqlite3(w.databaseHost, "PRAGMA integrity_check;\n"), "ok\n");
    const std::string schema = testkit::Sqlite3(w.databaseHost, ".schema\n");
    // The table was made during the open: its triggers come with the next writable open.
    for (const char* part : {"CREATE TABLE ExternalTableAndColumnName", "CREATE TABLE ExternalChunk",
                             "CREATE TABLE RemovedExternal"})
        EXPECT_NE(schema.find(part), std::string::npos) << part << "\n" << schema;
    EXPECT_EQ(IdsOfColumn(w.databaseHost), "1|40|extrnlid\n2|40|extrnlid\n3|40|extrnlid\n4|40|extrnlid\n");
    // The index locates every chunk the walker found, by its tag's offset.
    EXPECT_EQ(testkit::Sqlite3(w.databaseHost, "SELECT count(*) FROM ExternalChunk;\n"), "4\n");
    EXPECT_FALSE(IsFileHidden(file.path));

    // Asked for as either kind, the container opens with its ids resolved to the full values.
    for (uint32_t kind : {kDBKindSQLite, kDBKindChunk}) {
        ZTDB db;
        db.Open(kind, file.path, 1);
        for (size_t i = 0; i < sizes.size(); ++i) {
            ZTData back;
            ASSERT_TRUE(ReadValue(db, kTable, kColumn, rows[i], back)) << i;
            EXPECT_TRUE(Same(back, Pattern(sizes[i], uint32_t(i)))) << "value " << i << " of kind " << kind;
        }
        EXPECT_TRUE(db.Close());
    }
}

TEST_F(ChunkStoreTest, AWritableOpenReadsOldAndNewValuesAndSavingAgainKeepsThem) {
    const DBFile file = FileInRoot("again.quil");
    int32_t first = 0, second = 0;
    {
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 0);
        first = AddValue(db, kTable, kColumn, Pattern(5000, 1));
        ASSERT_TRUE(db.Close());
    }
    const Walked before = Walk(file.host);
    ASSERT_EQ(before.verdict, "ok");
    {
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 0);
        ZTData back;
        // Two places are read during one open: this value comes from the container as last saved,
        // the next from a chunk that no save has put into the document yet.
        ASSERT_TRUE(ReadValue(db, kTable, kColumn, first, back));
        EXPECT_TRUE(Same(back, Pattern(5000, 1))) << "a value of the old container";
        second = AddValue(db, kTable, kColumn, Pattern(7000, 2));
        ASSERT_TRUE(ReadValue(db, kTable, kColumn, second, back));
        EXPECT_TRUE(Same(back, Pattern(7000, 2))) << "a value stored in this open";
        // Read and written again as it is, as an editor saving a document does.
        SetValue(db, kTable, kColumn, first, back);
        // back holds the second value, so for a moment both rows carry the same 7000 bytes; the
        // next SetValue gives the first row its own 5000 again.
        ASSERT_TRUE(ReadValue(db, kTable, kColumn, first, back));
        EXPECT_TRUE(Same(back, Pattern(7000, 2)));
        SetValue(db, kTable, kColumn, first, Pattern(5000, 1));
        ASSERT_TRUE(db.Close());
    }
    const Walked after = Walk(file.host);
    ASSERT_EQ(after.verdict, "ok");
    EXPECT_NE(after.fileId, before.fileId);
    const std::string schema = testkit::Sqlite3(after.databaseHost, ".schema\n");
    for (const char* part : {"ExternalUpdateOfBlockDataOnOffscreen", "ExternalDeleteOfBlockDataOnOffscreen"})
        EXPECT_NE(schema.find(part), std::string::npos) << part << "\n" << schema;
    ZTDB db;
    db.Open(kDBKindChunk, file.path, 1);
    ZTData back;
    ASSERT_TRUE(ReadValue(db, kTable, kColumn, first, back));
    EXPECT_TRUE(Same(back, Pattern(5000, 1)));
    ASSERT_TRUE(ReadValue(db, kTable, kColumn, second, back));
    EXPECT_TRUE(Same(back, Pattern(7000, 2)));
}

TEST_F(ChunkStoreTest, ChunksOfRemovedValuesAreLeftOutOfTheNextContainer) {
    const DBFile file = FileInRoot("removed.quil");
    std::vector<int32_t> rows;
    {
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 0);
        for (uint32_t i = 0; i < 4; ++i) rows.push_back(AddValue(db, kTable, kColumn, Pattern(100 + int32_t(i), i)));
        ASSERT_TRUE(db.Close());
    }
    const Walked before = Walk(file.host);
    ASSERT_EQ(before.count, 4);
    {
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 0);
        // Rows 0 and 1 lose values that an earlier save wrote, so their chunks can be skipped when
        // the next container is written; rows 2 and 3 stay untouched.
        ZTDBTable t;
        db.OpenTable(t, ZTString(kTable));
        ASSERT_TRUE(t.DeleteRowById(rows[0]));
        SetValue(db, kTable, kColumn, rows[1], Pattern(300, 9));
        // Stored and replaced within this open: the first chunk is already written and stays.
        const int32_t fresh = AddValue(db, kTable, kColumn, Pattern(50, 10));
        SetValue(db, kTable, kColumn, fresh, Pattern(60, 11));
        ASSERT_TRUE(db.Close());
    }
    const Walked after = Walk(file.host);
    ASSERT_EQ(after.verdict, "ok");
    // Chunks are matched by id, since leaving some out shifts the positions of the rest. The
    // checks rely on before.ids[i] belonging to rows[i], that is, on chunks lying in the order
    // they were stored.
    const std::set<std::string> ids(after.ids.begin(), after.ids.end());
    EXPECT_EQ(ids.count(before.ids[0]), 0u) << "deleted row";
    EXPECT_EQ(ids.count(before.ids[1]), 0u) << "replaced value";
    EXPECT_EQ(ids.count(before.ids[2]), 1u);
    EXPECT_EQ(ids.count(before.ids[3]), 1u);
    EXPECT_EQ(after.count, 5);  // 2 kept, the replacement, the fresh value twice
    EXPECT_EQ(testkit::Sqlite3(after.databaseHost, "PRAGMA integrity_check;\n"), "ok\n");
}

TEST_F(ChunkStoreTest, ClosingWithoutACommitLeavesTheTargetAndNoFilesBehind) {
    const DBFile file = FileInRoot("untouched.quil");
    MakeDocument(file);
    // Comparing all bytes catches any save, because even one without changes would bring a new
    // file id.
    const std::string bytes = ReadHostFile(file.host);
    const auto folder = std::filesystem::path(file.host).parent_path().string();
    const auto entries = Entries(folder);
    for (int mode = 0; mode < 2; ++mode) {
        ZTDB db;
        db.Open(kDBKindChunk, file.path, mode);
        // Mode 0 opens for writing and mode 1 for reading. The writable pass stores a value first,
        // so there is really something to discard.
        if (mode == 0) {
            AddValue(db, kTable, kColumn, Pattern(20, 2));
            db.SetRollbackOnClose(true);
        }
        // A unit rolled back is not committed; a read-only open has none.
        EXPECT_EQ(db.Close(), mode == 1);
        // Checked while db is still in scope: Close itself has to clear the scratch folder, not
        // the destructor.
        EXPECT_EQ(ReadHostFile(file.host), bytes) << "mode " << mode;
        EXPECT_EQ(Entries(folder), entries);
        EXPECT_EQ(CountBriefFolders(), 0);
    }
}

TEST_F(ChunkStoreTest, ARollbackKeepsWhatEarlierUnitsCommitted) {
    const DBFile file = FileInRoot("units.quil");
    MakeDocument(file);
    const std::string bytes = ReadHostFile(file.host);
    int32_t kept = 0, dropped = 0, later = 0;
    {
        // A commit, then a unit rolled back: nothing is saved unless another commit follows.
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 0);
        AddValue(db, kTable, kColumn, Pattern(30, 3));
        // Open has already begun a unit, so EndTransaction commits the first value and the
        // explicit BeginTransaction starts the second unit.
        db.EndTransaction();
        db.BeginTransaction();
        AddValue(db, kTable, kColumn, Pattern(40, 4));
        db.SetRollbackOnClose(true);
        // The first commit reached the working copy only. The container is written by a Close that
        // commits, and this one rolls back.
        EXPECT_FALSE(db.Close());
        EXPECT_EQ(ReadHostFile(file.host), bytes);
    }
    {
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 0);
        kept = AddValue(db, kTable, kColumn, Pattern(3000, 5));
        db.EndTransaction();
        db.BeginTransaction();
        dropped = AddValue(db, kTable, kColumn, Pattern(4000, 6));
        db.GetSource()->Rollback();
        db.BeginTransaction();
        later = AddValue(db, kTable, kColumn, Pattern(5000, 7));
        ZTData back;
        ASSERT_TRUE(ReadValue(db, kTable, kColumn, kept, back));
        EXPECT_TRUE(Same(back, Pattern(3000, 5)));
        ASSERT_TRUE(db.Close());
    }
    const Walked w = Walk(file.host);
    ASSERT_EQ(w.verdict, "ok");
    // The three are the values of 10, 3000 and 5000 bytes. The chunk of the 4000-byte one is gone
    // with its unit, unlike that of a value replaced within an open, which stays.
    EXPECT_EQ(w.count, 3);
    ZTDB db;
    db.Open(kDBKindChunk, file.path, 1);
    ZTData back;
    ASSERT_TRUE(ReadValue(db, kTable, kColumn, kept, back));
    EXPECT_TRUE(Same(back, Pattern(3000, 5))) << "committed before the rollback";
    ASSERT_TRUE(ReadValue(db, kTable, kColumn, later, back));
    EXPECT_TRUE(Same(back, Pattern(5000, 7)));
    ZTDBTable t;
    ASSERT_TRUE(db.OpenExistingTable(t, ZTString(kTable)));
    EXPECT_EQ(t.CountRows(), 3);
    (void)dropped;
}

TEST_F(ChunkStoreTest, AFailedCommitIsReportedAndTheTargetStaysAsItWas) {
    const DBFile file = FileInRoot("busy.quil");
    MakeDocument(file);
    const std::string bytes = ReadHostFile(file.host);
    const auto folder = std::filesystem::path(file.host).parent_path().string();
    const auto entries = Entries(folder);
    // The timeout is a static setting, so it is saved here and put back below. With 0 the blocked
    // commit fails at once instead of waiting for the reader.
    const auto savedTimeout = ZTDBSQLite::GetBusyTimeout();
    ZTDBSQLite::SetBusyTimeout(std::chrono::milliseconds(0));
    {
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 0);
        AddValue(db, kTable, kColumn, Pattern(20, 2));
        // A reader of the working copy keeps the commit from taking its lock.
        auto* source = static_cast<ZTDBSQLiteChunk*>(db.GetSource());
        // The path is asked from SQLite because the working copy is a file of its own, not the one
        // at file.path.
        const char* working = sqlite3_db_filename(source->GetConnection(), "main");
        sqlite3* reader = nullptr;
        ASSERT_EQ(sqlite3_open_v2(working, &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        // BEGIN alone takes no lock. The SELECT takes a shared lock, and the open transaction
        // holds it until the COMMIT after Close.
        ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_FALSE(db.Close());
        sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
    }
    ZTDBSQLite::SetBusyTimeout(savedTimeout);
    EXPECT_EQ(ReadHostFile(file.host), bytes);
    EXPECT_EQ(Entries(folder), entries);
    EXPECT_EQ(CountBriefFolders(), 0);
}

TEST_F(ChunkStoreTest, ASaveWithoutChangesGetsANewFileIdAndKeepsTheHiddenAttribute) {
    const DBFile file = FileInRoot("hidden.quil");
    MakeDocument(file);
    EXPECT_FALSE(IsFileHidden(file.path));
    std::string lastId = Walk(file.host).fileId;
    // A save puts a new file in the target's place, so the attribute has to be carried over. Both
    // passes matter: true shows that it is kept, and false that a save does not set it by itself.
    for (bool hidden : {true, false}) {
        SetFileHidden(file.path, hidden);
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 0);
        ASSERT_TRUE(db.Close());
        EXPECT_EQ(IsFileHidden(file.path), hidden);
        const Walked w = Walk(file.host);
        ASSERT_EQ(w.verdict, "ok");
        EXPECT_EQ(w.count, 1);
        EXPECT_NE(w.fileId, lastId);
        lastId = w.fileId;
    }
}

TEST_F(ChunkStoreTest, TheDetectorAnswersForContainerFilesOnly) {
    const DBFile container = FileInRoot("c.quil"), shortFile = FileInRoot("short"), other = FileInRoot("other"),
                 exact = FileInRoot("exact");
    // The first eight bytes decide. What follows them, 40 zero bytes here or nothing in the exact
    // file, makes no difference, and seven bytes are too few.
    WriteHostFile(container.host, std::string("QVFCHUNK") + std::string(40, '\0'));
    WriteHostFile(exact.host, "QVFCHUNK");
    WriteHostFile(shortFile.host, "QVFCHUN");
    WriteHostFile(other.host, "SQLite format 3");
    EXPECT_TRUE(IsChunkContainerFile(container.path));
    EXPECT_TRUE(IsChunkContainerFile(exact.path));
    EXPECT_FALSE(IsChunkContainerFile(shortFile.path));
    EXPECT_FALSE(IsChunkContainerFile(other.path));
    EXPECT_FALSE(IsChunkContainerFile(FileInRoot("missing").path));
    std::filesystem::create_directory(FileInRoot("folder").host);
    EXPECT_FALSE(IsChunkContainerFile(FileInRoot("folder").path));
    EXPECT_EQ(DetectDBKind(container.path), kDBKindChunk);
}

TEST_F(ChunkStoreTest, CacheOnlyValuesGoToTheCacheFolderAndMoveWithEachSave) {
    const DBFile cache = FileInRoot("cache");
    ASSERT_TRUE(SetChunkCacheFolder(cache.path));
    const DBFile file = FileInRoot("cached.quil");
    int32_t base = 0, level = 0;
    {
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 0);
        base = AddValue(db, kTable, kColumn, Pattern(100, 1));
        // The saver keeps the selection from before, the flag sends the next value to the cache,
        // and Restore ends that. base is stored before the flag is set, so it goes to the
        // document.
        ZTChunkStoreSelectorSaver saver;
        SetSecondaryChunkStoreFlag(1);
        level = AddValue(db, kTable, kColumn, Pattern(200, 2));
        saver.Restore();
        ASSERT_TRUE(db.Close());
    }
    const Walked document = Walk(file.host);
    ASSERT_EQ(document.verdict, "ok");
    EXPECT_EQ(document.count, 1);
    // The cache container is named after the document's file id and carries the same id inside,
    // which ties the two together.
    const std::string cached = cache.host + "/" + document.fileId;
    const Walked inCache = Walk(cached);
    ASSERT_EQ(inCache.verdict, "ok");
    EXPECT_EQ(inCache.count, 1);
    EXPECT_EQ(inCache.fileId, document.fileId);
    EXPECT_EQ(ReadHostFile(cache.host + "/dbcache.txt"), document.fileId + "\r\n");
    {
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 0);
        ZTData back;
        ASSERT_TRUE(ReadValue(db, kTable, kColumn, level, back));
        EXPECT_TRUE(Same(back, Pattern(200, 2)));
        // Nothing was changed, yet this Close gives the document a new id, so the cached chunk has
        // to move to a container of the new name.
        ASSERT_TRUE(db.Close());
    }
    const Walked again = Walk(file.host);
    EXPECT_FALSE(std::filesystem::exists(cached)) << "the old cache container is removed";
    EXPECT_EQ(Walk(cache.host + "/" + again.fileId).count, 1);
    EXPECT_EQ(ReadHostFile(cache.host + "/dbcache.txt"), again.fileId + "\r\n");
    ZTDB db;
    db.Open(kDBKindChunk, file.path, 1);
    ZTData back;
    ASSERT_TRUE(ReadValue(db, kTable, kColumn, base, back));
    EXPECT_TRUE(Same(back, Pattern(100, 1)));
    ASSERT_TRUE(ReadValue(db, kTable, kColumn, level, back));
    EXPECT_TRUE(Same(back, Pattern(200, 2)));
}

TEST_F(ChunkStoreTest, WithoutACacheFolderCacheOnlyValuesStayInTheDocument) {
    const DBFile file = FileInRoot("nocache.quil");
    int32_t level = 0;
    {
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 0);
        ZTChunkStoreSelectorSaver saver;
        // The flag stays set through Close. With no folder to hold a cache container, the value
        // lands in the document, and the later read needs nothing else.
        SetSecondaryChunkStoreFlag(1);
        level = AddValue(db, kTable, kColumn, Pattern(300, 3));
        ASSERT_TRUE(db.Close());
    }
    EXPECT_EQ(Walk(file.host).count, 1);
    ZTDB db;
    db.Open(kDBKindChunk, file.path, 1);
    ZTData back;
    ASSERT_TRUE(ReadValue(db, kTable, kColumn, level, back));
    EXPECT_TRUE(Same(back, Pattern(300, 3)));
}

TEST_F(ChunkStoreTest, TheCacheKeepsFortyContainersAndOnlyPlainNames) {
    const DBFile cache = FileInRoot("trim");
    EXPECT_TRUE(NewCachePath(ZTString("x")).GetLength() == 0) << "no cache folder: nothing";
    EXPECT_EQ(TrimCache(), 0);
    ASSERT_TRUE(SetChunkCacheFolder(cache.path));
    // A name of 1025 characters is refused, and the folder set just before stays in use.
    EXPECT_FALSE(SetChunkCacheFolder(ZTString(std::u16string(1025, u'a'))));
    // A listed name that would leave the folder is dropped from the list, and nothing outside is touched.
    const std::string outside = FileInRoot("victim").host;
    WriteHostFile(outside, "keep");
    std::filesystem::create_directories(cache.host);
    WriteHostFile(cache.host + "/dbcache.txt", "..\\victim\r\n");
    // Each NewCachePath adds its name to the list, which has 41 entries after the loop: the bad
    // one and N0 to N39.
    for (int i = 0; i < 40; ++i) {
        const ZTString path = NewCachePath(ZTString(("N" + std::to_string(i)).c_str()));
        WriteHostFile(cache.host + "/N" + std::to_string(i), "x");
        ASSERT_GT(path.GetLength(), 0);
    }
    // The one entry removed is the bad name, so N0 stays and the list is exactly at its limit; the
    // next call has nothing to do.
    EXPECT_EQ(TrimCache(), 1);
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::exists(cache.host + "/N0"));
    EXPECT_EQ(TrimCache(), 0);
    // No file is written for N40, as the name alone counts. It makes 41 entries, and the oldest,
    // N0, goes.
    NewCachePath(ZTString("N40"));
    EXPECT_EQ(TrimCache(), 1);
    EXPECT_FALSE(std::filesystem::exists(cache.host + "/N0"));
    EXPECT_TRUE(std::filesystem::exists(cache.host + "/N1"));
    // Touching moves a name to the end of the list.
    CachePathForRead(ZTString("N1"), true);
    // The list now runs from N2 to N40, then N1. N41 makes 41 entries, so the trim takes N2 and
    // leaves N1.
    NewCachePath(ZTString("N41"));
    TrimCache();
    EXPECT_TRUE(std::filesystem::exists(cache.host + "/N1"));
    EXPECT_FALSE(std::filesystem::exists(cache.host + "/N2"));
    EXPECT_EQ(RemoveCachedFile(ZTString("N1")), 1);
    EXPECT_FALSE(std::filesystem::exists(cache.host + "/N1"));
    EXPECT_EQ(CachePathForRead(ZTString("..\\victim"), true).GetLength(), 0);
}

TEST_F(ChunkStoreTest, ASecondPathNamesTheContainerToReadAndTheTargetGetsTheCopy) {
    const DBFile original = FileInRoot("original.quil"), copy = FileInRoot("copy.quil");
    int32_t row = 0;
    {
        ZTDB db;
        db.Open(kDBKindChunk, original.path, 0);
        row = AddValue(db, kTable, kColumn, Pattern(4000, 4));
        ASSERT_TRUE(db.Close());
    }
    const std::string bytes = ReadHostFile(original.host);
    {
        ZTDB db;
        // This comes before Open: it names the container to read, while the path given to Open is
        // where the save goes.
        db.SetVFSName(original.path);
        db.Open(kDBKindChunk, copy.path, 0);
        AddValue(db, kTable, kColumn, Pattern(10, 5));
        ASSERT_TRUE(db.Close());
    }
    EXPECT_EQ(ReadHostFile(original.host), bytes);
    const Walked w = Walk(copy.host);
    ASSERT_EQ(w.verdict, "ok");
    EXPECT_EQ(w.count, 2);
    ZTDB db;
    db.Open(kDBKindChunk, copy.path, 1);
    ZTData back;
    ASSERT_TRUE(ReadValue(db, kTable, kColumn, row, back));
    EXPECT_TRUE(Same(back, Pattern(4000, 4)));
}
