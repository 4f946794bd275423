#pragma once
// Windows paths over the Linux file system. Drive C: is w32c::DriveC(), drive Z: is "/", no other drive
// exists. Both "\" and "/" separate components (except after "\\?\"), relative paths resolve against the
// process's current directory, and a component that does not exist with its exact name is looked up
// case-blind, as Windows folds case.
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/Types.h"

#ifndef ERROR_BAD_NETPATH
#define ERROR_BAD_NETPATH 53L
#endif

namespace w32c {

// What a Windows path names on disk.
struct ResolvedPath {
    std::string unixPath;    // existing components with their on-disk names, the rest as given
    std::string parentPath;  // the folder that holds the last component ("" for a drive root)
    std::string lastName;    // the last component as given (UTF-8; "" for a drive root)
    bool exists = false;        // the whole path exists (a dangling link counts)
    bool parentExists = false;  // the folder that would hold it exists
    bool isRoot = false;        // a drive root
    size_t depth = 0;           // number of components below the drive root
    bool statusKnown = false;   // status is the lstat of unixPath, taken while resolving
    struct stat status {};
};

// Resolves a Windows path; false (last error set) when it cannot name anything here: an unknown drive or
// a network path, or reserved characters in a name ("*" and "?" are allowed in the last component when
// allowWildcards). A missing path is no failure: exists and parentExists tell.
bool ResolvePath(std::u16string_view windowsPath, ResolvedPath& out, bool allowWildcards = false);

// The Unix path for a Windows path, "" with the last error set on failure. Without forCreate the path
// must exist (ERROR_FILE_NOT_FOUND, or ERROR_PATH_NOT_FOUND when a folder on the way is missing); with
// forCreate only the folder that would hold it must exist.
std::string ToUnixPath(LPCWSTR windowsPath, bool forCreate);
std::string ToUnixPath(std::u16string_view windowsPath, bool forCreate);

// The Windows path for a Unix path: "C:\..." under DriveC(), "Z:\..." for everything else. Relative
// paths are taken against the Unix working folder; no component is looked up on disk.
std::u16string ToWindowsPath(const std::string& unixPath);

// GetFullPathNameW's result as a string ("" with the last error set for empty input).
std::u16string FullPathName(std::u16string_view path);

// Case folding as Windows compares file names: ASCII and the simple one-to-one cases of Latin-1,
// Latin Extended-A, Greek, Cyrillic and full-width Latin.
char16_t FoldCase(char16_t c);
std::u16string FoldCase(std::u16string_view s);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
// NTFS order: folded units compared as numbers; names equal when folded fall back to exact order.
int CompareNames(std::u16string_view a, std::u16string_view b);

// How a name is read as a device. Windows' own reading (the default) takes the part before the first "."
// with trailing spaces dropped and compares it without case against CON, PRN, AUX, NUL, COM1-9, LPT1-9.
// A check that keeps another list (CLOCK$ and port 0 too, compared with case) passes its title whole.
struct DeviceNameRule {
    bool wholeName = false;  // the text is compared whole: nothing cut, no spaces dropped
    bool withCase = false;
    bool clock = false;      // CLOCK$ too
    char lowestPort = '1';   // '0' adds COM0 and LPT0
};
bool IsDeviceName(std::u16string_view name, DeviceNameRule rule = {});

// True when Windows could hold the name: valid UTF-8, no reserved characters (< > : " / \ | ? * and
// controls), no trailing space or dot, not a device name (IsDeviceName). The UTF-16 form checks the same
// but takes any units.
bool IsHoldableName(std::string_view utf8Name);
bool IsHoldableName(std::u16string_view name);

// The longest name the host's disks hold, in bytes of its UTF-8 form.
inline constexpr size_t kHostNameBytes = 255;
// How many units of name, from its start, make at most maxBytes bytes of UTF-8, never ending between the
// two halves of a surrogate pair.
size_t UnitsWithinHostBytes(std::u16string_view name, size_t maxBytes);

// Finds the entry of a folder whose name equals name exactly, else case-blind; false when none.
bool FindOnDiskName(const std::string& unixFolder, std::string_view name, std::string& found);

// Whether remembered case-blind resolutions and folder names are checked by watches on their folders
// (where the system allows them) or by each deciding folder's status; tests reach both ways with it.
void UseFolderWatches(bool on);

// Drops every remembered resolution, folder's names and watch, and every file's remembered stored
// attributes: each is read again when next asked. A fuzz input ends with it, so that what it made is
// freed within the input.
void ForgetFileCaches();
// Tests: runs whileHeld(context) holding the lock of the remembered resolutions.
void HoldPathCacheForTests(void (*whileHeld)(void* context), void* context);

} // namespace w32c

DWORD GetCurrentDirectoryW(DWORD bufferChars, LPWSTR buffer);
BOOL SetCurrentDirectoryW(LPCWSTR path);
DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferChars, LPWSTR buffer, LPWSTR* filePart);
DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD bufferChars);
