#pragma once
// How much slower the programs of a test run under the build's checker than in a plain build. A limit on
// the wait for another process's step bounds a hang, never the speed the test expects: it is scaled by
// this, so that a verdict stays the same under the thread checker's pace and the address checker's.

namespace testkit {

#if defined(__SANITIZE_THREAD__)
constexpr int kCheckerPace = 8;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int kCheckerPace = 3;
#else
constexpr int kCheckerPace = 1;
#endif

// A wait's limit in a plain build, as it holds under this build's checker.
constexpr int PacedLimitMs(int plainMs) { return plainMs * kCheckerPace; }

} // namespace testkit
