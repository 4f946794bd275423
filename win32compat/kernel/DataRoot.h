#pragma once
// Where the stand-in keeps its world: QUILVANE_PREFIX, else ~/.local/share/quilvane. Drive C: is
// <root>/drive_c, drive Z: is "/".
#include <string>

namespace w32c {

// The data root, created (0700) on first use. Read from the environment on every call, so that each test
// may set its own. Without a home folder it lies in /tmp, and is "" when another user owns the folder there.
std::string DataRoot();
// <root>/drive_c, created on first use ("" without a data root).
std::string DriveC();
// Makes a folder and its parents (0700 for those it makes); answers false on failure.
bool MakeFolders(const std::string& path, unsigned mode = 0700);
// Whether dir is a folder of our own, not a link; its group and other bits are cleared.
bool KeepOwnPrivate(const std::string& dir);
// A private folder of the data root (0700, owned by us, not a link); answers "" when it is unsafe.
std::string PrivateFolder(const std::string& name);
// Tests: runs whileHeld(context) holding the lock of the last root made.
void HoldDataRootForTests(void (*whileHeld)(void* context), void* context);

} // namespace w32c
