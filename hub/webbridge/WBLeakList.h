#pragma once
// What the leak checker leaves out in the engine program (and in the probe that proves the list), and the
// one way the engine makes a web view. Read only in sanitizer builds.
#include <webkit2/webkit2.h>

#include "win32compat/kernel/SanitizerBuild.h"

#if QV_ADDRESS_CHECKER
#include <dlfcn.h>
#include <link.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#include <unwind.h>

#include <atomic>
#include <cstdint>

#include "win32compat/kernel/CodeRanges.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                          void (*free_hook)(const volatile void*));
#endif

namespace WebBridge {

// The leak checker unwinds every allocation's stack in full, and deep enough to reach the loop or the
// thread's start from the web engine's deepest calls: the libraries are built without frame pointers, and
// a fast unwinding stops at their first frame, which names no function.
constexpr const char* kEngineSanitizerOptions = "fast_unwind_on_malloc=0:malloc_context_size=128";

// What the libraries keep for the process's life is named by the functions that make it, so that a leak
// of the engine's own code, even in a handler the web engine, GLib or GTK ran, or of a result it took
// from JavaScriptCore (a page function's text), is still reported: what Pango, which GTK calls and which
// never calls the engine's code, keeps of fontconfig's configuration and of its cairo fonts. Mesa's
// rasteriser never calls the engine's code and is matched by library. Two makers are used by the
// engine's code too, and are left out only for the libraries (kLibraryOwnMakers).
constexpr const char* kEngineLeakList =
    "leak:FcInitLoadConfigAndFonts\nleak:libpangocairo-1.0.so\n"
    "leak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libEGL_mesa.so\nleak:libglapi.so\n";

// Functions whose blocks are kept for the process's life when a library asks for them: JavaScriptCore's
// names and structures made as each global object starts (the one the web engine makes for the results
// it hands over) and the font matches Pango prepares, on its own thread (through FcFontSetMatch) or,
// when that thread is late, on the loop's. A block made below one is left out of the count only when no
// frame of the engine's code asked for it: a script context of the engine's or a font match it asked
// for, lost, is reported.
constexpr const char* kLibraryOwnMakers[] = {"_ZN3JSC14JSGlobalObject4initERNS_2VME", "FcFontRenderPrepare"};

#if QV_ADDRESS_CHECKER
namespace leakcount {

inline w32c::CodeRanges gProgram;    // the engine's own code
inline w32c::CodeRanges gCLibrary;   // where every thread starts
inline w32c::CodeRanges gOwnMakers;  // kLibraryOwnMakers

// The frames of the engine's own code that wait while the loop runs (its main and the program's start):
// they are on every stack the loop makes, so they ask for nothing. Unknown (-1) until the loop runs.
constexpr int kMaxWaiting = 32;
inline uintptr_t gWaiting[kMaxWaiting];
inline std::atomic<int> gWaitingCount{-1};

inline int AddModule(dl_phdr_info* module, size_t, void*) {
    if (!module->dlpi_name || !*module->dlpi_name)
        gProgram.Add(module);
    else if (w32c::CodeRanges::NameStarts(module->dlpi_name, "libc.so"))
        gCLibrary.Add(module);
    return 0;
}

inline void FindMakers() {
    for (const char* name : kLibraryOwnMakers) {
        void* start = dlsym(RTLD_DEFAULT, name);
        Dl_info info{};
        void* entry = nullptr;
        if (start && dladdr1(start, &info, &entry, RTLD_DL_SYMENT) && entry)
            gOwnMakers.Add(reinterpret_cast<uintptr_t>(start), static_cast<const ElfW(Sym)*>(entry)->st_size);
    }
}

// The checker keeps each frame's address as the call's own, one byte before where the call returns to.
inline bool IsWaiting(uintptr_t at, int waiting) {
    for (int i = 0; i < waiting; ++i)
        if (gWaiting[i] == at || gWaiting[i] == at + 1) return true;
    return false;
}

// A block made below a maker is the libraries' own when its whole stack, read out to the loop's waiting
// frames or to the thread's start, holds no frame of the engine's code. A stack cut short before either
// is counted.
inline void OnAllocate(const volatile void* block, size_t) {
    constexpr int kFrames = 256;
    void* frames[kFrames];
    int thread = 0;
    const int depth = int(__asan_get_alloc_stack(const_cast<void*>(block), frames, kFrames, &thread));
    if (depth < 2) return;
    const int waiting = gWaitingCount.load(std::memory_order_acquire);
    bool made = false, reached = false;
    // Frame 0 is the allocator's entry.
    for (int i = 1; i < depth && !reached; ++i) {
        const auto at = reinterpret_cast<uintptr_t>(frames[i]);
        made = made || gOwnMakers.Hold(at);
        if (!gProgram.Hold(at)) continue;
        if (!IsWaiting(at, waiting)) return;
        reached = true;
    }
    reached = reached || gCLibrary.Hold(frames[depth - 1]);
    if (made && reached) __lsan_ignore_object(const_cast<const void*>(block));
}

inline void OnFree(const volatile void*) {}

inline _Unwind_Reason_Code NoteWaitingFrame(_Unwind_Context* context, void* pastOurs) {
    const uintptr_t at = _Unwind_GetIP(context);
    bool& past = *static_cast<bool*>(pastOurs);
    if (!gProgram.Hold(at)) {
        past = true;
        return _URC_NO_REASON;
    }
    const int noted = gWaitingCount.load(std::memory_order_relaxed);
    if (past && noted < kMaxWaiting) {
        gWaiting[noted] = at;
        gWaitingCount.store(noted + 1, std::memory_order_release);
    }
    return _URC_NO_REASON;
}

// The loop's first dispatch: the frames of ours past the loop's own are the waiting ones. The engine runs
// no loop before its main one; were this dispatched by a loop nested in the engine's code, the frames
// noted would not wait in the main loop, and the makers' blocks would be counted, never hidden.
inline gboolean NoteWaitingFrames(gpointer) {
    bool past = false;
    gWaitingCount.store(0, std::memory_order_release);
    _Unwind_Backtrace(NoteWaitingFrame, &past);
    return G_SOURCE_REMOVE;
}

} // namespace leakcount
#endif

// From here on, a block made below one of kLibraryOwnMakers is counted by the leak checker only when a
// frame of the engine's code asked for it. Called first thing in main, before the main context's loop
// runs, with the libraries loaded.
inline void CountLeaksByAsker() {
#if QV_ADDRESS_CHECKER
    dl_iterate_phdr(leakcount::AddModule, nullptr);
    leakcount::FindMakers();
    if (__sanitizer_install_malloc_and_free_hooks(leakcount::OnAllocate, leakcount::OnFree) == 0) return;
    g_idle_add_full(G_PRIORITY_HIGH, leakcount::NoteWaitingFrames, nullptr, nullptr);
#endif
}

// A new web view, given its context ("web-context") or the view whose web process it shares
// ("related-view"). What the web engine makes as it starts a view (its script engine's parts for it,
// kept until the process ends) is left out of the leak count; nothing of the caller's is made meanwhile.
inline WebKitWebView* NewWebView(const char* relation, gpointer to, WebKitUserContentManager* content) {
#if QV_ADDRESS_CHECKER
    __lsan::ScopedDisabler outOfTheCount;
#endif
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, relation, to, "user-content-manager", content, nullptr));
}

} // namespace WebBridge
