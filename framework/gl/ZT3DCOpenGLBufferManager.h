/*
 * Splits buffer creation into an abstract factory and its OpenGL implementation, so that callers
 * can hold buffers and textures by interface. Results are shared pointers whose holders decide the
 * lifetime, since the registry behind them keeps weak references only.
 */
#pragma once
// Makes the renderer's GPU buffers and textures through the registry; each is empty when its first upload
// fails.
#include <cstdint>
#include <memory>
#include <vector>

namespace Zantor {

// Names suffice here, as these types appear only by reference or inside shared_ptr; code that uses
// a result needs the full class.
class ZTVOffscreen;
class ZT3DCOpenGLTextureImage;
class ZT3DCOpenGLVertexArrays;
class ZT3DIIndexBuffer;
class ZT3DITextureBuffer;
class ZT3DIVertexBuffer;

class ZT3DIBufferManager {
public:
    virtual ~ZT3DIBufferManager() = default;
    virtual std::shared_ptr<ZT3DIVertexBuffer> CreateVertexBuffer(const ZT3DCOpenGLVertexArrays& arrays) = 0;
    virtual std::shared_ptr<ZT3DIIndexBuffer> CreateIndexBuffer(const std::vector<uint32_t>& indices) = 0;
    virtual std::shared_ptr<ZT3DITextureBuffer> CreateTexture(const ZT3DCOpenGLTextureImage& image) = 0;
    virtual std::shared_ptr<ZT3DITextureBuffer> CreateTextureFromImage(const std::shared_ptr<ZTVOffscreen>& image) = 0;
};

// Has no fields: what was created is remembered in the registry singleton.
class ZT3DCOpenGLBufferManager : public ZT3DIBufferManager {
public:
    std::shared_ptr<ZT3DIVertexBuffer> CreateVertexBuffer(const ZT3DCOpenGLVertexArrays& arrays) override;
    std::shared_ptr<ZT3DIIndexBuffer> CreateIndexBuffer(const std::vector<uint32_t>& indices) override;
    // With mipmaps.
    std::shared_ptr<ZT3DITextureBuffer> CreateTexture(const ZT3DCOpenGLTextureImage& image) override;
    // Without mipmaps.
    std::shared_ptr<ZT3DITextureBuffer> CreateTextureFromImage(const std::shared_ptr<ZTVOffscreen>& image) override;
};

} // namespace Zantor
