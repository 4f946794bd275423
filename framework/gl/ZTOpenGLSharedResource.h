#pragma once
// The process's shared GL context on a hidden 1 x 1 child of the newest framework window: every view
// context shares its lists and textures, so GPU objects made once draw in any window. It lives from the
// first window to the accepted quit request.
#include <cstdint>
#include <memory>

#include "framework/gl/ZTOpenGLGraphicContext.h"

namespace Zantor {

class ZTOpenGLSharedResource {
public:
    ZTOpenGLSharedResource() = default;
    virtual ~ZTOpenGLSharedResource();
    ZTOpenGLSharedResource(const ZTOpenGLSharedResource&) = delete;
    ZTOpenGLSharedResource& operator=(const ZTOpenGLSharedResource&) = delete;

    static void Create();
    static void DestroyGlobal();
    // Throws ZTException code 1 without an instance.
    static ZTOpenGLGraphicContext& GetSharedGraphicContext();
    static bool HasValidContext();
    // The first format serves the shared context, the second every view context. Answers 1.
    static int32_t RegisterFactories(const SGLPixelFormat* firstFormat, const SGLPixelFormat* secondFormat);
    static int32_t RegisterDefaultFactories();

    static int32_t OnWindowCreated(Legacy::SPlatformWindow* window);
    static int32_t OnApplicationQuit();
    // Drops the shared context when its hidden child's window goes.
    static int32_t OnWindowDestroyed(Legacy::SPlatformWindow* window);
    // Never null; not valid when its GL context could not be made.
    static std::shared_ptr<ZTGraphicContext> CreateGraphicContext(Legacy::SPlatformWindow* frameworkWindow,
                                                                  int32_t childId);
    static void CreateContextOnWindow(Legacy::SPlatformWindow* window, const SGLPixelFormat* format);
    static void ReleaseContext();

    // Where the hidden child lives; null and 0 while there is none.
    static Legacy::SPlatformWindow* GetHostWindow();
    static int32_t GetChildId();

private:
    ZTOpenGLGraphicContext m_context;
    Legacy::SPlatformWindow* m_window = nullptr;
    int32_t m_childId = 0;
};

// Makes the shared context current for a block of GL work and restores the thread's previous context.
class ZTOpenGLSharedContextScope {
public:
    ZTOpenGLSharedContextScope();
    ~ZTOpenGLSharedContextScope();
    ZTOpenGLSharedContextScope(const ZTOpenGLSharedContextScope&) = delete;
    ZTOpenGLSharedContextScope& operator=(const ZTOpenGLSharedContextScope&) = delete;

private:
    struct SSaved {
        HDC deviceContext = nullptr;
        HGLRC glContext = nullptr;
    };
    std::unique_ptr<SSaved> m_saved;
};

} // namespace Zantor
