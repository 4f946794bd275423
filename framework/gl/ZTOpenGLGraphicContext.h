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

private:
    ZTGLContext* m_record = nullptr;
};

} // namespace Zantor
