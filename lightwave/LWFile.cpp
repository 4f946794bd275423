#include "lightwave/LWFile.h"

#include "win32compat/Windows.h"

FILE* LWFileOpen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    return _fsopen(path, mode, _SH_DENYNO);
}

bool LWFileExists(const char* path) { return path && _access(path, 0) == 0; }
