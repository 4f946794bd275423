#pragma once
// Both managers over folder-tag stores of the test's data root, with the framework package's texts and
// pictures, the event pool and a message window that runs posted handlers; the stores are read back
// with Python's sqlite3.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/ZTEventPool.h"
#include "framework/app/tests/TestMessageWindow.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/document/DocumentFolderTagTrees.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tags/FolderTagDefaultTrees.h"
#include "framework/library/tags/FolderTagTree.h"
#include "framework/library/tags/SFolderTagTreeItem.h"
#include "framework/library/tests/CatalogMaterialTestKit.h"
#include "framework/platform/PlatformServicesWin.h"

namespace foldertagtest {

using namespace Zantor;
using namespace materialpackage;

inline int32_t FolderTagLanguage() { return 2; }

inline std::string Module(uint32_t id) { return U8(GetFolderTagModuleText(id)); }

// "Title" per entry, "*" after a built-in one, children in brackets.
inline std::string ShowItems(const ZTFolderTagTrees& trees) {
    std::string out;
    for (const auto& item : trees) {
        if (!item) continue;
        if (!out.empty()) out += ",";
        out += (item->title ? U8(*item->title) : std::string()) + (item->IsSystem == 1 ? "*" : "");
        if (!item->children.empty()) out += "[" + ShowItems(item->children) + "]";
    }
    return out;
}

inline std::string ShowDB(const ZTFolderTagDBTrees& trees) {
    std::string out;
    for (const auto& item : trees) {
        if (!item) continue;
        if (!out.empty()) out += ",";
        out += (item->Title ? U8(*item->Title) : std::string()) + (item->IsSystem == 1 ? "*" : "");
        if (!item->children.empty()) out += "[" + ShowDB(item->children) + "]";
    }
    return out;
}

class FolderTagManagersTest : public MaterialCatalogTest {
protected:
    void SetUp() override {
        MaterialCatalogTest::SetUp();
        InstallPlatformServices();
        InstallResourceImageServices();
        SetResourceLanguage(&FolderTagLanguage);
        ZTResourceManager::Create();
        CreateEventPool();
        window = std::make_unique<apptest::TestMessageWindow>();
        window->runPostedHandlers = true;
        fs::create_directories(root + "/ddb");
        documentStore = root + "/ddb/DocumentFolderTag.mfta";
        materialStore = root + "/mdb/MaterialFolderTag.mfta";
        documents = std::make_shared<ZTDocumentManager>(Win(documentStore),
                                                        MakeFolderTagLock(ZTString("ReadFolderDBProcessLockD")));
        materials = std::make_shared<ZTMaterialManager>(Win(materialStore),
                                                        MakeFolderTagLock(ZTString("ReadFolderDBProcessLock")));
    }
    void TearDown() override {
        SetFolderTagStoreHeldHook(nullptr);
        documents.reset();
        materials.reset();
        window.reset();
        DestroyEventPool();
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
        MaterialCatalogTest::TearDown();
    }

    // The stored tree as Python's sqlite3 reads it: "Title" ("*" when IsSystem is 1), children in
    // brackets, in row order; "(none)" without the table.
    static std::string Stored(const std::string& path) {
        std::string out;
        EXPECT_EQ(ziptest::Python(R"PY(
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
if not db.execute("SELECT 1 FROM sqlite_master WHERE name='TagCloudList'").fetchall():
    print("(none)"); sys.exit(0)
rows = db.execute("SELECT _ZT_ID, ParentId, Title, IsSystem FROM TagCloudList ORDER BY _ZT_ID").fetchall()
kids = {}
for r in rows: kids.setdefault(r[1], []).append(r)
def show(parent):
    return ",".join((r[2] or "") + ("*" if r[3] == 1 else "") + ("[" + show(r[0]) + "]" if r[0] in kids else "")
                    for r in kids.get(parent, []))
sys.stdout.write(show(None) + "\n")
)PY", {path}, out), 0) << out;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }

    // Writes a store from rows (id, parent or 0, title, IsSystem, IsRoot); each row gets a UUID of its id.
    static void WriteStore(const std::string& path, const std::string& rows) {
        std::string out;
        ASSERT_EQ(ziptest::Python(R"PY(
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("DROP TABLE IF EXISTS TagCloudList")
db.execute("CREATE TABLE TagCloudList (_ZT_ID INTEGER PRIMARY KEY, ParentId INTEGER, Title TEXT, IsRoot INTEGER, "
           "IsEditable INTEGER, IsSystem INTEGER, IconId TEXT, Uuid BLOB)")
for line in sys.argv[2].split(";"):
    if not line: continue
    i, parent, title, system, root = line.split("|")
    db.execute("INSERT INTO TagCloudList VALUES (?,?,?,?,?,?,?,?)", (int(i), int(parent) or None, title, int(root),
               1 - int(system), int(system), "", bytes([int(i)] * 16)))
db.commit()
)PY", {path, rows}, out), 0) << out;
    }

    static void AddUserFolder(const std::shared_ptr<SFolderTagTreeItem>& parent, const char* title) {
        auto item = CreateDocumentFolderTagTreeItem(nullptr, 0, 0);
        item->title = std::make_shared<ZTString>(title);
        item->alternateTitle = item->title;
        item->IsSystem = 0;
        item->IsEditable = 1;
        parent->children.push_back(item);
    }
    static void Rename(const std::shared_ptr<SFolderTagTreeItem>& item, const char* title) {
        item->title = std::make_shared<ZTString>(title);
        item->alternateTitle = item->title;
    }

    // Two processes over the material store, each with its manager (this one's and other): both load a tree
    // with "Gone" and "Kept" below the first built-in folder; this one deletes "Gone", renames "Kept" to
    // "Renamed" and syncs; the other adds "Added" and stores its tree with write. The children of that
    // folder in the store, its built-in ones left out.
    std::string MaterialFoldersAfterTwoWrites(const std::shared_ptr<ZTMaterialManager>& other,
                                              const std::function<void()>& write) {
        const std::string title = Module(0x18001B);
        const ZTString color = U16(title);
        auto below = [&](const char* name) { return U16(title + ":" + name); };
        ZTFolderTagTrees defaults;
        BuildDefaultMaterialFolderTagTrees(defaults);
        materials->SetFolderTagTrees(defaults);
        auto folder = materials->FindFolderTagItemByPath(color);
        if (!folder) return "(no folder)";
        AddUserFolder(folder, "Gone");
        AddUserFolder(folder, "Kept");
        SyncMaterialFolderTagTrees(materials, false, true);
        if (!LoadMaterialFolderTagTrees(materials) || !LoadMaterialFolderTagTrees(other)) return "(not loaded)";
        materials->RemoveFolderTagItem(materials->FindFolderTagItemByPath(below("Gone")));
        if (auto kept = materials->FindFolderTagItemByPath(below("Kept"))) Rename(kept, "Renamed");
        SyncMaterialFolderTagTreesAndNotify(materials, true);
        if (auto added = other->FindFolderTagItemByPath(color)) AddUserFolder(added, "Added");
        write();
        ZTFolderTagDBTrees stored;
        if (!materials->LoadFolderTags(stored) || stored.empty() || !stored.front()) return "(no store)";
        for (const auto& child : stored.front()->children)
            if (child && child->Title && ZTString::IsEqual(*child->Title, color)) {
                std::string out;
                for (const auto& c : child->children)
                    if (c && c->IsSystem != 1) out += (out.empty() ? "" : ",") + U8(c->Title ? *c->Title : ZTString());
                return out;
            }
        return "(no folder stored)";
    }

    // The same over the document store, the folders right below the root: the children of the root in the
    // store, its built-in ones left out.
    std::string DocumentFoldersAfterTwoWrites(const std::shared_ptr<ZTDocumentManager>& other,
                                              const std::function<void()>& write) {
        const std::string all = Module(0x130001), favorites = Module(0x130003);
        WriteStore(documentStore, "1|0|" + all + "|1|1;2|1|" + favorites + "|1|0;3|1|Gone|0|0;4|1|Kept|0|0");
        if (!LoadDocumentFolderTagTrees(documents) || !LoadDocumentFolderTagTrees(other)) return "(not loaded)";
        documents->RemoveFolderTagItem(documents->FindFolderTagByPath(ZTString("Gone")));
        if (auto kept = documents->FindFolderTagByPath(ZTString("Kept"))) Rename(kept, "Renamed");
        SyncDocumentFolderTagTreesAndNotify(documents, true);
        const auto& trees = other->GetFolderTagTrees();
        if (trees.size() <= kDocumentDefaultRootIndex || !trees[kDocumentDefaultRootIndex]) return "(no root)";
        AddUserFolder(trees[kDocumentDefaultRootIndex], "Added");
        write();
        ZTFolderTagDBTrees stored;
        if (!documents->LoadFolderTags(stored) || stored.empty() || !stored.front()) return "(no store)";
        std::string out;
        for (const auto& c : stored.front()->children)
            if (c && c->IsSystem != 1) out += (out.empty() ? "" : ",") + U8(c->Title ? *c->Title : ZTString());
        return out;
    }

    // Handles this thread's messages until nothing is left to run.
    void Drain() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }

    std::unique_ptr<apptest::TestMessageWindow> window;
    std::string documentStore, materialStore;
    std::shared_ptr<ZTDocumentManager> documents;
    std::shared_ptr<ZTMaterialManager> materials;
};

} // namespace foldertagtest
