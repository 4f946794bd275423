// The material set controller while another process or another manager writes: a write begin suspends the
// search; a lock held past the open's timeout starts nothing and keeps the entries; the write end runs
// the search again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>

#include "framework/library/tests/MaterialSetTestKit.h"
#include "testkit/ChildProcess.h"

// python3 holding the lock file at args[0] for OtherProcessCatalogLock.
QV_CHILD_MAIN(catalog_lock_holder) {
    static const char* const script = R"PY(
import fcntl, os, sys
fd = os.open(sys.argv[1], os.O_RDWR)
fcntl.flock(fd, fcntl.LOCK_EX)
print('held', flush=True)
sys.stdin.readline()
fcntl.flock(fd, fcntl.LOCK_UN)
print('released', flush=True)
)PY";
    execlp("python3", "python3", "-c", script, args.at(0).c_str(), nullptr);
    return 127;
}

namespace materialset {

TEST_F(MaterialSetTest, ASecondProcessWritingSuspendsTheSearchAndItsLockHeldPastTheWaitKeepsTheEntries) {
    AddMaterials(3);
    MakeModel();
    MakeController();
    controller->Restart(nullptr, 0, 0x1);
    PumpUntilIdle("the first search");
    ASSERT_EQ(model->GetEntryCount(), 3);

    // The other process asks for the lock while a search holds its shared side; the write begin it
    // announces suspends the search, which gives the catalog up to it.
    controller->Restart(nullptr, 0, 0x1);
    ASSERT_EQ(manager->IsReadOnlyOpen(), 1);
    OtherProcessCatalogLock other("ReadDBProcessLock");
    ZTEvent begin(CatalogWriteBeginEvent.Get()), end(CatalogWriteEndEvent.Get());
    manager->GetEventSender().Send(begin);
    EXPECT_EQ(controller->IsSuspended(), 1);
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0);
    ASSERT_TRUE(other.AwaitHeld());
    window->PumpUntil([&] { return controller->GetRunningJobCount() == 0; }, "the cancelled jobs");
    EXPECT_EQ(controller->IsRestartPending(), 1) << "held until the write end";
    EXPECT_EQ(controller->started.size(), 2u);
    EXPECT_EQ(model->GetEntryCount(), 3);

    // A write end while the other process still holds the lock: the open of the search run again times
    // out, so it starts nothing, keeps the entries and waits for the next write end.
    controller->blocks.clear();
    manager->GetEventSender().Send(end);
    EXPECT_EQ(controller->started.size(), 2u) << "no search without the catalog";
    EXPECT_EQ(controller->GetRunningJobCount(), 0u);
    EXPECT_EQ(manager->IsReadOnlyOpen(), 0);
    EXPECT_EQ(model->GetEntryCount(), 3) << "the entries stay";
    EXPECT_TRUE(controller->blocks.empty()) << "no empty result reaches the list";
    EXPECT_EQ(controller->IsRestartPending(), 1);

    ASSERT_TRUE(other.Release());
    manager->GetEventSender().Send(end);
    PumpUntilIdle("the search after the write");
    EXPECT_EQ(controller->started.size(), 3u);
    EXPECT_EQ(controller->lastBlocks, 2) << "the cancelled search never ended; the last one ended once";
    EXPECT_EQ(model->GetEntryCount(), 3);
    EXPECT_EQ(controller->IsSuspended(), 0);
}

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
