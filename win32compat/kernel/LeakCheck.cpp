#include "win32compat/kernel/LeakCheck.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" {
void __sanitizer_malloc_hook(const volatile void* ptr, size_t size);
int __sanitizer_get_ownership(const volatile void* p);
size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {

// GLib's table grows by this many quarks; its first block holds quark 0 (none) and the next ones.
constexpr size_t kQuarkBlock = 2048;
constexpr size_t kBlockBytes = kQuarkBlock * sizeof(char*);

std::atomic<bool> gMainStarted{false};
constexpr int kSlots = 64;
// Kept inverted: a plain pointer here would make the checker count each noted block as held.
std::atomic<uintptr_t> gNoted[kSlots];
std::atomic<int> gNotedCount{0};

using QuarkToString = const char* (*)(unsigned);

bool IsFirstQuarkBlock(const volatile void* block, QuarkToString quarkToString) {
    if (!__sanitizer_get_ownership(block) || __sanitizer_get_allocated_size(block) != kBlockBytes) return false;
    const char* const* words = const_cast<const char* const*>(static_cast<const char* const volatile*>(block));
    if (words[0]) return false;
    for (size_t q = 1; q < kQuarkBlock; ++q)
        if (!words[q] || words[q] != quarkToString(unsigned(q))) return false;
    return true;
}

void LeaveOutQuarkBlock() {
    auto quarkToString = reinterpret_cast<QuarkToString>(dlsym(RTLD_DEFAULT, "g_quark_to_string"));
    if (!quarkToString) return;
    const int n = gNotedCount.load();
    for (int i = 0; i < n && i < kSlots; ++i) {
        const uintptr_t noted = gNoted[i].load();
        if (!noted) continue;
        const volatile void* block = reinterpret_cast<const volatile void*>(~noted);
        if (IsFirstQuarkBlock(block, quarkToString)) __lsan_ignore_object(const_cast<const void*>(block));
    }
}

} // namespace

extern "C" void __sanitizer_malloc_hook(const volatile void* ptr, size_t size) {
    if (size != kBlockBytes || !ptr || gMainStarted.load(std::memory_order_relaxed)) return;
    if (gNotedCount.load(std::memory_order_relaxed) >= kSlots) return;
    const int slot = gNotedCount.fetch_add(1);
    if (slot < kSlots) gNoted[slot].store(~reinterpret_cast<uintptr_t>(ptr));
}

namespace w32c {

void KeepLibraryBlocksOutOfLeakReport() {
    if (gMainStarted.exchange(true)) return;
    // Runs before the leak check, which the checker set to run at exit before main began.
    std::atexit(LeaveOutQuarkBlock);
}

} // namespace w32c

#else

namespace w32c {

void KeepLibraryBlocksOutOfLeakReport() {}

} // namespace w32c

#endif
