/*
 * Checks how chunk containers are read and saved, using files built byte by byte. DatabaseBytes
 * makes the inner database, Build wraps it in a container with the one deviation a Recipe asks
 * for, and the tests open the result through ZTDBSQLiteChunk or ZTDB. The reading tests expect a
 * value, an empty value or no opening at all. The saving tests open with 0 and close, then compare
 * the file and its folder with what was there before, also after killed saves and under a file
 * size limit.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/db/tests/ChunkTestKit.h"
#include "testkit/ChildProcess.h"
#include "testkit/FileSizeLimit.h"

using namespace dbtest;

// A save of the document at args[0] killed once its side file holds a part of a container.
QV_CHILD_MAIN(killed_container_save) {
    Zantor::ZTTemporaryFilePath save(Zantor::ZTString(std::u16string_view(w32c::ToWindowsPath(args.at(0)))));
    WriteHostFile(w32c::ToUnixPath(save.GetWritePath().GetView(), true), "QVFCHUNK a killed save's part");
    // SIGKILL cannot be caught, so no destructor runs and the side file stays on the disk. The
    // return is reached only if the signal could not be raised.
    raise(SIGKILL);
    return 1;
}

namespace {

const std::string kId = "extrnlid0123456789ABCDEF0123456789ABCDEF";
const std::string kOtherId = "extrnlidFEDCBA9876543210FEDCBA9876543210";
const std::string kValue = "the value kept beside the database";
// The 24-byte file header plus the head chunk: 8 bytes of tag, 8 of length and 40 of content, so
// 24 + 16 + 40 = 80. DatabaseBytes writes the same number into ExternalChunk, so the two must
// change together.
constexpr int64_t kValueChunkOffset = 80;

// What a hand-made container is made of; each case changes one thing.
struct Recipe {
    std::string signature = "QVFCHUNK";
    int64_t firstChunk = 24;
    std::string headTag = "CHNKHead";
    int64_t headLength = 40;
    int64_t version = 256;
    int64_t idLength = 16;
    std::string chunkId = kId;
    int64_t valueLength = -1;       // -1: the value's own length
    int64_t databaseOffset = -1;    // -1: where the database chunk is
    int64_t cutTo = -1;             // -1: the whole file
};

// The Offscreen row holds only the id, as a BLOB; the value itself is in the container, where
// ExternalChunk places that id at offset 80. As the first row of its table it gets _ZT_ID 1, which
// the tests read back.
std::string DatabaseBytes() {
    const DBFile db = FileInRoot("inner.sqlite");
    testkit::Sqlite3(db.host, "CREATE TABLE Offscreen(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, BlockData BLOB);\n"
                              "CREATE TABLE ExternalTableAndColumnName(TableName TEXT, ColumnName TEXT);\n"
                              "INSERT INTO ExternalTableAndColumnName VALUES('Offscreen','BlockData');\n"
                              "CREATE TABLE ExternalChunk(ExternalID BLOB, Offset INTEGER);\n"
                              "INSERT INTO Offscreen(BlockData) VALUES(CAST('" + kId + "' AS BLOB));\n"
                              "INSERT INTO ExternalChunk VALUES('" + kId + "', 80);\n");
    return ReadHostFile(db.host);
}

std::string Build(const Recipe& r, const std::string& database) {
    std::string value = ValuePayload(r.chunkId, kValue);
    // Any length but -1 is written as given, negative ones too. The payload is first made for an
    // empty value, its last 8 bytes, the length, are cut off, and the wanted length and the real
    // text follow.
    if (r.valueLength >= 0 || r.valueLength < -1) {
        value = ValuePayload(r.chunkId, "");
        value.resize(value.size() - 8);
        Put64(value, r.valueLength);
        value += kValue;
    }
    // With the 40-byte id and the 34-byte value the payload is 8 + 40 + 8 + 34 = 90 bytes, so the
    // database chunk starts at 80 + 16 + 90 = 186.
    const int64_t databaseChunk = kValueChunkOffset + 16 + int64_t(value.size());
    std::string head;
    Put64(head, r.version);
    Put64(head, r.databaseOffset == -1 ? databaseChunk : r.databaseOffset);
    Put64(head, r.idLength);
    head += std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10", 16);
    std::string out = r.signature;
    // Holds the place of the total size, which is known only once the last chunk is appended.
    Put64(out, 0);
    Put64(out, r.firstChunk);
    out += r.headTag;
    Put64(out, r.headLength);
    out += head;
    PutChunk(out, "CHNKExta", value);
    PutChunk(out, "CHNKSQLi", database);
    PutChunk(out, "CHNKFoot", "");
    std::string total;
    Put64(total, int64_t(out.size()));
    out.replace(8, 8, total);
    // Cutting comes after the total is filled in, so a cut file still states its full size.
    if (r.cutTo >= 0) out.resize(size_t(r.cutTo));
    return out;
}

// Empty means that the document opens and the read succeeds but yields no bytes; NotOpened means
// that no connection comes about.
enum class Outcome { Value, Empty, NotOpened };

struct Case {
    const char* name;
    std::function<void(Recipe&)> change;
    Outcome outcome;
};

class ChunkContainerTest : public ChunkTest {};

} // namespace

TEST_F(ChunkContainerTest, TheReaderFollowsItsRulesOnHandMadeContainers) {
    const std::string database = DatabaseBytes();
    // The same sum as in Build, with 56 for the id length, the 40-byte id and the value length. It
    // is needed here to cut the file 100 bytes into the database.
    const int64_t databaseChunk = kValueChunkOffset + 16 + 56 + int64_t(kValue.size());
    // The versions expected to open, 0x100, 0x1FF and 0x10100, all have 1 in bits 8 to 15, while
    // 0x200 has 2 there. A cut to 31 bytes leaves 7 of the head tag's 8. A value length of 35 for
    // 34 bytes would run into the next chunk's tag, and 2^40 would become 0 if it were narrowed to
    // 32 bits.
    const std::vector<Case> cases{
        {"as written", [](Recipe&) {}, Outcome::Value},
        {"version 0x1FF", [](Recipe& r) { r.version = 0x1FF; }, Outcome::Value},
        {"version 0x200", [](Recipe& r) { r.version = 0x200; }, Outcome::NotOpened},
        {"version 0x10100", [](Recipe& r) { r.version = 0x10100; }, Outcome::Value},
        {"signature", [](Recipe& r) { r.signature = "QVFCHUNX"; }, Outcome::NotOpened},
        {"head tag", [](Recipe& r) { r.headTag = "CHNKHEAD"; }, Outcome::NotOpened},
        {"head length 39", [](Recipe& r) { r.headLength = 39; }, Outcome::NotOpened},
        {"file id length 15", [](Recipe& r) { r.idLength = 15; }, Outcome::NotOpened},
        {"first chunk at 0", [](Recipe& r) { r.firstChunk = 0; }, Outcome::NotOpened},
        {"first chunk past the end", [](Recipe& r) { r.firstChunk = 1 << 30; }, Outcome::NotOpened},
        {"first chunk negative", [](Recipe& r) { r.firstChunk = -8; }, Outcome::NotOpened},
        {"31 bytes", [](Recipe& r) { r.cutTo = 31; }, Outcome::NotOpened},
        {"cut inside the database", [&](Recipe& r) { r.cutTo = databaseChunk + 16 + 100; }, Outcome::NotOpened},
        {"database offset past the end", [](Recipe& r) { r.databaseOffset = int64_t(1) << 40; }, Outcome::NotOpened},
        {"value chunk of another id", [](Recipe& r) { r.chunkId = kOtherId; }, Outcome::Empty},
        {"value longer than its chunk", [](Recipe& r) { r.valueLength = int64_t(kValue.size()) + 1; }, Outcome::Empty},
        {"value of 2^31 - 1 bytes", [](Recipe& r) { r.valueLength = 0x7FFFFFFF; }, Outcome::Empty},
        {"value of 2^40 bytes", [](Recipe& r) { r.valueLength = int64_t(1) << 40; }, Outcome::Empty},
        {"negative value length", [](Recipe& r) { r.valueLength = -5; }, Outcome::Empty},
    };
    const DBFile file = FileInRoot("hand.quil");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recipe for each case, so that no change carries over to the next.
        Recipe recipe;
        c.change(recipe);
        WriteHostFile(file.host, Build(recipe, database));
        {
            ZTDBSQLiteChunk source;
            try {
                source.Open(file.path, 1);
            } catch (const ZTFileException& e) {
                // A damaged container must be turned down without an exception, so a throw fails
                // the case, but the remaining cases still run.
                ADD_FAILURE() << "open threw " << e.GetCode();
            }
            EXPECT_EQ(source.IsOpened(), c.outcome != Outcome::NotOpened);
            EXPECT_EQ(source.GetConnection() != nullptr, c.outcome != Outcome::NotOpened);
        }
        if (c.outcome == Outcome::NotOpened) continue;
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 1);
        ZTData back;
        ASSERT_TRUE(ReadValue(db, "Offscreen", "BlockData", 1, back));
        const std::string got(reinterpret_cast<const char*>(back.GetBytes()), size_t(back.GetSize()));
        EXPECT_EQ(got, c.outcome == Outcome::Value ? kValue : std::string());
    }
}

TEST_F(ChunkContainerTest, ADatabaseOffsetAtAnotherTagNeverOpensNorReplacesTheDocument) {
    Recipe recipe;
    // Offset 80 lies inside the file and starts a well-formed chunk, but its tag is CHNKExta and
    // not CHNKSQLi, so only a look at the tag can tell.
    recipe.databaseOffset = kValueChunkOffset;
    const DBFile file = FileInRoot("nodb.quil");
    const std::string bytes = Build(recipe, DatabaseBytes());
    WriteHostFile(file.host, bytes);
    {
        ZTDBSQLiteChunk source;
        int code = 0;
        try {
            source.Open(file.path, 1);
        } catch (const ZTFileException& e) {
            code = e.GetCode();
        }
        EXPECT_EQ(code, 103);
    }
    {
        ZTDBSQLiteChunk source;
        // Opening with 0 is expected to leave the source closed without a throw, where opening
        // with 1 throws 103.
        source.Open(file.path, 0);
        EXPECT_FALSE(source.IsOpened());
    }
    // Whichever of these steps throws, the document must come out unchanged; the comparison below
    // would show an empty database saved over it.
    EXPECT_ANY_THROW({
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 0);
        ZTDBTable t;
        db.OpenTable(t, ZTString("Offscreen"));
        db.Close();
    });
    EXPECT_EQ(ReadHostFile(file.host), bytes);
}

TEST_F(ChunkContainerTest, ValueChunksOfAnotherIdLengthAreCarriedOver) {
    // A value chunk with a 20-byte id before the one the index knows.
    std::string odd;
    // The payload is 8 + 20 + 8 + 5 = 41 bytes and its chunk 57, so the database chunk moves from
    // 186 to 243.
    Put64(odd, 20);
    odd += "short-id-of-20-bytes";
    Put64(odd, 5);
    odd += "kept!";
    std::string bytes = Build(Recipe(), DatabaseBytes());
    std::string chunk;
    PutChunk(chunk, "CHNKExta", odd);
    bytes.insert(size_t(kValueChunkOffset), chunk);
    // Everything after the insertion moved: the database offset and the index's value offset follow.
    std::string head;
    const int64_t databaseChunk = kValueChunkOffset + int64_t(chunk.size()) + 16 + 56 + int64_t(kValue.size());
    Put64(head, databaseChunk);
    // The head chunk starts at 24, its content 16 bytes later, and the database offset follows the
    // 8-byte version: byte 48.
    bytes.replace(24 + 16 + 8, 8, head);
    std::string total;
    Put64(total, int64_t(bytes.size()));
    bytes.replace(8, 8, total);
    const DBFile file = FileInRoot("oddid.quil");
    WriteHostFile(file.host, bytes);
    {
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 0);
        ZTDBTable t;
        db.OpenTable(t, ZTString("Offscreen"));
        ASSERT_TRUE(db.Close());
    }
    const std::string saved = ReadHostFile(file.host);
    std::string carried = "short-id-of-20-bytes";
    // The search covers the id, the length and the text in one piece, so finding the id alone
    // would not pass.
    Put64(carried, 5);
    carried += "kept!";
    EXPECT_NE(saved.find(carried), std::string::npos);
}

TEST_F(ChunkContainerTest, AWrittenContainerKeepsTheValuesOfAHandMadeOne) {
    const DBFile file = FileInRoot("copied.quil");
    WriteHostFile(file.host, Build(Recipe(), DatabaseBytes()));
    {
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 0);
        ASSERT_TRUE(db.Close());
    }
    const Walked w = Walk(file.host);
    ASSERT_EQ(w.verdict, "ok");
    ASSERT_EQ(w.ids, std::vector<std::string>{kId});
    // These are the sixteen bytes Build writes as the file id, so a save has to give the file
    // another one.
    EXPECT_NE(w.fileId, "0102030405060708090A0B0C0D0E0F10");
    ZTDB db;
    // The saved container is opened under the other kind here, and the value must come back all
    // the same.
    db.Open(kDBKindSQLite, file.path, 1);
    ZTData back;
    ASSERT_TRUE(ReadValue(db, "Offscreen", "BlockData", 1, back));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.GetBytes()), size_t(back.GetSize())), kValue);
}

TEST_F(ChunkContainerTest, ASaveRemovesTheSideFilesKilledSavesLeftAndNoFileOfTheUsers) {
    const DBFile file = FileInRoot("left.quil");
    const std::string container = Build(Recipe(), DatabaseBytes());
    WriteHostFile(file.host, container);
    const std::string folder = file.host.substr(0, file.host.rfind('/') + 1);
    const auto names = [&] {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename().string());
        return out;
    };
    // Taken after Build, so whatever DatabaseBytes left in this folder counts as present from the
    // start.
    const std::set<std::string> before = names();
    // Two saves killed once their side files held a part of the container.
    for (int killed = 0; killed < 2; ++killed) {
        testkit::ChildProcess save("killed_container_save", {file.host});
        save.Wait();
    }
    // Without this check the test would also pass if the children had left nothing to remove.
    ASSERT_GT(names().size(), before.size()) << "the killed saves left nothing";
    // Files of the user's that only look like side files: no save of ours made them.
    const std::vector<std::string> users{"left.quil.5.saving", "left.quil.a.saving", "left_5", "left.quil.saving",
                                         "other.quil.5.saving"};
    for (const std::string& name : users) WriteHostFile(folder + name, container.substr(0, 200));
    {
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 0);
        ASSERT_TRUE(db.Close());
    }
    std::set<std::string> expected = before;
    expected.insert(users.begin(), users.end());
    // Comparing whole sets catches both errors at once: a leftover that stayed and a user's file
    // that went.
    EXPECT_EQ(names(), expected) << "a killed save's side file stayed, or a file of the user's went";
    for (const std::string& name : users) EXPECT_EQ(ReadHostFile(folder + name), container.substr(0, 200)) << name;
    EXPECT_EQ(Walk(file.host).verdict, "ok");
}

// A disk that fills up while the container is written: the save answers failure and the document on the
// disk stays byte for byte as it was.
TEST_F(ChunkContainerTest, ASaveCutShortByAFullDiskFailsAndKeepsTheDocument) {
    const DBFile file = FileInRoot("full.quil");
    const std::string container = Build(Recipe(), DatabaseBytes());
    WriteHostFile(file.host, container);
    const auto save = [&] {
        ZTDB db;
        db.Open(kDBKindChunk, file.path, 0);
        return db.Close() ? 1 : 0;
    };
    // The first save runs under a generous limit. It shows that saving works at all, so the
    // failures below come from the limit, and it gives the size that a finished container has.
    ASSERT_EQ(testkit::RunWithFileSizeLimit(1 << 30, save), 1);
    const std::string saved = ReadHostFile(file.host);
    // Keeps the subtraction below from wrapping around.
    ASSERT_GT(saved.size(), 16u);
    // Build ends a container with an empty foot chunk, 8 bytes of tag and 8 of length. In that
    // layout, being short by 1, 5 or 8 bytes loses only part or all of that last length, the
    // failure easiest to overlook.
    for (const uint64_t shortBy : {1u, 5u, 8u}) {
        SCOPED_TRACE(shortBy);
        EXPECT_EQ(testkit::RunWithFileSizeLimit(saved.size() - shortBy, save), 0);
        EXPECT_EQ(ReadHostFile(file.host), saved);
    }
}
