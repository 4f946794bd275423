// Two real processes of one data root: the running instance and a second start.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/ArgumentHandOverWin.h"
#include "framework/platform/CopyDataWin.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/platform/tests/ProcessTestKit.h"
#include "testkit/ChildProcess.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/user/RemoteWindows.h"
#include "win32compat/Windows.h"

namespace {

using namespace Zantor;
using namespace Zantor::Legacy;

const char16_t kAppId[] = u"{5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9}";

using pt::FromUtf8;
using pt::Utf8;

bool g_ready = false;
HWND g_main = nullptr;

LRESULT CALLBACK InstanceProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT r = 0;
    if (HandleHandOverMessage(hwnd, msg, wParam, r)) return r;
    switch (msg) {
    case WM_COPYDATA: return HandleCopyDataMessage(hwnd, wParam, lParam);
    case WM_ACTIVATE:
        if (g_ready && hwnd == g_main && LOWORD(wParam) != WA_INACTIVE) testkit::ChildSend("active");
        break;
    case WM_CLOSE:
        testkit::ChildSend("closing");
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void ReportOpen(SPlatformApplication*, SPlatformNotification* n) {
    ZTString path;
    int32_t count = 0;
    if (GetOpenPath(n, path)) {
        testkit::ChildSend("open " + Utf8(path));
    } else if (GetOpenArgumentCount(n, count)) {
        std::string line = "list";
        for (int32_t i = 0; i < count; ++i) {
            ZTString a;
            GetOpenArgument(n, i, a);
            line += " [" + Utf8(a) + "]";
        }
        testkit::ChildSend(line);
    }
}

SPlatformApplicationCallbacks InstanceCallbacks() {
    SPlatformApplicationCallbacks c{};
    c.startFramework = [](SPlatformApplication*) { return 1; };
    c.start = [](SPlatformApplication*, SStartArguments*) { testkit::ChildSend("ready"); };
    c.openArguments = ReportOpen;
    return c;
}

// The running instance: its main window (class = application id) starts minimised behind another window.
// With "late" it says "named" once it holds the name, and makes its window a second later.
QV_CHILD_MAIN(RunningInstance) {
    const std::vector<ZTString> none;
    SetCommandArgumentsForTesting(&none);
    SPlatformApplication* record = CreatePlatformApplication(InstanceCallbacks(), ZTString(kAppId), kSingleInstance,
                                                             nullptr);
    if (!record) {
        testkit::ChildSend("refused");
        return 3;
    }
    if (!args.empty() && args[0] == "late") {
        testkit::ChildSend("named");
        usleep(1000 * 1000);
    }
    SetCopyDataHandler([](const ZTString& text) {
        if (Utf8(text) == "block") {  // keeps the window's thread busy until the parent says so
            testkit::ChildSend("busy");
            testkit::ChildReceive();
        }
        testkit::ChildSend("copy " + Utf8(text));
        return true;
    });
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = InstanceProc;
    wc.lpszClassName = kAppId;
    if (!RegisterClassExW(&wc)) return 4;
    g_main = CreateWindowExW(0, kAppId, u"Instance", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr, nullptr,
                             nullptr);
    if (!g_main) return 5;
    SetMainWindowHandle(g_main);
    ShowWindow(g_main, SW_SHOWMINIMIZED);
    // Another window of the process takes the activation, so that the main window's activation is seen.
    wc.lpszClassName = u"QvInstanceOther";
    if (!RegisterClassExW(&wc)) return 4;
    HWND other = CreateWindowExW(0, wc.lpszClassName, u"Other", WS_POPUP, 40, 40, 100, 100, nullptr, nullptr, nullptr,
                                 nullptr);
    ShowWindow(other, SW_SHOWNORMAL);
    g_ready = true;
    return StartPlatformApplication(record) == 1 ? GetExitCode() : -1;
}

// A second start: args are "clock" or "wall", then its command-line arguments.
QV_CHILD_MAIN(SecondStart) {
    // On the test clock the time waited is reported; the wall clock's is not exact.
    const bool testClock = !args.empty() && args[0] == "clock";
    if (testClock) w32c::clock::EnableTestClock();
    std::vector<ZTString> arguments;
    for (size_t i = 1; i < args.size(); ++i) arguments.push_back(FromUtf8(args[i]));
    SetCommandArgumentsForTesting(&arguments);
    SPlatformApplicationCallbacks c{};
    c.startFramework = [](SPlatformApplication*) { return 1; };
    const uint64_t before = w32c::clock::MonotonicMs();
    SPlatformApplication* record = CreatePlatformApplication(c, ZTString(kAppId), kSingleInstance, nullptr);
    const std::string waited = testClock ? std::to_string(w32c::clock::MonotonicMs() - before) : "";
    if (!record) {
        testkit::ChildSend("handed" + (testClock ? " " + waited : ""));
        // As the program's entry point does when the application did not run.
        return StartPlatformApplication(record) == 1 ? 0 : -1;
    }
    testkit::ChildSend("running" + (testClock ? " " + waited : ""));
    DestroyPlatformApplication(record);
    return 0;
}

// A second start as the hub's entry makes it: it waits for the instance's window within the hub's own
// limit, and says how the hand-over ended.
QV_CHILD_MAIN(HubSecondStart) {
    std::vector<ZTString> arguments;
    for (const std::string& a : args) arguments.push_back(FromUtf8(a));
    SetCommandArgumentsForTesting(&arguments);
    const int handed = HandOverToStartedInstance(ZTString(kAppId), 14000);
    testkit::ChildSend("hand-over " + std::to_string(handed));
    return handed == 1 ? 0 : 1;
}

// A process of another program that holds as many connections to the process args[0] as it is let
// have: one the receiver drops (idle) is taken again at once, one it refuses is tried again shortly.
// Says "holding" once the receiver refused it; ends when the parent lets go of its input.
QV_CHILD_MAIN(ConnectionHolder) {
    const std::string path = w32c::ProcessSocketPath(DWORD(std::stoul(args.at(0))));
    sockaddr_un addr{};
    if (path.empty() || path.size() >= sizeof addr.sun_path) return 2;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    std::atomic<bool> stop{false};
    std::thread([&stop] {
        testkit::ChildReceive();
        stop = true;
    }).detach();
    using Clock = std::chrono::steady_clock;
    struct Slot {
        int fd = -1;
        Clock::time_point since, retry;
    };
    std::vector<Slot> slots(8);
    bool refused = false;
    for (int round = 0; round < 3000 && !stop; ++round) {  // at most a minute
        const auto now = Clock::now();
        for (Slot& s : slots) {
            if (s.fd >= 0 || now < s.retry) continue;
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                s.fd = fd;
                s.since = now;
            } else {
                if (fd >= 0) close(fd);
                s.retry = now + std::chrono::milliseconds(100);
            }
        }
        std::vector<pollfd> fds;
        for (const Slot& s : slots)
            if (s.fd >= 0) fds.push_back({s.fd, POLLIN | POLLRDHUP, 0});
        poll(fds.data(), fds.size(), 20);
        size_t i = 0;
        for (Slot& s : slots) {
            if (s.fd < 0) continue;
            if (fds[i++].revents) {
                // Dropped or refused: an idle drop comes after seconds, a refusal at once.
                close(s.fd);
                s.fd = -1;
                const bool atOnce = Clock::now() - s.since < std::chrono::seconds(1);
                s.retry = atOnce ? Clock::now() + std::chrono::milliseconds(100) : Clock::now();
                if (atOnce && !refused) {
                    refused = true;
                    testkit::ChildSend("holding");
                }
            }
        }
    }
    for (Slot& s : slots)
        if (s.fd >= 0) close(s.fd);
    return 0;
}

// Sends a text to the running instance as another user would.
QV_CHILD_MAIN(OtherUserSender) {
    if (setgid(65534) != 0 || setuid(65534) != 0) return 2;
    testkit::ChildSend(SendCopyDataToWindowClass(ZTString(kAppId), ZTString("from another user"), ZTTimeSecond(10.0)) ? "sent"
                                                                                                         : "refused");
    return 0;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(first.Expect(), "ready"); }

    HWND FirstWindow() { return FindWindowW(kAppId, u"Instance"); }

    // A file in the documents folder, as a Windows path.
    std::string MakeFile(const std::string& name) {
        ZTString path;
        GetSpecialFolderPath(path, kSpecialFolderDocuments);
        AppendPath(path, FromUtf8(name));
        std::ofstream(w32c::ToUnixPath(path.GetView(), true)) << "x";
        return Utf8(path);
    }

    std::vector<std::string> HandOverFolderEntries() {
        ZTString folder;
        GetHandOverFolder(folder);
        std::vector<std::string> names;
        const std::string unix = w32c::ToUnixPath(folder.GetView(), false);
        if (DIR* d = opendir(unix.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }

    // Lines of the first instance, up to and including the one that starts with prefix.
    std::vector<std::string> LinesUntil(const std::string& prefix) {
        std::vector<std::string> lines;
        do lines.push_back(first.Expect());
        while (lines.back().rfind(prefix, 0) != 0);
        return lines;
    }

    testkit::ChildProcess first{"RunningInstance"};
};

TEST_F(SingleInstanceTest, WordsGoThroughAHandOverFileAndTheSecondStartEndsWithMinusOne) {
    ASSERT_NE(FirstWindow(), nullptr);
    EXPECT_TRUE(IsIconic(FirstWindow()));
    const std::string file = MakeFile("a b.txt");
    testkit::ChildProcess second("SecondStart", {"wall", file, "plain word", "-x \"q\"", "\xe6\xbc\xa2"});
    EXPECT_EQ(second.Expect(), "handed");
    EXPECT_EQ(second.Wait(), 255);
    const auto lines = LinesUntil("list");
    // Brought to the front before the arguments arrive, all of them in command-line order.
    EXPECT_EQ(lines, (std::vector<std::string>{"active", "list [" + file + "] [plain word] [-x \"q\"] [\xe6\xbc\xa2]"}));
    EXPECT_FALSE(IsIconic(FirstWindow()));
    EXPECT_TRUE(IsWindowVisible(FirstWindow()));
    EXPECT_TRUE(HandOverFolderEntries().empty());
}

TEST_F(SingleInstanceTest, ExistingPathsGoAsAtomsAndOpenLastFirst) {
    const std::string a = MakeFile("first file.txt");
    const std::string b = MakeFile("second 'file' (2).txt");
    testkit::ChildProcess second("SecondStart", {"wall", a, b});
    EXPECT_EQ(second.Expect(), "handed");
    EXPECT_EQ(second.Wait(), 255);
    EXPECT_EQ(LinesUntil("open"), (std::vector<std::string>{"active", "open " + b}));
    EXPECT_EQ(first.Expect(), "open " + a);
    EXPECT_TRUE(HandOverFolderEntries().empty());
}

TEST_F(SingleInstanceTest, EmptyCommandLineWaitsTwoFourAndEightSecondsThenActivates) {
    testkit::ChildProcess second("SecondStart", {"clock"});
    EXPECT_EQ(second.Expect(), "handed 14000");
    EXPECT_EQ(second.Wait(), 255);
    EXPECT_EQ(first.Expect(), "active");
    EXPECT_FALSE(IsIconic(FirstWindow()));
}

TEST_F(SingleInstanceTest, RestartWithoutActivationHandsNothingOver) {
    testkit::ChildProcess second("SecondStart", {"wall", Utf8(ZTString(kRestartMarker)),
                                                 Utf8(ZTString(kRestartModeNoActivation))});
    EXPECT_EQ(second.Expect(), "handed");
    EXPECT_EQ(second.Wait(), 255);
    ASSERT_TRUE(PostMessageW(FirstWindow(), WM_CLOSE, 0, 0));
    // Nothing reached the instance before the close.
    EXPECT_EQ(first.Expect(), "closing");
    EXPECT_TRUE(IsIconic(FirstWindow()) || !IsWindow(FirstWindow()));
    EXPECT_EQ(first.Wait(), 0);
}

TEST_F(SingleInstanceTest, AStartAfterTheFirstWasKilledRunsAtOnce) {
    first.Kill();
    first.Wait();
    testkit::ChildProcess second("SecondStart", {"clock", "word"});
    EXPECT_EQ(second.Expect(), "running 0");
    EXPECT_EQ(second.Wait(), 0);
    testkit::ChildProcess third("SecondStart", {"clock"});
    EXPECT_EQ(third.Expect(), "running 0");
    EXPECT_EQ(third.Wait(), 0);
}

// Three processes of another program, each holding as many of the instance's connections as they are let
// have, leave a place for a second start: its link is opened.
TEST_F(SingleInstanceTest, ASecondStartGetsThroughWhileThreeProcessesHoldConnections) {
    const std::string pid = std::to_string(first.Pid());
    std::vector<std::unique_ptr<testkit::ChildProcess>> holders;
    for (int i = 0; i < 3; ++i) {
        holders.push_back(std::make_unique<testkit::ChildProcess>("ConnectionHolder", std::vector<std::string>{pid}));
        ASSERT_EQ(holders.back()->Expect(), "holding");
    }
    const std::string file = MakeFile("link.txt");
    testkit::ChildProcess second("HubSecondStart", {file});
    ASSERT_EQ(second.Expect(), "hand-over 1") << "the second start gave up";
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(LinesUntil("open"), (std::vector<std::string>{"active", "open " + file}));
    for (auto& holder : holders) {
        holder->Send("stop");
        EXPECT_EQ(holder->Wait(), 0);
    }
}

// Two starts at once: the one that took the name first shows its window a while later, and the other's
// arguments wait for it instead of being lost; the instance opens them once.
TEST(SingleInstanceRace, ArgumentsWaitForTheWindowOfAnInstanceThatTookTheNameJustBefore) {
    testkit::ChildProcess first("RunningInstance", {"late"});
    ASSERT_EQ(first.Expect(), "named");
    ZTString path;
    GetSpecialFolderPath(path, kSpecialFolderDocuments);
    AppendPath(path, ZTString("late.txt"));
    std::ofstream(w32c::ToUnixPath(path.GetView(), true)) << "x";
    const std::string file = Utf8(path);
    testkit::ChildProcess second("SecondStart", {"wall", file});
    EXPECT_EQ(second.Expect(), "handed");
    EXPECT_EQ(second.Wait(), 255);
    std::vector<std::string> lines;
    try {
        do lines.push_back(first.Expect(5000));
        while (lines.back().rfind("open", 0) != 0);
    } catch (...) {
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"ready", "active", "open " + file}));
    HWND window = FindWindowW(kAppId, u"Instance");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(first.Expect(), "closing") << "nothing more reached the instance";
    EXPECT_EQ(first.Wait(), 0);
}

TEST_F(SingleInstanceTest, TextsReachTheMainWindowOfAnotherProcess) {
    EXPECT_TRUE(SendCopyDataToWindowClass(ZTString(kAppId), ZTString("RefreshMaterialMessage"), ZTTimeSecond(10.0)));
    EXPECT_EQ(first.Expect(), "copy RefreshMaterialMessage");
    EXPECT_TRUE(SendCopyDataToWindowClass(ZTString(kAppId), ZTString(u"\u6f22\u5b57"), ZTTimeSecond(10.0)));
    EXPECT_EQ(first.Expect(), "copy \xe6\xbc\xa2\xe5\xad\x97");
    EXPECT_FALSE(SendCopyDataToWindowClass(ZTString("NoSuchClass"), ZTString("x"), ZTTimeSecond(10.0)));
    // Over the size cap nothing is sent; the next text is the first to arrive.
    EXPECT_FALSE(SendCopyDataToWindowClass(ZTString(kAppId), ZTString(std::string(w32c::kMaxCopyData + 1, 'x').c_str()),
                              ZTTimeSecond(10.0)));
    EXPECT_TRUE(SendCopyDataToWindowClass(ZTString(kAppId), ZTString("after"), ZTTimeSecond(10.0)));
    EXPECT_EQ(first.Expect(), "copy after");
}

TEST_F(SingleInstanceTest, AnotherUsersProcessIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs to start a process of another user";
    testkit::ChildProcess other("OtherUserSender");
    EXPECT_EQ(other.Expect(), "refused");
    EXPECT_EQ(other.Wait(), 0);
    EXPECT_TRUE(SendCopyDataToWindowClass(ZTString(kAppId), ZTString("after"), ZTTimeSecond(10.0)));
    EXPECT_EQ(first.Expect(), "copy after");
}

TEST_F(SingleInstanceTest, CopyDataGivesUpAtTheCallersTimeOut) {
    w32c::clock::EnableTestClock();
    std::atomic<bool> done{false};
    bool sent = true;
    std::thread caller([&] {
        sent = SendCopyDataToWindowClass(ZTString(kAppId), ZTString("block"), ZTTimeSecond(2.0));
        done = true;
    });
    EXPECT_EQ(first.Expect(), "busy");
    pt::AdvanceUntil(done);
    caller.join();
    w32c::clock::DisableTestClock();
    EXPECT_FALSE(sent);
    first.Send("go");
    EXPECT_EQ(first.Expect(), "copy block");
}

} // namespace
