#pragma once
// A graphic context whose surface is a GL context on a child window of a framework window.
#include <cstdint>
#include <memory>

#include "framework/gl/ZTGLContext.h"
#include "framework/graphics/context/ZTGraphicContext.h"

namespace Zantor {

class ZTOpenGLGraphicContext : public ZTGraphicContext {
public:
    ZTOpenGLGraphicContext();
    ~ZTOpenGLGraphicContext() override;
    ZTOpenGLGraphicContext(const ZTOpenGLGraphicContext&) = delete;
    ZTOpenGLGraphicContext& operator=(const ZTOpenGLGraphicContext&) = delete;

    // Sets the viewport to the client area with the context current.
    void BeginDraw() override;
    // Presents the drawn buffer.
    void EndDraw() override;

    int32_t Initialize(Legacy::SPlatformWindow* frameworkWindow, int32_t childId, const SGLPixelFormat* format);
    int32_t InitializeShared(Legacy::SPlatformWindow* frameworkWindow, int32_t childId, const SGLPixelFormat* format,
                             ZTOpenGLGraphicContext* sharedContext);
    bool IsValid() const;
    int32_t Release();
    int32_t MakeCurrent();
    static void ReleaseCurrent();
    // 1 when the context is a GL one, now current.
    static int32_t MakeCurrentIfOpenGL(const std::shared_ptr<ZTGraphicContext>& graphicContext);

    ZTGLContext* GetRecord() const noexcept { return m_record; }

    // Window pixels with y downwards, the origin's clip as scissor, blending on, depth off; all undone by
    // EndDraw2D.
    void BeginDraw2D();
    void EndDraw2D();

    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, const ZTRGBColor& color,
                  const ZTChannel& alpha) override;
    void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                  const ZTChannel& alpha) override;
    // The mode is ignored.
    void DrawOffscreenTinted(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy, int32_t width,
                             int32_t height, int32_t mode, const ZTRGBColor& tint, const ZTChannel& strength,
                             const ZTChannel& alpha) override;
    // Mode 1 copies the pixels as they are.
    void DrawOffscreen(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy, int32_t width,
                       int32_t height, const ZTChannel& alpha, int32_t mode) override;
    // Drawn at the source's own size: the destination size and the mode are ignored.
    void DrawOffscreenTintedScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& source, int32_t sx,
                                   int32_t sy, int32_t sw, int32_t sh, int32_t mode, const ZTRGBColor& tint,
                                   const ZTChannel& strength, const ZTChannel& alpha) override;
    void DrawMask(int32_t x, int32_t y, ZTVOffscreen& mask, int32_t sx, int32_t sy, int32_t width, int32_t height,
                  int32_t shrink, const ZTRGBColor& color, const ZTChannel& alpha) override;

private:
    ZTGLContext* m_record = nullptr;
};

} // namespace Zantor
