#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "testkit/ChildProcess.h"
#include "testkit/MemberStates.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/user/RemoteWindows.h"
#include "win32compat/kernel/RunFolder.h"
#include "win32compat/kernel/Threads.h"
#include "win32compat/Windows.h"

namespace {

const WCHAR kClass[] = u"QvRemoteProbe";
const WCHAR kTitle[] = u"Remote Probe";
DWORD g_mainThread = 0;
bool g_ready = false;  // activation while the window is made is not reported
HWND g_probe = nullptr;

// Reports what reaches the window, and on which thread, to the parent.
LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const std::string thread = GetCurrentThreadId() == g_mainThread ? " main" : " other";
    switch (msg) {
    case WM_COPYDATA: {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        std::string text(static_cast<const char*>(cds->lpData), std::min<DWORD>(cds->cbData, 40));
        if (cds->dwData == 99) {  // keeps the window's thread busy until the parent says so
            testkit::ChildSend("busy");
            testkit::ChildReceive();
        }
        if (cds->dwData == 97) {  // answers at once, and reads its data after the caller's next message came in
            ReplyMessage(1);
            testkit::ChildSend("replied");
            // The next message has been read off the connection once it waits in this thread's queue.
            for (int i = 0; i < 20000 && !HIWORD(GetQueueStatus(QS_SENDMESSAGE)); ++i) usleep(1000);
            const char* p = static_cast<const char*>(cds->lpData);
            const bool intact = std::all_of(p, p + cds->cbData, [](char c) { return c == 'a'; });
            testkit::ChildSend(intact ? "data intact" : "data overwritten");
        }
        if (cds->dwData == 98) {  // lets the kept connections lapse, and says when they have
            w32c::clock::EnableTestClock(w32c::clock::MonotonicMs());
            std::thread([] {
                for (int i = 0; i < 5000; ++i) {
                    if (w32c::OpenRemoteConnectionsForTests() == 0) {
                        testkit::ChildSend("lapsed");
                        return;
                    }
                    w32c::clock::Advance(1000);
                    usleep(1000);
                }
                testkit::ChildSend("still open");
            }).detach();
        }
        testkit::ChildSend("copydata " + std::to_string(cds->dwData) + " " + text + (wParam ? " from" : " anon") + thread);
        return LRESULT(1000 + cds->cbData);
    }
    case w32c::kOpenArgumentMessage:
    case w32c::kHandOverFileMessage:
        testkit::ChildSend("private " + std::to_string(msg) + " " + std::to_string(wParam) + " " +
                           std::to_string(lParam) + thread);
        return 0;
    case WM_ACTIVATE:
        if (g_ready && hwnd == g_probe && LOWORD(wParam) != WA_INACTIVE) testkit::ChildSend(std::string("active") + thread);
        break;
    case WM_SETTEXT:
        testkit::ChildSend("settext");
        break;
    case WM_CLOSE:
        testkit::ChildSend(std::string("close") + thread);
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

QV_CHILD_MAIN(RemoteProbeChild) {
    g_mainThread = GetCurrentThreadId();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ProbeProc;
    wc.lpszClassName = kClass;
    if (!RegisterClassExW(&wc)) return 2;
    HWND hwnd = CreateWindowExW(0, kClass, kTitle, WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr, nullptr,
                                nullptr);
    if (!hwnd) return 3;
    g_probe = hwnd;
    ShowWindow(hwnd, SW_SHOWMINIMIZED);
    // A second window takes the activation, so that activating the probe is seen.
    HWND other = CreateWindowExW(0, kClass, u"Other Probe", WS_OVERLAPPEDWINDOW, 40, 40, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    ShowWindow(other, SW_SHOWNORMAL);
    // As the family's programs do: closes from outside reach the main window only.
    w32c::SetRemoteCloseTarget(hwnd);
    g_ready = true;
    testkit::ChildSend("ready");
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    testkit::ChildSend("quit");
    return 0;
}

LRESULT SendText(HWND hwnd, const std::string& text, ULONG_PTR tag, DWORD_PTR& answer, UINT timeoutMs = 10000) {
    COPYDATASTRUCT cds{};
    cds.dwData = tag;
    cds.cbData = DWORD(text.size());
    cds.lpData = const_cast<char*>(text.data());
    return SendMessageTimeoutW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, timeoutMs, &answer);
}

// Sends "through" (tag 3) to the probe and says whether it was answered.
QV_CHILD_MAIN(RemoteSenderChild) {
    DWORD_PTR answer = 0;
    HWND probe = FindWindowW(kClass, kTitle);
    testkit::ChildSend(probe && SendText(probe, "through", 3, answer) == 1 ? "answered" : "refused");
    return 0;
}

// Speaks raw bytes to the receiver's socket; answers whether the receiver closed the connection.
bool ForgedConnectionDropped(DWORD pid, const std::string& bytes) {
    std::string path = w32c::ProcessSocketPath(pid);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
    timeval tv{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    char buf[64];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    const bool reset = n < 0 && errno == ECONNRESET;
    close(fd);
    return n == 0 || reset;
}

class CrossProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(child.Expect(), "ready");
        hwnd = FindWindowW(kClass, kTitle);
        ASSERT_NE(hwnd, nullptr);
    }
    testkit::ChildProcess child{"RemoteProbeChild"};
    HWND hwnd = nullptr;
};

TEST_F(CrossProcessTest, FindsAnotherProcessWindowAndReadsItsState) {
    DWORD pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(hwnd, &pid), 0u);
    EXPECT_EQ(pid, DWORD(child.Pid()));
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_TRUE(IsIconic(hwnd));
    // Names compare without regard to case, as for own windows; a wrong title or class finds nothing.
    EXPECT_EQ(FindWindowW(u"qvremoteprobe", u"remote probe"), hwnd);
    EXPECT_EQ(FindWindowW(nullptr, u"REMOTE PROBE"), hwnd);
    EXPECT_EQ(FindWindowW(kClass, u"Other"), nullptr);
    EXPECT_EQ(FindWindowW(u"OtherClass", kTitle), nullptr);
    EXPECT_EQ(FindWindowExW(nullptr, hwnd, kClass, kTitle), nullptr);
    // Enumeration goes on past a remote window: the child's two windows, each once.
    HWND first = FindWindowW(kClass, nullptr);
    ASSERT_NE(first, nullptr);
    HWND second = FindWindowExW(nullptr, first, kClass, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first == hwnd || second == hwnd);
    EXPECT_EQ(FindWindowExW(nullptr, second, kClass, nullptr), nullptr);
}

TEST_F(CrossProcessTest, CopyDataArrivesOnTheWindowThreadAndAnswers) {
    DWORD_PTR answer = 0;
    ASSERT_EQ(SendText(hwnd, "hello there", 7, answer), 1);
    EXPECT_EQ(answer, DWORD_PTR(1000 + 11));
    EXPECT_EQ(child.Expect(), "copydata 7 hello there anon main");
    ASSERT_EQ(SendText(hwnd, "", 0, answer), 1);
    EXPECT_EQ(answer, DWORD_PTR(1000));
    EXPECT_EQ(child.Expect(), "copydata 0  anon main");

    // The sender's window crosses as a handle the receiver can name.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvRemoteSender";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND sender = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(sender, nullptr);
    COPYDATASTRUCT cds{5, 2, const_cast<char*>("hi")};
    EXPECT_EQ(SendMessageTimeoutW(hwnd, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&cds),
                                  SMTO_NORMAL, 10000, &answer),
              1);
    EXPECT_EQ(child.Expect(), "copydata 5 hi from main");
    DestroyWindow(sender);
    UnregisterClassW(wc.lpszClassName, nullptr);
}

// Calls keep their connection for the next one; one the receiver dropped meanwhile is replaced, and
// every message arrives once.
TEST_F(CrossProcessTest, CopyDataGoesOnAfterTheReceiverDropsAnIdleConnection) {
    DWORD_PTR answer = 0;
    ASSERT_EQ(SendText(hwnd, "first", 1, answer), 1);
    EXPECT_EQ(child.Expect(), "copydata 1 first anon main");
    ASSERT_EQ(SendText(hwnd, "lapse", 98, answer), 1);
    EXPECT_EQ(child.Expect(), "copydata 98 lapse anon main");
    ASSERT_EQ(child.Expect(), "lapsed");
    for (int i = 2; i < 5; ++i) {
        ASSERT_EQ(SendText(hwnd, "again", ULONG_PTR(i), answer), 1) << i;
        EXPECT_EQ(answer, DWORD_PTR(1000 + 5));
        EXPECT_EQ(child.Expect(), "copydata " + std::to_string(i) + " again anon main");
    }
    EXPECT_TRUE(IsWindow(hwnd));
}

// A procedure that answers early still reads its data after the caller's next message on the same
// connection has come in.
TEST_F(CrossProcessTest, CopyDataStaysValidUntilTheProcedureReturnsAfterAnEarlyReply) {
    const std::string first(64 << 10, 'a'), second(64 << 10, 'b');
    DWORD_PTR answer = 0;
    ASSERT_EQ(SendText(hwnd, first, 97, answer), 1);
    EXPECT_EQ(answer, DWORD_PTR(1));
    ASSERT_EQ(child.Expect(), "replied");
    LRESULT sent = 0;
    DWORD_PTR secondAnswer = 0;
    std::thread next([&] { sent = SendText(hwnd, second, 96, secondAnswer); });
    EXPECT_EQ(child.Expect(), "data intact");
    EXPECT_EQ(child.Expect(), "copydata 97 " + first.substr(0, 40) + " anon main");
    next.join();
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(secondAnswer, DWORD_PTR(1000 + second.size()));
    EXPECT_EQ(child.Expect(), "copydata 96 " + second.substr(0, 40) + " anon main");
}

TEST_F(CrossProcessTest, HandOverRestoreActivateAndClose) {
    EXPECT_TRUE(PostMessageW(hwnd, w32c::kOpenArgumentMessage, 0, 0xC123));
    EXPECT_EQ(child.Expect(), "private 32771 0 49443 main");
    EXPECT_TRUE(SendNotifyMessageW(hwnd, w32c::kHandOverFileMessage, 1, 0xC124));
    EXPECT_EQ(child.Expect(), "private 32779 1 49444 main");

    EXPECT_TRUE(SetForegroundWindow(hwnd));
    EXPECT_EQ(child.Expect(), "active main");
    EXPECT_TRUE(IsIconic(hwnd));
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_TRUE(IsWindowVisible(hwnd));

    EXPECT_TRUE(PostMessageW(hwnd, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.Expect(), "close main");
    EXPECT_EQ(child.Expect(), "quit");
}

// A close from another program reaches the main window only: the program's other windows stay.
TEST_F(CrossProcessTest, ACloseFromOutsideReachesOnlyTheMainWindow) {
    HWND other = FindWindowW(kClass, u"Other Probe");
    ASSERT_NE(other, nullptr);
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(other, WM_CLOSE, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(SendNotifyMessageW(other, WM_CLOSE, 0, 0));
    EXPECT_TRUE(IsWindow(other));
    EXPECT_TRUE(PostMessageW(hwnd, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.Expect(), "close main");
    EXPECT_EQ(child.Expect(), "quit");
}

// One program holding as many connections as it can leaves room for the others.
TEST_F(CrossProcessTest, OneProgramCannotTakeEveryConnection) {
    const std::string path = w32c::ProcessSocketPath(DWORD(child.Pid()));
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t hog = fork();
    ASSERT_GE(hog, 0);
    if (hog == 0) {
        // Ends when the test lets go of its end of the pipe, also when the test itself ends early.
        close(release[1]);
        close(ready[0]);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        for (int i = 0; i < 32; ++i) {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(2);
        }
        char c = 1;
        if (write(ready[1], &c, 1) != 1) _exit(3);
        if (read(release[0], &c, 1) < 0) _exit(4);
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    struct Release {
        int fd;
        pid_t hog;
        ~Release() {
            close(fd);
            waitpid(hog, nullptr, 0);
        }
    } letGo{release[1], hog};
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    // Another program, on a connection of its own.
    testkit::ChildProcess sender("RemoteSenderChild");
    EXPECT_EQ(sender.Expect(), "answered");
    EXPECT_EQ(child.Expect(), "copydata 3 through anon main");
    EXPECT_EQ(sender.Wait(), 0);
}

TEST_F(CrossProcessTest, RefusesMessagesOutsideTheListAndOversizeData) {
    const WCHAR text[] = u"title";
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    DWORD_PTR answer = 0;
    EXPECT_EQ(SendMessageTimeoutW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 1000, &answer), 0);
    EXPECT_FALSE(SendNotifyMessageW(hwnd, WM_USER + 5, 0, 0));
    COPYDATASTRUCT cds{};
    EXPECT_FALSE(PostMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
    EXPECT_FALSE(ShowWindow(hwnd, SW_HIDE));
    EXPECT_TRUE(IsWindowVisible(hwnd));

    std::string big(w32c::kMaxCopyData + 1, 'x');
    SetLastError(0);
    EXPECT_EQ(SendText(hwnd, big, 1, answer), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // Exactly the cap still crosses.
    big.pop_back();
    ASSERT_EQ(SendText(hwnd, big, 2, answer), 1);
    EXPECT_EQ(answer, DWORD_PTR(1000 + w32c::kMaxCopyData));
    // None of the refused messages reached the window: the next report is the accepted data.
    EXPECT_EQ(child.Expect().substr(0, 11), "copydata 2 ");
}

TEST_F(CrossProcessTest, ForgedConnectionsAreDroppedAndTheReceiverGoesOn) {
    const DWORD pid = DWORD(child.Pid());
    EXPECT_TRUE(ForgedConnectionDropped(pid, "GET / HTTP/1.0\r\n\r\n" + std::string(100, 'z')));
    EXPECT_TRUE(ForgedConnectionDropped(pid, ""));
    // A well-formed header that claims a huge payload.
    std::string header(56, '\0');
    const uint32_t magic = 0x51574d31, op = 5, size = 0x7FFFFFFF;
    std::memcpy(&header[0], &magic, 4);
    std::memcpy(&header[4], &op, 4);
    std::memcpy(&header[52], &size, 4);
    EXPECT_TRUE(ForgedConnectionDropped(pid, header));

    DWORD_PTR answer = 0;
    ASSERT_EQ(SendText(hwnd, "still here", 3, answer), 1);
    EXPECT_EQ(child.Expect(), "copydata 3 still here anon main");
}

TEST_F(CrossProcessTest, SendTimesOutOnTheCallersClock) {
    w32c::clock::EnableTestClock();
    std::atomic<bool> done{false};
    LRESULT ok = 1;
    DWORD error = 0;
    std::thread caller([&] {
        DWORD_PTR answer = 0;
        ok = SendText(hwnd, "slow", 99, answer, 60000);
        error = GetLastError();
        done = true;
    });
    EXPECT_EQ(child.Expect(), "busy");
    for (int i = 0; i < 2000 && !done; ++i) {
        w32c::clock::Advance(30000);
        std::this_thread::yield();
        usleep(1000);
    }
    caller.join();
    w32c::clock::DisableTestClock();
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(error, DWORD(ERROR_TIMEOUT));
    child.Send("go");
    EXPECT_EQ(child.Expect(), "copydata 99 slow anon main");
}

// A stopped process (a terminal's Ctrl+Z, a debugger) accepts nothing: once the connections of earlier
// callers fill its backlog, a caller is told at once that it does not answer, where a blocking connect
// held every caller of the family until the process ran again.
TEST_F(CrossProcessTest, AStoppedProcessWithAFullBacklogHoldsNoCaller) {
    ASSERT_TRUE(testkit::StopProcess(child.Pid()));
    const std::string path = w32c::ProcessSocketPath(DWORD(child.Pid()));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    std::vector<int> waiting;
    bool full = false;
    for (int i = 0; i < 256 && !full; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            waiting.push_back(fd);
            continue;
        }
        full = errno == EAGAIN;
        close(fd);
    }
    ASSERT_TRUE(full) << "the backlog took " << waiting.size() << " connections";
    std::atomic<bool> done{false};
    HWND found = hwnd;
    std::thread caller([&] {
        found = FindWindowW(kClass, kTitle);
        done = true;
    });
    for (int i = 0; i < 1000 && !done; ++i) usleep(10000);
    const bool answered = done;
    // The old connect waits for the process: letting it run ends the caller in any case.
    kill(child.Pid(), SIGCONT);
    caller.join();
    for (int fd : waiting) close(fd);
    EXPECT_TRUE(answered) << "the caller waited on the stopped process for 10 s";
    EXPECT_EQ(found, nullptr) << "a process that does not answer is not found";
}

// A post or a notification to a process that is stopped answers ERROR_TIMEOUT, not an invalid window, and
// goes once: the process handles each message once when it runs again.
TEST_F(CrossProcessTest, AMessageToAStoppedProcessTimesOutAndIsHandledOnceWhenItRuns) {
    // A connection kept from a message before.
    ASSERT_TRUE(PostMessageW(hwnd, w32c::kOpenArgumentMessage, 0, 1));
    ASSERT_EQ(child.Expect(), "private 32771 0 1 main");
    const struct {
        UINT msg;
        bool notify;
        const char* handled;
    } messages[] = {
        {w32c::kOpenArgumentMessage, false, "private 32771 0 2 main"},
        {w32c::kHandOverFileMessage, true, "private 32779 0 3 main"},
    };
    LPARAM n = 2;
    for (const auto& m : messages) {
        ASSERT_TRUE(testkit::StopProcess(child.Pid()));
        SetLastError(0xdeadbeef);
        const BOOL taken = m.notify ? SendNotifyMessageW(hwnd, m.msg, 0, n) : PostMessageW(hwnd, m.msg, 0, n);
        const DWORD error = GetLastError();
        kill(child.Pid(), SIGCONT);
        EXPECT_FALSE(taken) << m.handled;
        EXPECT_EQ(error, DWORD(ERROR_TIMEOUT)) << m.handled;
        EXPECT_EQ(child.Expect(), m.handled);
        ++n;
    }
    ASSERT_TRUE(PostMessageW(hwnd, w32c::kOpenArgumentMessage, 0, n));
    EXPECT_EQ(child.Expect(), "private 32771 0 4 main") << "each message came once";
}

TEST_F(CrossProcessTest, KilledProcessLeavesNothingBehind) {
    const DWORD pid = DWORD(child.Pid());
    child.Kill();
    child.Wait();
    EXPECT_EQ(FindWindowW(kClass, kTitle), nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_FALSE(PostMessageW(hwnd, WM_CLOSE, 0, 0));
    // The dead process's entry was removed when the directory was read.
    std::string dir = w32c::RunFolder() + "/windows/" + std::to_string(pid);
    EXPECT_NE(access((dir + ".lock").c_str(), F_OK), 0);
    EXPECT_NE(access((dir + ".sock").c_str(), F_OK), 0);

    // A new instance starts and is found.
    testkit::ChildProcess next("RemoteProbeChild");
    ASSERT_EQ(next.Expect(), "ready");
    HWND again = FindWindowW(kClass, kTitle);
    ASSERT_NE(again, nullptr);
    DWORD owner = 0;
    GetWindowThreadProcessId(again, &owner);
    EXPECT_EQ(owner, DWORD(next.Pid()));
}

} // namespace

namespace {

TEST(CrossProcessFind, EnumerationVisitsEveryProcessOnce) {
    testkit::ChildProcess a("RemoteProbeChild"), b("RemoteProbeChild");
    ASSERT_EQ(a.Expect(), "ready");
    ASSERT_EQ(b.Expect(), "ready");
    std::vector<DWORD> owners;
    for (HWND h = FindWindowW(kClass, kTitle); h; h = FindWindowExW(nullptr, h, kClass, kTitle)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        owners.push_back(pid);
        ASSERT_LE(owners.size(), 2u);
    }
    std::sort(owners.begin(), owners.end());
    std::vector<DWORD> expected{DWORD(a.Pid()), DWORD(b.Pid())};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(owners, expected);
    int windows = 0;
    for (HWND h = FindWindowW(kClass, nullptr); h && windows < 10; h = FindWindowExW(nullptr, h, kClass, nullptr))
        ++windows;
    EXPECT_EQ(windows, 4);
}

// Makes its window only when the parent says so, so that the parent can act before the process lists itself.
QV_CHILD_MAIN(LateProbeChild) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvLateProbe";
    if (!RegisterClassExW(&wc)) return 2;
    if (testkit::ChildReceive() != "make") return 3;
    if (!CreateWindowExW(0, u"QvLateProbe", kTitle, WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr, nullptr,
                         nullptr))
        return 4;
    testkit::ChildSend("ready");
    testkit::ChildReceive();
    return 0;
}

TEST(CrossProcessFind, AProcessIsFoundThoughAReaderHeldItsLockFileWhileItListedItself) {
    testkit::ChildProcess child("LateProbeChild");
    const std::string dir = w32c::RunFolder() + "/windows";
    mkdir(dir.c_str(), 0700);
    // What a reader of the folder does that comes upon the file as it appears: it holds the file's lock.
    const std::string lock = dir + "/" + std::to_string(child.Pid()) + ".lock";
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &fl), 0);
    child.Send("make");
    const std::string said = child.Expect();
    close(fd);
    ASSERT_EQ(said, "ready");
    HWND found = FindWindowW(u"QvLateProbe", kTitle);
    ASSERT_NE(found, nullptr);
    DWORD owner = 0;
    GetWindowThreadProcessId(found, &owner);
    EXPECT_EQ(owner, DWORD(child.Pid()));
    child.Send("end");
    EXPECT_EQ(child.Wait(), 0);
}

} // namespace

namespace {

// Looks for a window of the named class and title among the other processes of its data root.
QV_CHILD_MAIN(FinderChild) {
    std::u16string cls(args.at(0).begin(), args.at(0).end()), title(args.at(1).begin(), args.at(1).end());
    testkit::ChildSend(FindWindowW(cls.c_str(), title.c_str()) ? "found" : "missing");
    return 0;
}

// A process whose data root changes while it runs (each test of a long test program has its own) is
// listed where its windows are made now, and no longer where it was listed before.
TEST(CrossProcessFind, AWindowMadeAfterTheDataRootChangedIsFoundInTheNewRoot) {
    const WCHAR cls[] = u"QvRootProbe";
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = cls;
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND before = CreateWindowExW(0, cls, u"Before", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(before, nullptr);
    const std::string oldEntry = w32c::RunFolder() + "/windows/" + std::to_string(getpid()) + ".lock";
    ASSERT_EQ(access(oldEntry.c_str(), F_OK), 0);
    HWND after = nullptr;
    {
        testkit::TempPrefix other;
        after = CreateWindowExW(0, cls, u"After", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(after, nullptr);
        testkit::ChildProcess finder("FinderChild", {"QvRootProbe", "After"});
        EXPECT_EQ(finder.Expect(), "found");
        EXPECT_EQ(finder.Wait(), 0);
        EXPECT_NE(access(oldEntry.c_str(), F_OK), 0) << "still listed in the earlier data root";
    }
    DestroyWindow(after);
    DestroyWindow(before);
    UnregisterClassW(cls, nullptr);
}

// A data root too long for a socket's address beside it lists its programs all the same: each is found,
// answers a call and takes a post, and the peer is checked as for any root.
TEST(CrossProcessFind, AProgramOfADataRootTooLongForASocketsAddressIsListed) {
    constexpr size_t kLongRoot = 200;
    testkit::TempPrefix root(kLongRoot);
    ASSERT_EQ(root.Path().size(), kLongRoot);
    testkit::ChildProcess probe("RemoteProbeChild");
    ASSERT_EQ(probe.Expect(), "ready");
    sockaddr_un addr{};
    ASSERT_GE(w32c::ProcessSocketPath(DWORD(probe.Pid())).size(), sizeof addr.sun_path) << "the case is not tried";
    const HWND found = FindWindowW(kClass, kTitle);
    ASSERT_NE(found, nullptr) << "the program is unlisted";
    DWORD pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(found, &pid), 0u);
    EXPECT_EQ(pid, DWORD(probe.Pid()));
    DWORD_PTR answer = 0;
    ASSERT_EQ(SendText(found, "long root", 4, answer), 1);
    EXPECT_EQ(answer, DWORD_PTR(1000 + 9));
    EXPECT_EQ(probe.Expect(), "copydata 4 long root anon main");
    testkit::ChildProcess sender("RemoteSenderChild");
    EXPECT_EQ(sender.Expect(), "answered") << "a second program of the root reaches it too";
    EXPECT_EQ(probe.Expect(), "copydata 3 through anon main");
    EXPECT_EQ(sender.Wait(), 0);
    ASSERT_NE(PostMessageW(found, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(probe.Expect(), "close main");
    EXPECT_EQ(probe.Expect(), "quit");
    EXPECT_EQ(probe.Wait(), 0);
}

} // namespace

namespace {

constexpr int kServingRounds = 12;

// Opens count connections to a socket path; those the listener refuses are closed by it at once.
std::vector<int> OpenConnections(const std::string& path, int count) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            continue;
        }
        fds.push_back(fd);
    }
    return fds;
}

// Closes connections out of their opening order, some after a few stray bytes, some after half a close.
void CloseOddly(std::vector<int> fds, unsigned seed) {
    for (size_t i = fds.size(); i > 1; --i) std::swap(fds[i - 1], fds[(seed = seed * 1103515245u + 12345u) % i]);
    for (size_t i = 0; i < fds.size(); ++i) {
        if (i % 3 == 1) send(fds[i], "\x01\x02\x03", 3, MSG_NOSIGNAL);
        if (i % 3 == 2) shutdown(fds[i], SHUT_WR);
        close(fds[i]);
    }
}

// Holds a window, lets the parent and its own threads open and drop connections, then says whether every
// serving thread ended and every place came back, the window's thread asking.
QV_CHILD_MAIN(ServingThreadsChild) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvServeProbe";
    if (!RegisterClassExW(&wc)) return 2;
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, u"Serve Probe", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr,
                                nullptr, nullptr, nullptr);
    if (!hwnd) return 3;
    const std::string path = w32c::ProcessSocketPath(DWORD(getpid()));
    testkit::ChildSend("ready " + path);
    // Every connection made, the parent's and this program's, so that the waits below begin only once the
    // listener has taken each one from its backlog.
    std::atomic<uint64_t> made{0};
    for (int round = 0; round < kServingRounds; ++round) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&path, &made, t, round] {
                std::vector<int> fds = OpenConnections(path, 5);
                made += fds.size();
                CloseOddly(std::move(fds), unsigned(t * 7 + round));
            });
        for (std::thread& t : threads) t.join();
        const std::string closed = testkit::ChildReceive();
        if (closed.rfind("closed ", 0) != 0) return 4;
        made += std::stoull(closed.substr(7));
        for (int i = 0; i < 2000 && w32c::AcceptedRemoteConnectionsForTests() < made; ++i) usleep(5000);
        if (w32c::AcceptedRemoteConnectionsForTests() < made) return 6;
        bool ended = false;
        for (int i = 0; i < 2000 && !(ended = w32c::ServingThreadsEndedForTests(5)); ++i) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        }
        // Once every thread has ended, no connection may still hold its place.
        const int open = w32c::OpenRemoteConnectionsForTests();
        testkit::ChildSend(std::string(ended ? "ended " : "serving ") + std::to_string(open));
    }
    // Ends while connections are served.
    const std::string exit = testkit::ChildReceive();
    if (exit.rfind("exit ", 0) != 0) return 5;
    const int held = std::stoi(exit.substr(5));
    for (int i = 0; i < 2000 && w32c::OpenRemoteConnectionsForTests() < held; ++i) usleep(5000);
    testkit::ChildSend("serving " + std::to_string(w32c::OpenRemoteConnectionsForTests()));
    DestroyWindow(hwnd);
    return 0;
}

} // namespace

// Many connections at once, past the caps, from several programs and threads, dropped in odd orders: every
// serving thread is joined and every place given back.
TEST(CrossProcessServing, EveryServingThreadEndsAfterManyConnectionsCloseInOddOrders) {
    testkit::ChildProcess child{"ServingThreadsChild"};
    const std::string ready = child.Expect();
    ASSERT_EQ(ready.rfind("ready ", 0), 0u);
    const std::string path = ready.substr(6);
    for (int round = 0; round < kServingRounds; ++round) {
        std::vector<std::thread> threads;
        std::atomic<size_t> made{0};
        for (int t = 0; t < 5; ++t)
            threads.emplace_back([&path, &made, t, round] {
                std::vector<int> fds = OpenConnections(path, 6);
                made += fds.size();
                CloseOddly(std::move(fds), unsigned(t * 13 + round + 1));
            });
        for (std::thread& t : threads) t.join();
        child.Send("closed " + std::to_string(made.load()));
        EXPECT_EQ(child.Expect(), "ended 0") << "round " << round;
    }
    const std::vector<int> held = OpenConnections(path, 3);
    child.Send("exit " + std::to_string(held.size()));
    EXPECT_EQ(child.Expect(), "serving " + std::to_string(held.size()));
    EXPECT_EQ(child.Wait(), 0);
    for (const int fd : held) close(fd);
}

namespace {

const WCHAR kMemberClass[] = u"QvRemoteMember";
const WCHAR kBystanderClass[] = u"QvRemoteBystander";
constexpr UINT kMemberQuit = WM_APP + 2;
// How long a call of the test waits for a member that does not answer.
constexpr uint32_t kMemberCallLimitMs = 1000;
testkit::MemberBusySwitch g_memberBusy;

LRESULT CALLBACK MemberProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COPYDATA:
        testkit::ChildSend("copydata " + std::to_string(reinterpret_cast<const COPYDATASTRUCT*>(lParam)->dwData));
        return 1;
    case w32c::kOpenArgumentMessage:
    case w32c::kHandOverFileMessage:
        testkit::ChildSend("private " + std::to_string(msg) + " " + std::to_string(lParam));
        return 0;
    case testkit::MemberBusySwitch::kBlockMessage: g_memberBusy.Hold(); return 0;
    case kMemberQuit: DestroyWindow(hwnd); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A program of the family in the states of the member table: reports what reaches its window of the class;
// "block" holds its window's thread until "unblock".
int RunMember(const WCHAR* className) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = MemberProc;
    wc.lpszClassName = className;
    if (!RegisterClassExW(&wc)) return 2;
    HWND hwnd = CreateWindowExW(0, className, u"Member", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
    if (!hwnd) return 3;
    testkit::ChildSend("ready");
    std::thread reader([hwnd] {
        for (;;) {
            const std::string line = testkit::ChildReceive();
            if (g_memberBusy.Take(hwnd, line)) continue;
            if (line == "handle") {
                testkit::ChildSend(std::to_string(reinterpret_cast<uintptr_t>(hwnd)));
                continue;
            }
            if (line.empty()) {
                PostMessageW(hwnd, kMemberQuit, 0, 0);
                return;
            }
        }
    });
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    reader.join();
    return 0;
}

QV_CHILD_MAIN(RemoteMemberChild) { return RunMember(kMemberClass); }
// Another program of the family, of a class no call of the tests asks for.
QV_CHILD_MAIN(RemoteBystanderChild) { return RunMember(kBystanderClass); }

// One call to another program's window, and the line the member reports once it handled it.
struct SMemberCall {
    const char* name;
    BOOL (*call)(HWND hwnd, LPARAM n);
    std::string (*handled)(LPARAM n);
};

const SMemberCall kMemberCalls[] = {
    {"post", [](HWND h, LPARAM n) { return PostMessageW(h, w32c::kOpenArgumentMessage, 0, n); },
     [](LPARAM n) { return "private 32771 " + std::to_string(n); }},
    {"notification", [](HWND h, LPARAM n) { return SendNotifyMessageW(h, w32c::kHandOverFileMessage, 0, n); },
     [](LPARAM n) { return "private 32779 " + std::to_string(n); }},
    {"copy-data",
     [](HWND h, LPARAM n) {
         COPYDATASTRUCT cds{ULONG_PTR(n), 0, nullptr};
         DWORD_PTR answer = 0;
         return BOOL(SendMessageTimeoutW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL,
                                         kMemberCallLimitMs, &answer) != 0);
     },
     [](LPARAM n) { return "copydata " + std::to_string(n); }},
};

} // namespace

// Lookups, posts, notifications and sends to a program in each state of the member table: one that is still
// there is never taken for gone (not found, or not taken, answers ERROR_TIMEOUT), and what it took reaches
// it once it runs again; only one that is gone answers that it has no window.
TEST(CrossProcessMemberStates, AProgramThatIsThereIsNeverTakenForGone) {
    for (const auto& row : testkit::kMemberStates) {
        if (row.familyOnly) continue;  // no registry nor event queue at this level
        testkit::ChildProcess member("RemoteMemberChild");
        ASSERT_EQ(member.Expect(), "ready") << row.name;
        const HWND window = FindWindowW(kMemberClass, nullptr);
        ASSERT_NE(window, nullptr) << row.name;
        std::vector<std::string> taken;
        LPARAM n = 0;
        {
            testkit::MemberStateHold state(row, member);
            SetLastError(0xdeadbeef);
            HWND found = nullptr;
            {
                w32c::ScopedRemoteDeadline limit(kMemberCallLimitMs);
                found = FindWindowW(kMemberClass, nullptr);
            }
            const DWORD lookupError = GetLastError();
            if (!row.comesBack) {
                EXPECT_EQ(found, nullptr) << row.name;
            }
            if (found) {
                EXPECT_EQ(found, window) << row.name;
            } else {
                EXPECT_EQ(lookupError, DWORD(row.comesBack ? ERROR_TIMEOUT : ERROR_FILE_NOT_FOUND)) << row.name;
            }
            for (const auto& c : kMemberCalls) {
                ++n;
                SetLastError(0xdeadbeef);
                BOOL ok = FALSE;
                {
                    w32c::ScopedRemoteDeadline limit(kMemberCallLimitMs);
                    ok = c.call(window, n);
                }
                const DWORD error = GetLastError();
                if (ok) {
                    taken.push_back(c.handled(n));
                } else {
                    EXPECT_EQ(error, DWORD(row.comesBack ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE))
                        << row.name << ", " << c.name;
                }
                if (!row.comesBack) {
                    EXPECT_FALSE(ok) << row.name << ", " << c.name;
                }
            }
        }
        if (!row.comesBack) continue;
        // Once it runs again it takes a new message, and has handled every one it took before.
        ASSERT_TRUE(PostMessageW(window, w32c::kOpenArgumentMessage, 0, ++n)) << row.name;
        const std::string last = kMemberCalls[0].handled(n);
        std::vector<std::string> handled;
        for (std::string line; (line = member.Expect()) != last;) handled.push_back(line);
        for (const std::string& line : taken)
            EXPECT_NE(std::find(handled.begin(), handled.end(), line), handled.end()) << row.name << ", " << line;
        member.Send("");
        EXPECT_EQ(member.Wait(), 0) << row.name;
    }
}

// A program of the family asked before the member (its id is lower) that does not answer leaves the look-up
// time for the send: under every row of the table on that bystander, one limit finds the member's window
// and has its text heard.
TEST(CrossProcessMemberStates, AProgramThatDoesNotAnswerLeavesTheMemberAfterItFoundAndHeard) {
    constexpr uint32_t kLimitMs = 2000;
    for (const auto& row : testkit::kMemberStates) {
        if (row.familyOnly) continue;  // no registry nor event queue at this level
        testkit::ChildProcess bystander("RemoteBystanderChild");
        ASSERT_EQ(bystander.Expect(), "ready") << row.name;
        testkit::ChildProcess member("RemoteMemberChild");
        ASSERT_EQ(member.Expect(), "ready") << row.name;
        // Ids are handed out rising; one that wrapped round leaves this row to the next run.
        if (bystander.Pid() > member.Pid()) continue;
        const HWND window = FindWindowW(kMemberClass, nullptr);
        ASSERT_NE(window, nullptr) << row.name;
        {
            testkit::MemberStateHold state(row, bystander);
            w32c::ScopedRemoteDeadline limit(kLimitMs);
            EXPECT_EQ(FindWindowW(kMemberClass, nullptr), window) << row.name;
            EXPECT_GT(limit.RemainingMs(), 0u) << row.name << ": the look-up took the whole limit";
            COPYDATASTRUCT cds{};
            cds.dwData = 7;
            DWORD_PTR answer = 0;
            EXPECT_NE(SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL,
                                          limit.RemainingMs(), &answer), 0) << row.name;
        }
        EXPECT_EQ(member.Expect(), "copydata 7") << row.name;
        for (testkit::ChildProcess* p : {&member, &bystander}) {
            if (p == &bystander && !row.comesBack) continue;
            p->Send("");
            EXPECT_EQ(p->Wait(), 0) << row.name;
        }
    }
}

// A program whose listener has no place for one more connection of the caller drops it unread: it did not
// answer, and is not gone.
TEST(CrossProcessMemberStates, AConnectionDroppedUnreadByALiveProgramIsNoMissingWindow) {
    testkit::ChildProcess member("RemoteMemberChild");
    ASSERT_EQ(member.Expect(), "ready");
    member.Send("handle");
    // Named without a lookup, so that no connection of ours is kept before the listener's places are full.
    const HWND window = reinterpret_cast<HWND>((uint64_t(member.Pid()) << 32) | std::stoull(member.Expect()));
    const std::vector<int> held = OpenConnections(w32c::ProcessSocketPath(DWORD(member.Pid())), 16);
    for (const auto& c : kMemberCalls) {
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(c.call(window, 1)) << c.name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT)) << c.name;
    }
    for (const int fd : held) close(fd);
    // Its serving threads give the places back as they see the connections end.
    BOOL posted = FALSE;
    for (int i = 0; i < 1000 && !(posted = PostMessageW(window, w32c::kOpenArgumentMessage, 0, 2)); ++i) usleep(10000);
    ASSERT_TRUE(posted);
    EXPECT_EQ(member.Expect(), kMemberCalls[0].handled(2));
    member.Send("");
    EXPECT_EQ(member.Wait(), 0);
}

// A handle kept of a program that ended names no window of a program of ours that took its process id
// later: what was meant for the first (a close, a handed-over file) never reaches the second.
TEST(CrossProcessMemberStates, AHandleOfAnEndedProgramNamesNoWindowOfOneThatTookItsId) {
    testkit::ChildProcess ended("RemoteMemberChild");
    ASSERT_EQ(ended.Expect(), "ready");
    ended.Send("handle");
    const uint64_t local = std::stoull(ended.Expect());
    ended.Send("");
    ASSERT_EQ(ended.Wait(), 0);
    testkit::ChildProcess later("RemoteMemberChild");
    ASSERT_EQ(later.Expect(), "ready");
    later.Send("handle");
    const HWND own = reinterpret_cast<HWND>((uint64_t(later.Pid()) << 32) | std::stoull(later.Expect()));
    // The ended program's handle, as it reads once its id is the later program's.
    const HWND kept = reinterpret_cast<HWND>((uint64_t(later.Pid()) << 32) | local);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(PostMessageW(kept, w32c::kOpenArgumentMessage, 0, 1));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    // Posts from one sender arrive in order: the later program's next line is the message for its own window.
    ASSERT_TRUE(PostMessageW(own, w32c::kOpenArgumentMessage, 0, 2));
    EXPECT_EQ(later.Expect(), kMemberCalls[0].handled(2));
    later.Send("");
    EXPECT_EQ(later.Wait(), 0);
}
