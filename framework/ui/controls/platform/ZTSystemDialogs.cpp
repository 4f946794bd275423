#include "framework/ui/controls/platform/ZTSystemDialogs.h"

namespace Zantor {
namespace {
int32_t g_running = 0;
}

bool IsSystemDialogRunning() { return g_running > 0; }

int32_t RaiseSystemDialogCount() { return g_running++; }

int32_t LowerSystemDialogCount() {
    const int32_t before = g_running;
    if (g_running > 0) --g_running;
    return before;
}

} // namespace Zantor
