// The hub's folder-tag stores: at start-up a document store that another program holds busy is neither
// replaced by the default trees then nor on the way out, and is read later, while a file that is no
// database gives way to the default trees; the material tree saved on the way out keeps what another
// process of the family deleted or renamed meanwhile.
#include <gtest/gtest.h>

// The library's package kit names the folder of its oracles, which these tests do not use.
#ifndef QV_LIBRARY_TESTS_DIR
#define QV_LIBRARY_TESTS_DIR "framework/library/tests"
#endif

#include <string>

#include "framework/db/tests/DBTestKit.h"
#include "framework/library/document/DocumentFolderTagTrees.h"
#include "framework/library/tests/FolderTagTestKit.h"
#include "framework/library/tests/HeldFolderTagStore.h"
#include "hub/documents/RDDocumentManagerModel.h"
#include "hub/materials/RDMaterialManagerModel.h"

namespace {

using namespace foldertagtest;
using Zantor::Rhodane::LoadDocumentFolderTags;
using Zantor::Rhodane::SaveMaterialFolderTags;

using HubFolderTagStore = FolderTagManagersTest;

TEST_F(HubFolderTagStore, ADocumentStoreHeldAtStartUpIsKeptAndReadLater) {
    dbtest::NoBusyWait quick;
    for (const auto& k : kHeldStoreCases) {
        SCOPED_TRACE(k.name);
        documents->SetFolderTagTrees({});
        auto holder = PrepareHeldStore(*documents, documentStore, k);
        EXPECT_EQ(LoadDocumentFolderTags(documents), 0);
        holder.reset();
        SaveDocumentFolderTagTreesOnExit(documents);
        const std::string stored = Stored(documentStore);
        if (k.damaged) {
            EXPECT_EQ(stored, Module(0x130001) + "*[" + Module(0x130003) + "*]") << "the default trees took its place";
            EXPECT_EQ(documents->GetFolderTagTrees().size(), 3u);
        } else {
            EXPECT_EQ(stored, "Mine[Kept]") << "the user's tree stays";
            EXPECT_EQ(LoadDocumentFolderTags(documents), 1);
            EXPECT_TRUE(documents->FindFolderTagByPath(ZTString("Kept"))) << "the stored tree was read";
        }
    }
}

TEST_F(HubFolderTagStore, TheMaterialTreeSavedOnTheWayOutKeepsAnotherProcesssDeletionAndRename) {
    auto other = std::make_shared<ZTMaterialManager>(Win(materialStore),
                                                     MakeFolderTagLock(ZTString("ReadFolderDBProcessLock")));
    int32_t saved = 0;
    EXPECT_EQ(MaterialFoldersAfterTwoWrites(other, [&] { saved = SaveMaterialFolderTags(other); }), "Renamed,Added");
    EXPECT_EQ(saved, 1);
}

} // namespace
