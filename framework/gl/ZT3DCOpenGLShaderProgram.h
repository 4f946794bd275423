#pragma once
// One linked GLSL program of the 3D renderer with its vertex and fragment shader, made in the shared
// context, and the named uniform values sent to it while it is current.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>

#include "framework/foundation/ZTString.h"
#include "framework/gl/ZT3DCOpenGLLighting.h"

namespace Zantor {

class ZT3DCOpenGLLightParams;

class ZT3DCOpenGLUniformValues {
public:
    using Float3 = std::array<float, 3>;
    using Float4 = std::array<float, 4>;
    using Matrix3 = std::array<float, 9>;
    using Matrix4 = std::array<float, 16>;
    using Value = std::variant<int32_t, float, Float3, Float4, Matrix3, Matrix4>;

    // Each inserts the name or replaces its value, whatever type it had.
    void SetInt(const std::string& name, int32_t value) { m_values[name] = value; }
    void SetFloat(const std::string& name, float value) { m_values[name] = value; }
    void SetFloat3(const std::string& name, const Float3& value) { m_values[name] = value; }
    void SetFloat4(const std::string& name, const Float4& value) { m_values[name] = value; }
    void SetMatrix3(const std::string& name, const Matrix3& value) { m_values[name] = value; }
    void SetMatrix4(const std::string& name, const Matrix4& value) { m_values[name] = value; }

    const std::unordered_map<std::string, Value>& Values() const { return m_values; }

private:
    std::unordered_map<std::string, Value> m_values;
};

class ZT3DCOpenGLShaderParamManager {
public:
    explicit ZT3DCOpenGLShaderParamManager(uint32_t program) : m_program(program) {}
    static std::shared_ptr<ZT3DCOpenGLShaderParamManager> Create(uint32_t program);
    // A missing uniform (-1) is not remembered, so it is asked again each time.
    int32_t GetLocation(const std::string& name);
    void Apply(const ZT3DCOpenGLUniformValues& values);

private:
    uint32_t m_program;
    std::unordered_map<std::string, int32_t> m_locations;
};

class ZT3DCOpenGLShaderProgram {
public:
    ZT3DCOpenGLShaderProgram() = default;
    ~ZT3DCOpenGLShaderProgram();
    ZT3DCOpenGLShaderProgram(const ZT3DCOpenGLShaderProgram&) = delete;
    ZT3DCOpenGLShaderProgram& operator=(const ZT3DCOpenGLShaderProgram&) = delete;

    // Empty when the build fails.
    static std::shared_ptr<ZT3DCOpenGLShaderProgram> Create(const ZTString& vertexSource,
                                                            const ZTString& fragmentSource);
    bool Build(const ZTString& vertexSource, const ZTString& fragmentSource);
    bool Use();
    void Delete();
    // Both need the program to be the current one.
    bool ApplyLights(const ZT3DCOpenGLLighting& lighting, const ZT3DMatrix4f& view);
    bool ApplyParams(const ZT3DCOpenGLUniformValues& values);

    uint32_t GetProgram() const { return m_program; }
    uint32_t GetVertexShader() const { return m_vertexShader; }
    uint32_t GetFragmentShader() const { return m_fragmentShader; }
    // The compiler's or linker's last words; kept, never shown.
    const ZTString& GetLog() const { return m_log; }

private:
    bool Compile(uint32_t type, uint32_t& slot, const ZTString& source);
    bool Link();
    bool IsCurrent() const;

    uint32_t m_program = 0;
    uint32_t m_vertexShader = 0;
    uint32_t m_fragmentShader = 0;
    ZTString m_log;
    std::shared_ptr<ZT3DCOpenGLLightParams> m_lights;
    std::shared_ptr<ZT3DCOpenGLShaderParamManager> m_params;
};

} // namespace Zantor
