/*
 * Looks shaders up by integer key with a fallback, and makes new ones through CreateShader, which
 * a subclass supplies. The map and the default pointer share the shader under key 0, so asking for
 * 0 and falling back give the same object.
 */
#include "framework/gl/ZT3DCOpenGLShaderManager.h"

#include "framework/gl/ZT3DCOpenGLShader.h"

namespace Zantor {

ZT3DCOpenGLShaderManager::ZT3DCOpenGLShaderManager(std::shared_ptr<ZT3DIOpenGLShader> defaultShader)
    : m_default(std::move(defaultShader)) {
    if (m_default) m_shaders.emplace(0, m_default);
}

std::shared_ptr<ZT3DIOpenGLShader> ZT3DCOpenGLShaderManager::GetShader(int32_t key) const {
    auto it = m_shaders.find(key);
    return it != m_shaders.end() ? it->second : m_default;
}

bool ZT3DCOpenGLShaderManager::RegisterShader(int32_t key, const ZTString& vertexSource,
                                              const ZTString& fragmentSource) {
    // A taken key keeps its shader; to replace one, release the key first, which for 0 does
    // nothing.
    if (m_shaders.count(key)) return false;
    auto shader = CreateShader(key, vertexSource, fragmentSource);
    if (!shader) return false;
    m_shaders.emplace(key, shader);
    // Reached only when the manager was constructed without a default, since otherwise 0 is
    // already in the map.
    if (key == 0) m_default = shader;
    return true;
}

void ZT3DCOpenGLShaderManager::ReleaseShader(int32_t key) {
    if (key != 0) m_shaders.erase(key);
}

ZT3DCOpenGLGLShaderManager::ZT3DCOpenGLGLShaderManager()
    : ZT3DCOpenGLShaderManager(std::make_shared<ZT3DCOpenGLGLShaderFix>()) {}

std::shared_ptr<ZT3DIOpenGLShader> ZT3DCOpenGLGLShaderManager::CreateShader(int32_t key, const ZTString& vertexSource,
                                                                            const ZTString& fragmentSource) {
    return std::make_shared<ZT3DCOpenGLGLShader>(key, vertexSource, fragmentSource);
}

} // namespace Zantor
