#pragma once
// The invariants of the library store, read from the files as they lie on disk (the two catalog databases
// with SQLite itself, the package folders through the file layer): every material and document row names
// a package (or, for a material file row, a file) that is there (but the row of an entry removed with its
// package that stays known by its row alone: a withdrawn install, a document kept as a cloud-only row), no package is registered twice under one
// identity, every search-text, metadata and tag-map row names a row of its catalog (and one row at most
// each), and no package folder holds a marker of a program that is not running ("uuid.txt", "runningedit",
// "runningjob"), which a reader would take for a package being edited or worked on. Answers what is not
// whole, each finding with its place; an empty list is a whole library.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTString.h"
#include "testkit/CheckerTally.h"
#include "testkit/LayeredProjectChecker.h"

namespace testkit {

// Where the library keeps its things: the catalog databases as host paths (a database that is not there
// holds no rows), the folders their rows are resolved against as the program's paths.
struct LibraryPlaces {
    std::string materialCatalog;
    Zantor::ZTString userMaterialFolder, commonMaterialFolder;
    std::string documentCatalog;
    Zantor::ZTString documentFolder;
    // Markers are live while a program of the family runs: the caller says so when one does.
    bool familyRunning = false;
};

namespace librarycheck {

using projectcheck::ReadOnlyDatabase;

// What differs between the material catalog and the document catalog.
struct CatalogShape {
    const char* name;
    const char* modifierTable;
    const char* interpretTable;
    // The columns a row is found by: two rows equal in all of them are one package registered twice.
    std::vector<const char*> identity;
    // A row of this layout names a file, not a package folder (the material file records).
    const char* fileRecordColumn;
    // The metadata column of an entry's alias code, and the codes of entries removed with their package
    // (a withdrawn install stays known by its row alone).
    const char* aliasColumn;
    std::vector<int> removedCodes;
};

inline const CatalogShape kMaterialShape{
    "material catalog", "MaterialModifier", "MaterialInterpret",
    {"Path", "PathType", "CatalogUuid", "CatalogContentId", "MaterialUuid", "MaterialContentId"},
    "MaterialContentType", "MaterialAlias", {302, 503}};
inline const CatalogShape kDocumentShape{
    "document catalog", "DocumentModifier", "DocumentInterpret",
    {"Path", "DocumentPath", "PathType", "CatalogUuid", "CatalogContentId", "DocumentUuid", "DocumentContentId"},
    nullptr, "Alias", {201}};

inline const char* const kLiveMarkers[] = {"uuid.txt", "runningedit", "runningjob"};
inline const char* const kCatalogDocuments[] = {"catalog.xml", "catalog.zip"};
inline const char* const kTagMaps[][2] = {{"TableTagElementMap", "Tag"},
                                         {"TableSystemTagElementMap", "SystemTag"},
                                         {"TableFolderTagElementMap", "FolderTag"}};

inline std::string Utf8(const Zantor::ZTString& s) {
    Zantor::ZTData d;
    Zantor::StringToUTF8(d, s);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

inline Zantor::ZTString Text16(sqlite3_stmt* s, int column) {
    const void* units = sqlite3_column_text16(s, column);
    if (!units) return Zantor::ZTString();
    return Zantor::ZTString(std::u16string_view(static_cast<const char16_t*>(units),
                                                size_t(sqlite3_column_bytes16(s, column)) / sizeof(char16_t)));
}

// A column the table lacks reads as NULL, as the readers take it.
inline std::string ColumnOrNull(ReadOnlyDatabase& db, const std::string& table, const char* column) {
    return db.HasColumn(table, column) ? std::string("\"") + column + "\"" : std::string("NULL");
}

inline bool HasTable(ReadOnlyDatabase& db, const std::string& table) {
    bool found = false;
    db.Rows("SELECT 1 FROM sqlite_master WHERE type='table' AND name='" + table + "'",
            [&](sqlite3_stmt*) { found = true; });
    return found;
}

// The database opened and its integrity check passed; else false, with what is wrong told at where.
inline bool IsSoundDatabase(ReadOnlyDatabase& db, const std::string& where, std::vector<std::string>& findings) {
    if (!db.Error().empty()) {
        findings.push_back(where + ": cannot be opened (" + db.Error() + ")");
        return false;
    }
    std::string integrity;
    if (!db.Rows("PRAGMA integrity_check",
                 [&](sqlite3_stmt* s) { integrity += reinterpret_cast<const char*>(sqlite3_column_text(s, 0)); }) ||
        integrity != "ok") {
        findings.push_back(where + ": not a sound database (" + (integrity.empty() ? db.Error() : integrity) + ")");
        return false;
    }
    return true;
}

struct StoredRow {
    int64_t id = 0;
    Zantor::ZTString path;
    int64_t pathType = 0;
    bool fileRecord = false;
    bool removed = false;
};

// The folder a row's path names: the colon form turned back, a relative path joined to its base folder.
// False when it resolves to nothing (a climb above a root).
inline bool RowFolder(const StoredRow& row, const CatalogShape& shape, const LibraryPlaces& places,
                      Zantor::ZTString& out) {
    Zantor::ZTString path;
    Zantor::ColonsToBackslashes(path, row.path);
    out = path;
    if (!Zantor::IsRelativePath(path)) return true;
    const Zantor::ZTString& base = &shape == &kDocumentShape ? places.documentFolder
                                   : row.pathType == 1      ? places.commonMaterialFolder
                                                            : places.userMaterialFolder;
    try {
        Zantor::ResolveRelativePath(out, path, base);
        return true;
    } catch (const Zantor::ZTException&) {
        return false;
    }
}

inline void CheckRowPlace(const StoredRow& row, const CatalogShape& shape, const LibraryPlaces& places,
                          const std::string& place, std::vector<std::string>& findings) {
    if (row.path.GetLength() == 0) {
        findings.push_back(place + ": no path");
        return;
    }
    Zantor::ZTString folder;
    if (!RowFolder(row, shape, places, folder)) {
        findings.push_back(place + ": its path " + Utf8(row.path) + " resolves to no place");
        return;
    }
    if (row.removed) return;
    if (row.fileRecord) {
        if (!Zantor::PathExists(folder) || Zantor::IsFolder(folder))
            findings.push_back(place + ": names the file " + Utf8(folder) + ", which is not there");
        return;
    }
    if (!Zantor::PathExists(folder) || !Zantor::IsFolder(folder)) {
        findings.push_back(place + ": names the package " + Utf8(folder) + ", which is not there");
        return;
    }
    bool catalogThere = false;
    for (const char* name : kCatalogDocuments) {
        Zantor::ZTString document = folder;
        Zantor::AppendPath(document, Zantor::ZTString(name));
        catalogThere = catalogThere || Zantor::PathExists(document);
    }
    if (!catalogThere) findings.push_back(place + ": the package " + Utf8(folder) + " holds no catalog");
    if (places.familyRunning) return;
    for (const char* marker : kLiveMarkers) {
        Zantor::ZTString file = folder;
        Zantor::AppendPath(file, Zantor::ZTString(marker));
        if (!Zantor::PathExists(file) || Zantor::IsFolder(file)) continue;
        // A "runningjob" that holds bytes, or is a link, is a file of the user's, which no reader takes for
        // a marker.
        if (std::string(marker) == "runningjob" &&
            (Zantor::IsLinkPath(file) || Zantor::GetFileSizeOfPath(file) != 0))
            continue;
        findings.push_back(place + ": the package " + Utf8(folder) + " holds the marker \"" + marker +
                           "\" while no program of the family runs");
    }
}

// Rows of table whose link column names no row of the modifier table, or that share one modifier row.
inline void CheckLinkedRows(ReadOnlyDatabase& db, const std::string& where, const std::string& table,
                            const char* link, const std::set<int64_t>& ids, bool onePerRow,
                            std::vector<std::string>& findings) {
    if (!HasTable(db, table)) return;
    std::map<int64_t, int> seen;
    db.Rows("SELECT _ZT_ID, " + ColumnOrNull(db, table, link) + " FROM \"" + table + "\" ORDER BY _ZT_ID",
            [&](sqlite3_stmt* s) {
                const std::string place =
                    where + " " + table + " row " + std::to_string(sqlite3_column_int64(s, 0));
                if (sqlite3_column_type(s, 1) != SQLITE_INTEGER || !ids.count(sqlite3_column_int64(s, 1))) {
                    findings.push_back(place + ": its " + link + " names no row");
                    return;
                }
                if (onePerRow && ++seen[sqlite3_column_int64(s, 1)] == 2)
                    findings.push_back(place + ": a second row for the row " +
                                       std::to_string(sqlite3_column_int64(s, 1)));
            });
}

inline void CheckCatalog(const std::string& file, const CatalogShape& shape, const LibraryPlaces& places,
                         std::vector<std::string>& findings) {
    std::error_code error;
    if (file.empty() || !std::filesystem::exists(file, error)) return;
    ReadOnlyDatabase db(file);
    const std::string where = std::string("the ") + shape.name;
    if (!IsSoundDatabase(db, where, findings)) return;
    if (!HasTable(db, shape.modifierTable)) return;
    std::string columns = "_ZT_ID, " + ColumnOrNull(db, shape.modifierTable, "Path") + ", " +
                          ColumnOrNull(db, shape.modifierTable, "PathType") + ", " +
                          (shape.fileRecordColumn ? ColumnOrNull(db, shape.modifierTable, shape.fileRecordColumn)
                                                  : std::string("NULL"));
    // The identity as one text per row: a value's type takes part, as the lookup's bound terms do.
    std::string identity = "''";
    for (const char* c : shape.identity)
        identity += " || '|' || typeof(" + ColumnOrNull(db, shape.modifierTable, c) + ") || ':' || ifnull(" +
                    ColumnOrNull(db, shape.modifierTable, c) + ", '')";
    // The rest of the identity, beside the place the path and its type resolve to.
    std::string rest = "''";
    for (const char* c : shape.identity)
        if (std::string(c) != "Path" && std::string(c) != "PathType")
            rest += " || '|' || typeof(" + ColumnOrNull(db, shape.modifierTable, c) + ") || ':' || ifnull(" +
                    ColumnOrNull(db, shape.modifierTable, c) + ", '')";
    std::set<int64_t> removed;
    if (!shape.removedCodes.empty() && HasTable(db, "CatalogMetaData") &&
        db.HasColumn("CatalogMetaData", shape.aliasColumn) && db.HasColumn("CatalogMetaData", "ModifierID")) {
        std::string codes;
        for (int code : shape.removedCodes) codes += (codes.empty() ? "" : ", ") + std::to_string(code);
        db.Rows(std::string("SELECT ModifierID FROM CatalogMetaData WHERE \"") + shape.aliasColumn + "\" IN (" + codes + ")",
                [&](sqlite3_stmt* s) { removed.insert(sqlite3_column_int64(s, 0)); });
    }
    std::set<int64_t> ids;
    std::map<std::string, int64_t> byIdentity;
    // Another spelling of one folder (its case, a climb back into it, a link) is the same package to the
    // disk and to the managers.
    std::map<std::string, Zantor::ZTSamePathIndex> byPlace;
    db.Rows("SELECT " + columns + ", " + identity + ", " + rest + " FROM \"" + shape.modifierTable +
                "\" ORDER BY _ZT_ID",
            [&](sqlite3_stmt* s) {
                StoredRow row;
                row.id = sqlite3_column_int64(s, 0);
                row.path = Text16(s, 1);
                row.pathType = sqlite3_column_int64(s, 2);
                row.fileRecord = sqlite3_column_type(s, 3) != SQLITE_NULL;
                row.removed = removed.count(row.id) != 0;
                ids.insert(row.id);
                const std::string place = where + " " + shape.modifierTable + " row " + std::to_string(row.id);
                const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(s, 4));
                const auto [first, isNew] = byIdentity.emplace(key, row.id);
                int64_t twin = isNew ? row.id : first->second;
                Zantor::ZTString folder;
                if (isNew && RowFolder(row, shape, places, folder))
                    twin = int64_t(byPlace[reinterpret_cast<const char*>(sqlite3_column_text(s, 5))].FindOrAdd(
                        folder, size_t(row.id)));
                if (twin != row.id)
                    findings.push_back(place + ": registers the package of row " + std::to_string(twin) +
                                       " a second time");
                CheckRowPlace(row, shape, places, place, findings);
            });
    CheckLinkedRows(db, where, shape.interpretTable, "ModifierID", ids, true, findings);
    CheckLinkedRows(db, where, "CatalogMetaData", "ModifierID", ids, true, findings);
    for (const auto& [map, tags] : kTagMaps) {
        CheckLinkedRows(db, where, map, "ElementId", ids, false, findings);
        if (!HasTable(db, tags)) continue;
        std::set<int64_t> tagIds;
        db.Rows(std::string("SELECT _ZT_ID FROM \"") + tags + "\"",
                [&](sqlite3_stmt* s) { tagIds.insert(sqlite3_column_int64(s, 0)); });
        CheckLinkedRows(db, where, map, "TagId", tagIds, false, findings);
    }
    if (!db.Error().empty()) findings.push_back(where + ": not read whole (" + db.Error() + ")");
}

} // namespace librarycheck

inline std::vector<std::string> LibraryFindings(const LibraryPlaces& places) {
    std::vector<std::string> findings;
    librarycheck::CheckCatalog(places.materialCatalog, librarycheck::kMaterialShape, places, findings);
    librarycheck::CheckCatalog(places.documentCatalog, librarycheck::kDocumentShape, places, findings);
    return findings;
}

inline std::vector<std::string> CheckLibrary(const LibraryPlaces& places) {
    return Tallied("library", LibraryFindings(places));
}

} // namespace testkit
