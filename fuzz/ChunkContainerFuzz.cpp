// Chunk containers from the input: a read-only open through the chunk store with every value of every
// registered column loaded, then the same file read in place through the chunk file system with a few
// queries that walk its pages.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzKit.h"
#include "framework/app/ZTBriefFolder.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLiteChunk.h"
#include "framework/db/ZTDBSQLiteChunkRead.h"
#include "framework/db/ZTDBSourceRegistration.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTException.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

// The same file in two spellings: the host path for writing the input, the Windows path for the
// database classes that open it.
std::string g_host;
ZTString g_path;

bool Ready() {
    std::string folderPattern = fuzzkit::ScratchPattern("qvchunkfuzz-XXXXXX");
    char* folder = folderPattern.data();
    // mkdtemp fills in the X's inside folderPattern's own buffer, so from here folder names the
    // directory created.
    if (!mkdtemp(folder)) return false;
    setenv("QUILVANE_PREFIX", folder, 1);
    g_host = std::string(folder) + "/input.quil";
    g_path = ZTString(std::u16string_view(w32c::ToWindowsPath(g_host)));
    RegisterDatabaseSources();
    SetUpTemporaryRoot(ZTString("QVChunkFuzz"));
    return true;
}

// SQLite calls this about every 100 virtual machine instructions and interrupts the statement on a
// nonzero answer, here from call 20001, roughly two million instructions in. The count is never
// reset, so once it is spent later statements on that connection stop at their first call too.
int Progress(void* steps) { return ++*static_cast<int*>(steps) > 20000; }

void LoadEveryValue() {
    ZTDB db;
    db.Open(kDBKindChunk, g_path, 1);
    auto* source = dynamic_cast<ZTDBSQLiteChunk*>(db.GetSource());
    if (!source || !source->IsOpened()) return;
    int steps = 0;
    sqlite3_progress_handler(source->GetConnection(), 100, Progress, &steps);
    // The loop walks a vector of its own, so opening tables cannot disturb it. A table found in
    // several pairs is opened again for each.
    for (const auto& [table, column] : std::vector<ZTDBSQLiteOutline::Pair>(source->GetStoredPairs())) {
        ZTDBTable t;
        if (!db.OpenExistingTable(t, table)) continue;
        std::vector<int64_t> ids;
        t.GetRowIds(ids);
        // At most 64 rows are loaded for each pair, which bounds the work on a table with many
        // ids.
        if (ids.size() > 64) ids.resize(64);
        for (int64_t id : ids) {
            ZTDBTableRow row;
            t.AttachRow(row, id);
            ZTData value;
            row.GetValue(column, &value);
            row.ReadValues();
        }
    }
}

void QueryInPlace() {
    ZTDBSQLiteChunkRead source;
    source.Open(g_path, 1);
    sqlite3* c = source.GetConnection();
    if (!c) return;
    int steps = 0;
    sqlite3_progress_handler(c, 100, Progress, &steps);
    for (const char* sql : {"SELECT name, sql FROM sqlite_master ORDER BY name;", "PRAGMA quick_check;",
                            "SELECT ExternalID, Offset FROM ExternalChunk ORDER BY Offset;"}) {
        // A statement that does not prepare, such as the last when the input has no ExternalChunk
        // table, leaves s null, and finalizing null does nothing.
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(c, sql, -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) {
            }
        sqlite3_finalize(s);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Ready();
    if (!ready || size > (1 << 20)) return 0;
    // The temporary stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file closed before either reader opens it.
    std::ofstream(g_host, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    // Each reader has its own try, so a ZTException from the first still lets the second run; any
    // other exception type escapes and ends the run.
    try {
        LoadEveryValue();
    } catch (const ZTException&) {
    }
    try {
        QueryInPlace();
    } catch (const ZTException&) {
    }
    return 0;
}
