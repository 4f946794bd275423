#pragma once
// The registry of the renderer's shaders by integer key. Key 0 is the default shader, which every unknown
// key falls back to and which is never released.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZT3DIOpenGLShader;

class ZT3DCOpenGLShaderManager {
public:
    explicit ZT3DCOpenGLShaderManager(std::shared_ptr<ZT3DIOpenGLShader> defaultShader);
    virtual ~ZT3DCOpenGLShaderManager() = default;
    ZT3DCOpenGLShaderManager(const ZT3DCOpenGLShaderManager&) = delete;
    ZT3DCOpenGLShaderManager& operator=(const ZT3DCOpenGLShaderManager&) = delete;

    // Nothing is compiled here; a shader builds its programs on its first draw.
    virtual std::shared_ptr<ZT3DIOpenGLShader> CreateShader(int32_t key, const ZTString& vertexSource,
                                                            const ZTString& fragmentSource) = 0;

    // The default shader (possibly empty) for a key never registered.
    std::shared_ptr<ZT3DIOpenGLShader> GetShader(int32_t key) const;
    // False for a key already taken or a shader that could not be made.
    bool RegisterShader(int32_t key, const ZTString& vertexSource, const ZTString& fragmentSource);
    void ReleaseShader(int32_t key);

private:
    std::unordered_map<int32_t, std::shared_ptr<ZT3DIOpenGLShader>> m_shaders;
    std::shared_ptr<ZT3DIOpenGLShader> m_default;
};

// Its default is the fixed-function shader; every other key gets a GLSL shader.
class ZT3DCOpenGLGLShaderManager : public ZT3DCOpenGLShaderManager {
public:
    ZT3DCOpenGLGLShaderManager();
    std::shared_ptr<ZT3DIOpenGLShader> CreateShader(int32_t key, const ZTString& vertexSource,
                                                    const ZTString& fragmentSource) override;
};

} // namespace Zantor
