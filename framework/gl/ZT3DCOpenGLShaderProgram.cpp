/*
 * Compiles a vertex and a fragment shader, links them into one GL program and sends lights and
 * uniform values to it. Create hands out only a program whose Build succeeded. Use has to come
 * before ApplyLights or ApplyParams, because GL writes uniforms to the program in use and both
 * return false for any other. Building and deleting open the shared context scope themselves,
 * while Use and the two Apply methods work in whatever context is current.
 */
#include "framework/gl/ZT3DCOpenGLShaderProgram.h"

#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/gl/ZT3DCOpenGLLightParams.h"
#include "framework/gl/ZTGLCall.h"
#include "framework/gl/ZTOpenGLShader.h"
#include "framework/gl/ZTOpenGLSharedResource.h"

namespace Zantor {

namespace gl = ZTGLCall;

std::shared_ptr<ZT3DCOpenGLShaderParamManager> ZT3DCOpenGLShaderParamManager::Create(uint32_t program) {
    return std::make_shared<ZT3DCOpenGLShaderParamManager>(program);
}

int32_t ZT3DCOpenGLShaderParamManager::GetLocation(const std::string& name) {
    // A location once found is answered from the map, so repeated draws do not query GL for it
    // again.
    if (auto it = m_locations.find(name); it != m_locations.end()) return it->second;
    const int32_t location = gl::glGetUniformLocation(m_program, name.c_str());
    if (location >= 0) m_locations.emplace(name, location);
    return location;
}

void ZT3DCOpenGLShaderParamManager::Apply(const ZT3DCOpenGLUniformValues& values) {
    using V = ZT3DCOpenGLUniformValues;
    for (const auto& [name, value] : values.Values()) {
        const int32_t at = GetLocation(name);
        // A name the linked program lacks, which includes a uniform the GLSL linker dropped as
        // unused, is skipped and the rest are still sent.
        if (at < 0) continue;
        // The type held in the variant picks the GL call: an int32_t 1 goes out through
        // glUniform1i, a float 1 through glUniform1f. It has to fit the GLSL declaration, as GL
        // rejects a float call on a sampler. Matrices go untransposed, so their arrays are read
        // column by column.
        if (auto* i = std::get_if<int32_t>(&value)) gl::glUniform1i(at, *i);
        else if (auto* f = std::get_if<float>(&value)) gl::glUniform1f(at, *f);
        else if (auto* f3 = std::get_if<V::Float3>(&value)) gl::glUniform3f(at, (*f3)[0], (*f3)[1], (*f3)[2]);
        else if (auto* f4 = std::get_if<V::Float4>(&value)) gl::glUniform4f(at, (*f4)[0], (*f4)[1], (*f4)[2], (*f4)[3]);
        else if (auto* m3 = std::get_if<V::Matrix3>(&value)) gl::glUniformMatrix3fv(at, 1, GL_FALSE, m3->data());
        else if (auto* m4 = std::get_if<V::Matrix4>(&value)) gl::glUniformMatrix4fv(at, 1, GL_FALSE, m4->data());
    }
}

ZT3DCOpenGLShaderProgram::~ZT3DCOpenGLShaderProgram() { Delete(); }

std::shared_ptr<ZT3DCOpenGLShaderProgram> ZT3DCOpenGLShaderProgram::Create(const ZTString& vertexSource,
                                                                           const ZTString& fragmentSource) {
    auto program = std::make_shared<ZT3DCOpenGLShaderProgram>();
    if (!program->Build(vertexSource, fragmentSource)) return {};
    return program;
}

bool ZT3DCOpenGLShaderProgram::Build(const ZTString& vertexSource, const ZTString& fragmentSource) {
    Delete();
    bool built = false;
    {
        ZTOpenGLSharedContextScope scope;
        // Older errors are drained so that the check after glCreateProgram sees only its own.
        gl::ClearErrors();
        m_program = gl::glCreateProgram();
        // The chain stops at the first failure: if the vertex shader does not compile, no fragment
        // shader is made and nothing is linked.
        if (!gl::TakeErrors() && m_program && Compile(GL_VERTEX_SHADER, m_vertexShader, vertexSource) &&
            Compile(GL_FRAGMENT_SHADER, m_fragmentShader, fragmentSource))
            built = Link();
    }
    // Frees whatever part was made. Delete leaves m_log alone, so the reason for a failed compile
    // or link can still be read.
    if (!built) Delete();
    return built;
}

bool ZT3DCOpenGLShaderProgram::Compile(uint32_t type, uint32_t& slot, const ZTString& source) {
    m_log = ZTString();
    ZTData text;
    StringToUTF8(text, source);
    // Empty text fails before a shader object exists, leaving the log empty.
    if (text.GetSize() == 0) return false;
    // Stored in the member before the result is known, so that Delete can free a shader that
    // failed to compile.
    slot = gl::glCreateShader(type);
    const GLchar* pointer = reinterpret_cast<const GLchar*>(text.GetBytes());
    // With an explicit length GL needs no terminating zero after the bytes.
    const GLint length = GLint(text.GetSize());
    gl::glShaderSource(slot, 1, &pointer, &length);
    gl::glCompileShader(slot);
    GLint status = 0;
    gl::glGetShaderiv(slot, GL_COMPILE_STATUS, &status);
    ReadGLInfoLog(m_log, slot, false);
    return status != 0;
}

bool ZT3DCOpenGLShaderProgram::Link() {
    if (!m_program) return false;
    gl::glAttachShader(m_program, m_vertexShader);
    gl::glAttachShader(m_program, m_fragmentShader);
    gl::glLinkProgram(m_program);
    GLint status = 0;
    gl::glGetProgramiv(m_program, GL_LINK_STATUS, &status);
    ReadGLInfoLog(m_log, m_program, true);
    return status != 0;
}

bool ZT3DCOpenGLShaderProgram::Use() {
    // The current context is asked whether it knows the name; one outside the share group does
    // not, and the caller gets false instead of a GL error.
    if (!m_program || !gl::glIsProgram(m_program)) return false;
    gl::glUseProgram(m_program);
    return true;
}

void ZT3DCOpenGLShaderProgram::Delete() {
    // With nothing held there is no reason to enter the shared context, and a repeated call does
    // nothing.
    if (!m_program && !m_vertexShader && !m_fragmentShader) return;
    ZTOpenGLSharedContextScope scope;
    if (m_vertexShader) gl::glDeleteShader(m_vertexShader);
    if (m_fragmentShader) gl::glDeleteShader(m_fragmentShader);
    if (m_program) gl::glDeleteProgram(m_program);
    m_program = m_vertexShader = m_fragmentShader = 0;
}

bool ZT3DCOpenGLShaderProgram::IsCurrent() const {
    GLint current = 0;
    gl::glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // GL reports 0 when no program is in use, which an unbuilt program would match without the
    // m_program test.
    return m_program && GLuint(current) == m_program;
}

bool ZT3DCOpenGLShaderProgram::ApplyLights(const ZT3DCOpenGLLighting& lighting, const ZT3DMatrix4f& view) {
    if (!m_program) return false;
    if (!m_lights) m_lights = ZT3DCOpenGLLightParams::Create(m_program);
    if (!m_lights || !IsCurrent()) return false;
    return m_lights->Apply(lighting, view);
}

bool ZT3DCOpenGLShaderProgram::ApplyParams(const ZT3DCOpenGLUniformValues& values) {
    if (!m_program) return false;
    if (!m_params) m_params = ZT3DCOpenGLShaderParamManager::Create(m_program);
    if (!IsCurrent()) return false;
    m_params->Apply(values);
    return true;
}

} // namespace Zantor
