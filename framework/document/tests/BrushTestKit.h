#pragma once
// Shared set-up of the brush record tests: a project file whose canvas-kind owner element carries the
// brush tables, a save-and-reopen round trip for a style manager, and running the sqlite3 tool on the file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTElement.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/document/brush/ZTBrushStyleManager.h"
#include "framework/document/tests/ProjectRoot.h"
#include "framework/foundation/ZTException.h"
#include "testkit/SqliteTool.h"

namespace brushtest {

using namespace Zantor;

// The owner is the project root, made a canvas-kind element so that rows carry its "CanvasId".
constexpr uint32_t kCanvasId = 1;

// One project file's schemes with the brush tables declared and the canvas-kind owner records hang from.
struct BrushFile {
    std::shared_ptr<ZTElementSchemeArray> schemes = ZTElementSchemeArray::Create();
    std::shared_ptr<projecttest::RootElement> owner;

    BrushFile() {
        owner = projecttest::RootElement::Make(schemes->FindOrAdd(ZTString("Canvas"), kOwnerCanvas));
        ZTBrushStyleManager::DeclareTable(*schemes);
    }
};

inline dbtest::DBFile File(const char* name) { return dbtest::FileInRoot(name); }

inline void Save(const dbtest::DBFile& file, BrushFile& project, ZTBrushStyleManager& manager) {
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 0);
    project.schemes->FlushRemovals(db, false);
    manager.WriteRecord(db, false);
    project.schemes->WriteSchemes(db, false);
    ASSERT_TRUE(db.Close());
}

// Reads the manager back through a fresh set of schemes, as a document being opened does.
struct Reopened {
    BrushFile project;
    std::shared_ptr<ZTBrushStyleManager> manager;

    Reopened(const dbtest::DBFile& file, uint32_t managerId) {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        project.schemes->ReadSchemes(db);
        manager = ZTBrushStyleManager::ReadRecord(db, project.owner, managerId);
        db.Close();
    }
};

inline std::string Sql(const dbtest::DBFile& file, const std::string& input) { return testkit::Sqlite3(file.host, input); }

// The code of the ZTException f throws: -1 for none, -2 for another exception.
template <class F>
int ExceptionCode(F f) {
    try {
        f();
    } catch (const ZTException& e) {
        return e.GetCode();
    } catch (...) {
        return -2;
    }
    return -1;
}

class BrushTest : public ::testing::Test {
protected:
    void SetUp() override { dbtest::RegisterPlainSources(); }
    void TearDown() override { DestroyDBSourceRegistry(); }
};

} // namespace brushtest
