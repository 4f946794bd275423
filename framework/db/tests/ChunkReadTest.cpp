/*
 * Compares SQL run directly on the database inside a container with the same SQL on a plain
 * database file, and checks the file system and registration that make this work. The fixture
 * writes a container with the writable chunk source; the tests then read it through ZTDB or
 * through a ZTDBSQLiteChunkRead of their own. Walk gives a verdict on the container, the ids of
 * its chunks and the path of the plain file. Registration is global state, so the last test
 * releases it only after its own database work.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "framework/db/tests/ChunkTestKit.h"

using namespace dbtest;

namespace {

// Every row of a query on a raw connection, one line per row.
std::vector<std::string> Rows(sqlite3* db, const char* sql) {
    // Columns are joined by "|" and an SQL NULL becomes the text NULL. A failed prepare or step
    // marks the test as failed but still returns the rows gathered so far.
    std::vector<std::string> rows;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
        return rows;
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        std::string line;
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
            const auto* text = sqlite3_column_text(s, i);
            line += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        rows.push_back(line);
    }
    if (rc != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(db);
    sqlite3_finalize(s);
    return rows;
}

class ChunkReadTest : public ChunkTest {
protected:
    // A document with external values and a table of 20,000 rows of text in no order.
    void MakeDocument(const DBFile& file) {
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 0);
        AddValue(db, "Offscreen", "BlockData", Pattern(5000, 1));
        db.GetSource()->Execute(ZTString("CREATE TABLE Plain(A INTEGER, B TEXT);"), nullptr);
        // 7919 and 20011 share no factor, so A differs in each of the 20,000 rows: i = 1, 2, 3
        // give 7919, 15838, 3746. B is 48 random hex digits, so the expected rows cannot be
        // constants and have to come from the same document.
        db.GetSource()->Execute(ZTString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                         "INSERT INTO Plain SELECT (i * 7919) % 20011, hex(randomblob(24)) FROM n;"),
                                nullptr);
        db.GetSource()->Execute(ZTString("PRAGMA user_version = 7;"), nullptr);
        ASSERT_TRUE(db.Close());
    }
};

} // namespace

TEST_F(ChunkReadTest, QueriesInPlaceGiveTheRowsOfThePlainFileTemporaryStorageIncluded) {
    const DBFile file = FileInRoot("read.quil");
    MakeDocument(file);
    const Walked w = Walk(file.host);
    ASSERT_EQ(w.verdict, "ok");
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open_v2(w.databaseHost.c_str(), &plain, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);

    ZTDB db;
    db.Open(kDBKindChunkRead, file.path, 1);
    auto* source = dynamic_cast<ZTDBSQLiteChunkRead*>(db.GetSource());
    ASSERT_NE(source, nullptr);
    sqlite3* inPlace = source->GetConnection();
    ASSERT_NE(inPlace, nullptr);
    // A small cache makes the sorter and DISTINCT spill into temporary files.
    for (sqlite3* c : {inPlace, plain}) sqlite3_exec(c, "PRAGMA cache_size = 2;", nullptr, nullptr, nullptr);
    for (const char* sql : {"SELECT A, B FROM Plain ORDER BY B;", "SELECT DISTINCT A FROM Plain ORDER BY A DESC;",
                            "SELECT A % 97, count(*), max(B) FROM Plain GROUP BY A % 97 ORDER BY max(B);",
                            "PRAGMA user_version;", "PRAGMA page_count;", "PRAGMA integrity_check;"}) {
        // Rows are compared in order, so each SELECT sorts by a key that is unique in its result,
        // up to a chance repeat of the random B.
        const auto expected = Rows(plain, sql);
        EXPECT_EQ(Rows(inPlace, sql), expected) << sql;
        // Two empty results would compare equal, so the expected side has to hold rows.
        EXPECT_FALSE(expected.empty()) << sql;
    }
    sqlite3_close(plain);
    EXPECT_EQ(Rows(inPlace, "PRAGMA user_version;"), std::vector<std::string>{"7"});

    // The read side knows nothing of external values: the column holds the id.
    ZTData back;
    // Row 1 is the single value MakeDocument added. Its 5000 bytes do not come back here, but the
    // 40 that name its chunk.
    ASSERT_TRUE(ReadValue(db, "Offscreen", "BlockData", 1, back));
    ASSERT_EQ(back.GetSize(), 40);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.GetBytes()), 8), "extrnlid");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.GetBytes()), 40), w.ids.at(0));
    EXPECT_TRUE(db.Close());
}

TEST_F(ChunkReadTest, EachSourceRegistersAFileSystemOfItsOwnUntilItCloses) {
    const DBFile a = FileInRoot("a.quil"), b = FileInRoot("b.quil");
    for (const DBFile* f : {&a, &b}) {
        ZTDB db;
        db.Open(kDBKindChunk, f->path, 0);
        db.GetSource()->Execute(ZTString(f == &a ? "CREATE TABLE OnlyInA(X);" : "CREATE TABLE OnlyInB(X);"), nullptr);
        ASSERT_TRUE(db.Close());
    }
    // Both are open at once, so their names in SQLite's list of file systems have to differ.
    ZTDBSQLiteChunkRead first, second;
    first.Open(a.path, 1);
    second.Open(b.path, 1);
    const ZTString firstName = first.GetName(), secondName = second.GetName();
    EXPECT_EQ(firstName.GetLength(), 8);
    EXPECT_FALSE(ZTString::IsEqual(firstName, secondName));
    EXPECT_NE(sqlite3_vfs_find(first.GetNameText()), nullptr);
    EXPECT_TRUE(first.TableExists(ZTString("OnlyInA")));
    EXPECT_FALSE(first.TableExists(ZTString("OnlyInB")));
    EXPECT_TRUE(second.TableExists(ZTString("OnlyInB")));
    const std::string name = first.GetNameText();
    EXPECT_EQ(first.Close(), 0);
    EXPECT_EQ(sqlite3_vfs_find(name.c_str()), nullptr);
    EXPECT_TRUE(second.TableExists(ZTString("OnlyInB")));
}

TEST_F(ChunkReadTest, TheFileSystemAnswersForTheContainerAloneAndReadsShortAtItsEnd) {
    const DBFile file = FileInRoot("window.quil");
    MakeDocument(file);
    ZTDBSQLiteChunkRead source;
    source.Open(file.path, 1);
    int32_t exists = -1;
    // The return value says that the call worked; the answer itself comes in exists. Reporting no
    // journal keeps SQLite from trying to roll one back beside the container.
    ASSERT_EQ(source.Access(Wide(Narrow(file.path) + "-journal"), 0, exists), 1);
    EXPECT_EQ(exists, 0);
    // The test made no file at this path, so the answer cannot come from looking it up on disk.
    ASSERT_EQ(source.Access(ZTString("C:\\Some\\Document.QUIL"), 0, exists), 1);
    EXPECT_EQ(exists, 1);
    ZTString full;
    ASSERT_EQ(source.FullPathname(ZTString("x\\y"), full), 1);
    EXPECT_EQ(Narrow(full), "x\\y");

    // The container cut 100 bytes into its foot's place: the last page reads short, the rest as zeros.
    const std::string bytes = ReadHostFile(file.host);
    const DBFile cut = FileInRoot("cut.quil");
    // The 16 bytes at the end go first, then the 100 bytes of the database before them, while the
    // header stays as it was.
    WriteHostFile(cut.host, bytes.substr(0, bytes.size() - 16 - 100));
    ZTDBSQLiteChunkRead reader;
    reader.Open(cut.path, 1);
    void* handle = nullptr;
    int32_t flags = 0;
    // The cast picks the file system's Open, which hands out a handle, over the source's Open with
    // a path and a mode.
    ASSERT_EQ(static_cast<ZTSQLiteVFS&>(reader).Open(handle, cut.path, 0, flags), 1);
    EXPECT_EQ(flags, 1);
    int64_t size = 0;
    ASSERT_EQ(reader.FileSize(handle, size), 1);
    std::vector<uint8_t> page(4096, 0xEE);
    int32_t got = -1;
    // FileSize still counts the missing 100 bytes, so this read starts a whole page before the old
    // end and gets 3996 bytes. A short read counts as success, with got telling how much came from
    // the file.
    ASSERT_EQ(reader.Read(handle, page.data(), got, 4096, size - 4096), 1);
    EXPECT_EQ(got, 4096 - 100);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(page.data()) + got, 100), std::string(100, '\0'));
    // Offsets on the handle count from the start of the database, so GetWindowStart is added to
    // find the same bytes in the container.
    EXPECT_EQ(std::memcmp(page.data(), bytes.data() + reader.GetWindowStart() + size - 4096, size_t(got)), 0);
    EXPECT_EQ(reader.Read(handle, page.data(), got, 16, size), 0) << "at the file's end";
    // The offset plus 16 does not fit int64_t; the read has to be refused, not wrap round to a
    // valid position.
    EXPECT_EQ(reader.Read(handle, page.data(), got, 16, INT64_MAX - 3), 0);
    EXPECT_EQ(reader.Close(handle), 1);
}

TEST_F(ChunkReadTest, OnlyValidContainersOpenAndOnlyForReading) {
    const DBFile file = FileInRoot("rules.quil");
    MakeDocument(file);
    {
        ZTDBSQLiteChunkRead source;
        // A writable open is declined without an exception: no connection is made and no name is
        // given.
        source.Open(file.path, 0);
        EXPECT_EQ(source.GetConnection(), nullptr);
        EXPECT_EQ(source.GetName().GetLength(), 0);
    }
    std::string bytes = ReadHostFile(file.host);
    // The header's database offset moved onto the head chunk: an empty database.
    const DBFile moved = FileInRoot("moved.quil");
    std::string changed = bytes;
    std::string offset;
    Put64(offset, 24);
    // Bytes 48 to 55 of the header hold the offset. With 24 there the window has length 0, and the
    // container still opens, as a database without tables.
    changed.replace(48, 8, offset);
    WriteHostFile(moved.host, changed);
    {
        ZTDBSQLiteChunkRead source;
        source.Open(moved.path, 1);
        ASSERT_NE(source.GetConnection(), nullptr);
        EXPECT_FALSE(source.TableExists(ZTString("Plain")));
        EXPECT_EQ(source.GetWindowLength(), 0);
    }
    const DBFile broken = FileInRoot("broken.quil");
    changed = bytes;
    changed[0] = 'X';
    WriteHostFile(broken.host, changed);
    const DBFile missing = FileInRoot("missing.quil");
    for (const DBFile* f : {&broken, &missing}) {
        ZTDBSQLiteChunkRead source;
        int code = 0;
        try {
            source.Open(f->path, 1);
        } catch (const ZTFileException& e) {
            code = e.GetCode();
        }
        EXPECT_NE(code, 0);
        EXPECT_EQ(source.GetConnection(), nullptr);
    }
}

TEST_F(ChunkReadTest, StartUpRegistrationDetectsInOrderAndARepeatChangesNothing) {
    const DBFile container = FileInRoot("detect.quil"), plain = FileInRoot("detect.sqlite"), text = FileInRoot("t.txt");
    MakeDocument(container);
    testkit::Sqlite3(plain.host, "CREATE TABLE T(X);\n");
    WriteHostFile(text.host, "neither");
    EXPECT_EQ(DetectDBKind(container.path), kDBKindChunk);
    EXPECT_EQ(DetectDBKind(plain.path), kDBKindSQLite);
    EXPECT_EQ(DetectDBKind(text.path), 0u);
    {
        ZTDB db;
        // The content decides over the kind asked for: a container opened as kDBKindSQLite still
        // gets the chunk source.
        db.Open(kDBKindSQLite, container.path, 1);
        EXPECT_NE(dynamic_cast<ZTDBSQLiteChunk*>(db.GetSource()), nullptr);
    }
    std::unique_ptr<ZTDBSource> read(CreateDBSource(kDBKindChunkRead));
    EXPECT_NE(dynamic_cast<ZTDBSQLiteChunkRead*>(read.get()), nullptr);

    RegisterDatabaseSources();
    EXPECT_FALSE(RegisterDBSourceKind(kDBKindChunk, CreateSQLiteSource, nullptr)) << "the first entry stays";
    EXPECT_EQ(DetectDBKind(container.path), kDBKindChunk);
    const DBFile fresh = FileInRoot("fresh.quil");
    {
        ZTDB db;
        db.Open(kDBKindChunk, fresh.path, 0);
        ASSERT_TRUE(db.Close());
    }
    const Walked w = Walk(fresh.host);
    ASSERT_EQ(w.verdict, "ok");
    // A new document lists the registered columns in this table, and each pair appears once
    // although registration was repeated.
    EXPECT_EQ(testkit::Sqlite3(w.databaseHost, "SELECT TableName || '.' || ColumnName FROM ExternalTableAndColumnName;\n"),
              "Offscreen.BlockData\nVectorObjectList.VectorData\nCanvas3DModelBank.BankData\n"
              "Canvas3DModelLoader.ModelData\nTrack.TrackActionMixer\nCanvasItemBinary.ItemBinaryData\n"
              "Manager3DVk.SceneData\nModelData3D.Layer3DModelData\n");

    // From here on, creating a source throws with code 1 even for a kind that worked before, and
    // registering a column returns 0.
    ReleaseDatabaseRegistries();
    int code = -1;
    try {
        CreateDBSource(kDBKindSQLite);
    } catch (const ZTException& e) {
        code = e.GetCode();
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(RegisterExternalChunkColumn(ZTString("A"), ZTString("B")), 0);
    InitDBSourceRegistry();
    DestroyDBSourceRegistry();
}
