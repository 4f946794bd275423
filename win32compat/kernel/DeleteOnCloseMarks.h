#pragma once
// Delete-on-close files whose holder died: the kernel closes a killed process's files but nobody deletes
// them. Each delete-on-close open of a regular file marks the file (an extended attribute) and holds a
// lock on its open file description, which the kernel drops with the process; in the temporary folder,
// where such files are scratch by definition, the next open of the name removes a marked file that no
// living open holds any more.
#include <string>

namespace w32c {

// Called once a delete-on-close open of a regular file succeeded, with its descriptor.
void MarkDeleteOnClose(int fd);
// For a path in the temporary folder: removes a marked file that no open holds; true when it went.
bool RemoveOrphanedDeleteOnClose(const std::string& unixPath);

} // namespace w32c
