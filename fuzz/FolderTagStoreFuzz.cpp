// The input as a folder-tag store: its tree loaded, converted into tree items of both sides and back,
// saved into an in-memory database and loaded again, which must give the same shape.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzKit.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/tags/FolderTagTree.h"
#include "framework/library/tags/SFolderTagTreeItem.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

// Checks that a folder-tag forest survives every path it can take. An input is written to this one
// scratch file and loaded; the forest then goes through a save and reload, and through each side's
// tree items and back. Forests are compared by the text Show makes of them, and a difference
// aborts. Failing to load is an ordinary outcome, while failing to save is an error. The database
// kinds must be registered before any store is opened, for seeds as well as for inputs.
std::string g_path;

bool Ready() {
    InitDBSourceRegistry();
    RegisterDBSourceKind(kDBKindSQLite, CreateSQLiteSource, IsSQLiteFile);
    RegisterMemoryDBSource(CreateMemorySQLiteSource);
    // With the framework's package beside the program the icons are loaded too; without it the
    // conversions stop at the first icon, which is reported and skipped below.
    InstallResourceImageServices();
    try {
        ZTResourceManager::Create();
    } catch (const ZTException&) {
    }
    // mkdtemp writes the final folder name into this string, so it needs a mutable buffer that
    // outlives the use of the pointer.
    std::string folderPattern = fuzzkit::ScratchPattern("folder-tag-fuzz-XXXXXX");
    char* folder = folderPattern.data();
    if (!mkdtemp(folder)) return false;
    g_path = std::string(folder) + "/input.mfta";
    return true;
}

ZTString WinPath(const std::string& path) { return ZTString(std::u16string_view(w32c::ToWindowsPath(path))); }

// Declared ahead because a node prints its children as a forest and a forest prints its nodes.
std::string Show(const ZTFolderTagDBTrees& forest);
// Text is written as decimal code units, so brackets or bars in a title cannot pass for structure.
// An editable node titled "Hi" with no icon, uuid or children gives (72.105.||0,1,0|[]). A null
// text and an empty one print alike and therefore compare equal.
std::string Show(const SFolderTagTreeDBItem& n) {
    std::string out = "(";
    for (const auto* text : {n.Title.get(), n.IconId.get()}) {
        if (text)
            for (char16_t unit : text->GetView()) out += std::to_string(unsigned(unit)) + ".";
        out += "|";
    }
    out += std::to_string(n.IsRoot) + "," + std::to_string(n.IsEditable) + "," + std::to_string(n.IsSystem) + "|";
    if (n.Uuid)
        for (uint8_t b : n.Uuid->GetBytes()) out += std::to_string(b) + ".";
    return out + "[" + Show(n.children) + "])";
}
// Null entries print nothing, so a forest compares equal to the same forest without them.
std::string Show(const ZTFolderTagDBTrees& forest) {
    std::string out;
    for (const auto& n : forest)
        if (n) out += Show(*n);
    return out;
}

// Each side's items and back; false when an icon could not be loaded.
bool ThroughItems(const ZTFolderTagDBTrees& forest, bool material, ZTFolderTagDBTrees& out) {
    // Both the item and the returned tree pass through their clone functions, so a field lost in
    // cloning shows up as a difference too. After a false return, out may hold only the first
    // trees and must not be compared.
    out.clear();
    for (const auto& tree : forest) {
        auto item = std::make_shared<SFolderTagTreeItem>();
        auto back = std::make_shared<SFolderTagTreeDBItem>();
        try {
            if (material) {
                MaterialFolderTagTreeItemFromDBItem(item, tree);
                MaterialFolderTagDBItemFromTreeItem(back, CloneFolderTagTreeItem(item));
            } else {
                DocumentFolderTagTreeItemFromDBItem(item, tree);
                DocumentFolderTagDBItemFromTreeItem(back, CloneFolderTagTreeItem(item));
            }
        } catch (const ZTException&) {
            return false;
        }
        out.push_back(CloneFolderTagTreeDBItem(back));
    }
    return true;
}

// The database is new for each call, so nothing saved earlier can mix with the result. Exceptions
// are left to the caller, which treats them as failures.
void Check(const ZTFolderTagDBTrees& forest) {
    ZTDB memory;
    memory.OpenInMemory();
    SaveFolderTagTree(memory, forest);
    ZTFolderTagDBTrees again;
    LoadFolderTagTree(memory, again);
    memory.Close();
    if (Show(again) != Show(forest)) {
        std::fputs("the saved tree loads with another shape\n", stderr);
        std::abort();
    }
}

// Each level adds the next link of the chain and a leaf beside it, alternating system nodes with
// editable ones that have no icon. Depth 3 gives 8 nodes: the root, two for each level, and a
// second top-level node.
ZTFolderTagDBTrees SeedForest(int depth) {
    auto node = [](const char* title, const char* icon, int32_t system) {
        auto n = std::make_shared<SFolderTagTreeDBItem>();
        n->Title = std::make_shared<ZTString>(title);
        n->IconId = std::make_shared<ZTString>(icon);
        n->IsSystem = system;
        n->IsEditable = 1 - system;
        n->Uuid = std::make_shared<ZTUuid>();
        return n;
    };
    auto root = node("root", "All", 1);
    root->IsRoot = 1;
    auto at = root;
    for (int i = 0; i < depth; ++i) {
        auto child = node(i % 2 ? "Mine" : "Color", i % 2 ? "" : "Color", i % 2 ? 0 : 1);
        at->children.push_back(child);
        at->children.push_back(node("Tessard", "Tessard", 1));
        at = child;
    }
    return {root, node("second", "", 0)};
}

void WriteSeeds(const std::string& folder) {
    for (int depth : {0, 1, 3, 8}) {
        ZTDB db;
        db.Open(kDBKindSQLite, WinPath(folder + "/seed" + std::to_string(depth) + ".mfta"), 0);
        SaveFolderTagTree(db, SeedForest(depth));
        db.Close();
    }
}

} // namespace

// With QV_FUZZ_WRITE_SEEDS set to a folder, the program only writes its seeds there.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libFuzzer calls this before the first input. Both branches exit the process, so Ready is not
    // run a second time by the test function.
    if (const char* seeds = std::getenv("QV_FUZZ_WRITE_SEEDS")) {
        if (!Ready()) std::exit(1);
        try {
            WriteSeeds(seeds);
        } catch (const ZTException&) {
            std::fputs("seed stores not written\n", stderr);
            std::exit(1);
        }
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Ready();
    if (!ready || size > (1 << 20)) return 0;
    FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    // SQLite would roll a journal left by an earlier input back into the new file, and the result
    // would then depend on more than this input.
    unlink((g_path + "-journal").c_str());
    ZTFolderTagDBTrees forest;
    // Bytes that are no readable store end the run here; past this point an exception means a
    // failure.
    try {
        ZTDB db;
        db.Open(kDBKindSQLite, WinPath(g_path), 1);
        LoadFolderTagTree(db, forest);
        db.Close();
    } catch (const ZTException&) {
        return 0;
    }
    try {
        Check(forest);
        for (bool material : {true, false}) {
            ZTFolderTagDBTrees back;
            // A side whose icons cannot be loaded is skipped, and the other side is still tried.
            if (!ThroughItems(forest, material, back)) continue;
            if (Show(back) != Show(forest)) {
                std::fputs("the tree items give another tree back\n", stderr);
                std::abort();
            }
            // The converted forest must save and reload as well, not just print the same.
            Check(back);
        }
    } catch (const ZTException&) {
        // A fresh database numbers its rows from 1: saving may not fail.
        std::fputs("saving failed\n", stderr);
        std::abort();
    }
    return 0;
}
