#pragma once
// Surfaces and lights of the 3D renderer as plain values, and how they reach the fixed-function state.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/foundation/ZTUuid.h"

namespace Zantor {

using ZT3DColor3 = std::array<float, 3>;
using ZT3DColor4 = std::array<float, 4>;
using ZT3DVector3 = std::array<double, 3>;
using ZT3DMatrix4f = std::array<float, 16>;

inline constexpr ZT3DMatrix4f kZT3DIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Red, green and blue times the intensity, alpha 1.
inline ZT3DColor4 ZT3DEffectiveColor(const ZT3DColor3& color, float intensity) {
    return {color[0] * intensity, color[1] * intensity, color[2] * intensity, 1.0f};
}

class ZT3DCOpenGLAmbientLight {
public:
    void SetEnabled(int32_t enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled != 0; }
    void SetColor(const ZT3DColor3& color) { m_color = color; }
    void SetIntensity(float intensity) { m_intensity = intensity; }
    const ZT3DColor3& GetColor() const { return m_color; }
    float GetIntensity() const { return m_intensity; }
    ZT3DColor4 GetEffectiveColor() const { return ZT3DEffectiveColor(m_color, m_intensity); }
    // What the light model's ambient term is: the light's colour while it is on.
    ZT3DColor4 GetModelAmbient() const { return IsEnabled() ? GetEffectiveColor() : ZT3DColor4{0, 0, 0, 1}; }

    ZTUuid m_identifier;

private:
    int32_t m_enabled = 0;
    ZT3DColor3 m_color{0, 0, 0};
    float m_intensity = 0.0f;
};

// What directional and point lights share.
class ZT3DCOpenGLLightBase {
public:
    void SetEnabled(int32_t enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled != 0; }
    void SetCameraFixed(int32_t fixed) { m_cameraFixed = fixed; }
    bool IsCameraFixed() const { return m_cameraFixed != 0; }
    void SetDiffuseColor(const ZT3DColor3& color) { m_diffuse = color; }
    void SetDiffuseIntensity(float intensity) { m_diffuseIntensity = intensity; }
    void SetSpecularColor(const ZT3DColor3& color) { m_specular = color; }
    void SetSpecularIntensity(float intensity) { m_specularIntensity = intensity; }
    ZT3DColor4 GetEffectiveDiffuse() const { return ZT3DEffectiveColor(m_diffuse, m_diffuseIntensity); }
    ZT3DColor4 GetEffectiveSpecular() const { return ZT3DEffectiveColor(m_specular, m_specularIntensity); }

    ZTUuid m_identifier;

private:
    int32_t m_enabled = 1;
    int32_t m_cameraFixed = 0;
    ZT3DColor3 m_diffuse{1, 1, 1};
    float m_diffuseIntensity = 1.0f;
    ZT3DColor3 m_specular{1, 1, 1};
    float m_specularIntensity = 1.0f;
};

class ZT3DCOpenGLDirectionalLight : public ZT3DCOpenGLLightBase {
public:
    // Towards the light; in eye space when camera-fixed.
    void SetDirection(const ZT3DVector3& direction) { m_direction = direction; }
    const ZT3DVector3& GetDirection() const { return m_direction; }

private:
    ZT3DVector3 m_direction{0, 0, 1};
};

class ZT3DCOpenGLPointLight : public ZT3DCOpenGLLightBase {
public:
    // 0 none, 1 linear, 2 quadratic, each over the range.
    void SetAttenuationKind(int32_t kind) { m_attenuationKind = kind; }
    int32_t GetAttenuationKind() const { return m_attenuationKind; }
    void SetRange(float range) { m_range = range; }
    float GetRange() const { return m_range; }
    void SetPosition(const ZT3DVector3& position) { m_position = position; }
    const ZT3DVector3& GetPosition() const { return m_position; }
    // Constant, linear and quadratic terms; other kinds do not attenuate.
    std::array<float, 3> GetAttenuation() const;

private:
    int32_t m_attenuationKind = 0;
    float m_range = 0.0f;
    ZT3DVector3 m_position{0, 0, 0};
};

class ZT3DCOpenGLLighting {
public:
    void SetLightingEnabled(int32_t enabled) { m_enabled = enabled; }
    bool IsLightingEnabled() const { return m_enabled != 0; }
    void SetAmbientLight(const ZT3DCOpenGLAmbientLight& light) { m_ambient = light; }
    ZT3DCOpenGLAmbientLight GetAmbientLight() const { return m_ambient; }
    void AddDirectionalLight(const ZT3DCOpenGLDirectionalLight& light) { m_directional.push_back(light); }
    void AddPointLight(const ZT3DCOpenGLPointLight& light) { m_point.push_back(light); }
    size_t GetDirectionalLightCount() const { return m_directional.size(); }
    ZT3DCOpenGLDirectionalLight GetDirectionalLight(size_t index) const { return m_directional.at(index); }
    size_t GetPointLightCount() const { return m_point.size(); }
    ZT3DCOpenGLPointLight GetPointLight(size_t index) const { return m_point.at(index); }
    const std::vector<ZT3DCOpenGLDirectionalLight>& DirectionalLights() const { return m_directional; }
    const std::vector<ZT3DCOpenGLPointLight>& PointLights() const { return m_point; }

    // (enabled point lights, enabled directional lights); (0, 0) while lighting is off.
    std::pair<int32_t, int32_t> CountEnabledLights() const;
    // A copy, with lighting off unless lit.
    ZT3DCOpenGLLighting CopyForPart(bool lit) const;

private:
    int32_t m_enabled = 0;
    ZT3DCOpenGLAmbientLight m_ambient;
    std::vector<ZT3DCOpenGLDirectionalLight> m_directional;
    std::vector<ZT3DCOpenGLPointLight> m_point;
};

class ZT3DCOpenGLMaterialParams {
public:
    // Keeps the four colours: a caller sets every colour a draw reads.
    void Clear() {
        m_colorOnly = 0;
        m_shininess = 0.0f;
        m_words.fill(0);
    }
    void SetColorOnly(int32_t flag) { m_colorOnly = flag; }
    bool IsColorOnly() const { return m_colorOnly != 0; }
    void SetAmbient(const ZT3DColor4& c) { m_ambient = c; }
    void SetDiffuse(const ZT3DColor4& c) { m_diffuse = c; }
    void SetSpecular(const ZT3DColor4& c) { m_specular = c; }
    void SetEmission(const ZT3DColor4& c) { m_emission = c; }
    void SetShininess(float s) { m_shininess = s; }
    const ZT3DColor4& GetAmbient() const { return m_ambient; }
    const ZT3DColor4& GetDiffuse() const { return m_diffuse; }
    const ZT3DColor4& GetSpecular() const { return m_specular; }
    const ZT3DColor4& GetEmission() const { return m_emission; }
    float GetShininess() const { return m_shininess; }
    // Word 1 diffuse texture, 2 sphere map, 3 toon ramp, 4 sphere-map add flag, 5 shading mode.
    void SetTexture(size_t index, int32_t value) { m_words.at(index) = value; }
    int32_t GetTexture(size_t index) const { return m_words.at(index); }

private:
    int32_t m_colorOnly = 0;
    ZT3DColor4 m_ambient{0.2f, 0.2f, 0.2f, 1.0f};
    ZT3DColor4 m_diffuse{0.8f, 0.8f, 0.8f, 1.0f};
    ZT3DColor4 m_specular{0, 0, 0, 1};
    ZT3DColor4 m_emission{0, 0, 0, 1};
    float m_shininess = 0.0f;
    std::array<int32_t, 6> m_words{};
};

// The lights as fixed-function state, positions through the view; lights beyond GL_MAX_LIGHTS are ignored.
void ApplyFixedLighting(const ZT3DCOpenGLLighting& lighting, const ZT3DMatrix4f& view);
// Lit: the material's colours; otherwise its diffuse colour as the current colour.
void ApplyFixedMaterial(const ZT3DCOpenGLMaterialParams& material, bool lit);

} // namespace Zantor
