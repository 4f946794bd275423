// Lights and materials as the fixed pipeline holds them afterwards, and the GLSL light uniforms a program
// receives, read back from Mesa.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "framework/gl/ZT3DCOpenGLLightParams.h"
#include "framework/gl/ZT3DCOpenGLLighting.h"
#include "framework/gl/ZT3DCOpenGLShader.h"
#include "framework/gl/ZT3DCOpenGLShaderProgram.h"
#include "framework/gl/ZTGLCall.h"
#include "framework/gl/tests/GLProbe.h"
#include "framework/gl/tests/GLTestContext.h"
#include "framework/gl/tests/ShaderSources.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
namespace gl = Zantor::ZTGLCall;

using Vec4 = std::array<float, 4>;

Vec4 LightValue(GLenum light, GLenum name) {
    Vec4 v{-9, -9, -9, -9};
    ::glGetLightfv(light, name, v.data());
    return v;
}

float LightScalar(GLenum light, GLenum name) { return LightValue(light, name)[0]; }

Vec4 MaterialValue(GLenum name) {
    Vec4 v{-9, -9, -9, -9};
    ::glGetMaterialfv(GL_FRONT, name, v.data());
    return v;
}

Vec4 Get4(GLenum name) {
    Vec4 v{-9, -9, -9, -9};
    ::glGetFloatv(name, v.data());
    return v;
}

void ExpectNear(const Vec4& got, const Vec4& want, const std::string& what, float tolerance = 1e-5f) {
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " [" << i << "]";
}

ZT3DCOpenGLDirectionalLight Directional(double x, double y, double z, bool enabled = true) {
    ZT3DCOpenGLDirectionalLight l;
    l.SetDirection({x, y, z});
    l.SetEnabled(enabled);
    return l;
}

ZT3DCOpenGLPointLight Point(double x, double y, double z, int32_t attenuation = 0, float range = 0) {
    ZT3DCOpenGLPointLight l;
    l.SetPosition({x, y, z});
    l.SetAttenuationKind(attenuation);
    l.SetRange(range);
    return l;
}

class LightingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(context_.Ok()); }
    gltest::PbufferContext context_;
};

TEST_F(LightingTest, FiveDirectionalAndFivePointLightsShareTheEightIds) {
    GLint limit = 0;
    ::glGetIntegerv(GL_MAX_LIGHTS, &limit);
    ASSERT_EQ(limit, 8);
    ZT3DCOpenGLLighting lighting;
    lighting.SetLightingEnabled(1);
    for (int i = 0; i < 5; ++i) lighting.AddDirectionalLight(Directional(i + 1, 0, 0));
    for (int i = 0; i < 5; ++i) lighting.AddPointLight(Point(0, i + 1, 0));
    ApplyFixedLighting(lighting, kZT3DIdentity);
    EXPECT_TRUE(::glIsEnabled(GL_LIGHTING));
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(::glIsEnabled(GL_LIGHT0 + i));
        ExpectNear(LightValue(GL_LIGHT0 + i, GL_POSITION), {float(i + 1), 0, 0, 0}, "directional " + std::to_string(i));
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(::glIsEnabled(GL_LIGHT5 + i));
        ExpectNear(LightValue(GL_LIGHT5 + i, GL_POSITION), {0, float(i + 1), 0, 1}, "point " + std::to_string(i));
    }
    ExpectNear(LightValue(GL_LIGHT3, GL_AMBIENT), {0, 0, 0, 0}, "ambient of a light");
    ExpectNear(LightValue(GL_LIGHT3, GL_DIFFUSE), {1, 1, 1, 1}, "diffuse");
    EXPECT_EQ(LightScalar(GL_LIGHT2, GL_CONSTANT_ATTENUATION), 1.0f);
    EXPECT_EQ(LightScalar(GL_LIGHT2, GL_LINEAR_ATTENUATION), 1.0f);
    EXPECT_EQ(LightScalar(GL_LIGHT2, GL_QUADRATIC_ATTENUATION), 0.0f);
    GLint twoSide = 0, localViewer = 1;
    ::glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSide);
    ::glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
    EXPECT_EQ(twoSide, 1);
    EXPECT_EQ(localViewer, 0);
}

TEST_F(LightingTest, DisabledLightsTakeNoIdAndUnusedIdsAreSwitchedOff) {
    for (int i = 0; i < 8; ++i) ::glEnable(GL_LIGHT0 + i);
    ZT3DCOpenGLLighting lighting;
    lighting.SetLightingEnabled(1);
    lighting.AddDirectionalLight(Directional(1, 0, 0));
    lighting.AddDirectionalLight(Directional(0, 1, 0, false));
    lighting.AddDirectionalLight(Directional(0, 0, 1));
    lighting.AddPointLight(Point(1, 2, 3));
    ZT3DCOpenGLPointLight off = Point(9, 9, 9);
    off.SetEnabled(0);
    lighting.AddPointLight(off);
    ApplyFixedLighting(lighting, kZT3DIdentity);
    ExpectNear(LightValue(GL_LIGHT0, GL_POSITION), {1, 0, 0, 0}, "first");
    ExpectNear(LightValue(GL_LIGHT1, GL_POSITION), {0, 0, 1, 0}, "second");
    ExpectNear(LightValue(GL_LIGHT2, GL_POSITION), {1, 2, 3, 1}, "point");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(::glIsEnabled(GL_LIGHT0 + i)) << i;
    for (int i = 3; i < 8; ++i) EXPECT_FALSE(::glIsEnabled(GL_LIGHT0 + i)) << i;
}

TEST_F(LightingTest, AttenuationKindsAndColours) {
    ZT3DCOpenGLLighting lighting;
    lighting.SetLightingEnabled(1);
    lighting.AddPointLight(Point(0, 0, 0, 0, 10));
    lighting.AddPointLight(Point(0, 0, 0, 1, 4));
    ZT3DCOpenGLPointLight quadratic = Point(0, 0, 0, 2, 10);
    quadratic.SetDiffuseColor({0.5f, 0.25f, 1.0f});
    quadratic.SetDiffuseIntensity(0.5f);
    quadratic.SetSpecularColor({1.0f, 0.0f, 0.5f});
    quadratic.SetSpecularIntensity(2.0f);
    lighting.AddPointLight(quadratic);
    ApplyFixedLighting(lighting, kZT3DIdentity);
    const struct {
        GLenum light;
        float constant, linear, quadratic;
    } cases[] = {{GL_LIGHT0, 1, 0, 0}, {GL_LIGHT1, 0, 0.25f, 0}, {GL_LIGHT2, 0, 0, 0.01f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(LightScalar(c.light, GL_CONSTANT_ATTENUATION), c.constant) << c.light;
        EXPECT_FLOAT_EQ(LightScalar(c.light, GL_LINEAR_ATTENUATION), c.linear) << c.light;
        EXPECT_FLOAT_EQ(LightScalar(c.light, GL_QUADRATIC_ATTENUATION), c.quadratic) << c.light;
    }
    ExpectNear(LightValue(GL_LIGHT2, GL_DIFFUSE), {0.25f, 0.125f, 0.5f, 1}, "effective diffuse");
    ExpectNear(LightValue(GL_LIGHT2, GL_SPECULAR), {2.0f, 0.0f, 1.0f, 1}, "effective specular");
}

TEST_F(LightingTest, LightingOffAndTheAmbientLight) {
    ZT3DCOpenGLLighting lighting;
    for (int i = 0; i < 3; ++i) lighting.AddDirectionalLight(Directional(1, 1, 1));
    ::glEnable(GL_LIGHTING);
    ::glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    ApplyFixedLighting(lighting, kZT3DIdentity);
    EXPECT_FALSE(::glIsEnabled(GL_LIGHTING));
    GLint twoSide = 0;
    ::glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSide);
    EXPECT_EQ(twoSide, 1);
    EXPECT_EQ(lighting.CountEnabledLights(), (std::pair<int32_t, int32_t>{0, 0}));

    lighting.SetLightingEnabled(1);
    EXPECT_EQ(lighting.CountEnabledLights(), (std::pair<int32_t, int32_t>{0, 3}));
    ZT3DCOpenGLAmbientLight ambient;
    ambient.SetColor({0.5f, 0.4f, 0.2f});
    ambient.SetIntensity(0.5f);
    lighting.SetAmbientLight(ambient);  // still disabled
    ApplyFixedLighting(lighting, kZT3DIdentity);
    ExpectNear(Get4(GL_LIGHT_MODEL_AMBIENT), {0, 0, 0, 1}, "disabled ambient");
    ambient.SetEnabled(1);
    lighting.SetAmbientLight(ambient);
    ApplyFixedLighting(lighting, kZT3DIdentity);
    ExpectNear(Get4(GL_LIGHT_MODEL_AMBIENT), {0.25f, 0.2f, 0.1f, 1}, "enabled ambient");
    EXPECT_FALSE(lighting.CopyForPart(false).IsLightingEnabled());
    EXPECT_TRUE(lighting.CopyForPart(true).IsLightingEnabled());
    EXPECT_EQ(lighting.CopyForPart(false).GetDirectionalLightCount(), 3u);
}

TEST_F(LightingTest, MaterialsLitAndColourOnly) {
    ZT3DCOpenGLMaterialParams m;
    m.SetAmbient({0.1f, 0.2f, 0.3f, 1});
    m.SetDiffuse({0.4f, 0.5f, 0.6f, 0.7f});
    m.SetSpecular({0.7f, 0.8f, 0.9f, 1});
    m.SetEmission({0.05f, 0.1f, 0.15f, 1});
    m.SetShininess(12);
    m.SetTexture(3, 77);
    ApplyFixedMaterial(m, true);
    ExpectNear(MaterialValue(GL_AMBIENT), m.GetAmbient(), "ambient");
    ExpectNear(MaterialValue(GL_DIFFUSE), m.GetDiffuse(), "diffuse");
    ExpectNear(MaterialValue(GL_SPECULAR), m.GetSpecular(), "specular");
    ExpectNear(MaterialValue(GL_EMISSION), m.GetEmission(), "emission");
    EXPECT_FLOAT_EQ(MaterialValue(GL_SHININESS)[0], 12.0f);

    // Colour-only under a lit state: only the current colour changes.
    ZT3DCOpenGLMaterialParams flat = m;
    flat.SetColorOnly(1);
    flat.SetDiffuse({0.9f, 0.1f, 0.2f, 0.3f});
    flat.SetAmbient({1, 1, 1, 1});
    ApplyFixedMaterial(flat, true);
    ExpectNear(Get4(GL_CURRENT_COLOR), {0.9f, 0.1f, 0.2f, 0.3f}, "current colour", 1e-3f);
    ExpectNear(MaterialValue(GL_AMBIENT), m.GetAmbient(), "ambient kept");

    m.Clear();
    EXPECT_FALSE(m.IsColorOnly());
    EXPECT_EQ(m.GetShininess(), 0.0f);
    EXPECT_EQ(m.GetTexture(3), 0);
    EXPECT_EQ(m.GetDiffuse(), (ZT3DColor4{0.4f, 0.5f, 0.6f, 0.7f}));
}

// The lit program of key 1 built for the given counts, current.
std::shared_ptr<ZT3DCOpenGLShaderProgram> LitProgram(int32_t pointLights, int32_t directionalLights) {
    const auto [vertex, fragment] = shadersources::ForKey(1);
    ZTString v = ZT3DCOpenGLShader::MakeHeader(0, 1, pointLights, directionalLights), f = v;
    v.Append(vertex);
    f.Append(fragment);
    auto program = ZT3DCOpenGLShaderProgram::Create(v, f);
    if (program) program->Use();
    return program;
}

std::vector<float> Uniform(uint32_t program, const std::string& name, size_t count) {
    std::vector<float> v(16, -99.0f);
    const GLint at = gl::glGetUniformLocation(program, name.c_str());
    EXPECT_GE(at, 0) << name;
    if (at >= 0) glprobe::GetUniformfv(program, at, v.data());
    v.resize(count);
    return v;
}

// The eye-space directions numpy gives for view x direction, one line of "view[16] x y z" each.
std::vector<std::vector<double>> NumpyEyeDirections(const std::vector<std::pair<ZT3DMatrix4f, ZT3DVector3>>& cases) {
    std::vector<std::string> lines;
    for (const auto& [view, d] : cases) {
        std::ostringstream s;
        s.precision(17);
        for (float v : view) s << double(v) << ' ';
        s << d[0] << ' ' << d[1] << ' ' << d[2];
        lines.push_back(s.str());
    }
    const std::string script =
        "import sys\nimport numpy as np\n"
        "for line in sys.stdin:\n"
        "    t = [float(w) for w in line.split()]\n"
        "    m = np.array(t[:16], dtype=np.float64).reshape(4, 4).T\n"
        "    print(' '.join(repr(float(v)) for v in m[:3, :3] @ np.array(t[16:19])))\n";
    std::vector<std::vector<double>> out;
    for (const std::string& l : testkit::RunPython(script, lines)) {
        std::istringstream s(l);
        std::vector<double> v;
        for (double x; s >> x;) v.push_back(x);
        out.push_back(v);
    }
    EXPECT_EQ(out.size(), cases.size());
    return out;
}

TEST_F(LightingTest, GlslLightUniformsTakeEyeSpaceDirectionsAndTheirOwnIndices) {
    const ZT3DMatrix4f views[] = {
        {0.36f, 0.48f, -0.8f, 0, -0.8f, 0.6f, 0, 0, 0.48f, 0.64f, 0.6f, 0, 1, 2, 3, 1},
        {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -5, 1},
    };
    const ZT3DVector3 directions[] = {{0.3, -0.4, 0.87}, {-1, 0.5, 0.25}};
    std::vector<std::pair<ZT3DMatrix4f, ZT3DVector3>> cases;
    for (const auto& v : views)
        for (const auto& d : directions) cases.emplace_back(v, d);
    const auto expected = NumpyEyeDirections(cases);
    ASSERT_EQ(expected.size(), cases.size());

    auto program = LitProgram(2, 2);
    ASSERT_TRUE(program) << shadersources::Utf8(ZTString());
    for (size_t c = 0; c < cases.size(); ++c) {
        ZT3DCOpenGLLighting lighting;
        lighting.SetLightingEnabled(1);
        lighting.AddDirectionalLight(Directional(9, 9, 9, false));
        lighting.AddDirectionalLight(Directional(cases[c].second[0], cases[c].second[1], cases[c].second[2]));
        ZT3DCOpenGLDirectionalLight fixed = Directional(0, 0, 1);
        fixed.SetCameraFixed(1);
        lighting.AddDirectionalLight(fixed);
        ZT3DCOpenGLPointLight off = Point(7, 7, 7);
        off.SetEnabled(0);
        lighting.AddPointLight(off);
        lighting.AddPointLight(Point(1, 2, 3, 2, 10));
        lighting.AddPointLight(Point(-1, 0, 2, 1, 4));
        ASSERT_TRUE(program->ApplyLights(lighting, cases[c].first));
        const auto& e = expected[c];
        const std::vector<float> position = Uniform(program->GetProgram(), "ZTGLgl_LightSourceDir[0].position", 4);
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(position[i], e[i], 1e-5) << c << " " << i;
        EXPECT_EQ(position[3], 0.0f);
        EXPECT_EQ(Uniform(program->GetProgram(), "ZTGLgl_LightSourceDir[0].spotDirection", 3),
                  (std::vector<float>{position[0], position[1], position[2]}));
        EXPECT_EQ(Uniform(program->GetProgram(), "ZTGLgl_LightSourceDir[1].position", 4),
                  (std::vector<float>{0, 0, 1, 0}));
        // Point lights as stored, numbered apart from the directional ones.
        EXPECT_EQ(Uniform(program->GetProgram(), "ZTGLgl_LightSourcePoint[0].position", 4),
                  (std::vector<float>{1, 2, 3, 1}));
        EXPECT_EQ(Uniform(program->GetProgram(), "ZTGLgl_LightSourcePoint[1].position", 4),
                  (std::vector<float>{-1, 0, 2, 1}));
        // The fixed pipeline keeps positions in eye space too.
        ApplyFixedLighting(lighting, cases[c].first);
        const Vec4 fixedPosition = LightValue(GL_LIGHT0, GL_POSITION);
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(fixedPosition[i], e[i], 1e-5) << c << " " << i;
        ExpectNear(LightValue(GL_LIGHT1, GL_POSITION), {0, 0, 1, 0}, "camera-fixed");
        gl::glDisable(GL_LIGHTING);
    }
    const uint32_t p = program->GetProgram();
    EXPECT_FLOAT_EQ(Uniform(p, "ZTGLgl_LightSourcePoint[0].quadraticAttenuation", 1)[0], 0.01f);
    EXPECT_EQ(Uniform(p, "ZTGLgl_LightSourcePoint[0].constantAttenuation", 1)[0], 0.0f);
    EXPECT_EQ(Uniform(p, "ZTGLgl_LightSourcePoint[0].linearAttenuation", 1)[0], 0.0f);
    EXPECT_FLOAT_EQ(Uniform(p, "ZTGLgl_LightSourcePoint[1].linearAttenuation", 1)[0], 0.25f);
    EXPECT_EQ(Uniform(p, "ZTGLgl_LightSourceDir[0].diffuse", 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(Uniform(p, "ZTGLgl_LightModel.ambient", 4), (std::vector<float>{0, 0, 0, 1}));
}

TEST_F(LightingTest, GlslLightsAreNotSentWithLightingOffOrByAnotherProgram) {
    auto program = LitProgram(0, 1);
    ASSERT_TRUE(program);
    const GLint at = gl::glGetUniformLocation(program->GetProgram(), "ZTGLgl_LightSourceDir[0].diffuse");
    const GLfloat sentinel[4] = {0.5f, 0.25f, 0.125f, 1};
    gl::glUniform4fv(at, 1, sentinel);
    ZT3DCOpenGLLighting lighting;
    lighting.AddDirectionalLight(Directional(0, 0, 1));
    EXPECT_TRUE(program->ApplyLights(lighting, kZT3DIdentity));
    EXPECT_EQ(Uniform(program->GetProgram(), "ZTGLgl_LightSourceDir[0].diffuse", 4),
              (std::vector<float>{0.5f, 0.25f, 0.125f, 1}));
    lighting.SetLightingEnabled(1);
    gl::glUseProgram(0);
    EXPECT_FALSE(program->ApplyLights(lighting, kZT3DIdentity));
    program->Use();
    EXPECT_TRUE(program->ApplyLights(lighting, kZT3DIdentity));
    EXPECT_EQ(Uniform(program->GetProgram(), "ZTGLgl_LightSourceDir[0].diffuse", 4), (std::vector<float>{1, 1, 1, 1}));
}

// Lights beyond eight of a kind would land in another field's slot of the location table.
TEST_F(LightingTest, NineLightsOfAKindAreCountedAsEightAndTheNinthIsIgnored) {
    ZT3DCOpenGLLighting lighting;
    lighting.SetLightingEnabled(1);
    for (int i = 0; i < 9; ++i) {
        ZT3DCOpenGLDirectionalLight l = Directional(0, 0, 1);
        l.SetDiffuseColor({0.1f * float(i + 1), 0.5f, 0.25f});
        lighting.AddDirectionalLight(l);
        lighting.AddPointLight(Point(i, 0, 0));
    }
    EXPECT_EQ(ZT3DCappedLightCounts(lighting), (std::pair<int32_t, int32_t>{8, 8}));
    auto program = LitProgram(8, 8);
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->ApplyLights(lighting, kZT3DIdentity));
    const uint32_t p = program->GetProgram();
    for (int i = 0; i < 8; ++i) {
        const auto d = Uniform(p, "ZTGLgl_LightSourceDir[" + std::to_string(i) + "].diffuse", 4);
        EXPECT_FLOAT_EQ(d[0], 0.1f * float(i + 1)) << i;
        EXPECT_EQ(d[1], 0.5f) << i;
        EXPECT_EQ(Uniform(p, "ZTGLgl_LightSourcePoint[" + std::to_string(i) + "].position", 4),
                  (std::vector<float>{float(i), 0, 0, 1}));
    }
    EXPECT_EQ(Uniform(p, "ZTGLgl_LightSourcePoint[0].ambient", 4), (std::vector<float>{0, 0, 0, 0}));
}

} // namespace
