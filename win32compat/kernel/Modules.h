#pragma once
// Run-time libraries. Two kinds of module exist:
// - the system libraries the code asks for by bare name ("ntdll.dll", "Shell32", "kernel32"): built-in
//   tables of our own functions, always loaded, compared case-blind (".dll" is implied when the name has
//   no extension);
// - our own shared libraries, loaded only by an absolute path inside the program folder (the folder of
//   the executable, seen through drive Z:). A name ending in ".dll" stands for the Linux library of the
//   same stem with ".so" in the same folder ("Z:\opt\quilvane\Board.dll" loads "/opt/quilvane/Board.so");
//   any other name is taken as it is. Relative names, other folders and links leading out of the program
//   folder fail with ERROR_MOD_NOT_FOUND.
// Exports are looked up by name only; ordinals are not supported.
#include <string>

#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/Types.h"

#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

HMODULE LoadLibraryW(LPCWSTR fileName);
// Flags: 0 or LOAD_WITH_ALTERED_SEARCH_PATH (the same for absolute paths); hFile must be null.
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// Null answers the program's own module. Does not add a reference.
HMODULE GetModuleHandleW(LPCWSTR moduleName);
// The module's Windows path ("Z:\path\to\program"); a buffer too small gets the truncated path with its
// null, the answer is then the buffer size and the last error ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

namespace w32c {
// GetProcAddress's answer as the function type it really has; going through void (*)() keeps the
// compiler's function-cast check quiet.
template <class F>
F ProcAs(FARPROC proc) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
}
// The Unix path of the folder holding the running executable.
std::string ProgramFolder();
// Whether LoadLibraryW would find a library file for an absolute path (".dll" standing for ".so") inside
// the program folder.
bool LibraryFileExists(LPCWSTR windowsPath);
} // namespace w32c
