/*
 * Holds the pointer to the process-wide state, which the state's constructor sets and its
 * destructor clears, and records errors in it; without a state, the error functions do nothing.
 */
#include "Source/ZTVessikLib/CrState.h"

#include <cstdio>

namespace Hevrin {

namespace {
CrGlobalState* g_state = nullptr;
}

CrShowMess::~CrShowMess() = default;
void CrShowMess::Show(const char*) {}
void CrShowMess::Hide() {}

CrGlobalState::CrGlobalState()
    : showMess(std::make_unique<CrShowMess>()), scratch(std::make_unique<char[]>(kScratchSize)) {
    g_state = this;
}

CrGlobalState::~CrGlobalState() {
    // A state replaced by a later one must not clear the later one's pointer.
    if (g_state == this) g_state = nullptr;
}

CrGlobalState* GetGlobalState() noexcept { return g_state; }

const char* GetCheckMessage() noexcept { return g_state ? g_state->scratch.get() : ""; }

void CrSetError(int32_t detail) noexcept {
    if (!g_state) return;
    g_state->status = kCrStatusFailed;
    g_state->detail = detail;
    g_state->errorObject = nullptr;
}

void CrClearError() noexcept {
    if (!g_state) return;
    g_state->status = 0;
    g_state->detail = 0;
    g_state->errorObject = nullptr;
}

void CrFailCheck(const char* file, int32_t line) noexcept {
    if (!g_state) return;
    // Text beyond 511 characters is cut off. CrClearError resets the status but leaves this text
    // for GetCheckMessage.
    std::snprintf(g_state->scratch.get(), CrGlobalState::kScratchSize, "%s %d", file, int(line));
    CrSetError(kCrDetailCheckFailed);
}

} // namespace Hevrin
