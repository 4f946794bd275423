// The statements an open or a save of a project runs, as SQLite itself sees them through its trace hook
// and the run counters of the connection's statements: an open prepares as many statements for a large
// tree as for a small one, and a save of an unchanged tree writes no layer or object row.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <set>
#include <string>

#include "framework/db/ZTDBSQLite.h"
#include "framework/document/canvas/ZTLayerObject.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "testkit/SqliteTool.h"

using namespace projecttest;

namespace {

// Each statement run on a connection: SQLite calls the trace hook once at the start of every run.
struct StatementTrace {
    std::map<sqlite3_stmt*, int64_t> runs;
    std::map<std::string, int64_t> texts;

    static int Hook(unsigned, void* data, void* statement, void*) {
        auto& trace = *static_cast<StatementTrace*>(data);
        auto* s = static_cast<sqlite3_stmt*>(statement);
        ++trace.runs[s];
        const char* sql = sqlite3_sql(s);
        ++trace.texts[sql ? sql : ""];
        return 0;
    }
    int64_t Runs() const {
        int64_t n = 0;
        for (const auto& [s, count] : runs) n += count;
        return n;
    }
    // Runs of texts that begin with the head.
    int64_t RunsOf(const std::string& head) const {
        int64_t n = 0;
        for (const auto& [text, count] : texts)
            if (text.compare(0, head.size(), head) == 0) n += count;
        return n;
    }
};

sqlite3* ConnectionOf(ZTDB& db) {
    auto* source = dynamic_cast<ZTDBSQLite*>(db.GetSource());
    return source ? source->GetConnection() : nullptr;
}

struct Prepared {
    int64_t statements = 0;
    int64_t runs = 0;
    int64_t tables = 0;
};

class ProjectStatementsTest : public ProjectTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        if (GetParam()) RegisterCommonParameterFactory(0);
    }

    // A flat tree of raster-less layers; with the common factory each carries parameters and two objects.
    void Write(const DBFile& file, int32_t layers) {
        Project project;
        auto canvas = NewCanvas(project, 64, 64);
        auto root = canvas->GetLayerManager()->GetRoot();
        for (int32_t i = 0; i < layers; ++i) {
            auto layer = ZTLayer::Create(canvas);
            layer->SetName(ZTString(("layer " + std::to_string(i)).c_str()));
            if (GetParam()) {
                SetLayerDrawColorEnable(layer, uint32_t(i & 1));
                auto objects = std::make_shared<ZTLayerObjectList>();
                for (int32_t k = 0; k < 2; ++k) {
                    auto object = ZTLayerObject::Create(layer, nullptr, false);
                    object->SetName(ZTString("object"));
                    objects->push_back(object);
                }
                layer->SetParameter(LayerParam::kLayerObjectList, objects);
            }
            ASSERT_TRUE(root->AppendChild(layer));
        }
        SaveCanvas(file, project, canvas);
    }

    // The statements that the canvas open prepared, from its first statement to its end. Every run the
    // trace saw belongs to a statement still alive afterwards (their run counters add up to the runs
    // seen), so none was finalized and made again: the live statements are all that were prepared.
    Prepared Open(const DBFile& file, int32_t layers) {
        Prepared out;
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 1);
        Project project(db);
        sqlite3* connection = ConnectionOf(db);
        EXPECT_NE(connection, nullptr);
        if (!connection) return out;
        std::set<sqlite3_stmt*> before;
        for (sqlite3_stmt* s = sqlite3_next_stmt(connection, nullptr); s; s = sqlite3_next_stmt(connection, s)) {
            before.insert(s);
            sqlite3_stmt_status(s, SQLITE_STMTSTATUS_RUN, 1);
        }
        StatementTrace trace;
        sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, &StatementTrace::Hook, &trace);
        auto canvas = ZTCanvas::Open(db, project.root, project.Canvas(), 1, 3, false);
        sqlite3_trace_v2(connection, 0, nullptr, nullptr);
        EXPECT_TRUE(canvas && canvas->CountLayers() == layers);
        int64_t counted = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(connection, nullptr); s; s = sqlite3_next_stmt(connection, s)) {
            const int runs = sqlite3_stmt_status(s, SQLITE_STMTSTATUS_RUN, 0);
            counted += runs;
            if (!before.count(s) && runs > 0) ++out.statements;
        }
        EXPECT_EQ(counted, trace.Runs()) << "a statement run during the open was finalized";
        out.runs = trace.Runs();
        sqlite3_stmt* tables = nullptr;
        sqlite3_prepare_v2(connection, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'", -1, &tables, nullptr);
        if (sqlite3_step(tables) == SQLITE_ROW) out.tables = sqlite3_column_int64(tables, 0);
        sqlite3_finalize(tables);
        db.Close();
        return out;
    }
};

} // namespace

TEST_P(ProjectStatementsTest, AnOpenPreparesStatementsByTablesNotByLayers) {
    const DBFile small = FileInRoot("small.clip"), large = FileInRoot("large.clip");
    Write(small, 100);
    Write(large, 1000);
    const Prepared few = Open(small, 100);
    const Prepared many = Open(large, 1000);
    EXPECT_GT(few.statements, 0);
    // The same statements for 100 layers as for 1,000, a few for each table of the file.
    EXPECT_EQ(many.statements, few.statements);
    EXPECT_LE(many.statements, 4 * many.tables) << many.tables << " tables";
    // The rows of a table come in one pass: far fewer statement runs than layers.
    EXPECT_LT(many.runs, 1000) << many.runs << " runs";
}

TEST_P(ProjectStatementsTest, AnUnchangedSaveWritesNoLayerOrObjectRow) {
    const DBFile file = FileInRoot("unchanged.clip");
    Write(file, 30);
    auto dump = [&] {
        return testkit::Sqlite3(file.host, std::string(".mode quote\nSELECT * FROM Layer ORDER BY rowid;\n") +
                                               (GetParam() ? "SELECT * FROM LayerObject ORDER BY rowid;\n" : ""));
    };
    const std::string before = dump();
    auto saveTraced = [&](OpenedProject& opened) {
        sqlite3* connection = ConnectionOf(opened.db);
        StatementTrace trace;
        if (!connection) return trace;
        sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, &StatementTrace::Hook, &trace);
        opened.Save();
        sqlite3_trace_v2(connection, 0, nullptr, nullptr);
        return trace;
    };
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        // Marked changed as a whole: the canvas is written, no layer or object is.
        opened.canvas->NotifyChanged();
        const StatementTrace trace = saveTraced(opened);
        EXPECT_GT(trace.RunsOf("UPDATE \"Canvas\""), 0);
        EXPECT_EQ(trace.RunsOf("UPDATE \"Layer\""), 0);
        EXPECT_EQ(trace.RunsOf("UPDATE \"LayerObject\""), 0);
        ASSERT_TRUE(opened.db.Close());
    }
    EXPECT_EQ(dump(), before);
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        // One layer renamed: its row is written, with the common factory's columns in the same statement, and
        // no other.
        auto layer = opened.canvas->GetLayerManager()->GetRoot()->GetChildAt(7);
        layer->SetName(S("renamed"));
        layer->NotifyChanged();
        const StatementTrace trace = saveTraced(opened);
        EXPECT_EQ(trace.RunsOf("UPDATE \"Layer\""), 1);
        EXPECT_EQ(trace.RunsOf("UPDATE \"LayerObject\""), 0);
        opened.db.SetRollbackOnClose(true);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProjectStatementsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("CommonParameters") : std::string("PlainLayers");
                         });
