#include "framework/graphics/text/ZTGdiplus.h"

#include "win32compat/Windows.h"
#include "win32compat/gdi/Gdiplus.h"

namespace Zantor {
namespace {

bool g_started = false;
ULONG_PTR g_token = 0;

} // namespace

int StartGdiplus() {
    if (g_started) return 0;
    g_started = true;
    GdiplusStartupInput input;
    input.GdiplusVersion = 1;
    return GdiplusStartup(&g_token, &input, nullptr);
}

void ShutdownGdiplus() {
    if (!g_started) return;
    g_started = false;
    GdiplusShutdown(g_token);
}

bool IsGdiplusStarted() { return g_started; }

} // namespace Zantor
