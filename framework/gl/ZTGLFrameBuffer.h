#pragma once
// Frame buffer objects of the offscreen path: a plain one with colour and depth render buffers, and a
// multisample one resolved into it before reading. Their names belong to the context current when made.
#include <cstdint>

namespace Zantor {

class ZTOpenGLFrameBuffer {
public:
    ZTOpenGLFrameBuffer() = default;
    virtual ~ZTOpenGLFrameBuffer();
    ZTOpenGLFrameBuffer(const ZTOpenGLFrameBuffer&) = delete;
    ZTOpenGLFrameBuffer& operator=(const ZTOpenGLFrameBuffer&) = delete;

    // Deletes what exists and zeroes every field.
    void Delete();
    int32_t Create();
    int32_t CreateRenderBuffers(int32_t width, int32_t height, int32_t stencil);
    int32_t Attach();
    int32_t Bind();
    int32_t Unbind();

    uint32_t GetFrameBuffer() const { return m_frameBuffer; }
    uint32_t GetColorBuffer() const { return m_colorBuffer; }
    uint32_t GetDepthBuffer() const { return m_depthBuffer; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t HasStencil() const { return m_stencil; }

private:
    uint32_t m_frameBuffer = 0;
    uint32_t m_colorBuffer = 0;
    uint32_t m_depthBuffer = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_stencil = 0;
};

struct ZTGLFrameBufferRecord {
    uint32_t frameBuffer = 0;
    uint32_t colorBuffer = 0;
    uint32_t depthBuffer = 0;
    int32_t width = 0;
    int32_t height = 0;

    // Asks for min(samples, the driver's maximum); the frame buffer stays bound. 0 (record zeroed) without
    // the multisample frame buffer extensions or on a GL error.
    int32_t Create(int32_t width, int32_t height, int32_t samples, int32_t stencil);
    int32_t CreateDefault(int32_t width, int32_t height, int32_t stencil) { return Create(width, height, 4, stencil); }
    void Delete();
    void Unbind();
    // Copies colour and depth into the plain frame buffer; false on a GL error or a missing frame buffer.
    int32_t ResolveInto(ZTOpenGLFrameBuffer& target);
};

} // namespace Zantor
