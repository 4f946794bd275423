/*
 * Works out light terms and turns lighting and material values into OpenGL fixed-function state.
 * The view is loaded before the lights, since GL transforms a light position by the modelview
 * matrix current when it is set. Enabled directional lights take the GL light ids first, and point
 * lights get what is left.
 */
#include "framework/gl/ZT3DCOpenGLLighting.h"

#include "framework/gl/ZTGLCall.h"

namespace Zantor {

namespace gl = ZTGLCall;

// GL divides the light by constant + linear * d + quadratic * d * d. With range 10, kind 1 gives a
// linear term of 0.1, so full light at distance 10 and half at 20; kind 2 gives 0.01 and a quarter
// at 20. Both need a range other than 0.
std::array<float, 3> ZT3DCOpenGLPointLight::GetAttenuation() const {
    switch (m_attenuationKind) {
    case 1: return {0.0f, 1.0f / m_range, 0.0f};
    case 2: return {0.0f, 0.0f, 1.0f / (m_range * m_range)};
    default: return {1.0f, 0.0f, 0.0f};
    }
}

std::pair<int32_t, int32_t> ZT3DCOpenGLLighting::CountEnabledLights() const {
    if (!IsLightingEnabled()) return {0, 0};
    int32_t point = 0, directional = 0;
    for (const auto& l : m_point) point += l.IsEnabled();
    for (const auto& l : m_directional) directional += l.IsEnabled();
    return {point, directional};
}

// The argument can only switch lighting off: a copy of disabled lighting stays disabled whatever
// is passed.
ZT3DCOpenGLLighting ZT3DCOpenGLLighting::CopyForPart(bool lit) const {
    ZT3DCOpenGLLighting copy = *this;
    if (!lit) copy.m_enabled = 0;
    return copy;
}

namespace {

void SetUpLight(GLenum id, const ZT3DCOpenGLLightBase& light, const GLfloat position[4],
                const std::array<float, 3>& attenuation) {
    static const GLfloat kNoAmbient[4] = {0, 0, 0, 0};
    const ZT3DColor4 diffuse = light.GetEffectiveDiffuse(), specular = light.GetEffectiveSpecular();
    gl::glEnable(id);
    const bool fixed = light.IsCameraFixed();
    // Under the identity the position is taken as eye space, so the light stays put relative to
    // the camera. The pop below restores the view for the next light.
    if (fixed) {
        gl::glMatrixMode(GL_MODELVIEW);
        gl::glPushMatrix();
        gl::glLoadIdentity();
    }
    gl::glLightfv(id, GL_POSITION, position);
    gl::glLightfv(id, GL_AMBIENT, kNoAmbient);
    gl::glLightfv(id, GL_DIFFUSE, diffuse.data());
    gl::glLightfv(id, GL_SPECULAR, specular.data());
    gl::glLightf(id, GL_CONSTANT_ATTENUATION, attenuation[0]);
    gl::glLightf(id, GL_LINEAR_ATTENUATION, attenuation[1]);
    gl::glLightf(id, GL_QUADRATIC_ATTENUATION, attenuation[2]);
    if (fixed) gl::glPopMatrix();
}

} // namespace

void ApplyFixedLighting(const ZT3DCOpenGLLighting& lighting, const ZT3DMatrix4f& view) {
    if (!lighting.IsLightingEnabled()) {
        gl::glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        gl::glDisable(GL_LIGHTING);
        return;
    }
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glLoadMatrixf(view.data());
    gl::glEnable(GL_LIGHTING);
    gl::glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
    gl::glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    const ZT3DColor4 ambient = lighting.GetAmbientLight().GetModelAmbient();
    gl::glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient.data());
    GLint limit = 0;
    gl::glGetIntegerv(GL_MAX_LIGHTS, &limit);
    const GLenum end = GL_LIGHT0 + GLenum(limit > 0 ? limit : 0);
    GLenum id = GL_LIGHT0;
    // A directional light does not attenuate in OpenGL; the terms sent are inert.
    for (const auto& light : lighting.DirectionalLights()) {
        if (id >= end) break;
        if (!light.IsEnabled()) continue;
        const auto& d = light.GetDirection();
        const GLfloat p[4] = {GLfloat(d[0]), GLfloat(d[1]), GLfloat(d[2]), 0.0f};
        SetUpLight(id++, light, p, {1.0f, 1.0f, 0.0f});
    }
    // With 8 ids and 6 directional lights on, only the first 2 enabled point lights are set.
    for (const auto& light : lighting.PointLights()) {
        if (id >= end) break;
        if (!light.IsEnabled()) continue;
        const auto& q = light.GetPosition();
        const GLfloat p[4] = {GLfloat(q[0]), GLfloat(q[1]), GLfloat(q[2]), 1.0f};
        SetUpLight(id++, light, p, light.GetAttenuation());
    }
    // Enabled ids persist between draws, so those left from a larger light set are switched off.
    for (; id < end; ++id) gl::glDisable(id);
}

void ApplyFixedMaterial(const ZT3DCOpenGLMaterialParams& material, bool lit) {
    // Without lighting GL draws with the current colour and ignores the material, so the diffuse
    // colour goes there.
    if (!lit || material.IsColorOnly()) {
        gl::glColor4fv(material.GetDiffuse().data());
        return;
    }
    gl::glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material.GetDiffuse().data());
    gl::glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material.GetAmbient().data());
    gl::glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material.GetSpecular().data());
    gl::glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, material.GetEmission().data());
    gl::glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.GetShininess());
}

} // namespace Zantor
