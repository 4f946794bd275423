#pragma once
// Version resources. A program of ours carries its version as a record beside it, written by the build
// (cmake/VersionRecord.cmake): "<program>.version", UTF-8 lines "Key=Value" with at least ProductName and
// ProductVersion. FileVersion defaults to ProductVersion; "Translation=040904b0" gives the language and
// code page (four hexadecimal digits each; 0409 and 04b0 by default). Other keys become strings too. For
// "name.exe" or "name.dll" the record "name.version" serves as well.
// The block handed out is our own layout; only VerQueryValueW reads it.
#include <string>

#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/Types.h"

#ifndef ERROR_RESOURCE_DATA_NOT_FOUND
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#endif
#ifndef ERROR_RESOURCE_TYPE_NOT_FOUND
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#endif

typedef UINT* PUINT;

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FFI_FILEFLAGSMASK 0x0000003Fu
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_UNKNOWN 0x00000000u
#define VFT_APP 0x00000001u
#define VFT_DLL 0x00000002u

typedef struct tagVS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

namespace w32c {
// The record file for a program's Unix path ("" when there is none).
std::string VersionRecordPath(const std::string& programPath);
} // namespace w32c

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length);
