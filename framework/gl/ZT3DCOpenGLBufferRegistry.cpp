#include "framework/gl/ZT3DCOpenGLBufferRegistry.h"

#include <algorithm>

#include "framework/gl/ZT3DCOpenGLVertexBuffer.h"
#include "framework/gl/ZTOpenGLSharedResource.h"

namespace Zantor {

ZT3DCOpenGLBufferRegistry& ZT3DCOpenGLBufferRegistry::Get() {
    static ZT3DCOpenGLBufferRegistry registry;
    return registry;
}

void ZT3DCOpenGLBufferRegistry::Prune() {
    std::erase_if(m_vertexBuffers, [](const auto& weak) { return weak.expired(); });
}

std::shared_ptr<ZT3DCOpenGLVertexBuffer> ZT3DCOpenGLBufferRegistry::CreateVertexBuffer() {
    Prune();
    auto buffer = std::make_shared<ZT3DCOpenGLVertexBuffer>();
    m_vertexBuffers.push_back(buffer);
    return buffer;
}

void ZT3DCOpenGLBufferRegistry::ReleaseAll() {
    ZTOpenGLSharedContextScope scope;
    for (const auto& weak : m_vertexBuffers)
        if (auto buffer = weak.lock()) buffer->Release();
    m_vertexBuffers.clear();
}

} // namespace Zantor
