#pragma once
// Virtual memory, the process heap and global memory blocks.
// - VirtualAlloc regions are 64 KiB aligned like Windows allocations; reserved pages are inaccessible
//   and cost no commit charge, committed pages read zero until written, decommitted pages are returned
//   to the system and read zero again once recommitted.
// - A moveable global block is reached through its handle, which is not the block's address:
//   GlobalLock answers the address. Fixed blocks are their own handle.
#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/Types.h"

#define MEM_COMMIT 0x00001000
#define MEM_RESERVE 0x00002000
#define MEM_DECOMMIT 0x00004000
#define MEM_RELEASE 0x00008000
#define MEM_TOP_DOWN 0x00100000

#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define PAGE_EXECUTE 0x10
#define PAGE_EXECUTE_READ 0x20
#define PAGE_EXECUTE_READWRITE 0x40
#define PAGE_EXECUTE_WRITECOPY 0x80

#define HEAP_NO_SERIALIZE 0x00000001
#define HEAP_GENERATE_EXCEPTIONS 0x00000004
#define HEAP_ZERO_MEMORY 0x00000008
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#ifndef ERROR_DISCARDED
#define ERROR_DISCARDED 157L
#endif
#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158L
#endif

// Types: MEM_RESERVE, MEM_COMMIT or both (MEM_TOP_DOWN is accepted as a hint). MEM_COMMIT alone with a
// null address reserves too; with an address it commits pages of a region reserved before.
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);
// MEM_RELEASE takes the region's base and size 0; MEM_DECOMMIT a range inside one region (size 0 with
// the base: the whole region).
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType);

HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
// The size asked for, (SIZE_T)-1 on failure.
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID block);

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Null for a moveable block of size 0 (discarded).
LPVOID GlobalLock(HGLOBAL block);
// TRUE while the block stays locked; FALSE with last error NO_ERROR once unlocked, ERROR_NOT_LOCKED when it
// was not locked. Fixed blocks answer TRUE.
BOOL GlobalUnlock(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
// Null on success, the handle on failure.
HGLOBAL GlobalFree(HGLOBAL block);
// A fixed block may move only with GMEM_MOVEABLE in flags; a moveable block keeps its handle (a locked one
// moves only with GMEM_MOVEABLE). GMEM_ZEROINIT zeroes what grows; GMEM_MODIFY is not supported.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
// The handle of the block at an address that GlobalLock gave (or a fixed block's address).
HGLOBAL GlobalHandle(LPCVOID memory);

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
// Fixed local blocks only: a plain malloc block, so that blocks the stand-in hands out with malloc
// (CommandLineToArgvW) are freed here too. LocalFree answers NULL on success.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL block);
