#pragma once
// One stored link damaged per case with the sqlite3 tool (a row's keys or the link itself), in a file the engine
// wrote: the owner is opened, marked changed and saved twice. The damaged cell must come back as it was (a -1
// link, or any link cell, as the 32-bit link to no row it reads as) and every other row of the tables listed as the save of the undamaged file
// left them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/db/tests/DBTestKit.h"
#include "testkit/SqliteTool.h"
#include "testkit/StoredValues.h"

namespace dbtest {

struct DamagedLinkCase {
    const char* table;
    const char* column;
    std::string mainId;
    std::vector<const char*> values;
    // What the open reads of the owner with that cell damaged.
    std::string read;
    // A link cell: it may come back as the link to no row that it reads as.
    bool link = false;
};

// The damaged keys of a row of a chain, and the damaged values of a link: every stored value that names no row.
inline std::vector<const char*> DamagedKeys() {
    auto values = testkit::StoredLinkDamages();
    values.push_back("999999");
    return values;
}

// saveChanged(unread) opens `file`, says in *unread (when given) whether the open told of a link left unread,
// marks the owner changed, saves and answers what it read. It is run once on `file` as it is to make the
// undamaged save, then twice per case and value on the damaged copy. The file is left as it came.
inline void CheckDamagedLinksAreKept(const DBFile& file, const std::vector<std::string>& tables,
                                     const std::vector<DamagedLinkCase>& cases,
                                     const std::function<std::string(bool*)>& saveChanged) {
    const std::string pristine = file.host + ".pristine", undamaged = file.host + ".undamaged";
    constexpr auto kOver = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(file.host, pristine, kOver);
    saveChanged(nullptr);
    std::filesystem::copy_file(file.host, undamaged, kOver);
    std::string dump = ".mode quote\n";
    for (const auto& t : tables) dump += "SELECT '" + t + "', rowid, * FROM \"" + t + "\";\n";
    const auto rows = [&](const std::string& db, const std::string& table, const std::string& rowId) {
        std::set<std::string> out;
        std::istringstream in(testkit::Sqlite3(db, dump));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("'" + table + "'," + rowId + ",", 0) != 0) out.insert(line);
        return out;
    };
    const auto ask = [&](const std::string& sql) { return testkit::Sqlite3(file.host, sql); };
    for (const auto& c : cases) {
        for (const char* value : c.values) {
            SCOPED_TRACE(std::string(c.table) + "." + c.column + " = " + value);
            std::filesystem::copy_file(pristine, file.host, kOver);
            std::string rowId = ask(std::string("SELECT rowid FROM ") + c.table + " WHERE MainId = " + c.mainId + ";\n");
            ASSERT_FALSE(rowId.empty()) << "no such row";
            rowId.pop_back();
            ask(std::string("UPDATE ") + c.table + " SET " + c.column + " = " + value + " WHERE rowid = " + rowId + ";\n");
            const std::string kCell =
                std::string("SELECT quote(") + c.column + ") FROM " + c.table + " WHERE rowid = " + rowId + ";\n";
            const std::string cell = ask(kCell);
            bool unread = false;
            EXPECT_EQ(saveChanged(&unread), c.read);
            EXPECT_TRUE(unread) << "the open tells of the link left unread";
            const std::string after = ask(kCell);
            EXPECT_TRUE(after == cell || ((cell == "-1\n" || c.link) && after == "4294967295\n"))
                << cell << " became " << after;
            EXPECT_EQ(rows(file.host, c.table, rowId), rows(undamaged, c.table, rowId));
            EXPECT_EQ(saveChanged(nullptr), c.read) << "the second open reads what the first did";
        }
    }
    std::filesystem::copy_file(pristine, file.host, kOver);
}

} // namespace dbtest
