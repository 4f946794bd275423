#pragma once
// A side's folder-tag store that holds the user's tree "Mine" with its child "Kept", and is then either
// held busy by another program's transaction or written over with what is no database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/library/catalog/ZTCatalogManagerCore.h"
#include "framework/library/tags/FolderTagAdding.h"
#include "testkit/SqliteTool.h"

namespace foldertagtest {

struct SHeldStoreCase {
    const char* name;
    bool busy;
    bool damaged;
};
inline constexpr SHeldStoreCase kHeldStoreCases[] = {{"busy", true, false}, {"no database", false, true}};

// The holder of a busy store, empty for the other case; path is the store's own (a Unix path).
inline std::unique_ptr<testkit::Sqlite3Holder> PrepareHeldStore(Zantor::ZTCatalogManagerCore& manager,
                                                                const std::string& path, const SHeldStoreCase& k) {
    auto mine = Zantor::NewUserFolderTagDBItem(Zantor::ZTString("Mine"));
    mine->children.push_back(Zantor::NewUserFolderTagDBItem(Zantor::ZTString("Kept")));
    manager.SaveFolderTags({mine});
    if (k.damaged) {
        std::filesystem::remove(path);
        std::ofstream(path, std::ios::binary) << "not a database at all, long enough for a header";
    }
    auto holder = k.busy ? std::make_unique<testkit::Sqlite3Holder>(path) : nullptr;
    if (holder) {
        EXPECT_TRUE(holder->IsHeld());
    }
    return holder;
}

} // namespace foldertagtest
