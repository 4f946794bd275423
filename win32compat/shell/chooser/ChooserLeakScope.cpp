// GTK's file chooser leaves small blocks of its own unreachable when a run ends while its folder model is
// still being filled, at random under load, and the accessibility bridge that GTK starts keeps its names
// until exit; their reports stop at g_malloc, as the report of a block our code takes from GLib does, so
// no entry of a leak list can tell them apart. What tells them apart is who called the allocator: while
// GTK starts and while its loop runs for the chooser, a block is left out of the count when its caller
// lies outside our program, our libraries beside this one and the C++ library. The C library and the
// checker's own functions (strndup, asprintf, realpath, fopen) allocate for whoever called them, so for
// a block they made the caller is the first frame past them. A GLib source of ours that the loop
// dispatches thus still has its leaks reported, save what it takes from GLib itself. What such a source
// takes from another library (zlib, SQLite, fontconfig) goes uncounted too; none can be ours here: the
// program adds no GLib source of its own, and each of the chooser's handlers and its serving call runs in
// a counting scope, where every block counts whoever asked.
#include "win32compat/shell/chooser/ChooserLeakScope.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#include <unwind.h>

#include <cstdint>
#include <cstring>

#include "win32compat/kernel/CodeRanges.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                          void (*free_hook)(const volatile void*));
#endif

namespace w32c::chooser {

namespace {

// In the static block of thread storage: a lazily made one would be allocated from inside the hook below.
__attribute__((tls_model("initial-exec"))) thread_local bool tLibraryLoop = false;

#if defined(__SANITIZE_ADDRESS__)

// The loaded code of our own, and of the C library and the checker's runtime, whose allocating functions
// act for their caller.
w32c::CodeRanges gOurs;
w32c::CodeRanges gOnBehalf;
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
    return w32c::CodeRanges::NameStarts(name, "libc.so") || w32c::CodeRanges::NameStarts(name, "libasan.so");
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
    gOurs.Clear();
    gOnBehalf.Clear();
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
    const uintptr_t at = _Unwind_GetIP(context);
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
