#pragma once
// Launching processes and opening things "with the shell". Programs start from an argument vector,
// never through a shell; a program named "x.exe" is our executable "x" in the same folder. Process
// handles are waitable: signalled when the process has ended (it is reaped by then).
#include <string>
#include <vector>

#include "win32compat/kernel/Threads.h"
#include "win32compat/kernel/Types.h"

struct HWND__;
typedef HWND__* HWND;

#define CREATE_NEW_CONSOLE 0x00000010
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_DEFAULT_ERROR_MODE 0x04000000

typedef struct _STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;

typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;  // stands for the whole process: signalled with it
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

// The program is the application name when given, else the command line's first token. The child's
// arguments are the command line split by the rules of CommandLineToArgvW (the application name alone
// without a command line). Without inheritance the child gets only standard input, output and error.
// No environment block and no CREATE_SUSPENDED: those fail with ERROR_NOT_SUPPORTED.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation);
// STILL_ACTIVE while the process runs. A child killed by a signal answers 128 + the signal, or the code
// given to TerminateProcess.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
BOOL TerminateProcess(HANDLE process, UINT exitCode);

// The process's own command line, built from its real arguments quoted so that CommandLineToArgvW
// gives them back.
LPWSTR GetCommandLineW();
// One block holding the array and the texts; free it with LocalFree (it comes from malloc).
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* numArgs);

#ifndef SW_SHOWNORMAL
#define SW_SHOWNORMAL 1
#endif
#ifndef ERROR_BAD_FORMAT
#define ERROR_BAD_FORMAT 11L
#endif
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

#define SEE_MASK_DEFAULT 0x00000000
#define SEE_MASK_NOCLOSEPROCESS 0x00000040

typedef struct _SHELLEXECUTEINFOW {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void* lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    union {
        HANDLE hIcon;
        HANDLE hMonitor;
    };
    HANDLE hProcess;
} SHELLEXECUTEINFOW, *LPSHELLEXECUTEINFOW;

// Verbs "open" (also no verb) and "runas"; "runas" never elevates: the program runs with the user's own
// rights. A file ending in ".exe" is started with the parameters as its arguments. An http or https URL,
// a folder or a document of a known kind goes as one argument to the opener: the program named by
// QUILVANE_OPENER, else xdg-open when a desktop is present. Anything else is refused. Answers a value
// above 32 on success, else an SE_ERR_ code (or ERROR_BAD_FORMAT), with the last error set.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show);
// As ShellExecuteW; hInstApp gets the same answer, and hProcess the started process (the opener for
// URLs, folders and documents) with SEE_MASK_NOCLOSEPROCESS.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);

namespace w32c {
// The Windows rules of CommandLineToArgvW; an empty line gives no arguments here.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line);
// The inverse: a command line that SplitCommandLine turns back into args.
std::u16string JoinCommandLine(const std::vector<std::u16string>& args);
} // namespace w32c
