/*
 * Appends the type of each MessageBeep call to one process-wide list under a mutex; Heard hands
 * out a copy, so a caller can read it while other threads beep or Clear.
 */
#include "win32compat/user/Beep.h"

#include <mutex>

namespace {

struct Recorder {
    std::mutex lock;
    std::vector<UINT> heard;
};

Recorder& Beeps() {
    static Recorder r;
    return r;
}

} // namespace

BOOL MessageBeep(UINT type) {
    auto& r = Beeps();
    std::lock_guard<std::mutex> g(r.lock);
    r.heard.push_back(type);
    return TRUE;
}

namespace w32c::beeps {

std::vector<UINT> Heard() {
    auto& r = Beeps();
    std::lock_guard<std::mutex> g(r.lock);
    return r.heard;
}

void Clear() {
    auto& r = Beeps();
    std::lock_guard<std::mutex> g(r.lock);
    r.heard.clear();
}

} // namespace w32c::beeps
