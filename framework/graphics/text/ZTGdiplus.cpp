#include "framework/graphics/text/ZTGdiplus.h"

#include "win32compat/Windows.h"
#include "win32compat/gdi/GdiplusPaths.h"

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

ZTGdiplusPen::ZTGdiplusPen(uint32_t argb, float width) { m_status = GdipCreatePen1(argb, width, UnitWorld, &m_pen); }

ZTGdiplusPen::~ZTGdiplusPen() { GdipDeletePen(m_pen); }

ZTGdiplusGraphics CreateGraphicsFromDC(HDC dc) {
    ZTGdiplusGraphics g;
    g.status = GdipCreateFromHDC(dc, &g.graphics);
    return g;
}

void DeleteGraphics(ZTGdiplusGraphics& g) {
    g.status = GdipDeleteGraphics(g.graphics);
    g.graphics = nullptr;
}

void TranslateGraphics(ZTGdiplusGraphics& g, float dx, float dy) {
    g.status = GdipTranslateWorldTransform(g.graphics, dx, dy, MatrixOrderPrepend);
}

} // namespace Zantor
