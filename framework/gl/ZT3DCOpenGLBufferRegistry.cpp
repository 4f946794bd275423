/*
 * Makes buffer and texture objects, keeps a weak reference to each, and can free the GL objects of
 * those still alive in one sweep. Each creation first drops expired entries, so the lists do not
 * fill up with objects long gone.
 */
#include "framework/gl/ZT3DCOpenGLBufferRegistry.h"

#include <algorithm>

#include "framework/gl/ZT3DCOpenGLIndexBuffer.h"
#include "framework/gl/ZT3DCOpenGLTextureBuffer.h"
#include "framework/gl/ZT3DCOpenGLVertexBuffer.h"
#include "framework/gl/ZTOpenGLSharedResource.h"

namespace Zantor {

namespace {

template <class T>
std::shared_ptr<T> Remembered(std::vector<std::weak_ptr<T>>& list) {
    auto object = std::make_shared<T>();
    list.push_back(object);
    return object;
}

template <class T>
void ReleaseLive(std::vector<std::weak_ptr<T>>& list) {
    // lock() holds the object through Release, or gives null if its last owner has gone.
    for (const auto& weak : list)
        if (auto object = weak.lock()) object->Release();
    list.clear();
}

} // namespace

ZT3DCOpenGLBufferRegistry& ZT3DCOpenGLBufferRegistry::Get() {
    static ZT3DCOpenGLBufferRegistry registry;
    return registry;
}

void ZT3DCOpenGLBufferRegistry::Prune() {
    auto gone = [](const auto& weak) { return weak.expired(); };
    std::erase_if(m_vertexBuffers, gone);
    std::erase_if(m_indexBuffers, gone);
    std::erase_if(m_textureBuffers, gone);
}

std::shared_ptr<ZT3DCOpenGLVertexBuffer> ZT3DCOpenGLBufferRegistry::CreateVertexBuffer() {
    Prune();
    return Remembered(m_vertexBuffers);
}

std::shared_ptr<ZT3DCOpenGLIndexBuffer> ZT3DCOpenGLBufferRegistry::CreateIndexBuffer() {
    Prune();
    return Remembered(m_indexBuffers);
}

std::shared_ptr<ZT3DCOpenGLTextureBuffer> ZT3DCOpenGLBufferRegistry::CreateTextureBuffer() {
    Prune();
    return Remembered(m_textureBuffers);
}

void ZT3DCOpenGLBufferRegistry::ReleaseAll() {
    // Opened once around all three sweeps, before the first Release, because GL names can be
    // deleted only in a context that shares them.
    ZTOpenGLSharedContextScope scope;
    ReleaseLive(m_vertexBuffers);
    ReleaseLive(m_indexBuffers);
    ReleaseLive(m_textureBuffers);
}

} // namespace Zantor
