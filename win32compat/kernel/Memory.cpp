/*
 * Backs the Win32 virtual memory, heap, global and local memory calls with mmap, mprotect and
 * malloc. Virtual regions are reserved as inaccessible mappings whose extents sit in one locked
 * map; commit, decommit and release look a range up there before touching pages. Heap blocks carry
 * their bookkeeping in a header in front of the data, while global blocks have separate records
 * found by handle or by data pointer under a second lock. Local blocks are bare malloc pointers
 * with no record. Failures are reported through the last-error value.
 */
#include "win32compat/kernel/Memory.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <unordered_map>

namespace w32c {
namespace {

constexpr uintptr_t kGranularity = 0x10000;

uintptr_t PageSize() {
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    return page;
}

// Both roundings rely on unit being a power of two, since unit - 1 serves as the bit mask: 0x12345
// with unit 0x1000 goes up to 0x13000 and down to 0x12000, and an exact multiple stays put.
uintptr_t RoundUp(uintptr_t v, uintptr_t unit) { return (v + unit - 1) & ~(unit - 1); }
uintptr_t RoundDown(uintptr_t v, uintptr_t unit) { return v & ~(unit - 1); }

// The match is on the whole value, so a protection combined with a modifier bit falls to the
// default and is refused, leaving prot unset. The copy-on-write kinds equal the plain writable
// ones because the mappings made here are private and anonymous.
bool ToProt(DWORD protect, int& prot) {
    switch (protect) {
    case PAGE_NOACCESS: prot = PROT_NONE; return true;
    case PAGE_READONLY: prot = PROT_READ; return true;
    case PAGE_READWRITE:
    case PAGE_WRITECOPY: prot = PROT_READ | PROT_WRITE; return true;
    case PAGE_EXECUTE: prot = PROT_EXEC; return true;
    case PAGE_EXECUTE_READ: prot = PROT_READ | PROT_EXEC; return true;
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY: prot = PROT_READ | PROT_WRITE | PROT_EXEC; return true;
    default: return false;
    }
}

// Reserved regions by base address: releasing and committing need to know their extent.
struct Regions {
    std::mutex lock;
    // Base address to length in bytes; read and changed only with lock held.
    std::map<uintptr_t, uintptr_t> sizes;

    // The region wholly holding [start, end), or sizes.end().
    std::map<uintptr_t, uintptr_t>::iterator Holding(uintptr_t start, uintptr_t end) {
        // upper_bound gives the first region based beyond start, so the one before it is the only
        // candidate. A range spanning two adjacent regions is refused, because its end passes the
        // first one's extent. The caller holds lock, also for as long as it uses the iterator.
        auto it = sizes.upper_bound(start);
        if (it == sizes.begin()) return sizes.end();
        --it;
        return end <= it->first + it->second ? it : sizes.end();
    }
};

Regions& TheRegions() {
    static auto* r = new Regions;  // pages may be freed from static destructors
    return *r;
}

// Maps length bytes of inaccessible address space on a 64 KiB boundary.
void* ReserveAligned(uintptr_t length) {
    // mmap aligns only to a page, so the next boundary is at most 64 KiB less one page away. With
    // 4 KiB pages, a length of 0x2000 maps 0x11000 bytes; if they start at 0x10003000, base is
    // 0x10010000, the 0xD000 bytes below it are unmapped, and so is the tail of 0x2000.
    uintptr_t extra = kGranularity - PageSize();
    void* p = mmap(nullptr, length + extra, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(p);
    uintptr_t base = RoundUp(start, kGranularity);
    if (base > start) munmap(p, base - start);
    uintptr_t tail = start + length + extra - (base + length);
    if (tail) munmap(reinterpret_cast<void*>(base + length), tail);
    return reinterpret_cast<void*>(base);
}

// Fresh inaccessible pages over a range: the old contents and their commit charge go.
bool Decommit(uintptr_t start, uintptr_t length) {
    // MAP_FIXED silently replaces whatever is mapped there, so callers must first have found the
    // range inside a recorded region.
    return mmap(reinterpret_cast<void*>(start), length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
           MAP_FAILED;
}

// ---- heap ----

// Every heap block carries its requested size in front, so that HeapSize answers it exactly.
struct HeapHeader {
    size_t size;
    size_t magic;
};
// Sixteen bytes keep the data behind the header as aligned as malloc's own result.
static_assert(sizeof(HeapHeader) == 16);
constexpr size_t kLiveBlock = 0x48656170426C6B31ull;
constexpr size_t kFreedBlock = 0x46726565426C6B30ull;

// Only the address of this variable matters: it is the one heap handle the heap calls accept.
int gProcessHeapTag;
HANDLE ProcessHeap() { return &gProcessHeapTag; }

// Steps back from the data pointer to its header and checks the magic there. Those sixteen bytes
// are read before anything is verified, so they must be readable; null gives null.
HeapHeader* HeaderOf(LPCVOID block) {
    if (!block) return nullptr;
    auto* h = reinterpret_cast<HeapHeader*>(const_cast<BYTE*>(static_cast<const BYTE*>(block)) - sizeof(HeapHeader));
    return h->magic == kLiveBlock ? h : nullptr;
}

// ---- global blocks ----

struct GlobalBlock {
    void* data = nullptr;
    // The size asked for, which may be less than what malloc provided and is 0 for an empty block.
    SIZE_T size = 0;
    bool moveable = false;
    // Counted for moveable blocks only; a nonzero count restricts reallocation.
    UINT locks = 0;
    // For a fixed block this equals data, so it changes whenever the data moves; for a moveable
    // one it stays the same for life.
    HGLOBAL handle = nullptr;
};

struct Globals {
    std::mutex lock;
    std::unordered_map<const void*, GlobalBlock*> byHandle;
    std::unordered_map<const void*, GlobalBlock*> byData;

    GlobalBlock* Find(HGLOBAL h) {
        auto it = byHandle.find(h);
        return it == byHandle.end() ? nullptr : it->second;
    }
};

Globals& TheGlobals() {
    static auto* g = new Globals;
    return *g;
}

// Moveable handles are the record's address plus 4: never 16-aligned, so never a block address.
HGLOBAL MoveableHandle(GlobalBlock* b) { return reinterpret_cast<HGLOBAL>(reinterpret_cast<uintptr_t>(b) + 4); }

} // namespace
} // namespace w32c

using namespace w32c;

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect) {
    int prot;
    // The top-down hint is accepted but has no effect on placement.
    DWORD type = allocationType & ~DWORD(MEM_TOP_DOWN);
    if (size == 0 || !ToProt(protect, prot) || type == 0 || (type & ~DWORD(MEM_COMMIT | MEM_RESERVE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const uintptr_t page = PageSize();
    const uintptr_t addr = reinterpret_cast<uintptr_t>(address);
    // The cap also keeps the later rounding and the alignment surplus from overflowing.
    if (size > SIZE_T(0x7FFFFFFFFFFFull)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto& regions = TheRegions();
    // A commit without an address has no region to refer to, so it reserves one as well.
    if ((type & MEM_RESERVE) || !address) {
        uintptr_t base, length;
        void* p;
        if (address) {
            // The base goes down to 64 KiB but the end only up to a page: address 0x12345678 with
            // size 0x1000 and 4 KiB pages gives base 0x12340000 and length 0x7000.
            base = RoundDown(addr, kGranularity);
            length = RoundUp(addr + size, page) - base;
            p = mmap(reinterpret_cast<void*>(base), length, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
            // Kernels that don't know MAP_FIXED_NOREPLACE take the address as a mere hint and may
            // map elsewhere, hence the comparison and the unmapping.
            if (p == MAP_FAILED || p != reinterpret_cast<void*>(base)) {
                if (p != MAP_FAILED) munmap(p, length);
                SetLastError(ERROR_INVALID_ADDRESS);
                return nullptr;
            }
        } else {
            length = RoundUp(size, page);
            p = ReserveAligned(length);
            if (!p) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            base = reinterpret_cast<uintptr_t>(p);
        }
        if ((type & MEM_COMMIT) && prot != PROT_NONE && mprotect(p, length, prot) != 0) {
            munmap(p, length);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        std::lock_guard<std::mutex> g(regions.lock);
        regions.sizes[base] = length;
        return p;
    }
    // Commit inside a reserved region.
    uintptr_t start = RoundDown(addr, page), end = RoundUp(addr + size, page);
    std::lock_guard<std::mutex> g(regions.lock);
    if (regions.Holding(start, end) == regions.sizes.end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return nullptr;
    }
    // Committing only opens the pages' protection. Pages never used before read as zero, and those
    // already committed keep their contents and just take the new protection.
    if (mprotect(reinterpret_cast<void*>(start), end - start, prot) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return reinterpret_cast<LPVOID>(start);
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType) {
    auto& regions = TheRegions();
    const uintptr_t addr = reinterpret_cast<uintptr_t>(address);
    if (freeType == MEM_RELEASE) {
        if (size != 0) return FailWith(ERROR_INVALID_PARAMETER);
        uintptr_t length;
        {
            std::lock_guard<std::mutex> g(regions.lock);
            auto it = regions.sizes.find(addr);
            if (it == regions.sizes.end()) return FailWith(ERROR_INVALID_ADDRESS);
            length = it->second;
            // The record goes before the unmapping: once unmapped, the same base could be reserved
            // by another thread, whose new record this erase would then remove.
            regions.sizes.erase(it);
        }
        munmap(address, length);
        return TRUE;
    }
    if (freeType != MEM_DECOMMIT) return FailWith(ERROR_INVALID_PARAMETER);
    const uintptr_t page = PageSize();
    std::lock_guard<std::mutex> g(regions.lock);
    uintptr_t start, end;
    // Size 0 means the whole region and needs its exact base. Otherwise every page touched is
    // included: two bytes at offset 0xFFF of a region cover two 4 KiB pages. The region's record
    // stays, so the range can be committed again.
    if (size == 0) {
        auto it = regions.sizes.find(addr);
        if (it == regions.sizes.end()) return FailWith(ERROR_INVALID_ADDRESS);
        start = addr;
        end = addr + it->second;
    } else {
        start = RoundDown(addr, page);
        end = RoundUp(addr + size, page);
        if (regions.Holding(start, end) == regions.sizes.end()) return FailWith(ERROR_INVALID_ADDRESS);
    }
    if (!Decommit(start, end - start)) return FailWithErrno();
    return TRUE;
}

HANDLE GetProcessHeap() { return ProcessHeap(); }

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    if (heap != ProcessHeap()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Keeps the addition of the header size from wrapping around.
    if (bytes > SIZE_MAX / 2) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* raw = (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, sizeof(HeapHeader) + bytes)
                                           : std::malloc(sizeof(HeapHeader) + bytes);
    if (!raw) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* h = static_cast<HeapHeader*>(raw);
    h->size = bytes;
    h->magic = kLiveBlock;
    return h + 1;
}

LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes) {
    HeapHeader* h = HeaderOf(block);
    if (heap != ProcessHeap() || !h) {
        SetLastError(heap != ProcessHeap() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (bytes > SIZE_MAX / 2) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const size_t old = h->size;
    if (flags & HEAP_REALLOC_IN_PLACE_ONLY) {
        // The block may grow in place only into slack malloc already gave it, which counts from
        // the header.
        if (sizeof(HeapHeader) + bytes > malloc_usable_size(h)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    } else {
        // realloc carries the header along, so the magic survives and only size needs updating. On
        // failure the old block stays valid.
        auto* moved = static_cast<HeapHeader*>(std::realloc(h, sizeof(HeapHeader) + bytes));
        if (!moved) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        h = moved;
    }
    h->size = bytes;
    // Growing from 10 to 25 bytes clears bytes 10 to 24; the kept contents are untouched.
    if ((flags & HEAP_ZERO_MEMORY) && bytes > old) std::memset(reinterpret_cast<BYTE*>(h + 1) + old, 0, bytes - old);
    return h + 1;
}

BOOL HeapFree(HANDLE heap, DWORD /*flags*/, LPVOID block) {
    if (heap != ProcessHeap()) return FailWith(ERROR_INVALID_HANDLE);
    if (!block) return TRUE;
    HeapHeader* h = HeaderOf(block);
    if (!h) return FailWith(ERROR_INVALID_PARAMETER);
    h->magic = kFreedBlock;
    std::free(h);
    return TRUE;
}

SIZE_T HeapSize(HANDLE heap, DWORD /*flags*/, LPCVOID block) {
    HeapHeader* h = heap == ProcessHeap() ? HeaderOf(block) : nullptr;
    if (!h) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SIZE_T(-1);
    }
    return h->size;
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    const bool moveable = flags & GMEM_MOVEABLE;
    void* data = nullptr;
    // A moveable block of 0 bytes gets a handle but no data, whereas a fixed one needs at least a
    // byte, since its data pointer is its handle.
    if (bytes || !moveable) {
        size_t n = bytes ? bytes : 1;
        data = (flags & GMEM_ZEROINIT) ? std::calloc(1, n) : std::malloc(n);
        if (!data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    auto* b = new GlobalBlock{data, bytes, moveable, 0, nullptr};
    b->handle = moveable ? MoveableHandle(b) : data;
    auto& g = TheGlobals();
    std::lock_guard<std::mutex> hold(g.lock);
    g.byHandle[b->handle] = b;
    if (data) g.byData[data] = b;
    return b->handle;
}

LPVOID GlobalLock(HGLOBAL block) {
    auto& g = TheGlobals();
    std::lock_guard<std::mutex> hold(g.lock);
    GlobalBlock* b = g.Find(block);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!b->moveable) return b->data;
    if (!b->data) {
        // An empty moveable block has nothing to point at, so locking it fails and the count stays
        // as it was.
        SetLastError(ERROR_DISCARDED);
        return nullptr;
    }
    ++b->locks;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL block) {
    auto& g = TheGlobals();
    std::lock_guard<std::mutex> hold(g.lock);
    GlobalBlock* b = g.Find(block);
    if (!b) return FailWith(ERROR_INVALID_HANDLE);
    if (!b->moveable) return TRUE;
    if (b->locks == 0) return FailWith(ERROR_NOT_LOCKED);
    // FALSE has two meanings: after two locks the first unlock returns TRUE, the second FALSE with
    // NO_ERROR, and a third FALSE with ERROR_NOT_LOCKED.
    if (--b->locks > 0) return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

SIZE_T GlobalSize(HGLOBAL block) {
    auto& g = TheGlobals();
    std::lock_guard<std::mutex> hold(g.lock);
    GlobalBlock* b = g.Find(block);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return b->size;
}

// Success is null and failure hands the handle back. The lock count isn't consulted, so a locked
// block is freed too.
HGLOBAL GlobalFree(HGLOBAL block) {
    if (!block) return nullptr;
    GlobalBlock* b;
    {
        auto& g = TheGlobals();
        std::lock_guard<std::mutex> hold(g.lock);
        b = g.Find(block);
        if (!b) {
            SetLastError(ERROR_INVALID_HANDLE);
            return block;
        }
        // Both entries leave the maps before the memory is freed, because malloc may give the same
        // address to another thread, which would register it anew.
        g.byHandle.erase(b->handle);
        if (b->data) g.byData.erase(b->data);
    }
    std::free(b->data);
    delete b;
    return nullptr;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags) {
    if (flags & GMEM_MODIFY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& g = TheGlobals();
    std::lock_guard<std::mutex> hold(g.lock);
    GlobalBlock* b = g.Find(block);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Shrinking a moveable block to nothing discards its data but keeps the handle, which a later
    // reallocation can fill again.
    if (b->moveable && bytes == 0) {
        if (b->locks) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        if (b->data) g.byData.erase(b->data);
        std::free(b->data);
        b->data = nullptr;
        b->size = 0;
        return b->handle;
    }
    const size_t want = bytes ? bytes : 1;
    const bool fits = b->data && want <= malloc_usable_size(b->data);
    // An unlocked moveable block may move freely; a locked or a fixed one only when the caller
    // passes GMEM_MOVEABLE. This matters only when the present allocation is too small.
    const bool mayMove = b->moveable ? (b->locks == 0 || (flags & GMEM_MOVEABLE)) : (flags & GMEM_MOVEABLE) != 0;
    void* data = b->data;
    if (!fits) {
        if (!mayMove) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        data = std::realloc(b->data, want);
        if (!data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    // Must run before size is updated, as the old size marks where the new bytes begin.
    if ((flags & GMEM_ZEROINIT) && bytes > b->size) std::memset(static_cast<BYTE*>(data) + b->size, 0, bytes - b->size);
    if (data != b->data) {
        if (b->data) g.byData.erase(b->data);
        g.byData[data] = b;
        // A fixed block that moved gets its new address as handle, so the caller must go on with
        // the returned one.
        if (!b->moveable) {
            g.byHandle.erase(b->handle);
            b->handle = data;
            g.byHandle[data] = b;
        }
        b->data = data;
    }
    b->size = bytes;
    return b->handle;
}

HGLOBAL GlobalHandle(LPCVOID memory) {
    auto& g = TheGlobals();
    std::lock_guard<std::mutex> hold(g.lock);
    // Only the exact start of a block's data is found, not a pointer into its middle.
    auto it = g.byData.find(memory);
    if (it == g.byData.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second->handle;
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    // Zero bytes become one, so that null always means failure.
    void* p = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

HLOCAL LocalFree(HLOCAL block) {
    std::free(block);
    return nullptr;
}
