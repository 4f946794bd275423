/*
 * Implements Windows process creation, exit codes, command-line parsing and shell opening on top
 * of posix_spawn. CreateProcessW and the shell calls fill a Launch; Spawn starts it, wraps the pid
 * in a ProcessObject and gives a detached thread running Reap a share of it. Reap waits for the
 * child to end, then records the exit code under KernelLock(), the lock that GetExitCodeProcess
 * and TerminateProcess also take. ShellOpen sorts its target into web URL, program, folder or
 * document and reports through a ShellAnswer, which the two exported shell functions translate for
 * their callers. Split and the two Quote functions mirror each other, so a change to one side
 * needs the other.
 */
#include "win32compat/kernel/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "win32compat/kernel/FreshSignals.h"
#include "win32compat/kernel/Handles.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

extern char** environ;

namespace w32c {
namespace {

// One started child. The handles given out and the reaper thread share it, so it stays alive until
// the child has ended even when the handles are closed early.
class ProcessObject : public KernelObject {
public:
    explicit ProcessObject(pid_t processId) : pid(processId) {}
    bool Waitable() const override { return true; }
    // The argument is ignored because a wait uses nothing up: exited does not go back to false, so
    // later waits succeed as well.
    WaitState Poll(bool) override { return exited ? WaitState::Signaled : WaitState::NotSignaled; }

    const pid_t pid;
    // Under KernelLock(). The child is reaped under the lock too, so that while exited is false its pid
    // cannot have been handed to another process.
    bool exited = false;
    DWORD exitCode = STILL_ACTIVE;
    // Set together with terminateCode by TerminateProcess. Reap uses the pair to tell a requested
    // kill from a death by some other signal.
    bool terminated = false;
    DWORD terminateCode = 0;
};

// Thread entry. The argument is a heap-allocated shared_ptr that this thread owns from here on; it
// is moved out and the box deleted before the long wait.
void* Reap(void* p) {
    std::shared_ptr<ProcessObject> proc = std::move(*static_cast<std::shared_ptr<ProcessObject>*>(p));
    delete static_cast<std::shared_ptr<ProcessObject>*>(p);
    siginfo_t info;
    // Waits without the lock. WNOWAIT leaves the ended child unreaped, so its pid stays taken
    // until the waitpid below runs under KernelLock(). Waiting for the end inside the lock would
    // block every other user of it for the child's whole life.
    while (waitid(P_PID, id_t(proc->pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> g(KernelLock());
    int status = 0;
    pid_t r;
    // The child has already ended when the wait above succeeded, so this returns promptly although
    // the lock is held.
    while ((r = waitpid(proc->pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // The order matters: a child that exited by itself before the SIGKILL reached it keeps its own
    // code, and terminateCode counts only for a death by signal. Without TerminateProcess, signal
    // 11 gives 128 + 11 = 139.
    if (r < 0) proc->exitCode = DWORD(-1);  // reaped by someone else: the code is lost
    else if (WIFEXITED(status)) proc->exitCode = DWORD(WEXITSTATUS(status));
    else if (proc->terminated) proc->exitCode = proc->terminateCode;
    else proc->exitCode = DWORD(128 + WTERMSIG(status));
    // Set after exitCode and before the wake-up, all under the lock, so a waiter that sees the
    // object signaled also finds the final code.
    proc->exited = true;
    SignalChanged();
    return nullptr;
}

// What Spawn needs to start one program. program is the file to execute, while argv[0] is only the
// name the child sees, so the two may differ. An empty directory leaves the child in this
// process's own Unix directory.
struct Launch {
    std::string program;
    std::vector<std::string> argv;
    std::string directory;
    bool searchPath = false;
    bool inheritFiles = false;
    bool newGroup = false;
};

// Starts the program and its reaper; answers 0 or an errno value.
int Spawn(const Launch& launch, std::shared_ptr<ProcessObject>& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child before the program is executed, so the directory change does
    // not touch this process.
    if (!launch.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, launch.directory.c_str());
    // Closes descriptors 3 and up in the child; 0, 1 and 2 stay open as the standard streams.
    if (!launch.inheritFiles) posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The flags that FreshSignals answers must be kept and extended, because setflags below
    // replaces the whole set.
    short flags = FreshSignals(attr);
    if (launch.newGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 means a new group whose id is the child's own pid.
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawnattr_setflags(&attr, flags);
    // The pointers lead into launch.argv, which must stay unchanged until the spawn call returns.
    // The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : launch.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Both calls answer the error number directly instead of setting errno. posix_spawnp searches
    // PATH for a name without a slash; posix_spawn takes the program as a path.
    int rc = launch.searchPath
                 ? posix_spawnp(&pid, launch.program.c_str(), &actions, &attr, argv.data(), environ)
                 : posix_spawn(&pid, launch.program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return rc;

    auto proc = std::make_shared<ProcessObject>(pid);
    pthread_attr_t tattr;
    pthread_attr_init(&tattr);
    pthread_attr_setdetachstate(&tattr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&tattr, 256 * 1024);
    // The thread may start after this function has returned, so it cannot be given the address of
    // a local. Ownership passes to Reap only when pthread_create succeeds; the failure branch
    // deletes it.
    auto* arg = new std::shared_ptr<ProcessObject>(proc);
    pthread_t t;
    int trc = pthread_create(&t, &tattr, &Reap, arg);
    pthread_attr_destroy(&tattr);
    if (trc != 0) {
        // Nobody could ever reap it or report its end: undo the start.
        delete arg;
        kill(pid, SIGKILL);
        // Collects the killed child so that no zombie is left. EAGAIN then reaches the Windows
        // caller as ERROR_NOT_ENOUGH_MEMORY through ErrorOfSpawn.
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return EAGAIN;
    }
    out = std::move(proc);
    return 0;
}

DWORD ErrorOfSpawn(int err) {
    switch (err) {
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ErrorFromErrno(err);
    }
}

bool EndsWithNoCase(std::u16string_view s, std::u16string_view tail) {
    return s.size() >= tail.size() && EqualsNoCase(s.substr(s.size() - tail.size()), tail);
}

// stat follows symbolic links, so a link to a regular file counts as a file. IsFolder works the
// same way for directories.
bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The Linux program behind a Windows program path: "x.exe" is our "x" in the same folder when that
// exists. "" with the last error set when there is neither.
std::string ProgramPath(std::u16string_view windowsPath) {
    // Cuts the four characters of the suffix, so "tool.exe" tries "tool" first. When that is not a
    // regular file, the full name is used and may itself be a file called "tool.exe".
    if (EndsWithNoCase(windowsPath, u".exe")) {
        std::string bare = ToUnixPath(windowsPath.substr(0, windowsPath.size() - 4), false);
        if (!bare.empty() && IsFile(bare)) return bare;
    }
    return ToUnixPath(windowsPath, false);
}

// A folder for a child to start in; "" with the last error set when it is not one.
std::string FolderPath(std::u16string_view windowsPath) {
    std::string path = ToUnixPath(windowsPath, false);
    if (path.empty()) return path;
    if (!IsFolder(path)) {
        SetLastError(ERROR_DIRECTORY);
        return {};
    }
    return path;
}

// Windows children start in their parent's current directory unless told otherwise.
std::string InheritedFolder() {
    WCHAR buf[4096];
    DWORD n = GetCurrentDirectoryW(DWORD(std::size(buf)), buf);
    // On success the call answers the length without the terminator; a result as large as the
    // buffer means that it did not fit. The empty string returned then leaves the child in the
    // Unix directory of this process.
    if (n == 0 || n >= std::size(buf)) return {};
    return FolderPath(std::u16string_view(buf, n));
}

// "a.txt" and "sub\a.txt" are relative. A drive prefix or a leading slash of either kind makes a
// path not relative, so "C:a.txt" is not joined to a directory either.
bool IsRelative(std::u16string_view p) {
    return !(p.size() >= 2 && p[1] == u':') && !(!p.empty() && (p[0] == u'\\' || p[0] == u'/'));
}

std::vector<std::string> Utf8Args(const std::vector<std::u16string>& args) {
    std::vector<std::string> out;
    for (auto& a : args) out.push_back(WideToHost(a));
    return out;
}

bool IsArgBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Splits by the Windows quoting rules. programFirst is true for a whole command line, whose first
// token has rules of its own, and false for a plain parameter string. With programFirst a leading
// blank gives an empty first argument.
std::vector<std::u16string> Split(std::u16string_view s, bool programFirst) {
    std::vector<std::u16string> out;
    size_t i = 0;
    const size_t n = s.size();
    if (programFirst && n > 0) {
        // The program name knows no escapes: a quoted one runs to the next quote, a bare one to a blank.
        std::u16string a;
        if (s[0] == u'"') {
            size_t close = s.find(u'"', 1);
            // A quote that is not closed takes the rest of the line, and no further arguments
            // follow.
            if (close == std::u16string_view::npos) {
                a = s.substr(1);
                i = n;
            } else {
                a = s.substr(1, close - 1);
                i = close + 1;
            }
        } else {
            while (i < n && s[i] > 0x20) a += s[i++];
        }
        out.push_back(std::move(a));
    }
    for (;;) {
        while (i < n && IsArgBlank(s[i])) ++i;
        if (i >= n) break;
        std::u16string a;
        // Tracks whether blanks belong to the argument. An argument is stored even when it stays
        // empty, so a pair of quotes standing alone gives one empty argument.
        bool quoted = false;
        while (i < n) {
            const char16_t c = s[i];
            if (!quoted && IsArgBlank(c)) break;
            if (c == u'\\') {
                size_t k = 0;
                while (i < n && s[i] == u'\\') ++k, ++i;
                // Backslashes are special only in front of a quote: each pair gives one, and an
                // odd one left over makes the quote literal. Three backslashes and a quote give
                // one backslash and a literal quote. After an even run the quote stays unread and
                // toggles quoting on the next pass.
                if (i < n && s[i] == u'"') {
                    a.append(k / 2, u'\\');
                    if (k % 2) {
                        a += u'"';
                        ++i;
                    }
                } else {
                    a.append(k, u'\\');
                }
                continue;
            }
            if (c == u'"') {
                if (quoted && i + 1 < n && s[i + 1] == u'"') {
                    // A doubled quote inside quotes is one literal quote, and the quoted part ends.
                    a += u'"';
                    // For example "a""b c" gives two arguments: a"b, because the blank now lies
                    // outside quotes, and then c.
                    i += 2;
                    quoted = false;
                } else {
                    quoted = !quoted;
                    ++i;
                }
                continue;
            }
            a += c;
            ++i;
        }
        out.push_back(std::move(a));
    }
    return out;
}

// Only wraps, without escaping, because Split reads the first token without escapes. Control
// characters and blanks force quotes since a bare program name ends at the first character up to
// 0x20; an empty name needs them to exist at all.
std::u16string QuoteProgram(const std::u16string& a) {
    bool plain = !a.empty();
    for (char16_t c : a)
        if (c <= 0x20) plain = false;
    return plain ? a : u"\"" + a + u"\"";
}

std::u16string QuoteArgument(const std::u16string& a) {
    if (!a.empty() && a.find_first_of(u" \t\n\v\"") == std::u16string::npos) return a;
    std::u16string q = u"\"";
    // Backslashes are held back until the next character shows whether a quote follows, since only
    // then must they be doubled.
    size_t backslashes = 0;
    for (char16_t c : a) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three and the quote: two read back as one
        // backslash, and the third protects the quote.
        if (c == u'"') q.append(backslashes * 2 + 1, u'\\');
        else q.append(backslashes, u'\\');
        backslashes = 0;
        q += c;
    }
    q.append(backslashes * 2, u'\\');
    q += u'"';
    return q;
}

std::string SelfExe() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink adds no terminator, so the string is built from the returned length.
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

std::u16string SelfExeWindows() {
    // Writes the Unix root as drive Z, so /opt/app/tool becomes Z:\opt\app\tool.
    std::u16string w = u"Z:" + HostToWide(SelfExe());
    for (auto& c : w)
        if (c == u'/') c = u'\\';
    return w;
}

std::vector<std::u16string> OwnArguments() {
    std::vector<std::u16string> args;
    int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return args;
    std::string all;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) all.append(buf, size_t(n));
    close(fd);
    size_t start = 0;
    // The kernel ends each argument with a NUL. Two NULs in a row therefore give an empty
    // argument, while the last one adds nothing because start then equals the size.
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.push_back(HostToWide(std::string_view(all).substr(start, end - start)));
        start = end + 1;
    }
    return args;
}

// ---- the shell ----

constexpr intptr_t kShellSuccess = 42;

const char16_t* const kDocumentKinds[] = {u".pdf", u".txt", u".rtf", u".htm",  u".html", u".xml",
                                          u".png", u".jpg", u".jpeg", u".gif", u".bmp",  u".tif",
                                          u".tiff", u".epub", u".zip", u".cwp"};

bool IsKnownDocument(std::u16string_view path) {
    for (auto* kind : kDocumentKinds)
        if (EndsWithNoCase(path, kind)) return true;
    return false;
}

// A scheme of two or more characters: one letter would be a drive.
bool HasUrlScheme(std::u16string_view s, std::u16string_view& scheme) {
    size_t colon = s.find(u':');
    if (colon == std::u16string_view::npos || colon < 2) return false;
    for (size_t i = 0; i < colon; ++i) {
        char16_t c = s[i];
        bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!(letter || (i > 0 && other))) return false;
    }
    scheme = s.substr(0, colon);
    return true;
}

bool IsWebUrl(std::u16string_view url, std::u16string_view scheme) {
    if (!EqualsNoCase(scheme, u"http") && !EqualsNoCase(scheme, u"https")) return false;
    std::u16string_view rest = url.substr(scheme.size() + 1);
    if (rest.size() <= 2 || rest.substr(0, 2) != u"//") return false;
    for (char16_t c : url)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// Starts out as a refusal, so a path that fills in nothing reports failure. process is set only
// when a program was started.
struct ShellAnswer {
    DWORD code = SE_ERR_NOASSOC;  // above 32 on success
    DWORD error = ERROR_NO_ASSOCIATION;
    std::shared_ptr<ProcessObject> process;
};

ShellAnswer Failed(DWORD code, DWORD error) {
    ShellAnswer a;
    a.code = code;
    a.error = error;
    return a;
}

// Picks the shell code for a Windows error. All the codes are at most 32, which callers read as
// failure; the exact error travels along for SetLastError.
ShellAnswer FromError(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return Failed(SE_ERR_FNF, error);
    case ERROR_PATH_NOT_FOUND: return Failed(SE_ERR_PNF, error);
    case ERROR_ACCESS_DENIED: return Failed(SE_ERR_ACCESSDENIED, error);
    case ERROR_NOT_ENOUGH_MEMORY: return Failed(SE_ERR_OOM, error);
    case ERROR_BAD_EXE_FORMAT: return Failed(ERROR_BAD_FORMAT, error);
    default: return Failed(SE_ERR_NOASSOC, error);
    }
}

ShellAnswer Started(Launch& launch) {
    ShellAnswer a;
    int rc = Spawn(launch, a.process);
    if (rc != 0) return FromError(ErrorOfSpawn(rc));
    a.code = DWORD(kShellSuccess);
    a.error = ERROR_SUCCESS;
    return a;
}

// xdg-open's answers for a target nothing took: no program for its kind (3), the program failed (4). An
// opener still running after this long has handed the target over.
constexpr DWORD kOpenerNoProgram = 3, kOpenerFailed = 4;
constexpr DWORD kOpenerAnswerMs = 2000;

// Passes target as a single argument, so no shell interprets it. A program named by the
// environment is run by that exact path and needs no display, while xdg-open is searched in PATH
// and needs X11 or Wayland.
ShellAnswer OpenWithOpener(const std::string& target) {
    Launch launch;
    const char* opener = std::getenv("QUILVANE_OPENER");
    if (opener && *opener) {
        launch.program = opener;
    } else {
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (!(x11 && *x11) && !(wayland && *wayland)) return Failed(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
        launch.program = "xdg-open";
        launch.searchPath = true;
    }
    launch.argv = {launch.program, target};
    ShellAnswer a = Started(launch);
    // Without an opener there is no association, whatever errno said.
    if (a.code == SE_ERR_FNF || a.code == SE_ERR_PNF) return Failed(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    // Blocks the caller for up to two seconds. Only an exit with 3 or 4 in that time is a refusal;
    // another exit code, such as 1, or a timeout counts as opened.
    if (a.process && WaitObjects({a.process}, false, kOpenerAnswerMs) == WAIT_OBJECT_0) {
        DWORD code;
        {
            // Reap writes exitCode under this lock. The inner scope releases it before the answer
            // is judged.
            std::lock_guard<std::mutex> g(KernelLock());
            code = a.process->exitCode;
        }
        if (code == kOpenerNoProgram || code == kOpenerFailed) return Failed(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    }
    return a;
}

// Classifies the target in a fixed order: verb, URL, program, then folder or document. The URL
// test comes before path handling, so a scheme other than http or https is refused and not tried
// as a file name.
ShellAnswer ShellOpen(LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory) {
    const std::u16string_view v = WView(verb);
    if (!v.empty() && !EqualsNoCase(v, u"open") && !EqualsNoCase(v, u"runas"))
        return Failed(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    const std::u16string_view f = WView(file);
    if (f.empty()) return Failed(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);

    std::u16string_view scheme;
    if (HasUrlScheme(f, scheme)) {
        if (!IsWebUrl(f, scheme)) return Failed(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
        return OpenWithOpener(Utf16ToUtf8(f));
    }

    std::string dir;
    std::u16string target(f);
    if (directory && *directory) {
        dir = FolderPath(WView(directory));
        if (dir.empty()) return Failed(SE_ERR_PNF, ERROR_PATH_NOT_FOUND);
        // With directory "C:\docs" and file "a.txt" the target becomes "C:\docs\a.txt". Without a
        // directory the name goes to the path conversion as it is.
        if (IsRelative(target)) target = std::u16string(WView(directory)) + u"\\" + target;
    } else {
        dir = InheritedFolder();
    }

    if (EndsWithNoCase(f, u".exe")) {
        Launch launch;
        launch.program = ProgramPath(target);
        if (launch.program.empty()) return FromError(GetLastError());
        // The child sees the name as the caller wrote it, not the resolved path. The parameters
        // hold no program name, hence the split without programFirst.
        launch.argv.push_back(WideToHost(f));
        for (auto& a : Split(WView(parameters), false)) launch.argv.push_back(WideToHost(a));
        launch.directory = dir;
        return Started(launch);
    }

    // The opener gets an absolute path, which cannot read as one of its options.
    const std::string path = ToUnixPath(target, false);
    if (path.empty()) return FromError(GetLastError());
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return FromError(ErrorFromErrno(errno));
    // A folder passes whatever its name. A regular file needs a known ending, and devices, sockets
    // and pipes are refused.
    if (!S_ISDIR(st.st_mode) && !(S_ISREG(st.st_mode) && IsKnownDocument(f)))
        return Failed(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    return OpenWithOpener(path);
}

} // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) { return Split(line, true); }

std::u16string JoinCommandLine(const std::vector<std::u16string>& args) {
    std::u16string line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) line += u' ';
        // The first element is quoted by the program rule and the others by the argument rule,
        // matching how Split reads them back.
        line += i == 0 ? QuoteProgram(args[i]) : QuoteArgument(args[i]);
    }
    return line;
}

} // namespace w32c

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                    LPSTARTUPINFOW, LPPROCESS_INFORMATION processInformation) {
    using namespace w32c;
    if (!processInformation) return FailWith(ERROR_INVALID_PARAMETER);
    if (environment || (creationFlags & CREATE_SUSPENDED)) return FailWith(ERROR_NOT_SUPPORTED);
    std::vector<std::u16string> args;
    if (commandLine) args = SplitCommandLine(WView(commandLine));
    // An empty command line counts like a missing one: the child still gets an argv[0], the
    // application name.
    if (args.empty() && applicationName) args.push_back(std::u16string(WView(applicationName)));
    // With both given, the application name decides what runs and the command line what the child
    // sees as its arguments, including argv[0].
    const std::u16string program = applicationName && *applicationName ? std::u16string(WView(applicationName))
                                   : args.empty()                       ? std::u16string()
                                                                        : args[0];
    if (program.empty()) return FailWith(ERROR_INVALID_PARAMETER);

    Launch launch;
    launch.program = ProgramPath(program);
    if (launch.program.empty()) return FALSE;
    launch.argv = Utf8Args(args);
    launch.inheritFiles = inheritHandles != FALSE;
    launch.newGroup = (creationFlags & CREATE_NEW_PROCESS_GROUP) != 0;
    if (currentDirectory && *currentDirectory) {
        launch.directory = FolderPath(WView(currentDirectory));
        if (launch.directory.empty()) return FailWith(ERROR_DIRECTORY);
    } else {
        launch.directory = InheritedFolder();
    }
    std::shared_ptr<ProcessObject> proc;
    int rc = Spawn(launch, proc);
    if (rc != 0) return FailWith(ErrorOfSpawn(rc));
    // Both handles refer to the same object, so a wait on either ends with the process. The caller
    // closes both.
    processInformation->hProcess = NewHandle(proc);
    processInformation->hThread = NewHandle(proc);
    processInformation->dwProcessId = DWORD(proc->pid);
    processInformation->dwThreadId = DWORD(proc->pid);
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    if (!exitCode) return w32c::FailWith(ERROR_INVALID_PARAMETER);
    if (process == GetCurrentProcess()) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto proc = w32c::ObjectAs<w32c::ProcessObject>(process);
    if (!proc) return w32c::FailWith(ERROR_INVALID_HANDLE);
    std::lock_guard<std::mutex> g(w32c::KernelLock());
    *exitCode = proc->exited ? proc->exitCode : DWORD(STILL_ACTIVE);
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    // Ends at once, without exit handlers or destructors. The parent sees only the low eight bits,
    // so 256 arrives as 0.
    if (process == GetCurrentProcess()) _exit(int(exitCode));
    auto proc = w32c::ObjectAs<w32c::ProcessObject>(process);
    if (!proc) return w32c::FailWith(ERROR_INVALID_HANDLE);
    std::lock_guard<std::mutex> g(w32c::KernelLock());
    // Reap collects the child under this same lock, so while exited is false the pid still belongs
    // to this child and the kill below cannot hit a stranger.
    if (proc->exited) return w32c::FailWith(ERROR_ACCESS_DENIED);
    // The first caller's code stays; a later call only sends the signal again.
    if (!proc->terminated) {
        proc->terminated = true;
        proc->terminateCode = exitCode;
    }
    if (kill(proc->pid, SIGKILL) != 0) return w32c::FailWithErrno();
    return TRUE;
}

LPWSTR GetCommandLineW() {
    // Built on the first call and not freed, so the pointer stays valid. All callers share the
    // same buffer.
    static auto* line = new std::u16string(w32c::JoinCommandLine(w32c::OwnArguments()));
    return line->data();
}

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* numArgs) {
    if (!numArgs) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::u16string> args;
    if (!commandLine || !*commandLine) args.push_back(w32c::SelfExeWindows());
    else args = w32c::SplitCommandLine(w32c::WView(commandLine));
    size_t units = 0;
    for (auto& a : args) units += a.size() + 1;
    // The pointer table comes first, with one extra slot for the closing null, and the texts
    // follow. For "a b" with 8-byte pointers and 2-byte characters that is 3 * 8 = 24 bytes and
    // then 4 units, 32 bytes in all.
    const size_t table = (args.size() + 1) * sizeof(LPWSTR);
    auto* block = static_cast<unsigned char*>(std::malloc(table + units * sizeof(WCHAR)));
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto** argv = reinterpret_cast<LPWSTR*>(block);
    auto* text = reinterpret_cast<WCHAR*>(block + table);
    for (size_t i = 0; i < args.size(); ++i) {
        argv[i] = text;
        std::memcpy(text, args[i].data(), args[i].size() * sizeof(WCHAR));
        text += args[i].size();
        *text++ = 0;
    }
    argv[args.size()] = nullptr;
    *numArgs = int(args.size());
    return argv;
}

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT) {
    w32c::ShellAnswer a = w32c::ShellOpen(verb, file, parameters, directory);
    // Sets the last error on success too, then to ERROR_SUCCESS.
    SetLastError(a.error);
    return reinterpret_cast<HINSTANCE>(intptr_t(a.code));
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
    if (!info) return w32c::FailWith(ERROR_INVALID_PARAMETER);
    // Cleared first so that the caller finds no stale handle after a failure or without
    // SEE_MASK_NOCLOSEPROCESS.
    info->hProcess = nullptr;
    w32c::ShellAnswer a = w32c::ShellOpen(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory);
    info->hInstApp = reinterpret_cast<HINSTANCE>(intptr_t(a.code));
    SetLastError(a.error);
    if (a.code <= 32) return FALSE;
    if ((info->fMask & SEE_MASK_NOCLOSEPROCESS) && a.process) info->hProcess = w32c::NewHandle(a.process);
    return TRUE;
}
