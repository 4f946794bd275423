/*
 * Builds a GLSL program in steps that depend on each other: CreateProgram first, then the two
 * compiles, then Link, then Use before uniforms are set. A compile stores its shader in a member
 * slot and its messages in the log; Link attaches the slots to the program. Most steps answer 0
 * when there is no program. The object owns the program and both shaders, so the destructor needs
 * a context in which those names are valid.
 */
#include "framework/gl/ZTOpenGLShader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/gl/ZTGLCall.h"

namespace Zantor {

namespace gl = ZTGLCall;

void ReadGLInfoLog(ZTString& out, uint32_t object, bool program) {
    GLint length = 0;
    if (program) gl::glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else gl::glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return;
    // The reported length counts the closing zero, while written does not: a log of "ok" gives
    // length 3 and written 2, so the zero stays out of the decoded text.
    std::vector<char> text(size_t(length), 0);
    GLsizei written = 0;
    if (program) gl::glGetProgramInfoLog(object, length, &written, text.data());
    else gl::glGetShaderInfoLog(object, length, &written, text.data());
    DecodeTextBytes(out, ZTData(text.data(), written));
}

ZTOpenGLShader::~ZTOpenGLShader() { Delete(); }

void ZTOpenGLShader::Delete() {
    // Shaders are made only while a program exists, so without one there is nothing to delete.
    if (m_program) {
        // A shader that is still attached is only marked here; GL frees it once the program below
        // is gone.
        if (m_vertexShader) gl::glDeleteShader(m_vertexShader);
        if (m_fragmentShader) gl::glDeleteShader(m_fragmentShader);
        gl::glDeleteProgram(m_program);
    }
    m_program = m_vertexShader = m_fragmentShader = 0;
}

int32_t ZTOpenGLShader::CreateProgram() {
    Delete();
    if (!gl::IsShaderSupported()) return 0;
    // Errors left by earlier GL work would otherwise be taken for a failure of glCreateProgram.
    gl::ClearErrors();
    m_program = gl::glCreateProgram();
    if (gl::TakeErrors() || !m_program) {
        Delete();
        return 0;
    }
    return 1;
}

int32_t ZTOpenGLShader::CompileVertexShader(const char* source, int32_t length) {
    return CompileShader(GL_VERTEX_SHADER, m_vertexShader, source, length);
}

int32_t ZTOpenGLShader::CompileFragmentShader(const char* source, int32_t length) {
    return CompileShader(GL_FRAGMENT_SHADER, m_fragmentShader, source, length);
}

// Replaces the shader in the given slot. The old one is gone even when the new source does not
// compile, and the program keeps its previous link result until Link is called again.
int32_t ZTOpenGLShader::CompileShader(uint32_t type, uint32_t& slot, const char* source, int32_t length) {
    m_log = ZTString();
    if (!m_program || !source) return 0;
    // GL gets an explicit length, so a source with a length above 0 needs no closing zero.
    if (length == 0) length = int32_t(std::strlen(source));
    if (slot) {
        // A shader still attached would stay in the program beside its replacement and fail the next link.
        if (IsAttached(slot)) gl::glDetachShader(m_program, slot);
        gl::glDeleteShader(slot);
    }
    slot = gl::glCreateShader(type);
    const GLint lengths[] = {length};
    gl::glShaderSource(slot, 1, &source, lengths);
    gl::glCompileShader(slot);
    GLint status = 0;
    gl::glGetShaderiv(slot, GL_COMPILE_STATUS, &status);
    // Read on success too, because a compiler may leave warnings.
    ReadGLInfoLog(m_log, slot, false);
    return status ? 1 : 0;
}

bool ZTOpenGLShader::IsAttached(uint32_t shader) const {
    // Two places are enough, as the program holds at most one vertex and one fragment shader.
    GLuint attached[2] = {0, 0};
    GLsizei count = 0;
    gl::glGetAttachedShaders(m_program, 2, &count, attached);
    return std::find(attached, attached + count, shader) != attached + count;
}

int32_t ZTOpenGLShader::Link() {
    if (!m_program) return 0;
    // Linking again attaches only what is not attached yet: attaching twice is an error GL keeps.
    for (uint32_t shader : {m_vertexShader, m_fragmentShader})
        if (!IsAttached(shader)) gl::glAttachShader(m_program, shader);
    gl::glLinkProgram(m_program);
    GLint status = 0;
    gl::glGetProgramiv(m_program, GL_LINK_STATUS, &status);
    return status ? 1 : 0;
}

int32_t ZTOpenGLShader::Use() {
    if (!m_program) return 0;
    gl::glUseProgram(m_program);
    return 1;
}

int32_t ZTOpenGLShader::Unuse() {
    if (!m_program) return 0;
    gl::glUseProgram(0);
    return 1;
}

// Gives -1 without a program or a name, and GL gives the same for a uniform the linker dropped as
// unused. The glUniform calls ignore location -1 while a program is in use, so setting such a
// uniform has no effect.
int32_t ZTOpenGLShader::Location(const char* name) const {
    return m_program && name ? gl::glGetUniformLocation(m_program, name) : -1;
}

void ZTOpenGLShader::SetUniformInt(const char* name, int32_t value) { gl::glUniform1i(Location(name), value); }

void ZTOpenGLShader::SetUniformFloatArray(const char* name, int32_t count, const float* values) {
    gl::glUniform1fv(Location(name), count, values);
}

void ZTOpenGLShader::SetUniformMatrix3(const char* name, int32_t count, int32_t transpose, const float* values) {
    gl::glUniformMatrix3fv(Location(name), count, transpose ? GL_TRUE : GL_FALSE, values);
}

} // namespace Zantor
