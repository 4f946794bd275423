#pragma once
// The shell's file operation, as far as deleting goes: with FOF_ALLOWUNDO the items move into the recycle
// folder of the data root (<root>/recycle), without it they are deleted. Walks never follow links.
#include <functional>

#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/Types.h"

struct HWND__;
typedef HWND__* HWND;
typedef WORD FILEOP_FLAGS;
typedef const WCHAR* PCZZWSTR;  // a list of strings ended by an empty one

#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

#define FOF_MULTIDESTFILES 0x0001
#define FOF_CONFIRMMOUSE 0x0002
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_WANTMAPPINGHANDLE 0x0020
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400

typedef struct _SHFILEOPSTRUCTW {
    HWND hwnd;
    UINT wFunc;
    PCZZWSTR pFrom;
    PCZZWSTR pTo;
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted;
    LPVOID hNameMappings;
    LPCWSTR lpszProgressTitle;
} SHFILEOPSTRUCTW, *LPSHFILEOPSTRUCTW;

// 0 on success, else the Windows error code of the first failure (nothing is done when an item is
// missing). Confirmation and error interfaces are never shown.
int SHFileOperationW(LPSHFILEOPSTRUCTW operation);

namespace w32c::shellops {

// The stand-in for the Cancel button of the shell's progress dialog, on the calling thread for as long as
// the object lives: a recycle that copies across disks asks turn before each entry it copies, and within a
// large file between stretches of its bytes; false stops it with ERROR_CANCELLED (fAnyOperationsAborted
// set), the copy made so far removed and the item whole where it was.
class OperationTurn {
public:
    explicit OperationTurn(std::function<bool()> turn);
    ~OperationTurn();
    OperationTurn(const OperationTurn&) = delete;
    OperationTurn& operator=(const OperationTurn&) = delete;

private:
    std::function<bool()> m_previous;
};

// Tests only: for as long as the object lives, every recycle copies as it does across disks, whatever disk
// the bin is on; the switch goes off with it, whatever way the test ends.
class RecycleAcrossDisksForTests {
public:
    RecycleAcrossDisksForTests();
    ~RecycleAcrossDisksForTests();
    RecycleAcrossDisksForTests(const RecycleAcrossDisksForTests&) = delete;
    RecycleAcrossDisksForTests& operator=(const RecycleAcrossDisksForTests&) = delete;
};

} // namespace w32c::shellops
