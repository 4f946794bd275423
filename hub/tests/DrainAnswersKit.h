#pragma once
// The UI thread's drain as the hub's message loop answers it, for tests of the operations that run on the
// UI thread behind a progress window.
#include <cstdint>

#include "framework/graphics/ZTProgress.h"
#include "win32compat/kernel/Clock.h"

namespace infoareatest {

// The UI thread's drain as the hub's message loop answers it: while answer is 4 a close from outside waits
// for the outer loop, which tells the running operation to stop. Each turn moves the test clock past the
// progress window's refresh gate, so that the next step drains again. Installed for its scope.
class SDrainAnswers {
public:
    static constexpr int kQueueEmpty = 1, kCloseWaits = 4;
    static inline int answer = kQueueEmpty;
    static inline int turns = 0;

    SDrainAnswers() {
        answer = kQueueEmpty;
        turns = 0;
        Zantor::SProgressHooks hooks;
        hooks.drainMessages = &Drain;
        Zantor::SetProgressHooks(hooks);
    }
    ~SDrainAnswers() { Zantor::SetProgressHooks(Zantor::SProgressHooks{}); }
    SDrainAnswers(const SDrainAnswers&) = delete;
    SDrainAnswers& operator=(const SDrainAnswers&) = delete;

private:
    static constexpr uint64_t kTurnMs = 60;
    static int Drain() {
        ++turns;
        w32c::clock::Advance(kTurnMs);
        return answer;
    }
};

} // namespace infoareatest
