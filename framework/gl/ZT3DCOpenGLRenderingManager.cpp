/*
 * Ties every renderer it creates to one shader registry, which RegisterShader and ReleaseShader
 * change and the renderers query at each draw. The derived class only supplies the GLSL registry,
 * and Create returns that class.
 */
#include "framework/gl/ZT3DCOpenGLRenderingManager.h"

#include "framework/gl/ZT3DCOpenGLBufferManager.h"
#include "framework/gl/ZT3DCOpenGLRenderer.h"
#include "framework/gl/ZT3DCOpenGLShaderManager.h"

namespace Zantor {

ZT3DCOpenGLRenderingManager::ZT3DCOpenGLRenderingManager(std::shared_ptr<ZT3DCOpenGLShaderManager> shaders)
    : m_buffers(std::make_shared<ZT3DCOpenGLBufferManager>()), m_shaders(std::move(shaders)) {}

std::shared_ptr<ZT3DCOpenGLRenderingManager> ZT3DCOpenGLRenderingManager::Create() {
    return std::make_shared<ZT3DCOpenGLGLRenderingManager>();
}

// Each call gives a new renderer with its own viewport, matrices, lights and planes; only the
// registry is shared between them.
std::shared_ptr<ZT3DIRenderer> ZT3DCOpenGLRenderingManager::CreateRenderer() {
    if (!m_shaders) return {};
    return std::make_shared<ZT3DCOpenGLRenderer>(m_shaders);
}

bool ZT3DCOpenGLRenderingManager::RegisterShader(int32_t key, const ZTString& vertexSource,
                                                 const ZTString& fragmentSource) {
    return m_shaders && m_shaders->RegisterShader(key, vertexSource, fragmentSource);
}

void ZT3DCOpenGLRenderingManager::ReleaseShader(int32_t key) {
    if (m_shaders) m_shaders->ReleaseShader(key);
}

ZT3DCOpenGLGLRenderingManager::ZT3DCOpenGLGLRenderingManager()
    : ZT3DCOpenGLRenderingManager(std::make_shared<ZT3DCOpenGLGLShaderManager>()) {}

} // namespace Zantor
