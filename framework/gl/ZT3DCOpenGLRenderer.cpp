/*
 * Setters store the view's state in one shared info record, and each draw call passes that record
 * to the shader found for a key, so viewport, matrices, lights and planes must be set before the
 * draw that needs them. Begin turns blending on and End puts the shared GL switches back and
 * flushes, so draws belong between the two. ReadPixels is separate: it copies the frame into an
 * offscreen image, flipping rows and swapping channels on the way.
 */
#include "framework/gl/ZT3DCOpenGLRenderer.h"

#include <cmath>

#include "framework/gl/ZT3DCOpenGLShader.h"
#include "framework/gl/ZT3DCOpenGLShaderManager.h"
#include "framework/gl/ZTGLCall.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace gl = ZTGLCall;

ZT3DCOpenGLRenderer::ZT3DCOpenGLRenderer(std::shared_ptr<ZT3DCOpenGLShaderManager> shaders)
    : m_info(std::make_shared<ZT3DCOpenGLRendererInfo>()), m_shaders(std::move(shaders)) {}

bool ZT3DCOpenGLRenderer::Begin() {
    gl::glEnable(GL_BLEND);
    // Alpha has its own factors so that the target gathers coverage: alpha 0.5 drawn over 0 leaves
    // 0.5, where the colour factors would leave 0.25.
    gl::glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    return true;
}

void ZT3DCOpenGLRenderer::End() {
    gl::glDisable(GL_POLYGON_OFFSET_POINT);
    gl::glDisable(GL_POLYGON_OFFSET_LINE);
    gl::glDisable(GL_POLYGON_OFFSET_FILL);
    gl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl::glBlendEquation(GL_FUNC_ADD);
    gl::glDisable(GL_BLEND);
    // Texturing is switched per texture unit, so unit 0 is selected first.
    gl::glActiveTexture(GL_TEXTURE0);
    gl::SetTexture2DEnabled(false);
    gl::glDisable(GL_DEPTH_TEST);
    gl::glDisable(GL_STENCIL_TEST);
    gl::glDisable(GL_CULL_FACE);
    gl::glCullFace(GL_BACK);
    gl::DisableUserPlanes();
    gl::glFlush();
}

void ZT3DCOpenGLRenderer::SetViewport(const std::array<int32_t, 4>& rectangle, double scale) {
    for (size_t i = 0; i < 4; ++i) {
        // Rounds half away from zero, on either side: 101 units at scale 1.5 give 151.5 and then
        // 152, while -1.5 gives -2.
        const double v = double(rectangle[i]) * scale;
        m_info->viewport[i] = int32_t(v >= 0 ? v + 0.50000001 : v - 0.50000001);
    }
    const double x = rectangle[0], y = rectangle[1], w = rectangle[2], h = rectangle[3];
    ZT3DMatrix4f& m = m_info->projection2D;
    m.fill(0.0f);
    // Column-major map from caller units, not pixels, to -1..1. With x = 10 and w = 200, m[0] is
    // 0.01 and m[12] is -1.1, so 10 lands on -1 and 210 on 1. Width and height are divisors and
    // must not be zero.
    m[0] = float(2.0 / w);
    m[5] = float(2.0 / h);
    m[10] = -1.0f;
    m[12] = float(-(2.0 * x + w) / w);
    m[13] = float(-(2.0 * y + h) / h);
    m[15] = 1.0f;
    gl::glViewport(m_info->viewport[0], m_info->viewport[1], m_info->viewport[2], m_info->viewport[3]);
}

void ZT3DCOpenGLRenderer::ClearColor(float red, float green, float blue, float alpha) {
    gl::glClearColor(red, green, blue, alpha);
    gl::glClear(GL_COLOR_BUFFER_BIT);
}

void ZT3DCOpenGLRenderer::Clear(uint32_t flags) {
    GLbitfield mask = 0;
    if (flags & 2) {
        gl::glClearDepth(1.0);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & 4) {
        gl::glClearStencil(0);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    gl::glClear(mask);
}

void ZT3DCOpenGLRenderer::DrawMesh(const ZT3DCOpenGLMesh& mesh) {
    if (!m_shaders) return;
    // The key is looked up at each draw; if it yields no shader, the mesh is skipped silently.
    if (auto shader = m_shaders->GetShader(mesh.renderState.GetShaderKey())) shader->DrawMesh(m_info, mesh);
}

void ZT3DCOpenGLRenderer::DrawBufferMesh(const ZT3DCOpenGLBufferMesh& mesh) {
    if (!m_shaders) return;
    if (auto shader = m_shaders->GetShader(mesh.renderState.GetShaderKey())) shader->DrawBufferMesh(m_info, mesh);
}

void ZT3DCOpenGLRenderer::DrawImageRect(const ZT3DCOpenGLImageRect& rect) {
    if (!m_shaders) return;
    if (auto shader = m_shaders->GetShader(0)) shader->DrawImageRect(m_info, rect);
}

std::shared_ptr<ZTVOffscreen> ZT3DCOpenGLRenderer::ReadPixels(const std::array<int32_t, 4>& rectangle) {
    const int32_t width = rectangle[2], height = rectangle[3];
    auto image = ZTVOffscreen::Create();
    image->InitColor(width, height, 1);
    // Leaves before the sizes are cast to size_t, where a negative one would become huge.
    if (width <= 0 || height <= 0) return image;
    std::vector<uint8_t> buffer(size_t(width) * size_t(height) * 4);
    GLint alignment = 4;
    gl::glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // The buffer has no row padding. With an alignment of 8, a 3-pixel row of 12 bytes would be
    // written as 16 and overrun it.
    gl::glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::glReadPixels(rectangle[0], rectangle[1], width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
    gl::glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    gl::glFinish();

    ZTVOffscreenAccessor accessor(image.get());
    if (accessor.LockAll(1) != 1) return image;
    const int32_t colorRow = accessor.GetImageRowBytes(), alphaRow = accessor.GetAlphaRowBytes();
    const int32_t colorStep = accessor.GetImagePixelBytes(), alphaStep = accessor.GetAlphaPixelBytes();
    ZTVBlockGetter blocks(accessor, 1);
    SRect r{0, 0, 0, 0};
    // Colour and alpha are separate planes with their own strides, so both pointers start at the
    // block's corner and advance independently.
    while (blocks.NextBlock(r)) {
        if (!accessor.PixelAddress(r.left, r.top)) continue;
        uint8_t* color = accessor.ColorAddress();
        uint8_t* alpha = accessor.AlphaAddress();
        if (!color || !alpha) continue;
        for (int32_t y = r.top; y < r.bottom; ++y, color += colorRow, alpha += alphaRow) {
            // GL rows run from the bottom.
            const uint8_t* p = buffer.data() + (size_t(height - 1 - y) * size_t(width) + size_t(r.left)) * 4;
            for (int32_t x = 0; x < r.right - r.left; ++x, p += 4) {
                uint8_t* c = color + x * colorStep;
                c[0] = p[2];  // stored blue, green, red
                c[1] = p[1];
                c[2] = p[0];
                alpha[x * alphaStep] = p[3];
            }
        }
    }
    return image;
}

} // namespace Zantor
