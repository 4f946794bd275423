#pragma once
// What the project-file fuzz targets share: a data root of their own with the SQLite source registered, and
// the round of open, save and open again that damaged files go through.
#include <stdlib.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/db/ZTDBSQLite.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/tests/ProjectRoot.h"
#include "framework/foundation/ZTException.h"
#include "fuzz/FuzzKit.h"
#include "win32compat/Windows.h"

namespace projectfuzz {

inline Zantor::ZTString Framework(const std::string& host) {
    return Zantor::ZTString(std::u16string_view(w32c::ToWindowsPath(host)));
}

// A fresh folder as the data root (empty when it cannot be made), with the database sources registered.
inline std::string MakeRoot(const char* pattern) {
    std::string folder = fuzzkit::ScratchPattern(pattern);
    if (!mkdtemp(folder.data())) return std::string();
    setenv("QUILVANE_PREFIX", folder.c_str(), 1);
    Zantor::InitDBSourceRegistry();
    Zantor::RegisterDBSourceKind(Zantor::kDBKindSQLite, Zantor::CreateSQLiteSource, Zantor::IsSQLiteFile);
    return folder;
}

inline std::shared_ptr<Zantor::ZTCanvas> OpenTree(Zantor::ZTDB& db, projecttest::Project& project) {
    return Zantor::ZTCanvas::Open(db, project.root, project.Canvas(), 1, 3, false);
}

// Opens the canvas of the file, saves it when it opened, then opens it again read-only; touch, when given,
// works on each canvas opened before it is saved or closed. Refused input from the database layer is an
// answer, not a fault.
inline void OpenSaveReopen(const Zantor::ZTString& path,
                           const std::function<void(const std::shared_ptr<Zantor::ZTCanvas>&)>& touch = nullptr) {
    using namespace Zantor;
    try {
        {
            ZTDB db;
            db.Open(kDBKindSQLite, path, 0);
            projecttest::Project project(db);
            if (auto canvas = OpenTree(db, project)) {
                if (touch) touch(canvas);
                project.schemes->FlushRemovals(db, false);
                canvas->Save(db, false, false);
                project.schemes->WriteSchemes(db, false);
            }
            db.Close();
        }
        ZTDB db;
        db.Open(kDBKindSQLite, path, 1);
        projecttest::Project project(db);
        if (auto canvas = OpenTree(db, project); canvas && touch) touch(canvas);
        db.Close();
    } catch (const ZTException&) {
    }
}

} // namespace projectfuzz
