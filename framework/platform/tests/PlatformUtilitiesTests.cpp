// The restart launcher, the disk-image answer and the clearing of the window callback table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "framework/platform/PlatformUtilitiesWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/SPlatformWindow.h"
#include "framework/platform/tests/ProcessTestKit.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;

namespace {

// Everything written to the FIFO by one writer, read until it closes; false after 30 seconds without an
// end.
bool ReadFifo(int fd, std::string& out) {
    // One deadline covers the whole read. The remaining time is worked out again on each pass, so
    // interruptions and small pieces of data do not extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool written = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, int(left));
        if (ready < 0 && errno != EINTR) return false;
        // A timeout or an interrupted poll goes round again, and the check on the remaining time
        // ends the loop.
        if (ready <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            written = true;
            out.append(buffer, size_t(n));
        } else if (n == 0 && (written || (p.revents & POLLHUP))) {
            // A non-blocking FIFO also reads as 0 bytes while no writer has opened it. The end
            // therefore counts only once data has come or poll reports a hang-up; otherwise the
            // loop polls again.
            return true;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
    }
}

TEST(RestartLauncher, EachModeReachesTheProgramWithItsMarkers) {
    // The program records its argument vector, one a line, into a FIFO the test reads.
    const std::string folder = testkit::CurrentPrefix();
    const std::string fifo = folder + "/arguments.fifo", program = folder + "/recorder";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        // The inner block closes the script before it is started: its text must be flushed, and a
        // file still open for writing cannot be executed.
        std::ofstream script(program);
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << fifo << "'\n";
    }
    ASSERT_EQ(chmod(program.c_str(), 0700), 0);
    // The launcher gets a Windows path with .exe added, while the file on disk has no extension.
    const ZTString windowsProgram(std::u16string_view(w32c::ToWindowsPath(program) + u".exe"));

    // The texts started programs of the family look for, written out as they expect them.
    const std::string marker = "8RE3836Z-I062-409D-A99V-8I6R8295U2ZU";
    const std::string noActivation = "3062ZO6Z-UD88-4749-U91D-8IZA6VADE78D";
    const std::string silent = "41Z292O1-040V-4UR1-84EZ-3ERU17V597E0";
    // Modes 0, 1 and 4 send the marker alone; modes 2 and 3 add one further argument each.
    const struct {
        int mode;
        std::string arguments;
    } cases[] = {
        {1, marker + "\n"},
        {0, marker + "\n"},
        {4, marker + "\n"},
        {2, marker + "\n" + noActivation + "\n"},
        {3, marker + "\n" + silent + "\n"},
    };
    for (const auto& c : cases) {
        // The reader opens first and without blocking. A blocking open would wait for a writer
        // that has not been launched, and the script's own open waits until a reader is there.
        const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        LaunchWithRestartMarker(windowsProgram, c.mode);
        std::string seen;
        const bool ended = ReadFifo(fd, seen);
        close(fd);
        ASSERT_TRUE(ended) << "mode " << c.mode << ": the program did not report within 30 seconds";
        EXPECT_EQ(seen, c.arguments) << "mode " << c.mode;
        // The start-up of the started program reads the same markers back.
        std::vector<ZTString> parsed;
        // Splits at each newline and drops the newline itself. For mode 2 the two lines give two
        // entries, and the search after the last newline ends the loop.
        for (size_t at = 0, end; (end = seen.find('\n', at)) != std::string::npos; at = end + 1)
            parsed.push_back(pt::FromUtf8(seen.substr(at, end - at)));
        // The marker alone reads back as 1, so modes 0 and 4 do not survive the round trip, while
        // 2 and 3 do.
        EXPECT_EQ(Legacy::GetRestartMode(parsed), c.mode == 2 || c.mode == 3 ? c.mode : 1) << "mode " << c.mode;
    }
}

TEST(RestartLauncher, AProgramThatCannotStartIsNotReported) {
    // The launcher returns nothing to check, so the test passes when both calls, one with a
    // missing file and one with an empty path, simply come back.
    const std::string missing = testkit::CurrentPrefix() + "/no such program";
    LaunchWithRestartMarker(ZTString(std::u16string_view(w32c::ToWindowsPath(missing) + u".exe")), 2);
    LaunchWithRestartMarker(ZTString(), 1);
}

TEST(DiskImage, TheAnswerIsAlwaysEmpty) {
    for (const char* archive : {"C:\\Users\\me\\Downloads\\tool.dmg", "", "C:\\a.zip"}) {
        // The output starts with text in it, so a function that leaves it alone fails even for the
        // empty archive path.
        ZTString content("C:\\previous\\content"), given(archive);
        ExtractDiskImage(content, given);
        EXPECT_TRUE(IsEmpty(content)) << archive;
        EXPECT_TRUE(ZTString::IsEqual(given, ZTString(archive)));
    }
}

TEST(PlatformWindowCallbacks, ClearEmptiesAllSeventeenEntries) {
    using Legacy::SPlatformWindowCallbacks;
    // Ties the size to seventeen pointers without padding, so a new entry stops the build here
    // until the test is adapted.
    static_assert(sizeof(SPlatformWindowCallbacks) == 17 * sizeof(void*));
    SPlatformWindowCallbacks table;
    // Fills each byte with a nonzero pattern, so an entry that Clear skips shows up below.
    std::memset(&table, 0x5A, sizeof table);
    table.Clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(&table);
    // Dividing the byte index by the pointer size names the entry: with 8-byte pointers, byte 20
    // belongs to entry 2.
    for (size_t i = 0; i < sizeof table; ++i) ASSERT_EQ(bytes[i], 0u) << "entry " << i / sizeof(void*);
}

} // namespace

TEST(PlatformPathText, IsEmptyOnThisPlatform) {
    // Starts filled, so the length of 0 proves that the call cleared it.
    ZTString text("left over");
    GetPlatformPathText(text, ZTString("C:\\Users\\a.txt"));
    EXPECT_EQ(text.GetLength(), 0);
}
