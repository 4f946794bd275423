#include "framework/gl/ZTOpenGLGraphicContext.h"

#include "framework/gl/ZTGLCall.h"

namespace Zantor {

ZTOpenGLGraphicContext::ZTOpenGLGraphicContext() : m_record(ZTGLContextCreate()) {}

ZTOpenGLGraphicContext::~ZTOpenGLGraphicContext() { ZTGLContextFree(m_record); }

void ZTOpenGLGraphicContext::BeginDraw() {
    SIZE size{};
    ZTGLContextGetClientSize(m_record, size);
    if (!ZTGLContextMakeCurrent(m_record)) return;
    ZTGLCall::glViewport(0, 0, size.cx, size.cy);
    glFlush();
    ZTGLContextMakeCurrent(m_record);
}

void ZTOpenGLGraphicContext::EndDraw() {
    ZTGLContextMakeCurrent(m_record);
    ZTGLContextSwapBuffers(m_record);
}

int32_t ZTOpenGLGraphicContext::Initialize(Legacy::SPlatformWindow* frameworkWindow, int32_t childId,
                                           const SGLPixelFormat* format) {
    return ZTGLContextInitializeForChild(m_record, frameworkWindow, childId, format, nullptr);
}

int32_t ZTOpenGLGraphicContext::InitializeShared(Legacy::SPlatformWindow* frameworkWindow, int32_t childId,
                                                 const SGLPixelFormat* format, ZTOpenGLGraphicContext* sharedContext) {
    return ZTGLContextInitializeForChild(m_record, frameworkWindow, childId, format,
                                         sharedContext ? sharedContext->m_record : nullptr);
}

bool ZTOpenGLGraphicContext::IsValid() const { return m_record && m_record->valid; }

int32_t ZTOpenGLGraphicContext::Release() { return ZTGLContextRelease(m_record); }

int32_t ZTOpenGLGraphicContext::MakeCurrent() { return ZTGLContextMakeCurrent(m_record); }

void ZTOpenGLGraphicContext::ReleaseCurrent() { ZTGLReleaseCurrentContext(); }

int32_t ZTOpenGLGraphicContext::MakeCurrentIfOpenGL(const std::shared_ptr<ZTGraphicContext>& graphicContext) {
    auto* gl = dynamic_cast<ZTOpenGLGraphicContext*>(graphicContext.get());
    if (!gl) return 0;
    gl->MakeCurrent();
    return 1;
}

} // namespace Zantor
