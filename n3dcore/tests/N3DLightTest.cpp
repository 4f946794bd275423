/*
 * Checks a light's starting values, the effective colours derived from colour and intensity, and
 * the four floats handed to OpenGL as its position. Effective colours are stored results: they
 * change when UpdateDiffuse or UpdateSpecular is called, not when the colour or intensity is
 * assigned.
 */
#include <gtest/gtest.h>

#include "n3dcore/scene/N3DLight.h"

using namespace N3DCore;

TEST(N3DLight, FreshLightIsAnEnabledBlackDirectionalLight) {
    N3DLight light;
    EXPECT_EQ(light.enabled, 1);
    EXPECT_EQ(light.kind, N3DLight::kDirectional);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(light.diffuse, (N3DColorRGBA{0, 0, 0, 1}));
    EXPECT_EQ(light.effectiveDiffuse, (N3DColorRGBA{0, 0, 0, 1}));
    EXPECT_EQ(light.effectiveSpecular, (N3DColorRGBA{0, 0, 0, 1}));
    EXPECT_EQ(light.position, Imath::V3f(0, 0, 1));
    EXPECT_EQ(light.constantAttenuation, 1.0f);
    EXPECT_EQ(light.linearAttenuation, 0.0f);
    EXPECT_EQ(light.quadraticAttenuation, 0.0f);
}

TEST(N3DLight, EffectiveColoursScaleRgbButKeepAlpha) {
    struct Case {
        N3DColorRGBA colour;
        float intensity;
        N3DColorRGBA expected;
    } cases[] = {
        {{0.8f, 0.8f, 0.8f, 1.0f}, 2.0f, {1.6f, 1.6f, 1.6f, 1.0f}},
        {{0.2f, 0.4f, 1.0f, 0.5f}, 0.5f, {0.1f, 0.2f, 0.5f, 0.5f}},
        {{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, {0.0f, 0.0f, 0.0f, 1.0f}},
    };
    // In the second case 0.4 * 0.5 gives 0.2 for green, while alpha stays 0.5 instead of dropping
    // to 0.25.
    for (const Case& c : cases) {
        N3DLight light;
        light.diffuse = light.specular = c.colour;
        light.diffuseIntensity = light.specularIntensity = c.intensity;
        light.UpdateDiffuse();
        EXPECT_EQ(light.effectiveDiffuse, c.expected);
        EXPECT_EQ(light.effectiveSpecular, (N3DColorRGBA{0, 0, 0, 1})) << "specular waits for its own update";
        light.UpdateSpecular();
        EXPECT_EQ(light.effectiveSpecular, c.expected);
    }
}

TEST(N3DLight, GLPositionCarriesWForPointLightsOnly) {
    struct Case {
        int32_t kind;
        float w;
    } cases[] = {{N3DLight::kPoint, 1.0f}, {N3DLight::kDirectional, 0.0f}, {0, 0.0f}, {3, 0.0f}};
    // OpenGL takes a position with w 0 as a direction. Kinds 0 and 3 get w 0 too, so of the values
    // tried only kPoint yields 1.
    for (const Case& c : cases) {
        N3DLight light;
        light.kind = c.kind;
        light.position = Imath::V3f(1, 2, 3);
        const float* p = light.GetGLPosition();
        EXPECT_EQ(p[0], 1.0f);
        EXPECT_EQ(p[1], 2.0f);
        EXPECT_EQ(p[2], 3.0f);
        EXPECT_EQ(p[3], c.w) << "kind " << c.kind;
    }
}
