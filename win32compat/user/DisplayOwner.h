#pragma once
// Each of our X display connections belongs to one thread; Xlib calls on it from any other thread are
// counted, so that tests can show that none happen. Internal to the stand-in.
#include <cstdint>

struct _XDisplay;

namespace w32c::displayowner {

// The calling thread owns dpy from now on. Needs Xlib's thread support (XInitThreads); without it
// nothing is counted. The connection survives a lost server (SurviveLoss).
void Claim(_XDisplay* dpy);
// A lost server no longer ends the process, from inside Xlib or by a write on its closed socket: the
// connection is marked lost, every later call on it returns at once.
void SurviveLoss(_XDisplay* dpy);
// Xlib's handler of lost connections is one for the process, and a toolkit that starts sets its own, which
// ends the process: ours is set again, and it hands that one the connections that are not ours.
void TakeIOErrors();
// The server of dpy went away (the session ended): the owner stops using the connection and closes it.
bool Lost(_XDisplay* dpy);
// Before the connection closes, on its owner.
void Release(_XDisplay* dpy);
// Calls on a claimed connection made off its owner since the process started.
uint64_t StrayCalls();
// Calls on a claimed connection after its server was lost, since the process started.
uint64_t CallsAfterLoss();

} // namespace w32c::displayowner
