#pragma once
// The signal state a spawned program starts with. Inline: the hub's loadable libraries spawn as well.
#include <signal.h>
#include <spawn.h>

namespace w32c {

// No blocked signals (ours block the ones a thread of theirs waits on) and default dispositions (ours may
// ignore SIGPIPE and the like). Answers the flags to add to attr's.
inline short FreshSignals(posix_spawnattr_t& attr) {
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    return POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
}

} // namespace w32c
