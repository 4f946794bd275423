/*
 * Packs a mesh's separate vertex lists into one interleaved float array and keeps it in a GL
 * buffer reused between uploads. The packing is done before the shared context is entered, so an
 * empty mesh fails without touching GL. The attribute set changes only after a successful upload.
 */
#include "framework/gl/ZT3DCOpenGLVertexBuffer.h"

#include <vector>

#include "framework/gl/ZT3DCOpenGLVertexArrays.h"
#include "framework/gl/ZTGLCall.h"
#include "framework/gl/ZTOpenGLSharedResource.h"

namespace Zantor {

bool ZT3DCOpenGLVertexBuffer::IsValid() const { return ZTGLCall::glIsBuffer(m_name) != GL_FALSE; }

bool ZT3DCOpenGLVertexBuffer::Upload(const ZT3DCOpenGLVertexArrays& arrays) {
    const std::vector<float>* lists[] = {&arrays.GetPositions(), &arrays.GetNormals(), &arrays.GetTexCoords(),
                                         &arrays.GetColors()};
    const size_t widths[] = {3, 3, 2, 4};
    const size_t vertices = arrays.GetVertexCount();
    std::bitset<4> attributes;
    size_t perVertex = 0;
    for (size_t a = 0; a < 4; ++a) {
        // Positions go by the vertex count, not the list length: 7 floats make 2 vertices and the
        // odd float is not copied. Another list joins only at its full length.
        if (a == 0 ? vertices == 0 : lists[a]->size() != vertices * widths[a]) continue;
        attributes.set(a);
        perVertex += widths[a];
    }
    std::vector<float> data;
    data.reserve(vertices * perVertex);
    // Vertex by vertex, attributes in index order: 2 vertices with normals give p0 n0 p1 n1, 12
    // floats or 48 bytes.
    for (size_t v = 0; v < vertices; ++v)
        for (size_t a = 0; a < 4; ++a)
            if (attributes.test(a))
                data.insert(data.end(), lists[a]->begin() + ptrdiff_t(v * widths[a]),
                            lists[a]->begin() + ptrdiff_t((v + 1) * widths[a]));
    const size_t bytes = data.size() * sizeof(float);
    if (bytes < 4) return false;

    ZTOpenGLSharedContextScope scope;
    // Without a context every call does nothing: no store is made, and none may be recorded.
    if (!ZTGLCall::HasCurrentContext()) return false;
    ZTGLCall::ClearErrors();
    if (!ZTGLCall::glIsBuffer(m_name)) {
        // A name of another context, or none: the new object has no store yet.
        ZTGLCall::glGenBuffers(1, &m_name);
        // Forces the glBufferData branch below, since glBufferSubData cannot fill a buffer without
        // storage.
        m_allocatedSize = 0;
    }
    if (m_name == 0) return false;
    ZTGLCall::glBindBuffer(GL_ARRAY_BUFFER, m_name);
    // After 48 bytes, an upload of 24 refills the front and the size stays 48; one of 96 allocates
    // again.
    if (m_allocatedSize < bytes) {
        ZTGLCall::glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data.data(), GL_DYNAMIC_DRAW);
        // TakeErrors uses up the error, so failure is kept as size 0: the comparison below then
        // returns false, and the next upload allocates afresh.
        m_allocatedSize = ZTGLCall::TakeErrors() ? 0 : uint32_t(bytes);
    } else {
        ZTGLCall::glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data.data());
        ::glFlush();
    }
    ZTGLCall::glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (m_allocatedSize < bytes || ZTGLCall::TakeErrors()) return false;
    m_attributes = attributes;
    return true;
}

void ZT3DCOpenGLVertexBuffer::Release() {
    ZTOpenGLSharedContextScope scope;
    if (!ZTGLCall::glIsBuffer(m_name)) return;
    ZTGLCall::glDeleteBuffers(1, &m_name);
    m_name = 0;
    m_allocatedSize = 0;
}

} // namespace Zantor
