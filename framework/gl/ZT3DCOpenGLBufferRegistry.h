#pragma once
// Weak references to the renderer's GPU buffers: quitting frees their GL objects while the shared context
// still exists.
#include <memory>
#include <vector>

namespace Zantor {

class ZT3DCOpenGLVertexBuffer;

class ZT3DCOpenGLBufferRegistry {
public:
    static ZT3DCOpenGLBufferRegistry& Get();
    // A new empty buffer, remembered until it is gone.
    std::shared_ptr<ZT3DCOpenGLVertexBuffer> CreateVertexBuffer();
    // Frees the GL object of every live buffer, in the shared context, and forgets them all.
    void ReleaseAll();

private:
    ZT3DCOpenGLBufferRegistry() = default;
    void Prune();

    std::vector<std::weak_ptr<ZT3DCOpenGLVertexBuffer>> m_vertexBuffers;
};

} // namespace Zantor
