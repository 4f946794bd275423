#pragma once
// The per-user run folder <root>/run: named kernel objects, global atoms and the other state that the
// processes of one data root share while they run.
#include <string>

namespace w32c {

// The run folder (0700, ours, not a link), created on first use. Answers "" with ERROR_ACCESS_DENIED as
// the last error when it is unsafe; callers then refuse to work.
std::string RunFolder();

} // namespace w32c
