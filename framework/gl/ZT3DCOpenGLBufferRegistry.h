#pragma once
// Weak references to the renderer's GPU buffers and textures: quitting frees their GL objects while the
// shared context still exists.
#include <memory>
#include <vector>

namespace Zantor {

class ZT3DCOpenGLIndexBuffer;
class ZT3DCOpenGLTextureBuffer;
class ZT3DCOpenGLVertexBuffer;

class ZT3DCOpenGLBufferRegistry {
public:
    static ZT3DCOpenGLBufferRegistry& Get();
    // A new empty object, remembered until it is gone.
    std::shared_ptr<ZT3DCOpenGLVertexBuffer> CreateVertexBuffer();
    std::shared_ptr<ZT3DCOpenGLIndexBuffer> CreateIndexBuffer();
    std::shared_ptr<ZT3DCOpenGLTextureBuffer> CreateTextureBuffer();
    // Frees the GL object of every live one, in the shared context, and forgets them all.
    void ReleaseAll();

private:
    ZT3DCOpenGLBufferRegistry() = default;
    void Prune();

    std::vector<std::weak_ptr<ZT3DCOpenGLVertexBuffer>> m_vertexBuffers;
    std::vector<std::weak_ptr<ZT3DCOpenGLIndexBuffer>> m_indexBuffers;
    std::vector<std::weak_ptr<ZT3DCOpenGLTextureBuffer>> m_textureBuffers;
};

} // namespace Zantor
