#pragma once
// Frame buffers kept for 3D layers (a plain and a multisample one) with their read-back buffer; a single
// instance per process. GL objects exist only while it is initialised.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTData.h"
#include "framework/gl/ZTGLFrameBuffer.h"

namespace Zantor {

class ZT3DLayerUtilGLBuffer {
public:
    ZT3DLayerUtilGLBuffer() = default;
    // Releases first; takes no lock.
    virtual ~ZT3DLayerUtilGLBuffer();
    ZT3DLayerUtilGLBuffer(const ZT3DLayerUtilGLBuffer&) = delete;
    ZT3DLayerUtilGLBuffer& operator=(const ZT3DLayerUtilGLBuffer&) = delete;

    // Frees the GL side (unbinding first) and the shared object; a no-op unless initialised. Keeps the
    // read-back buffer, size, sample count and lock.
    void Release();

    int32_t m_initialized = 0;
    int32_t m_frameBufferMade = 0;
    int32_t m_multisampleBufferMade = 0;
    ZTOpenGLFrameBuffer m_frameBuffer;
    ZTGLFrameBufferRecord m_multisampleBuffer;
    int32_t m_width = 512;
    int32_t m_height = 512;
    int32_t m_samples = 4;
    int32_t m_flags[2] = {1, 1};
    int32_t m_frameBufferBound = 0;
    int32_t m_multisampleBufferBound = 0;
    int32_t m_reserved[5] = {0, 0, 0, 0, 0};
    ZTData m_pixelBuffer;
    std::shared_ptr<void> m_shared;
    ZTCriticalSection m_lock;
};

// The run's instance.
ZT3DLayerUtilGLBuffer& GetLayerUtilGLBuffer();

} // namespace Zantor
