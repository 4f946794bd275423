/*
 * Looks up a program's light uniforms once, then fills them from a lighting value on each Apply.
 * Both steps find a slot in one location table by the same formula, so a change to its order must
 * be made in both. Apply packs the enabled lights of each kind from index 0 up to the limit, and
 * the capped counts follow the same rule.
 */
#include "framework/gl/ZT3DCOpenGLLightParams.h"

#include <algorithm>
#include <string>

#include "framework/gl/ZTGLCall.h"

namespace Zantor {

namespace gl = ZTGLCall;

namespace {

// Same order as the Field enum below: Create indexes by position here, Apply by enum value.
const char* const kFields[ZT3DCOpenGLLightParams::kFieldsPerKind] = {
    "ambient", "diffuse", "specular", "position", "spotDirection", "spotExponent", "spotCutoff", "spotCosCutoff",
    "constantAttenuation", "linearAttenuation", "quadraticAttenuation"};

enum Field { kAmbient, kDiffuse, kSpecular, kPosition, kSpotDirection, kSpotExponent, kSpotCutoff, kSpotCosCutoff,
             kConstant, kLinear, kQuadratic };

} // namespace

// The program must be linked already, since GL gives locations only then.
std::shared_ptr<ZT3DCOpenGLLightParams> ZT3DCOpenGLLightParams::Create(uint32_t program) {
    auto block = std::make_shared<ZT3DCOpenGLLightParams>();
    for (int32_t kind = 0; kind < 2; ++kind) {
        const char* array = kind == 0 ? "ZTGLgl_LightSourceDir[" : "ZTGLgl_LightSourcePoint[";
        for (int32_t i = 0; i < kLightsPerKind; ++i)
            for (int32_t f = 0; f < kFieldsPerKind; ++f) {
                const std::string name = array + std::to_string(i) + "]." + kFields[f];
                // The diffuse colour (field 1) of point light 2 goes to (1 * 11 + 1) * 8 + 2 = 98.
                // The last light slot is (11 + 10) * 8 + 7 = 175, just below the model ambient.
                block->m_locations[size_t((kind * kFieldsPerKind + f) * kLightsPerKind + i)] =
                    gl::glGetUniformLocation(program, name.c_str());
            }
    }
    block->m_locations[kModelAmbient] = gl::glGetUniformLocation(program, "ZTGLgl_LightModel.ambient");
    return block;
}

bool ZT3DCOpenGLLightParams::Apply(const ZT3DCOpenGLLighting& lighting, const ZT3DMatrix4f& view) {
    if (!lighting.IsLightingEnabled()) return true;
    m_view = view;
    static const GLfloat kZero4[4] = {0, 0, 0, 0};
    static const GLfloat kZero3[3] = {0, 0, 0};
    auto at = [&](int32_t kind, int32_t field, int32_t i) {
        return m_locations[size_t((kind * kFieldsPerKind + field) * kLightsPerKind + i)];
    };
    auto send = [&](int32_t kind, int32_t i, const ZT3DCOpenGLLightBase& light, const GLfloat position[4],
                    const GLfloat spot[3], const std::array<float, 3>& attenuation) {
        const ZT3DColor4 diffuse = light.GetEffectiveDiffuse(), specular = light.GetEffectiveSpecular();
        // Ambient light comes from the light model alone. GL ignores a location of -1, so fields
        // the program lacks need no test.
        gl::glUniform4fv(at(kind, kAmbient, i), 1, kZero4);
        gl::glUniform4fv(at(kind, kDiffuse, i), 1, diffuse.data());
        gl::glUniform4fv(at(kind, kSpecular, i), 1, specular.data());
        gl::glUniform4fv(at(kind, kPosition, i), 1, position);
        gl::glUniform3fv(at(kind, kSpotDirection, i), 1, spot);
        gl::glUniform1f(at(kind, kSpotExponent, i), 0.0f);
        gl::glUniform1f(at(kind, kSpotCutoff, i), 0.0f);
        gl::glUniform1f(at(kind, kSpotCosCutoff, i), 0.0f);
        gl::glUniform1f(at(kind, kConstant, i), attenuation[0]);
        gl::glUniform1f(at(kind, kLinear, i), attenuation[1]);
        gl::glUniform1f(at(kind, kQuadratic, i), attenuation[2]);
    };
    int32_t j = 0;
    for (const auto& light : lighting.PointLights()) {
        if (j >= kLightsPerKind) break;
        // A disabled light takes no slot: with lights on, off, on, the third is sent as index 1.
        if (!light.IsEnabled()) continue;
        const auto& q = light.GetPosition();
        const GLfloat p[4] = {GLfloat(q[0]), GLfloat(q[1]), GLfloat(q[2]), 1.0f};
        send(1, j++, light, p, kZero3, light.GetAttenuation());
    }
    int32_t k = 0;
    for (const auto& light : lighting.DirectionalLights()) {
        if (k >= kLightsPerKind) break;
        if (!light.IsEnabled()) continue;
        const auto& v = light.GetDirection();
        GLfloat d[3] = {GLfloat(v[0]), GLfloat(v[1]), GLfloat(v[2])};
        // Only the rotation part applies, as a direction has no place. The matrix is column-major,
        // so row r reads elements r, 4 + r and 8 + r; direction (0, 0, 1) becomes elements 8, 9
        // and 10.
        if (!light.IsCameraFixed())
            for (int r = 0; r < 3; ++r)
                d[r] = GLfloat(double(m_view[size_t(r)]) * v[0] + double(m_view[size_t(4 + r)]) * v[1] +
                               double(m_view[size_t(8 + r)]) * v[2]);
        const GLfloat p[4] = {d[0], d[1], d[2], 0.0f};
        send(0, k++, light, p, d, {0.0f, 0.0f, 0.0f});
    }
    const ZT3DColor4 ambient = lighting.GetAmbientLight().GetModelAmbient();
    gl::glUniform4fv(m_locations[kModelAmbient], 1, ambient.data());
    return true;
}

// Point lights come first in the pair, though directional ones come first in the location table.
// Ten enabled point and three enabled directional lights give (8, 3).
std::pair<int32_t, int32_t> ZT3DCappedLightCounts(const ZT3DCOpenGLLighting& lighting) {
    const auto [point, directional] = lighting.CountEnabledLights();
    return {std::min(point, ZT3DCOpenGLLightParams::kLightsPerKind),
            std::min(directional, ZT3DCOpenGLLightParams::kLightsPerKind)};
}

} // namespace Zantor
