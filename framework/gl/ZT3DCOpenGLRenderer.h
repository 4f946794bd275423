#pragma once
// What a 3D view draws through: keeps the view's viewport, matrices, lighting and clip planes, clears and
// reads back the frame, and hands each mesh to the shader its render state names. Works on the context
// the caller made current.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/gl/ZT3DCOpenGLMesh.h"

namespace Zantor {

class ZTVOffscreen;
class ZT3DCOpenGLShaderManager;

class ZT3DIRenderer {
public:
    virtual ~ZT3DIRenderer() = default;
    virtual bool Begin() = 0;
    virtual void End() = 0;
    // x, y, width, height in caller units, and device pixels per unit.
    virtual void SetViewport(const std::array<int32_t, 4>& rectangle, double scale) = 0;
    virtual void SetLighting(const ZT3DCOpenGLLighting& lighting) = 0;
    virtual void SetMatrices(const ZT3DMatrix4f& projection, const ZT3DMatrix4f& view) = 0;
    virtual void SetClipPlanes(const std::vector<ZT3DClipPlane>& planes) = 0;
    virtual void ClearColor(float red, float green, float blue, float alpha) = 0;
    // 2 depth, 4 stencil; colour only through ClearColor.
    virtual void Clear(uint32_t flags) = 0;
    virtual void DrawMesh(const ZT3DCOpenGLMesh& mesh) = 0;
    virtual void DrawBufferMesh(const ZT3DCOpenGLBufferMesh& mesh) = 0;
    virtual void DrawImageRect(const ZT3DCOpenGLImageRect& rect) = 0;
};

class ZT3DCOpenGLRenderer : public ZT3DIRenderer {
public:
    explicit ZT3DCOpenGLRenderer(std::shared_ptr<ZT3DCOpenGLShaderManager> shaders);

    bool Begin() override;
    void End() override;
    void SetViewport(const std::array<int32_t, 4>& rectangle, double scale) override;
    void SetLighting(const ZT3DCOpenGLLighting& lighting) override { m_info->lighting = lighting; }
    void SetMatrices(const ZT3DMatrix4f& projection, const ZT3DMatrix4f& view) override {
        m_info->projection = projection;
        m_info->view = view;
    }
    void SetClipPlanes(const std::vector<ZT3DClipPlane>& planes) override { m_info->clipPlanes = planes; }
    void ClearColor(float red, float green, float blue, float alpha) override;
    void Clear(uint32_t flags) override;
    void DrawMesh(const ZT3DCOpenGLMesh& mesh) override;
    void DrawBufferMesh(const ZT3DCOpenGLBufferMesh& mesh) override;
    // Always through the default shader.
    void DrawImageRect(const ZT3DCOpenGLImageRect& rect) override;
    // x, y, width, height in device pixels, y from the bottom; the image's top row is the rectangle's top.
    std::shared_ptr<ZTVOffscreen> ReadPixels(const std::array<int32_t, 4>& rectangle);

    const ZT3DCOpenGLRendererInfo& GetInfo() const { return *m_info; }

private:
    std::shared_ptr<ZT3DCOpenGLRendererInfo> m_info;
    std::shared_ptr<ZT3DCOpenGLShaderManager> m_shaders;
};

} // namespace Zantor
