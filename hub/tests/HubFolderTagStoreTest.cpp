// The hub's folder-tag stores: the material tree saved on the way out keeps what another process of the
// family deleted or renamed meanwhile.
#include <gtest/gtest.h>

// The library's package kit names the folder of its oracles, which these tests do not use.
#ifndef QV_LIBRARY_TESTS_DIR
#define QV_LIBRARY_TESTS_DIR "framework/library/tests"
#endif

#include <string>

#include "framework/library/tests/FolderTagTestKit.h"
#include "hub/materials/RDMaterialManagerModel.h"

namespace {

using namespace foldertagtest;
using Zantor::Rhodane::SaveMaterialFolderTags;

using HubFolderTagStore = FolderTagManagersTest;

TEST_F(HubFolderTagStore, TheMaterialTreeSavedOnTheWayOutKeepsAnotherProcesssDeletionAndRename) {
    auto other = std::make_shared<ZTMaterialManager>(Win(materialStore),
                                                     MakeFolderTagLock(ZTString("ReadFolderDBProcessLock")));
    int32_t saved = 0;
    EXPECT_EQ(MaterialFoldersAfterTwoWrites(other, [&] { saved = SaveMaterialFolderTags(other); }), "Renamed,Added");
    EXPECT_EQ(saved, 1);
}

} // namespace
