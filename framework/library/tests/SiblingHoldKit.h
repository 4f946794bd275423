#pragma once
// The rounds that try each tag or status change of a catalog manager twice: while another program (the
// CatalogSideLockHolder child) holds the catalog's read side, where the change must answer that it was not
// stored and leave the rows, the model and the notices as they were; then after that program renamed the
// record and wrote a column of its own, where the change must be stored and the other program's rename
// and column must stay.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testkit/ChildProcess.h"
#include "testkit/SqliteTool.h"

namespace siblingtest {

struct SStoredChange {
    const char* name;
    std::function<bool()> run;
    const char* query;  // what the stored change reads as
    const char* stored;
};

struct SCatalogSide {
    std::string catalog;     // the catalog file (a Unix path)
    const char* lock;        // the name of the catalog's inter-process lock
    const char* recordName;  // "<table>.<name column>" of the record
    std::function<std::string()> modelState;
    std::function<std::string()> notices;  // what the manager sent since the last call
};

inline std::string Sql(const SCatalogSide& side, const std::string& sql) {
    return testkit::Sqlite3(side.catalog, sql + "\n");
}

inline void CheckChangesAgainstASibling(const SCatalogSide& side, const std::vector<SStoredChange>& changes) {
    const std::string record(side.recordName);
    const std::string table = record.substr(0, record.find('.')), column = record.substr(record.find('.') + 1);
    testkit::ChildProcess sibling("CatalogSideLockHolder", {side.lock});
    ASSERT_EQ(sibling.Expect(), "ready");
    int round = 0;
    for (const SStoredChange& c : changes) {
        sibling.Send("shared");
        ASSERT_EQ(sibling.Expect(), "held") << c.name;
        side.notices();
        const std::string rows = Sql(side, ".dump"), state = side.modelState();
        EXPECT_FALSE(c.run()) << c.name;
        EXPECT_EQ(Sql(side, ".dump"), rows) << c.name;
        EXPECT_EQ(side.modelState(), state) << c.name;
        EXPECT_EQ(side.notices(), "") << c.name;
        sibling.Send("release");
        ASSERT_EQ(sibling.Expect(), "released") << c.name;

        const std::string name = "Theirs " + std::to_string(++round), gold = std::to_string(round);
        Sql(side, "UPDATE " + table + " SET " + column + " = '" + name + "'; UPDATE CatalogMetaData SET Lead = '" +
                      name + "', Gold = " + gold + ";");
        EXPECT_TRUE(c.run()) << c.name;
        EXPECT_NE(side.notices(), "") << c.name;
        EXPECT_EQ(Sql(side, c.query), std::string(c.stored) + "\n") << c.name;
        EXPECT_EQ(Sql(side, "SELECT " + column + ", Lead, Gold FROM " + table + ", CatalogMetaData;"),
                  name + "|" + name + "|" + gold + "\n")
            << c.name << ": another program's rename and column stay";
    }
    EXPECT_EQ(Sql(side, "SELECT count(*) FROM " + table + ";"), "1\n");
}

} // namespace siblingtest
