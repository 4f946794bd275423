// GTK's file chooser leaves small blocks of its own unreachable when a run ends while its folder model is
// still being filled, at random under load, and the accessibility bridge that GTK starts keeps its names
// until exit; their reports stop at g_malloc, as the report of a block our code takes from GLib does, so
// no entry of a leak list can tell them apart. What tells them apart is who called the allocator: while
// GTK starts and while its loop runs for the chooser, a block is left out of the count when its caller
// lies outside our program, our libraries beside this one and the C++ library. The C library and the
// checker's own functions (strndup, asprintf, realpath, fopen) allocate for whoever called them, so for
// a block they made the caller is the first frame past them. A GLib source of ours that the loop
// dispatches thus still has its leaks reported, save what it takes from GLib itself.
#include "win32compat/shell/chooser/ChooserLeakScope.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#include <unwind.h>

#include <cstdint>
#include <cstring>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                          void (*free_hook)(const volatile void*));
#endif

namespace w32c::chooser {

namespace {

// In the static block of thread storage: a lazily made one would be allocated from inside the hook below.
__attribute__((tls_model("initial-exec"))) thread_local bool tLibraryLoop = false;

#if defined(__SANITIZE_ADDRESS__)

// The loaded code of our own: address ranges, filled outside any allocation.
struct CodeRange {
    uintptr_t begin = 0, end = 0;
};
constexpr int kMaxRanges = 256;
struct CodeRanges {
    CodeRange ranges[kMaxRanges];
    int count = 0;

    void Add(const dl_phdr_info* module) {
        for (int i = 0; i < module->dlpi_phnum && count < kMaxRanges; ++i) {
            const ElfW(Phdr)& segment = module->dlpi_phdr[i];
            if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
            const uintptr_t begin = module->dlpi_addr + segment.p_vaddr;
            ranges[count++] = {begin, begin + segment.p_memsz};
        }
    }

    bool Hold(const void* address) const {
        const auto at = reinterpret_cast<uintptr_t>(address);
        for (int i = 0; i < count; ++i)
            if (at >= ranges[i].begin && at < ranges[i].end) return true;
        return false;
    }
};
CodeRanges gOurs;
// The C library and the checker's runtime: their allocating functions act for their caller.
CodeRanges gOnBehalf;
bool gHooked = false;

// The folder of this library, with its final '/'.
struct Folder {
    const char* path = nullptr;
    size_t length = 0;
};

Folder OurFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&OurFolder), &info) || !info.dli_fname) return {};
    const char* slash = std::strrchr(info.dli_fname, '/');
    return {info.dli_fname, slash ? size_t(slash - info.dli_fname + 1) : 0};
}

bool IsOurModule(const char* name, const Folder& folder) {
    if (!name || !*name) return true;  // the program
    if (std::strstr(name, "libstdc++")) return true;
    return folder.length && std::strncmp(name, folder.path, folder.length) == 0 &&
           !std::strchr(name + folder.length, '/');
}

bool IsOnBehalfModule(const char* name) {
    const char* slash = name ? std::strrchr(name, '/') : nullptr;
    const char* base = slash ? slash + 1 : name;
    return base && (std::strncmp(base, "libc.so", 7) == 0 || std::strncmp(base, "libasan.so", 10) == 0);
}

int AddModule(dl_phdr_info* module, size_t, void* data) {
    if (IsOurModule(module->dlpi_name, *static_cast<const Folder*>(data)))
        gOurs.Add(module);
    else if (IsOnBehalfModule(module->dlpi_name))
        gOnBehalf.Add(module);
    return 0;
}

// Read again at each library scope: libraries of ours can load between two choosers.
void FindOurCode() {
    Folder folder = OurFolder();
    gOurs.count = 0;
    gOnBehalf.count = 0;
    dl_iterate_phdr(AddModule, &folder);
}

// The walk from the hook out to the first frame past the allocator and the C library's functions. The
// allocator's stack cannot be read past the C library, built without frame pointers: the walk reads the
// unwinding tables.
struct CallerWalk {
    enum { kInHook, kOnBehalf } phase = kInHook;
    bool ours = false;
};

_Unwind_Reason_Code StepOut(_Unwind_Context* context, void* data) {
    auto* walk = static_cast<CallerWalk*>(data);
    const void* at = reinterpret_cast<const void*>(_Unwind_GetIP(context));
    const bool onBehalf = gOnBehalf.Hold(at);
    if (walk->phase == CallerWalk::kInHook) {
        if (onBehalf) walk->phase = CallerWalk::kOnBehalf;
        return _URC_NO_REASON;
    }
    if (onBehalf) return _URC_NO_REASON;
    walk->ours = gOurs.Hold(at);
    return _URC_END_OF_STACK;
}

__attribute__((tls_model("initial-exec"))) thread_local bool tWalking = false;

bool AskedByOurCode(const void* caller) {
    if (!gOnBehalf.Hold(caller)) return gOurs.Hold(caller);
    // A block the unwinder itself takes is the unwinder's.
    if (tWalking) return false;
    tWalking = true;
    CallerWalk walk;
    _Unwind_Backtrace(StepOut, &walk);
    tWalking = false;
    return walk.ours;
}

void OnAllocate(const volatile void* block, size_t) {
    if (!tLibraryLoop || !gHooked) return;
    // The first frame is the allocator's entry, the second its caller.
    void* frames[2] = {};
    int thread = 0;
    const size_t depth = __asan_get_alloc_stack(const_cast<void*>(block), frames, 2, &thread);
    if (depth < 2 || !AskedByOurCode(frames[1])) __lsan_ignore_object(const_cast<const void*>(block));
}

void OnFree(const volatile void*) {}

void Set(bool library) {
    if (tLibraryLoop == library) return;
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree) != 0;
    if (library && hooked) FindOurCode();
    gHooked = hooked;
    tLibraryLoop = library;
    // Without the hook, the scope counts nothing at all, as the coarser checker hole it replaces did.
    if (!hooked) {
        if (library)
            __lsan_disable();
        else
            __lsan_enable();
    }
}

#else

void Set(bool library) { tLibraryLoop = library; }

#endif

} // namespace

LeakCountScope::LeakCountScope(bool counted) : m_libraryBefore(tLibraryLoop) { Set(!counted); }

LeakCountScope::~LeakCountScope() { Set(m_libraryBefore); }

} // namespace w32c::chooser
