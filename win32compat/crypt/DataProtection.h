#pragma once
// Per-user data protection: a blob that only this user of this data root can open again. AES-256-GCM
// with a random key kept in the data root (0600, owner checked, never a link). The optional entropy is
// bound to the blob as associated data, so a blob made for one purpose does not open for another.
// Blob: "QVDP", version 1, a 12-byte nonce, the cipher text, a 16-byte tag.
#include "win32compat/kernel/Types.h"

struct HWND__;
typedef HWND__* HWND;

typedef struct _CRYPTOAPI_BLOB {
    DWORD cbData;
    BYTE* pbData;
} DATA_BLOB, *PDATA_BLOB;

typedef struct _CRYPTPROTECT_PROMPTSTRUCT {
    DWORD cbSize;
    DWORD dwPromptFlags;
    HWND hwndApp;
    LPCWSTR szPrompt;
} CRYPTPROTECT_PROMPTSTRUCT, *PCRYPTPROTECT_PROMPTSTRUCT;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1
#define CRYPTPROTECT_LOCAL_MACHINE 0x4
#define CRYPTPROTECT_AUDIT 0x10

// The output's pbData is freed with LocalFree. Prompts are never shown; machine-wide protection is not
// offered (ERROR_NOT_SUPPORTED). The description is not kept.
BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR description, DATA_BLOB* entropy, PVOID reserved,
                      CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* dataOut);
// Fails with ERROR_INVALID_DATA for a blob that is not ours, was changed, belongs to another key or
// was made with other entropy. A description asked for comes back NULL.
BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* entropy, PVOID reserved,
                        CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* dataOut);
