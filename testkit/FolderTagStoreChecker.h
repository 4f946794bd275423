#pragma once
// The invariants of a folder-tag store ("MaterialFolderTag.mfta", "DocumentFolderTag.mfta"), read from the
// file as it lies on disk with SQLite itself: a sound database whose table "TagCloudList" holds the tree
// of rows, each root row without a parent (null, or the id meaning none), every other row's parent a row
// written before it (the loader links no other) and no deeper than a loaded tree keeps, each id one a
// parent link can name, the flags 32-bit unsigned integers, the title and icon texts or null, the
// identifier 16 bytes or null. Answers what is not whole, each finding with its row; an empty list is a
// whole store (a store that is not there, or holds no table, holds no tree).
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/library/tags/FolderTagTree.h"
#include "framework/library/tags/ZTTagTables.h"
#include "testkit/CheckerTally.h"
#include "testkit/LibraryChecker.h"

namespace testkit {

inline std::vector<std::string> FolderTagStoreFindings(const std::string& file) {
    using namespace librarycheck;
    constexpr const char* kTable = "TagCloudList";
    // A link is written as a 32-bit id, its smallest value meaning no parent.
    constexpr int64_t kSmallestLinkId = int64_t(INT32_MIN) + 1, kLargestLinkId = INT32_MAX;
    constexpr int64_t kLargestFlag = UINT32_MAX;
    constexpr int kIdentifierBytes = 16;
    constexpr int kDeepestLevel = Zantor::kFolderTagTreeDepthLimit;
    std::vector<std::string> findings;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return findings;
    const std::string where = "the folder-tag store " + file;
    ReadOnlyDatabase db(file);
    if (!IsSoundDatabase(db, where, findings) || !HasTable(db, kTable)) return findings;
    // The level each row read so far is loaded at: a row's parent is one of them.
    std::unordered_map<int64_t, int> levels;
    std::string columns = "_ZT_ID";
    for (const char* c : {"ParentId", "Title", "IconId", "Uuid", "IsRoot", "IsEditable", "IsSystem"})
        columns += ", " + ColumnOrNull(db, kTable, c);
    db.Rows("SELECT " + columns + " FROM \"" + kTable + "\" ORDER BY _ZT_ID", [&](sqlite3_stmt* s) {
        const int64_t id = sqlite3_column_int64(s, 0);
        const std::string place = where + " row " + std::to_string(id);
        if (id < kSmallestLinkId || id > kLargestLinkId)
            findings.push_back(place + ": its id is one no parent link can name");
        int level = 1;
        // A whole real links as the integer it equals, as the loader reads it; a fraction links nothing.
        const int type = sqlite3_column_type(s, 1);
        const double real = type == SQLITE_FLOAT ? sqlite3_column_double(s, 1) : 0.0;
        const bool whole = type == SQLITE_INTEGER ||
                           (type == SQLITE_FLOAT && real >= -9223372036854775808.0 && real < 9223372036854775808.0 &&
                            double(int64_t(real)) == real);
        const int64_t link = type == SQLITE_INTEGER ? sqlite3_column_int64(s, 1) : whole ? int64_t(real) : 0;
        // The id that means no parent, the one a save passes for a root, makes a root as null does.
        if (whole && link != Zantor::kNoTagId) {
            const int64_t parent = link;
            const auto found = levels.find(parent);
            if (found == levels.end()) {
                findings.push_back(place + ": its ParentId " + std::to_string(parent) +
                                   " names no row written before it");
            } else if (found->second >= kDeepestLevel) {
                // The loader links no row below the deepest level it keeps: this one it reads as a root.
                findings.push_back(place + ": lies below the " + std::to_string(kDeepestLevel) +
                                   " levels a loaded tree keeps (read as a root)");
            } else {
                level = found->second + 1;
            }
        } else if (type != SQLITE_NULL && !whole) {
            findings.push_back(place + ": its ParentId is no row id");
        }
        levels.emplace(id, level);
        for (int column : {2, 3})
            if (sqlite3_column_type(s, column) != SQLITE_NULL && sqlite3_column_type(s, column) != SQLITE_TEXT)
                findings.push_back(place + ": its " + (column == 2 ? "Title" : "IconId") + " is no text");
        if (sqlite3_column_type(s, 4) != SQLITE_NULL &&
            (sqlite3_column_type(s, 4) != SQLITE_BLOB || sqlite3_column_bytes(s, 4) != kIdentifierBytes))
            findings.push_back(place + ": its Uuid is not 16 bytes");
        const char* const flags[] = {"IsRoot", "IsEditable", "IsSystem"};
        for (int column : {5, 6, 7})
            if (sqlite3_column_type(s, column) != SQLITE_INTEGER || sqlite3_column_int64(s, column) < 0 ||
                sqlite3_column_int64(s, column) > kLargestFlag)
                findings.push_back(place + ": its " + flags[column - 5] + " is no 32-bit unsigned integer");
    });
    if (!db.Error().empty()) findings.push_back(where + ": not read whole (" + db.Error() + ")");
    return findings;
}

inline std::vector<std::string> CheckFolderTagStore(const std::string& file) {
    return Tallied("folder-tag store", FolderTagStoreFindings(file));
}

} // namespace testkit
