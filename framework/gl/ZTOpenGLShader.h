#pragma once
// A vertex-plus-fragment GLSL program built from source strings; keeps the last compile's messages for
// display. Works in whatever context is current on the calling thread.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor {

// The info log of a shader or program object into out; out is left alone when the object has none.
void ReadGLInfoLog(ZTString& out, uint32_t object, bool program);

class ZTOpenGLShader {
public:
    ZTOpenGLShader() = default;
    virtual ~ZTOpenGLShader();
    ZTOpenGLShader(const ZTOpenGLShader&) = delete;
    ZTOpenGLShader& operator=(const ZTOpenGLShader&) = delete;

    void Delete();
    int32_t CreateProgram();
    // A length of 0 takes the source as zero-terminated. 1 when it compiled; the log holds the compiler's text.
    int32_t CompileVertexShader(const char* source, int32_t length);
    int32_t CompileFragmentShader(const char* source, int32_t length);
    int32_t CompileShader(uint32_t type, uint32_t& slot, const char* source, int32_t length);
    int32_t Link();
    int32_t Use();
    int32_t Unuse();
    // Looked up by name at every call; the program must be in use.
    void SetUniformInt(const char* name, int32_t value);
    void SetUniformFloatArray(const char* name, int32_t count, const float* values);
    void SetUniformMatrix3(const char* name, int32_t count, int32_t transpose, const float* values);

    uint32_t GetProgram() const { return m_program; }
    uint32_t GetVertexShader() const { return m_vertexShader; }
    uint32_t GetFragmentShader() const { return m_fragmentShader; }
    const ZTString& GetLog() const { return m_log; }

private:
    int32_t Location(const char* name) const;
    bool IsAttached(uint32_t shader) const;

    uint32_t m_program = 0;
    uint32_t m_vertexShader = 0;
    uint32_t m_fragmentShader = 0;
    ZTString m_log;
};

} // namespace Zantor
