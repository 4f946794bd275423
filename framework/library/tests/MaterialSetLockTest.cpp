// The material set controller while another writer holds the catalog's lock past the open's timeout: the
// search starts nothing and keeps its entries, and runs again at the write end.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/library/tests/MaterialSetTestKit.h"

namespace materialset {

TEST_F(MaterialSetTest, ASearchThatCannotOpenTheCatalogKeepsItsEntriesAndRunsAtTheWriteEnd) {
    AddMaterials(3);
    MakeModel();
    MakeController();
    controller->Restart(nullptr, 0, 0x1);
    PumpUntilIdle("the first search");
    ASSERT_EQ(model->GetEntryCount(), 3);

    // Another party's manager on the same catalog holds the writable open: its write begin reaches only its
    // own observers, as another process's would.
    auto other = std::make_shared<ZTMaterialManager>(1, Win(catalog), Win(folderTags), Win(common), Win(material));
    other->Initialize();
    std::atomic<int> opened{-1};
    std::atomic<bool> close{false};
    std::thread writer([&] {
        opened = other->OpenWritable();
        while (!close) std::this_thread::yield();
        if (opened == 1) other->CloseWritable();
    });
    while (opened == -1) std::this_thread::yield();
    ASSERT_EQ(opened, 1);
    // The open's lock wait runs on the fixture's test clock: it times out at once.
    controller->blocks.clear();
    controller->Restart(nullptr, 0, 0x1);
    EXPECT_EQ(controller->GetRunningJobCount(), 0u) << "no job without the catalog";
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0);
    EXPECT_EQ(model->GetEntryCount(), 3) << "the entries stay";
    EXPECT_TRUE(controller->blocks.empty()) << "no empty result reaches the list";
    EXPECT_EQ(controller->IsRestartPending(), 1);

    close = true;
    writer.join();
    other.reset();
    ZTEvent end(CatalogWriteEndEvent.Get());
    manager->GetEventSender().Send(end);
    PumpUntilIdle("the search after the write");
    EXPECT_EQ(controller->lastBlocks, 2) << "the restarted search ended once";
    EXPECT_EQ(model->GetEntryCount(), 3);
    EXPECT_EQ(controller->IsRestartPending(), 0);
    EXPECT_EQ(controller->IsSuspended(), 0);
}

} // namespace materialset
