/*
 * Checks how registered factories take part when a material's tables are declared, its row is
 * written or read and its parameters are released, and how the parameters in memory keep their
 * types. A recording factory appends each call to one global log and stores the value 7 in a
 * column of its own, so a test can compare the order of calls with what reached the database. The
 * manager must exist before a factory is registered, so the fixture creates it in its setup and
 * deletes it before the database teardown. Some tests work through whole materials, others call
 * the notices or a factory's entry points on a bare row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElementScheme.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/library/material/ZTMaterialParameterFactory.h"

namespace {

using namespace Zantor;
using dbtest::DBTest;
using dbtest::S;

// Shared by all factories, so it shows their order relative to one another. It outlives a test,
// which is why the setup clears it.
std::vector<std::string> g_calls;

// Logs name, hook and flag as one word, for example "a.write3". The column name carries the
// factory's name, so two factories can work on one row without touching each other's value.
class RecordingFactory : public ZTMaterialParameterFactory {
public:
    explicit RecordingFactory(std::string name) : m_name(std::move(name)) {}
    void WriteParameters(std::shared_ptr<ZTMaterial>, ZTDB&, ZTDBTableRow& row, uint32_t flag) override {
        g_calls.push_back(m_name + ".write" + std::to_string(flag));
        // The queue must be empty here: whatever was queued before is not written.
        row.WriteValues();
        row.SetValue(Column(), int32_t(7));
        row.WriteValues();
        row.ClearRequests();
    }
    void ReadParameters(std::shared_ptr<ZTMaterial> material, ZTDB&, ZTDBTableRow& row, uint32_t partial) override {
        g_calls.push_back(m_name + ".read" + std::to_string(partial));
        // GetValue is handed the address and ReadValues runs the request, so mark may be looked at
        // only after both. A result of -1 would mean that nothing was delivered.
        int32_t mark = -1;
        row.GetValue(Column(), &mark);
        row.ReadValues();
        // The queued request holds the address of a local variable, so it must leave the queue
        // before this function returns.
        row.ClearRequests();
        // The entry point tests pass no material, so there may be nothing to hand the value to.
        if (material) material->SetIntParameter(900, mark);
    }
    void ReleaseParameters(std::shared_ptr<ZTMaterial>) override { g_calls.push_back(m_name + ".release"); }
    void DeclareParameters(std::shared_ptr<ZTElementScheme> scheme) override {
        g_calls.push_back(m_name + ".declare");
        // Registers a factory while the manager is still delivering a notice. The list of
        // factories must survive that, and the new one must not run in the same round.
        if (m_addOnDeclare) AddMaterialParameterListener(std::make_shared<RecordingFactory>("late"));
        if (scheme) scheme->AddParameter(Column(), 1, 0, 0, 0);
    }
    bool m_addOnDeclare = false;

private:
    ZTString Column() const { return ZTString(("Mark_" + m_name).c_str()); }
    std::string m_name;
};

class MaterialParameterTest : public DBTest {
protected:
    void SetUp() override {
        DBTest::SetUp();
        g_calls.clear();
        CreateMaterialParameterManager();
    }
    void TearDown() override {
        DeleteMaterialParameterManager();
        DBTest::TearDown();
    }
};

TEST_F(MaterialParameterTest, ManagerLifecycleIsIdempotent) {
    AddMaterialParameterListener(std::make_shared<RecordingFactory>("a"));
    CreateMaterialParameterManager();  // keeps the first one and its factory
    NotifyMaterialTablesDeclared(nullptr);
    EXPECT_EQ(g_calls, std::vector<std::string>{"a.declare"});
    DeleteMaterialParameterManager();
    DeleteMaterialParameterManager();
    EXPECT_FALSE(HasMaterialParameterManager());
    // Without a manager, notices and registrations are dropped silently: the log still holds the
    // one call made before the deletion.
    NotifyMaterialTablesDeclared(nullptr);
    NotifyMaterialUnloaded(nullptr);
    AddMaterialParameterListener(std::make_shared<RecordingFactory>("b"));
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(MaterialParameterTest, FactoriesRunInOrderAndLateOnesWaitForTheNextNotice) {
    auto first = std::make_shared<RecordingFactory>("a");
    first->m_addOnDeclare = true;
    AddMaterialParameterListener(first);
    AddMaterialParameterListener(std::make_shared<RecordingFactory>("b"));
    NotifyMaterialTablesDeclared(nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.declare", "b.declare"}));
    g_calls.clear();
    // The factory added during the declare round now takes part, behind the two registered before
    // it.
    NotifyMaterialUnloaded(nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.release", "b.release", "late.release"}));
}

TEST_F(MaterialParameterTest, TypedGettersAnswerOnlyTheExactType) {
    auto m = CreateMaterial(S("unused"), 0, 0);
    ASSERT_TRUE(m);
    m->SetUIntParameter(1, 5u);
    m->SetIntParameter(2, -5);
    m->SetDoubleParameter(3, 2.5);
    // Only declared here: an alias of another object stands in for one.
    auto holder = std::make_shared<int>(1);
    // The aliasing constructor shares ownership with holder but points to a type that is only
    // declared here. The pointer may be compared, never dereferenced.
    std::shared_ptr<ZTCanvas> canvas(holder, reinterpret_cast<ZTCanvas*>(holder.get()));
    m->SetCanvasParameter(4, canvas);
    struct Case {
        int32_t id;
        bool asUInt, asInt, asDouble, asCanvas, asTimeLine;
    };
    // Each row names the getter that may answer for its id. Id 5 was never set, so all five must
    // refuse it.
    const Case cases[] = {{1, true, false, false, false, false},
                          {2, false, true, false, false, false},
                          {3, false, false, true, false, false},
                          {4, false, false, false, true, false},
                          {5, false, false, false, false, false}};
    for (const Case& c : cases) {
        // 77 is put into all three numbers, so a refused getter that still writes to its output is
        // noticed.
        uint32_t u = 77;
        int32_t i = 77;
        double d = 77;
        std::shared_ptr<ZTCanvas> cv;
        std::shared_ptr<ZTTimeLine> tl;
        EXPECT_EQ(m->GetUIntParameter(c.id, u), c.asUInt) << c.id;
        EXPECT_EQ(m->GetIntParameter(c.id, i), c.asInt) << c.id;
        EXPECT_EQ(m->GetDoubleParameter(c.id, d), c.asDouble) << c.id;
        EXPECT_EQ(m->GetCanvasParameter(c.id, cv), c.asCanvas) << c.id;
        EXPECT_EQ(m->GetTimeLineParameter(c.id, tl), c.asTimeLine) << c.id;
        if (!c.asUInt) {
            EXPECT_EQ(u, 77u);
        }
        if (!c.asInt) {
            EXPECT_EQ(i, 77);
        }
        if (!c.asDouble) {
            EXPECT_EQ(d, 77.0);
        }
    }
    std::shared_ptr<ZTCanvas> out;
    ASSERT_TRUE(m->GetCanvasParameter(4, out));
    EXPECT_EQ(out.get(), canvas.get());  // a new reference, not a copy
    m->SetIntParameter(1, 9);            // a set replaces whatever type the entry held
    uint32_t u = 0;
    EXPECT_FALSE(m->GetUIntParameter(1, u));
}

TEST_F(MaterialParameterTest, ResetMarksOnlyExistingEntriesAndASetClearsTheMark) {
    auto m = CreateMaterial(S("unused"), 0, 0);
    // A reset does not create an entry: id 200 was never set and stays unmarked, while id 201
    // below exists and loses its value.
    m->ResetParameter(200);
    EXPECT_FALSE(m->IsParameterReset(200));
    m->SetDoubleParameter(201, 6.5);
    m->ResetParameter(201);
    EXPECT_TRUE(m->IsParameterReset(201));
    double d = 0;
    EXPECT_FALSE(m->GetDoubleParameter(201, d));
    m->SetDoubleParameter(201, 7.0);
    EXPECT_FALSE(m->IsParameterReset(201));
    EXPECT_TRUE(m->GetDoubleParameter(201, d));
    EXPECT_EQ(d, 7.0);
}

TEST_F(MaterialParameterTest, WriteAndReadHooksStartWithAnEmptyQueueAndSeeTheirFlags) {
    AddMaterialParameterListener(std::make_shared<RecordingFactory>("a"));
    AddMaterialParameterListener(std::make_shared<RecordingFactory>("b"));
    const auto file = dbtest::FileInRoot("hooks.db");
    auto m = CreateMaterial(file.path, 3, 110);
    // Whatever creating the material logged is dropped here, so the comparison below sees Save
    // alone.
    g_calls.clear();
    m->Save();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.write0", "b.write0"}));
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT Mark_a, Mark_b FROM Material;"), "7|7\n");

    g_calls.clear();
    auto light = OpenMaterial(file.path, 1);
    ASSERT_TRUE(light);
    // The declare round comes before the read round. Level 1 reads with the partial flag 1, the
    // full load further down with 0.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.declare", "b.declare", "a.read1", "b.read1"}));
    int32_t mark = 0;
    EXPECT_TRUE(light->GetIntParameter(900, mark));
    EXPECT_EQ(mark, 7);
    g_calls.clear();
    EXPECT_TRUE(light->Load(2));  // the parameters are not read again
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(light->Load(3));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.read0", "b.read0"}));
    g_calls.clear();
    // Releases the parameters, so the later Unload(0) finds none left and calls no factory a
    // second time.
    light->Unload(2);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.release", "b.release"}));
    g_calls.clear();
    light->Unload(0);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(light->GetIntParameter(900, mark));
}

TEST_F(MaterialParameterTest, TheEntryPointsDropWhatTheRowHadQueuedBeforeTheHook) {
    const auto file = dbtest::FileInRoot("queued.db");
    // Not registered with the manager: the calls below go straight to the entry points, which have
    // to empty the queue themselves.
    RecordingFactory factory("a");
    struct Case {
        const char* name;
        bool write;
    } const cases[] = {{"written", true}, {"read", false}};
    for (const auto& c : cases) {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        ZTDBTable table;
        db.OpenTable(table, S("Material"));
        ZTDBTableRow row;
        ASSERT_TRUE(table.AddRow(row)) << c.name;
        // A stale write left in the queue would add its column when the hook runs the queue.
        row.SetValue(S("Stale"), int32_t(1));
        if (c.write) factory.OnMaterialWritten(nullptr, db, row, 3);
        else factory.OnMaterialRead(nullptr, db, row, 1);
        // Runs the queue once more after the hook. A request that the entry point had left behind
        // would reach the table here.
        row.WriteValues();
        db.Close();
        EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT COUNT(*) FROM pragma_table_info('Material') WHERE name = 'Stale';"),
                  "0\n")
            << c.name;
    }
    factory.OnMaterialUnloaded(nullptr);
    factory.OnMaterialTablesDeclared(nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.write3", "a.read1", "a.release", "a.declare"}));
}

TEST_F(MaterialParameterTest, WithNoFactoryEveryNoticeReturnsAtOnce) {
    const auto file = dbtest::FileInRoot("none.db");
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 0);
    ZTDBTable table;
    db.OpenTable(table, S("Material"));
    ZTDBTableRow row;
    ASSERT_TRUE(table.AddRow(row));
    row.SetValue(S("Kept"), int32_t(5));
    NotifyMaterialWritten(nullptr, db, row, 0);
    NotifyMaterialRead(nullptr, db, row, 0);
    NotifyMaterialUnloaded(nullptr);
    NotifyMaterialTablesDeclared(nullptr);
    // No factory ran, so nothing dropped the queue either.
    row.WriteValues();
    // The tool opens the file on its own, so the connection is closed before it looks.
    db.Close();
    EXPECT_EQ(testkit::Sqlite3(file.host, "SELECT Kept FROM Material;"), "5\n");
    EXPECT_TRUE(g_calls.empty());
}

} // namespace
