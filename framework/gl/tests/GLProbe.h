#pragma once
// Read-back entry points the tests query and the call layer has no use for, from the current driver.
#include "framework/gl/ZTGLCall.h"

namespace glprobe {

template <class F>
F Entry(const char* name) {
    return reinterpret_cast<F>(wglGetProcAddress(name));
}

inline GLboolean IsShader(GLuint n) { return Entry<PFNGLISSHADERPROC>("glIsShader")(n); }
inline void GetUniformiv(GLuint p, GLint at, GLint* v) { Entry<PFNGLGETUNIFORMIVPROC>("glGetUniformiv")(p, at, v); }
inline void GetUniformfv(GLuint p, GLint at, GLfloat* v) { Entry<PFNGLGETUNIFORMFVPROC>("glGetUniformfv")(p, at, v); }
inline void GetBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, void* data) {
    Entry<PFNGLGETBUFFERSUBDATAPROC>("glGetBufferSubData")(target, offset, size, data);
}

} // namespace glprobe
