/*
 * Starts real children through the Windows process and shell calls and checks what they were given
 * and how they ended. The children are this same program: an argument "--qv-child=name" selects
 * one of the QV_CHILD_MAIN routines, which answer by exit code, by files under the test prefix, or
 * by a message to the parent. The splitting and joining of command lines is tested first, mostly
 * without a child, because the launches rely on it. The shell tests put a small script in the
 * opener's place through QUILVANE_OPENER and read from its log what reached it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "testkit/ChildProcess.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/Handles.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Memory.h"
#include "win32compat/kernel/Process.h"
#include "win32compat/kernel/Sync.h"
#include "win32compat/kernel/Utf.h"

namespace {

// readlink writes no terminating NUL, so the string is built from the returned length. An
// unreadable link gives an empty string.
std::string SelfPath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// A Unix path seen through drive Z:.
std::u16string ThroughZ(const std::string& unixPath) {
    // The path must be absolute, since its leading slash becomes the backslash after the drive:
    // "/tmp/a b" turns into "Z:\tmp\a b".
    std::u16string w = u"Z:" + w32c::Widen(unixPath);
    for (auto& c : w)
        if (c == u'/') c = u'\\';
    return w;
}

// This test program as Windows names it: the same file with ".exe".
std::u16string SelfExe() { return ThroughZ(SelfPath()) + u".exe"; }

std::string Prefix() { return testkit::CurrentPrefix(); }

// A file that cannot be opened reads as an empty string, which Log() uses for "the opener wrote
// nothing". Inside this namespace the name hides the Windows call, so code that wants that one
// writes ::ReadFile.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An existing file is truncated and keeps its mode, so a script made executable once can be
// rewritten and still run.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The NUL follows each part instead of standing between parts, so empty arguments stay visible:
// {"a", ""} gives "a", NUL, NUL, while {"a"} gives "a", NUL. The opener script writes its log in
// the same form.
std::string Joined(const std::vector<std::string>& parts) {
    std::string s;
    for (auto& p : parts) s += p + '\0';
    return s;
}

// The children record their arguments as UTF-8, so expected lists go through here before they are
// compared with the recorded files.
std::vector<std::string> Narrowed(const std::vector<std::u16string>& args) {
    std::vector<std::string> out;
    for (auto& a : args) out.push_back(w32c::Utf16ToUtf8(a));
    return out;
}

// Copies the strings out and then frees the array, which is a single LocalFree block holding the
// strings too. A failed call gives an empty list, the same as no arguments, so tests of failure
// call CommandLineToArgvW directly.
std::vector<std::u16string> ToArgv(LPCWSTR line) {
    int n = -1;
    LPWSTR* argv = CommandLineToArgvW(line, &n);
    std::vector<std::u16string> out;
    if (!argv) return out;
    for (int i = 0; i < n; ++i) out.emplace_back(argv[i]);
    EXPECT_EQ(argv[n], nullptr);
    EXPECT_EQ(LocalFree(argv), nullptr);
    return out;
}

// Records its arguments (as main got them, and as its own command line gives them back) and its folder.
QV_CHILD_MAIN(recordargs) {
    // The prefix reaches the child through the environment. It must be set there, as a null
    // pointer cannot become a std::string.
    const std::string root = std::getenv("QUILVANE_PREFIX");
    WriteFile(root + "/real.bin", Joined(args));
    auto parsed = ToArgv(GetCommandLineW());
    std::vector<std::string> rest;
    // Skips the program name and the "--qv-child" switch. What is left should equal the arguments
    // given to this routine, so real.bin and parsed.bin can be held against the same expected
    // list.
    for (size_t i = 2; i < parsed.size(); ++i) rest.push_back(w32c::Utf16ToUtf8(parsed[i]));
    WriteFile(root + "/parsed.bin", Joined(rest));
    char cwd[4096];
    WriteFile(root + "/cwd.txt", getcwd(cwd, sizeof cwd) ? cwd : "");
    return 7;
}

// Sends what is in the file its first argument names, as the hub opens a document given on its command line.
QV_CHILD_MAIN(openarg) {
    auto parsed = ToArgv(GetCommandLineW());
    // Entry 0 is the program, entry 1 the switch and entry 2 the file to open. The codes 2, 3 and
    // 4 tell which step failed; 1 means the content was sent.
    if (parsed.size() < 3) return 2;
    HANDLE h = CreateFileW(parsed[2].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 3;
    char buf[64] = {};
    DWORD got = 0;
    const bool read = ::ReadFile(h, buf, sizeof buf - 1, &got, nullptr);
    CloseHandle(h);
    if (!read) return 4;
    testkit::ChildSend(std::string(buf, got));
    return 1;
}

// Without an argument the child ends with 0, which suits tests that only need a program that exits
// at once.
QV_CHILD_MAIN(exitwith) { return args.empty() ? 0 : std::atoi(args[0].c_str()); }

// Waits until someone opens the FIFO for writing and closes it.
QV_CHILD_MAIN(waitfifo) {
    // Opening a FIFO for reading blocks until a writer opens it, so a child whose FIFO nobody
    // touches stays here for as long as the test needs it running.
    int fd = open(args.at(0).c_str(), O_RDONLY);
    if (fd < 0) return 99;
    char buf[64];
    // read returns 0 once the last writer has closed, so code 5 proves that a writer came and
    // went.
    while (read(fd, buf, sizeof buf) > 0) {
    }
    close(fd);
    return 5;
}

// 1 when the descriptor is open in the child.
QV_CHILD_MAIN(hasfd) { return fcntl(std::atoi(args.at(0).c_str()), F_GETFD) >= 0 ? 1 : 0; }

// ---------------------------------------------------------------------------------------------------

TEST(ProcessCommandLine, SplitsArgumentsByTheWindowsRules) {
    // The least obvious row is "a""b c": the first quote opens, the doubled quote yields one
    // literal quote and also ends the quoted part, so the blank after b separates. The last quote
    // then opens a part that the end of the line closes, leaving c.
    struct Case {
        std::u16string line;  // after the program name
        std::vector<std::u16string> args;
    } cases[] = {
        {uR"(a\\"b c")", {uR"(a\b c)"}},            // even backslashes before a quote: halved, quote opens
        {uR"(a\\\"b)", {uR"(a\"b)"}},               // odd: halved, and the quote is literal
        {uR"("a b" c)", {u"a b", u"c"}},
        {uR"(a\\b c\)", {uR"(a\\b)", uR"(c\)"}},   // backslashes not before a quote stay as they are
        {uR"("C:\dir\\" next)", {uR"(C:\dir\)", u"next"}},
        {uR"(x "" y)", {u"x", u"", u"y"}},           // empty quotes: an empty argument
        {uR"("")", {u""}},
        {u"a\tb   c ", {u"a", u"b", u"c"}},
        {uR"(ab"c d"ef)", {u"abc def"}},             // quotes may open and close inside a word
        {uR"("unterminated \" quote)", {uR"(unterminated " quote)"}},
        {uR"("a""b c")", {uR"(a"b)", u"c"}},        // a doubled quote inside quotes ends the quoted part
        {uR"(\"x\")", {uR"("x")"}},
        {u"", {}},
    };
    // The plain name p stands in front because the first word follows rules of its own, tested
    // separately below. Both splitters, the Windows call and SplitCommandLine, must agree on each
    // row.
    for (auto& c : cases) {
        std::vector<std::u16string> expected{u"p"};
        expected.insert(expected.end(), c.args.begin(), c.args.end());
        std::u16string line = u"p " + c.line;
        EXPECT_EQ(Narrowed(ToArgv(line.c_str())), Narrowed(expected)) << w32c::Utf16ToUtf8(line);
        EXPECT_EQ(w32c::SplitCommandLine(line), expected);
    }
}

// A name that starts with a quote ends at the next quote, whatever precedes it; any other name
// ends at the first blank. So in "C:\dir\"next the backslash stays in the name and next becomes an
// argument of its own, though no blank parts them. A line that starts with a blank has an empty
// program name.
TEST(ProcessCommandLine, ProgramNameKnowsNoEscapes) {
    struct Case {
        std::u16string line;
        std::vector<std::u16string> args;
    } cases[] = {
        {uR"("C:\Program Files\app.exe" -x)", {uR"(C:\Program Files\app.exe)", u"-x"}},
        {uR"(C:\tools\"odd\" y)", {uR"(C:\tools\"odd\")", u"y"}},
        {uR"("C:\dir\"next)", {uR"(C:\dir\)", u"next"}},
        {uR"("no end)", {u"no end"}},
        {u" leading", {u"", u"leading"}},
    };
    for (auto& c : cases) EXPECT_EQ(ToArgv(c.line.c_str()), c.args) << w32c::Utf16ToUtf8(c.line);
}

// The answer is the path of the running file as it is on disk, without the ".exe" that SelfExe()
// adds.
TEST(ProcessCommandLine, EmptyLineGivesTheProgramPath) {
    EXPECT_EQ(ToArgv(u""), std::vector<std::u16string>{ThroughZ(SelfPath())});
    SetLastError(0);
    EXPECT_EQ(CommandLineToArgvW(u"a b", nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(ProcessCommandLine, JoinedArgumentsSplitBackUnchanged) {
    const std::vector<std::u16string> args{
        uR"(C:\Program Files\app.exe)", u"plain", u"", u"a b", u"tab\there", uR"(quote"inside)", uR"(\"")",
        uR"(trailing\)", uR"(trailing two\\)", uR"(\\server\share\)", uR"(C:\Program Files\)", u"\"",
        uR"(a\\\"b)", u"\u3042 \U0001F600"};
    const std::u16string line = w32c::JoinCommandLine(args);
    EXPECT_EQ(w32c::SplitCommandLine(line), args) << w32c::Utf16ToUtf8(line);
    // Arguments that need no quotes get none.
    EXPECT_EQ(w32c::JoinCommandLine({u"prog", u"a", u"b"}), u"prog a b");
}

TEST(ProcessCommandLine, OwnCommandLineGivesBackTheRealArguments) {
    std::string raw = ReadFile("/proc/self/cmdline");
    std::vector<std::u16string> real;
    // The kernel ends each argument with a NUL, so stepping one past it keeps empty arguments as
    // entries of their own.
    for (size_t start = 0; start < raw.size();) {
        size_t end = raw.find('\0', start);
        real.push_back(w32c::Widen(raw.substr(start, end - start)));
        start = end + 1;
    }
    EXPECT_EQ(ToArgv(GetCommandLineW()), real);
    EXPECT_EQ(GetCommandLineW(), GetCommandLineW());  // one buffer for the process's life
}

TEST(ProcessCommandLine, ArgumentNamingAFileInLatin1BytesOpensThatFile) {
    // Names that differ only in their malformed bytes: each argument must reach its own file.
    const std::vector<std::string> names{"caf\xE9.txt", "caf\xE8.txt", "\xFF\xFE name", "\xFE\xFF name",
                                         "\xE3\x81.txt", "\xE3\x82.txt"};
    for (auto& name : names) WriteFile(Prefix() + "/" + name, "inside " + name);
    for (auto& name : names) {
        // Built from raw bytes and not with ThroughZ, so that the malformed bytes travel in the
        // child's real arguments and are widened there, by its own GetCommandLineW.
        std::string windows = "Z:" + Prefix() + "/" + name;
        for (auto& c : windows)
            if (c == '/') c = '\\';
        testkit::ChildProcess child("openarg", {windows});
        std::string got;
        EXPECT_TRUE(child.Receive(got, 10000)) << name;
        EXPECT_EQ(got, "inside " + name);
        EXPECT_EQ(child.Wait(), 1) << name;  // 3: the name could not be opened
    }
}

// ---------------------------------------------------------------------------------------------------

class ProcessLaunch : public ::testing::Test {
protected:
    // Starts the command line with the flags the framework uses; null handle on failure.
    HANDLE Start(std::u16string line, LPCWSTR application = nullptr, LPCWSTR folder = nullptr, BOOL inherit = FALSE) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // CreateProcessW takes a writable command line, which is why Start holds its own copy of
        // the string and passes data().
        if (!CreateProcessW(application, line.data(), nullptr, nullptr, inherit,
                            CREATE_DEFAULT_ERROR_MODE | CREATE_NEW_PROCESS_GROUP | CREATE_NEW_CONSOLE, nullptr,
                            folder, &si, &pi))
            return nullptr;
        EXPECT_NE(pi.dwProcessId, 0u);
        // The thread handle is of no use to the tests and is closed here. The process handle
        // passes to the caller, who must close it or hand it to WaitExit.
        CloseHandle(pi.hThread);
        return pi.hProcess;
    }

    // Takes over the handle and closes it, so it must not be used afterwards. The wait has no
    // limit: a child that never ends hangs the test.
    DWORD WaitExit(HANDLE h) {
        EXPECT_EQ(WaitForSingleObject(h, INFINITE), DWORD(WAIT_OBJECT_0));
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(h, &code));
        CloseHandle(h);
        return code;
    }

    // Puts this program in front and quotes where needed, so the arguments can be given as plain
    // strings.
    std::u16string Line(const std::vector<std::u16string>& args) {
        std::vector<std::u16string> all{SelfExe()};
        all.insert(all.end(), args.begin(), args.end());
        return w32c::JoinCommandLine(all);
    }
};

TEST_F(ProcessLaunch, ExitCodeComesThroughTheWait) {
    // Quoted by hand, so that this basic launch does not depend on JoinCommandLine.
    HANDLE h = Start(u"\"" + SelfExe() + u"\" --qv-child=exitwith 7");
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_EQ(WaitExit(h), 7u);
}

TEST_F(ProcessLaunch, RunningChildIsStillActiveUntilItEnds) {
    const std::string fifo = Prefix() + "/gate";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    HANDLE h = Start(Line({u"--qv-child=waitfifo", w32c::Widen(fifo)}));
    ASSERT_NE(h, nullptr);
    DWORD code = 0;
    // No writer has opened the FIFO yet, so the child cannot have ended, however fast it started.
    EXPECT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_TIMEOUT));
    int fd = -1;
    // A non-blocking open for writing fails with ENXIO while no reader has the FIFO open, so the
    // loop ends exactly when the child has reached its own open. Any other error is a real
    // failure.
    while ((fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {  // until the child reads
        ASSERT_EQ(errno, ENXIO);
        ASSERT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_TIMEOUT)) << "child ended early";
        SwitchToThread();
    }
    // This was the only writer, so closing it gives the child its end of file and lets it exit
    // with 5.
    close(fd);
    EXPECT_EQ(WaitExit(h), 5u);
}

TEST_F(ProcessLaunch, BlanksQuotesAndBackslashesArriveAsOneArgumentEach) {
    // The fifth argument would create a file x in the child's folder if a shell ever saw the line;
    // the last check of this test looks for that file.
    const std::vector<std::u16string> args{u"a b", u"", uR"(say "hi")", uR"(C:\dir\)", u"$(touch x); `y` | z",
                                           u"\u65E5\u672C"};
    std::vector<std::u16string> line{u"--qv-child=recordargs"};
    line.insert(line.end(), args.begin(), args.end());
    HANDLE h = Start(Line(line), nullptr, ThroughZ(Prefix()).c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitExit(h), 7u);
    EXPECT_EQ(ReadFile(Prefix() + "/real.bin"), Joined(Narrowed(args)));
    EXPECT_EQ(ReadFile(Prefix() + "/parsed.bin"), Joined(Narrowed(args)));
    char real[4096];
    // getcwd reports the folder with symbolic links resolved, so the prefix is resolved too before
    // comparing.
    ASSERT_NE(realpath(Prefix().c_str(), real), nullptr);
    EXPECT_EQ(ReadFile(Prefix() + "/cwd.txt"), real);
    EXPECT_FALSE(access((Prefix() + "/x").c_str(), F_OK) == 0);
}

TEST_F(ProcessLaunch, ProgramNamesEndingInExeMapToOurExecutables) {
    const std::u16string bare = ThroughZ(SelfPath());
    for (const std::u16string& app : {SelfExe(), bare, std::u16string(u"z:") + bare.substr(2)}) {
        // With the application given, the first word of the line is just the child's argument 0
        // and does not choose the program.
        HANDLE h = Start(u"ignored --qv-child=exitwith 3", app.c_str());
        ASSERT_NE(h, nullptr) << w32c::Utf16ToUtf8(app);
        EXPECT_EQ(WaitExit(h), 3u);
    }
}

TEST_F(ProcessLaunch, ProgramNamesAreFoundCaseBlind) {
    std::u16string upper = SelfExe();
    // Only the file name with its ".exe" is put in upper case; the folders keep their spelling.
    const size_t name = upper.find_last_of(u'\\') + 1;
    for (size_t i = name; i < upper.size(); ++i)
        if (upper[i] >= u'a' && upper[i] <= u'z') upper[i] = char16_t(upper[i] - u'a' + u'A');
    HANDLE h = Start(w32c::JoinCommandLine({upper, u"--qv-child=exitwith", u"4"}));
    ASSERT_NE(h, nullptr) << w32c::Utf16ToUtf8(upper);
    EXPECT_EQ(WaitExit(h), 4u);
}

TEST_F(ProcessLaunch, ChildStartsInTheCurrentDirectoryUnlessGivenOne) {
    WCHAR before[4096];
    ASSERT_GT(GetCurrentDirectoryW(4096, before), 0u);
    const std::string sub = Prefix() + "/sub dir";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    // The child gets no folder of its own, so it should start in this one. The setting belongs to
    // the whole test process, hence the way back at the end.
    ASSERT_TRUE(SetCurrentDirectoryW(ThroughZ(sub).c_str()));
    HANDLE h = Start(Line({u"--qv-child=recordargs"}));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitExit(h), 7u);
    char real[4096];
    ASSERT_NE(realpath(sub.c_str(), real), nullptr);
    EXPECT_EQ(ReadFile(Prefix() + "/cwd.txt"), real);
    SetCurrentDirectoryW(before);
}

// The four codes differ on purpose: a missing folder on the program's path, a missing file in an
// existing folder, a missing start folder for a program that exists, and a file that may not be
// executed.
TEST_F(ProcessLaunch, MissingProgramsAndFoldersFailWithWindowsCodes) {
    SetLastError(0);
    EXPECT_EQ(Start(u"\"Z:\\no\\such\\folder\\app.exe\" x"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(Start(w32c::JoinCommandLine({ThroughZ(Prefix()) + u"\\missing.exe"})), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Start(Line({u"--qv-child=exitwith"}), nullptr, u"Z:\\no\\such\\folder"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    const std::string plain = Prefix() + "/data.exe";
    WriteFile(plain, "not a program");
    // Without any execute bit even root cannot run the file, so the result does not depend on who
    // runs the tests.
    chmod(plain.c_str(), 0600);
    EXPECT_EQ(Start(w32c::JoinCommandLine({ThroughZ(plain)})), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(ProcessLaunch, TerminateEndsTheChildWithTheGivenCode) {
    const std::string fifo = Prefix() + "/never";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    HANDLE h = Start(Line({u"--qv-child=waitfifo", w32c::Widen(fifo)}));
    ASSERT_NE(h, nullptr);
    // Nobody ever opens this FIFO for writing, so the child can end through this call alone.
    EXPECT_TRUE(TerminateProcess(h, 42));
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), DWORD(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, 42u);
    SetLastError(0);
    // A process that has already ended cannot be terminated again. The handle is still open at
    // this point, so the refusal comes from the process's state.
    EXPECT_FALSE(TerminateProcess(h, 1));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(h);
}

TEST_F(ProcessLaunch, OpenFilesReachTheChildOnlyWhenInherited) {
    int fd = open(Prefix().c_str(), O_RDONLY | O_DIRECTORY);  // no close-on-exec
    ASSERT_GE(fd, 3);
    // An inherited descriptor keeps its number, so the child is told which one to look for. The
    // same line runs twice, and only the inherit flag differs: 0 means not open, 1 means open.
    const std::u16string line = Line({u"--qv-child=hasfd", w32c::Widen(std::to_string(fd))});
    HANDLE h = Start(line);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitExit(h), 0u);
    h = Start(line, nullptr, nullptr, TRUE);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitExit(h), 1u);
    close(fd);
}

TEST_F(ProcessLaunch, UnsupportedRequestsFailInsteadOfRunningDifferently) {
    STARTUPINFOW si{};
    PROCESS_INFORMATION pi{};
    // The program and its arguments are good, so the flag or the environment block is what makes
    // each call below fail.
    std::u16string line = Line({u"--qv-child=exitwith"});
    EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                                &si, &pi));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
    // The written NUL and the literal's own together make the double NUL that ends an environment
    // block.
    char16_t env[] = u"A=1\0";
    EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, env, nullptr, &si, &pi));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
}

// ---------------------------------------------------------------------------------------------------

class ProcessShell : public ProcessLaunch {
protected:
    void SetUp() override {
        // The opener stand-in records its arguments, NUL-terminated, beside itself.
        opener_ = Prefix() + "/opener.sh";
        // "$@" keeps each argument whole and $0 is the script's own path, so the log is
        // opener.sh.log. The script appends, so the log gathers the calls of a whole test and the
        // expected lists grow with it.
        WriteFile(opener_, "#!/bin/sh\nprintf '%s\\0' \"$@\" >> \"$0.log\"\n");
        chmod(opener_.c_str(), 0700);
        setenv("QUILVANE_OPENER", opener_.c_str(), 1);
    }
    // The variable belongs to the whole process and would otherwise reach later tests.
    void TearDown() override { unsetenv("QUILVANE_OPENER"); }

    // Empty as long as the opener has not run, because a missing file reads as an empty string.
    std::string Log() { return ReadFile(opener_ + ".log"); }

    // ShellExecuteExW, waiting for what it started; answers hInstApp.
    intptr_t Run(LPCWSTR verb, const std::u16string& file, LPCWSTR parameters = nullptr, DWORD* exitCode = nullptr,
                 LPCWSTR directory = nullptr) {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        // Asks for the process handle back. Without it Run could not wait, and a test might read
        // the log or the recorded files before the child had written them.
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpVerb = verb;
        info.lpFile = file.c_str();
        info.lpParameters = parameters;
        info.lpDirectory = directory;
        info.nShow = SW_SHOWNORMAL;
        BOOL ok = ShellExecuteExW(&info);
        const intptr_t answer = reinterpret_cast<intptr_t>(info.hInstApp);
        // Values above 32 mean success and the SE_ERR codes lie at or below it, so the return
        // value and hInstApp must tell the same story.
        EXPECT_EQ(ok != FALSE, answer > 32);
        if (ok) {
            EXPECT_NE(info.hProcess, nullptr);
            // WaitExit also closes the handle. On failure there is none, and *exitCode keeps the
            // value the caller gave it.
            DWORD code = WaitExit(info.hProcess);
            if (exitCode) *exitCode = code;
        } else {
            EXPECT_EQ(info.hProcess, nullptr);
        }
        return answer;
    }

    std::string opener_;
};

TEST_F(ProcessShell, ProgramGetsTheParametersSplitLikeACommandLine) {
    for (LPCWSTR verb : {u"open", u"RunAs", static_cast<LPCWSTR>(nullptr)}) {
        DWORD code = 0;
        EXPECT_GT(Run(verb, SelfExe(), uR"(--qv-child=recordargs "a b" c\"d)", &code), 32);
        EXPECT_EQ(code, 7u);
        EXPECT_EQ(ReadFile(Prefix() + "/real.bin"), Joined({"a b", "c\"d"}));
        // Removed so that the next verb cannot pass on the record of the previous one.
        unlink((Prefix() + "/real.bin").c_str());
    }
    // The plain form reports success the same way (the child only exits).
    const intptr_t answer = reinterpret_cast<intptr_t>(
        ShellExecuteW(nullptr, u"open", SelfExe().c_str(), u"--qv-child=exitwith", nullptr, SW_SHOWNORMAL));
    EXPECT_GT(answer, 32);
    // Programs are started directly, without going through the opener.
    EXPECT_EQ(Log(), "");
}

// A missing start folder is reported here as ERROR_PATH_NOT_FOUND, while CreateProcessW above
// answers ERROR_DIRECTORY for the same mistake.
TEST_F(ProcessShell, FailuresAreReportedWithShellCodes) {
    struct Case {
        LPCWSTR verb;
        std::u16string file;
        LPCWSTR directory;
        intptr_t answer;
        DWORD error;
    } cases[] = {
        {u"open", ThroughZ(Prefix()) + u"\\missing.exe", nullptr, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
        {u"open", u"Z:\\no\\such\\folder\\app.exe", nullptr, SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
        {u"open", u"", nullptr, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
        {u"print", SelfExe(), nullptr, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
        {u"open", SelfExe(), u"Z:\\no\\such\\folder", SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
    };
    // Parameters that end a started child at once, should one start by mistake.
    const LPCWSTR quit = u"--qv-child=exitwith 9";
    // Each row goes through both forms, ShellExecuteW and, by way of Run, ShellExecuteExW, which
    // must give the same answer.
    for (auto& c : cases) {
        SetLastError(0);
        const intptr_t answer = reinterpret_cast<intptr_t>(
            ShellExecuteW(nullptr, c.verb, c.file.c_str(), quit, c.directory, SW_SHOWNORMAL));
        EXPECT_EQ(answer, c.answer) << w32c::Utf16ToUtf8(c.file);
        EXPECT_EQ(GetLastError(), c.error) << w32c::Utf16ToUtf8(c.file);
        EXPECT_EQ(Run(c.verb, c.file, quit, nullptr, c.directory), c.answer);
    }
}

TEST_F(ProcessShell, OpenerGetsAWebAddressAsOneArgument) {
    // Blanks, quotes, $(id), backquotes and the pipe would be split or run by a shell. A single
    // record in the log, equal to the address, shows that none took part.
    const std::u16string url = u"https://example.com/a b?q=\"x\"&r=$(id);`w` | t";
    EXPECT_GT(Run(u"open", url), 32);
    // The scheme is matched without regard to case, and the address is handed on as written.
    EXPECT_GT(Run(u"open", u"HTTP://example.com/"), 32);
    EXPECT_EQ(Log(), Joined({w32c::Utf16ToUtf8(url), "HTTP://example.com/"}));
}

TEST_F(ProcessShell, OpenerRefusesEveryOtherKindOfAddress) {
    // Besides other schemes, the list holds web addresses in bad form: one without slashes, one
    // without a host and one with a line break inside.
    for (const char16_t* url : {u"file:///etc/passwd", u"javascript:alert(1)", u"JavaScript://x%0aalert(1)",
                                u"mailto:a@example.com", u"ftp://example.com/", u"http:example.com",
                                u"http://", u"https://example.com/\nsecond"}) {
        SetLastError(0);
        const intptr_t answer =
            reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, u"open", url, nullptr, nullptr, SW_SHOWNORMAL));
        EXPECT_EQ(answer, SE_ERR_NOASSOC) << w32c::Utf16ToUtf8(url);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_ASSOCIATION));
    }
    // Looks for the file itself, since Log() cannot tell a missing log from an empty one.
    EXPECT_EQ(access((opener_ + ".log").c_str(), F_OK), -1);  // the opener never ran
}

TEST_F(ProcessShell, FoldersAndKnownDocumentsGoToTheOpenerAsUnixPaths) {
    const std::string folder = Prefix() + "/My Folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    WriteFile(folder + "/Report.PDF", "%PDF");
    WriteFile(folder + "/notes.xyz", "?");
    EXPECT_GT(Run(u"open", ThroughZ(folder) + u"\\Report.PDF"), 32);
    EXPECT_GT(Run(u"open", ThroughZ(folder)), 32);
    EXPECT_EQ(Log(), Joined({folder + "/Report.PDF", folder}));

    // On drive C:, and relative to the given folder.
    const std::string docs = w32c::DriveC() + "/Docs";
    // Created as Docs and Book.epub but asked for below as docs\book.EPUB: the opener must get the
    // spelling on disk, as a Unix path is case-sensitive.
    ASSERT_EQ(mkdir(docs.c_str(), 0700), 0);
    WriteFile(docs + "/Book.epub", "PK");
    EXPECT_GT(Run(u"open", u"C:\\docs\\book.EPUB"), 32);
    // A relative name is resolved against the given folder, and again the log shows the disk's
    // spelling, Report.PDF.
    EXPECT_GT(Run(u"open", u"Report.pdf", nullptr, nullptr, ThroughZ(folder).c_str()), 32);
    EXPECT_EQ(Log(), Joined({folder + "/Report.PDF", folder, docs + "/Book.epub", folder + "/Report.PDF"}));

    // This file exists, so the refusal is about its kind. The next two are of a known kind but
    // missing: first the file alone, then its folder as well.
    EXPECT_EQ(Run(u"open", ThroughZ(folder) + u"\\notes.xyz"), SE_ERR_NOASSOC);
    EXPECT_EQ(Run(u"open", ThroughZ(folder) + u"\\gone.pdf"), SE_ERR_FNF);
    EXPECT_EQ(Run(u"open", ThroughZ(folder) + u"\\gone\\x.pdf"), SE_ERR_PNF);
    // Unchanged from the check above: none of the three failures reached the opener.
    EXPECT_EQ(Log(), Joined({folder + "/Report.PDF", folder, docs + "/Book.epub", folder + "/Report.PDF"}));
}

// An opener that ends at once saying nothing opens the target (xdg-open without a browser: 3, a program that
// failed: 4) is no success; one that ends well, or for another reason, or is still running is.
TEST_F(ProcessShell, AnOpenerThatTookNothingIsAFailure) {
    const struct {
        int exit;
        intptr_t answer;
    } cases[] = {{0, 42}, {3, SE_ERR_NOASSOC}, {4, SE_ERR_NOASSOC}, {1, 42}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exit);
        // Replaces the logging script from SetUp; the file keeps its execute permission.
        WriteFile(opener_, "#!/bin/sh\nexit " + std::to_string(c.exit) + "\n");
        const intptr_t answer =
            reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, u"open", u"https://example.com/", nullptr, nullptr, SW_SHOW));
        EXPECT_EQ(answer, c.answer);
    }
    // Still running when the wait ends (on the stand-in's clock): taken.
    WriteFile(opener_, "#!/bin/sh\nprintf x > \"$0.log\"\nexec sleep 60\n");
    // From here the wait inside the call ends when the test moves the clock, not when real time
    // passes. The script uses exec, so the process started is sleep itself and terminating it
    // leaves no child behind.
    w32c::clock::EnableTestClock();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = u"https://example.com/";
    BOOL ok = FALSE;
    // The call blocks until the clock moves, so it runs on a second thread while this one moves
    // it.
    std::thread run([&] { ok = ShellExecuteExW(&info); });
    // Polls in real time, at most 3000 times 10 ms or 30 seconds. The clock may move only after
    // the opener has shown that it runs; otherwise the test would not cover one that is still
    // running.
    for (int i = 0; i < 3000 && Log().empty(); ++i) usleep(10000);
    ASSERT_EQ(Log(), "x") << "the opener never started";
    w32c::clock::Advance(2000);
    // ok and info are written by the other thread and may be read only after the join.
    run.join();
    w32c::clock::DisableTestClock();
    EXPECT_TRUE(ok);
    EXPECT_EQ(reinterpret_cast<intptr_t>(info.hInstApp), 42);
    ASSERT_NE(info.hProcess, nullptr);
    // The opener would sleep on for a minute, so the test ends it, waits for it and closes the
    // handle it asked for.
    EXPECT_TRUE(TerminateProcess(info.hProcess, 9));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), DWORD(WAIT_OBJECT_0));
    CloseHandle(info.hProcess);
}

TEST_F(ProcessShell, WithoutOpenerOrDesktopTheFailureIsReported) {
    unsetenv("QUILVANE_OPENER");
    const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY"};
    std::string saved[2];
    bool had[2];
    // had[] keeps apart a variable that was unset and one that was set but empty, so the loop at
    // the end restores exactly what was there.
    for (int i = 0; i < 2; ++i) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        if (v) saved[i] = v;
        unsetenv(names[i]);
    }
    EXPECT_EQ(Run(u"open", u"https://example.com/"), SE_ERR_NOASSOC);
    // An opener that is named but does not exist gives the same answer as having none.
    setenv("QUILVANE_OPENER", (Prefix() + "/not-there").c_str(), 1);
    EXPECT_EQ(Run(u"open", u"https://example.com/"), SE_ERR_NOASSOC);
    for (int i = 0; i < 2; ++i)
        if (had[i]) setenv(names[i], saved[i].c_str(), 1);
}

} // namespace
