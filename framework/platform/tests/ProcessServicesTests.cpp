/*
 * Checks starting programs and waiting for them, named mutexes, a stamp that processes of one boot
 * agree on, and list files of length-prefixed texts. The test program is its own helper: the
 * QV_CHILD_MAIN bodies run in further processes of it, started by RunExecutable with a --qv-child
 * argument or by testkit::ChildProcess. Those started by RunExecutable report through a file, the
 * others through ChildSend. The held stamp, the main window handle and the test clock belong to
 * the whole process, so the fixtures put them back in TearDown.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/BootStampWin.h"
#include "framework/platform/ListFileWin.h"
#include "framework/platform/ProcessLaunchWin.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/platform/tests/ProcessTestKit.h"
#include "testkit/ChildProcess.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/NamedObjects.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/Windows.h"

namespace {

using namespace Zantor;
using Zantor::Legacy::SetMainWindowHandle;

using pt::FromUtf8;
using pt::Utf8;
// A file that can't be opened reads as an empty string, just like an empty file. Binary mode keeps
// the bytes as they are.
std::string ReadAll(const std::string& unixPath) {
    std::ifstream in(unixPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the arguments it was started with, one a line, into the file named by the first.
QV_CHILD_MAIN(RecordArguments) {
    if (args.empty()) return 2;
    std::ofstream out(args[0]);
    // An empty argument leaves an empty line and a dropped one leaves none, so the reader can tell
    // them apart.
    for (size_t i = 1; i < args.size(); ++i) out << args[i] << "\n";
    return 0;
}

// As RecordArguments, once the named event given first is set (bounded, so that a failing test ends).
QV_CHILD_MAIN(RecordWhenSignalled) {
    if (args.size() < 2) return 2;
    // Creating by name opens the event the parent has already made. It is a manual-reset event, so
    // a signal given before this wait begins still counts.
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, FromUtf8(args[0]).GetBuffer());
    if (!go || WaitForSingleObject(go, 30000) != WAIT_OBJECT_0) return 3;
    std::ofstream out(args[1]);
    for (size_t i = 2; i < args.size(); ++i) out << args[i] << "\n";
    return 0;
}

// Settles the stamp in the folder given and reports what the process holds.
QV_CHILD_MAIN(SettleStamp) {
    SettleBootStamp(FromUtf8(args.at(0)));
    // The buffer is larger than the 16 digits of a stamp. The length goes in as the room available
    // and comes back as the number of characters written.
    char buffer[64];
    int32_t length = sizeof buffer;
    testkit::ChildSend(CopyBootStamp(buffer, length) ? "stamp " + std::string(buffer, size_t(length)) : "none");
    return 0;
}

// Takes the stamp mutex and keeps it until killed.
QV_CHILD_MAIN(HoldStampMutex) {
    ZTString eventName, mutexName;
    GetBootStampObjectNames(eventName, mutexName);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, mutexName.GetBuffer());
    // If the name already existed, the last error would be ERROR_ALREADY_EXISTS and the request
    // for ownership would be ignored. So "held" is sent only by a process that made the mutex and
    // owns it.
    testkit::ChildSend(mutex && GetLastError() == 0 ? "held" : "failed");
    // The tests send nothing to this child, so it blocks here with the mutex still owned.
    testkit::ChildReceive();
    return 0;
}

// Makes the running test program startable from a second place: folder and exeName together name a
// symlink to it, and outFile beside it receives what the child records.
class ProcessServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char self[PATH_MAX] = {};
        // readlink writes no terminating zero, so the string is built from the returned length.
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(n, 0);
        const std::string exe(self, size_t(n));
        exeName = exe.substr(exe.rfind('/') + 1);
        // The program seen from a folder with blanks in its name, as the family's programs are installed.
        ZTString programs;
        GetSpecialFolderPath(programs, kSpecialFolderSystemDrive);
        AppendPath(programs, ZTString("Program Files (x86)"));
        AppendPath(programs, ZTString("Quil Tools"));
        CreateFolderTree(programs);
        folder = programs;
        const std::string unixFolder = w32c::ToUnixPath(folder.GetView(), false);
        ASSERT_EQ(symlink(exe.c_str(), (unixFolder + "/" + exeName).c_str()), 0);
        outFile = unixFolder + "/recorded args.txt";
    }
    // The main window handle would otherwise outlast the window a test destroyed, and a stamp
    // would carry over into the next test.
    void TearDown() override {
        SetMainWindowHandle(nullptr);
        ReleaseBootStamp();
    }

    // Puts the child's selector and output file in front of the list under test. The text "<null>"
    // turns into a null pointer, to show what RunExecutable does with one.
    std::vector<std::shared_ptr<ZTString>> Args(const std::vector<std::string>& list) {
        std::vector<std::shared_ptr<ZTString>> out{std::make_shared<ZTString>("--qv-child=RecordArguments"),
                                                   std::make_shared<ZTString>(FromUtf8(outFile))};
        for (const auto& a : list) out.push_back(a == "<null>" ? nullptr : std::make_shared<ZTString>(FromUtf8(a)));
        return out;
    }

    std::string exeName;
    ZTString folder;
    std::string outFile;
};

TEST_F(ProcessServicesTest, ArgumentsReachTheProgramOneByOneWhateverTheyHold) {
    const std::vector<std::string> given{"C:\\Users\\me\\My Pictures\\a b.png", "<null>", "say \"hi\" -x",
                                         "\"", "trailing\\", "--flag", "", "\xe6\xbc\xa2 \xe5\xad\x97"};
    for (uint32_t flags : {0u, kRunElevated, kRunElevated | kRunMinimizeMain}) {
        // Without this, the record of the previous round could satisfy the comparison even if this
        // start wrote nothing.
        unlink(outFile.c_str());
        // Waits for the program to end.
        ASSERT_EQ(RunExecutable(folder, FromUtf8(exeName), Args(given), flags), 1) << flags;
        // Eight entries give seven lines: the null pointer is skipped, while the empty string
        // gives the blank line after --flag. The quotes, the trailing backslash and the two
        // non-ASCII characters arrive unchanged.
        EXPECT_EQ(ReadAll(outFile), "C:\\Users\\me\\My Pictures\\a b.png\nsay \"hi\" -x\n\"\ntrailing\\\n--flag\n\n"
                                    "\xe6\xbc\xa2 \xe5\xad\x97\n")
            << flags;
    }
    // ".exe" on the name is kept, not doubled.
    unlink(outFile.c_str());
    EXPECT_EQ(RunExecutable(folder, FromUtf8(exeName + ".exe"), Args({"x"}), 0), 1);
    EXPECT_EQ(ReadAll(outFile), "x\n");
}

TEST_F(ProcessServicesTest, FailedStartsAnswerZero) {
    for (uint32_t flags : {0u, kRunThroughShell, kRunElevated, kRunThroughShell | kRunElevated})
        EXPECT_EQ(RunExecutable(folder, ZTString("no such program"), Args({"x"}), flags), 0) << flags;
    // Through the shell the start is reported without waiting.
    EXPECT_EQ(RunExecutable(folder, FromUtf8(exeName), Args({"y"}), kRunThroughShell), 1);
}

// Links three places: the test creates the event, MainProc sets it and the child waits for it.
const char16_t kGoEvent[] = u"QvLaunchTestGo";
std::vector<std::pair<UINT, WPARAM>> g_seen;
// Notes size changes and the two posted messages in g_seen. The child ends normally only after
// 0x8005 is handled here, so RunExecutable must dispatch messages while it waits. If it didn't,
// the child would give up after 30 seconds without writing its file, and the test would fail.
LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SIZE || msg == WM_USER + 1 || msg == 0x8005) g_seen.push_back({msg, wParam});
    if (msg == 0x8005) {  // handled during the wait: the program may end now
        HANDLE go = OpenEventW(EVENT_ALL_ACCESS, FALSE, kGoEvent);
        SetEvent(go);
        CloseHandle(go);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(ProcessServicesTest, WaitingKeepsPrivateMessagesFlowingAndRestoresTheMainWindow) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = u"QvLaunchMain";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND main = CreateWindowExW(0, wc.lpszClassName, u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    SetMainWindowHandle(main);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    // Creating the window already sent size messages; after this, g_seen holds only what comes
    // from the posted messages and the wait.
    g_seen.clear();
    // All three are queued before the program starts, so they are waiting when RunExecutable
    // begins its wait.
    PostMessageW(main, WM_USER + 1, 0, 0);
    PostMessageW(main, 0x8005, 9, 0);
    PostQuitMessage(3);
    // Has to exist before the child runs and before 0x8005 is handled, since MainProc only opens
    // the event and does not create it.
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, kGoEvent);
    ASSERT_NE(go, nullptr);
    auto args = Args({"z"});
    // Changes the list to RecordWhenSignalled, the event name, outFile and z, which is the order
    // that child reads them in.
    args[0] = std::make_shared<ZTString>("--qv-child=RecordWhenSignalled");
    args.insert(args.begin() + 1, std::make_shared<ZTString>(std::u16string_view(kGoEvent)));
    ASSERT_EQ(RunExecutable(folder, FromUtf8(exeName), args, kRunMinimizeMain), 1);
    CloseHandle(go);
    EXPECT_EQ(ReadAll(outFile), "z\n");
    EXPECT_FALSE(IsIconic(main));
    // Minimised during the wait, the private message handled, user messages dropped.
    bool minimized = false, privateSeen = false, userSeen = false;
    for (auto& [msg, w] : g_seen) {
        minimized |= msg == WM_SIZE && w == SIZE_MINIMIZED;
        privateSeen |= msg == 0x8005 && w == 9;
        // Private message 0x8005 gets through the wait, but WM_USER + 1 must not, so a wait that
        // dispatched everything would fail here.
        userSeen |= msg == WM_USER + 1;
    }
    EXPECT_TRUE(minimized);
    EXPECT_TRUE(privateSeen);
    EXPECT_FALSE(userSeen);
    // The quit request taken during the wait is still there.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // The exit code must survive as well: a quit request posted again with another code would not
    // carry the 3.
    EXPECT_EQ(m.wParam, WPARAM(3));
    DestroyWindow(main);
    UnregisterClassW(wc.lpszClassName, nullptr);
}

TEST_F(ProcessServicesTest, MutexPresence) {
    const ZTString name("{7a7a7a7a-1b1b-4c2c-8d3d-4e4e4e4e4e4e}");
    EXPECT_FALSE(IsMutexPresent(name));
    HANDLE h = CreateMutexW(nullptr, FALSE, name.GetBuffer());
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(IsMutexPresent(name));
    CloseHandle(h);
    // Closing the last handle removes the name. This also shows that IsMutexPresent leaves no
    // handle of its own open, as that would keep the mutex alive.
    EXPECT_FALSE(IsMutexPresent(name));
}

TEST(BootStamp, BytesInMemoryOrderHighDigitFirst) {
    const uint8_t a[8] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    EXPECT_EQ(FormatBootStamp(a), "0011223344556677");
    const uint8_t b[8] = {0xFE, 0x0A, 0xB0, 0x01, 0x00, 0x00, 0xC4, 0x9D};
    // Small bytes keep their leading zero, so 0x0A gives 0A and eight bytes give 16 digits.
    EXPECT_EQ(FormatBootStamp(b), "FE0AB0010000C49D");
    std::string s1, s2;
    ASSERT_TRUE(GetBootStamp(s1));
    ASSERT_TRUE(GetBootStamp(s2));
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(s1.size(), 16u);
    EXPECT_EQ(s1.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

// Settles the stamp in a folder of its own and compares it with what GetBootStamp computes
// directly. The file checked is the one SettleBootStamp writes there.
class BootStampTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetSpecialFolderPath(folder, kSpecialFolderRoamingAppData);
        AppendPath(folder, ZTString("Stamp Folder"));
        file = w32c::ToUnixPath(folder.GetView(), true) + "/bootstamp.txt";
        ASSERT_TRUE(GetBootStamp(expected));
    }
    void TearDown() override {
        ReleaseBootStamp();
        // The tests that switch the test clock on leave it on, so it is switched off here.
        w32c::clock::DisableTestClock();
    }
    std::string Held() {
        // Sixteen is the smallest room that a stamp fits in; with 15, CopyBootStamp refuses.
        char buffer[16];
        int32_t length = 16;
        if (!CopyBootStamp(buffer, length)) return "none";
        return std::string(buffer, size_t(length));
    }
    ZTString folder;
    std::string file;
    std::string expected;
};

TEST_F(BootStampTest, ProcessesStartingTogetherAgreeOnOneStamp) {
    // Both children are started before either answer is read, so they can meet while settling.
    testkit::ChildProcess a("SettleStamp", {Utf8(folder)}), b("SettleStamp", {Utf8(folder)});
    EXPECT_EQ(a.Expect(), "stamp " + expected);
    EXPECT_EQ(b.Expect(), "stamp " + expected);
    EXPECT_EQ(ReadAll(file), expected);
    // A later process of the same boot ends with the same stamp.
    a.Wait();
    b.Wait();
    SettleBootStamp(folder);
    EXPECT_EQ(Held(), expected);
}

TEST_F(BootStampTest, CopyRefusesAShortBufferAndReleaseForgets) {
    EXPECT_EQ(Held(), "none");
    SettleBootStamp(folder);
    EXPECT_EQ(Held(), expected);
    char small[15];
    int32_t length = 15;
    EXPECT_FALSE(CopyBootStamp(small, length));
    // A refusal leaves the length as it was and does not report the size needed.
    EXPECT_EQ(length, 15);
    ReleaseBootStamp();
    EXPECT_EQ(Held(), "none");
}

// The process that settles the stamp replaces what an earlier boot left; where no file can be written, no
// stamp is held.
TEST_F(BootStampTest, TheSettlerReplacesAStaleFileAndAFolderInTheWayGivesNoStamp) {
    CreateFolderTree(folder);
    // The old text starts with 16 valid digits and is longer than a stamp. Taking it over, or
    // writing over it without cutting off the rest, would fail the comparison below.
    std::ofstream(file, std::ios::binary) << "0123456789ABCDEF and more of an older boot";
    SettleBootStamp(folder);
    EXPECT_EQ(Held(), expected);
    EXPECT_EQ(ReadAll(file), expected);
    ReleaseBootStamp();

    ASSERT_EQ(unlink(file.c_str()), 0);
    // A folder with the file's name stops the write whatever rights the test runs with, which a
    // read-only file would not do for root.
    ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
    SettleBootStamp(folder);
    EXPECT_EQ(Held(), "none");
    struct stat st{};
    EXPECT_TRUE(stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

TEST_F(BootStampTest, AStampMutexLeftByADeadProcessIsTakenOver) {
    testkit::ChildProcess holder("HoldStampMutex");
    ASSERT_EQ(holder.Expect(), "held");
    ZTString eventName, mutexName;
    GetBootStampObjectNames(eventName, mutexName);
    // Keeps the mutex object alive after its holder dies. With no handle left the name would
    // vanish, and the settler would make a new mutex instead of meeting an abandoned one. Passing
    // FALSE asks for no ownership.
    HANDLE keep = CreateMutexW(nullptr, FALSE, mutexName.GetBuffer());
    ASSERT_NE(keep, nullptr);
    // The holder dies without settling: its mutex is abandoned, and the next process takes it over.
    holder.Kill();
    holder.Wait();
    w32c::clock::EnableTestClock();
    std::atomic<bool> done{false};
    // Settling runs on its own thread because this one has to move the test clock on while the
    // settler may be waiting.
    std::thread settler([&] {
        SettleBootStamp(folder);
        done = true;
    });
    pt::AdvanceUntil(done);
    settler.join();
    CloseHandle(keep);
    EXPECT_EQ(Held(), expected);
    EXPECT_EQ(ReadAll(file), expected);
}

TEST_F(BootStampTest, AHolderThatNeverSettlesDoesNotHangTheWaiter) {
    // This holder stays alive and keeps the mutex, so only the passing of test time can end the
    // wait.
    testkit::ChildProcess holder("HoldStampMutex");
    ASSERT_EQ(holder.Expect(), "held");
    w32c::clock::EnableTestClock();
    std::atomic<bool> done{false};
    std::thread settler([&] {
        SettleBootStamp(folder);
        done = true;
    });
    pt::AdvanceUntil(done);
    settler.join();
    EXPECT_TRUE(done);
    // Giving up must not turn into settling without the mutex, so no stamp is held.
    EXPECT_EQ(Held(), "none");
}

TEST(ListFile, LinesOfLengthPrefixedTexts) {
    // A line is a count, then each text as its length, a colon and the text. In 2:5:hello:3:123
    // the 5 covers hello and the 3 covers 123; the first text is the name and the second the
    // number. The length ends a text, so 3:a:b gives the name a:b. The count may exceed the texts
    // present, as in the last row, and lengths are in UTF-16 units.
    struct Case {
        const char16_t* line;
        bool ok;
        const char* name;
        int64_t number;
    } cases[] = {
        {u"2:5:hello:3:123", true, "hello", 123},
        {u"2:5:hello:3:12x", false, "", 0},
        {u"1:5:hello", false, "", 0},
        {u"3:3:a:b:2:-7:0:", true, "a:b", -7},
        {u"2:0::1:0", true, "", 0},
        {u"2:5:hello:3:1234", false, "", 0},   // a text longer than its length, no colon after it
        {u"2:9:hello:3:123", false, "", 0},    // a length past the text
        {u"2:-1:hello:3:123", false, "", 0},
        {u"x:5:hello:3:123", false, "", 0},
        {u"2:5:hello", false, "", 0},
        {u"2:5:hello:3:123:", false, "", 0},   // a colon after the last text with no text behind it
        {u"2:", false, "", 0},
        {u"", false, "", 0},
        {u"2:5:hello:19:9223372036854775807", true, "hello", INT64_MAX},
        {u"2:5:hello:19:9223372036854775808", false, "", 0},
        {u"99999999999999:2:\u6f22\u5b57:1:5", true, "\xe6\xbc\xa2\xe5\xad\x97", 5},
    };
    for (const Case& c : cases) {
        ZTString name;
        int64_t number = 0;
        const ZTString line{std::u16string_view(c.line)};
        EXPECT_EQ(ParseListLine(line, name, number), c.ok) << Utf8(line);
        // For a refused line only the answer is checked, so the name and number in those rows
        // don't matter.
        if (c.ok) {
            EXPECT_EQ(Utf8(name), c.name);
            EXPECT_EQ(number, c.number);
        }
    }
}

TEST(ListFile, FilesOfLines) {
    ZTString path;
    GetSpecialFolderPath(path, kSpecialFolderRoamingAppData);
    AppendPath(path, ZTString("list.txt"));
    const std::string unix = w32c::ToUnixPath(path.GetView(), true);
    std::ofstream(unix, std::ios::binary) << "2:5:alpha:2:11\r\n2:4:beta:1:7\r\n2:5:alpha:2:99\r\n";
    int64_t n = -1;
    EXPECT_TRUE(FindNumberInListFile(n, path, ZTString("beta")));
    EXPECT_EQ(n, 7);
    // Where a name occurs twice the first line wins: 11, not 99.
    EXPECT_TRUE(FindNumberInListFile(n, path, ZTString("alpha")));
    EXPECT_EQ(n, 11);
    // True means that the file could be read through, not that the name was found. Names are
    // case-sensitive, so this one is missing and the number is set to 0.
    EXPECT_TRUE(FindNumberInListFile(n, path, ZTString("ALPHA")));
    EXPECT_EQ(n, 0);
    // The old entry must be gone afterwards, as the names replace the list and are not added to
    // it.
    std::vector<std::shared_ptr<ZTString>> names{std::make_shared<ZTString>("old")};
    ASSERT_TRUE(ReadNamesFromListFile(names, path));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(Utf8(*names[0]) + Utf8(*names[1]) + Utf8(*names[2]), "alphabetaalpha");

    std::ofstream(unix, std::ios::binary) << "2:4:beta:1:7\r\nbroken\r\n";
    // The search stops at beta, before the broken line. Looking for gamma runs into that line and
    // fails.
    EXPECT_TRUE(FindNumberInListFile(n, path, ZTString("beta")));
    EXPECT_FALSE(FindNumberInListFile(n, path, ZTString("gamma")));
    EXPECT_FALSE(ReadNamesFromListFile(names, path));
    // A failed read leaves the list with its three earlier names.
    EXPECT_EQ(names.size(), 3u);

    ZTString missing = path;
    missing.Append(u"x", 1);
    EXPECT_FALSE(FindNumberInListFile(n, missing, ZTString("beta")));
    EXPECT_FALSE(ReadNamesFromListFile(names, missing));

    EXPECT_TRUE(EmptyFile(path));
    EXPECT_EQ(ReadAll(unix), "");
    EXPECT_FALSE(EmptyFile(missing));
}

} // namespace
