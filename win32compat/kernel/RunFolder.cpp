#include "win32compat/kernel/RunFolder.h"

#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Errors.h"

namespace w32c {

std::string RunFolder() {
    std::string dir = PrivateFolder("run");
    if (dir.empty()) SetLastError(ERROR_ACCESS_DENIED);
    return dir;
}

} // namespace w32c
