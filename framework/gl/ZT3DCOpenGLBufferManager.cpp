/*
 * Gets an empty object from the registry, fills it with a first upload and hands it out as an
 * interface pointer. A failed upload goes through one helper that releases the object and yields
 * null, so callers must test the result before use.
 */
#include "framework/gl/ZT3DCOpenGLBufferManager.h"

#include "framework/gl/ZT3DCOpenGLBufferRegistry.h"
#include "framework/gl/ZT3DCOpenGLIndexBuffer.h"
#include "framework/gl/ZT3DCOpenGLTextureBuffer.h"
#include "framework/gl/ZT3DCOpenGLVertexBuffer.h"

namespace Zantor {

namespace {

// A failed upload's object is handed to nobody; a name it may have got is given back.
template <class T>
std::nullptr_t Failed(const std::shared_ptr<T>& object) {
    // An index upload can fail after its name was generated, when storing the data raises a GL
    // error.
    object->Release();
    return nullptr;
}

} // namespace

std::shared_ptr<ZT3DIVertexBuffer> ZT3DCOpenGLBufferManager::CreateVertexBuffer(const ZT3DCOpenGLVertexArrays& arrays) {
    auto buffer = ZT3DCOpenGLBufferRegistry::Get().CreateVertexBuffer();
    if (!buffer->Upload(arrays)) return Failed(buffer);
    return buffer;
}

std::shared_ptr<ZT3DIIndexBuffer> ZT3DCOpenGLBufferManager::CreateIndexBuffer(const std::vector<uint32_t>& indices) {
    auto buffer = ZT3DCOpenGLBufferRegistry::Get().CreateIndexBuffer();
    // An empty index list is refused by Upload, so it comes back as null.
    if (!buffer->Upload(indices)) return Failed(buffer);
    return buffer;
}

std::shared_ptr<ZT3DITextureBuffer> ZT3DCOpenGLBufferManager::CreateTexture(const ZT3DCOpenGLTextureImage& image) {
    auto texture = ZT3DCOpenGLBufferRegistry::Get().CreateTextureBuffer();
    if (!texture->Upload(image)) return Failed(texture);
    return texture;
}

std::shared_ptr<ZT3DITextureBuffer> ZT3DCOpenGLBufferManager::CreateTextureFromImage(
    const std::shared_ptr<ZTVOffscreen>& image) {
    auto texture = ZT3DCOpenGLBufferRegistry::Get().CreateTextureBuffer();
    if (!texture->UploadImage(image)) return Failed(texture);
    return texture;
}

} // namespace Zantor
