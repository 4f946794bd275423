#pragma once
// The states of the catalog the family's programs share when a call asks it; the states of the programs
// themselves are in MemberStates.h. Each row starts its state and ends it again, so that a test of a call
// that asks the catalog runs the whole table, and a new state joins every such test at once. Under every
// row the call may skip, wait or refuse; it never deletes, recycles or marks free what it could not see.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreferenceManager.h"
#include "testkit/ChildProcess.h"
#include "testkit/MemberStates.h"
#include "testkit/SqliteTool.h"

namespace testkit {

// Holds the exclusive side of the lock args[1] of the family args[0], as a writer of another program
// does, until its input ends.
QV_CHILD_MAIN(catalog_state_writer) {
    Zantor::RegisterProcessLocks(Zantor::ZTString(args.at(0).c_str()));
    Zantor::ZTInterProcessLock lock{Zantor::ZTString(args.at(1).c_str())};
    ChildSend(lock.TimedLock(false, Zantor::ZTTimeSecond(10.0)) ? "held" : "refused");
    ChildReceive();
    lock.Unlock(false);
    return 0;
}

// ---- Catalog states ----

enum class CatalogState { kFree, kHeldByWrite, kKilledWritersJournal };

struct SCatalogStateRow {
    const char* name;
    CatalogState state;
};

inline constexpr SCatalogStateRow kCatalogStates[] = {
    {"free", CatalogState::kFree},
    {"held by another program's write", CatalogState::kHeldByWrite},
    {"a killed writer's journal", CatalogState::kKilledWritersJournal},
};

// Where a catalog is and how another program changes it: its family folder and lock name, its database
// file, and statements that empty its tables (a killed writer's half of them stands in its file).
struct SCatalogPlace {
    std::string family, lockName, databasePath, wipeStatements;
};

// The material and the document catalog of a family.
inline SCatalogPlace MaterialCatalogPlace(const std::string& family, const std::string& databasePath) {
    return {family, "ReadDBProcessLock", databasePath, "DELETE FROM CatalogMetaData;DELETE FROM MaterialModifier"};
}
inline SCatalogPlace DocumentCatalogPlace(const std::string& family, const std::string& databasePath) {
    return {family, "ReadDBProcessLockD", databasePath, "DELETE FROM CatalogMetaData;DELETE FROM DocumentModifier"};
}

// A catalog state started over a catalog, ended by End or at the end of the scope.
class CatalogStateHold {
public:
    CatalogStateHold(const SCatalogStateRow& row, const SCatalogPlace& place) {
        switch (row.state) {
        case CatalogState::kFree: break;
        case CatalogState::kHeldByWrite:
            writer_ = std::make_unique<ChildProcess>("catalog_state_writer",
                                                     std::vector<std::string>{place.family, place.lockName});
            EXPECT_EQ(writer_->Expect(), "held") << row.name;
            break;
        case CatalogState::kKilledWritersJournal:
            EXPECT_EQ(KillSqliteWriterInTransaction(place.databasePath, place.wipeStatements), "-9 True") << row.name;
            break;
        }
    }
    ~CatalogStateHold() { End(); }
    CatalogStateHold(const CatalogStateHold&) = delete;
    CatalogStateHold& operator=(const CatalogStateHold&) = delete;

    // The writer lets go; a killed writer's journal is left for the next writer to roll back.
    void End() {
        if (!writer_) return;
        writer_->Send("");
        writer_->Wait();
        writer_.reset();
    }

private:
    std::unique_ptr<ChildProcess> writer_;
};

} // namespace testkit
