#pragma once
// The wait cursor and the Escape-key test of the controls, and their installation as the progress
// object's hooks (with the platform layer's message draining).
namespace Zantor {

// Nested: the first call shows the wait cursor, also as the class cursor of the window under the
// pointer or holding the capture.
void BeginWaitCursor();
// The last call restores that window's cursor.
void EndWaitCursor();
int GetWaitCursorDepth() noexcept;
// The Escape key is down at this moment.
bool IsEscapeKeyDown();
// Gives the progress object the functions above; called at start-up (and by tests).
void InstallProgressHooks();

} // namespace Zantor
