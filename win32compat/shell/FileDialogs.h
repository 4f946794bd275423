#pragma once
// The common file dialogs (open and save) and the shell's folder browser with its item lists. A dialog is
// answered by whoever serves dialogs in this process: the scripted answers of a test
// (win32compat/testing/TestDialogs.h), else, when a display is set, the file chooser library of the
// program folder ("QvFileChooser.so"), else nobody: the dialog is cancelled. Whoever answers, the buffers
// are filled here, as Windows fills them.
#include <cstddef>

#include "win32compat/ole/Ole.h"
#include "win32compat/user/WinUser.h"

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFNW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPWSTR lpstrFile;
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
} OPENFILENAMEW, *LPOPENFILENAMEW;

// The record without the last three fields (76 bytes in a 32-bit build).
#define OPENFILENAME_SIZE_VERSION_400W offsetof(OPENFILENAMEW, pvReserved)

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NONETWORKBUTTON 0x00020000
#define OFN_EXPLORER 0x00080000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLESIZING 0x00800000

#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_DIALOGFAILURE 0xFFFF
#define FNERR_BUFFERTOOSMALL 0x3003

// FALSE on cancel or failure (CommDlgExtendedError tells which; 0 for a cancel). A buffer too small for the
// answer gets the needed size in units in its first unit and FNERR_BUFFERTOOSMALL. A multiple selection
// (OFN_ALLOWMULTISELECT with OFN_EXPLORER, two files or more) fills the folder, a 0, each name and a 0,
// and a final 0, with nFileOffset just after the folder's 0; a single file fills its full path with
// nFileOffset at its name and nFileExtension after its last dot (the length when it has none).
BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
// As GetOpenFileNameW; a chosen name without extension gets lpstrDefExt appended.
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
DWORD CommDlgExtendedError();

// Shell item lists: here one item holding a Windows path. Allocated with CoTaskMemAlloc.
#pragma pack(push, 1)
typedef struct _SHITEMID {
    USHORT cb;
    BYTE abID[1];
} SHITEMID;
typedef struct _ITEMIDLIST {
    SHITEMID mkid;
} ITEMIDLIST;
#pragma pack(pop)
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

struct IMalloc : IUnknown {
    virtual void* STDMETHODCALLTYPE Alloc(SIZE_T bytes) = 0;
    virtual void* STDMETHODCALLTYPE Realloc(void* block, SIZE_T bytes) = 0;
    virtual void STDMETHODCALLTYPE Free(void* block) = 0;
    virtual SIZE_T STDMETHODCALLTYPE GetSize(void* block) = 0;
    virtual int STDMETHODCALLTYPE DidAlloc(void* block) = 0;
    virtual void STDMETHODCALLTYPE HeapMinimize() = 0;
};
typedef IMalloc* LPMALLOC;

// The task allocator (CoTaskMemAlloc), with a reference the caller releases.
HRESULT SHGetMalloc(LPMALLOC* malloc);
// CSIDL_DESKTOP and the folders SHGetFolderPathW knows; E_INVALIDARG for others.
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PIDLIST_ABSOLUTE* pidl);
// The item's path into a buffer of MAX_PATH units; FALSE (empty buffer) when it does not fit.
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR path);
// The same with the buffer's size in units.
BOOL SHGetPathFromIDListEx(PCIDLIST_ABSOLUTE pidl, LPWSTR path, DWORD units, int flags);
// An item list for an existing path; null when there is none.
PIDLIST_ABSOLUTE ILCreateFromPathW(LPCWSTR path);
void ILFree(LPITEMIDLIST pidl);

typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data);

typedef struct _browseinfoW {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    LPWSTR pszDisplayName;
    LPCWSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
} BROWSEINFOW, *LPBROWSEINFOW;

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_STATUSTEXT 0x00000004
#define BIF_EDITBOX 0x00000010
#define BIF_NEWDIALOGSTYLE 0x00000040

#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_ENABLEOK (WM_USER + 101)
#define BFFM_SETSTATUSTEXTW (WM_USER + 104)
#define BFFM_SETSELECTIONW (WM_USER + 103)
#define BFFM_SETOKTEXT (WM_USER + 105)
#define BFFM_SETEXPANDED (WM_USER + 106)

// Runs the folder browser: the callback gets BFFM_INITIALIZED with the dialog's window, to which it may
// send BFFM_SETSELECTIONW (wParam TRUE, a path) and the other BFFM_ messages. The chosen folder as an item
// list, or null on cancel. pszDisplayName, when given, gets the folder's name (MAX_PATH units).
PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW bi);
