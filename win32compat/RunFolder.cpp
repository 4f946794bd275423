/*
 * Returns the private "run" folder, or an empty string with ERROR_ACCESS_DENIED set.
 */
#include "win32compat/RunFolder.h"

#include "win32compat/DataRoot.h"
#include "win32compat/Errors.h"

namespace w32c {

std::string RunFolder() {
    std::string dir = PrivateFolder("run");
    if (dir.empty()) SetLastError(ERROR_ACCESS_DENIED);
    return dir;
}

} // namespace w32c
