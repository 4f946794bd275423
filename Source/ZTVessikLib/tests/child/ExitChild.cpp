// Starts, fills the library's manager with a generation of each kind and ends: the leak checker then sees
// whether the process-wide objects gave everything back. The first argument names a file that is written
// once the objects were found built.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Source/ZTVessikLib/CRGlobalM.h"
#include "Source/ZTVessikLib/CrState.h"

// A block nothing frees, so that the caller can see the checker ran and named the functions.
// Made before main runs, so that main's own frames in a report always mean a leak of the library's items.
__attribute__((noinline)) bool LeakCanary() {
    void* volatile block = std::malloc(24);
    return block != nullptr;
}
[[maybe_unused]] const bool g_canary = LeakCanary();

int main(int argc, char** argv) {
    using namespace Hevrin;
    CRGlobalM* manager = GetGlobalManager();
    if (!GetGlobalState() || !manager) return 3;
    if (!std::equal(std::begin(g_crSwitches), std::end(g_crSwitches), std::begin(kCrSwitchPattern))) return 4;
    for (int i = 0; i < 250; ++i) {
        auto* target = new MMorphTgt;
        target->Resize(i % 7);
        manager->AddMorphTarget(target);
        manager->AddItem(new MShader);
    }
    if (!manager->Save()) return 5;
    manager->AddItem(new MShader);
    if (argc > 1)
        if (FILE* marker = std::fopen(argv[1], "w")) {
            std::fputs("built", marker);
            std::fclose(marker);
        }
    return 0;
}
