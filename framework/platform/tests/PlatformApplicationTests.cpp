#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/ArgumentHandOverWin.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/SPlatformNotification.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/platform/tests/ProcessTestKit.h"
#include "win32compat/kernel/Atoms.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/NamedObjects.h"
#include "testkit/ChildProcess.h"
#include "testkit/MemberStates.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/user/RemoteWindows.h"
#include "win32compat/Windows.h"

namespace {

using namespace Zantor;
using namespace Zantor::Legacy;

const ZTString kAppId(u"{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}");

using pt::Utf8;

// What the callbacks saw, in order.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}
SStartArguments g_start;

void OnStart(SPlatformApplication*, SStartArguments* a) {
    g_start = *a;
    Log().push_back("start");
    PostQuitMessage(7);
}
void OnOpen(SPlatformApplication*, SPlatformNotification* n) {
    ZTString path;
    int32_t count = 0;
    if (GetOpenPath(n, path)) {
        Log().push_back("open " + Utf8(path));
    } else if (GetOpenArgumentCount(n, count)) {
        std::string line = "list";
        for (int32_t i = 0; i < count; ++i) {
            ZTString a;
            ASSERT_TRUE(GetOpenArgument(n, i, a));
            line += " [" + Utf8(a) + "]";
        }
        EXPECT_FALSE(GetOpenArgument(n, count, path));
        Log().push_back(line);
    }
}

SPlatformApplicationCallbacks Callbacks() {
    SPlatformApplicationCallbacks c{};
    c.exit = [] { Log().push_back("exit"); };
    c.startFramework = [](SPlatformApplication* r) {
        Log().push_back(std::string("framework") + (r->callbacks.deleteApplication ? " with delete" : ""));
        return 1;
    };
    c.deleteApplication = [](SPlatformApplication*) { Log().push_back("delete"); };
    c.start = OnStart;
    c.openArguments = OnOpen;
    return c;
}

// "block" holds a child's UI thread until "unblock" comes; "fill queue" fills its queue until "drain queue".
testkit::MemberBusySwitch g_busy;
// No registry at this level: a state that holds it is not asked for here.
testkit::MemberFamilySwitch g_familyStates([] { return false; }, [] {});

LRESULT CALLBACK RemoteReceiverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == testkit::MemberBusySwitch::kBlockMessage) {
        g_busy.Hold();
        return 0;
    }
    if (msg == testkit::MemberFamilySwitch::kFillMessage) {
        g_familyStates.Fill(hwnd);
        return 0;
    }
    if (msg != WM_ZTHANDOVERFILE) return DefWindowProcW(hwnd, msg, wParam, lParam);
    WCHAR name[64] = {};
    const UINT length = GlobalGetAtomNameW(ATOM(wParam), name, 64);
    const auto list = length ? TakeHandOverFile(ZTString(name, int32_t(length))) : std::nullopt;
    testkit::ChildSend(list ? "file of " + std::to_string(list->size()) : std::string("nothing"));
    if (wParam) GlobalDeleteAtom(ATOM(wParam));
    return 0;
}

// Says the window is ready and serves it until the child's input ends.
void ServeUntilInputEnds(HWND main) {
    testkit::ChildSend("ready");
    std::thread reader([main] {
        for (std::string line = testkit::ChildReceive(); g_busy.Take(main, line) || g_familyStates.Take(main, line);
             line = testkit::ChildReceive()) {
        }
        PostMessageW(main, WM_QUIT, 0, 0);
    });
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    reader.join();
}

// A main window of the class, shown when asked, that takes hand-over files and reports each, until the
// input ends.
int ServeWindowOfClass(const char16_t* className, bool show = false) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = RemoteReceiverProc;
    wc.lpszClassName = className;
    if (!RegisterClassW(&wc)) return 4;
    HWND main = CreateWindowExW(0, className, u"Receiver", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
    if (!main) return 5;
    if (show) ShowWindow(main, SW_SHOWNORMAL);
    ServeUntilInputEnds(main);
    return 0;
}

// Another program's main window that takes hand-over files and reports each, until its input ends.
QV_CHILD_MAIN(HandOverReceiver) { return ServeWindowOfClass(u"QvHandOverRemote"); }

// A running instance of the program named by the id kInstanceId: holds the name and shows a main window of
// that class, which takes hand-over files and reports each, until its input ends.
const char16_t kInstanceId[] = u"{61111111-2222-4333-8444-555555555555}";
QV_CHILD_MAIN(InstanceHoldingItsName) {
    HANDLE name = CreateMutexW(nullptr, FALSE, kInstanceId);
    if (!name || GetLastError() == ERROR_ALREADY_EXISTS) return 3;
    const int served = ServeWindowOfClass(kInstanceId, true);
    CloseHandle(name);
    return served;
}

// Another program's window beside the running instance, of another class.
QV_CHILD_MAIN(HandOverBystander) { return ServeWindowOfClass(u"QvHandOverBystander"); }

class PlatformApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log().clear();
        g_start = SStartArguments{};
        w32c::clock::EnableTestClock();
    }
    void TearDown() override {
        if (handOverClass_) UnregisterClassW(kHandOverClass, nullptr);
        SetCommandArgumentsForTesting(nullptr);
        if (SPlatformApplication* r = GetPlatformApplication()) DestroyPlatformApplication(r);
        SetMainWindowHandle(nullptr);
        w32c::clock::DisableTestClock();
    }
    void Arguments(std::vector<ZTString> args) { SetCommandArgumentsForTesting(&args); }
    // A main window that takes hand-over messages, and the application it hands them to.
    HWND HandOverMainWindow();
    // How many files the hand-over folder holds.
    int HandOverEntries() {
        ZTString folder;
        GetHandOverFolder(folder);
        int n = 0;
        if (PathExists(folder)) {
            ZTFilePathEnumerator e(folder);
            for (ZTString p; e.Next(p);) ++n;
        }
        return n;
    }
    // A file under drive C:, as a Windows path.
    ZTString MakeFile(const char* name, const std::string& content = "x") {
        ZTString folder;
        GetSpecialFolderPath(folder, kSpecialFolderDocuments);
        ZTString path = folder;
        AppendPath(path, ZTString(name));
        std::ofstream(w32c::ToUnixPath(path.GetView(), true)) << content;
        return path;
    }

    static constexpr const char16_t* kHandOverClass = u"QvHandOverTarget";
    bool handOverClass_ = false;
};

TEST_F(PlatformApplicationTest, CreationStartAndDestructionCallTheSlotsInOrder) {
    Arguments({ZTString("x"), ZTString("y")});
    SPlatformApplication* r = CreatePlatformApplication(Callbacks(), kAppId, 0, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(GetPlatformApplication(), r);
    // A process has one application.
    EXPECT_EQ(CreatePlatformApplication(Callbacks(), kAppId, 0, nullptr), nullptr);
    ZTString id;
    ASSERT_TRUE(GetApplicationIdText(r, id));
    EXPECT_TRUE(ZTString::IsEqual(id, kAppId));
    EXPECT_FALSE(GetApplicationIdText(nullptr, id));

    EXPECT_EQ(StartPlatformApplication(r), 1);
    EXPECT_EQ(GetExitCode(), 7);
    EXPECT_EQ(GetPlatformApplication(), nullptr);
    // Slot 2 is empty while slot 1 runs; the arguments arrive last first.
    EXPECT_EQ(Log(), (std::vector<std::string>{"framework", "start", "delete", "exit"}));
    ASSERT_EQ(g_start.arguments.size(), 2u);
    EXPECT_EQ(Utf8(*g_start.arguments[0]), "y");
    EXPECT_EQ(Utf8(*g_start.arguments[1]), "x");
    EXPECT_EQ(g_start.restartMode, 1);
    EXPECT_EQ(StartPlatformApplication(nullptr), 2);
}

TEST_F(PlatformApplicationTest, RefusedCreationsLeaveNoRecord) {
    struct Case {
        const char16_t* id;
        int framework;
    } cases[] = {
        {u"not a guid", 1},
        {u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", 1},
        {u"{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4g}", 1},
        {u"{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}", 0},
    };
    for (const Case& c : cases) {
        Log().clear();
        SPlatformApplicationCallbacks cb = Callbacks();
        if (!c.framework) cb.startFramework = [](SPlatformApplication*) { return 0; };
        EXPECT_EQ(CreatePlatformApplication(cb, ZTString(std::u16string_view(c.id)), kSingleInstance, nullptr), nullptr);
        EXPECT_EQ(GetPlatformApplication(), nullptr);
        // Neither the application nor the exit hook run: the caller does that itself.
        EXPECT_EQ(Log(), std::vector<std::string>{}) << Utf8(ZTString(std::u16string_view(c.id)));
        // The mutex went with the refused record.
        EXPECT_FALSE(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, c.id));
    }
}

TEST_F(PlatformApplicationTest, RestartMarkerGivesTheModeAndNoArguments) {
    struct Case {
        std::vector<ZTString> args;
        int mode;
        size_t count;
    } cases[] = {
        {{ZTString(kRestartMarker)}, 1, 0},
        {{ZTString(kRestartMarker), ZTString(kRestartModeNoActivation)}, 2, 0},
        {{ZTString(kRestartMarker), ZTString(kRestartModeSilent), ZTString("z")}, 3, 0},
        {{ZTString(kRestartMarker), ZTString("other")}, 1, 0},
        {{ZTString("word"), ZTString(kRestartMarker)}, 1, 2},
    };
    for (const Case& c : cases) {
        Arguments(c.args);
        SPlatformApplication* r = CreatePlatformApplication(Callbacks(), kAppId, 0, nullptr);
        ASSERT_NE(r, nullptr);
        StartPlatformApplication(r);
        EXPECT_EQ(g_start.restartMode, c.mode);
        EXPECT_EQ(g_start.arguments.size(), c.count);
        EXPECT_EQ(IsRestartWithoutActivation(c.args), c.mode == 2);
    }
}

TEST_F(PlatformApplicationTest, ArgumentsNamingFilesArriveInTheirLongForm) {
    const ZTString file = MakeFile("Long Named File.txt");
    ZTString lower(file);
    char16_t* u = lower.GetWritableBuffer();
    for (int32_t i = 0; i < lower.GetLength(); ++i)
        if (u[i] >= u'A' && u[i] <= u'Z') u[i] = char16_t(u[i] + 32);
    Arguments({lower, ZTString("C:\\gone\\nothing.txt")});
    SPlatformApplication* r = CreatePlatformApplication(Callbacks(), kAppId, 0, nullptr);
    ASSERT_NE(r, nullptr);
    StartPlatformApplication(r);
    ASSERT_EQ(g_start.arguments.size(), 2u);
    EXPECT_EQ(Utf8(*g_start.arguments[0]), "C:\\gone\\nothing.txt");
    EXPECT_TRUE(ZTString::IsEqual(*g_start.arguments[1], file, kStringFoldCase));
    EXPECT_NE(Utf8(*g_start.arguments[1]).find("Long Named File.txt"), std::string::npos);
}

TEST_F(PlatformApplicationTest, ModifierKeysHeldAtStart) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvStartKeys";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND h = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(h, nullptr);
    SetForegroundWindow(h);
    SetFocus(h);
    w32c::testinput::KeyDown(VK_LSHIFT);
    w32c::testinput::KeyDown(VK_LCONTROL);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    Arguments({});
    SPlatformApplication* r = CreatePlatformApplication(Callbacks(), kAppId, 0, nullptr);
    ASSERT_NE(r, nullptr);
    StartPlatformApplication(r);
    EXPECT_EQ(g_start.modifiers, 6);
    w32c::testinput::Reset();
    DestroyWindow(h);
    UnregisterClassW(wc.lpszClassName, nullptr);
}

struct HeldName {
    HANDLE held;
    int closeAtSleep;
    std::vector<DWORD> sleeps;
};
HeldName* g_held = nullptr;

TEST_F(PlatformApplicationTest, HeldNameIsRetriedAfterTwoFourAndEightSeconds) {
    const ZTString name(u"{11111111-2222-4333-8444-555555555555}");
    HeldName held{CreateMutexW(nullptr, FALSE, name.GetBuffer()), 0, {}};
    ASSERT_NE(held.held, nullptr);
    g_held = &held;
    auto sleep = [](DWORD ms) {
        g_held->sleeps.push_back(ms);
        if (int(g_held->sleeps.size()) == g_held->closeAtSleep) {
            CloseHandle(g_held->held);
            g_held->held = nullptr;
        }
    };
    // With arguments there is no waiting.
    EXPECT_EQ(AcquireInstanceMutex(name, false, sleep), nullptr);
    EXPECT_TRUE(held.sleeps.empty());
    // Never freed: three tries, then none.
    EXPECT_EQ(AcquireInstanceMutex(name, true, sleep), nullptr);
    EXPECT_EQ(held.sleeps, (std::vector<DWORD>{2000, 4000, 8000}));
    // On the stand-in's clock the same waits take 14 seconds of test time.
    const uint64_t before = w32c::clock::MonotonicMs();
    EXPECT_EQ(AcquireInstanceMutex(name, true), nullptr);
    EXPECT_EQ(w32c::clock::MonotonicMs() - before, 14000u);
    // The first instance ends during the second wait: this start becomes the instance.
    held.sleeps.clear();
    held.closeAtSleep = 2;
    HANDLE mine = AcquireInstanceMutex(name, true, sleep);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(held.sleeps, (std::vector<DWORD>{2000, 4000}));
    EXPECT_EQ(AcquireInstanceMutex(name, false, sleep), nullptr);
    CloseHandle(mine);
    g_held = nullptr;
}

// A start that waits for the instance's window while a live process does not answer the looks for it (that
// process may be the instance, stopped) waits past its limit as long as the name is held, saying so, and
// never drops its arguments; once every process answers, the limit counts again, in time, not in tries.
HANDLE g_nameToFree = nullptr;
int g_handOverSleeps = 0;
TEST_F(PlatformApplicationTest, AStartWaitingForTheWindowWaitsPastItsLimitWhileAProcessDoesNotAnswer) {
    w32c::clock::DisableTestClock();
    const ZTString name(u"{51111111-2222-4333-8444-555555555555}");
    g_nameToFree = CreateMutexW(nullptr, FALSE, name.GetBuffer());
    ASSERT_NE(g_nameToFree, nullptr);
    // A process listed as live (its lock file is locked) whose listener never accepts.
    const std::string socketPath = w32c::ProcessSocketPath(1);
    ASSERT_FALSE(socketPath.empty());
    const std::string lockPath = socketPath.substr(0, socketPath.size() - 5) + ".lock";
    const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lockFd, 0);
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(lockFd, F_OFD_SETLK, &fl), 0);
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(server, 16), 0);
    Arguments({ZTString("word")});
    // Each look outlasts the limit; the name goes at the third step: this start becomes the instance.
    g_handOverSleeps = 0;
    EXPECT_EQ(HandOverToStartedInstance(name, 100, [](DWORD) {
        if (++g_handOverSleeps == 3) {
            CloseHandle(g_nameToFree);
            g_nameToFree = nullptr;
        }
    }), 0);
    EXPECT_EQ(g_handOverSleeps, 3) << "the start gave up while a process did not answer";
    close(server);
    unlink(socketPath.c_str());
    close(lockFd);
    unlink(lockPath.c_str());

    // Every process answers: the limit holds.
    HANDLE held = CreateMutexW(nullptr, FALSE, name.GetBuffer());
    ASSERT_NE(held, nullptr);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(HandOverToStartedInstance(name, 100), 2);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before);
    EXPECT_LT(waited.count(), 100 + 2000);
    CloseHandle(held);
}

// The running instance stopped (a terminal's Ctrl+Z, a debugger) through looks past the start's limit: the
// start's arguments reach it once, when it runs again.
pid_t g_stoppedInstance = 0;
TEST_F(PlatformApplicationTest, ArgumentsForAnInstanceStoppedPastTheLimitReachItOnceItRuns) {
    w32c::clock::DisableTestClock();
    testkit::ChildProcess instance("InstanceHoldingItsName");
    ASSERT_EQ(instance.Expect(), "ready");
    Arguments({ZTString("word"), ZTString("other")});
    ASSERT_TRUE(testkit::StopProcess(instance.Pid()));
    g_stoppedInstance = instance.Pid();
    g_handOverSleeps = 0;
    EXPECT_EQ(HandOverToStartedInstance(ZTString(kInstanceId), 100, [](DWORD) {
        if (++g_handOverSleeps == 3) kill(g_stoppedInstance, SIGCONT);
    }), 1);
    kill(instance.Pid(), SIGCONT);
    EXPECT_EQ(instance.Expect(), "file of 2");
    instance.Send("");
    EXPECT_EQ(instance.Wait(), 0);
}

// Under every row of the member table on another program, its id lower or higher than the running
// instance's, a start's arguments reach the instance once, within the start's limit.
TEST_F(PlatformApplicationTest, ArgumentsReachTheInstanceWhateverAnotherProgramDoes) {
    constexpr DWORD kLimitMs = 10000;
    w32c::clock::DisableTestClock();
    Arguments({ZTString("word"), ZTString("other")});
    for (const auto& row : testkit::kMemberStates)
        for (const bool bystanderLower : {true, false}) {
            if (row.holdsRegistry) continue;  // no registry at this level
            const std::string where = std::string(row.name) + (bystanderLower ? ", id lower" : ", id higher");
            std::unique_ptr<testkit::ChildProcess> bystander, instance;
            if (bystanderLower) bystander = std::make_unique<testkit::ChildProcess>("HandOverBystander");
            instance = std::make_unique<testkit::ChildProcess>("InstanceHoldingItsName");
            if (!bystanderLower) bystander = std::make_unique<testkit::ChildProcess>("HandOverBystander");
            ASSERT_EQ(bystander->Expect(), "ready") << where;
            ASSERT_EQ(instance->Expect(), "ready") << where;
            // Ids are handed out rising; one that wrapped round leaves this row to the next run.
            if ((bystander->Pid() < instance->Pid()) == bystanderLower) {
                testkit::MemberStateHold state(row, *bystander);
                EXPECT_EQ(HandOverToStartedInstance(ZTString(kInstanceId), kLimitMs), 1) << where;
            }
            EXPECT_EQ(instance->Expect(), "file of 2") << where;
            for (testkit::ChildProcess* p : {instance.get(), bystander.get()}) {
                if (p == bystander.get() && !row.comesBack) continue;
                p->Send("");
                EXPECT_EQ(p->Wait(), 0) << where;
            }
        }
}

// The running instance in each state of the member table through the start's looks: the start's arguments
// reach one that is still there once, when it runs again; one that is gone leaves them to this start, which
// becomes the instance.
testkit::MemberStateHold* g_instanceState = nullptr;
TEST_F(PlatformApplicationTest, ArgumentsReachAnInstanceInEveryStateOnceItRuns) {
    w32c::clock::DisableTestClock();
    Arguments({ZTString("word"), ZTString("other")});
    for (const auto& row : testkit::kMemberStates) {
        if (row.holdsRegistry) continue;  // no registry at this level
        testkit::ChildProcess instance("InstanceHoldingItsName");
        ASSERT_EQ(instance.Expect(), "ready") << row.name;
        {
            testkit::MemberStateHold state(row, instance);
            g_instanceState = &state;
            g_handOverSleeps = 0;
            // The state ends at the third step of the wait: past the start's limit.
            EXPECT_EQ(HandOverToStartedInstance(ZTString(kInstanceId), 100, [](DWORD) {
                if (++g_handOverSleeps == 3) g_instanceState->End();
            }), row.comesBack ? 1 : 0) << row.name;
        }
        if (!row.comesBack) continue;
        EXPECT_EQ(instance.Expect(), "file of 2") << row.name;
        instance.Send("");
        EXPECT_EQ(instance.Wait(), 0) << row.name;
    }
}

TEST_F(PlatformApplicationTest, ANameThatCannotBeMadeOrACancelledWaitIsNotWaitedFor) {
    static std::vector<DWORD> sleeps;
    sleeps.clear();
    auto sleep = [](DWORD ms) { sleeps.push_back(ms); };
    const ZTString name(u"{21111111-2222-4333-8444-555555555555}");
    HANDLE other = CreateMutexW(nullptr, FALSE, name.GetBuffer());
    ASSERT_NE(other, nullptr);
    // A cancelled wait (a close asked from outside) ends before its first sleep.
    SetInstanceWaitCancelled(true);
    EXPECT_EQ(AcquireInstanceMutex(name, true, sleep), nullptr);
    EXPECT_TRUE(sleeps.empty());
    SetInstanceWaitCancelled(false);
    CloseHandle(other);
    // No run folder can be made under a plain file: the name cannot be made, and there is nothing to
    // wait for.
    const std::string file = testkit::CurrentPrefix() + "/plain-file";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const std::string prefix = testkit::CurrentPrefix();
    setenv("QUILVANE_PREFIX", file.c_str(), 1);
    HANDLE made = AcquireInstanceMutex(ZTString(u"{31111111-2222-4333-8444-555555555555}"), true, sleep);
    setenv("QUILVANE_PREFIX", prefix.c_str(), 1);
    EXPECT_EQ(made, nullptr);
    EXPECT_TRUE(sleeps.empty()) << "a name that cannot be made was waited for";
}

TEST_F(PlatformApplicationTest, HandOverFileRoundTripKeepsOrderAndIsDeleted) {
    const std::vector<ZTString> args{ZTString("C:\\a b\\c.txt"), ZTString(u"\u6f22\u5b57 \"quoted\""), ZTString(""),
                                     ZTString("-switch")};
    const ZTString name = WriteHandOverFile(args);
    EXPECT_TRUE(IsHandOverFileName(name));
    ZTString folder, path;
    GetHandOverFolder(folder);
    path = folder;
    AppendPath(path, name);
    ASSERT_TRUE(PathExists(path));
    auto list = TakeHandOverFile(name);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), args.size());
    for (size_t i = 0; i < args.size(); ++i) EXPECT_TRUE(ZTString::IsEqual(*(*list)[i], args[i])) << i;
    EXPECT_FALSE(PathExists(path));
    EXPECT_FALSE(TakeHandOverFile(name));
}

TEST_F(PlatformApplicationTest, HandOverNamesOtherThanAUuidAreRefused) {
    for (const char* bad : {"", "../x", "0A1B2C3D4E-5F4A-6B8C-7D9E-0F1A2B3C4D", "0a1b2c3d4e-5f4a-6b8c-7d9e-0f1a2b3c4",
                            "0a1b2c3d4e-5f4a-6b8c-7d9e-0f1a2b3c4dd", "0a1b2c3d4e_5f4a-6b8c-7d9e-0f1a2b3c4d",
                            "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", "..\\..\\..\\..\\..\\..\\..\\etc\\passw",
                            "0a1b2c3d4e-5f4a-6b8c-7d9e-0f1a2b/c4d"})
        EXPECT_FALSE(IsHandOverFileName(ZTString(bad))) << bad;
    EXPECT_TRUE(IsHandOverFileName(ZTString("0a1b2c3d4e-5f4a-6b8c-7d9e-0f1a2b3c4d")));
}

TEST_F(PlatformApplicationTest, HandOverFileThatIsALinkIsNeitherReadNorDeleted) {
    const ZTString name = WriteHandOverFile({ZTString("secret")});
    ZTString folder;
    GetHandOverFolder(folder);
    const std::string unixFolder = w32c::ToUnixPath(folder.GetView(), false);
    const std::string target = unixFolder + "/" + Utf8(name);
    const std::string link = unixFolder + "/0a1b2c3d4e-5f4a-6b8c-7d9e-0f1a2b3c4d";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_FALSE(TakeHandOverFile(ZTString("0a1b2c3d4e-5f4a-6b8c-7d9e-0f1a2b3c4d")));
    EXPECT_EQ(access(target.c_str(), F_OK), 0);
    struct stat st{};
    EXPECT_EQ(lstat(link.c_str(), &st), 0);
    // A folder link in place of the hand-over folder is not followed either.
    const std::string moved = unixFolder + ".real";
    ASSERT_EQ(rename(unixFolder.c_str(), moved.c_str()), 0);
    ASSERT_EQ(symlink(moved.c_str(), unixFolder.c_str()), 0);
    EXPECT_FALSE(TakeHandOverFile(name));
    EXPECT_EQ(access((moved + "/" + Utf8(name)).c_str(), F_OK), 0);
}

TEST_F(PlatformApplicationTest, MalformedHandOverBytesAreRefused) {
    auto bytes = [](std::initializer_list<int> b) { return std::vector<uint8_t>(b.begin(), b.end()); };
    struct Case {
        std::vector<uint8_t> data;
        int count;  // -1: refused
    } cases[] = {
        {bytes({}), -1},
        {bytes({0, 0, 0}), -1},
        {bytes({0, 0, 0, 0}), 0},
        {bytes({0, 0, 0, 1, 0, 0, 0, 2, 'h', 'i'}), 1},
        {bytes({0, 0, 0, 1, 0, 0, 0, 3, 'h', 'i'}), -1},            // record runs past the end
        {bytes({0, 0, 0, 2, 0, 0, 0, 2, 'h', 'i'}), -1},            // fewer records than counted
        {bytes({0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 'h'}), -1},     // length beyond the file
        {bytes({0, 0, 0, 1, 0, 0, 0, 2, 0xFF, 0x41}), -1},          // not UTF-8
        {bytes({0, 0, 0, 1, 0, 0, 0, 5, 0, 0xDE, 0xDE, 0xDE, 0xDE}), -1},  // a zero byte hides what follows
        {bytes({0, 0, 0, 1, 0, 0, 0, 3, 'a', 0, 'b'}), -1},
        {bytes({0, 0, 0, 1, 0, 0, 0, 4, 0xF7, 5, 5, 5}), -1},   // a lead byte without its continuations
        {bytes({0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}), -1},          // more arguments than any command line
        {bytes({0, 0, 0, 1, 0, 0, 0, 1, 'a', 'z', 'z'}), 1},        // bytes after the records are ignored
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto list = ParseHandOverBytes(cases[i].data.data(), cases[i].data.size());
        if (cases[i].count < 0) {
            EXPECT_FALSE(list) << i;
        } else {
            ASSERT_TRUE(list) << i;
            EXPECT_EQ(int(list->size()), cases[i].count) << i;
        }
    }
}

TEST_F(PlatformApplicationTest, ReceivedAtomsReachOnlyTheMainWindowAndAreDeleted) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvHandOverReceiver";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND main = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND other = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetMainWindowHandle(main);
    Arguments({});
    ASSERT_NE(CreatePlatformApplication(Callbacks(), kAppId, 0, nullptr), nullptr);
    Log().clear();
    const ZTString file = MakeFile("opened.txt");

    LRESULT result = 5;
    EXPECT_FALSE(HandleHandOverMessage(main, WM_USER, 0, result));
    EXPECT_EQ(result, 5);
    // Another window only drops the atom.
    ATOM atom = GlobalAddAtomW(file.GetBuffer());
    EXPECT_TRUE(HandleHandOverMessage(other, WM_ZTOPENARGUMENT, atom, result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(GlobalFindAtomW(file.GetBuffer()), 0);
    // Paths that name nothing are dropped; atom 0 is ignored.
    atom = GlobalAddAtomW(u"C:\\no such file");
    EXPECT_TRUE(HandleHandOverMessage(main, WM_ZTOPENARGUMENT, atom, result));
    EXPECT_TRUE(HandleHandOverMessage(main, WM_ZTOPENARGUMENT, 0, result));
    EXPECT_TRUE(HandleHandOverMessage(main, WM_ZTHANDOVERFILE, 0, result));
    EXPECT_TRUE(Log().empty());
    atom = GlobalAddAtomW(file.GetBuffer());
    EXPECT_TRUE(HandleHandOverMessage(main, WM_ZTOPENARGUMENT, atom, result));
    EXPECT_EQ(Log(), std::vector<std::string>{"open " + Utf8(file)});

    // A hand-over file named by its atom.
    Log().clear();
    const ZTString name = WriteHandOverFile({ZTString("one"), ZTString("two")});
    atom = GlobalAddAtomW(name.GetBuffer());
    EXPECT_TRUE(HandleHandOverMessage(main, WM_ZTHANDOVERFILE, atom, result));
    EXPECT_EQ(Log(), std::vector<std::string>{"list [one] [two]"});
    EXPECT_EQ(GlobalFindAtomW(name.GetBuffer()), 0);
    // A name outside the hand-over form is not turned into a path.
    Log().clear();
    atom = GlobalAddAtomW(u"..\\..\\Documents\\opened.txt");
    EXPECT_TRUE(HandleHandOverMessage(main, WM_ZTHANDOVERFILE, atom, result));
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(PathExists(file));

    // An atom of another form (a registered clipboard format, a plain name) is not the sender's to give
    // up: named in either message, it stays.
    const UINT format = RegisterClipboardFormatW(u"QvFamilyFormat");
    ASSERT_GE(format, 0xC000u);
    for (UINT message : {UINT(WM_ZTOPENARGUMENT), UINT(WM_ZTHANDOVERFILE)}) {
        for (HWND target : {main, other}) {
            EXPECT_TRUE(HandleHandOverMessage(target, message, WPARAM(format), result));
            WCHAR kept[32] = {};
            EXPECT_EQ(GetClipboardFormatNameW(format, kept, 32), 14) << message;
        }
    }
    EXPECT_TRUE(Log().empty());

    DestroyWindow(main);
    DestroyWindow(other);
    UnregisterClassW(wc.lpszClassName, nullptr);
}

TEST_F(PlatformApplicationTest, OpenArgumentAccessorsAnswerOnlyForTheirKind) {
    static std::vector<std::string> seen;
    seen.clear();
    SPlatformApplicationCallbacks cb = Callbacks();
    cb.openArguments = [](SPlatformApplication*, SPlatformNotification* n) {
        ZTString s("unchanged");
        int32_t count = -1;
        const bool path = GetOpenPath(n, s);
        const bool counted = GetOpenArgumentCount(n, count);
        const bool first = GetOpenArgument(n, 0, s);
        seen.push_back(std::to_string(path) + std::to_string(counted) + std::to_string(first) + " " + Utf8(s) + " " +
                       std::to_string(count));
    };
    Arguments({});
    SPlatformApplication* r = CreatePlatformApplication(cb, kAppId, 0, nullptr);
    ASSERT_NE(r, nullptr);
    NotifyOpenPath(r, ZTString("C:\\p"));
    NotifyHandOverList(r, std::make_shared<SHandOverList>(SHandOverList{nullptr}));
    NotifyHandOverList(r, std::make_shared<SHandOverList>(SHandOverList{std::make_shared<ZTString>("w")}));
    NotifyOpenPath(nullptr, ZTString("ignored"));
    EXPECT_EQ(seen, (std::vector<std::string>{"100 C:\\p -1", "010 unchanged 1", "011 w 1"}));
    ZTString s;
    int32_t count = 0;
    EXPECT_FALSE(GetOpenPath(nullptr, s));
    EXPECT_FALSE(GetOpenArgumentCount(nullptr, count));
    EXPECT_FALSE(GetOpenArgument(nullptr, 0, s));
}

// The receiving window destroys itself after taking this many hand-over messages (0: never).
int g_destroyAfter = 0;

LRESULT CALLBACK HandOverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT r = 0;
    if (HandleHandOverMessage(hwnd, msg, wParam, r)) {
        if (g_destroyAfter > 0 && --g_destroyAfter == 0) DestroyWindow(hwnd);
        return r;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND PlatformApplicationTest::HandOverMainWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = HandOverProc;
    wc.lpszClassName = kHandOverClass;
    handOverClass_ = RegisterClassExW(&wc) != 0;
    HWND main = CreateWindowExW(0, kHandOverClass, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetMainWindowHandle(main);
    Arguments({});
    EXPECT_NE(CreatePlatformApplication(Callbacks(), kAppId, 0, nullptr), nullptr);
    return main;
}

TEST_F(PlatformApplicationTest, HandOverLeavesNothingBehindWhenNoOneReceivesIt) {
    HWND main = HandOverMainWindow();
    ASSERT_TRUE(handOverClass_ && main);
    const ZTString file = MakeFile("kept.txt");

    // Received by a window of this process: paths as atoms, last first; a word makes it one list.
    Log().clear();
    Arguments({file, file});
    HandOverArguments(main);
    Arguments({file, ZTString("word")});
    HandOverArguments(main);
    // A restart hands nothing over.
    Arguments({ZTString(kRestartMarker), ZTString("word")});
    HandOverArguments(main);
    EXPECT_EQ(Log(), (std::vector<std::string>{"open " + Utf8(file), "open " + Utf8(file),
                                                "list [" + Utf8(file) + "] [word]"}));
    EXPECT_EQ(HandOverEntries(), 0);

    // A window that is gone takes nothing: neither atoms nor the file stay.
    DestroyWindow(main);
    Arguments({file});
    HandOverArguments(main);
    EXPECT_EQ(GlobalFindAtomW(file.GetBuffer()), 0);
    Arguments({file, ZTString("word")});
    HandOverArguments(main);
    EXPECT_EQ(HandOverEntries(), 0);
}

// A hand-over to a program that stopped after it was found (a debugger, or starved) is on its way: its
// file stays for the program, which takes it whole once it runs again.
TEST_F(PlatformApplicationTest, AHandOverToAStoppedProgramStaysForItUntilItRuns) {
    w32c::clock::DisableTestClock();
    testkit::ChildProcess receiver("HandOverReceiver");
    ASSERT_EQ(receiver.Expect(), "ready");
    HWND remote = FindWindowW(u"QvHandOverRemote", nullptr);
    ASSERT_NE(remote, nullptr);
    Arguments({ZTString("word"), ZTString("other")});
    ASSERT_TRUE(testkit::StopProcess(receiver.Pid()));
    SHandOverPlan plan;
    const bool taken = HandOverArguments(remote, &plan);
    kill(receiver.Pid(), SIGCONT);
    EXPECT_TRUE(taken) << "the program reads it when it runs";
    EXPECT_EQ(receiver.Expect(), "file of 2");
    receiver.Send("");
    EXPECT_EQ(receiver.Wait(), 0);
}

// A hand-over the window stopped taking halfway says so, and goes on with the rest only, to the next
// window it is given; a hand-over file not taken is written again for it.
TEST_F(PlatformApplicationTest, AHandOverNotTakenGoesOnWhereItStopped) {
    HWND main = HandOverMainWindow();
    ASSERT_TRUE(handOverClass_ && main);
    auto nextWindow = [] {
        HWND next = CreateWindowExW(0, kHandOverClass, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetMainWindowHandle(next);
        return next;
    };
    const ZTString a = MakeFile("one.txt"), b = MakeFile("two.txt"), c = MakeFile("three.txt");
    Log().clear();
    Arguments({a, b, c});
    SHandOverPlan plan;
    g_destroyAfter = 1;
    EXPECT_FALSE(HandOverArguments(main, &plan));
    g_destroyAfter = 0;
    EXPECT_EQ(Log(), std::vector<std::string>{"open " + Utf8(c)});
    EXPECT_EQ(GlobalFindAtomW(b.GetBuffer()), 0);
    HWND next = nextWindow();
    EXPECT_TRUE(HandOverArguments(next, &plan));
    EXPECT_EQ(Log(), (std::vector<std::string>{"open " + Utf8(c), "open " + Utf8(b), "open " + Utf8(a)}));
    EXPECT_TRUE(HandOverArguments(next, &plan)) << "nothing is left to send";
    EXPECT_EQ(Log().size(), 3u);

    Log().clear();
    Arguments({a, ZTString("word")});
    SHandOverPlan list;
    DestroyWindow(next);
    EXPECT_FALSE(HandOverArguments(next, &list));
    EXPECT_EQ(HandOverEntries(), 0);
    HWND last = nextWindow();
    EXPECT_TRUE(HandOverArguments(last, &list));
    EXPECT_EQ(Log(), std::vector<std::string>{"list [" + Utf8(a) + "] [word]"});
    EXPECT_EQ(HandOverEntries(), 0);
    DestroyWindow(last);
}

// A second start's paths in the forms shells pass them (forward slashes, a name relative to the current
// folder) are opened, and no atom of theirs stays in the shared table.
TEST_F(PlatformApplicationTest, PathsInEveryFormAreOpenedAndLeaveNoAtom) {
    HWND main = HandOverMainWindow();
    ASSERT_TRUE(handOverClass_ && main);
    const ZTString file = MakeFile("launched.txt");
    const std::string host = w32c::ToUnixPath(file.GetView(), false);
    ASSERT_FALSE(host.empty());
    const std::string slashed = "z:" + host;
    ZTString folder;
    GetParentPath(folder, file);
    std::vector<WCHAR> was(4096);
    ASSERT_GT(GetCurrentDirectoryW(DWORD(was.size()), was.data()), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.GetBuffer()));
    struct Back {
        const WCHAR* folder;
        ~Back() { SetCurrentDirectoryW(folder); }
    } back{was.data()};
    // A host path reads as a folder of the current drive: it goes in the list, which names it as given.
    for (const std::string& given : {slashed, std::string("launched.txt")}) {
        SCOPED_TRACE(given);
        Log().clear();
        const ZTString argument(given.c_str());
        Arguments({argument});
        HandOverArguments(main);
        ASSERT_EQ(Log().size(), 1u);
        EXPECT_EQ(Log()[0].rfind("open ", 0), 0u) << Log()[0];
        EXPECT_EQ(GlobalFindAtomW(argument.GetBuffer()), 0) << "the argument's atom stays in the table";
        const ZTString opened(Log()[0].substr(5).c_str());
        EXPECT_EQ(GlobalFindAtomW(opened.GetBuffer()), 0);
    }
    DestroyWindow(main);
}

// A path longer than an atom can hold sends the whole list as a file, read and deleted by the receiver.
TEST_F(PlatformApplicationTest, APathTooLongForAnAtomArrivesWholeThroughTheHandOverFile) {
    HWND main = HandOverMainWindow();
    ASSERT_TRUE(handOverClass_ && main);
    const ZTString file = MakeFile("short.txt");
    ZTString deep;
    GetSpecialFolderPath(deep, kSpecialFolderDocuments);
    for (int i = 0; i < 3; ++i) AppendPath(deep, ZTString(std::string(100, char('a' + i)).c_str()));
    CreateFolderTree(deep);
    ASSERT_GT(deep.GetLength(), 300);
    ASSERT_TRUE(PathExists(deep));
    Log().clear();
    Arguments({file, deep});
    HandOverArguments(main);
    EXPECT_EQ(Log(), std::vector<std::string>{"list [" + Utf8(file) + "] [" + Utf8(deep) + "]"});
    EXPECT_EQ(HandOverEntries(), 0);
    DestroyWindow(main);
}

// A hand-over file that cannot be written or encoded: every argument goes as an atom instead, and only
// existing paths are kept by the receiver.
TEST_F(PlatformApplicationTest, UnwritableHandOverFileFallsBackToAtoms) {
    HWND main = HandOverMainWindow();
    ASSERT_TRUE(handOverClass_ && main);
    const ZTString file = MakeFile("fallback.txt");
    ZTString folder;
    GetHandOverFolder(folder);
    const std::string unixFolder = w32c::ToUnixPath(folder.GetView(), true);

    // A word that has no UTF-8 form (a lone surrogate) fails the file after it was created.
    const char16_t lone[] = {u'w', char16_t(0xD800), u'x', 0};
    Log().clear();
    Arguments({file, ZTString("word"), ZTString(std::u16string_view(lone))});
    HandOverArguments(main);
    EXPECT_EQ(Log(), std::vector<std::string>{"open " + Utf8(file)});
    EXPECT_EQ(HandOverEntries(), 0);

    // The hand-over folder's name is taken by a file: no folder can be made.
    ASSERT_TRUE(PathExists(folder));
    ASSERT_EQ(rmdir(unixFolder.c_str()), 0);
    std::ofstream(unixFolder) << "in the way";
    Log().clear();
    Arguments({ZTString("word"), file});
    HandOverArguments(main);
    EXPECT_EQ(Log(), std::vector<std::string>{"open " + Utf8(file)});
    unlink(unixFolder.c_str());
    DestroyWindow(main);
}

TEST_F(PlatformApplicationTest, DroppedFilesAreReadThroughTheNotification) {
    static std::vector<std::string> seen;
    seen.clear();
    SPlatformApplicationCallbacks cb = Callbacks();
    cb.openArguments = [](SPlatformApplication*, SPlatformNotification* n) {
        int32_t count = 0;
        ZTString path;
        EXPECT_FALSE(GetOpenPath(n, path));
        EXPECT_FALSE(GetOpenArgumentCount(n, count));
        ASSERT_TRUE(GetDroppedFileCount(n, count));
        std::string line = std::to_string(count) + " at " + std::to_string(n->words[4]) + "," + std::to_string(n->words[5]);
        for (int32_t i = 0; i < count; ++i) {
            ASSERT_TRUE(GetDroppedFile(n, i, path));
            line += " [" + Utf8(path) + "]";
        }
        EXPECT_FALSE(GetDroppedFile(n, count, path));
        EXPECT_FALSE(GetDroppedFile(n, -1, path));
        seen.push_back(line);
    };
    Arguments({});
    SPlatformApplication* r = CreatePlatformApplication(cb, kAppId, 0, nullptr);
    ASSERT_NE(r, nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvDropTarget";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND h = CreateWindowExW(WS_EX_ACCEPTFILES, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    const std::u16string longName = u"C:\\" + std::u16string(300, u'n') + u".txt";
    ASSERT_TRUE(w32c::testdrop::DropFiles(h, {u"C:\\a b.txt", longName}, POINT{5, 6}));
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, h, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
    auto drop = reinterpret_cast<HDROP>(m.wParam);
    NotifyDroppedFiles(r, drop, 15, 16);
    DragFinish(drop);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "2 at 15,16 [C:\\a b.txt] [" + Utf8(ZTString(longName)) + "]");
    DestroyWindow(h);
    UnregisterClassW(wc.lpszClassName, nullptr);
}

TEST_F(PlatformApplicationTest, QuitRequestWithoutMainWindowAsksTheApplication) {
    static int answer = 0;
    static std::vector<int> kinds;
    kinds.clear();
    SPlatformApplicationCallbacks cb = Callbacks();
    cb.quit = [](SPlatformApplication*, SPlatformNotification* n) {
        kinds.push_back(n->words[0] * 10 + n->words[1]);
        if (n->words[0] == 2) n->words[1] = answer;
    };
    Arguments({});
    ASSERT_NE(CreatePlatformApplication(cb, kAppId, 0, nullptr), nullptr);
    answer = 0;
    RequestQuit();
    EXPECT_EQ(kinds, std::vector<int>{21});
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    answer = 1;
    kinds.clear();
    RequestQuit();
    EXPECT_EQ(kinds, (std::vector<int>{21, 30}));
    EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

} // namespace
