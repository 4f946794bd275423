// Frames drawn through the 3D renderer against references: a numpy raster for unlit pixel-aligned meshes,
// and the same scene drawn by the OpenGL oracle with fixed-function calls of its own for the rest.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/gl/ZT3DCOpenGLRenderingManager.h"
#include "framework/gl/ZT3DCOpenGLShaderManager.h"
#include "framework/gl/tests/GLTestContext.h"
#include "framework/gl/tests/SceneKit.h"
#include "framework/gl/tests/ShaderSources.h"
#include "testkit/GlOracle.h"

namespace {

using namespace Zantor;
using scenekit::Scene;

constexpr int kSize = 48;

ZT3DCOpenGLMesh Flat(std::vector<float> pos, std::vector<uint32_t> idx, int32_t primitive, ZT3DColor4 color) {
    ZT3DCOpenGLMesh mesh;
    mesh.vertices = ZT3DCOpenGLVertexArrays(std::move(pos));
    mesh.renderState.SetFlag(ZT3DCOpenGLRenderState::kLighting, false);
    mesh.renderState.SetFlag(ZT3DCOpenGLRenderState::kDepthTest, false);
    mesh.renderState.SetCullMode(0);
    ZT3DCOpenGLMeshPart part;
    part.SetPrimitive(primitive);
    part.SetIndices(std::move(idx));
    part.Material().Clear();
    part.Material().SetColorOnly(1);
    part.Material().SetDiffuse(color);
    mesh.parts.push_back(part);
    return mesh;
}

// An axis-aligned rectangle [x0, x1] x [y0, y1] as the primitive code draws it.
ZT3DCOpenGLMesh Box(int32_t primitive, float x0, float y0, float x1, float y1, ZT3DColor4 color) {
    switch (primitive) {
    case 302: return Flat({x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0}, {0, 1, 2, 3}, 302, color);
    case 303: return Flat({x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0}, {0, 1, 2, 3}, 303, color);
    case 304: return Flat({x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0}, {0, 1, 2, 3}, 304, color);
    case 305: return Flat({x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0}, {0, 1, 2, 3}, 305, color);
    default: return Flat({x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0}, {0, 1, 2, 0, 2, 3}, primitive, color);
    }
}

struct FillRect {
    int x0, y0, x1, y1;
    ZT3DColor4 color;
};

struct Raster {
    Scene scene;
    std::vector<FillRect> expected;
};

Raster Primitives() {
    Raster r;
    r.scene.width = r.scene.height = kSize;
    r.scene.projection = scenekit::Ortho(0, kSize, 0, kSize, -1, 1);
    const float h = 0.5f;
    auto add = [&](ZT3DCOpenGLMesh mesh, std::vector<FillRect> cover) {
        r.scene.items.push_back(scenekit::Mesh{std::move(mesh), -1});
        r.expected.insert(r.expected.end(), cover.begin(), cover.end());
    };
    const ZT3DColor4 red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, yellow{1, 1, 0, 1}, cyan{0, 1, 1, 1},
        magenta{1, 0, 1, 1}, white{1, 1, 1, 1}, grey{0.6f, 0.6f, 0.6f, 1}, orange{1, 0.6f, 0, 1};
    add(Flat({2 + h, 2 + h, 0, 5 + h, 3 + h, 0, 7 + h, 2 + h, 0}, {0, 1, 2}, 101, red),
        {{2, 2, 3, 3, red}, {5, 3, 6, 4, red}, {7, 2, 8, 3, red}});
    add(Flat({10 + h, 2 + h, 0, 18 + h, 2 + h, 0, 12 + h, 4 + h, 0, 12 + h, 9 + h, 0}, {0, 1, 2, 3}, 201, green),
        {{10, 2, 18, 3, green}, {12, 4, 13, 9, green}});
    add(Flat({22 + h, 2 + h, 0, 30 + h, 2 + h, 0, 30 + h, 8 + h, 0}, {0, 1, 2}, 202, blue),
        {{22, 2, 30, 3, blue}, {30, 2, 31, 8, blue}});
    add(Flat({34 + h, 2 + h, 0, 42 + h, 2 + h, 0, 42 + h, 8 + h, 0, 34 + h, 8 + h, 0}, {0, 1, 2, 3}, 203, yellow),
        {{34, 2, 43, 3, yellow}, {34, 8, 43, 9, yellow}, {34, 2, 35, 9, yellow}, {42, 2, 43, 9, yellow}});
    const int32_t fills[] = {301, 302, 303, 304, 305};
    const ZT3DColor4 colors[] = {cyan, magenta, white, grey, orange};
    for (int i = 0; i < 5; ++i) {
        const int x0 = 2 + 9 * i, y0 = 14 + 3 * i, x1 = x0 + 7, y1 = y0 + 10 + i;
        add(Box(fills[i], float(x0), float(y0), float(x1), float(y1), colors[i]), {{x0, y0, x1, y1, colors[i]}});
    }
    // An unknown code draws triangles.
    add(Box(999, 4, 40, 20, 46, red), {{4, 40, 20, 46, red}});
    r.scene.clear[0] = 0, r.scene.clear[1] = 0, r.scene.clear[2] = 0, r.scene.clear[3] = 1;
    return r;
}

std::string FillRequest(const std::string& name, const Raster& r) {
    std::ostringstream s;
    s << "fill " << name << ' ' << r.scene.width << ' ' << r.scene.height;
    for (float c : r.scene.clear) s << ' ' << int(c * 255 + 0.5f);
    for (const FillRect& f : r.expected) {
        s << ' ' << f.x0 << ' ' << f.y0 << ' ' << f.x1 << ' ' << f.y1;
        for (float c : f.color) s << ' ' << int(c * 255 + 0.5f);
    }
    return s.str();
}

// A lit material with every colour set.
void Shiny(ZT3DCOpenGLMaterialParams& m, ZT3DColor4 diffuse) {
    m.Clear();
    m.SetDiffuse(diffuse);
    m.SetAmbient({0.3f, 0.25f, 0.2f, 1});
    m.SetSpecular({0.6f, 0.6f, 0.6f, 1});
    m.SetEmission({0.05f, 0.0f, 0.05f, 1});
    m.SetShininess(24);
}

ZT3DCOpenGLLighting Lights(bool pointLight, bool rotatedView) {
    ZT3DCOpenGLLighting lighting;
    lighting.SetLightingEnabled(1);
    ZT3DCOpenGLAmbientLight ambient;
    ambient.SetEnabled(1);
    ambient.SetColor({0.3f, 0.3f, 0.35f});
    ambient.SetIntensity(0.8f);
    lighting.SetAmbientLight(ambient);
    ZT3DCOpenGLDirectionalLight key;
    key.SetDirection({0.4, 0.5, 1.0});
    key.SetDiffuseColor({1.0f, 0.9f, 0.8f});
    key.SetDiffuseIntensity(0.8f);
    lighting.AddDirectionalLight(key);
    ZT3DCOpenGLDirectionalLight off;
    off.SetEnabled(0);
    off.SetDiffuseColor({0, 0, 1});
    lighting.AddDirectionalLight(off);
    ZT3DCOpenGLDirectionalLight fill;
    fill.SetDirection({-0.6, -0.2, 0.5});
    fill.SetCameraFixed(rotatedView ? 1 : 0);
    fill.SetDiffuseColor({0.2f, 0.3f, 0.6f});
    fill.SetSpecularIntensity(0.3f);
    lighting.AddDirectionalLight(fill);
    if (pointLight) {
        ZT3DCOpenGLPointLight point;
        point.SetPosition({0.5, -0.6, 1.2});
        point.SetAttenuationKind(1);
        point.SetRange(2.5f);
        point.SetDiffuseColor({0.9f, 0.5f, 0.3f});
        lighting.AddPointLight(point);
    }
    return lighting;
}

Scene Perspective() {
    Scene s;
    s.width = s.height = kSize;
    s.projection = scenekit::Frustum(-0.5f, 0.5f, -0.5f, 0.5f, 1.0f, 10.0f);
    s.view = scenekit::RotateTranslate(25, 1, -0.6, 0.2, 0, 0, -3.2f);
    return s;
}

Scene LitScene(bool rotatedView, bool pointLight, int textured, int32_t key) {
    Scene s = Perspective();
    // The GLSL programs take point lights at their position as sent: in eye space only without a view.
    if (!rotatedView) {
        s.view = kZT3DIdentity;
        s.projection = scenekit::Ortho(-1.2f, 1.2f, -1.2f, 1.2f, -5, 5);
    }
    s.lighting = Lights(pointLight, rotatedView);
    scenekit::Mesh m{scenekit::Grid(12, 12), -1};
    m.mesh.renderState.SetCullMode(0);
    m.mesh.renderState.SetShaderKey(key);
    m.mesh.modelMatrix = scenekit::ToDoubles(scenekit::RotateTranslate(-15, 0, 1, 0, 0, 0, 0));
    Shiny(m.mesh.parts[0].Material(), {0.8f, 0.7f, 0.6f, 1});
    if (textured) {
        s.textures.push_back(scenekit::Checker(16, 8));
        m.texture = 0;
        m.mesh.renderState.SetTextureFilter(textured == 1 ? 0 : 2);
    }
    s.items.push_back(m);
    return s;
}

Scene TexturedUnlit(int32_t filter, int32_t key = 0) {
    Scene s;
    s.width = s.height = kSize;
    s.projection = scenekit::Ortho(-1.1f, 1.1f, -1.1f, 1.1f, -1, 1);
    s.textures.push_back(scenekit::Checker(8, 8));
    s.textures.back().wrap[1] = 1;
    scenekit::Mesh m{scenekit::Grid(2, 2), 0};
    m.mesh.renderState.SetFlag(ZT3DCOpenGLRenderState::kLighting, false);
    m.mesh.renderState.SetTextureFilter(filter);
    m.mesh.renderState.SetShaderKey(key);
    m.mesh.parts[0].Material().Clear();
    m.mesh.parts[0].Material().SetDiffuse({0.2f, 0.4f, 0.9f, 0.7f});
    s.items.push_back(m);
    return s;
}

Scene Culling() {
    Scene s;
    s.width = s.height = kSize;
    s.projection = scenekit::Ortho(0, kSize, 0, kSize, -1, 1);
    for (int32_t cull : {1, 2, 0}) {
        const float y = float(4 + (cull == 0 ? 2 : cull - 1) * 15);
        // Counter-clockwise (front) on the left, clockwise (back) on the right.
        auto mesh = Flat({4, y, 0, 20, y, 0, 12, y + 12, 0, 28, y, 0, 36, y + 12, 0, 44, y, 0}, {0, 1, 2, 3, 4, 5}, 301,
                         {0.9f, 0.5f, 0.1f, 1});
        mesh.renderState.SetCullMode(cull);
        s.items.push_back(scenekit::Mesh{mesh, -1});
    }
    return s;
}

Scene Offset() {
    Scene s = Perspective();
    for (int i = 0; i < 2; ++i) {
        auto mesh = Flat({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, {0, 1, 2, 0, 2, 3}, 301,
                         i ? ZT3DColor4{0.1f, 0.8f, 0.2f, 1} : ZT3DColor4{0.8f, 0.1f, 0.3f, 1});
        mesh.renderState.SetFlag(ZT3DCOpenGLRenderState::kDepthTest, true);
        if (i) {
            mesh.renderState.SetFlag(ZT3DCOpenGLRenderState::kPolygonOffset, true);
            mesh.renderState.SetParameter(1, -1.0);
            mesh.renderState.SetParameter(2, -4.0);
            mesh.modelMatrix = scenekit::ToDoubles(scenekit::RotateTranslate(0, 0, 0, 1, 0, 0, 0));
            mesh.modelMatrix[0] = mesh.modelMatrix[5] = 0.6;  // a smaller quad in the same plane
        }
        s.items.push_back(scenekit::Mesh{mesh, -1});
    }
    // Wireframe, lines wider than one pixel.
    auto lines = Flat({-0.9f, -0.9f, 0.2f, 0.9f, -0.8f, 0.2f, 0.0f, 0.9f, 0.2f}, {0, 1, 2}, 301, {1, 1, 0, 1});
    lines.renderState.SetPolygonMode(1);
    lines.parts[0].SetSize(2.0f);
    s.items.push_back(scenekit::Mesh{lines, -1});
    return s;
}

Scene Stencil() {
    Scene s;
    s.width = s.height = kSize;
    s.projection = scenekit::Ortho(0, kSize, 0, kSize, -1, 1);
    for (int i = 0; i < 3; ++i) {
        const float x = float(4 + 8 * i), y = float(6 + 6 * i);
        auto mesh = Flat({x, y, 0, x + 24, y, 0, x + 24, y + 20, 0, x, y + 20, 0}, {0, 1, 2, 0, 2, 3}, 301,
                         {0.9f, 0.3f * float(i), 0.2f, 0.5f});
        mesh.renderState.SetFlag(ZT3DCOpenGLRenderState::kStencil, i < 2);
        s.items.push_back(scenekit::Mesh{mesh, -1});
    }
    return s;
}

Scene ClipPlanes() {
    Scene s = LitScene(true, false, 0, 0);
    s.clip = {{1, 0.2, 0, -0.3}, {-0.3, -1, 0, -0.5}};
    return s;
}

Scene ImageRects() {
    Scene s = Offset();
    s.textures.push_back(scenekit::Checker(6, 10));
    scenekit::Rect a{ZT3DCOpenGLImageRect{0, 5, 8, 30, 20, 0.5f}, 0};
    scenekit::Rect b{ZT3DCOpenGLImageRect{0, 20, 24, 24, 20, 1.0f}, 0};
    s.items.push_back(a);
    s.items.push_back(b);
    return s;
}

Scene AlphaTest() {
    Scene s = TexturedUnlit(0);
    auto& m = std::get<scenekit::Mesh>(s.items[0]).mesh;
    m.renderState.SetFlag(ZT3DCOpenGLRenderState::kAlphaTest, true);
    m.renderState.SetParameter(0, 0.6);
    return s;
}

struct Named {
    std::string name;
    Scene scene;
};

// Every fixed-function scene, drawn by the oracle in one run.
const std::vector<Named>& FixedScenes() {
    static const std::vector<Named> scenes = {
        {"lit", LitScene(true, true, 0, 0)},         {"lit_textured", LitScene(true, false, 2, 0)},
        {"textured_nearest", TexturedUnlit(0)},      {"textured_linear", TexturedUnlit(1)},
        {"culling", Culling()},                      {"offset", Offset()},
        {"stencil", Stencil()},                      {"clip", ClipPlanes()},
        {"image_rects", ImageRects()},               {"alpha_test", AlphaTest()},
        {"glsl_lit", LitScene(true, false, 0, 1)},   {"glsl_point", LitScene(false, true, 0, 1)},
        {"glsl_textured", LitScene(true, false, 1, 1)}, {"glsl_unlit", TexturedUnlit(0, 1)},
    };
    return scenes;
}

struct References {
    testkit::Plane primitives;
    std::map<std::string, testkit::Plane> scenes;
};

const References& Oracle() {
    static const References refs = [] {
        References r;
        std::vector<std::string> requests = {FillRequest("primitives", Primitives())};
        for (const Named& n : FixedScenes()) requests.push_back("draw " + n.name + " " + scenekit::ToJson(n.scene));
        const auto answers = testkit::RunGlOracle(requests);
        r.primitives = testkit::ReadPlane("primitives");
        for (const Named& n : FixedScenes()) r.scenes[n.name] = testkit::ReadPlane(n.name);
        return r;
    }();
    return refs;
}

class RendererDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = std::make_unique<gltest::PbufferContext>(kSize, kSize);
        ASSERT_TRUE(context_->Ok());
        GLint samples = -1;
        ::glGetIntegerv(GL_SAMPLES, &samples);
        ASSERT_EQ(samples, 0);
        manager_ = ZT3DCOpenGLRenderingManager::Create();
        const auto [vertex, fragment] = shadersources::ForKey(1);
        ASSERT_TRUE(manager_->RegisterShader(1, vertex, fragment));
        const auto [toonVertex, toonFragment] = shadersources::ForKey(2);
        ASSERT_TRUE(manager_->RegisterShader(2, toonVertex, toonFragment));
        renderer_ = std::dynamic_pointer_cast<ZT3DCOpenGLRenderer>(manager_->CreateRenderer());
        ASSERT_TRUE(renderer_);
    }
    void TearDown() override {
        renderer_.reset();
        manager_.reset();
        context_.reset();
    }

    scenekit::Difference Against(const std::string& name, int tolerance) {
        const Scene* scene = nullptr;
        for (const Named& n : FixedScenes())
            if (n.name == name) scene = &n.scene;
        EXPECT_TRUE(scene) << name;
        if (!scene) return {};
        const auto& refs = Oracle();
        // A reference that is the cleared frame alone would prove nothing.
        const testkit::Plane& reference = refs.scenes.at(name);
        size_t drawn = 0;
        for (size_t p = 0; p + 3 < reference.bytes.size(); p += 4)
            drawn += reference.bytes[p] != uint8_t(scene->clear[0] * 255 + 0.5f) ||
                     reference.bytes[p + 1] != uint8_t(scene->clear[1] * 255 + 0.5f);
        EXPECT_GT(drawn, reference.bytes.size() / 4 / 20) << name;
        return scenekit::Compare(scenekit::Render(*scene, *renderer_), refs.scenes.at(name), tolerance);
    }

    std::unique_ptr<gltest::PbufferContext> context_;
    std::shared_ptr<ZT3DCOpenGLRenderingManager> manager_;
    std::shared_ptr<ZT3DCOpenGLRenderer> renderer_;
};

TEST_F(RendererDrawTest, UnlitPixelAlignedMeshesOfEveryPrimitiveEqualTheRaster) {
    const Raster raster = Primitives();
    const auto d = scenekit::Compare(scenekit::Render(raster.scene, *renderer_), Oracle().primitives, 0);
    EXPECT_EQ(d.maximum, 0);
}

TEST_F(RendererDrawTest, FixedFunctionScenesEqualTheReferenceWithinOnePerChannel) {
    for (const char* name : {"lit", "lit_textured", "textured_nearest", "textured_linear", "culling", "offset",
                             "stencil", "clip", "image_rects", "alpha_test"}) {
        const auto d = Against(name, 1);
        EXPECT_LE(d.maximum, 1) << name;
    }
}

TEST_F(RendererDrawTest, TheGlslShaderOfKeyOneMatchesTheFixedPipeline) {
    for (const char* name : {"glsl_lit", "glsl_point", "glsl_textured", "glsl_unlit"}) {
        const auto d = Against(name, 3);
        EXPECT_GE(d.withinShare, 0.99) << name << " (largest difference " << d.maximum << ")";
    }
}

// Key 2 bands the diffuse light: one directional light over a curved surface gives three shades.
TEST_F(RendererDrawTest, TheToonShaderOfKeyTwoDrawsThreeBands) {
    Scene s = LitScene(true, false, 0, 2);
    ZT3DCOpenGLLighting one;
    one.SetLightingEnabled(1);
    one.AddDirectionalLight(ZT3DCOpenGLDirectionalLight());
    s.lighting = one;
    auto& mesh = std::get<scenekit::Mesh>(s.items[0]).mesh;
    mesh.modelMatrix = scenekit::ToDoubles(scenekit::RotateTranslate(55, 0, 1, 0, 0, 0, 0));
    mesh.parts[0].Material().SetShininess(0);
    s.view = kZT3DIdentity;
    s.projection = scenekit::Ortho(-1, 1, -1, 1, -5, 5);
    const auto frame = scenekit::Render(s, *renderer_);
    auto shadesOf = [&](const std::vector<uint8_t>& f) {
        std::set<uint32_t> shades;
        // The corner keeps the clear colour.
        const uint32_t background = uint32_t(f[0]) << 16 | uint32_t(f[1]) << 8 | f[2];
        for (size_t p = 0; p + 3 < f.size(); p += 4)
            shades.insert(uint32_t(f[p]) << 16 | uint32_t(f[p + 1]) << 8 | f[p + 2]);
        shades.erase(background);
        return shades.size();
    };
    EXPECT_EQ(shadesOf(frame), 3u);
    // The same mesh through key 1 shades smoothly.
    mesh.renderState.SetShaderKey(1);
    const auto smooth = scenekit::Render(s, *renderer_);
    EXPECT_GT(shadesOf(smooth), 20u);
}

} // namespace
