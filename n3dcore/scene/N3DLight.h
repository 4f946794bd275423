#pragma once
// A light of a 3D core scene; its colours are kept premultiplied by their intensities for OpenGL.
#include <cstdint>

#include <Imath/ImathVec.h>

namespace N3DCore {

struct N3DColorRGBA {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
    friend bool operator==(const N3DColorRGBA&, const N3DColorRGBA&) = default;
};

class N3DLight {
public:
    enum Kind : int32_t { kDirectional = 1, kPoint = 2 };

    N3DLight();
    virtual ~N3DLight() = default;

    void UpdateDiffuse();
    void UpdateSpecular();
    // The position with w = 1 for a point light, 0 otherwise.
    const float* GetGLPosition();

    int32_t enabled = 1;
    int32_t kind = kDirectional;
    N3DColorRGBA diffuse;
    N3DColorRGBA effectiveDiffuse;
    float diffuseIntensity = 1.0f;
    N3DColorRGBA specular;
    N3DColorRGBA effectiveSpecular;
    float specularIntensity = 1.0f;
    Imath::V3f position{0.0f, 0.0f, 1.0f};
    float constantAttenuation = 1.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
    float glPosition[4] = {0.0f, 0.0f, 1.0f, 0.0f};
};

} // namespace N3DCore
