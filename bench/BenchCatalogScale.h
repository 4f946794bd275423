#pragma once
// What the catalog-size benchmarks share: the two catalog sizes, plain SQL run on a raw connection, and
// the time per entry of a pass.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

constexpr int kSmallCatalog = 1000, kLargeCatalog = 20000;

inline void ExecCatalogSql(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n%s\n", error ? error : "?", sql.c_str());
        std::abort();
    }
}

// "WITH RECURSIVE n(i) ..." counting 1 to entries, to prefix an INSERT ... SELECT over n.
inline std::string CatalogRowNumbers(int entries) {
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(entries) +
           ") ";
}

inline void PerEntry(benchmark::State& state, int entries) {
    state.counters["per_entry"] = benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}
