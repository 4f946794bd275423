#pragma once
// Each of our X display connections belongs to one thread; Xlib calls on it from any other thread are
// counted, so that tests can show that none happen. Internal to the stand-in.
#include <cstdint>

struct _XDisplay;

namespace w32c::displayowner {

// The calling thread owns dpy from now on. Needs Xlib's thread support (XInitThreads); without it
// nothing is counted.
void Claim(_XDisplay* dpy);
// Before the connection closes, on its owner.
void Release(_XDisplay* dpy);
// Calls on a claimed connection made off its owner since the process started.
uint64_t StrayCalls();

} // namespace w32c::displayowner
