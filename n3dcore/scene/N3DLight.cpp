/*
 * Derives a light's effective colours and four-component position from its public fields; after a
 * colour or intensity is changed, the matching update must be called.
 */
#include "n3dcore/scene/N3DLight.h"

namespace N3DCore {

namespace {

N3DColorRGBA Scaled(const N3DColorRGBA& c, float intensity) {
    // Alpha stays unscaled: intensity 0.5 turns (1, 1, 1, 1) into (0.5, 0.5, 0.5, 1).
    return N3DColorRGBA{c.r * intensity, c.g * intensity, c.b * intensity, c.a};
}

} // namespace

N3DLight::N3DLight() {
    UpdateDiffuse();
    UpdateSpecular();
}

void N3DLight::UpdateDiffuse() { effectiveDiffuse = Scaled(diffuse, diffuseIntensity); }

void N3DLight::UpdateSpecular() { effectiveSpecular = Scaled(specular, specularIntensity); }

const float* N3DLight::GetGLPosition() {
    glPosition[0] = position.x;
    glPosition[1] = position.y;
    glPosition[2] = position.z;
    glPosition[3] = kind == kPoint ? 1.0f : 0.0f;
    // Points into this light, so it dies with it and the next call overwrites the values.
    return glPosition;
}

} // namespace N3DCore
