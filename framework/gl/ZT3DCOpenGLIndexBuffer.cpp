#include "framework/gl/ZT3DCOpenGLIndexBuffer.h"

#include "framework/gl/ZTGLCall.h"
#include "framework/gl/ZTOpenGLSharedResource.h"

namespace Zantor {

namespace gl = ZTGLCall;

bool ZT3DCOpenGLIndexBuffer::IsValid() const { return gl::glIsBuffer(m_name) != GL_FALSE; }

bool ZT3DCOpenGLIndexBuffer::Upload(const std::vector<uint32_t>& indices) {
    if (indices.empty()) return false;
    const size_t bytes = indices.size() * sizeof(uint32_t);
    ZTOpenGLSharedContextScope scope;
    // Without a context every call does nothing: no store is made, and none may be recorded.
    if (!gl::HasCurrentContext()) return false;
    gl::ClearErrors();
    if (!gl::glIsBuffer(m_name)) {
        // A name of another context, or none: the new object has no store yet.
        gl::glGenBuffers(1, &m_name);
        m_allocatedSize = 0;
    }
    if (m_name == 0) return false;
    gl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_name);
    if (m_allocatedSize < bytes) {
        gl::glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(bytes), indices.data(), GL_DYNAMIC_DRAW);
        m_allocatedSize = gl::TakeErrors() ? 0 : uint32_t(bytes);
    } else {
        ::glFlush();
        gl::glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(bytes), indices.data());
    }
    gl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return m_allocatedSize >= bytes && !gl::TakeErrors();
}

void ZT3DCOpenGLIndexBuffer::Release() {
    ZTOpenGLSharedContextScope scope;
    if (!gl::glIsBuffer(m_name)) return;
    gl::glDeleteBuffers(1, &m_name);
    m_name = 0;
    m_allocatedSize = 0;
}

} // namespace Zantor
