#pragma once
// The real page engine in the tests: a private Xvfb for the suite (the presenter and the engine program
// both draw on it), the bridge library loaded once per suite so that one engine process serves every
// test of the suite, a container in a real window, and bounded waits that pump the UI thread.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTNamedString.h"
#include "framework/platform/ZTModule.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/services/RDUserFolders.h"
#include "hub/tests/BrowserTestKit.h"
#include "testkit/SessionBus.h"
#include "testkit/XvfbServer.h"
#include "win32compat/kernel/SanitizerBuild.h"
#include "win32compat/testing/TestSurface.h"

namespace enginetest {

using namespace Zantor;
using browsertest::U;
using browsertest::WinPath;
using browsertest::Z;

// Whether the engine's sandbox can start here: bwrap must be able to make its namespaces.
inline bool SandboxWorks() {
    static const bool works = testkit::RunProgram({"/usr/bin/bwrap", "--unshare-all", "--dev-bind", "/", "/", "/bin/true"}, 20000);
    return works;
}

// Whether this program and the engine it drives carry a sanitizer (the address, undefined-behaviour or
// thread checker): such an engine reports what it found at its end and ends with the checker's code.
constexpr bool kSanitizedBuild =
#if QV_ADDRESS_CHECKER || QV_THREAD_CHECKER
    true;
#else
    false;
#endif

// The processes of the machine as /proc lists them: id, parent, state and short name.
struct ProcessEntry {
    pid_t pid = 0, parent = 0;
    char state = 0;
    std::string name;
};

inline std::vector<ProcessEntry> Processes() {
    std::vector<ProcessEntry> out;
    DIR* proc = opendir("/proc");
    if (!proc) return out;
    while (dirent* e = readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        // "pid (comm) state ppid ...": the name may hold spaces and brackets.
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        ProcessEntry entry;
        int parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &entry.state, &parent) != 2) continue;
        entry.pid = pid_t(std::atoi(e->d_name));
        entry.parent = pid_t(parent);
        entry.name = line.substr(open + 1, close - open - 1);
        out.push_back(entry);
    }
    closedir(proc);
    return out;
}

// The engine program this test program started; -1 when none runs.
inline pid_t EnginePid() {
    for (const ProcessEntry& p : Processes())
        if (p.name == "qvwebengine" && p.parent == getpid() && p.state != 'Z') return p.pid;
    return -1;
}

// The web engine's page processes below a process, through its sandbox's helpers.
inline std::vector<pid_t> WebProcessesBelow(pid_t root) {
    const std::vector<ProcessEntry> all = Processes();
    std::vector<pid_t> below{root}, found;
    for (size_t i = 0; i < below.size(); ++i)
        for (const ProcessEntry& p : all)
            if (p.parent == below[i] && p.state != 'Z') {
                below.push_back(p.pid);
                // The kernel keeps 15 bytes of the name "WebKitWebProcess".
                if (p.name.rfind("WebKitWebProces", 0) == 0) found.push_back(p.pid);
            }
    return found;
}

// The engine program writes to the test program's standard error: that goes through a file, which each
// look reads on from where the last stopped, shows on the real standard error and searches for the
// toolkit's warning and critical lines of the engine program.
class EngineStderr {
public:
    static EngineStderr& Get() {
        static EngineStderr instance;
        return instance;
    }
    // What was written since the last look, shown on the real standard error as well.
    std::string TakeText() {
        std::string text;
        if (file_ < 0) return text;
        char buffer[4096];
        for (ssize_t n; (n = pread(file_, buffer, sizeof buffer, read_)) > 0; read_ += n) text.append(buffer, size_t(n));
        if (original_ >= 0)
            for (size_t at = 0; at < text.size();) {
                const ssize_t n = write(original_, text.data() + at, text.size() - at);
                if (n <= 0) break;
                at += size_t(n);
            }
        return text;
    }
    std::vector<std::string> TakeWarnings() { return WarningsIn(TakeText()); }
    static std::vector<std::string> WarningsIn(const std::string& text) {
        std::vector<std::string> warnings;
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            if (line.find("(qvwebengine:") != std::string::npos &&
                (line.find("WARNING **") != std::string::npos || line.find("CRITICAL **") != std::string::npos))
                warnings.push_back(line);
            at = end + 1;
        }
        return warnings;
    }

private:
    EngineStderr() {
        const char* tmp = std::getenv("TMPDIR");
        std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-engine-stderr-XXXXXX";
        file_ = mkstemp(path.data());
        if (file_ < 0) return;
        unlink(path.c_str());
        fcntl(file_, F_SETFL, fcntl(file_, F_GETFL) | O_APPEND);
        std::fflush(stderr);
        original_ = fcntl(2, F_DUPFD_CLOEXEC, 3);
        dup2(file_, 2);
    }
    int file_ = -1, original_ = -1;
    off_t read_ = 0;
};

class EngineTest : public wintest::WindowTest {
protected:
    static void SetUpTestSuite() {
        // One X server for the test program, so that the engine it serves lives from suite to suite.
        static xvfb::Server* shared = nullptr;
        if (!shared) {
            const std::string program = xvfb::FindProgram();
            if (program.empty()) return;
            shared = new xvfb::Server;
            if (!shared->Start(program, "1280x1024x24")) return;
            static std::unique_ptr<xvfb::Server> owner(shared);
            // The server ends with its last client: this one keeps it up between the suites.
            static Display* keeper = XOpenDisplay(shared->Name().c_str());
            (void)keeper;
        }
        server_ = shared;
        EngineStderr::Get();
        setenv("DISPLAY", server_->Name().c_str(), 1);
        // A desktop session's bus, as users have one: the engine's sandbox then proxies it.
        static testkit::SessionBus bus;
        static const bool started = testkit::SessionBus::Available() && bus.Start();
        if (started) setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
        w32c::testsurface::ConnectDisplay(server_->Name().c_str());
        if (!SandboxWorks()) setenv("QUILVANE_WEB_SANDBOX", "off", 1);
        module_ = new std::shared_ptr<ZTModule>(std::make_shared<ZTModule>(browsertest::ProgramFolderFile(u"WKBridge.dll")));
    }
    static void TearDownTestSuite() {
        ExpectTheEngineEndedCleanly();
        ExpectNoEngineWarnings();
        delete module_;
        module_ = nullptr;
        w32c::testsurface::DisconnectDisplay();
        unsetenv("DISPLAY");
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("QUILVANE_WEB_SANDBOX");
        server_ = nullptr;
    }

    // The engine ends with the suite (the next suite starts its own). A sanitizer in it reports what it
    // saw and ends it with its own exit code (a leak, an overflow, a race): in those builds any end but a
    // clean exit, a signal included, fails the suite that drove it.
    static void ExpectTheEngineEndedCleanly() {
        if (!module_ || !*module_) return;
        const auto end = w32c::ProcAs<int32_t (*)()>((*module_)->FindExport(ZTString("qvwebbridge_end_engine")));
        if (!end) {
            ADD_FAILURE() << "the bridge library has no qvwebbridge_end_engine";
            return;
        }
        const int status = end();
        if (!kSanitizedBuild || status < 0) return;
        if (WIFSIGNALED(status))
            ADD_FAILURE() << "the engine program ended by signal " << WTERMSIG(status)
                          << " instead of ending by itself: its reports, if any, are in the standard error above";
        else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            ADD_FAILURE() << "the engine program ended with exit code " << WEXITSTATUS(status)
                          << ": its sanitizer's reports are in the standard error above";
    }

    // A warning or critical line of the toolkit in the engine's standard error fails the test.
    static void ExpectNoEngineWarnings() {
        for (const std::string& line : EngineStderr::Get().TakeWarnings()) ADD_FAILURE() << "the engine warned: " << line;
    }

    // The engine keeps the data root it started with (its sandbox and page extension hold it), and it
    // lives as long as the test program: the engine tests share one data root, removed at the end.
    static const std::string& SharedRoot() {
        static struct Root {
            std::string path;
            Root() {
                const char* tmp = std::getenv("TMPDIR");
                // Its name holds what file addresses must escape, so that every engine test shows that
                // local pages load whatever the data root is called.
                // Its name holds what file addresses must escape, so that every engine test shows that
                // local pages load whatever the data root is called.
                path = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv engine #%\u65e5\u672c-XXXXXX";
                if (!mkdtemp(path.data())) path.clear();
            }
            ~Root() {
                if (!path.empty()) testkit::RemoveTree(path);
            }
        } root;
        return root.path;
    }

    void SetUp() override {
        if (!server_ || server_->Name().empty()) GTEST_SKIP() << "no Xvfb";
        ASSERT_FALSE(SharedRoot().empty());
        ownRoot_ = testkit::CurrentPrefix();
        setenv("QUILVANE_PREFIX", SharedRoot().c_str(), 1);
        WindowTest::SetUp();
        browsertest::InstallPackages({}, browsertest::TestHubStrings());
        CreateNamedStrings();
        pages_ = testkit::CurrentPrefix() + "/drive_c/pages";
        mkdir((testkit::CurrentPrefix() + "/drive_c").c_str(), 0700);
        mkdir(pages_.c_str(), 0700);
        mkdir((testkit::CurrentPrefix() + "/drive_c/localpages").c_str(), 0700);
        SetNamedString(Rhodane::InstallHtmlFolderId, WinPath(pages_));
        SetNamedString(Rhodane::HtmlFolderId, WinPath(testkit::CurrentPrefix() + "/drive_c/localpages"));
        Rhodane::LoadBrowserBridgeFrom(browsertest::ProgramFolderFile(u"WKBridge.dll"), Z("QuilvaneTest/1.0"),
                                       Rhodane::EditDeleteCommand);
        ASSERT_TRUE(Rhodane::IsBrowserBridgeLoaded()) << "the engine did not start";
        window_ = Shown(1, 0x16, 1, 0, SRect{0, 0, 640, 480});
        container_ = Rhodane::CreateWebViewContainer();
        container_->SetFrame(SRect{0, 0, 400, 300});
        window_->AddSubview(container_);
        Pump();
        std::weak_ptr<ZTView> browser;
        GetViewLinkedView(browser, container_, Rhodane::PropBrowserView);
        browser_ = browser.lock();
        ASSERT_TRUE(browser_ && browser_->GetBoardWindow());
        Rhodane::SetPageCommandHandler(container_, [this](const std::shared_ptr<ZTView>&, const Rhodane::PageCallParameters& p) {
            std::vector<std::string> list;
            for (const auto& item : p) list.push_back(item ? U(*item) : "<null>");
            calls_.push_back(list);
            return 1u;
        });
        auto listen = [this](ZTEvent& e) -> uint32_t {
            if (e.GetKind() != ControlNotificationEvent) return 0;
            ZTString url;
            e.GetParameters().GetStringValue(Rhodane::ParamPageUrl, url);
            if (GetSenderId(e) == Rhodane::NotifyPageLoaded.Get() || GetSenderId(e) == Rhodane::NotifyLocalPageLoaded.Get())
                loaded_.push_back(U(url));
            return 0;
        };
        container_->GetEventSender().Connect(listen);
    }
    void TearDown() override {
        if (!server_ || server_->Name().empty()) return;
        ExpectNoEngineWarnings();
        browser_.reset();
        container_.reset();
        window_.reset();
        WindowTest::TearDown();
        Rhodane::ReleaseWebViewGlobals();
        DestroyResourceManager();
        setenv("QUILVANE_PREFIX", ownRoot_.c_str(), 1);
    }

    // Pumps the UI thread until the test holds, at most limitMs of real time (the engine is another
    // process: the test clock does not move it). Between looks it waits on the engine's socket traffic
    // reaching the queue, or 10 ms.
    bool WaitUntil(const std::function<bool()>& test, int limitMs = 30000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            Pump();
            if (test()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            poll(nullptr, 0, 10);
        }
    }

    // The board shows the page as its web process draws it now, after everything the test sent it: true
    // once those pixels are painted in the board's window.
    bool ShowFreshFrame() {
        ZTString answer;
        browser_->SendBoardCommand(answer, Z("freshframe"));
        Pump();
        return U(answer) == "drawn";
    }

    std::string PageUrl(const std::string& name) const { return "file://" + U(WinPath(pages_ + "/" + name)); }
    void WritePage(const std::string& name, const std::string& html) const { browsertest::WriteText(pages_ + "/" + name, html); }

    // Opens a page and waits for its load.
    bool Open(const std::string& url) {
        const size_t before = loaded_.size();
        Rhodane::OpenUrlInWebView(container_, Z(url));
        return WaitUntil([&] { return loaded_.size() > before; });
    }

    std::string Call(const std::string& function, const std::vector<std::string>& arguments = {}) {
        std::vector<std::shared_ptr<ZTString>> args;
        for (const auto& a : arguments) args.push_back(std::make_shared<ZTString>(Z(a)));
        ZTString result;
        Rhodane::CallPageFunction(container_, result, Z(function), args);
        return U(result);
    }

    static xvfb::Server* server_;
    static std::shared_ptr<ZTModule>* module_;
    std::string ownRoot_, pages_;
    std::shared_ptr<ZTWindow> window_;
    std::shared_ptr<Rhodane::RDWebViewContainerView> container_;
    std::shared_ptr<ZTView> browser_;
    std::vector<std::vector<std::string>> calls_;
    std::vector<std::string> loaded_;
};

inline xvfb::Server* EngineTest::server_ = nullptr;
inline std::shared_ptr<ZTModule>* EngineTest::module_ = nullptr;

} // namespace enginetest
