#pragma once
// The C-runtime file calls of the library on paths in the system code page: opening a stream (shared
// for reading and writing, as the runtime's plain open shares) and the existence check.
#include <cstdio>

FILE* LWFileOpen(const char* path, const char* mode);
// True when the path names something that exists.
bool LWFileExists(const char* path);
