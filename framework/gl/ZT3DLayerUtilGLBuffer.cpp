/*
 * Tears down the GL objects kept for 3D layers and holds the process's one instance, built on the
 * first GetLayerUtilGLBuffer call.
 */
#include "framework/gl/ZT3DLayerUtilGLBuffer.h"

namespace Zantor {

ZT3DLayerUtilGLBuffer::~ZT3DLayerUtilGLBuffer() {
    Release();
    // Release returns early when uninitialised, so the multisample record gets its own delete
    // here.
    m_multisampleBuffer.Delete();
}

void ZT3DLayerUtilGLBuffer::Release() {
    if (!m_initialized) return;
    m_initialized = 0;
    if (m_frameBufferBound) {
        m_frameBuffer.Unbind();
        m_frameBufferBound = 0;
    }
    if (m_multisampleBufferBound) {
        m_multisampleBuffer.Unbind();
        m_multisampleBufferBound = 0;
    }
    m_multisampleBuffer.Delete();
    m_multisampleBufferMade = 0;
    m_frameBuffer.Delete();
    m_frameBufferMade = 0;
    m_shared.reset();
}

ZT3DLayerUtilGLBuffer& GetLayerUtilGLBuffer() {
    static ZT3DLayerUtilGLBuffer buffer;
    return buffer;
}

} // namespace Zantor
