#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>

#include "framework/db/tests/ChunkTestKit.h"
#include "testkit/ChildProcess.h"

using namespace dbtest;

namespace {

// The value a save numbered n writes: its size and bytes follow from n alone.
ZTData ValueOfSave(int64_t n) { return Pattern(65536 + int32_t((n * 7919) % 200000), uint32_t(n)); }

int64_t LastSave(ZTDB& db) {
    ZTDBTable t;
    if (!db.OpenExistingTable(t, ZTString("Saves"))) return 0;
    ZTDBTableRow row;
    if (!t.FindFirstRow(row)) return 0;
    int64_t n = 0;
    row.GetValue(ZTString("N"), &n);
    row.ReadValues();
    return n;
}

// Saves the document at args[0] again and again: each save adds the value of its number, drops the
// oldest beyond four and records its number; each completed close is reported as "saved <n>".
QV_CHILD_MAIN(chunk_saver) {
    RegisterDatabaseSources();
    SetUpTemporaryRoot(ZTString("QVChunkCrash"));
    const ZTString path = Wide(args.at(0));
    for (;;) {
        ZTDB db;
        db.Open(kDBKindChunk, path, 0);
        const int64_t n = LastSave(db) + 1;
        ZTDBTable values;
        db.OpenTable(values, ZTString("Offscreen"));
        ZTDBTableRow row;
        values.AddRow(row);
        const ZTData value = ValueOfSave(n);
        row.SetValue(ZTString("BlockData"), ZTDBVariant(value));
        row.SetValue(ZTString("Save"), ZTDBVariant(n));
        row.WriteValues();
        std::vector<int64_t> ids;
        values.GetRowIds(ids);
        for (size_t i = 0; i + 4 < ids.size(); ++i) values.DeleteRowById(ids[i]);
        ZTDBTable saves;
        db.OpenTable(saves, ZTString("Saves"));
        ZTDBTableRow last;
        if (!saves.FindFirstRow(last)) saves.AddRow(last);
        last.SetValue(ZTString("N"), ZTDBVariant(n));
        last.WriteValues();
        if (!db.Close()) return 3;
        testkit::ChildSend("saved " + std::to_string(n));
    }
}

class ChunkCrashTest : public ChunkTest {};

// What a reader finds after a crash: every value whole, and the last save number.
int64_t CheckDocument(const DBFile& file) {
    const Walked w = Walk(file.host);
    EXPECT_EQ(w.verdict, "ok");
    if (w.verdict != "ok") return -1;
    EXPECT_EQ(testkit::Sqlite3(w.databaseHost, "PRAGMA integrity_check;\n"), "ok\n");
    ZTDB db;
    db.Open(kDBKindChunk, file.path, 1);
    ZTDBTable values;
    EXPECT_TRUE(db.OpenExistingTable(values, ZTString("Offscreen")));
    std::vector<int64_t> ids;
    values.GetRowIds(ids);
    EXPECT_FALSE(ids.empty());
    for (int64_t id : ids) {
        ZTDBTableRow row;
        values.AttachRow(row, id);
        int64_t save = 0;
        ZTData value;
        row.GetValue(ZTString("Save"), &save);
        row.GetValue(ZTString("BlockData"), &value);
        EXPECT_TRUE(row.ReadValues());
        EXPECT_TRUE(Same(value, ValueOfSave(save))) << "value of save " << save;
    }
    return LastSave(db);
}

} // namespace

TEST_F(ChunkCrashTest, AKilledSaverLeavesTheLastSavedDocumentOrANewerWholeOne) {
    const DBFile file = FileInRoot("crash.quil");
    std::mt19937 random(20261217);
    int64_t reported = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        {
            testkit::ChildProcess child("chunk_saver", {Narrow(file.path)});
            const int saves = 1 + int(random() % 3);
            for (int i = 0; i < saves; ++i) {
                std::string line;
                ASSERT_TRUE(child.Receive(line, 30000)) << "the saver stopped answering";
                ASSERT_EQ(line.rfind("saved ", 0), 0u) << line;
                const int64_t n = std::stoll(line.substr(6));
                EXPECT_EQ(n, reported + 1) << "the next save after a crash starts from the document on disk";
                reported = n;
            }
            // A random moment of the next save: the child keeps saving while this thread spins.
            for (uint32_t spin = random() % 20000; spin > 0; --spin) std::this_thread::yield();
            child.Kill();
            EXPECT_EQ(child.Wait(), 128 + 9);
            std::string more;
            while (child.Receive(more, 1000)) reported = std::stoll(more.substr(6));
        }
        const int64_t onDisk = CheckDocument(file);
        EXPECT_GE(onDisk, reported);
        EXPECT_LE(onDisk, reported + 1);
        reported = onDisk;
    }
    // After the last crash the next save still works.
    ZTDB db;
    db.Open(kDBKindChunk, file.path, 0);
    AddValue(db, "Offscreen", "BlockData", Pattern(10, 1));
    EXPECT_TRUE(db.Close());
    EXPECT_EQ(Walk(file.host).verdict, "ok");
}
