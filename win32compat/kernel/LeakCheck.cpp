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

// GLib's table grows by this many quarks; its first block holds quark 0 (none) and the next ones, and
// each later block all quarks so far and room for this many more.
constexpr size_t kQuarkStep = 2048;
constexpr size_t kStepBytes = kQuarkStep * sizeof(char*);

using QuarkToString = const char* (*)(unsigned);

std::atomic<bool> gMainStarted{false};
std::atomic<QuarkToString> gQuarkToString{nullptr};
constexpr int kSlots = 64;
// Kept inverted: a plain pointer here would make the checker count each noted block as held.
std::atomic<uintptr_t> gNoted[kSlots];
std::atomic<int> gNotedCount{0};

void Note(const volatile void* ptr) {
    if (gNotedCount.load(std::memory_order_relaxed) >= kSlots) return;
    const int slot = gNotedCount.fetch_add(1);
    if (slot < kSlots) gNoted[slot].store(~reinterpret_cast<uintptr_t>(ptr));
}

// Whether GLib holds exactly `count` quarks: the moment its table, full, takes its next block.
bool QuarkTableFullAt(QuarkToString quarkToString, size_t count) {
    return count > 0 && quarkToString(unsigned(count - 1)) && !quarkToString(unsigned(count));
}

bool IsOldQuarkBlock(const volatile void* block, QuarkToString quarkToString) {
    if (!__sanitizer_get_ownership(block)) return false;
    const size_t words = __sanitizer_get_allocated_size(block) / sizeof(char*);
    const char* const* word = const_cast<const char* const*>(static_cast<const char* const volatile*>(block));
    if (words == 0 || word[0]) return false;
    for (size_t q = 1; q < words; ++q)
        if (!word[q] || word[q] != quarkToString(unsigned(q))) return false;
    return true;
}

void LeaveOutQuarkBlocks() {
    const QuarkToString quarkToString = gQuarkToString.load();
    if (!quarkToString) return;
    const int n = gNotedCount.load();
    for (int i = 0; i < n && i < kSlots; ++i) {
        const uintptr_t noted = gNoted[i].load();
        if (!noted) continue;
        const volatile void* block = reinterpret_cast<const volatile void*>(~noted);
        if (IsOldQuarkBlock(block, quarkToString)) __lsan_ignore_object(const_cast<const void*>(block));
    }
}

} // namespace

extern "C" void __sanitizer_malloc_hook(const volatile void* ptr, size_t size) {
    if (!ptr || size == 0 || size % kStepBytes != 0) return;
    if (!gMainStarted.load(std::memory_order_relaxed)) {
        // The first block, made while GLib starts.
        if (size == kStepBytes) Note(ptr);
        return;
    }
    const QuarkToString quarkToString = gQuarkToString.load(std::memory_order_relaxed);
    if (quarkToString && QuarkTableFullAt(quarkToString, size / sizeof(char*) - kQuarkStep)) Note(ptr);
}

namespace w32c {

void KeepLibraryBlocksOutOfLeakReport() {
    if (gMainStarted.load()) return;
    gQuarkToString.store(reinterpret_cast<QuarkToString>(dlsym(RTLD_DEFAULT, "g_quark_to_string")));
    gMainStarted.store(true);
    // Runs before the leak check, which the checker set to run at exit before main began.
    std::atexit(LeaveOutQuarkBlocks);
}

} // namespace w32c

#else

namespace w32c {

void KeepLibraryBlocksOutOfLeakReport() {}

} // namespace w32c

#endif
