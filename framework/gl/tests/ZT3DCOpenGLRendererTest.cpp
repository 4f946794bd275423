// The rendering manager and its registry, the renderer's viewport, clears, read-back and frame state, and
// the state the draw pipeline leaves and chooses, read back with glGet.
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/gl/ZT3DCOpenGLRenderer.h"
#include "framework/gl/ZT3DCOpenGLRenderingManager.h"
#include "framework/gl/ZT3DCOpenGLShader.h"
#include "framework/gl/ZT3DCOpenGLShaderManager.h"
#include "framework/gl/ZT3DCOpenGLShaderProgram.h"
#include "framework/gl/ZTGLCall.h"
#include "framework/gl/tests/GLProbe.h"
#include "framework/gl/tests/GLTestContext.h"
#include "framework/gl/tests/ShaderSources.h"
#include "framework/raster/ZTVOffscreenRGBA.h"

namespace {

using namespace Zantor;
namespace gl = Zantor::ZTGLCall;

// Drives the renderer through a real off-screen GL context of kSize by kSize pixels and judges it
// by the state and pixels that GL reports afterwards. The first two tests make no context and
// check plain objects only. The others share a fixture that registers a working shader and a
// broken one, creates the renderer from the manager, and sets viewport, matrices, depth and
// stencil before the test body runs. Most build a mesh with Quad, change its render state or
// material, draw it and query GL.
constexpr int kSize = 16;

TEST(RenderingManagerTest, TheRegistryKeepsKeysAndFallsBackToTheFixedShader) {
    // No GL context exists in this test, so registering, releasing and looking up shaders, and
    // creating a renderer, have to work without one.
    auto manager = ZT3DCOpenGLRenderingManager::Create();
    auto registry = manager->GetShaderManager();
    ASSERT_TRUE(registry);
    auto fixed = registry->GetShader(0);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->GetKey(), 0);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZT3DCOpenGLGLShaderFix>(fixed));
    // Key 0 already belongs to the fixed shader, so it is refused just as a second registration of
    // key 5 is below.
    EXPECT_FALSE(manager->RegisterShader(0, ZTString("v"), ZTString("f")));
    // A key that was never registered yields the fixed shader, not null, so a caller cannot detect
    // a missing shader by testing the pointer.
    EXPECT_EQ(registry->GetShader(42), fixed);

    EXPECT_TRUE(manager->RegisterShader(5, ZTString("first"), ZTString("f")));
    // A refused registration must leave the first one untouched; the vertex source read back below
    // is still "first".
    EXPECT_FALSE(manager->RegisterShader(5, ZTString("second"), ZTString("f")));
    auto five = std::dynamic_pointer_cast<ZT3DCOpenGLGLShader>(registry->GetShader(5));
    ASSERT_TRUE(five);
    EXPECT_EQ(five->GetKey(), 5);
    EXPECT_EQ(shadersources::Utf8(five->GetVertexSource()), "first");
    EXPECT_FALSE(five->GetProgram(0));  // nothing compiled before a draw

    ASSERT_TRUE(manager->RegisterShader(1, ZTString("v"), ZTString("f")));
    // Releasing key 0 has no effect, because lookups need it as their fallback. Releasing key 1
    // does remove that shader, after which the key resolves to the fixed one.
    manager->ReleaseShader(0);
    EXPECT_EQ(registry->GetShader(0), fixed);
    manager->ReleaseShader(1);
    EXPECT_EQ(registry->GetShader(1), fixed);
    EXPECT_TRUE(manager->GetBufferManager());
    EXPECT_TRUE(std::dynamic_pointer_cast<ZT3DCOpenGLRenderer>(manager->CreateRenderer()));

    // A manager built on nullptr still has a buffer manager, but it creates no renderer and
    // refuses shaders, and ReleaseShader has to cope with having nothing to release.
    ZT3DCOpenGLRenderingManager empty(nullptr);
    EXPECT_FALSE(empty.CreateRenderer());
    EXPECT_FALSE(empty.RegisterShader(3, ZTString("v"), ZTString("f")));
    empty.ReleaseShader(3);
    EXPECT_TRUE(empty.GetBufferManager());
}

TEST(RenderStateTest, DefaultsAndFlagIndices) {
    ZT3DCOpenGLRenderState s;
    EXPECT_EQ(s.GetPolygonMode(), 0);
    EXPECT_EQ(s.GetCullMode(), 1);
    EXPECT_EQ(s.GetTextureFilter(), 2);
    EXPECT_EQ(s.GetShaderKey(), 0);
    // The position in this array is the flag's index, so flags 1, 2 and 3 start on and the other
    // four off. Reordering the flags would break this check.
    const bool expected[7] = {false, true, true, true, false, false, false};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(s.TestFlag(i), expected[i]) << i;
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(s.GetParameter(i), 0.0);
    // Written as try and catch because the message is compared as well as the type. Index 7 is the
    // first one past the seven flags, and ADD_FAILURE covers the case where nothing is thrown.
    try {
        s.SetFlag(7, true);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid bitset<N> position");
    }
    EXPECT_THROW(s.TestFlag(9), std::out_of_range);
    ZT3DCOpenGLMeshPart part;
    EXPECT_EQ(part.GetPrimitive(), 301);
    EXPECT_EQ(part.GetSize(), 1.0f);
    // Giving a part its own indices drops the index buffer set just before: the name goes from 9
    // to 0, and the count from 3 to 0, not to 2, the length of the new list.
    part.SetIndexBuffer(9, 3);
    part.SetIndices({1, 2});
    EXPECT_EQ(part.GetIndexBuffer(), 0u);
    EXPECT_EQ(part.GetIndexCount(), 0);
}

// GoogleTest constructs this fixture anew for every test, so GL state, shaders and lighting never
// carry over from one test to the next.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use
        // a context or a renderer that is not there.
        ASSERT_TRUE(context_.Ok());
        manager_ = ZT3DCOpenGLRenderingManager::Create();
        const auto [vertex, fragment] = shadersources::ForKey(1);
        ASSERT_TRUE(manager_->RegisterShader(1, vertex, fragment));
        // Registration succeeds even for source that cannot compile, since compiling waits for a
        // draw. Only the vertex source is bad; the fragment source is the working one of key 1.
        ASSERT_TRUE(manager_->RegisterShader(7, ZTString("#error broken\n"), fragment));
        renderer_ = std::dynamic_pointer_cast<ZT3DCOpenGLRenderer>(manager_->CreateRenderer());
        ASSERT_TRUE(renderer_);
        // At scale 1.0 one caller unit is one pixel, so mesh coordinates and the coordinates given
        // to Pixel agree.
        renderer_->SetViewport({0, 0, kSize, kSize}, 1.0);
        renderer_->SetMatrices(Ortho(), kZT3DIdentity);
        // The value 6 clears depth and stencil and leaves colour alone, so tests that look at
        // pixels clear the colour themselves.
        renderer_->Clear(6);
    }

    // Column-major, with the translation in elements 12 and 13. It maps 0..16 to -1..1 on both
    // axes: k is 0.125, so x = 16 gives 16 * 0.125 - 1 = 1 and x = 0 gives -1.
    static ZT3DMatrix4f Ortho() {
        const float k = 2.0f / kSize;
        return {k, 0, 0, 0, 0, k, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    }
    // A quad over the whole frame, one part.
    static ZT3DCOpenGLMesh Quad(int32_t key, ZT3DColor4 color) {
        ZT3DCOpenGLMesh mesh;
        const float s = float(kSize);
        mesh.vertices = ZT3DCOpenGLVertexArrays({0, 0, 0, s, 0, 0, s, s, 0, 0, s, 0});
        mesh.vertices.SetNormals({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
        mesh.vertices.SetTexCoords({0, 0, 1, 0, 1, 1, 0, 1});
        mesh.renderState.SetShaderKey(key);
        // With lighting off the material's colour reaches the pixel directly, without depending on
        // lights or normals.
        mesh.renderState.SetFlag(ZT3DCOpenGLRenderState::kLighting, false);
        ZT3DCOpenGLMeshPart part;
        // Two counter-clockwise triangles that share the diagonal from corner 0 to corner 2.
        part.SetIndices({0, 1, 2, 0, 2, 3});
        part.Material().Clear();
        part.Material().SetDiffuse(color);
        // The part is copied into the mesh, so later changes have to go through mesh.parts[0].
        mesh.parts.push_back(part);
        return mesh;
    }
    // Coordinates are GL's, with y = 0 at the bottom row. The read waits for earlier draws to
    // finish, so no explicit glFinish is needed.
    static std::array<uint8_t, 4> Pixel(int x, int y) {
        std::array<uint8_t, 4> p{};
        gl::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }
    // Only for names that return a single value, because GL would write past v otherwise; the
    // viewport and the polygon mode are read into arrays instead. The start value of -1 makes a
    // query that wrote nothing stand out.
    static GLint Int(GLenum name) {
        GLint v = -1;
        gl::glGetIntegerv(name, &v);
        return v;
    }
    // Leaves room for names that return up to four values and hands back the first.
    static float Float(GLenum name) {
        GLfloat v[4] = {-1, -1, -1, -1};
        gl::glGetFloatv(name, v);
        return v[0];
    }
    // Gives null when the key resolves to the fixed shader, which is also what an unregistered key
    // does, so callers assert the result before using it.
    std::shared_ptr<ZT3DCOpenGLGLShader> Glsl(int32_t key) {
        return std::dynamic_pointer_cast<ZT3DCOpenGLGLShader>(manager_->GetShaderManager()->GetShader(key));
    }
    // Reads from the named program, which need not be current, so it works after a draw has set
    // the current program back to 0. A uniform the linker dropped has location -1: that fails the
    // expectation, and -7 is returned unread.
    static GLint UniformInt(const std::shared_ptr<ZT3DCOpenGLShaderProgram>& program, const char* name) {
        GLint v = -7;
        const GLint at = gl::glGetUniformLocation(program->GetProgram(), name);
        EXPECT_GE(at, 0) << name;
        if (at >= 0) glprobe::GetUniformiv(program->GetProgram(), at, &v);
        return v;
    }

    // Declared first and so destroyed last: the renderer and the manager release what they hold
    // while the context still exists.
    gltest::PbufferContext context_{kSize, kSize};
    std::shared_ptr<ZT3DCOpenGLRenderingManager> manager_;
    std::shared_ptr<ZT3DCOpenGLRenderer> renderer_;
};

TEST_F(RendererTest, TheViewportRoundsHalvesAwayFromZero) {
    // 101 * 1.5 = 151.5 becomes 152 and 51 * 1.5 = 76.5 becomes 77. Rounding halves to even would
    // give 76 for the second.
    renderer_->SetViewport({0, 0, 101, 51}, 1.5);
    EXPECT_EQ(renderer_->GetInfo().viewport, (std::array<int32_t, 4>{0, 0, 152, 77}));
    GLint viewport[4] = {};
    gl::glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 152);
    EXPECT_EQ(viewport[3], 77);
    // The 2D projection is built from the unscaled rectangle: 2 / 101 for the width, not 2 / 152.
    const auto& p = renderer_->GetInfo().projection2D;
    EXPECT_FLOAT_EQ(p[0], 2.0f / 101);
    EXPECT_FLOAT_EQ(p[5], 2.0f / 51);
    EXPECT_EQ(p[10], -1.0f);
    EXPECT_FLOAT_EQ(p[12], -1.0f);
    // -3 * 1.5 = -4.5 has to become -5; adding a half and taking the floor would give -4.
    renderer_->SetViewport({-3, 10, 20, 4}, 1.5);
    EXPECT_EQ(renderer_->GetInfo().viewport, (std::array<int32_t, 4>{-5, 15, 30, 6}));
    // The offset is -(-6 + 20) / 20 = -0.7, so the left edge x = -3 lands at -3 * 0.1 - 0.7 = -1,
    // the edge of clip space.
    EXPECT_FLOAT_EQ(renderer_->GetInfo().projection2D[12], -(2.0f * -3 + 20) / 20);
    EXPECT_FLOAT_EQ(renderer_->GetInfo().projection2D[13], -(2.0f * 10 + 4) / 4);
}

TEST_F(RendererTest, ClearsTakeOnlyTheChosenBuffers) {
    ::glClearDepth(0.25);
    ::glClearStencil(9);
    ::glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Depth 0.25 and stencil 9 were written just before; clearing the colour must leave both as
    // they are.
    renderer_->ClearColor(1, 0, 0, 1);
    EXPECT_EQ(Pixel(3, 3), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    renderer_->Clear(0);
    EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
    float depth = -1;
    GLint stencil = -1;
    ::glReadPixels(2, 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    ::glReadPixels(2, 2, 1, 1, GL_STENCIL_INDEX, GL_INT, &stencil);
    // A tolerance is needed because a fixed-point depth buffer may not hold 0.25 exactly. The
    // value 1.0 further down is exact and compared as such.
    EXPECT_NEAR(depth, 0.25f, 1e-6);
    EXPECT_EQ(stencil, 9);
    // The GL clear values are still 0.25 and 9 from above, so Clear has to set its own to arrive
    // at 1.0 and 0.
    renderer_->Clear(6);
    ::glReadPixels(2, 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    ::glReadPixels(2, 2, 1, 1, GL_STENCIL_INDEX, GL_INT, &stencil);
    EXPECT_EQ(depth, 1.0f);
    EXPECT_EQ(stencil, 0);
    EXPECT_EQ(Pixel(3, 3), (std::array<uint8_t, 4>{255, 0, 0, 255}));
}

TEST_F(RendererTest, ReadPixelsPutsTheTopRowFirst) {
    renderer_->ClearColor(0, 0, 1, 0.5f);
    ::glEnable(GL_SCISSOR_TEST);
    ::glScissor(4, 4, 1, 1);
    // Scissoring limits a clear to its box, which paints single pixels here: red at (4, 4), then
    // green at (4, 5) and (5, 5). Pixel (5, 4) keeps the blue.
    renderer_->ClearColor(1, 0, 0, 1);
    ::glScissor(4, 5, 2, 1);
    renderer_->ClearColor(0, 1, 0, 1);
    ::glDisable(GL_SCISSOR_TEST);
    std::vector<uint8_t> rgba;
    auto image = renderer_->ReadPixels({4, 4, 2, 2});
    ASSERT_TRUE(ReadOffscreenRGBA(image, rgba, false));
    // GL delivers the bottom row first, so the image has to be flipped: the green row y = 5 comes
    // first, then red and blue from y = 4. Blue's alpha of 0.5 is stored as 127.5 rounded to 128.
    EXPECT_EQ(rgba, (std::vector<uint8_t>{0, 255, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 0, 255, 128}));
    GLint alignment = 0;
    gl::glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // ReadPixels must leave the pack alignment at GL's initial value of 4, since later raw reads
    // depend on it.
    EXPECT_EQ(alignment, 4);
}

TEST_F(RendererTest, EachDrawLeavesTheStateNamedAndTheFrameEndsNeutral) {
    ASSERT_TRUE(renderer_->Begin());
    EXPECT_TRUE(::glIsEnabled(GL_BLEND));
    EXPECT_EQ(Int(GL_BLEND_SRC_ALPHA), GL_ONE);
    EXPECT_EQ(Int(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    // Key 0 is the fixed shader, key 1 a GLSL shader, and key 4 is unregistered and falls back to
    // the fixed one. All three routes must leave the same state.
    for (int32_t key : {0, 1, 4}) {
        ZT3DCOpenGLMesh mesh = Quad(key, {0.2f, 0.4f, 0.6f, 1});
        mesh.renderState.SetPolygonMode(1);
        mesh.renderState.SetCullMode(2);
        mesh.renderState.SetFlag(ZT3DCOpenGLRenderState::kStencil, true);
        mesh.renderState.SetFlag(ZT3DCOpenGLRenderState::kPolygonOffset, true);
        mesh.renderState.SetFlag(ZT3DCOpenGLRenderState::kAlphaTest, true);
        // Parameters 1 and 2 become the factor and the units of the polygon offset, as read back
        // below.
        mesh.renderState.SetParameter(1, 2.0);
        mesh.renderState.SetParameter(2, 3.0);
        // A size of 0.01 is not applied: the point size of 5 set just before the draw has to
        // survive it. The 0.02 used after the loop is applied.
        mesh.parts[0].SetSize(0.01f);
        ::glPointSize(5);
        renderer_->DrawMesh(mesh);
        SCOPED_TRACE(key);
        EXPECT_FALSE(::glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(::glIsEnabled(GL_STENCIL_TEST));
        EXPECT_FALSE(::glIsEnabled(GL_LIGHTING));
        EXPECT_FALSE(::glIsEnabled(GL_ALPHA_TEST));
        EXPECT_FALSE(::glIsEnabled(GL_VERTEX_ARRAY));
        GLint polygon[2] = {};
        gl::glGetIntegerv(GL_POLYGON_MODE, polygon);
        EXPECT_EQ(polygon[0], GL_FILL);
        EXPECT_EQ(Int(GL_CURRENT_PROGRAM), 0);
        EXPECT_EQ(Int(GL_ARRAY_BUFFER_BINDING), 0);
        // Culling and polygon offset stay for the frame's end.
        EXPECT_TRUE(::glIsEnabled(GL_CULL_FACE));
        EXPECT_EQ(Int(GL_CULL_FACE_MODE), GL_FRONT);
        EXPECT_TRUE(::glIsEnabled(GL_POLYGON_OFFSET_FILL));
        EXPECT_TRUE(::glIsEnabled(GL_POLYGON_OFFSET_LINE));
        EXPECT_EQ(Float(GL_POLYGON_OFFSET_FACTOR), 2.0f);
        EXPECT_EQ(Float(GL_POLYGON_OFFSET_UNITS), 3.0f);
        // The stencil test is off again after the draw, but the function and operation it used
        // remain set.
        EXPECT_EQ(Int(GL_STENCIL_FUNC), GL_EQUAL);
        EXPECT_EQ(Int(GL_STENCIL_PASS_DEPTH_PASS), GL_INCR);
        EXPECT_EQ(Float(GL_POINT_SIZE), 5.0f);
    }
    ZT3DCOpenGLMesh sized = Quad(0, {1, 1, 1, 1});
    sized.parts[0].SetSize(0.02f);
    renderer_->DrawMesh(sized);
    EXPECT_FLOAT_EQ(Float(GL_POINT_SIZE), 0.02f);
    EXPECT_FLOAT_EQ(Float(GL_LINE_WIDTH), 0.02f);
    ::glEnable(GL_CLIP_PLANE3);
    ::glEnable(GL_TEXTURE_2D);
    // End also has to switch off the clip plane and the texturing that were enabled by direct GL
    // calls just before, not merely what the renderer itself turned on.
    renderer_->End();
    for (GLenum cap : {GL_BLEND, GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT,
                       GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_CLIP_PLANE3, GL_TEXTURE_2D})
        EXPECT_FALSE(::glIsEnabled(cap)) << cap;
    EXPECT_EQ(Int(GL_CULL_FACE_MODE), GL_BACK);
    // End sets this factor to GL_SRC_ALPHA, which is not GL's initial value, GL_ONE.
    EXPECT_EQ(Int(GL_BLEND_SRC_ALPHA), GL_SRC_ALPHA);
    EXPECT_EQ(Int(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
}

TEST_F(RendererTest, MeshesWithoutPartsOrVerticesDrawNothing) {
    renderer_->ClearColor(0, 0, 0, 1);
    ZT3DCOpenGLMesh bare = Quad(0, {1, 1, 1, 1});
    bare.parts.clear();
    bare.renderState.SetCullMode(0);
    ::glEnable(GL_CULL_FACE);
    // The render state is applied even though there is no part to draw: cull mode 0 turns off the
    // culling enabled just above.
    renderer_->DrawMesh(bare);
    EXPECT_FALSE(::glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(::glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(::glIsEnabled(GL_NORMAL_ARRAY));
    ZT3DCOpenGLBufferMesh noBuffer;
    // This mesh has a part but no vertex buffer, so the draw has to stop before using the part's
    // indices.
    noBuffer.parts.push_back(Quad(0, {1, 1, 1, 1}).parts[0]);
    renderer_->DrawBufferMesh(noBuffer);
    EXPECT_EQ(Pixel(8, 8), (std::array<uint8_t, 4>{0, 0, 0, 255}));
}

TEST_F(RendererTest, AnUnknownKeyDrawsWithTheFixedShaderAndATexturedUnlitPartIsWhite) {
    renderer_->ClearColor(0, 0, 0, 1);
    GLuint texture = 0;
    ::glGenTextures(1, &texture);
    ::glBindTexture(GL_TEXTURE_2D, texture);
    const uint8_t texel[4] = {200, 100, 50, 255};
    ::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // The grey differs from white so that the test can tell whether the material's colour was
    // replaced. Its alpha of 0.75 is to be kept.
    ZT3DCOpenGLMesh mesh = Quad(99, {0.5f, 0.5f, 0.5f, 0.75f});
    mesh.parts[0].Material().SetTexture(1, int32_t(texture));
    // The texture has only level 0, so a mipmap filter would leave it incomplete and the texel
    // would not show.
    mesh.renderState.SetTextureFilter(0);
    renderer_->DrawMesh(mesh);
    GLfloat color[4] = {};
    ::glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_EQ((std::vector<float>(color, color + 4)), (std::vector<float>{1, 1, 1, 0.75f}));
    EXPECT_TRUE(::glIsEnabled(GL_TEXTURE_2D));
    // The texel times white, at the part's alpha (no blending outside a frame).
    EXPECT_EQ(Pixel(5, 5), (std::array<uint8_t, 4>{200, 100, 50, 191}));
    ::glDeleteTextures(1, &texture);
}

TEST_F(RendererTest, ImageRectanglesDrawWhiteAtTheirOpacityWithoutDepth) {
    renderer_->SetViewport({0, 0, kSize / 2, kSize / 2}, 2.0);
    renderer_->ClearColor(0, 0, 0, 1);
    renderer_->Clear(2);
    ::glEnable(GL_DEPTH_TEST);
    ::glDepthFunc(GL_NEVER);
    renderer_->Begin();
    ZT3DCOpenGLImageRect rect;
    rect.x = 1, rect.y = 2, rect.width = 3, rect.height = 2, rect.opacity = 0.5f;
    // The depth function is GL_NEVER at this point, so the rectangle can appear only if the depth
    // test is off while it is drawn.
    renderer_->DrawImageRect(rect);
    ::glDepthFunc(GL_LESS);
    GLfloat color[4] = {};
    ::glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_EQ((std::vector<float>(color, color + 4)), (std::vector<float>{1, 1, 1, 0.5f}));
    EXPECT_FALSE(::glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(Float(GL_POINT_SIZE), 1.0f);
    // Caller units of 2 pixels: x 2..8, y 4..8.
    EXPECT_EQ(Pixel(2, 4), (std::array<uint8_t, 4>{128, 128, 128, 255}));
    // White at 0.5 over black gives 128, while alpha adds up to 0.5 + 1 * 0.5 = 1, hence 255. This
    // is the last pixel inside; the next two checks sit just past the right and top edges.
    EXPECT_EQ(Pixel(7, 7), (std::array<uint8_t, 4>{128, 128, 128, 255}));
    EXPECT_EQ(Pixel(8, 4), (std::array<uint8_t, 4>{0, 0, 0, 255}));
    EXPECT_EQ(Pixel(2, 8), (std::array<uint8_t, 4>{0, 0, 0, 255}));
    renderer_->End();
}

TEST_F(RendererTest, GlslVariantsFollowTheMaterialAndTheLightCounts) {
    auto shader = Glsl(1);
    ASSERT_TRUE(shader);
    ZT3DCOpenGLLighting lighting;
    lighting.SetLightingEnabled(1);
    for (int i = 0; i < 3; ++i) {
        ZT3DCOpenGLPointLight l;
        l.SetPosition({double(i), 0, 5});
        lighting.AddPointLight(l);
    }
    ZT3DCOpenGLDirectionalLight d;
    lighting.AddDirectionalLight(d);
    renderer_->SetLighting(lighting);

    // A colour-only part under a lit state uses an unlit variant.
    ZT3DCOpenGLMesh mesh = Quad(1, {0.5f, 0.5f, 0.5f, 1});
    mesh.renderState.SetFlag(ZT3DCOpenGLRenderState::kLighting, true);
    mesh.parts[0].Material().SetColorOnly(1);
    renderer_->DrawMesh(mesh);
    // A single draw builds all four variants, although this part needs only one of them.
    for (int v = 0; v < 4; ++v) ASSERT_TRUE(shader->GetProgram(v)) << v;
    // The counts are compiled into the programs as defines, so the shader has to remember which
    // ones it was built for.
    EXPECT_EQ(shader->GetLightCounts(), (std::pair<int32_t, int32_t>{3, 1}));
    EXPECT_EQ(UniformInt(shader->GetProgram(0), "ZTGLisusematerial"), 0);
    EXPECT_EQ(Int(GL_CURRENT_PROGRAM), 0);

    // A texture name that is no live texture: a textured variant, told it has no texture.
    mesh.parts[0].Material().SetColorOnly(0);
    mesh.parts[0].Material().SetTexture(1, 4321);
    mesh.parts[0].Material().SetTexture(5, 3);
    // Holding this pointer keeps the old program alive, so a rebuilt one cannot reuse its address
    // and the later comparison for inequality is reliable.
    const auto litTextured = shader->GetProgram(3);
    renderer_->DrawMesh(mesh);
    EXPECT_EQ(shader->GetProgram(3), litTextured);  // the counts did not change
    EXPECT_EQ(UniformInt(litTextured, "ZTGLisdiffusetex"), 0);
    EXPECT_EQ(UniformInt(litTextured, "ZTGLisusematerial"), 1);

    // One point light fewer rebuilds the lit variants; lighting off rebuilds them with none.
    ZT3DCOpenGLLighting fewer;
    fewer.SetLightingEnabled(1);
    fewer.AddDirectionalLight(d);
    for (int i = 0; i < 3; ++i) {
        ZT3DCOpenGLPointLight l;
        // Light 1 is added but disabled, so three lights go in and only two are counted.
        l.SetEnabled(i != 1);
        fewer.AddPointLight(l);
    }
    renderer_->SetLighting(fewer);
    renderer_->DrawMesh(mesh);
    EXPECT_EQ(shader->GetLightCounts(), (std::pair<int32_t, int32_t>{2, 1}));
    EXPECT_NE(shader->GetProgram(3), litTextured);
    fewer.SetLightingEnabled(0);
    renderer_->SetLighting(fewer);
    renderer_->DrawMesh(mesh);
    EXPECT_EQ(shader->GetLightCounts(), (std::pair<int32_t, int32_t>{0, 0}));
    EXPECT_TRUE(shader->GetProgram(2));
}

TEST_F(RendererTest, AGlslShaderThatDoesNotCompileDrawsNothingAndTriesAgain) {
    auto broken = Glsl(7);
    ASSERT_TRUE(broken);
    renderer_->ClearColor(0, 0, 0, 1);
    // The second pass repeats the draw after a failed build. In both, the four variants stay null
    // and the pixel stays black, so there is no fallback to the fixed shader, which would have
    // painted it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        renderer_->DrawMesh(Quad(7, {1, 1, 1, 1}));
        for (int v = 0; v < 4; ++v) EXPECT_FALSE(broken->GetProgram(v)) << v;
        EXPECT_EQ(Pixel(8, 8), (std::array<uint8_t, 4>{0, 0, 0, 255}));
    }
    // The working shader of key 1 draws the same mesh.
    renderer_->DrawMesh(Quad(1, {1, 1, 1, 1}));
    // White here shows that the black above came from the failed build and not from a quad that
    // missed the pixel.
    EXPECT_EQ(Pixel(8, 8), (std::array<uint8_t, 4>{255, 255, 255, 255}));
}

} // namespace
