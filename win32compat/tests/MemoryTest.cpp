/*
 * Checks virtual memory, process heap and Global block calls on a POSIX host, by looking at
 * returned values, last-error codes and the bytes in memory. Steps within a test build on one
 * another: a region or block goes through its states in order, so moving a line changes what later
 * lines may expect. Where an error code matters, several tests first set the last error to a known
 * value, so that a stale code cannot pass. The tests share no variables, and the threaded one
 * gathers its failures in an atomic counter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include "win32compat/kernel/Memory.h"

namespace {

// Whether a byte can be read: probed in a forked child, so that a fault does not end the test.
bool Readable(const void* p) {
    // The child gets the same mappings and protections as the parent, so a fault there tells about
    // the parent's page.
    pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGSEGV, SIG_DFL);  // die quietly, also under a sanitizer
        std::signal(SIGBUS, SIG_DFL);
        // The volatile read must stay: were it optimised away, the child would exit with 0 for any
        // address.
        volatile char c = *static_cast<const volatile char*>(p);
        (void)c;
        // _exit skips the exit handlers and stdio flushing that the child inherited from the test
        // runner.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has not exited normally, so a fault gives false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Memory, ReserveThenCommitThenDecommitThenRelease) {
    const SIZE_T size = 1 << 20;
    auto* base = static_cast<BYTE*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(base, nullptr);
    // Reservations start on a 64 KiB boundary, which is coarser than the 4 KiB page.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 0x10000, 0u);
    EXPECT_FALSE(Readable(base));

    // Committing part of the region: the pages round outward and read zero.
    BYTE* page = base + 0x3000;
    // Bytes 0x300A to 0x306D lie in one page, so the start rounds down to 0x3000 and the whole
    // page is committed.
    EXPECT_EQ(VirtualAlloc(page + 10, 100, MEM_COMMIT, PAGE_READWRITE), page);
    EXPECT_EQ(page[0], 0);
    std::memset(page, 7, 4096);
    // The base is three pages below the committed one and must still be only reserved.
    EXPECT_FALSE(Readable(base));
    EXPECT_TRUE(Readable(page + 4095));
    // Committing again keeps the contents.
    EXPECT_EQ(VirtualAlloc(page, 4096, MEM_COMMIT, PAGE_READWRITE), page);
    EXPECT_EQ(page[100], 7);

    EXPECT_TRUE(VirtualFree(page, 4096, MEM_DECOMMIT));
    EXPECT_FALSE(Readable(page));
    EXPECT_EQ(VirtualAlloc(page, 4096, MEM_COMMIT, PAGE_READWRITE), page);
    EXPECT_EQ(page[100], 0);  // decommitted pages come back zeroed

    SetLastError(0);
    EXPECT_FALSE(VirtualFree(page, 0, MEM_RELEASE));  // not the base
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
    EXPECT_FALSE(VirtualFree(base, size, MEM_RELEASE));  // release takes size 0
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(base, 0, MEM_RELEASE));
    // The address was valid a moment ago, but MEM_COMMIT at a given address needs a live
    // reservation around it.
    EXPECT_EQ(VirtualAlloc(page, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);  // no longer reserved
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
}

TEST(Memory, ReserveAndCommitAtOnceIsZeroedAndWritable) {
    // 12293 bytes reach into a fourth page, which is why writing 16384 bytes below stays inside
    // the region.
    const SIZE_T size = 3 * 4096 + 5;
    auto* p = static_cast<BYTE*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 0x10000, 0u);
    for (SIZE_T i = 0; i < size; ++i) ASSERT_EQ(p[i], 0);
    std::memset(p, 0xEE, 4 * 4096);  // the last page is whole
    // Size 0 at the base means the whole region. It stays reserved afterwards, so the release
    // still has something to free.
    EXPECT_TRUE(VirtualFree(p, 0, MEM_DECOMMIT));
    EXPECT_FALSE(Readable(p + 4096));
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));

    // With no address, MEM_COMMIT alone also reserves, so the result is a region base that can be
    // released.
    auto* q = static_cast<BYTE*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_READONLY));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(Readable(q));
    EXPECT_TRUE(VirtualFree(q, 0, MEM_RELEASE));
}

TEST(Memory, VirtualAllocRefusesBadArguments) {
    // Each row spoils one argument: no size, no allocation type, a type that belongs to
    // VirtualFree, two protections at once, and a size far beyond the address space.
    struct Case {
        SIZE_T size;
        DWORD type, protect, error;
    } cases[] = {
        {0, MEM_COMMIT, PAGE_READWRITE, ERROR_INVALID_PARAMETER},
        {4096, 0, PAGE_READWRITE, ERROR_INVALID_PARAMETER},
        {4096, MEM_RELEASE, PAGE_READWRITE, ERROR_INVALID_PARAMETER},
        {4096, MEM_COMMIT, 0x3, ERROR_INVALID_PARAMETER},
        {SIZE_T(1) << 62, MEM_RESERVE, PAGE_NOACCESS, ERROR_NOT_ENOUGH_MEMORY},
    };
    for (auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(VirtualAlloc(nullptr, c.size, c.type, c.protect), nullptr) << c.size << " " << c.type;
        EXPECT_EQ(GetLastError(), c.error) << c.size << " " << c.type;
    }
    // Stack memory is mapped and writable, yet it was never reserved through VirtualAlloc, so
    // neither call may take it.
    BYTE local[16];
    EXPECT_EQ(VirtualAlloc(local, 16, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
    EXPECT_FALSE(VirtualFree(local, 16, MEM_DECOMMIT));
}

TEST(Memory, ReserveAtAnAddressTakenFails) {
    auto* p = static_cast<BYTE*>(VirtualAlloc(nullptr, 0x20000, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(p, nullptr);
    SetLastError(0);
    // The address is on a 64 KiB boundary inside the 128 KiB reservation, so the refusal comes
    // from the overlap and not from alignment.
    EXPECT_EQ(VirtualAlloc(p + 0x10000, 0x1000, MEM_RESERVE, PAGE_NOACCESS), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    // Free again: the same place can be reserved by address, rounded down to 64 KiB.
    EXPECT_EQ(VirtualAlloc(p + 0x10010, 0x1000, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE), p + 0x10000);
    // The release names the rounded base, not the address that was asked for.
    EXPECT_TRUE(VirtualFree(p + 0x10000, 0, MEM_RELEASE));
}

TEST(Memory, ProcessHeapBlocksKnowTheirSize) {
    HANDLE heap = GetProcessHeap();
    ASSERT_NE(heap, nullptr);
    auto* p = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
    EXPECT_EQ(HeapSize(heap, 0, p), 100u);
    std::memset(p, 5, 100);
    // Growing keeps the first 100 bytes and clears the rest: index 99 is the last old byte, index
    // 100 the first new one.
    p = static_cast<BYTE*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 5000));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(HeapSize(heap, 0, p), 5000u);
    EXPECT_EQ(p[99], 5);
    EXPECT_EQ(p[100], 0);
    EXPECT_EQ(p[4999], 0);
    p = static_cast<BYTE*>(HeapReAlloc(heap, 0, p, 10));
    EXPECT_EQ(HeapSize(heap, 0, p), 10u);
    EXPECT_EQ(p[9], 5);
    // The result is not stored in p: a refused resize leaves the old block alive, and p is still
    // needed to free it.
    EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, SIZE_T(1) << 30), nullptr);
    EXPECT_EQ(HeapSize(heap, 0, p), 10u);
    EXPECT_TRUE(HeapFree(heap, 0, p));
    EXPECT_TRUE(HeapFree(heap, 0, nullptr));

    // An empty block is still a block, with its own address, and has to be freed.
    void* zero = HeapAlloc(heap, 0, 0);
    EXPECT_NE(zero, nullptr);
    EXPECT_EQ(HeapSize(heap, 0, zero), 0u);
    EXPECT_TRUE(HeapFree(heap, 0, zero));
    // Adding more than 8 bytes of bookkeeping to this size would wrap round to a tiny request, so
    // it has to be refused.
    EXPECT_EQ(HeapAlloc(heap, 0, SIZE_MAX - 8), nullptr);
    EXPECT_EQ(HeapAlloc(reinterpret_cast<HANDLE>(0x1234), 0, 8), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Memory, MoveableGlobalHandleIsNotThePointer) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 10);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 10u);
    auto* p = static_cast<char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<void*>(p), h);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0);
    std::strcpy(p, "clip");
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_EQ(GlobalLock(h), p);  // locks nest
    EXPECT_TRUE(GlobalUnlock(h));
    // A value other than NO_ERROR shows that the last unlock really sets the code: FALSE here
    // means the count reached zero, not a failure.
    SetLastError(123);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));

    // Growing keeps the handle and the contents; GMEM_ZEROINIT clears what is new.
    EXPECT_EQ(GlobalReAlloc(h, 100000, GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalSize(h), 100000u);
    // Lock again instead of using the old p, since growing an unlocked block may move it.
    p = static_cast<char*>(GlobalLock(h));
    EXPECT_STREQ(p, "clip");
    EXPECT_EQ(p[99999], 0);
    EXPECT_EQ(GlobalHandle(p), h);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
    SetLastError(0);
    // GlobalFree answers null on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
}

TEST(Memory, FixedGlobalBlockIsItsOwnHandle) {
    HGLOBAL h = GlobalAlloc(GPTR, 16);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), h);
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_EQ(GlobalHandle(h), h);
    EXPECT_EQ(GlobalSize(h), 16u);
    EXPECT_EQ(static_cast<BYTE*>(h)[15], 0);
    // A fixed block moves only when allowed to.
    EXPECT_EQ(GlobalReAlloc(h, 8, 0), h);
    // The refused growth leaves the block at 8 bytes and h valid.
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr);
    EXPECT_EQ(GlobalSize(h), 8u);
    // From here only the returned handle may be used, because h may have been freed by the move.
    HGLOBAL moved = GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(GlobalSize(moved), size_t(1) << 20);
    EXPECT_EQ(static_cast<BYTE*>(moved)[(1 << 20) - 1], 0);
    EXPECT_EQ(GlobalFree(moved), nullptr);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);

    HGLOBAL empty = GlobalAlloc(GMEM_FIXED, 0);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(GlobalSize(empty), 0u);
    GlobalFree(empty);
}

TEST(Memory, DiscardedMoveableBlockLocksToNull) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISCARDED));
    EXPECT_EQ(GlobalReAlloc(h, 4, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[3], 0);
    // A locked block may not be discarded nor moved without GMEM_MOVEABLE.
    EXPECT_EQ(GlobalReAlloc(h, 0, 0), nullptr);
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr);
    // This is the second lock, so two unlocks must follow before the block can be discarded.
    EXPECT_EQ(GlobalLock(h), p);
    GlobalUnlock(h);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalReAlloc(h, 0, 0), h);
    EXPECT_EQ(GlobalLock(h), nullptr);
    // Once discarded, the old address no longer leads back to the handle.
    EXPECT_EQ(GlobalHandle(p), nullptr);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(Memory, GlobalBlocksFromManyThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 2000; ++i) {
                // Sizes run from 1 to 64 and never 0, since an empty moveable block locks to null
                // and would count as a failure.
                HGLOBAL h = GlobalAlloc(GHND, size_t(i % 64 + 1));
                auto* p = static_cast<BYTE*>(GlobalLock(h));
                if (!p) {
                    ++failures;
                    continue;
                }
                p[0] = BYTE(t);
                // Other threads add and remove blocks meanwhile, so the lookup by address must
                // still find this thread's own handle.
                if (GlobalHandle(p) != h) ++failures;
                GlobalUnlock(h);
                if (GlobalFree(h) != nullptr) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
