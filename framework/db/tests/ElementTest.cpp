/*
 * Exercises the element layer over ZTDB: elements that form a tree of owners, the schemes that
 * describe their tables, and the rows they are stored in. TestElement and Kinds supply a small
 * tree of Material, Canvas, Layer and LayerItem; a test saves it, changes the file with the
 * sqlite3 tool as damage or as a later program would, and reads it back with a fresh Kinds.
 * ReadSchemes has to run before ids are drawn or rows are looked up from an existing file, as it
 * brings in the stored counters and the columns unknown to the code. In the saves, removals are
 * flushed first, then elements are written, then the schemes. The later tests compare indexed row
 * lookups with plain searches.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdio>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "framework/db/ZTChunkStoreSelector.h"
#include "framework/db/ZTDBSource.h"
#include "framework/db/ZTElement.h"
#include "framework/db/ZTElementLinkEntry.h"
#include "framework/db/tests/DBTestKit.h"
#include "testkit/StoredValues.h"

using namespace dbtest;

namespace {

// A kind with one column of its own ("Name") and a lock.
class TestElement : public ZTElement {
public:
    // The only way to create an element, since the inherited constructor is private; that also
    // rules out std::make_shared. Without a mainId the scheme hands out the next id, while a given
    // one names an element that is already stored.
    static std::shared_ptr<TestElement> Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                             const std::shared_ptr<ZTElement>& parent, uint32_t mainId = 0) {
        std::shared_ptr<TestElement> e(new TestElement(ZTElementConstruction{scheme, parent, mainId}));
        e->m_self = e;
        return e;
    }
    // The self pointer is weak, because a shared one would keep the element alive for ever. It is
    // set after the constructor has run, so GetSelf answers null during construction.
    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    // The test's own flag wins; otherwise the base class decides.
    int32_t IsLocked() override { return m_locked ? 1 : ZTElement::IsLocked(); }
    void Lock() override { m_locked = true; }

    // GetRow finds the element's row or adds one and tells which through added. The name has to be
    // set before WriteUnknownParameters, since nothing after it writes the row. A failed
    // ASSERT_TRUE leaves only this method, not the calling test.
    void Save(ZTDB& db, bool keep = false) {
        ZTDBTable table;
        db.OpenTable(table, GetScheme()->GetTableName());
        ZTDBTableRow row;
        bool added = false;
        ASSERT_TRUE(GetRow(table, keep, row, added));
        row.SetValue(S("Name"), ZTDBVariant(name));
        WriteUnknownParameters(db, table, row, added);
        ResetDirty(keep);
    }
    bool Load(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row) {
        // GetValue only notes where the value shall go. The name is filled when
        // ReadUnknownParameters reads the row, so the call has to come first.
        row.GetValue(S("Name"), &name);
        return ReadUnknownParameters(db, table, row, false);
    }

    ZTString name;
    bool m_locked = false;

private:
    using ZTElement::ZTElement;
    std::weak_ptr<TestElement> m_self;
};

// The schemes as the code knows them, with counters of their own in each instance; two instances
// therefore behave like two open files. Owner keys are set before Name so that the key columns
// come first. The root's bit yields no column: Layer, owned by root and canvas, gets CanvasId and
// Name only. The order of the FindOrAdd calls is the order of the rows in ElemScheme.
struct Kinds {
    std::shared_ptr<ZTElementSchemeArray> array = ZTElementSchemeArray::Create();
    std::shared_ptr<ZTElementScheme> root, canvas, layer, item;
    Kinds() {
        root = array->FindOrAdd(S("Material"), kOwnerRoot);
        root->AddParameter(S("Name"), 3, 0, 0, 0);
        canvas = array->FindOrAdd(S("Canvas"), kOwnerCanvas);
        canvas->SetOwnerKeys(kOwnerRoot);
        canvas->AddParameter(S("Name"), 3, 0, 0, 0);
        layer = array->FindOrAdd(S("Layer"), kOwnerLayer);
        layer->SetOwnerKeys(kOwnerRoot | kOwnerCanvas);
        layer->AddParameter(S("Name"), 3, 0, 0, 0);
        item = array->FindOrAdd(S("LayerItem"), 0);
        item->SetOwnerKeys(kOwnerRoot | kOwnerCanvas | kOwnerLayer);
        item->AddParameter(S("Name"), 3, 0, 0, 0);
    }
};

class ElementTest : public DBTest {};

// A file of one root, canvas and layer with the schemes written.
void WriteRootCanvasLayer(const DBFile& file) {
    // Each kind starts counting at 1 and the names stay empty, so Layer ends up with a single row
    // of MainId 1 and CanvasId 1. The tests below rely on exactly that row.
    Kinds k;
    auto root = TestElement::Make(k.root, nullptr);
    auto canvas = TestElement::Make(k.canvas, root);
    auto layer = TestElement::Make(k.layer, canvas);
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 0);
    for (auto* e : {root.get(), canvas.get(), layer.get()}) e->Save(db);
    k.array->WriteSchemes(db, false);
    ASSERT_TRUE(db.Close());
}

// Every id from 1 to last looked up twice in the table Node, in a scope long enough to index it (read in one
// pass when pass), the statements between run through the connection between the two rounds: which row each
// finds. Nothing is kept in the file.
std::string IndexedNodeLookups(const DBFile& file, const std::shared_ptr<ZTElementScheme>& node,
                               const std::shared_ptr<ZTElement>& owner, bool pass, uint32_t last,
                               const std::vector<const char*>& between = {}) {
    ZTDB db;
    // With statements to run the file is opened for writing; otherwise it is only read.
    db.Open(kDBKindSQLite, file.path, between.empty() ? 1 : 0);
    std::vector<ZTString> tables;
    // An empty list leaves the snapshot scope without a table to read in one pass, so the row
    // index has to be filled by a statement of its own.
    if (pass) tables.push_back(S("Node"));
    // Both scopes are declared after db and are thus destroyed before it.
    ZTDBRowSnapshotScope scope(db, tables);
    ZTElementRowIndexScope indexes;
    ZTDBTable table;
    db.OpenTable(table, S("Node"));
    std::string found;
    // The first round makes the table one that is looked up often, so its index exists when the
    // statements run. The second round shows whether the index noticed them.
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            for (const char* sql : between) db.GetSource()->Execute(S(sql), nullptr);
        for (uint32_t id = 1; id <= last; ++id) {
            ZTDBTableRow row;
            // Each lookup adds "id:row " to the answer, or "id:- " when no row was found. For
            // example, "5:1 " says that id 5 was found in row 1.
            found += std::to_string(id) + ":" +
                     (FindElementRow(table, row, node, id, owner) ? std::to_string(row.GetRowId()) : "-") + " ";
        }
    }
    // Rolling back keeps the file as it was, so a caller can run the lookups with and without the
    // pass from the same starting state.
    db.SetRollbackOnClose(true);
    db.Close();
    return found;
}

} // namespace

// An owner key is the id of an ancestor of the given type. Where several ancestors share the type,
// the one nearest the root wins.
TEST(ElementKeys, OwnerKeysComeFromTheOutermostAncestorOfEachType) {
    Kinds k;
    auto canvas = TestElement::Make(k.canvas, nullptr, 3);
    auto layer = TestElement::Make(k.layer, canvas, 5);
    auto item = TestElement::Make(k.item, layer);
    ZTElementOwnerIds keys;
    item->ComputeKeys(keys);
    EXPECT_EQ(keys.Get(kOwnerLayer), 5u);
    EXPECT_EQ(keys.Get(kOwnerCanvas), 3u);
    // Two layers inside each other: the item sits directly in layer 5, which sits in layer 9, and
    // its layer key is 9.
    auto outer = TestElement::Make(k.layer, canvas, 9);
    auto inner = TestElement::Make(k.layer, outer, 5);
    auto nested = TestElement::Make(k.item, inner);
    ZTElementOwnerIds nestedKeys;
    nested->ComputeKeys(nestedKeys);
    EXPECT_EQ(nestedKeys.Get(kOwnerLayer), 9u);
    EXPECT_EQ(item->GetMainId(), 1u);  // the scheme handed out its first id
}

TEST(ElementSchemes, LockMasksRemovalsAndLookups) {
    // Lock type 0 locks nothing and type 1 locks the base mask, or bit 1 when the base is 0. Type
    // 3 takes the specified mask alone. Type 4 joins it with what type 1 gives: 0x4 with base 0 is
    // 0x5, and 0x8 with base 2 is 0xA. Type 2 and the types outside the range, 5, 9 and -1, lock
    // every bit of 0x7FFFFFFF.
    const struct {
        int32_t lockType;
        int32_t specified;
        uint32_t base;
        uint32_t mask;
    } masks[] = {{0, 0, 2, 0}, {1, 0, 2, 2}, {1, 0, 0, 1}, {2, 0, 0, 0x7FFFFFFF}, {3, 0x40, 2, 0x40},
                 {4, 0x4, 0, 0x5}, {4, 0x4, 2, 0x6}, {4, 0x8, 0, 0x9}, {4, 0x8, 2, 0xA}, {1, 0, 4, 4},
                 {5, 0, 0, 0x7FFFFFFF}, {-1, 0, 2, 0x7FFFFFFF}, {9, 0, 0, 0x7FFFFFFF}};
    for (const auto& m : masks)
        EXPECT_EQ(ZTParameterScheme(S("c"), 1, 0, m.lockType, m.specified).GetLockMask(m.base), m.mask);
    // TestFlag answers the matching bits themselves and not 0 or 1: flag 7 tested with 4 gives 4,
    // and flag 5 tested with 2 gives 0.
    const struct {
        int32_t flag;
        uint32_t mask;
        uint32_t result;
    } flags[] = {{3, 2, 2}, {5, 2, 0}, {7, 4, 4}, {6, 1, 0}, {0x10, 0x10, 0x10}};
    for (const auto& f : flags)
        EXPECT_EQ(ZTParameterScheme(S("c"), 1, f.flag, 0, 0).TestFlag(f.mask), f.result) << f.flag << " " << f.mask;
    Kinds k;
    // Names are compared with regard to case, so "layer" is not "Layer".
    EXPECT_EQ(k.array->Find(S("layer")), nullptr);
    // For a name already present FindOrAdd answers the existing scheme and ignores the type
    // passed, so 0x40 does not replace the layer's own.
    EXPECT_EQ(k.array->FindOrAdd(S("Layer"), 0x40), k.layer);
    EXPECT_EQ(k.layer->GetElementType(), kOwnerLayer);
    ZTElementOwnerIds keys;
    keys.At(kOwnerCanvas) = 3;
    // The same removal may be listed twice, and CancelRemoval takes off one entry per call, so one
    // is left.
    k.layer->AddRemoval(7, keys);
    k.layer->AddRemoval(7, keys);
    k.layer->CancelRemoval(7, keys);
    EXPECT_EQ(k.layer->GetRemovals().size(), 1u);
    ZTElementOwnerIds other;
    other.At(kOwnerCanvas) = 4;
    // Removals are forgotten only under the owner whose key they carry: canvas 4 leaves the entry
    // of canvas 3 alone.
    k.array->ForgetRemovals(kOwnerCanvas, other);
    EXPECT_EQ(k.layer->GetRemovals().size(), 1u);
    k.array->ForgetRemovals(kOwnerCanvas, keys);
    EXPECT_TRUE(k.layer->GetRemovals().empty());
    const size_t before = k.item->GetParameters().size();
    k.item->SetOwnerKeys(kOwnerCanvas);
    EXPECT_EQ(k.item->GetParameters().size(), before + 1);  // appended again
}

// The selector is a value per thread, and the saver puts back what it found when its block ends,
// also when an exception ends it.
TEST(ChunkStoreSelector, SaverRestoresAndEachThreadHasItsOwn) {
    EXPECT_EQ(GetChunkStoreSelector(), 0);
    SetChunkStoreSelector(1);
    {
        // The outer saver keeps 1. The inner one keeps 0, and the exception leaves its block while
        // the selector is 1, so 0 is back after the catch and 1 after the outer block.
        ZTChunkStoreSelectorSaver saver;
        SetChunkStoreSelector(0);
        try {
            ZTChunkStoreSelectorSaver inner;
            SetChunkStoreSelector(1);
            throw ZTDBException(0, "", 0, "");
        } catch (const ZTDBException&) {
        }
        EXPECT_EQ(GetChunkStoreSelector(), 0);
    }
    EXPECT_EQ(GetChunkStoreSelector(), 1);
    int32_t seen = -1;
    // The new thread starts at 0 although this thread is at 1. Joining before the check makes the
    // write to seen visible here.
    std::thread([&] { seen = GetSecondaryChunkStoreFlag(); }).join();
    EXPECT_EQ(seen, 0);
    // Later tests run on this same thread, so the selector is put back to 0.
    SetChunkStoreSelector(0);
}

TEST_F(ElementTest, SavedTreeReadsBackWithItsDescriptions) {
    const DBFile file = FileInRoot("tree.mat");
    {
        Kinds k;
        auto root = TestElement::Make(k.root, nullptr);
        auto canvas = TestElement::Make(k.canvas, root);
        auto layer1 = TestElement::Make(k.layer, canvas);
        auto layer2 = TestElement::Make(k.layer, canvas);
        root->name = S("root");
        canvas->name = S("canvas");
        layer1->name = S("one");
        layer2->name = S("two");
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        k.array->FlushRemovals(db, false);
        // Parents are saved before their children, each with its own row; the ids were already
        // given out when the elements were made.
        for (auto* e : {root.get(), canvas.get(), layer1.get(), layer2.get()}) e->Save(db);
        k.array->WriteSchemes(db, false);
        ASSERT_TRUE(db.Close());
    }
    // MaxIndex is the last id handed out: 2 for the two layers, and 0 for LayerItem, of which none
    // was made.
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT TableName, ElemType, MaxIndex FROM ElemScheme ORDER BY _ZT_ID;\n"),
              "Material|1|1\nCanvas|2|1\nLayer|4|2\nLayerItem|0|0\n");
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT LabelName, DataType, OwnerType, LockType FROM ParamScheme WHERE "
                                          "TableName = 'Layer' ORDER BY _ZT_ID;\n"),
              "CanvasId|1|2|2\nName|3|0|0\n");
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT MainId, CanvasId, Name FROM Layer ORDER BY MainId;\n"),
              "1|1|one\n2|1|two\n");
    EXPECT_EQ(testkit::Sqlite3(file.host, "PRAGMA integrity_check;\n"), "ok\n");

    // A second Kinds has counters that know nothing of the ids given out above, so what follows
    // can only come from the file.
    Kinds k;
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 1);
    k.array->ReadSchemes(db);
    // Reading the schemes must not mark them as changed. The stored MaxIndex of 2 makes 3 the next
    // id.
    EXPECT_FALSE(k.layer->IsChanged());
    EXPECT_EQ(k.layer->NextIndex(), 3u);
    // The parents are made with their stored ids and are not loaded. They are needed because the
    // lookup of a layer takes its CanvasId from the owner.
    auto root = TestElement::Make(k.root, nullptr, 1);
    auto canvas = TestElement::Make(k.canvas, root, 1);
    ZTDBTable layers;
    ASSERT_TRUE(db.OpenExistingTable(layers, S("Layer")));
    ZTDBTableRow row;
    ASSERT_TRUE(FindElementRow(layers, row, k.layer, 2, canvas));
    auto layer = TestElement::Make(k.layer, canvas, 2);
    layer->Load(db, layers, row);
    EXPECT_EQ(layer->name.GetView(), u"two");
    EXPECT_TRUE(layer->IsRowCurrent());
    // Id 0 stands for no element and id 9 has no row; both are plain misses, not errors.
    EXPECT_FALSE(FindElementRow(layers, row, k.layer, 0, canvas));
    EXPECT_FALSE(FindElementRow(layers, row, k.layer, 9, canvas));
}

TEST_F(ElementTest, RemovalDeletesTheRowsAndTheRowsItOwns) {
    const DBFile file = FileInRoot("remove.mat");
    Kinds k;
    auto root = TestElement::Make(k.root, nullptr);
    auto canvas = TestElement::Make(k.canvas, root);
    auto layer1 = TestElement::Make(k.layer, canvas);
    auto layer2 = TestElement::Make(k.layer, canvas);
    auto item1 = TestElement::Make(k.item, layer1);
    auto item2 = TestElement::Make(k.item, layer2);
    // One save of the file in a unit of work of its own. Removals are flushed before the elements
    // are written, so an empty list still carries out the pending ones.
    const auto saveAll = [&](std::initializer_list<TestElement*> elements) {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        k.array->FlushRemovals(db, false);
        for (auto* e : elements) e->Save(db);
        k.array->WriteSchemes(db, false);
        ASSERT_TRUE(db.Close());
    };
    saveAll({root.get(), canvas.get(), layer1.get(), layer2.get(), item1.get(), item2.get()});
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT count(*) FROM LayerItem;\n"), "2\n");

    // Removed and restored before a save: nothing happens, and the row is found again.
    layer1->MarkRemoved();
    layer1->UnmarkRemoved();
    EXPECT_TRUE(k.layer->GetRemovals().empty());
    // The restored layer is written into the row it had. A second row would raise the count to 3.
    saveAll({layer1.get()});
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT count(*) FROM Layer;\n"), "2\n");

    item1->MarkRemoved();
    layer1->MarkRemoved();
    saveAll({});
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT MainId FROM Layer;\n"), "2\n");
    // Only the item of the second layer remains, with LayerId 2; the first layer's item is gone
    // together with its layer.
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT MainId, LayerId FROM LayerItem;\n"), "2|2\n");

    // Restored after the save: its row comes back with the same MainId.
    layer1->UnmarkRemoved();
    saveAll({layer1.get()});
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT MainId FROM Layer ORDER BY MainId;\n"), "1\n2\n");
}

// A file whose stored counters lag behind its rows (a MaxIndex below the largest MainId, no ElemScheme table)
// hands out ids after the rows, so that a new layer neither takes the old one's id nor takes it along when
// removed; a counter at its end hands out the lowest unused id instead of wrapping to 0.
TEST_F(ElementTest, StoredCountersBehindTheRowsNeverGiveAnIdTwice) {
    const struct {
        const char* name;
        const char* damage;
        bool adds;
        // The counter stored with the new id.
        uint32_t counter = 2;
    } cases[] = {{"MaxIndex 0", "UPDATE ElemScheme SET MaxIndex = 0;\n", true},
                 {"no ElemScheme table", "DROP TABLE ElemScheme;\n", true},
                 // No id the counter hands out: it takes no part.
                 {"MaxIndex past the ids", "UPDATE ElemScheme SET MaxIndex = 4294967295 WHERE TableName = 'Layer';\n", true},
                 {"MaxIndex -1", "UPDATE ElemScheme SET MaxIndex = -1 WHERE TableName = 'Layer';\n", true},
                 {"MaxIndex 'abc'", "UPDATE ElemScheme SET MaxIndex = 'abc' WHERE TableName = 'Layer';\n", true},
                 // 4294967295 reads as the link to no row: the last id the counter hands out is the one before,
                 // and after it the lowest id no row holds.
                 {"MaxIndex at its end", "UPDATE ElemScheme SET MaxIndex = 4294967294 WHERE TableName = 'Layer';\n", true,
                  4294967294u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DBFile file = FileInRoot("counters.mat");
        // Every case uses the same file name, so the file of the case before has to go first.
        std::remove(file.host.c_str());
        WriteRootCanvasLayer(file);
        // The damage is done with the sqlite3 tool while no ZTDB has the file open.
        testkit::Sqlite3(file.host, c.damage);
        // Makes sure that the damage touched the counter only and that the old layer, id 1, is
        // still stored.
        ASSERT_EQ(testkit::Sqlite3(file.host, "SELECT MainId FROM Layer;\n"), "1\n");
        uint32_t added = 0;
        {
            Kinds k;
            ZTDB db;
            db.Open(kDBKindSQLite, file.path, 0);
            k.array->ReadSchemes(db);
            auto root = TestElement::Make(k.root, nullptr, 1);
            auto canvas = TestElement::Make(k.canvas, root, 1);
            if (c.adds) {
                // Making the layer without an id draws one from the counter, which ReadSchemes has
                // already compared with the stored rows.
                auto layer = TestElement::Make(k.layer, canvas);
                added = layer->GetMainId();
                layer->name = S("new");
                layer->Save(db);
                k.array->WriteSchemes(db, false);
            } else {
                EXPECT_ANY_THROW(TestElement::Make(k.layer, canvas));
            }
            ASSERT_TRUE(db.Close());
        }
        if (!c.adds) {
            EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT MainId, Name FROM Layer;\n"), "1|\n");
            continue;
        }
        // Every case ends at 2 but by different ways: a counter that is too low, missing or
        // unusable goes on after the largest stored id, 1, while a counter at its end falls back
        // to the lowest id that no row holds.
        EXPECT_EQ(added, 2u);
        EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT MainId, Name FROM Layer ORDER BY MainId;\n"), "1|\n2|new\n");
        // Reopened, the new layer is found by its id and removing it leaves the old one.
        Kinds k;
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        k.array->ReadSchemes(db);
        // An id taken from below does not pull the counter back: at its end it stays at
        // 4294967294, and in the other cases it is 2.
        EXPECT_EQ(k.layer->GetMaxIndex(), c.counter) << "the counter stored with the new id";
        auto root = TestElement::Make(k.root, nullptr, 1);
        auto canvas = TestElement::Make(k.canvas, root, 1);
        // The layer is only named by its id and owner and never loaded, which is enough to remove
        // its row.
        auto layer = TestElement::Make(k.layer, canvas, added);
        layer->MarkRemoved();
        k.array->FlushRemovals(db, false);
        k.array->WriteSchemes(db, false);
        ASSERT_TRUE(db.Close());
        // If the new layer had shared id 1 with the old one, this removal would have deleted both.
        EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT MainId, Name FROM Layer;\n"), "1|\n");
    }
}

// A damaged row whose id is none the counter hands out (1 .. 2^32-2) takes no part in the largest id: the
// counter goes on from the largest id it can hand out. Every stored value that is no such id is tried.
TEST_F(ElementTest, ADamagedIdPastTheIdRangeLeavesTheCounterGoingOn) {
    const DBFile file = FileInRoot("large.mat");
    for (const auto& stored : testkit::StoredValues()) {
        // Values from 1 to 4294967294 are proper ids and would rightly move the counter, so they
        // are left out.
        if (stored.integer && *stored.integer >= 1 && *stored.integer <= 4294967294) continue;
        const char* value = stored.sql;
        SCOPED_TRACE(value);
        std::remove(file.host.c_str());
        WriteRootCanvasLayer(file);
        // With the stored counter at 0 the next id can only come from the rows: the good row with
        // id 1 and the damaged one.
        testkit::Sqlite3(file.host, std::string("UPDATE ElemScheme SET MaxIndex = 0;\n"
                                                "INSERT INTO Layer (MainId, CanvasId) VALUES (") + value + ", 1);\n");
        Kinds k;
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 1);
        k.array->ReadSchemes(db);
        // The damaged row is passed over and the largest usable id stays 1, so 2 and then 3
        // follow.
        EXPECT_EQ(k.layer->NextIndex(), 2u);
        EXPECT_EQ(k.layer->NextIndex(), 3u);
        ASSERT_TRUE(db.Close());
    }
}

// One stored id at the top of the range (the last ids the counter hands out) ends no counter: it hands out
// what is left past the largest id, then the lowest ids no row holds, each once.
TEST_F(ElementTest, AnIdAtTheTopOfTheRangeLeavesTheUnusedIdsToHandOut) {
    const DBFile file = FileInRoot("top.mat");
    // The rows hold 1, 3 and the top id. With 4294967294 stored nothing is left above it, so the
    // gaps 2, 4, 5 and 6 are used. With 4294967293 one id is left above it, and the gaps follow
    // after that one.
    const struct {
        const char* top;
        std::vector<uint32_t> next;
    } cases[] = {{"4294967294", {2, 4, 5, 6}}, {"4294967293", {4294967294u, 2, 4, 5}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        std::remove(file.host.c_str());
        WriteRootCanvasLayer(file);
        testkit::Sqlite3(file.host, std::string("UPDATE ElemScheme SET MaxIndex = 0;\n"
                                                "INSERT INTO Layer (MainId, CanvasId) VALUES (3, 1);\n"
                                                "INSERT INTO Layer (MainId, CanvasId) VALUES (") + c.top + ", 1);\n");
        Kinds k;
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 1);
        k.array->ReadSchemes(db);
        std::vector<uint32_t> next;
        // As many ids are drawn as the case lists, which covers the change from the top of the
        // range down to the gaps and the skipping of id 3.
        for (size_t i = 0; i < c.next.size(); ++i) next.push_back(k.layer->NextIndex());
        EXPECT_EQ(next, c.next);
        ASSERT_TRUE(db.Close());
    }
}

TEST_F(ElementTest, AnUnknownColumnWithLockTypeTwoLocksThePath) {
    const DBFile file = FileInRoot("lock.mat");
    WriteRootCanvasLayer(file);
    // Adds a column that Kinds does not declare, together with its description and a value, as a
    // later program would leave it. Lock type 2 gives a mask with every bit set.
    testkit::Sqlite3(file.host,
                     "ALTER TABLE Layer ADD COLUMN Future INTEGER;\nUPDATE Layer SET Future = 7;\n"
                     "INSERT INTO ParamScheme(TableName, LabelName, DataType, Flag, OwnerType, LockType, LockSpecified, "
                     "LinkTable) VALUES('Layer', 'Future', 1, 0, 0, 2, 0, '');\n");
    Kinds k;
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 0);
    k.array->ReadSchemes(db);
    // ReadSchemes compares the stored descriptions with the declared ones, and Future is the one
    // left over.
    ASSERT_EQ(k.layer->GetUnknownParameters().size(), 1u);
    auto root = TestElement::Make(k.root, nullptr, 1);
    auto canvas = TestElement::Make(k.canvas, root, 1);
    auto layer = TestElement::Make(k.layer, canvas, 1);
    ZTDBTable table;
    db.OpenTable(table, S("Layer"));
    ZTDBTableRow row;
    ASSERT_TRUE(FindElementRow(table, row, k.layer, 1, canvas));
    layer->Load(db, table, row);
    // The lock is set while the unknown column is loaded, and it reaches the element and all of
    // its ancestors.
    EXPECT_TRUE(layer->m_locked);
    EXPECT_TRUE(canvas->m_locked);
    EXPECT_TRUE(root->m_locked);
    ASSERT_EQ(layer->GetUnknownData().size(), 1u);
    // The unknown value is kept in the element as an unsigned 64-bit integer, so that a later save
    // can write it back.
    EXPECT_EQ(std::get<uint64_t>(layer->GetUnknownData()[0]->GetValue()), 7u);
    // A second read reads the unknown columns no more.
    ASSERT_TRUE(FindElementRow(table, row, k.layer, 1, canvas));
    layer->Load(db, table, row);
    // Loading again must not append the value a second time, or the element would carry the same
    // column twice.
    EXPECT_EQ(layer->GetUnknownData().size(), 1u);
    db.Close();
}

// A file may hold tables, columns and links that the code does not know. Reading them, following
// the links and saving must leave all of it as it was, even where the names look like SQL.
TEST_F(ElementTest, HostileFileOpensReadsAndSavesIntact) {
    const DBFile file = FileInRoot("hostile.mat");
    WriteRootCanvasLayer(file);
    // A later version's file: a table named to break out of quotes, columns named with "--" and ";", a link
    // from the layer into that table and links inside it that lead round in a circle.
    const std::string odd = "Odd\"\"; DROP TABLE Layer; --";
    // The real name of the table, as it stands in text values. The form above has its quote
    // doubled, because it is placed between double quotes as an identifier.
    const std::string oddText = "Odd\"; DROP TABLE Layer; --";
    // The layer's "Ref;x" leads to row 1 of the odd table, whose link leads to row 2, which leads
    // back to row 1. Keep is there to show whether a foreign statement ran.
    testkit::Sqlite3(file.host,
                     "CREATE TABLE Keep(V);\nINSERT INTO Keep VALUES(1);\n"
                     "CREATE TABLE \"" + odd + "\"(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, MainId INTEGER, "
                     "CanvasId INTEGER, \"Link'--\" INTEGER, Data TEXT);\n"
                     "INSERT INTO \"" + odd + "\"(MainId, CanvasId, \"Link'--\", Data) VALUES(1, 1, 2, 'a'), (2, 1, 1, 'b');\n"
                     "INSERT INTO ElemScheme(TableName, ElemType, MaxIndex) VALUES('" + oddText + "', 0, 2);\n"
                     "INSERT INTO ParamScheme(TableName, LabelName, DataType, Flag, OwnerType, LockType, LockSpecified, "
                     "LinkTable) VALUES('" + oddText + "', 'CanvasId', 1, 0, 2, 2, 0, ''),"
                     "('" + oddText + "', 'Link''--', 1, 6, 0, 0, 0, '" + oddText + "'),"
                     "('" + oddText + "', 'Data', 3, 0, 0, 0, 0, ''),"
                     "('Layer', 'Ref;x', 1, 4, 0, 0, 0, '" + oddText + "');\n"
                     "ALTER TABLE Layer ADD COLUMN \"Ref;x\" INTEGER;\nUPDATE Layer SET \"Ref;x\" = 1;\n");
    // The dump covers the table names, all rows of the odd table, Layer and Keep, and the number
    // of parameter descriptions. A lost table, a changed value or a description written twice
    // would show.
    const std::string dump = "SELECT name FROM sqlite_master ORDER BY name;\nSELECT * FROM \"" + odd +
                             "\";\nSELECT * FROM Layer;\nSELECT count(*) FROM ParamScheme;\nSELECT * FROM Keep;\n";
    const std::string before = testkit::Sqlite3(file.host, dump);

    Kinds k;
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 0);
    k.array->ReadSchemes(db);
    // This scheme exists only because the file describes it. Its owner bit comes from the stored
    // OwnerType of the CanvasId description.
    auto oddScheme = k.array->Find(Wide(oddText));
    ASSERT_NE(oddScheme, nullptr);
    EXPECT_EQ(oddScheme->GetOwnerKeyBits(), kOwnerCanvas);
    auto root = TestElement::Make(k.root, nullptr, 1);
    auto canvas = TestElement::Make(k.canvas, root, 1);
    auto layer = TestElement::Make(k.layer, canvas, 1);
    ZTDBTable table;
    db.OpenTable(table, S("Layer"));
    ZTDBTableRow row;
    ASSERT_TRUE(FindElementRow(table, row, k.layer, 1, canvas));
    layer->Load(db, table, row);
    ASSERT_EQ(layer->GetUnknownData().size(), 1u);
    auto first = layer->GetUnknownData()[0]->GetLinkedElement();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetMainId(), 1u);
    std::shared_ptr<ZTUnknownElement> second;
    // The row has values besides its link, so the one that leads to an element is picked out.
    for (const auto& d : first->GetUnknownData())
        if (d->GetLinkedElement()) second = d->GetLinkedElement();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetMainId(), 2u);
    for (const auto& d : second->GetUnknownData()) EXPECT_EQ(d->GetLinkedElement(), nullptr);  // the circle is cut

    layer->name = S("renamed");
    for (auto* e : {root.get(), canvas.get(), layer.get()}) e->Save(db);
    k.array->WriteSchemes(db, false);
    ASSERT_TRUE(db.Close());
    // Everything as it was, but the layer's own column.
    std::string expected = before;
    // The columns are _ZT_ID, MainId, CanvasId, Name and "Ref;x". The line breaks on both sides
    // keep the search from matching part of a longer row.
    const std::string layerRow = "\n1|1|1||1\n";
    const auto at = expected.find(layerRow);
    ASSERT_NE(at, std::string::npos) << before;
    expected.replace(at, layerRow.size(), "\n1|1|1|renamed|1\n");
    EXPECT_EQ(testkit::Sqlite3(file.host, dump), expected);
    EXPECT_EQ(testkit::Sqlite3(file.host, "PRAGMA integrity_check;\n"), "ok\n");
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT * FROM Keep;\n"), "1\n");
}

namespace {

// Runs f on a thread of its own with a small stack, as a deep recursion would find it.
void OnSmallStack(const std::function<void()>& f) {
    // A stack of 1 MiB makes recursion once per row show up as a crash for a long chain, where the
    // usual larger stack might hide it.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 1024 * 1024);
    pthread_t thread;
    // The plus sign turns the lambda, which captures nothing, into the plain function pointer that
    // pthread_create takes.
    auto run = +[](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&f)), 0);
    // The thread works on f by its address, so the caller has to wait here before f can go out of
    // scope.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

} // namespace

namespace {

// A file's layer loaded with the rows its "Ref" links to, one after the other.
struct ChainFile {
    // The order of the members matters on destruction: the elements go first, then the connection
    // and last the schemes.
    Kinds k;
    ZTDB db;
    std::shared_ptr<TestElement> root, canvas, layer;

    bool Load(const DBFile& file) {
        db.Open(kDBKindSQLite, file.path, 1);
        k.array->ReadSchemes(db);
        root = TestElement::Make(k.root, nullptr, 1);
        canvas = TestElement::Make(k.canvas, root, 1);
        layer = TestElement::Make(k.layer, canvas, 1);
        ZTDBTable table;
        db.OpenTable(table, S("Layer"));
        ZTDBTableRow row;
        // Answers false instead of asserting, as a gtest ASSERT can only be used in a function
        // that returns nothing.
        if (!FindElementRow(table, row, k.layer, 1, canvas)) return false;
        layer->Load(db, table, row);
        return true;
    }
    // The text values of the linked rows in chain order, at most limit of them.
    std::vector<std::string> Texts(size_t limit) const {
        std::vector<std::string> texts;
        std::shared_ptr<ZTUnknownElement> at;
        // Takes the linked element of the layer as the start of the chain. Without any link the
        // pointer stays null and the answer is empty.
        for (const auto& d : layer->GetUnknownData()) at = d->GetLinkedElement() ? d->GetLinkedElement() : at;
        // The walk is a loop, so the test itself needs no more stack for a longer chain. The limit
        // ends it even if the links lead round in a circle.
        while (at && texts.size() < limit) {
            std::shared_ptr<ZTUnknownElement> next;
            // One pass over the row collects its text and finds the link to the next row,
            // whichever of the two columns comes first.
            for (const auto& d : at->GetUnknownData()) {
                if (const auto* text = std::get_if<ZTString>(&d->GetValue())) texts.push_back(Narrow(*text));
                next = d->GetLinkedElement() ? d->GetLinkedElement() : next;
            }
            at = next;
        }
        return texts;
    }
};

} // namespace

// Long chains are looked up through an index the walk builds: it must find the rows a lookup by condition
// finds, under the owner's keys and with the first of two rows of one MainId winning.
TEST_F(ElementTest, AnIndexedChainFindsTheRowsOfItsOwnerAndTheFirstOfDuplicates) {
    constexpr int kLinks = 200;
    const DBFile file = FileInRoot("owned-chain.mat");
    WriteRootCanvasLayer(file);
    const std::string n = std::to_string(kLinks);
    // A recursive query that yields the numbers 1 to 200, used to fill the table without a
    // statement for each row.
    const std::string series = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + n + ") ";
    // Another canvas's rows come first, so a lookup that dropped the owner's key would find them.
    testkit::Sqlite3(file.host,
                     "CREATE TABLE Chain(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, MainId INTEGER, CanvasId INTEGER, "
                     "Next INTEGER, Data TEXT);\n" +
                         series + "INSERT INTO Chain(MainId, CanvasId, Next, Data) SELECT x, 2, x + 1, 'other' FROM c;\n"
                         // Its low 32 bits are link 100's MainId.
                         "INSERT INTO Chain(MainId, CanvasId, Next, Data) VALUES(4294967396, 1, 0, 'wide');\n" +
                         series +
                         "INSERT INTO Chain(MainId, CanvasId, Next, Data) SELECT x, 1, CASE WHEN x < " + n +
                         " THEN x + 1 ELSE 0 END, 'link ' || x FROM c;\n" + series +
                         "INSERT INTO Chain(MainId, CanvasId, Next, Data) SELECT x, 1, 0, 'late' FROM c;\n"
                         "INSERT INTO ElemScheme(TableName, ElemType, MaxIndex) VALUES('Chain', 0, " + n + ");\n"
                         "INSERT INTO ParamScheme(TableName, LabelName, DataType, Flag, OwnerType, LockType, "
                         "LockSpecified, LinkTable) VALUES('Chain', 'CanvasId', 1, 0, 2, 2, 0, ''), "
                         "('Chain', 'Next', 1, 6, 0, 0, 0, 'Chain'), ('Chain', 'Data', 3, 0, 0, 0, 0, ''),"
                         "('Layer', 'Ref', 1, 4, 0, 0, 0, 'Chain');\n"
                         "ALTER TABLE Layer ADD COLUMN Ref INTEGER;\nUPDATE Layer SET Ref = 1;\n");
    ChainFile chain;
    ASSERT_TRUE(chain.Load(file));
    // One text more than expected is allowed, so a chain that runs on past its end is noticed and
    // not cut to the right length.
    const std::vector<std::string> data = chain.Texts(kLinks + 1);
    ASSERT_EQ(data.size(), size_t(kLinks));
    // The texts tell which row was used: "other" is the wrong canvas, "wide" an id cut to 32 bits
    // at link 100, and "late" a second row of the same id, which would also end the chain because
    // its Next is 0.
    for (int i = 0; i < kLinks; ++i) EXPECT_EQ(data[size_t(i)], "link " + std::to_string(i + 1)) << "link " << i + 1;
    chain.db.Close();
}

TEST_F(ElementTest, ALongChainOfLinkedRowsLoadsAndSavesWithoutDeepeningTheStack) {
    constexpr int kLinks = 3000;
    const DBFile file = FileInRoot("chain.mat");
    const DBFile copy = FileInRoot("chain-copy.mat");
    WriteRootCanvasLayer(file);
    const std::string n = std::to_string(kLinks);
    // Row x links to row x + 1, and row 3000 has Next 0, which ends the chain. The layer's Ref
    // starts it at row 1.
    testkit::Sqlite3(file.host,
                     "CREATE TABLE Chain(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, MainId INTEGER, Next INTEGER, Data TEXT);\n"
                     "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + n + ") "
                     "INSERT INTO Chain(MainId, Next, Data) SELECT x, CASE WHEN x < " + n + " THEN x + 1 ELSE 0 END, "
                     "'link ' || x FROM c;\n"
                     "INSERT INTO ElemScheme(TableName, ElemType, MaxIndex) VALUES('Chain', 0, " + n + ");\n"
                     "INSERT INTO ParamScheme(TableName, LabelName, DataType, Flag, OwnerType, LockType, LockSpecified, "
                     "LinkTable) VALUES('Chain', 'Next', 1, 6, 0, 0, 0, 'Chain'), ('Chain', 'Data', 3, 0, 0, 0, 0, ''),"
                     "('Layer', 'Ref', 1, 4, 0, 0, 0, 'Chain');\n"
                     "ALTER TABLE Layer ADD COLUMN Ref INTEGER;\nUPDATE Layer SET Ref = 1;\n");
    // The results are kept outside the thread's function and checked after it has ended, so an
    // early return in there shows as 0 or false.
    int loaded = 0;
    bool saved = false;
    OnSmallStack([&] {
        // The chain is created and destroyed inside the small stack. Freeing 3000 linked elements
        // one within the other would use up the stack just as loading them would.
        ChainFile chain;
        if (!chain.Load(file)) return;
        loaded = int(chain.Texts(size_t(kLinks) + 1).size());
        // Written as a new row of another file, every row of the chain is added and written.
        ZTDB other;
        other.Open(kDBKindSQLite, copy.path, 0);
        ZTDBTable layers;
        other.OpenTable(layers, S("Layer"));
        ZTDBTableRow added;
        if (!layers.AddRow(added)) return;
        // The new Layer row is written with all the rows its link leads to. Close is only reached
        // when that succeeded, and it decides whether the copy is committed.
        saved = chain.layer->WriteUnknownParameters(other, layers, added, true) && other.Close();
        chain.db.Close();
    });
    EXPECT_EQ(loaded, kLinks);
    EXPECT_TRUE(saved);
    // Next holds 2 to 3000 and one 0, so the sum is 3000 * 3001 / 2 - 1 = 4501499. A missing,
    // doubled or wrongly linked row would change one of the four numbers.
    EXPECT_EQ(testkit::Sqlite3(copy.host, "SELECT count(*), min(MainId), max(MainId), sum(Next) FROM Chain;\n"),
              n + "|1|" + n + "|" + std::to_string(int64_t(kLinks) * (kLinks + 1) / 2 - 1) + "\n");
}

TEST(ElementLinks, EntriesAreCollectedPerFileAndDropWithTheirElement) {
    // Two scheme arrays stand for two open files. Entries are told apart by the array that the
    // element's scheme belongs to.
    Kinds k, other;
    auto a = TestElement::Make(k.layer, nullptr);
    auto b = TestElement::Make(other.layer, nullptr);
    RegisterElementLink(a, 1);
    RegisterElementLink(b, 2);
    // The list of links is shared by the whole process, so counts are compared with this one and
    // not with a fixed number.
    const size_t held = CountElementLinks();
    // A null element is ignored and adds no entry.
    RegisterElementLink(nullptr, 3);
    EXPECT_EQ(CountElementLinks(), held);
    auto mine = CollectElementLinks(k.array);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].element.lock(), a);
    EXPECT_EQ(mine[0].kind, 1u);
    EXPECT_TRUE(CollectElementLinks(nullptr).empty());
    // The collected entries hold the element weakly, so mine does not keep it alive and this reset
    // destroys it.
    a.reset();
    EXPECT_TRUE(CollectElementLinks(k.array).empty());
    RegisterElementLink(b, 4);  // a registration sweeps the dead entries
    // The dead entry of a goes and the new one of b comes, which leaves the count where it was.
    EXPECT_EQ(CountElementLinks(), held);
}

// Inside a row-index scope a table looked up often is read once into an index; its answers must stay those of
// a search while rows are removed, renumbered and added behind it, under the owner's keys, first row first.
TEST_F(ElementTest, AScopesRowIndexAnswersAsASearchWhileTheTableChanges) {
    const DBFile file = FileInRoot("indexed-layers.mat");
    WriteRootCanvasLayer(file);
    // Yields the ids 2 to 100. The rows of canvas 2 are inserted first, so a lookup without the
    // owner's key would meet them before those of canvas 1.
    const std::string series = "WITH RECURSIVE c(x) AS (SELECT 2 UNION ALL SELECT x + 1 FROM c WHERE x < 100) ";
    testkit::Sqlite3(file.host, series + "INSERT INTO Layer(MainId, CanvasId, Name) SELECT x, 2, 'other ' || x FROM c;\n" +
                                    series + "INSERT INTO Layer(MainId, CanvasId, Name) SELECT x, 1, 'one ' || x FROM c;\n" +
                                    "INSERT INTO Layer(MainId, CanvasId, Name) VALUES(5, 1, 'late');\n");
    Kinds k;
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 0);
    k.array->ReadSchemes(db);
    auto root = TestElement::Make(k.root, nullptr, 1);
    auto canvas = TestElement::Make(k.canvas, root, 1);
    // Canvas 2 has no row of its own; the element only supplies the owner key for the lookups.
    auto other = TestElement::Make(k.canvas, root, 2);
    ZTDBTable layers;
    ASSERT_TRUE(db.OpenExistingTable(layers, S("Layer")));
    // Names the row that a lookup leads to. A miss and a row that was found but could not be read
    // give different words, so they cannot pass for each other.
    const auto nameIn = [&](const std::shared_ptr<TestElement>& owner, uint32_t mainId) -> std::string {
        ZTDBTableRow row;
        if (!FindElementRow(layers, row, k.layer, mainId, owner)) return "none";
        ZTString name;
        row.GetValue(S("Name"), &name);
        if (!row.ReadValues()) return "unread";
        return Narrow(name);
    };
    const auto nameOf = [&](uint32_t mainId) { return nameIn(canvas, mainId); };
    std::vector<std::string> searched, indexed;
    // Aimed at each kind of change: 5 is stored twice, 7 gets deleted, 8 is renumbered to 300, 500
    // is added, 101 is added under the other canvas, and 0 is no id.
    const std::vector<uint32_t> asked = {5, 7, 8, 300, 500, 101, 0};
    const auto ask = [&](std::vector<std::string>& out) {
        for (uint32_t id : asked) out.push_back(nameOf(id));
        for (uint32_t id : {50u, 101u, 1u}) out.push_back(nameIn(other, id));
    };
    {
        ZTElementRowIndexScope scope;
        // A scope inside another one must not disturb the lookups, so all of them run with both
        // open.
        ZTElementRowIndexScope nested;
        // These 99 lookups make the table one that is searched often, so the changes that follow
        // meet an index already in use.
        for (uint32_t id = 2; id <= 100; ++id) EXPECT_EQ(nameOf(id), id == 5 ? "one 5" : "one " + std::to_string(id));
        // Behind the index, through the same connection.
        for (const char* sql : {"DELETE FROM Layer WHERE MainId = 7 AND CanvasId = 1",
                                "UPDATE Layer SET MainId = 300 WHERE MainId = 8 AND CanvasId = 1",
                                "INSERT INTO Layer(MainId, CanvasId, Name) VALUES(500, 1, 'added')",
                                "INSERT INTO Layer(MainId, CanvasId, Name) VALUES(101, 2, 'other canvas')"})
            db.GetSource()->Execute(S(sql), nullptr);
        ask(indexed);
    }
    // The same questions after both scopes have ended, on the same table contents, are answered by
    // a plain search.
    ask(searched);
    // The expected names are written out as well, since two equal answers could both be wrong. Id
    // 300 leads to "one 8", the renumbered row, and id 5 to the first of its two rows.
    EXPECT_EQ(indexed, (std::vector<std::string>{"one 5", "none", "none", "one 8", "added", "none", "none", "other 50",
                                                 "other canvas", "none"}));
    EXPECT_EQ(indexed, searched);
    db.Close();
}

// The index can be filled in two ways, by a statement or from the rows of the open snapshot pass.
// Keys of unusual types must be taken the same way by both.
TEST_F(ElementTest, RowsIndexedFromTheOpenScopesPassAreTheRowsAStatementIndexes) {
    const DBFile file = FileInRoot("odd-keys.mat");
    WriteRootCanvasLayer(file);
    // MainId without a type keeps what it is given: texts, reals, NULLs, negatives and repeats.
    std::string rows = "CREATE TABLE Node(_ZT_ID INTEGER PRIMARY KEY AUTOINCREMENT, MainId, CanvasId INTEGER, Name TEXT);\n"
                       "INSERT INTO Node(MainId, CanvasId, Name) VALUES(5, 1, 'int'), ('6', 1, 'text'), (7.0, 1, 'real'), "
                       "(NULL, 1, 'null'), (5, 1, 'second'), (8, '1', 'text key'), (-3, 1, 'negative'), "
                       "('9x', 1, 'not a number'), (10, 2, 'other canvas'), (11, NULL, 'no key'), (12, 1, 'plain');\n";
    // Forty ordinary rows follow the odd ones, so most of the lookups have something plain to
    // find.
    for (int i = 20; i < 60; ++i) rows += "INSERT INTO Node(MainId, CanvasId, Name) VALUES(" + std::to_string(i) + ", 1, 'n');\n";
    testkit::Sqlite3(file.host, rows);
    // The file holds no description of Node, so its scheme and its owner key are declared here.
    Kinds k;
    auto node = k.array->FindOrAdd(S("Node"), 0);
    node->SetOwnerKeys(kOwnerCanvas);
    auto root = TestElement::Make(k.root, nullptr, 1);
    auto canvas = TestElement::Make(k.canvas, root, 1);
    auto lookups = [&](bool pass) { return IndexedNodeLookups(file, node, canvas, pass, 63); };
    const std::string plain = lookups(false);
    // Id 5 is stored in rows 1 and 5 and the first one wins. The blank in front keeps the text
    // from matching inside an id such as 15.
    EXPECT_NE(plain.find(" 5:1 "), std::string::npos) << plain;
    // The row of id 12 is the eleventh inserted. Finding it shows that the odd keys before it did
    // not end the reading early.
    EXPECT_NE(plain.find(" 12:11 "), std::string::npos) << plain;
    EXPECT_EQ(lookups(true), plain);
}

// Rows indexed from a pass are attached without reading them again only while that pass still holds them:
// rows changed through the same connection, ids that name another row and keys kept as texts still answer as
// a search does.
TEST_F(ElementTest, RowsIndexedFromAPassAnswerAsASearchWhenChangedOrNamingAnotherRow) {
    const DBFile file = FileInRoot("changed-pass.mat");
    WriteRootCanvasLayer(file);
    // _ZT_ID is a plain column here: rows 3 and 4 carry each other's id.
    std::string rows = "CREATE TABLE Node(_ZT_ID INTEGER, MainId INTEGER, CanvasId INTEGER, Name TEXT);\n";
    // The rowid, the _ZT_ID and the MainId agree except where a case needs otherwise: rows 3 and 4
    // have their _ZT_ID swapped, row 6 is given its MainId as a text, and row 7 belongs to canvas
    // 2.
    for (int i = 1; i <= 60; ++i) {
        const int id = i == 3 ? 4 : i == 4 ? 3 : i;
        rows += "INSERT INTO Node(rowid, _ZT_ID, MainId, CanvasId, Name) VALUES(" + std::to_string(i) + ", " +
                std::to_string(id) + ", " + (i == 6 ? std::string("'6'") : std::to_string(i)) + ", " +
                (i == 7 ? "2" : "1") + ", 'n');\n";
    }
    testkit::Sqlite3(file.host, rows);
    Kinds k;
    auto node = k.array->FindOrAdd(S("Node"), 0);
    node->SetOwnerKeys(kOwnerCanvas);
    auto root = TestElement::Make(k.root, nullptr, 1);
    auto canvas = TestElement::Make(k.canvas, root, 1);
    struct Case {
        const char* name;
        std::vector<const char*> changes;  // run through the connection between the two rounds
    };
    // The second case renumbers id 21, deletes id 22 and gives id 23 to another canvas. The third
    // puts a row with rowid 0 ahead of the existing row of MainId 30.
    const Case cases[] = {
        {"unchanged", {}},
        {"moved and removed", {"UPDATE Node SET MainId = 200 WHERE MainId = 21", "DELETE FROM Node WHERE MainId = 22",
                               "UPDATE Node SET CanvasId = 2 WHERE MainId = 23"}},
        {"added before", {"INSERT INTO Node(rowid, _ZT_ID, MainId, CanvasId, Name) VALUES(0, 0, 30, 1, 'first')"}},
    };
    for (const Case& c : cases) {
        auto lookups = [&](bool pass) { return IndexedNodeLookups(file, node, canvas, pass, 64, c.changes); };
        // The lookups roll their changes back, so the run with the pass starts from the same file
        // as this one. Ids 61 to 64 have no row in either run.
        const std::string plain = lookups(false);
        EXPECT_EQ(lookups(true), plain) << c.name;
        // The row found for id 3 is rowid 3, although that row carries 4 in its _ZT_ID column.
        EXPECT_NE(plain.find(" 3:3 "), std::string::npos) << c.name << ": " << plain;
        EXPECT_NE(plain.find(" 6:6 "), std::string::npos) << c.name << ": " << plain;
        // Row 7 has the right id but the wrong canvas, so it counts as not found.
        EXPECT_NE(plain.find(" 7:- "), std::string::npos) << c.name << ": " << plain;
    }
}

// A table whose ids reach the top with gaps only below, ids stored twice and negative ids: the counter hands
// out each free id once, never one a row holds, and refuses once none is left below the top.
TEST_F(ElementTest, IdsAtTheTopWithDuplicatesAndNegativesAreNeverHandedOutAgain) {
    const DBFile file = FileInRoot("top2.mat");
    std::remove(file.host.c_str());
    WriteRootCanvasLayer(file);
    // The ids in use are 1, 2, 4 and 4294967294; the repeats add nothing and -3 is no id that the
    // counter hands out.
    testkit::Sqlite3(file.host, "UPDATE ElemScheme SET MaxIndex = 0;\n"
                                "INSERT INTO Layer (MainId, CanvasId) VALUES (2, 1);\n"
                                "INSERT INTO Layer (MainId, CanvasId) VALUES (2, 1);\n"
                                "INSERT INTO Layer (MainId, CanvasId) VALUES (-3, 1);\n"
                                "INSERT INTO Layer (MainId, CanvasId) VALUES (4.0, 1);\n"
                                "INSERT INTO Layer (MainId, CanvasId) VALUES (4294967294, 1);\n"
                                "INSERT INTO Layer (MainId, CanvasId) VALUES (4294967294, 1);\n");
    Kinds k;
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 1);
    k.array->ReadSchemes(db);
    std::vector<uint32_t> next;
    for (int i = 0; i < 3; ++i) next.push_back(k.layer->NextIndex());
    // The top is taken, so the gaps are used from below: 3 first, then 5 and 6, as 4.0 counts as
    // the id 4.
    EXPECT_EQ(next, (std::vector<uint32_t>{3, 5, 6}));
    ASSERT_TRUE(db.Close());
}

// A stored counter at its end for a table that holds no row, or that the file lacks: every id is free, and
// the counter hands out the lowest.
TEST_F(ElementTest, ACounterAtItsEndForATableWithoutRowsHandsOutTheLowestIds) {
    const DBFile file = FileInRoot("empty-top.mat");
    // The table is emptied, dropped, or left with a single row whose id is negative. None of these
    // holds an id that the counter could hand out.
    for (const char* damage : {"DELETE FROM Layer;\n", "DROP TABLE Layer;\n", "DELETE FROM Layer WHERE MainId > 0;\n"
                                                                              "INSERT INTO Layer (MainId, CanvasId) VALUES (-4, 1);\n"}) {
        SCOPED_TRACE(damage);
        std::remove(file.host.c_str());
        WriteRootCanvasLayer(file);
        // The counter is set before the damage, because the damage may drop the table and both run
        // as one script.
        testkit::Sqlite3(file.host, std::string("UPDATE ElemScheme SET MaxIndex = 4294967294 WHERE TableName = 'Layer';\n") +
                                        damage);
        Kinds k;
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 1);
        k.array->ReadSchemes(db);
        std::vector<uint32_t> next;
        // The exception is recorded as a failure instead of ending the test, so the remaining
        // kinds of damage are still tried.
        try {
            for (int i = 0; i < 3; ++i) next.push_back(k.layer->NextIndex());
        } catch (const std::exception& e) {
            ADD_FAILURE() << "refused: " << e.what();
        }
        EXPECT_EQ(next, (std::vector<uint32_t>{1, 2, 3}));
        ASSERT_TRUE(db.Close());
    }
}
