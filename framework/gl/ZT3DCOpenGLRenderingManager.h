#pragma once
// The entry point of the 3D renderer, one a process: hands out renderers and the GPU buffer manager and
// keeps the shader registry.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZT3DCOpenGLShaderManager;
class ZT3DIBufferManager;
class ZT3DIRenderer;

// The module GUID text of the package holding the start-up shader sources: module strings 0x40001 and
// 0x40002 (the common vertex and fragment parts), then 0x80001/0x80002 (keys 0 and 1) and 0x60001/0x60002
// (key 2), each key's source the common part followed by its own.
inline constexpr const char* kShaderModuleGuid = "5D3A8C21-74B6-4E0F-9A2D-C81E6F3B0947";

class ZT3DIRenderingManager {
public:
    virtual ~ZT3DIRenderingManager() = default;
    virtual std::shared_ptr<ZT3DIBufferManager> GetBufferManager() = 0;
    virtual std::shared_ptr<ZT3DIRenderer> CreateRenderer() = 0;
    virtual bool RegisterShader(int32_t key, const ZTString& vertexSource, const ZTString& fragmentSource) = 0;
    virtual void ReleaseShader(int32_t key) = 0;
};

class ZT3DCOpenGLRenderingManager : public ZT3DIRenderingManager {
public:
    // The registry may be empty: then no renderer is made and no shader registered.
    explicit ZT3DCOpenGLRenderingManager(std::shared_ptr<ZT3DCOpenGLShaderManager> shaders);
    // A manager over the GLSL registry with the fixed-function default.
    static std::shared_ptr<ZT3DCOpenGLRenderingManager> Create();

    std::shared_ptr<ZT3DIBufferManager> GetBufferManager() override { return m_buffers; }
    std::shared_ptr<ZT3DIRenderer> CreateRenderer() override;
    bool RegisterShader(int32_t key, const ZTString& vertexSource, const ZTString& fragmentSource) override;
    void ReleaseShader(int32_t key) override;

    const std::shared_ptr<ZT3DCOpenGLShaderManager>& GetShaderManager() const { return m_shaders; }

private:
    std::shared_ptr<ZT3DIBufferManager> m_buffers;
    std::shared_ptr<ZT3DCOpenGLShaderManager> m_shaders;
};

class ZT3DCOpenGLGLRenderingManager : public ZT3DCOpenGLRenderingManager {
public:
    ZT3DCOpenGLGLRenderingManager();
};

} // namespace Zantor
