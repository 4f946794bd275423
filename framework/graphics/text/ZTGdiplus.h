#pragma once
// GDI+ for the whole process: started once by the framework's start-up, shut down at the application's
// end after the font manager is gone. Beside it the thin wrappers the drawing code reaches GDI+ through.
#include <cstdint>

struct GpPen;
struct GpGraphics;
struct HDC__;

namespace Zantor {

// 0 when already started; otherwise sets the started flag (kept even on failure) and answers GDI+'s status.
int StartGdiplus();
// Shuts GDI+ down once when started.
void ShutdownGdiplus();
bool IsGdiplusStarted();

// A pen in world units; a failed creation keeps a null handle and its status.
class ZTGdiplusPen {
public:
    ZTGdiplusPen(uint32_t argb, float width);
    ~ZTGdiplusPen();
    ZTGdiplusPen(const ZTGdiplusPen&) = delete;
    ZTGdiplusPen& operator=(const ZTGdiplusPen&) = delete;

    GpPen* GetHandle() const noexcept { return m_pen; }
    // GDI+'s status of the creation (0 = Ok).
    int GetStatus() const noexcept { return m_status; }

private:
    GpPen* m_pen = nullptr;
    int m_status = 0;
};

// Graphics over a device context with the status of the last call made through these wrappers.
struct ZTGdiplusGraphics {
    GpGraphics* graphics = nullptr;
    int status = 0;
};

ZTGdiplusGraphics CreateGraphicsFromDC(HDC__* dc);
void DeleteGraphics(ZTGdiplusGraphics& graphics);
// Prepended to the world transform.
void TranslateGraphics(ZTGdiplusGraphics& graphics, float dx, float dy);

} // namespace Zantor
