// GTK's file chooser leaves small blocks of its own unreachable when a run ends while its folder model is
// still being filled, at random under load, and the accessibility bridge that GTK starts keeps its names
// until exit; their reports stop at g_malloc, as the report of a block our code takes from GLib does, so
// no entry of a leak list can tell them apart. What tells them apart is who called the allocator: while
// GTK starts and while its loop runs for the chooser, a block is left out of the count when its caller
// lies outside our program, our libraries beside this one and the C++ library. A GLib source of ours
// that the loop dispatches thus still has its leaks reported, save what it takes from GLib itself.
#include "win32compat/shell/chooser/ChooserLeakScope.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>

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
CodeRange gOurs[kMaxRanges];
int gOurCount = 0;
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

int AddModule(dl_phdr_info* module, size_t, void* data) {
    if (!IsOurModule(module->dlpi_name, *static_cast<const Folder*>(data))) return 0;
    for (int i = 0; i < module->dlpi_phnum && gOurCount < kMaxRanges; ++i) {
        const ElfW(Phdr)& segment = module->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
        const uintptr_t begin = module->dlpi_addr + segment.p_vaddr;
        gOurs[gOurCount++] = {begin, begin + segment.p_memsz};
    }
    return 0;
}

// Read again at each library scope: libraries of ours can load between two choosers.
void FindOurCode() {
    Folder folder = OurFolder();
    gOurCount = 0;
    dl_iterate_phdr(AddModule, &folder);
}

bool IsOurCode(const void* address) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    for (int i = 0; i < gOurCount; ++i)
        if (at >= gOurs[i].begin && at < gOurs[i].end) return true;
    return false;
}

void OnAllocate(const volatile void* block, size_t) {
    if (!tLibraryLoop || !gHooked) return;
    // The first frame is the allocator's entry, the second its caller.
    void* frames[2] = {};
    int thread = 0;
    const size_t depth = __asan_get_alloc_stack(const_cast<void*>(block), frames, 2, &thread);
    if (depth < 2 || !IsOurCode(frames[1])) __lsan_ignore_object(const_cast<const void*>(block));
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
