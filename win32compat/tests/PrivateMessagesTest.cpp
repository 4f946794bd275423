#include <gtest/gtest.h>

#include "win32compat/kernel/Threads.h"
#include "win32compat/Windows.h"

namespace {

// The framework's event words are tickets into its own event pool; they must never arrive from another
// process, whatever its window handle.
TEST(PrivateMessagesTest, EventWordsNeverCrossToAnotherProcess) {
    const DWORD other = GetCurrentProcessId() == 4242 ? 4243 : 4242;
    HWND remote = reinterpret_cast<HWND>((uintptr_t(other) << 32) | 0x10);
    for (UINT msg : {0x8001u, 0x8002u, 0x8008u, 0x8009u}) {
        SetLastError(0);
        EXPECT_FALSE(PostMessageW(remote, msg, 1, 0)) << msg;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << msg;
        EXPECT_FALSE(SendNotifyMessageW(remote, msg, 1, 0)) << msg;
        DWORD_PTR answer = 0;
        EXPECT_EQ(SendMessageTimeoutW(remote, msg, 1, 0, SMTO_NORMAL, 100, &answer), 0) << msg;
    }
}

} // namespace
