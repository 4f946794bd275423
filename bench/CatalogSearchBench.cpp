// A free-word plus tag search over a 10,000-entry catalog of each side, and a search without conditions that
// matches every entry: walking the matches with Next, and collecting the matches' tags and system tags,
// each beside the same SELECTs prepared directly on a raw SQLite connection (the conditions' own SQL text
// with the values written in). Prints ours / anchor.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/BenchDatabaseFolder.h"
#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/db/ZTDBComplexConditional.h"
#include "framework/foundation/ZTData.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/settings/ZTPreferenceManager.h"

using namespace Zantor;

namespace {

// Builds one material and one document database with the same formulas, then times the library's
// enumerators on them against hand-prepared SQLite statements. Side structs (SMaterials,
// SDocuments and their SAll variants) supply the manager, host path, search and WHERE text, so
// each benchmark template is written once. The raw side takes its WHERE text from the enumerator's
// own BuildConditions, which keeps both sides on the same question. After its timed loop each
// library benchmark compares its count with the raw one and fails on a difference. The databases
// and managers live in one static, made on first use and shared by all runs.
constexpr int kEntries = 10000;

// One side's table names and the columns a record read takes.
struct SSide {
    const char* element;
    const char* interpret;
    const char* columns;
};
// Initialised by position: the element table, the interpret table, then the column list that
// RawWalk pastes into its SELECT.
const SSide kMaterialSide{"MaterialModifier", "MaterialInterpret",
                          "MaterialName, NatMaterialName, CatalogUuid, CatalogContentId, CatalogUserId, MaterialUuid, "
                          "MaterialContentId, MaterialUserId, ParentUuid, CreateTime, UpdateTime, PathType, Path"};
// The same columns as the material side under document names, plus DocumentPath at the end, so a
// raw document row costs one more text read.
const SSide kDocumentSide{"DocumentModifier", "DocumentInterpret",
                          "DocumentName, NatDocumentName, CatalogUuid, CatalogContentId, CatalogUserId, DocumentUuid, "
                          "DocumentContentId, DocumentUserId, ParentUuid, CreateTime, UpdateTime, PathType, Path, "
                          "DocumentPath"};

// Runs one or more statements separated by semicolons. Any failure prints the message with the
// whole SQL text and aborts, so no benchmark runs on a half-written catalog.
void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n%s\n", error ? error : "?", sql.c_str());
        std::abort();
    }
}

// Every entry carries 0-3 of 40 tags, 0-2 of 4 system tags and 1-3 of 12 words, spread by a fixed formula.
void WriteCatalog(const std::string& host, bool documents) {
    sqlite3* db = nullptr;
    sqlite3_open(host.c_str(), &db);
    // One transaction around the whole build; outside it SQLite would commit every statement on
    // its own. The plain CREATE TABLE statements need a database that does not hold these tables
    // yet, or Exec aborts.
    Exec(db, "BEGIN;");
    if (documents) {
        Exec(db, "CREATE TABLE DocumentModifier(_ZT_ID INTEGER PRIMARY KEY, DocumentName TEXT, NatDocumentName TEXT, "
                 "CatalogUuid TEXT, CatalogContentId INTEGER, CatalogUserId INTEGER, DocumentUuid TEXT, "
                 "DocumentContentId INTEGER, DocumentUserId INTEGER, ParentUuid TEXT, CreateTime TEXT, UpdateTime TEXT, "
                 "PathType INTEGER, Path TEXT, DocumentPath TEXT);"
                 "CREATE TABLE CatalogMetaData(_ZT_ID INTEGER PRIMARY KEY, ModifierID INTEGER, Alias INTEGER, "
                 "InCatalog INTEGER, Uploaded INTEGER, CloudSyncError INTEGER, CloudSync INTEGER, Kind TEXT);"
                 "CREATE TABLE DocumentInterpret(_ZT_ID INTEGER PRIMARY KEY, ModifierID INTEGER, FreeWord TEXT);");
    } else {
        Exec(db, "CREATE TABLE MaterialModifier(_ZT_ID INTEGER PRIMARY KEY, MaterialName TEXT, NatMaterialName TEXT, "
                 "CatalogUuid TEXT, CatalogContentId INTEGER, CatalogUserId INTEGER, MaterialUuid TEXT, "
                 "MaterialContentId INTEGER, MaterialUserId INTEGER, ParentUuid TEXT, CreateTime TEXT, UpdateTime TEXT, "
                 "PathType INTEGER, Path TEXT);"
                 "CREATE TABLE CatalogMetaData(_ZT_ID INTEGER PRIMARY KEY, ModifierID INTEGER, MaterialAlias INTEGER, "
                 "InCatalog INTEGER, MaterialKind TEXT);"
                 "CREATE TABLE MaterialInterpret(_ZT_ID INTEGER PRIMARY KEY, ModifierID INTEGER, FreeWord TEXT);");
    }
    // Makes three pairs, such as Tag with TableTagElementMap and SystemTag with
    // TableSystemTagElementMap. The folder tag pair gets no rows here.
    for (const char* t : {"Tag", "SystemTag", "FolderTag"})
        Exec(db, std::string("CREATE TABLE ") + t + "(_ZT_ID INTEGER PRIMARY KEY, Title TEXT);CREATE TABLE Table" + t +
                     "ElementMap(_ZT_ID INTEGER PRIMARY KEY, TagId INTEGER, ElementId INTEGER);");
    // Ids start at 1 and titles at 0, so a title's number is one below its id: the searched tag3
    // has id 4.
    Exec(db, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39) "
             "INSERT INTO Tag(_ZT_ID, Title) SELECT i + 1, 'tag' || i FROM n;"
             "INSERT INTO SystemTag(_ZT_ID, Title) VALUES(1, 'Favorite'), (2, 'Shared'), (3, 'Cloud'), (4, 'New');");
    const std::string side = documents ? "Document" : "Material";
    // A prefix that gives the following INSERT a table n with the numbers 1 to kEntries; i serves
    // as the row id and as the input of every formula below.
    const std::string n = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                          std::to_string(kEntries) + ") ";
    // Entry 98 becomes 'Entry 98' with the second name 'entry 00000098', CatalogUuid 'c1' (98 %
    // 97) and Path 'C::Packages:p98'. The zero padding makes text order equal to number order.
    Exec(db, n + "INSERT INTO " + side + "Modifier(_ZT_ID, " + side + "Name, Nat" + side + "Name, CatalogUuid, " +
                 "CatalogContentId, CatalogUserId, " + side + "Uuid, " + side + "ContentId, " + side +
                 "UserId, ParentUuid, CreateTime, UpdateTime, PathType, Path" + (documents ? ", DocumentPath" : "") +
                 ") SELECT i, 'Entry ' || i, 'entry ' || printf('%08d', i), 'c' || (i % 97), i, 1, 'u' || i, i, 1, "
                 "NULL, '20240102030405', '20240102030405', 0, 'C::Packages:p' || i" +
                 (documents ? ", 'C::Packages:p' || i || ':page.qvd'" : "") + " FROM n;");
    // ModifierID is the entry's row id, one metadata row per entry. Every eleventh entry (11, 22,
    // up to 9,999, 909 in all) gets alias 101 and the others 1.
    Exec(db, n + "INSERT INTO CatalogMetaData(ModifierID, " + (documents ? "Alias, InCatalog, Kind" : "MaterialAlias, "
                 "InCatalog, MaterialKind") + ") SELECT i, CASE WHEN i % 11 = 0 THEN 101 ELSE 1 END, 1, 'kind' || (i % 5) "
                 "FROM n;");
    // Word k goes to entry i when (k * 7 + i) % 5 is 0. For 'blue', k = 1, that is i % 5 = 3, so
    // 2,000 entries carry it. The list also holds a quote, a percent sign and an underscore,
    // characters with a meaning in SQL literals or LIKE patterns.
    Exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kEntries) +
                 "), words(k, w) AS (VALUES(0, 'red'), (1, 'blue'), (2, 'green'), (3, 'gold'), (4, 'o''k'), "
                 "(5, '50%'), (6, 'x_y'), (7, 'dots'), (8, 'lines'), (9, 'tone'), (10, 'sky'), (11, 'sea')) "
                 "INSERT INTO " + side + "Interpret(ModifierID, FreeWord) SELECT i, (SELECT group_concat(w, ' ') FROM "
                 "words WHERE (k * 7 + i) % 5 = 0) FROM n;");
    // Entry 38 with k = 29 gets tag id 1 + (494 + 29) % 40 = 4, which is tag3, and 38 % 5 = 3
    // gives it 'blue' as well. Entries with both are 38, 78 and so on to 9,998: 250 of the 10,000.
    Exec(db, n + "INSERT INTO TableTagElementMap(TagId, ElementId) SELECT 1 + (i * 13 + k) % 40, i FROM n, "
                 "(SELECT 0 AS k UNION ALL SELECT 17 UNION ALL SELECT 29) WHERE (i + k) % 4 != 0;");
    Exec(db, n + "INSERT INTO TableSystemTagElementMap(TagId, ElementId) SELECT 1 + (i + k) % 4, i FROM n, "
                 "(SELECT 0 AS k UNION ALL SELECT 1) WHERE (i * 3 + k) % 3 != 0;");
    Exec(db, "COMMIT;");
    sqlite3_close(db);
}

// The folders, locks and managers of both sides, made once.
struct SCatalogs {
    // Declared first, so it is destroyed last: the managers below go before the folder object
    // whose paths they were given.
    BenchDatabaseFolder folder{"qvcatalogsearch"};
    std::string materialHost, documentHost;
    std::shared_ptr<ZTMaterialManager> materials;
    std::shared_ptr<ZTDocumentManager> documents;

    SCatalogs() {
        materialHost = folder.Host("CatalogMaterial.cmdb");
        documentHost = folder.Host("CatalogDocument.cmdb");
        // Both databases are complete and closed before a manager is constructed on them, so
        // Initialize meets finished tables.
        WriteCatalog(materialHost, false);
        WriteCatalog(documentHost, true);
        ZTIdentifierRegistry::Create();
        CreateNamedStrings();
        RegisterProcessLocks(ZTString("VANDREL"));
        materials = std::make_shared<ZTMaterialManager>(1, BenchDatabaseFolder::Framework(materialHost),
                                                        BenchDatabaseFolder::Framework(folder.path + "/m.mfta"),
                                                        ZTString(), ZTString());
        materials->Initialize();
        documents = std::make_shared<ZTDocumentManager>(BenchDatabaseFolder::Framework(documentHost),
                                                        BenchDatabaseFolder::Framework(folder.path + "/d.mfta"),
                                                        ZTString());
        documents->Initialize();
    }
};

SCatalogs& Catalogs() {
    // Built by the first caller and kept until the process exits; every later call returns the
    // same managers and paths.
    static SCatalogs catalogs;
    return catalogs;
}

// The search: the word "blue" and the tag "tag3".
ZTMaterialSetAttribute MaterialSearch() {
    ZTMaterialSetAttribute a;
    a.AddFreeWord(ZTString("blue"), false);
    ZTTagCloudItem tag;
    tag.SetName(ZTString("tag3"));
    a.AddTag(tag);
    return a;
}

ZTDocumentSetAttribute DocumentSearch() {
    ZTDocumentSetAttribute a;
    // The document attribute takes its words through AddFreeWords where the material one has
    // AddFreeWord; word and tag must stay the same in both functions for the two sides to be
    // comparable.
    a.AddFreeWords(ZTString("blue"), false);
    ZTTagCloudItem tag;
    tag.SetName(ZTString("tag3"));
    a.AddTag(tag);
    return a;
}

// The length comes from GetSize, so the result does not depend on a terminating zero in the
// converted bytes.
std::string Utf8(const ZTString& s) {
    ZTData d;
    StringToUTF8(d, s);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

// The WHERE text of the search with its values written in, as our enumerator builds it.
template <class Enumerator, class Manager, class Attribute>
std::string LiteralWhere(const std::shared_ptr<Manager>& manager, const Attribute& a) {
    // BuildConditions is handed the open connection, so the read-only side has to be open first;
    // it is closed again once the text is made. The result is the bare condition, and RawWalk and
    // RawTags put the WHERE in front.
    manager->OpenReadOnly();
    ZTDBComplexConditional where;
    Enumerator::BuildConditions(where, manager->GetOpenConnection(), std::make_shared<Attribute>(a), true, true, true);
    ZTString sql;
    where.ToSQL(sql, false);
    manager->CloseReadOnly();
    return Utf8(sql);
}

const std::string& MaterialWhere() {
    // Built once: making the text opens the database through the manager, work that the raw passes
    // must not repeat.
    static const std::string w = LiteralWhere<ZTMaterialEnumerator>(Catalogs().materials, MaterialSearch());
    return w;
}

const std::string& DocumentWhere() {
    static const std::string w = LiteralWhere<ZTDocumentEnumerator>(Catalogs().documents, DocumentSearch());
    return w;
}

// The anchor's walk: the matching rows read column by column through one prepared SELECT.
int64_t RawWalk(const std::string& host, const SSide& side, const std::string& where) {
    // Opens, prepares and closes on every call, the counterpart of BM_Walk opening the read-only
    // side and making an enumerator in each pass. If the SELECT does not prepare, the statement
    // stays null, no row is stepped and 0 is returned, which BM_Walk's comparison rejects.
    sqlite3* db = nullptr;
    sqlite3_open_v2(host.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    const std::string sql =
        std::string("SELECT ") + side.columns + " FROM " + side.element + (where.empty() ? "" : " WHERE " + where);
    sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
    int64_t rows = 0, bytes = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < sqlite3_column_count(select); ++c) {
            // The type is asked before any text call, because SQLite leaves it undefined after a
            // conversion. The text is fetched as UTF-16 first, so the size call that follows
            // measures it without converting again.
            if (sqlite3_column_type(select, c) == SQLITE_TEXT) {
                sqlite3_column_text16(select, c);
                bytes += sqlite3_column_bytes16(select, c);
            } else {
                // Only the lowest bit is added: the value has to be read, not summed. NULL columns
                // such as ParentUuid come here too and read as 0.
                bytes += sqlite3_column_int64(select, c) & 1;
            }
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    // Gives the sum a use, so the compiler cannot drop it.
    benchmark::DoNotOptimize(bytes);
    return rows;
}

// The anchor's tag collection: whether anything matches, then the titles of both tag tables in order.
int64_t RawTags(const std::string& host, const SSide& side, const std::string& where) {
    // Needs a non-empty condition, since WHERE is appended to every statement unconditionally; the
    // sides without conditions can therefore use RawWalk but not this function.
    sqlite3* db = nullptr;
    sqlite3_open_v2(host.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    int64_t titles = 0;
    const std::string matching = std::string("SELECT _ZT_ID FROM ") + side.element + " WHERE " + where;
    // The IN subqueries give each title once, however many matching entries carry it, so the rows
    // can be compared with the sizes of the collected lists.
    const std::string statements[] = {
        "SELECT count(*) FROM " + std::string(side.element) + " WHERE " + where,
        "SELECT Title FROM Tag WHERE _ZT_ID IN(SELECT TagId FROM TableTagElementMap WHERE ElementId IN(" + matching +
            ")) ORDER BY Title",
        "SELECT Title FROM SystemTag WHERE _ZT_ID IN(SELECT TagId FROM TableSystemTagElementMap WHERE ElementId IN(" +
            matching + ")) ORDER BY Title"};
    for (const std::string& sql : statements) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            sqlite3_column_text16(s, 0);
            ++titles;
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    // The count statement always yields one row, which the loop counted as a title. With 3 tags
    // and 1 system tag the loop counts 1 + 3 + 1 = 5 rows and the result is 4.
    return titles - 1;
}

// What the benchmarks need of one side.
struct SMaterials {
    using Enumerator = ZTMaterialEnumerator;
    static std::shared_ptr<ZTMaterialManager>& Manager() { return Catalogs().materials; }
    static const std::string& Host() { return Catalogs().materialHost; }
    static const SSide& Side() { return kMaterialSide; }
    static const std::string& Where() { return MaterialWhere(); }
    static ZTMaterialSetAttribute Search() { return MaterialSearch(); }
    // One record is reused for every row, so allocating records is not part of the walk's time.
    static int64_t Walk(Enumerator& e) {
        ZTMaterialModifier record(1);
        int64_t rows = 0;
        while (e.Next(record, false)) ++rows;
        return rows;
    }
};

// Offers the same static names as SMaterials, which is all the benchmark templates rely on; a name
// added to one side for a template is needed on the other too.
struct SDocuments {
    using Enumerator = ZTDocumentEnumerator;
    static std::shared_ptr<ZTDocumentManager>& Manager() { return Catalogs().documents; }
    static const std::string& Host() { return Catalogs().documentHost; }
    static const SSide& Side() { return kDocumentSide; }
    static const std::string& Where() { return DocumentWhere(); }
    static ZTDocumentSetAttribute Search() { return DocumentSearch(); }
    // Next is compared with 1 here, so any other result ends the walk, not just 0.
    static int64_t Walk(Enumerator& e) {
        ZTDocumentModifier record;
        int64_t rows = 0;
        while (e.Next(record, false) == 1) ++rows;
        return rows;
    }
};

// The unselective search: no condition, every entry matches.
struct SAllMaterials : SMaterials {
    // Hides the base's function. The templates call Side::Where() by name at compile time, so no
    // virtual call is needed, and RawWalk leaves out the WHERE clause for an empty text.
    static const std::string& Where() {
        static const std::string none;
        return none;
    }
    // Must change together with Where: the two describe the same search, once for the enumerator
    // and once for the raw SELECT, and BM_Walk fails if their row counts differ.
    static ZTMaterialSetAttribute Search() { return ZTMaterialSetAttribute(); }
};

struct SAllDocuments : SDocuments {
    // As on the material side, Where and Search are replaced as a pair, while the manager, host
    // and Walk are inherited.
    static const std::string& Where() {
        static const std::string none;
        return none;
    }
    static ZTDocumentSetAttribute Search() { return ZTDocumentSetAttribute(); }
};

// Each pass opens the read-only side once, as a list being filled does, and walks every match.
template <class Side>
void BM_Walk(benchmark::State& state) {
    // The attribute is built before the loop, so a pass pays for handing it over but not for
    // making it.
    const auto a = Side::Search();
    int64_t rows = 0;
    for (auto _ : state) {
        Side::Manager()->OpenReadOnly();
        typename Side::Enumerator e(Side::Manager());
        e.SetAttribute(a);
        rows = Side::Walk(e);
        Side::Manager()->CloseReadOnly();
    }
    // Checked after the loop, outside the measured time, on the last pass's count. Zero is refused
    // separately, because two empty results would agree and the time would describe no work.
    if (rows == 0 || rows != RawWalk(Side::Host(), Side::Side(), Side::Where())) state.SkipWithError("other rows");
    state.counters["rows"] = double(rows);
}

template <class Side>
void BM_WalkRaw(benchmark::State& state) {
    // Fetched before the loop, so that the first call, which builds the text through the manager,
    // is not measured.
    const std::string& where = Side::Where();
    for (auto _ : state) benchmark::DoNotOptimize(RawWalk(Side::Host(), Side::Side(), where));
}

template <class Side>
void BM_CollectTags(benchmark::State& state) {
    // Unlike in BM_Walk, the enumerator is made once, before the loop; a pass measures opening,
    // collecting and closing.
    typename Side::Enumerator e(Side::Manager());
    e.SetAttribute(Side::Search());
    size_t titles = 0;
    for (auto _ : state) {
        Side::Manager()->OpenReadOnly();
        // New lists in each pass, so the sizes read below describe one collection and not a
        // running total.
        ZTTagItemList tags;
        ZTSystemTagItemList systemTags;
        // Only the second and fourth arguments are given lists; the sizes of those two are what
        // RawTags counts with its two title statements.
        e.CollectTags(nullptr, &tags, nullptr, &systemTags, false, {}, true, true);
        titles = tags.size() + systemTags.size();
        Side::Manager()->CloseReadOnly();
    }
    if (titles == 0 || int64_t(titles) != RawTags(Side::Host(), Side::Side(), Side::Where()))
        state.SkipWithError("other tags");
    state.counters["titles"] = double(titles);
}

template <class Side>
void BM_CollectTagsRaw(benchmark::State& state) {
    const std::string& where = Side::Where();
    for (auto _ : state) benchmark::DoNotOptimize(RawTags(Side::Host(), Side::Side(), where));
}

BENCHMARK_TEMPLATE(BM_Walk, SMaterials)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_WalkRaw, SMaterials)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Walk, SDocuments)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_WalkRaw, SDocuments)->Unit(benchmark::kMillisecond);
// The sides without conditions are registered for the walks only, as the raw tag collection needs
// a condition.
BENCHMARK_TEMPLATE(BM_Walk, SAllMaterials)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_WalkRaw, SAllMaterials)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Walk, SAllDocuments)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_WalkRaw, SAllDocuments)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CollectTags, SMaterials)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CollectTagsRaw, SMaterials)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CollectTags, SDocuments)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CollectTagsRaw, SDocuments)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Each pair names our benchmark first and its anchor second. The strings must equal the names
    // that BENCHMARK_TEMPLATE forms from function and template argument, so renaming a side struct
    // means changing them here too.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_Walk<SMaterials>", "BM_WalkRaw<SMaterials>"},
                                    {"BM_Walk<SDocuments>", "BM_WalkRaw<SDocuments>"},
                                    {"BM_Walk<SAllMaterials>", "BM_WalkRaw<SAllMaterials>"},
                                    {"BM_Walk<SAllDocuments>", "BM_WalkRaw<SAllDocuments>"},
                                    {"BM_CollectTags<SMaterials>", "BM_CollectTagsRaw<SMaterials>"},
                                    {"BM_CollectTags<SDocuments>", "BM_CollectTagsRaw<SDocuments>"}});
}
