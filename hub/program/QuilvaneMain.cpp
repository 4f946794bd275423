// The program quilvane: the command line goes to the entry point; SIGTERM and SIGINT close the hub as
// its close box does.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "hub/app/RDApplication.h"
#include "hub/app/RDProgramEntry.h"

namespace {

// Blocked in every thread; one thread takes them and asks the hub to close.
void WatchSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) == 0) Zantor::Rhodane::RequestCloseFromOutside();
        }
    }).detach();
}

} // namespace

int main() {
    WatchSignals();
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        std::fprintf(stderr, "quilvane: no DISPLAY; running headless (windows are not shown)\n");
    return wWinMain(nullptr, nullptr, GetCommandLineW(), SW_SHOWNORMAL);
}

// Fontconfig keeps its font patterns as offsets from its cache blocks, which the leak checker cannot
// follow; Mesa's software driver keeps its per-process state until exit. Read only in sanitizer builds.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libEGL_mesa.so\nleak:libglapi.so\n";
}
