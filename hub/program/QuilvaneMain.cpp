// The program quilvane: the command line goes to the entry point; SIGTERM, SIGINT, SIGHUP (its terminal
// closed), SIGQUIT and the end of the X server (a logout) close the hub as its close box does, so that an
// operation cut short leaves nothing.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "hub/app/RDApplication.h"
#include "hub/app/RDProgramEntry.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/LeakCheck.h"
#include "win32compat/kernel/ThreadCheckList.h"
#include "win32compat/user/Presenter.h"

namespace {

// Blocked in every thread; one thread takes them and asks the hub to close.
void WatchSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGQUIT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) == 0) Zantor::Rhodane::RequestCloseFromOutside();
        }
    }).detach();
}

// The exit code of a start that could not begin.
constexpr int kCannotStart = 2;

// The data root, there or made, and usable; else the system's reason for it, 0 when it is usable.
int DataRootProblem(const std::string& root) {
    struct stat st {};
    if (stat(root.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return ENOTDIR;
        return access(root.c_str(), R_OK | W_OK | X_OK) == 0 ? 0 : errno;
    }
    errno = 0;
    if (w32c::MakeFolders(root)) return 0;
    // A folder on the way that is a plain file fails without an errno of its own.
    return errno ? errno : ENOTDIR;
}

} // namespace

int main() {
    w32c::KeepLibraryBlocksOutOfLeakReport();
    const std::string root = w32c::DataRoot();
    if (root.empty()) {
        std::fprintf(stderr, "quilvane: no data root of this user's own: set HOME or QUILVANE_PREFIX\n");
        return kCannotStart;
    }
    if (const int problem = DataRootProblem(root)) {
        std::fprintf(stderr, "quilvane: cannot create the data root %s: %s\n", root.c_str(), std::strerror(problem));
        return kCannotStart;
    }
    WatchSignals();
    // No one is left to answer the quit's questions.
    w32c::display::SetLostHandler([] { Zantor::Rhodane::RequestCloseFromOutside(true); });
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        std::fprintf(stderr, "quilvane: no DISPLAY; running headless (windows are not shown)\n");
    return wWinMain(nullptr, nullptr, GetCommandLineW(), SW_SHOWNORMAL);
}

// Mesa's software driver keeps its per-process state until exit. Fontconfig, GLib and GTK are not listed:
// the font engine and the file chooser free what they hold of fontconfig at exit in sanitized builds,
// GLib's first quark block, dropped on purpose, is left out at exit, and what GTK and its accessibility
// bridge make while the toolkit starts and while the chooser's loop runs is not counted, as in the test
// programs. Read only in sanitizer builds.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libEGL_mesa.so\nleak:libglapi.so\n";
}

// The test programs' lists of the libraries and the file chooser (ThreadCheckList.h): the chooser runs in
// this program. Read only in thread-checker builds.
extern "C" const char* __tsan_default_suppressions() {
    return QV_CHOOSER_THREAD_CHECK_LIST QV_LIBRARY_THREAD_CHECK_LIST;
}
