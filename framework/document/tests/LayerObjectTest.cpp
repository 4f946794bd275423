// Layer objects as rows of "LayerObject": their chain, what an unchanged object rewrites, copies, damaged
// chains and stored texts that are no UUIDs, checked with the sqlite3 tool.
#include <gtest/gtest.h>

#include "framework/db/ZTDBTable.h"
#include "framework/document/canvas/ZTLayerObject.h"
#include "framework/document/tests/ProjectTestKit.h"

using namespace projecttest;
using testkit::Sqlite3;

namespace {

// Holds a layer to own the objects and one database file per test. SaveThree fills both the file
// and the objects list; the tests then edit the file through Ask and compare what Open reads with
// that list.
class LayerObjectTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // The scheme is declared before any object is created; SaveThree later writes these
        // schemes to the file, where the scheme queries find them.
        ZTLayerObject::DeclareScheme(*project.schemes);
        canvas = NewCanvas(project, 100, 80);
        layer = AddRaster(canvas, canvas->GetLayerManager()->GetRoot(), "L");
    }
    void TearDown() override {
        // Released in reverse order of SetUp, the layer before its canvas and both before the base
        // fixture is torn down.
        layer.reset();
        canvas.reset();
        ProjectTest::TearDown();
    }
    std::string Ask(const std::string& sql) { return Sqlite3(file.host, sql); }
    std::string Text(const std::optional<ZTUuid>& uuid) {
        // An absent UUID becomes a dash, so two absent ones compare equal and an absent one
        // differs from any present one.
        if (!uuid) return "-";
        ZTString t;
        uuid->ToString(t);
        return dbtest::Narrow(t);
    }
    // Three objects A, B, C saved as the layer's chain; answers the first MainId.
    uint32_t SaveThree() {
        for (const char* name : {"A", "B", "C"}) {
            auto object = ZTLayerObject::Create(layer, nullptr, false);
            object->SetName(S(name));
            objects.push_back(object);
        }
        // A keeps its defaults while B and C each change two different properties, so a value
        // written to the wrong row or column shows up.
        objects[1]->SetLock(1);
        objects[1]->SetBankItemUuid(ZTUuid());
        objects[2]->SetVisibility(0);
        objects[2]->SetSelect(1);
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        const uint32_t first = SaveLayerObjectChain(db, objects, false);
        project.schemes->WriteSchemes(db, false);
        // An ASSERT cannot be used here, because it returns without a value and this function has
        // to return the id.
        EXPECT_TRUE(db.Close());
        return first;
    }
    std::vector<std::shared_ptr<ZTLayerObject>> Open(uint32_t first) {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 1);
        // Rows become new objects, separate from those in the objects list, so comparing the two
        // checks the file against memory.
        auto read = OpenLayerObjectChain(db, layer, first);
        db.Close();
        return read;
    }
    std::string Names(const std::vector<std::shared_ptr<ZTLayerObject>>& list) {
        std::string out;
        // Joining the names checks count and order in one comparison, as in "ABC".
        for (const auto& o : list) out += dbtest::Narrow(o->GetName());
        return out;
    }
    // Valid only after SaveThree has filled the list: 0, 1 and 2 stand for A, B and C.
    std::string Id(size_t i) const { return std::to_string(objects[i]->GetMainId()); }

    Project project;
    std::shared_ptr<ZTCanvas> canvas;
    std::shared_ptr<ZTLayer> layer;
    std::vector<std::shared_ptr<ZTLayerObject>> objects;
    DBFile file = FileInRoot("objects.clip");
};

} // namespace

TEST_F(LayerObjectTest, ChainIsWrittenInListOrderAndReadsBack) {
    const uint32_t first = SaveThree();
    EXPECT_EQ(first, objects[0]->GetMainId());
    // Each ObjectNext holds the MainId of the following object: A links to B, B to C, and C has 0,
    // which ends the chain.
    EXPECT_EQ(Ask("SELECT ObjectName, ObjectNext, ObjectLock, ObjectVisibility, ObjectSelect, BankItemUuid IS NULL, "
                  "CanvasId, LayerId FROM LayerObject ORDER BY rowid;\n"),
              "A|" + Id(1) + "|0|1|0|1|" + std::to_string(canvas->GetMainId()) + "|" + std::to_string(layer->GetMainId()) +
                  "\nB|" + Id(2) + "|1|1|0|0|" + std::to_string(canvas->GetMainId()) + "|" +
                  std::to_string(layer->GetMainId()) + "\nC|0|0|0|1|1|" + std::to_string(canvas->GetMainId()) + "|" +
                  std::to_string(layer->GetMainId()) + "\n");
    EXPECT_EQ(Ask("SELECT LabelName, DataType, Flag, OwnerType, LockType, LockSpecified FROM ParamScheme WHERE TableName = "
                  "'LayerObject' ORDER BY rowid;\n"),
              "CanvasId|1|0|2|2|0\nLayerId|1|0|4|2|0\nObjectUuid|3|0|0|0|0\nBankItemUuid|3|0|0|0|0\nObjectName|3|0|0|0|0\n"
              "ObjectLock|1|0|0|0|0\nObjectVisibility|1|0|0|0|0\nObjectSelect|1|0|0|0|0\nObjectNext|1|6|0|4|4\n");
    EXPECT_EQ(Ask("SELECT ElemType FROM ElemScheme WHERE TableName = 'LayerObject';\n"), "8\n");
    const auto read = Open(first);
    // Stops the test on a short chain, since the loop below indexes three entries.
    ASSERT_EQ(Names(read), "ABC");
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Text(read[i]->GetObjectUuid()), Text(objects[i]->GetObjectUuid()));
        EXPECT_EQ(Text(read[i]->GetBankItemUuid()), Text(objects[i]->GetBankItemUuid()));
        EXPECT_EQ(read[i]->GetLock(), objects[i]->GetLock());
        EXPECT_EQ(read[i]->GetVisibility(), objects[i]->GetVisibility());
        EXPECT_EQ(read[i]->GetSelect(), objects[i]->GetSelect());
        // Loading must not count as a change; otherwise a later save would rewrite the whole row
        // of an object nobody touched.
        EXPECT_EQ(read[i]->GetChangeCount(), 0);
    }
    // Objects of another layer are not this layer's.
    auto other = AddRaster(canvas, canvas->GetLayerManager()->GetRoot(), "M");
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 1);
    // The first id is a real row, but its LayerId belongs to the other layer, so the result is
    // empty.
    EXPECT_TRUE(OpenLayerObjectChain(db, other, first).empty());
    EXPECT_TRUE(OpenLayerObjectChain(db, layer, 0).empty());
    EXPECT_TRUE(OpenLayerObjectChain(db, layer, 999).empty());  // a first id that names no row
    db.Close();
}

TEST_F(LayerObjectTest, AnUnchangedObjectRewritesOnlyItsLinkAndFlags) {
    const uint32_t first = SaveThree();
    // Edits the rows behind the objects' backs. If the save rewrote an unchanged object in full,
    // the text 'short' would be replaced by the UUID held in memory.
    Ask("UPDATE LayerObject SET ObjectName = 'cli', ObjectLock = 5, ObjectUuid = 'short' WHERE ObjectName = 'A';\n"
        "UPDATE LayerObject SET BankItemUuid = NULL WHERE ObjectName = 'B';\n");
    auto read = Open(first);
    ASSERT_EQ(read.size(), 3u);
    // A text of the wrong length gives a present, new UUID; a NULL bank item stays absent.
    ASSERT_TRUE(read[0]->GetObjectUuid());
    EXPECT_NE(Text(read[0]->GetObjectUuid()), Text(objects[0]->GetObjectUuid()));
    EXPECT_FALSE(read[1]->GetBankItemUuid());
    read[0]->SetVisibility(0);
    // Setting the name alone is not a change: without NotifyChanged the row keeps 'cli'. The
    // visibility set just above is written all the same.
    read[0]->SetName(S("not written"));
    read[1]->SetName(S("B2"));
    // Marks B as changed, so its new name reaches the file.
    read[1]->NotifyChanged();
    EXPECT_EQ(read[1]->GetChangeCount(), 1);
    EXPECT_GT(layer->GetChangeCount(), 0u);  // the notice reaches the layer
    std::swap(read[1], read[2]);             // the new order: A, C, B
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 0);
    EXPECT_EQ(SaveLayerObjectChain(db, read, false), first);
    ASSERT_TRUE(db.Close());
    // The rows keep their places and only the links follow the new order: A points to C, C to B,
    // and B ends with 0. A keeps its edited name, lock and UUID text, while its visibility becomes
    // 0.
    EXPECT_EQ(Ask("SELECT ObjectName, ObjectLock, ObjectUuid, ObjectVisibility, ObjectNext, BankItemUuid IS NULL FROM "
                  "LayerObject ORDER BY rowid;\n"),
              "cli|5|short|0|" + Id(2) + "|1\nB2|1|" + Text(objects[1]->GetObjectUuid()) + "|1|0|1\nC|0|" +
                  Text(objects[2]->GetObjectUuid()) + "|0|" + Id(1) + "|1\n");
    // Saving a chain that was read updates its rows in place and adds none.
    EXPECT_EQ(Ask("SELECT count(*) FROM LayerObject;\n"), "3\n");
}

TEST_F(LayerObjectTest, DamagedChainsStopAtAnIdAlreadyRead) {
    const uint32_t first = SaveThree();
    // The names column is what can still be read. With C linked back to A, reading gives A, B and
    // C, then meets A again and stops; with B linked to itself it stops after B.
    const struct {
        const char* label;
        std::string sql;
        const char* names;
    } cases[] = {
        {"back to the first", "UPDATE LayerObject SET ObjectNext = " + Id(0) + " WHERE ObjectName = 'C';\n", "ABC"},
        {"onto itself", "UPDATE LayerObject SET ObjectNext = " + Id(1) + " WHERE ObjectName = 'B';\n", "AB"},
        {"a missing row", "UPDATE LayerObject SET ObjectNext = 4242 WHERE ObjectName = 'A';\n", "A"},
        {"NULL", "UPDATE LayerObject SET ObjectNext = NULL WHERE ObjectName = 'A';\n", "A"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        // Restores the intact links A to B to C before applying the damage, so that one case does
        // not carry over into the next.
        Ask("UPDATE LayerObject SET ObjectNext = CASE ObjectName WHEN 'A' THEN " + Id(1) + " WHEN 'B' THEN " + Id(2) +
            " ELSE 0 END;\n" + k.sql);
        EXPECT_EQ(Names(Open(first)), k.names);
    }
}

TEST_F(LayerObjectTest, CopiesAndLocks) {
    auto source = ZTLayerObject::Create(layer, nullptr, false);
    source->SetName(S("S"));
    source->SetBankItemUuid(ZTUuid());
    source->SetLock(1);
    source->SetSelect(1);
    source->SetVisibility(0);
    // The last argument decides the identity of the copy: false gives it a new UUID and MainId,
    // true keeps those of the source. The remaining properties are copied either way.
    auto look = ZTLayerObject::Create(layer, source, false);
    auto same = ZTLayerObject::Create(layer, source, true);
    EXPECT_NE(Text(look->GetObjectUuid()), Text(source->GetObjectUuid()));
    EXPECT_NE(look->GetMainId(), source->GetMainId());
    EXPECT_EQ(Text(same->GetObjectUuid()), Text(source->GetObjectUuid()));
    EXPECT_EQ(same->GetMainId(), source->GetMainId());
    for (const auto& copy : {look, same}) {
        EXPECT_EQ(dbtest::Narrow(copy->GetName()), "S");
        EXPECT_EQ(Text(copy->GetBankItemUuid()), Text(source->GetBankItemUuid()));
        EXPECT_EQ(copy->GetLock(), 1u);
        EXPECT_EQ(copy->GetSelect(), 1u);
        EXPECT_EQ(copy->GetVisibility(), 0u);
    }
    auto target = ZTLayerObject::Create(layer, nullptr, false);
    const std::string ownUuid = Text(target->GetObjectUuid());
    // Copying into an existing object takes over the content but leaves the target its own UUID.
    target->CopyFrom(source);
    EXPECT_EQ(dbtest::Narrow(target->GetName()), "S");
    EXPECT_EQ(Text(target->GetObjectUuid()), ownUuid);
    // Locked by its own flag or by a mark; an unlocked layer is not asked.
    auto plain = ZTLayerObject::Create(layer, nullptr, false);
    EXPECT_EQ(plain->IsLocked(), 0);
    // This object is locked through Lock, while source was locked through SetLock above; IsLocked
    // must answer 1 for both.
    plain->Lock();
    EXPECT_EQ(plain->IsLocked(), 1);
    EXPECT_EQ(source->IsLocked(), 1);
    // Without a file to belong to, an object still comes into being.
    auto loose = ZTLayerObject::Create(nullptr, nullptr, false);
    EXPECT_TRUE(loose->GetObjectUuid());
    // With no layer given, the object has its UUID but no scheme, so callers must expect a null
    // scheme here.
    EXPECT_FALSE(loose->GetScheme());
}
