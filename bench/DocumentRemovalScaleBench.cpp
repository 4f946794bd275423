// How a document removal's check that no other row names its data file grows with the catalog: the check
// for each of 50 registered documents on catalogs of 1,000 and 20,000 documents, beside plain SQLite
// asking for the rows that name the same file. Prints each one's time per checked document; a cost that
// grows with the catalog is a walk of every row.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchCatalogScale.h"
#include "bench/BenchDatabaseFolder.h"
#include "bench/BenchDocumentPackages.h"
#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/document/ZTDocumentCatalogDB.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/settings/ZTPreferenceManager.h"

using namespace Zantor;

namespace {

// Registered documents checked per pass; the rest of each catalog are rows of other files in their folder.
constexpr int kChecked = 50;

struct SCatalog {
    std::string host;
    std::shared_ptr<ZTDocumentManager> manager;
    std::vector<std::shared_ptr<ZTDocumentModel>> models;
    std::vector<std::string> storedPaths;  // the models' data paths as the rows hold them
};

std::string Utf8(const ZTString& text) {
    std::string out;
    for (char16_t u : text.GetView()) out.push_back(char(u));  // the bench's paths are ASCII
    return out;
}

struct SCatalogs {
    BenchDatabaseFolder folder{"qvdocremovalscale"};
    std::map<int, SCatalog> bySize;
    SCatalogs() {
        InstallPlatformServices();
        ZTIdentifierRegistry::Create();
        CreateNamedStrings();
        RegisterProcessLocks(ZTString("VANDREL"));
        SetCurrentCatalogVersion(ZTString("2.0.5"));
        for (int size : {kSmallCatalog, kLargeCatalog}) {
            SCatalog& c = bySize[size];
            const std::string documents = folder.path + "/Document" + std::to_string(size);
            std::filesystem::create_directories(documents + "/Update");
            SetNamedString(DocumentFolder.Get(), BenchDatabaseFolder::Framework(documents));
            SetNamedString(DocumentUpdateFolder.Get(), BenchDatabaseFolder::Framework(documents + "/Update"));
            c.host = folder.Host("CatalogDocument" + std::to_string(size) + ".cmdb");
            c.manager = std::make_shared<ZTDocumentManager>(
                BenchDatabaseFolder::Framework(c.host),
                BenchDatabaseFolder::Framework(folder.path + "/d" + std::to_string(size) + ".mfta"),
                BenchDatabaseFolder::Framework(documents));
            c.manager->Initialize();
            if (c.manager->OpenWritable() != 1) std::abort();
            for (int i = 0; i < kChecked; ++i) {
                const std::string name = "d" + std::to_string(i), dir = documents + "/" + name;
                MakeBenchDocumentPackage(dir, name);
                auto model = c.manager->ReadFolderRecord(BenchWindowsPath(dir), ZTString());
                if (!model) std::abort();
                auto record = model->MakeModifier();
                AddDocumentRow(c.manager->GetWritableConnection(), *record);
                model->SetModifier(record);
                ZTString path, colons;
                model->GetDocumentPath(path);
                BackslashesToColons(colons, path);
                c.storedPaths.push_back(Utf8(colons));
                c.models.push_back(model);
            }
            if (c.manager->CloseWritable() != 1) std::abort();
            // The other rows name files beside the checked ones, in the same folder.
            const std::string base = c.storedPaths.front().substr(0, c.storedPaths.front().rfind(":d0:"));
            sqlite3* db = nullptr;
            sqlite3_open(c.host.c_str(), &db);
            ExecCatalogSql(db, "BEGIN;");
            ExecCatalogSql(db, CatalogRowNumbers(size - kChecked) +
                                   "INSERT INTO DocumentModifier(DocumentName, DocumentUuid, Path, PathType, DocumentPath) "
                                   "SELECT 'Other ' || i, 'u' || i, '.:f' || i, 0, '" + base +
                                   ":f' || i || ':page.qvd' FROM n;");
            ExecCatalogSql(db, "COMMIT;");
            sqlite3_close(db);
            // A first removal's check, committed: it leaves the catalog as every later removal finds it.
            if (c.manager->OpenWritable() != 1) std::abort();
            c.manager->IsDocumentPathUnique(c.manager->GetWritableConnection(), *c.models.front());
            c.manager->CloseWritable();
        }
    }
};

SCatalog& Catalog(int size) {
    static SCatalogs catalogs;
    return catalogs.bySize.at(size);
}

// The removal's check for every checked document inside one writable open.
void BM_RemovalPathCheck(benchmark::State& state) {
    const int size = int(state.range(0));
    SCatalog& c = Catalog(size);
    for (auto _ : state) {
        c.manager->OpenWritable();
        ZTDB& db = c.manager->GetWritableConnection();
        int unique = 0;
        for (const auto& model : c.models) unique += c.manager->IsDocumentPathUnique(db, *model) ? 1 : 0;
        db.SetRollbackOnClose(true);
        c.manager->CloseWritable();
        if (unique != kChecked) state.SkipWithError("a checked path was not unique");
    }
    PerEntry(state, kChecked);
}

// Plain SQLite: the rows naming each checked file, letter case aside.
void BM_RemovalPathCheckRaw(benchmark::State& state) {
    const int size = int(state.range(0));
    SCatalog& c = Catalog(size);
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(c.host.c_str(), &db);
        ExecCatalogSql(db, "BEGIN;");
        sqlite3_stmt* same = nullptr;
        sqlite3_prepare_v2(db, "SELECT _ZT_ID, DocumentPath FROM DocumentModifier WHERE DocumentPath = ?1 COLLATE NOCASE",
                           -1, &same, nullptr);
        int64_t rows = 0;
        for (const std::string& path : c.storedPaths) {
            sqlite3_bind_text(same, 1, path.c_str(), int(path.size()), SQLITE_STATIC);
            while (sqlite3_step(same) == SQLITE_ROW) ++rows;
            sqlite3_reset(same);
        }
        sqlite3_finalize(same);
        ExecCatalogSql(db, "ROLLBACK;");
        sqlite3_close(db);
        if (rows != kChecked) state.SkipWithError("each checked file is named by its own row only");
    }
    PerEntry(state, kChecked);
}

BENCHMARK(BM_RemovalPathCheck)->Arg(kSmallCatalog)->Arg(kLargeCatalog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemovalPathCheckRaw)->Arg(kSmallCatalog)->Arg(kLargeCatalog)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_RemovalPathCheck/1000", "BM_RemovalPathCheckRaw/1000"},
                                    {"BM_RemovalPathCheck/20000", "BM_RemovalPathCheckRaw/20000"},
                                    {"BM_RemovalPathCheck/20000", "BM_RemovalPathCheck/1000"}});
}
