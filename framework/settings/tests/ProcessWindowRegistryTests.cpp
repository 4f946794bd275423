#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <future>

#include <csignal>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTThread.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/CopyDataWin.h"
#include "framework/platform/MonitorsWin.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTNotificationMarkers.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "testkit/ChildProcess.h"
#include "testkit/SiblingStates.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/LockFiles.h"

using namespace Zantor;

namespace {

const ZTString kFamily("QuilFamily");
constexpr const char* kRegistryLockKey = "9A6F2E14-C83B-47D1-95E0-3B7A4C1D68F2";
// How long the list may stay held before a start makes its lock afresh, and how long each later try waits for it.
constexpr uint64_t kRegisterLimitMs = 60000, kRoundMs = 1000;
constexpr UINT kCommandMessage = WM_APP + 7;
// A notification that has a marker; a member leaves itself its markers under its own name, as the hub does.
constexpr const char* kRefreshText = "RefreshDocumentMessage";
constexpr uint32_t kRefreshBit = 16;
ZTString g_markerPrefix;
// How long a start, or a check of who is alive, may take beside a halted registry writer.
constexpr int kStartLimitMs = 10000;
// How often a listing that a member writes from its own thread is looked for, 10 ms apart.
constexpr int kListedTries = 1000;

std::string Utf8(const ZTString& s) {
    ZTData d;
    StringToUTF8(d, s);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

ZTString RegistryFilePath() {
    ZTString path = GetInterProcessFolder(), user, name("D41C8A26-3F7B-4E95-B0A2-6E18C5F7D903-");
    Legacy::GetUserNameHex(user);
    name.Append(user);
    AppendPath(path, name);
    return path;
}

std::string RegistryBytes() {
    std::string bytes;
    w32c::ReadPlainFile(RegistryFilePath().GetView(), bytes, 1 << 20);
    return bytes;
}

// The hidden side files next to the registry file (".<name>.<pid>.<n>.new").
std::vector<std::string> SideFiles() {
    const std::string file = w32c::ToUnixPath(RegistryFilePath().GetView(), false);
    const std::string folder = file.substr(0, file.rfind('/')), prefix = "." + file.substr(file.rfind('/') + 1) + ".";
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".new") == 0)
            out.push_back(name);
    }
    return out;
}

std::string Entries(const std::string& bytes) {
    std::vector<SRegistryEntry> list;
    SplitRegistryEntries(list, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::string out;
    for (auto& e : list) out += (out.empty() ? "" : ",") + bytes.substr(e.offset, e.length - 1);
    return out;
}

// The child's next line, or why none came within the limit.
std::string LineOrWhy(testkit::ChildProcess& child, int limitMs) {
    try {
        return child.Expect(limitMs);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Whether the registry comes to list exactly these entries within the tries.
bool WaitForEntries(const std::string& entries) {
    for (int tries = 0; tries < kListedTries; ++tries) {
        if (Entries(RegistryBytes()) == entries) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::thread::id g_uiThread;
// "block" holds the UI thread, serving nothing, until "unblock" arrives on the input.
testkit::MemberBusySwitch g_busy;
// The registry's lock held as its writers hold it, for the state of a member halted inside its write.
std::unique_ptr<ZTInterProcessLock> g_heldRegistry;
testkit::MemberFamilySwitch g_familyStates(
    [] {
        g_heldRegistry = std::make_unique<ZTInterProcessLock>(ZTString(kRegistryLockKey));
        return g_heldRegistry->TimedLock(false, ZTTimeSecond(10.0));
    },
    [] {
        g_heldRegistry->Unlock(false);
        g_heldRegistry.reset();
    });

LRESULT CALLBACK MemberProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COPYDATA: return Legacy::HandleCopyDataMessage(hwnd, wParam, lParam);
    case testkit::MemberBusySwitch::kBlockMessage: g_busy.Hold(); return 0;
    case testkit::MemberFamilySwitch::kFillMessage: g_familyStates.Fill(hwnd); return 0;
    case WM_ZTAPPLICATIONEVENT:
        if (std::shared_ptr<ZTEvent> event = TakeEvent(uint32_t(wParam))) return InvokePostedHandler(*event);
        return 0;
    case kCommandMessage: {
        std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lParam));
        if (*line == "send" || *line == "send other") {
            SendToFamilyWindows(ZTString(*line == "send" ? "Hello" : "Other"));
            testkit::ChildSend("sent");
        } else if (*line == "send unheard") {
            // Longer than any name a member listens to: every member answers it 0.
            SendToFamilyWindows(ZTString("NobodyListensToThisTextAtAllEver"));
            SendToFamilyWindows(ZTString("Hello"));
            testkit::ChildSend("sent");
        } else if (*line == "send refresh") {
            SendToFamilyWindows(ZTString(kRefreshText));
            testkit::ChildSend("sent");
        } else if (*line == "markers") {
            testkit::ChildSend("markers " + std::to_string(ConsumeNotificationMarkers(g_markerPrefix)));
        } else if (*line == "alive") {
            testkit::ChildSend(IsAnyFamilyWindowAlive() ? "alive 1" : "alive 0");
        } else if (*line == "ping") {
            testkit::ChildSend(SendCopyData(ZTString(u"QvMemberB"), ZTString(), ZTTimeSecond(10.0)) ? "answered"
                                                                                                   : "unanswered");
        } else if (*line == "quit" || line->empty()) {
            DestroyProcessWindowRegistry();
            PostQuitMessage(0);
        }
        return 0;
    }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The decimal digits of value at `at`; answers how many.
size_t PutNumber(char* at, long value) {
    char digits[24];
    size_t n = 0, k = 0;
    unsigned long rest = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[n++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0) at[k++] = '-';
    while (n != 0) at[k++] = digits[--n];
    return k;
}

// A hang-up that ends a member is said on stderr with its sender, before the member ends by it as it would have:
// a process's kill names its pid (code 0), while the kernel's hang-up of a process group left orphaned with a
// stopped member names none (code 128).
void SayWhoHungUp(int signal, siginfo_t* info, void*) {
    char text[128];
    char* end = stpcpy(text, "RegistryMember: hang-up from pid ");
    end += PutNumber(end, info->si_pid);
    end = stpcpy(end, ", code ");
    end += PutNumber(end, info->si_code);
    *end++ = '\n';
    if (write(2, text, size_t(end - text)) < 0) {
        // Nowhere to say it: the status still tells the hang-up.
    }
    raise(signal);
}

void TellHangUps() {
    struct sigaction inherited{};
    // One ignored by the test program stays ignored.
    if (sigaction(SIGHUP, nullptr, &inherited) != 0 || inherited.sa_handler != SIG_DFL) return;
    struct sigaction say{};
    say.sa_sigaction = SayWhoHungUp;
    say.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&say.sa_mask);
    sigaction(SIGHUP, &say, nullptr);
}

// A family process: registers its main window class (args[0]) and reports every "Hello" and "Other"
// message with the thread it was handled on; commands come on its input.
QV_CHILD_MAIN(RegistryMember) {
    TellHangUps();
    ZTIdentifierRegistry::Create();
    CreateEventPool();
    PrepareInterProcessFolder(kFamily);
    std::u16string cls;
    for (char c : args.at(0)) cls += char16_t(c);
    WNDCLASSW wc{};
    wc.lpfnWndProc = MemberProc;
    wc.lpszClassName = cls.c_str();
    if (!RegisterClassW(&wc)) return 4;
    HWND main = CreateWindowExW(0, cls.c_str(), u"Member", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
    if (!main) return 5;
    Legacy::SetMainWindowHandle(main);
    SetApplicationMessageWindow(main);
    g_uiThread = std::this_thread::get_id();
    // "fsize N": registers with files limited to N bytes; "stop STEP": halts the registry write at STEP
    // and waits there to be killed.
    const std::string mode = args.size() > 2 ? args[1] : std::string();
    struct rlimit oldLimit{};
    // "fsize for good N": the limit stays for the whole run, so that every registration fails.
    if (mode == "fsize" || mode == "fsize for good") {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        struct rlimit limit = oldLimit;
        limit.rlim_cur = rlim_t(std::stoul(args[2]));
        setrlimit(RLIMIT_FSIZE, &limit);
    } else if (mode == "send limit") {
        // "send limit MS": each send waits so long for the list and for each member.
        SetFamilySendLimitForTesting(ZTTimeSecond(std::stod(args[2]) / 1000.0));
    } else if (mode == "pause") {
        // "pause STEP": halts the first registry write at STEP until "go" comes.
        static std::string pauseAt;
        pauseAt = args[2];
        w32c::SetPlainFileWriteHook([](const char* step) {
            if (pauseAt != step) return;
            pauseAt.clear();
            testkit::ChildSend(std::string("at ") + step);
            while (testkit::ChildReceive() != "go") {
            }
        });
    } else if (mode == "stop") {
        static std::string stopAt;
        stopAt = args[2];
        w32c::SetPlainFileWriteHook([](const char* step) {
            if (stopAt != step) return;
            testkit::ChildSend(std::string("at ") + step);
            for (;;) testkit::ChildReceive();
        });
    }
    g_markerPrefix = ZTString(cls);
    CreateProcessWindowRegistry(ZTString(cls));
    if (mode == "fsize") setrlimit(RLIMIT_FSIZE, &oldLimit);
    boost::signals2::connection c1, c2;
    const std::string me = args.at(0);
    for (const char* text : {"Hello", "Other"})
        ConnectFamilyMessage(
            c1,
            [me](const ZTString& t) {
                testkit::ChildSend("got " + Utf8(t) + " " + me +
                                   (std::this_thread::get_id() == g_uiThread ? " ui" : " other"));
            },
            ZTString(text));
    boost::signals2::connection c3;
    ConnectFamilyMessage(
        c3, [](const ZTString& t) { WriteNotificationMarker(t, g_markerPrefix); }, ZTString(kRefreshText));
    testkit::ChildSend("ready");
    std::thread reader([main] {
        for (;;) {
            std::string line = testkit::ChildReceive();
            if (g_busy.Take(main, line) || g_familyStates.Take(main, line)) continue;
            PostMessageW(main, kCommandMessage, 0, reinterpret_cast<LPARAM>(new std::string(line)));
            if (line.empty() || line == "quit") return;
        }
    });
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    reader.join();
    return 0;
}

class ProcessWindowRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ForgetInterProcessFolderForTests();
        PrepareInterProcessFolder(kFamily);
    }
    void TearDown() override { ShutdownInterProcess(); }
};

std::unique_ptr<testkit::ChildProcess> Member(const char* name, std::vector<std::string> mode = {},
                                              const char* first = "ready") {
    mode.insert(mode.begin(), name);
    auto child = std::make_unique<testkit::ChildProcess>("RegistryMember", mode);
    EXPECT_EQ(child->Expect(), first);
    return child;
}

// This process as a member whose main window is driven by hand: deliver hands it a text as the copy-data
// message would, heard counts the "Hello" it hears.
struct InProcessMember {
    explicit InProcessMember(const char16_t* className, bool connectAtOnce = true) : cls(className) {
        ZTIdentifierRegistry::Create();
        CreateEventPool();
        WNDCLASSW wc{};
        wc.lpfnWndProc = MemberProc;
        wc.lpszClassName = cls;
        EXPECT_NE(RegisterClassW(&wc), 0);
        main = CreateWindowExW(0, cls, u"", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(main, nullptr);
        Legacy::SetMainWindowHandle(main);
        SetApplicationMessageWindow(main);
        CreateProcessWindowRegistry(ZTString(cls));
        if (connectAtOnce) connect();
    }
    void connect() { ConnectFamilyMessage(connection, [this](const ZTString&) { ++heard; }, ZTString("Hello")); }
    ~InProcessMember() {
        connection.disconnect();
        DestroyProcessWindowRegistry();
        DestroyWindow(main);
        UnregisterClassW(cls, nullptr);
    }
    LRESULT deliver(const std::string& text) const {
        COPYDATASTRUCT cds{0, DWORD(text.size()), const_cast<char*>(text.data())};
        return Legacy::HandleCopyDataMessage(main, 0, reinterpret_cast<LPARAM>(&cds));
    }
    const char16_t* cls;
    HWND main = nullptr;
    int heard = 0;
    boost::signals2::connection connection;
};

// The stand-in's test clock for the test's time: lock waits move it as they poll.
struct TestClockOn {
    TestClockOn() { w32c::clock::EnableTestClock(); }
    ~TestClockOn() { w32c::clock::DisableTestClock(); }
};

} // namespace

TEST(RegistryEntries, SplitAtEachZeroByte) {
    struct Case {
        std::string bytes;
        std::vector<std::pair<size_t, size_t>> entries;
    } cases[] = {
        {std::string(""), {}},
        {std::string("A\0", 2), {{0, 2}}},
        {std::string("A\0BC\0", 5), {{0, 2}, {2, 3}}},
        {std::string("A\0\0", 3), {{0, 2}, {2, 1}}},     // an empty name
        {std::string("A\0tail", 6), {{0, 2}}},           // bytes after the last zero are no entry
        {std::string("tail", 4), {}},
    };
    for (const auto& c : cases) {
        std::vector<SRegistryEntry> list;
        SplitRegistryEntries(list, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        ASSERT_EQ(list.size(), c.entries.size()) << c.bytes;
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].offset, c.entries[i].first);
            EXPECT_EQ(list[i].length, c.entries[i].second);
        }
    }
    const std::string bytes("AB\0A\0AB\0", 8);
    std::vector<SRegistryEntry> list;
    SplitRegistryEntries(list, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(FindRegistryEntry(list, b, std::string("AB\0", 3)), 0u);  // the first match
    EXPECT_EQ(FindRegistryEntry(list, b, std::string("A\0", 2)), 1u);
    EXPECT_EQ(FindRegistryEntry(list, b, std::string("B\0", 2)), 3u);   // end
}

TEST_F(ProcessWindowRegistryTest, WithoutRegistryOrEndpointTheCallsThrowCode1) {
    for (auto call : std::vector<std::function<void()>>{
             [] { SendToFamilyWindows(ZTString("x")); }, [] { IsAnyFamilyWindowAlive(); },
             [] { SendCopyData(ZTString("x"), ZTString("y"), ZTTimeSecond(0.0)); },
             [] { SetCopyDataHandler(nullptr); }}) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 1);
        }
    }
}

TEST_F(ProcessWindowRegistryTest, DeadEntriesAreDroppedAndMessagesReachTheOthersOnTheirUiThreads) {
    // Left by earlier processes: the own name twice, a name that never answers, trailing bytes.
    ASSERT_TRUE(w32c::WritePlainFile(RegistryFilePath().GetView(), std::string("QvMemberA\0Gone\0QvMemberA\0tail", 29)));
    auto a = Member("QvMemberA");
    EXPECT_EQ(RegistryBytes(), std::string("QvMemberA\0", 10));
    auto b = Member("QvMemberB");
    auto c = Member("QvMemberC");
    EXPECT_EQ(Entries(RegistryBytes()), "QvMemberA,QvMemberB,QvMemberC");
    a->Send("ping");  // answered 1, handled by nobody
    EXPECT_EQ(a->Expect(), "answered");
    b->Kill();
    b->Wait();
    auto d = Member("QvMemberD");
    EXPECT_EQ(Entries(RegistryBytes()), "QvMemberA,QvMemberC,QvMemberD");
    a->Send("send");
    EXPECT_EQ(a->Expect(), "sent");
    EXPECT_EQ(c->Expect(), "got Hello QvMemberC ui");
    EXPECT_EQ(d->Expect(), "got Hello QvMemberD ui");
    a->Send("alive");
    EXPECT_EQ(a->Expect(), "alive 1");
    c->Send("quit");
    EXPECT_EQ(c->Wait(), 0);
    d->Send("quit");
    EXPECT_EQ(d->Wait(), 0);
    EXPECT_EQ(Entries(RegistryBytes()), "QvMemberA");
    a->Send("alive");  // only its own entry
    EXPECT_EQ(a->Expect(), "alive 0");
    a->Send("quit");
    EXPECT_EQ(a->Wait(), 0);
    EXPECT_EQ(RegistryBytes(), "");
}

TEST_F(ProcessWindowRegistryTest, RegistrationAloneRemovesOnlyFreeRegisteredLockFiles) {
    RegisterInterProcessLockName(0, ZTString("ReadDBProcessLock"));
    RegisterInterProcessLockName(1, ZTString("InstallAliasDBProcessLock"));
    ZTInterProcessLock held{ZTString("ReadDBProcessLock")};
    { ZTInterProcessLock touched{ZTString("InstallAliasDBProcessLock")}; }
    ASSERT_TRUE(held.TimedLock(false, ZTTimeSecond(0.0)));
    auto a = Member("QvMemberA");  // nobody else answers
    ZTString heldPath = GetInterProcessFolder(), freePath = GetInterProcessFolder();
    AppendPath(heldPath, GetInterProcessLockName(ZTString("ReadDBProcessLock")));
    AppendPath(freePath, GetInterProcessLockName(ZTString("InstallAliasDBProcessLock")));
    EXPECT_TRUE(PathExists(heldPath));
    EXPECT_FALSE(PathExists(freePath));
    held.Unlock(false);
    a->Send("quit");
    EXPECT_EQ(a->Wait(), 0);
}

// A member whose registration write fails, or dies half-way, costs the others nothing: they stay listed
// and keep receiving the family's messages.
TEST_F(ProcessWindowRegistryTest, AFailedOrInterruptedRegistrationKeepsTheOtherMembers) {
    auto a = Member("QvMemberA");
    auto b = Member("QvMemberB");
    ASSERT_EQ(Entries(RegistryBytes()), "QvMemberA,QvMemberB");
    // Room for the first member and a part of the second one's name; the member tries again once it can
    // write.
    auto c = Member("QvMemberC", {"fsize", "15"});
    EXPECT_TRUE(WaitForEntries("QvMemberA,QvMemberB,QvMemberC")) << Entries(RegistryBytes());
    for (const char* step : {"created", "written", "synced"}) {
        auto d = Member("QvMemberD", {"stop", step}, (std::string("at ") + step).c_str());
        d->Kill();
        d->Wait();
        EXPECT_EQ(Entries(RegistryBytes()), "QvMemberA,QvMemberB,QvMemberC") << step;
    }
    a->Send("send");
    EXPECT_EQ(a->Expect(), "sent");
    EXPECT_EQ(b->Expect(), "got Hello QvMemberB ui");
    c->Send("quit");
    EXPECT_EQ(c->Wait(), 0);
    // A writer that still runs (this test's parent) and a name of another form keep theirs.
    const std::string file = w32c::ToUnixPath(RegistryFilePath().GetView(), false);
    const std::string folder = file.substr(0, file.rfind('/')), hidden = "." + file.substr(file.rfind('/') + 1);
    const std::string live = hidden + "." + std::to_string(getppid()) + ".7.new", other = hidden + ".x.1.new";
    for (const std::string& name : {live, other}) std::ofstream(folder + "/" + name) << "part";
    // Unregistration replaces the list the same way, and sweeps the side files the killed writers left.
    b->Send("quit");
    EXPECT_EQ(b->Wait(), 0);
    EXPECT_EQ(Entries(RegistryBytes()), "QvMemberA");
    std::vector<std::string> left = SideFiles();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{live, other})) << "side files of killed writers are left behind";
    a->Send("quit");
    EXPECT_EQ(a->Wait(), 0);
}

// Each asks the other while the other asks it: both are answered, since a waiting sender handles what
// is sent to its own thread.
TEST_F(ProcessWindowRegistryTest, TwoMembersAskingEachOtherAtOnceBothHearTheOther) {
    auto a = Member("QvMemberA");
    auto b = Member("QvMemberB");
    for (int round = 0; round < 3; ++round) {
        a->Send("alive");
        b->Send("alive");
        EXPECT_EQ(a->Expect(), "alive 1") << round;
        EXPECT_EQ(b->Expect(), "alive 1") << round;
    }
    a->Send("quit");
    EXPECT_EQ(a->Wait(), 0);
    b->Send("quit");
    EXPECT_EQ(b->Wait(), 0);
}

// A member whose UI thread is busy when another starts stays listed and hears the next message.
TEST_F(ProcessWindowRegistryTest, AMemberBusyWhileAnotherRegistersStaysListed) {
    auto a = Member("QvMemberA");
    a->Send("block");
    EXPECT_EQ(a->Expect(), "blocked");
    auto b = Member("QvMemberB");
    EXPECT_EQ(Entries(RegistryBytes()), "QvMemberA,QvMemberB");
    a->Send("unblock");
    b->Send("send");
    EXPECT_EQ(b->Expect(), "sent");
    EXPECT_EQ(a->Expect(), "got Hello QvMemberA ui");
    a->Send("quit");
    EXPECT_EQ(a->Wait(), 0);
    b->Send("quit");
    EXPECT_EQ(b->Wait(), 0);
}

// A member that does not answer while another registers (stopped by a terminal or a debugger, or starved)
// keeps its entry and hears later messages once it runs again; only a member whose process is gone is
// dropped.
TEST_F(ProcessWindowRegistryTest, AStoppedMemberStaysListedWhileAnotherRegisters) {
    auto a = Member("QvMemberA");
    auto b = Member("QvMemberB");
    ASSERT_TRUE(testkit::StopProcess(b->Pid()));
    auto c = Member("QvMemberC");
    kill(b->Pid(), SIGCONT);
    EXPECT_EQ(Entries(RegistryBytes()), "QvMemberA,QvMemberB,QvMemberC");
    c->Send("send");
    EXPECT_EQ(c->Expect(), "sent");
    EXPECT_EQ(b->Expect(), "got Hello QvMemberB ui");
    for (auto* m : {a.get(), b.get(), c.get()}) {
        m->Send("quit");
        EXPECT_EQ(m->Wait(), 0);
    }
}

// A start beside a stopped member (asked first, its id being the lowest) holds the registry only briefly:
// a text sent meanwhile still reads the list and reaches the members, the stopped one once it runs again.
TEST_F(ProcessWindowRegistryTest, ATextSentWhileAStartAsksAStoppedMemberIsHeard) {
    auto a = Member("QvMemberA");
    auto b = Member("QvMemberB");
    auto c = Member("QvMemberC");
    ASSERT_TRUE(testkit::StopProcess(a->Pid()));
    testkit::ChildProcess d("RegistryMember", {"QvMemberD"});
    // The text goes once the start holds the registry.
    ZTInterProcessLock lock{ZTString(kRegistryLockKey)};
    bool held = false;
    for (int tries = 0; tries < 1000 && !held; ++tries) {
        held = !lock.TimedLock(false, ZTTimeSecond(0.0));
        if (!held) {
            lock.Unlock(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_TRUE(held) << "the start never held the registry";
    c->Send("send");
    EXPECT_EQ(c->Expect(), "sent");
    EXPECT_EQ(LineOrWhy(*b, 30000), "got Hello QvMemberB ui") << "a text sent during the start was lost";
    EXPECT_EQ(d.Expect(), "ready");
    kill(a->Pid(), SIGCONT);
    EXPECT_EQ(a->Expect(), "got Hello QvMemberA ui");
    d.Send("quit");
    EXPECT_EQ(d.Wait(), 0);
    for (auto* m : {a.get(), b.get(), c.get()}) {
        m->Send("quit");
        EXPECT_EQ(m->Wait(), 0);
    }
}

// A start keeps every member whose process is still there, whatever it does, and drops only one that is
// gone.
TEST_F(ProcessWindowRegistryTest, AStartKeepsAMemberInEveryStateButGone) {
    for (const auto& row : testkit::kMemberStates) {
        auto a = Member("QvMemberA");
        auto b = Member("QvMemberB");
        std::unique_ptr<testkit::ChildProcess> c;
        const char* listed = row.comesBack ? "QvMemberA,QvMemberB,QvMemberC" : "QvMemberA,QvMemberC";
        {
            testkit::MemberStateHold state(row, *b);
            c = Member("QvMemberC");
            // A member that holds the registry leaves the start to list itself once it lets go.
            if (!row.holdsRegistry) {
                EXPECT_EQ(Entries(RegistryBytes()), listed) << row.name;
            }
        }
        EXPECT_TRUE(WaitForEntries(listed)) << row.name << ": " << Entries(RegistryBytes());
        c->Send("quit");
        EXPECT_EQ(c->Wait(), 0) << row.name;
        if (row.comesBack) {
            b->Send("quit");
            EXPECT_EQ(b->Wait(), 0) << row.name;
        }
        a->Send("quit");
        EXPECT_EQ(a->Wait(), 0) << row.name;
    }
}

// A member in any state but gone counts as alive; a text it did not take is kept for it and heard, after
// the texts kept before it and in the order sent, once it answers again.
TEST_F(ProcessWindowRegistryTest, AMemberThatDidNotAnswerIsAliveAndHearsWhatItMissedInOrder) {
    for (const auto& row : testkit::kMemberStates) {
        auto a = Member("QvMemberA");
        auto b = Member("QvMemberB");
        {
            testkit::MemberStateHold state(row, *b);
            a->Send("alive");
            EXPECT_EQ(a->Expect(), row.comesBack ? "alive 1" : "alive 0") << row.name;
            a->Send("send");
            EXPECT_EQ(a->Expect(), "sent") << row.name;
            a->Send("send other");
            EXPECT_EQ(a->Expect(), "sent") << row.name;
        }
        if (row.comesBack) {
            EXPECT_EQ(b->Expect(), "got Hello QvMemberB ui") << row.name;
            EXPECT_EQ(b->Expect(), "got Other QvMemberB ui") << row.name;
            b->Send("quit");
            EXPECT_EQ(b->Wait(), 0) << row.name;
        }
        a->Send("quit");
        EXPECT_EQ(a->Wait(), 0) << row.name;
    }
}

// A start halted inside its registry write is listed only once it goes on: a notification whose sender
// ended meanwhile reaches it, as it does the member listed before, once each.
TEST_F(ProcessWindowRegistryTest, AStartHaltedInsideItsRegistryWriteHearsWhatASenderThatEndedMeanwhileSent) {
    const std::vector<std::string> limit{"send limit", "3000"};
    auto b = Member("QvMemberB", limit);
    auto e = Member("QvMemberE", limit);
    auto x = Member("QvMemberX", {"pause", "written"}, "at written");
    e->Send("send refresh");
    EXPECT_EQ(LineOrWhy(*e, 30000), "sent");
    e->Send("quit");
    EXPECT_EQ(e->Wait(), 0);
    x->Send("go");
    EXPECT_EQ(LineOrWhy(*x, 30000), "ready");
    // The sender could not take its entry out: the next start drops it.
    EXPECT_EQ(Entries(RegistryBytes()), "QvMemberB,QvMemberE,QvMemberX");
    // What the sender left beside the list for the start is gone with the start's write.
    const std::string file = w32c::ToUnixPath(RegistryFilePath().GetView(), false);
    for (const auto& entry : std::filesystem::directory_iterator(file.substr(0, file.rfind('/'))))
        EXPECT_EQ(entry.path().filename().string().find("-unsent-"), std::string::npos) << entry.path();
    for (auto* m : {b.get(), x.get()}) {
        const char* name = m == b.get() ? "the member listed before" : "the start";
        m->Send("markers");
        EXPECT_EQ(LineOrWhy(*m, 30000), "markers " + std::to_string(kRefreshBit)) << name;
        // Taken once: a second look finds nothing left.
        m->Send("markers");
        EXPECT_EQ(LineOrWhy(*m, 30000), "markers 0") << name;
        m->Send("quit");
        EXPECT_EQ(m->Wait(), 0) << name;
    }
}

// A notification still kept for a member when its sender ends is left as that member's marker, which the
// member's replay reads: whatever state the member was in, it hears it once it runs again.
TEST_F(ProcessWindowRegistryTest, ANotificationKeptWhenItsSenderEndsIsHeardByTheMember) {
    for (const auto& row : testkit::kMemberStates) {
        if (!row.comesBack) continue;
        auto b = Member("QvMemberB");
        auto c = Member("QvMemberC");
        auto a = Member("QvMemberA");
        {
            testkit::MemberStateHold state(row, *b);
            // Only one program can hold the registry: the second member then waits behind it.
            std::optional<testkit::MemberStateHold> other;
            if (!row.holdsRegistry) other.emplace(row, *c);
            a->Send("send refresh");
            EXPECT_EQ(a->Expect(), "sent") << row.name;
            a->Send("quit");
            EXPECT_EQ(a->Wait(), 0) << row.name;
        }
        for (auto* m : {b.get(), c.get()}) {
            m->Send("markers");
            EXPECT_EQ(m->Expect(), "markers " + std::to_string(kRefreshBit))
                << row.name << ": the notification to " << (m == b.get() ? "the first" : "the second") << " was lost";
            m->Send("quit");
            EXPECT_EQ(m->Wait(), 0) << row.name;
        }
    }
}

// Under every row of the member table on a bystander, whose id is lower or higher than the member's: a start
// is listed, someone is alive, the members hear a text at once (unless the bystander holds the list), every
// member that runs again hears it once, and a notification whose sender ended before the bystander answered
// is left for everyone as a marker.
TEST_F(ProcessWindowRegistryTest, UnderEveryRowOnABystanderEveryMemberThatRunsHearsEachTextOnce) {
    const std::string marked = "markers " + std::to_string(kRefreshBit);
    // A send's wait on the bystander that does not answer, shorter than a program's: the same paths, sooner.
    const std::vector<std::string> limit{"send limit", "3000"};
    for (const auto& row : testkit::kMemberStates)
        for (const bool bystanderLower : {true, false}) {
            const std::string where = std::string(row.name) + (bystanderLower ? ", id lower" : ", id higher");
            std::unique_ptr<testkit::ChildProcess> x, b;
            if (bystanderLower) x = Member("QvMemberX", limit);
            b = Member("QvMemberB", limit);
            if (!bystanderLower) x = Member("QvMemberX", limit);
            // Ids are handed out rising; one that wrapped round leaves this row to the next run.
            if ((x->Pid() < b->Pid()) != bystanderLower) continue;
            auto a = Member("QvMemberA", limit);
            auto e = Member("QvMemberE", limit);
            std::unique_ptr<testkit::ChildProcess> c;
            {
                testkit::MemberStateHold state(row, *x);
                c = Member("QvMemberC", limit);
                a->Send("alive");
                EXPECT_EQ(a->Expect(), "alive 1") << where;
                a->Send("send");
                EXPECT_EQ(LineOrWhy(*a, 30000), "sent") << where;
                for (const auto& [m, name] : {std::pair{b.get(), "QvMemberB"}, std::pair{c.get(), "QvMemberC"},
                                              std::pair{e.get(), "QvMemberE"}}) {
                    if (row.holdsRegistry) break;
                    EXPECT_EQ(LineOrWhy(*m, 30000), "got Hello " + std::string(name) + " ui") << where;
                }
                e->Send("send refresh");
                EXPECT_EQ(LineOrWhy(*e, 30000), "sent") << where;
                e->Send("quit");
                EXPECT_EQ(e->Wait(), 0) << where;
            }
            if (row.holdsRegistry) {
                EXPECT_EQ(LineOrWhy(*b, 30000), "got Hello QvMemberB ui") << where;
            }
            if (row.comesBack) {
                EXPECT_EQ(LineOrWhy(*x, 30000), "got Hello QvMemberX ui") << where;
            }
            std::vector<testkit::ChildProcess*> running{b.get()};
            if (row.comesBack) running.push_back(x.get());
            // One that started while the list was held may be listed only after the texts were handed out.
            if (!row.holdsRegistry) running.push_back(c.get());
            for (testkit::ChildProcess* m : running) {
                m->Send("markers");
                EXPECT_EQ(LineOrWhy(*m, 30000), marked) << where << ": a text heard twice, or the notification lost";
            }
            const std::string first = bystanderLower ? "QvMemberX," : "", second = bystanderLower ? "" : "QvMemberX,";
            const std::string listed = (row.comesBack ? first : "") + "QvMemberB," + (row.comesBack ? second : "") +
                                       "QvMemberA,QvMemberC";
            EXPECT_TRUE(WaitForEntries(listed)) << where << ": " << Entries(RegistryBytes());
            for (testkit::ChildProcess* m : {a.get(), b.get(), c.get(), x.get()}) {
                if (m == x.get() && !row.comesBack) continue;
                m->Send("quit");
                EXPECT_EQ(m->Wait(), 0) << where;
            }
        }
}

// A member that answers a text 0 took it and refused it: it is not kept for that member, and the texts
// after it reach the member at once.
TEST_F(ProcessWindowRegistryTest, ATextAMemberRefusedHoldsBackNothingAfterIt) {
    auto a = Member("QvMemberA");
    auto b = Member("QvMemberB");
    a->Send("send unheard");
    EXPECT_EQ(a->Expect(), "sent");
    EXPECT_EQ(b->Expect(), "got Hello QvMemberB ui");
    b->Send("quit");
    EXPECT_EQ(b->Wait(), 0);
    a->Send("quit");
    EXPECT_EQ(a->Wait(), 0);
}

// A name that arrives while the main window's queue is at its quota cannot be posted: it is answered as not
// taken, so that its sender keeps it, and is not left pending, so that its next arrival is heard.
TEST_F(ProcessWindowRegistryTest, ANameThatMetAFullQueueIsHeardWhenItComesAgain) {
    InProcessMember member(u"QvFullQueueTarget");
    HWND main = member.main;
    int& heard = member.heard;
    auto deliver = [&](const std::string& text) { return member.deliver(text); };
    // Another program's flood fills the queue to its quota.
    int posted = 0;
    while (posted < 20000 && PostMessageW(main, WM_NULL, 0, 0)) ++posted;
    ASSERT_LT(posted, 20000) << "the queue has no quota";
    EXPECT_EQ(deliver("Hello"), Legacy::kCopyDataNotTakenYet) << "a name the queue refused was answered as taken";
    // Its sender hears it as not answered, and keeps it.
    EXPECT_EQ(Legacy::DeliverCopyDataToWindowClass(ZTString(u"QvFullQueueTarget"), ZTString("Hello"), ZTTimeSecond(1.0)),
              Legacy::CopyDataDelivery::kUnanswered);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(heard, 0) << "the refused post was not heard";
    EXPECT_EQ(deliver("Hello"), 1);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(heard, 1) << "the name came again after the queue drained";
}

// A name whose event could not be made (no event pool: the process is ending, or out of memory) is answered as
// not taken, and is not left pending: its next arrival is heard.
TEST_F(ProcessWindowRegistryTest, ANameWhosePostFailedIsHeardWhenItComesAgain) {
    InProcessMember member(u"QvFailedPostTarget");
    int& heard = member.heard;
    auto deliver = [&](const std::string& text) { return member.deliver(text); };
    DestroyEventPool();
    EXPECT_EQ(deliver("Hello"), Legacy::kCopyDataNotTakenYet) << "a name whose post failed was not kept by its sender";
    CreateEventPool();
    EXPECT_EQ(deliver("Hello"), 1);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(heard, 1) << "the name came again once events could be posted";
}

// A name that arrives after the registry is made and before the program has connected its handlers is
// answered as not taken: its sender keeps it, and it is heard once the handlers are there.
TEST_F(ProcessWindowRegistryTest, ANameThatCameBeforeItsHandlerWasConnectedIsHeard) {
    const bool connectAtOnce = false;
    InProcessMember member(u"QvEarlyTarget", connectAtOnce);
    EXPECT_EQ(member.deliver("Hello"), Legacy::kCopyDataNotTakenYet) << "a name that came early was answered";
    EXPECT_EQ(member.deliver(""), 1) << "a ping is answered";
    member.connect();
    EXPECT_EQ(member.deliver("Hello"), 1);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(member.heard, 1);
}

// A list that cannot be locked (a writer halted inside its write) may lack a program that started meanwhile
// and runs unlisted: it may name anyone.
TEST_F(ProcessWindowRegistryTest, ARegistryThatCannotBeLockedMayNameAnyone) {
    auto d = Member("QvMemberD", {"stop", "created"}, "at created");
    TestClockOn clock;
    {
        InProcessMember c(u"QvUnlistedMember");
        EXPECT_TRUE(IsAnyFamilyWindowAlive()) << "a list that could not be locked was taken as naming nobody";
    }
    d->Kill();
    d->Wait();
}

// A start whose registry lock cannot be made (the shared folder gone for a while, or the lock file refused), at
// once or afresh past the registration limit while the list is held, keeps its old lock if it has one and tries
// again: meanwhile it may name anyone, and a text it sends waits; it is listed once the lock can be made and the
// list is free, and the member listed before hears the text.
TEST_F(ProcessWindowRegistryTest, AStartWhoseLockCouldNotBeMadeIsListedOnceItCanBe) {
    auto b = Member("QvMemberB");
    TestClockOn clock;
    const std::string folder = w32c::ToUnixPath(GetInterProcessFolder().GetView(), false), aside = folder + ".aside";
    const std::string lockFile = folder + "/" + Utf8(GetInterProcessLockName(ZTString(kRegistryLockKey)));
    enum class Way { kFolderGoneAtStart, kFolderGoneWhenMadeAfresh, kLockFileRefusedAtStart };
    const struct {
        const char* name;
        const char16_t* member;
        Way way;
        // Whether someone may be alive meanwhile: the list is held, or cannot be locked for want of a lock.
        bool mayBeAlive;
    } rows[] = {{"the folder gone at the start", u"QvLocklessStart", Way::kFolderGoneAtStart, true},
                {"the folder gone when the lock is made afresh", u"QvRemadeLockMember", Way::kFolderGoneWhenMadeAfresh,
                 true},
                {"the lock file refused at the start", u"QvRefusedLockStart", Way::kLockFileRefusedAtStart, true}};
    for (const auto& row : rows) {
        // Held as a writer halted inside its write holds it; a folder in the lock file's place cannot be held.
        std::optional<ZTInterProcessLock> held;
        if (row.way != Way::kLockFileRefusedAtStart) {
            held.emplace(ZTString(kRegistryLockKey));
            ASSERT_TRUE(held->TimedLock(false, ZTTimeSecond(0.0))) << row.name;
        }
        if (row.way == Way::kFolderGoneAtStart) {
            ASSERT_EQ(std::rename(folder.c_str(), aside.c_str()), 0) << row.name;
        } else if (row.way == Way::kLockFileRefusedAtStart) {
            ASSERT_EQ(unlink(lockFile.c_str()), 0) << row.name;
            ASSERT_EQ(mkdir(lockFile.c_str(), 0700), 0) << row.name;
        }
        InProcessMember member(row.member);
        bool retried = true;
        if (row.way == Way::kFolderGoneWhenMadeAfresh) {
            ASSERT_EQ(std::rename(folder.c_str(), aside.c_str()), 0) << row.name;
            w32c::clock::Advance(kRegisterLimitMs + kRoundMs);
            // Each round waits for the held list on the test clock: two rounds of it more, and the lock was made
            // afresh (and failed) at least once.
            const uint64_t past = w32c::clock::MonotonicMs();
            retried = false;
            for (int tries = 0; tries < kListedTries && !retried; ++tries) {
                retried = w32c::clock::MonotonicMs() >= past + 2 * kRoundMs;
                if (!retried) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        EXPECT_EQ(IsAnyFamilyWindowAlive(), row.mayBeAlive) << row.name;
        SendToFamilyWindows(ZTString("Hello"));
        if (row.way == Way::kLockFileRefusedAtStart) {
            ASSERT_EQ(rmdir(lockFile.c_str()), 0) << row.name;
        } else {
            ASSERT_EQ(std::rename(aside.c_str(), folder.c_str()), 0) << row.name;
        }
        if (held) held->Unlock(false);
        EXPECT_TRUE(retried) << row.name << ": the registry stopped asking for its list";
        EXPECT_TRUE(WaitForEntries("QvMemberB," + Utf8(ZTString(row.member))))
            << row.name << ": never listed: " << Entries(RegistryBytes());
        EXPECT_EQ(LineOrWhy(*b, 30000), "got Hello QvMemberB ui") << row.name << ": the text sent meanwhile was lost";
    }
    b->Send("quit");
    EXPECT_EQ(b->Wait(), 0);
}

// When another thread of this process last moved the test clock (a lock wait polling on it), on the system's clock.
std::atomic<int64_t> g_otherClockMoveNs{0};
std::thread::id g_clockTestThread;
w32c::clock::AdvanceHook g_previousClockHook = nullptr;

void NoteClockMove() {
    if (g_previousClockHook) g_previousClockHook();
    if (std::this_thread::get_id() != g_clockTestThread)
        g_otherClockMoveNs = std::chrono::steady_clock::now().time_since_epoch().count();
}

// The registration limit counts the time the start waited: a clock that went back since (the test clock set
// behind) does not make the lock afresh at once.
TEST_F(ProcessWindowRegistryTest, AClockThatWentBackDoesNotPassTheRegistrationLimit) {
    const std::string folder = w32c::ToUnixPath(GetInterProcessFolder().GetView(), false), aside = folder + ".aside";
    // Held as a writer halted inside its write holds it.
    ZTInterProcessLock held{ZTString(kRegistryLockKey)};
    ASSERT_TRUE(held.TimedLock(false, ZTTimeSecond(0.0)));
    TestClockOn clock;
    g_clockTestThread = std::this_thread::get_id();
    g_otherClockMoveNs = 0;
    struct NotedMoves {
        NotedMoves() { g_previousClockHook = w32c::clock::SetAdvanceHook(&NoteClockMove); }
        ~NotedMoves() { w32c::clock::SetAdvanceHook(g_previousClockHook); }
    } noted;
    {
        InProcessMember start(u"QvClockBackStart");
        // The lock made afresh now would fail and say so: that it is not made shows on stderr.
        ASSERT_EQ(std::rename(folder.c_str(), aside.c_str()), 0);
        // Set back between two rounds (a round's wait it met would go on to its limit): when the retry thread has
        // not moved the clock for 10 ms, it pauses between rounds.
        bool between = false;
        for (int tries = 0; tries < kListedTries && !between; ++tries) {
            const int64_t last = g_otherClockMoveNs.load();
            between = last != 0 && std::chrono::steady_clock::now().time_since_epoch().count() - last >= 10000000;
            if (!between) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(between) << "the retry thread never paused";
        testing::internal::CaptureStderr();
        constexpr uint64_t kBehindMs = 1000;
        w32c::clock::EnableTestClock(kBehindMs);
        // Each round waits a second of the test clock for the held list: five rounds of it.
        bool rounds = false;
        for (int tries = 0; tries < kListedTries && !rounds; ++tries) {
            rounds = w32c::clock::MonotonicMs() >= kBehindMs + 5 * kRoundMs;
            if (!rounds) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(rounds) << "the registry stopped asking for its list";
        EXPECT_EQ(said.find("could not be made"), std::string::npos) << "made afresh at once: " << said;
        ASSERT_EQ(std::rename(aside.c_str(), folder.c_str()), 0);
        held.Unlock(false);
        EXPECT_TRUE(WaitForEntries("QvClockBackStart")) << Entries(RegistryBytes());
    }
}

// With a lock file nobody can make, no program can list itself: a start then may name anyone, though no list is
// there, since a member started so runs unlisted.
TEST_F(ProcessWindowRegistryTest, AStartWithoutALockMayNameAnyoneWithoutAList) {
    const std::string folder = w32c::ToUnixPath(GetInterProcessFolder().GetView(), false);
    const std::string lockFile = folder + "/" + Utf8(GetInterProcessLockName(ZTString(kRegistryLockKey)));
    ASSERT_EQ(mkdir(lockFile.c_str(), 0700), 0);
    auto a = Member("QvMemberA");
    {
        InProcessMember start(u"QvLocklessLookup");
        EXPECT_EQ(RegistryBytes(), "") << "a list was written without the lock";
        EXPECT_TRUE(IsAnyFamilyWindowAlive()) << "a member running unlisted was taken as gone";
        ASSERT_EQ(rmdir(lockFile.c_str()), 0);
    }
    a->Send("quit");
    EXPECT_EQ(a->Wait(), 0);
}

// A start whose every write of the list fails (a full disk) past the registration limit leaves the list as it
// stands: the members listed before stay listed, and the start is listed beside them once it can write.
TEST_F(ProcessWindowRegistryTest, AStartWhoseWritesFailPastTheLimitKeepsTheMembersListedBefore) {
    auto b = Member("QvMemberB");
    ASSERT_EQ(Entries(RegistryBytes()), "QvMemberB");
    TestClockOn clock;
    // Files of this process limited to one byte meanwhile: the list cannot be written.
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    struct rlimit oldLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    struct rlimit limit = oldLimit;
    limit.rlim_cur = 1;
    {
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        InProcessMember start(u"QvFailingWriteStart");
        w32c::clock::Advance(kRegisterLimitMs + kRoundMs);
        // The retry thread's rounds come every 50 ms: twenty of them at least.
        std::string entries;
        for (int tries = 0; tries < 100; ++tries) {
            entries = Entries(RegistryBytes());
            if (entries != "QvMemberB") break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        signal(SIGXFSZ, oldSignal);
        EXPECT_EQ(entries, "QvMemberB") << "a start that could not write dropped the members listed before";
        EXPECT_TRUE(WaitForEntries("QvMemberB,QvFailingWriteStart")) << Entries(RegistryBytes());
    }
    b->Send("alive");
    EXPECT_EQ(b->Expect(), "alive 0");
    b->Send("quit");
    EXPECT_EQ(b->Wait(), 0);
}

// A program that starts while a registry writer is halted inside its write goes on without waiting for it,
// and is listed, and hears the family, once the writer is gone.
TEST_F(ProcessWindowRegistryTest, AStartDuringAHaltedRegistryWriterIsListedOnceTheWriterIsGone) {
    auto d = Member("QvMemberD", {"stop", "created"}, "at created");
    testkit::ChildProcess c("RegistryMember", {"QvMemberC"});
    ASSERT_EQ(LineOrWhy(c, kStartLimitMs), "ready") << "the start waited for the halted writer";
    // Who may be alive is answered soon as well, by the list that cannot be locked: anyone.
    c.Send("alive");
    EXPECT_EQ(LineOrWhy(c, kStartLimitMs), "alive 1") << "the check of who is alive waited for the halted writer";
    d->Kill();
    d->Wait();
    EXPECT_TRUE(WaitForEntries("QvMemberC")) << "the start ran unlisted after the writer was gone: "
                                             << Entries(RegistryBytes());
    auto a = Member("QvMemberA");
    a->Send("alive");
    EXPECT_EQ(a->Expect(), "alive 1") << "a running start was taken for gone";
    a->Send("send");
    EXPECT_EQ(a->Expect(), "sent");
    EXPECT_EQ(c.Expect(), "got Hello QvMemberC ui");
    for (testkit::ChildProcess* m : {a.get(), &c}) {
        m->Send("quit");
        EXPECT_EQ(m->Wait(), 0);
    }
}

// Texts any program of the user may send: those no handler knows, and those longer than every name, post
// nothing, and a name that comes again before its event ran posts no second one.
TEST_F(ProcessWindowRegistryTest, AFloodOfTextsPostsOneEventPerKnownName) {
    InProcessMember member(u"QvFloodTarget");
    int& heard = member.heard;
    auto deliver = [&](const std::string& text) { return member.deliver(text); };
    const std::string big(1 << 20, 'H');
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(deliver("Hello"), 1);
        deliver("Unknown");
        EXPECT_EQ(deliver(big), 0);
    }
    EXPECT_EQ(deliver(""), 1) << "a ping is answered";
    int events = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        events += msg.message == WM_ZTAPPLICATIONEVENT;
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(events, 1);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(deliver("Hello"), 1);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(heard, 2) << "once dispatched, the name is taken again";
}

// B listed, then A started while D is halted inside its registry write; A sends the command's text during
// the halt, and D is then killed.
struct SSentDuringAHaltedWrite {
    std::unique_ptr<testkit::ChildProcess> b, a;
};

SSentDuringAHaltedWrite SendDuringAHaltedWrite(const char* command) {
    SSentDuringAHaltedWrite out;
    out.b = Member("QvMemberB");
    auto d = Member("QvMemberD", {"stop", "created"}, "at created");
    out.a = std::make_unique<testkit::ChildProcess>("RegistryMember", std::vector<std::string>{"QvMemberA"});
    EXPECT_EQ(LineOrWhy(*out.a, kStartLimitMs), "ready");
    out.a->Send(command);
    EXPECT_EQ(LineOrWhy(*out.a, 30000), "sent");
    d->Kill();
    d->Wait();
    return out;
}

// A text sent while a registry writer is halted inside its write cannot read the list: it is sent once the
// list can be read, and every listed member hears it.
TEST_F(ProcessWindowRegistryTest, ATextSentWhileARegistryWriterIsHaltedIsHeardOnceTheWriterIsGone) {
    SSentDuringAHaltedWrite m = SendDuringAHaltedWrite("send");
    EXPECT_EQ(LineOrWhy(*m.b, 30000), "got Hello QvMemberB ui") << "the text sent during the halted write was lost";
    for (testkit::ChildProcess* p : {m.b.get(), m.a.get()}) {
        p->Send("quit");
        EXPECT_EQ(p->Wait(), 0);
    }
}

// A sender that ends soon after a halted registry writer is gone still hands what it could not send yet to
// every listed member.
TEST_F(ProcessWindowRegistryTest, ATextSentDuringAHaltedWriteIsNotLostWhenItsSenderEndsAtOnce) {
    SSentDuringAHaltedWrite m = SendDuringAHaltedWrite("send refresh");
    m.a->Send("quit");
    EXPECT_EQ(m.a->Wait(), 0);
    m.b->Send("markers");
    EXPECT_EQ(LineOrWhy(*m.b, 30000), "markers " + std::to_string(kRefreshBit)) << "the unsent notification was lost";
    m.b->Send("quit");
    EXPECT_EQ(m.b->Wait(), 0);
}

// A start that cannot write the list keeps trying to register, and meanwhile still gives a member what it
// did not take once the member answers again.
TEST_F(ProcessWindowRegistryTest, AStartThatCannotRegisterStillGivesAStoppedMemberWhatItMissed) {
    auto b = Member("QvMemberB");
    auto a = Member("QvMemberA", {"fsize for good", "1"});
    ASSERT_EQ(Entries(RegistryBytes()), "QvMemberB");
    ASSERT_TRUE(testkit::StopProcess(b->Pid()));
    a->Send("send");
    EXPECT_EQ(LineOrWhy(*a, 30000), "sent");
    kill(b->Pid(), SIGCONT);
    EXPECT_EQ(LineOrWhy(*b, 15000), "got Hello QvMemberB ui") << "the kept text waited for a registration";
    for (testkit::ChildProcess* m : {b.get(), a.get()}) {
        m->Send("quit");
        EXPECT_EQ(m->Wait(), 0);
    }
}
