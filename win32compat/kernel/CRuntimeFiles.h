#pragma once
// The C runtime's file calls on narrow paths in the system code page: converted to UTF-16 and opened
// through the stand-in's file calls (drive mapping, case-blind lookup, share modes).
#include <cstdio>

#define _SH_DENYRW 0x10
#define _SH_DENYWR 0x20
#define _SH_DENYRD 0x30
#define _SH_DENYNO 0x40

// A C stream as fopen gives it ("r", "w", "a", "+" and the ignored "b" and "t"), opened with the share
// mode shflag; null with errno set (ENOENT, EACCES for a sharing conflict or a denied access, EINVAL).
FILE* _fsopen(const char* path, const char* mode, int shflag);
// The same on a UTF-16 path, which holds every name the file system does.
FILE* _wfsopen(const char16_t* path, const char16_t* mode, int shflag);
// 0 when the path exists and allows the access (0 existence, 2 write, 4 read, 6 both), else -1 with
// errno ENOENT or EACCES.
int _access(const char* path, int mode);
